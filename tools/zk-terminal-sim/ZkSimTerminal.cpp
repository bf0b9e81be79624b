/*
 * Emulates one device on a loopback port. The server hands new sockets to onNewConnection(), which
 * keys a Session by the socket pointer; onReadyRead() feeds bytes through that session's deframer,
 * and handle() answers each packet through reply(). A session must send CONNECT (which gives it an
 * id and sets hello), then AUTH when a comm key is set, then REG_EVENT to choose the pushed events
 * it receives. swipe() and pushAttLog() push attendance events to registered sessions, and each
 * visible effect leaves through the action signal. closeSession() is the only place a session is
 * erased, so code that may trigger it looks the socket up again afterwards.
 */
#include "ZkSimTerminal.h"

#include <QDateTime>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>

Q_LOGGING_CATEGORY(lcZkSim, "veltrana.zksim", QtInfoMsg)

namespace {

// Reads four bytes little-endian: 01 00 00 00 gives 1. Callers check the length first with
// needs(4).
quint32 u32At(const QByteArray& b, int at) {
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(b[at + i]);
    return v;
}

// Inverse of u32At: 1 becomes 01 00 00 00.
QByteArray u32(quint32 v) {
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}

// Indexes 5 and above are all reported as other.
QString toneName(quint32 index) {
    switch (index) {
    case 0:
        return QStringLiteral("thank-you");
    case 1:
        return QStringLiteral("bad-password");
    case 2:
        return QStringLiteral("access-denied");
    case 3:
        return QStringLiteral("invalid-id");
    case 4:
        return QStringLiteral("retry");
    default:
        return QStringLiteral("other");
    }
}

// Acknowledgement codes coming from the host are ignored by handle() rather than answered.
bool isReply(quint16 code) {
    return (code >= zk::CMD_ACK_OK && code <= zk::CMD_ACK_UNAUTH) || code >= zk::CMD_ACK_ERROR_DATA;
}

} // namespace

ZkSimTerminal::ZkSimTerminal(int number, QObject* parent)
    : QObject(parent), m_number(number),
      m_nextSession(quint16(QRandomGenerator::global()->bounded(1, 60000))) {
    connect(&m_server, &QTcpServer::newConnection, this, &ZkSimTerminal::onNewConnection);
}

ZkSimTerminal::~ZkSimTerminal() {
    // Disconnecting first keeps the disconnected signal that abort() may emit from reaching
    // onGone(), which would erase from m_sessions while it is being iterated.
    for (auto& [socket, session] : m_sessions) {
        socket->disconnect(this);
        socket->abort();
    }
}

bool ZkSimTerminal::listen(quint16 port, QString* error) {
    // Stored first so startListening() uses it now and again after refuse or power-off.
    m_port = port;
    return startListening(error);
}

bool ZkSimTerminal::startListening(QString* error) {
    // Accepting on a terminal that is already listening reports nothing.
    if (m_server.isListening()) return true;
    if (!m_server.listen(QHostAddress::LocalHost, m_port)) {
        if (error)
            *error = QStringLiteral("terminal %1 cannot listen on port %2: %3")
                         .arg(m_number)
                         .arg(m_port)
                         .arg(m_server.errorString());
        return false;
    }
    // With port 0 the system picks a free port; storing the real one makes a later re-listen reuse
    // it and lets port() report it.
    m_port = m_server.serverPort();
    emitAction(report(QStringLiteral("listening")).add(QStringLiteral("port"), m_port));
    return true;
}

bool ZkSimTerminal::setAccepting(bool on, QString* error) {
    // Only the server closes; links that are already open stay.
    if (!on) {
        m_accepting = false;
        m_server.close();
        return true;
    }
    m_accepting = true;
    // Accepting after a power-off reports power-on before listening again.
    if (!m_poweredOn) {
        m_poweredOn = true;
        emitAction(report(QStringLiteral("power-on")));
    }
    return startListening(error);
}

bool ZkSimTerminal::setEventLayout(int dataLength) {
    // A size missing from zk::AttLogLayouts leaves m_layout unchanged.
    for (int n : zk::AttLogLayouts) {
        if (n == dataLength) {
            m_layout = dataLength;
            return true;
        }
    }
    return false;
}

int ZkSimTerminal::listenerCount() const {
    int n = 0;
    for (const auto& [socket, s] : m_sessions) {
        // The same test pushAttLog() uses to pick receivers.
        if (s->authed && (s->mask & zk::EF_ATTLOG)) ++n;
    }
    return n;
}

ZkSimAction ZkSimTerminal::report(const QString& kind) {
    ZkSimAction a;
    a.terminal = m_number;
    a.time = QTime::currentTime();
    a.kind = kind;
    return a;
}

void ZkSimTerminal::onNewConnection() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // Connections that were pending when the terminal was refused or powered off are cut at
        // once.
        if (!m_accepting || !m_poweredOn) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Turns off send batching so small replies leave without waiting.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto session = std::make_unique<Session>();
        session->socket = socket;
        m_sessions.emplace(socket, std::move(session));
        // The lambdas hold a raw pointer; onReadyRead() and closeSession() look it up, so a closed
        // socket is ignored.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { onGone(socket); });
    }
}

void ZkSimTerminal::onReadyRead(QTcpSocket* socket) {
    auto it = m_sessions.find(socket);
    if (it == m_sessions.end()) return;
    Session& s = *it->second;
    // Reading before the mute check drains the input, so a muted terminal drops it and does not
    // act on it when unmuted.
    const QByteArray bytes = socket->readAll();
    if (m_muted) return;
    s.deframer.append(bytes);
    for (;;) {
        auto r = s.deframer.next();
        if (r.status == zk::TcpDeframer::Status::NeedMore) break;
        if (r.status == zk::TcpDeframer::Status::Garbage) {
            qCWarning(lcZkSim) << "terminal" << m_number << "dropped input:" << r.problem;
            // After a Garbage result the loop calls next() again on whatever bytes remain.
            continue;
        }
        handle(s, r.packet);
        // handle() can close the session (EXIT), destroying s, so the loop must stop before
        // touching it again.
        if (m_sessions.find(socket) == m_sessions.end()) break; // the session ended while handling the packet
    }
}

void ZkSimTerminal::onGone(QTcpSocket* socket) {
    closeSession(socket, QStringLiteral("closed"));
}

void ZkSimTerminal::closeSession(QTcpSocket* socket, const QString& why) {
    auto it = m_sessions.find(socket);
    if (it == m_sessions.end()) return;
    // Copied because erase() destroys the Session.
    const bool hello = it->second->hello;
    const quint16 id = it->second->id;
    m_sessions.erase(it);
    // Keeps the socket's own disconnected signal from calling onGone() again.
    socket->disconnect(this);
    if (why == QLatin1String("exit")) {
        // Let the answer to EXIT go out before the socket goes.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // disconnectFromHost() sends pending writes first, while abort() would drop them;
        // deleteLater runs once the link is down.
        socket->disconnectFromHost();
    } else {
        socket->abort();
        socket->deleteLater();
    }
    // Only sessions that had sent CONNECT are reported.
    if (hello)
        emitAction(report(QStringLiteral("disconnected"))
                       .add(QStringLiteral("session"), id)
                       .add(QStringLiteral("reason"), why));
}

void ZkSimTerminal::reply(Session& s, quint16 code, const zk::Packet& request, const QByteArray& data) {
    // Carries this session's id and the request's replyId so the host can match the answer.
    const QByteArray bytes = zk::encodeTcp(zk::Packet{code, s.id, request.replyId, data});
    if (m_replyDelayMs <= 0) {
        s.socket->write(bytes);
        return;
    }
    // Replies keep their order: every one waits the same time.
    QTcpSocket* socket = s.socket;
    // All replies wait the same delay, so they fire in send order; the socket as context drops the
    // timer if the socket is deleted first. The command itself has already taken effect.
    QTimer::singleShot(m_replyDelayMs, socket, [socket, bytes] {
        if (socket->state() == QAbstractSocket::ConnectedState) socket->write(bytes);
    });
}

void ZkSimTerminal::handle(Session& s, const zk::Packet& p) {
    if (isReply(p.command)) return; // the host acknowledging a pushed event
    if (p.command == zk::CMD_CONNECT) {
        // Ids wrap inside 1..65000: 65000 gives 1, 42 gives 43.
        s.id = m_nextSession;
        m_nextSession = quint16(m_nextSession % 65000 + 1);
        s.hello = true;
        // With comm key 0 CONNECT already authorizes; a repeated CONNECT also clears the event
        // mask.
        s.authed = m_commKey == 0;
        s.mask = 0;
        emitAction(report(QStringLiteral("connected"))
                       .add(QStringLiteral("session"), s.id)
                       .add(QStringLiteral("peer"), QStringLiteral("%1:%2")
                                                        .arg(s.socket->peerAddress().toString())
                                                        .arg(s.socket->peerPort())));
        reply(s, s.authed ? zk::CMD_ACK_OK : zk::CMD_ACK_UNAUTH, p);
        return;
    }
    // Before CONNECT every request is answered UNAUTH, with session id 0.
    if (!s.hello) {
        reply(s, zk::CMD_ACK_UNAUTH, p);
        return;
    }
    if (p.command == zk::CMD_AUTH) {
        // A failed AUTH takes back an earlier success.
        s.authed = zk::commKeyMatches(p.data, m_commKey, s.id);
        emitAction(report(s.authed ? QStringLiteral("auth-ok") : QStringLiteral("auth-failed"))
                       .add(QStringLiteral("session"), s.id));
        reply(s, s.authed ? zk::CMD_ACK_OK : zk::CMD_ACK_UNAUTH, p);
        return;
    }
    if (!s.authed) {
        reply(s, zk::CMD_ACK_UNAUTH, p);
        return;
    }
    // Answers a short payload with ACK_ERROR; the caller then returns.
    const auto needs = [&](int bytes) {
        if (p.data.size() >= bytes) return true;
        reply(s, zk::CMD_ACK_ERROR, p);
        return false;
    };
    switch (p.command) {
    case zk::CMD_EXIT:
        reply(s, zk::CMD_ACK_OK, p);
        // The OK is written or scheduled before the graceful exit close.
        closeSession(s.socket, QStringLiteral("exit"));
        return;
    case zk::CMD_REG_EVENT:
        if (!needs(4)) return;
        // Replaces any earlier mask; 0 stops pushed events for this session.
        s.mask = u32At(p.data, 0);
        emitAction(report(QStringLiteral("events"))
                       .add(QStringLiteral("mask"), s.mask)
                       .add(QStringLiteral("session"), s.id));
        reply(s, zk::CMD_ACK_OK, p);
        return;
    case zk::CMD_UNLOCK: {
        if (!needs(4)) return;
        const quint32 units = u32At(p.data, 0);
        emitAction(report(QStringLiteral("door-open"))
                       .add(QStringLiteral("units"), units)
                       .add(QStringLiteral("seconds"), QString::number(units / 10.0, 'f', 1)));
        reply(s, zk::CMD_ACK_OK, p);
        return;
    }
    case zk::CMD_TESTVOICE: {
        if (!needs(4)) return;
        const quint32 index = u32At(p.data, 0);
        emitAction(report(QStringLiteral("tone"))
                       .add(QStringLiteral("index"), index)
                       .add(QStringLiteral("name"), toneName(index)));
        reply(s, zk::CMD_ACK_OK, p);
        return;
    }
    case zk::CMD_WRITE_LCD: {
        if (!needs(3)) return;
        if (!m_screen) {
            reply(s, zk::CMD_ACK_ERROR, p);
            return;
        }
        // Row is the first two bytes little-endian, column the third, the rest UTF-8 text: 02 00
        // 05 'H' 'i' gives row 2, col 5, text Hi.
        const int row = quint8(p.data[0]) | (quint8(p.data[1]) << 8);
        const int column = quint8(p.data[2]);
        emitAction(report(QStringLiteral("screen-line"))
                       .add(QStringLiteral("row"), row)
                       .add(QStringLiteral("col"), column)
                       .add(QStringLiteral("text"), QString::fromUtf8(p.data.mid(3))));
        reply(s, zk::CMD_ACK_OK, p);
        return;
    }
    case zk::CMD_CLEAR_LCD:
        if (!m_screen) {
            reply(s, zk::CMD_ACK_ERROR, p);
            return;
        }
        emitAction(report(QStringLiteral("screen-clear")));
        reply(s, zk::CMD_ACK_OK, p);
        return;
    case zk::CMD_ENABLE_CLOCK:
        if (!needs(1)) return;
        // A non-zero byte reports screen-normal, zero clock-stopped.
        emitAction(report(p.data[0] ? QStringLiteral("screen-normal") : QStringLiteral("clock-stopped")));
        reply(s, zk::CMD_ACK_OK, p);
        return;
    case zk::CMD_POWEROFF: {
        reply(s, zk::CMD_ACK_OK, p);
        emitAction(report(QStringLiteral("power-off")));
        // Listening stops but open sessions stay, so the host can still send EXIT. QPointer turns
        // sockets deleted in the meantime into null, which is skipped; a socket already closed is
        // no longer in m_sessions and closeSession() returns.
        m_poweredOn = false;
        m_server.close();
        // The host sends EXIT next; whoever is still linked a moment later loses the link.
        QList<QPointer<QTcpSocket>> linked;
        for (auto& [socket, session] : m_sessions)
            linked.append(socket);
        QTimer::singleShot(1000, this, [this, linked] {
            for (const auto& socket : linked) {
                if (socket) closeSession(socket, QStringLiteral("power-off"));
            }
        });
        return;
    }
    case zk::CMD_RESTART: {
        reply(s, zk::CMD_ACK_OK, p);
        emitAction(report(QStringLiteral("restart")));
        // Deferred so handle() and onReadyRead() are done with the session before drop() destroys
        // it. Power and listening state stay as they are.
        QTimer::singleShot(0, this, [this] { drop(); });
        return;
    }
    case zk::CMD_GET_TIME:
        // The current local time, encoded by zk::encodeDeviceTime and sent as four little-endian
        // bytes.
        reply(s, zk::CMD_ACK_OK, p, u32(zk::encodeDeviceTime(QDateTime::currentDateTime())));
        return;
    case zk::CMD_GET_VERSION:
        // Version text in Latin-1 with a terminating zero byte.
        reply(s, zk::CMD_ACK_OK, p, m_version.toLatin1() + QByteArray(1, '\0'));
        return;
    case zk::CMD_GET_FREE_SIZES:
        // Answers the free-size query with 92 zero bytes.
        reply(s, zk::CMD_ACK_OK, p, QByteArray(92, '\0'));
        return;
    // These only get a plain OK and change nothing here.
    case zk::CMD_ENABLEDEVICE:
    case zk::CMD_DISABLEDEVICE:
    case zk::CMD_REFRESHDATA:
    case zk::CMD_STARTVERIFY:
    case zk::CMD_CANCELCAPTURE:
        reply(s, zk::CMD_ACK_OK, p);
        return;
    default:
        reply(s, zk::CMD_ACK_UNKNOWN, p);
        return;
    }
}

int ZkSimTerminal::swipe(const QString& enroll, int verify, int state, QString* error) {
    // The event's time comes from the local clock, to the second.
    const QDateTime now = QDateTime::currentDateTime();
    zk::AttLog log;
    log.enrollNumber = enroll;
    log.verifyMethod = verify;
    log.attState = state;
    log.year = now.date().year();
    log.month = now.date().month();
    log.day = now.date().day();
    log.hour = now.time().hour();
    log.minute = now.time().minute();
    log.second = now.time().second();
    return pushAttLog(log, m_layout, error);
}

int ZkSimTerminal::pushAttLog(const zk::AttLog& log, int layout, QString* error) {
    // When encoding fails, returns -1 with *error set by encodeAttLog; nothing is sent or
    // reported.
    auto data = zk::encodeAttLog(log, layout, error);
    if (!data) return -1;
    const QByteArray bytes = zk::encodeTcp(zk::attLogEvent(*data));
    int sent = 0;
    // A muted terminal writes nothing but still reports the swipe with sent=0.
    if (!m_muted) {
        for (auto& [socket, s] : m_sessions) {
            if (s->authed && (s->mask & zk::EF_ATTLOG)) {
                socket->write(bytes);
                ++sent;
            }
        }
    }
    // Each part zero-padded, the year to four digits and the rest to two.
    const QString time = QStringLiteral("%1-%2-%3T%4:%5:%6")
                             .arg(log.year, 4, 10, QLatin1Char('0'))
                             .arg(log.month, 2, 10, QLatin1Char('0'))
                             .arg(log.day, 2, 10, QLatin1Char('0'))
                             .arg(log.hour, 2, 10, QLatin1Char('0'))
                             .arg(log.minute, 2, 10, QLatin1Char('0'))
                             .arg(log.second, 2, 10, QLatin1Char('0'));
    emitAction(report(QStringLiteral("swipe"))
                   .add(QStringLiteral("enroll"), log.enrollNumber)
                   .add(QStringLiteral("verify"), log.verifyMethod)
                   .add(QStringLiteral("state"), log.attState)
                   .add(QStringLiteral("layout"), layout)
                   .add(QStringLiteral("time"), time)
                   .add(QStringLiteral("sent"), sent));
    return sent;
}

int ZkSimTerminal::pushRaw(const QByteArray& bytes) {
    int sent = 0;
    // Needs only a finished CONNECT; authentication and mute are not checked.
    for (auto& [socket, s] : m_sessions) {
        if (s->hello) {
            socket->write(bytes);
            ++sent;
        }
    }
    return sent;
}

int ZkSimTerminal::drop() {
    // Copied first because closeSession() erases from m_sessions, which would break iteration over
    // the map.
    QList<QTcpSocket*> sockets;
    for (auto& [socket, s] : m_sessions)
        sockets.append(socket);
    for (QTcpSocket* socket : sockets)
        closeSession(socket, QStringLiteral("dropped"));
    return int(sockets.size());
}
