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
        for (const QPointer<QTcpSocket>& s : std::as_const(m_sockets))
            if (s) s->abort();
        m_sockets.clear();
    }

private:
    void accept() {
        while (QTcpSocket* client = m_server.nextPendingConnection()) {
            auto* upstream = new QTcpSocket(this);
            m_sockets << client << upstream;
            connect(client, &QTcpSocket::readyRead, upstream, [client, upstream] {
                if (upstream->state() == QAbstractSocket::ConnectedState) upstream->write(client->readAll());
            });
            connect(upstream, &QTcpSocket::connected, client,
                    [client, upstream] { upstream->write(client->readAll()); });
            connect(upstream, &QTcpSocket::readyRead, client,
                    [client, upstream] { client->write(upstream->readAll()); });
            const auto drop = [client, upstream] {
                client->disconnectFromHost();
                upstream->disconnectFromHost();
                client->deleteLater();
                upstream->deleteLater();
            };
            connect(client, &QTcpSocket::disconnected, this, drop);
            connect(upstream, &QTcpSocket::disconnected, this, drop);
            connect(upstream, &QTcpSocket::errorOccurred, this, drop);
            upstream->connectToHost(m_host, m_port);
        }
    }

    QString m_host;
    quint16 m_port;
    QTcpServer m_server{this}; // moves to the relay's thread with its owner
    QList<QPointer<QTcpSocket>> m_sockets;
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
