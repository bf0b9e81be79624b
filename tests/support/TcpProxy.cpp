#include "TcpProxy.h"

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <memory>

class ProxyServer : public QObject {
public:
    ProxyServer(QString host, quint16 port) : m_host(std::move(host)), m_port(port) {
        connect(&m_server, &QTcpServer::newConnection, this, &ProxyServer::accept);
    }

    bool listen(quint16 port) { return m_server.listen(QHostAddress::LocalHost, port); }
    quint16 port() const { return m_server.serverPort(); }

    void cut() {
        m_server.close();
        for (const Pair& p : std::as_const(m_pairs)) {
            if (p.client) p.client->abort();
            if (p.upstream) p.upstream->abort();
        }
        m_pairs.clear();
    }

    void setPaused(bool paused) {
        m_paused = paused;
        if (paused) return;
        for (const Pair& p : std::as_const(m_pairs)) {
            if (!p.client || !p.upstream) continue;
            if (p.upstream->state() == QAbstractSocket::UnconnectedState)
                p.upstream->connectToHost(m_host, m_port);
            passUp(p);
            passDown(p);
        }
    }

    void watch(const QByteArray& statement, TcpProxy::Cut where, bool refuse) {
        m_watched = statement;
        m_where = where;
        m_refuse = refuse;
        m_cutDone = false;
        m_seen = 0;
    }
    int seen() const { return m_seen; }

private:
    // What the relay knows of a client's stream: the client protocol's packets (3 bytes of length, a
    // sequence number, the payload), forwarded whole so a watched statement can be told before it goes.
    struct Stream {
        QByteArray pending;   // the start of a packet not complete yet
        bool greeted = false; // the client's first packet has gone
        bool raw = false;     // encrypted after the first packet: passed through unread
        bool swallow = false; // the watched statement went through: its answer is dropped with the link
    };
    struct Pair {
        QPointer<QTcpSocket> client, upstream;
        std::shared_ptr<Stream> stream;
    };

    static void drop(const Pair& p) {
        if (p.client) p.client->abort();
        if (p.upstream) p.upstream->abort();
    }

    bool isWatched(const QByteArray& packet) const {
        // COM_QUERY is command 3, then the statement's text.
        if (m_watched.isEmpty() || packet.size() < 5 + m_watched.size() || uchar(packet[4]) != 3)
            return false;
        return qstrnicmp(packet.constData() + 5, m_watched.constData(), m_watched.size()) == 0;
    }

    // Relays what the client sent, unless paused (then it stays in the socket's buffer).
    void passUp(const Pair& p) {
        if (m_paused || !p.client || !p.upstream || p.upstream->state() != QAbstractSocket::ConnectedState)
            return;
        Stream& s = *p.stream;
        if (s.swallow) return; // the link is about to go: nothing more reaches the server
        s.pending += p.client->readAll();
        while (!s.raw && s.pending.size() >= 4) {
            const qsizetype length = qsizetype(uchar(s.pending[0])) | qsizetype(uchar(s.pending[1])) << 8 |
                                     qsizetype(uchar(s.pending[2])) << 16;
            if (s.pending.size() < 4 + length) return;
            const QByteArray packet = s.pending.left(4 + length);
            s.pending.remove(0, 4 + length);
            if (!s.greeted) {
                s.greeted = true;
                // CLIENT_SSL in the capability flags: what follows is encrypted.
                s.raw = length >= 4 && (uchar(packet[5]) & 0x08) != 0;
            } else if (isWatched(packet)) {
                ++m_seen;
                if (!m_cutDone) {
                    m_cutDone = true;
                    if (m_refuse) m_server.close();
                    if (m_where == TcpProxy::Cut::BeforeStatement) {
                        drop(p);
                        return;
                    }
                    s.swallow = true;
                    p.upstream->write(packet);
                    return;
                }
            }
            p.upstream->write(packet);
        }
        if (s.raw && !s.pending.isEmpty()) {
            p.upstream->write(s.pending);
            s.pending.clear();
        }
    }

    void passDown(const Pair& p) {
        if (m_paused || !p.client || !p.upstream || p.client->state() != QAbstractSocket::ConnectedState)
            return;
        if (p.stream->swallow) {
            // The server has answered the watched statement: it ran. The client never hears of it.
            if (p.upstream->bytesAvailable() > 0) drop(p);
            return;
        }
        p.client->write(p.upstream->readAll());
    }

    void accept() {
        while (QTcpSocket* client = m_server.nextPendingConnection()) {
            auto* upstream = new QTcpSocket(this);
            const Pair pair{client, upstream, std::make_shared<Stream>()};
            m_pairs << pair;
            connect(client, &QTcpSocket::readyRead, upstream, [this, pair] { passUp(pair); });
            connect(upstream, &QTcpSocket::connected, client, [this, pair] { passUp(pair); });
            connect(upstream, &QTcpSocket::readyRead, client, [this, pair] { passDown(pair); });
            // Either side may end first, and each end can be reported more than once (an error, then the
            // disconnection, or the socket's own destructor): the sockets are unhooked before they go, and a
            // later call finds them gone.
            const auto drop = [client = QPointer<QAbstractSocket>(client),
                               upstream = QPointer<QAbstractSocket>(upstream)] {
                for (QAbstractSocket* s : {client.data(), upstream.data()}) {
                    if (!s) continue;
                    QObject::disconnect(s, nullptr, nullptr, nullptr);
                    s->disconnectFromHost();
                    s->deleteLater();
                }
            };
            connect(client, &QTcpSocket::disconnected, this, drop);
            connect(upstream, &QTcpSocket::disconnected, this, drop);
            connect(upstream, &QTcpSocket::errorOccurred, this, drop);
            // A hung server accepts connections but never greets them.
            if (!m_paused) upstream->connectToHost(m_host, m_port);
        }
    }

    QString m_host;
    quint16 m_port;
    bool m_paused = false;
    QTcpServer m_server{this}; // moves to the relay's thread with its owner
    QList<Pair> m_pairs;
    QByteArray m_watched;
    TcpProxy::Cut m_where = TcpProxy::Cut::BeforeStatement;
    bool m_refuse = false;
    bool m_cutDone = false;
    std::atomic<int> m_seen = 0;
};

TcpProxy::TcpProxy(const QString& targetHost, quint16 targetPort) {
    m_thread.start();
    m_server = new ProxyServer(targetHost, targetPort);
    m_server->moveToThread(&m_thread);
    QMetaObject::invokeMethod(
        m_server, [this] { m_port = m_server->listen(0) ? m_server->port() : 0; },
        Qt::BlockingQueuedConnection);
}

TcpProxy::~TcpProxy() {
    QMetaObject::invokeMethod(
        m_server,
        [this] {
            m_server->cut();
            delete m_server;
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void TcpProxy::cut() {
    QMetaObject::invokeMethod(
        m_server, [this] { m_server->cut(); }, Qt::BlockingQueuedConnection);
}

bool TcpProxy::restore() {
    bool ok = false;
    QMetaObject::invokeMethod(
        m_server, [this, &ok] { ok = m_server->listen(m_port); }, Qt::BlockingQueuedConnection);
    return ok;
}

void TcpProxy::pause() {
    QMetaObject::invokeMethod(
        m_server, [this] { m_server->setPaused(true); }, Qt::BlockingQueuedConnection);
}

void TcpProxy::resume() {
    QMetaObject::invokeMethod(
        m_server, [this] { m_server->setPaused(false); }, Qt::BlockingQueuedConnection);
}

void TcpProxy::cutAt(const QByteArray& statement, Cut where, bool refuse) {
    QMetaObject::invokeMethod(
        m_server, [=, this] { m_server->watch(statement, where, refuse); }, Qt::BlockingQueuedConnection);
}

int TcpProxy::seen() const {
    return m_server->seen();
}
