#pragma once

#include "platform/db/Connection.h"

#include <QList>
#include <QString>

// A column that older databases have narrower than the values the programs store in it now. Under the
// session's strict mode a value that does not fit is refused, never cut, so such a column is widened once.
struct WideColumn {
    QString table;
    QString column;
    // Characters of a text column, decimal digits of an integer column.
    int width = 0;
    // The column's definition once widened, e.g. "char(20) default NULL".
    QString definition;
};

namespace WideColumns {

// The columns of the list that the database holds narrower than their width, named as the server names
// their tables (letter case may differ on older databases). A table or column it lacks is not listed.
// Nothing, with *error, when the server's column list cannot be read.
QList<WideColumn> narrower(Connection& db, const QList<WideColumn>& wanted, QString* error = nullptr);

// The statement that widens one; the column's values stay as they are.
QString alterSql(const WideColumn& c);

// Widens each narrower column of the list on the given connection, logging what it changed and what it
// could not; true when none is left narrower.
bool widen(Connection& db, const QList<WideColumn>& wanted);

} // namespace WideColumns
