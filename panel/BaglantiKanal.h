#pragma once

#include <QString>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class ZkDevice;

// What a channel needs to know about its device (one row of `cihazlar`).
struct ChannelConfig {
    enum Kind { Network = 0, Serial = 1 };

    int cihazno = 0;
    int listIndex = 0;
    int kind = Network;
    bool active = false;
    QString ipAddress; // at most 20 characters
    int tcpPort = 0;
    int portNo = 0;
    int machineNo = 0; // serial only; network channels pass 0
    int baudRate = 0;  // bits per second, 0 for an unknown code
    // A cycle ends with 2 x factor - 1 waits of 500 ms.
    int waitFactor = 10;
    // Library 6.0.0.0 or newer: register for events after every successful open.
    bool extendedEvents = true;
    // access.ini CihazlariKapat: at the stop, shut the device down instead of closing the link.
    bool shutDownAtStop = false;
    // Whether this program may link to the device now (it holds the device's lock); unset: always. While it
    // may not, the link stays closed and the state is left to the program that serves the device.
    std::function<bool()> mayLink;

    static ChannelConfig network(int cihazno, int listIndex, int ipport, const QString& ipadres, bool aktif);
    static ChannelConfig serial(int cihazno, int listIndex, int baudCode, int portno, int makineno,
                                bool aktif);
    int cycleWaitMs() const { return (2 * waitFactor - 1) * 500; }
};

// The link work of one channel, without the thread: a cycle (status read or open attempt, event
// registration, state report) and the closing steps. The thread runs it; tests drive it directly.
class ChannelCycle {
public:
    // Writes the state on the main thread; false when that failed (the report is then tried again).
    using Reporter = std::function<bool(int cihazno, bool connected)>;
    enum class Stop { None, Close, Shutdown };

    ChannelCycle(const ChannelConfig& config, ZkDevice& control, Reporter report);

    // One cycle's link work and state report. `stopRequested` is read between the device calls.
    void step(const std::function<bool()>& stopRequested);
    // After a stop request: closes the link, or shuts the device down when configured to (`mode` Shutdown).
    void close(Stop mode);

    bool connected() const { return m_connected; }
    // 0 nothing reported yet, 1 connected, 2 not connected.
    int reportedState() const { return m_reported; }
    // The state is written on the first cycle and whenever it changes.
    static bool mustReport(int reported, bool connected);

private:
    ChannelConfig m_config;
    ZkDevice& m_control;
    Reporter m_report;
    bool m_connected = false;
    int m_reported = 0;
};

// The connection channel of one device (`TBaglantiKanal`): a thread that connects, checks the link every
// cycle, reconnects after a loss and reports state changes through a call on the main thread that it waits
// for. A loss the binding sees ends the cycle's wait at once. Started by begin() (the constructor does not
// start it, so that a failure to create the thread is seen by the creator).
class TBaglantiKanal : public QThread {
    Q_OBJECT

public:
    // `stateOwner` lives on the main thread: the state report runs there.
    TBaglantiKanal(const ChannelConfig& config, std::shared_ptr<ZkDevice> control, QObject* stateOwner,
                   ChannelCycle::Reporter report, QObject* parent = nullptr);
    // Ends the thread at once (no closing steps) and waits for it.
    ~TBaglantiKanal() override;

    const ChannelConfig& config() const { return m_config; }
    // Stop request of the shutdown: closing steps (close or shut down), then finished.
    void requestStop();
    // Renewal: close the link (never shut the device down) and end.
    void requestClose();
    // Ends at the next check, without closing steps.
    void requestTerminate();
    // Runs the next cycle now instead of at the end of the wait (the device's lock was taken or lost).
    void recheck();
    bool stopRequested() const { return m_stop.load() != ChannelCycle::Stop::None; }
    // Set when the closing steps are done (the device list entry's finished flag).
    bool isDone() const { return m_done.load(); }
    // Last state written (0, 1, 2), for the window and tests.
    int reportedState() const { return m_reportedState.load(); }
    // Starts the thread; false when the process could not create it (the channel is then done, having
    // never run).
    // `starter` replaces QThread::start (tests); it returns whether the thread was created.
    bool begin(const std::function<bool(QThread&)>& starter = {});
    // False when the thread could not be created.
    bool started() const { return m_started; }

signals:
    // From the channel's thread, after its closing steps (advances the shutdown progress bar).
    void stopped(int listIndex);

protected:
    void run() override;

private:
    struct Sync;
    bool report(int cihazno, bool connected);
    bool stopOrTerminate() const;
    // Waits up to ms; true when a stop or terminate request ended the wait.
    bool waitFor(int ms);
    void wake();

    ChannelConfig m_config;
    std::shared_ptr<ZkDevice> m_control;
    QObject* m_stateOwner;
    ChannelCycle::Reporter m_reporter;
    std::shared_ptr<Sync> m_sync;
    std::atomic<ChannelCycle::Stop> m_stop{ChannelCycle::Stop::None};
    std::atomic<bool> m_terminate{false};
    std::atomic<bool> m_done{false};
    std::atomic<int> m_reportedState{0};
    QMetaObject::Connection m_lossConnection;
    bool m_started = false;
};
