#pragma once

// The binding over TCP: a small fixed set of I/O threads, shared by every terminal, owns the sockets;
// calls from any thread are handed to the terminal's I/O thread one at a time and wait for the answer
// with a bounded timeout. Passage events wait for the owner's thread in a bounded queue per terminal.

#include "platform/zk/DownLog.h"
#include "platform/zk/ZkCodec.h"
#include "platform/zk/ZkDevice.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

Q_DECLARE_LOGGING_CATEGORY(lcZk)

class ZkLink;
struct ZkCall;
class ZkIoThreads;

class ZkNetDevice : public ZkDevice {
    Q_OBJECT

public:
    // Time limits (ms). A dead terminal makes a call fail within about these bounds.
    static constexpr int OpenTimeoutMs = 1500;  // TCP connect, CONNECT and AUTH together
    static constexpr int ReplyTimeoutMs = 1000; // one command and its answer
    static constexpr int ExitTimeoutMs = 500;   // courtesy EXIT before closing
    static constexpr int LockWaitMs = 2000;     // waiting for another thread's call on this terminal
    // I/O threads shared by all terminals of the process.
    static constexpr int IoThreadCount = 4;
    // Drops of queued events are logged at most once per this interval per terminal.
    static constexpr int DropLogIntervalMs = 10000;

    explicit ZkNetDevice(const ZkDeviceOptions& options = {}, QObject* parent = nullptr);
    ~ZkNetDevice() override;

    bool ReadStatusValue(int machineNumber, int item, int& value) override;
    bool ReadLibraryVersion(QString& version) override;
    bool OpenSerialLink(int port, int machineNumber, int baudRate) override;
    bool OpenNetLink(const QString& address, int port) override;
    bool CloseLink() override;
    bool TriggerDoor(int machineNumber, int duration) override;
    bool WriteScreenLine(int row, int column, const QString& text) override;
    bool BlankScreen() override;
    bool PlayTone(int tone) override;
    bool RestoreScreen(int machineNumber) override;
    bool ShutDownDevice(int machineNumber) override;
    bool ListenEvents(int machineNumber, int eventMask) override;
    bool ScreenUnavailable(int machineNumber) override;
    void setCommKey(quint32 key) override { m_commKey = key; }
    QDeadlineTimer eventArrival() const override { return m_arrival; }
    quint64 droppedEvents() const override;
    // Live I/O threads of the shared set (0 when none could be started), for tests.
    static int ioThreadsRunning();

private:
    // Runs `start` on the I/O thread and waits for it to finish the call. Serialised per device.
    bool run(const char* what, int timeoutMs,
             const std::function<void(ZkLink*, std::shared_ptr<ZkCall>)>& start, zk::Packet* reply = nullptr,
             QString* error = nullptr);
    // Sends one command; true when the terminal answers ACK_OK (or ACK_DATA).
    bool command(const char* what, quint16 code, const QByteArray& data = {}, int timeoutMs = ReplyTimeoutMs,
                 zk::Packet* reply = nullptr);
    void raise(const zk::AttLog& log);
    // I/O thread: queues an event for the owner's thread; owner's thread: raises the oldest one.
    void queueEvent(const zk::AttLog& log);
    void raiseNext();
    QString where() const;

    struct QueuedEvent {
        zk::AttLog log;
        QDeadlineTimer arrival;
    };

    std::shared_ptr<ZkIoThreads> m_io;
    ZkLink* m_link = nullptr;
    const int m_eventLimit;
    mutable QMutex m_eventLock;
    std::deque<QueuedEvent> m_events;
    bool m_raisePosted = false;
    quint64 m_dropped = 0;
    quint64 m_droppedUnlogged = 0;
    QDeadlineTimer m_nextDropLog;
    QDeadlineTimer m_arrival;
    // One call at a time per terminal, the waiting ones in the order they came: a thread that calls again
    // and again (an answer to a slow terminal) cannot keep another (the link check) out.
    class CallTurns {
    public:
        bool acquire(int timeoutMs);
        void release();

    private:
        std::mutex m_mutex;
        std::condition_variable m_cond;
        std::deque<quint64> m_waiting;
        quint64 m_nextTicket = 0;
        bool m_busy = false;
    };
    CallTurns m_callTurns;
    QString m_libraryVersion;
    std::atomic<quint32> m_commKey{0};
    std::atomic<bool> m_screenRefused{false};
    mutable QMutex m_addressLock;
    QString m_address;
    DownLog m_linkFailures;
};
