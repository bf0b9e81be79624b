-- Rights of the panel's database user: exactly what the panel and its decision engine run.
-- Placeholders, replaced by the administrator (docs/INSTALL.md):
--   @DATABASE@  the database (access)    @USER@  the panel's user    @HOST@  the panel PC, or a subnet
--   sed -e 's/@DATABASE@/access/g' -e 's/@USER@/veltrana_panel/g' -e 's/@HOST@/10.0.0.%/g' \
--       grants-panel.sql | mariadb
-- Create the user first: CREATE USER 'veltrana_panel'@'10.0.0.%' IDENTIFIED BY '...';
-- No right on `users` (operators and their password hashes), none to create, alter or drop anything,
-- none to delete: the panel never needs them. HareketLogs must exist (schema/access.sql creates it).

-- Devices: the list, their door groups, the link state; the panel's grid edits a device row.
GRANT SELECT, UPDATE (`aktif`, `cihazno`, `cihazadi`, `baglantitipi`, `makineno`, `portno`, `baudrate`,
  `ipadres`, `ipport`, `durum`) ON `@DATABASE@`.`cihazlar` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`kapi_gruplari` TO '@USER@'@'@HOST@';

-- What the decision reads: the person's card row (only the columns it needs), special permissions, the
-- group matrix, the daily plans, visitor cards, visits and their door permissions.
GRANT SELECT (`id`, `kartno`, `adi`, `soyadi`, `giristarihi`, `cikistarihi`, `grup_kod`)
  ON `@DATABASE@`.`personel_kartlari` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`ozel_izinler` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`kapi_yetkileri` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`gun_detay` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`kartlar` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`ziyaretci_kartlari` TO '@USER@'@'@HOST@';
GRANT SELECT (`id`, `adisoyadi`) ON `@DATABASE@`.`ziyaretci_bilgileri` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`z_kapiyetkileri` TO '@USER@'@'@HOST@';

-- What it records: passages (read back for pass counts and antipassback), the live movement list, and a
-- granted row turned into a refused one when the door stays shut after all.
GRANT SELECT, INSERT, UPDATE (`giris_izin`, `mesaj`) ON `@DATABASE@`.`personel_giriscikis` TO '@USER@'@'@HOST@';
GRANT SELECT, INSERT, UPDATE (`giris_izin`, `mesaj`) ON `@DATABASE@`.`ziyaretci_giriscikis` TO '@USER@'@'@HOST@';
GRANT SELECT, INSERT, UPDATE (`gecisdurum`, `durummesaj`) ON `@DATABASE@`.`hareketler` TO '@USER@'@'@HOST@';
-- The raw terminal events (access.ini LogYaz=1).
GRANT INSERT ON `@DATABASE@`.`HareketLogs` TO '@USER@'@'@HOST@';
