#include "platform/ui/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QThread>
#include <QWidget>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcSingle, "veltrana.ui.singleinstance")

namespace {
const QByteArray ActivateRequest = "activate\n";
const QByteArray ActivateAnswer = "ok\n";
} // namespace

QString SingleInstance::serverName(const QString& title) {
    // Titles may hold blanks, brackets, slashes and Turkish letters; the hash gives a plain file name, the
    // user id keeps two users' instances apart.
    const QByteArray hash =
        QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Sha1).toHex().left(24);
    return QStringLiteral("veltrana-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

SingleInstance::SingleInstance(const QString& title, QObject* parent)
    : QObject(parent), m_title(title), m_name(serverName(title)) {
    // The lock file decides who is first (it is released when its holder dies); the socket only carries the
    // request, so a socket file left behind by a crash never blocks a new start.
    m_lock = std::make_unique<QLockFile>(QDir(QDir::tempPath()).filePath(m_name + QStringLiteral(".lock")));
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        qCInfo(lcSingle).noquote() << "an instance titled" << m_title << "is already running";
        return;
    }
    m_primary = true;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(m_name);
    if (!m_server->listen(m_name))
        qCWarning(lcSingle).noquote() << "cannot listen on" << m_name << ":" << m_server->errorString()
                                      << "(later starts will not find this instance)";
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

SingleInstance::~SingleInstance() {
    if (m_server) m_server->close();
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* s = m_server->nextPendingConnection()) {
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QLocalSocket::readyRead, this, [this, s] {
            if (!s->canReadLine()) return;
            const QByteArray line = s->readLine();
            if (line == ActivateRequest) {
                s->write(ActivateAnswer);
                s->flush();
                emit activationRequested();
            }
            s->disconnectFromServer();
        });
    }
}

bool SingleInstance::activatePrimary(int timeoutMs) {
    if (m_primary) return false;
    const QDeadlineTimer deadline(timeoutMs);
    // The first instance may hold the lock but not listen yet: retry until the deadline.
    while (!deadline.hasExpired()) {
        QLocalSocket s;
        s.connectToServer(m_name);
        if (s.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) {
            s.write(ActivateRequest);
            s.flush();
            while (!s.canReadLine() && s.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                ;
            const bool answered = s.readLine() == ActivateAnswer;
            s.disconnectFromServer();
            return answered;
        }
        QThread::msleep(50);
    }
    qCWarning(lcSingle).noquote() << "the running instance titled" << m_title << "did not answer";
    return false;
}

void SingleInstance::bringToFront(QWidget* window) {
    if (!window) return;
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}
