#pragma once

#include "platform/db/Connection.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

// Address of the private test server exported by test.sh (VELTRANA_TEST_DB_*).
ConnectionParams testServerParams(const QString& database = {});

// A fresh database built from schema/access.sql (or left empty), dropped again on destruction.
class TestDatabase {
public:
    enum class Schema { Full, Empty };
    explicit TestDatabase(const QString& prefix = QStringLiteral("t"), Schema schema = Schema::Full);
    ~TestDatabase();

    bool isReady() const { return m_ready; }
    QString error() const { return m_error; }
    const QString& name() const { return m_name; }
    ConnectionParams params() const { return testServerParams(m_name); }

    // An admin connection to this database for arranging fixtures and reading results.
    Connection& admin() { return *m_admin; }
    // Runs ";"-separated statements on the admin connection; false (with a warning) at the first failure.
    bool run(const QString& script);
    // First column of the first row, or a null value.
    QVariant scalar(const QString& sql);
    int count(const QString& table, const QString& where = {});

    // Runs an SQL file statement by statement.
    static bool runScriptFile(Connection& c, const QString& path, QString* error);

private:
    QString m_name;
    bool m_ready = false;
    QString m_error;
    std::unique_ptr<Connection> m_admin;
};

// A program folder (VELTRANA_HOME) in a temporary directory with an access.ini whose [login]
// points at the given database on the test server.
class TestHome {
public:
    explicit TestHome(const ConnectionParams& db);
    ~TestHome();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    // Writes one key into access.ini.
    void set(const QString& section, const QString& key, const QString& value);

private:
    QTemporaryDir m_dir;
    QByteArray m_previousHome;
    bool m_hadHome = false;
};

QString sourceDir();
QString binDir();
