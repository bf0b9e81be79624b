// The emulator and the connect demo as programs: command line, line commands on standard input
// and on the control port, and the printed action lines.

#include "TestSupport.h"
#include "ZkSimAction.h"
#include "platform/zk/ZkDevice.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <functional>
#include <memory>

namespace {

// Every connection goes to IPv4 loopback; the ports come from the lines the emulator prints.
const QString Loopback = QStringLiteral("127.0.0.1");

// A running program whose standard output is read line by line.
class Program {
public:
    // The program is started from binDir() right away; nothing waits here, and later reads wait
    // inside take().
    explicit Program(const QString& name, const QStringList& args) {
        m_process.setProgram(binDir() + QLatin1Char('/') + name);
        m_process.setArguments(args);
        m_process.start();
    }
    // A program still running when the test ends, for example after a failed check, is killed and
    // waited on for up to 3 seconds.
    ~Program() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    QProcess& process() { return m_process; }
    // The programs read line commands, so each command ends with a newline.
    void send(const QString& line) { m_process.write(line.toUtf8() + '\n'); }

    // Removes and returns the first unread line that matches, reading more until timeoutMs.
    std::optional<QString> take(const std::function<bool(const QString&)>& match, int timeoutMs = 5000) {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            while (m_process.canReadLine())
                m_lines.append(QString::fromUtf8(m_process.readLine()).chopped(1));
            // All buffered lines are searched, not only the first, so lines that do not match stay
            // queued for later calls and arrival order is not checked.
            for (qsizetype i = 0; i < m_lines.size(); ++i) {
                if (match(m_lines[i])) {
                    // Taken lines are recorded so lines() can still report them.
                    m_all.append(m_lines[i]);
                    return m_lines.takeAt(i);
                }
            }
            // With a timeout of 0 the buffer is scanned once and then nullopt comes back. A
            // finished process also ends the wait, and at least 1 ms is always waited.
            if (deadline.hasExpired() ||
                !m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                return std::nullopt;
        }
    }
    // The next answer to a command (a line starting with "ok" or "error").
    QString answer() {
        // "(none)" stands in when no answer arrives, so a comparison fails with readable text.
        return take([](const QString& l) { return l.startsWith("ok") || l.startsWith("error"); })
            .value_or("(none)");
    }
    // The line is parsed once to match terminal and kind, and again to return the parsed action.
    std::optional<ZkSimAction> action(int terminal, const QString& kind) {
        auto line = take([&](const QString& l) {
            auto a = ZkSimAction::parse(l);
            return a && a->terminal == terminal && a->kind == kind;
        });
        return line ? ZkSimAction::parse(*line) : std::nullopt;
    }
    // Every line read so far, taken or not.
    QStringList lines() const { return m_all + m_lines; }

private:
    QProcess m_process;
    QStringList m_lines;
    QStringList m_all;
};

// Each command gets one answer line; trimmed() removes the line ending, and "(no answer)" is
// returned after 5 seconds with no data.
QString controlCommand(QTcpSocket& control, const QString& line) {
    control.write(line.toUtf8() + '\n');
    while (!control.canReadLine()) {
        if (!control.waitForReadyRead(5000)) return QStringLiteral("(no answer)");
    }
    return QString::fromUtf8(control.readLine()).trimmed();
}

} // namespace

class TestZkTerminalSim : public QObject {
    Q_OBJECT

private slots:
    void badCommandLine_data();
    void badCommandLine();
    void driveByStdinAndControlPort();
    void oldLayout();
    void demoAnswersASwipe();
};

void TestZkTerminalSim::badCommandLine_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    // Usage errors exit with 2 and a failure to listen exits with 1.
    QTest::newRow("no terminal") << QStringList{} << 2 << "at least one TERMINAL_PORT";
    QTest::newRow("not a port") << QStringList{"43x"} << 2 << "not a port number";
    QTest::newRow("port too large") << QStringList{"70000"} << 2 << "not a port number";
    QTest::newRow("bad control port") << QStringList{"--control", "x", "0"} << 2 << "not a port number";
    QTest::newRow("port in use") << QStringList{"BUSY"} << 1 << "cannot listen";
    QTest::newRow("unknown option") << QStringList{"--bogus", "0"} << 2 << "Unknown option 'bogus'";
}

void TestZkTerminalSim::badCommandLine() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // The server holds a port for the whole test, so the BUSY row's terminal cannot listen on it.
    QTcpServer busy;
    QVERIFY(busy.listen(QHostAddress::LocalHost));
    args.replaceInStrings("BUSY", QString::number(busy.serverPort()));
    Program sim("zk-terminal-sim", args);
    QVERIFY(sim.process().waitForFinished(5000));
    QCOMPARE(sim.process().exitCode(), exitCode);
    QVERIFY(QString::fromUtf8(sim.process().readAllStandardError()).contains(message));
}

void TestZkTerminalSim::driveByStdinAndControlPort() {
    // Port 0 everywhere: a control port and two terminals whose ports the system picks and the
    // ready and listening lines report.
    Program sim("zk-terminal-sim", {"--control", "0", "0", "0"});
    const auto ready =
        sim.take([](const QString& l) { return l.startsWith("sim ") && l.contains(" ready "); });
    QVERIFY(ready);
    const auto readyAction = ZkSimAction::parse(*ready);
    QCOMPARE(readyAction->field("terminals"), "2");
    const auto t1 = sim.action(1, "listening");
    const auto t2 = sim.action(2, "listening");
    QVERIFY(t1 && t2);
    const int port1 = t1->field("port").toInt();
    QVERIFY(port1 > 0 && t2->field("port").toInt() > 0);

    // Standard input: every command answered by one ok/error line.
    sim.send("status");
    const QString status = sim.answer();
    QVERIFY2(status.startsWith(QStringLiteral("ok T1 port=%1 ").arg(port1)) && status.contains(" | T2 port="),
             qPrintable(status));
    sim.send("swipe 3 1");
    QVERIFY(sim.answer().startsWith("error no terminal 3"));
    sim.send("frobnicate 1");
    QVERIFY(sim.answer().startsWith("error unknown command"));
    sim.send("swipe 1 12 300");
    QVERIFY(sim.answer().startsWith("error VERIFY"));
    sim.send("commkey 1 x");
    QVERIFY(sim.answer().startsWith("error usage: commkey"));

    // The control port takes the same commands.
    QTcpSocket control;
    // The control port number comes from the ready line's control field.
    control.connectToHost(Loopback, quint16(readyAction->field("control").toInt()));
    QVERIFY(control.waitForConnected(5000));
    QCOMPARE(controlCommand(control, "commkey 1 42"), "ok");
    QCOMPARE(controlCommand(control, "swipe 1 1"), "ok sent=0");
    QCOMPARE(sim.action(1, "swipe")->field("sent"), "0"); // nobody linked yet
    QVERIFY(controlCommand(control, "drop 9").startsWith("error"));

    // The device uses key 42, the key given to terminal 1 with "commkey 1 42" above.
    std::unique_ptr<ZkDevice> device(createZkDevice(ZkDeviceOptions{42, {}}));
    QVERIFY(device->OpenNetLink(Loopback, port1));
    QVERIFY(sim.action(1, "connected"));
    QVERIFY(sim.action(1, "auth-ok"));
    // The mask passed here comes back in the events action line.
    QVERIFY(device->ListenEvents(0, 32767));
    QCOMPARE(sim.action(1, "events")->field("mask"), "32767");

    QSignalSpy ex(device.get(), &ZkDevice::OnAttTransactionEx);
    // Per the checks below: enrolment 777, verify method 4, state 1, sent in the default 36-byte
    // layout.
    QCOMPARE(controlCommand(control, "swipe 1 777 4 1"), "ok sent=1");
    const auto swipe = sim.action(1, "swipe");
    QVERIFY(swipe);
    QCOMPARE(swipe->field("enroll"), "777");
    QCOMPARE(swipe->field("layout"), "36");
    QVERIFY(ex.wait(5000));
    QCOMPARE(ex.first()[0].toString(), "777");
    QCOMPARE(ex.first()[2].toInt(), 1); // AttState
    QCOMPARE(ex.first()[3].toInt(), 4); // VerifyMethod

    // 50 units are reported as 5.0 seconds.
    QVERIFY(device->TriggerDoor(1, 50));
    const auto door = sim.action(1, "door-open");
    QVERIFY(door);
    QCOMPARE(door->field("units"), "50");
    QCOMPARE(door->field("seconds"), "5.0");
    QVERIFY(device->PlayTone(3));
    QCOMPARE(sim.action(1, "tone")->field("name"), "invalid-id");
    // Quotes and non-ASCII letters must survive the trip through the action line unchanged.
    QVERIFY(device->WriteScreenLine(2, 0, QStringLiteral("   \"Ayşe\" Yılmaz")));
    QCOMPARE(sim.action(1, "screen-line")->field("text"), QStringLiteral("   \"Ayşe\" Yılmaz"));

    // A slow terminal: the command takes effect, its answer comes MS later.
    sim.send("slow 1 x");
    QVERIFY(sim.answer().startsWith("error usage: slow"));
    QCOMPARE(controlCommand(control, "slow 1 300"), "ok");
    sim.send("status");
    QVERIFY(sim.answer().contains(" slow=300"));
    // PlayTone waits for the terminal's answer, so at least 300 ms elapsed shows that the answer
    // was held back by the slow setting.
    QElapsedTimer answered;
    answered.start();
    QVERIFY(device->PlayTone(0));
    QVERIFY2(answered.elapsed() >= 300, qPrintable(QString::number(answered.elapsed())));
    QCOMPARE(sim.action(1, "tone")->field("index"), "0");
    // Slowness is reset so the steps after this are not delayed.
    QCOMPARE(controlCommand(control, "slow 1 0"), "ok");

    sim.send("drop 1");
    QCOMPARE(sim.answer(), "ok dropped=1");
    QCOMPARE(sim.action(1, "disconnected")->field("reason"), "dropped");
    int value = -1;
    // The status read is retried until it fails, once the device has seen the drop.
    QTRY_VERIFY(!device->ReadStatusValue(1, ZkDevice::StatusNetworkLink, value));

    sim.send("quit");
    QCOMPARE(sim.answer(), "ok bye");
    QVERIFY(sim.process().waitForFinished(5000));
    QCOMPARE(sim.process().exitCode(), 0);
    // Every line is an answer or a parseable action line.
    sim.take([](const QString&) { return false; }, 0);
    for (const QString& line : sim.lines()) {
        QVERIFY2(line.startsWith("ok") || line.startsWith("error") || ZkSimAction::parse(line),
                 qPrintable(line));
    }
}

void TestZkTerminalSim::oldLayout() {
    // With --old-layout swipes use the 10-byte layout, which takes only numeric enrolment numbers,
    // so ABC is refused.
    Program sim("zk-terminal-sim", {"--old-layout", "0"});
    const auto listening = sim.action(1, "listening");
    QVERIFY(listening);
    // No options here, unlike the device that sets a key in driveByStdinAndControlPort.
    std::unique_ptr<ZkDevice> device(createZkDevice());
    QVERIFY(device->OpenNetLink(Loopback, quint16(listening->field("port").toInt())));
    QVERIFY(device->ListenEvents(0, 65535));
    QSignalSpy ex(device.get(), &ZkDevice::OnAttTransactionEx);

    sim.send("swipe 1 ABC");
    QVERIFY(sim.answer().startsWith("error enrolment number \"ABC\""));
    sim.send("swipe 1 1234");
    QCOMPARE(sim.answer(), "ok sent=1");
    QCOMPARE(sim.action(1, "swipe")->field("layout"), "10");
    QVERIFY(ex.wait(5000));
    QCOMPARE(ex.first()[0].toString(), "1234");
}

void TestZkTerminalSim::demoAnswersASwipe() {
    Program sim("zk-terminal-sim", {"0"});
    const auto listening = sim.action(1, "listening");
    QVERIFY(listening);
    Program demo("zk-connect-demo", {Loopback, listening->field("port")});
    QVERIFY(demo.take([](const QString& l) { return l.startsWith("connected to"); }));
    QVERIFY(sim.action(1, "events"));

    sim.send("swipe 1 1234");
    QCOMPARE(sim.answer(), "ok sent=1");
    // The demo prints the event with verify 1 and state 0, the values a swipe gets when none are
    // given.
    QVERIFY(demo.take([](const QString& l) { return l.startsWith("event enroll=1234 verify=1 state=0"); }));
    // The demo answers with 30 units, a tone, the allowed line, a return to the normal screen, and
    // a summary line of its own; action() searches buffered lines, so the order of these steps is
    // not checked.
    QCOMPARE(sim.action(1, "door-open")->field("units"), "30");
    QVERIFY(sim.action(1, "tone"));
    QCOMPARE(sim.action(1, "screen-line")->field("text"), QStringLiteral("  İzin verildi  "));
    QVERIFY(sim.action(1, "screen-normal"));
    QVERIFY(demo.take([](const QString& l) { return l == "answered enroll=1234 door=ok"; }));
}

QTEST_GUILESS_MAIN(TestZkTerminalSim)
#include "tst_zk_terminal_sim.moc"
