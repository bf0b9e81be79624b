// The personnel windows, the group permission window, door groups, code tables and the archive, driven
// through their widgets against the private server, headless.
#include "TestSupport.h"
#include "console/DatalarBinding.h"
#include "console/data/Datalar.h"
#include "console/personnel/BolumForm.h"
#include "console/personnel/GecisYetkiForm.h"
#include "console/personnel/KapiGrupForm.h"
#include "console/personnel/PermissionMatrix.h"
#include "console/personnel/PersonelForm.h"
#include "console/personnel/PersonnelWindows.h"
#include "console/personnel/SilinenPersonelForm.h"
#include "console/shell/AnaForm.h"
#include "console/shell/PlaceholderFamily.h"
#include "core/decision/GecisKontrol.h"
#include "platform/db/AuditTrail.h"
#include "platform/db/SqlMonitor.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/DbNavigator.h"
#include "platform/ui/Dialogs.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

// Two turnstiles and a door, two groups, a working-day plan, five persons (one with passages and a special
// permission), a company.
const char* const kSite = R"(
insert into kapi_gruplari (id, kapi_adi, antipassback) values (1, 'Ana Giriş', 0);
insert into cihazlar (cihazno, cihazadi, giris_cikis, kapi_grubu) values
  (1, 'Turnike Giriş', 1, 1), (2, 'Turnike Çıkış', 2, 1), (3, 'Ar-Ge Kapısı', 1, 0);
insert into gruplar (id, grup_adi) values (1, 'Yönetim'), (2, 'Personel');
insert into gunler (id, gun_adi) values (1, 'Mesai'), (2, 'Hafta Sonu');
insert into gun_detay (id, gun_id, basla, bitis, adet) values (1, 1, '08:00:00', '18:00:00', 0);
insert into kapi_yetkileri (cihazno, herzamanyetki, grup_id, parmakiziyetki, kartyetki, sifreyetki,
  pazartesi, sali, carsamba, persembe, cuma, cumartesi, pazar)
  select c.cihazno, 1, g.id, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2 from cihazlar c, gruplar g order by g.id, c.cihazno;
insert into kodlar_sirket (id, aciklama) values (1, 'Veltrana A.Ş.');
insert into personel_kartlari (id, kartno, adi, soyadi, sirket_kod, grup_kod, giristarihi) values
  (1, '00101', 'AHMET', 'YILMAZ', 1, 1, '2015-03-01'),
  (2, '00102', 'AYŞE', 'DEMİR', 1, 2, '2019-06-10'),
  (3, '00103', 'MEHMET', 'KAYA', 1, 2, '2018-01-15'),
  (4, '00104', 'IŞIL', 'ÇELİK', 1, 2, '2021-09-01'),
  (5, 'AY500', 'İSMAİL', 'ŞAHİN', 1, 2, '2022-02-01');
update personel_kartlari set DigerKartno = '80001' where id = 3;
insert into personel_giriscikis (id, personel_id, tarih, saat, giris_izin, cihaz, mesaj, giris_cikis) values
  (10, 2, '2026-01-05', '08:01:00', 1, 1, 1, 1), (11, 2, '2026-01-05', '17:30:00', 1, 2, 1, 2),
  (12, 3, '2026-01-05', '09:00:00', 2, 1, 13, 1), (13, 0, '2026-01-05', '09:05:00', 2, 1, 5, 1);
insert into ozel_izinler (id, personel_id, tarih, basla_saat, bitis_saat, cihaz, adet) values
  (7, 2, '2026-01-06', '19:00:00', '23:59:00', 3, 0);
)";

// Runs the statement on the admin connection and turns each result row into one string of its
// columns joined by '|', with a NULL column written as "NULL". A row (1, 2, NULL) becomes
// "1|2|NULL". A failed statement only logs the error and the query; the caller's compare then
// reports the mismatch.
QStringList rowsOf(TestDatabase& db, const QString& sql) {
    const SqlResult r = db.admin().exec(sql);
    if (!r.ok) qWarning().noquote() << r.error << sql;
    QStringList out;
    for (const QSqlRecord& rec : r.rows) {
        QStringList values;
        for (int i = 0; i < rec.count(); ++i)
            values << (rec.isNull(i) ? QStringLiteral("NULL") : rec.value(i).toString());
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

// Each row reads as
// cihazno|grup_id|herzamanyetki|parmakiziyetki|kartyetki|sifreyetki|pazartesi|cumartesi. The seed
// gives "1|1|1|1|1|1|1|2". The order by device, then group, fixes the positions of the six seeded
// rows: three devices times two groups. For example, index 4 is device 3 of group 1.
const QString kMatrix = QStringLiteral(
    "select cihazno, grup_id, herzamanyetki, parmakiziyetki, kartyetki, sifreyetki, pazartesi, "
    "cumartesi from kapi_yetkileri order by cihazno, grup_id");

// Builds a login with every right slot cleared and only the listed slots set to 1. Each slot is
// used unchecked as an index into rights, so it must lie within that array.
LoginRecord loginWith(std::initializer_list<int> granted) {
    LoginRecord r;
    r.rights.fill(0);
    for (int s : granted)
        r.rights[size_t(s)] = 1;
    return r;
}

// A login with every slot of rights set to 1, used where a test is not about rights.
LoginRecord fullRights() {
    LoginRecord r;
    r.rights.fill(1);
    return r;
}

// A console data module on a fresh database with the site.
struct Console {
    // Each Console opens its own database named "personel", so tests never see one another's rows.
    TestDatabase db{QStringLiteral("personel")};
    // Built from the database's connection parameters. It is the store the tests later fill with
    // login and label settings through set().
    TestHome home{db.params()};
    AccessSettings settings;
    // Stays empty until connect() builds it.
    std::unique_ptr<TDatalar> dm;

    // With site false, only the admin user is inserted; the commands test uses this because it
    // needs users and no site data. If the database is not ready, nothing is seeded, and each test
    // checks isReady itself.
    explicit Console(bool site = true) {
        if (!db.isReady()) return;
        db.run(QStringLiteral("insert into users (kullanici, sifre, yetki) values ('admin', 'x', 1);"));
        if (site) db.run(QString::fromUtf8(kSite));
    }
    // Drops any earlier data module before reloading the settings and building a new one, so two
    // modules never exist at the same time. A failed baglantikur only logs a warning; the test's
    // own compares then fail.
    TDatalar& connect() {
        dm.reset();
        settings = AccessSettings::loadDefault();
        dm = std::make_unique<TDatalar>(settings);
        if (!dm->baglantikur()) qWarning() << "baglantikur failed";
        return *dm;
    }
};

// Clicks a navigator button as the operator does (it must be enabled).
void press(DbNavigator* nav, DbNavigator::Button b) {
    // QVERIFY2 inside a helper returns only from the helper. A disabled button records a failure
    // and skips the click, but the calling test goes on.
    QToolButton* button = nav->button(b);
    QVERIFY2(button->isEnabled(), qPrintable(DbNavigator::buttonName(b) + QStringLiteral(" is disabled")));
    button->click();
}

// Types text as key presses, Turkish letters included (QTest's key clicks take ASCII only).
void type(QWidget* w, const QString& text) {
    // Each character is sent as a press and a release with key code 0 and the character as event
    // text. Widgets that insert the event text, such as a line edit, then accept letters like ı or
    // Ş, which keyClicks cannot produce.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

// Encodes a w×h image as JPEG at quality 90. Without noise the image is one flat colour and
// compresses small. With noise every pixel gets its own pseudo-random colour, so the file grows
// large: the pictures test relies on 400×400 with noise going above 65535 bytes.
QByteArray jpegBytes(int w, int h, bool noise = false) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // A fixed seed makes the noisy image, and so its byte count, the same on every run.
    quint32 seed = 12345;
    for (int y = 0; noise && y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            // The top bits of the running value become the pixel's RGB; Format_RGB32 ignores the
            // alpha byte.
            image.setPixel(x, y, seed >> 8);
        }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

} // namespace

// Each slot builds its own ScriptedDialogs and Console, so every test starts from a fresh seeded
// database and an empty dialog log. The _data slots supply rows that QFETCH reads by column name.
class TstPersonnel : public QObject {
    Q_OBJECT

private slots:
    // In "intact" nothing changes: each of the six seeded rows has every permission, Monday 1 and
    // Saturday 2.
    void repairPass_data() {
        QTest::addColumn<QString>("before"); // statements run on the site first
        QTest::addColumn<QStringList>("after");
        QTest::newRow("intact") << QString()
                                << QStringList{
                                       QStringLiteral("1|1|1|1|1|1|1|2"), QStringLiteral("1|2|1|1|1|1|1|2"),
                                       QStringLiteral("2|1|1|1|1|1|1|2"), QStringLiteral("2|2|1|1|1|1|1|2"),
                                       QStringLiteral("3|1|1|1|1|1|1|2"), QStringLiteral("3|2|1|1|1|1|1|2")};
        // A duplicate (device 3, group 2), a row of a missing group and device, one missing pair whose new
        // row gets every permission and the weekday defaults.
        QTest::newRow("drifted")
            << QStringLiteral(
                   "update kapi_yetkileri set herzamanyetki = 0, kartyetki = 0 where cihazno = 2 and "
                   "grup_id = 2;"
                   "insert into kapi_yetkileri (cihazno, grup_id, herzamanyetki) values (3, 2, 0);"
                   "insert into kapi_yetkileri (cihazno, grup_id) values (9, 1), (1, 9), (NULL, 1);"
                   "delete from kapi_yetkileri where cihazno = 1 and grup_id = 2;")
            << QStringList{QStringLiteral("1|1|1|1|1|1|1|2"), QStringLiteral("1|2|1|1|1|1|0|0"),
                           QStringLiteral("2|1|1|1|1|1|1|2"), QStringLiteral("2|2|0|1|0|1|1|2"),
                           QStringLiteral("3|1|1|1|1|1|1|2"), QStringLiteral("3|2|1|1|1|1|1|2")};
        // Without groups the list is (""): every row of a positive group goes; nothing is added.
        QTest::newRow("no groups") << QStringLiteral("delete from gruplar;") << QStringList();
        // With no devices, every seeded row names a missing device, so the table ends empty, as in
        // the no-groups case.
        QTest::newRow("no devices") << QStringLiteral("delete from cihazlar;") << QStringList();
    }
    // The repair pass runs when the group navigator's Refresh is pressed. No dialog may appear,
    // and the stored matrix must equal the expected rows.
    void repairPass() {
        QFETCH(QString, before);
        QFETCH(QStringList, after);
        ScriptedDialogs dlg;
        Console c;
        QVERIFY2(c.db.isReady(), qPrintable(c.db.error()));
        // The drift statements run before connect(), so the data module opens on the damaged
        // table.
        if (!before.isEmpty()) QVERIFY(c.db.run(before));
        TDatalar& dm = c.connect();
        TGecisYetkiForm form(dm, fullRights());
        form.show();
        press(form.groupNavigator(), DbNavigator::Refresh);
        QCOMPARE(dlg.records().size(), 0);
        QCOMPARE(rowsOf(c.db, kMatrix), after);
        // The window shows what is stored: the focused group's rows.
        if (!after.isEmpty() && !dm.gruptable.isEmpty()) QCOMPARE(form.matrixGrid()->model()->rowCount(), 3);
        // A second run changes nothing.
        const QStringList ids = rowsOf(c.db, QStringLiteral("select id from kapi_yetkileri order by id"));
        // Refreshing again must keep the same row ids. This shows the pass does not delete and
        // re-insert rows that are already correct.
        press(form.groupNavigator(), DbNavigator::Refresh);
        QCOMPARE(rowsOf(c.db, QStringLiteral("select id from kapi_yetkileri order by id")), ids);
        QCOMPARE(rowsOf(c.db, kMatrix), after);
    }

    // Only row (1,1) is changed before connecting, so its values differ from all the others:
    // herzaman, finger and password off, Monday 2, Saturday 1. A copy of it is easy to spot.
    void copyFromAnotherDevice() {
        ScriptedDialogs dlg;
        Console c;
        QVERIFY(c.db.isReady());
        QVERIFY(c.db.run(QStringLiteral(
            "update kapi_yetkileri set herzamanyetki = 0, parmakiziyetki = 0, sifreyetki = 0, pazartesi = 2, "
            "cumartesi = 1 where cihazno = 1 and grup_id = 1;")));
        TDatalar& dm = c.connect();
        TGecisYetkiForm form(dm, fullRights());
        // The model tester checks the grid model's signals and indexes for consistency for as long
        // as it lives, which is the whole test.
        QAbstractItemModelTester tester(form.matrixGrid()->model());
        form.show();
        // One item per device shown, named after the device number, captioned with its name.
        QMenu* menu = form.copyMenu();
        QAction* fromOne = menu->findChild<QAction*>(QStringLiteral("Cihaz1"));
        QVERIFY(fromOne);
        // The menu is built from the three seeded devices, so there is one action per device. Each
        // action's object name is "Cihaz" plus the device number, and its caption is the device
        // name.
        QCOMPARE(fromOne->text(), QStringLiteral("Turnike Giriş 'den kopyala"));
        QCOMPARE(menu->actions().size(), 3);

        // Onto itself: nothing changes.
        const QStringList before = rowsOf(c.db, kMatrix);
        // Focusing device 1's own row makes the copy's source and target the same row.
        QVERIFY(dm.kapi_yetkitable.locate(QStringLiteral("cihazno"), 1));
        fromOne->trigger();
        QCOMPARE(rowsOf(c.db, kMatrix), before);

        // Onto device 3 of group 1 only.
        form.matrixGrid()->setCurrentIndex(form.matrixGrid()->model()->index(2, 0));
        QCOMPARE(dm.kapi_yetkitable.value(QStringLiteral("cihazno")).toInt(), 3);
        fromOne->trigger();
        QCOMPARE(dlg.records().size(), 0);
        QStringList expected = before;
        // Index 4 of kMatrix is (3,1). After the copy it carries row (1,1)'s permissions and days,
        // "0|0|1|0|2|1". No other row changes.
        expected[4] = QStringLiteral("3|1|0|0|1|0|2|1");
        QCOMPARE(rowsOf(c.db, kMatrix), expected);
        // The window re-read the rows: the focused row shows the copy.
        QCOMPARE(dm.kapi_yetkitable.value(QStringLiteral("cihazno")).toInt(), 3);
        QVERIFY(!form.herzamanBox()->isChecked());
        QVERIFY(!form.parmakBox()->isChecked());
        // Monday 2 shows as "Hafta Sonu" because the combo lists gunler, where id 2 has that name.
        QCOMPARE(form.dayCombo(0)->currentText(), QStringLiteral("Hafta Sonu"));
    }

    // Before connecting, row (2,2) gets card off and Monday 2. This shows that the bulk buttons
    // touch only herzamanyetki and leave those columns as they are.
    void bulkButtons() {
        ScriptedDialogs dlg;
        Console c;
        QVERIFY(c.db.isReady());
        QVERIFY(c.db.run(
            QStringLiteral("update kapi_yetkileri set kartyetki = 0, pazartesi = 2 where grup_id = 2 "
                           "and cihazno = 2;")));
        TDatalar& dm = c.connect();
        TGecisYetkiForm form(dm, fullRights());
        form.show();
        // Group 2 focused. Its first row, device 1, is the current matrix row.
        QVERIFY(dm.gruptable.locate(QStringLiteral("id"), 2));
        // A pending edit of the focused row is written first and not lost to the re-read.
        form.sifreBox()->click();
        QVERIFY(dm.kapi_yetkitable.isEditing());
        form.yasaklaButton()->click();
        // "Yasakla" sets herzamanyetki to 0 on all three rows of group 2 only. Group 1's rows stay
        // "…|1|1|1|1|1|2".
        QCOMPARE(rowsOf(c.db, kMatrix),
                 (QStringList{"1|1|1|1|1|1|1|2", "1|2|0|1|1|0|1|2", "2|1|1|1|1|1|1|2", "2|2|0|1|0|1|2|2",
                              "3|1|1|1|1|1|1|2", "3|2|0|1|1|1|1|2"}));
        QVERIFY(!form.herzamanBox()->isChecked());
        form.tumButton()->click();
        // "Tüm" sets herzamanyetki back to 1 on the same three rows. The earlier password and card
        // edits and Monday 2 survive.
        QCOMPARE(rowsOf(c.db, kMatrix),
                 (QStringList{"1|1|1|1|1|1|1|2", "1|2|1|1|1|0|1|2", "2|1|1|1|1|1|1|2", "2|2|1|1|0|1|2|2",
                              "3|1|1|1|1|1|1|2", "3|2|1|1|1|1|1|2"}));
        QVERIFY(form.herzamanBox()->isChecked());
        QCOMPARE(dlg.records().size(), 0);
    }

    // All four pairs of the plan right with the any-time state of the focused row.
    void gunboxGoster_data() {
        QTest::addColumn<bool>("planRight");
        QTest::addColumn<bool>("herzaman");
        QTest::newRow("plan right, any time") << true << true;
        QTest::newRow("plan right, plans") << true << false;
        QTest::newRow("no plan right, any time") << false << true;
        QTest::newRow("no plan right, plans") << false << false;
    }
    // Row 1 of the grid is device 2, whose herzamanyetki was cleared. When herzaman is wanted, the
    // test moves to device 1, where it is still 1. The day controls follow only the box. The plan
    // controls need both no any-time and the GunlukPlan right.
    void gunboxGoster() {
        QFETCH(bool, planRight);
        QFETCH(bool, herzaman);
        ScriptedDialogs dlg;
        Console c;
        QVERIFY(c.db.isReady());
        QVERIFY(c.db.run(QStringLiteral("update kapi_yetkileri set herzamanyetki = 0 where cihazno = 2;")));
        TDatalar& dm = c.connect();
        // Only the group-permission right, plus the plan right in two of the rows.
        const LoginRecord login = planRight ? loginWith({Rights::GrupGecisYetki, Rights::GunlukPlan})
                                            : loginWith({Rights::GrupGecisYetki});
        TGecisYetkiForm form(dm, login);
        form.show();
        // Row of device 2 (any time off), then toggled by the operator or by moving to device 1.
        form.matrixGrid()->setCurrentIndex(form.matrixGrid()->model()->index(1, 0));
        QVERIFY(!form.herzamanBox()->isChecked());
        if (herzaman) form.matrixGrid()->setCurrentIndex(form.matrixGrid()->model()->index(0, 0));
        QCOMPARE(form.herzamanBox()->isChecked(), herzaman);
        QCOMPARE(form.gunlerBox()->isEnabled(), !herzaman);
        for (int d = 0; d < 7; ++d) {
            QCOMPARE(form.dayCombo(d)->isEnabled(), !herzaman);
            QCOMPARE(form.dayLabel(d)->isEnabled(), !herzaman);
        }
        const bool plans = !herzaman && planRight;
        QCOMPARE(form.planBox()->isEnabled(), plans);
        QCOMPARE(form.planNavigator()->isEnabled(), plans);
        QCOMPARE(form.windowNavigator()->isEnabled(), plans);
        // The plan grid edits in place only with the right.
        const QModelIndex plan = form.planGrid()->model()->index(0, 0);
        QCOMPARE(bool(form.planGrid()->model()->flags(plan) & Qt::ItemIsEditable), planRight);
        // Checking the box by hand disables everything at once.
        if (!herzaman) {
            form.herzamanBox()->click();
            QVERIFY(!form.gunlerBox()->isEnabled());
            QVERIFY(!form.planBox()->isEnabled());
            QVERIFY(dm.kapi_yetkitable.isEditing());
        }
    }

    // What the window writes is what the engine reads.
    void matrixEditDecidesThroughTheEngine() {
        ScriptedDialogs dlg;
        Console c;
        QVERIFY(c.db.isReady());
        TDatalar& dm = c.connect();
        // A Monday at 20:00, outside the working-day window.
        dm.gecis().setClock([] { return QDateTime(QDate(2026, 1, 5), QTime(20, 0)); });
        // Resets the engine's repeat filter before each check, then returns the outcome stored in
        // lastTrace for that device.
        auto decide = [&](int device) {
            dm.gecis().resetRepeatFilter();
            dm.gecis().gecis_kontrol(QStringLiteral("00102"), device, 2, -1);
            return dm.gecis().lastTrace().outcome;
        };
        // Device 1 has any-time permission for group 2 in the seed, so the check admits the card.
        QCOMPARE(decide(1), 1);

        TGecisYetkiForm form(dm, fullRights());
        form.show();
        QVERIFY(dm.gruptable.locate(QStringLiteral("id"), 2));
        // Group 2's rows open on device 1.
        QCOMPARE(dm.kapi_yetkitable.value(QStringLiteral("cihazno")).toInt(), 1);
        form.kartBox()->click();
        press(form.matrixNavigator(), DbNavigator::Post);
        // Clearing kartyetki on device 1 and posting it turns the same check into outcome 13.
        QCOMPARE(decide(1), 13); // "Kartla Geçiş İzni Yok"

        // Device 2: card allowed, weekday plans decide; Monday's plan has no window at 20:00.
        form.matrixGrid()->setCurrentIndex(form.matrixGrid()->model()->index(1, 0));
        // Device 2 keeps card permission, but the any-time box is cleared, so the weekday plan
        // decides. Monday's window has ended by 20:00, which gives outcome 3.
        form.herzamanBox()->click();
        press(form.matrixNavigator(), DbNavigator::Post);
        QCOMPARE(decide(2), 3);
        // A window until 21:00 added in the window's plan grid admits the person.
        QVERIFY(dm.guntable.locate(QStringLiteral("id"), 1));
        press(form.windowNavigator(), DbNavigator::Insert);
        QAbstractItemModel* windows = form.windowGrid()->model();
        QVERIFY(windows->setData(windows->index(windows->rowCount() - 1, 0), QTime(19, 30)));
        QVERIFY(windows->setData(windows->index(windows->rowCount() - 1, 1), QTime(21, 0)));
        press(form.windowNavigator(), DbNavigator::Post);
        QCOMPARE(dlg.records().size(), 0);
        // The new 19:30–21:00 window covers 20:00. The trace names the newly inserted gun_detay
        // row as the deciding plan.
        QCOMPARE(decide(2), 1);
        QCOMPARE(dm.gecis().lastTrace().planId,
                 c.db.scalar(QStringLiteral("select id from gun_detay where basla = '19:30:00'")).toInt());
    }

    // An empty message means the window must save. Equal start and end ("one minute") is accepted;
    // an end one minute before the start or a negative count is refused with the listed text.
    void planWindowChecks_data() {
        QTest::addColumn<QTime>("basla");
        QTest::addColumn<QTime>("bitis");
        QTest::addColumn<int>("adet");
        QTest::addColumn<QString>("message"); // empty: saved
        QTest::newRow("ok") << QTime(9, 0) << QTime(10, 0) << 2 << QString();
        QTest::newRow("one minute") << QTime(9, 0) << QTime(9, 0) << 0 << QString();
        QTest::newRow("end before start")
            << QTime(10, 0) << QTime(9, 59) << 0 << "Bitiş saati başlangıç saatinden önce olamaz.";
        QTest::newRow("negative quota") << QTime(9, 0) << QTime(10, 0) << -1 << "Adet 0'dan küçük olamaz.";
    }
    void planWindowChecks() {
        QFETCH(QTime, basla);
        QFETCH(QTime, bitis);
        QFETCH(int, adet);
        QFETCH(QString, message);
        ScriptedDialogs dlg;
        Console c;
        QVERIFY(c.db.isReady());
        TDatalar& dm = c.connect();
        TGecisYetkiForm form(dm, fullRights());
        form.show();
        // Row 0 is device 1 of the first group. Clicking the box clears its seeded any-time
        // permission, and posting the row enables the plan box and its navigators.
        form.matrixGrid()->setCurrentIndex(form.matrixGrid()->model()->index(0, 0));
        form.herzamanBox()->click(); // plans decide: the plan box is enabled
        press(form.matrixNavigator(), DbNavigator::Post);
        press(form.windowNavigator(), DbNavigator::Insert);
        QAbstractItemModel* m = form.windowGrid()->model();
        const int row = m->rowCount() - 1;
        QVERIFY(m->setData(m->index(row, 0), basla));
        QVERIFY(m->setData(m->index(row, 1), bitis));
        QVERIFY(m->setData(m->index(row, 2), adet));
        press(form.windowNavigator(), DbNavigator::Post);
        QCOMPARE(dlg.messages(), message.isEmpty() ? QStringList() : QStringList{message});
        // The seed holds one gun_detay row, so a saved window makes 2. After a refusal the table
        // still has 1, and the new row stays in edit state so the operator can correct it.
        QCOMPARE(c.db.count(QStringLiteral("gun_detay")), message.isEmpty() ? 2 : 1);
        QCOMPARE(dm.gundetaytable.isEditing(), !message.isEmpty());
    }

    // A group added through the window gets one matrix row per device, and deleting it removes
    // those rows again.
    void groupCascadesThroughTheWindow() {
        ScriptedDialogs dlg;
        Console c;
        QVERIFY(c.db.isReady());
        TDatalar& dm = c.connect();
        TGecisYetkiForm form(dm, fullRights());
        form.show();
        press(form.groupNavigator(), DbNavigator::Insert);
        // Row 2 is the new row, after the two seeded groups.
        QVERIFY(form.groupGrid()->model()->setData(form.groupGrid()->model()->index(2, 0),
                                                   QStringLiteral("Misafir")));
        press(form.groupNavigator(), DbNavigator::Post);
        const int id =
            c.db.scalar(QStringLiteral("select id from gruplar where grup_adi = 'Misafir'")).toInt();
        // Three rows, one for each seeded device.
        QCOMPARE(c.db.count(QStringLiteral("kapi_yetkileri"), QStringLiteral("grup_id = %1").arg(id)), 3);
        QCOMPARE(form.matrixGrid()->model()->rowCount(), 3);
        // The answer is queued before the press so that the delete confirmation receives Yes.
        dlg.answer(Dialogs::Yes);
        press(form.groupNavigator(), DbNavigator::Delete);
        QCOMPARE(c.db.count(QStringLiteral("kapi_yetkileri"), QStringLiteral("grup_id = %1").arg(id)), 0);
        // Back to the two seeded groups.
        QCOMPARE(c.db.count(QStringLiteral("gruplar")), 2);
    }

    // Every change an operator makes to the matrix is in the history, one record per row changed, a
    // statement's rows as one action: the bulk buttons, a new group's rows, the copy of a device's row and
    // the repair pass.
    void matrixChangesAreRecorded() {
        ScriptedDialogs dlg;
        Console c;
        QVERIFY(c.db.isReady());
        // Clears herzamanyetki on devices 1 and 3 of group 2 and leaves device 2 open. "Tüm" then
        // has exactly two rows to change.
        QVERIFY(c.db.run(QStringLiteral(
            "update kapi_yetkileri set herzamanyetki = 0 where grup_id = 2 and cihazno <> 2;")));
        TDatalar& dm = c.connect();
        // The history rows carry this operator name, and the recorded() query filters on it.
        AuditTrail::of(dm.baglanti)->setOperator(QStringLiteral("admin"));
        TGecisYetkiForm form(dm, fullRights());
        form.show();
        // Per action (in order): its table, kind and rows; then the row ids and changes of the last one.
        auto actions = [&] {
            return rowsOf(c.db, QStringLiteral("select concat_ws(' ', min(tablo), min(islem), count(*)) from "
                                               "islem_gecmisi group by coalesce(eylem, id) order by 1"));
        };
        // One string per history row of the table: the row id, a space, then the change JSON.
        // Ordered by id.
        auto recorded = [&](const QString& table) {
            return rowsOf(c.db,
                          QStringLiteral("select concat(kayit_id, ' ', degisiklikler) from islem_gecmisi "
                                         "where tablo = '%1' and kullanici = 'admin' order by kayit_id")
                              .arg(table));
        };
        auto matrixIds = [&](const QString& where) {
            return rowsOf(c.db,
                          QStringLiteral("select id from kapi_yetkileri where %1 order by id").arg(where));
        };
        // Keeps the first space-separated word of each string, which is the kayit_id.
        auto idsOf = [](const QStringList& rows) {
            QStringList ids;
            for (const QString& r : rows)
                ids << r.section(QLatin1Char(' '), 0, 0);
            return ids;
        };

        // "Tümüne izin ver": the rows it changed, no more.
        QVERIFY(dm.gruptable.locate(QStringLiteral("id"), 2));
        const QStringList closed = matrixIds(QStringLiteral("grup_id = 2 and herzamanyetki = 0"));
        QCOMPARE(closed.size(), 2);
        form.tumButton()->click();
        // Only the two closed rows appear in one action. Device 2's row was already 1 and is not
        // recorded.
        QCOMPARE(actions(), QStringList{QStringLiteral("kapi_yetkileri Değişiklik 2")});
        QCOMPARE(idsOf(recorded(QStringLiteral("kapi_yetkileri"))), closed);
        for (const QString& r : recorded(QStringLiteral("kapi_yetkileri")))
            QVERIFY2(r.endsWith(QStringLiteral(R"( {"herzamanyetki":{"eski":0,"yeni":1}})")), qPrintable(r));

        // "Tümünü yasakla": all three rows of the group.
        QVERIFY(c.db.run(QStringLiteral("delete from islem_gecmisi;")));
        form.yasaklaButton()->click();
        QCOMPARE(actions(), QStringList{QStringLiteral("kapi_yetkileri Değişiklik 3")});
        // After "Tüm", all three rows of group 2 hold 1, so "Yasakla" changes and records each of
        // them.
        QCOMPARE(idsOf(recorded(QStringLiteral("kapi_yetkileri"))), matrixIds(QStringLiteral("grup_id = 2")));

        // The copy of device 1's row onto device 3: the one row it changed.
        QVERIFY(c.db.run(QStringLiteral("delete from islem_gecmisi; update kapi_yetkileri set pazar = 1 "
                                        "where grup_id = 2 and cihazno = 1;")));
        // The update bypassed the dataset, so it is re-read before the copy uses device 1's row as
        // the source.
        dm.kapi_yetkitable.refresh();
        QVERIFY(dm.kapi_yetkitable.locate(QStringLiteral("cihazno"), 3));
        form.matrixGrid()->setCurrentIndex(form.matrixGrid()->model()->index(2, 0));
        form.copyMenu()->findChild<QAction*>(QStringLiteral("Cihaz1"))->trigger();
        // Both rows now share every value except pazar, where device 1 has 1 and device 3 has the
        // seeded 2. The copy therefore records only that one field.
        QCOMPARE(recorded(QStringLiteral("kapi_yetkileri")),
                 QStringList{matrixIds(QStringLiteral("grup_id = 2 and cihazno = 3")).value(0) +
                             QStringLiteral(R"( {"pazar":{"eski":2,"yeni":1}})")});

        // A new group: the group and each of its matrix rows, the rows as one action.
        QVERIFY(c.db.run(QStringLiteral("delete from islem_gecmisi;")));
        press(form.groupNavigator(), DbNavigator::Insert);
        QVERIFY(form.groupGrid()->model()->setData(form.groupGrid()->model()->index(2, 0),
                                                   QStringLiteral("Misafir")));
        press(form.groupNavigator(), DbNavigator::Post);
        const QString group =
            c.db.scalar(QStringLiteral("select id from gruplar where grup_adi = 'Misafir'")).toString();
        // The group insert is its own action. The three matrix rows made for it share one action.
        QCOMPARE(actions(), (QStringList{QStringLiteral("gruplar Ekleme 1"),
                                         QStringLiteral("kapi_yetkileri Ekleme 3")}));
        QCOMPARE(idsOf(recorded(QStringLiteral("gruplar"))), QStringList{group});
        QCOMPARE(idsOf(recorded(QStringLiteral("kapi_yetkileri"))),
                 matrixIds(QStringLiteral("grup_id = ") + group));

        // The repair pass adds the rows a device added elsewhere lacks: each recorded.
        QVERIFY(c.db.run(QStringLiteral("delete from islem_gecmisi; insert into cihazlar (cihazno, cihazadi) "
                                        "values (4, 'Depo');")));
        // Device 4 is inserted directly, so no matrix rows exist for it. Refresh runs the repair
        // pass, which adds one row per group: Yönetim, Personel and Misafir, three in all.
        press(form.groupNavigator(), DbNavigator::Refresh);
        QCOMPARE(idsOf(recorded(QStringLiteral("kapi_yetkileri"))), matrixIds(QStringLiteral("cihazno = 4")));
        QCOMPARE(recorded(QStringLiteral("kapi_yetkileri")).size(), 3);
        QCOMPARE(dlg.records().size(), 0);
    }

    // Door groups are edited in a grid. AntiPassBack is a check column written as 0 or 1.
    void doorGroups() {
        ScriptedDialogs dlg;
        Console c;
        QVERIFY(c.db.isReady());
        TDatalar& dm = c.connect();
        TKapiGrupForm form(dm);
        QAbstractItemModel* m = form.grid()->model();
        QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Kapı Adı"));
        QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("AntiPassBack"));
        // The check is set through the check-state role, as a click on the box would do.
        QVERIFY(m->setData(m->index(0, 1), Qt::Checked, Qt::CheckStateRole));
        press(form.navigator(), DbNavigator::Post);
        QCOMPARE(c.db.scalar(QStringLiteral("select antipassback from kapi_gruplari where id = 1")).toInt(),
                 1);
        press(form.navigator(), DbNavigator::Insert);
        QVERIFY(m->setData(m->index(1, 0), QStringLiteral("Otopark")));
        press(form.navigator(), DbNavigator::Post);
        // The new door group gets antipassback 0 when only its name was entered.
        QCOMPARE(rowsOf(c.db, QStringLiteral("select kapi_adi, antipassback from kapi_gruplari order by id")),
                 (QStringList{"Ana Giriş|1", "Otopark|0"}));
        // "Kapat" over an unsaved change asks too; Hayır drops it.
        QVERIFY(m->setData(m->index(1, 0), QStringLiteral("Depo")));
        // The No answer is queued before "Kapat" is pressed. The dialog still closes as Accepted,
        // and the unsaved rename is discarded.
        dlg.answer(Dialogs::No);
        form.kapatButton()->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.messages(), QStringList{QStringLiteral("Değişiklikler kaydedilsin mi?")});
        QCOMPARE(c.db.scalar(QStringLiteral("select kapi_adi from kapi_gruplari where id = 2")).toString(),
                 QStringLiteral("Otopark"));
    }

    // One window serves several code tables. setSource switches the dataset behind the grid and
    // its navigator.
    void codeTables() {
        ScriptedDialogs dlg;
        Console c;
        QVERIFY(c.db.isReady());
        TDatalar& dm = c.connect();
        TBolumForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Bölümler"));
        form.setSource(&dm.departmantable);
        QAbstractItemModel* m = form.grid()->model();
        QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Kod"));
        QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Açıklama"));
        press(form.navigator(), DbNavigator::Insert);
        // Posting the empty new row is refused. The row stays pending, so the setData that follows
        // fills in that same row.
        press(form.navigator(), DbNavigator::Post);
        QCOMPARE(dlg.messages(), QStringList{QStringLiteral("Açıklama boş bırakılamaz")});
        QVERIFY(m->setData(m->index(0, 1), QStringLiteral("Üretim")));
        press(form.navigator(), DbNavigator::Post);
        QCOMPARE(rowsOf(c.db, QStringLiteral("select aciklama from kodlar_departman")),
                 QStringList{"Üretim"});
        // The same window edits the sections next.
        form.setSource(&dm.bolumtable);
        // The section table is empty in the seed, so the grid shows no rows after the switch.
        QCOMPARE(form.grid()->model()->rowCount(), 0);
        QCOMPARE(form.navigator()->dataset(), &dm.bolumtable);
    }

    // The rows are kartno, the hiring date typed into the date box, the expected message (empty
    // means saved), whether that message comes as an error box, and the error box's details text.
    void personSaveChecks_data() {
        QTest::addColumn<QString>("kartno");
        QTest::addColumn<QString>("hiring");  // typed into "İşe Giriş Tarihi"
        QTest::addColumn<QString>("message"); // empty: saved
        QTest::addColumn<bool>("errorBox");
        QTest::addColumn<QString>("details"); // behind the error box's details button
        QTest::newRow("saved") << "00200"
                               << "01022026" << QString() << false << QString();
        QTest::newRow("blank card") << "   "
                                    << "01022026"
                                    << "Kart numarası boş bırakılamaz" << false << QString();
        // Here the hiring date is left empty while the leaving date is typed, so only the missing
        // hiring date is reported.
        QTest::newRow("no hiring date, leaving date set")
            << "00200" << QString() << "İşe giriş tarihi boş bırakılamaz" << false << QString();
        // 31 February does not exist. The refusal comes as an error box with no details.
        QTest::newRow("no such hiring date") << "00200"
                                             << "31.02.2026"
                                             << "\"31.02.2026\" geçerli bir tarih değil. Tarihi gün, ay, yıl "
                                                "sırasıyla yazın: 01.12.2026 ya da "
                                                "01122026."
                                             << true << QString();
        // 00101 already belongs to AHMET, so the server rejects the row. The server's own text
        // becomes the details.
        QTest::newRow("card of another person") << "00101"
                                                << "01022026"
                                                << "Bu kart numarası başka bir personelde kayıtlı: 00101."
                                                << true << "Duplicate entry '00101' for key 'kartno'";
    }
    void personSaveChecks() {
        QFETCH(QString, kartno);
        QFETCH(QString, hiring);
        QFETCH(QString, message);
        QFETCH(bool, errorBox);
        QFETCH(QString, details);
        ScriptedDialogs dlg;
        Console c;
        QVERIFY(c.db.isReady());
        TDatalar& dm = c.connect();
        TPersonelForm form(dm);
        QAbstractItemModelTester tester(form.grid()->model());
        form.prepare(fullRights());
        form.show();
        // Starting on the passage page shows that Insert switches to the info page.
        form.pages()->setCurrentIndex(TPersonelForm::GecisPage);
        press(form.navigator(), DbNavigator::Insert);
        QCOMPARE(form.pages()->currentIndex(), int(TPersonelForm::BilgiPage));
        QVERIFY(dm.PersonelTable.state() == Dataset::State::Insert);
        QVERIFY(!form.dateEdit(QStringLiteral("giristarihi"))->date().isValid());
        // The card number is ASCII, so keyClicks is enough. The names need type() for ı and İ.
        QTest::keyClicks(form.edit(QStringLiteral("kartno")), kartno);
        type(form.edit(QStringLiteral("adi")), QStringLiteral("ıi"));
        type(form.edit(QStringLiteral("soyadi")), QStringLiteral("yıldız"));
        // The dates typed as an operator does, the save pressed without leaving the box.
        QTest::keyClicks(form.dateEdit(QStringLiteral("cikistarihi")), QStringLiteral("31.12.2026"));
        // "01022026" is typed as digits only, and the leaving date as "31.12.2026" with dots. Both
        // forms must be read, as the message for a bad date also shows.
        QTest::keyClicks(form.dateEdit(QStringLiteral("giristarihi")), hiring);
        press(form.navigator(), DbNavigator::Post);
        QCOMPARE(dlg.messages(), message.isEmpty() ? QStringList() : QStringList{message});
        if (message.isEmpty()) {
            // The names are stored in capitals with Turkish case rules: "ıi" becomes "Iİ" and
            // "yıldız" becomes "YILDIZ". The dates are stored as 2026-02-01 and 2026-12-31.
            QCOMPARE(rowsOf(c.db, QStringLiteral("select adi, soyadi, giristarihi, cikistarihi from "
                                                 "personel_kartlari where kartno = '00200'")),
                     QStringList{QStringLiteral("Iİ|YILDIZ|2026-02-01|2026-12-31")});
            QCOMPARE(dm.PersonelTable.value(QStringLiteral("kartno")).toString(), QStringLiteral("00200"));
            return;
        }
        const ScriptedDialogs::Record& r = dlg.last();
        if (errorBox) {
            QCOMPARE(r.icon, Dialogs::Icon::Critical);
            // The server's own text waits behind the details.
            QCOMPARE(r.details, details);
        } else {
            QCOMPARE(r.caption, QStringLiteral("UYARI"));
            QCOMPARE(r.icon, Dialogs::Icon::Warning);
        }
        // Nothing saved, the record stays in insert state as typed.
        QCOMPARE(c.db.count(QStringLiteral("personel_kartlari")), 5);
        QVERIFY(dm.PersonelTable.state() == Dataset::State::Insert);
        // The typed card number, blank or duplicate, is left in the box for the operator to
        // correct.
        QCOMPARE(form.edit(QStringLiteral("kartno"))->text(), kartno);
    }

    // The rows are the search text and the card numbers expected in the grid, in card order.
    void search_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("cards");
        QTest::newRow("empty") << QString() << QStringList{"00101", "00102", "00103", "00104", "AY500"};
        // Card number, first or last name starting with the text, any letter case; KAYA only contains it.
        QTest::newRow("ay") << "ay" << QStringList{"00102", "AY500"};
        QTest::newRow("AY") << "AY" << QStringList{"00102", "AY500"};
        // "0010" is a prefix of 00101–00104 but not of AY500.
        QTest::newRow("card") << "0010" << QStringList{"00101", "00102", "00103", "00104"};
        // Only MEHMET has DigerKartno 80001, so the second card number is searched too.
        QTest::newRow("second card") << "8000" << QStringList{"00103"};
        // "işi" must find IŞIL, and "ısm" must find İSMAİL. The Turkish dotted and dotless letters
        // are expected to match each other regardless of case.
        QTest::newRow("dotted capital") << "işi" << QStringList{"00104"};
        QTest::newRow("dotless small") << "ısm" << QStringList{"AY500"};
        QTest::newRow("last name") << "çel" << QStringList{"00104"};
        // AHMET and MEHMET contain "MET" but do not start with it.
        QTest::newRow("inside only") << "MET" << QStringList();
        // LIKE's wildcards are typed text like any other.
        QTest::newRow("underscore") << "_" << QStringList();
        QTest::newRow("card and underscore") << "0010_" << QStringList();
        QTest::newRow("percent") << "%" << QStringList();
    }
    // Typing alone, with no button pressed, narrows the grid. Column 0 holds the card number.
    void search() {
        QFETCH(QString, text);
        QFETCH(QStringList, cards);
        ScriptedDialogs dlg;
        Console c;
        QVERIFY(c.db.isReady());
        TDatalar& dm = c.connect();
        TPersonelForm form(dm);
        form.prepare(fullRights());
        type(form.searchEdit(), text);
        QStringList shown;
        for (int r = 0; r < form.grid()->model()->rowCount(); ++r)
            shown << form.grid()->model()->index(r, 0).data().toString();
        QCOMPARE(shown, cards);
        // Clearing the box lists everybody again.
        form.searchEdit()->clear();
        // All five seeded persons again.
        QCOMPARE(form.grid()->model()->rowCount(), 5);
    }

    // The search, the focused person and the labels survive closing and reopening the window.
    void labelsAndReuse() {
        ScriptedDialogs dlg;
        Console c;
        QVERIFY(c.db.isReady());
        // "sirket" gets a label text from the settings. Departman has none and keeps its default.
        c.home.set(QStringLiteral("ayarlar"), QStringLiteral("sirket"), QStringLiteral("Firma"));
        c.home.set(QStringLiteral("ayarlar"), QStringLiteral("PlakaNo"),
                   QStringLiteral("Araç Plakası Numarası Uzun"));
        TDatalar& dm = c.connect();
        TPersonelForm form(dm);
        form.prepare(fullRights());
        // Labels are the text padded with four leading blanks.
        QCOMPARE(form.label(QStringLiteral("sirket_kod"))->text(), QStringLiteral("    Firma"));
        QCOMPARE(form.label(QStringLiteral("departman_kod"))->text(), QStringLiteral("    Departman"));
        // Twenty characters of the setting, then cut to 24 with the blanks.
        QCOMPARE(form.label(QStringLiteral("PlakaNo"))->text(), QStringLiteral("    Araç Plakası Numaras"));
        // The code button shows no text. Its accessible name carries the title of the window it
        // opens.
        QCOMPARE(form.codeButton(QStringLiteral("sirkettanim"))->text(), QString());
        QCOMPARE(form.codeButton(QStringLiteral("sirkettanim"))->accessibleName(),
                 QStringLiteral("Şirket Tanımları"));
        QTest::keyClicks(form.searchEdit(), QStringLiteral("0010"));
        // With the filter "0010", row 2 is 00103, MEHMET KAYA.
        form.grid()->setCurrentIndex(form.grid()->model()->index(2, 0));
        form.pages()->setCurrentIndex(TPersonelForm::OzelIzinPage);
        form.close();
        form.prepare(fullRights());
        // After closing and preparing again, the page is back on the info page, while the search
        // text and the focused person are kept.
        QCOMPARE(form.pages()->currentIndex(), int(TPersonelForm::BilgiPage));
        QCOMPARE(form.searchEdit()->text(), QStringLiteral("0010"));
        QCOMPARE(dm.PersonelTable.value(QStringLiteral("kartno")).toString(), QStringLiteral("00103"));
        QCOMPARE(form.edit(QStringLiteral("soyadi"))->text(), QStringLiteral("KAYA"));
        // The combos show code-table descriptions, not codes: sirket_kod 1 and grup_kod 2 of the
        // seed.
        QCOMPARE(form.combo(QStringLiteral("sirket_kod"))->currentText(), QStringLiteral("Veltrana A.Ş."));
        QCOMPARE(form.combo(QStringLiteral("grup_kod"))->currentText(), QStringLiteral("Personel"));
    }

    // The passage page shows the focused person's rows, fetched by personel_id; the special-permission
    // page likewise.
    void pagesFollowThePerson() {
        ScriptedDialogs dlg;
        Console c;
        QVERIFY(c.db.isReady());
        TDatalar& dm = c.connect();
        TPersonelForm form(dm);
        QAbstractItemModelTester tester(form.gecisGrid()->model());
        form.prepare(fullRights());
        // Records the statements run on the module's connection from here on, so the test can
        // check how the passage rows were fetched.
        SqlMonitor monitor(dm.baglanti, 50);
        QVERIFY(dm.PersonelTable.locate(QStringLiteral("id"), 2));
        QAbstractItemModel* g = form.gecisGrid()->model();
        // AYŞE has two seeded passages. Row 0 is the 17:30 exit, so the newest passage comes
        // first.
        QCOMPARE(g->rowCount(), 2);
        QStringList first;
        for (int col = 0; col < g->columnCount(); ++col)
            first << g->index(0, col).data().toString();
        // Each column is shown as text: the date as dd.MM.yyyy, the time as HH:mm, the permission
        // text, the device name, the direction, and the message text for the stored code.
        QCOMPARE(first, (QStringList{"05.01.2026", "17:30", "İzin verildi ", "Turnike Çıkış", "Çıkış",
                                     "Geçiş İzni Verildi"}));
        QCOMPARE(form.ozelIzinGrid()->model()->rowCount(), 1);
        QCOMPARE(form.ozelIzinGrid()->model()->index(0, 3).data().toString(), QStringLiteral("Ar-Ge Kapısı"));
        QCOMPARE(form.ozelIzinGrid()->model()->index(0, 1).data().toString(), QStringLiteral("19:00"));
        bool keyed = false;
        // None of the fetches may read the whole passage table. At least one must read it by a
        // personel_id parameter.
        for (const SqlMonitor::Entry& e : monitor.entries()) {
            QVERIFY2(!e.sql.contains(QLatin1String("from personel_giriscikis order")), qPrintable(e.sql));
            keyed =
                keyed || e.sql.contains(QLatin1String("from personel_giriscikis where personel_id=? order"));
        }
        QVERIFY(keyed);
        QVERIFY(dm.PersonelTable.locate(QStringLiteral("id"), 3));
        QCOMPARE(g->rowCount(), 1);
        // MEHMET's single passage has message 13, shown as its text.
        QCOMPARE(g->index(0, 5).data().toString(), QStringLiteral("Kartla Geçiş İzni Yok"));
        QCOMPARE(form.ozelIzinGrid()->model()->rowCount(), 0);
        // A new person has no rows (not the unknown cards' passages of personel_id 0).
        press(form.navigator(), DbNavigator::Insert);
        QCOMPARE(g->rowCount(), 0);
        press(form.navigator(), DbNavigator::Cancel);
    }

    // Passages recorded while the person stays focused (by the panels, by this console's devices) show
    // when the page opens and, while it is open, as soon as the live list has them: no ↻ needed.
    void passagePageShowsNewPassages() {
        ScriptedDialogs dlg;
        Console c;
        QVERIFY(c.db.isReady());
        TDatalar& dm = c.connect();
        TPersonelForm form(dm);
        form.prepare(fullRights());
        QVERIFY(dm.PersonelTable.locate(QStringLiteral("id"), 2));
        form.show();
        QAbstractItemModel* g = form.gecisGrid()->model();
        // Only the two seeded passages so far.
        QCOMPARE(g->rowCount(), 2);
        // Another program records a passage of hers.
        c.db.run(
            QStringLiteral("insert into personel_giriscikis (personel_id, tarih, saat, giris_izin, cihaz, "
                           "mesaj, giris_cikis) values (2, '2026-01-06', '08:00:00', 1, 1, 1, 1);"));
        form.pages()->setCurrentIndex(TPersonelForm::GecisPage);
        QCOMPARE(g->rowCount(), 3);
        QCOMPARE(g->index(0, 0).data().toString(), QStringLiteral("06.01.2026"));
        // Her card at the turnstile while the page is open.
        dm.gecis().setClock([] { return QDateTime(QDate(2026, 1, 7), QTime(8, 5)); });
        dm.gecis().gecis_kontrol(QStringLiteral("00102"), 1, 2, -1);
        // The engine's check writes a passage. While the page is open the grid grows from 3 to 4
        // rows by itself.
        QCOMPARE(g->rowCount(), 4);
        QCOMPARE(g->index(0, 0).data().toString(), QStringLiteral("07.01.2026"));
        QVERIFY(dlg.records().isEmpty());
    }

    // Esc on the window with a new person asks; Evet saves through the window's own checks, so a person
    // without a hiring date stays unsaved in the open window, and with it the window closes.
    void escapeAsksToSaveThePerson() {
        ScriptedDialogs dlg;
        Console c;
        QVERIFY(c.db.isReady());
        TDatalar& dm = c.connect();
        TPersonelForm form(dm);
        form.prepare(fullRights());
        form.show();
        press(form.navigator(), DbNavigator::Insert);
        QTest::keyClicks(form.edit(QStringLiteral("kartno")), QStringLiteral("00200"));
        // The Yes is queued before Esc for the "save changes?" question. The save then runs the
        // window's checks and stops at the missing hiring date.
        dlg.answer(Dialogs::Yes);
        QTest::keyClick(form.edit(QStringLiteral("kartno")), Qt::Key_Escape);
        QCOMPARE(dlg.messages(), (QStringList{QStringLiteral("Değişiklikler kaydedilsin mi?"),
                                              QStringLiteral("İşe giriş tarihi boş bırakılamaz")}));
        // The failed save leaves the window open and the record still in insert state.
        QVERIFY(form.isVisible());
        QVERIFY(dm.PersonelTable.state() == Dataset::State::Insert);

        // With a hiring date set, the second Esc plus Yes saves the record and closes the window:
        // the five seeded persons plus one.
        form.dateEdit(QStringLiteral("giristarihi"))->setDate(QDate(2026, 2, 1));
        dlg.answer(Dialogs::Yes);
        QTest::keyClick(form.edit(QStringLiteral("kartno")), Qt::Key_Escape);
        QVERIFY(!form.isVisible());
        QCOMPARE(c.db.count(QStringLiteral("personel_kartlari")), 6);
        QCOMPARE(dm.PersonelTable.value(QStringLiteral("kartno")).toString(), QStringLiteral("00200"));
    }

    // Each row grants the passage right (Mudahale) or the special-permission right (OzelIzin), or
    // neither, on top of the personnel right.
    void pageRights_data() {
        QTest::addColumn<bool>("mudahale");
        QTest::addColumn<bool>("ozel");
        QTest::newRow("none") << false << false;
        QTest::newRow("passages") << true << false;
        QTest::newRow("special permissions") << false << true;
    }
    void pageRights() {
        QFETCH(bool, mudahale);
        QFETCH(bool, ozel);
        ScriptedDialogs dlg;
        Console c;
        QVERIFY(c.db.isReady());
        TDatalar& dm = c.connect();
        TPersonelForm form(dm);
        QList<int> granted{Rights::PersonelKartlari};
        if (mudahale) granted << Rights::Mudahale;
        if (ozel) granted << Rights::OzelIzin;
        // Starts from no rights and adds the personnel right and the rights chosen by the row.
        LoginRecord login = loginWith({});
        for (int s : granted)
            login.rights[size_t(s)] = 1;
        form.prepare(login);
        QVERIFY(dm.PersonelTable.locate(QStringLiteral("id"), 2));
        const QModelIndex passage = form.gecisGrid()->model()->index(0, 0);
        // Column 7 of the special-permission grid is its count, the same column the
        // special-permission test writes adet to.
        const QModelIndex special = form.ozelIzinGrid()->model()->index(0, 7);
        // Visible either way; editable only with the right.
        QVERIFY(passage.isValid() && special.isValid());
        QCOMPARE(form.gecisNavigator()->isEnabled(), mudahale);
        QCOMPARE(bool(passage.flags() & Qt::ItemIsEditable), mudahale);
        QCOMPARE(form.ozelIzinNavigator()->isEnabled(), ozel);
        QCOMPARE(bool(special.flags() & Qt::ItemIsEditable), ozel);
        QCOMPARE(bool(form.ozelIzinGrid()->model()->index(0, 4).flags() & Qt::ItemIsUserCheckable), ozel);
        if (!mudahale) return;
        // A hand correction of the focused person's passage, and a new one linked to the person.
        QAbstractItemModel* g = form.gecisGrid()->model();
        // Row 0 is the 17:30 exit, id 11. It is changed to 17:45 and posted.
        QVERIFY(g->setData(g->index(0, 1), QTime(17, 45)));
        press(form.gecisNavigator(), DbNavigator::Post);
        press(form.gecisNavigator(), DbNavigator::Insert);
        // The new row is appended as row 2, after the two existing ones. Only the date and device
        // 3 are set.
        QVERIFY(g->setData(g->index(2, 0), QDate(2026, 1, 6)));
        QVERIFY(g->setData(g->index(2, 3), 3));
        press(form.gecisNavigator(), DbNavigator::Post);
        // The new row is stored with AYŞE's personel_id, which the link fills in. Its time stays
        // NULL because it was not set.
        QCOMPARE(
            rowsOf(c.db, QStringLiteral("select personel_id, tarih, saat, cihaz from personel_giriscikis "
                                        "where personel_id = 2 order by id")),
            (QStringList{"2|2026-01-05|08:01:00|1", "2|2026-01-05|17:45:00|2", "2|2026-01-06|NULL|3"}));
        QCOMPARE(dlg.records().size(), 0);
    }

    // Every row starts at 19:00 on device 3 unless stated. An empty message means the row saves.
    void specialPermissionChecks_data() {
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("adet");
        QTest::addColumn<QTime>("bitis");
        QTest::addColumn<QString>("message");
        QTest::newRow("ok") << 3 << 2 << QTime(23, 0) << QString();
        // An end of 18:00 comes before the 19:00 start.
        QTest::newRow("end before start")
            << 3 << 0 << QTime(18, 0) << "Bitiş saati başlangıç saatinden önce olamaz.";
        QTest::newRow("negative quota") << 3 << -1 << QTime(23, 0) << "Adet 0 ile 127 arasında olmalıdır.";
        // The column holds device numbers up to 127: 200 would be stored as 127, another door.
        QTest::newRow("device out of range") << 200 << 0 << QTime(23, 0)
                                             << "Özel izin en fazla 127 numaralı cihaza kadar verilebilir; "
                                                "200 numaralı cihaz için kaydedilemez.";
    }
    void specialPermissionChecks() {
        QFETCH(int, device);
        QFETCH(int, adet);
        QFETCH(QTime, bitis);
        QFETCH(QString, message);
        ScriptedDialogs dlg;
        Console c;
        QVERIFY(c.db.isReady());
        TDatalar& dm = c.connect();
        TPersonelForm form(dm);
        form.prepare(fullRights());
        // MEHMET has no special permission in the seed, so any saved row is the only one of his.
        QVERIFY(dm.PersonelTable.locate(QStringLiteral("id"), 3));
        press(form.ozelIzinNavigator(), DbNavigator::Insert);
        QAbstractItemModel* m = form.ozelIzinGrid()->model();
        QVERIFY(m->setData(m->index(0, 0), QDate(2026, 1, 7)));
        QVERIFY(m->setData(m->index(0, 1), QTime(19, 0)));
        QVERIFY(m->setData(m->index(0, 2), bitis));
        QVERIFY(m->setData(m->index(0, 3), device));
        QVERIFY(m->setData(m->index(0, 7), adet));
        press(form.ozelIzinNavigator(), DbNavigator::Post);
        QCOMPARE(dlg.messages(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(c.db.count(QStringLiteral("ozel_izinler"), QStringLiteral("personel_id = 3")),
                 message.isEmpty() ? 1 : 0);
        // kartyetki was not set and is stored as 1 with the new row.
        if (message.isEmpty())
            QCOMPARE(rowsOf(c.db, QStringLiteral(
                                      "select tarih, basla_saat, bitis_saat, cihaz, kartyetki, adet from "
                                      "ozel_izinler where personel_id = 3")),
                     QStringList{"2026-01-07|19:00:00|23:00:00|3|1|2"});
    }

    // Delete -> archive -> restore through the windows, then a purge.
    void deleteArchiveRestoreAndPurge() {
        ScriptedDialogs dlg;
        Console c;
        QVERIFY(c.db.isReady());
        TDatalar& dm = c.connect();
        // Snapshot of AYŞE's full row, used to check that the restore brings it back column for
        // column.
        const QString personRow = QStringLiteral("select * from personel_kartlari where id = 2");
        const QStringList person = rowsOf(c.db, personRow);
        TPersonelForm form(dm);
        form.prepare(fullRights());
        QVERIFY(dm.PersonelTable.locate(QStringLiteral("id"), 2));

        // No: nothing happens.
        dlg.answer(Dialogs::No);
        press(form.navigator(), DbNavigator::Delete);
        QCOMPARE(dlg.last().text, QStringLiteral("Bu personeli silmek istediğinizden emin misiniz? "));
        QCOMPARE(dlg.last().caption, QString());
        QCOMPARE(dlg.last().icon, Dialogs::Icon::Warning);
        QCOMPARE(c.db.count(QStringLiteral("personel_kartlari")), 5);

        dlg.answer(Dialogs::Yes);
        press(form.navigator(), DbNavigator::Delete);
        // Deleting AYŞE moves her two passages and her one special permission to the silinen_
        // tables, and the archive dataset gets one row.
        QCOMPARE(c.db.count(QStringLiteral("personel_kartlari")), 4);
        QCOMPARE(c.db.count(QStringLiteral("silinen_personel_giriscikis"), QStringLiteral("personel_id = 2")),
                 2);
        QCOMPARE(c.db.count(QStringLiteral("silinen_ozel_izinler"), QStringLiteral("personel_id = 2")), 1);
        QCOMPARE(form.grid()->model()->rowCount(), 4);
        QCOMPARE(dm.SilinenPersonelTable.rowCount(), 1);

        // The archive window: columns, then "Personeli Geri Al".
        dlg.answerDialog([&](QDialog* d) {
            auto* archive = qobject_cast<TSilinenPersonelForm*>(d);
            if (!archive) return int(QDialog::Rejected);
            QAbstractItemModel* m = archive->grid()->model();
            QStringList headers;
            for (int col = 0; col < m->columnCount(); ++col)
                headers << m->headerData(col, Qt::Horizontal).toString();
            if (headers != QStringList{"Kart No", "Kart No-2", "Adı", "Soyadı", "Hesap Grubu", "Şirket",
                                       "Departman", "Bölüm", "Ünvanı"})
                qWarning() << headers;
            if (m->index(0, 2).data().toString() != QStringLiteral("AYŞE")) return int(QDialog::Rejected);
            archive->geriAlButton()->click();
            return int(QDialog::Accepted);
        });
        form.silinenButton()->click();
        QCOMPARE(dlg.last().dialogName, QStringLiteral("SilinenPersonelForm"));
        // The recorded answer is "1", the value of QDialog::Accepted returned by the callback.
        QCOMPARE(dlg.last().answer, QStringLiteral("1"));
        QCOMPARE(rowsOf(c.db, personRow), person);
        QCOMPARE(c.db.count(QStringLiteral("personel_giriscikis"), QStringLiteral("personel_id = 2")), 2);
        QCOMPARE(c.db.count(QStringLiteral("ozel_izinler"), QStringLiteral("personel_id = 2")), 1);
        // The restore empties all three archive tables.
        for (const char* t :
             {"silinen_personel_kartlari", "silinen_personel_giriscikis", "silinen_ozel_izinler"})
            QCOMPARE(c.db.count(QLatin1String(t)), 0);
        QCOMPARE(form.grid()->model()->rowCount(), 5);

        // Delete again, restore with a double click is the same GeriAl; purge with the navigator's Delete.
        dlg.answer(Dialogs::Yes);
        QVERIFY(dm.PersonelTable.locate(QStringLiteral("id"), 2));
        press(form.navigator(), DbNavigator::Delete);
        // This time the archive window is built directly instead of opened from the personnel
        // window.
        TSilinenPersonelForm archive(dm);
        QCOMPARE(archive.geriAlItem()->text(), QStringLiteral("Personelin Kaydını Geri Al"));
        dlg.answer(Dialogs::No);
        // No keeps the archived person, and the warning text starts with the purge question.
        press(archive.navigator(), DbNavigator::Delete);
        QCOMPARE(c.db.count(QStringLiteral("silinen_personel_kartlari")), 1);
        QCOMPARE(dlg.last().caption, QStringLiteral("UYARI"));
        QVERIFY(dlg.last().text.startsWith(
            QStringLiteral("Bu personelin bilgilerini tamamen silmek üzeresiniz...")));
        dlg.answer(Dialogs::Yes);
        // Yes purges the person and the archived rows of the person from all three tables.
        press(archive.navigator(), DbNavigator::Delete);
        for (const char* t :
             {"silinen_personel_kartlari", "silinen_personel_giriscikis", "silinen_ozel_izinler"})
            QCOMPARE(c.db.count(QLatin1String(t)), 0);
        // Rows 12 (MEHMET) and 13 (personel_id 0) remain.
        QCOMPARE(c.db.count(QStringLiteral("personel_giriscikis")), 2); // the others' rows stay
        QCOMPARE(archive.grid()->model()->rowCount(), 0);
        // Restoring from an empty archive does nothing.
        archive.geriAlButton()->click();
        QCOMPARE(dlg.unanswered(), 0);
    }

    // The archive follows the operator's personnel scope like the personnel list: an operator limited to
    // department 1 sees, restores and purges only archived persons of department 1, even when another
    // person is focused some other way; an operator with full rights reaches them all.
    void archiveFollowsTheScope_data() {
        // Either an operator limited to department 1 or one with full rights.
        QTest::addColumn<bool>("restricted");
        QTest::newRow("department 1 only") << true;
        QTest::newRow("full rights") << false;
    }
    void archiveFollowsTheScope() {
        QFETCH(bool, restricted);
        ScriptedDialogs dlg;
        Console c;
        QVERIFY(c.db.isReady());
        // AYŞE (2) of department 1 and MEHMET (3) of department 2 are in the archive.
        QVERIFY(c.db.run(QStringLiteral(
            "update personel_kartlari set departman_kod = id - 1 where id in (2, 3);"
            "insert into silinen_personel_kartlari select * from personel_kartlari where id in (2, 3);"
            "insert into silinen_personel_giriscikis select * from personel_giriscikis where personel_id in "
            "(2, 3);"
            "delete from personel_giriscikis where personel_id in (2, 3);"
            "delete from personel_kartlari where id in (2, 3);")));
        if (restricted) {
            // Without full rights (yetki 0): the personnel right and the three
            // all-company/section/group rights are set, and departmanyetki names department 1.
            QVERIFY(
                c.db.admin()
                    .exec(
                        QStringLiteral("insert into users (kullanici, sifre, yetki, `%1`, `%2`, `%3`, `%4`, "
                                       "departmanyetki) values ('sinirli', '', 0, 1, 1, 1, 1, ?)")
                            .arg(Rights::column(Rights::PersonelKartlari), Rights::column(Rights::TumSirket),
                                 Rights::column(Rights::TumBolum), Rights::column(Rights::TumGrup)),
                        {QStringLiteral("\"1\"")})
                    .ok);
        } else {
            QVERIFY(c.db.run(
                QStringLiteral("insert into users (kullanici, sifre, yetki) values ('tam', '', 1);")));
        }
        // The saved user name, the remembered empty password and OtoLogin let firstShow log in
        // without a prompt.
        c.home.set(QStringLiteral("kullanicilar"), QStringLiteral("kullaniciadi"),
                   restricted ? QStringLiteral("sinirli") : QStringLiteral("tam"));
        c.home.set(QStringLiteral("kullanicilar"), QStringLiteral("parolahatirla"), QStringLiteral("1"));
        c.home.set(QStringLiteral("kullanicilar"), QStringLiteral("parola"), QString());
        c.home.set(QStringLiteral("Kullanicilar"), QStringLiteral("OtoLogin"), QStringLiteral("1"));
        AnaForm ana;
        auto* datalar = new TDatalar(ana.settings());
        ana.setData(bindDatalar(datalar));
        registerPersonnelWindows(ana, *datalar);
        ana.setDeviceFamily(std::make_unique<PlaceholderFamily>(ana.deviceModel()));
        ana.firstShow();
        QVERIFY(ana.loggedIn());
        // Login may have produced dialog records; clearing them keeps the later counts to this
        // test.
        dlg.clear();

        const QString archived = QStringLiteral("silinen_personel_kartlari");
        QStringList shown;
        QStringList refusals;
        // The two callbacks answer the windows in the order they open: the personnel window opens
        // the archive, and the archive callback collects the names shown in column 2.
        dlg.answerDialog([&](QDialog* d) {
            auto* form = qobject_cast<TPersonelForm*>(d);
            if (!form) return int(QDialog::Rejected);
            form->silinenButton()->click();
            return int(QDialog::Accepted);
        });
        dlg.answerDialog([&](QDialog* d) {
            auto* archive = qobject_cast<TSilinenPersonelForm*>(d);
            if (!archive) return int(QDialog::Rejected);
            QAbstractItemModel* m = archive->grid()->model();
            for (int row = 0; row < m->rowCount(); ++row)
                shown << m->index(row, 2).data().toString();
            // Restore the last one shown through the window.
            archive->grid()->setCurrentIndex(m->index(m->rowCount() - 1, 0));
            archive->geriAlButton()->click();
            if (!restricted) return int(QDialog::Accepted);
            // MEHMET focused some other way (an archive list without the scope): both refused, nothing asked.
            Dataset& ds = datalar->SilinenPersonelTable;
            // Re-reads the archive with no scope filter, so MEHMET can be focused although the
            // restricted list hid him.
            ds.setSql(QStringLiteral("select * from silinen_personel_kartlari order by kartno"));
            ds.open();
            if (!ds.locate(QStringLiteral("id"), 3)) return int(QDialog::Rejected);
            // Only the dialogs added after this point are collected as refusals.
            const qsizetype before = dlg.records().size();
            archive->geriAlButton()->click();
            archive->navigator()->button(DbNavigator::Delete)->click();
            for (qsizetype i = before; i < dlg.records().size(); ++i)
                refusals << dlg.records()[i].caption + QLatin1Char('|') + dlg.records()[i].text;
            return int(QDialog::Accepted);
        });
        ana.command(QStringLiteral("personel_kartlari"))->trigger();
        // Both queued callbacks must have been used.
        QCOMPARE(dlg.pendingAnswers(), 0);
        QCOMPARE(shown, restricted ? QStringList{QStringLiteral("AYŞE")}
                                   : (QStringList{QStringLiteral("AYŞE"), QStringLiteral("MEHMET")}));
        // The one restored: AYŞE for the restricted operator, MEHMET (last in card order) for full rights.
        QCOMPARE(rowsOf(c.db, QStringLiteral("select id from ") + archived + QStringLiteral(" order by id")),
                 QStringList{restricted ? QStringLiteral("3") : QStringLiteral("2")});
        QCOMPARE(c.db.count(QStringLiteral("personel_kartlari"), QStringLiteral("id in (2, 3)")), 1);
        if (restricted) {
            // Both actions on MEHMET are refused with a warning. His one archived passage, id 12,
            // stays in the archive.
            QCOMPARE(refusals,
                     (QStringList{"UYARI|Bu personel yetki alanınızın dışında; kaydı geri alınamaz.",
                                  "UYARI|Bu personel yetki alanınızın dışında; kaydı silinemez."}));
            QCOMPARE(
                c.db.count(QStringLiteral("silinen_personel_giriscikis"), QStringLiteral("personel_id = 3")),
                1);
        }
        QCOMPARE(dlg.unanswered(), 0);
    }

    void pictures() {
        ScriptedDialogs dlg;
        Console c;
        QVERIFY(c.db.isReady());
        TDatalar& dm = c.connect();
        TPersonelForm form(dm);
        form.prepare(fullRights());
        form.show();
        QVERIFY(dm.PersonelTable.locate(QStringLiteral("id"), 2));
        QCOMPARE(form.pictureBox()->text(), QStringLiteral("Resim yok!"));
        // The write helper ignores a failed open. The missing file "yok.jpg" is made with filePath
        // alone and never written.
        QTemporaryDir dir;
        auto write = [&](const QString& name, const QByteArray& bytes) {
            QFile f(dir.filePath(name));
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            return f.fileName();
        };
        const QByteArray photo = jpegBytes(120, 130);
        dlg.answerFile(write(QStringLiteral("foto.jpg"), photo));
        form.findChild<QPushButton*>(QStringLiteral("resimyukle"))->click();
        // The file dialog was asked with this filter.
        QCOMPARE(dlg.last().filter, QStringLiteral("Jpeg Resim Dosyaları (*.jpg;*.jpeg)|*.jpg;*.jpeg"));
        press(form.navigator(), DbNavigator::Post);
        // The stored bytes equal the file's bytes.
        QCOMPARE(c.db.scalar(QStringLiteral("select personelresmi from personel_kartlari where id = 2"))
                     .toByteArray(),
                 photo);
        QVERIFY(!form.pictureBox()->pixmap().isNull());

        // Refused: not a JPEG (whatever its name), unreadable, too big for the column. The stored photo
        // stays.
        QImage png(10, 10, QImage::Format_RGB32);
        png.fill(Qt::red);
        const QString pngPath = dir.filePath(QStringLiteral("resim.jpg"));
        png.save(pngPath, "PNG");
        const QByteArray big = jpegBytes(400, 400, true);
        QVERIFY(big.size() > 65535);
        const QStringList refused{
            pngPath, write(QStringLiteral("bozuk.jpg"), QByteArray("\xFF\xD8\xFF\xE0 broken", 12)),
            dir.filePath(QStringLiteral("yok.jpg")), write(QStringLiteral("buyuk.jpg"), big)};
        for (const QString& path : refused) {
            dlg.answerFile(path);
            form.loadPicture();
            QCOMPARE(dlg.last().caption, QStringLiteral("UYARI"));
            QVERIFY(!dm.PersonelTable.isEditing());
        }
        QCOMPARE(c.db.scalar(QStringLiteral("select personelresmi from personel_kartlari where id = 2"))
                     .toByteArray(),
                 photo);

        // Removing the photo and posting stores NULL, and the box falls back to its text.
        form.findChild<QPushButton*>(QStringLiteral("resimsil"))->click();
        press(form.navigator(), DbNavigator::Post);
        QVERIFY(
            c.db.scalar(QStringLiteral("select personelresmi from personel_kartlari where id = 2")).isNull());
        QCOMPARE(form.pictureBox()->text(), QStringLiteral("Resim yok!"));
    }

    // The personnel rows come without photos: the window reads the focused person's photo by id, and a
    // post writes it only when the operator loaded or removed one.
    void photoOfTheFocusedPerson() {
        ScriptedDialogs dlg;
        Console c;
        QVERIFY(c.db.isReady());
        const QByteArray stored = jpegBytes(120, 130);
        const QByteArray loaded = jpegBytes(60, 65);
        auto photoOf = [&](int id) {
            return c.db
                .scalar(QStringLiteral("select personelresmi from personel_kartlari where id = %1").arg(id))
                .toByteArray();
        };
        // The same bytes go to persons 2 and 4. This later shows that a post writes only the
        // focused person's photo.
        QVERIFY(c.db.admin()
                    .exec(QStringLiteral("update personel_kartlari set personelresmi=? where id in (2, 4)"),
                          {stored})
                    .ok);
        TDatalar& dm = c.connect();
        AuditTrail::of(dm.baglanti)->setOperator(QStringLiteral("admin"));
        SqlMonitor monitor(dm.baglanti, 50);
        // Refreshing both lists while the monitor runs captures their select statements. Neither
        // may read the photo column.
        dm.PersonelTable.refresh();
        dm.SilinenPersonelTable.refresh();
        QStringList lists;
        for (const SqlMonitor::Entry& e : monitor.entries())
            if (e.sql.contains(QLatin1String("personel_kartlari order by kartno"))) lists << e.sql;
        QCOMPARE(lists.size(), 2);
        for (const QString& sql : std::as_const(lists))
            QVERIFY2(!sql.contains(QLatin1String("personelresmi")), qPrintable(sql));

        TPersonelForm form(dm);
        form.prepare(fullRights());
        QVERIFY(dm.PersonelTable.locate(QStringLiteral("id"), 2));
        // Prepared but not shown, the window has read no photo yet. It reads one after show().
        QVERIFY(form.pictureBox()->pixmap().isNull()); // a hidden window reads no photo
        form.show();
        QCOMPARE(form.pictureBox()->pixmap().size(), QSize(120, 130));
        // KAYA has no photo, so the box shows its text and holds no pixmap.
        QVERIFY(dm.PersonelTable.locate(QStringLiteral("id"), 3));
        QCOMPARE(form.pictureBox()->text(), QStringLiteral("Resim yok!"));
        QVERIFY(form.pictureBox()->pixmap().isNull());

        // A name edited on a person with a photo: the photo stays as stored.
        QVERIFY(dm.PersonelTable.locate(QStringLiteral("id"), 2));
        QCOMPARE(form.pictureBox()->pixmap().size(), QSize(120, 130));
        // Appends N to the first name, making "AYŞEN". The photo is not loaded, so the post must
        // leave its bytes alone.
        type(form.edit(QStringLiteral("adi")), QStringLiteral("N"));
        press(form.navigator(), DbNavigator::Post);
        QCOMPARE(c.db.scalar(QStringLiteral("select adi from personel_kartlari where id = 2")).toString(),
                 QStringLiteral("AYŞEN"));
        QCOMPARE(photoOf(2), stored);
        QCOMPARE(form.pictureBox()->pixmap().size(), QSize(120, 130));

        // A new photo loaded, then cancelled: the old one stays and is shown again; loaded and posted:
        // stored, in the history as changed without its bytes.
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("yeni.jpg")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(loaded);
        file.close();
        dlg.answerFile(file.fileName());
        form.loadPicture();
        QCOMPARE(form.pictureBox()->pixmap().size(), QSize(60, 65));
        // Cancel throws away the photo that was loaded but not posted. The box shows the stored
        // 120×130 photo again.
        press(form.navigator(), DbNavigator::Cancel);
        QCOMPARE(photoOf(2), stored);
        QCOMPARE(form.pictureBox()->pixmap().size(), QSize(120, 130));
        dlg.answerFile(file.fileName());
        form.loadPicture();
        press(form.navigator(), DbNavigator::Post);
        QCOMPARE(photoOf(2), loaded);
        // Person 4 keeps the old bytes, so the write reached id 2 only.
        QCOMPARE(photoOf(4), stored);
        QCOMPARE(form.pictureBox()->pixmap().size(), QSize(60, 65));
        QCOMPARE(dlg.unanswered(), 0);
        // Two history entries in order: the name change with old and new values, then the photo
        // marked as changed without its bytes.
        QCOMPARE(rowsOf(c.db, QStringLiteral("select degisiklikler from islem_gecmisi where kayit_id = 2 and "
                                             "islem = 'Değişiklik' order by id")),
                 (QStringList{QStringLiteral(R"({"adi":{"eski":"AYŞE","yeni":"AYŞEN"}})"),
                              QStringLiteral(R"({"personelresmi":{"degisti":true}})")}));

        // A person archived and restored keeps the photo.
        dlg.answer(Dialogs::Yes);
        // The archived row carries the photo posted last.
        press(form.navigator(), DbNavigator::Delete);
        QCOMPARE(
            c.db.scalar(QStringLiteral("select personelresmi from silinen_personel_kartlari where id = 2"))
                .toByteArray(),
            loaded);
        // GeriAl is called on the data module directly, without the archive window. AYŞE is the
        // only archived person, and her photo comes back with her.
        dm.GeriAl();
        QCOMPARE(photoOf(2), loaded);
        QVERIFY(dm.PersonelTable.locate(QStringLiteral("id"), 2));
        QCOMPARE(form.pictureBox()->pixmap().size(), QSize(60, 65));
    }

    // The main window's commands open the windows, each guarded by its right.
    void commands_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::newRow("personnel") << "personel_kartlari" << int(Rights::PersonelKartlari) << "PersonelForm"
                                   << "Personel İşlemleri";
        QTest::newRow("group permissions")
            << "grupgecisayarlari" << int(Rights::GrupGecisYetki) << "GecisYetkiForm"
            << "Grup Geçiş Yetkileri";
        QTest::newRow("companies") << "sirkettanim" << int(Rights::SirketTanim) << "BolumForm"
                                   << "Şirket Tanımları";
        QTest::newRow("departments") << "departmantanim" << int(Rights::DepartmanTanim) << "BolumForm"
                                     << "Departman Tanımları";
        QTest::newRow("sections") << "bolumtanim" << int(Rights::BolumTanim) << "BolumForm"
                                  << "Bölüm Tanımları";
    }
    void commands() {
        QFETCH(QString, command);
        QFETCH(int, slot);
        QFETCH(QString, window);
        QFETCH(QString, caption);
        ScriptedDialogs dlg;
        // Only the admin user; the loop adds its own users.
        Console c(false);
        QVERIFY(c.db.isReady());
        // Two passes: "izinli" holds the slot's right and "izinsiz" does not. Each pass logs in
        // through a fresh main window.
        for (const auto& [user, right] : {std::pair{"izinli", 1}, std::pair{"izinsiz", 0}}) {
            QVERIFY(c.db.admin()
                        .exec(QStringLiteral(
                                  "insert into users (kullanici, sifre, yetki, `%1`) values (?, '', 0, ?)")
                                  .arg(Rights::column(slot)),
                              {QString::fromLatin1(user), right})
                        .ok);
            c.home.set(QStringLiteral("kullanicilar"), QStringLiteral("kullaniciadi"),
                       QString::fromLatin1(user));
            c.home.set(QStringLiteral("kullanicilar"), QStringLiteral("parolahatirla"), QStringLiteral("1"));
            c.home.set(QStringLiteral("kullanicilar"), QStringLiteral("parola"), QString());
            c.home.set(QStringLiteral("Kullanicilar"), QStringLiteral("OtoLogin"), QStringLiteral("1"));
            AnaForm ana;
            auto* datalar = new TDatalar(ana.settings());
            ana.setData(bindDatalar(datalar));
            PersonnelWindows* windows = registerPersonnelWindows(ana, *datalar);
            ana.setDeviceFamily(std::make_unique<PlaceholderFamily>(ana.deviceModel()));
            ana.firstShow();
            QVERIFY(ana.loggedIn());
            dlg.clear();
            QString seen, title;
            // Records which window opened and its title, then rejects it so the test goes on.
            dlg.answerDialog([&](QDialog* d) {
                seen = d->objectName();
                title = d->windowTitle();
                return int(QDialog::Rejected);
            });
            ana.command(command)->trigger();
            if (right) {
                QCOMPARE(seen, window);
                QCOMPARE(title, caption);
                // The shared BolumForm must be pointed at the table of the command that opened it.
                if (window == QLatin1String("BolumForm")) {
                    Dataset* expected = command == QLatin1String("sirkettanim") ? &datalar->sirkettable
                                        : command == QLatin1String("departmantanim")
                                            ? &datalar->departmantable
                                            : &datalar->bolumtable;
                    QCOMPARE(windows->bolumForm()->source(), expected);
                }
            } else {
                // Without the right the command shows the refusal text and opens no window. The
                // unused callback is discarded before the log is cleared.
                QCOMPARE(dlg.messages(), QStringList{QStringLiteral("Bu menüye giriş yetkiniz yok.")});
                QVERIFY(seen.isEmpty());
                (void)dlg.pendingAnswers();
                dlg.clear();
            }
            // The personnel window's code buttons run the same guarded commands.
            if (command == QLatin1String("sirkettanim")) {
                dlg.clear();
                seen.clear();
                dlg.answerDialog([&](QDialog* d) {
                    seen = d->objectName();
                    return int(QDialog::Rejected);
                });
                windows->personelForm()->codeButton(QStringLiteral("sirkettanim"))->click();
                QCOMPARE(seen, right ? QStringLiteral("BolumForm") : QString());
                dlg.clear();
            }
            // Removes the pass's user, so the next pass's fresh login finds only admin and its own
            // user.
            QVERIFY(c.db.run(QStringLiteral("delete from users where kullanici <> 'admin';")));
        }
    }

    // "PDKS Eşitle" runs the main window's synchronisation command, as the code buttons run theirs.
    void pdksButtonRunsSynchronisationCommand() {
        ScriptedDialogs dlg;
        Console c;
        QVERIFY(c.db.isReady());
        TDatalar& dm = c.connect();
        TPersonelForm form(dm);
        // The button does not run the command itself. It emits codeCommand once with the command's
        // name for the main window to handle.
        QSignalSpy commands(&form, &TPersonelForm::codeCommand);
        form.pdksButton()->click();
        QCOMPARE(commands.count(), 1);
        QCOMPARE(commands.at(0).at(0).toString(), QStringLiteral("personel_esitle"));
        QVERIFY(dlg.messages().isEmpty());
    }

    void idList() {
        // Each id is quoted and the list is wrapped in parentheses. An empty set gives ("") rather
        // than (), so an IN list built from it is never empty.
        QCOMPARE(PermissionMatrix::idList({}), QStringLiteral("(\"\")"));
        QCOMPARE(PermissionMatrix::idList({3, 7, 12}), QStringLiteral("(\"3\",\"7\",\"12\")"));
    }
};

// Creates the application and runs each private slot in declaration order. A slot with a matching
// _data slot runs once per data row.
QTEST_MAIN(TstPersonnel)
#include "tst_personnel.moc"
