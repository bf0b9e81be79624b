#pragma once

// One emulated ZK terminal on a loopback TCP port, speaking the terminals' protocol from the
// device side. It reports what a person at the door would notice (door, tone, screen, power) and
// its links as ZkSimAction values.

#include "ZkSimAction.h"
#include "platform/zk/ZkCodec.h"

#include <QObject>
#include <QTcpServer>
#include <map>
#include <memory>

class QTcpSocket;

class ZkSimTerminal : public QObject {
    Q_OBJECT

public:
    explicit ZkSimTerminal(int number, QObject* parent = nullptr);
    ~ZkSimTerminal() override;

    // Listens on 127.0.0.1:port; port 0 takes any free port.
    bool listen(quint16 port, QString* error = nullptr);
    int number() const { return m_number; }
    quint16 port() const { return m_port; }

    // Device password; 0 = none. Applies to new connections.
    void setCommKey(quint32 key) { m_commKey = key; }
    quint32 commKey() const { return m_commKey; }
    // refuse / accept new connections. Accepting also powers a terminal on again.
    bool setAccepting(bool on, QString* error = nullptr);
    bool accepting() const { return m_accepting; }
    bool poweredOn() const { return m_poweredOn; }
    // Data length of pushed attendance events: 10, 12, 14, 32, 36 (default), 37 or 52.
    bool setEventLayout(int dataLength);
    int eventLayout() const { return m_layout; }
    // A terminal without a text screen refuses WRITE_LCD and CLEAR_LCD.
    void setScreenAvailable(bool on) { m_screen = on; }
    bool screenAvailable() const { return m_screen; }
    // A muted terminal keeps its connections but answers nothing and pushes nothing (a hung device).
    void setMuted(bool on) { m_muted = on; }
    bool muted() const { return m_muted; }
    // A slow terminal carries out each command at once but answers it only after `ms` (0 = at once).
    void setReplyDelay(int ms) { m_replyDelayMs = qMax(0, ms); }
    int replyDelay() const { return m_replyDelayMs; }
    void setVersionText(const QString& text) { m_version = text; }

    int connectionCount() const { return int(m_sessions.size()); }
    // Connections registered for attendance events.
    int listenerCount() const;

    // A person presents ENROLL: pushes the event to every registered connection. Returns the
    // number of connections reached, or -1 (with *error) when the id does not fit the layout.
    int swipe(const QString& enroll, int verify, int state, QString* error = nullptr);
    // Pushes a ready-made attendance record in the given layout.
    int pushAttLog(const zk::AttLog& log, int layout, QString* error = nullptr);
    // Writes bytes as they are to every connection that completed CONNECT (malformed input tests).
    int pushRaw(const QByteArray& bytes);
    // Cuts every link. Returns how many were open.
    int drop();

signals:
    void action(const ZkSimAction& action);

private:
    struct Session {
        QTcpSocket* socket = nullptr;
        quint16 id = 0;
        bool hello = false;
        bool authed = false;
        quint32 mask = 0;
        zk::TcpDeframer deframer{zk::ZeroChecksum::Accept};
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void onGone(QTcpSocket* socket);
    void handle(Session& s, const zk::Packet& p);
    void reply(Session& s, quint16 code, const zk::Packet& request, const QByteArray& data = {});
    void closeSession(QTcpSocket* socket, const QString& why);
    ZkSimAction report(const QString& kind);
    void emitAction(const ZkSimAction& a) { emit action(a); }
    bool startListening(QString* error);

    int m_number;
    quint16 m_port = 0;
    QTcpServer m_server;
    std::map<QTcpSocket*, std::unique_ptr<Session>> m_sessions;
    quint32 m_commKey = 0;
    bool m_accepting = true;
    bool m_poweredOn = true;
    bool m_screen = true;
    bool m_muted = false;
    int m_replyDelayMs = 0;
    int m_layout = 36;
    quint16 m_nextSession;
    QString m_version = QStringLiteral("Ver 6.60 Apr 28 2017");
};
