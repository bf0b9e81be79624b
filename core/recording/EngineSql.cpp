#include "core/recording/EngineSql.h"

#include "core/recording/SqlErrorLog.h"
#include "core/settings/AccessSettings.h"

#include <QDateTime>
#include <QLocale>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcEngineSql, "veltrana.engine.sql")

QString renderSql(const QString& sql, const QVariantList& binds) {
    QString text;
    return Connection::inlineBinds(sql, binds, &text) ? text : sql;
}

// ---- console ------------------------------------------------------------------------------------

SqlResult ConsoleSql::query(const QString& sql, const QVariantList& binds) {
    SqlResult r = m_db.exec(sql, binds);
    if (!r.ok) {
        ++m_failures;
        throw SqlError(r.error, r.errorNumber, renderSql(sql, binds));
    }
    return r;
}

int ConsoleSql::count(const QString& sql, const QVariantList& binds) {
    const SqlResult r = m_db.execCount(sql, binds);
    if (!r.ok) {
        ++m_failures;
        throw SqlError(r.error, r.errorNumber, renderSql(sql, binds));
    }
    return r.numRows;
}

SqlResult ConsoleSql::command(const QString& sql, const QVariantList& binds) { return query(sql, binds); }

// ---- panel --------------------------------------------------------------------------------------

QString logSectionName(const QDateTime& t) {
    // The regional short date and time, with the seconds written once whether or not the region's short
    // time format has them.
    const QLocale locale = QLocale::system();
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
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
    : m_db(db), m_queryName(QStringLiteral("CihazIslemTable%1").arg(cihazno)),
      m_runnerName(QStringLiteral("CihazIslemSCR%1").arg(cihazno)) {}

int PanelSql::sorgu_ac(const QString& sql, const QVariantList& binds, SqlResult* out) {
    m_lastError = 0;
    SqlResult r = m_db.exec(sql, binds);
    if (!r.ok) {
        ++m_failures;
        m_lastError = r.errorNumber;
        sql_hata_yaz(renderSql(sql, binds), r.errorNumber);
        if (out)
            *out = r;
        return -1;
    }
    const int n = r.numRows;
    if (out)
        *out = std::move(r);
    return n;
}

SqlResult PanelSql::komut_calistir(const QString& sql, const QVariantList& binds) {
    m_lastError = 0;
    SqlResult r = m_db.exec(sql, binds);
    if (!r.ok) {
        ++m_failures;
        m_lastError = r.errorNumber;
        sql_hata_yaz(renderSql(sql, binds), r.errorNumber);
    }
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
        ++m_failures;
        m_lastError = r.errorNumber;
        sql_hata_yaz(renderSql(sql, binds), r.errorNumber);
        return -1;
    }
    return r.numRows;
}

SqlResult PanelSql::command(const QString& sql, const QVariantList& binds) { return komut_calistir(sql, binds); }
