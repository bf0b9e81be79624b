/*
 * Hosts a ZkTerminalSim on its own QThread so a test thread can block in binding calls while the
 * emulated terminals answer. Setup, commands, onTerminal and destruction each reach the simulator
 * through a blocking queued invocation, so the caller waits until the simulator's thread has run
 * it. Actions emitted by the simulator are appended under m_mutex and announced through
 * m_recorded, which takeAction waits on until its deadline.
 */
#include "ZkTerminalSimThread.h"

#include "ZkTerminalSim.h"

#include <QDeadlineTimer>

ZkTerminalSimThread::ZkTerminalSimThread(int terminals, bool oldLayout) {
    m_thread.setObjectName(QStringLiteral("zk-terminal-sim"));
    // The thread's event loop must already be running: every blocking queued invocation below
    // would wait forever on a thread that never processes it.
    m_thread.start();
    m_sim = new ZkTerminalSim;
    m_sim->moveToThread(&m_thread);
    // DirectConnection runs record on the simulator's thread at the moment of emission, so nothing
    // depends on an event loop on the test side; record locks the mutex for that reason.
    QObject::connect(
        m_sim, &ZkTerminalSim::action, m_sim, [this](const ZkSimAction& a) { record(a); },
        Qt::DirectConnection);
    QMetaObject::invokeMethod(
        m_sim,
        [this, terminals, oldLayout] {
            m_sim->setOldLayout(oldLayout);
            for (int i = 0; i < terminals; ++i) {
                QString error;
                // The first failure stops the loop, leaving m_ports shorter than requested;
                // isReady then reports false and port returns 0 for the terminals not added.
                if (!m_sim->addTerminal(0, &error)) {
                    m_error = error;
                    return;
                }
                m_ports.append(m_sim->terminal(i + 1)->port());
            }
        },
        Qt::BlockingQueuedConnection);
}

ZkTerminalSimThread::~ZkTerminalSimThread() {
    // The simulator is deleted on its own thread, where its sockets live, and only then is the
    // thread's loop stopped and joined.
    ZkTerminalSim* sim = m_sim;
    QMetaObject::invokeMethod(
        sim, [sim] { delete sim; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

quint16 ZkTerminalSimThread::port(int terminal) const {
    return terminal >= 1 && terminal <= m_ports.size() ? m_ports[terminal - 1] : 0;
}

QString ZkTerminalSimThread::command(const QString& line) {
    QString answer;
    QMetaObject::invokeMethod(
        m_sim, [this, &answer, line] { answer = m_sim->execute(line); }, Qt::BlockingQueuedConnection);
    return answer;
}

void ZkTerminalSimThread::onTerminal(int number, const std::function<void(ZkSimTerminal&)>& f) {
    QMetaObject::invokeMethod(
        m_sim,
        [this, number, &f] {
            // An unknown terminal number skips f without notice; capturing f by reference holds
            // only because the call blocks until the lambda has run.
            if (ZkSimTerminal* t = m_sim->terminal(number)) f(*t);
        },
        Qt::BlockingQueuedConnection);
}

void ZkTerminalSimThread::record(const ZkSimAction& action) {
    QMutexLocker lock(&m_mutex);
    m_actions.append(action);
    m_recorded.wakeAll();
}

std::optional<ZkSimAction> ZkTerminalSimThread::takeAction(int terminal, const QString& kind, int timeoutMs) {
    QMutexLocker lock(&m_mutex);
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        for (qsizetype i = 0; i < m_actions.size(); ++i) {
            if (m_actions[i].terminal == terminal && m_actions[i].kind == kind) return m_actions.takeAt(i);
        }
        // wait releases the mutex while sleeping; a wake for a non-matching action loops back to
        // rescan the whole list, and a deadline passed with no match yields nullopt.
        if (!m_recorded.wait(&m_mutex, deadline)) return std::nullopt;
    }
}

QList<ZkSimAction> ZkTerminalSimThread::actions() const {
    QMutexLocker lock(&m_mutex);
    return m_actions;
}

void ZkTerminalSimThread::clearActions() {
    QMutexLocker lock(&m_mutex);
    m_actions.clear();
}
