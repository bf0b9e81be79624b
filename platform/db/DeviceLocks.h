#pragma once

#include "platform/db/Connection.h"

#include <QList>
#include <QObject>
#include <QString>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class QThread;

// One program per device, across machines: the server's named lock of a device ("veltrana-device-N:DB",
// GET_LOCK with no wait) is held while a program links to the device, and a program links only to the
// devices whose lock it holds. The server frees a lock when its session ends, so a program that stops, dies
// or loses its connection leaves its devices to the others.
//
// The locks live on a session of their own, on a thread of their own. Connection reopens a lost session
// silently, and the locks of the old session are gone with it: so every few seconds the holder asks the
// server whether each lock is still its session's (IS_USED_LOCK(name) = CONNECTION_ID()) and reports the
// ones it lost, and tries again for the devices it wants but does not hold. A lost lock is tried for again
// only at the next check, which leaves a program waiting for it the first chance. A check that fails
// (server away) counts as a loss: whether the lock is still held cannot be known.
//
// On a cluster the locks are taken on one agreed node: the first that answers of the server list in its
// agreed order (ConnectionParams::agreedOrder, see backToFirstServer).
//
// Every public function may be called from any thread; `changed` is emitted on the lock thread.
class DeviceLocks : public QObject {
    Q_OBJECT

public:
    enum class State {
        Asking,    // not known yet, or lost and to be tried again
        Held,      // this program serves the device
        Elsewhere, // another session holds the lock: another program serves the device
    };
    struct Options {
        int checkMs = 2000;
        // Short: a check must not hold up the links, nor the program's end, for long while the server hangs;
        // a session the server ended is seen at once anyway.
        Connection::Timeouts timeouts{2, 2, 2, 500, 2000};
    };

    explicit DeviceLocks(const ConnectionParams& params, QObject* parent = nullptr);
    DeviceLocks(const ConnectionParams& params, const Options& options, QObject* parent = nullptr);
    // Ends the session, which frees every lock it holds.
    ~DeviceLocks() override;

    // The lock of a device of a database: lock names are the server's, shared by all its databases.
    static QString lockName(const QString& database, int cihazno);
    QString lockName(int cihazno) const;

    // Asks for the locks of these devices (those not asked for yet) and waits up to waitMs until each has an
    // answer; false when some have none yet (they are asked for again at every check).
    bool want(const QList<int>& devices, int waitMs);
    // Frees the locks of the devices not in the list and stops asking for them.
    void keepOnly(const QList<int>& devices);

    State state(int cihazno) const;
    bool holds(int cihazno) const { return state(cihazno) == State::Held; }
    // The server session that holds a device's lock elsewhere (0 when not known).
    qint64 holder(int cihazno) const;
    // The devices asked for that are in the state, in ascending order.
    QList<int> devices(State state) const;
    // "1, 2", or "none": the devices of a state for a log line.
    QString listed(State state) const;

signals:
    // A device's state changed (see state()).
    void changed(int cihazno);

private:
    struct Device {
        State state = State::Asking;
        qint64 holder = 0;
    };
    void run();
    void check(Connection& c);
    void backToFirstServer(Connection& c);

    ConnectionParams m_params;
    Options m_options;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;    // the lock thread: a request, or the end
    std::condition_variable m_settled; // want(): a check is done
    std::map<int, Device> m_devices;   // under m_mutex
    std::vector<int> m_release;        // under m_mutex: locks to free at the next check
    bool m_pending = false;            // under m_mutex: check now
    bool m_stop = false;               // under m_mutex
    std::unique_ptr<QThread> m_thread;
};
