/*
 * Data-driven tests for the GecisKontrol passage decision engine and for the SQL error log behind
 * it. Every decision test first rebuilds a small fixed site with resetSite, sets the engine's
 * clock through setClock and calls gecis_kontrol. It then checks three results: the rows in
 * hareketler and the passage tables, the answer captured by RecordingAnswer, and lastTrace().
 * Failure tests rename tables, connect as a user without INSERT, or route the connection through a
 * TcpProxy that pauses or cuts statements. The last tests drive SqlErrorLog directly for
 * appending, queuing, rotation and section names. The database, home directory and shared
 * connection are created once in initTestCase and reused by every slot.
 */
#include "TcpProxy.h"
#include "TestSupport.h"
#include "core/decision/DeviceAnswer.h"
#include "core/decision/GecisKontrol.h"
#include "core/recording/EngineSql.h"
#include "core/recording/SqlErrorLog.h"
#include "platform/ini/IniFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QTest>
#include <QThread>

namespace {

// One captured call to cihazagonder, holding the device, permission, card text and name in the
// order the engine passed them.
struct Answer {
    int device, permission;
    QString card, name;
};

// Answer sink that remembers everything the engine answers, so tests can count answers and compare
// their fields instead of talking to a real device.
class RecordingAnswer : public DeviceAnswer {
public:
    // Tests use its size as the number of decided swipes: a swipe suppressed by the repeat filter
    // adds nothing here.
    QList<Answer> answers;
    // Filled only through answerDue; unopenedDoor reads the last entry for the deadline and the
    // rows written as granted.
    QList<AnswerDue> dues;
    void cihazagonder(int cihazno, int izin, const QString& kartno, const QString& isim) override {
        answers << Answer{cihazno, izin, kartno, isim};
    }
    void answerDue(int cihazno, int izin, const QString& kartno, const QString& isim,
                   const AnswerDue& due) override {
        dues << due;
        // Forwarding keeps answers complete whichever of the two entry points the engine uses, so
        // the size checks count due answers too.
        cihazagonder(cihazno, izin, kartno, isim);
    }
};

// Monday 2026-12-14.
const QDate kMonday(2026, 12, 14);

// A small site: devices 1 (entry), 2 (entry) and 3 (exit) of door 1 with antipassback, 4 (auxiliary),
// 5 (door group 7 that has no row); group 1 may pass every device on a daily plan with a free morning window
// (id 10, 08:00-12:00) and an afternoon window of one passage (id 11, 13:00-17:00).
const char* kSite = R"SQL(
insert into kapi_gruplari (id, kapi_adi, antipassback) values (1, 'Ana Kapı', 1);
insert into cihazlar (cihazno, cihazadi, giris_cikis, kapi_grubu) values (1, 'Cihaz1', 1, 0), (2, 'Cihaz2', 1, 1), (3, 'Cihaz3', 2, 1), (4, 'Cihaz4', 3, 0), (5, 'Cihaz5', 2, 7);
insert into gruplar (id, grup_adi) values (1, 'Personel');
insert into gunler (id, gun_adi) values (1, 'Mesai');
insert into gun_detay (id, gun_id, basla, bitis, adet) values (10, 1, '08:00:00', '12:00:00', 0), (11, 1, '13:00:00', '17:00:00', 1);
insert into kapi_yetkileri (cihazno, herzamanyetki, grup_id, parmakiziyetki, kartyetki, sifreyetki, pazartesi, sali, carsamba, persembe, cuma, cumartesi, pazar) select cihazno, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 from cihazlar;
insert into personel_kartlari (id, kartno, adi, soyadi, grup_kod, giristarihi) values (1, '00001', 'AHMET', 'YILMAZ', 1, '2000-01-01');
insert into kartlar (id, kartno, durum, ziyaretno) values (1, '90001', 1, 5), (2, '90002', 0, 0);
insert into ziyaretci_bilgileri (id, kimlikno, adisoyadi) values (3, '111', 'AYŞE KAYA');
insert into ziyaretci_kartlari (id, kartno, ziyaretci_id, ziyaret_edilen, tarih_basla, cikis_durum) values (5, '90001', 3, 1, '2026-12-14 08:00:00', 0);
insert into z_kapiyetkileri (cihazno, ziyaret_id, izin, basla, bitis) values (1, 5, 1, '00:00:00', '23:59:00'), (2, 5, 0, '00:00:00', '23:59:00');
)SQL";

// Every table resetSite truncates before reseeding; a table written by the engine but missing here
// would carry rows from one data row into the next and upset the row counts.
const char* kTables[] = {"cihazlar",
                         "kapi_gruplari",
                         "gruplar",
                         "kapi_yetkileri",
                         "gunler",
                         "gun_detay",
                         "ozel_izinler",
                         "personel_kartlari",
                         "personel_giriscikis",
                         "hareketler",
                         "kartlar",
                         "ziyaretci_bilgileri",
                         "ziyaretci_kartlari",
                         "z_kapiyetkileri",
                         "ziyaretci_giriscikis"};

} // namespace

// Qt Test class. initTestCase runs before the other private slots, and the _data slots feed the
// slot of the same name once per row.
class TstEngine : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    // Gives the paths the error log writes to; tests locate Log.ini and Log.1.ini through its
    // file().
    std::unique_ptr<TestHome> home;
    // Connection shared by the tests that need no special user, relay or reconnect of their own.
    std::unique_ptr<Connection> conn;

    // Truncates, seeds kSite, then runs the row's own SQL, so a fixture can update seeded rows
    // (for example set kartyetki=0) as well as add new ones. A failing QVERIFY here returns only
    // from this helper.
    void resetSite(const QString& extra = {}) {
        for (const char* t : kTables)
            QVERIFY(db->run(QStringLiteral("truncate table `%1`;").arg(QLatin1String(t))));
        QVERIFY(db->run(QString::fromUtf8(kSite)));
        if (!extra.isEmpty()) QVERIFY(db->run(extra));
    }

    // The format needs seconds, so callers always pass HH:mm:ss; any other text gives an invalid
    // time.
    static QDateTime at(const QString& time) {
        return QDateTime(kMonday, QTime::fromString(time, QStringLiteral("HH:mm:ss")));
    }

private slots:
    // A failure here stops the whole test case, since every later slot depends on the database,
    // home and connection.
    void initTestCase() {
        db = std::make_unique<TestDatabase>(QStringLiteral("engine"));
        QVERIFY2(db->isReady(), qPrintable(db->error()));
        home = std::make_unique<TestHome>(db->params());
        conn = std::make_unique<Connection>(QStringLiteral("engine"));
        // Opened with the same parameters as the test database, so it sees every row resetSite
        // writes.
        QVERIFY2(conn->open(db->params()), qPrintable(conn->lastError()));
    }

    // One row per situation of the decision: fixture, swipe, and what must be written and answered.
    void outcomes_data() {
        // Both strings are run or parsed before the swipe: fixture is SQL for resetSite, and
        // settings is parsed in outcomes into AccessSettings.
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("settings"); // key=value;... in [ayarlar]
        QTest::addColumn<QString>("card");
        QTest::addColumn<int>("device");
        // Verification method passed to gecis_kontrol. The rows show 2 checked against kartyetki,
        // 3 against yuzyetki, and an unrecognised 15 checked against sifreyetki.
        QTest::addColumn<int>("verify");
        // Direction code passed to gecis_kontrol; the auxiliary-device rows show it changing
        // hareketler.giris_cikis.
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("time");
        // Expected durummesaj and trace outcome; 0 is not a written code but means the swipe must
        // be suppressed by the repeat filter.
        QTest::addColumn<int>("outcome");
        // Expected gecisdurum and answered permission: 1 opens, 2 refuses.
        QTest::addColumn<int>("permission");
        QTest::addColumn<int>("planType");
        QTest::addColumn<int>("planId");
        QTest::addColumn<int>("passages");    // rows written to the passage table of the path
        QTest::addColumn<int>("movementDir"); // hareketler.giris_cikis
        QTest::addColumn<QString>("name");    // answered name
        QTest::addColumn<QString>("earlier"); // swipes before, same engine: "card device HH:MM:SS;..."

        // Special permission for person 1 at device 1 from 09:00 to 13:00 on the test day; %1
        // fills kartyetki and %2 the count adet.
        const QString sp = QStringLiteral(
            "insert into ozel_izinler (id, personel_id, tarih, basla_saat, bitis_saat, cihaz, kartyetki, "
            "adet) values (40, 1, '2026-12-14', '09:00:00', '13:00:00', 1, %1, %2);");
        // Expected answered name, built from adi and soyadi of the seeded person.
        const QString ahmet = QStringLiteral("AHMET YILMAZ");
        // 09:30:15 lies in window 10, whose adet 0 means no quota, so the swipe is granted under
        // plan type 0, id 10, and exactly one passage row is written.
        QTest::newRow("window without quota")
            << ""
            << ""
            << "00001" << 1 << 2 << 0 << "09:30:15" << 1 << 1 << 0 << 10 << 1 << 1 << ahmet << "";
        // 12:30 falls between windows 10 and 11, so the expected result is outcome 3 with plan id
        // -1; refused and not recorded, the passage table stays empty.
        QTest::newRow("no window now")
            << ""
            << ""
            << "00001" << 1 << 2 << 0 << "12:30:00" << 3 << 2 << 0 << -1 << 0 << 1 << ahmet << "";
        // The window ends at 12:00:00, yet a swipe at 12:00:59 is expected to pass, so the end
        // bound covers the whole last minute.
        QTest::newRow("window bounds inclusive")
            << ""
            << ""
            << "00001" << 1 << 2 << 0 << "12:00:59" << 1 << 1 << 0 << 10 << 1 << 1 << ahmet << "";
        // With kartyetki 0 the card method (verify 2) is refused with outcome 13, and the trace
        // reports plan id 0 rather than -1.
        QTest::newRow("method not allowed")
            << "update kapi_yetkileri set kartyetki=0;"
            << ""
            << "00001" << 1 << 2 << 0 << "09:30:00" << 13 << 2 << 0 << 0 << 0 << 1 << ahmet << "";
        // Verify 15 is no known method; the expected outcome 11 after clearing sifreyetki shows it
        // being checked as a password.
        QTest::newRow("unknown verify number is password")
            << "update kapi_yetkileri set sifreyetki=0;"
            << ""
            << "00001" << 1 << 15 << 0 << "09:30:00" << 11 << 2 << 0 << 0 << 0 << 1 << ahmet << "";
        // Device 99 has no kapi_yetkileri row, which gives outcome 12.
        QTest::newRow("device not in the matrix")
            << ""
            << ""
            << "00001" << 99 << 1 << 0 << "09:30:00" << 12 << 2 << 0 << 0 << 0 << 1 << ahmet << "";
        // herzamanyetki grants even at 03:00, outside every window, so the plan id stays -1.
        QTest::newRow("always allowed")
            << "update kapi_yetkileri set herzamanyetki=1;"
            << ""
            << "00001" << 1 << 2 << 0 << "03:00:00" << 1 << 1 << 0 << -1 << 1 << 1 << ahmet << "";
        // Window 11 allows one passage; with none recorded yet the swipe at 14:00 is granted.
        QTest::newRow("window quota free")
            << ""
            << ""
            << "00001" << 1 << 2 << 0 << "14:00:00" << 1 << 1 << 0 << 11 << 1 << 1 << ahmet << "";
        // A granted passage at device 1 in plan 11 uses the single allowed passage, so outcome 4;
        // the count stays 1 because the refusal is not recorded.
        QTest::newRow("window quota used")
            << "insert into personel_giriscikis (personel_id, tarih, saat, giris_izin, cihaz, girisplan_tip, "
               "girisplan_id) values (1, '2026-12-14', '13:10:00', 1, 1, 0, 11);"
            << ""
            << "00001" << 1 << 2 << 0 << "14:00:00" << 4 << 2 << 0 << 11 << 1 << 1 << ahmet << "";
        // The same used passage at device 4 does not count for device 1: the swipe is granted and
        // the table holds 2 rows, so the quota is counted per device.
        QTest::newRow("window quota at another device")
            << "insert into personel_giriscikis (personel_id, tarih, saat, giris_izin, cihaz, girisplan_tip, "
               "girisplan_id) values (1, '2026-12-14', '13:10:00', 1, 4, 0, 11);"
            << ""
            << "00001" << 1 << 2 << 0 << "14:00:00" << 1 << 1 << 0 << 11 << 2 << 1 << ahmet << "";
        // A start date one day after the swipe refuses with outcome 9.
        QTest::newRow("before employment")
            << "update personel_kartlari set giristarihi='2026-12-15';"
            << ""
            << "00001" << 1 << 2 << 0 << "09:30:00" << 9 << 2 << 0 << -1 << 0 << 1 << ahmet << "";
        // A leaving date the day before the swipe also refuses with outcome 9.
        QTest::newRow("after employment")
            << "update personel_kartlari set cikistarihi='2026-12-13';"
            << ""
            << "00001" << 1 << 2 << 0 << "09:30:00" << 9 << 2 << 0 << -1 << 0 << 1 << ahmet << "";
        // A leaving date equal to the swipe's day still admits, so the end date is inclusive.
        QTest::newRow("last day of employment")
            << "update personel_kartlari set cikistarihi='2026-12-14';"
            << ""
            << "00001" << 1 << 2 << 0 << "09:30:00" << 1 << 1 << 0 << 10 << 1 << 1 << ahmet << "";
        // The zero date is taken as no leaving date at all.
        QTest::newRow("empty leaving date")
            << "update personel_kartlari set cikistarihi='0000-00-00';"
            << ""
            << "00001" << 1 << 2 << 0 << "09:30:00" << 1 << 1 << 0 << 10 << 1 << 1 << ahmet << "";
        // A special permission that allows the card method with adet 0 grants under plan type 1,
        // id 40, ahead of the matrix.
        QTest::newRow("special permission grants")
            << sp.arg(1).arg(0) << ""
            << "00001" << 1 << 2 << 0 << "09:30:00" << 1 << 1 << 1 << 40 << 1 << 1 << ahmet << "";
        // A special permission with kartyetki 0 refuses by itself (plan type 1) while
        // OzelIzinYasaklasin keeps its default.
        QTest::newRow("special permission forbids method")
            << sp.arg(0).arg(0) << ""
            << "00001" << 1 << 2 << 0 << "09:30:00" << 13 << 2 << 1 << 40 << 0 << 1 << ahmet << "";
        // With OzelIzinYasaklasin=0 the same forbidding special permission leaves the decision to
        // the matrix, which grants under window 10.
        QTest::newRow("special forbids, matrix decides")
            << sp.arg(0).arg(0) << "OzelIzinYasaklasin=0"
            << "00001" << 1 << 2 << 0 << "09:30:00" << 1 << 1 << 0 << 10 << 1 << 1 << ahmet << "";
        // Expects outcome 4 with plan type 0 and id 40 at 12:30, not the outcome 3 of the plain
        // no-window row.
        QTest::newRow("special undecided, no window")
            << sp.arg(0).arg(0) << "OzelIzinYasaklasin=0"
            << "00001" << 1 << 2 << 0 << "12:30:00" << 4 << 2 << 0 << 40 << 0 << 1 << ahmet << "";
        // The special permission defers and the matrix also refuses the card method, so the
        // refusal is 13 while the plan id stays 40.
        QTest::newRow("special undecided, method refused by matrix")
            << sp.arg(0).arg(0) + "update kapi_yetkileri set kartyetki=0;"
            << "OzelIzinYasaklasin=0"
            << "00001" << 1 << 2 << 0 << "09:30:00" << 13 << 2 << 0 << 40 << 0 << 1 << ahmet << "";
        // Two passages under plan type 1, id 40, on other days, at other devices, one of them of
        // person 2.
        const QString used2 =
            QStringLiteral("insert into personel_giriscikis (personel_id, tarih, saat, giris_izin, cihaz, "
                           "girisplan_tip, girisplan_id) values (1, '2025-01-01', '10:00:00', 1, 8, 1, 40), "
                           "(2, '2026-12-01', '10:00:00', 1, 9, 1, 40);");
        // adet 2 with no earlier passages leaves the special quota free.
        QTest::newRow("special quota free")
            << sp.arg(1).arg(2) << ""
            << "00001" << 1 << 2 << 0 << "09:30:00" << 1 << 1 << 1 << 40 << 1 << 1 << ahmet << "";
        // Expected outcome 4 with adet 2 means both used2 rows count, though they differ in day,
        // device and person.
        QTest::newRow("special quota used")
            << sp.arg(1).arg(2) + used2 << ""
            << "00001" << 1 << 2 << 0 << "09:30:00" << 4 << 2 << 1 << 40 << 2 << 1 << ahmet << "";
        // With OzelIzinYasaklasin=0 a used special quota falls back to window 10 and is granted,
        // making 3 rows.
        QTest::newRow("special quota used, matrix")
            << sp.arg(1).arg(2) + used2 << "OzelIzinYasaklasin=0"
            << "00001" << 1 << 2 << 0 << "09:30:00" << 1 << 1 << 0 << 10 << 3 << 1 << ahmet << "";
        // A granted entry (giris_cikis 1) at device 2 of door 1, which has antipassback, earlier
        // the same morning.
        const QString lastEntry =
            QStringLiteral("insert into personel_giriscikis (personel_id, tarih, saat, giris_izin, cihaz, "
                           "giris_cikis) values (1, '2026-12-14', '08:00:00', 1, 2, 1);");
        // A second entry at device 2 after that granted entry is refused with outcome 6.
        QTest::newRow("antipassback refuses a second entry")
            << lastEntry << ""
            << "00001" << 2 << 2 << 0 << "09:30:00" << 6 << 2 << 0 << -1 << 1 << 1 << ahmet << "";
        // The exit at device 3 after the entry lets the next entry pass.
        QTest::newRow("antipassback after an exit")
            << lastEntry + "insert into personel_giriscikis (personel_id, tarih, saat, giris_izin, cihaz, "
                           "giris_cikis) values (1, '2026-12-14', '09:00:00', 1, 3, 2);"
            << ""
            << "00001" << 2 << 2 << 0 << "09:30:00" << 1 << 1 << 0 << 10 << 3 << 1 << ahmet << "";
        // The earlier entry was refused (giris_izin 2), so it does not count for antipassback and
        // the swipe passes.
        QTest::newRow("antipassback ignores refused passages")
            << "insert into personel_giriscikis (personel_id, tarih, saat, giris_izin, cihaz, giris_cikis) "
               "values (1, '2026-12-14', '08:00:00', 2, 2, 1);"
            << ""
            << "00001" << 2 << 2 << 0 << "09:30:00" << 1 << 1 << 0 << 10 << 2 << 1 << ahmet << "";
        // Antipassback still refuses under special permission 41, which covers the whole day at
        // device 2.
        QTest::newRow("antipassback on special permission")
            << lastEntry + "insert into ozel_izinler (id, personel_id, tarih, basla_saat, bitis_saat, cihaz) "
                           "values (41, 1, '2026-12-14', '00:00:00', '23:59:00', 2);"
            << ""
            << "00001" << 2 << 2 << 0 << "09:30:00" << 6 << 2 << 1 << 41 << 1 << 1 << ahmet << "";
        // Device 5 points to door group 7, which has no kapi_gruplari row, so no antipassback
        // applies despite the earlier entry; hareketler takes direction 2 from the device.
        QTest::newRow("door group without its row")
            << lastEntry << ""
            << "00001" << 5 << 2 << 0 << "09:30:00" << 1 << 1 << 0 << 10 << 2 << 2 << ahmet << "";
        // Device 4 has giris_cikis 3; with direction code 3 the movement is expected as 2.
        QTest::newRow("auxiliary device, exit code")
            << ""
            << ""
            << "00001" << 4 << 2 << 3 << "09:30:00" << 1 << 1 << 0 << 10 << 1 << 2 << ahmet << "";
        // With direction -1 on the same device the movement is expected as 1.
        QTest::newRow("auxiliary device, no code")
            << ""
            << ""
            << "00001" << 4 << 2 << -1 << "09:30:00" << 1 << 1 << 0 << 10 << 1 << 1 << ahmet << "";
        // yuzyetki is not set by kSite, so the column default lets face pass.
        QTest::newRow("face allowed")
            << ""
            << ""
            << "00001" << 1 << 3 << 0 << "09:30:00" << 1 << 1 << 0 << 10 << 1 << 1 << ahmet << "";
        // Clearing yuzyetki refuses face with outcome 14.
        QTest::newRow("face refused")
            << "update kapi_yetkileri set yuzyetki=0;"
            << ""
            << "00001" << 1 << 3 << 0 << "09:30:00" << 14 << 2 << 0 << 0 << 0 << 1 << ahmet << "";
        // A card in no table is refused with outcome 5 and the fixed unknown-person name; nothing
        // goes to personel_giriscikis.
        QTest::newRow("unknown card")
            << ""
            << ""
            << "55555" << 1 << 2 << 0 << "09:30:00" << 5 << 2 << 0 << -1 << 0 << 1 << "Tanımsız Personel"
            << "";
        // izinsizlerikaydet=1 records even the unknown card's refusal in personel_giriscikis, with
        // personel_id 0 as checked below.
        QTest::newRow("unknown card recorded")
            << ""
            << "izinsizlerikaydet=1"
            << "55555" << 1 << 2 << 0 << "09:30:00" << 5 << 2 << 0 << -1 << 1 << 1 << "Tanımsız Personel"
            << "";
        // A refusal of a known person is recorded too when izinsizlerikaydet is on.
        QTest::newRow("refused recorded")
            << ""
            << "izinsizlerikaydet=1"
            << "00001" << 1 << 2 << 0 << "12:30:00" << 3 << 2 << 0 << -1 << 1 << 1 << ahmet << "";
        // Card text built like an SQL condition must be treated as plain text: no match, and
        // written back unchanged into hareketler.
        QTest::newRow("card text with SQL") << ""
                                            << ""
                                            << "1\" or \"1\"=\"1" << 1 << 2 << 0 << "09:30:00" << 5 << 2 << 0
                                            << -1 << 0 << 1 << "Tanımsız Personel"
                                            << "";
        // Quote and backslash after a valid card number must not match card 00001 and must be
        // stored as read.
        QTest::newRow("card text with quotes and backslash")
            << ""
            << ""
            << "00001'\\" << 1 << 2 << 0 << "09:30:00" << 5 << 2 << 0 << -1 << 0 << 1 << "Tanımsız Personel"
            << "";
        // In console mode the visitor's name carries the suffix; visitor passages go to
        // ziyaretci_giriscikis and the trace's plan fields are not checked.
        QTest::newRow("visitor at a permitted door")
            << ""
            << ""
            << "90001" << 1 << 1 << 0 << "09:30:00" << 1 << 1 << 0 << 0 << 1 << 1 << "AYŞE KAYA   (Ziyaretçi)"
            << "";
        // z_kapiyetkileri has izin 0 for device 2, so the visitor is refused with outcome 3.
        QTest::newRow("visitor at a closed door")
            << ""
            << ""
            << "90001" << 2 << 1 << 0 << "09:30:00" << 3 << 2 << 0 << 0 << 0 << 1 << "AYŞE KAYA   (Ziyaretçi)"
            << "";
        // One minute before the visit starts, the refusal is 15 and the name is blank before the
        // suffix.
        QTest::newRow("visit starts later today")
            << ""
            << ""
            << "90001" << 1 << 1 << 0 << "07:59:00" << 15 << 2 << 0 << 0 << 0 << 1 << "   (Ziyaretçi)"
            << "";
        // A visit whose cikis_durum is 1 refuses with outcome 15, like one not yet started.
        QTest::newRow("visit closed")
            << "update ziyaretci_kartlari set cikis_durum=1;"
            << ""
            << "90001" << 1 << 1 << 0 << "09:30:00" << 15 << 2 << 0 << 0 << 0 << 1 << "   (Ziyaretçi)"
            << "";
        // Card 90002 has durum 0 and no visit; outcome 16 is recorded in ziyaretci_giriscikis
        // because izinsizlerikaydet is on.
        QTest::newRow("visitor card not lent") << ""
                                               << "izinsizlerikaydet=1"
                                               << "90002" << 1 << 1 << 0 << "09:30:00" << 16 << 2 << 0 << 0
                                               << 1 << 1 << "Tanımsız Ziyaretçi   (Ziyaretçi)"
                                               << "";

        // The repeat filter, at times of day where a day-fraction comparison rounds the exact repeat into it.
        QTest::newRow("exact repeat at 00:00:01") << ""
                                                  << "pespesegecisaraligi=60"
                                                  << "00001" << 1 << 2 << 0 << "00:01:01" << 3 << 2 << 0 << -1
                                                  << 0 << 1 << ahmet << "00001 1 00:00:01";
        // Decided and granted; the earlier swipe's granted row was removed by the cleanup in
        // outcomes, so only one passage row remains.
        QTest::newRow("exact repeat at 08:00:00") << ""
                                                  << "pespesegecisaraligi=60"
                                                  << "00001" << 1 << 2 << 0 << "08:01:00" << 1 << 1 << 0 << 10
                                                  << 1 << 1 << ahmet << "00001 1 08:00:00";
        // herzamanyetki makes 14:01 a grant without window, separating the filter result from the
        // window logic.
        QTest::newRow("exact repeat at 14:00:00") << "update kapi_yetkileri set herzamanyetki=1;"
                                                  << "pespesegecisaraligi=60"
                                                  << "00001" << 1 << 2 << 0 << "14:01:00" << 1 << 1 << 0 << -1
                                                  << 1 << 1 << ahmet << "00001 1 14:00:00";
        // The last minute of the day, where the repeat exactly reaches 23:59:59.
        QTest::newRow("exact repeat at 23:58:59") << ""
                                                  << "pespesegecisaraligi=60"
                                                  << "00001" << 1 << 2 << 0 << "23:59:59" << 3 << 2 << 0 << -1
                                                  << 0 << 1 << ahmet << "00001 1 23:58:59";
        // 59 s after the earlier swipe, inside the interval: suppressed, nothing written or
        // answered.
        QTest::newRow("repeat a second early") << ""
                                               << "pespesegecisaraligi=60"
                                               << "00001" << 1 << 2 << 0 << "08:00:59" << 0 << 0 << 0 << 0
                                               << 0 << 0 << ahmet << "00001 1 08:00:00";
        // Another card's swipe in between ends the repeat, so the same card 20 s after its first
        // swipe is decided.
        QTest::newRow("repeat after another event")
            << ""
            << "pespesegecisaraligi=60"
            << "00001" << 1 << 2 << 0 << "08:00:20" << 1 << 1 << 0 << 10 << 1 << 1 << ahmet
            << "00001 1 08:00:00;55555 1 08:00:10";
        // Only the first 20 characters are remembered, and the whole new card text must equal them.
        QTest::newRow("long cards sharing 20 characters")
            << ""
            << ""
            << "12345678901234567890XXXXX" << 1 << 2 << 0 << "09:30:03" << 5 << 2 << 0 << -1 << 0 << 1
            << "Tanımsız Personel"
            << "1234567890123456789012345 1 09:30:00";
        // A negative count is neither free nor a quota: the matrix decides.
        QTest::newRow("special permission with negative count")
            << sp.arg(1).arg(-1) << ""
            << "00001" << 1 << 2 << 0 << "09:30:00" << 1 << 1 << 0 << 10 << 1 << 1 << ahmet << "";
        // The same special permission at 12:30 gives the plain no-window refusal.
        QTest::newRow("negative count, no window")
            << sp.arg(1).arg(-1) << ""
            << "00001" << 1 << 2 << 0 << "12:30:00" << 3 << 2 << 0 << -1 << 0 << 1 << ahmet << "";
        // A device without a direction in an antipassback door: a first passage passes.
        const QString noDirection = QStringLiteral(
            "insert into cihazlar (cihazno, cihazadi, giris_cikis, kapi_grubu) values (6, 'Cihaz6', 0, 1), "
            "(7, 'Cihaz7', NULL, 1);"
            "insert into kapi_yetkileri (cihazno, herzamanyetki, grup_id, parmakiziyetki, kartyetki, "
            "sifreyetki, pazartesi) values (6, 0, 1, 1, 1, 1, 1), (7, 0, 1, 1, 1, 1, 1);");
        // Movement direction 0 is copied from the device, and the first passage is granted.
        QTest::newRow("antipassback, direction 0, first passage")
            << noDirection << ""
            << "00001" << 6 << 2 << 0 << "09:30:00" << 1 << 1 << 0 << 10 << 1 << 0 << ahmet << "";
        QTest::newRow("antipassback, direction NULL, first passage")
            << noDirection << ""
            << "00001" << 7 << 2 << 0 << "09:30:00" << 1 << 1 << 0 << 10 << 1 << 0 << ahmet << "";
        // The earlier granted swipe at device 6 has giris_cikis 0, which the cleanup in outcomes
        // keeps; the repeat at 09:30 is then refused by antipassback (6), leaving one passage row.
        QTest::newRow("antipassback, direction 0, again") << noDirection << ""
                                                          << "00001" << 6 << 2 << 0 << "09:30:00" << 6 << 2
                                                          << 0 << -1 << 1 << 0 << ahmet << "00001 6 09:00:00";
    }

    // Runs one outcomes row: seeds, parses settings, replays earlier swipes, makes the swipe under
    // test and compares the written rows, the trace and the answer.
    void outcomes() {
        QFETCH(QString, fixture);
        QFETCH(QString, settings);
        QFETCH(QString, card);
        QFETCH(int, device);
        QFETCH(int, verify);
        QFETCH(int, direction);
        QFETCH(QString, time);
        QFETCH(int, outcome);
        QFETCH(int, permission);
        QFETCH(int, planType);
        QFETCH(int, planId);
        QFETCH(int, passages);
        QFETCH(int, movementDir);
        QFETCH(QString, name);
        QFETCH(QString, earlier);
        resetSite(fixture);

        AccessSettings s;
        // Only these three keys are read; any other key is ignored. section(..., 1) keeps
        // everything after the first '='.
        for (const QString& kv : settings.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString k = kv.section(QLatin1Char('='), 0, 0), v = kv.section(QLatin1Char('='), 1);
            if (k == QLatin1String("OzelIzinYasaklasin")) s.OzelIzinYasaklasin = quint8(v.toInt());
            if (k == QLatin1String("izinsizlerikaydet")) s.izinsizlerikaydet = v == QLatin1String("1");
            if (k == QLatin1String("pespesegecisaraligi")) s.pespesegecisaraligi = v.toInt();
        }
        RecordingAnswer answers;
        GecisKontrol engine(*conn, s, GecisKontrol::Mode::Console, &answers);
        QString clock;
        // The lambda captures clock by reference, so each gecis_kontrol reads whatever time string
        // clock holds at that moment.
        engine.setClock([&] { return at(clock); });
        const QStringList before = earlier.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // Each earlier swipe is "card device HH:MM:SS" and is made with verify 2 and direction 0,
        // through the same engine so its repeat memory carries over.
        for (const QString& swipe : before) {
            const QStringList w = swipe.split(QLatin1Char(' '));
            clock = w[2];
            engine.gecis_kontrol(w[0], w[1].toInt(), 2, 0);
        }
        // Deleting all hareketler rows lets the checks below expect exactly one row, the one
        // written by the swipe under test.
        if (!before.isEmpty()) {
            // Keep what the earlier swipes passed for antipassback, forget the rest.
            QVERIFY(db->run("delete from hareketler; delete from personel_giriscikis where giris_cikis <> 0 "
                            "or giris_izin <> 1;"));
            // Clears earlier answers so the final check sees only the swipe under test; dues are
            // not checked here.
            answers.answers.clear();
        }
        clock = time;
        engine.gecis_kontrol(card, device, verify, direction);
        // A suppressed swipe must leave no trace at all: no hareketler row and no answer.
        if (outcome == 0) { // suppressed
            QVERIFY(engine.lastTrace().suppressed);
            QCOMPARE(db->count("hareketler"), 0);
            QVERIFY(answers.answers.isEmpty());
            return;
        }

        // Relies on the fixture's visitor cards starting with 9000; the passage table checked
        // follows from it.
        const bool visitor = card.startsWith(QLatin1String("9000"));
        const QString passageTable =
            visitor ? QStringLiteral("ziyaretci_giriscikis") : QStringLiteral("personel_giriscikis");
        // Counts all rows of the path's passage table, including rows seeded by the fixture.
        QCOMPARE(db->count(passageTable), passages);
        const SqlResult mv = db->admin().exec(QStringLiteral("select * from hareketler"));
        QCOMPARE(mv.rows.size(), 1);
        // Every recorder (person, visitor, unknown card) writes the card text as it was read.
        QCOMPARE(mv.value(0, "kartno").toString(), card);
        QCOMPARE(mv.value(0, "durummesaj").toInt(), outcome);
        QCOMPARE(mv.value(0, "gecisdurum").toInt(), permission);
        QCOMPARE(mv.value(0, "giris_cikis").toInt(), movementDir);
        QCOMPARE(mv.value(0, "tarih").toDate(), kMonday);
        // Only hours and minutes are compared: a swipe at 09:30:15 is expected stored as 09:30.
        QCOMPARE(mv.value(0, "saat").toTime(), QTime::fromString(time.left(5), QStringLiteral("HH:mm")));
        // Visitors always get gecis_tip 2; persons get the index verifyIndex gives their method.
        QCOMPARE(mv.value(0, "gecis_tip").toInt(), visitor ? 2 : s.verifyIndex(verify));
        QCOMPARE(engine.lastTrace().outcome, outcome);
        if (!visitor) {
            QCOMPARE(engine.lastTrace().planType, planType);
            QCOMPARE(engine.lastTrace().planId, planId);
        }
        // A passage row exists only when granted or when refusals are recorded; the newest row is
        // the one written by this swipe.
        if (permission == 1 || (s.izinsizlerikaydet)) {
            const SqlResult p = db->admin().exec(
                QStringLiteral("select * from %1 order by id desc limit 1").arg(passageTable));
            QCOMPARE(p.value(0, "mesaj").toInt(), outcome);
            QCOMPARE(p.value(0, "giris_izin").toInt(), permission);
            QCOMPARE(p.value(0, "cihaz").toInt(), device);
            if (visitor) {
                QCOMPARE(p.value(0, "kartno").toString(), card);
            } else {
                QCOMPARE(p.value(0, "girisplan_tip").toInt(), planType);
                QCOMPARE(p.value(0, "girisplan_id").toInt(), planId);
                // An unknown card is recorded with personel_id 0, every other person row with the
                // seeded id 1.
                QCOMPARE(p.value(0, "personel_id").toInt(), outcome == 5 ? 0 : 1);
                // Passage rows store the time with seconds dropped, as hareketler does.
                QCOMPARE(p.value(0, "saat").toTime().second(), 0);
            }
        }
        // Exactly one answer per decided swipe, carrying the card text as read.
        QCOMPARE(answers.answers.size(), 1);
        QCOMPARE(answers.answers[0].device, device);
        QCOMPARE(answers.answers[0].permission, permission);
        QCOMPARE(answers.answers[0].card, card);
        QCOMPARE(answers.answers[0].name, name);
    }

    // Panel mode with no clock set; the card matches nothing, so the time of day does not matter.
    void unreadableCardIsUnknown() {
        resetSite();
        RecordingAnswer answers;
        GecisKontrol engine(*conn, AccessSettings(), GecisKontrol::Mode::Panel, &answers);
        engine.gecis_kontrol(QStringLiteral("?????"), 1, 1, 0);
        QCOMPARE(db->count("personel_giriscikis"), 0);
        const SqlResult mv = db->admin().exec(QStringLiteral("select * from hareketler"));
        QCOMPARE(mv.value(0, "durummesaj").toInt(), 5);
        QCOMPARE(mv.value(0, "isim").toString(), QStringLiteral("Tanımsız Personel"));
        // kapi_id keeps its column default, so the unknown-card path writes no value there.
        QCOMPARE(mv.value(0, "kapi_id").toInt(), -1); // column default
        QCOMPARE(answers.answers.size(), 1);
        QCOMPARE(answers.answers[0].permission, 2);
        QCOMPARE(answers.answers[0].name, QStringLiteral("Tanımsız Personel"));
    }

    // Unlike the console row "visitor at a permitted door", the panel answers the visitor's bare
    // name.
    void panelVisitorHasNoSuffix() {
        resetSite();
        RecordingAnswer answers;
        GecisKontrol engine(*conn, AccessSettings(), GecisKontrol::Mode::Panel, &answers);
        engine.setClock([] { return at(QStringLiteral("09:30:00")); });
        engine.gecis_kontrol(QStringLiteral("90001"), 1, 1, 0);
        QCOMPARE(answers.answers.value(0).name, QStringLiteral("AYŞE KAYA"));
    }

    // cihazmodel only changes the filter in console mode; the rows show 2 as the value that turns
    // it off.
    void repeatFilter_data() {
        QTest::addColumn<int>("mode"); // 0 console, 1 panel
        QTest::addColumn<int>("cihazmodel");
        QTest::addColumn<bool>("filtered");
        QTest::newRow("panel") << 1 << 0 << true;
        QTest::newRow("console ZK") << 0 << 0 << true;
        QTest::newRow("console EGS") << 0 << 1 << true;
        QTest::newRow("console MW") << 0 << 2 << false;
    }
    // Trace, filtered: the 09:30:00 swipe answers (1), +4 s is suppressed (still 1), +5 s is
    // decided (2). The memory keeps 09:30:00, not the suppressed 09:30:04, or the third swipe
    // would also be suppressed. Unfiltered, the counts are 1, 2 and 3.
    void repeatFilter() {
        QFETCH(int, mode);
        QFETCH(int, cihazmodel);
        QFETCH(bool, filtered);
        resetSite();
        AccessSettings s;
        s.cihazmodel = cihazmodel;
        RecordingAnswer answers;
        GecisKontrol engine(*conn, s, mode ? GecisKontrol::Mode::Panel : GecisKontrol::Mode::Console,
                            &answers);
        QDateTime now = at(QStringLiteral("09:30:00"));
        engine.setClock([&] { return now; });
        const QString card = QStringLiteral("00001");
        engine.gecis_kontrol(card, 1, 2, 0);
        now = now.addSecs(4);
        engine.gecis_kontrol(card, 1, 2, 0); // within 5 s
        QCOMPARE(answers.answers.size(), filtered ? 1 : 2);
        QCOMPARE(db->count("hareketler"), filtered ? 1 : 2);
        QCOMPARE(engine.lastTrace().suppressed, filtered);
        now = now.addSecs(1); // exactly 5 s after the remembered one
        engine.gecis_kontrol(card, 1, 2, 0);
        QCOMPARE(answers.answers.size(), filtered ? 2 : 3);
        // Another event in between: both decided.
        engine.gecis_kontrol(QStringLiteral("?????"), 1, 2, 0);
        engine.gecis_kontrol(card, 1, 2, 0);
        // The unknown card and the repeated card both answer: filtered 2 + 2 = 4, unfiltered 3 + 2
        // = 5.
        QCOMPARE(answers.answers.size(), filtered ? 4 : 5);
        // Same card at another device is not a repeat.
        engine.gecis_kontrol(card, 2, 2, 0);
        QCOMPARE(answers.answers.size(), filtered ? 5 : 6);
    }

    // Console mode trims hareketler: with limit 3 and count 2 the sizes run 1, 2, 3, then drop to
    // 2 on the fourth decision, with the two oldest rows (70000 and 70001) gone. The hook fires
    // once per decision.
    void consoleBoundsLiveTable() {
        resetSite();
        AccessSettings s;
        s.HareketSilLimit = 3;
        s.HareketSilSayi = 2;
        // Repeat filter off, so five quick swipes are all decided.
        s.pespesegecisaraligi = 0;
        int refreshed = 0;
        // No answer sink: the engine must work with a null one.
        GecisKontrol engine(*conn, s, GecisKontrol::Mode::Console, nullptr);
        engine.setLiveTableChanged([&] { ++refreshed; });
        engine.setClock([] { return at(QStringLiteral("09:30:00")); });
        QList<int> sizes;
        for (int i = 0; i < 5; ++i) {
            engine.gecis_kontrol(QStringLiteral("%1").arg(70000 + i), 1, 2, 0);
            sizes << db->count("hareketler");
        }
        QCOMPARE(sizes, (QList<int>{1, 2, 3, 2, 3}));
        QCOMPARE(refreshed, 5);
        // The oldest rows went first.
        QCOMPARE(db->scalar("select min(kartno) from hareketler").toString(), QStringLiteral("70002"));

        // The panel only adds rows.
        GecisKontrol panel(*conn, s, GecisKontrol::Mode::Panel, nullptr);
        // Three panel decisions only add: 3 console rows + 3 = 6, with no trimming.
        for (int i = 0; i < 3; ++i)
            panel.gecis_kontrol(QStringLiteral("%1").arg(80000 + i), 1, 2, 0);
        QCOMPARE(db->count("hareketler"), 6);
    }

    // The console stops at the failing statement and raises; the door stays shut and what was written as
    // granted is rewritten as refused with outcome 30.
    void consoleFailureRaises() {
        // The first part fails on the hareketler insert after the passage row was written as
        // granted; the engine throws SqlError naming the table.
        resetSite();
        QVERIFY(db->run("rename table hareketler to hareketler_away;"));
        RecordingAnswer answers;
        GecisKontrol engine(*conn, AccessSettings(), GecisKontrol::Mode::Console, &answers);
        engine.setClock([] { return at(QStringLiteral("09:30:00")); });
        bool raised = false;
        try {
            engine.gecis_kontrol(QStringLiteral("00001"), 1, 2, 0);
        } catch (const SqlError& e) {
            raised = true;
            QVERIFY(e.message().contains(QStringLiteral("hareketler")));
        }
        // Renamed back before the checks, since a failing QVERIFY returns at once and would leave
        // later tests without the table.
        QVERIFY(db->run("rename table hareketler_away to hareketler;"));
        QVERIFY(raised);
        QVERIFY(engine.lastTrace().failSecure);
        // The single passage row was rewritten from granted to refused with outcome 30.
        QCOMPARE(db->count("personel_giriscikis", "giris_izin=2 and mesaj=30"), 1);
        QCOMPARE(db->count("personel_giriscikis"), 1);
        QCOMPARE(answers.answers.size(), 1);
        QCOMPARE(answers.answers[0].permission, 2);

        // A read that fails before any recorder: the passage is recorded as refused with what is known.
        resetSite();
        QVERIFY(db->run("rename table gun_detay to gun_detay_away;"));
        answers.answers.clear();
        // The clock is still 09:30:00 at the same device, so without resetting the repeat memory
        // this swipe would be suppressed.
        engine.resetRepeatFilter();
        QVERIFY_THROWS_EXCEPTION(SqlError, engine.gecis_kontrol(QStringLiteral("00001"), 1, 2, 0));
        QVERIFY(db->run("rename table gun_detay_away to gun_detay;"));
        QCOMPARE(db->count("personel_giriscikis"), 0);
        // With gun_detay unreadable no passage row is written, but hareketler still gets the
        // refusal with the person's name already read.
        QCOMPARE(db->count("hareketler", "gecisdurum=2 and durummesaj=30 and isim='AHMET YILMAZ'"), 1);
        QCOMPARE(answers.answers.size(), 1);
        QCOMPARE(answers.answers[0].permission, 2);
    }

    // The panel logs failing statements to Log.ini and goes on, but a decision during which any statement
    // failed never opens the door: refused, outcome 30 where it can still be written.
    void panelFailureRules_data() {
        // Each row renames one table away for the swipe at device 2 of door 1, so the antipassback
        // query also runs.
        QTest::addColumn<QString>("away"); // table renamed away during the swipe
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("recorded"); // the hareketler row could be written
        QTest::newRow("matrix unreadable") << "kapi_yetkileri"
                                           << "09:30:00"
                                           << "" << true;
        QTest::newRow("window count fails") << "personel_giriscikis"
                                            << "14:00:00"
                                            << "" << true;
        // Special permission at device 2 with adet 3, so its passage count reads
        // personel_giriscikis.
        QTest::newRow("special count fails")
            << "personel_giriscikis"
            << "09:30:00"
            << "insert into ozel_izinler (id, personel_id, tarih, basla_saat, bitis_saat, cihaz, adet) "
               "values (40, 1, '2026-12-14', '09:00:00', '13:00:00', 2, 3);"
            << true;
        QTest::newRow("antipassback query fails") << "personel_giriscikis"
                                                  << "09:30:00"
                                                  << "" << true;
        QTest::newRow("device unreadable") << "cihazlar"
                                           << "09:30:00"
                                           << "" << true;
        QTest::newRow("person unreadable") << "personel_kartlari"
                                           << "09:30:00"
                                           << "" << true;
        QTest::newRow("movement insert fails") << "hareketler"
                                               << "09:30:00"
                                               << "" << false;
    }
    // Panel mode does not throw: it logs, carries on and refuses. Log.ini is removed first so its
    // first section belongs to this swipe.
    void panelFailureRules() {
        QFETCH(QString, away);
        QFETCH(QString, time);
        QFETCH(QString, fixture);
        QFETCH(bool, recorded);
        resetSite(fixture);
        QFile::remove(home->file(QStringLiteral("Log.ini")));
        QVERIFY(db->run(QStringLiteral("rename table %1 to %1_away;").arg(away)));
        RecordingAnswer answers;
        GecisKontrol engine(*conn, AccessSettings(), GecisKontrol::Mode::Panel, &answers);
        engine.setClock([&] { return at(time); });
        engine.gecis_kontrol(QStringLiteral("00001"), 2, 2, 0);
        QVERIFY(db->run(QStringLiteral("rename table %1_away to %1;").arg(away)));
        QVERIFY(engine.lastTrace().failSecure);
        QVERIFY(!engine.lastTrace().late);
        QCOMPARE(answers.answers.size(), 1);
        QCOMPARE(answers.answers[0].permission, 2);
        QCOMPARE(db->count("hareketler", "gecisdurum=2 and durummesaj=30"), recorded ? 1 : 0);
        QCOMPARE(db->count("personel_giriscikis", "giris_izin=1"), 0);
        // Outcome 30 is checked only where hareketler could be written.
        if (recorded) QCOMPARE(engine.lastTrace().outcome, 30);
        // The log writer works from a queue, so it is flushed before the file is read.
        sqlErrorLogFlush();
        IniFile log(home->file(QStringLiteral("Log.ini")));
        const QStringList sections = log.sections();
        QVERIFY(!sections.isEmpty());
        QVERIFY(log.readString(sections.first(), QStringLiteral("Sql_Text")).contains(away));
        QCOMPARE(log.readInteger(sections.first(), QStringLiteral("HataKodu"), 0),
                 1146); // table doesn't exist
    }

    // A database user without the INSERT right: every insert fails and is logged, and the door stays shut.
    void panelWithoutInsertRight() {
        resetSite();
        QFile::remove(home->file(QStringLiteral("Log.ini")));
        // The user has only select and update, so every insert of the decision fails.
        QVERIFY(db->run(QStringLiteral("create or replace user 'noinsert'@'127.0.0.1' identified by 'pw';"
                                       "grant select, update on `%1`.* to 'noinsert'@'127.0.0.1';")
                            .arg(db->name())));
        ConnectionParams p = db->params();
        p.user = QStringLiteral("noinsert");
        p.password = QStringLiteral("pw");
        Connection limited(QStringLiteral("limited"));
        QVERIFY2(limited.open(p), qPrintable(limited.lastError()));
        RecordingAnswer answers;
        GecisKontrol engine(limited, AccessSettings(), GecisKontrol::Mode::Panel, &answers);
        engine.setClock([] { return at(QStringLiteral("09:30:00")); });
        engine.gecis_kontrol(QStringLiteral("00001"), 1, 2, 0);
        QCOMPARE(answers.answers.size(), 1);
        QCOMPARE(answers.answers[0].permission, 2);
        QVERIFY(engine.lastTrace().failSecure);
        QCOMPARE(db->count("hareketler"), 0);
        sqlErrorLogFlush();
        IniFile log(home->file(QStringLiteral("Log.ini")));
        // Both inserts were attempted and logged, each in its own section.
        QCOMPARE(log.sections().size(), 2);
        QCOMPARE(log.readInteger(log.sections().last(), QStringLiteral("HataKodu"), 0), 1142);
        // The panel's statement objects for device 1 keep these names.
        QCOMPARE(engine.panelSql(1).queryName(), QStringLiteral("CihazIslemTable1"));
        QCOMPARE(engine.panelSql(1).runnerName(), QStringLiteral("CihazIslemSCR1"));
        // create or replace above lets a later run start again even if this drop is not reached.
        db->run("drop user 'noinsert'@'127.0.0.1';");
    }

    // A decision whose deadline passed before it started, or passes before the answer, opens no door.
    void deadline_data() {
        QTest::addColumn<int>("mode"); // 0 console, 1 panel
        QTest::addColumn<bool>("expiresDuring");
        QTest::addColumn<bool>("izinsizlerikaydet");
        QTest::newRow("panel, late at the start") << 1 << false << false;
        QTest::newRow("panel, late at the start, refused recorded") << 1 << false << true;
        QTest::newRow("console, late at the start") << 0 << false << false;
        QTest::newRow("console, expires before the answer") << 0 << true << false;
    }
    void deadline() {
        QFETCH(int, mode);
        QFETCH(bool, expiresDuring);
        QFETCH(bool, izinsizlerikaydet);
        resetSite();
        AccessSettings s;
        s.izinsizlerikaydet = izinsizlerikaydet;
        RecordingAnswer answers;
        GecisKontrol engine(*conn, s, mode ? GecisKontrol::Mode::Panel : GecisKontrol::Mode::Console,
                            &answers);
        engine.setClock([] { return at(QStringLiteral("09:30:00")); });
        // A zero timer has already expired when the decision starts; 200 ms expires during the
        // busy wait in the hook.
        QDeadlineTimer deadline(expiresDuring ? 200 : 0);
        if (expiresDuring) {
            // The console bounds the live table after the inserts, just before answering: let time run out
            // there.
            engine.setLiveTableChanged([&] {
                while (!deadline.hasExpired())
                    QThread::msleep(5);
            });
        }
        engine.gecis_kontrol(QStringLiteral("00001"), 1, 2, 0, deadline);
        QVERIFY(engine.lastTrace().late);
        QVERIFY(!engine.lastTrace().failSecure);
        QCOMPARE(engine.lastTrace().outcome, 30);
        QCOMPARE(answers.answers.size(), 1);
        QCOMPARE(answers.answers[0].permission, 2);
        QCOMPARE(answers.answers[0].name, QStringLiteral("AHMET YILMAZ"));
        QCOMPARE(db->count("hareketler"), 1);
        QCOMPARE(db->count("hareketler", "gecisdurum=2 and durummesaj=30"), 1);
        QCOMPARE(db->count("personel_giriscikis", "giris_izin=1"), 0);
        // A passage row exists only if refusals are recorded or the grant was already written
        // before time ran out, then rewritten as refused.
        QCOMPARE(db->count("personel_giriscikis", "giris_izin=2 and mesaj=30"),
                 (izinsizlerikaydet || expiresDuring) ? 1 : 0);

        // In time: the same swipe opens.
        engine.resetRepeatFilter();
        // Removes the hook so the second decision runs without waiting in it.
        engine.setLiveTableChanged({});
        engine.gecis_kontrol(QStringLiteral("00001"), 1, 2, 0, QDeadlineTimer(60000));
        QVERIFY(!engine.lastTrace().late);
        QCOMPARE(answers.answers.last().permission, 1);
    }

    // A granted answer carries its deadline and the rows written as granted; a door that then stays shut
    // turns exactly those rows into refused ones (30), as a late decision would have been recorded.
    void unopenedDoor_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("passageTable");
        QTest::newRow("person") << "00001"
                                << "personel_giriscikis";
        QTest::newRow("visitor") << "90001"
                                 << "ziyaretci_giriscikis";
    }
    // A granted panel answer carries the caller's deadline and the ids of the rows written as
    // granted, passage table first, then hareketler.
    void unopenedDoor() {
        QFETCH(QString, card);
        QFETCH(QString, passageTable);
        resetSite();
        RecordingAnswer answers;
        GecisKontrol engine(*conn, AccessSettings(), GecisKontrol::Mode::Panel, &answers);
        engine.setClock([] { return at(QStringLiteral("09:30:00")); });
        const QDeadlineTimer deadline(60000);
        engine.gecis_kontrol(card, 1, 2, 0, deadline);
        QCOMPARE(answers.answers.last().permission, 1);
        const AnswerDue due = answers.dues.last();
        QCOMPARE(due.deadline.deadlineNSecs(), deadline.deadlineNSecs());
        QCOMPARE(due.granted.size(), 2);
        QCOMPARE(due.granted[0].table, passageTable);
        QCOMPARE(due.granted[0].id, engine.lastTrace().passageId);
        QCOMPARE(due.granted[1].table, QStringLiteral("hareketler"));
        QCOMPARE(due.granted[1].id, engine.lastTrace().movementId);
        // A refusal carries no rows.
        engine.gecis_kontrol(QStringLiteral("77777"), 1, 2, 0, deadline);
        QVERIFY(answers.dues.last().granted.isEmpty());

        // Rewrites only the listed rows: the granted rows become refused with 30, and 77777's
        // refusal with outcome 5 is left as it was.
        engine.refuseUnopened(1, due.granted);
        QCOMPARE(db->count(passageTable, "giris_izin=1"), 0);
        QCOMPARE(db->count(passageTable, "giris_izin=2 and mesaj=30"), 1);
        QCOMPARE(db->count("hareketler", "gecisdurum=1"), 0);
        QCOMPARE(db->count("hareketler", "gecisdurum=2 and durummesaj=30"), 1);
        QCOMPARE(db->count("hareketler", "gecisdurum=2 and durummesaj=5"), 1);
    }

    // A hung server (a stopped process): the decision's first statement fails within the read timeout, the
    // others fail at once, and the door stays shut; when the server is back, decisions work again.
    void hungServer() {
        // The relay sits between the engine's connection and the server so the test can pause and
        // resume traffic.
        resetSite();
        TcpProxy relay(db->params().host, quint16(db->params().port));
        QVERIFY(relay.isReady());
        ConnectionParams p = db->params();
        p.port = relay.port();
        Connection viaRelay(QStringLiteral("relay"));
        // Timeouts derived from 3000 ms; backoff fixed at 500 ms so the connection recovers
        // quickly after resume.
        Connection::Timeouts t = Connection::timeoutsFor(3000);
        t.backoffMs = t.backoffMaxMs = 500;
        viaRelay.setTimeouts(t);
        QVERIFY2(viaRelay.open(p), qPrintable(viaRelay.lastError()));
        RecordingAnswer answers;
        GecisKontrol engine(viaRelay, AccessSettings(), GecisKontrol::Mode::Panel, &answers);
        engine.setClock([] { return at(QStringLiteral("09:30:00")); });
        relay.pause();
        QElapsedTimer took;
        took.start();
        engine.gecis_kontrol(QStringLiteral("00001"), 1, 2, 0, QDeadlineTimer(3000));
        // One read timeout (1 s), not the server's 30 s per statement; generous for a loaded machine.
        QVERIFY2(took.elapsed() < 10000, qPrintable(QString::number(took.elapsed())));
        QVERIFY(engine.lastTrace().failSecure);
        QCOMPARE(answers.answers.size(), 1);
        QCOMPARE(answers.answers[0].permission, 2);
        relay.resume();
        // Waits for the connection to leave backoff before the next decision, which must then work
        // normally.
        QTRY_VERIFY_WITH_TIMEOUT(!viaRelay.inBackoff(), 5000);
        engine.resetRepeatFilter();
        engine.gecis_kontrol(QStringLiteral("00001"), 1, 2, 0, QDeadlineTimer(30000));
        QVERIFY(!engine.lastTrace().failSecure);
        QCOMPARE(answers.answers.last().permission, 1);
        // The second decision grants and writes its passage; the paused one wrote none.
        QCOMPARE(db->count("personel_giriscikis", "giris_izin=1"), 1);
    }

    // The answer to one of the decision's inserts is lost: the connection does not send it again, and the
    // engine looks for its row on the new session. Stored, the decision goes on as if it had answered (one
    // row, its id known); not stored, it is a failed statement and the door stays shut.
    void lostInsertAnswer_data() {
        // The statement prefix the relay watches for, and where the cut falls relative to it.
        QTest::addColumn<QByteArray>("statement");
        QTest::addColumn<TcpProxy::Cut>("where");
        QTest::addColumn<bool>("console");
        QTest::addColumn<int>("permission");
        QTest::addColumn<QString>("passages");  // personel_giriscikis as giris_izin/mesaj
        QTest::addColumn<QString>("movements"); // hareketler as gecisdurum/durummesaj
        const QByteArray passage("insert into personel_giriscikis"), movement("insert into hareketler");
        // Cut after the statement means it ran and only the reply was lost; cut before means it
        // never reached the server.
        const auto ran = TcpProxy::Cut::AfterStatement, lost = TcpProxy::Cut::BeforeStatement;
        QTest::newRow("passage stored") << passage << ran << false << 1 << "1/1"
                                        << "1/1";
        // Without the passage row the decision is refused, and its hareketler row records 2/30.
        QTest::newRow("passage not stored") << passage << lost << false << 2 << ""
                                            << "2/30";
        QTest::newRow("movement stored") << movement << ran << false << 1 << "1/1"
                                         << "1/1";
        // The passage row already written is rewritten as 2/30, and there is no hareketler row.
        QTest::newRow("movement not stored") << movement << lost << false << 2 << "2/30"
                                             << "";
        QTest::newRow("console, passage stored") << passage << ran << true << 1 << "1/1"
                                                 << "1/1";
    }
    // The clock at 09:30:40 puts the new rows in the same minute as the seeded rows with id 1, so
    // the lookup after the lost reply must not take those for its own.
    void lostInsertAnswer() {
        QFETCH(QByteArray, statement);
        QFETCH(TcpProxy::Cut, where);
        QFETCH(bool, console);
        QFETCH(int, permission);
        QFETCH(QString, passages);
        QFETCH(QString, movements);
        resetSite();
        // An earlier passage of the same person at the same door within the same minute, written by
        // someone else: the lookup must not take it for the lost row.
        QVERIFY(
            db->run("insert into personel_giriscikis (personel_id, tarih, saat, giris_izin, cihaz, mesaj) "
                    "values (1, '2026-12-14', '09:30:00', 1, 1, 1);"
                    "insert into hareketler (kartno, tarih, saat, cihaz, gecisdurum, durummesaj) "
                    "values ('00001', '2026-12-14', '09:30:00', 1, 1, 1);"));
        TcpProxy relay(db->params().host, quint16(db->params().port));
        ConnectionParams p = db->params();
        p.port = relay.port();
        Connection viaRelay(QStringLiteral("lostinsert"));
        QVERIFY2(viaRelay.open(p), qPrintable(viaRelay.lastError()));
        RecordingAnswer answers;
        GecisKontrol engine(viaRelay, AccessSettings(),
                            console ? GecisKontrol::Mode::Console : GecisKontrol::Mode::Panel, &answers);
        engine.setClock([] { return at(QStringLiteral("09:30:40")); });
        relay.cutAt(statement, where);
        engine.gecis_kontrol(QStringLiteral("00001"), 1, 2, 0, QDeadlineTimer(30000));
        // The watched statement is sent once only, even after the reply is lost.
        QCOMPARE(relay.seen(), 1); // never sent twice
        QCOMPARE(answers.answers.size(), 1);
        QCOMPARE(answers.answers[0].permission, permission);
        QCOMPARE(engine.lastTrace().failSecure, permission != 1);
        // Joins the first two columns of each row as "a/b", comma-separated, for comparison with
        // the row's expected strings.
        auto rows = [&](const QString& sql) {
            QStringList out;
            for (const QSqlRecord& r : db->admin().exec(sql).rows)
                out << QStringLiteral("%1/%2").arg(r.value(0).toInt()).arg(r.value(1).toInt());
            return out.join(QLatin1Char(','));
        };
        // The rows of this decision (the earlier ones have ids 1).
        QCOMPARE(rows("select giris_izin, mesaj from personel_giriscikis where id > 1"), passages);
        QCOMPARE(rows("select gecisdurum, durummesaj from hareketler where id > 1"), movements);
        // What the trace reports written is what is stored.
        const DecisionTrace& t = engine.lastTrace();
        // The trace's row ids must be set exactly when the row is stored; this decision's rows get
        // id 2.
        QCOMPARE(t.passageId.isValid(), !passages.isEmpty());
        if (t.passageId.isValid()) QCOMPARE(t.passageId.toInt(), 2);
        QCOMPARE(t.movementId.isValid(), !movements.isEmpty());
        if (t.movementId.isValid()) QCOMPARE(t.movementId.toInt(), 2);
    }

    // An older database without the face column refuses face passages with outcome 14, until an upgrade
    // adds the column while the program runs.
    void faceWithoutColumn() {
        // Dropping yuzyetki simulates an older schema; the face swipe is refused with 14, not as a
        // failed statement.
        resetSite();
        QVERIFY(db->run("alter table kapi_yetkileri drop column yuzyetki;"));
        RecordingAnswer answers;
        GecisKontrol engine(*conn, AccessSettings(), GecisKontrol::Mode::Panel, &answers);
        engine.setClock([] { return at(QStringLiteral("09:30:00")); });
        engine.gecis_kontrol(QStringLiteral("00001"), 1, 3, 0);
        QCOMPARE(engine.lastTrace().outcome, 14);
        QCOMPARE(answers.answers.value(0).permission, 2);
        engine.resetRepeatFilter();
        engine.gecis_kontrol(QStringLiteral("00001"), 1, 2, 0); // other methods unaffected
        QCOMPARE(engine.lastTrace().outcome, 1);
        // The column is added while the same engine lives; the next face swipe must see it and
        // pass.
        QVERIFY(db->run("alter table kapi_yetkileri add `yuzyetki` tinyint(4) default '1';"));
        engine.resetRepeatFilter();
        engine.gecis_kontrol(QStringLiteral("00001"), 1, 3, 0);
        QCOMPARE(engine.lastTrace().outcome, 1);
    }

    // A found column is looked up again after the connection was reopened (perhaps to another server).
    void faceColumnCheckedAgainAfterReconnect() {
        resetSite();
        // A separate connection, so closing and reopening it leaves the shared one untouched.
        Connection own(QStringLiteral("face"));
        QVERIFY(own.open(db->params()));
        GecisKontrol engine(own, AccessSettings(), GecisKontrol::Mode::Panel, nullptr);
        engine.setClock([] { return at(QStringLiteral("09:30:00")); });
        engine.gecis_kontrol(QStringLiteral("00001"), 1, 3, 0);
        QCOMPARE(engine.lastTrace().outcome, 1);
        QVERIFY(db->run("alter table kapi_yetkileri drop column yuzyetki;"));
        // Reopening must make the engine look the column up again instead of reusing the earlier
        // result.
        own.close();
        QVERIFY(own.open(db->params()));
        engine.resetRepeatFilter();
        engine.gecis_kontrol(QStringLiteral("00001"), 1, 3, 0);
        // The column is restored before the check so a failing comparison does not leave later
        // tests without it.
        QVERIFY(db->run("alter table kapi_yetkileri add `yuzyetki` tinyint(4) default '1';"));
        QCOMPARE(engine.lastTrace().outcome, 14); // not a failed statement
    }

    // Log.ini is appended to, one section per failure even within one second; what was there stays.
    void logAppendsUniqueSections() {
        const QString path = home->file(QStringLiteral("Log.ini"));
        QFile::remove(path);
        // Earlier content that must stay byte for byte at the start of the file after the appends.
        const QByteArray old("; kept\r\n[eski]\r\nSql_Text=select 1\r\nHataKodu=1\r\n");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        SqlErrorLog& log = SqlErrorLog::instance();
        const QDateTime t(QDate(2026, 12, 12), QTime(23, 55, 44));
        // The line break in the text is stored as spaces, keeping the value on one ini line.
        log.add(path, t, QStringLiteral("insert into a\r\nvalues (1)"), 1146);
        log.add(path, t, QStringLiteral("insert into b"), 1142);
        // Error code 0 is still logged as its own section.
        log.add(path, t, QStringLiteral("insert into c"), 0);
        log.add(path, t.addSecs(1), QStringLiteral("insert into d"), 2006);
        log.flush();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().startsWith(old));
        IniFile ini(path);
        const QStringList sections = ini.sections();
        // One old section plus four new ones, all distinct: the three in the same second get the
        // base name, then " #2" and " #3"; the next second gets a fresh name.
        QCOMPARE(sections.size(), 5);
        QCOMPARE(QSet<QString>(sections.begin(), sections.end()).size(), 5);
        QCOMPARE(sections[2], sections[1] + QStringLiteral(" #2"));
        QCOMPARE(sections[3], sections[1] + QStringLiteral(" #3"));
        QCOMPARE(ini.readString(sections[1], QStringLiteral("Sql_Text")),
                 QStringLiteral("insert into a  values (1)"));
        QCOMPARE(ini.readInteger(sections[2], QStringLiteral("HataKodu"), -1), 1142);
        QCOMPARE(ini.readInteger(sections[3], QStringLiteral("HataKodu"), -1), 0);
        QCOMPARE(ini.readString(sections[4], QStringLiteral("Sql_Text")), QStringLiteral("insert into d"));
    }

    // The decision does not wait for the file: with the writer held, a failure is only queued; a full queue
    // drops and counts instead of growing.
    void logWriterOffTheDecisionPath() {
        // sql_hata_yaz writes to Log.ini in the home directory, the file checked here.
        const QString path = home->file(QStringLiteral("Log.ini"));
        QFile::remove(path);
        SqlErrorLog& log = SqlErrorLog::instance();
        const qint64 droppedBefore = log.dropped();
        // Capacity 5 with the writer paused: of 8 failures, 5 wait and 3 are dropped and counted.
        log.setCapacity(5);
        log.setPaused(true);
        for (int i = 0; i < 8; ++i)
            sql_hata_yaz(QStringLiteral("select %1").arg(i), 1146);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(log.dropped() - droppedBefore, 3);
        log.setPaused(false);
        log.flush();
        // The default capacity is restored so later tests are not limited to 5 entries.
        log.setCapacity(SqlErrorLog::kDefaultCapacity);
        QCOMPARE(IniFile(path).sections().size(), 5);
    }

    // At the size limit Log.ini becomes Log.1.ini and a new one starts: the last two files are kept.
    void logRotates() {
        // The previous file sits beside Log.ini as Log.1.ini.
        const QString path = home->file(QStringLiteral("Log.ini"));
        const QString previous = SqlErrorLog::previousFile(path);
        QCOMPARE(previous, home->file(QStringLiteral("Log.1.ini")));
        QFile::remove(path);
        QFile::remove(previous);
        SqlErrorLog& log = SqlErrorLog::instance();
        // A 400-byte limit forces several rotations over 30 entries; each flush appends one entry
        // as a separate failure would.
        log.setSizeLimit(400);
        QDateTime t(QDate(2026, 12, 12), QTime(8, 0, 0));
        for (int i = 0; i < 30; ++i) {
            log.add(path, t,
                    QStringLiteral("select %1 from some_table where x=1").arg(i, 3, 10, QLatin1Char('0')),
                    1146);
            log.flush(); // one append each, as failures come one by one
            t = t.addSecs(1);
        }
        // Restored before the checks so a failing check does not leave the small limit for later
        // tests.
        log.setSizeLimit(SqlErrorLog::kDefaultSizeLimit);
        QVERIFY(QFileInfo(path).size() <= 400);
        QVERIFY(QFileInfo(previous).size() <= 400);
        QVERIFY(QFileInfo(previous).size() > 0);
        // Only Log.ini and Log.1.ini remain; older files are not kept.
        QCOMPARE(QDir(home->path()).entryList({QStringLiteral("Log*")}, QDir::Files).size(), 2);
        const QStringList newest = IniFile(path).sections();
        QVERIFY(IniFile(path)
                    .readString(newest.last(), QStringLiteral("Sql_Text"))
                    .startsWith(QStringLiteral("select 029")));
        const QStringList older = IniFile(previous).sections();
        // No failure between the two files is lost.
        const int lastOld =
            IniFile(previous).readString(older.last(), QStringLiteral("Sql_Text")).mid(7, 3).toInt();
        const int firstNew =
            IniFile(path).readString(newest.first(), QStringLiteral("Sql_Text")).mid(7, 3).toInt();
        QCOMPARE(firstNew, lastOld + 1);
        QFile::remove(previous);
    }

    // Log.ini sections carry the date and the time with the seconds once.
    void logSectionNames() {
        // 44 appears only as the seconds, so counting it shows the seconds are written once.
        const QDateTime t(QDate(2026, 12, 12), QTime(23, 55, 44));
        const QString name = logSectionName(t);
        QCOMPARE(name.count(QStringLiteral("44")), 1);
        QVERIFY2(name.contains(QStringLiteral("55:44")), qPrintable(name));
        QVERIFY(name.contains(QStringLiteral("2026")) || name.contains(QStringLiteral("26")));
    }
};

// Runs the slots without a GUI application; the moc include is needed because TstEngine is
// declared in this .cpp with Q_OBJECT.
QTEST_GUILESS_MAIN(TstEngine)
#include "tst_engine.moc"
