#pragma once

#include "platform/db/Connection.h"

// The one way to run statements together or not at all. The constructor begins a transaction, or joins
// the one open on the connection; commit() ends it; a guard that goes before that (a statement threw, an
// early return) rolls back. Only the outermost level talks to the server: an inner one that rolls back
// makes the outermost commit fail. A link lost inside the transaction fails its statements and the commit;
// a link lost at COMMIT fails with outcomeUnknown, since the server may have stored the work: nothing is
// ever sent again on a new session, and a caller that must know looks after reconnecting.
class Transaction {
public:
    // Throws DbError when the transaction cannot begin.
    explicit Transaction(Connection& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Throws DbError when the commit fails (DbError::outcomeUnknown() when its answer was lost).
    void commit();
    // The same for code that works with results: ok, or the error with outcomeUnknown set as above.
    SqlResult tryCommit();
    void rollback();
    bool isOpen() const { return m_open; }

private:
    Connection& m_db;
    bool m_open = false;
};
