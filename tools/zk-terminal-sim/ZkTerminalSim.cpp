/*
 * Holds the emulated terminals and a line-based control port. addTerminal() numbers terminals 1,
 * 2, … in creation order and forwards each one's action signal. Each control connection sends one
 * command per line to execute(), which answers with one line starting "ok" or "error". Commands
 * other than status, quit and help name a terminal and change its settings, push a swipe or cut
 * its links.
 */
#include "ZkTerminalSim.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace {

const QString Usage = QStringLiteral(
    "commands: swipe N ENROLL [VERIFY [STATE]], drop N, refuse N, accept N, commkey N KEY, status, quit, "
    "screen N on|off, mute N, unmute N, layout N BYTES, slow N MS");

// Parses as 64-bit so values beyond int fail the bounds check instead of wrapping; min and max are
// inclusive.
bool toInt(const QString& text, int min, int max, int* out) {
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    if (!ok || v < min || v > max) return false;
    *out = int(v);
    return true;
}

// Status prints flags as 1 or 0.
QString yesNo(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

ZkTerminalSim::ZkTerminalSim(QObject* parent) : QObject(parent) {
    connect(&m_control, &QTcpServer::newConnection, this, &ZkTerminalSim::onControlConnection);
}

bool ZkTerminalSim::addTerminal(quint16 port, QString* error) {
    // The number is the current count plus one; a terminal whose listen fails is deleted, so the
    // next one gets the same number.
    auto* t = new ZkSimTerminal(int(m_terminals.size()) + 1, this);
    // With m_oldLayout set, new terminals push 10-byte events.
    if (m_oldLayout) t->setEventLayout(10);
    connect(t, &ZkSimTerminal::action, this, &ZkTerminalSim::action);
    if (!t->listen(port, error)) {
        delete t;
        return false;
    }
    m_terminals.append(t);
    return true;
}

ZkSimTerminal* ZkTerminalSim::terminal(int number) const {
    // Numbers are 1-based; anything out of range gives null.
    return number >= 1 && number <= m_terminals.size() ? m_terminals[number - 1] : nullptr;
}

bool ZkTerminalSim::listenControl(quint16 port, QString* error) {
    if (!m_control.listen(QHostAddress::LocalHost, port)) {
        if (error)
            *error = QStringLiteral("cannot listen for control commands on port %1: %2")
                         .arg(port)
                         .arg(m_control.errorString());
        return false;
    }
    return true;
}

void ZkTerminalSim::onControlConnection() {
    while (QTcpSocket* socket = m_control.nextPendingConnection()) {
        // The socket's parent is m_control; this deletes it as soon as the client goes.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // Only complete lines run; a partial line waits for the next readyRead. Blank lines
            // get no answer.
            while (socket->canReadLine()) {
                const QString line = QString::fromUtf8(socket->readLine()).trimmed();
                if (line.isEmpty()) continue;
                socket->write(execute(line).toUtf8() + '\n');
                socket->flush();
            }
        });
    }
}

QString ZkTerminalSim::execute(const QString& line) {
    // Whitespace is collapsed and the command word is case-insensitive; arguments keep their case.
    const QStringList w = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.isEmpty()) return QStringLiteral("error empty command; ") + Usage;
    const QString cmd = w[0].toLower();

    if (cmd == QLatin1String("status")) {
        QStringList parts;
        for (ZkSimTerminal* t : m_terminals) {
            parts << QStringLiteral("T%1 port=%2 links=%3 registered=%4 accepting=%5 power=%6 commkey=%7 "
                                    "layout=%8 screen=%9 muted=%10 slow=%11")
                         .arg(t->number())
                         .arg(t->port())
                         .arg(t->connectionCount())
                         .arg(t->listenerCount())
                         .arg(yesNo(t->accepting()), yesNo(t->poweredOn()))
                         .arg(t->commKey())
                         .arg(t->eventLayout())
                         .arg(yesNo(t->screenAvailable()), yesNo(t->muted()))
                         .arg(t->replyDelay());
        }
        return QStringLiteral("ok ") + parts.join(QStringLiteral(" | "));
    }
    if (cmd == QLatin1String("quit")) {
        // Queued, so "ok bye" is written before anything reacts to quitRequested.
        QMetaObject::invokeMethod(
            this, [this] { emit quitRequested(); }, Qt::QueuedConnection);
        return QStringLiteral("ok bye");
    }
    if (cmd == QLatin1String("help")) return QStringLiteral("ok ") + Usage;

    // Every other command names a terminal.
    static const QStringList known = {QStringLiteral("swipe"),   QStringLiteral("drop"),
                                      QStringLiteral("refuse"),  QStringLiteral("accept"),
                                      QStringLiteral("commkey"), QStringLiteral("screen"),
                                      QStringLiteral("mute"),    QStringLiteral("unmute"),
                                      QStringLiteral("layout"),  QStringLiteral("slow")};
    if (!known.contains(cmd)) return QStringLiteral("error unknown command \"%1\"; ").arg(w[0]) + Usage;
    int number = 0;
    // 1 << 20 only bounds parsing; the next check tests that the terminal exists.
    if (w.size() < 2 || !toInt(w[1], 1, 1 << 20, &number))
        return QStringLiteral("error %1 needs a terminal number from 1 to %2")
            .arg(cmd)
            .arg(m_terminals.size());
    if (!terminal(number))
        return QStringLiteral("error no terminal %1 (terminals 1 to %2)").arg(number).arg(m_terminals.size());
    ZkSimTerminal* t = terminal(number);

    if (cmd == QLatin1String("swipe")) {
        if (w.size() < 3 || w.size() > 5)
            return QStringLiteral("error usage: swipe N ENROLL [VERIFY [STATE]]");
        // Defaults when omitted: verify 1, state 0.
        int verify = 1;
        int state = 0;
        if (w.size() > 3 && !toInt(w[3], 0, 255, &verify))
            return QStringLiteral("error VERIFY must be a number from 0 to 255");
        if (w.size() > 4 && !toInt(w[4], 0, 255, &state))
            return QStringLiteral("error STATE must be a number from 0 to 255");
        QString error;
        // Fails only when the id does not fit the terminal's layout.
        const int sent = t->swipe(w[2], verify, state, &error);
        if (sent < 0) return QStringLiteral("error ") + error;
        return QStringLiteral("ok sent=%1").arg(sent);
    }
    if (cmd == QLatin1String("drop")) {
        if (w.size() != 2) return QStringLiteral("error usage: drop N");
        return QStringLiteral("ok dropped=%1").arg(t->drop());
    }
    if (cmd == QLatin1String("refuse") || cmd == QLatin1String("accept")) {
        if (w.size() != 2) return QStringLiteral("error usage: %1 N").arg(cmd);
        QString error;
        if (!t->setAccepting(cmd == QLatin1String("accept"), &error)) return QStringLiteral("error ") + error;
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("commkey")) {
        bool ok = false;
        // KEY must parse as unsigned 32-bit; a wrong word count leaves ok false and gives the
        // usage text. Only new connections see the key.
        const quint32 key = w.size() == 3 ? w[2].toUInt(&ok) : 0;
        if (!ok) return QStringLiteral("error usage: commkey N KEY (KEY a number from 0 to 4294967295)");
        t->setCommKey(key);
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("screen")) {
        if (w.size() != 3 || (w[2] != QLatin1String("on") && w[2] != QLatin1String("off")))
            return QStringLiteral("error usage: screen N on|off");
        t->setScreenAvailable(w[2] == QLatin1String("on"));
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("mute") || cmd == QLatin1String("unmute")) {
        if (w.size() != 2) return QStringLiteral("error usage: %1 N").arg(cmd);
        // Muting keeps links open; it only stops reading, answering and pushing.
        t->setMuted(cmd == QLatin1String("mute"));
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("slow")) {
        int ms = 0;
        // Caps the delay at one minute; setReplyDelay() also clamps below at 0.
        if (w.size() != 3 || !toInt(w[2], 0, 60000, &ms))
            return QStringLiteral("error usage: slow N MS (MS a number from 0 to 60000)");
        t->setReplyDelay(ms);
        return QStringLiteral("ok");
    }
    // layout
    int bytes = 0;
    // Any number from 0 to 1000 parses, but setEventLayout() takes only the listed sizes; others
    // get the same usage error.
    if (w.size() != 3 || !toInt(w[2], 0, 1000, &bytes) || !t->setEventLayout(bytes))
        return QStringLiteral("error usage: layout N BYTES (10, 12, 14, 32, 36, 37 or 52)");
    return QStringLiteral("ok");
}
