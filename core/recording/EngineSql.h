#pragma once

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <map>
#include <utility>

// A statement of the console that failed: ends the handler, shown with the server's text. One exception
// type for every database failure of the console.
using SqlError = DbError;

// How the statements of a decision run and what a failure does.
class EngineSql {
public:
    explicit EngineSql(Connection& db) : m_db(db) {}
    virtual ~EngineSql() = default;
    // Rows of a query; on failure the console raises SqlError, the panel logs and returns !ok.
    virtual SqlResult query(const QString& sql, const QVariantList& binds = {}) = 0;
    // Number of rows of a counting query; -1 on a (logged) failure in the panel.
    virtual int count(const QString& sql, const QVariantList& binds = {}) = 0;
    // A statement without rows; returns the result (the console raises on failure).
    virtual SqlResult command(const QString& sql, const QVariantList& binds = {}) = 0;

    // One of the engine's inserts into `table` (by its auto-increment id). A write whose answer is lost is
    // not sent again by the connection, so the row is looked for on the new session instead of guessed:
    // among the rows newer than the last one this object wrote there, by `keys` (column, value), with a
    // locking read that waits for a commit still in progress. Found, the insert is done and the result
    // carries that id; absent, it failed; when the lookup cannot tell either, the failure keeps
    // outcomeUnknown. A failure then goes the way of any other (raised or logged).
    using Keys = QList<std::pair<QString, QVariant>>;
    SqlResult insert(const QString& table, const QString& sql, const QVariantList& binds, const Keys& keys);
    // A statement that leaves the same rows however often it runs (a row set to fixed values by its id):
    // sent once more when its answer was lost.
    SqlResult rewrite(const QString& sql, const QVariantList& binds);

    // Statements that failed so far, so a decision can tell whether one of its own did.
    int failures() const { return m_failures; }

protected:
    // What a failed statement does: the console raises, the panel logs it and goes on.
    virtual void failed(const QString& sql, const QVariantList& binds, const SqlResult& r) = 0;
    Connection& m_db;
    int m_failures = 0;

private:
    // The newest id this object has written to each table, or could see before its first write there.
    std::map<QString, qint64> m_lastIds;
    // The row an insert whose answer was lost wrote, if it is there.
    SqlResult lookUp(const QString& table, const Keys& keys, qint64 after);
};

// Console: the shared connection; a failing statement raises.
class ConsoleSql : public EngineSql {
public:
    explicit ConsoleSql(Connection& db) : EngineSql(db) {}
    SqlResult query(const QString& sql, const QVariantList& binds = {}) override;
    int count(const QString& sql, const QVariantList& binds = {}) override;
    SqlResult command(const QString& sql, const QVariantList& binds = {}) override;

protected:
    void failed(const QString& sql, const QVariantList& binds, const SqlResult& r) override;
};

// The SQL error log of the panel: Log.ini in the program folder, one section per failure named by the
// current date and time, keys Sql_Text and HataKodu. Appended by a background writer (SqlErrorLog).
void sql_hata_yaz(const QString& sqlText, int errorNumber);
// Waits until every entry handed to sql_hata_yaz is in the file (tests, shutdown).
void sqlErrorLogFlush();
// The section name of a failure at that moment: the regional short date and time with seconds.
QString logSectionName(const QDateTime& t);

// Panel: one query object and statement runner per device ("CihazIslemTable" / "CihazIslemSCR" + number).
// A failure is written to Log.ini and the work goes on.
class PanelSql : public EngineSql {
public:
    PanelSql(Connection& db, int cihazno);
    QString queryName() const { return m_queryName; }
    QString runnerName() const { return m_runnerName; }

    // Rows of the query, or -1 after logging.
    int sorgu_ac(const QString& sql, const QVariantList& binds, SqlResult* out = nullptr);
    // Runs the statement; logs a failure.
    SqlResult komut_calistir(const QString& sql, const QVariantList& binds);
    int lastErrorNumber() const { return m_lastError; }

    SqlResult query(const QString& sql, const QVariantList& binds = {}) override;
    int count(const QString& sql, const QVariantList& binds = {}) override;
    SqlResult command(const QString& sql, const QVariantList& binds = {}) override;

protected:
    void failed(const QString& sql, const QVariantList& binds, const SqlResult& r) override;

private:
    QString m_queryName;
    QString m_runnerName;
    int m_lastError = 0;
};

// The statement with its bound values written in, for logs and messages.
QString renderSql(const QString& sql, const QVariantList& binds);
