/*
 * runBusSim is the common start of the bus emulators: it checks the READER arguments, lets the
 * caller's factory build a BusSim subclass, verifies its pseudo-terminal, optionally links it,
 * prints "ready PATH" and runs the event loop. Bytes the console writes come through the
 * PseudoTerminal's received signal into the subclass's received. Lines on standard input are
 * gathered by stdinReady and dispatched by command to the subclass's swipe, setSilent and status,
 * or sent raw by send for "garbage"; each command's answer is printed as one line.
 */
#include "BusSim.h"

#include "core/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

BusSim::BusSim(QObject* parent) : QObject(parent) {
    // The lambda calls the virtual received when data arrives, so the subclass's handler runs.
    connect(&m_pty, &PseudoTerminal::received, this, [this](const QByteArray& b) { received(b); });
}

void BusSim::print(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Flushing after every line matters when stdout is a pipe, where C buffers output fully and a
    // driving process would otherwise wait.
    std::fflush(stdout);
}

QString BusSim::hex(const QByteArray& bytes) {
    // For example the bytes 0x0a and 0xff become "0A FF".
    return QString::fromLatin1(bytes.toHex(' ')).toUpper();
}

bool BusSim::parseHex(const QStringList& words, QByteArray* out) {
    out->clear();
    for (const QString& w : words) {
        bool ok = false;
        const uint v = w.toUInt(&ok, 16);
        // Each word must be one or two hex digits: "7" gives 0x07, while "100" is rejected.
        if (!ok || v > 0xFF || w.size() > 2) return false;
        out->append(char(v));
    }
    // An empty word list gives false, so "garbage" with no bytes is a usage error.
    return !out->isEmpty();
}

void BusSim::send(const QByteArray& bytes, const QString& what) {
    // A failed write is reported, but the tx line is still printed.
    if (!m_pty.write(bytes)) print(QStringLiteral("error line: %1").arg(m_pty.errorString()));
    print(QStringLiteral("tx %1%2").arg(what.isEmpty() ? QString() : what + QLatin1Char(' '), shown(bytes)));
}

void BusSim::readStandardInput() {
    // The notifier fires whenever standard input is readable, and each firing reads once in
    // stdinReady.
    m_stdin = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_stdin, &QSocketNotifier::activated, this, &BusSim::stdinReady);
}

void BusSim::stdinReady() {
    char buffer[1024];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // A read of 0 means end of input and a negative one an error; disabling the notifier stops it
    // firing again before the loop quits.
    if (n <= 0) {
        // End of input: the emulator ends too.
        m_stdin->setEnabled(false);
        QCoreApplication::quit();
        return;
    }
    // An incomplete line stays in m_pending until its newline arrives: after "swipe 1 12\nsta" the
    // swipe runs and "sta" is kept for the next read.
    m_pending.append(buffer, n);
    int eol;
    while ((eol = int(m_pending.indexOf('\n'))) >= 0) {
        const QString line = QString::fromUtf8(m_pending.left(eol)).trimmed();
        m_pending.remove(0, eol + 1);
        // Blank lines get no answer line.
        if (line.isEmpty()) continue;
        print(command(line));
    }
}

QString BusSim::command(const QString& line) {
    const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString verb = w.value(0).toLower();
    bool ok1 = false;
    // The reader number is parsed for every verb; only swipe, silent and answer check it.
    const int reader = w.value(1).toInt(&ok1);
    if (verb == QLatin1String("swipe")) {
        bool ok2 = false;
        const qulonglong card = w.value(2).toULongLong(&ok2);
        // The card must fit 32 bits: 4294967295 passes, 4294967296 is refused.
        if (w.size() != 3 || !ok1 || !ok2 || card > 0xFFFFFFFFULL)
            return QStringLiteral("error usage: swipe N CARD (CARD decimal, at most 4294967295)");
        return swipe(reader, quint32(card));
    }
    if (verb == QLatin1String("silent") || verb == QLatin1String("answer")) {
        if (w.size() != 2 || !ok1) return QStringLiteral("error usage: %1 N").arg(verb);
        return setSilent(reader, verb == QLatin1String("silent"));
    }
    if (verb == QLatin1String("garbage")) {
        QByteArray bytes;
        if (!parseHex(w.mid(1), &bytes)) return QStringLiteral("error usage: garbage BYTES... (hex bytes)");
        send(bytes, QStringLiteral("garbage"));
        return QStringLiteral("ok sent=%1").arg(bytes.size());
    }
    if (verb == QLatin1String("status")) return status();
    if (verb == QLatin1String("quit")) {
        // Queued, so the quit happens only after control is back in the event loop, by which time
        // stdinReady has printed "ok bye".
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
        return QStringLiteral("ok bye");
    }
    return QStringLiteral("error unknown command \"%1\" (swipe, silent, answer, garbage, status, quit)")
        .arg(verb);
}

int runBusSim(int argc, char** argv, const QString& name, const QString& description,
              const QString& readersHelp, const std::function<BusSim*(const QList<int>& readers)>& make) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(name);
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    const QCommandLineOption link(
        QStringLiteral("link"), QStringLiteral("Make PATH a symbolic link to the console's end of the line."),
        QStringLiteral("PATH"));
    parser.addOption(link);
    parser.addPositionalArgument(QStringLiteral("READER"), readersHelp, QStringLiteral("READER..."));
    CommandLine::parse(parser, app.arguments());

    QList<int> readers;
    for (const QString& a : parser.positionalArguments()) {
        bool ok = false;
        const int n = a.toInt(&ok);
        // Readers must be distinct integers from 0 to 999; any bad value exits with code 2, the
        // usage error code also used for no readers or a null factory result.
        if (!ok || n < 0 || n > 999 || readers.contains(n)) {
            std::fprintf(stderr, "%s: bad or repeated reader \"%s\"\n", qPrintable(name), qPrintable(a));
            return 2;
        }
        readers << n;
    }
    if (readers.isEmpty()) {
        std::fprintf(stderr, "%s: give at least one READER\n%s", qPrintable(name),
                     qPrintable(parser.helpText()));
        return 2;
    }
    BusSim* sim = make(readers);
    if (!sim) return 2;
    // Code 1 is for a line that could not be opened or linked, as opposed to bad usage.
    if (!sim->line().isOpen()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(sim->line().errorString()));
        return 1;
    }
    if (parser.isSet(link) && !sim->line().makeLink(parser.value(link))) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(sim->line().errorString()));
        return 1;
    }
    BusSim::print(
        QStringLiteral("ready %1").arg(parser.isSet(link) ? parser.value(link) : sim->line().slavePath()));
    sim->readStandardInput();
    const int code = app.exec();
    // The emulator is deleted after the loop returns and before app goes out of scope.
    delete sim;
    return code;
}
