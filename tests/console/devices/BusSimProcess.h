/*
 * Runs an emulator program found under binDir() as a child process and turns its standard output
 * into whole lines. The tests poll those lines with waitFor, has and count, and the QTest::qWait
 * calls keep the event loop turning so the readyReadStandardOutput handler can append to lines.
 * Commands are written to the process's standard input. command then scans only the lines that
 * arrived after its own write for one starting with ok or error. portPath waits for the ready
 * line, and the destructor asks the process to quit before it kills it.
 */
#pragma once

// A bus emulator (egs-bus-sim, mw-bus-sim) run as a process: its printed lines are collected, commands
// go to its standard input.
#include "TestSupport.h"

#include <QProcess>
#include <QTest>

class BusSimProcess {
public:
    BusSimProcess(const QString& program, const QStringList& args) {
        m_process.setProgram(binDir() + QLatin1Char('/') + program);
        m_process.setArguments(args);
        // Standard error passes straight to the test's own error output, so only standard output
        // is parsed into lines.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            // Output may arrive in any chunking. Bytes after the last newline wait in m_pending
            // until a later read completes them, so no entry in lines is ever half a line.
            m_pending += m_process.readAllStandardOutput();
            int eol;
            while ((eol = int(m_pending.indexOf('\n'))) >= 0) {
                lines << QString::fromUtf8(m_pending.left(eol));
                // Removing eol + 1 bytes drops the newline as well: pending "ok\nre" yields the
                // line "ok" and keeps "re" for the next read.
                m_pending.remove(0, eol + 1);
            }
        });
        m_process.start();
    }
    ~BusSimProcess() {
        if (m_process.state() != QProcess::NotRunning) {
            // A clean exit gets 3 s. After that the process is killed, and the extra 1 s wait
            // keeps the QProcess from being destroyed while it still runs.
            m_process.write("quit\n");
            if (!m_process.waitForFinished(3000)) m_process.kill();
            m_process.waitForFinished(1000);
        }
    }

    // Waits until a printed line contains the text; true when one does.
    bool waitFor(const QString& text, int ms = 10000) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (has(text)) return true;
            QTest::qWait(10);
        }
        // Checked once more after the deadline, so a line that arrived during the last 10 ms wait
        // still counts.
        return has(text);
    }
    bool has(const QString& text) const {
        for (const QString& l : lines)
            if (l.contains(text)) return true;
        return false;
    }
    int count(const QString& text) const {
        int n = 0;
        for (const QString& l : lines)
            if (l.contains(text)) ++n;
        return n;
    }
    // Sends a command and waits for its answer line.
    QString command(const QString& line) {
        // Only lines printed after this write are searched, so an earlier ok or error line is not
        // taken as this command's answer. With no answer within 5 s the result is an empty string.
        const int before = int(lines.size());
        m_process.write(line.toUtf8() + '\n');
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000) {
            for (int i = before; i < lines.size(); ++i)
                if (lines[i].startsWith(QLatin1String("ok")) || lines[i].startsWith(QLatin1String("error")))
                    return lines[i];
            QTest::qWait(5);
        }
        return QString();
    }
    QString portPath() {
        if (!waitFor(QStringLiteral("ready "))) return QString();
        for (const QString& l : lines)
            if (l.startsWith(QLatin1String("ready "))) return l.mid(6);
        return QString();
    }

    // Public so tests can read every printed line directly. The handler only appends to it and
    // nothing removes entries.
    QStringList lines;

private:
    QProcess m_process;
    QByteArray m_pending;
};
