#pragma once

#include "platform/db/Connection.h"

#include <QList>
#include <QString>
#include <QStringList>

// Runs a script of statements separated by a delimiter (";"), one statement at a time, on one
// connection. The delimiter counts only outside quotes ('...', "...", `...`) and comments (-- , #, /* */);
// pieces holding nothing but blanks and comments are skipped. A statement keeps its text as written but
// for leading blanks.
class ScriptRunner {
public:
    explicit ScriptRunner(Connection& db, QChar delimiter = QLatin1Char(';'));

    void setScript(const QString& script) { m_script = script; }
    QString script() const { return m_script; }
    QChar delimiter() const { return m_delimiter; }
    void setDelimiter(QChar d) { m_delimiter = d; }

    // Runs every statement in order. The first failure stops the run and throws DbError with the server's
    // message; the statements before it stay done.
    void execute();
    // Rows affected by the statements of the last run, in total and one per statement run.
    qint64 rowsAffected() const { return m_rowsAffected; }
    const QList<int>& statementRowsAffected() const { return m_statementRows; }

    QStringList statements() const { return split(m_script, m_delimiter); }
    static QStringList split(const QString& script, QChar delimiter = QLatin1Char(';'));

private:
    Connection& m_db;
    QChar m_delimiter;
    QString m_script;
    qint64 m_rowsAffected = 0;
    QList<int> m_statementRows;
};
