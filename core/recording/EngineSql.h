#pragma once

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>

// A statement of the console that failed: ends the handler, shown with the server's text. One exception
// type for every database failure of the console.
using SqlError = DbError;

// How the statements of a decision run and what a failure does.
class EngineSql {
public:
    virtual ~EngineSql() = default;
    // Rows of a query; on failure the console raises SqlError, the panel logs and returns !ok.
    virtual SqlResult query(const QString& sql, const QVariantList& binds = {}) = 0;
    // Number of rows of a counting query; -1 on a (logged) failure in the panel.
    virtual int count(const QString& sql, const QVariantList& binds = {}) = 0;
    // A statement without rows; returns the result (the console raises on failure).
    virtual SqlResult command(const QString& sql, const QVariantList& binds = {}) = 0;
    // Statements that failed so far, so a decision can tell whether one of its own did.
    int failures() const { return m_failures; }

protected:
    int m_failures = 0;
};

// Console: the shared connection; a failing statement raises.
class ConsoleSql : public EngineSql {
public:
    explicit ConsoleSql(Connection& db) : m_db(db) {}
    SqlResult query(const QString& sql, const QVariantList& binds = {}) override;
    int count(const QString& sql, const QVariantList& binds = {}) override;
    SqlResult command(const QString& sql, const QVariantList& binds = {}) override;

private:
    Connection& m_db;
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

private:
    Connection& m_db;
    QString m_queryName;
    QString m_runnerName;
    int m_lastError = 0;
};

// The statement with its bound values written in, for logs and messages.
QString renderSql(const QString& sql, const QVariantList& binds);
