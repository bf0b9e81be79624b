-- Rights of the web program's database user. Placeholders as in grants-panel.sql:
--   sed -e 's/@DATABASE@/access/g' -e 's/@USER@/veltrana_web/g' -e 's/@HOST@/localhost/g' \
--       grants-web.sql | mariadb
-- The roll call reads persons, passages, visits, devices and codes; the login reads the operators (their
-- password hashes included), replaces an old clear-text password by its hash, and writes each login and
-- logout into the change history. Nothing else is written.
GRANT SELECT ON `@DATABASE@`.`cihazlar` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`kapi_gruplari` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`personel_kartlari` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`kodlar_sirket` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`kodlar_departman` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`kodlar_bolum` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`personel_giriscikis` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`ziyaretci_bilgileri` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`ziyaretci_kartlari` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`ziyaretci_giriscikis` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`version` TO '@USER@'@'@HOST@';
GRANT SELECT, UPDATE (`sifre`) ON `@DATABASE@`.`users` TO '@USER@'@'@HOST@';
GRANT INSERT ON `@DATABASE@`.`islem_gecmisi` TO '@USER@'@'@HOST@';
