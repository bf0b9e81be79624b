#pragma once

#include <QDateTime>
#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// The SQL error log (Log.ini) written so that it cannot hold up a decision: a failure is handed to a small
// background writer through a bounded queue and the caller goes on at once. The writer appends each
// failure as its own section (never rewriting the file), and when the file would grow past the size limit
// it becomes Log.1.ini (replacing the older one) and a new Log.ini is started, so two files are kept.
class SqlErrorLog {
public:
    static SqlErrorLog& instance();
    ~SqlErrorLog();
    SqlErrorLog(const SqlErrorLog&) = delete;
    SqlErrorLog& operator=(const SqlErrorLog&) = delete;

    // Queues one failure for the file at path. Sections are named by the regional date and time with
    // seconds; a later failure within the same second gets " #2", " #3", ... so no two share a name. When
    // the queue is full the failure is dropped and counted (reported with the next one that fits).
    void add(const QString& path, const QDateTime& at, const QString& sqlText, int errorNumber);
    // Waits (at most a few seconds) until everything queued is in the file.
    void flush();

    void setSizeLimit(qint64 bytes);
    qint64 sizeLimit() const;
    void setCapacity(int entries);
    // Tests: a paused writer keeps what it is given until resumed.
    void setPaused(bool paused);
    // Failures dropped because the queue was full, since the start.
    qint64 dropped() const;

    static constexpr qint64 kDefaultSizeLimit = 1024 * 1024;
    static constexpr int kDefaultCapacity = 1000;
    // The older file kept beside Log.ini.
    static QString previousFile(const QString& path);
    // Appends to a log of the program folder at once (the writer's own step, and the SQL console's entries):
    // first moves a file that would grow past the limit to previousFile(), creates it readable by its
    // owner only. The error text, or empty.
    static QString appendRotating(const QString& path, const QByteArray& bytes, qint64 limit);

private:
    SqlErrorLog() = default;
    struct Entry {
        QString path;
        QByteArray bytes;
    };
    void run();
    void write(const QString& path, const QByteArray& bytes);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Entry> m_queue;
    std::thread m_thread;
    bool m_stop = false;
    bool m_paused = false;
    bool m_busy = false;
    qint64 m_sizeLimit = kDefaultSizeLimit;
    int m_capacity = kDefaultCapacity;
    qint64 m_dropped = 0;
    qint64 m_droppedReported = 0;
    QString m_writeError; // set by the writer, reported by the next caller
    QString m_lastBase;   // the last section name without its counter
    int m_sameSecond = 0;
};
