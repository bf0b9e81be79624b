// zk-terminal-sim [--control PORT] [--old-layout] TERMINAL_PORT...
// Emulates ZK terminals on loopback TCP ports (numbered 1, 2, ... in the order given; port 0 picks
// a free one). Prints one line per action to standard output and reads line commands from
// standard input and from the control port.

#include "ZkTerminalSim.h"
#include "core/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

void printLine(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

bool toPort(const QString& text, quint16* port) {
    bool ok = false;
    const uint v = text.toUInt(&ok);
    if (!ok || v > 65535) return false;
    *port = quint16(v);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zk-terminal-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Emulates ZK terminals on loopback TCP ports, one terminal per port (port 0 = any free "
        "port).\nCommands on standard input and on the control port: swipe N ENROLL [VERIFY "
        "[STATE]], drop N, refuse N, accept N, commkey N KEY, status, quit,\nscreen N on|off, "
        "mute N, unmute N, layout N BYTES, slow N MS (answer every command MS ms late)."));
    parser.addHelpOption();
    const QCommandLineOption control(QStringLiteral("control"),
                                     QStringLiteral("Accept line commands on PORT."), QStringLiteral("PORT"));
    const QCommandLineOption oldLayout(QStringLiteral("old-layout"),
                                       QStringLiteral("Push events in the 10-byte layout of old firmware."));
    parser.addOption(control);
    parser.addOption(oldLayout);
    parser.addPositionalArgument(QStringLiteral("TERMINAL_PORT"), QStringLiteral("TCP port of a terminal."),
                                 QStringLiteral("TERMINAL_PORT..."));
    CommandLine::parse(parser, app.arguments());

    const QStringList ports = parser.positionalArguments();
    if (ports.isEmpty()) {
        std::fprintf(stderr, "zk-terminal-sim: give at least one TERMINAL_PORT\n%s",
                     qPrintable(parser.helpText()));
        return 2;
    }

    ZkTerminalSim sim;
    QObject::connect(&sim, &ZkTerminalSim::action, &sim, [](const ZkSimAction& a) { printLine(a.line()); });
    QObject::connect(&sim, &ZkTerminalSim::quitRequested, &app, &QCoreApplication::quit);
    sim.setOldLayout(parser.isSet(oldLayout));
    for (const QString& text : ports) {
        quint16 port = 0;
        QString error;
        if (!toPort(text, &port)) {
            std::fprintf(stderr, "zk-terminal-sim: \"%s\" is not a port number\n", qPrintable(text));
            return 2;
        }
        if (!sim.addTerminal(port, &error)) {
            std::fprintf(stderr, "zk-terminal-sim: %s\n", qPrintable(error));
            return 1;
        }
    }
    ZkSimAction ready;
    ready.time = QTime::currentTime();
    ready.kind = QStringLiteral("ready");
    ready.add(QStringLiteral("terminals"), sim.terminalCount());
    if (parser.isSet(control)) {
        quint16 port = 0;
        QString error;
        if (!toPort(parser.value(control), &port)) {
            std::fprintf(stderr, "zk-terminal-sim: \"%s\" is not a port number\n",
                         qPrintable(parser.value(control)));
            return 2;
        }
        if (!sim.listenControl(port, &error)) {
            std::fprintf(stderr, "zk-terminal-sim: %s\n", qPrintable(error));
            return 1;
        }
        ready.add(QStringLiteral("control"), sim.controlPort());
    }
    printLine(ready.line());

    // Standard input: one command per line. At its end the emulator keeps running (it may be
    // driven through the control port, or started in the background).
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    // Started in the background of an interactive shell, reading the terminal would stop the emulator
    // (SIGTTIN); it then takes its commands from the control port only.
    ::signal(SIGTTIN, SIG_IGN);
    if (::isatty(STDIN_FILENO) && ::tcgetpgrp(STDIN_FILENO) != ::getpgrp()) input.setEnabled(false);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &sim, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            if (!line.isEmpty()) printLine(sim.execute(line));
        }
    });

    return app.exec();
}
