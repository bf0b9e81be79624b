/*
 * Tests serial port handling: how a port setting becomes a device path, bytes both ways between a
 * SerialLine and a PseudoTerminal through a symbolic link, recovery of a line whose device
 * disappears, error messages that name the failing path, and refusal to replace a regular file
 * with a link. Each test builds its own pseudo-terminals, lines and temporary directories, so
 * nothing is shared between tests. Data and loss reports arrive through signals from the event
 * loop, so they are collected with QSignalSpy and waited for with the QTRY macros.
 */
#include "platform/serial/PseudoTerminal.h"
#include "platform/serial/SerialLine.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class TstSerial : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a port setting with the device path serialPortPath must return. A bare number
    // n names /dev/ttyS(n-1) once surrounding blanks are trimmed, so " 4 " gives /dev/ttyS3. Full
    // device paths, zero and the empty string come back unchanged.
    void portPath_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("path");
        QTest::newRow("COM1") << "1"
                              << "/dev/ttyS0";
        QTest::newRow("COM4 with blanks") << " 4 "
                                          << "/dev/ttyS3";
        QTest::newRow("usb adapter") << "/dev/ttyUSB0"
                                     << "/dev/ttyUSB0";
        QTest::newRow("by-id link") << "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"
                                    << "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0";
        QTest::newRow("zero is no number of a port") << "0"
                                                     << "0";
        QTest::newRow("empty") << ""
                               << "";
    }
    void portPath() {
        QFETCH(QString, setting);
        QFETCH(QString, path);
        QCOMPARE(serialPortPath(setting), path);
    }

    // Bytes both ways through a pseudo-terminal reached by a link, across a reopen.
    void lineOverPseudoTerminal() {
        // The pseudo-terminal is expected to be open straight after construction, and its error
        // text explains any failure.
        PseudoTerminal pty;
        QVERIFY2(pty.isOpen(), qPrintable(pty.errorString()));
        QTemporaryDir dir;
        // The link lives in the temporary directory, so it is removed along with the directory
        // when the test ends.
        const QString link = dir.filePath("port");
        QVERIFY2(pty.makeLink(link), qPrintable(pty.errorString()));
        SerialLine line;
        line.setPort(link);
        line.setSettings({38400, QSerialPort::Data8, QSerialPort::OddParity, QSerialPort::OneStop});
        QVERIFY2(line.open(), qPrintable(line.errorString()));
        // fromLine records what the pty reads of the line's writes, and fromPty records what the
        // line reads of the pty's writes.
        QSignalSpy fromLine(&pty, &PseudoTerminal::received);
        QSignalSpy fromPty(&line, &SerialLine::received);
        QVERIFY(line.write("%CA007**\r"));
        QByteArray got;
        // One write may arrive split over several received signals, so the chunks are joined
        // before they are compared with what was sent.
        QTRY_VERIFY((got = [&] {
                        QByteArray all;
                        for (const auto& a : fromLine)
                            all += a.at(0).toByteArray();
                        return all;
                    }()) == "%CA007**\r");
        // Raw line: no echo, CR and binary bytes pass unchanged.
        const QByteArray binary = QByteArray::fromHex("01000012D687ABAB0D0A00");
        QVERIFY(pty.write(binary));
        QTRY_COMPARE(
            [&] {
                QByteArray all;
                for (const auto& a : fromPty)
                    all += a.at(0).toByteArray();
                return all;
            }(),
            binary);
        // The spy is cleared after the reopen so that only bytes read on the reopened port are
        // counted.
        QVERIFY(line.reopen());
        fromPty.clear();
        QVERIFY(pty.write("$CA"));
        // This short write is expected to come through as a single received signal.
        QTRY_COMPARE(fromPty.size(), 1);
        // A pseudo-terminal has no DSR line: reported as unknown, not as a change.
        QVERIFY(!line.dsr().has_value());
    }

    // A kept line whose device goes away is reported lost once, tried again quietly and reported back
    // once when a device is there again under its name; a line not kept is left to its owner.
    void keptLineComesBack() {
        QTemporaryDir dir;
        const QString link = dir.filePath("port");
        auto pty = std::make_unique<PseudoTerminal>();
        QVERIFY2(pty->makeLink(link), qPrintable(pty->errorString()));
        auto otherPty = std::make_unique<PseudoTerminal>();
        SerialLine kept;
        kept.setPort(link);
        // Apart from this setting, kept differs from plain only in being opened through a link
        // rather than directly on the slave path.
        kept.setRetryInterval(50);
        SerialLine plain;
        plain.setPort(otherPty->slavePath());
        QVERIFY2(kept.open(), qPrintable(kept.errorString()));
        QVERIFY2(plain.open(), qPrintable(plain.errorString()));
        QSignalSpy lost(&kept, &SerialLine::lost);
        QSignalSpy restored(&kept, &SerialLine::restored);
        QSignalSpy plainLost(&plain, &SerialLine::lost);

        // Destroying both pseudo-terminals removes the devices under both lines at once.
        pty.reset();
        otherPty.reset();
        QTRY_COMPARE(lost.size(), 1);
        QVERIFY(kept.isLost());
        QVERIFY(!kept.isOpen());
        QTest::qWait(300); // several quiet attempts
        QCOMPARE(lost.size(), 1);
        QCOMPARE(restored.size(), 0);
        QCOMPARE(plainLost.size(), 0);
        QVERIFY(!plain.isLost());
        plain.close();

        // Linking a fresh pseudo-terminal under the same name lets the kept line's quiet retries
        // succeed.
        pty = std::make_unique<PseudoTerminal>();
        QVERIFY2(pty->makeLink(link), qPrintable(pty->errorString()));
        QTRY_COMPARE(restored.size(), 1);
        QVERIFY(!kept.isLost());
        QSignalSpy fromPty(&kept, &SerialLine::received);
        QVERIFY(pty->write("back"));
        QTRY_COMPARE(fromPty.size(), 1);
        QCOMPARE(lost.size(), 1);

        // Closed by its owner, a lost line is not tried again.
        pty.reset();
        // Removing the device again produces a second loss report, so watching resumes after a
        // restore.
        QTRY_COMPARE(lost.size(), 2);
        // Closing clears the lost state. The checks after the 200 ms wait show that no retry
        // reopens the line, even though a device reappears under the name.
        kept.close();
        QVERIFY(!kept.isLost());
        pty = std::make_unique<PseudoTerminal>();
        QVERIFY(pty->makeLink(link));
        QTest::qWait(200);
        QVERIFY(!kept.isOpen());
        QCOMPARE(restored.size(), 1);
    }

    void failuresNameThePath() {
        SerialLine line;
        line.setPort(QStringLiteral("/dev/veltrana-no-such-port"));
        // Opening a missing device fails with a message that carries its path, and writing to a
        // line that never opened fails too.
        QVERIFY(!line.open());
        QVERIFY(line.errorString().contains("/dev/veltrana-no-such-port"));
        QVERIFY(!line.write("x"));
        SerialLine none;
        // An empty port also fails to open, and its message carries the checked word instead of a
        // path.
        none.setPort(QString());
        QVERIFY(!none.open());
        QVERIFY(none.errorString().contains("comport"));
    }

    void linkNeverReplacesAFile() {
        QTemporaryDir dir;
        const QString file = dir.filePath("data");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep");
        }
        PseudoTerminal pty;
        // makeLink must refuse an existing regular file, and reading the content back shows the
        // file was left untouched.
        QVERIFY(!pty.makeLink(file));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep"));
    }
};

QTEST_MAIN(TstSerial)
#include "tst_serial.moc"
