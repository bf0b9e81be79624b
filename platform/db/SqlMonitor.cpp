#include "platform/db/SqlMonitor.h"

SqlMonitor::SqlMonitor(Connection& db, int keep, QObject* parent)
    : QObject(parent), m_db(db), m_previous(db.monitor()), m_keep(qMax(1, keep)) {
    m_db.setMonitor([this](const QString& sql, const QString& error) { record(sql, error); });
}

SqlMonitor::~SqlMonitor() {
    m_db.setMonitor(m_previous);
}

void SqlMonitor::record(const QString& sql, const QString& error) {
    m_entries.append(Entry{QDateTime::currentDateTime(), sql, error});
    while (m_entries.size() > m_keep)
        m_entries.removeFirst();
    if (m_previous) m_previous(sql, error);
    emit statement(sql, error);
}
