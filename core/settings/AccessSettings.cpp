/*
 * Finds the program folder and fills AccessSettings from access.ini. load() reads the [login],
 * [ayarlar] and [kullanicilar] sections through small lambdas. When a key is missing or not a
 * number, they fall back to the struct's own default or a literal one. loadDefault() applies
 * load() to the file in the program folder. The remaining methods turn the loaded values into
 * connection parameters, a verify index and an exit-direction test.
 */
#include "core/settings/AccessSettings.h"

#include "platform/ini/IniFile.h"

#include <QCoreApplication>
#include <QDir>

QString programFolder() {
    const QString home = qEnvironmentVariable("VELTRANA_HOME");
    if (!home.isEmpty()) return home;
    // applicationDirPath needs an application object, so without one the current directory is
    // used.
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString programFile(const QString& name) {
    return QDir(programFolder()).filePath(name);
}

int AccessSettings::toInt(const QString& text, int def) {
    bool ok = false;
    // Surrounding spaces are ignored. Empty or non-numeric text gives def, so " 42 " gives 42 and
    // "4x" gives def.
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : def;
}

std::array<int, 3> AccessSettings::parseCikislar(const QString& text) {
    // Each slot keeps its default unless its piece is a non-negative integer: "2,,7" gives {2, 3,
    // 7} and "-1" gives {1, 3, 5}.
    std::array<int, 3> out{1, 3, 5};
    const QStringList pieces = text.split(QLatin1Char(','));
    // Only three slots exist; later pieces are ignored.
    for (int i = 0; i < 3 && i < pieces.size(); ++i) {
        const int v = toInt(pieces[i], -1);
        if (v >= 0) out[i] = v;
    }
    return out;
}

AccessSettings AccessSettings::load(const IniFile& ini) {
    AccessSettings s;
    const QString L = QStringLiteral("login"), A = QStringLiteral("ayarlar"),
                  K = QStringLiteral("kullanicilar");
    auto str = [&](const QString& sec, const char* key, const QString& def) {
        return ini.readString(sec, QString::fromLatin1(key), def);
    };
    auto num = [&](const QString& sec, const char* key, int def) {
        // The empty default string makes a missing key fail to parse, so it falls back to def.
        return toInt(str(sec, key, QString()), def);
    };
    // Byte keys are masked to 8 bits: "300" becomes 44 and "-1" becomes 255.
    auto byte = [&](const char* key, int def) { return toByte(str(A, key, QString()), def); };
    auto boolean = [&](const QString& sec, const char* key, bool def) {
        return ini.readBool(sec, QString::fromLatin1(key), def);
    };

    s.server = str(L, "server", s.server);
    s.port = num(L, "port", s.port);
    s.user = str(L, "user", s.user);
    s.database = str(L, "database", s.database);
    s.password = str(L, "password", s.password);

    s.cihazmodel = num(A, "cihazmodel", s.cihazmodel);
    s.pespesegecisaraligi = num(A, "pespesegecisaraligi", s.pespesegecisaraligi);
    s.OzelIzinYasaklasin = byte("OzelIzinYasaklasin", 1);
    // Only the exact text "1" turns the flag on, so "true" or " 1" leave it off.
    s.izinsizlerikaydet = toFlag(str(A, "izinsizlerikaydet", QStringLiteral("0")));
    s.KartNoUzunluk = num(A, "KartNoUzunluk", s.KartNoUzunluk);
    s.Cikislar = parseCikislar(str(A, "Cikislar", QStringLiteral("1,3,5")));
    // Each key's position sets its slot, and verifyIndex reads the slot modulo 4 as the method, so
    // the order of these keys matters.
    static const char* verifyKeys[8] = {"Sifreyle_Gecis", "Parmakla_Gecis",  "Kartla_Gecis",
                                        "Yuzle_Gecis",    "Sifreyle_Gecis2", "Parmakla_Gecis2",
                                        "Kartla_Gecis2",  "Yuzle_Gecis2"};
    for (int i = 0; i < 8; ++i)
        s.verifyNumbers[i] = num(A, verifyKeys[i], s.verifyNumbers[i]);
    s.CevapSuresi = num(A, "CevapSuresi", s.CevapSuresi);
    // A zero or negative answer time is replaced by the struct default of 3000 ms.
    if (s.CevapSuresi <= 0) s.CevapSuresi = AccessSettings().CevapSuresi;
    s.tetiksuresi = num(A, "tetiksuresi", s.tetiksuresi);
    s.izinlisesi = byte("izinlisesi", 0);
    s.izinsizsesi = byte("izinsizsesi", 2);
    s.denemesayisi = byte("denemesayisi", 5);
    s.beklemesuresi = num(A, "beklemesuresi", s.beklemesuresi);
    s.HareketSilLimit = num(A, "HareketSilLimit", s.HareketSilLimit);
    s.HareketSilSayi = num(A, "HareketSilSayi", s.HareketSilSayi);
    s.LogYaz = boolean(A, "LogYaz", false);
    s.CihazlariKapat = boolean(A, "CihazlariKapat", false);
    s.ElleKapiAc = boolean(A, "ElleKapiAc", false);
    s.tablotazele = boolean(A, "tablotazele", false);
    s.OffLine = boolean(A, "OffLine", false);
    s.KayitFormat = num(A, "KayitFormat", s.KayitFormat);
    // The default path is built at load time from the current program folder.
    s.KayitYeri = str(A, "KayitYeri", programFile(QStringLiteral("Kq740.txt")));
    s.comport = str(A, "comport", s.comport);
    s.mwbekle1 = num(A, "mwbekle1", s.mwbekle1);
    s.mwbekle2 = num(A, "mwbekle2", s.mwbekle2);
    s.ResimGoster = boolean(A, "ResimGoster", true);
    s.sirketgoster = str(A, "sirketgoster", s.sirketgoster);
    s.departmangoster = str(A, "departmangoster", s.departmangoster);
    s.bolumgoster = str(A, "bolumgoster", s.bolumgoster);
    s.unvangoster = str(A, "unvangoster", s.unvangoster);
    s.sirket = str(A, "sirket", s.sirket);
    s.departman = str(A, "departman", s.departman);
    s.bolum = str(A, "bolum", s.bolum);
    s.unvan = str(A, "unvan", s.unvan);
    s.PlakaNo = str(A, "PlakaNo", s.PlakaNo);
    // Read as a decimal int, then cast to quint32.
    s.ZKCommKey = quint32(num(A, "ZKCommKey", 0));

    s.kullaniciadi = str(K, "kullaniciadi", s.kullaniciadi);
    s.parolahatirla = str(K, "parolahatirla", s.parolahatirla);
    s.parola = str(K, "parola", s.parola);
    s.OtoLogin = boolean(K, "OtoLogin", false);
    return s;
}

AccessSettings AccessSettings::loadDefault() {
    return load(IniFile(iniPath()));
}

ConnectionParams AccessSettings::connection() const {
    // Only the five [login] values are set; any other fields of ConnectionParams keep their own
    // defaults.
    ConnectionParams p;
    p.host = server;
    p.port = port;
    p.user = user;
    p.password = password;
    p.database = database;
    return p;
}

int AccessSettings::verifyIndex(int rawVerify) const {
    // The first matching slot wins. With the defaults, raw 0 matches slot 0 (password), and raw
    // 101 matches slot 6, giving 6 % 4 = 2 (card).
    for (int i = 0; i < 8; ++i)
        if (verifyNumbers[i] == rawVerify) return i % 4;
    // An unknown number gives 0, the same as password.
    return 0;
}

bool AccessSettings::isExitCode(int code) const {
    // Codes outside 0..255 are never exits, even when a slot was set to such a value.
    if (code < 0 || code > 255) return false;
    return code == Cikislar[0] || code == Cikislar[1] || code == Cikislar[2];
}
