/*
 * Finds the listed columns that the current database holds narrower than wanted, with one query on
 * information_schema, then widens each with its own ALTER TABLE and logs each result.
 */
#include "platform/db/WideColumns.h"

#include <QLoggingCategory>
#include <QSqlRecord>

Q_LOGGING_CATEGORY(lcWide, "veltrana.db.schema")

namespace WideColumns {

QList<WideColumn> narrower(Connection& db, const QList<WideColumn>& wanted, QString* error) {
    if (wanted.isEmpty()) return {};
    QStringList marks;
    QVariantList tables;
    for (const WideColumn& c : wanted) {
        marks << QStringLiteral("?");
        // Table names are sent lowercased to match lower(TABLE_NAME), so a table whose name
        // differs only in letter case still matches.
        tables << c.table.toLower();
    }
    // Text columns report their characters, integer columns their decimal digits.
    const SqlResult r =
        db.exec(QStringLiteral(
                    "select TABLE_NAME, COLUMN_NAME, coalesce(CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION) "
                    "from information_schema.COLUMNS where TABLE_SCHEMA = DATABASE() and lower(TABLE_NAME) "
                    "in (%1)")
                    .arg(marks.join(QStringLiteral(", "))),
                tables);
    if (!r.ok) {
        if (error) *error = r.error;
        return {};
    }
    QList<WideColumn> out;
    for (const QSqlRecord& row : r.rows) {
        const QString table = row.value(0).toString();
        const QString column = row.value(1).toString();
        for (const WideColumn& c : wanted) {
            if (table.compare(c.table, Qt::CaseInsensitive) != 0 ||
                column.compare(c.column, Qt::CaseInsensitive) != 0)
                continue;
            // A null width (a column with neither a character length nor a numeric precision) is
            // never listed. For example, a char(10) column wanted at width 20 gives 10 < 20 and is
            // listed; one already at 20 or more is not.
            if (!row.value(2).isNull() && row.value(2).toLongLong() < c.width) {
                WideColumn found = c;
                // The server's spelling of the names is kept, so alterSql names the table as it
                // exists.
                found.table = table;
                found.column = column;
                out << found;
            }
        }
    }
    return out;
}

QString alterSql(const WideColumn& c) {
    auto ident = [](QString name) {
        // A backtick inside a name is doubled, so name`x becomes `name``x`.
        return QLatin1Char('`') + name.replace(QLatin1Char('`'), QStringLiteral("``")) + QLatin1Char('`');
    };
    return QStringLiteral("alter table %1 modify %2 %3").arg(ident(c.table), ident(c.column), c.definition);
}

bool widen(Connection& db, const QList<WideColumn>& wanted) {
    QString error;
    const QList<WideColumn> narrow = narrower(db, wanted, &error);
    if (!error.isEmpty()) {
        qCWarning(lcWide).noquote() << "the column widths could not be read:" << error;
        return false;
    }
    bool ok = true;
    // Keeps going after a failed ALTER so the other columns are still widened; the result is false
    // if any of them failed.
    for (const WideColumn& c : narrow) {
        const SqlResult a = db.exec(alterSql(c));
        if (a.ok) {
            qCInfo(lcWide).noquote() << c.table + QLatin1Char('.') + c.column << "widened to" << c.definition;
        } else {
            qCWarning(lcWide).noquote() << c.table + QLatin1Char('.') + c.column << "could not be widened to"
                                        << c.definition + QLatin1Char(':') << a.error;
            ok = false;
        }
    }
    return ok;
}

} // namespace WideColumns
