/*
 * Holds one named server lock per device on a session of its own worker thread, so that one
 * program serves each device. Callers on other threads add devices with `want`, which can wait
 * until none of them is still asking, and drop devices with `keepOnly`. Both change `m_devices`
 * under `m_mutex` and set `m_pending` to wake the worker. The worker runs `check` on each wake and
 * at least every `checkMs`: it releases dropped locks, confirms held ones and tries the others in
 * one SELECT, then records each device's state, wakes waiters and emits `changed`. Destruction
 * stops and joins the thread; closing its session frees the locks.
 */
#include "platform/db/DeviceLocks.h"

#include <QCryptographicHash>
#include <QLoggingCategory>
#include <QStringList>
#include <QThread>
#include <chrono>

Q_LOGGING_CATEGORY(lcLocks, "veltrana.db.locks")

DeviceLocks::DeviceLocks(const ConnectionParams& params, QObject* parent)
    : DeviceLocks(params, Options(), parent) {}

DeviceLocks::DeviceLocks(const ConnectionParams& params, const Options& options, QObject* parent)
    : QObject(parent), m_params(params.agreedOrder()), m_options(options) {
    // The thread starts inside the constructor, so `m_params` and `m_options` have to be set in
    // the initializer list before `run` reads them.
    m_thread.reset(QThread::create([this] { run(); }));
    m_thread->setObjectName(QStringLiteral("device-locks"));
    m_thread->start();
}

// `m_stop` is set under the mutex so the worker's wait predicate sees it. Both condition variables
// are woken, which ends a `want` in progress too, and the join finishes before any member is
// destroyed.
DeviceLocks::~DeviceLocks() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_settled.notify_all();
    m_thread->wait();
}

// Every program computes the same name for the same database and device. When it would be longer
// than 64 characters, the database part becomes the first 32 hex digits of its SHA-256.
QString DeviceLocks::lockName(const QString& database, int cihazno) {
    const QString name = QStringLiteral("veltrana-device-%1:%2").arg(cihazno).arg(database);
    // The server takes names of up to 64 characters; a long database name is replaced by its digest.
    if (name.size() <= 64) return name;
    const QByteArray digest =
        QCryptographicHash::hash(database.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return QStringLiteral("veltrana-device-%1:%2").arg(cihazno).arg(QString::fromLatin1(digest));
}

QString DeviceLocks::lockName(int cihazno) const {
    return lockName(m_params.database, cihazno);
}

// Only devices not yet in the map wake the worker. The call returns true once no listed device is
// still Asking, or on stop. A negative wait counts as 0, so only the current state is checked, and
// a device removed meanwhile counts as settled.
bool DeviceLocks::want(const QList<int>& devices, int waitMs) {
    std::unique_lock lock(m_mutex);
    bool added = false;
    for (int n : devices)
        added = m_devices.try_emplace(n).second || added;
    if (added) {
        m_pending = true;
        m_wake.notify_all();
    }
    return m_settled.wait_for(lock, std::chrono::milliseconds(qMax(0, waitMs)), [&] {
        if (m_stop) return true;
        for (int n : devices)
            if (const auto it = m_devices.find(n); it != m_devices.end() && it->second.state == State::Asking)
                return false;
        return true;
    });
}

// Forgets every device not listed. Only held locks are queued for release, because a device that
// is asking or served elsewhere holds nothing here.
void DeviceLocks::keepOnly(const QList<int>& devices) {
    std::lock_guard lock(m_mutex);
    for (auto it = m_devices.begin(); it != m_devices.end();) {
        if (devices.contains(it->first)) {
            ++it;
            continue;
        }
        if (it->second.state == State::Held) {
            m_release.push_back(it->first);
            m_pending = true;
        }
        it = m_devices.erase(it);
    }
    if (m_pending) m_wake.notify_all();
}

// A device that is not wanted reads as Asking.
DeviceLocks::State DeviceLocks::state(int cihazno) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_devices.find(cihazno);
    return it == m_devices.end() ? State::Asking : it->second.state;
}

// Gives 0 for a device that is not wanted, and for Held or Asking, since `check` records a holder
// only for Elsewhere.
qint64 DeviceLocks::holder(int cihazno) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_devices.find(cihazno);
    return it == m_devices.end() ? 0 : it->second.holder;
}

QList<int> DeviceLocks::devices(State state) const {
    std::lock_guard lock(m_mutex);
    QList<int> out;
    for (const auto& [n, d] : m_devices)
        if (d.state == state) out << n;
    return out;
}

QString DeviceLocks::listed(State state) const {
    QStringList numbers;
    for (int n : devices(state))
        numbers << QString::number(n);
    return numbers.isEmpty() ? QStringLiteral("none") : numbers.join(QStringLiteral(", "));
}

// A failed open is only logged; the loop still runs its checks.
void DeviceLocks::run() {
    // QtSql connections belong to their thread and need a name of their own in the process.
    Connection c(QStringLiteral("veltrana-locks-%1").arg(quintptr(this), 0, 16));
    c.setTimeouts(m_options.timeouts);
    c.setPreferFirstServer(true);
    if (!c.open(m_params))
        qCWarning(lcLocks).noquote() << "the device locks' session could not be opened:" << c.lastError();
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            // Wakes on stop, on pending work, or after `checkMs`, so held locks are confirmed
            // regularly. Clearing `m_pending` before `check` lets a request that arrives during
            // the check cause another round.
            m_wake.wait_for(lock, std::chrono::milliseconds(m_options.checkMs),
                            [this] { return m_stop || m_pending; });
            if (m_stop) break;
            m_pending = false;
        }
        // Runs outside the mutex, so callers are not blocked while statements go to the server.
        check(c);
    }
    // Closing the session frees every lock it holds.
}

void DeviceLocks::backToFirstServer(Connection& c) {
    // GET_LOCK is a node's own on a cluster: every program takes its locks on the first node that answers,
    // in the agreed order of the list. A session moved on when that node went away; once it answers again the
    // locks move back, or a program starting now would take on the first node a lock held here.
    if (c.serverIndex() <= 0 || !c.isOpen()) return;
    // A probe session shows whether the first server answers again. Closing `c` then drops the
    // locks it holds on the other node, so the next check finds them no longer held and asks for
    // them again.
    ConnectionParams first = m_params;
    first.host = c.servers().first().host;
    first.port = c.servers().first().port;
    Connection probe(QStringLiteral("veltrana-locks-probe-%1").arg(quintptr(this), 0, 16));
    probe.setTimeouts(m_options.timeouts);
    if (!probe.open(first)) return;
    probe.close();
    qCWarning(lcLocks).noquote() << "device locks: the first server" << first.describe()
                                 << "answers again; the locks move back to it";
    c.close();
}

void DeviceLocks::check(Connection& c) {
    backToFirstServer(c);
    // Takes a snapshot under the lock: the queued releases are moved out, and every other device
    // is split by whether it is held.
    std::vector<int> verify, acquire, release;
    {
        std::lock_guard lock(m_mutex);
        release.swap(m_release);
        for (const auto& [n, d] : m_devices)
            (d.state == State::Held ? verify : acquire).push_back(n);
    }
    // Results are not checked; a release that fails here is not queued again.
    for (int n : release)
        c.exec(QStringLiteral("SELECT RELEASE_LOCK(?)"), {lockName(n)});

    // One statement for every device: a held lock is only confirmed; another is taken when free. A lock
    // this session already holds is not taken twice (the server would count it twice).
    QStringList columns;
    QVariantList binds;
    for (int n : verify) {
        columns << QStringLiteral("IS_USED_LOCK(?) = CONNECTION_ID()");
        binds << lockName(n);
    }
    for (int n : acquire) {
        // Two columns and three binds per device. The first column gives 1 when this session
        // already holds the lock, else the GET_LOCK result with no wait. The second gives the
        // holder's connection id. With verify [2] and acquire [5, 7]: 5 columns and 7 binds.
        columns << QStringLiteral("IF(IS_USED_LOCK(?) = CONNECTION_ID(), 1, GET_LOCK(?, 0))")
                << QStringLiteral("IS_USED_LOCK(?)");
        binds << lockName(n) << lockName(n) << lockName(n);
    }
    SqlResult r;
    if (!columns.isEmpty()) {
        r = c.exec(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")), binds);
        // No row counts as failure, so no value is read from a missing row.
        if (r.ok && r.rows.isEmpty()) r.ok = false;
        // The warning is only for held locks; a failed round that only asked for locks passes
        // silently.
        if (!r.ok && !verify.empty())
            qCWarning(lcLocks).noquote() << "the device locks could not be checked:" << r.error
                                         << "- the devices' links are dropped until the locks are held again";
    }

    std::vector<int> changed;
    {
        std::lock_guard lock(m_mutex);
        // Runs under `m_mutex`. It logs each transition and collects the devices whose state
        // differs, not just their holder.
        const auto update = [&](int n, State state, qint64 holder) {
            const auto it = m_devices.find(n);
            // The device was dropped by `keepOnly` during the statement: a lock just taken is
            // queued for the next round to release.
            if (it == m_devices.end()) {
                // No longer wanted while the statement ran.
                if (state == State::Held) {
                    m_release.push_back(n);
                    m_pending = true;
                }
                return;
            }
            Device& d = it->second;
            if (d.state == state && d.holder == holder) return;
            const QString name = lockName(n);
            if (state == State::Held)
                qCInfo(lcLocks).noquote()
                    << QStringLiteral("device %1: lock %2 taken, this program serves it").arg(n).arg(name);
            else if (d.state == State::Held)
                qCWarning(lcLocks).noquote()
                    << QStringLiteral(
                           "device %1: lock %2 lost (its session ended); the link is dropped and the "
                           "lock asked for again")
                           .arg(n)
                           .arg(name);
            else if (state == State::Elsewhere && d.state != State::Elsewhere)
                qCInfo(lcLocks).noquote()
                    << QStringLiteral("device %1 is served by another program: waiting for lock %2 (held by "
                                      "connection %3)")
                           .arg(n)
                           .arg(name)
                           .arg(holder);
            if (d.state != state) changed.push_back(n);
            d.state = state;
            d.holder = holder;
        };
        int column = 0;
        const QSqlRecord row = r.ok ? r.rows.first() : QSqlRecord();
        for (int n : verify) {
            const QVariant v = row.value(column++);
            // Anything but 1, including a failed statement, makes the device Asking, so the next
            // round tries to take it again.
            update(n, r.ok && !v.isNull() && v.toInt() == 1 ? State::Held : State::Asking, 0);
        }
        for (int n : acquire) {
            // On failure the devices being asked for keep their state.
            if (!r.ok) continue;
            const QVariant got = row.value(column++);
            const QVariant holder = row.value(column++);
            // A null result or 0 means another session holds the lock; its id comes from
            // IS_USED_LOCK, and a null holder reads as 0.
            if (!got.isNull() && got.toInt() == 1)
                update(n, State::Held, 0);
            else
                update(n, State::Elsewhere, holder.toLongLong());
        }
    }
    // Waiters in `want` are woken after every round, with or without change. The signals go out
    // after the mutex is released, so a slot may call `state()` or `devices()`.
    m_settled.notify_all();
    for (int n : changed)
        emit this->changed(n);
}
