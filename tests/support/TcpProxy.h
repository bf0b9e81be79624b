#pragma once

#include <QMetaType>
#include <QString>
#include <QThread>

class ProxyServer;

// A loopback TCP relay in its own thread, standing between a program and a server so a test can take the
// server away (connections cut, new ones refused), make it hang, and bring it back on the same port.
class TcpProxy {
public:
    TcpProxy(const QString& targetHost, quint16 targetPort);
    ~TcpProxy();
    TcpProxy(const TcpProxy&) = delete;
    TcpProxy& operator=(const TcpProxy&) = delete;

    quint16 port() const { return m_port; }
    bool isReady() const { return m_port != 0; }
    // Cuts every relayed connection and stops listening.
    void cut();
    // Listens again on the same port.
    bool restore();
    // A hung server (a stopped process): connections stay open and new ones are accepted, but nothing is
    // passed either way until resume(), which delivers what was held back.
    void pause();
    void resume();

    // Where cutAt() cuts: before the statement reaches the server (nothing of it runs), or after the server
    // has run it and answered, the answer dropped (it ran, and the client cannot know).
    enum class Cut { BeforeStatement, AfterStatement };
    // Watches what clients send for a statement whose text starts with `statement` (any case) and cuts the
    // connection that sends the first one. With `refuse`, new connections are refused from then on, until
    // restore(). The watch stays on to count later ones (seen()).
    void cutAt(const QByteArray& statement, Cut where, bool refuse = false);
    // Statements seen starting with the watched text since cutAt(), the cut one included.
    int seen() const;

private:
    QThread m_thread;
    ProxyServer* m_server = nullptr;
    quint16 m_port = 0;
};

Q_DECLARE_METATYPE(TcpProxy::Cut)
