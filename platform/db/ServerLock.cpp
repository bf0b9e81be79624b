/*
 * Holds one named server lock on a connection of its own. acquire opens the session on the
 * agreed-order server list and asks GET_LOCK, release frees the lock and closes the session, and
 * the destructor calls release, so the lock goes with the object.
 */
#include "platform/db/ServerLock.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcServerLock, "veltrana.db.locks")

ServerLock::ServerLock(const ConnectionParams& params, const QString& name)
    : m_connection(QStringLiteral("veltrana-lock-%1").arg(quintptr(this), 0, 16)),
      m_params(params.agreedOrder()), m_name(name) {
    // With the agreed order taken above, this keeps the session on the node every program agrees
    // on.
    m_connection.setPreferFirstServer(true);
}

ServerLock::~ServerLock() {
    release();
}

void ServerLock::release() {
    // RELEASE_LOCK is sent only when held; the close after it ends the session, which frees the
    // lock on the server even if that statement failed.
    if (m_held) m_connection.exec(QStringLiteral("SELECT RELEASE_LOCK(?)"), {m_name});
    m_held = false;
    m_connection.close();
}

bool ServerLock::acquire(int waitSeconds, QString* error) {
    // E.g. a 30 s wait raises the read timeout to at least 35 s, so the client does not give up
    // while the server is still waiting.
    Connection::Timeouts t = m_connection.timeouts();
    // The wait is the server's: the read timeout must outlast it.
    t.readSeconds = qMax(t.readSeconds, waitSeconds + 5);
    m_connection.setTimeouts(t);
    // An open session is reused, so acquire can be called again after a refusal.
    if (!m_connection.isOpen() && !m_connection.open(m_params)) {
        *error = m_connection.lastError();
        return false;
    }
    qCInfo(lcServerLock).noquote() << "taking lock" << m_name << "on" << m_connection.server();
    const SqlResult r = m_connection.exec(QStringLiteral("SELECT GET_LOCK(?, ?)"), {m_name, waitSeconds});
    if (!r.ok || r.isEmpty()) {
        *error = r.error;
        return false;
    }
    // GET_LOCK gives 1 when taken, 0 on timeout and NULL on error; the last two both read as not
    // held.
    m_held = r.rows.first().value(0).toInt() == 1;
    if (!m_held)
        *error =
            QStringLiteral("lock %1 still held by another program after %2 s").arg(m_name).arg(waitSeconds);
    return m_held;
}
