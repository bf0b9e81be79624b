#pragma once

#include "platform/db/Connection.h"
#include "platform/db/ServerErrors.h"

#include <QString>
#include <stdexcept>

// A database operation that failed: ends the handler that ran it; the window shows operatorMessage() in the
// standard error box, with the server's text behind its details (Dialogs::error).
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message, int number = 0, QString sql = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_number(number),
          m_sql(std::move(sql)) {}
    // The server's message of a failed statement.
    static DbError fromResult(const SqlResult& r, const QString& sql) {
        DbError e(r.error, r.errorNumber, sql);
        e.m_outcomeUnknown = r.outcomeUnknown;
        return e;
    }

    // The server's (or the connection's) text, for logs and details.
    QString message() const { return m_message; }
    // What the operator reads: the server's errors an operator can cause in Turkish; a COMMIT whose answer
    // was lost keeps its own sentence.
    QString operatorMessage() const {
        return m_outcomeUnknown ? m_message : ServerErrors::operatorText(m_number, m_message, m_sql);
    }
    int number() const { return m_number; }
    QString sql() const { return m_sql; }
    // A COMMIT whose answer was lost: the work may be stored or not (see SqlResult::outcomeUnknown).
    bool outcomeUnknown() const { return m_outcomeUnknown; }

private:
    QString m_message;
    int m_number;
    QString m_sql;
    bool m_outcomeUnknown = false;
};
