// A site as installed: each program under its own database user with the grants of schema/, and several
// panels on one database. The programs run as processes against emulated terminals on loopback.

#include "TestSupport.h"
#include "WebFixture.h"
#include "ZkTerminalSimThread.h"
#include "platform/db/AuditTrail.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>

namespace {

const QString Loopback = QStringLiteral("127.0.0.1");
const char* const At = "2026-12-14 09:30:00";

// A database user made for one test with the rights of one grants file, dropped again at the end.
class SiteUser {
public:
    SiteUser(TestDatabase& db, const QString& grantsFile) : m_db(db) {
        m_params = db.params();
        // grants-panel.sql -> panel_<database>: one user per program and database.
        const QString role =
            QString(grantsFile).remove(QLatin1String("grants-")).remove(QLatin1String(".sql"));
        m_params.user = QStringLiteral("%1_%2").arg(role, db.name()).left(80);
        m_params.password = QStringLiteral("pw-%1").arg(QCoreApplication::applicationPid());
        m_host = Loopback;
        if (!exec(QStringLiteral("CREATE USER '%1'@'%2' IDENTIFIED BY '%3'")
                      .arg(m_params.user, m_host, m_params.password)))
            return;
        QFile f(sourceDir() + QStringLiteral("/schema/") + grantsFile);
        if (!f.open(QIODevice::ReadOnly)) {
            m_error = f.errorString();
            return;
        }
        QString script = QString::fromUtf8(f.readAll());
        script.replace(QLatin1String("@DATABASE@"), db.name())
            .replace(QLatin1String("@USER@"), m_params.user)
            .replace(QLatin1String("@HOST@"), m_host);
        Connection& admin = db.admin();
        QString error;
        QTemporaryFile tmp;
        if (!tmp.open() || tmp.write(script.toUtf8()) < 0 || !tmp.flush()) {
            m_error = QStringLiteral("cannot write the grants");
            return;
        }
        if (!TestDatabase::runScriptFile(admin, tmp.fileName(), &error)) {
            m_error = error;
            return;
        }
        m_ready = true;
    }
    ~SiteUser() { exec(QStringLiteral("DROP USER IF EXISTS '%1'@'%2'").arg(m_params.user, m_host)); }

    bool isReady() const { return m_ready; }
    QString error() const { return m_error; }
    const ConnectionParams& params() const { return m_params; }

private:
    bool exec(const QString& sql) {
        const SqlResult r = m_db.admin().exec(sql);
        if (!r.ok) m_error = r.error;
        return r.ok;
    }
    TestDatabase& m_db;
    ConnectionParams m_params;
    QString m_host;
    QString m_error;
    bool m_ready = false;
};

bool addDevice(TestDatabase& db, int cihazno, int port) {
    return db.admin()
        .exec(QStringLiteral("insert into cihazlar (cihazno, cihazadi, baglantitipi, ipadres, ipport, aktif, "
                             "giris_cikis) values (?, ?, 1, ?, ?, 1, 1)"),
              {cihazno, QStringLiteral("Kapı %1").arg(cihazno), Loopback, port})
        .ok;
}

// Persons who may always pass every listed device (card and fingerprint; not face), a visitor card whose
// open visit may pass device 1, and an operator whose password hash the panel must never see.
bool addSite(TestDatabase& db, const QList<int>& devices) {
    bool ok = db.run(QStringLiteral(
        "insert into personel_kartlari (kartno, adi, soyadi, grup_kod, giristarihi) values "
        "('00123', 'AYŞE', 'DEMİR', 1, '2000-01-01'), ('00124', 'ALİ', 'KAYA', 1, '2000-01-01');"
        "insert into kartlar (kartno, durum, ziyaretno) values ('90001', 1, 5);"
        "insert into ziyaretci_bilgileri (id, kimlikno, adisoyadi) values (3, '11111111111', 'ZEYNEP AK');"
        "insert into ziyaretci_kartlari (id, kartno, ziyaretci_id, tarih_basla, cikis_durum) values "
        "(5, '90001', 3, '2026-12-14 08:00:00', 0);"
        "insert into z_kapiyetkileri (cihazno, ziyaret_id, izin) values (1, 5, 1);"
        "insert into users (kullanici, sifre, yetki) values ('admin', '$argon2id$secret', 1)"));
    for (int d : devices)
        ok = ok &&
             db.admin()
                 .exec(QStringLiteral(
                           "insert into kapi_yetkileri (cihazno, grup_id, herzamanyetki, "
                           "parmakiziyetki, kartyetki, sifreyetki, yuzyetki) values (?, 1, 1, 1, 1, 1, 0)"),
                       {d})
                 .ok;
    return ok;
}

int countActions(const ZkTerminalSimThread& sim, int terminal, const QString& kind) {
    int n = 0;
    for (const ZkSimAction& a : sim.actions())
        n += a.terminal == terminal && a.kind == kind;
    return n;
}

bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QTest::qWait(20);
    }
    return true;
}

// The panel program with a program folder of its own, as the unit starts it.
struct PanelProcess {
    QProcess process;
    QByteArray err;

    PanelProcess(const QString& home, const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELTRANA_HOME"), home);
        process.setProcessEnvironment(env);
        process.start(binDir() + QStringLiteral("/panel"), args);
    }
    ~PanelProcess() {
        if (process.state() == QProcess::NotRunning) return;
        process.terminate(); // SIGTERM: the orderly stop
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
    QString log() {
        err += process.readAllStandardError();
        return QString::fromUtf8(err);
    }
    bool waitForLog(const QString& text, int timeoutMs = 10000) {
        return waitFor([&] { return log().contains(text) || process.state() == QProcess::NotRunning; },
                       timeoutMs) &&
               log().contains(text);
    }
    // The devices this panel answered, from its log lines "device N card C granted|refused".
    QList<int> answeredDevices() {
        QList<int> out;
        static const QRegularExpression line(QStringLiteral("device (\\d+) card \\S+ (granted|refused)"));
        for (auto it = line.globalMatch(log()); it.hasNext();)
            out << it.next().captured(1).toInt();
        std::sort(out.begin(), out.end());
        return out;
    }
};

// A program folder whose access.ini logs in as the given user.
QString makeHome(QTemporaryDir& dir, const ConnectionParams& p, const QString& extra = {}) {
    QFile f(dir.filePath(QStringLiteral("access.ini")));
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(QStringLiteral("[login]\nserver=%1\nport=%2\nuser=%3\npassword=%4\ndatabase=%5\n[ayarlar]\n%6")
                .arg(p.host)
                .arg(p.port)
                .arg(p.user, p.password, p.database, extra)
                .toUtf8());
    return dir.path();
}

} // namespace

class TestSite : public QObject {
    Q_OBJECT

private slots:
    void panelUserServesTheDoors();
    void panelUserCannotAlterOrReadPasswords();
    void consoleUserStaysInItsDatabase();
    void toolsUnderTheirUsers();
    void webUnderItsUser();
    void twoPanelsShareTheDevices();
};

void TestSite::panelUserServesTheDoors() {
    TestDatabase db(QStringLiteral("site"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    ZkTerminalSimThread sim(1);
    QVERIFY2(sim.isReady(), qPrintable(sim.error()));
    QVERIFY(addDevice(db, 1, sim.port(1)));
    QVERIFY(addSite(db, {1}));
    SiteUser user(db, QStringLiteral("grants-panel.sql"));
    QVERIFY2(user.isReady(), qPrintable(user.error()));
    QTemporaryDir dir;
    // LogYaz: the raw events go into HareketLogs too.
    const QString home = makeHome(dir, user.params(), QStringLiteral("LogYaz=1\n"));

    {
        PanelProcess panel(
            home, {QStringLiteral("site-%1").arg(QCoreApplication::applicationPid()), QStringLiteral("1")});
        QVERIFY2(panel.waitForLog(QStringLiteral("started 1 channels")), qPrintable(panel.log()));
        QVERIFY(
            waitFor([&] { return db.scalar("select durum from cihazlar where cihazno=1").toInt() == 1; }));
        sim.command(QStringLiteral("swipe 1 123"));
        QVERIFY(waitFor([&] { return countActions(sim, 1, QStringLiteral("door-open")) == 1; }));
        sim.command(QStringLiteral("swipe 1 999"));
        QVERIFY2(panel.waitForLog(QStringLiteral("device 1 card 00999 refused")), qPrintable(panel.log()));
        QCOMPARE(countActions(sim, 1, QStringLiteral("door-open")), 1);
        QCOMPARE(db.count(QStringLiteral("personel_giriscikis"), QStringLiteral("cihaz=1 and giris_izin=1")),
                 1);
        QCOMPARE(db.count(QStringLiteral("hareketler")), 2);
        QCOMPARE(db.count(QStringLiteral("HareketLogs")), 2);
        QVERIFY2(!panel.log().contains(QLatin1String("failed")), qPrintable(panel.log()));
    }

    // decide --panel under the same user: a person by card, by a face the matrix does not allow, a visitor,
    // an unknown card. Every one is decided and recorded, none fails secure.
    const struct {
        const char* card;
        int verify;
        int permission;
        const char* table;
    } cases[] = {{"00124", 2, 1, "personel_giriscikis"},
                 {"00123", 3, 2, ""},
                 {"90001", 2, 1, "ziyaretci_giriscikis"},
                 {"00555", 2, 2, ""}};
    for (const auto& c : cases) {
        QProcess decide;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELTRANA_HOME"), home);
        decide.setProcessEnvironment(env);
        decide.start(binDir() + QStringLiteral("/decide"),
                     {QStringLiteral("--panel"), QStringLiteral("--json"), QStringLiteral("--at"),
                      QString::fromLatin1(At), QString::fromLatin1(c.card), QStringLiteral("1"),
                      QString::number(c.verify), QStringLiteral("0")});
        QVERIFY(decide.waitForFinished(30000));
        const QByteArray out = decide.readAllStandardOutput();
        QVERIFY2(decide.exitCode() == 0, decide.readAllStandardError().constData());
        const QJsonObject o = QJsonDocument::fromJson(out).object();
        QVERIFY2(!o.contains(QLatin1String("failSecure")), out.constData());
        QCOMPARE(o.value(QLatin1String("answer")).toObject().value(QLatin1String("permission")).toInt(),
                 c.permission);
        QCOMPARE(o.value(QLatin1String("passage")).toObject().value(QLatin1String("table")).toString(),
                 QString::fromLatin1(c.table));
        QVERIFY2(o.value(QLatin1String("movement")).isObject(), out.constData());
    }
    // No statement of the panel or of decide was refused: nothing in the SQL error log.
    QVERIFY2(!QFile::exists(dir.filePath(QStringLiteral("Log.ini"))), "Log.ini was written");
}

namespace {
// Runs each statement as the user; `allowed` says whether the server must accept it. A refusal must come
// from the privileges (1142 table, 1143 column, 1044 database, 1045 grant, 1227 global right), not from
// a mistake in the statement.
void checkRights(const SiteUser& user, const QList<std::pair<const char*, bool>>& statements) {
    Connection c(QStringLiteral("site_user"));
    QVERIFY2(c.open(user.params()), qPrintable(c.lastError()));
    for (const auto& [sql, allowed] : statements) {
        const SqlResult r = c.exec(QString::fromUtf8(sql));
        QVERIFY2(r.ok == allowed,
                 qPrintable(QStringLiteral("%1: %2 %3").arg(sql).arg(r.errorNumber).arg(r.error)));
        if (!allowed)
            QVERIFY2(QList<int>({1044, 1045, 1142, 1143, 1227}).contains(r.errorNumber),
                     qPrintable(QStringLiteral("%1: %2 %3").arg(sql).arg(r.errorNumber).arg(r.error)));
    }
}
} // namespace

void TestSite::panelUserCannotAlterOrReadPasswords() {
    TestDatabase db(QStringLiteral("site"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    SiteUser user(db, QStringLiteral("grants-panel.sql"));
    QVERIFY2(user.isReady(), qPrintable(user.error()));
    checkRights(user, {
                          {"alter table personel_kartlari add x int", false},
                          {"create table x (id int)", false},
                          {"drop table HareketLogs", false},
                          {"truncate hareketler", false},
                          {"delete from personel_giriscikis", false},
                          {"select sifre from users", false},
                          {"select kullanici from users", false},
                          {"select * from personel_kartlari", false},
                          {"select kimlikno from ziyaretci_bilgileri", false},
                          {"update kapi_yetkileri set herzamanyetki=1", false},
                          {"update personel_giriscikis set cihaz=9", false},
                          {"grant select on *.* to current_user()", false},
                          // What it does need, beside the decision: its device rows and their states.
                          {"update cihazlar set durum=2, aktif=0 where cihazno=1", true},
                          {"select adi, soyadi, kartno from personel_kartlari", true},
                      });
}

void TestSite::consoleUserStaysInItsDatabase() {
    TestDatabase db(QStringLiteral("site"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    SiteUser user(db, QStringLiteral("grants-console.sql"));
    QVERIFY2(user.isReady(), qPrintable(user.error()));
    checkRights(user, {
                          // What the console runs: the schema upgrade, the emptying of the live list, the
                          // windows' edits and deletes, the operators.
                          {"alter table cihazlar add yeni int", true},
                          {"create table if not exists yeni (id int)", true},
                          {"alter table hareketler add key yeni (isim)", true},
                          {"truncate hareketler", true},
                          {"delete from personel_kartlari where id=0", true},
                          {"select sifre from users", true},
                          // Nothing outside its database, no server administration.
                          {"select * from mysql.user", false},
                          {"create database veltrana_other", false},
                          {"grant select on *.* to current_user()", false},
                          {"set global max_connections=500", false},
                      });
    // The change history's triggers are made by the console under this user.
    Connection console(QStringLiteral("site-console"));
    QVERIFY2(console.open(user.params()), qPrintable(console.lastError()));
    QCOMPARE(AuditTrail::installTriggers(console), QString());
}

namespace {
// Runs a tool with the program folder; its exit code, -1 when it did not end normally.
int runTool(const QString& home, const QString& program, const QStringList& args, QString* out,
            QString* err = nullptr) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELTRANA_HOME"), home);
    p.setProcessEnvironment(env);
    p.start(binDir() + QLatin1Char('/') + program, args);
    if (!p.waitForFinished(60000)) return -1;
    *out = QString::fromUtf8(p.readAllStandardOutput());
    if (err) *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}
} // namespace

// The report and the offline import each under the user of its grants file.
void TestSite::toolsUnderTheirUsers() {
    TestDatabase db(QStringLiteral("site"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QVERIFY(addDevice(db, 1, 4370));
    QVERIFY(addSite(db, {1}));
    QVERIFY(
        db.run(QStringLiteral("insert into personel_kartlari (kartno, adi, soyadi, giristarihi, DigerKartno) "
                              "values ('0001234567', 'CAN', 'ÖZ', '2000-01-01', '0007654321')")));
    QString out, err;

    SiteUser reporter(db, QStringLiteral("grants-report.sql"));
    QVERIFY2(reporter.isReady(), qPrintable(reporter.error()));
    QTemporaryDir reportDir;
    const QString reportHome = makeHome(reportDir, reporter.params());
    QCOMPARE(runTool(reportHome, QStringLiteral("report"),
                     {QStringLiteral("--kind"), QStringLiteral("12"), QStringLiteral("--csv"),
                      QStringLiteral("-")},
                     &out),
             0);
    QVERIFY2(out.contains(QStringLiteral("AYŞE")), qPrintable(out));
    // Who is inside: nobody yet (1) or a list (0), never a failed statement (2).
    const int inside =
        runTool(reportHome, QStringLiteral("report"),
                {QStringLiteral("--inside"), QStringLiteral("--csv"), QStringLiteral("-")}, &out, &err);
    QVERIFY2(inside == 0 || inside == 1, qPrintable(err));
    // An operator's report reads the operator's rights, never the password.
    QVERIFY(db.run(QStringLiteral("insert into users (kullanici, sifre, yetki) values ('ayse', 'x', 1)")));
    QCOMPARE(runTool(reportHome, QStringLiteral("report"),
                     {QStringLiteral("--kind"), QStringLiteral("12"), QStringLiteral("--user"),
                      QStringLiteral("ayse"), QStringLiteral("--csv"), QStringLiteral("-")},
                     &out, &err),
             0);
    checkRights(reporter, {{"delete from hareketler", false},
                           {"update users set yetki=1", false},
                           {"select sifre from users", false},
                           {"select yetki, grupyetki from users", true}});

    SiteUser importer(db, QStringLiteral("grants-import.sql"));
    QVERIFY2(importer.isReady(), qPrintable(importer.error()));
    QTemporaryDir importDir;
    const QString importHome = makeHome(importDir, importer.params());
    const QString file = importDir.filePath(QStringLiteral("kayit.txt"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // By card, by second card, and an unknown card that waits for the next run.
        f.write("1 0001234567 1 2026/12/14 08:30\n1 0007654321 1 2026/12/14 08:31\n"
                "1 0009999999 1 2026/12/14 08:32\n");
    }
    QCOMPARE(runTool(importHome, QStringLiteral("offline-import"),
                     {QStringLiteral("--file"), file, QStringLiteral("--format"), QStringLiteral("1")}, &out,
                     &err),
             0);
    QVERIFY2(!err.contains(QLatin1String("denied")), qPrintable(err));
    QCOMPARE(out, QStringLiteral("Okunan Kayıt Sayısı : 3\nHatalı Kayıt Sayısı : 1\n"));
    QCOMPARE(db.count(QStringLiteral("personel_giriscikis"), QStringLiteral("cihaz=1")), 2);
    QCOMPARE(db.count(QStringLiteral("hareket_tampon")), 1);
    QVERIFY(!QFile::exists(file));
    // The staging table's device column was widened under the import's own rights.
    QCOMPARE(db.scalar("select DATA_TYPE from information_schema.COLUMNS where TABLE_SCHEMA=database() and "
                       "TABLE_NAME='hareket_tampon' and COLUMN_NAME='cihaz'")
                 .toString(),
             QStringLiteral("int"));
    checkRights(importer, {{"select adi from personel_kartlari", false},
                           {"select * from users", false},
                           {"delete from personel_giriscikis", false}});
}

// The web program under the user of grants-web.sql: an old clear-text password upgraded at the login, the
// roll call, the login and logout in the change history; nothing else written, no passage read for writing.
void TestSite::webUnderItsUser() {
    TestDatabase db(QStringLiteral("site"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QVERIFY(addDevice(db, 1, 4370));
    QVERIFY(addSite(db, {1}));
    QVERIFY(
        db.run(QStringLiteral("insert into users (kullanici, sifre, yetki) values ('ayse', 'Eski-1', 1)")));
    SiteUser user(db, QStringLiteral("grants-web.sql"));
    QVERIFY2(user.isReady(), qPrintable(user.error()));
    QTemporaryDir dir;
    WebProcess web(makeHome(dir, user.params()));
    QVERIFY2(web.isReady(), qPrintable(web.error()));
    const HttpAnswer login = httpRequest(QStringLiteral("POST"), web.url(QStringLiteral("/api/login")),
                                         loginBody(QStringLiteral("ayse"), QStringLiteral("Eski-1")));
    QCOMPARE(login.status, 200);
    QVERIFY(db.scalar(QStringLiteral("select sifre from users where kullanici='ayse'"))
                .toString()
                .startsWith(QLatin1String("$argon2id$")));
    QCOMPARE(httpRequest(QStringLiteral("GET"), web.url(QStringLiteral("/api/inside")), {}, login.session())
                 .status,
             200);
    QCOMPARE(httpRequest(QStringLiteral("POST"), web.url(QStringLiteral("/api/logout")), {}, login.session())
                 .status,
             200);
    QCOMPARE(db.count(QStringLiteral("islem_gecmisi"), QStringLiteral("kullanici='ayse'")), 2);
    QCOMPARE(httpRequest(QStringLiteral("GET"), web.url(QStringLiteral("/api/health"))).status, 200);
    checkRights(user, {{"delete from personel_giriscikis", false},
                       {"update users set yetki=1", false},
                       {"delete from islem_gecmisi", false},
                       {"select sifre from users", true}});
}

void TestSite::twoPanelsShareTheDevices() {
    TestDatabase db(QStringLiteral("site"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    const int devices = 4;
    ZkTerminalSimThread sim(devices);
    QVERIFY2(sim.isReady(), qPrintable(sim.error()));
    QList<int> all;
    for (int d = 1; d <= devices; ++d) {
        QVERIFY(addDevice(db, d, sim.port(d)));
        all << d;
    }
    QVERIFY(addSite(db, all));
    SiteUser user(db, QStringLiteral("grants-panel.sql"));
    QVERIFY2(user.isReady(), qPrintable(user.error()));
    // Each panel has a program folder of its own, as each unit instance has.
    QTemporaryDir dirA, dirB;
    const QString name = QStringLiteral("site-%1-").arg(QCoreApplication::applicationPid());
    PanelProcess a(makeHome(dirA, user.params()),
                   {name + QLatin1Char('A'), QStringLiteral("1"), QStringLiteral("3")});
    PanelProcess b(makeHome(dirB, user.params()),
                   {name + QLatin1Char('B'), QStringLiteral("2"), QStringLiteral("4")});
    QVERIFY2(a.waitForLog(QStringLiteral("started 2 channels")), qPrintable(a.log()));
    QVERIFY2(b.waitForLog(QStringLiteral("started 2 channels")), qPrintable(b.log()));
    QVERIFY(
        waitFor([&] { return db.count(QStringLiteral("cihazlar"), QStringLiteral("durum=1")) == devices; }));

    // Two cards at every door, all at once.
    for (int d = 1; d <= devices; ++d) {
        sim.command(QStringLiteral("swipe %1 123").arg(d));
        sim.command(QStringLiteral("swipe %1 124").arg(d));
    }
    QVERIFY(waitFor([&] {
        for (int d = 1; d <= devices; ++d)
            if (countActions(sim, d, QStringLiteral("door-open")) < 2) return false;
        return true;
    }));
    QTest::qWait(500); // a second decision of a swipe would land meanwhile

    for (int d = 1; d <= devices; ++d) {
        // One link per terminal: only the panel serving it connected.
        QCOMPARE(countActions(sim, d, QStringLiteral("connected")), 1);
        QCOMPARE(countActions(sim, d, QStringLiteral("door-open")), 2);
        for (int person : {1, 2}) {
            const QString where =
                QStringLiteral("cihaz=%1 and personel_id=%2 and giris_izin=1").arg(d).arg(person);
            QCOMPARE(db.count(QStringLiteral("personel_giriscikis"), where), 1);
        }
        QCOMPARE(db.count(QStringLiteral("hareketler"), QStringLiteral("cihaz=%1 and gecisdurum=1").arg(d)),
                 2);
    }
    QCOMPARE(db.count(QStringLiteral("personel_giriscikis")), 2 * devices);
    QCOMPARE(db.count(QStringLiteral("hareketler")), 2 * devices);
    // Each swipe was answered by the panel serving its door, and by no other.
    QCOMPARE(a.answeredDevices(), QList<int>({1, 1, 3, 3}));
    QCOMPARE(b.answeredDevices(), QList<int>({2, 2, 4, 4}));

    // Stopping one panel leaves the other serving its doors.
    a.process.terminate();
    QVERIFY(a.process.waitForFinished(10000));
    QCOMPARE(a.process.exitCode(), 0);
    sim.command(QStringLiteral("swipe 4 999"));
    QVERIFY2(b.waitForLog(QStringLiteral("device 4 card 00999 refused")), qPrintable(b.log()));
}

QTEST_MAIN(TestSite)
#include "tst_site.moc"
