// The console's start-up without a window: connect, log in, start, end, driven through a scripted StartUi.
#include "TestSupport.h"
#include "console/DatalarBinding.h"
#include "console/shell/ConsoleStart.h"
#include "console/shell/MovementMonitor.h"
#include "console/shell/PlaceholderFamily.h"
#include "core/auth/PasswordHash.h"
#include "core/settings/AccessSettings.h"
#include "platform/db/AuditTrail.h"
#include "platform/db/DbError.h"
#include "platform/ini/IniFile.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {
// Answers the start-up's questions from a script and writes down what it was asked, in order.
class ScriptedStartUi : public StartUi {
public:
    // The same input is returned to every askLogin call.
    std::optional<LoginInput> login; // nothing: the dialog is cancelled
    // The answer given when the start-up offers the first password change.
    bool acceptsNewPassword = false;
    // Every call the start-up makes is appended here, error and failure texts included, so a test
    // compares the whole sequence.
    QStringList calls;

    std::optional<LoginInput> askLogin(const LoginPrefill&) override {
        calls << QStringLiteral("askLogin");
        return login;
    }
    bool firstPasswordChange() override {
        calls << QStringLiteral("firstPasswordChange");
        return acceptsNewPassword;
    }
    void releasing() override { calls << QStringLiteral("releasing"); }
    void connectionFailed() override { calls << QStringLiteral("connectionFailed"); }
    void loginFailed(const QString& text, bool) override { calls << QStringLiteral("loginFailed ") + text; }
    void showError(const DbError& e) override { calls << QStringLiteral("error ") + e.message(); }
    void historyUnavailable(const QString&) override { calls << QStringLiteral("historyUnavailable"); }
    void started(bool follows, bool photos) override {
        calls << QStringLiteral("started follows=%1 photos=%2").arg(follows).arg(photos);
    }
    void ended(int code) override { calls << QStringLiteral("ended %1").arg(code); }
};

// Builds one start-up the way the program does, with every part owned here; console is declared
// after ini, settings, monitor and ui, so it is destroyed before them.
struct Run {
    explicit Run(TestDatabase& db) : home(db.params()) {}
    // The test home's access.ini is read into settings before ConsoleStart is built from them,
    // then the data module and the device family are set; run() comes last, so all of them are in
    // place when it starts.
    void start() {
        ini = std::make_unique<IniFile>(home.file(QStringLiteral("access.ini")));
        settings = AccessSettings::load(*ini);
        console = std::make_unique<ConsoleStart>(*ini, settings, monitor, ui);
        console->setData(bindDatalar(new TDatalar(settings)));
        auto f = std::make_unique<PlaceholderFamily>(0);
        // The raw pointer stays usable after ownership moves into the console, so the test can
        // read started and closed.
        family = f.get();
        console->setDeviceFamily(std::move(f));
        console->run();
    }
    TestHome home;
    std::unique_ptr<IniFile> ini;
    AccessSettings settings;
    MovementMonitor monitor;
    ScriptedStartUi ui;
    std::unique_ptr<ConsoleStart> console;
    PlaceholderFamily* family = nullptr;
};
} // namespace

class TstStart : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_db;

private slots:
    // Three operators are created: izleyici with programyetkisi 0, surucu with 1, and a third
    // whose name and password are the database's own, also with 1.
    void initTestCase() {
        m_db = std::make_unique<TestDatabase>(QStringLiteral("shellstart"));
        QVERIFY2(m_db->isReady(), qPrintable(m_db->error()));
        const QVariantList users{QStringLiteral("izleyici"), PasswordHash::hash(QStringLiteral("p1")), 0,
                                 QStringLiteral("surucu"), PasswordHash::hash(QStringLiteral("p2")), 1,
                                 // The first operator: the database's own user and password.
                                 m_db->params().user, PasswordHash::hash(m_db->params().password), 1};
        // Emptying users first makes the three inserted names the only ones the login knows.
        QVERIFY(m_db->run(QStringLiteral("delete from users")));
        const SqlResult r = m_db->admin().exec(
            QStringLiteral(
                "insert into users (kullanici, sifre, programyetkisi) values (?,?,?),(?,?,?),(?,?,?)"),
            users);
        QVERIFY2(r.ok, qPrintable(r.error));
    }

    void steps_data() {
        QTest::addColumn<QString>("user"); // empty: the login dialog is cancelled
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("acceptsNewPassword");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("exitCode"); // -1: still running
        QTest::addColumn<int>("familyStarted");
        // From these two rows, programyetkisi 0 leads to follows=1 with no device family started,
        // and 1 leads to follows=0 with the family started once.
        QTest::newRow("follows the live list")
            << "izleyici"
            << "p1" << false << QStringList{"askLogin", "started follows=1 photos=1"} << -1 << 0;
        QTest::newRow("drives the devices")
            << "surucu"
            << "p2" << false << QStringList{"askLogin", "started follows=0 photos=1"} << -1 << 1;
        // Cancelling releases and ends with code 0, with no failure call.
        QTest::newRow("cancelled") << ""
                                   << "" << false << QStringList{"askLogin", "releasing", "ended 0"} << 0
                                   << 0;
        // A wrong password shows the failure text, then releases and ends with code 1.
        QTest::newRow("wrong password")
            << "izleyici"
            << "yanlis" << false
            << QStringList{"askLogin", "loginFailed Parola Hatalı...", "releasing", "ended 1"} << 1 << 0;
        // Logging in as the database's own user with its own password offers a password change;
        // refusing it ends the program with code 0.
        QTest::newRow("first operator keeps the database's password")
            << "<db>"
            << "<db>" << false << QStringList{"askLogin", "firstPasswordChange", "releasing", "ended 0"} << 0
            << 0;
    }
    void steps() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, acceptsNewPassword);
        QFETCH(QStringList, calls);
        QFETCH(int, exitCode);
        QFETCH(int, familyStarted);
        Run run(*m_db);
        // An empty user leaves login unset, which the script treats as a cancelled dialog.
        if (!user.isEmpty())
            run.ui.login =
                LoginInput{user == QLatin1String("<db>") ? m_db->params().user : user,
                           password == QLatin1String("<db>") ? m_db->params().password : password, false};
        run.ui.acceptsNewPassword = acceptsNewPassword;
        run.start();
        QCOMPARE(run.ui.calls, calls);
        // A run either ended, with no login and no data, or keeps running logged in with data; all
        // three checks follow from the exit code.
        QCOMPARE(run.console->hasEnded(), exitCode >= 0);
        QCOMPARE(run.console->loggedIn(), exitCode < 0);
        QCOMPARE(run.console->hasData(), exitCode < 0);
        if (exitCode >= 0) QCOMPARE(run.console->exitCode(), exitCode);
        // The family is started only for the operator who drives the devices.
        QCOMPARE(run.family->started, familyStarted);
        // A console that drives no device follows what the others write.
        QCOMPARE(run.monitor.hareketTimer()->isActive(), exitCode < 0 && familyStarted == 0);
    }

    void connectionFailureAsksNothing() {
        Run run(*m_db);
        // Port 1 in the login section makes the connection fail before any login is asked for.
        run.home.set(QStringLiteral("login"), QStringLiteral("port"), QStringLiteral("1"));
        run.start();
        // No askLogin call happens, and the program ends with code 1.
        QCOMPARE(run.ui.calls, (QStringList{"releasing", "connectionFailed", "ended 1"}));
        QCOMPARE(run.console->exitCode(), 1);
    }

    void quitClosesTheLinksThenEnds() {
        Run run(*m_db);
        run.ui.login = LoginInput{QStringLiteral("surucu"), QStringLiteral("p2"), false};
        run.start();
        QVERIFY(run.console->loggedIn());
        QSignalSpy endedSpy(run.console.get(), &ConsoleStart::programEnded);
        // quit closes the device family's links once, then releases and ends with code 0, emitting
        // programEnded a single time.
        run.console->quit();
        QCOMPARE(run.family->closed, 1);
        // The first two calls are askLogin and started, so only the calls quit caused are
        // compared.
        QCOMPARE(run.ui.calls.mid(2), (QStringList{"releasing", "ended 0"}));
        QCOMPARE(endedSpy.size(), 1);
        QVERIFY(!run.console->hasData());
        // The movement timer is not running once the program has ended.
        QVERIFY(!run.monitor.hareketTimer()->isActive());
    }
};

QTEST_MAIN(TstStart)
#include "tst_start.moc"
