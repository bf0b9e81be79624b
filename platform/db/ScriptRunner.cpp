/*
 * Splits a script into statements with a character-by-character state machine that tracks quotes
 * and comments, then runs them in order on the connection, summing the rows each reports. split is
 * static and touches no state, so statements() can be looked at before execute(). execute resets
 * the counts first, so they describe only the last run, up to any statement that failed.
 */
#include "platform/db/ScriptRunner.h"

#include "platform/db/DbError.h"

ScriptRunner::ScriptRunner(Connection& db, QChar delimiter) : m_db(db), m_delimiter(delimiter) {}

QStringList ScriptRunner::split(const QString& script, QChar delimiter) {
    enum class In { Code, Single, Double, Backtick, LineComment, BlockComment };
    QStringList out;
    QString current;
    // Set only by a non-blank character outside comments; a piece without it is dropped at flush,
    // so ";;" or a lone comment gives no statement.
    bool hasCode = false;
    In in = In::Code;
    auto flush = [&] {
        // Leading blanks go; the rest stays as written (trailing blanks included).
        qsizetype start = 0;
        while (start < current.size() && current[start].isSpace())
            ++start;
        if (hasCode) out << current.mid(start);
        current.clear();
        hasCode = false;
    };
    const qsizetype n = script.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = script[i];
        const QChar next = i + 1 < n ? script[i + 1] : QChar();
        switch (in) {
        case In::Code:
            // The delimiter is never added to a statement: "select 1; select 2" gives "select 1"
            // and "select 2", the second losing its leading blank at flush.
            if (c == delimiter) {
                flush();
                continue;
            }
            // "#" and "--" open line comments, "--" only when a blank or the end follows, so
            // "a--1" stays code.
            if (c == QLatin1Char('#')) {
                in = In::LineComment;
            } else if (c == QLatin1Char('-') && next == QLatin1Char('-') &&
                       (i + 2 >= n || script[i + 2].isSpace())) {
                in = In::LineComment;
            } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
                in = In::BlockComment;
                current += c;
                current += next;
                ++i;
                continue;
            } else {
                if (c == QLatin1Char('\''))
                    in = In::Single;
                else if (c == QLatin1Char('"'))
                    in = In::Double;
                else if (c == QLatin1Char('`'))
                    in = In::Backtick;
                if (!c.isSpace()) hasCode = true;
            }
            break;
        case In::Single:
        case In::Double:
        case In::Backtick: {
            const QChar quote = in == In::Single ? QLatin1Char('\'')
                                                 : (in == In::Double ? QLatin1Char('"') : QLatin1Char('`'));
            // Inside '...' and "..." a backslash carries the next character with it, so \' does
            // not end the text; backticks have no escapes.
            if (c == QLatin1Char('\\') && in != In::Backtick && i + 1 < n) {
                current += c;
                current += next;
                ++i;
                continue;
            }
            if (c == quote) {
                if (next == quote) { // doubled quote stays inside
                    current += c;
                    current += next;
                    ++i;
                    continue;
                }
                in = In::Code;
            }
            break;
        }
        case In::LineComment:
            // The newline ends the comment and stays in the statement.
            if (c == QLatin1Char('\n')) in = In::Code;
            break;
        case In::BlockComment:
            if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                current += c;
                current += next;
                ++i;
                in = In::Code;
                continue;
            }
            break;
        }
        // Comments and quotes are copied too; only a delimiter outside them is left out.
        current += c;
    }
    // The last piece needs no delimiter; an unclosed quote or comment simply runs to the end of
    // the script.
    flush();
    return out;
}

void ScriptRunner::execute() {
    m_rowsAffected = 0;
    m_statementRows.clear();
    const QStringList list = statements();
    for (const QString& sql : list) {
        const SqlResult r = m_db.execCount(sql);
        if (!r.ok) throw DbError::fromResult(r, sql);
        // A negative count adds 0, so the total never goes down.
        const int n = qMax(0, r.rowsAffected);
        m_statementRows << n;
        m_rowsAffected += n;
    }
}
