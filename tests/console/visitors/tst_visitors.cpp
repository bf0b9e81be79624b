// Visits, their cards and door permissions, the visitor desk and the movement lists, through the real
// windows and data module against the private server.
#include "../shell/ShellFixture.h"
#include "TcpProxy.h"
#include "TestSupport.h"
#include "console/data/Datalar.h"
#include "console/reportengine/VisitorReports.h"
#include "console/reports/ReportModel.h"
#include "console/visitors/KartForm.h"
#include "console/visitors/KartSecForm.h"
#include "console/visitors/VisitRegistration.h"
#include "console/visitors/VisitorWindows.h"
#include "console/visitors/ZGirisCikisForm.h"
#include "console/visitors/ZiyaretAnaForm.h"
#include "console/visitors/ZiyaretForm.h"
#include "console/visitors/ZiyaretRaporForm.h"
#include "console/visitors/ZiyaretciSecForm.h"
#include "core/decision/GecisKontrol.h"
#include "platform/db/AuditTrail.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/DbNavigator.h"
#include "platform/ui/Dialogs.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace {
// The ids of a dataset's rows, ascending.
QList<int> idsOf(const Dataset& rows) {
    // Collects the "id" column of every row in the dataset's current order. The sort afterwards
    // lets tests compare against ascending lists such as {1, 4}, whatever order the filters or the
    // server leave the rows in.
    QList<int> ids;
    for (int r = 0; r < rows.rowCount(); ++r)
        ids << rows.value(r, QStringLiteral("id")).toInt();
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Parses the "yyyy-MM-dd HH:mm:ss" form the tests use throughout, for example at("2026-03-10
// 10:37:52"). A text of any other shape, such as "10:37", gives an invalid QDateTime.
QDateTime at(const QString& stamp) {
    return QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A console data module on a fresh database with a small site: three devices (two offered for visits),
// one door group, two persons, the cards 1001, 1002, 2001 and the visitor windows.
struct Site {
    // Declared first because `home` is built from `db.params()`, and members are initialised in
    // declaration order.
    TestDatabase db{QStringLiteral("visit")};
    TestHome home{db.params()};
    AccessSettings settings;
    // The data module, the owner of the windows and the registration are owned here. The
    // destructor resets them in an order of its own, not the reverse of declaration.
    std::unique_ptr<TDatalar> dm;
    std::unique_ptr<QWidget> owner;
    std::unique_ptr<VisitRegistration> registration;
    // These windows are children of `owner`, so Qt deletes them when `owner` is reset. The raw
    // pointers are only views onto them.
    KartSecForm* kartSec = nullptr;
    ZiyaretciSecForm* ziyaretciSec = nullptr;
    ZiyaretForm* form = nullptr;
    // This is the single time source for the tests. The constructor hands lambdas reading this
    // member to both the passage engine and the registration, so a test moves time by assigning
    // `clock`.
    QDateTime clock = at(QStringLiteral("2026-03-10 10:37:52"));

    // sample: the demo's sample site of today instead of the small one.
    explicit Site(bool sample = false) {
        // When the database cannot be prepared, construction stops here and leaves `dm` and the
        // windows null. Every test therefore checks `db.isReady()` before it touches anything
        // else.
        if (!db.isReady()) return;
        if (sample) {
            QFile f(sourceDir() + QStringLiteral("/scripts/demo-site.sql"));
            // A missing script only warns. `readAll` on an unopened file yields nothing, so the
            // batch then holds the admin user alone.
            if (!f.open(QIODevice::ReadOnly)) qWarning() << "no sample site";
            // The sample site is dated today at 09:41, and that date replaces each "@DEMO_DATE@"
            // in the script as ISO text, for example 2026-03-10.
            clock = QDateTime(QDate::currentDate(), QTime(9, 41, 0));
            db.run(QStringLiteral("insert into users (kullanici, sifre, yetki) values ('admin', 'x', 1);") +
                   QString::fromUtf8(f.readAll())
                       .replace(QStringLiteral("@DEMO_DATE@"), clock.date().toString(Qt::ISODate)));
        } else
            db.run(QStringLiteral(
                "insert into users (kullanici, sifre, yetki) values ('admin', 'x', 1);"
                "insert into kapi_gruplari (id, kapi_adi) values (1, 'Ana Giriş');"
                "insert into cihazlar (cihazno, cihazadi, giris_cikis, kapi_grubu, ziyarete_acik) values"
                " (1, 'Turnike 1', 1, 1, 1), (2, 'Arka Kapı', 1, 0, 1), (3, 'Sunucu Odası', 1, 0, 0);"
                "insert into kodlar_sirket (id, aciklama) values (1, 'Merkez'), (2, 'Şube');"
                "insert into personel_kartlari (id, kartno, adi, soyadi, sirket_kod) values"
                " (1, '00001', 'ALİ', 'VELİ', 1), (2, '00002', 'AYŞE', 'ÇELİK', 2);"
                "insert into kartlar (id, kartno, durum, ziyaretno) values"
                " (1, '1001', 0, 0), (2, '1002', 0, 0), (3, '2001', 0, 0);"));
        // The settings are loaded before the data module is built from them.
        settings = AccessSettings::loadDefault();
        dm = std::make_unique<TDatalar>(settings);
        // A failed connection only warns here. The tests then fail at their first query rather
        // than in the constructor.
        if (!dm->baglantikur()) qWarning() << "baglantikur failed";
        // The passage engine reads the time from `clock`, so a swipe's outcome depends on the time
        // `swipe()` sets.
        dm->gecis().setClock([this] { return clock; });
        // VisitSources gathers pointers into the data module's datasets and connection. They stay
        // valid only while `dm` lives, which is why the destructor drops `registration` before
        // `dm`.
        VisitSources s;
        s.db = &dm->baglanti;
        s.ziyarettable = &dm->ziyarettable;
        s.ziyaretcitable = &dm->ziyaretcitable;
        s.kartlartable = &dm->kartlartable;
        s.cihaztable = &dm->cihaztable;
        s.kapigruptable = &dm->kapigruptable;
        s.z_giriscikistable = &dm->z_giriscikistable;
        s.sirkettable = &dm->sirkettable;
        s.departmantable = &dm->departmantable;
        registration = std::make_unique<VisitRegistration>(s);
        // It shares the same clock as the engine, so visit starts, checkouts and swipes agree on
        // the time.
        registration->setClock([this] { return clock; });
        owner = std::make_unique<QWidget>();
        // The card picker works on the data module's card dataset itself. This is why one test
        // checks that the dataset is unfiltered again after the picker closes.
        kartSec = new KartSecForm(s.kartlartable, owner.get());
        ziyaretciSec = new ZiyaretciSecForm(*registration, owner.get());
        // The visit window receives both pickers. "Kart Seç" and "ziyaretcisecbuton" open them as
        // dialogs, and ScriptedDialogs answers those dialogs.
        form = new ZiyaretForm(
            *registration, {kartSec, ziyaretciSec}, [] { return QString(); }, owner.get());
    }
    ~Site() {
        // The windows go first because they hold references to `registration`, which in turn
        // points into `dm`. The default reverse order would destroy `registration` while the
        // windows still exist.
        owner.reset();
        registration.reset();
        dm.reset();
    }

    // Looks the control up by object name among all descendants. A missing name logs a warning
    // that names it and returns null.
    template <class T> T* in(QWidget* w, const char* name) {
        T* c = w->findChild<T*>(QLatin1String(name));
        if (!c) qWarning() << "no control" << name;
        return c;
    }
    QVariant scalar(const QString& sql) { return db.scalar(sql); }
    // Renders the card row as "durum,ziyaretno". A card bound to visit 7 gives "1,7", a free card
    // gives "0,0", and a kartno with no row gives "none". It reads through the admin connection,
    // so it sees what the server holds.
    QString card(const QString& kartno) {
        const SqlResult r =
            db.admin().exec(QStringLiteral("select durum, ziyaretno from kartlar where kartno=?"), {kartno});
        return r.isEmpty() ? QStringLiteral("none")
                           : QStringLiteral("%1,%2")
                                 .arg(r.value(0, QStringLiteral("durum")).toInt())
                                 .arg(r.value(0, QStringLiteral("ziyaretno")).toInt());
    }
    // Renders the visit as "cikis_durum,kartiade,open|ended". The last part is "open" while
    // tarih_bitis is null. A checked-out visit whose card came back reads "1,1,ended", and a
    // missing visit reads "none".
    QString visit(int id) {
        const SqlResult r = db.admin().exec(
            QStringLiteral(
                "select cikis_durum, kartiade, tarih_bitis is null as open from ziyaretci_kartlari "
                "where id=?"),
            {id});
        return r.isEmpty() ? QStringLiteral("none")
                           : QStringLiteral("%1,%2,%3")
                                 .arg(r.value(0, QStringLiteral("cikis_durum")).toInt())
                                 .arg(r.value(0, QStringLiteral("kartiade")).toInt())
                                 .arg(r.value(0, QStringLiteral("open")).toInt() ? QStringLiteral("open")
                                                                                 : QStringLiteral("ended"));
    }

    // Opens the visit window for a new visit, types the visitor and picks the card through the picker.
    void newVisit(const QString& name, const QString& kimlik, const QString& kart) {
        // The mode is set before `hazirla()`, so the window prepares an insert and not the focused
        // visit.
        registration->mode = VisitRegistration::NewVisit;
        form->hazirla();
        typeVisitor(name, kimlik);
        if (!kart.isEmpty()) pickCard(kart);
    }
    void typeVisitor(const QString& name, const QString& kimlik, const QString& firma = {}) {
        // `setText` alone does not emit `textEdited`, so the lambda emits it by hand. The window
        // then reacts as it would to typing.
        auto type = [this](const char* box, const QString& text) {
            // As typed (QTest cannot type Turkish letters).
            auto* e = in<QLineEdit>(form, box);
            e->setText(text);
            emit e->textEdited(text);
        };
        type("adisoyadi", name);
        type("kimlikno", kimlik);
        // The company box is touched only when a value is given. Otherwise whatever the window put
        // there stays.
        if (!firma.isEmpty()) type("firma", firma);
    }
    // "Kart Seç", then the picker: searches the card number and presses "Seç".
    void pickCard(const QString& kart) {
        // The answer is registered before the click that opens the picker. Once "Seç" has been
        // pressed inside the picker, the callback returns the dialog's own result.
        ScriptedDialogs dlg;
        dlg.answerDialog([this, kart](QDialog* d) {
            auto* picker = qobject_cast<KartSecForm*>(d);
            QTest::keyClicks(picker->aramaEdit(), kart);
            picker->findChild<QPushButton*>(QStringLiteral("secbuton"))->click();
            return d->result();
        });
        in<QPushButton>(form, "kartsecbuton")->click();
    }
    // Success is judged from the dataset: a refused or failed save leaves it in edit or insert
    // state, and a stored one does not.
    bool post() {
        in<QToolButton>(form, "navPost")->click();
        return !dm->ziyarettable.isEditing();
    }
    // Reads the id of the visit dataset's focused row. After a successful insert this is the new
    // visit's id.
    int currentId() { return dm->ziyarettable.value(QStringLiteral("id")).toInt(); }
    // Allows the door of a device for the visit with a window.
    void allow(int cihazno, const QString& from, const QString& to) {
        // The model's rows follow `registration->doors` index for index, so the loop matches rows
        // by cihazno. A device that is not listed, such as device 3, changes nothing.
        DoorPermissionModel* m = form->kapiModel();
        for (int r = 0; r < m->rowCount(); ++r)
            if (registration->doors.at(r).cihazno == cihazno) {
                // Ticks the permission and sets the window. "09:00" and "17:00" become QTime(9,0)
                // and QTime(17,0) in Basla and Bitis.
                m->setData(m->index(r, DoorPermissionModel::Izin), Qt::Checked, Qt::CheckStateRole);
                m->setData(m->index(r, DoorPermissionModel::Basla),
                           QTime::fromString(from, QStringLiteral("HH:mm")));
                m->setData(m->index(r, DoorPermissionModel::Bitis),
                           QTime::fromString(to, QStringLiteral("HH:mm")));
            }
    }
    // A saved visit of the given card, left open in the window.
    int savedVisit(const QString& name, const QString& kart) {
        // The identity number is fixed at "111". A failed save only warns, and the id of whatever
        // row is focused is still returned.
        newVisit(name, QStringLiteral("111"), kart);
        if (!post()) qWarning() << "save failed";
        return currentId();
    }
    // A saved, open visit whose card passes device 1 all day; the window is closed afterwards.
    int visitInside(const QString& name, const QString& kart) {
        // The window 00:00–23:59 covers every swipe time the tests use, so refusals of this card
        // come from the visit's state and not from its hours.
        newVisit(name, QStringLiteral("111"), kart);
        allow(1, QStringLiteral("00:00"), QStringLiteral("23:59"));
        if (!post()) qWarning() << "save failed";
        const int id = currentId();
        // Closed after reading the id, because the id is read from the dataset that the window
        // keeps focused.
        form->kapat();
        return id;
    }
    // One swipe at a device at a time of day; returns the outcome code.
    int swipe(const QString& kart, int cihazno, const QString& time) {
        // Every swipe falls on 2026-03-10. For example "12:30:00" sets the clock to 2026-03-10
        // 12:30:00 before the engine runs.
        clock = at(QStringLiteral("2026-03-10 ") + time);
        // Resetting before each call keeps an earlier swipe of the same card from affecting this
        // one through the repeat filter.
        dm->gecis().resetRepeatFilter();
        dm->gecis().gecis_kontrol(kart, cihazno, 2, -1);
        // The outcome of the call just made, read from the engine's last trace.
        return dm->gecis().lastTrace().outcome;
    }
};
} // namespace

class TstVisitors : public QObject {
    Q_OBJECT

private slots:
    // A new visit leaves the card untouched until it is saved. The save binds the card, stores one
    // door row per device offered for visits, and creates the visitor record. A second save
    // changes those door rows in place.
    void newVisitBindsCardAndInsertsDoorsOnce() {
        Site s;
        QVERIFY2(s.db.isReady(), qPrintable(s.db.error()));
        ScriptedDialogs dlg;
        s.newVisit(QStringLiteral("MEHMET DEMİR"), QStringLiteral("12345678901"), QStringLiteral("1001"));
        // Start cut to whole minutes; devices offered for visits only, none allowed yet.
        QCOMPARE(s.dm->ziyarettable.value(QStringLiteral("tarih_basla")).toDateTime(),
                 at(QStringLiteral("2026-03-10 10:37:00")));
        // There are two doors because only devices 1 and 2 are offered for visits. Device 3 has
        // ziyarete_acik=0.
        QCOMPARE(s.registration->doors.size(), 2);
        // An unsaved visit offers neither checkout nor the card-return box.
        QVERIFY(s.in<QPushButton>(s.form, "cikisyapbuton")->isHidden());
        QVERIFY(s.in<QCheckBox>(s.form, "kartiadebox")->isHidden());
        QCOMPARE(s.in<QLineEdit>(s.form, "kartno")->text(), QStringLiteral("1001"));
        QCOMPARE(s.card(QStringLiteral("1001")), QStringLiteral("0,0")); // changes only when saved
        QVERIFY(s.post());
        const int id = s.currentId();
        QVERIFY(id > 0);
        // The card now reads durum 1 and ziyaretno equal to the new visit's id, for example "1,1".
        QCOMPARE(s.card(QStringLiteral("1001")), QStringLiteral("1,%1").arg(id));
        // Both door rows exist with izin=0, since no door was allowed before the save.
        QCOMPARE(
            s.db.count(QStringLiteral("z_kapiyetkileri"), QStringLiteral("ziyaret_id=%1 and izin=0").arg(id)),
            2);
        // Exactly one visitor row holds the typed name and identity, with uyari=0.
        QCOMPARE(s.scalar(QStringLiteral("select count(*) from ziyaretci_bilgileri where "
                                         "adisoyadi='MEHMET DEMİR' and kimlikno='12345678901' and uyari=0"))
                     .toInt(),
                 1);
        // The join shows that the visit's ziyaretci_id points at that same visitor row.
        QCOMPARE(
            s.scalar(QStringLiteral("select z.adisoyadi from ziyaretci_kartlari k join ziyaretci_bilgileri z "
                                    "on z.id=k.ziyaretci_id where k.id=%1")
                         .arg(id))
                .toString(),
            QStringLiteral("MEHMET DEMİR"));
        // After the save the window shows the stored id in its visit number box.
        QCOMPARE(s.in<QLineEdit>(s.form, "ziyaretno")->text(), QString::number(id));
        // A second save of the same window updates the door rows instead of adding more.
        s.in<QPushButton>(s.form, "tumubuton")->click();
        QVERIFY(s.post());
        // Still two rows in total, now both with izin=1, so the second save rewrote the existing
        // rows rather than inserting more.
        QCOMPARE(s.db.count(QStringLiteral("z_kapiyetkileri"), QStringLiteral("ziyaret_id=%1").arg(id)), 2);
        QCOMPARE(
            s.db.count(QStringLiteral("z_kapiyetkileri"), QStringLiteral("ziyaret_id=%1 and izin=1").arg(id)),
            2);
        // None of these steps raised a message.
        QCOMPARE(dlg.messages(), QStringList());
    }

    // The states of a visit and its card, one transition after the other.
    void visitAndCardStates() {
        // Walks one visit through inside, checked out with the card returned, card kept, card
        // returned again, and reopened.
        Site s;
        QVERIFY2(s.db.isReady(), qPrintable(s.db.error()));
        ScriptedDialogs dlg;
        const int id = s.savedVisit(QStringLiteral("ZEYNEP KAYA"), QStringLiteral("1001"));
        const QString bound = QStringLiteral("1,%1").arg(id);
        QCOMPARE(s.visit(id), QStringLiteral("0,0,open")); // inside
        QCOMPARE(s.card(QStringLiteral("1001")), bound);

        // The checkout time is taken from this clock, and the check below expects tarih_bitis to
        // equal it exactly.
        s.clock = at(QStringLiteral("2026-03-10 12:05:00"));
        s.in<QPushButton>(s.form, "cikisyapbuton")->click(); // checked out, card returned
        QCOMPARE(s.visit(id), QStringLiteral("1,1,ended"));
        QCOMPARE(s.card(QStringLiteral("1001")), QStringLiteral("0,0"));
        QCOMPARE(s.scalar(QStringLiteral("select tarih_bitis from ziyaretci_kartlari where id=%1").arg(id))
                     .toDateTime(),
                 s.clock);
        // After checkout the checkout button hides and the return box shows.
        QVERIFY(s.in<QPushButton>(s.form, "cikisyapbuton")->isHidden());
        QVERIFY(!s.in<QCheckBox>(s.form, "kartiadebox")->isHidden());

        auto* iade = s.in<QCheckBox>(s.form, "kartiadebox");
        // The box starts ticked because checkout marks the card as returned.
        QVERIFY(iade->isChecked());
        iade->click(); // the visitor kept the card
        QCOMPARE(s.visit(id), QStringLiteral("1,0,ended"));
        // Unticking sets kartiade to 0 and binds the card to the visit again ("1,<id>").
        QCOMPARE(s.card(QStringLiteral("1001")), bound);
        QVERIFY(!iade->isChecked());
        iade->click(); // returned after all
        QCOMPARE(s.visit(id), QStringLiteral("1,1,ended"));
        QCOMPARE(s.card(QStringLiteral("1001")), QStringLiteral("0,0"));

        // Clearing the end date reopens the visit and binds the card again while it is free.
        s.form->kapat();
        // The mode and the focused row are set before `hazirla()`, so the window loads this closed
        // visit for editing.
        s.registration->mode = VisitRegistration::EditVisit;
        QVERIFY(s.dm->ziyarettable.locate(QStringLiteral("id"), id));
        s.form->hazirla();
        QVERIFY(!s.in<QPushButton>(s.form, "kartsecbuton")->isEnabled()); // closed visit
        auto* bitis = s.in<DateBox>(s.form, "bitistarih");
        // An invalid QDate is how the date box holds an empty end date.
        bitis->setDate(QDate());
        // Saving with no end date sets cikis_durum back to 0 and binds 1001 again, since no other
        // visit holds it.
        QVERIFY(s.post());
        QCOMPARE(s.visit(id), QStringLiteral("0,0,open"));
        QCOMPARE(s.card(QStringLiteral("1001")), bound);
        // A reopened visit offers checkout again.
        QVERIFY(!s.in<QPushButton>(s.form, "cikisyapbuton")->isHidden());
        QCOMPARE(dlg.messages(), QStringList());
    }

    // "  Kart İade Alındı" is white when ticked and red when not, the whole box with its caption, also under
    // the main window's style sheet (which overrides palettes).
    void cardReturnBoxShowsItsColour() {
        // The colours are measured on the rendered box, so the window is shown. The style sheet is
        // set on the owner so that it reaches the visit window as a child.
        Site s;
        QVERIFY2(s.db.isReady(), qPrintable(s.db.error()));
        ScriptedDialogs dlg;
        s.owner->setStyleSheet(QStringLiteral("QMainWindow#AnaForm { background: white; }"));
        const int id = s.savedVisit(QStringLiteral("ECE"), QStringLiteral("1001"));
        s.in<QPushButton>(s.form, "cikisyapbuton")->click();
        auto* box = s.in<QCheckBox>(s.form, "kartiadebox");
        // Shown and exposed so that the grab renders the box as laid out and styled on screen.
        s.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.form));
        // Share of the box's pixels that are red, and white.
        auto shares = [&] {
            const QImage img = box->grab().toImage();
            int red = 0, white = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const QColor c = img.pixelColor(x, y);
                    // A pixel counts as red when R>200 with G and B below 140, and as white when
                    // all three are above 245. For example (250,250,250) is white, and (220,60,60)
                    // is red.
                    red += c.red() > 200 && c.green() < 140 && c.blue() < 140;
                    white += c.red() > 245 && c.green() > 245 && c.blue() > 245;
                }
            // Shares of all pixels. On a 100×20 box, 1500 white pixels give white = 0.75.
            const double all = double(img.width() * img.height());
            return std::make_pair(red / all, white / all);
        };
        QVERIFY(box->isChecked());
        auto [red, white] = shares();
        // Ticked: under 5% red and over half white.
        QVERIFY2(red < 0.05 && white > 0.5,
                 qPrintable(QStringLiteral("red %1 white %2").arg(red).arg(white)));
        box->click(); // the visitor kept the card
        // The click went through to the data: the card is bound to the visit again.
        QCOMPARE(s.card(QStringLiteral("1001")), QStringLiteral("1,%1").arg(id));
        std::tie(red, white) = shares();
        // Unticked: more than half of the box is red.
        QVERIFY2(red > 0.5, qPrintable(QStringLiteral("red %1 white %2").arg(red).arg(white)));
        // Hidden before the swipe so that only the data decides the outcome checked next.
        s.form->hide();
        QCOMPARE(s.swipe(QStringLiteral("1001"), 1, QStringLiteral("13:00:00")), 15); // kept, visit closed
    }

    // Delete empties the end date of a checked-out visit (it stays empty on leaving the box); saving
    // reopens the visit and its card is admitted again.
    void deleteKeyEmptiesTheEndDate() {
        Site s;
        QVERIFY2(s.db.isReady(), qPrintable(s.db.error()));
        ScriptedDialogs dlg;
        // Created through visitInside, so device 1 admits the card all day and any later refusal
        // comes from the visit's state.
        const int id = s.visitInside(QStringLiteral("DENİZ"), QStringLiteral("1001"));
        s.clock = at(QStringLiteral("2026-03-10 12:00:00"));
        s.registration->mode = VisitRegistration::EditVisit;
        QVERIFY(s.dm->ziyarettable.locate(QStringLiteral("id"), id));
        s.form->hazirla();
        // Checks out at 12:00 and returns the card.
        s.in<QPushButton>(s.form, "cikisyapbuton")->click();
        QCOMPARE(s.visit(id), QStringLiteral("1,1,ended"));
        // 16 is the outcome the other tests mark as a card lent to no visit.
        QCOMPARE(s.swipe(QStringLiteral("1001"), 1, QStringLiteral("12:30:00")), 16);
        // Key events reach only the focus widget of an active window, so the window is shown and
        // activated first.
        s.form->show();
        s.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.form));
        auto* bitis = s.in<DateBox>(s.form, "bitistarih");
        QVERIFY(bitis->date().isValid());
        bitis->setFocus();
        QVERIFY(QApplication::focusWidget());
        // Delete is sent to whatever holds the focus inside the date box, which may be an inner
        // editor rather than the DateBox itself.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        s.in<QLineEdit>(s.form, "adisoyadi")->setFocus(); // leaving the box
        QVERIFY(!bitis->date().isValid());
        // Saving with the date now empty reopens the visit.
        QVERIFY(s.post());
        s.form->hide();
        QCOMPARE(s.visit(id), QStringLiteral("0,0,open"));
        QCOMPARE(s.card(QStringLiteral("1001")), QStringLiteral("1,%1").arg(id));
        // The same card is admitted at device 1 again, the outcome the other tests give a card at
        // its door within its window.
        QCOMPARE(s.swipe(QStringLiteral("1001"), 1, QStringLiteral("12:45:00")), 1);
        QCOMPARE(dlg.messages(), QStringList());
    }

    // Visit A borrows card 1001 and returns it, then visit B borrows the same card. Neither a
    // repeated checkout of A nor reopening A may move the card away from B.
    void reopenDoesNotTakeACardNowLentToAnother() {
        Site s;
        QVERIFY2(s.db.isReady(), qPrintable(s.db.error()));
        ScriptedDialogs dlg;
        const int first = s.savedVisit(QStringLiteral("A"), QStringLiteral("1001"));
        // Checking A out returns and frees 1001.
        s.in<QPushButton>(s.form, "cikisyapbuton")->click();
        s.form->kapat();
        // B is saved with the now free 1001.
        const int second = s.savedVisit(QStringLiteral("B"), QStringLiteral("1001"));
        s.form->kapat();
        QVERIFY(s.dm->ziyarettable.locate(QStringLiteral("id"), first));
        // Checkout of the first visit again must not free the card of the second.
        s.registration->checkout();
        QCOMPARE(s.card(QStringLiteral("1001")), QStringLiteral("1,%1").arg(second));
        s.registration->mode = VisitRegistration::EditVisit;
        s.form->hazirla();
        auto* bitis = s.in<DateBox>(s.form, "bitistarih");
        // Reopening A clears its end date. The card is not taken back because B holds it.
        bitis->setDate(QDate());
        QVERIFY(s.post());
        // A is open again, with cikis_durum 0 and kartiade 0.
        QCOMPARE(s.visit(first), QStringLiteral("0,0,open"));
        QCOMPARE(s.card(QStringLiteral("1001")), QStringLiteral("1,%1").arg(second));
    }

    // Picking another card for a saved visit and saving frees the old card and binds the new one.
    void changingTheCardFreesTheOldOne() {
        Site s;
        QVERIFY2(s.db.isReady(), qPrintable(s.db.error()));
        ScriptedDialogs dlg;
        const int id = s.savedVisit(QStringLiteral("C"), QStringLiteral("1001"));
        // Picks 1002 through the picker on the visit still open in the window.
        s.pickCard(QStringLiteral("1002"));
        QVERIFY(s.post());
        QCOMPARE(s.card(QStringLiteral("1001")), QStringLiteral("0,0"));
        QCOMPARE(s.card(QStringLiteral("1002")), QStringLiteral("1,%1").arg(id));
        // The picker closed with its close box keeps the visit's card.
        dlg.answerDialog([](QDialog*) { return int(QDialog::Rejected); });
        s.in<QPushButton>(s.form, "kartsecbuton")->click();
        // The dataset still holds 1002.
        QCOMPARE(s.dm->ziyarettable.value(QStringLiteral("kartno")).toString(), QStringLiteral("1002"));
    }

    // Searches typed in the picker and the card numbers expected in the list. 2001 is the card
    // inserted with id 3. "1_" would match 10xx under SQL LIKE wildcards, so the empty list shows
    // the underscore is matched literally.
    void cardPickerListsFreeCardsAndTheVisitsOwn_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("all") << QString() << QStringList{"1001", "1002", "2001"};
        QTest::newRow("card number start") << QStringLiteral("10") << QStringList{"1001", "1002"};
        QTest::newRow("card code start") << QStringLiteral("3") << QStringList{"2001"};
        QTest::newRow("nothing") << QStringLiteral("9") << QStringList{};
        QTest::newRow("wildcards as typed") << QStringLiteral("1_") << QStringList{};
    }
    // The picker lists free cards and the card of the visit being edited, but no card lent to
    // another visit.
    void cardPickerListsFreeCardsAndTheVisitsOwn() {
        QFETCH(QString, search);
        QFETCH(QStringList, listed);
        Site s;
        QVERIFY2(s.db.isReady(), qPrintable(s.db.error()));
        ScriptedDialogs dlg;
        // 1002 belongs to the visit being edited, 1003 to another visit.
        s.db.run(
            QStringLiteral("insert into kartlar (id, kartno, durum, ziyaretno) values (4, '1003', 1, 99);"
                           "update kartlar set durum=1, ziyaretno=5 where kartno='1002';"));
        QStringList shown;
        // Collects column 1 of every grid row after the search, then closes the picker without a
        // choice.
        dlg.answerDialog([&](QDialog* d) {
            auto* picker = qobject_cast<KartSecForm*>(d);
            QTest::keyClicks(picker->aramaEdit(), search);
            QAbstractItemModel* m = picker->grid()->model();
            for (int r = 0; r < m->rowCount(); ++r)
                shown << m->index(r, 1).data().toString();
            return int(QDialog::Rejected);
        });
        // Asked with the visit's own card 1002. The picker closed without a choice returns an
        // empty string.
        QCOMPARE(s.kartSec->sec(QStringLiteral("1002")), QString());
        shown.sort();
        // 1003 never appears, because visit 99 holds it. 1002 appears although it is in use,
        // because it belongs to this visit.
        QCOMPARE(shown, listed);
        QVERIFY(!s.dm->kartlartable.isFiltered()); // the card pool is whole again
    }

    // A card that became used after it was picked stops the save with a warning. The typed visit
    // stays in the window and nothing reaches the server.
    void aCardInUseIsRefusedAndNothingSaved() {
        Site s;
        QVERIFY2(s.db.isReady(), qPrintable(s.db.error()));
        ScriptedDialogs dlg;
        const int first = s.savedVisit(QStringLiteral("D"), QStringLiteral("1001"));
        s.form->kapat();
        // A second operator's picker showed the card free a moment ago.
        s.newVisit(QStringLiteral("E"), QStringLiteral("222"), QString());
        // Hands the card straight to the registration, without the picker that would hide a used
        // card.
        s.registration->cardChosen(QStringLiteral("1001"));
        QVERIFY(!s.post());
        // Exactly one dialog: the warning.
        QCOMPARE(dlg.records().size(), 1);
        QCOMPARE(dlg.last().caption, QStringLiteral("UYARI"));
        QVERIFY(dlg.last().text.contains(QStringLiteral("başka bir ziyarette kullanılıyor")));
        // The only visit and visitor rows are those of the first visit.
        QCOMPARE(s.db.count(QStringLiteral("ziyaretci_kartlari")), 1);
        QCOMPARE(s.db.count(QStringLiteral("ziyaretci_bilgileri")), 1);
        QCOMPARE(s.card(QStringLiteral("1001")), QStringLiteral("1,%1").arg(first));
        QCOMPARE(s.dm->ziyarettable.state(), Dataset::State::Insert); // the typed visit is still there
        QCOMPARE(s.in<QLineEdit>(s.form, "adisoyadi")->text(), QStringLiteral("E"));
    }

    // A failure at the last statement undoes the visitor, the visit and the card binding together,
    // while the typed values stay in the window for a retry.
    void aFailingStatementRollsTheWholeSaveBack() {
        Site s;
        QVERIFY2(s.db.isReady(), qPrintable(s.db.error()));
        ScriptedDialogs dlg;
        s.newVisit(QStringLiteral("F"), QStringLiteral("333"), QStringLiteral("1001"));
        // The door rows are written last: their table is gone.
        QVERIFY(s.db.run(QStringLiteral("rename table z_kapiyetkileri to z_yedek;")));
        QVERIFY(!s.post());
        QCOMPARE(dlg.records().size(), 1);
        // The failure is reported with the critical icon.
        QCOMPARE(dlg.last().icon, Dialogs::Icon::Critical);
        // No visit, no visitor and a free card: the earlier statements of the save were undone
        // too.
        QCOMPARE(s.db.count(QStringLiteral("ziyaretci_kartlari")), 0);
        QCOMPARE(s.db.count(QStringLiteral("ziyaretci_bilgileri")), 0);
        QCOMPARE(s.card(QStringLiteral("1001")), QStringLiteral("0,0"));
        // Nothing typed is lost: with the table back the same save goes through.
        QCOMPARE(s.dm->ziyarettable.state(), Dataset::State::Insert);
        QCOMPARE(s.dm->ziyarettable.value(QStringLiteral("kartno")).toString(), QStringLiteral("1001"));
        // The table is restored under its old name, and the same insert is posted again.
        QVERIFY(s.db.run(QStringLiteral("rename table z_yedek to z_kapiyetkileri;")));
        QVERIFY(s.post());
        QCOMPARE(s.card(QStringLiteral("1001")), QStringLiteral("1,%1").arg(s.currentId()));
        // Both door rows are there after the retry.
        QCOMPARE(s.db.count(QStringLiteral("z_kapiyetkileri")), 2);
    }

    // A save or a delete whose COMMIT loses its answer is reported as failed, with the outcome unknown;
    // the visit, its card and its door rows are stored together or not at all.
    void lostCommit_data() {
        QTest::addColumn<bool>("remove");
        QTest::addColumn<TcpProxy::Cut>("where");
        QTest::newRow("save, cut before") << false << TcpProxy::Cut::BeforeStatement;
        QTest::newRow("save, cut after") << false << TcpProxy::Cut::AfterStatement;
        QTest::newRow("delete, cut before") << true << TcpProxy::Cut::BeforeStatement;
        QTest::newRow("delete, cut after") << true << TcpProxy::Cut::AfterStatement;
    }
    // Sends the data module's connection through a relay that cuts it at COMMIT. The test then
    // checks the message and what the server really holds.
    void lostCommit() {
        QFETCH(bool, remove);
        QFETCH(TcpProxy::Cut, where);
        Site s;
        QVERIFY2(s.db.isReady(), qPrintable(s.db.error()));
        // The relay forwards to the test server's host and port.
        TcpProxy relay(s.db.params().host, quint16(s.db.params().port));
        ConnectionParams p = s.db.params();
        p.port = relay.port();
        // Only the data module's connection is reopened through the relay. The TestDatabase
        // queries below keep the direct port, so they read what the server stored.
        QVERIFY2(s.dm->baglanti.open(p), qPrintable(s.dm->baglanti.lastError()));
        ScriptedDialogs dlg;
        if (remove)
            s.savedVisit(QStringLiteral("I"), QStringLiteral("1001"));
        else
            s.newVisit(QStringLiteral("F"), QStringLiteral("333"), QStringLiteral("1001"));

        relay.cutAt("COMMIT", where);
        if (remove) {
            // Answers Yes to the delete question.
            dlg.answer(Dialogs::Yes);
            s.in<QToolButton>(s.form, "navDelete")->click();
        } else {
            QVERIFY(!s.post());
        }
        QCOMPARE(dlg.last().icon, Dialogs::Icon::Critical);
        QVERIFY2(dlg.last().text.contains(QStringLiteral("sonucu bilinmiyor")), qPrintable(dlg.last().text));
        // The relay saw exactly one COMMIT, so it was not sent again after the cut.
        QCOMPARE(relay.seen(), 1);
        // Saved: the visit, its bound card and its door rows; deleted: none of them.
        const bool saved = remove != (where == TcpProxy::Cut::AfterStatement);
        QCOMPARE(s.db.count(QStringLiteral("ziyaretci_kartlari")), saved ? 1 : 0);
        QCOMPARE(s.db.count(QStringLiteral("z_kapiyetkileri")), saved ? 2 : 0);
        // A stored visit leaves 1001 bound ("1,…"), and no visit leaves it free.
        QCOMPARE(s.card(QStringLiteral("1001")).startsWith(QLatin1String("1,")), saved);
    }

    // Each row gives a visit end (empty for none), a window for device 1, and the single message
    // the save must show.
    void badTimesAreRefused_data() {
        QTest::addColumn<QString>("end");      // visit end, "" for none
        QTest::addColumn<QString>("doorFrom"); // window of device 1
        QTest::addColumn<QString>("doorTo");
        QTest::addColumn<QString>("message");
        // The start is 10:37:00 (the clock 10:37:52 cut to the minute), so an end at 09:00 comes
        // before it.
        QTest::newRow("end before start")
            << QStringLiteral("2026-03-10 09:00:00") << QStringLiteral("00:00") << QStringLiteral("23:59")
            << QStringLiteral("Bitiş tarih ve saati ziyaret tarih ve saatinden önce "
                              "olamaz.");
        // The doors cannot admit across midnight: the message says so and what to enter.
        QTest::newRow("door window across midnight")
            << QString() << QStringLiteral("22:00") << QStringLiteral("06:00")
            << QStringLiteral("Turnike 1 için izin gece yarısını geçemez (22:00–06:00): kapı izni aynı gün "
                              "içindeki saatlerde arar. 22:00–23:59 ya da 00:00–06:00 girin.");
    }
    // An invalid time on the visit or on a door refuses the save with its message, stores nothing
    // and leaves the card free.
    void badTimesAreRefused() {
        QFETCH(QString, end);
        QFETCH(QString, doorFrom);
        QFETCH(QString, doorTo);
        QFETCH(QString, message);
        Site s;
        QVERIFY2(s.db.isReady(), qPrintable(s.db.error()));
        ScriptedDialogs dlg;
        s.newVisit(QStringLiteral("G"), QStringLiteral("444"), QStringLiteral("1001"));
        // The end date and time are set only when the row gives one.
        if (!end.isEmpty()) {
            s.in<DateBox>(s.form, "bitistarih")->setDate(at(end).date());
            s.in<TimeBox>(s.form, "bitissaat")->setTime(at(end).time());
        }
        s.allow(1, doorFrom, doorTo);
        QVERIFY(!s.post());
        QCOMPARE(dlg.messages(), QStringList{message});
        QCOMPARE(s.db.count(QStringLiteral("ziyaretci_kartlari")), 0);
        QCOMPARE(s.card(QStringLiteral("1001")), QStringLiteral("0,0"));
    }

    // An existing visitor with identity 555 and the name "HASAN ÖZ" gets another visit. The row
    // records how many visitor rows must exist after the save: 1 when name and identity both
    // match, 2 otherwise.
    void visitorRecordRule_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kimlik");
        QTest::addColumn<int>("records");
        QTest::newRow("same visitor") << QStringLiteral("HASAN ÖZ") << QStringLiteral("555") << 1;
        QTest::newRow("same identity, other spelling")
            << QStringLiteral("HASAN ÖZEN") << QStringLiteral("555") << 2;
        QTest::newRow("same name, other identity")
            << QStringLiteral("HASAN ÖZ") << QStringLiteral("556") << 2;
    }
    // A visitor record is reused only when both name and identity match. Otherwise a new record is
    // created. Either way the company typed in the window is stored.
    void visitorRecordRule() {
        QFETCH(QString, name);
        QFETCH(QString, kimlik);
        QFETCH(int, records);
        Site s;
        QVERIFY2(s.db.isReady(), qPrintable(s.db.error()));
        ScriptedDialogs dlg;
        // Quotes and a backslash in what is typed reach the server as plain text.
        QVERIFY(
            s.db.run(QStringLiteral("insert into ziyaretci_bilgileri (id, kimlikno, adisoyadi, firma) values "
                                    "(7, '555', 'HASAN ÖZ', 'Eski');")));
        // No card is picked. `typeVisitor` then types the same name and identity again, this time
        // with a company.
        s.newVisit(name, kimlik, QString());
        s.typeVisitor(name, kimlik, QStringLiteral("Yeni \"A\" 'B' \\ Ltd"));
        QVERIFY(s.post());
        QCOMPARE(s.db.count(QStringLiteral("ziyaretci_bilgileri")), records);
        const int linked =
            s.scalar(
                 QStringLiteral("select ziyaretci_id from ziyaretci_kartlari where id=%1").arg(s.currentId()))
                .toInt();
        // The visit links to record 7 exactly when no new record was made.
        QCOMPARE(linked == 7, records == 1);
        // The record the visit links to holds the typed company, quotes and backslash included. A
        // reused record therefore loses its old "Eski".
        QCOMPARE(s.scalar(QStringLiteral("select firma from ziyaretci_bilgileri where id=%1").arg(linked))
                     .toString(),
                 QStringLiteral("Yeni \"A\" 'B' \\ Ltd"));
    }

    // Choosing a visitor in the picker fills the window's visitor boxes from the stored record.
    void visitorPickerFillsTheBoxes() {
        Site s;
        QVERIFY2(s.db.isReady(), qPrintable(s.db.error()));
        ScriptedDialogs dlg;
        QVERIFY(s.db.run(QStringLiteral(
            "insert into ziyaretci_bilgileri (id, kimlikno, adisoyadi, firma, cep) "
            "values (3, '777', 'İPEK ŞEN', 'Acme', '0555'), (4, '888', 'OSMAN AK', '', '');")));
        // Refreshed so that the dataset behind the picker sees the rows inserted directly on the
        // server.
        s.dm->ziyaretcitable.refresh();
        s.registration->mode = VisitRegistration::NewVisit;
        s.form->hazirla();
        int listed = -1;
        dlg.answerDialog([&](QDialog* d) {
            auto* picker = qobject_cast<ZiyaretciSecForm*>(d);
            QTest::keyClicks(picker->aramaEdit(), QStringLiteral("ipek")); // typed in lower case
            // Only one row is left: the lower-case "ipek" finds "İPEK ŞEN" and not "OSMAN AK".
            listed = picker->grid()->model()->rowCount();
            picker->findChild<QPushButton*>(QStringLiteral("secbuton"))->click();
            return d->result();
        });
        // Opens the visitor picker that the callback above answers.
        s.in<QToolButton>(s.form, "ziyaretcisecbuton")->click();
        QCOMPARE(listed, 1);
        QCOMPARE(s.in<QLineEdit>(s.form, "adisoyadi")->text(), QStringLiteral("İPEK ŞEN"));
        QCOMPARE(s.in<QLineEdit>(s.form, "firma")->text(), QStringLiteral("Acme"));
        QCOMPARE(s.in<QLineEdit>(s.form, "cep")->text(), QStringLiteral("0555"));
        // Closed without a choice: -4, the boxes stay.
        dlg.answerDialog([](QDialog*) { return int(QDialog::Rejected); });
        QCOMPARE(s.ziyaretciSec->sec(), -4);
    }

    // The door buttons set, invert or clear the permissions of all listed doors.
    void doorButtons() {
        Site s;
        QVERIFY2(s.db.isReady(), qPrintable(s.db.error()));
        ScriptedDialogs dlg;
        s.newVisit(QStringLiteral("H"), QStringLiteral("1"), QString());
        // The model tester checks the door model's consistency on each change the buttons make.
        QAbstractItemModelTester tester(s.form->kapiModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        auto izinler = [&] {
            QList<int> l;
            for (const DoorPermission& k : s.registration->doors)
                l << k.izin;
            return l;
        };
        // The doors list device 1 then device 2, so allowing device 2 gives {0, 1}.
        s.allow(2, QStringLiteral("00:00"), QStringLiteral("23:59"));
        QCOMPARE(izinler(), (QList<int>{0, 1}));
        // "digerleri" inverts each permission, so {0, 1} becomes {1, 0}, and a second press
        // restores {0, 1}.
        s.in<QPushButton>(s.form, "digerleributon")->click();
        QCOMPARE(izinler(), (QList<int>{1, 0}));
        s.in<QPushButton>(s.form, "digerleributon")->click();
        QCOMPARE(izinler(), (QList<int>{0, 1}));
        s.in<QPushButton>(s.form, "tumubuton")->click();
        QCOMPARE(izinler(), (QList<int>{1, 1}));
        s.in<QPushButton>(s.form, "hicbiributon")->click();
        QCOMPARE(izinler(), (QList<int>{0, 0}));
        // Row 0 is device 1, named in the CihazAdi column.
        QCOMPARE(s.form->kapiModel()->index(0, DoorPermissionModel::CihazAdi).data().toString(),
                 QStringLiteral("Turnike 1"));
    }

    // Deleting a saved visit asks first. On No nothing changes. On Yes the visit and its door rows
    // go and its card is freed.
    void deletingAVisitFreesItsCard() {
        Site s;
        QVERIFY2(s.db.isReady(), qPrintable(s.db.error()));
        ScriptedDialogs dlg;
        const int id = s.savedVisit(QStringLiteral("I"), QStringLiteral("1001"));
        // Answers No to the first question.
        dlg.answer(Dialogs::No);
        s.in<QToolButton>(s.form, "navDelete")->click();
        QCOMPARE(s.db.count(QStringLiteral("ziyaretci_kartlari")), 1);
        dlg.answer(Dialogs::Yes);
        s.in<QToolButton>(s.form, "navDelete")->click();
        // The question text ends with a blank.
        QCOMPARE(dlg.last().text,
                 QStringLiteral("Bu ziyaret bilgilerini silmek istediğinizden emin misiniz? "));
        QCOMPARE(dlg.last().caption, QStringLiteral("Uyarı"));
        QCOMPARE(s.visit(id), QStringLiteral("none"));
        QCOMPARE(s.card(QStringLiteral("1001")), QStringLiteral("0,0"));
        QCOMPARE(s.db.count(QStringLiteral("z_kapiyetkileri")), 0);
    }

    // A card on an open visit is deleted only after a question naming the visit (default No); any other
    // card after the navigator's own question.
    void deletingACardInUseAsksFirst() {
        Site s;
        QVERIFY2(s.db.isReady(), qPrintable(s.db.error()));
        ScriptedDialogs dlg;
        const int id = s.visitInside(QStringLiteral("ZEYNEP KAYA"), QStringLiteral("1001"));
        // The card pool editor, working on the data module's card dataset and connection.
        KartForm kf(s.dm->baglanti, &s.dm->kartlartable);
        // Inside the opened card window, each card is located in turn and Delete pressed on it.
        // The questions this raises take the answers queued before.
        auto deleteCards = [&](const QStringList& cards) {
            dlg.answerDialog([&, cards](QDialog*) {
                for (const QString& c : cards) {
                    s.dm->kartlartable.locate(QStringLiteral("kartno"), c);
                    kf.navigator()->press(DbNavigator::Delete);
                }
                return int(QDialog::Accepted);
            });
            kf.ac();
        };
        // Answers are used in queue order: No for 1001, Yes for 1002.
        dlg.answer(Dialogs::No);  // the card in use stays
        dlg.answer(Dialogs::Yes); // a free card goes
        deleteCards({QStringLiteral("1001"), QStringLiteral("1002")});
        const QString question =
            QStringLiteral(
                "Bu kart açık bir ziyarette kullanılıyor (Ziyaret No %1, ZEYNEP KAYA). Yine de silinsin mi?")
                .arg(id);
        // 1001 gets the question naming its open visit. The free card 1002 gets the navigator's
        // plain question.
        QCOMPARE(dlg.messages(), (QStringList{question, QStringLiteral("Kayıt silinsin mi?")}));
        // This record is the question about 1001.
        QCOMPARE(dlg.records().at(1).defaultButton, Dialogs::No);
        QCOMPARE(dlg.records().at(1).icon, Dialogs::Icon::Warning);
        QCOMPARE(s.card(QStringLiteral("1001")), QStringLiteral("1,%1").arg(id));
        QCOMPARE(s.card(QStringLiteral("1002")), QStringLiteral("none"));
        // The kept card still admits at its door.
        QCOMPARE(s.swipe(QStringLiteral("1001"), 1, QStringLiteral("11:00:00")), 1);
        dlg.answer(Dialogs::Yes); // the operator insists
        deleteCards({QStringLiteral("1001")});
        // The same question comes again, this time answered Yes.
        QCOMPARE(dlg.messages().last(), question);
        QCOMPARE(s.card(QStringLiteral("1001")), QStringLiteral("none"));
        // After the delete the outcome is no longer the 1 of admission.
        QCOMPARE(s.swipe(QStringLiteral("1001"), 1, QStringLiteral("11:01:00")), 5);
    }

    // Deleting a visitor who is inside asks naming the open visit; on Yes the visit is checked out, its card
    // freed and the visitor deleted together, each recorded in the history; a failure leaves all of it.
    void deletingAVisitorInsideChecksTheVisitOut() {
        // Deleting a visitor who is inside asks with the open visit named. A failure leaves all of
        // it, and a success writes three history rows.
        Site s;
        QVERIFY2(s.db.isReady(), qPrintable(s.db.error()));
        ScriptedDialogs dlg;
        // The history writer attached to the data module's connection. The operator name is set so
        // that the rows can be written.
        AuditTrail* trail = AuditTrail::of(s.dm->baglanti);
        QVERIFY(trail);
        trail->setOperator(QStringLiteral("admin"));
        const int id = s.visitInside(QStringLiteral("KEMAL SU"), QStringLiteral("1001"));
        // The only visitor row is the one visitInside created.
        const int visitor = s.scalar(QStringLiteral("select id from ziyaretci_bilgileri")).toInt();
        // Queues the answer to the question, then presses Delete on the visitor inside the picker
        // and closes the picker without a choice.
        auto deleteInPicker = [&](Dialogs::Button answer) {
            dlg.answer(answer);
            dlg.answerDialog([&](QDialog* d) {
                s.dm->ziyaretcitable.locate(QStringLiteral("id"), visitor);
                d->findChild<QToolButton*>(QStringLiteral("navDelete"))->click();
                return int(QDialog::Rejected);
            });
            s.ziyaretciSec->sec();
        };
        // The checkout time the successful delete must write into tarih_bitis.
        s.clock = at(QStringLiteral("2026-03-10 12:00:00"));
        deleteInPicker(Dialogs::No);
        QCOMPARE(dlg.messages(),
                 QStringList{
                     QStringLiteral("Bu ziyaretçi içeride: açık ziyareti var (Ziyaret No %1, Kart No 1001). "
                                    "Silinirse ziyaretin çıkışı yapılır ve kartı boşa çıkar. Yine de "
                                    "silinsin mi?")
                         .arg(id)});
        // The question defaults to No.
        QCOMPARE(dlg.last().defaultButton, Dialogs::No);
        QCOMPARE(s.visit(id), QStringLiteral("0,0,open"));
        // The history cannot be written: nothing of the three changes stays.
        QVERIFY(s.db.run(QStringLiteral("rename table islem_gecmisi to gecmis_yedek;")));
        deleteInPicker(Dialogs::Yes);
        QCOMPARE(dlg.last().icon, Dialogs::Icon::Critical);
        // The message starts by saying that nothing was changed.
        QVERIFY2(
            dlg.last().text.startsWith(QStringLiteral("Ziyaretçi silinemedi; hiçbir değişiklik yapılmadı.")),
            qPrintable(dlg.last().text));
        QCOMPARE(s.visit(id), QStringLiteral("0,0,open"));
        QCOMPARE(s.card(QStringLiteral("1001")), QStringLiteral("1,%1").arg(id));
        QCOMPARE(s.db.count(QStringLiteral("ziyaretci_bilgileri")), 1);
        // The visitor row is still in the data module's dataset too, not only on the server.
        QCOMPARE(s.dm->ziyaretcitable.findRow(QStringLiteral("id"), visitor) >= 0, true);
        // The history table is restored under its old name before the successful delete.
        QVERIFY(s.db.run(QStringLiteral("rename table gecmis_yedek to islem_gecmisi;")));
        // Opening the visit was recorded too; what the delete records comes after it.
        const int recorded =
            s.scalar(QStringLiteral("select coalesce(max(id), 0) from islem_gecmisi")).toInt();
        deleteInPicker(Dialogs::Yes);
        QCOMPARE(s.db.count(QStringLiteral("ziyaretci_bilgileri")), 0);
        // The delete ended the visit with the card returned.
        QCOMPARE(s.visit(id), QStringLiteral("1,1,ended"));
        QCOMPARE(s.scalar(QStringLiteral("select tarih_bitis from ziyaretci_kartlari where id=%1").arg(id))
                     .toDateTime(),
                 s.clock);
        QCOMPARE(s.card(QStringLiteral("1001")), QStringLiteral("0,0"));
        const QString deleteRecords = QStringLiteral("id > %1").arg(recorded);
        // Exactly three rows: the visit changed, card 1 (1001) changed, and the visitor deleted.
        QCOMPARE(s.db.count(QStringLiteral("islem_gecmisi"), deleteRecords), 3);
        QCOMPARE(
            s.db.count(QStringLiteral("islem_gecmisi"),
                       deleteRecords +
                           QStringLiteral(
                               " and ((tablo='ziyaretci_kartlari' and kayit_id=%1 and islem='Değişiklik') or "
                               "(tablo='kartlar' and kayit_id=1 and islem='Değişiklik') or "
                               "(tablo='ziyaretci_bilgileri' and kayit_id=%2 and islem='Silme'))")
                               .arg(id)
                               .arg(visitor)),
            3);
        // The returned card is refused as lent to no visit, not as outside the visiting hours.
        QCOMPARE(s.swipe(QStringLiteral("1001"), 1, QStringLiteral("12:30:00")), 16);
    }

    // The visit window after its first save is the open visit's: checkout at once. The card picker closed
    // without a choice keeps the card chosen before.
    void checkoutRightAfterTheFirstSave() {
        // Right after its first save the window offers checkout at once. A picker closed with its
        // own close button keeps the earlier card.
        Site s;
        QVERIFY2(s.db.isReady(), qPrintable(s.db.error()));
        ScriptedDialogs dlg;
        s.newVisit(QStringLiteral("SELİN"), QStringLiteral("5"), QStringLiteral("1002"));
        // The close button of the picker, not "Seç".
        dlg.answerDialog([](QDialog* d) {
            d->findChild<QPushButton*>(QStringLiteral("kapatbuton"))->click();
            return d->result();
        });
        s.in<QPushButton>(s.form, "kartsecbuton")->click();
        // The box still shows 1002.
        QCOMPARE(s.in<QLineEdit>(s.form, "kartno")->text(), QStringLiteral("1002"));
        s.allow(1, QStringLiteral("08:00"), QStringLiteral("18:00"));
        QVERIFY(s.post());
        const int id = s.currentId();
        QCOMPARE(s.card(QStringLiteral("1002")), QStringLiteral("1,%1").arg(id));
        auto* cikis = s.in<QPushButton>(s.form, "cikisyapbuton");
        // The saved visit is open: checkout shows and the return box stays hidden.
        QVERIFY(!cikis->isHidden());
        QVERIFY(s.in<QCheckBox>(s.form, "kartiadebox")->isHidden());
        // 11:00 lies within 08:00–18:00 at device 1.
        QCOMPARE(s.swipe(QStringLiteral("1002"), 1, QStringLiteral("11:00:00")), 1);
        cikis->click();
        QCOMPARE(s.visit(id), QStringLiteral("1,1,ended"));
        QVERIFY(cikis->isHidden());
        // After checkout the returned card is lent to no visit.
        QCOMPARE(s.swipe(QStringLiteral("1002"), 1, QStringLiteral("11:30:00")), 16);
        QCOMPARE(dlg.messages(), QStringList());
    }

    // Each row expects the smallest positive number not in the list. {1,2,4} has 3 free, {2,3} has
    // 1 free, an empty list starts at 1, and {1,2,3} gives the next number, 4.
    void smallestFreeCode_data() {
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<qint64>("code");
        QTest::newRow("gap") << QList<qint64>{1, 2, 4} << qint64(3);
        QTest::newRow("1 free") << QList<qint64>{2, 3} << qint64(1);
        QTest::newRow("none") << QList<qint64>{} << qint64(1);
        QTest::newRow("full") << QList<qint64>{1, 2, 3} << qint64(4);
    }
    void smallestFreeCode() {
        QFETCH(QList<qint64>, ids);
        QFETCH(qint64, code);
        QCOMPARE(VisitRegistration::smallestFreeCode(ids), code);
    }

    // A card added in the pool editor takes the smallest free id. A visit number typed by hand
    // marks a card as in use.
    void cardPoolEditorInsertsAndKeepsStateWithVisit() {
        Site s;
        QVERIFY2(s.db.isReady(), qPrintable(s.db.error()));
        ScriptedDialogs dlg;
        // Removing id 2 leaves a gap between 1 and 3.
        QVERIFY(s.db.run(QStringLiteral("delete from kartlar where id=2;")));
        KartForm kf(s.dm->baglanti, &s.dm->kartlartable);
        dlg.answerDialog([&](QDialog*) {
            kf.navigator()->press(DbNavigator::Insert);
            s.dm->kartlartable.setValue(QStringLiteral("kartno"), QStringLiteral("3001"));
            kf.navigator()->press(DbNavigator::Post);
            // A visit number typed by hand marks the card in use; clearing it frees it.
            [&] { QVERIFY(s.dm->kartlartable.locate(QStringLiteral("kartno"), QStringLiteral("1001"))); }();
            // Visit number 12 typed on card 1001, which then reads "1,12".
            s.dm->kartlartable.setValue(QStringLiteral("ziyaretno"), 12);
            kf.navigator()->press(DbNavigator::Post);
            return int(QDialog::Accepted);
        });
        kf.ac();
        // The new card fills the gap at id 2 and starts free.
        QCOMPARE(s.scalar(QStringLiteral("select id from kartlar where kartno='3001'")).toInt(), 2);
        QCOMPARE(s.card(QStringLiteral("3001")), QStringLiteral("0,0"));
        QCOMPARE(s.card(QStringLiteral("1001")), QStringLiteral("1,12"));
        QCOMPARE(dlg.messages(), QStringList());
    }

    // A visit saved in the window admits its card at its doors within its window, and nowhere else.
    void theEngineAdmitsTheVisitCard() {
        // The passage engine admits the visit card only at its allowed door, between its start and
        // its window's end. It refuses it after checkout.
        Site s;
        QVERIFY2(s.db.isReady(), qPrintable(s.db.error()));
        ScriptedDialogs dlg;
        // The visit starts at 09:30:10, so a swipe at 09:20 comes before it.
        s.clock = at(QStringLiteral("2026-03-10 09:30:10"));
        s.newVisit(QStringLiteral("MURAT"), QStringLiteral("999"), QStringLiteral("1001"));
        // Device 1 is allowed from 09:00 to 17:00 and device 2 is not.
        s.allow(1, QStringLiteral("09:00"), QStringLiteral("17:00"));
        QVERIFY(s.post());
        const int id = s.currentId();
        QCOMPARE(s.swipe(QStringLiteral("2001"), 1, QStringLiteral("10:00:00")), 16); // lent to no visit
        QCOMPARE(s.swipe(QStringLiteral("1001"), 1, QStringLiteral("09:20:00")),
                 15); // before the visit starts
        QCOMPARE(s.swipe(QStringLiteral("1001"), 1, QStringLiteral("10:00:00")),
                 1); // its door, in its window
        // An admitted visit card is recorded in the visitors' passage table.
        QCOMPARE(s.dm->gecis().lastTrace().passageTable, QStringLiteral("ziyaretci_giriscikis"));
        QCOMPARE(s.swipe(QStringLiteral("1001"), 2, QStringLiteral("10:01:00")), 3); // not its door
        QCOMPARE(s.swipe(QStringLiteral("1001"), 3, QStringLiteral("10:02:00")), 3); // not offered for visits
        QCOMPARE(s.swipe(QStringLiteral("1001"), 1, QStringLiteral("17:30:00")), 3); // outside its window
        // Only the 10:00 swipe was recorded as admitted for this visit.
        QCOMPARE(s.db.count(QStringLiteral("ziyaretci_giriscikis"),
                            QStringLiteral("ziyaret_id=%1 and giris_izin=1").arg(id)),
                 1);
        // Checkout at 11:00 returns the card.
        s.clock = at(QStringLiteral("2026-03-10 11:00:00"));
        s.in<QPushButton>(s.form, "cikisyapbuton")->click();
        QCOMPARE(s.swipe(QStringLiteral("1001"), 1, QStringLiteral("11:30:00")), 16); // returned: free again
        s.in<QCheckBox>(s.form, "kartiadebox")->click(); // kept by the visitor after checkout
        QCOMPARE(s.swipe(QStringLiteral("1001"), 1, QStringLiteral("11:31:00")), 15);
        QCOMPARE(dlg.messages(), QStringList());
    }

    // "donem" picks the period. Each row expects the day after the same date one period earlier.
    // For example, 10 March minus a week is 3 March, so the start is 4 March. 31 March 2025 minus
    // a month clamps to 28 February, so the start is 1 March. 29 February 2024 minus a year is 28
    // February 2023, so the start is 1 March.
    void periodStart_data() {
        QTest::addColumn<int>("donem");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("from");
        QTest::newRow("today") << 0 << QDate(2026, 3, 10) << QDate(2026, 3, 10);
        QTest::newRow("2 days") << 1 << QDate(2026, 3, 1) << QDate(2026, 2, 28);
        QTest::newRow("week") << 2 << QDate(2026, 3, 10) << QDate(2026, 3, 4);
        QTest::newRow("month from 31 March") << 3 << QDate(2025, 3, 31) << QDate(2025, 3, 1);
        QTest::newRow("month from 31 March, leap year") << 3 << QDate(2024, 3, 31) << QDate(2024, 3, 1);
        QTest::newRow("month from 15 January") << 3 << QDate(2026, 1, 15) << QDate(2025, 12, 16);
        QTest::newRow("year from 29 February") << 4 << QDate(2024, 2, 29) << QDate(2023, 3, 1);
        QTest::newRow("year") << 4 << QDate(2026, 3, 10) << QDate(2025, 3, 11);
    }
    void periodStart() {
        QFETCH(int, donem);
        QFETCH(QDate, today);
        QFETCH(QDate, from);
        QCOMPARE(VisitRegistration::periodStart(donem, today), from);
    }

    // The desk's buttons pick the visits shown: today's, cards not returned, inside, checked out
    // or all. The period and date boxes narrow some of these. The grid shows texts in place of
    // codes.
    void deskFilters() {
        Site s;
        QVERIFY2(s.db.isReady(), qPrintable(s.db.error()));
        ScriptedDialogs dlg;
        // Visit 1 is open today, 2 ended with its card returned, 3 ended without it, 4 is open
        // since 23:59 yesterday, and 5 ended in February. Visit 3 is for person 2.
        QVERIFY(s.db.run(QStringLiteral("insert into ziyaretci_kartlari (id, kartno, tarih_basla, "
                                        "tarih_bitis, kartiade, cikis_durum) values"
                                        " (1, '1001', '2026-03-10 08:00:00', null, 0, 0),"
                                        " (2, '1002', '2026-03-10 09:00:00', '2026-03-10 10:00:00', 1, 1),"
                                        " (3, '2001', '2026-03-10 09:30:00', '2026-03-10 11:00:00', 0, 1),"
                                        " (4, '', '2026-03-09 23:59:00', null, 0, 0),"
                                        " (5, '', '2026-02-01 10:00:00', '2026-02-01 12:00:00', 0, 1);"
                                        "update ziyaretci_kartlari set ziyaret_edilen=2 where id=3;")));
        // Refreshed so that the dataset holds the rows inserted on the server.
        s.dm->ziyarettable.refresh();
        ZiyaretAnaForm desk(*s.registration, {s.form, nullptr, nullptr, {}});
        QAbstractItemModelTester tester(desk.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        auto shown = [&] { return idsOf(s.dm->ziyarettable); };
        auto press = [&](const char* name) {
            desk.findChild<QAbstractButton*>(QLatin1String(name))->click();
        };
        // The desk dialog closes at once. The filters below work on the dataset after it closes.
        dlg.answerDialog([](QDialog*) { return int(QDialog::Accepted); });
        desk.ac();
        QCOMPARE(shown(), (QList<int>{1, 2, 3})); // today's visits
        // Only 3 ended without its card: 2 returned it, and 1 has not ended.
        press("kartiadeetmeyenlerbuton");
        QCOMPARE(shown(), (QList<int>{3}));
        press("icerdekilerbuton"); // inside since yesterday too
        QCOMPARE(shown(), (QList<int>{1, 4}));
        press("donem1"); // "Son 2 gün"
        QCOMPARE(shown(), (QList<int>{1, 4}));
        press("donem5"); // "Tüm Zamanlar"
        QCOMPARE(shown(), (QList<int>{1, 4}));
        // With "Tüm Zamanlar" chosen, every ended visit is listed, February's 5 included.
        press("cikisyapanlarbuton");
        QCOMPARE(shown(), (QList<int>{2, 3, 5}));
        // The date boxes still hold today's range, which drops 5.
        press("filtrelebuton"); // the date boxes apply again
        QCOMPARE(shown(), (QList<int>{2, 3}));
        press("tumubuton"); // and are ignored again
        QCOMPARE(shown(), (QList<int>{1, 2, 3, 4, 5}));
        press("donem0");
        // An invalid start date drops the date condition altogether.
        desk.fromEdit()->setDate(QDate()); // no valid date: no date condition
        press("filtrelebuton");
        QCOMPARE(shown(), (QList<int>{1, 2, 3, 4, 5}));
        // The grid's texts.
        press("donem0");
        QCOMPARE(shown(), (QList<int>{1, 2, 3}));
        const int row = s.dm->ziyarettable.findRow(QStringLiteral("id"), 3);
        QCOMPARE(desk.model()->displayText(row, 1), QStringLiteral("Çıkış Yapıldı"));
        // Person 2's first name and surname, joined by a blank.
        QCOMPARE(desk.model()->displayText(row, 4), QStringLiteral("AYŞE ÇELİK")); // one blank between
        QCOMPARE(desk.model()->displayText(row, 7), QStringLiteral("Kart İade edilmemiş"));
        // Checkout from the desk closes the focused visit and frees its card.
        QVERIFY(s.db.run(QStringLiteral("update kartlar set durum=1, ziyaretno=1 where kartno='1001';")));
        QVERIFY(s.dm->ziyarettable.locate(QStringLiteral("id"), 1));
        // Checks out the focused visit, 1.
        desk.findChild<QAction*>(QStringLiteral("ziyaretcicikis"))->trigger();
        QCOMPARE(s.visit(1), QStringLiteral("1,1,ended"));
        QCOMPARE(s.card(QStringLiteral("1001")), QStringLiteral("0,0"));
    }

    // The desk re-reads the server when opened, on "Filtrele" and every 30 s while shown, keeping the focused
    // visit; a desk left open overnight moves its "Bugün" on; the visitors inside are listed whatever day
    // they came.
    void theDeskFollowsTheServerAndTheDay() {
        // The desk re-reads the server on opening, on "Filtrele" and on its timer, and moves
        // "Bugün" to the clock's date.
        Site s;
        QVERIFY2(s.db.isReady(), qPrintable(s.db.error()));
        ScriptedDialogs dlg;
        // Each row is an open visit with no card, numbered by %1 and started at %2.
        const QString insert = QStringLiteral("insert into ziyaretci_kartlari (id, kartno, tarih_basla, "
                                              "cikis_durum, kartiade) values (%1, '', '%2', 0, 0);");
        QVERIFY(s.db.run(insert.arg(1).arg(QStringLiteral("2026-03-10 08:00:00"))));
        // The desk is built before visit 2 exists.
        ZiyaretAnaForm desk(*s.registration, {s.form, nullptr, nullptr, {}});
        auto shown = [&] { return idsOf(s.dm->ziyarettable); };
        auto press = [&](const char* name) {
            desk.findChild<QAbstractButton*>(QLatin1String(name))->click();
        };
        QVERIFY(s.db.run(insert.arg(2).arg(QStringLiteral("2026-03-10 09:00:00")))); // before the desk opens
        dlg.answerDialog([&](QDialog*) {
            // Each check sits in a void lambda so that a failing QCOMPARE returns from the lambda
            // and not from the int-returning callback.
            [&] { QCOMPARE(shown(), (QList<int>{1, 2})); }();
            [&] {
                QVERIFY(s.db.run(insert.arg(3).arg(QStringLiteral("2026-03-10 10:00:00"))));
            }(); // at another desk
            press("filtrelebuton");
            [&] { QCOMPARE(shown(), (QList<int>{1, 2, 3})); }();
            // The desk's refresh timer, checked as running at 30000 ms while the desk is open.
            QTimer* timer = desk.yenilemeZamanlayici();
            [&] {
                QVERIFY(timer->isActive());
                QCOMPARE(timer->interval(), 30000);
            }();
            // Overnight: the next morning's visitor shows up by itself under "Bugün", the focus stays.
            s.dm->ziyarettable.locate(QStringLiteral("id"), 2);
            s.clock = at(QStringLiteral("2026-03-11 08:00:00"));
            [&] { QVERIFY(s.db.run(insert.arg(4).arg(QStringLiteral("2026-03-11 07:55:00")))); }();
            press("icerdekilerbuton");
            // Pressing "içerdekiler" alone filters the rows already read and does not fetch visit
            // 4.
            [&] { QCOMPARE(shown(), (QList<int>{1, 2, 3})); }(); // not re-read yet
            // A 10 ms interval lets the timer's re-read happen within QTRY_COMPARE's wait.
            timer->setInterval(10);
            [&] { QTRY_COMPARE(shown(), (QList<int>{1, 2, 3, 4})); }();
            [&] { QCOMPARE(s.dm->ziyarettable.value(QStringLiteral("id")).toInt(), 2); }();
            // "Bugün" now means 11 March, so only visit 4 shows, and both date boxes moved to that
            // day.
            press("tumubuton");
            [&] {
                QCOMPARE(shown(), (QList<int>{4}));
                QCOMPARE(desk.fromEdit()->date(), QDate(2026, 3, 11));
                QCOMPARE(desk.toEdit()->date(), QDate(2026, 3, 11));
            }();
            return int(QDialog::Accepted);
        });
        desk.ac();
        // Closing the desk stops its timer.
        QVERIFY(!desk.yenilemeZamanlayici()->isActive());
        // Opened again a day later: today's visits of that day.
        s.clock = at(QStringLiteral("2026-03-12 09:00:00"));
        QVERIFY(s.db.run(insert.arg(5).arg(QStringLiteral("2026-03-12 08:30:00"))));
        dlg.answerDialog([&](QDialog*) {
            // Reopened on 12 March, the desk shows only that day's visit.
            [&] { QCOMPARE(shown(), (QList<int>{5})); }();
            return int(QDialog::Accepted);
        });
        desk.ac();
        QCOMPARE(dlg.messages(), QStringList());
    }

    // The movement window narrows visitors by search, lists the chosen visitor's visits and their
    // passages, shows codes as texts, and records a passage entered by hand in the history.
    void movementList() {
        Site s;
        QVERIFY2(s.db.isReady(), qPrintable(s.db.error()));
        ScriptedDialogs dlg;
        // NURAN has visits 10 (9 March) and 11 (10 March), and KEMAL has 12. Visit 11 has a
        // refused passage at device 2 at 09:05 and an exit at 09:10.
        QVERIFY(s.db.run(QStringLiteral(
            "insert into ziyaretci_bilgileri (id, kimlikno, adisoyadi) values (1, '1', 'NURAN'), (2, '2', "
            "'KEMAL');"
            "insert into ziyaretci_kartlari (id, kartno, ziyaretci_id, ziyaret_edilen, tarih_basla, "
            "cikis_durum) values"
            " (10, '1001', 1, 1, '2026-03-09 09:00:00', 1), (11, '1002', 1, 2, '2026-03-10 09:00:00', 0),"
            " (12, '2001', 2, 1, '2026-03-10 09:00:00', 0);"
            "insert into ziyaretci_giriscikis (ziyaret_id, ziyaretci_id, kartno, tarih, saat, giris_izin, "
            "cihaz, "
            "kapi, mesaj, giris_cikis) values"
            " (10, 1, '1001', '2026-03-09', '09:05:00', 1, 1, 1, 1, 1),"
            " (11, 1, '1002', '2026-03-10', '09:05:00', 2, 2, 0, 3, 1),"
            " (11, 1, '1002', '2026-03-10', '09:10:00', 1, 1, 1, 1, 2),"
            " (12, 2, '2001', '2026-03-10', '09:06:00', 1, 1, 1, 1, 1);")));
        s.dm->ziyaretcitable.refresh();
        // The operator name that the history row checked at the end must carry.
        AuditTrail::of(s.dm->baglanti)->setOperator(QStringLiteral("op"));
        ZGirisCikisForm w(s.registration->sources());
        QAbstractItemModelTester tester(w.hareketModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        dlg.answerDialog([&](QDialog*) {
            // "nur" leaves only NURAN in the visitor dataset.
            QTest::keyClicks(w.aramaEdit(), QStringLiteral("nur"));
            [&] { QCOMPARE(s.dm->ziyaretcitable.rowCount(), 1); }();
            Dataset* visits = w.ziyaretler();
            [&] { QCOMPARE(visits->rowCount(), 2); }();
            visits->locate(QStringLiteral("id"), 11);
            // Visit 11's two passages.
            [&] { QCOMPARE(w.hareketler()->rowCount(), 2); }();
            [&] {
                // Row 0 is the refused 09:05 passage at device 2. Row 1 is the 09:10 passage with
                // giris_cikis 2.
                QCOMPARE(w.hareketModel()->displayText(0, 2), QStringLiteral("Arka Kapı"));
                QCOMPARE(w.hareketModel()->displayText(0, 4), QStringLiteral("İzin Verilmedi"));
                QCOMPARE(w.hareketModel()->displayText(0, 6), QStringLiteral("Kapıdan Geçiş Yetkisi Yok"));
                QCOMPARE(w.hareketModel()->displayText(1, 5), QStringLiteral("Çıkış"));
            }();
            // Ticking "all visits" lists every passage of the visitor: 1 of visit 10 and 2 of
            // visit 11.
            w.tumZiyaretlerBox()->setChecked(true);
            [&] { QCOMPARE(w.hareketler()->rowCount(), 3); }();
            // Clicking a visit narrows to it again.
            const QModelIndex cell =
                w.ziyaretGrid()->model()->index(visits->findRow(QStringLiteral("id"), 10), 0);
            // The click signal is emitted by hand and the dataset moved to the same row, as a real
            // click would do.
            emit w.ziyaretGrid()->clicked(cell);
            visits->locate(QStringLiteral("id"), 10);
            [&] {
                QVERIFY(!w.tumZiyaretlerBox()->isChecked());
                QCOMPARE(w.hareketler()->rowCount(), 1);
            }();
            // A movement entered by hand is listed under its visit at once.
            w.navigator()->press(DbNavigator::Insert);
            w.hareketler()->setValue(QStringLiteral("tarih"), QDate(2026, 3, 9));
            w.hareketler()->setValue(QStringLiteral("saat"), QTime(12, 0));
            w.hareketler()->setValue(QStringLiteral("cihaz"), 2);
            w.hareketler()->setValue(QStringLiteral("giris_izin"), 1);
            w.hareketler()->setValue(QStringLiteral("giris_cikis"), 2);
            w.navigator()->press(DbNavigator::Post);
            [&] {
                QCOMPARE(w.hareketler()->rowCount(), 2);
                // The device's outcome as text; the hand entry says so.
                QCOMPARE(w.hareketModel()->displayText(0, 6), QStringLiteral("Geçiş İzni Verildi"));
                QCOMPARE(w.hareketModel()->displayText(1, 6), QStringLiteral("Elle giriş"));
            }();
            return int(QDialog::Accepted);
        });
        w.ac();
        QCOMPARE(s.db.count(QStringLiteral("ziyaretci_giriscikis"),
                            QStringLiteral("ziyaret_id=10 and ziyaretci_id=1 and kartno='1001' and cihaz=2")),
                 1);
        // Marked as entered by hand, and so in the change history (the devices' passages are not).
        QCOMPARE(s.db.scalar(QStringLiteral("select concat(kullanici, ' ', islem) from islem_gecmisi where "
                                            "tablo = 'ziyaretci_giriscikis' and degisiklikler like "
                                            "'%\"ellegiris\":{\"eski\":null,\"yeni\":1}%'"))
                     .toString(),
                 QStringLiteral("op Ekleme"));
        // Closing the window lifts the search filter from the visitor dataset.
        QVERIFY(!s.dm->ziyaretcitable.isFiltered());
        QCOMPARE(dlg.messages(), QStringList());
    }

    // Each delete of a movement asks first. No keeps the row and Yes removes it.
    void deletingAMovementAsks() {
        Site s;
        QVERIFY2(s.db.isReady(), qPrintable(s.db.error()));
        ScriptedDialogs dlg;
        QVERIFY(s.db.run(QStringLiteral(
            "insert into ziyaretci_bilgileri (id, kimlikno, adisoyadi) values (1, '1', 'NURAN');"
            "insert into ziyaretci_kartlari (id, kartno, ziyaretci_id, tarih_basla, cikis_durum) values"
            " (10, '1001', 1, '2026-03-10 09:00:00', 0);"
            "insert into ziyaretci_giriscikis (ziyaret_id, ziyaretci_id, kartno, tarih, saat, giris_izin, "
            "cihaz, "
            "kapi, mesaj, giris_cikis) values (10, 1, '1001', '2026-03-10', '09:05:00', 1, 1, 1, 1, 1);")));
        s.dm->ziyaretcitable.refresh();
        ZGirisCikisForm w(s.registration->sources());
        // The first Delete gets No and the second Yes.
        dlg.answer(Dialogs::No);
        dlg.answer(Dialogs::Yes);
        QList<int> left;
        dlg.answerDialog([&](QDialog*) {
            w.ziyaretler()->locate(QStringLiteral("id"), 10);
            // The row count is taken after each press, giving {1, 0}.
            for (int i = 0; i < 2; ++i) {
                w.navigator()->press(DbNavigator::Delete);
                left << s.db.count(QStringLiteral("ziyaretci_giriscikis"));
            }
            return int(QDialog::Accepted);
        });
        w.ac();
        QCOMPARE(left, (QList<int>{1, 0}));
        QCOMPARE(dlg.messages(),
                 (QStringList{QStringLiteral("Kayıt silinsin mi?"), QStringLiteral("Kayıt silinsin mi?")}));
    }

    // The statements are compared with runs of blanks folded into one.
    void visitorReportStatements_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("visitor");
        QTest::addColumn<QString>("fragments"); // the text between the date conditions and the ordering
        QTest::newRow("visits, defaults") << 0 << 0 << qint64(-1) << QString();
        QTest::newRow("visits inside")
            << 0 << 1 << qint64(-1) << QStringLiteral("and (zk.cikis_durum=\"0\")");
        QTest::newRow("cards not returned, one visitor")
            << 0 << 3 << qint64(12)
            << QStringLiteral("and (z.id in (\"12\")) and (zk.cikis_durum=\"1\") and (zk.kartiade=\"0\")");
        QTest::newRow("movements, doors, devices, refused entries")
            << 1 << 2 << qint64(-1)
            << QStringLiteral(
                   "and (zk.cikis_durum=\"1\") and (zk.kartiade=\"1\") and (zg.kapi in (\"1\",\"2\")) "
                   "and (zg.cihaz in (\"3\")) and (zg.giris_izin=\"2\") and (zg.giris_cikis=\"1\")");
    }
    // Builds the report statement from filters and checks the binds, the date conditions, the tail
    // for the kind, and the exact text between them.
    void visitorReportStatements() {
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(qint64, visitor);
        QFETCH(QString, fragments);
        VisitorFilters f;
        f.kind = kind;
        f.from = QDate(2026, 3, 1);
        f.to = QDate(2026, 3, 9);
        f.status = status;
        // A negative visitor means all visitors.
        f.allVisitors = visitor < 0;
        f.visitor = visitor;
        // Doors, devices, permission and direction are set only for movements.
        if (kind == 1) {
            f.doors = {1, 2};
            f.devices = {3};
            f.permission = 2;
            f.direction = 1;
        }
        const ReportStatement st = VisitorReports::statement(f);
        // The dates are bound without zero padding. The end date carries 23:59:59, so the whole
        // last day belongs to the range.
        QCOMPARE(st.binds, (QVariantList{QStringLiteral("2026-3-1"), QStringLiteral("2026-3-9 23:59:59")}));
        // `simplified` folds runs of whitespace into one blank, so the layout of the statement
        // does not matter.
        const QString sql = st.sql.simplified();
        const QString dates =
            QStringLiteral("AND (zk.tarih_basla>=?) and ((zk.tarih_bitis<=?) or isnull(zk.tarih_bitis))");
        const QString tail =
            kind == 0
                ? QStringLiteral("order by z.id, zk.tarih_basla")
                : QStringLiteral("group by zg.id order by z.adisoyadi, ziyaretedilen, zg.tarih, zg.saat");
        // The date conditions must be found after the start of the statement.
        const int at = sql.indexOf(dates);
        QVERIFY(at > 0);
        QVERIFY2(sql.endsWith(tail), qPrintable(sql));
        // Takes the text between the date conditions and the tail. With the conditions at position
        // p, the length is size − p − dates − tail.
        QCOMPARE(sql.mid(at + dates.size(), sql.size() - at - dates.size() - tail.size()).trimmed(),
                 fragments);
    }

    // Drives the report window: visitor choice, all visitors, state and passage filters, grouping,
    // preview width, reversed dates and CSV output.
    void visitorReportWindow() {
        Site s;
        QVERIFY2(s.db.isReady(), qPrintable(s.db.error()));
        ScriptedDialogs dlg;
        QVERIFY(
            s.db.run(QStringLiteral("insert into ziyaretci_bilgileri (id, kimlikno, adisoyadi) values (1, "
                                    "'11', 'NURAN'), (2, '22', 'KEMAL');"
                                    "insert into ziyaretci_kartlari (id, kartno, ziyaretci_id, "
                                    "ziyaret_edilen, tarih_basla, tarih_bitis, "
                                    "kartiade, cikis_durum) values"
                                    " (10, '1001', 1, 1, '2026-03-09 09:00:00', '2026-03-09 15:00:00', 1, 1),"
                                    " (11, '1002', 1, 2, '2026-03-10 09:00:00', null, 0, 0),"
                                    " (12, '2001', 2, 1, '2026-03-10 10:00:00', '2026-03-10 12:00:00', 0, 1);"
                                    "insert into ziyaretci_giriscikis (ziyaret_id, ziyaretci_id, kartno, "
                                    "tarih, saat, giris_izin, cihaz, "
                                    "kapi, mesaj, giris_cikis) values"
                                    " (11, 1, '1002', '2026-03-10', '09:05:00', 2, 2, 0, 3, 1),"
                                    " (11, 1, '1002', '2026-03-10', '09:10:00', 1, 1, 1, 1, 1),"
                                    " (12, 2, '2001', '2026-03-10', '10:06:00', 1, 1, 1, 1, 1);")));
        s.dm->ziyaretcitable.refresh();
        // The report takes the visit sources, the personnel table for the visited names, and the
        // visitor picker.
        ZiyaretRaporContext c;
        c.sources = s.registration->sources();
        c.personel.personel = &s.dm->PersonelTable;
        c.ziyaretciSec = s.ziyaretciSec;
        ZiyaretRaporForm w(c);
        w.FormShow();
        QAbstractItemModelTester tester(w.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        auto press = [&](const char* name) { w.findChild<QAbstractButton*>(QLatin1String(name))->click(); };
        // The texts of one field's column over all report rows, in report order.
        auto column = [&](const QString& field) {
            QStringList out;
            const Report& r = w.report();
            for (int row = 0; row < r.rowCount(); ++row)
                out << r.text(row, r.columnOf(field));
            return out;
        };
        w.findChild<DateBox*>(QStringLiteral("tarihinden"))->setDate(QDate(2026, 3, 9));
        w.findChild<DateBox*>(QStringLiteral("tarihine"))->setDate(QDate(2026, 3, 10));
        press("raporcikar_buton");
        // Without a visitor chosen the report is refused with this message.
        QCOMPARE(dlg.messages(), QStringList{QStringLiteral("Ziyaretçi Seçimi Yapılmamış...")});
        // A visitor chosen in the picker, then "Tüm Ziyaretçiler": all visitors.
        dlg.answerDialog([&](QDialog* d) {
            auto* picker = qobject_cast<ZiyaretciSecForm*>(d);
            QTest::keyClicks(picker->aramaEdit(), QStringLiteral("KEM"));
            picker->findChild<QPushButton*>(QStringLiteral("secbuton"))->click();
            return d->result();
        });
        // The picker finds KEMAL by "KEM", so the selection holds id 2 in the quoted list form.
        press("personelsec_buton");
        QCOMPARE(w.visitorSelection(), QStringLiteral("(\"2\")"));
        press("raporcikar_buton");
        QCOMPARE(column(QStringLiteral("kartno")), QStringList{QStringLiteral("2001")});
        press("tumpersonel");
        press("raporcikar_buton");
        // The whole last day belongs to the range (visit 12 ended at noon on it).
        QCOMPARE(column(QStringLiteral("kartno")), (QStringList{"1001", "1002", "2001"}));
        QCOMPARE(column(QStringLiteral("kartiade")),
                 (QStringList{"Kart İade Edildi", "Kart İade Edilmedi", "Kart İade Edilmedi"}));
        // Visits 10 and 12 ended, so only 1002 of visit 11 remains.
        press("ziyaretdurum_grup1"); // inside, with no end date
        press("raporcikar_buton");
        QCOMPARE(column(QStringLiteral("kartno")), QStringList{QStringLiteral("1002")});
        press("ziyaretdurum_grup0");
        // The passages during visits, refused ones only.
        press("hareketbuton");
        QVERIFY(!w.findChild<QGroupBox*>(QStringLiteral("izindurumu_grup"))->isHidden());
        // Refused passages only: the 09:05 passage of visit 11 at device 2.
        press("izindurumu_grup2");
        press("raporcikar_buton");
        QCOMPARE(column(QStringLiteral("saat")), QStringList{QStringLiteral("09:05")});
        QCOMPARE(column(QStringLiteral("cihaz")), QStringList{QStringLiteral("Arka Kapı")});
        // Back to the visits: the hidden choice stays and does not narrow them.
        press("ziyaretbuton");
        QVERIFY(w.findChild<QGroupBox*>(QStringLiteral("izindurumu_grup"))->isHidden());
        press("raporcikar_buton");
        QCOMPARE(w.report().rowCount(), 3);
        // Grouped by visitor: one group per visitor with its count.
        press("rapor_grup1");
        QCOMPARE(w.report().groups().size(), 2);
        QCOMPARE(w.report().groups().at(0).total + w.report().groups().at(1).total, qint64(3));
        // The grid is narrowed to 720 pixels while the preview shows, then set back to 750.
        int previewWidth = 0;
        // Reads the grid width while the preview dialog is open.
        dlg.answerDialog([&](QDialog*) {
            previewWidth = w.grid()->width();
            return 1;
        });
        press("onizleme_buton");
        QCOMPARE(previewWidth, 720);
        QCOMPARE(w.grid()->minimumWidth(), 750);
        // Reversed dates: no report and no message.
        const int messages = int(dlg.messages().size());
        // 11 March as the start, after the end of 10 March.
        w.findChild<DateBox*>(QStringLiteral("tarihinden"))->setDate(QDate(2026, 3, 11));
        press("raporcikar_buton");
        QCOMPARE(int(dlg.messages().size()), messages);
        // CSV through the shared machinery.
        QTemporaryDir out;
        // The file dialog is answered with a path in a temporary folder.
        dlg.answerFile(out.filePath(QStringLiteral("ziyaret.csv")));
        press("csvbuton");
        QFile csv(out.filePath(QStringLiteral("ziyaret.csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(csv.readAll()).contains(QStringLiteral("NURAN")));
    }

    // Runs the report program with each visitor kind and checks its exit code and CSV output.
    void reportProgramVisitorKinds() {
        Site s;
        QVERIFY2(s.db.isReady(), qPrintable(s.db.error()));
        QVERIFY(s.db.run(QStringLiteral(
            "insert into ziyaretci_bilgileri (id, kimlikno, adisoyadi) values (1, '11', 'NURAN');"
            "insert into ziyaretci_kartlari (id, kartno, ziyaretci_id, ziyaret_edilen, tarih_basla, "
            "cikis_durum) "
            "values (11, '1002', 1, 2, '2026-03-10 09:00:00', 0);"
            "insert into ziyaretci_giriscikis (ziyaret_id, ziyaretci_id, kartno, tarih, saat, giris_izin, "
            "cihaz, "
            "kapi, mesaj, giris_cikis) values (11, 1, '1002', '2026-03-10', '09:05:00', 1, 1, 1, 1, 1);")));
        const QString program = binDir() + QStringLiteral("/report");
        // The test is skipped, not failed, when the program is not built.
        if (!QFile::exists(program)) QSKIP("the report program is not built");
        // Runs the program with up to 60 s to finish, stores its exit code and returns what it
        // wrote to standard output.
        auto run = [&](const QStringList& args, int* code) {
            QProcess p;
            p.start(program, args);
            p.waitForFinished(60000);
            *code = p.exitCode();
            return QString::fromUtf8(p.readAllStandardOutput());
        };
        int code = -1;
        // Visits inside on 10 March, written as CSV to standard output ("-").
        const QString visits = run({"--visitor-kind", "0", "--from", "2026-03-10", "--to", "2026-03-10",
                                    "--status", "1", "--csv", "-"},
                                   &code);
        QCOMPARE(code, 0);
        // The visitor's name and the visited person's name (person 2) both appear.
        QVERIFY2(visits.contains(QStringLiteral("NURAN")) && visits.contains(QStringLiteral("AYŞE ÇELİK")),
                 qPrintable(visits));
        // The visit's start as a date and time, not the server's ISO text.
        QVERIFY2(visits.contains(QStringLiteral(";10.03.2026 09:00;")), qPrintable(visits));
        // Movements with permission 1: the 09:05 passage at device 1.
        const QString moves = run({"--visitor-kind", "1", "--from", "2026-03-10", "--to", "2026-03-10",
                                   "--permission", "1", "--csv", "-"},
                                  &code);
        QCOMPARE(code, 0);
        QVERIFY2(moves.contains(QStringLiteral("09:05")) && moves.contains(QStringLiteral("Turnike 1")),
                 qPrintable(moves));
        // Asking for checked-out visits while visit 11 is open gives an empty report and exit code
        // 1.
        run({"--visitor-kind", "0", "--from", "2026-03-10", "--to", "2026-03-10", "--status", "2", "--csv",
             "-"},
            &code);
        QCOMPARE(code, 1); // nobody checked out: empty report, no file
        // Kind 2 ends with exit code 2.
        run({"--visitor-kind", "2", "--from", "2026-03-10", "--to", "2026-03-10", "--csv", "-"}, &code);
        QCOMPARE(code, 2);
    }

    // Not a check: writes the pictures of the visitor desk and the visit window on the sample site.
    void screenshots() {
        const QString out = qEnvironmentVariable("VELTRANA_SCREENSHOTS");
        if (out.isEmpty()) QSKIP("VELTRANA_SCREENSHOTS names no folder");
        Site s(true);
        QVERIFY2(s.db.isReady(), qPrintable(s.db.error()));
        ScriptedDialogs dlg;
        // A second visitor registered this morning at the reception.
        s.clock = QDateTime(QDate::currentDate(), QTime(9, 12, 0));
        s.newVisit(QStringLiteral("KEMAL ÖZTÜRK"), QStringLiteral("23456789012"), QStringLiteral("90002"));
        // Typed again to add the company, which `newVisit` does not type.
        s.typeVisitor(QStringLiteral("KEMAL ÖZTÜRK"), QStringLiteral("23456789012"),
                      QStringLiteral("Delta Servis"));
        s.allow(1, QStringLiteral("09:00"), QStringLiteral("12:00"));
        s.allow(2, QStringLiteral("09:00"), QStringLiteral("12:00"));
        QVERIFY(s.post());
        s.form->kapat();
        // Shows the window, lets pending events run so it is laid out, saves the grab under the
        // folder, and hides it again.
        auto grab = [&](QWidget* w, const QString& file) {
            w->show();
            QApplication::processEvents();
            QVERIFY(w->grab().save(out + QLatin1Char('/') + file));
            w->hide();
        };
        ZiyaretAnaForm desk(*s.registration, {s.form, nullptr, nullptr, {}});
        desk.resize(1100, 520);
        // The desk is grabbed from inside its dialog while it is open.
        dlg.answerDialog([&](QDialog* d) {
            grab(d, QStringLiteral("visitor-desk.png"));
            return int(QDialog::Accepted);
        });
        desk.ac();
        s.registration->mode = VisitRegistration::EditVisit;
        // The visit window opens on visit 1 in edit mode.
        QVERIFY(s.dm->ziyarettable.locate(QStringLiteral("id"), 1));
        dlg.answerDialog([&](QDialog* d) {
            grab(d, QStringLiteral("visit-window.png"));
            return int(QDialog::Accepted);
        });
        s.form->ac();
    }

    // The main window's "Ziyaretçi Takip" opens the desk only for a user holding ziyaretcitakip.
    void deskCommandNeedsTheRight_data() {
        QTest::addColumn<int>("right");
        QTest::newRow("with the right") << 1;
        QTest::newRow("without") << 0;
    }
    // A user without the right gets a refusal message. A user with it gets the desk, and the
    // desk's "Raporlar" opens the report window.
    void deskCommandNeedsTheRight() {
        QFETCH(int, right);
        // A database of its own, with the shell's login.
        TestDatabase db(QStringLiteral("visitright"));
        QVERIFY2(db.isReady(), qPrintable(db.error()));
        ScriptedDialogs dlg;
        ShellFixture f(db);
        // The right is stored under the name ziyaretcitakip with the row's value.
        f.addUser(QStringLiteral("resepsiyon"), QStringLiteral("gizli"),
                  {{QStringLiteral("ziyaretcitakip"), right}});
        f.autoLogin(QStringLiteral("resepsiyon"), QStringLiteral("gizli"));
        // The console's main block, with the visitor windows registered.
        f.ana = std::make_unique<AnaForm>();
        AnaForm& ana = *f.ana;
        auto* dm = new TDatalar(ana.settings());
        ana.setData(bindDatalar(dm));
        ana.setDeviceFamily(std::make_unique<PlaceholderFamily>(ana.deviceModel()));
        // Registers the visitor windows with the main window; the returned object is used to reach
        // the desk.
        VisitorWindows* windows = registerVisitorWindows(ana, *dm);
        // The first show logs the user in through autoLogin.
        ana.firstShow();
        QVERIFY(ana.loggedIn());
        // Clears what the login recorded, so only the command's dialogs are counted.
        dlg.clear();
        // The desk's "Raporlar" opens the visit reports.
        dlg.answerDialog([](QDialog* d) {
            d->findChild<QAction*>(QStringLiteral("raporlar"))->trigger();
            return int(QDialog::Accepted);
        });
        dlg.answerDialog([](QDialog*) { return int(QDialog::Rejected); });
        ana.command(QStringLiteral("acZiyaretciTakip"))->trigger();
        if (right) {
            // With the right, two dialogs are recorded: the desk, then the report window.
            QCOMPARE(dlg.records().size(), 2);
            QCOMPARE(dlg.records().at(0).dialogName, QStringLiteral("ziyaretanaform"));
            QCOMPARE(dlg.records().at(1).dialogName, QStringLiteral("ziyaretraporform"));
            QCOMPARE(windows->desk()->windowTitle(), QStringLiteral("Ziyaretçi Takip"));
        } else {
            // Without the right, no window opens and only the refusal message appears.
            QCOMPARE(dlg.messages(), QStringList{QStringLiteral("Bu menüye giriş yetkiniz yok.")});
            QCOMPARE(dlg.last().caption, QStringLiteral("Yetkisiz Kullanıcı"));
        }
    }
};

QTEST_MAIN(TstVisitors)
#include "tst_visitors.moc"
