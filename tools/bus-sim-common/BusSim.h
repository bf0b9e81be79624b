#pragma once

#include "platform/serial/PseudoTerminal.h"

#include <QObject>
#include <QStringList>
#include <functional>

class QSocketNotifier;

// What the two reader-bus emulators share: the pseudo-terminal the console opens as its serial port,
// line commands on standard input (each answered by one line starting "ok" or "error"), and one
// printed line per frame and per thing a person at a reader would notice.
class BusSim : public QObject {
    Q_OBJECT
public:
    explicit BusSim(QObject* parent = nullptr);

    PseudoTerminal& line() { return m_pty; }
    // Reads commands from standard input until "quit" or its end.
    void readStandardInput();
    // Handles one command line; returns the answer line.
    QString command(const QString& line);

    static void print(const QString& line);
    static QString hex(const QByteArray& bytes);
    // "AB 0d 7" -> bytes; false for anything but hex bytes.
    static bool parseHex(const QStringList& words, QByteArray* out);

protected:
    // Bytes the console wrote.
    virtual void received(const QByteArray& bytes) = 0;
    virtual QString swipe(int reader, quint32 card) = 0;
    virtual QString setSilent(int reader, bool silent) = 0;
    virtual QString status() const = 0;
    void send(const QByteArray& bytes, const QString& what);
    // How a frame is printed: hex bytes, or the text of a text protocol.
    virtual QString shown(const QByteArray& bytes) const { return hex(bytes); }

private:
    void stdinReady();

    PseudoTerminal m_pty;
    QSocketNotifier* m_stdin = nullptr;
    QByteArray m_pending;
};

// Common start of both programs: options, the pseudo-terminal and its link, the first line
// "ready PATH" naming the console's end. Returns the exit code.
int runBusSim(int argc, char** argv, const QString& name, const QString& description,
              const QString& readersHelp, const std::function<BusSim*(const QList<int>& readers)>& make);
