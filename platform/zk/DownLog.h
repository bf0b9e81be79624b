#pragma once

#include <QDeadlineTimer>
#include <functional>
#include <mutex>

// When to log the failures of something that is retried every few seconds while it stays down (a terminal
// that cannot be linked): the first failure, then one line per interval with the failures counted since
// the first, and the moment it works again. Without it a dead terminal writes thousands of lines a day.
class DownLog {
public:
    using Clock = std::function<qint64()>; // milliseconds, only ever compared
    static constexpr qint64 DefaultIntervalMs = 60 * 60 * 1000;

    explicit DownLog(qint64 intervalMs = DefaultIntervalMs, Clock clock = {})
        : m_intervalMs(intervalMs),
          m_clock(clock ? std::move(clock) : [] { return QDeadlineTimer::current().deadline(); }) {}

    struct Entry {
        bool log = false;  // write a line now
        int failures = 0;  // failed attempts since the first of this outage, this one included
        qint64 downMs = 0; // since the first failure
    };

    // One failed attempt.
    Entry failed() {
        std::lock_guard lock(m_mutex);
        const qint64 now = m_clock();
        Entry e;
        if (m_failures == 0) {
            m_since = now;
            m_lastLogged = now;
            e.log = true;
        } else if (now - m_lastLogged >= m_intervalMs) {
            m_lastLogged = now;
            e.log = true;
        }
        e.failures = ++m_failures;
        e.downMs = now - m_since;
        return e;
    }

    // A success: logged when it ends an outage, with the failures it counted.
    Entry succeeded() {
        std::lock_guard lock(m_mutex);
        Entry e;
        e.log = m_failures > 0;
        e.failures = m_failures;
        e.downMs = e.log ? m_clock() - m_since : 0;
        m_failures = 0;
        return e;
    }

private:
    std::mutex m_mutex;
    const qint64 m_intervalMs;
    const Clock m_clock;
    int m_failures = 0;
    qint64 m_since = 0;
    qint64 m_lastLogged = 0;
};
