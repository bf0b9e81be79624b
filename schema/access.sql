-- Veltrana Access Control: the full database at schema version 3.3.0.15.
-- InnoDB throughout: a crash-safe engine, so a power cut at the door PC cannot leave a table corrupt.
-- Column order of personel_kartlari, personel_giriscikis, ozel_izinler and their silinen_ copies is
-- binding: rows move between them by whole-row copies.

SET NAMES utf8mb4;

CREATE TABLE `cihazlar` (
  `id` int(11) unsigned NOT NULL auto_increment,
  `cihazno` int(11) NOT NULL default '0',
  `cihazadi` varchar(50) default NULL,
  `cihazadres` int(11) default '0',
  `baglantitipi` int(11) default '1',
  `makineno` int(11) default '1',
  `portno` int(11) default '1',
  `baudrate` int(11) default '1',
  `ipadres` varchar(50) default NULL,
  `ipport` int(11) default '4370',
  `giris_cikis` int(11) default '1',
  `kapi_grubu` int(11) default '0',
  `durum` int(11) default '0',
  `aktif` tinyint(4) default '1',
  `denemesayisi` smallint(6) default '0',
  `ziyarete_acik` smallint(6) default '1',
  PRIMARY KEY (`id`),
  KEY `cihazno` (`cihazno`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE `kapi_gruplari` (
  `id` int(11) unsigned NOT NULL auto_increment,
  `kapi_adi` varchar(50) default NULL,
  `antipassback` tinyint(4) default '0',
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE `gruplar` (
  `id` int(11) unsigned NOT NULL auto_increment,
  `grup_adi` varchar(50) default NULL,
  `grup_yetkisi` int(11) default '0',
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE `kapi_yetkileri` (
  `id` int(11) unsigned NOT NULL auto_increment,
  `cihazno` int(11) default NULL,
  `herzamanyetki` tinyint(4) default '1',
  `grup_id` int(11) default NULL,
  `parmakiziyetki` tinyint(4) default '1',
  `kartyetki` tinyint(4) default '1',
  `sifreyetki` tinyint(4) default '1',
  `pazartesi` int(11) default '0',
  `sali` int(11) default '0',
  `carsamba` int(11) default '0',
  `persembe` int(11) default '0',
  `cuma` int(11) default '0',
  `cumartesi` int(11) default '0',
  `pazar` int(11) default '0',
  `yuzyetki` tinyint(4) default '1',
  PRIMARY KEY (`id`),
  KEY `cihaz_grup` (`cihazno`, `grup_id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE `gunler` (
  `id` int(11) unsigned NOT NULL auto_increment,
  `gun_adi` varchar(50) default NULL,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE `gun_detay` (
  `id` int(11) unsigned NOT NULL auto_increment,
  `gun_id` int(11) default NULL,
  `basla` time default '00:00:00',
  `bitis` time default '23:59:00',
  `adet` int(11) default '0',
  PRIMARY KEY (`id`),
  KEY `gun_id` (`gun_id`, `basla`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE `ozel_izinler` (
  `id` int(11) unsigned NOT NULL auto_increment,
  `personel_id` int(11) unsigned NOT NULL default '0',
  `tarih` date NOT NULL default '0000-00-00',
  `basla_saat` time default '00:00:00',
  `bitis_saat` time default '23:59:00',
  `cihaz` tinyint(4) default NULL,
  `parmakiziyetki` tinyint(2) default '1',
  `kartyetki` tinyint(2) default '1',
  `sifreyetki` tinyint(2) default '1',
  `adet` tinyint(4) default '0',
  `yuzyetki` tinyint(4) default '1',
  PRIMARY KEY (`id`),
  KEY `personel_tarih` (`personel_id`, `tarih`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE `personel_kartlari` (
  `id` int(11) unsigned NOT NULL auto_increment,
  `kartno` varchar(16) NOT NULL default '',
  `adi` varchar(20) default NULL,
  `soyadi` varchar(20) default NULL,
  `sirket_kod` int(11) default NULL,
  `departman_kod` int(11) default NULL,
  `bolum_kod` int(11) default NULL,
  `grup_kod` int(11) default NULL,
  `unvani` varchar(30) default NULL,
  `durumkodu` tinyint(4) unsigned default '0',
  `giristarihi` date NOT NULL default '2000-01-01',
  `cikistarihi` date default NULL,
  `personelresmi` blob,
  `DigerKartno` varchar(20) default NULL,
  `PlakaNo` varchar(15) default NULL,
  PRIMARY KEY (`id`),
  UNIQUE KEY `kartno` (`kartno`),
  KEY `DigerKartno` (`DigerKartno`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE `kodlar_sirket` (
  `id` int(11) unsigned NOT NULL auto_increment,
  `aciklama` varchar(30) default NULL,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE `kodlar_departman` (
  `id` int(11) unsigned NOT NULL auto_increment,
  `aciklama` varchar(30) default NULL,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE `kodlar_bolum` (
  `id` int(11) unsigned NOT NULL auto_increment,
  `aciklama` varchar(30) default NULL,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE `personel_giriscikis` (
  `id` int(11) unsigned NOT NULL auto_increment,
  `personel_id` int(11) unsigned NOT NULL default '0',
  `tarih` date NOT NULL default '0000-00-00',
  `saat` time default NULL,
  `ellegiris` tinyint(1) default '0',
  `giris_izin` tinyint(1) default '0',
  `cihaz` int(6) default NULL,
  `mesaj` tinyint(4) default '0',
  `giris_cikis` tinyint(2) default NULL,
  `gunplan_id` smallint(4) default NULL,
  `girisplan_tip` tinyint(2) default '0',
  `girisplan_id` int(11) default NULL,
  `kapi` int(6) default NULL,
  `gecis_tip` tinyint(4) NOT NULL default '2',
  PRIMARY KEY (`id`),
  KEY `personel_tarih_saat` (`personel_id`, `tarih`, `saat`),
  KEY `personel_cihaz_tarih_saat` (`personel_id`, `cihaz`, `tarih`, `saat`),
  KEY `plan` (`girisplan_tip`, `girisplan_id`),
  KEY `tarih_saat` (`tarih`, `saat`),
  KEY `rapor` (`personel_id`, `tarih`, `kapi`, `saat`, `cihaz`, `giris_izin`, `giris_cikis`, `gecis_tip`),
  KEY `rapor_kapi_tarih` (`kapi`, `tarih`, `personel_id`, `saat`, `cihaz`, `giris_izin`, `giris_cikis`, `gecis_tip`),
  KEY `rapor_kapi_personel` (`kapi`, `personel_id`, `tarih`, `saat`, `cihaz`, `giris_izin`, `giris_cikis`, `gecis_tip`),
  KEY `rapor_tarih` (`tarih`, `personel_id`, `kapi`, `saat`, `cihaz`, `giris_izin`, `giris_cikis`, `gecis_tip`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE `hareketler` (
  `id` int(11) unsigned NOT NULL auto_increment,
  `kartno` varchar(64) default NULL,
  `isim` varchar(60) default NULL,
  `tarih` date default NULL,
  `saat` time default NULL,
  `kapi_id` int(11) default '-1',
  `cihaz` int(11) default NULL,
  `gecisdurum` tinyint(4) default '0',
  `durummesaj` tinyint(4) default '0',
  `giris_cikis` tinyint(4) default '0',
  `gecis_tip` tinyint(4) default '2',
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Card numbers as wide as the widest card column (DigerKartno), device numbers as in cihazlar.
CREATE TABLE `hareket_tampon` (
  `id` int(11) unsigned NOT NULL auto_increment,
  `kartno` char(20) default NULL,
  `tarih` date NOT NULL default '0000-00-00',
  `saat` time default NULL,
  `cihaz` int(11) default NULL,
  `hata` tinyint(4) default '0',
  `GCDurum` tinyint(4) default '0',
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- kartno holds a raw enrolment number: up to 19 digits and a sign.
CREATE TABLE `HareketLogs` (
  `id` int(11) unsigned NOT NULL auto_increment,
  `cihazno` smallint(6) default '0',
  `kartno` varchar(20) default NULL,
  `gecis_tip` tinyint(4) NOT NULL default '0',
  `yil` smallint(8) default '2000',
  `ay` smallint(8) default '1',
  `gun` smallint(8) default '1',
  `saat` smallint(8) default '0',
  `dakika` smallint(8) default '0',
  `saniye` smallint(8) default '0',
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE `kartlar` (
  `id` int(11) unsigned NOT NULL auto_increment,
  `kartno` varchar(16) NOT NULL default '',
  `durum` tinyint(4) default '0',
  `ziyaretno` int(11) default '0',
  PRIMARY KEY (`id`),
  UNIQUE KEY `kartno` (`kartno`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE `ziyaretci_bilgileri` (
  `id` int(11) unsigned NOT NULL auto_increment,
  `kimlikno` varchar(20) default NULL,
  `adisoyadi` varchar(50) default NULL,
  `firma` varchar(50) default NULL,
  `telefon` varchar(20) default NULL,
  `cep` varchar(20) default NULL,
  `aciklama` varchar(255) default NULL,
  `uyari` tinyint(4) default '0',
  PRIMARY KEY (`id`),
  KEY `kimlik_ad` (`kimlikno`, `adisoyadi`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE `ziyaretci_kartlari` (
  `id` int(11) unsigned NOT NULL auto_increment,
  `kartno` varchar(16) default NULL,
  `ziyaretci_id` int(11) default NULL,
  `ziyaret_edilen` int(11) default NULL,
  `tarih_basla` datetime default NULL,
  `tarih_bitis` datetime default NULL,
  `kartiade` tinyint(4) default '0',
  `cikis_durum` tinyint(4) default '0',
  `aciklama` varchar(255) default NULL,
  PRIMARY KEY (`id`),
  KEY `tarih_basla` (`tarih_basla`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE `z_kapiyetkileri` (
  `id` int(11) unsigned NOT NULL auto_increment,
  `cihazno` int(11) default NULL,
  `ziyaret_id` int(11) default NULL,
  `izin` tinyint(4) default '0',
  `basla` time default '00:00:00',
  `bitis` time default '23:59:00',
  PRIMARY KEY (`id`),
  KEY `ziyaret_cihaz` (`ziyaret_id`, `cihazno`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE `ziyaretci_giriscikis` (
  `id` int(11) unsigned NOT NULL auto_increment,
  `ziyaret_id` int(11) default NULL,
  `ziyaretci_id` int(11) default NULL,
  `kartno` varchar(16) default NULL,
  `tarih` date default NULL,
  `saat` time default NULL,
  `ellegiris` tinyint(1) default '0',
  `giris_izin` tinyint(1) default '0',
  `cihaz` int(11) default NULL,
  `kapi` int(11) default NULL,
  `mesaj` tinyint(4) default '0',
  `giris_cikis` tinyint(2) default NULL,
  PRIMARY KEY (`id`),
  KEY `ziyaret` (`ziyaret_id`),
  KEY `tarih_saat` (`tarih`, `saat`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE `users` (
  `id` int(11) unsigned NOT NULL auto_increment,
  `kullanici` varchar(50) default NULL,
  `sifre` varchar(255) default NULL,
  `yetki` tinyint(4) default '0',
  `programyetkisi` tinyint(4) default '0',
  `perkart` tinyint(4) default '0',
  `kapiayar` tinyint(4) default '0',
  `grupgecisyetki` tinyint(4) default '0',
  `peresitle` tinyint(4) default '0',
  `raporlar` tinyint(4) default '0',
  `sirkettanim` tinyint(4) default '0',
  `departmantanim` tinyint(4) default '0',
  `bolumtanim` tinyint(4) default '0',
  `pdksaktar` tinyint(4) default '0',
  `kullanicilar` tinyint(4) default '0',
  `mudahale_yetkisi` tinyint(4) default '0',
  `ozel_izin_yetkisi` tinyint(4) default '0',
  `gunluk_plan_yetkisi` tinyint(4) default '0',
  `ziyaretcitakip` tinyint(4) default '0',
  `tumsirket` tinyint(4) default '0',
  `tumdepartman` tinyint(4) default '0',
  `tumbolum` tinyint(4) default '0',
  `tumgrup` tinyint(4) default '0',
  `sirketyetki` text,
  `departmanyetki` text,
  `bolumyetki` text,
  `grupyetki` text,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Who changed what through the console (an addition beside the versioned tables; the console creates it
-- when missing, with the triggers that write it). `eylem`: the first record of the statement that changed
-- several rows, NULL on that first record.
CREATE TABLE `islem_gecmisi` (
  `id` int(11) unsigned NOT NULL auto_increment,
  `tarih` datetime NOT NULL,
  `kullanici` varchar(50) default NULL,
  `tablo` varchar(64) default NULL,
  `kayit_id` int(11) unsigned default NULL,
  `islem` varchar(20) default NULL,
  `degisiklikler` mediumtext,
  `aciklama` mediumtext,
  `eylem` int(11) unsigned default NULL,
  PRIMARY KEY (`id`),
  KEY `tarih` (`tarih`),
  KEY `tablo_kayit` (`tablo`, `kayit_id`),
  KEY `kullanici_tarih` (`kullanici`, `tarih`),
  KEY `eylem` (`eylem`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE `version` (
  `id` int(11) unsigned NOT NULL auto_increment,
  `v1` tinyint(4) default '0',
  `v2` tinyint(4) default '0',
  `v3` tinyint(4) default '0',
  `v4` tinyint(4) default '0',
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

INSERT INTO `version` (`id`, `v1`, `v2`, `v3`, `v4`) VALUES (1, 3, 3, 0, 15);

CREATE TABLE `silinen_personel_kartlari` (
  `id` int(11) unsigned NOT NULL auto_increment,
  `kartno` varchar(16) NOT NULL default '',
  `adi` varchar(20) default NULL,
  `soyadi` varchar(20) default NULL,
  `sirket_kod` int(11) default NULL,
  `departman_kod` int(11) default NULL,
  `bolum_kod` int(11) default NULL,
  `grup_kod` int(11) default NULL,
  `unvani` varchar(30) default NULL,
  `durumkodu` tinyint(4) unsigned default '0',
  `giristarihi` date NOT NULL default '2000-01-01',
  `cikistarihi` date default NULL,
  `personelresmi` blob,
  `DigerKartno` varchar(20) default NULL,
  `PlakaNo` varchar(15) default NULL,
  PRIMARY KEY (`id`),
  UNIQUE KEY `kartno` (`kartno`),
  KEY `DigerKartno` (`DigerKartno`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE `silinen_personel_giriscikis` (
  `id` int(11) unsigned NOT NULL auto_increment,
  `personel_id` int(11) unsigned NOT NULL default '0',
  `tarih` date NOT NULL default '0000-00-00',
  `saat` time default NULL,
  `ellegiris` tinyint(1) default '0',
  `giris_izin` tinyint(1) default '0',
  `cihaz` int(6) default NULL,
  `mesaj` tinyint(4) default '0',
  `giris_cikis` tinyint(2) default NULL,
  `gunplan_id` smallint(4) default NULL,
  `girisplan_tip` tinyint(2) default '0',
  `girisplan_id` int(11) default NULL,
  `kapi` int(6) default NULL,
  `gecis_tip` tinyint(4) NOT NULL default '2',
  PRIMARY KEY (`id`),
  KEY `personel_id` (`personel_id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE `silinen_ozel_izinler` (
  `id` int(11) unsigned NOT NULL auto_increment,
  `personel_id` int(11) unsigned NOT NULL default '0',
  `tarih` date NOT NULL default '0000-00-00',
  `basla_saat` time default '00:00:00',
  `bitis_saat` time default '23:59:00',
  `cihaz` tinyint(4) default NULL,
  `parmakiziyetki` tinyint(2) default '1',
  `kartyetki` tinyint(2) default '1',
  `sifreyetki` tinyint(2) default '1',
  `adet` tinyint(4) default '0',
  `yuzyetki` tinyint(4) default '1',
  PRIMARY KEY (`id`),
  KEY `personel_id` (`personel_id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
