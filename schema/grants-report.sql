-- Rights of the report tool's database user: read only. Placeholders as in grants-panel.sql:
--   sed -e 's/@DATABASE@/access/g' -e 's/@USER@/veltrana_report/g' -e 's/@HOST@/10.0.0.%/g' \
--       grants-report.sql | mariadb
-- The reports read passages, persons, visits, devices, codes and the change history; for --user, the
-- operator's rights and personnel scope in `users`, but never the operators' passwords. Nothing is written.
GRANT SELECT ON `@DATABASE@`.`cihazlar` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`kapi_gruplari` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`gruplar` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`kapi_yetkileri` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`gunler` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`gun_detay` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`ozel_izinler` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`personel_kartlari` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`kodlar_sirket` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`kodlar_departman` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`kodlar_bolum` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`personel_giriscikis` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`hareketler` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`hareket_tampon` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`HareketLogs` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`kartlar` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`ziyaretci_bilgileri` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`ziyaretci_kartlari` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`z_kapiyetkileri` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`ziyaretci_giriscikis` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`islem_gecmisi` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`version` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`silinen_personel_kartlari` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`silinen_personel_giriscikis` TO '@USER@'@'@HOST@';
GRANT SELECT ON `@DATABASE@`.`silinen_ozel_izinler` TO '@USER@'@'@HOST@';
GRANT SELECT (`id`, `kullanici`, `programyetkisi`, `yetki`, `perkart`, `kapiayar`, `grupgecisyetki`,
  `kullanicilar`, `peresitle`, `raporlar`, `sirkettanim`, `departmantanim`, `bolumtanim`, `pdksaktar`,
  `tumsirket`, `tumdepartman`, `tumbolum`, `tumgrup`, `gunluk_plan_yetkisi`, `ozel_izin_yetkisi`,
  `mudahale_yetkisi`, `ziyaretcitakip`, `sirketyetki`, `departmanyetki`, `bolumyetki`, `grupyetki`)
  ON `@DATABASE@`.`users` TO '@USER@'@'@HOST@';
