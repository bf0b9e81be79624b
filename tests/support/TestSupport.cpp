/*
 * Shared test scaffolding: paths and test-server parameters read from the environment with
 * built-in defaults, a TestDatabase that creates a uniquely named database and drops it on
 * destruction, and a TestHome that points VELTRANA_HOME at a temporary folder holding an
 * access.ini. Scripts are split with ScriptRunner::split and run one statement at a time on a
 * Connection, stopping at the first failure and reporting it with the failing statement's text.
 * TestDatabase first connects with no database selected, creates its own database, then keeps an
 * admin connection to it for fixtures and reads.
 */
#include "TestSupport.h"

#include "platform/db/ScriptRunner.h"
#include "platform/ini/IniFile.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QTest>

namespace {
// A per-process counter; combined with the process id it keeps database names apart, both between
// test processes and between databases made in one process.
QAtomicInt g_counter;
}

QString sourceDir() {
    return qEnvironmentVariable("VELTRANA_SOURCE_DIR", QStringLiteral(VELTRANA_SOURCE_DIR_DEFAULT));
}
QString binDir() {
    return qEnvironmentVariable("VELTRANA_BIN_DIR", QStringLiteral(VELTRANA_BIN_DIR_DEFAULT));
}

ConnectionParams testServerParams(const QString& database) {
    ConnectionParams p;
    p.host = qEnvironmentVariable("VELTRANA_TEST_DB_HOST", QStringLiteral("127.0.0.1"));
    // The port text is turned into a number with toInt, so text that is not a number gives port 0.
    p.port = qEnvironmentVariable("VELTRANA_TEST_DB_PORT", QStringLiteral("3306")).toInt();
    p.user = qEnvironmentVariable("VELTRANA_TEST_DB_USER", QStringLiteral("root"));
    p.password = qEnvironmentVariable("VELTRANA_TEST_DB_PASSWORD");
    p.database = database;
    return p;
}

namespace {
// Runs a ";"-separated script statement by statement; stops at the first failure.
bool runScript(Connection& c, const QString& script, QString* error) {
    for (const QString& statement : ScriptRunner::split(script)) {
        // Blank pieces, such as the one after a trailing ";", are skipped rather than sent to the
        // server.
        if (statement.trimmed().isEmpty()) continue;
        const SqlResult r = c.exec(statement);
        if (!r.ok) {
            *error = r.error + QStringLiteral(" in: ") + statement;
            return false;
        }
    }
    return true;
}
} // namespace

bool TestDatabase::runScriptFile(Connection& c, const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + f.errorString();
        return false;
    }
    return runScript(c, QString::fromUtf8(f.readAll()), error);
}

TestDatabase::TestDatabase(const QString& prefix, Schema schema) {
    // Worked example: prefix "decide", pid 4321, first use of the counter (post-increment yields
    // 0) gives "decide_4321_0".
    m_name = QStringLiteral("%1_%2_%3").arg(prefix).arg(QCoreApplication::applicationPid()).arg(g_counter++);
    // This connection selects no database, because the database does not exist yet.
    Connection server(QStringLiteral("testserver_") + m_name);
    if (!server.open(testServerParams())) {
        m_error = server.lastError();
        return;
    }
    // Removes any leftover database with the same name. Its result is overwritten: only the CREATE
    // result is checked.
    SqlResult r = server.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_name));
    r = server.exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(m_name));
    if (!r.ok) {
        m_error = r.error;
        return;
    }
    // The server-level connection is closed before the admin connection is opened on the new
    // database.
    server.close();
    m_admin = std::make_unique<Connection>(QStringLiteral("testadmin_") + m_name);
    if (!m_admin->open(params())) {
        m_error = m_admin->lastError();
        return;
    }
    if (schema == Schema::Full &&
        !runScriptFile(*m_admin, sourceDir() + QStringLiteral("/schema/access.sql"), &m_error))
        return;
    // m_ready is set only here, so any early return leaves it false with m_error filled in.
    m_ready = true;
}

TestDatabase::~TestDatabase() {
    // If the server could not be reached, m_admin was never made and nothing is dropped.
    if (!m_admin) return;
    m_admin->exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_name));
    m_admin.reset();
}

bool TestDatabase::run(const QString& script) {
    QString error;
    // Needs the admin connection that the constructor made.
    if (!runScript(*m_admin, script, &error)) {
        qWarning().noquote() << "fixture statement failed:" << error;
        return false;
    }
    return true;
}

QVariant TestDatabase::scalar(const QString& sql) {
    const SqlResult r = m_admin->exec(sql);
    // Returns a null QVariant for a failed query or for no rows; count() then turns this into 0
    // through toInt.
    if (!r.ok || r.rows.isEmpty()) return {};
    return r.rows.first().value(0);
}

int TestDatabase::count(const QString& table, const QString& where) {
    // Example: count("hareketler", "kartno='-h'") runs "select count(*) from `hareketler` where
    // kartno='-h'". An empty where adds no clause.
    return scalar(QStringLiteral("select count(*) from `%1`%2")
                      .arg(table, where.isEmpty() ? QString() : QStringLiteral(" where ") + where))
        .toInt();
}

TestHome::TestHome(const ConnectionParams& db) {
    // The earlier value, and whether one existed, are saved so the destructor can put it back or
    // unset it. The change applies to the whole process and to any child process started while it
    // holds.
    m_hadHome = qEnvironmentVariableIsSet("VELTRANA_HOME");
    m_previousHome = qgetenv("VELTRANA_HOME");
    qputenv("VELTRANA_HOME", m_dir.path().toUtf8());
    set(QStringLiteral("login"), QStringLiteral("server"), db.host);
    set(QStringLiteral("login"), QStringLiteral("port"), QString::number(db.port));
    set(QStringLiteral("login"), QStringLiteral("user"), db.user);
    set(QStringLiteral("login"), QStringLiteral("password"), db.password);
    set(QStringLiteral("login"), QStringLiteral("database"), db.database);
}

TestHome::~TestHome() {
    if (m_hadHome)
        qputenv("VELTRANA_HOME", m_previousHome);
    else
        qunsetenv("VELTRANA_HOME");
}

void TestHome::set(const QString& section, const QString& key, const QString& value) {
    // Each call opens access.ini in the temporary folder again and writes a single key.
    IniFile(file(QStringLiteral("access.ini"))).writeString(section, key, value);
}
