#pragma once

#include "platform/db/Connection.h"

#include <QString>
#include <array>

class IniFile;

// The program folder: the executable's folder, or VELTRANA_HOME when set (tests, the demo, read-only
// installs).
QString programFolder();
// A file in the program folder (access.ini, Saatler.ini, Update.ini, Log.ini, ...).
QString programFile(const QString& name);

// Every key of access.ini, read once at start into memory.
struct AccessSettings {
    // [login]
    QString server = QStringLiteral("localhost");
    int port = 3306;
    QString user = QStringLiteral("root");
    QString database = QStringLiteral("access");
    QString password = QStringLiteral("qoz");

    // [ayarlar]
    int cihazmodel = 0;
    int pespesegecisaraligi = 5;
    quint8 OzelIzinYasaklasin = 1;
    bool izinsizlerikaydet = false;
    int KartNoUzunluk = 5;
    std::array<int, 3> Cikislar{1, 3, 5};
    // Raw verify method numbers, in the order Sifreyle_Gecis, Parmakla_Gecis, Kartla_Gecis, Yuzle_Gecis and
    // the four "2" keys; the position modulo 4 is the verify index.
    std::array<int, 8> verifyNumbers{0, 1, 2, 3, 0, 1, 101, 3};
    // Answer time of a decision in milliseconds, from the event's arrival: a decision not ready by then
    // opens no door.
    int CevapSuresi = 3000;
    int tetiksuresi = 30;
    quint8 izinlisesi = 0;
    quint8 izinsizsesi = 2;
    quint8 denemesayisi = 5;
    int beklemesuresi = 60;
    int HareketSilLimit = 500;
    int HareketSilSayi = 100;
    bool LogYaz = false;
    bool CihazlariKapat = false;
    bool ElleKapiAc = false;
    bool tablotazele = false;
    bool OffLine = false;
    int KayitFormat = 1;
    QString KayitYeri; // default: Kq740.txt in the program folder
    QString comport = QStringLiteral("1");
    int mwbekle1 = 700;
    int mwbekle2 = 100;
    bool ResimGoster = true;
    QString sirketgoster = QStringLiteral("1");
    QString departmangoster = QStringLiteral("1");
    QString bolumgoster = QStringLiteral("1");
    QString unvangoster = QStringLiteral("0");
    QString sirket = QStringLiteral("Şirket");
    QString departman = QStringLiteral("Departman");
    QString bolum = QStringLiteral("Bölüm");
    QString unvan = QStringLiteral("Ünvanı");
    QString PlakaNo = QStringLiteral("Plaka No");
    quint32 ZKCommKey = 0; // comm key (device password) of the ZK terminals

    // [kullanicilar]
    QString kullaniciadi = QStringLiteral("root");
    QString parolahatirla = QStringLiteral("0");
    QString parola = QStringLiteral("qoz");
    bool OtoLogin = false;

    static AccessSettings load(const IniFile& ini);
    // access.ini of the program folder.
    static AccessSettings loadDefault();
    static QString iniPath() { return programFile(QStringLiteral("access.ini")); }

    ConnectionParams connection() const;
    // Verify index (0 password, 1 fingerprint, 2 card, 3 face) of a raw verify number; 0 when none matches.
    int verifyIndex(int rawVerify) const;
    // True when a direction code of an auxiliary device means exit.
    bool isExitCode(int code) const;

    // Conversion rules of the file, exposed for the other readers of INI values.
    static int toInt(const QString& text, int def);
    static quint8 toByte(const QString& text, int def) { return quint8(toInt(text, def) & 0xFF); }
    static bool toFlag(const QString& text) { return text == QLatin1String("1"); }
    static std::array<int, 3> parseCikislar(const QString& text);
};
