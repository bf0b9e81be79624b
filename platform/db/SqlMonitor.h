#pragma once

#include "platform/db/Connection.h"

#include <QDateTime>
#include <QList>
#include <QObject>

// Watches every statement of a connection and its error text (empty when it succeeded), keeping the
// last few. It may outlive its connection: it then stops watching and touches nothing of it.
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

    Connection* m_db;
    std::weak_ptr<const void> m_dbLifetime;
    int m_handle = 0;
    int m_keep;
    QList<Entry> m_entries;
};
