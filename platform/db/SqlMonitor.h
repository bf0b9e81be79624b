#pragma once

#include "platform/db/Connection.h"

#include <QDateTime>
#include <QList>
#include <QObject>

// Watches every statement of a connection and its error text (empty when it succeeded), keeping the
// last few. It chains to a monitor set before it and puts that one back when it is destroyed, so
// monitors must be destroyed in the reverse order of their creation.
class SqlMonitor : public QObject {
    Q_OBJECT
public:
    struct Entry {
        QDateTime when;
        QString sql;
        QString error;
    };

    explicit SqlMonitor(Connection& db, int keep = 3, QObject* parent = nullptr);
    ~SqlMonitor() override;

    const QList<Entry>& entries() const { return m_entries; }
    // Error text of the last statement (empty when it succeeded).
    QString lastError() const { return m_entries.isEmpty() ? QString() : m_entries.last().error; }
    void clear() { m_entries.clear(); }

signals:
    void statement(const QString& sql, const QString& error);

private:
    void record(const QString& sql, const QString& error);

    Connection& m_db;
    Connection::Monitor m_previous;
    int m_keep;
    QList<Entry> m_entries;
};
