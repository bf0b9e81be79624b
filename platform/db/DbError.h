#pragma once

#include "platform/db/Connection.h"

#include <QString>
#include <stdexcept>

// A database operation that failed: ends the handler that ran it; the window shows message() (the
// server's text) in the standard error box.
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

    QString message() const { return m_message; }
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
