-- Rights of the offline-import tool's database user. Placeholders as in grants-panel.sql:
--   sed -e 's/@DATABASE@/access/g' -e 's/@USER@/veltrana_import/g' -e 's/@HOST@/10.0.0.%/g' \
--       grants-import.sql | mariadb
-- It stages the terminals' record file in hareket_tampon, finds each card's person and device, writes the
-- passages and removes what it wrote. ALTER on the staging table only: the first run widens its device
-- column, a tinyint in access.sql, so that device numbers above 127 are not clipped.
GRANT SELECT, INSERT, UPDATE, DELETE, ALTER ON `@DATABASE@`.`hareket_tampon` TO '@USER@'@'@HOST@';
GRANT SELECT (`id`, `kartno`, `DigerKartno`, `giristarihi`, `cikistarihi`, `grup_kod`)
  ON `@DATABASE@`.`personel_kartlari` TO '@USER@'@'@HOST@';
GRANT SELECT (`cihazno`, `giris_cikis`, `kapi_grubu`) ON `@DATABASE@`.`cihazlar` TO '@USER@'@'@HOST@';
GRANT INSERT ON `@DATABASE@`.`personel_giriscikis` TO '@USER@'@'@HOST@';
