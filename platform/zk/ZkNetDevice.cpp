/*
 * Implements the terminal binding over TCP. Each ZkNetDevice owns a ZkLink, which lives on one of
 * a few shared I/O threads and is the only object that touches the socket. Each operation goes
 * through run, which takes the device's call turn, posts the work to the link's thread and waits
 * on a ZkCall; the link finishes that call with the reply, a refusal or a timeout. The link also
 * deframes pushed attendance events and hands them to queueEvent, which queues them under a lock
 * and raises one per turn on the device's own thread.
 */
#include "platform/zk/ZkNetDevice.h"

#include "platform/zk/ZkVersion.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QMutexLocker>
#include <QTcpSocket>
#include <QTimer>
#include <QWaitCondition>
#include <algorithm>
#include <mutex>
#include <vector>

Q_LOGGING_CATEGORY(lcZk, "veltrana.zk", QtInfoMsg)

// One call handed to the I/O thread; the caller waits on it.
struct ZkCall {
    QMutex mutex;
    QWaitCondition cond;
    bool finished = false;
    bool ok = false;
    zk::Packet reply;
    QString error;

    // Only the first finish counts: a reply that arrives after run gave up, or a second failure,
    // leaves the recorded result unchanged.
    void finish(bool success, const zk::Packet& packet, const QString& why) {
        QMutexLocker lock(&mutex);
        if (finished) return;
        finished = true;
        ok = success;
        reply = packet;
        error = why;
        cond.wakeAll();
    }
    // Returns whether the call finished within ms; a spurious wake-up just waits again until the
    // same deadline.
    bool wait(int ms) {
        QMutexLocker lock(&mutex);
        QDeadlineTimer deadline(ms);
        while (!finished) {
            if (!cond.wait(&mutex, deadline)) break;
        }
        return finished;
    }
};

// Warnings of one terminal: a few per interval, the rest counted and summed up in the next line that
// gets through (or when the link goes), so a terminal sending garbage cannot flood the log or stall its
// I/O thread with writing it.
class LogBudget {
public:
    static constexpr int PerInterval = 5;
    static constexpr int IntervalMs = 10000;

    // True when the message may be logged; `suppressed` then holds how many were held back before it.
    bool allow(quint64* suppressed) {
        // The timer starts expired, so the first message opens the first ten-second window.
        if (m_window.hasExpired()) {
            m_window.setRemainingTime(IntervalMs);
            m_used = 0;
        }
        if (m_used < PerInterval) {
            ++m_used;
            *suppressed = std::exchange(m_suppressed, 0);
            return true;
        }
        // Beyond five messages in a window, the rest are only counted: if a sixth through ninth
        // arrive, the next line that gets through reports 4.
        ++m_suppressed;
        return false;
    }
    quint64 takeSuppressed() { return std::exchange(m_suppressed, 0); }

private:
    QDeadlineTimer m_window{0};
    int m_used = 0;
    quint64 m_suppressed = 0;
};

// The I/O threads shared by every terminal while any binding exists; a terminal's link lives in one of
// them for its whole life.
class ZkIoThreads {
public:
    // Threads that fail to start are left out, so running() may fall below IoThreadCount, and at
    // zero no terminal can link.
    ZkIoThreads() {
        for (int i = 0; i < ZkNetDevice::IoThreadCount; ++i) {
            auto t = std::make_unique<QThread>();
            t->setObjectName(QStringLiteral("zk-io-%1").arg(i));
            t->start();
            // A process at its thread limit: the terminals share the threads that did start.
            if (!t->isRunning() && !t->isFinished()) {
                qCCritical(lcZk) << "no I/O thread could be started for the ZK terminals";
                continue;
            }
            m_threads.push_back(std::move(t));
        }
    }
    // Each thread's event loop is stopped and joined, so nothing still runs on them once the last
    // binding is gone.
    ~ZkIoThreads() {
        for (auto& t : m_threads) {
            t->quit();
            t->wait();
        }
    }
    // The next thread in turn, or null when none runs.
    QThread* pick() {
        if (m_threads.empty()) return nullptr;
        // Threads are picked round robin: with three running, the fourth terminal shares the first
        // thread.
        return m_threads[m_next++ % m_threads.size()].get();
    }
    int running() const { return int(m_threads.size()); }

    // Only a weak reference is kept, so the threads live while some binding holds the shared
    // pointer and stop with the last one; the next binding then starts a fresh set.
    static std::shared_ptr<ZkIoThreads> shared() {
        std::lock_guard lock(s_mutex);
        std::shared_ptr<ZkIoThreads> set = s_current.lock();
        if (!set) {
            set = std::make_shared<ZkIoThreads>();
            s_current = set;
        }
        return set;
    }
    static int runningNow() {
        std::lock_guard lock(s_mutex);
        const std::shared_ptr<ZkIoThreads> set = s_current.lock();
        return set ? set->running() : 0;
    }

private:
    std::vector<std::unique_ptr<QThread>> m_threads;
    std::atomic<size_t> m_next{0};
    static inline std::mutex s_mutex;
    static inline std::weak_ptr<ZkIoThreads> s_current;
};

// Lives in the device's I/O thread and owns the socket; never touched from another thread.
class ZkLink : public QObject {
public:
    using EventSink = std::function<void(const zk::AttLog&)>;
    using LossSink = std::function<void()>;

    // The timer is single-shot and started once per pending call, so one timeout covers connect,
    // greeting and authentication together.
    ZkLink(EventSink sink, LossSink lost) : m_sink(std::move(sink)), m_lost(std::move(lost)) {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, &ZkLink::onTimeout);
    }

    void setName(const QString& name) { m_name = name; }

    // Session, reply ids and deframer are reset so nothing of a previous connection carries over;
    // the call stays pending through connect, CONNECT and possibly AUTH.
    void open(const QString& host, quint16 port, quint32 key, int timeoutMs, std::shared_ptr<ZkCall> call) {
        dropSocket(QStringLiteral("a new link is opened"));
        m_key = key;
        m_session = 0;
        m_nextReply = 0;
        m_deframer.clear();
        m_socket = new QTcpSocket(this);
        QObject::connect(m_socket, &QTcpSocket::connected, this, &ZkLink::onConnected);
        QObject::connect(m_socket, &QTcpSocket::readyRead, this, &ZkLink::onReadyRead);
        QObject::connect(m_socket, &QTcpSocket::disconnected, this, &ZkLink::onGone);
        QObject::connect(m_socket, &QTcpSocket::errorOccurred, this, &ZkLink::onGone);
        startPending(Stage::Connecting, 0, std::move(call), timeoutMs);
        m_socket->connectToHost(host, port);
    }

    void request(quint16 command, const QByteArray& data, int timeoutMs, std::shared_ptr<ZkCall> call) {
        // Fails at once, without writing, while the link is not up, and that includes during open.
        if (!m_up) {
            call->finish(false, {}, QStringLiteral("not linked"));
            return;
        }
        const quint16 id = send(command, data);
        startPending(Stage::Request, id, std::move(call), timeoutMs);
    }

    void close(int timeoutMs, std::shared_ptr<ZkCall> call) {
        if (!m_socket) {
            call->finish(false, {}, QStringLiteral("no link to close"));
            return;
        }
        // A socket that is still connecting is dropped and counted as closed.
        if (!m_up) {
            dropSocket({});
            call->finish(true, {}, {});
            return;
        }
        // EXIT waits for an answer, but a timeout or the terminal hanging up still counts as
        // success.
        const quint16 id = send(zk::CMD_EXIT, {});
        startPending(Stage::Exit, id, std::move(call), timeoutMs);
    }

    void abortLink(const QString& why) { dropSocket(why); }

    void shutdown() {
        dropSocket({});
        m_timer.stop();
        flushSuppressed();
    }

private:
    enum class Stage { Idle, Connecting, Hello, Auth, Request, Exit };

    quint16 send(quint16 command, const QByteArray& data, quint16 replyId) {
        m_socket->write(zk::encodeTcp(zk::Packet{command, m_session, replyId, data}));
        return replyId;
    }
    quint16 send(quint16 command, const QByteArray& data) {
        const quint16 id = m_nextReply;
        // Reply ids run from 0 to 65534 and wrap; event acknowledgements use 0 explicitly and do
        // not advance the counter.
        m_nextReply = quint16((m_nextReply + 1) % 65535);
        return send(command, data, id);
    }

    void startPending(Stage stage, quint16 replyId, std::shared_ptr<ZkCall> call, int timeoutMs) {
        // Only one call is pending at a time, so an earlier one still waiting fails here before it
        // is replaced.
        failPending(QStringLiteral("superseded by a new call"));
        m_stage = stage;
        m_pendingReply = replyId;
        m_call = std::move(call);
        m_timer.start(timeoutMs);
    }

    void finishPending(bool ok, const zk::Packet& reply, const QString& error) {
        m_timer.stop();
        m_stage = Stage::Idle;
        // m_call is cleared before finishing, so a later failPending finds nothing to finish.
        if (auto call = std::exchange(m_call, nullptr)) call->finish(ok, reply, error);
    }
    void failPending(const QString& error) {
        // A terminal may close the connection right after EXIT instead of answering it.
        if (m_call) finishPending(m_stage == Stage::Exit, {}, error);
    }

    // A warning under this terminal's budget.
    void warn(const QString& text) {
        quint64 suppressed = 0;
        // Over budget, the message is dropped and counted rather than formatted.
        if (!m_budget.allow(&suppressed)) return;
        if (suppressed > 0)
            qCWarning(lcZk).noquote()
                << m_name << text << QStringLiteral("(%1 similar messages suppressed)").arg(suppressed);
        else
            qCWarning(lcZk).noquote() << m_name << text;
    }
    void flushSuppressed() {
        if (const quint64 n = m_budget.takeSuppressed())
            qCWarning(lcZk).noquote() << m_name << n << "more messages about bad input were suppressed";
    }

    void dropSocket(const QString& why) {
        if (!m_socket) return;
        // Closing is logged only for a link that was up and only with a reason; quiet closes pass
        // an empty one.
        if (!why.isEmpty() && m_up) qCInfo(lcZk).noquote() << m_name << "link closed:" << why;
        flushSuppressed();
        QTcpSocket* s = std::exchange(m_socket, nullptr);
        m_up = false;
        // Signals are cut before abort, so the socket's disconnected and error signals cannot
        // re-enter onGone.
        s->disconnect(this);
        s->abort();
        s->deleteLater();
        // The pending call, if any, fails with the reason, or succeeds when it was waiting on
        // EXIT.
        failPending(why.isEmpty() ? QStringLiteral("link closed") : why);
    }

    void onConnected() {
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_stage = Stage::Hello;
        // The pending call and the timer started by open carry on into the greeting.
        m_pendingReply = send(zk::CMD_CONNECT, {});
    }

    void onGone() {
        if (!m_socket) return;
        const QString why = m_socket->errorString();
        const bool wasUp = m_up;
        dropSocket(QStringLiteral("connection ended (%1)").arg(why));
        // linkLost is raised only for a link that had finished opening; failures during open just
        // fail the open call.
        if (wasUp) m_lost();
    }

    void onTimeout() {
        const QString why =
            m_stage == Stage::Connecting ? QStringLiteral("no connection") : QStringLiteral("no answer");
        // No answer to EXIT still counts as a clean close.
        if (m_stage == Stage::Exit) {
            finishPending(true, {}, {});
            dropSocket({});
            return;
        }
        const bool wasUp = m_up;
        dropSocket(QStringLiteral("%1 within the time limit").arg(why));
        if (wasUp) m_lost();
    }

    void onReadyRead() {
        if (!m_socket) return;
        m_deframer.append(m_socket->readAll());
        for (;;) {
            auto r = m_deframer.next();
            if (r.status == zk::TcpDeframer::Status::NeedMore) break;
            if (r.status == zk::TcpDeframer::Status::Garbage) {
                warn(QStringLiteral("dropped input: ") + r.problem);
                continue;
            }
            handle(r.packet);
            // Stops when a packet closed the link, such as an EXIT reply or a refused greeting;
            // the remaining bytes stay in the deframer until the next open clears it.
            if (!m_socket) break;
        }
    }

    void handle(const zk::Packet& p) {
        if (p.command == zk::CMD_REG_EVENT) {
            handleEvent(p);
            return;
        }
        // A reply counts only while a call waits and its reply id matches; answers with another
        // id, such as one to a superseded call, are dropped here.
        if (m_stage == Stage::Idle || m_stage == Stage::Connecting || p.replyId != m_pendingReply) {
            qCDebug(lcZk).noquote() << m_name << "ignored unexpected" << zk::commandName(p.command)
                                    << "reply id" << p.replyId;
            return;
        }
        switch (m_stage) {
        case Stage::Hello:
            // The terminal sets the session id in its greeting reply; every later packet carries
            // it, and the comm-key answer is built from it.
            m_session = p.session;
            if (p.command == zk::CMD_ACK_OK) {
                m_up = true;
                finishPending(true, p, {});
            } else if (p.command == zk::CMD_ACK_UNAUTH) {
                m_stage = Stage::Auth;
                m_pendingReply = send(zk::CMD_AUTH, zk::commKeyAuth(m_key, m_session));
            } else {
                dropSocket(QStringLiteral("the terminal refused the connection (%1)")
                               .arg(zk::commandName(p.command)));
            }
            break;
        case Stage::Auth:
            if (p.command == zk::CMD_ACK_OK) {
                m_up = true;
                finishPending(true, p, {});
            } else {
                dropSocket(QStringLiteral("the terminal refused the comm key"));
            }
            break;
        case Stage::Exit:
            finishPending(true, p, {});
            // After EXIT the socket is dropped without a reason, so nothing is logged and linkLost
            // is not raised.
            dropSocket({});
            break;
        default:
            finishPending(true, p, {});
            break;
        }
    }

    void handleEvent(const zk::Packet& p) {
        if (!m_up) return;
        // Every pushed event is acknowledged with reply id 0, even kinds that are then ignored or
        // fail to decode.
        send(zk::CMD_ACK_OK, {}, 0);
        if (p.session != zk::EF_ATTLOG) {
            qCDebug(lcZk).noquote() << m_name << "ignored event" << p.session;
            return;
        }
        QString error;
        auto log = zk::decodeAttLog(p.data, &error);
        if (!log) {
            warn(QStringLiteral("dropped event: ") + error);
            return;
        }
        // m_sink runs on the I/O thread; queueEvent takes its lock before it touches the shared
        // queue.
        m_sink(*log);
    }

    EventSink m_sink;
    LossSink m_lost;
    LogBudget m_budget;
    QString m_name;
    QTcpSocket* m_socket = nullptr;
    zk::TcpDeframer m_deframer;
    QTimer m_timer{this};
    Stage m_stage = Stage::Idle;
    quint16 m_pendingReply = 0;
    std::shared_ptr<ZkCall> m_call;
    bool m_up = false;
    quint32 m_key = 0;
    quint16 m_session = 0;
    quint16 m_nextReply = 0;
};

// m_io holds the shared I/O threads for the device's whole life; a queue limit below 1 is raised
// to 1.
ZkNetDevice::ZkNetDevice(const ZkDeviceOptions& options, QObject* parent)
    : ZkDevice(parent), m_io(ZkIoThreads::shared()), m_eventLimit(qMax(1, options.eventQueueLimit)),
      m_libraryVersion(options.libraryVersion.isEmpty() ? zk::bindingVersion() : options.libraryVersion),
      m_commKey(options.commKey) {
    QThread* io = m_io->pick();
    if (!io) return; // every operation fails: logged when the I/O threads could not start
    m_link = new ZkLink([this](const zk::AttLog& log) { queueEvent(log); }, [this] { emit linkLost(); });
    // The link has no parent, so moveToThread can move it; the destructor deletes it on that
    // thread.
    m_link->moveToThread(io);
}

ZkNetDevice::~ZkNetDevice() {
    if (ZkLink* link = m_link) {
        // Runs shutdown and the delete on the link's thread and waits for both, so no sink
        // callback into this object can follow. This destructor must not run on that I/O thread,
        // where a blocking queued call would wait on itself.
        QMetaObject::invokeMethod(
            link,
            [link] {
                link->shutdown();
                delete link;
            },
            Qt::BlockingQueuedConnection);
    }
    QMutexLocker lock(&m_eventLock);
    if (m_droppedUnlogged > 0)
        qCWarning(lcZk).noquote() << where() << m_droppedUnlogged << "more passage events were dropped";
}

int ZkNetDevice::ioThreadsRunning() {
    return ZkIoThreads::runningNow();
}

quint64 ZkNetDevice::droppedEvents() const {
    QMutexLocker lock(&m_eventLock);
    return m_dropped;
}

void ZkNetDevice::queueEvent(const zk::AttLog& log) {
    QMutexLocker lock(&m_eventLock);
    // With the default limit of 64, a 65th waiting event pushes out the first.
    if (int(m_events.size()) >= m_eventLimit) {
        // The owner is behind (a flooding terminal, a stalled decision): the oldest event goes, since
        // the newest is the one whose answer can still come in time.
        m_events.pop_front();
        ++m_dropped;
        ++m_droppedUnlogged;
        // Drops are summed into one warning per DropLogIntervalMs; any count left over goes into
        // the next warning or the destructor's.
        if (m_nextDropLog.hasExpired()) {
            qCWarning(lcZk).noquote() << where() << m_droppedUnlogged << "passage events dropped, queue of"
                                      << m_eventLimit << "full;" << m_dropped << "in all";
            m_droppedUnlogged = 0;
            m_nextDropLog.setRemainingTime(DropLogIntervalMs);
        }
    }
    // The arrival time is taken here on the I/O thread, before any wait in the queue.
    m_events.push_back({log, QDeadlineTimer::current()});
    // Only one raiseNext is posted at a time: three events arriving together post it once, and
    // each turn reposts it while events remain.
    if (m_raisePosted) return;
    m_raisePosted = true;
    QMetaObject::invokeMethod(this, &ZkNetDevice::raiseNext, Qt::QueuedConnection);
}

void ZkNetDevice::raiseNext() {
    QueuedEvent next;
    {
        QMutexLocker lock(&m_eventLock);
        if (m_events.empty()) {
            m_raisePosted = false;
            return;
        }
        next = std::move(m_events.front());
        m_events.pop_front();
        // One event per turn: other terminals' events queued meanwhile come in between.
        if (m_events.empty())
            m_raisePosted = false;
        else
            QMetaObject::invokeMethod(this, &ZkNetDevice::raiseNext, Qt::QueuedConnection);
    }
    // m_arrival is set to this event's queueing time just before its signal is emitted.
    m_arrival = next.arrival;
    raise(next.log);
}

QString ZkNetDevice::where() const {
    QMutexLocker lock(&m_addressLock);
    return m_address.isEmpty() ? QStringLiteral("ZK terminal")
                               : QStringLiteral("ZK terminal %1").arg(m_address);
}

bool ZkNetDevice::CallTurns::acquire(int timeoutMs) {
    std::unique_lock lock(m_mutex);
    // The fast path applies only when nobody waits, so a newcomer cannot overtake callers already
    // in line.
    if (!m_busy && m_waiting.empty()) {
        m_busy = true;
        return true;
    }
    const quint64 ticket = m_nextTicket++;
    m_waiting.push_back(ticket);
    // Waiters are served in ticket order: only the front ticket takes the turn, and only once the
    // device is free.
    const bool mine = m_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                      [&] { return !m_busy && m_waiting.front() == ticket; });
    // The ticket leaves the line whether or not it got the turn.
    m_waiting.erase(std::find(m_waiting.begin(), m_waiting.end(), ticket));
    if (mine)
        m_busy = true;
    else
        m_cond.notify_all(); // the next in line may be free to go now
    return mine;
}

void ZkNetDevice::CallTurns::release() {
    {
        std::lock_guard lock(m_mutex);
        m_busy = false;
    }
    // All waiters wake, since only the front ticket may proceed and each checks for itself.
    m_cond.notify_all();
}

bool ZkNetDevice::run(const char* what, int timeoutMs,
                      const std::function<void(ZkLink*, std::shared_ptr<ZkCall>)>& start, zk::Packet* reply,
                      QString* error) {
    if (!m_link) {
        qCWarning(lcZk).noquote() << where() << what << "failed: no I/O thread for the terminal";
        return false;
    }
    // The wait for a turn is bounded by LockWaitMs, apart from the call's own time limit.
    if (!m_callTurns.acquire(LockWaitMs)) {
        qCWarning(lcZk).noquote() << where() << what << "failed: the terminal is busy with another call";
        return false;
    }
    auto call = std::make_shared<ZkCall>();
    ZkLink* link = m_link;
    // The start function runs on the link's thread; start, link and call are captured by value,
    // which keeps the ZkCall alive there.
    QMetaObject::invokeMethod(
        link, [link, start, call] { start(link, call); }, Qt::QueuedConnection);
    // The I/O thread keeps its own time limit; this bound only guards against it being stuck.
    if (!call->wait(timeoutMs + 1000)) {
        QMetaObject::invokeMethod(
            link, [link] { link->abortLink(QStringLiteral("the call was abandoned")); },
            Qt::QueuedConnection);
        // The abort is queued to the link while finish records the failure at once, so the link's
        // later finish is ignored.
        call->finish(false, {}, QStringLiteral("no result within the time limit"));
    }
    // The turn is given back before the result is read, and the result is read under the call's
    // own mutex.
    m_callTurns.release();
    QMutexLocker lock(&call->mutex);
    if (!call->ok) {
        if (error)
            *error = call->error; // the caller logs it
        else
            qCDebug(lcZk).noquote() << where() << what << "failed:" << call->error;
    }
    if (reply) *reply = call->reply;
    return call->ok;
}

bool ZkNetDevice::command(const char* what, quint16 code, const QByteArray& data, int timeoutMs,
                          zk::Packet* reply) {
    zk::Packet answer;
    const bool answered = run(
        what, timeoutMs,
        [code, data, timeoutMs](ZkLink* link, std::shared_ptr<ZkCall> call) {
            link->request(code, data, timeoutMs, std::move(call));
        },
        &answer);
    // reply is copied even on failure; a command of 0, the default Packet, means no answer came at
    // all.
    if (reply) *reply = answer;
    if (!answered) return false;
    // ACK_DATA counts as success like ACK_OK; any other answer, such as ACK_ERROR, is a refusal
    // and is logged.
    if (answer.command == zk::CMD_ACK_OK || answer.command == zk::CMD_ACK_DATA) return true;
    qCInfo(lcZk).noquote() << where() << what
                           << "refused by the terminal:" << zk::commandName(answer.command);
    return false;
}

namespace {

QByteArray u32(quint32 v) {
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}

} // namespace

// The machine number is ignored, both link items get the same probe, and value stays 0 on any
// failure.
bool ZkNetDevice::ReadStatusValue(int, int item, int& value) {
    value = 0;
    if (item != StatusNetworkLink && item != StatusSerialLink) {
        qCWarning(lcZk).noquote() << where() << "status item" << item << "is not supported";
        return false;
    }
    // GET_TIME is the cheapest command every terminal answers.
    if (!command("status probe", zk::CMD_GET_TIME)) return false;
    value = 1;
    return true;
}

bool ZkNetDevice::ReadLibraryVersion(QString& version) {
    version = m_libraryVersion;
    return true;
}

bool ZkNetDevice::OpenSerialLink(int port, int, int) {
    // The warning is given once per process, by whichever device asks first.
    static std::atomic<bool> said{false};
    if (!said.exchange(true))
        qCWarning(lcZk) << "serial ZK links are not supported by this build; COM" << port
                        << "stays not connected";
    return false;
}

bool ZkNetDevice::OpenNetLink(const QString& address, int port) {
    const QString host = address.trimmed();
    {
        QMutexLocker lock(&m_addressLock);
        // The address is recorded before it is checked, so even the refusal below names it.
        m_address = QStringLiteral("%1:%2").arg(host).arg(port);
    }
    if (host.isEmpty() || port <= 0 || port > 65535) {
        qCWarning(lcZk).noquote() << where() << "cannot be opened: no valid address and port";
        return false;
    }
    // A new link may accept screen commands again, so the refusal flag is reset.
    m_screenRefused = false;
    const quint32 key = m_commKey;
    QString error;
    const bool ok = run(
        "open", OpenTimeoutMs,
        [host, port, key](ZkLink* link, std::shared_ptr<ZkCall> call) {
            link->setName(QStringLiteral("ZK terminal %1:%2").arg(host).arg(port));
            link->open(host, quint16(port), key, OpenTimeoutMs, std::move(call));
        },
        nullptr, &error);
    // A dead terminal is tried again every few seconds: its first failure, then a line an hour, and its
    // return.
    const DownLog::Entry e = ok ? m_linkFailures.succeeded() : m_linkFailures.failed();
    if (e.log) {
        // Minutes are whole and rounded down: 125000 ms is reported as 2 min.
        const qint64 minutes = e.downMs / 60000;
        if (ok)
            qCInfo(lcZk).noquote() << where() << "linked again after" << e.failures << "failed attempts in"
                                   << minutes << "min";
        else if (e.failures == 1)
            qCInfo(lcZk).noquote() << where() << "could not be linked:" << error
                                   << "- while it stays down this is logged once an hour";
        else
            qCInfo(lcZk).noquote() << where() << "still cannot be linked:" << e.failures
                                   << "failed attempts in" << minutes << "min";
    }
    return ok;
}

bool ZkNetDevice::CloseLink() {
    return run("close", ExitTimeoutMs, [](ZkLink* link, std::shared_ptr<ZkCall> call) {
        link->close(ExitTimeoutMs, std::move(call));
    });
}

bool ZkNetDevice::TriggerDoor(int, int duration) {
    if (duration < 0) {
        qCWarning(lcZk).noquote() << where() << "door not opened: negative duration" << duration;
        return false;
    }
    return command("door", zk::CMD_UNLOCK, u32(quint32(duration)));
}

bool ZkNetDevice::WriteScreenLine(int row, int column, const QString& text) {
    // Row is sent in two bytes and column in one, so larger values are refused rather than cut.
    if (row < 0 || row > 0xFFFF || column < 0 || column > 0xFF) {
        qCWarning(lcZk).noquote() << where() << "screen line not written: row" << row << "column" << column;
        return false;
    }
    QByteArray data;
    // Payload is the row in little-endian, then the column, then UTF-8 text: row 2, column 0 and
    // text A give 02 00 00 41.
    data.append(char(row & 0xFF));
    data.append(char(row >> 8));
    data.append(char(column));
    data.append(text.toUtf8());
    zk::Packet reply;
    const bool ok = command("screen line", zk::CMD_WRITE_LCD, data, ReplyTimeoutMs, &reply);
    // Only a real refusal marks the screen unavailable; a lost or silent link, with reply command
    // 0, does not.
    if (!ok && reply.command != 0) m_screenRefused = true;
    return ok;
}

bool ZkNetDevice::BlankScreen() {
    zk::Packet reply;
    const bool ok = command("screen clear", zk::CMD_CLEAR_LCD, {}, ReplyTimeoutMs, &reply);
    if (!ok && reply.command != 0) m_screenRefused = true;
    return ok;
}

bool ZkNetDevice::PlayTone(int tone) {
    if (tone < 0) {
        qCWarning(lcZk).noquote() << where() << "tone not played: negative number" << tone;
        return false;
    }
    return command("tone", zk::CMD_TESTVOICE, u32(quint32(tone)));
}

bool ZkNetDevice::RestoreScreen(int) {
    return command("normal screen", zk::CMD_ENABLE_CLOCK, QByteArray(1, char(1)));
}

bool ZkNetDevice::ShutDownDevice(int) {
    const bool ok = command("power off", zk::CMD_POWEROFF);
    // The link is closed after a successful power-off, and the close's own result is not returned.
    if (ok) CloseLink();
    return ok;
}

bool ZkNetDevice::ListenEvents(int, int eventMask) {
    return command("event registration", zk::CMD_REG_EVENT, u32(quint32(eventMask)));
}

bool ZkNetDevice::ScreenUnavailable(int) {
    return m_screenRefused;
}

void ZkNetDevice::raise(const zk::AttLog& log) {
    // The reported library version alone decides which signal fires; IsInValid is always 0.
    if (zk::usesExtendedEvents(zk::versionNumber(m_libraryVersion))) {
        emit OnAttTransactionEx(log.enrollNumber, 0, log.attState, log.verifyMethod, log.year, log.month,
                                log.day, log.hour, log.minute, log.second, log.workCode);
        return;
    }
    bool numeric = false;
    // Ids that toInt cannot read, whether text or beyond int range, become -1 in the old signal.
    const int enroll = log.enrollNumber.toInt(&numeric);
    emit OnAttTransaction(numeric ? enroll : -1, 0, log.attState, log.verifyMethod, log.year, log.month,
                          log.day, log.hour, log.minute, log.second);
}

ZkDevice* createZkDevice(const ZkDeviceOptions& options, QObject* parent) {
    return new ZkNetDevice(options, parent);
}
