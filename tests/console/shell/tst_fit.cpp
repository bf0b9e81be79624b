// Every console window at 1280×800: opened through the main window's commands as an operator opens it,
// each must lie inside the screen with all of its buttons reachable.
#include "ShellFixture.h"
#include "console/ConsoleWindows.h"
#include "console/devices/EgsFamily.h"
#include "console/devices/MwFamily.h"
#include "console/devices/ZkFamily.h"
#include "platform/ui/ProgramUi.h"
#include "platform/ui/WindowMemory.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>

namespace {
// Pumps the event loop five times with a short wait each time, so that the shows, layouts and
// geometry changes queued by a show or a click have taken effect before any geometry is read.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QTest::qWait(5);
    }
}

// Names of the buttons (and the window itself) that lie outside the screen's free area.
QStringList outside(QWidget* window) {
    // availableGeometry leaves out the parts of the screen taken by panels, and the whole frame
    // (title bar included), not just the client area, must lie inside it.
    const QRect free = window->screen()->availableGeometry();
    QStringList out;
    if (!free.contains(window->frameGeometry()))
        out << QStringLiteral("%1 %2x%3")
                   .arg(window->objectName())
                   .arg(window->width())
                   .arg(window->height());
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        // Hidden buttons and buttons whose top-level window is another one, such as a child
        // dialog, are skipped here; that window is measured on its own when it is shown.
        if (!b->isVisibleTo(window) || b->window() != window) continue;
        // The button's rectangle in global coordinates, so it can be compared with the screen
        // area; a button that is only partly off-screen still counts as outside.
        const QRect at(b->mapToGlobal(QPoint(0, 0)), b->size());
        // The caption is used when the button has no objectName, so the failure message can still
        // name it.
        if (!free.contains(at)) out << (b->objectName().isEmpty() ? b->text() : b->objectName());
    }
    return out;
}

// Shows every modal window instead of running it and notes what does not fit; a window may be driven
// further (a button clicked) by a step registered for its object name.
class FitDialogs : public ScriptedDialogs {
public:
    // An action keyed by dialog objectName that runs after the first measurement; the dialog is
    // measured again afterwards, so growth caused by the action is caught too.
    QHash<QString, std::function<void(QDialog*)>> steps;
    // Misfits keyed by dialog objectName; nested exec calls add their own entries, and each test
    // clears the hash before it starts.
    QHash<QString, QStringList> misfits;
    // The objectName of every dialog shown, in order, so a test can confirm that its command
    // opened the expected window.
    QStringList seen;

    // Stands in for the modal loop: the dialog is shown, measured, driven by its step if it has
    // one, measured again and hidden. Returning Rejected sends the caller down its cancel path.
    int exec(QDialog* dialog) override {
        dialog->show();
        settle();
        const QString name = dialog->objectName();
        seen << name;
        QStringList bad = outside(dialog);
        // A step may trigger actions that open further dialogs; those pass through exec
        // reentrantly and are recorded under their own names before this call goes on.
        if (auto step = steps.value(name)) {
            step(dialog);
            settle();
            bad << outside(dialog);
        }
        if (!bad.isEmpty()) misfits[name] << bad;
        dialog->hide();
        return QDialog::Rejected;
    }
    Button message(const QString&, const QString&, Icon, Buttons buttons, Button def, QWidget*,
                   const QString&) override {
        // Message boxes are answered with No if it is offered, else Cancel, else the default
        // button, so prompts take the declining answer and the run continues without waiting.
        return buttons.testFlag(No) ? No : (buttons.testFlag(Cancel) ? Cancel : def);
    }
};
} // namespace

// All rows and tests share one database, fixture, main window and dialog stub, all created once in
// initTestCase; each row starts from the main window as the previous row left it.
class TstFit : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<ShellFixture> f;
    std::unique_ptr<FitDialogs> dialogs;
    // The data object returned by wireConsole; deviceWindowsFitTheScreen builds the device windows
    // on it.
    TDatalar* data = nullptr;
    // Holds the INI settings for the whole run, so window geometry remembered by earlier runs
    // cannot move or resize the windows under test.
    QTemporaryDir settings;

private slots:
    void initTestCase() {
        // Fails early if the offscreen screen configured in main was not applied, because every
        // fit check assumes 1280×800.
        QCOMPARE(QApplication::primaryScreen()->geometry().size(), QSize(1280, 800));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
        ProgramUi::setUp(QStringLiteral("Veltrana Access Control"));
        db = std::make_unique<TestDatabase>(QStringLiteral("fit"));
        QVERIFY2(db->isReady(), qPrintable(db->error()));
        f = std::make_unique<ShellFixture>(*db);
        QVERIFY(f->addUser(QStringLiteral("yonetici"), QStringLiteral("Parola-1"),
                           {{QStringLiteral("yetki"), 1}}) > 0);
        f->autoLogin(QStringLiteral("yonetici"), QStringLiteral("Parola-1"));
        dialogs = std::make_unique<FitDialogs>();
        f->ana = std::make_unique<AnaForm>();
        // Device wiring is turned off; deviceWindowsFitTheScreen constructs the three device
        // windows itself.
        ConsoleWiring wiring;
        wiring.devices = false;
        data = wireConsole(*f->ana, wiring).data;
        f->ana->show();
        f->ana->firstShow();
        // loggedIn is checked only after firstShow, where the auto-login prepared above is
        // expected to have taken effect.
        QVERIFY(f->ana->loggedIn());
        settle();
    }

    void cleanupTestCase() {
        // The main window is destroyed explicitly first, while the dialog stub and the database
        // still exist.
        if (f) f->ana.reset();
        dialogs.reset();
    }

    void windowFitsTheScreen_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("window");
        // Each row pairs a main-window command name with the objectName of the dialog it must
        // open; two report commands lead to the same dialog name.
        const char* const rows[][2] = {
            {"personel_kartlari", "PersonelForm"},   {"sirkettanim", "BolumForm"},
            {"grupgecisayarlari", "GecisYetkiForm"}, {"kullaniciayarlari", "kullaniciform"},
            {"pdksayarlari", "pdksayarform"},        {"acSQLIslemleri", "SQLform"},
            {"A_BilgiTransferi", "BilgileriAlForm"}, {"acZiyaretciTakip", "ziyaretanaform"},
            {"PersonelAyrintiliItem", "raporform"},  {"PersonelListItem", "raporform"},
            {"SuAnIcerdekiler", "icerdekilerform"},  {"islemgecmisi", "islemgecmisiform"},
        };
        for (const auto& r : rows)
            QTest::newRow(r[0]) << QString::fromLatin1(r[0]) << QString::fromLatin1(r[1]);
    }

    void windowFitsTheScreen() {
        QFETCH(QString, command);
        QFETCH(QString, window);
        // The main window itself must fit before each row; a failure here points to an earlier row
        // that left it moved or resized.
        QVERIFY(outside(f->ana.get()).isEmpty());
        // Both lists are cleared so that dialogs recorded by an earlier row are not counted again.
        dialogs->misfits.clear();
        dialogs->seen.clear();
        // A null action means the command name in the row is not known to the main window.
        QAction* a = f->ana->command(command);
        QVERIFY2(a, qPrintable(command));
        // With the stub in place each exec returns at once, so by the time trigger and settle
        // return, every dialog the command opened has been measured and recorded.
        a->trigger();
        settle();
        QVERIFY2(dialogs->seen.contains(window), qPrintable(dialogs->seen.join(QLatin1Char(','))));
        // Builds "name: button,button; name: ..." over every misfit window, so one failure message
        // names every offender.
        QVERIFY2(dialogs->misfits.isEmpty(), qPrintable(QStringLiteral("%1").arg([&] {
                     QStringList t;
                     for (auto it = dialogs->misfits.begin(); it != dialogs->misfits.end(); ++it)
                         t << it.key() + QStringLiteral(": ") + it.value().join(QLatin1Char(','));
                     return t.join(QLatin1String("; "));
                 }())));
    }

    // The three device families' windows, the ZK one with its 13 columns.
    void deviceWindowsFitTheScreen() {
        // The three device windows are stack objects shown non-modally and destroyed when the test
        // returns.
        TKapiAyarForm zk(*data, f->ana->settings(), f->ana.get());
        Tegs_kapiayarform egs(*data, f->ana->settings(), f->ana.get());
        Tmw_kapiayarform mw(*data, f->ana->settings(), &f->ana->accessIni(), f->ana.get());
        for (QDialog* d : std::initializer_list<QDialog*>{&zk, &egs, &mw}) {
            d->show();
            settle();
            // outside is called a second time only to build the failure message.
            QVERIFY2(outside(d).isEmpty(), qPrintable(outside(d).join(QLatin1Char(','))));
            d->hide();
        }
    }

    // The visitor windows open from the visitor desk; the visitor report grows when the movements are
    // asked for.
    void visitorWindowsFitTheScreen() {
        dialogs->misfits.clear();
        dialogs->seen.clear();
        // The desk's step triggers four of its actions by objectName. Each one opens its window
        // through the stub, which measures it in turn; an action that cannot be found is skipped,
        // and its absence shows up in the seen check below.
        dialogs->steps.insert(QStringLiteral("ziyaretanaform"), [](QDialog* desk) {
            for (const char* name : {"ziyaretcigiris", "karttanimlama", "giriscikislar", "raporlar"})
                if (auto* a = desk->findChild<QAction*>(QString::fromLatin1(name))) a->trigger();
        });
        // The report is measured once as it opens and again after the button has been clicked.
        dialogs->steps.insert(QStringLiteral("ziyaretraporform"), [](QDialog* report) {
            if (auto* b = report->findChild<QAbstractButton*>(QStringLiteral("hareketbuton"))) b->click();
        });
        f->ana->command(QStringLiteral("acZiyaretciTakip"))->trigger();
        settle();
        // Only these three windows must have been seen; any others the desk opens are still
        // checked for fit.
        for (const char* name : {"ziyaretanaform", "ziyaretraporform", "kartform"})
            QVERIFY2(dialogs->seen.contains(QLatin1String(name)),
                     qPrintable(dialogs->seen.join(QLatin1Char(','))));
        QStringList t;
        for (auto it = dialogs->misfits.begin(); it != dialogs->misfits.end(); ++it)
            t << it.key() + QStringLiteral(": ") + it.value().join(QLatin1Char(','));
        QVERIFY2(t.isEmpty(), qPrintable(t.join(QLatin1String("; "))));
        // The steps are removed so that later tests do not run them.
        dialogs->steps.clear();
    }
};

int main(int argc, char** argv) {
    // An offscreen screen of 1280×800, the smallest the console is used on.
    QTemporaryDir dir;
    // The screen description lives in a temporary directory that exists until main returns, which
    // is after the platform plugin has read it.
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    // The offscreen platform reads its screen list from this JSON: one screen at the origin, 1280
    // by 800, at 96 dpi and device pixel ratio 1, so that logical and physical pixels match.
    if (file.open(QIODevice::WriteOnly))
        file.write(R"({"screens":[{"name":"s","x":0,"y":0,"width":1280,"height":800,"logicalDpi":96,)"
                   R"("logicalBaseDpi":96,"dpr":1}]})");
    file.close();
    // Must be set before QApplication is constructed, because the platform plugin and its
    // configuration are chosen at that point.
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(config));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("console"));
    // Hiding the last dialog must not quit the application while tests are still running.
    QApplication::setQuitOnLastWindowClosed(false);
    TstFit test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_fit.moc"
