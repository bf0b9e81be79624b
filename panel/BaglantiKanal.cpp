#include "panel/BaglantiKanal.h"

#include "platform/zk/ZkDevice.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <chrono>

Q_LOGGING_CATEGORY(lcChannel, "veltrana.panel.channel")

ChannelConfig ChannelConfig::network(int cihazno, int listIndex, int ipport, const QString& ipadres,
                                     bool aktif) {
    ChannelConfig c;
    c.cihazno = cihazno;
    c.listIndex = listIndex;
    c.kind = Network;
    c.active = aktif;
    c.ipAddress = ipadres.left(20);
    c.tcpPort = ipport;
    return c;
}

ChannelConfig ChannelConfig::serial(int cihazno, int listIndex, int baudCode, int portno, int makineno,
                                    bool aktif) {
    ChannelConfig c;
    c.cihazno = cihazno;
    c.listIndex = listIndex;
    c.kind = Serial;
    c.active = aktif;
    c.portNo = portno;
    c.machineNo = makineno;
    c.baudRate = ZkDevice::baudRateOf(baudCode);
    return c;
}

ChannelCycle::ChannelCycle(const ChannelConfig& config, ZkDevice& control, Reporter report)
    : m_config(config), m_control(control), m_report(std::move(report)) {}

bool ChannelCycle::mustReport(int reported, bool connected) {
    return reported == 0 || (reported == 2 && connected) || (reported == 1 && !connected);
}

void ChannelCycle::step(const std::function<bool()>& stopRequested) {
    const bool network = m_config.kind == ChannelConfig::Network;
    if (m_config.mayLink && !m_config.mayLink()) {
        if (m_connected) {
            qCInfo(lcChannel) << "device" << m_config.cihazno
                              << "is not served here (its lock is not held): link closed";
            m_control.CloseLink();
            m_connected = false;
        }
        // Taken over later, the first cycle writes the state again.
        m_reported = 0;
        return;
    }
    if (m_config.active) {
        if (m_connected && !stopRequested()) {
            int value = 0;
            m_control.ReadStatusValue(1, network ? ZkDevice::StatusNetworkLink : ZkDevice::StatusSerialLink,
                                      value);
            if (value == 0) {
                qCInfo(lcChannel) << "device" << m_config.cihazno << "lost its link";
                m_connected = false;
            }
        }
        if (!m_connected && !stopRequested()) {
            m_connected =
                network ? m_control.OpenNetLink(m_config.ipAddress, m_config.tcpPort)
                        : m_control.OpenSerialLink(m_config.portNo, m_config.machineNo, m_config.baudRate);
            if (m_connected) {
                qCInfo(lcChannel) << "device" << m_config.cihazno << "linked";
                // Events go only to open links: register again after every open.
                if (m_config.extendedEvents && !m_control.ListenEvents(m_config.machineNo, 32767))
                    qCWarning(lcChannel)
                        << "device" << m_config.cihazno << "did not accept the event registration";
            }
        }
    } else {
        if (m_connected) m_control.CloseLink();
        m_connected = false;
    }
    if (mustReport(m_reported, m_connected) && !stopRequested()) {
        // A failed write leaves the old state, so the next cycle writes again (e.g. once the server is back).
        if (!m_report(m_config.cihazno, m_connected)) return;
    }
    m_reported = m_connected ? 1 : 2;
}

void ChannelCycle::close(Stop mode) {
    if (!m_connected) return;
    if (mode == Stop::Shutdown)
        m_control.ShutDownDevice(1);
    else
        m_control.CloseLink();
    m_connected = false;
}

// Wake-up of the channel's waits, shared with the state calls queued to the main thread (which may run
// after the channel is gone).
struct TBaglantiKanal::Sync {
    std::mutex mutex;
    std::condition_variable cond;
    bool wake = false;
    bool linkLost = false; // the binding saw the link go, or the lock changed: check it now
};

TBaglantiKanal::TBaglantiKanal(const ChannelConfig& config, std::shared_ptr<ZkDevice> control,
                               QObject* stateOwner, ChannelCycle::Reporter report, QObject* parent)
    : QThread(parent), m_config(config), m_control(std::move(control)), m_stateOwner(stateOwner),
      m_reporter(std::move(report)), m_sync(std::make_shared<Sync>()) {
    setObjectName(QStringLiteral("kanal-%1").arg(config.cihazno));
    // Raised on the binding's thread; only the shared wake-up state is touched there.
    auto sync = m_sync;
    m_lossConnection = connect(
        m_control.get(), &ZkDevice::linkLost, m_control.get(),
        [sync] {
            {
                std::lock_guard lock(sync->mutex);
                sync->linkLost = true;
            }
            sync->cond.notify_all();
        },
        Qt::DirectConnection);
}

TBaglantiKanal::~TBaglantiKanal() {
    disconnect(m_lossConnection);
    requestTerminate();
    if (m_started) wait();
}

bool TBaglantiKanal::begin(const std::function<bool(QThread&)>& starter) {
    if (starter) {
        m_started = starter(*this);
    } else {
        start();
        // A failed thread creation leaves the thread neither running nor finished.
        m_started = isRunning() || isFinished();
    }
    if (!m_started) {
        qCCritical(lcChannel) << "device" << m_config.cihazno
                              << "has no channel: its thread could not be created";
        m_done = true;
    }
    return m_started;
}

void TBaglantiKanal::wake() {
    {
        std::lock_guard lock(m_sync->mutex);
        m_sync->wake = true;
    }
    m_sync->cond.notify_all();
}

void TBaglantiKanal::requestStop() {
    auto none = ChannelCycle::Stop::None;
    m_stop.compare_exchange_strong(none, m_config.shutDownAtStop ? ChannelCycle::Stop::Shutdown
                                                                 : ChannelCycle::Stop::Close);
    wake();
}

void TBaglantiKanal::requestClose() {
    auto none = ChannelCycle::Stop::None;
    m_stop.compare_exchange_strong(none, ChannelCycle::Stop::Close);
    wake();
}

void TBaglantiKanal::requestTerminate() {
    m_terminate = true;
    wake();
}

void TBaglantiKanal::recheck() {
    {
        std::lock_guard lock(m_sync->mutex);
        m_sync->linkLost = true;
    }
    m_sync->cond.notify_all();
}

bool TBaglantiKanal::stopOrTerminate() const {
    return m_terminate.load() || m_stop.load() != ChannelCycle::Stop::None;
}

bool TBaglantiKanal::waitFor(int ms) {
    std::unique_lock lock(m_sync->mutex);
    m_sync->cond.wait_for(lock, std::chrono::milliseconds(ms),
                          [this] { return stopOrTerminate() || m_sync->linkLost; });
    m_sync->linkLost = false;
    return stopOrTerminate();
}

bool TBaglantiKanal::report(int cihazno, bool connected) {
    // The state is written on the main thread, which owns the connection; the channel waits for it, but a
    // terminate request frees it, so a main thread that waits for this channel can never deadlock with it.
    struct Result {
        bool done = false;
        bool ok = false;
    };
    auto result = std::make_shared<Result>();
    auto sync = m_sync;
    auto reporter = m_reporter;
    const bool posted = QMetaObject::invokeMethod(
        m_stateOwner,
        [sync, result, reporter, cihazno, connected] {
            const bool ok = reporter(cihazno, connected);
            {
                std::lock_guard lock(sync->mutex);
                result->done = true;
                result->ok = ok;
            }
            sync->cond.notify_all();
        },
        Qt::QueuedConnection);
    if (!posted) return false;
    // A stop request frees it too: the state of a stopping channel is not reported, and the main thread
    // may be held up (a hung database) while the shutdown must go on.
    std::unique_lock lock(m_sync->mutex);
    m_sync->cond.wait(lock, [&] { return result->done || stopOrTerminate(); });
    return result->done && result->ok;
}

void TBaglantiKanal::run() {
    ChannelCycle cycle(m_config, *m_control, [this](int n, bool c) { return report(n, c); });
    const auto stopRequested = [this] { return m_stop.load() != ChannelCycle::Stop::None; };
    while (!stopRequested()) {
        if (m_terminate) return;
        cycle.step(stopRequested);
        m_reportedState = cycle.reportedState();
        if (waitFor(m_config.cycleWaitMs()) && m_terminate) return;
    }
    if (m_terminate) return;
    cycle.close(m_stop.load());
    m_done = true;
    emit stopped(m_config.listIndex);
}
