/*
 * Checks that AccessSettings::load turns an INI file into settings, and that IniFile reads and
 * rewrites such files. Each test writes raw bytes to one file in a temporary folder, loads or
 * edits that file, and then compares fields or the bytes on disk. init removes the file before
 * every test, so no test sees another's file, and a test that never writes it gets the defaults.
 */
#include "core/settings/AccessSettings.h"
#include "platform/ini/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// QVERIFY here only returns from this helper, so a failed open marks the test failed while the
// caller goes on. The file is closed when f leaves scope, before the caller reads it.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

class TstSettings : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // One fixed path in the temporary folder, which is removed with the test object.
    QString ini() const { return dir.filePath(QStringLiteral("access.ini")); }

private slots:
    // Runs before each test slot, so every test starts with no file.
    void init() { QFile::remove(ini()); }

    // With no file, every field takes its built-in default; the later tests fall back to these
    // same values.
    void missingFileGivesDefaults() {
        const AccessSettings s = AccessSettings::load(IniFile(ini()));
        QCOMPARE(s.server, QStringLiteral("localhost"));
        QCOMPARE(s.user, QStringLiteral("root"));
        QCOMPARE(s.database, QStringLiteral("access"));
        QCOMPARE(s.password, QStringLiteral("qoz"));
        QCOMPARE(s.port, 3306);
        QCOMPARE(s.pespesegecisaraligi, 5);
        QCOMPARE(int(s.OzelIzinYasaklasin), 1);
        QCOMPARE(s.KartNoUzunluk, 5);
        QCOMPARE(s.tetiksuresi, 30);
        QCOMPARE(int(s.izinsizsesi), 2);
        QCOMPARE(s.HareketSilLimit, 500);
        QCOMPARE(s.HareketSilSayi, 100);
        QVERIFY(s.ResimGoster);
        QVERIFY(!s.LogYaz);
        QCOMPARE(s.bolum, QStringLiteral("Bölüm"));
        QCOMPARE(s.unvangoster, QStringLiteral("0"));
        QCOMPARE(s.Cikislar, (std::array<int, 3>{1, 3, 5}));
        QCOMPARE(s.KayitYeri.endsWith(QStringLiteral("Kq740.txt")), true);
    }

    void iniSemantics() {
        writeBytes(ini(),
                   "; comment\r\n[Ayarlar]\r\nKartNoUzunluk = 8\r\nfoo=bar\r\n\r\n[LOGIN]\r\nServer=db1\r\n");
        IniFile f(ini());
        // Section and key lookups ignore case, and blanks around '=' are dropped, so
        // 'KartNoUzunluk = 8' reads as 8.
        QCOMPARE(f.readString(QStringLiteral("ayarlar"), QStringLiteral("kartnouzunluk")),
                 QStringLiteral("8"));
        QCOMPARE(f.readString(QStringLiteral("login"), QStringLiteral("SERVER")), QStringLiteral("db1"));
        // A key absent from an existing section gives the third argument.
        QCOMPARE(f.readString(QStringLiteral("login"), QStringLiteral("missing"), QStringLiteral("d")),
                 QStringLiteral("d"));
        // Writing one key keeps the rest of the file, comments and the key's own spelling included.
        QVERIFY(
            f.writeString(QStringLiteral("ayarlar"), QStringLiteral("kartnouzunluk"), QStringLiteral("10")));
        // A new key goes at the end of its section, before the blank line that closes it; a new
        // section goes after a blank line at the end of the file.
        QVERIFY(f.writeString(QStringLiteral("ayarlar"), QStringLiteral("yeni"), QStringLiteral("1")));
        QVERIFY(
            f.writeString(QStringLiteral("kullanicilar"), QStringLiteral("OtoLogin"), QStringLiteral("1")));
        QFile r(ini());
        QVERIFY(r.open(QIODevice::ReadOnly));
        // The rewritten line loses its blanks around '=' but keeps 'KartNoUzunluk' as spelled in
        // the file, and the comment, the unknown foo key and the CRLF ends all stay.
        QCOMPARE(r.readAll(),
                 QByteArray("; comment\r\n[Ayarlar]\r\nKartNoUzunluk=10\r\nfoo=bar\r\nyeni=1\r\n\r\n"
                            "[LOGIN]\r\nServer=db1\r\n\r\n[kullanicilar]\r\nOtoLogin=1\r\n"));
        // A file with Linux line ends keeps them, and a new file gets them.
        writeBytes(ini(), "[ayarlar]\nfoo=bar\n");
        // The same IniFile object sees the replaced file, so the file is read again for this
        // write.
        QVERIFY(f.writeString(QStringLiteral("ayarlar"), QStringLiteral("yeni"), QStringLiteral("1")));
        r.close();
        QVERIFY(r.open(QIODevice::ReadOnly));
        QCOMPARE(r.readAll(), QByteArray("[ayarlar]\nfoo=bar\nyeni=1\n"));
        r.close();
        QFile::remove(ini());
        // With the file removed, the write creates it with LF line ends.
        QVERIFY(f.writeString(QStringLiteral("ayarlar"), QStringLiteral("yeni"), QStringLiteral("1")));
        QVERIFY(r.open(QIODevice::ReadOnly));
        QCOMPARE(r.readAll(), QByteArray("[ayarlar]\nyeni=1\n"));
    }

    void ownerOnlyWrite() {
        IniFile f(ini());
        // Set before the write, so the file is created without group or other read bits.
        f.setOwnerOnly(true);
        QVERIFY(f.writeString(QStringLiteral("kullanicilar"), QStringLiteral("parola"), QStringLiteral("x")));
        QCOMPARE(QFile::permissions(ini()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
    }

    // Text that is not valid UTF-8 is read as Windows-1254, while valid UTF-8 in the second case
    // is read as UTF-8.
    void windows1254() {
        // "Şirket Ğ ı İ ş ğ" in Windows-1254.
        writeBytes(ini(), "[ayarlar]\r\nsirket=\xDEirket \xD0 \xFD \xDD \xFE \xF0\r\n");
        QCOMPARE(AccessSettings::load(IniFile(ini())).sirket, QStringLiteral("Şirket Ğ ı İ ş ğ"));
        writeBytes(ini(), "[ayarlar]\r\nsirket=Şirket\r\n");
        QCOMPARE(AccessSettings::load(IniFile(ini())).sirket, QStringLiteral("Şirket"));
    }

    // Loading never fails on bad input: a whole file of junk, or values that cannot be parsed,
    // leave fields at their defaults.
    void garbageGivesDefaults() {
        QByteArray junk;
        // 4096 bytes spread over all byte values, with no usable section or key.
        for (int i = 0; i < 4096; ++i)
            junk += char((i * 7919) % 256);
        writeBytes(ini(), junk);
        AccessSettings s = AccessSettings::load(IniFile(ini()));
        QCOMPARE(s.KartNoUzunluk, 5);
        QCOMPARE(s.server, QStringLiteral("localhost"));

        // Each line tests one parse rule: 257 wraps to 1 and -1 to 255 in the 8-bit fields, an
        // empty value counts as missing, and ResimGoster=0 turns off a field whose default is on.
        writeBytes(ini(),
                   "[ayarlar]\npespesegecisaraligi=abc\nKartNoUzunluk=\nOzelIzinYasaklasin=257\n"
                   "izinsizlerikaydet=yes\nLogYaz=x\nResimGoster=0\nizinsizsesi=-1\n[login]\nport=high\n");
        s = AccessSettings::load(IniFile(ini()));
        QCOMPARE(s.pespesegecisaraligi, 5);
        QCOMPARE(s.KartNoUzunluk, 5);
        QCOMPARE(int(s.OzelIzinYasaklasin), 1); // kept in 8 bits
        QVERIFY(!s.izinsizlerikaydet);          // only exactly "1" is on
        QVERIFY(!s.LogYaz);                     // not a number: default
        QVERIFY(!s.ResimGoster);
        QCOMPARE(int(s.izinsizsesi), 255);
        QCOMPARE(s.port, 3306);
    }

    // The answer time: milliseconds; garbage, zero or negative give the default.
    void cevapSuresi_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("missing") << "" << 3000;
        QTest::newRow("set") << "1500" << 1500;
        QTest::newRow("garbage") << "3s" << 3000;
        QTest::newRow("zero") << "0" << 3000;
        QTest::newRow("negative") << "-10" << 3000;
    }
    void cevapSuresi() {
        QFETCH(QString, value);
        QFETCH(int, expected);
        // The missing row writes the section without the key; the other rows use a capitalised
        // section name, which lookups ignore.
        writeBytes(ini(), value.isEmpty() ? QByteArray("[ayarlar]\n")
                                          : "[Ayarlar]\nCevapSuresi=" + value.toUtf8() + "\n");
        QCOMPARE(AccessSettings::load(IniFile(ini())).CevapSuresi, expected);
    }

    // parseCikislar reads up to three comma-separated numbers. A missing, empty or negative piece
    // keeps the default at its position (1, 3, 5), and pieces past the third are dropped.
    void cikislar_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("default") << "1,3,5" << QList<int>{1, 3, 5};
        QTest::newRow("one piece") << "4" << QList<int>{4, 3, 5};
        QTest::newRow("empty middle") << "7,,9" << QList<int>{7, 3, 9};
        QTest::newRow("negative keeps default") << "-2,8" << QList<int>{1, 8, 5};
        QTest::newRow("fourth piece ignored") << "6,7,8,9" << QList<int>{6, 7, 8};
    }
    void cikislar() {
        QFETCH(QString, value);
        QFETCH(QList<int>, expected);
        const auto got = AccessSettings::parseCikislar(value);
        // Only the first three entries are compared, copied into a QList to match the column type.
        QCOMPARE((QList<int>{got[0], got[1], got[2]}), expected);
    }

    void exitCodes() {
        AccessSettings s;
        s.Cikislar = {1, 3, 300};
        QVERIFY(s.isExitCode(3));
        // 300 is in the list, yet it still gives no match.
        QVERIFY(!s.isExitCode(300)); // above 255 never matches
        QVERIFY(!s.isExitCode(-1));
        QVERIFY(!s.isExitCode(0));
    }

    // verifyIndex turns a number into an index through the Kartla_Gecis, Kartla_Gecis2 and
    // Parmakla_Gecis keys; a number that is not listed gives 0.
    void verifyTable() {
        writeBytes(ini(), "[ayarlar]\nKartla_Gecis2=2\n");
        AccessSettings s = AccessSettings::load(IniFile(ini()));
        QCOMPARE(s.verifyIndex(2), 2);
        QCOMPARE(s.verifyIndex(101), 0); // no longer listed
        QCOMPARE(s.verifyIndex(15), 0);  // unknown: password
        QCOMPARE(s.verifyIndex(3), 3);
        writeBytes(ini(), "[ayarlar]\nKartla_Gecis=15\n");
        s = AccessSettings::load(IniFile(ini()));
        // With only Kartla_Gecis=15 set, both 15 and 101 give 2, and 2 gives 0.
        QCOMPARE(s.verifyIndex(15), 2);
        QCOMPARE(s.verifyIndex(101), 2);
        QCOMPARE(s.verifyIndex(2), 0);
        // A number listed under two keys resolves to the first of them.
        writeBytes(ini(), "[ayarlar]\nParmakla_Gecis=4\nKartla_Gecis=4\n");
        QCOMPARE(AccessSettings::load(IniFile(ini())).verifyIndex(4), 1);
    }
};

QTEST_GUILESS_MAIN(TstSettings)
#include "tst_settings.moc"
