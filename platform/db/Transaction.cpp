/*
 * Ties a transaction to a guard's lifetime: the constructor begins it, commit() or tryCommit()
 * ends it, and a guard still open when destroyed rolls back.
 */
#include "platform/db/Transaction.h"

#include "platform/db/DbError.h"

Transaction::Transaction(Connection& db) : m_db(db) {
    const SqlResult b = m_db.begin();
    if (!b.ok) throw DbError::fromResult(b, QStringLiteral("START TRANSACTION"));
    m_open = true;
}

Transaction::~Transaction() {
    if (m_open) rollback();
}

SqlResult Transaction::tryCommit() {
    if (!m_open) {
        SqlResult r;
        r.error = QStringLiteral("the transaction has already ended");
        return r;
    }
    // Marked closed before COMMIT is sent, so a failed commit is not followed by a rollback from
    // the destructor.
    m_open = false;
    return m_db.commit();
}

void Transaction::commit() {
    const SqlResult c = tryCommit();
    if (!c.ok) throw DbError::fromResult(c, QStringLiteral("COMMIT"));
}

void Transaction::rollback() {
    if (!m_open) return;
    m_open = false;
    m_db.rollback();
}

void Connection::transaction(const std::function<void()>& work) {
    Transaction t(*this);
    work();
    t.commit();
}
