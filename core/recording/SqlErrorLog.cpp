/*
 * Runs the SQL error log as one process-wide writer. add() turns a failure into an INI section
 * under the mutex, queues it and starts the background thread on first use. run() drains the
 * queue, joining neighbouring entries for the same path into one appendRotating() call made with
 * the mutex released. Drop counts and write errors stay in shared state and are reported through
 * the logging category by the next add(). flush() waits for the writer, and the destructor joins
 * it once the queue is empty.
 */
#include "core/recording/SqlErrorLog.h"

#include "core/recording/EngineSql.h"
#include "platform/ini/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSqlLog, "veltrana.engine.sqllog")

SqlErrorLog& SqlErrorLog::instance() {
    // A function-local static, so the writer is built on first use and its destructor, which joins
    // the thread, runs at program exit.
    static SqlErrorLog log;
    return log;
}

SqlErrorLog::~SqlErrorLog() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_paused = false;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join(); // writes what is still queued first
}

QString SqlErrorLog::previousFile(const QString& path) {
    const QFileInfo info(path);
    // Inserts ".1" before the last suffix in the same folder, so Log.ini gives Log.1.ini.
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".1.") + info.suffix());
}

void SqlErrorLog::add(const QString& path, const QDateTime& at, const QString& sqlText, int errorNumber) {
    // Keep the statement on one line so the file stays a plain INI file.
    QString text = sqlText;
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString base = logSectionName(at);

    QString report;
    {
        std::lock_guard lock(m_mutex);
        // A full queue drops the entry before it gets a section name, so the same-second counter
        // and m_lastBase change only for queued entries.
        if (int(m_queue.size()) >= m_capacity) {
            ++m_dropped;
            return;
        }
        QString section = base;
        // Counter trace: three failures in one second give base, "base #2" and "base #3", and the
        // next second resets the counter to 1. The comparison ignores the path, so entries for
        // different files share one counter.
        if (base == m_lastBase)
            section += QStringLiteral(" #%1").arg(++m_sameSecond);
        else
            m_sameSecond = 1;
        m_lastBase = base;
        const QString entry =
            QStringLiteral("[%1]\r\nSql_Text=%2\r\nHataKodu=%3\r\n").arg(section, text).arg(errorNumber);
        m_queue.push_back(Entry{path, entry.toUtf8()});
        // Only drops since the last report are counted: with 7 dropped in all and 4 already
        // reported, the warning says 3.
        if (m_dropped != m_droppedReported) {
            report = QStringLiteral("%1 SQL errors were not written to the log: the writer could not keep up")
                         .arg(m_dropped - m_droppedReported);
            m_droppedReported = m_dropped;
        }
        if (!m_writeError.isEmpty())
            report += (report.isEmpty() ? QString() : QStringLiteral("; ")) + std::exchange(m_writeError, {});
        // The thread is started lazily under the mutex, so a run that logs no failure never
        // creates it.
        if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_one();
    // The warning goes out after the lock is released, so logging never runs while the writer is
    // held back.
    if (!report.isEmpty()) qCWarning(lcSqlLog).noquote() << report;
}

void SqlErrorLog::flush() {
    std::unique_lock lock(m_mutex);
    m_idle.wait_for(lock, std::chrono::seconds(5),
                    [this] { return (m_queue.empty() && !m_busy) || m_paused || !m_thread.joinable(); });
}

void SqlErrorLog::setSizeLimit(qint64 bytes) {
    std::lock_guard lock(m_mutex);
    m_sizeLimit = bytes > 0 ? bytes : kDefaultSizeLimit;
}

qint64 SqlErrorLog::sizeLimit() const {
    std::lock_guard lock(m_mutex);
    return m_sizeLimit;
}

void SqlErrorLog::setCapacity(int entries) {
    std::lock_guard lock(m_mutex);
    m_capacity = entries > 0 ? entries : kDefaultCapacity;
}

void SqlErrorLog::setPaused(bool paused) {
    {
        std::lock_guard lock(m_mutex);
        m_paused = paused;
    }
    m_wake.notify_all();
}

qint64 SqlErrorLog::dropped() const {
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

void SqlErrorLog::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || (!m_paused && !m_queue.empty()); });
        if (m_queue.empty()) {
            // The loop returns only when the queue is empty, which is how the destructor's join
            // gets everything still queued written.
            if (m_stop) return;
            continue;
        }
        // Everything queued for one file goes out in one append.
        const QString path = m_queue.front().path;
        QByteArray bytes;
        // Only the leading run of entries with the same path is taken, so entries keep their order
        // across files.
        while (!m_queue.empty() && m_queue.front().path == path) {
            bytes += m_queue.front().bytes;
            m_queue.pop_front();
        }
        // m_busy tells flush() that a batch has left the queue but is not yet in the file.
        m_busy = true;
        lock.unlock();
        // Written with the mutex released, so add() can keep queuing meanwhile; write() takes the
        // same non-recursive mutex itself through sizeLimit() and for m_writeError.
        write(path, bytes);
        lock.lock();
        m_busy = false;
        if (m_queue.empty()) m_idle.notify_all();
    }
}

void SqlErrorLog::write(const QString& path, const QByteArray& bytes) {
    // The limit is read once per batch. An error is kept for the next add() to report, and a later
    // error replaces one not yet reported.
    const QString error = appendRotating(path, bytes, sizeLimit());
    if (!error.isEmpty()) {
        std::lock_guard lock(m_mutex);
        m_writeError = error;
    }
}

QString SqlErrorLog::appendRotating(const QString& path, const QByteArray& bytes, qint64 limit) {
    const QFileInfo info(path);
    // Rotation needs an existing non-empty file. With the 1 MiB default, a 1,048,000-byte file
    // plus a 1,000-byte batch exceeds 1,048,576 and is moved aside, while a batch larger than the
    // limit going into an empty or missing file is written whole.
    if (info.exists() && info.size() > 0 && info.size() + bytes.size() > limit) {
        const QString previous = previousFile(path);
        // The older copy is removed first so the rename target name is free.
        QFile::remove(previous);
        QFile::rename(path, previous);
    }
    QFile f(path);
    // Statements carry card numbers, names and what operators typed.
    if (!openPrivateFile(f, QIODevice::WriteOnly | QIODevice::Append))
        return QStringLiteral("cannot open the log %1: %2").arg(path, f.errorString());
    // A short write or a failed flush is reported the same way as an open failure.
    if (f.write(bytes) != bytes.size() || !f.flush())
        return QStringLiteral("cannot write the log %1: %2").arg(path, f.errorString());
    return QString();
}
