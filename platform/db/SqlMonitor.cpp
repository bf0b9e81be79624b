/*
 * Registers a callback on the connection that keeps each statement in a bounded list and re-emits
 * it; the connection's lifetime token decides whether the callback can be removed.
 */
#include "platform/db/SqlMonitor.h"

// qMax keeps at least one entry, so lastError has the latest statement.
SqlMonitor::SqlMonitor(Connection& db, int keep, QObject* parent)
    : QObject(parent), m_db(&db), m_dbLifetime(db.lifetime()), m_keep(qMax(1, keep)) {
    m_handle = db.addMonitor([this](const QString& sql, const QString& error) { record(sql, error); });
}

SqlMonitor::~SqlMonitor() {
    // An expired token means the connection is gone, so m_db is not touched.
    if (!m_dbLifetime.expired()) m_db->removeMonitor(m_handle);
}

void SqlMonitor::record(const QString& sql, const QString& error) {
    m_entries.append(Entry{QDateTime::currentDateTime(), sql, error});
    while (m_entries.size() > m_keep)
        m_entries.removeFirst();
    emit statement(sql, error);
}
