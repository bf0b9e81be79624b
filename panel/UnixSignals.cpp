/*
 * Turns SIGTERM and SIGINT into a Qt signal. The handler writes the signal number as one byte into
 * one end of a process-wide socket pair. A socket notifier on the other end reads that byte on the
 * event loop's thread and emits `received`. Only the first instance sets the pair up, and
 * destroying it restores default handling.
 */
#include "panel/UnixSignals.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSignals, "veltrana.panel.signals")

namespace {
int g_pipe[2] = {-1, -1};

void onSignal(int number) {
    // The handler may interrupt code that is about to read errno, so errno is saved and restored
    // around the write.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[0], &byte, 1);
    errno = saved;
}
} // namespace

UnixSignals::UnixSignals(QObject* parent) : QObject(parent) {
    if (g_pipe[0] >= 0) {
        qCWarning(lcSignals) << "signal handling is already set up";
        return;
    }
    // Non-blocking, so the handler's write never stalls and readSignal's loop ends once the socket
    // is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) {
        qCWarning(lcSignals) << "no socket pair for SIGTERM/SIGINT:" << strerror(errno);
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UnixSignals::readSignal);
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

UnixSignals::~UnixSignals() {
    if (!m_notifier) return;
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void UnixSignals::readSignal() {
    unsigned char byte = 0;
    // Drains every queued byte, so two signals that arrive before one notification each emit
    // `received`.
    while (::read(g_pipe[1], &byte, 1) == 1) {
        qCInfo(lcSignals) << "received signal" << int(byte);
        emit received(int(byte));
    }
}
