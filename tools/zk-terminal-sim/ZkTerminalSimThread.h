#pragma once

// Emulated terminals inside a test process: the simulator runs in its own thread, so the test
// thread may block in binding calls while the terminals answer. Every action is recorded and
// can be awaited without an event loop on the caller's side.
//
//   ZkTerminalSimThread sim(2);                 // terminals 1 and 2 on free loopback ports
//   device->OpenNetLink("127.0.0.1", sim.port(1));
//   sim.command("swipe 1 1234");
//   auto door = sim.takeAction(1, "door-open"); // waits up to 3 s

#include "ZkSimAction.h"

#include <QList>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <functional>
#include <optional>

class ZkTerminalSim;
class ZkSimTerminal;

class ZkTerminalSimThread {
public:
    explicit ZkTerminalSimThread(int terminals = 1, bool oldLayout = false);
    ~ZkTerminalSimThread();
    ZkTerminalSimThread(const ZkTerminalSimThread&) = delete;
    ZkTerminalSimThread& operator=(const ZkTerminalSimThread&) = delete;

    bool isReady() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    quint16 port(int terminal) const;

    // Runs one line command of the emulator (see ZkTerminalSim) and returns its answer line.
    QString command(const QString& line);
    // Runs f on the simulator's thread with terminal `number` and waits for it.
    void onTerminal(int number, const std::function<void(ZkSimTerminal&)>& f);

    // Removes and returns the first recorded action of this kind on this terminal, waiting for
    // it up to timeoutMs.
    std::optional<ZkSimAction> takeAction(int terminal, const QString& kind, int timeoutMs = 3000);
    // Every action recorded so far (taken ones excluded).
    QList<ZkSimAction> actions() const;
    void clearActions();

private:
    void record(const ZkSimAction& action);

    QThread m_thread;
    ZkTerminalSim* m_sim = nullptr;
    QList<quint16> m_ports;
    QString m_error;
    mutable QMutex m_mutex;
    QWaitCondition m_recorded;
    QList<ZkSimAction> m_actions;
};
