/*
 * Runs the decision engine's statements against a Connection and reports failures in one of two
 * ways. ConsoleSql counts them and throws SqlError carrying the statement with its values inlined.
 * PanelSql counts them, keeps the error number and hands the text to the Log.ini writer without
 * stopping. Both share insert and rewrite. insert remembers the highest id seen per table, so an
 * insert whose answer was lost can be settled by looking for a matching newer row; rewrite repeats
 * a statement once in that case.
 */
#include "core/recording/EngineSql.h"

#include "core/recording/SqlErrorLog.h"
#include "core/settings/AccessSettings.h"

#include <QDateTime>
#include <QLocale>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcEngineSql, "veltrana.engine.sql")

QString renderSql(const QString& sql, const QVariantList& binds) {
    QString text;
    // Falls back to the bare statement text when the values cannot be inlined, so the log still
    // gets the statement.
    return Connection::inlineBinds(sql, binds, &text) ? text : sql;
}

// ---- both ---------------------------------------------------------------------------------------

SqlResult EngineSql::insert(const QString& table, const QString& sql, const QVariantList& binds,
                            const Keys& keys) {
    auto last = m_lastIds.find(table);
    if (last == m_lastIds.end()) {
        // The first write here: what is there already is not this object's, whatever it holds.
        const SqlResult top = m_db.exec(QStringLiteral("select coalesce(max(id), 0) from %1").arg(table));
        // If this query fails or returns no row, no baseline is stored, and a lost answer on this
        // insert cannot be settled by lookUp and goes to failed.
        if (top.ok && !top.isEmpty())
            last = m_lastIds.emplace(table, top.rows.first().value(0).toLongLong()).first;
    }
    SqlResult r = m_db.exec(sql, binds);
    // outcomeUnknown means the statement may or may not have run. The row is searched by its key
    // columns above the last id seen: with a last id of 40 and a matching row 41, the insert
    // counts as a success with id 41.
    if (!r.ok && r.outcomeUnknown && last != m_lastIds.end()) {
        const SqlResult found = lookUp(table, keys, last->second);
        if (found.ok && !found.isEmpty()) {
            qCWarning(lcEngineSql).noquote()
                << "the answer to an insert into" << table << "was lost; the row is stored, id"
                << found.rows.first().value(0);
            r = SqlResult();
            r.ok = true;
            r.rowsAffected = 1;
            r.lastInsertId = found.rows.first().value(0);
        } else if (found.ok) {
            qCWarning(lcEngineSql).noquote()
                << "the answer to an insert into" << table << "was lost; the row is not stored";
            r.outcomeUnknown = false;
        }
    }
    if (r.ok) {
        const qint64 id = r.lastInsertId.toLongLong();
        // Only raising the baseline keeps a later lookup from mistaking a row this object wrote
        // earlier for a new one.
        if (last == m_lastIds.end())
            m_lastIds.emplace(table, id);
        else
            last->second = qMax(last->second, id);
        return r;
    }
    // Console objects throw here; panel objects log and return, so the caller sees r.ok false.
    failed(sql, binds, r);
    return r;
}

SqlResult EngineSql::lookUp(const QString& table, const Keys& keys, qint64 after) {
    QString where;
    QVariantList values;
    // Each key adds "column=? and ", so the text always ends in "id>?".
    for (const auto& [column, value] : keys) {
        where += QStringLiteral("%1=? and ").arg(column);
        values << value;
    }
    values << after;
    // Only the engine's own table and column names go into the text.
    return m_db.exec(
        QStringLiteral("select id from %1 where %2id>? order by id desc limit 1 lock in share mode")
            .arg(table, where),
        values);
}

// On an unknown outcome the statement runs a second time; a second failure of any kind goes to
// failed.
SqlResult EngineSql::rewrite(const QString& sql, const QVariantList& binds) {
    SqlResult r = m_db.exec(sql, binds);
    if (!r.ok && r.outcomeUnknown) r = m_db.exec(sql, binds);
    if (!r.ok) failed(sql, binds, r);
    return r;
}

// ---- console ------------------------------------------------------------------------------------

void ConsoleSql::failed(const QString& sql, const QVariantList& binds, const SqlResult& r) {
    ++m_failures;
    throw SqlError::fromResult(r, renderSql(sql, binds));
}

SqlResult ConsoleSql::query(const QString& sql, const QVariantList& binds) {
    SqlResult r = m_db.exec(sql, binds);
    if (!r.ok) failed(sql, binds, r);
    return r;
}

int ConsoleSql::count(const QString& sql, const QVariantList& binds) {
    const SqlResult r = m_db.execCount(sql, binds);
    if (!r.ok) failed(sql, binds, r);
    return r.numRows;
}

SqlResult ConsoleSql::command(const QString& sql, const QVariantList& binds) {
    return query(sql, binds);
}

// ---- panel --------------------------------------------------------------------------------------

QString logSectionName(const QDateTime& t) {
    // The regional short date and time, with the seconds written once whether or not the region's short
    // time format has them.
    const QLocale locale = QLocale::system();
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    // Adds seconds after the last minutes field: "HH:mm" becomes "HH:mm:ss" and "h:mm AP" becomes
    // "h:mm:ss AP". Without "mm", ":ss" is appended.
    if (!timeFormat.contains(QLatin1Char('s'))) {
        const int m = timeFormat.lastIndexOf(QLatin1String("mm"));
        if (m >= 0)
            timeFormat.insert(m + 2, QStringLiteral(":ss"));
        else
            timeFormat += QStringLiteral(":ss");
    }
    return locale.toString(t.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(t.time(), timeFormat);
}

void sqlErrorLogFlush() {
    SqlErrorLog::instance().flush();
}

void sql_hata_yaz(const QString& sqlText, int errorNumber) {
    // Handed to the background writer: the decision does not wait for the file.
    SqlErrorLog::instance().add(programFile(QStringLiteral("Log.ini")), QDateTime::currentDateTime(), sqlText,
                                errorNumber);
    qCWarning(lcEngineSql).noquote() << "SQL error" << errorNumber << ":" << sqlText;
}

PanelSql::PanelSql(Connection& db, int cihazno)
    : EngineSql(db), m_queryName(QStringLiteral("CihazIslemTable%1").arg(cihazno)),
      m_runnerName(QStringLiteral("CihazIslemSCR%1").arg(cihazno)) {}

// Keeps the error number for the caller and logs it without throwing, so the panel's decision
// continues.
void PanelSql::failed(const QString& sql, const QVariantList& binds, const SqlResult& r) {
    ++m_failures;
    m_lastError = r.errorNumber;
    sql_hata_yaz(renderSql(sql, binds), r.errorNumber);
}

int PanelSql::sorgu_ac(const QString& sql, const QVariantList& binds, SqlResult* out) {
    m_lastError = 0;
    SqlResult r = m_db.exec(sql, binds);
    if (!r.ok) {
        failed(sql, binds, r);
        // On failure out still receives the failed result, and -1 tells failure apart from a
        // result of 0 rows.
        if (out) *out = r;
        return -1;
    }
    const int n = r.numRows;
    if (out) *out = std::move(r);
    return n;
}

SqlResult PanelSql::komut_calistir(const QString& sql, const QVariantList& binds) {
    m_lastError = 0;
    SqlResult r = m_db.exec(sql, binds);
    if (!r.ok) failed(sql, binds, r);
    return r;
}

SqlResult PanelSql::query(const QString& sql, const QVariantList& binds) {
    SqlResult r;
    sorgu_ac(sql, binds, &r);
    return r;
}

int PanelSql::count(const QString& sql, const QVariantList& binds) {
    m_lastError = 0;
    const SqlResult r = m_db.execCount(sql, binds);
    if (!r.ok) {
        failed(sql, binds, r);
        return -1;
    }
    return r.numRows;
}

SqlResult PanelSql::command(const QString& sql, const QVariantList& binds) {
    return komut_calistir(sql, binds);
}
