/*
 * Builds a read-only Dataset and runs row-less statements on its connection, throwing on server
 * failure.
 */
#include "platform/db/Query.h"

Query::Query(Connection& db, QObject* parent) : Dataset(db, parent) {
    setReadOnly(true);
}

SqlResult Query::exec(const QString& sql, const QVariantList& binds) {
    close();
    const SqlResult r = connection().exec(sql, binds);
    if (!r.ok) throw DbError::fromResult(r, sql);
    return r;
}
