#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The daily restarts of a serial bus at the times of Saatler.ini (BaglantiKontrolTimer, every second).
// Every 300 ticks each loaded entry is checked: an entry more than a day old is moved to today (written
// to the file and read back) and the bus restarts, so each time fires once a day, at most about five
// minutes late.
class DailyRestart {
public:
    DailyRestart(QString iniPath, QList<QDateTime> entries)
        : m_path(std::move(iniPath)), m_entries(std::move(entries)) {}

    // One tick at `now`; true when the bus is to restart.
    bool tick(const QDateTime& now);
    const QList<QDateTime>& entries() const { return m_entries; }
    int tag() const { return m_tag; }

private:
    QString m_path;
    QList<QDateTime> m_entries;
    int m_tag = 0;
};
