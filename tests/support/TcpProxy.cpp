#include "TcpProxy.h"

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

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
            pass(p.client, p.upstream);
            pass(p.upstream, p.client);
        }
    }

private:
    struct Pair {
        QPointer<QTcpSocket> client, upstream;
    };

    // Relays what `from` holds, unless paused (then it stays in the socket's buffer).
    void pass(QTcpSocket* from, QTcpSocket* to) {
        if (m_paused || to->state() != QAbstractSocket::ConnectedState) return;
        to->write(from->readAll());
    }

    void accept() {
        while (QTcpSocket* client = m_server.nextPendingConnection()) {
            auto* upstream = new QTcpSocket(this);
            m_pairs << Pair{client, upstream};
            connect(client, &QTcpSocket::readyRead, upstream, [this, client, upstream] { pass(client, upstream); });
            connect(upstream, &QTcpSocket::connected, client, [this, client, upstream] { pass(client, upstream); });
            connect(upstream, &QTcpSocket::readyRead, client, [this, client, upstream] { pass(upstream, client); });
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
