#pragma once

#include "platform/db/Dataset.h"

// A read-only dataset: the rows of a query, navigation and fields, no editing. Also runs statements
// without rows ("truncate hareketler") on the same connection.
class Query : public Dataset {
    Q_OBJECT
public:
    explicit Query(Connection& db, QObject* parent = nullptr);

    // Runs one statement that returns no rows; throws DbError with the server's message on failure.
    SqlResult exec(const QString& sql, const QVariantList& binds = {});
};
