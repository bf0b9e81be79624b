/*
 * Wraps a pseudo-terminal pair: the master end is read and written here, while another program
 * opens the slave end's path, or a symbolic link to it, as a serial port. Incoming bytes arrive
 * through a socket notifier on the non-blocking master and are emitted as received(); write()
 * pushes bytes the other way. A failed setup leaves the master at -1 with the reason in m_error,
 * and write() then refuses.
 */
#include "platform/serial/PseudoTerminal.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {
QString sysError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

void makeRaw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return;
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
}
} // namespace

PseudoTerminal::PseudoTerminal(QObject* parent) : QObject(parent) {
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    // The slave cannot be opened until grantpt and unlockpt succeed; a master that did open is
    // closed on any failure.
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        m_error = QStringLiteral("cannot create a pseudo-terminal: %1").arg(sysError());
        if (m_master >= 0) ::close(m_master);
        m_master = -1;
        return;
    }
    char name[128] = {};
    if (ptsname_r(m_master, name, sizeof name) != 0) {
        m_error = QStringLiteral("cannot name the pseudo-terminal: %1").arg(sysError());
        ::close(m_master);
        m_master = -1;
        return;
    }
    m_slavePath = QString::fromLocal8Bit(name);
    m_slave = ::open(name, O_RDWR | O_NOCTTY);
    // Both ends are set raw, so bytes pass unchanged, without echo or line editing.
    if (m_slave >= 0) makeRaw(m_slave);
    makeRaw(m_master);
    // Non-blocking, so the read loop ends once the master is drained, and write() can wait on
    // EAGAIN.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PseudoTerminal::readAvailable);
}

PseudoTerminal::~PseudoTerminal() {
    delete m_notifier;
    if (!m_link.isEmpty()) QFile::remove(m_link);
    if (m_slave >= 0) ::close(m_slave);
    if (m_master >= 0) ::close(m_master);
}

bool PseudoTerminal::makeLink(const QString& link) {
    const QFileInfo info(link);
    // exists() is false for a dangling link, so isSymLink() is checked too; only a symbolic link
    // is replaced, never another kind of file.
    if (info.exists() || info.isSymLink()) {
        if (!info.isSymLink()) {
            m_error = QStringLiteral("%1 exists and is not a symbolic link").arg(link);
            return false;
        }
        QFile::remove(link);
    }
    if (::symlink(m_slavePath.toLocal8Bit().constData(), link.toLocal8Bit().constData()) != 0) {
        m_error = QStringLiteral("cannot link %1: %2").arg(link, sysError());
        return false;
    }
    m_link = link;
    return true;
}

bool PseudoTerminal::write(const QByteArray& bytes) {
    if (m_master < 0) return false;
    qsizetype done = 0;
    int waits = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            // Nobody reads the other end: give up after about a second rather than hang.
            if (errno == EAGAIN && ++waits < 1000) {
                usleep(1000);
                continue;
            }
            m_error = QStringLiteral("cannot write: %1").arg(sysError());
            return false;
        }
        done += n;
    }
    return true;
}

void PseudoTerminal::readAvailable() {
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        // Reads until the master is empty, so one notifier wakeup emits everything pending as a
        // single received().
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    if (!bytes.isEmpty()) emit received(bytes);
}
