// Schema version check and the upgrade steps of older databases.
//
// Table options say ENGINE=InnoDB: servers of today refuse the old TYPE= option, so a table-creating
// statement written with it would fail silently and the upgrade would never complete. Every statement
// names its table exactly as the table is called, because table names are case-sensitive on Linux servers.
#include "console/data/Datalar.h"

#include <array>

namespace {
struct Threshold {
    std::array<int, 4> version;
    int level;
};
constexpr Threshold kThresholds[] = {
    {{3, 0, 0, 6}, 1},  {{3, 0, 0, 10}, 2}, {{3, 2, 0, 2}, 3},  {{3, 2, 0, 4}, 4},
    {{3, 3, 0, 11}, 5}, {{3, 3, 0, 14}, 6}, {{3, 3, 0, 15}, 7},
};

QStringList versionRow(int v1, int v2, int v3, int v4) {
    return {QStringLiteral("Truncate version"),
            QStringLiteral(
                "insert into version (id, v1, v2, v3, v4) values (\"1\", \"%1\", \"%2\", \"%3\", \"%4\")")
                .arg(v1)
                .arg(v2)
                .arg(v3)
                .arg(v4)};
}
} // namespace

int TDatalar::versionLevel(int v1, int v2, int v3, int v4) {
    const std::array<int, 4> v{v1, v2, v3, v4};
    int level = 0;
    for (const Threshold& t : kThresholds)
        if (v >= t.version) // lexicographic: the most significant part decides
            level = t.level;
    return level;
}

int TDatalar::VersiyonKontrol() {
    auto part = [this](const char* name) { return islemtable.value(QLatin1String(name)).toInt(); };
    return versionLevel(part("v1"), part("v2"), part("v3"), part("v4"));
}

void TDatalar::V_Update(int level) {
    for (int step = level + 1; step <= 7; ++step)
        veritabani_update(step);
}

void TDatalar::veritabani_update(int step) {
    for (const QString& sql : upgradeStatements(step))
        sessizcalistir(sql);
}

QStringList TDatalar::upgradeStatements(int step) {
    QStringList s;
    switch (step) {
    case 1:
        s << QStringLiteral("alter table cihazlar add aktif tinyint(4) default \"1\" ")
          << QStringLiteral("alter table cihazlar add denemesayisi smallint(6) default \"0\" ")
          << QStringLiteral(
                 "CREATE TABLE `version` (`id` int(11) unsigned NOT NULL auto_increment, `v1` tinyint(4) "
                 "default \"0\",  `v2` tinyint(4) default \"0\",  `v3` tinyint(4) default \"0\",  `v4` "
                 "tinyint(4) default \"0\",  PRIMARY KEY  (`id`)) ENGINE=InnoDB");
        break;
    case 2:
        // A card without a number gets the empty one the NOT NULL column gives it; the session no longer
        // converts a NULL without being told.
        s << QStringLiteral("update kartlar set kartno=\"\" where kartno is null")
          << QStringLiteral("alter table kartlar modify `kartno` varchar(16) NOT NULL default \"\"")
          << QStringLiteral("alter table kartlar add  UNIQUE KEY `kartno` (`kartno`)");
        break;
    case 3:
        s << QStringLiteral("alter table personel_kartlari add `DigerKartno` varchar(20) default NULL")
          << QStringLiteral("alter table personel_kartlari add `PlakaNo` varchar(15) default NULL")
          << QStringLiteral("alter table personel_kartlari add KEY `DigerKartno` (`DigerKartno`)")
          << QStringLiteral(
                 "CREATE TABLE `hareket_tampon` (`id` int(11) unsigned NOT NULL auto_increment,`kartno` "
                 "char(16) default NULL, `tarih` date NOT NULL default \"0000-00-00\", `saat` time default "
                 "NULL,`cihaz` tinyint(4) default NULL, `hata` tinyint(4) default \"0\", PRIMARY KEY  "
                 "(`id`)) ENGINE=InnoDB ")
          << versionRow(3, 2, 0, 2);
        break;
    case 4:
        s << versionRow(3, 2, 0, 4);
        break;
    case 5:
        s << QStringLiteral("alter table cihazlar add `ziyarete_acik` smallint(6) default \"1\"")
          << versionRow(3, 3, 0, 11);
        break;
    case 6:
        // The face permission column the engine reads for verify method 3, last in the live tables and in
        // the archive copy alike, so whole-row copies between them keep matching.
        s << QStringLiteral("alter table kapi_yetkileri add `yuzyetki` tinyint(4) default '1'")
          << QStringLiteral("alter table ozel_izinler add `yuzyetki` tinyint(4) default '1'")
          << QStringLiteral(
                 "CREATE TABLE `silinen_personel_kartlari` (`id` int(11) unsigned NOT NULL "
                 "auto_increment,`kartno` "
                 "varchar(16) NOT NULL default '', `adi` varchar(20) default NULL, `soyadi` varchar(20) "
                 "default "
                 "NULL,  `sirket_kod` int(11) default NULL, `departman_kod` int(11) default NULL, "
                 "`bolum_kod` "
                 "int(11) default NULL, `grup_kod` int(11) default NULL, `unvani` varchar(30) default NULL, "
                 "`durumkodu` tinyint(4) unsigned default '0', `giristarihi` date NOT NULL default "
                 "'2000-01-01', "
                 "`cikistarihi` date default NULL, `personelresmi` blob, `DigerKartno` varchar(20) default "
                 "NULL, "
                 "`PlakaNo` varchar(15) default NULL, PRIMARY KEY  (`id`), UNIQUE KEY `kartno` (`kartno`),  "
                 "KEY "
                 "`DigerKartno` (`DigerKartno`)) ENGINE=InnoDB")
          << QStringLiteral(
                 "CREATE TABLE `silinen_personel_giriscikis` (`id` int(11) unsigned NOT NULL auto_increment, "
                 "`personel_id` int(11) unsigned NOT NULL default '0', `tarih` date NOT NULL default "
                 "'0000-00-00', "
                 "`saat` time default NULL, `ellegiris` tinyint(1) default '0', `giris_izin` tinyint(1) "
                 "default "
                 "'0',  `cihaz` int(6) default NULL,  `mesaj` tinyint(4) default '0', `giris_cikis` "
                 "tinyint(2) "
                 "default NULL, `gunplan_id` smallint(4) default NULL, `girisplan_tip` tinyint(2) default "
                 "'0', "
                 "`girisplan_id` int(11) default NULL, `kapi` int(6) default NULL, `gecis_tip` tinyint(4) "
                 "NOT NULL "
                 "default '2', PRIMARY KEY  (`id`)) ENGINE=InnoDB ")
          << QStringLiteral(
                 "CREATE TABLE `silinen_ozel_izinler` (`id` int(11) unsigned NOT NULL auto_increment, "
                 "`personel_id` "
                 "int(11) unsigned NOT NULL default '0', `tarih` date NOT NULL default '0000-00-00', "
                 "`basla_saat` "
                 "time default '00:00:00', `bitis_saat` time default '23:59:00', `cihaz` tinyint(4) default "
                 "NULL, "
                 "`parmakiziyetki` tinyint(2) default '1', `kartyetki` tinyint(2) default '1', `sifreyetki` "
                 "tinyint(2) default '1', `adet` tinyint(4) default '0', `yuzyetki` tinyint(4) default '1', "
                 "PRIMARY KEY  (`id`)) ENGINE=InnoDB ")
          // An archive table left by an earlier, interrupted upgrade gets the column too.
          << QStringLiteral("alter table silinen_ozel_izinler add `yuzyetki` tinyint(4) default '1'")
          << versionRow(3, 3, 0, 14);
        break;
    case 7:
        s << QStringLiteral("alter table hareket_tampon add `GCDurum` tinyint(4) default '0' ")
          << versionRow(3, 3, 0, 15);
        break;
    default:
        break;
    }
    return s;
}
