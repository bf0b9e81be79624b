#pragma once

// A set of emulated ZK terminals (numbered 1, 2, ... in the order added) driven by line commands,
// from standard input, a local control port or a test:
//   swipe N ENROLL [VERIFY [STATE]]   a person presents ENROLL at terminal N (verify 1, state 0)
//   drop N                            cut terminal N's links
//   refuse N | accept N               refuse / accept new connections (accept also powers on)
//   commkey N KEY                     device password for new connections (0 = none)
//   status                            one line about every terminal
//   quit                              end the emulator
// and, beyond those, for tests and demos:
//   screen N on|off                   a terminal without a text screen refuses screen commands
//   mute N | unmute N                 terminal N stops answering (a hung device) / answers again
//   layout N BYTES                    data length of N's pushed events: 10 12 14 32 36 37 52
//   slow N MS                         terminal N answers every command MS ms late (0 = at once)
// Each command gets exactly one answer line starting with "ok" or "error".

#include "ZkSimAction.h"
#include "ZkSimTerminal.h"

#include <QList>
#include <QObject>
#include <QTcpServer>

class ZkTerminalSim : public QObject {
    Q_OBJECT

public:
    explicit ZkTerminalSim(QObject* parent = nullptr);

    // Adds the next terminal on 127.0.0.1:port (0 = any free port).
    bool addTerminal(quint16 port, QString* error = nullptr);
    // Pushed events in the 10-byte layout of old firmware for every terminal added later.
    void setOldLayout(bool on) { m_oldLayout = on; }
    int terminalCount() const { return int(m_terminals.size()); }
    ZkSimTerminal* terminal(int number) const;

    // Accepts line commands on 127.0.0.1:port (0 = any free port).
    bool listenControl(quint16 port, QString* error = nullptr);
    quint16 controlPort() const { return m_control.serverPort(); }

    // Runs one line command and returns its answer line.
    QString execute(const QString& line);

signals:
    void action(const ZkSimAction& action);
    void quitRequested();

private:
    void onControlConnection();

    QList<ZkSimTerminal*> m_terminals;
    QTcpServer m_control;
    bool m_oldLayout = false;
};
