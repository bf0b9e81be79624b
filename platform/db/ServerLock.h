#pragma once

#include "platform/db/Connection.h"

#include <QString>

// A named server lock (GET_LOCK) held on a session of its own, for work that must run once across
// programs, such as the schema upgrade. On a cluster a lock is a node's own: the session is opened on the
// first server that answers in the list's agreed order, the node every program agrees on. The lock is freed
// when the object goes (its session ends).
class ServerLock {
public:
    ServerLock(const ConnectionParams& params, const QString& name);
    ~ServerLock();
    ServerLock(const ServerLock&) = delete;
    ServerLock& operator=(const ServerLock&) = delete;

    // Waits up to waitSeconds for the lock; false with *error when it could not be had.
    bool acquire(int waitSeconds, QString* error);
    bool held() const { return m_held; }
    // Frees the lock now and ends the session.
    void release();

private:
    Connection m_connection;
    ConnectionParams m_params;
    QString m_name;
    bool m_held = false;
};
