#pragma once

// The command line of every program (docs/architecture.md, "Command lines"): --help or -h prints the help
// on stdout and exits 0; an unknown option or a bad argument prints the reason on stderr and exits 2. Help
// texts and these messages are English. Header only: the emulators and benchmarks that link no library of
// ours but the platform's use it too.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace CommandLine {

// Tells why the arguments are refused and ends the program with status 2.
[[noreturn]] inline void fail(const QString& program, const QString& reason) {
    std::fprintf(stderr, "%s: %s (see --help)\n", qPrintable(program), qPrintable(reason));
    std::exit(2);
}

// For programs that use QCommandLineParser (with addHelpOption): its process() ends an unknown option with
// status 1, so parse here and follow the rule above.
inline void parse(QCommandLineParser& parser, const QStringList& arguments) {
    const QString program = QCoreApplication::applicationName();
    if (!parser.parse(arguments)) fail(program, parser.errorText());
    const QStringList given = parser.optionNames();
    for (const char* help : {"h", "help", "?", "help-all"})
        if (given.contains(QLatin1String(help))) parser.showHelp(0);
}

// Qt warns on stderr ("QStandardPaths: XDG_RUNTIME_DIR not set") when a program without a login session
// (cron, a system service) needs a runtime folder; a tool that succeeded prints nothing. Called before the
// application object: gives such a program a private folder of its own, as Qt would, without the warning.
inline void ensureRuntimeDir() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
    const QString dir = QDir::tempPath() + QStringLiteral("/runtime-veltrana-") + QString::number(getuid());
    QDir().mkpath(dir);
    // Qt refuses a runtime folder that others may enter.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir));
}

} // namespace CommandLine
