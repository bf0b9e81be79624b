// The binding against emulated terminals on loopback: the emulator runs in its own thread
// (ZkTerminalSimThread), so the test thread can block in calls as the panel's threads do.

#include "ZkSimTerminal.h"
#include "ZkTerminalSimThread.h"
#include "platform/zk/DownLog.h"
#include "platform/zk/ZkCodec.h"
#include "platform/zk/ZkDevice.h"
#include "platform/zk/ZkNetDevice.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>

namespace {

// Tests the ZK device binding against ZkTerminalSimThread, which emulates terminals on loopback,
// with each test making its own simulator and a device from createZkDevice. A test drives the
// device through its public calls, then checks either what the simulator recorded (takeAction,
// actions) or what signals the device raised (QSignalSpy). The simulator is steered by text
// commands (command) or by code run on a terminal (onTerminal). Two tests install a process-wide
// Qt message handler that collects log lines into mutex-guarded lists, and put the previous
// handler back before asserting. DownLog is tested on its own with an injected clock.
const QString Loopback = QStringLiteral("127.0.0.1");

// Wraps the raw pointer from createZkDevice so each test's device is destroyed when the test
// returns, even after a failed check.
std::unique_ptr<ZkDevice> makeDevice(const ZkDeviceOptions& options = {}) {
    return std::unique_ptr<ZkDevice>(createZkDevice(options));
}

// A linked device registered for events.
std::unique_ptr<ZkDevice> linked(ZkTerminalSimThread& sim, const ZkDeviceOptions& options = {}) {
    // Returns nullptr if either linking or event registration fails, so every caller must QVERIFY
    // the result before using it.
    auto device = makeDevice(options);
    if (!device->OpenNetLink(Loopback, sim.port(1)) || !device->ListenEvents(0, 32767)) return nullptr;
    // Consumes the "events" action so later takeAction calls on terminal 1 start after
    // registration; its result is not checked here.
    sim.takeAction(1, QStringLiteral("events"));
    return device;
}

// Bound for a call on a dead terminal: the binding's own limits plus scheduling slack.
constexpr int HangBoundMs = ZkNetDevice::OpenTimeoutMs + ZkNetDevice::LockWaitMs;

} // namespace

// Each private slot is one test, run in declaration order; a slot ending in _data supplies the
// rows that the slot of the same name runs once per row.
class TestZkBinding : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void operationsReachTheTerminal();
    void commKey_data();
    void commKey();
    void eventsInEveryLayout_data();
    void eventsInEveryLayout();
    void linkLossIsNoticedAndRelinked();
    void deadTerminalDoesNotHang_data();
    void deadTerminalDoesNotHang();
    void concurrentCalls();
    void callersTakeTurnsOnASlowTerminal();
    void malformedInputRaisesNothing_data();
    void malformedInputRaisesNothing();
    void eventQueueKeepsTheNewest();
    void badInputLoggingIsBounded();
    void shutDownPowersOff();
    void refusedScreenWrite();
    void serialLinksAreNotSupported();
    void downLogThrottles();
    void deadTerminalIsLoggedOnce();
};

// Clears the library-version environment variable before the first test, so a value set outside
// the test run cannot change which version the tests see.
void TestZkBinding::initTestCase() {
    qunsetenv("VELTRANA_ZK_LIBRARY_VERSION");
}

// Walks one device through linking, every single operation and closing, checking that each reaches
// terminal 1 as a recorded action with the expected fields.
void TestZkBinding::operationsReachTheTerminal() {
    ZkTerminalSimThread sim;
    QVERIFY2(sim.isReady(), qPrintable(sim.error()));
    auto device = makeDevice();

    QString version;
    QVERIFY(device->ReadLibraryVersion(version));
    QCOMPARE(version, QStringLiteral("6.0.3.3"));
    QCOMPARE(device->property("MachineNumber").toInt(), 1);
    int value = -1;
    // An unlinked status read fails and also resets the output to 0 rather than leaving the
    // caller's -1.
    QVERIFY(!device->ReadStatusValue(1, ZkDevice::StatusNetworkLink, value)); // not linked yet
    QCOMPARE(value, 0);

    QVERIFY(device->OpenNetLink(Loopback, sim.port(1)));
    QVERIFY(sim.takeAction(1, "connected"));
    QVERIFY(device->ReadStatusValue(1, ZkDevice::StatusNetworkLink, value));
    QCOMPARE(value, 1);

    QVERIFY(device->ListenEvents(0, 32767));
    QCOMPARE(sim.takeAction(1, "events")->field("mask"), "32767");
    QVERIFY(device->TriggerDoor(1, 30));
    auto door = sim.takeAction(1, "door-open");
    QVERIFY(door);
    QCOMPARE(door->field("units"), "30");
    // 30 units arrive as "3.0" seconds, so each unit is a tenth of a second as the simulator
    // records it.
    QCOMPARE(door->field("seconds"), "3.0");
    QVERIFY(device->PlayTone(2));
    QCOMPARE(sim.takeAction(1, "tone")->field("index"), "2");
    QVERIFY(device->BlankScreen());
    QVERIFY(sim.takeAction(1, "screen-clear"));
    QVERIFY(device->WriteScreenLine(0, 0, QStringLiteral("  İzin verildi  ")));
    QVERIFY(device->WriteScreenLine(3, 0, QString()));
    auto line0 = sim.takeAction(1, "screen-line");
    auto line3 = sim.takeAction(1, "screen-line");
    QVERIFY(line0 && line3);
    QCOMPARE(line0->field("row"), "0");
    QCOMPARE(line0->field("col"), "0");
    QCOMPARE(line0->field("text"), QStringLiteral("  İzin verildi  "));
    QCOMPARE(line3->field("row"), "3");
    QCOMPARE(line3->field("text"), QString());
    // False because no screen write has been refused on this link.
    QVERIFY(!device->ScreenUnavailable(1));
    QVERIFY(device->RestoreScreen(1));
    QVERIFY(sim.takeAction(1, "screen-normal"));

    QVERIFY(device->CloseLink());
    QCOMPARE(sim.takeAction(1, "disconnected")->field("reason"), "exit");
    QVERIFY(!device->ReadStatusValue(1, ZkDevice::StatusNetworkLink, value));
    QCOMPARE(value, 0);
    // After CloseLink, operations fail, including one with a negative duration.
    QVERIFY(!device->TriggerDoor(1, 30));
    QVERIFY(!device->TriggerDoor(1, -1));
}

// A terminal key of 0 means the terminal asks for none; "key missing" has the terminal asking for
// 42 while the binding holds 0, which must fail.
void TestZkBinding::commKey_data() {
    QTest::addColumn<quint32>("terminalKey");
    QTest::addColumn<quint32>("bindingKey");
    QTest::addColumn<bool>("bySetter");
    QTest::addColumn<bool>("linked");

    QTest::newRow("no key asked") << 0u << 0u << false << true;
    QTest::newRow("right key") << 123456u << 123456u << false << true;
    QTest::newRow("right key, set later") << 999999u << 999999u << true << true;
    QTest::newRow("wrong key") << 123456u << 123457u << false << false;
    QTest::newRow("key missing") << 42u << 0u << false << false;
}

void TestZkBinding::commKey() {
    QFETCH(quint32, terminalKey);
    QFETCH(quint32, bindingKey);
    QFETCH(bool, bySetter);
    QFETCH(bool, linked);
    ZkTerminalSimThread sim;
    QCOMPARE(sim.command(QStringLiteral("commkey 1 %1").arg(terminalKey)), "ok");
    // In setter rows the options carry key 0 and setCommKey supplies the key afterwards, so a key
    // set after construction must still be used by the next OpenNetLink.
    auto device = makeDevice(ZkDeviceOptions{bySetter ? 0 : bindingKey, {}});
    if (bySetter) device->setCommKey(bindingKey);

    QCOMPARE(device->OpenNetLink(Loopback, sim.port(1)), linked);
    // The simulator records an auth action only when it asks for a key, so the "no key asked" row
    // takes none.
    if (terminalKey != 0) QVERIFY(sim.takeAction(1, linked ? "auth-ok" : "auth-failed"));
    int value = -1;
    QCOMPARE(device->ReadStatusValue(1, ZkDevice::StatusNetworkLink, value), linked);
    QCOMPARE(value, linked ? 1 : 0);
    QCOMPARE(device->TriggerDoor(1, 10), linked);
}

void TestZkBinding::eventsInEveryLayout_data() {
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("enroll");
    QTest::addColumn<QString>("libraryVersion");
    QTest::addColumn<int>("oldEnroll"); // EnrollNumber of OnAttTransaction

    for (int layout : zk::AttLogLayouts) {
        QTest::addRow("%d bytes", layout) << layout << "1234"
                                          << "6.0.3.3" << 0;
        QTest::addRow("%d bytes, library 5.x", layout) << layout << "65535"
                                                       << "5.9.9.9" << 65535;
    }
    // 4000000000 is above the int range; under 6.x it must arrive as the unchanged text.
    QTest::newRow("12 bytes, large number") << 12 << "4000000000"
                                            << "6.0.3.3" << 0;
    QTest::newRow("text id") << 36 << "A77"
                             << "6.0.3.3" << 0;
    QTest::newRow("text id, library 5.x") << 36 << "A77"
                                          << "5.0.0.0" << -1;
}

void TestZkBinding::eventsInEveryLayout() {
    QFETCH(int, layout);
    QFETCH(QString, enroll);
    QFETCH(QString, libraryVersion);
    QFETCH(int, oldEnroll);
    ZkTerminalSimThread sim;
    QCOMPARE(sim.command(QStringLiteral("layout 1 %1").arg(layout)), "ok");
    // The library version in the options decides below which of the two signals is expected.
    auto device = linked(sim, ZkDeviceOptions{0, libraryVersion});
    QVERIFY(device);
    QSignalSpy ex(device.get(), &ZkDevice::OnAttTransactionEx);
    QSignalSpy plain(device.get(), &ZkDevice::OnAttTransaction);
    QThread* raisedOn = nullptr;
    // Records the thread each handler ran on; compared with the test thread after the signal
    // arrives.
    connect(device.get(), &ZkDevice::OnAttTransactionEx, this, [&] { raisedOn = QThread::currentThread(); });
    connect(device.get(), &ZkDevice::OnAttTransaction, this, [&] { raisedOn = QThread::currentThread(); });

    // "sent=1" means the simulator delivered the event to one registered session.
    QCOMPARE(sim.command(QStringLiteral("swipe 1 %1 4 1").arg(enroll)), "ok sent=1");
    const auto swipe = sim.takeAction(1, "swipe");
    QVERIFY(swipe);
    QCOMPARE(swipe->field("layout"), QString::number(layout));
    const QDateTime t = QDateTime::fromString(swipe->field("time"), Qt::ISODate);
    // Signal arguments 1 to 9: the values 0, 1 and 4 (the 4 being the swipe command's third
    // argument), then the date and time fields of the time the simulator recorded for the swipe.
    QVariantList expected{0,
                          1,
                          4,
                          t.date().year(),
                          t.date().month(),
                          t.date().day(),
                          t.time().hour(),
                          t.time().minute(),
                          t.time().second()};

    const bool extended = libraryVersion.startsWith("6");
    QSignalSpy& raised = extended ? ex : plain;
    QVERIFY(raised.wait(3000));
    QCOMPARE(raisedOn, QThread::currentThread());
    // The signal not chosen must never fire, so one swipe raises exactly one signal.
    QCOMPARE((extended ? plain : ex).size(), 0);
    QCOMPARE(raised.size(), 1);
    const QVariantList args = raised.first();
    if (extended) {
        QCOMPARE(args.size(), 11);
        QCOMPARE(args[0].toString(), enroll);
        QCOMPARE(args.mid(1, 9), expected);
        // 11 arguments: the text enroll number, the nine values above, and the work code, here 0.
        QCOMPARE(args[10].toInt(), 0); // work code
    } else {
        QCOMPARE(args.size(), 10);
        QCOMPARE(args[0].toInt(), oldEnroll);
        QCOMPARE(args.mid(1, 9), expected);
    }
}

void TestZkBinding::linkLossIsNoticedAndRelinked() {
    ZkTerminalSimThread sim;
    auto device = linked(sim);
    QVERIFY(device);
    // The terminal closes the link from its side; QTRY_VERIFY below polls until the device
    // notices.
    QCOMPARE(sim.command("drop 1"), "ok dropped=1");
    int value = -1;
    QTRY_VERIFY(!device->ReadStatusValue(1, ZkDevice::StatusNetworkLink, value));
    QCOMPARE(value, 0);

    // Reopening gives a new session, which must register for events again.
    QVERIFY(device->OpenNetLink(Loopback, sim.port(1)));
    QSignalSpy ex(device.get(), &ZkDevice::OnAttTransactionEx);
    // sent=0: the reopened session has not registered yet, so swipe 5 is never delivered and the
    // spy later sees only "6".
    QCOMPARE(sim.command("swipe 1 5"), "ok sent=0");
    QVERIFY(device->ListenEvents(0, 32767));
    QCOMPARE(sim.command("swipe 1 6"), "ok sent=1");
    QVERIFY(ex.wait(3000));
    QCOMPARE(ex.first().first().toString(), "6");
}

// Four ways a terminal can be dead: linked then mute, a listener that accepts but never answers,
// refusal by the simulator, and a port nobody listens on.
void TestZkBinding::deadTerminalDoesNotHang_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("hung after linking") << "mute";
    QTest::newRow("accepts but never answers") << "silent-server";
    QTest::newRow("refuses connections") << "refuse";
    QTest::newRow("nothing listening") << "closed-port";
}

void TestZkBinding::deadTerminalDoesNotHang() {
    QFETCH(QString, how);
    ZkTerminalSimThread sim;
    auto device = makeDevice();
    QTcpServer silent; // never accepts: the kernel completes the handshake, nobody answers
    // Terminal 1's port is the default; the silent-server and closed-port rows replace it.
    quint16 port = sim.port(1);
    if (how == "mute") {
        // Links first, then mutes the terminal, so the calls below meet an open link that never
        // answers.
        QVERIFY(device->OpenNetLink(Loopback, port));
        QCOMPARE(sim.command("mute 1"), "ok");
    } else if (how == "silent-server") {
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        port = silent.serverPort();
    } else if (how == "refuse") {
        QCOMPARE(sim.command("refuse 1"), "ok");
    } else {
        // Listening picks a free port, and closing right away leaves that port with nobody
        // listening.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        port = silent.serverPort();
        silent.close();
    }

    // Every operation fails, and none takes longer than the binding's time limits.
    int value = -1;
    // In the mute row call 0 returns true without reopening, since the link is already open; the
    // check after the loop exempts only that case from having to fail.
    QList<std::function<bool()>> calls{
        [&] { return how == "mute" || device->OpenNetLink(Loopback, port); },
        [&] { return device->ReadStatusValue(1, ZkDevice::StatusNetworkLink, value); },
        [&] { return device->TriggerDoor(1, 30); },
        [&] { return device->PlayTone(0); },
        [&] { return device->WriteScreenLine(0, 0, "x"); },
        [&] { return device->BlankScreen(); },
        [&] { return device->RestoreScreen(1); },
        [&] { return device->ListenEvents(0, 32767); },
        [&] { return device->ShutDownDevice(1); },
    };
    for (qsizetype i = 0; i < calls.size(); ++i) {
        QElapsedTimer clock;
        clock.start();
        const bool ok = calls[i]();
        // Each call is timed on its own, so the bound holds per call, not for the whole list.
        QVERIFY2(clock.elapsed() < HangBoundMs,
                 qPrintable(QStringLiteral("call %1 took %2 ms").arg(i).arg(clock.elapsed())));
        if (i > 0 || how != "mute") QVERIFY2(!ok, qPrintable(QStringLiteral("call %1 succeeded").arg(i)));
    }
    QCOMPARE(value, 0);
    QVERIFY(!device->ScreenUnavailable(1)); // no answer is not a refusal
}

// Four worker threads trigger doors and play tones, one thread reads status, and the test thread
// writes the screen and injects swipes, all on the same device at once.
void TestZkBinding::concurrentCalls() {
    ZkTerminalSimThread sim;
    auto device = linked(sim);
    QVERIFY(device);
    QSignalSpy ex(device.get(), &ZkDevice::OnAttTransactionEx);

    // Answer threads, a channel thread and the main thread all use the one device at once.
    constexpr int Threads = 4;
    constexpr int Calls = 25;
    std::atomic<int> failures{0};
    QList<QThread*> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.append(QThread::create([&, t] {
            for (int i = 0; i < Calls; ++i) {
                // Door units 1000*(t+1)+i are distinct per call, e.g. t=2, i=7 gives 3007, so each
                // door action names the call that sent it.
                if (!device->TriggerDoor(1, 1000 * (t + 1) + i) || !device->PlayTone(t)) ++failures;
            }
        }));
    }
    threads.append(QThread::create([&] {
        for (int i = 0; i < Calls; ++i) {
            int value = 0;
            // The link must stay up and read as 1 throughout the concurrent traffic.
            if (!device->ReadStatusValue(1, ZkDevice::StatusNetworkLink, value) || value != 1) ++failures;
        }
    }));
    for (QThread* thread : threads)
        thread->start();
    for (int i = 0; i < 5; ++i) {
        QVERIFY(device->WriteScreenLine(i % 4, 0, QStringLiteral("line %1").arg(i)));
        // Swipes are injected while the workers run, so events arrive interleaved with replies.
        QCOMPARE(sim.command(QStringLiteral("swipe 1 %1").arg(100 + i)), "ok sent=1");
    }
    for (QThread* thread : threads) {
        QVERIFY(thread->wait(60000));
        delete thread;
    }
    QCOMPARE(failures.load(), 0);

    // A set with exactly 100 members that contains every expected value proves each door call
    // arrived once.
    QSet<QString> doors;
    for (const ZkSimAction& a : sim.actions()) {
        if (a.kind == "door-open") doors.insert(a.field("units"));
    }
    QCOMPARE(doors.size(), Threads * Calls);
    for (int t = 0; t < Threads; ++t) {
        for (int i = 0; i < Calls; ++i)
            QVERIFY(doors.contains(QString::number(1000 * (t + 1) + i)));
    }
    // The five events must be raised in the order 100 to 104 that they were swiped.
    QTRY_COMPARE(ex.size(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(ex[i].first().toString(), QString::number(100 + i));
}

// Three threads call PlayTone back to back on a terminal slowed by the "slow 1 300" command, while
// the test thread probes the link status four times.
void TestZkBinding::callersTakeTurnsOnASlowTerminal() {
    ZkTerminalSimThread sim;
    auto device = linked(sim);
    QVERIFY(device);
    QCOMPARE(sim.command(QStringLiteral("slow 1 300")), "ok");
    // Threads send command after command to a slow terminal; a call waits for those ahead of it, never
    // for a thread that takes its turn again and again: the channel's link check gets through.
    std::atomic<bool> stop{false};
    std::vector<std::unique_ptr<QThread>> workers;
    for (int i = 0; i < 3; ++i) {
        // Each worker keeps calling until stop is set, so the device is never idle while the
        // probes run.
        workers.emplace_back(QThread::create([&] {
            while (!stop)
                device->PlayTone(0);
        }));
        workers.back()->start();
    }
    QList<bool> probes;
    for (int i = 0; i < 4; ++i) {
        QThread::msleep(50);
        int value = 0;
        // A probe counts only if the read succeeds and reports 1; a probe that never got its turn
        // would fail.
        probes << (device->ReadStatusValue(1, ZkDevice::StatusNetworkLink, value) && value == 1);
    }
    // Workers finish their current call and exit, so the waits below return.
    stop = true;
    for (auto& w : workers)
        QVERIFY(w->wait(10000));
    QCOMPARE(probes, (QList<bool>{true, true, true, true}));
}

void TestZkBinding::malformedInputRaisesNothing_data() {
    QTest::addColumn<QByteArray>("input");

    // Appends the length low byte first: 3 becomes 03 00 00 00.
    auto frameWithLength = [](quint32 length, const QByteArray& rest) {
        QByteArray b = QByteArray::fromHex("5050827D");
        for (int i = 0; i < 4; ++i)
            b.append(char((length >> (8 * i)) & 0xFF));
        return b + rest;
    };
    const QByteArray goodEvent = zk::encodeTcp(
        zk::attLogEvent(*zk::encodeAttLog(zk::AttLog{"777", 1, 0, 2024, 5, 17, 8, 30, 15, 0}, 36)));
    QByteArray badChecksum = goodEvent;
    // Flips the lowest bit of byte 10 so the row named "wrong checksum" differs from a good event
    // in one bit.
    badChecksum[10] = char(badChecksum[10] ^ 0x01);
    QByteArray random(4096, '\0');
    // A fixed seed gives the same random bytes on every run, so a failure repeats.
    QRandomGenerator generator(4370);
    for (char& c : random)
        c = char(generator.bounded(256));

    QTest::newRow("random bytes") << random;
    QTest::newRow("truncated packet") << goodEvent.left(30);
    // Claims a length of 0x7FFFFFFF while keeping the good event's bytes after offset 8.
    QTest::newRow("oversized length") << frameWithLength(0x7FFFFFFF, goodEvent.mid(8));
    QTest::newRow("length below the header") << frameWithLength(3, QByteArray(3, '\1'));
    QTest::newRow("wrong checksum") << badChecksum;
    // Keeps bytes 8 and 9 of the good event, zeroes bytes 10 and 11, keeps the rest, and sets the
    // length to the event size minus 8.
    QTest::newRow("checksum 0") << frameWithLength(
        quint32(goodEvent.size() - 8), goodEvent.mid(8, 2) + QByteArray(2, '\0') + goodEvent.mid(12));
    QTest::newRow("unknown layout") << zk::encodeTcp(zk::attLogEvent(QByteArray(20, '\1')));
    QTest::newRow("other event code")
        << zk::encodeTcp(zk::Packet{zk::CMD_REG_EVENT, quint16(zk::EF_VERIFY), 0, QByteArray(36, '\1')});
    // A reply to no pending request.
    QTest::newRow("stray reply") << zk::encodeTcp(zk::Packet{zk::CMD_ACK_OK, 1, 777, {}});
}

void TestZkBinding::malformedInputRaisesNothing() {
    QFETCH(QByteArray, input);
    ZkTerminalSimThread sim;
    auto device = linked(sim);
    QVERIFY(device);
    QSignalSpy ex(device.get(), &ZkDevice::OnAttTransactionEx);
    QSignalSpy plain(device.get(), &ZkDevice::OnAttTransaction);

    int sent = 0;
    // Runs on terminal 1 and records how many sessions the raw bytes were pushed to; exactly 1 is
    // required.
    sim.onTerminal(1, [&](ZkSimTerminal& t) { sent = t.pushRaw(input); });
    QCOMPARE(sent, 1);
    // Nothing may be raised within 500 ms from any of the malformed inputs.
    QVERIFY(!ex.wait(500));
    QCOMPARE(plain.size(), 0);

    // The stream recovers: the next good event arrives, and so does the next answer.
    QCOMPARE(sim.command("swipe 1 4321"), "ok sent=1");
    QVERIFY(ex.wait(3000));
    QCOMPARE(ex.size(), 1);
    QCOMPARE(ex.first().first().toString(), "4321");
    int value = 0;
    QVERIFY(device->ReadStatusValue(1, ZkDevice::StatusNetworkLink, value));
}

void TestZkBinding::eventQueueKeepsTheNewest() {
    ZkTerminalSimThread sim;
    ZkDeviceOptions options;
    // The device keeps at most four undelivered events.
    options.eventQueueLimit = 4;
    auto device = linked(sim, options);
    QVERIFY(device);
    QSignalSpy ex(device.get(), &ZkDevice::OnAttTransactionEx);
    // The owner's thread is busy (no event loop) while the terminal sends 20 events.
    sim.onTerminal(1, [](ZkSimTerminal& t) {
        for (int i = 1; i <= 20; ++i)
            t.swipe(QString::number(i), 4, 0);
    });
    QDeadlineTimer busy(5000);
    // Waits until 16 events are dropped: 20 sent minus the limit of 4.
    while (device->droppedEvents() < 16 && !busy.hasExpired())
        QThread::msleep(10);
    QCOMPARE(device->droppedEvents(), quint64(16));
    // Back: the newest four are raised, oldest first, each with the time it arrived.
    QTRY_COMPARE(ex.size(), 4);
    QStringList numbers;
    for (const QList<QVariant>& e : std::as_const(ex))
        numbers << e.first().toString();
    QCOMPARE(numbers, (QStringList{"17", "18", "19", "20"}));
    // The arrival time of the last event must not lie in the future.
    QVERIFY(device->eventArrival().deadline() <= QDeadlineTimer::current().deadline());
}

namespace {
// Guards g_log, since the handler may be called from the device's threads while the test thread
// reads it.
QMutex g_logMutex;
QStringList g_log;
// Keeps only warnings of the zk logging category; everything else is discarded.
void keepZkWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtWarningMsg || qstrcmp(context.category, "veltrana.zk") != 0) return;
    QMutexLocker lock(&g_logMutex);
    g_log << text;
}
} // namespace

void TestZkBinding::badInputLoggingIsBounded() {
    ZkTerminalSimThread sim;
    auto device = linked(sim);
    QVERIFY(device);
    // A terminal sending garbage: thousands of bad frames, each one a warning if nothing held it back.
    QByteArray flood;
    // 2000 bad frames, each an 8-byte header and 200 filler bytes, all pushed in one call.
    for (int i = 0; i < 2000; ++i)
        flood += QByteArray::fromHex("5050827DFFFFFFFF") + QByteArray(200, '\xAB');
    {
        QMutexLocker lock(&g_logMutex);
        g_log.clear();
    }
    // Installed after clearing g_log so only lines from this flood are counted.
    const QtMessageHandler previous = qInstallMessageHandler(keepZkWarnings);
    sim.onTerminal(1, [&](ZkSimTerminal& t) { t.pushRaw(flood); });
    QTest::qWait(500);
    // The link still works, and says what was held back when it goes.
    int value = 0;
    const bool alive = device->ReadStatusValue(1, ZkDevice::StatusNetworkLink, value);
    // Dropping the link makes the device write the final line with the suppressed count checked
    // below.
    sim.command("drop 1");
    QTest::qWait(300);
    // The previous handler is back in place before any assertion, so a failing check cannot leave
    // the capture installed.
    qInstallMessageHandler(previous);

    QVERIFY(alive);
    QMutexLocker lock(&g_logMutex);
    // At most six warnings for 2000 bad frames, and none may be empty of content or exceed 400
    // characters.
    QVERIFY2(g_log.size() <= 6, qPrintable(g_log.join(QLatin1Char('\n'))));
    QVERIFY(!g_log.isEmpty());
    for (const QString& line : std::as_const(g_log))
        QVERIFY2(line.size() < 400, qPrintable(line)); // hex dumps bounded
    QVERIFY2(g_log.last().contains(QLatin1String("suppressed")), qPrintable(g_log.last()));
    bool ok = false;
    // Reads the fourth space-separated word of the last line as the suppressed count, e.g. "a b c
    // 1500 ..." gives 1500, which must exceed 100.
    const qint64 held = g_log.last().section(QLatin1Char(' '), 3, 3).toLongLong(&ok);
    QVERIFY2(ok && held > 100, qPrintable(g_log.last()));
}

void TestZkBinding::shutDownPowersOff() {
    ZkTerminalSimThread sim;
    auto device = linked(sim);
    QVERIFY(device);
    // Powering off also ends the session, reported with reason "exit".
    QVERIFY(device->ShutDownDevice(1));
    QVERIFY(sim.takeAction(1, "power-off"));
    QCOMPARE(sim.takeAction(1, "disconnected")->field("reason"), "exit");
    int value = -1;
    QVERIFY(!device->ReadStatusValue(1, ZkDevice::StatusNetworkLink, value));
    // Linking fails while the terminal is off; "accept 1" switches it on again.
    QVERIFY(!device->OpenNetLink(Loopback, sim.port(1))); // switched off
    QCOMPARE(sim.command("accept 1"), "ok");
    QVERIFY(sim.takeAction(1, "power-on"));
    QVERIFY(device->OpenNetLink(Loopback, sim.port(1)));
}

void TestZkBinding::refusedScreenWrite() {
    ZkTerminalSimThread sim;
    auto device = linked(sim);
    QVERIFY(device);
    // Only the screen refuses; the link and other operations keep working.
    QCOMPARE(sim.command("screen 1 off"), "ok");
    QVERIFY(!device->ScreenUnavailable(1));
    QVERIFY(!device->WriteScreenLine(0, 0, "text"));
    // ScreenUnavailable turns true only after a write is actually refused.
    QVERIFY(device->ScreenUnavailable(1));
    QVERIFY(device->TriggerDoor(1, 30)); // the link itself is fine
    // A new link starts without the refusal.
    QVERIFY(device->OpenNetLink(Loopback, sim.port(1)));
    // A new link clears the refusal, and the next screen call sets it again.
    QVERIFY(!device->ScreenUnavailable(1));
    QVERIFY(!device->BlankScreen());
    QVERIFY(device->ScreenUnavailable(1));
}

void TestZkBinding::serialLinksAreNotSupported() {
    auto device = makeDevice();
    // The expected warning must appear exactly once for the first serial attempt.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("serial ZK links are not supported"));
    QVERIFY(!device->OpenSerialLink(1, 1, 9600));
    // From here on any further matching warning fails the test, proving the second attempt stays
    // silent.
    QTest::failOnWarning(QRegularExpression("serial ZK links"));
    QVERIFY(!device->OpenSerialLink(2, 1, 9600)); // said once only
    int value = -1;
    // A serial status read fails and resets the output to 0.
    QVERIFY(!device->ReadStatusValue(1, ZkDevice::StatusSerialLink, value));
    QCOMPARE(value, 0);
}

void TestZkBinding::downLogThrottles() {
    // A link tried every 10 s for three hours, then back: the first failure, one line per hour with the
    // count, and the return with the outage's count; a second outage starts over.
    qint64 now = 0;
    // The clock lambda returns now, so the test controls time without sleeping.
    DownLog log(DownLog::DefaultIntervalMs, [&] { return now; });
    QStringList lines;
    // 1080 failures 10 s apart: lines at attempt 1 (0 s), 361 (3600 s) and 721 (7200 s); the next
    // hourly line would be at attempt 1081, past the loop.
    for (int attempt = 1; attempt <= 3 * 360; ++attempt, now += 10000) {
        const DownLog::Entry e = log.failed();
        if (e.log) lines << QStringLiteral("down %1 after %2 s").arg(e.failures).arg(e.downMs / 1000);
    }
    // Success after an outage logs once, carrying the outage's 1080 failures.
    DownLog::Entry back = log.succeeded();
    QVERIFY(back.log);
    lines << QStringLiteral("back after %1").arg(back.failures);
    QVERIFY(!log.succeeded().log); // staying up says nothing
    now += 10000;
    // A new outage logs its very first failure again.
    QVERIFY(log.failed().log);
    QCOMPARE(lines, (QStringList{"down 1 after 0 s", "down 361 after 3600 s", "down 721 after 7200 s",
                                 "back after 1080"}));
}

namespace {
QStringList g_zkInfo;
QMutex g_zkInfoMutex;
// Keeps messages of every type from the zk category, unlike keepZkWarnings, because the lines
// checked here are not warnings.
void keepZkInfo(QtMsgType, const QMessageLogContext& context, const QString& text) {
    if (QLatin1String(context.category) != QLatin1String("veltrana.zk")) return;
    QMutexLocker lock(&g_zkInfoMutex);
    g_zkInfo << text;
}
} // namespace

// Five refused links and one success must log exactly two lines: the first failure and the
// recovery with its count of 5.
void TestZkBinding::deadTerminalIsLoggedOnce() {
    ZkTerminalSimThread sim;
    QCOMPARE(sim.command("refuse 1"), "ok");
    auto device = makeDevice();
    const QtMessageHandler previous = qInstallMessageHandler(keepZkInfo);
    for (int i = 0; i < 5; ++i)
        QVERIFY(!device->OpenNetLink(Loopback, sim.port(1)));
    QCOMPARE(sim.command("accept 1"), "ok");
    QVERIFY(device->OpenNetLink(Loopback, sim.port(1)));
    qInstallMessageHandler(previous);
    QMutexLocker lock(&g_zkInfoMutex);
    QCOMPARE(g_zkInfo.size(), 2);
    QVERIFY2(g_zkInfo[0].contains(QLatin1String("could not be linked:")) &&
                 g_zkInfo[0].contains(QLatin1String("logged once an hour")),
             qPrintable(g_zkInfo[0]));
    QVERIFY2(g_zkInfo[1].contains(QLatin1String("linked again after 5 failed attempts")),
             qPrintable(g_zkInfo[1]));
}

// Provides main with a QCoreApplication, so the tests run without a GUI.
QTEST_GUILESS_MAIN(TestZkBinding)
#include "tst_zk_binding.moc"
