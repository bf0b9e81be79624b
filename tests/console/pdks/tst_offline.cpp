// The offline record import: line formats, matching and employment dates, retries, the file kept on a
// failed staging, the offline-import tool and the window.
#include "TcpProxy.h"
#include "TestSupport.h"
#include "console/pdks/BilgileriAlForm.h"
#include "console/pdks/OfflineImport.h"
#include "platform/db/Dataset.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// With VELTRANA_SCREENSHOT_DIR set, the window is also saved as a picture for the documentation.
void screenshot(QWidget& w, const char* name) {
    // Without the variable the function returns before grabbing anything, so an ordinary test run
    // writes no picture files.
    const QString dir = qEnvironmentVariable("VELTRANA_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    // Pending layout and paint events are run first so that grab() captures the window as it looks
    // after the last change rather than an unpainted frame.
    QApplication::processEvents();
    w.grab().save(dir + QLatin1Char('/') + QLatin1String(name));
}

// Truncate makes a second write to the same path replace the old content, which
// deviceRowsAndDirections relies on when it reuses records.txt. A failed open is recorded by
// QVERIFY, which returns only from this helper.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A site: device 3 an exit door of door group 4, device 4 an auxiliary device (direction from the line),
// device 9 with a direction setting outside 1-3; persons by card, by second card, with employment dates.
const char* Site = R"(
insert into cihazlar (cihazno, cihazadi, giris_cikis, kapi_grubu) values (3, 'Kapı 3', 2, 4), (4, 'Kapı 4', 3, 5),
  (9, 'Kapı 9', 7, 6);
insert into personel_kartlari (id, kartno, adi, soyadi, giristarihi, cikistarihi, DigerKartno) values
  (11, '0001234567', 'AYŞE', 'DEMİR', '2008-01-01', NULL, NULL),
  (12, '0000000777', 'ALİ', 'KAYA', '2008-01-01', NULL, '555'),
  (13, '0000000888', 'CAN', 'ÖZ', '2009-03-01', '2009-03-07', NULL);
)";

// One row of personel_giriscikis reduced to what the tests compare. Date and time are kept as ISO
// text so that a failed QCOMPARE prints readable values.
struct Passage {
    int personel, cihaz, kapi, yon;
    QString tarih, saat;
};

// Rows come back ordered by id, so p[0] is the first passage written by the import. This is not
// always the order of the lines in the file.
QList<Passage> passages(TestDatabase& db) {
    const SqlResult r = db.admin().exec(QStringLiteral(
        "select personel_id, cihaz, kapi, giris_cikis, tarih, saat, giris_izin, mesaj, gecis_tip, ellegiris "
        "from personel_giriscikis order by id"));
    QList<Passage> out;
    // The indexes follow the select list: 6 giris_izin, 7 mesaj, 8 gecis_tip, 9 ellegiris. A row
    // with other flags only prints a warning and does not fail the test.
    for (const QSqlRecord& rec : r.rows) {
        // Every imported passage is an allowed one, recorded as by card.
        if (rec.value(6).toInt() != 1 || rec.value(7).toInt() != 1 || rec.value(8).toInt() != 1 ||
            rec.value(9).toInt() != 0)
            qWarning() << "unexpected flags" << rec;
        out.append({rec.value(0).toInt(), rec.value(1).toInt(), rec.value(2).toInt(), rec.value(3).toInt(),
                    rec.value(4).toDate().toString(Qt::ISODate),
                    rec.value(5).toTime().toString(Qt::ISODate)});
    }
    return out;
}

// Each staging row becomes the text "kartno cihaz tarih saat GCDurum hata". A NULL card gives an
// empty first field, so the text starts with a blank. A NULL device or direction reads as 0
// through toInt(), as valuesThatDoNotFit expects.
QStringList staged(TestDatabase& db) {
    const SqlResult r = db.admin().exec(
        QStringLiteral("select kartno, cihaz, tarih, saat, GCDurum, hata from hareket_tampon order by id"));
    QStringList out;
    for (const QSqlRecord& rec : r.rows)
        out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                   .arg(rec.value(0).toString())
                   .arg(rec.value(1).toInt())
                   .arg(rec.value(2).toDate().toString(Qt::ISODate),
                        rec.value(3).toTime().toString(Qt::ISODate))
                   .arg(rec.value(4).toInt())
                   .arg(rec.value(5).toInt());
    return out;
}

} // namespace

// QtTest runs the private slots in declaration order. Each slot ending in _data fills the rows for
// the slot of the same name without that suffix.
class TestOffline : public QObject {
    Q_OBJECT
private slots:
    void parseLine_data();
    void parseLine();
    void settings();
    void importMatchesAndRetries();
    void deviceRowsAndDirections();
    void fileKeptWhenStagingFails();
    void undefinedFormatKeepsFile();
    void badFileContent();
    void valuesThatDoNotFit();
    void tool();
    void lostCommitOfStaging_data();
    void lostCommitOfStaging();
    void lostCommitOfABatch_data();
    void lostCommitOfABatch();
    void window();
};

void TestOffline::parseLine_data() {
    // The columns after usable hold the expected fields. For rows that are not usable they are
    // placeholders and are never fetched.
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<int>("cihaz");
    QTest::addColumn<QString>("kartno");
    QTest::addColumn<int>("gcdurum");
    QTest::addColumn<QString>("tarih");
    QTest::addColumn<QString>("saat");

    // Card numbers stay text, so leading zeros survive. The slashed date turns into ISO form:
    // 2009/03/07 becomes 2009-03-07.
    QTest::newRow("commas") << 1 << "3,0001234567,1,2009/03/07,08:30:00" << true << 3 << "0001234567" << 1
                            << "2009-03-07"
                            << "08:30:00";
    // In the first format blanks separate the fields just as commas do.
    QTest::newRow("spaces") << 1 << "3 0001234567 1 2009/03/07 08:30:00" << true << 3 << "0001234567" << 1
                            << "2009-03-07"
                            << "08:30:00";
    // Format 2 takes blanks and commas in the same line and single-digit parts. "2009/3/7 8:05"
    // gives 2009-03-07 08:05:00, and the missing seconds become 00.
    QTest::newRow("format 2 mixed") << 2 << "7 42,2,2009/3/7 8:05" << true << 7 << "42" << 2 << "2009-03-07"
                                    << "08:05:00";
    // "3,12,1,200" is exactly ten characters long, and the parser rejects the whole line.
    QTest::newRow("10 characters") << 1 << "3,12,1,200" << false << 0 << "" << 0 << ""
                                   << "";
    // The third format shifts the device number by the flag. Device 5 with flag 0 gives 5+70 = 75,
    // and the direction becomes 0.
    QTest::newRow("format 3 flag 0") << 3 << "5,123456,0,2009/03/07,08:30" << true << 75 << "123456" << 0
                                     << "2009-03-07"
                                     << "08:30:00";
    QTest::newRow("format 3 flag 1") << 3 << "5,123456,1,2009/03/07,08:30" << true << 65 << "123456" << 0
                                     << "2009-03-07"
                                     << "08:30:00";
    // Any flag other than 0 adds 60, whether it is 1 or text such as "x": 5+60 = 65.
    QTest::newRow("format 3 flag text")
        << 3 << "5,123456,x,2009/03/07,08:30" << true << 65 << "123456" << 0 << "2009-03-07"
        << "08:30:00";
    // In the third format a blank is part of the field.
    QTest::newRow("format 3 spaces") << 3 << "5 123456 0 2009/03/07 08:30" << true << 60 << "" << 0
                                     << "1899-12-31"
                                     << "00:00:00";
    // In the row above, the third format does not split on blanks, so the whole line is one field.
    // The device reads as 0 and, with no flag, becomes 0+60 = 60; the card is empty and the date
    // and time fall back to 1899-12-31 00:00:00. In this row, two adjacent commas give an empty
    // card field and the direction 2 is still read from its place.
    QTest::newRow("two separators: empty field")
        << 1 << "3,,2,2009/03/07,08:30" << true << 3 << "" << 2 << "2009-03-07"
        << "08:30:00";
    // Two blanks also leave an empty field between them. The empty direction defaults to 1, and
    // the date and time are still found in the fourth and fifth fields.
    QTest::newRow("two blanks: empty direction")
        << 1 << "3 0001234567  2009/03/07 08:30" << true << 3 << "0001234567" << 1 << "2009-03-07"
        << "08:30:00";
    // With only device and card present, the direction defaults to 1 and the date and time take
    // the same 1899-12-31 00:00:00 fallback. The line is still usable.
    QTest::newRow("missing fields") << 1 << "12,99999999999" << true << 12 << "99999999999" << 1
                                    << "1899-12-31"
                                    << "00:00:00";
    // Month 13, day 45 and the time 25:99 do not reject the line. Each falls back to the default
    // date or time.
    QTest::newRow("bad date and time")
        << 1 << "3,77,2,2009/13/45,25:99" << true << 3 << "77" << 2 << "1899-12-31"
        << "00:00:00";
    // The non-numeric device "x3" reads as 0 and the non-numeric direction "y" as 1, while the
    // other fields parse normally.
    QTest::newRow("device not numeric")
        << 1 << "x3,77,y,2009/03/07,08:30" << true << 0 << "77" << 1 << "2009-03-07"
        << "08:30:00";
    // Format 4 is not defined, so no line is usable under it.
    QTest::newRow("format 4") << 4 << "3,0001234567,1,2009/03/07,08:30:00" << false << 0 << "" << 0 << ""
                              << "";
}

void TestOffline::parseLine() {
    QFETCH(int, format);
    QFETCH(QString, line);
    QFETCH(bool, usable);
    // has_value() is compared with usable first, and unusable rows return before their placeholder
    // columns are fetched.
    const auto l = OfflineImport::parseLine(line, format);
    QCOMPARE(l.has_value(), usable);
    if (!usable) return;
    QFETCH(int, cihaz);
    QFETCH(QString, kartno);
    QFETCH(int, gcdurum);
    QFETCH(QString, tarih);
    QFETCH(QString, saat);
    // The parsed fields are qint64, so the expected ints are cast to match, because QCOMPARE needs
    // both sides to have the same type.
    QCOMPARE(l->cihaz, qint64(cihaz));
    QCOMPARE(l->kartno, kartno);
    QCOMPARE(l->gcdurum, qint64(gcdurum));
    QCOMPARE(l->tarih.toString(Qt::ISODate), tarih);
    QCOMPARE(l->saat.toString(Qt::ISODate), saat);
}

void TestOffline::settings() {
    // The home starts with its default access.ini: format 1 and Kq740.txt inside the home
    // directory.
    TestHome home(testServerParams());
    const QString ini = home.file(QStringLiteral("access.ini"));
    OfflineImport::Settings s = OfflineImport::settingsFrom(IniFile(ini));
    QCOMPARE(s.format, 1);
    QCOMPARE(s.path, home.file(QStringLiteral("Kq740.txt")));
    // The section is written as AYARLAR, Ayarlar and ayarlar, and the key in two spellings, and
    // each change is expected to take effect. A path of only blanks falls back to a file in the
    // home directory spelled KQ740.txt.
    home.set(QStringLiteral("AYARLAR"), QStringLiteral("kayityeri"), QStringLiteral("   "));
    home.set(QStringLiteral("Ayarlar"), QStringLiteral("KayitFormat"), QStringLiteral("3"));
    s = OfflineImport::settingsFrom(IniFile(ini));
    QCOMPARE(s.format, 3);
    QCOMPARE(s.path, home.file(QStringLiteral("KQ740.txt")));
    home.set(QStringLiteral("ayarlar"), QStringLiteral("KayitYeri"), QStringLiteral("/var/spool/kq/a.txt"));
    // A format that is not a number, such as "iki", falls back to 1, while the explicit path set
    // just before is kept as written.
    home.set(QStringLiteral("Ayarlar"), QStringLiteral("KayitFormat"), QStringLiteral("iki"));
    s = OfflineImport::settingsFrom(IniFile(ini));
    QCOMPARE(s.format, 1);
    QCOMPARE(s.path, QStringLiteral("/var/spool/kq/a.txt"));
}

void TestOffline::importMatchesAndRetries() {
    TestDatabase db(QStringLiteral("offline"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QVERIFY(db.run(QString::fromUtf8(Site)));
    TestHome home(db.params());
    // The site loaded above gives device 3 direction 2 and door group 4. Person 13 is employed
    // from 2009-03-01 to 2009-03-07, and the trailing comments give each line's expected fate.
    const QString path = home.file(QStringLiteral("Kq740.txt"));
    writeFile(path, "3,0001234567,1,2009/03/07,08:30:59\r\n" // by card: exit door 3, door group 4
                    "3 555 1 2009/03/08 09:00\r\n"           // by second card
                    "3,0000000888,1,2009/03/07,17:00\r\n"    // the leaving day: imported
                    "3,0000000888,1,2009/03/08,08:00\r\n"    // the day after: hata 3
                    "3,0000000888,1,2009/02/28,08:00\r\n"    // before the first day: hata 2
                    "3,0009999999,1,2009/03/07,08:00\r\n"    // unknown card: hata 1
                    "3,1,1,2009\r\n"                         // 10 characters: skipped
                    "\r\n");

    // import works on the admin connection, so the passages() and staged() checks see the same
    // database it writes to.
    OfflineImport import(db.admin());
    // The progress callback records only the done count and ignores the total. Its last value must
    // equal the number of lines read.
    QList<int> progress;
    import.setProgress([&](int done, int) { progress << done;
});
// Settings are given as {format, path}. read counts 6 because the 10-character line and the empty
// line are not counted.
OfflineImport::Result r = import.veritabaninaisle({1, path});
QVERIFY2(r.ok(), qPrintable(r.fileError + r.dbError));
QCOMPARE(r.read, 6);
QCOMPARE(r.imported, 3);
QCOMPARE(r.remaining, 3);
QVERIFY(r.fileDeleted);
QVERIFY(!QFile::exists(path));
QCOMPARE(progress.last(), 6);

// Passages are written for persons 11, 13 and 12, in that order: the line matched by the second
// card 555 comes after the card lines even though it is second in the file.
const QList<Passage> p = passages(db);
QCOMPARE(p.size(), 3);
// Seconds are written as 00, as every passage time is.
QCOMPARE(p[0].personel, 11);
// The door and direction come from the device, not the line: device 3 gives door group 4 and
// direction 2, although the line says 1.
QCOMPARE(p[0].cihaz, 3);
QCOMPARE(p[0].kapi, 4);
QCOMPARE(p[0].yon, 2);
QCOMPARE(p[0].tarih, QStringLiteral("2009-03-07"));
QCOMPARE(p[0].saat, QStringLiteral("08:30:00"));
QCOMPARE(p[1].personel, 13);
QCOMPARE(p[1].tarih, QStringLiteral("2009-03-07"));
QCOMPARE(p[2].personel, 12);
// Person 13 leaves on 2009-03-07, so the 03-08 line waits with hata 3. The 02-28 line is before
// the 03-01 start and waits with hata 2. The card nobody has waits with hata 1. All three keep
// GCDurum 1.
QCOMPARE(staged(db), (QStringList{QStringLiteral("0000000888 3 2009-03-08 08:00:00 1 3"),
                                  QStringLiteral("0000000888 3 2009-02-28 08:00:00 1 2"),
                                  QStringLiteral("0009999999 3 2009-03-07 08:00:00 1 1")}));

// Second run without a file: only the row whose reason went away is imported.
QVERIFY(db.run(QStringLiteral("insert into personel_kartlari (id, kartno, giristarihi) values "
                              "(14, '0009999999', '2000-01-01')")));
// Person 14 now owns the unknown card, and the file was deleted by the first run. fileFound is
// false and read is 0, yet the staged rows are still retried and exactly that one is imported.
r = import.veritabaninaisle({1, path});
QVERIFY(r.ok());
QVERIFY(!r.fileFound);
QCOMPARE(r.read, 0);
QCOMPARE(r.imported, 1);
QCOMPARE(r.remaining, 2);
QCOMPARE(passages(db).size(), 4);
QCOMPARE(passages(db).last().personel, 14);

// A third run changes nothing.
r = import.veritabaninaisle({1, path});
// The two employment-date rows can never match these dates, so repeated runs leave them in place
// and import nothing.
QCOMPARE(r.imported, 0);
QCOMPARE(r.remaining, 2);
QCOMPARE(passages(db).size(), 4);
}

void TestOffline::deviceRowsAndDirections() {
    TestDatabase db(QStringLiteral("offline"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QVERIFY(db.run(QString::fromUtf8(Site)));
    TestHome home(db.params());
    // A file name other than the default works because the path is passed directly in the
    // settings.
    const QString path = home.file(QStringLiteral("records.txt"));
    OfflineImport import(db.admin());

    // Formats 1 and 2: the auxiliary device, a missing device and a device with an unknown setting take the
    // line's direction; a missing device has no door group. Device numbers above 127 stay whole.
    writeFile(path, "4,0001234567,2,2009/03/07,08:00\n"
                    "200,0001234567,2,2009/03/07,09:00\n"
                    "9,0001234567,2,2009/03/07,10:00\n");
    // Device 4 has setting 3, so the line's direction 2 is used and its door group 5 is kept.
    // Device 200 is not in cihazlar, so it gets door 0 and direction 2. Device 9 has setting 7:
    // direction 2 from the line and door 0, even though its door group is 6.
    OfflineImport::Result r = import.veritabaninaisle({2, path});
    QVERIFY2(r.ok(), qPrintable(r.fileError + r.dbError));
    QCOMPARE(r.imported, 3);
    // Two warnings come from these three lines; which lines raise them is not checked here.
    QCOMPARE(r.warnings.size(), 2);
    QList<Passage> p = passages(db);
    QCOMPARE(p.size(), 3);
    QCOMPARE((QList<int>{p[0].cihaz, p[0].kapi, p[0].yon}), (QList<int>{4, 5, 2}));
    // 200 is kept whole in the passage's device column.
    QCOMPARE((QList<int>{p[1].cihaz, p[1].kapi, p[1].yon}), (QList<int>{200, 0, 2}));
    QCOMPARE((QList<int>{p[2].cihaz, p[2].kapi, p[2].yon}), (QList<int>{9, 0, 2}));

    // Format 3: device number + 60/70, entry when the device is unknown.
    writeFile(path, "3,0001234567,1,2009/03/07,11:00\n"
                    "60,0001234567,0,2009/03/07,12:00\n");
    // In the third format "3,…,1" becomes 3+60 = 63 and "60,…,0" becomes 60+70 = 130. Neither
    // device exists, so both get door 0 and direction 1.
    r = import.veritabaninaisle({3, path});
    QVERIFY(r.ok());
    p = passages(db);
    QCOMPARE(p.size(), 5);
    QCOMPARE((QList<int>{p[3].cihaz, p[3].kapi, p[3].yon}), (QList<int>{63, 0, 1}));
    QCOMPARE((QList<int>{p[4].cihaz, p[4].kapi, p[4].yon}), (QList<int>{130, 0, 1}));
}

void TestOffline::fileKeptWhenStagingFails() {
    TestDatabase db(QStringLiteral("offline"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QVERIFY(db.run(QString::fromUtf8(Site)));
    TestHome home(db.params());
    // The file is built to span two staging statements. The trigger rejects a single row in the
    // second one, after the first statement has already gone to the server.
    const QString path = home.file(QStringLiteral("Kq740.txt"));
    // More lines than one statement takes, the bad one in the second statement: the first is already sent
    // when staging fails.
    QByteArray bytes;
    // BatchSize+100 lines with the bad card at index BatchSize+50, which lands in the second
    // statement. All other cards are K0, K1 and so on, which nobody owns.
    const int lines = OfflineImport::BatchSize + 100;
    for (int i = 0; i < lines; ++i)
        bytes += QStringLiteral("3,%1,1,2009/03/07,08:00\n")
                     .arg(i == OfflineImport::BatchSize + 50 ? QStringLiteral("BOZUK")
                                                             : QStringLiteral("K%1").arg(i))
                     .toUtf8();
    writeFile(path, bytes);
    // The trigger raises SQLSTATE 45000 for the BOZUK card only. Its message "kayit reddedildi"
    // must reach fileError.
    QVERIFY(
        db.admin()
            .exec(QStringLiteral("create trigger bozuk before insert on hareket_tampon for each row "
                                 "if new.kartno = 'BOZUK' then signal sqlstate '45000' set message_text = "
                                 "'kayit reddedildi'; end if"))
            .ok);
    // An older row waits for its retry.
    QVERIFY(db.run(QStringLiteral("insert into hareket_tampon (kartno, cihaz, tarih, saat, hata) values "
                                  "('0001234567', 3, '2009-03-01', '07:00', 1)")));

    // The older waiting row belongs to person 11 and is dated after 2008-01-01, so the retry in
    // this run can match it.
    OfflineImport import(db.admin());
    OfflineImport::Result r = import.veritabaninaisle({1, path});
    QVERIFY(!r.ok());
    QVERIFY2(r.fileError.contains(QStringLiteral("kayit reddedildi")), qPrintable(r.fileError));
    QVERIFY(r.fileError.contains(QStringLiteral("dosya silinmedi")));
    QVERIFY(!r.fileUnreadable);
    QVERIFY(QFile::exists(path));
    // read stays 0 and hareket_tampon ends up empty, so the first statement's rows did not stay
    // staged. Only the retried older row became a passage.
    QCOMPARE(r.read, 0);
    // Nothing of the file is staged; the older row was still retried and imported.
    QCOMPARE(r.imported, 1);
    // The empty table also shows the imported older row was removed from staging.
    QCOMPARE(db.count(QStringLiteral("hareket_tampon")), 0);

    // Without the trigger the same file stages completely. Every card is unknown, so all lines
    // remain waiting and the file is deleted.
    QVERIFY(db.run(QStringLiteral("drop trigger bozuk")));
    r = import.veritabaninaisle({1, path});
    QVERIFY2(r.ok(), qPrintable(r.fileError + r.dbError));
    QCOMPARE(r.read, lines);
    QCOMPARE(r.remaining, lines);
    QCOMPARE(db.count(QStringLiteral("hareket_tampon")), lines);
    QVERIFY(!QFile::exists(path));
}

void TestOffline::undefinedFormatKeepsFile() {
    TestDatabase db(QStringLiteral("offline"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    TestHome home(db.params());
    const QString path = home.file(QStringLiteral("Kq740.txt"));
    // The line itself is valid in format 1. Only the undefined format 4 stops the run, which is
    // reported as an unreadable file and leaves the file and the staging table untouched.
    writeFile(path, "3,0001234567,1,2009/03/07,08:30:00\n");
    OfflineImport import(db.admin());
    const OfflineImport::Result r = import.veritabaninaisle({4, path});
    QVERIFY(r.fileUnreadable);
    QVERIFY2(r.fileError.contains(QStringLiteral("Kayıt formatı 4 tanımlı değil")), qPrintable(r.fileError));
    QVERIFY(QFile::exists(path));
    QCOMPARE(r.read, 0);
    QCOMPARE(db.count(QStringLiteral("hareket_tampon")), 0);
}

void TestOffline::badFileContent() {
    TestDatabase db(QStringLiteral("offline"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QVERIFY(db.run(QString::fromUtf8(Site)));
    TestHome home(db.params());
    const QString path = home.file(QStringLiteral("Kq740.txt"));
    // The first line and the last one, which has no line break, are the two valid lines.
    QByteArray bytes("3,0001234567,1,2009/03/07,08:30\n");
    // The literal's own terminating NUL is dropped by sizeof garbage - 1. The embedded NUL bytes
    // are kept because the QByteArray is built with an explicit length.
    static const char garbage[] = "\x00\xff\xfe\x01garbage\x00\x7f\x80 \"'\\;--";
    bytes += QByteArray(garbage, sizeof garbage - 1) + '\n'; // binary garbage
    // This is a single line of 100000 digits with no other fields.
    bytes += QByteArray(100000, '9') + '\n';                 // a very long line
    bytes += "3,0001234567,1,2009/13/45,08:30\n";            // impossible date
    bytes += "3,0001234567,1,2009/03/08,08:30";              // no final line break
    writeFile(path, bytes);
    OfflineImport import(db.admin());
    // Neither binary bytes nor an overlong line may fail the run. Each line is parsed and staged
    // like any other.
    const OfflineImport::Result r = import.veritabaninaisle({1, path});
    QVERIFY2(r.ok(), qPrintable(r.fileError + r.dbError));
    // All five lines are counted, including the last one without a final line break.
    QCOMPARE(r.read, 5);
    // The two good lines are imported; the garbage, the long line and the impossible date wait as unknown
    // cards or a date before the first working day.
    QCOMPARE(r.imported, 2);
    QCOMPARE(r.remaining, 3);
    // The three waiting rows all carry the fallback date 1899-12-31: the garbage and the long line
    // have no date field, and the third line has an impossible date.
    QCOMPARE(db.count(QStringLiteral("hareket_tampon"), QStringLiteral("tarih = '1899-12-31'")), 3);
}

// A card number longer than the staging column of old was cut to the card of another person, who got the
// passage. Now an older staging table is widened first, a card as long as a second card's is staged whole,
// and a value that no column can hold is that line's error: staged empty, never matched, reported.
void TestOffline::valuesThatDoNotFit() {
    TestDatabase db(QStringLiteral("offline"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QVERIFY(db.run(QString::fromUtf8(Site)));
    // Person 15 has a 16-character card and a 20-character second card. The staging columns are
    // then narrowed to char(16) and tinyint, so the import has to widen them before staging.
    QVERIFY(db.run(
        QStringLiteral("insert into personel_kartlari (id, kartno, adi, giristarihi, DigerKartno) values "
                       "(15, '1234567890123456', 'ON ALTI', '2008-01-01', '12345678901234567890');"
                       "alter table hareket_tampon modify `kartno` char(16) default NULL, modify `cihaz` "
                       "tinyint(4) default NULL;")));
    TestHome home(db.params());
    const QString path = home.file(QStringLiteral("Kq740.txt"));
    // Each line tests one limit: a card that fits only after widening, a second card of exactly
    // 20, a card of 21, a direction of 300, an 11-digit device number, and a five-digit year.
    writeFile(path, "3,12345678901234567,1,2009/03/07,08:00\n"          // 17 digits: nobody's card
                    "3,12345678901234567890,1,2009/03/07,09:00\n"       // a second card of 20
                    "3,123456789012345678901,1,2009/03/07,10:00\n"      // 21: longer than any card
                    "3,1234567890123456,300,2009/03/07,11:00\n"         // no direction code
                    "99999999999,1234567890123456,1,2009/03/07,12:00\n" // no device number
                    "3,1234567890123456,1,12345/03/07,13:00\n");        // unreadable date, as the rule says
    OfflineImport import(db.admin());
    // Only the 20-character second card matches person 15, at 09:00. The other five lines stay
    // waiting.
    OfflineImport::Result r = import.veritabaninaisle({1, path});
    QVERIFY2(r.ok(), qPrintable(r.fileError + r.dbError));
    QCOMPARE(r.read, 6);
    QCOMPARE(r.imported, 1);
    QCOMPARE(r.remaining, 5);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(passages(db).size(), 1);
    QCOMPARE(passages(db).first().personel, 15);
    QCOMPARE(passages(db).first().saat, QStringLiteral("09:00:00"));
    // The 17-digit card is staged whole, with hata 1 as an unknown card. The 21-character card,
    // direction 300 and device 99999999999 are each stored as NULL with hata 5. The year 12345
    // becomes 1899-12-31 with hata 2.
    QCOMPARE(staged(db), (QStringList{QStringLiteral("12345678901234567 3 2009-03-07 08:00:00 1 1"),
                                      QStringLiteral(" 3 2009-03-07 10:00:00 1 5"),
                                      QStringLiteral("1234567890123456 3 2009-03-07 11:00:00 0 5"),
                                      QStringLiteral("1234567890123456 0 2009-03-07 12:00:00 1 5"),
                                      QStringLiteral("1234567890123456 3 1899-12-31 13:00:00 1 2")}));
    // Exactly the three hata 5 rows hold a NULL, one column each, so no cut-down value is ever
    // stored.
    QCOMPARE(db.count(QStringLiteral("hareket_tampon"),
                      QStringLiteral("kartno is null or cihaz is null or GCDurum is null")),
             3);
    // group_concat is ordered by column name, so cihaz comes first. The result shows both columns
    // were widened to int(11) and char(20).
    QCOMPARE(db.scalar(QStringLiteral("select group_concat(COLUMN_TYPE order by COLUMN_NAME) from "
                                      "information_schema.COLUMNS where TABLE_SCHEMA = DATABASE() and "
                                      "TABLE_NAME = 'hareket_tampon' and COLUMN_NAME in ('cihaz', 'kartno')"))
                 .toString(),
             QStringLiteral("int(11),char(20)"));
    // Warnings appear in file order, one for each hata 5 line. The first names the line number,
    // the card and both lengths.
    QCOMPARE(r.warnings.size(), 3);
    QCOMPARE(r.warnings[0],
             QStringLiteral("Satır 3 (kart 123456789012345678901): kart numarası 21 karakter, en "
                            "çok 20 olabilir; kayıt hatalı olarak bekletiliyor."));
    // Checking parts of the text keeps the test independent of the rest of the warning's wording.
    QVERIFY2(r.warnings[1].contains(QStringLiteral("yön 300 sığmıyor")), qPrintable(r.warnings[1]));
    QVERIFY2(r.warnings[2].contains(QStringLiteral("cihaz numarası 99999999999 sığmıyor")),
             qPrintable(r.warnings[2]));
    // This is the reason text for the does-not-fit error code.
    QCOMPARE(OfflineImport::hataText(OfflineImport::SigmayanDeger),
             QStringLiteral("Kart numarası, cihaz numarası veya yön alanına sığmıyor"));

    // The next run keeps them as they are: nothing is matched to a value that was left out.
    r = import.veritabaninaisle({1, path});
    // A rerun imports none of them. The three rows with a NULL value stay at hata 5 and are never
    // matched.
    QVERIFY(r.ok());
    QCOMPARE(r.imported, 0);
    QCOMPARE(r.remaining, 5);
    QCOMPARE(db.count(QStringLiteral("hareket_tampon"), QStringLiteral("hata = 5")), 3);
    QCOMPARE(passages(db).size(), 1);
}

void TestOffline::tool() {
    TestDatabase db(QStringLiteral("offline"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QVERIFY(db.run(QString::fromUtf8(Site)));
    TestHome home(db.params());
    const QString exe = binDir() + QStringLiteral("/offline-import");
    // The lambda returns -1 on a timeout or a crash, and otherwise the exit code. Output and error
    // text are captured only when a pointer is given.
    auto run = [&](const QStringList& args, QString* out = nullptr, QString* err = nullptr) {
        QProcess p;
        p.start(exe, args);
        if (!p.waitForFinished(60000)) return -1;
        if (out) *out = QString::fromUtf8(p.readAllStandardOutput());
        if (err) *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };

    // Defaults from access.ini: format 3 and the file it names.
    const QString path = home.file(QStringLiteral("spool.txt"));
    // The section and key are written in different case, matching what the settings test accepts.
    home.set(QStringLiteral("Ayarlar"), QStringLiteral("KayitFormat"), QStringLiteral("3"));
    home.set(QStringLiteral("ayarlar"), QStringLiteral("KayitYeri"), path);
    writeFile(path, "3,0001234567,1,2009/03/07,08:30\n3,0009999999,1,2009/03/07,08:30\n");
    QString out, err;
    // With no options the tool reads format 3 and spool.txt from access.ini. One line matches and
    // becomes device 1+… no: flag 1 gives 3+60 = 63, and the unknown card waits.
    QCOMPARE(run({}, &out, &err), 0);
    QCOMPARE(out, QStringLiteral("Okunan Kayıt Sayısı : 2\nHatalı Kayıt Sayısı : 1\n"));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(passages(db).size(), 1);
    QCOMPARE(passages(db).first().cihaz, 63);

    // No file: not an error, the staged row is retried.
    QCOMPARE(run({}, &out), 0);
    // With no file the tool still exits 0. The waiting row is retried, fails again, and is counted
    // as the one faulty record.
    QCOMPARE(out, QStringLiteral("Okunan Kayıt Sayısı : 0\nHatalı Kayıt Sayısı : 1\n"));

    // A file named on the command line that is not there is a mistake of the caller: nothing is done.
    QCOMPARE(run({QStringLiteral("--file"), path + QStringLiteral("x")}, &out, &err), 2);
    // An explicit --file that does not exist exits 2 before any import. Nothing is printed on
    // stdout and the staged row is left alone.
    QVERIFY2(err.contains(path + QStringLiteral("x: no such file")), qPrintable(err));
    QVERIFY(out.isEmpty());
    QCOMPARE(db.count(QStringLiteral("hareket_tampon")), 1);

    // Options override access.ini.
    const QString other = home.file(QStringLiteral("other.txt"));
    writeFile(other, "3 0001234567 1 2009/03/07 09:30\n");
    // --file and --format override access.ini. The spaced line is read in format 1 and keeps
    // device 3 instead of 63.
    QCOMPARE(run({QStringLiteral("--file"), other, QStringLiteral("--format"), QStringLiteral("1")}, &out),
             0);
    QCOMPARE(out, QStringLiteral("Okunan Kayıt Sayısı : 1\nHatalı Kayıt Sayısı : 1\n"));
    QCOMPARE(passages(db).last().cihaz, 3);

    // Bad arguments, a file that cannot be read, an unreachable server.
    for (const QStringList& bad :
         {QStringList{QStringLiteral("--format"), QStringLiteral("4")},
          QStringList{QStringLiteral("--format")}, QStringList{QStringLiteral("--nope")}})
        QCOMPARE(run(bad, nullptr, &err), 2);
    // Each of the three bad argument lists must exit 2. Only the error text of the last one,
    // --nope, is checked for the usage message.
    QVERIFY(err.contains(QStringLiteral("usage")));
    // A directory passed as --file cannot be read. The tool exits 2 and the directory must still
    // exist afterwards.
    QCOMPARE(run({QStringLiteral("--file"), home.path()}, &out, &err), 2);
    QVERIFY2(err.contains(QStringLiteral("okunamadı")), qPrintable(err));
    QVERIFY(QDir(home.path()).exists());
    // Port 1 makes the server unreachable. The tool exits 2 without printing any counts.
    home.set(QStringLiteral("login"), QStringLiteral("port"), QStringLiteral("1"));
    QCOMPARE(run({}, &out, &err), 2);
    QVERIFY(out.isEmpty());
}

// The tool stages a file of 1,000 lines through a link cut at COMMIT. It deletes the file only when it
// finds the staged rows after reconnecting; when it cannot look, it keeps the file and exits 1.
void TestOffline::lostCommitOfStaging_data() {
    QTest::addColumn<TcpProxy::Cut>("where");
    // refuse means the relay accepts no new connection after the cut, so the tool cannot reconnect
    // to look at the result.
    QTest::addColumn<bool>("refuse"); // no new connection afterwards: nothing can be looked at
    QTest::newRow("cut before") << TcpProxy::Cut::BeforeStatement << false;
    QTest::newRow("cut after") << TcpProxy::Cut::AfterStatement << false;
    QTest::newRow("cut before, server gone") << TcpProxy::Cut::BeforeStatement << true;
    QTest::newRow("cut after, server gone") << TcpProxy::Cut::AfterStatement << true;
}

void TestOffline::lostCommitOfStaging() {
    QFETCH(TcpProxy::Cut, where);
    QFETCH(bool, refuse);
    // AfterStatement lets the COMMIT reach the server before the link drops, so the staging is
    // committed even though the tool gets no answer.
    const bool committed = where == TcpProxy::Cut::AfterStatement;
    TestDatabase db(QStringLiteral("offline"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QVERIFY(db.run(QString::fromUtf8(Site)));
    // The relay forwards to the test database, and the home's login port points at it. The tool
    // connects through it, while db keeps its direct link for the checks.
    TcpProxy relay(db.params().host, quint16(db.params().port));
    TestHome home(db.params());
    home.set(QStringLiteral("login"), QStringLiteral("port"), QString::number(relay.port()));
    const QString path = home.file(QStringLiteral("Kq740.txt"));
    QByteArray bytes;
    // Odd lines use person 11's card and even lines unknown cards such as K0. This splits the 1000
    // lines into 500 that can be imported and 500 that must wait.
    for (int i = 0; i < 1000; ++i)
        bytes += QStringLiteral("3,%1,1,2009/03/07,08:30\n")
                     .arg(i % 2 ? QStringLiteral("0001234567") : QStringLiteral("K%1").arg(i))
                     .toUtf8();
    writeFile(path, bytes);

    relay.cutAt("COMMIT", where, refuse);
    QProcess tool;
    tool.start(binDir() + QStringLiteral("/offline-import"),
               {QStringLiteral("--format"), QStringLiteral("3")});
    QVERIFY(tool.waitForFinished(60000));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    // The counts are taken over db's direct connection, so they show what the server really holds
    // after the cut.
    const int staged = db.count(QStringLiteral("hareket_tampon"));
    const int imported = int(passages(db).size());
    if (committed && !refuse) {
        // Seen after reconnecting: done as if nothing had happened.
        QCOMPARE(tool.exitCode(), 0);
        // When the staged rows are seen after reconnecting, the run completes: 500 passages, 500
        // waiting rows, and the file deleted.
        QCOMPARE(out, QStringLiteral("Okunan Kayıt Sayısı : 1000\nHatalı Kayıt Sayısı : 500\n"));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(imported, 500);
        QCOMPARE(staged, 500);
        return;
    }
    // In the other three cases the tool exits 1 and keeps the file. "sonucu bilinmiyor" appears
    // only when it could not reconnect to look.
    QCOMPARE(tool.exitCode(), 1);
    QVERIFY(QFile::exists(path));
    QVERIFY2(err.contains(QStringLiteral("dosya silinmedi")), qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("sonucu bilinmiyor")) == refuse, qPrintable(err));
    QCOMPARE(imported, 0);
    // No passage was imported in any of these cases. The staged rows exist only when the COMMIT
    // got through, which leaves a full staging of 1000 rows beside the kept file.
    QCOMPARE(staged, committed ? 1000 : 0);
}

// A batch of passages whose COMMIT loses its answer stops the import with the error; the staged rows of a
// batch that did not make it are imported by the next run, and none twice.
void TestOffline::lostCommitOfABatch_data() {
    QTest::addColumn<TcpProxy::Cut>("where");
    QTest::newRow("cut before") << TcpProxy::Cut::BeforeStatement;
    QTest::newRow("cut after") << TcpProxy::Cut::AfterStatement;
}

void TestOffline::lostCommitOfABatch() {
    QFETCH(TcpProxy::Cut, where);
    TestDatabase db(QStringLiteral("offline"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QVERIFY(db.run(QString::fromUtf8(Site)));
    // Both waiting rows match: person 11 by card and person 12 by main card, both dated after
    // 2008-01-01.
    QVERIFY(db.run(QStringLiteral("insert into hareket_tampon (kartno, cihaz, tarih, saat) values "
                                  "('0001234567', 3, '2009-03-07', '08:00'), ('0000000777', 3, '2009-03-07', "
                                  "'09:00')")));
    TcpProxy relay(db.params().host, quint16(db.params().port));
    ConnectionParams p = db.params();
    p.port = relay.port();
    // The import gets its own connection through the relay. db.admin() stays direct, so the checks
    // after the cut see the server's state.
    Connection c(QStringLiteral("relayed"));
    QVERIFY2(c.open(p), qPrintable(c.lastError()));
    OfflineImport import(c);
    // A file that does not exist, so both runs only retry the two staged rows.
    const QString none = QDir::temp().filePath(QStringLiteral("no-such-record-file.txt"));

    relay.cutAt("COMMIT", where);
    OfflineImport::Result r = import.veritabaninaisle({1, none});
    QVERIFY(!r.ok());
    QVERIFY2(r.dbError.contains(QStringLiteral("sonucu bilinmiyor")), qPrintable(r.dbError));
    QCOMPARE(r.imported, 0);
    // done expresses that a batch's passages and the removal of its staged rows commit together.
    // The cut after COMMIT leaves both passages written and staging empty; the cut before leaves
    // neither.
    const int done = where == TcpProxy::Cut::AfterStatement ? 2 : 0;
    QCOMPARE(passages(db).size(), done);
    QCOMPARE(db.count(QStringLiteral("hareket_tampon")), 2 - done);

    // The second run, on the same connection, succeeds. It imports only what the first did not
    // commit, so after a cut following the COMMIT it imports 0 and no passage appears twice.
    r = import.veritabaninaisle({1, none});
    QVERIFY2(r.ok(), qPrintable(r.dbError));
    QCOMPARE(r.imported, 2 - done);
    QCOMPARE(passages(db).size(), 2);
    QCOMPARE(db.count(QStringLiteral("hareket_tampon")), 0);
}

void TestOffline::window() {
    TestDatabase db(QStringLiteral("offline"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QVERIFY(db.run(QString::fromUtf8(Site)));
    TestHome home(db.params());
    // One line matches and two carry unknown cards. The 2009-03-06 line should come first in the
    // grid.
    writeFile(home.file(QStringLiteral("Kq740.txt")), "3,0001234567,1,2009/03/07,08:30\n3,0009999999,1,2009/"
                                                      "03/07,08:30\n3,0009999998,1,2009/03/06,08:30\n");
    // The form is handed this dataset. Its row count rising from 0 to 1 after the import shows the
    // form reopens it.
    Dataset passagesList(db.admin());
    passagesList.setSql(QStringLiteral("select * from personel_giriscikis order by tarih desc, saat desc"));
    passagesList.open();
    QCOMPARE(passagesList.rowCount(), 0);

    // Going by its use here, ScriptedDialogs records every dialog and answers with queued replies.
    // An empty record after a successful import means no dialog was shown.
    ScriptedDialogs dialogs;
    BilgileriAlForm form(db.admin(), home.file(QStringLiteral("access.ini")), &passagesList);
    form.show();
    QCOMPARE(form.windowTitle(), QStringLiteral("Cihazdan Veri Transferi"));
    // Button1 runs the import with the format and path from the access.ini given to the form.
    form.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("okunanlabel"))->text(),
             QStringLiteral("Okunan Kayıt Sayısı : 3"));
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("hatalilabel"))->text(),
             QStringLiteral("Hatalı Kayıt Sayısı : 2"));
    QCOMPARE(passagesList.rowCount(), 1);
    // The grid shows the rows left, ordered by date, with the reason.
    QAbstractItemModel* m = form.grid()->model();
    // The grid lists the two waiting rows oldest date first, with the reason text in column 5.
    QCOMPARE(m->rowCount(), 2);
    QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Kart No"));
    QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral("0009999998"));
    QCOMPARE(m->index(0, 5).data().toString(), QStringLiteral("Tanımsız Kart"));
    QVERIFY(dialogs.records().isEmpty());
    form.resize(720, 420);
    screenshot(form, "offline-import.png");

    // "Tüm Hatalı Kayıtları Sil": No keeps them, Yes deletes them all.
    auto* sil = form.findChild<QPushButton*>(QStringLiteral("cxButton1"));
    // The answer is queued before the click. With No, both rows stay in the grid.
    dialogs.answer(Dialogs::No);
    sil->click();
    QCOMPARE(dialogs.last().caption, QStringLiteral("Hatalı Kayıtları Sil"));
    QCOMPARE(dialogs.last().text, QStringLiteral("Hatalı kayıtları silmek istediğinizden emin misiniz? "));
    QCOMPARE(dialogs.last().icon, Dialogs::Icon::Warning);
    QCOMPARE(m->rowCount(), 2);
    dialogs.answer(Dialogs::Yes);
    sil->click();
    QCOMPARE(m->rowCount(), 0);
    QCOMPARE(db.count(QStringLiteral("hareket_tampon")), 0);

    // An undefined format tells why and keeps the file.
    home.set(QStringLiteral("Ayarlar"), QStringLiteral("KayitFormat"), QStringLiteral("7"));
    // The form rereads access.ini on each import, so format 7 now applies. The click shows the
    // reason in a dialog and leaves the file in place.
    writeFile(home.file(QStringLiteral("Kq740.txt")), "3,0001234567,1,2009/03/08,08:30\n");
    form.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    QVERIFY(dialogs.last().text.contains(QStringLiteral("Kayıt formatı 7 tanımlı değil")));
    QVERIFY(QFile::exists(home.file(QStringLiteral("Kq740.txt"))));
    QCOMPARE(dialogs.unanswered(), 0);
}

// QTEST_MAIN builds a QApplication because the widget tests need one, then runs every private slot
// of TestOffline.
QTEST_MAIN(TestOffline)
#include "tst_offline.moc"
