-- The sample site of the demo: two doors, a turnstile with antipassback, three groups, a working-day plan
-- with a lunch window of one passage, a handful of persons and a visitor with an open visit.
insert into kapi_gruplari (id, kapi_adi, antipassback) values (1, 'Ana Giriş', 1), (2, 'Ar-Ge', 0);
insert into cihazlar (cihazno, cihazadi, baglantitipi, ipadres, ipport, giris_cikis, kapi_grubu, aktif, ziyarete_acik) values
  (1, 'Turnike Giriş', 1, '127.0.0.1', 14371, 1, 1, 1, 1),
  (2, 'Turnike Çıkış', 1, '127.0.0.1', 14372, 2, 1, 1, 1),
  (3, 'Ar-Ge Kapısı', 1, '127.0.0.1', 14373, 1, 2, 1, 0),
  (4, 'Otopark', 1, '127.0.0.1', 14374, 3, 0, 0, 1);
insert into gruplar (id, grup_adi) values (1, 'Yönetim'), (2, 'Personel'), (3, 'Temizlik');
insert into gunler (id, gun_adi) values (1, 'Mesai'), (2, 'Hafta Sonu');
insert into gun_detay (id, gun_id, basla, bitis, adet) values
  (1, 1, '07:30:00', '11:59:00', 0), (2, 1, '12:00:00', '13:29:00', 1), (3, 1, '13:30:00', '19:00:00', 0),
  (4, 2, '09:00:00', '13:00:00', 2);
-- Every group on every device: management at any time, staff on the working-day plan, cleaning staff by card only.
insert into kapi_yetkileri (cihazno, herzamanyetki, grup_id, parmakiziyetki, kartyetki, sifreyetki, pazartesi, sali, carsamba, persembe, cuma, cumartesi, pazar)
  select c.cihazno, if(g.id = 1, 1, 0), g.id, if(g.id = 3, 0, 1), 1, if(g.id = 3, 0, 1), 1, 1, 1, 1, 1, 2, 2
  from cihazlar c, gruplar g;
delete from kapi_yetkileri where grup_id = 3 and cihazno = 3;
insert into kodlar_sirket (id, aciklama) values (1, 'Veltrana A.Ş.');
insert into kodlar_departman (id, aciklama) values (1, 'Üretim'), (2, 'Ar-Ge');
insert into kodlar_bolum (id, aciklama) values (1, 'Montaj'), (2, 'Yazılım');
insert into personel_kartlari (id, kartno, adi, soyadi, sirket_kod, departman_kod, bolum_kod, grup_kod, unvani, giristarihi, cikistarihi) values
  (1, '00101', 'AHMET', 'YILMAZ', 1, 2, 2, 1, 'Genel Müdür', '2015-03-01', NULL),
  (2, '00102', 'AYŞE', 'DEMİR', 1, 1, 1, 2, 'Tekniker', '2019-06-10', NULL),
  (3, '00103', 'MEHMET', 'KAYA', 1, 1, 1, 2, 'Operatör', '2018-01-15', '2024-05-31'),
  (4, '00104', 'FATMA', 'ÇELİK', 1, 1, 1, 3, 'Temizlik Görevlisi', '2021-09-01', NULL),
  (5, '00105', 'ALİ', 'ŞAHİN', 1, 2, 2, 2, 'Yazılımcı', '2022-02-01', NULL);
-- Ali may enter the R&D door tonight by a special permission.
insert into ozel_izinler (personel_id, tarih, basla_saat, bitis_saat, cihaz, parmakiziyetki, kartyetki, sifreyetki, adet) values
  (5, '@DEMO_DATE@', '19:00:00', '23:59:00', 3, 1, 1, 1, 0);
insert into kartlar (id, kartno, durum, ziyaretno) values (1, '90001', 1, 1), (2, '90002', 0, 0);
insert into ziyaretci_bilgileri (id, kimlikno, adisoyadi, firma, telefon, cep, aciklama, uyari) values
  (1, '12345678901', 'ZEYNEP ARSLAN', 'Örnek Danışmanlık', '0212 555 00 00', '0532 555 00 00', '', 0);
insert into ziyaretci_kartlari (id, kartno, ziyaretci_id, ziyaret_edilen, tarih_basla, kartiade, cikis_durum, aciklama) values
  (1, '90001', 1, 1, concat('@DEMO_DATE@', ' 00:00:00'), 0, 0, 'Toplantı');
insert into z_kapiyetkileri (cihazno, ziyaret_id, izin, basla, bitis) values
  (1, 1, 1, '08:00:00', '18:00:00'), (2, 1, 1, '08:00:00', '18:00:00'), (4, 1, 0, '00:00:00', '23:59:00');
