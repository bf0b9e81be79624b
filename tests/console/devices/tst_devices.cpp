/*
 * Tests the console's device code at three levels. The EGS and MW protocol classes are driven
 * directly through recording hooks, with made-up reads and millisecond timestamps. The daily
 * restart and the link tick counter are ticked in isolation. End-to-end cases use emulator
 * processes or a terminal simulation thread as the hardware, with a test database and home
 * directory as the site. Those cases write settings with TestHome before ConsoleSide is built,
 * connect its data module, start a device family, and then check both what the emulator printed
 * and which rows the database gained. The last group checks the device windows' control names,
 * grid texts and editing dialogs, using scripted dialog answers.
 */
#include "BusSimProcess.h"
#include "TcpProxy.h"
#include "TestSupport.h"
#include "ZkTerminalSimThread.h"
#include "console/data/Datalar.h"
#include "console/devices/DailyRestart.h"
#include "console/devices/EgsFamily.h"
#include "console/devices/EgsProtocol.h"
#include "console/devices/MwFamily.h"
#include "console/devices/MwProtocol.h"
#include "console/devices/ZkFamily.h"
#include "core/decision/GecisKontrol.h"
#include "platform/db/AuditTrail.h"
#include "platform/db/DeviceLocks.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Dialogs.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

namespace {
// QByteArray::fromHex skips characters that are not hex digits, so the spaces inside some literals
// below only group bytes for the reader.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// Keeps what the serial lines log (warnings and notes) while it lives.
class SerialLog {
public:
    // Clears what an earlier instance kept and installs keep. The previous handler is remembered
    // so messages still reach it and it can be put back.
    SerialLog() {
        lines().clear();
        previous() = qInstallMessageHandler(keep);
    }
    // Puts back the handler that was active at construction. Because the storage is static, one
    // SerialLog should live at a time.
    ~SerialLog() { qInstallMessageHandler(previous()); }
    int count(const QString& text) const {
        return int(std::count_if(lines().cbegin(), lines().cend(),
                                 [&](const QString& l) { return l.contains(text); }));
    }

private:
    // Function-local statics give keep, a plain function pointer with no object, a place to store
    // what it keeps.
    static QStringList& lines() {
        static QStringList l;
        return l;
    }
    static QtMessageHandler& previous() {
        static QtMessageHandler h = nullptr;
        return h;
    }
    static void keep(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        // Only warnings and info messages of the serial category are kept. Every message, kept or
        // not, still goes on to the previous handler.
        if ((type == QtWarningMsg || type == QtInfoMsg) && qstrcmp(context.category, "veltrana.serial") == 0)
            lines() << text;
        if (previous()) previous()(type, context, text);
    }
};

// Bytes read from a serial line at a time (ms).
struct TimedRead {
    // at is the read's time in milliseconds. It is passed to the frame reader as its clock, so
    // quiet gaps come from these numbers and not from real time.
    qint64 at = 0;
    QByteArray bytes;
};

// What a protocol class did, in order, as one line per action.
struct Recorder {
    // log holds one text per hook call, in call order. written holds every raw block the protocol
    // class wrote to the line.
    QStringList log;
    QByteArrayList written;
};

// The hook lambdas capture r, rows and reopenOk by reference. The caller's objects must therefore
// outlive the returned hooks, and later changes to them are seen by the bus. rows plays the device
// table: readerFound appends to it, storeAddress sets an entry's address to its own number, and
// cihaznoOf maps an address back to a number, giving 0 when no entry has it.
egs::BusHooks egsHooks(Recorder& r, QList<egs::BusHooks::Row>& rows, bool& reopenOk) {
    egs::BusHooks h;
    h.reopen = [&](QString* reason) {
        r.log << QStringLiteral("reopen");
        // The reason is filled only on failure. egsPortErrorAtStart expects it to come back
        // through portError as "port error no port".
        if (!reopenOk) *reason = QStringLiteral("no port");
        return reopenOk;
    };
    h.write = [&](const QByteArray& f) {
        r.written << f;
        r.log << QStringLiteral("write ") + egs::spaced(f);
    };
    h.rows = [&] { return rows; };
    h.storeAddress = [&](int cihazno) {
        for (auto& row : rows)
            if (row.cihazno == cihazno) row.cihazadres = cihazno;
        r.log << QStringLiteral("store %1").arg(cihazno);
    };
    h.readerFound = [&](int n, int address) {
        rows.append({n, address});
        r.log << QStringLiteral("found %1 at %2").arg(n).arg(address);
    };
    h.scanEnded = [&](int n) { r.log << QStringLiteral("scan ended %1").arg(n); };
    h.cihaznoOf = [&](int address) {
        for (const auto& row : rows)
            if (row.cihazadres == address) return row.cihazno;
        return 0;
    };
    h.card = [&](const QString& text, int cihazno) {
        r.log << QStringLiteral("card %1 %2").arg(text).arg(cihazno);
    };
    h.portError = [&](const QString& reason) { r.log << QStringLiteral("port error ") + reason; };
    h.stepError = [&](const QString& reason) { r.log << QStringLiteral("step error ") + reason; };
    h.stopTimer = [&] { r.log << QStringLiteral("stop"); };
    return h;
}

// The write hook reports success for every block. The stop hooks record nothing, so the log shows
// only timer starts, reopens and cards.
mw::PollerHooks mwHooks(Recorder& r) {
    mw::PollerHooks h;
    h.write = [&](const QByteArray& b) {
        r.written << b;
        return true;
    };
    // Logged as timer1 and timer2 with the wait in ms. The MW tests read these lines to see which
    // wait the poller chose.
    h.startPollTimer = [&](int ms) { r.log << QStringLiteral("timer1 %1").arg(ms); };
    h.stopPollTimer = [&] {};
    h.startAnswerTimer = [&](int ms) { r.log << QStringLiteral("timer2 %1").arg(ms); };
    h.stopAnswerTimer = [&] {};
    h.reopen = [&] { r.log << QStringLiteral("reopen"); };
    h.card = [&](const QString& text, int cihazno) {
        r.log << QStringLiteral("card %1 %2").arg(text).arg(cihazno);
    };
    return h;
}

// Takes a terminal's action while this thread goes on handling events (the passages reach the console
// through its event loop).
std::optional<ZkSimAction> await(ZkTerminalSimThread& sim, int terminal, const QString& kind, int ms = 5000) {
    // Polls by kind in 10 ms slices handed to takeAction, processing events between slices so the
    // console can send its answers. The do loop tries at least once, even with ms 0. nullopt means
    // the deadline passed.
    QElapsedTimer t;
    t.start();
    do {
        if (auto a = sim.takeAction(terminal, kind, 10)) return a;
        QCoreApplication::processEvents();
    } while (t.elapsed() < ms);
    return std::nullopt;
}

// A person whose card opens every door, for the end-to-end cases.
const char* const SiteSql = "insert into gruplar (id, grup_adi) values (1, 'G');"
                            "insert into personel_kartlari (id, kartno, adi, soyadi, grup_kod) values "
                            "(7, '0001234567', 'ÖZGE', 'IŞIK', 1);";
// The console's side of a device test, made once access.ini is written: the settings read from it, the data
// module over them (the test connects it) and the context a device family gets.
struct ConsoleSide {
    ScriptedDialogs dialogs;
    // Members are built in declaration order, so settings are loaded before data takes them.
    // access.ini must already be written through TestHome when a ConsoleSide is made.
    AccessSettings settings = AccessSettings::loadDefault();
    TDatalar data{settings};
    DeviceFamilyContext context;
    // context points into this object, so a ConsoleSide has to outlive every family built on it
    // and stay where it was constructed.
    ConsoleSide() {
        context.settings = &settings;
        context.dataModule = &data;
    }
    // The three families' device windows on this console's data.
    std::vector<std::unique_ptr<DeviceWindow>> deviceWindows() {
        // Each call makes new windows over the same data and settings. The caller owns them, and
        // they are destroyed with the vector.
        std::vector<std::unique_ptr<DeviceWindow>> windows;
        windows.push_back(std::make_unique<TKapiAyarForm>(data, settings));
        windows.push_back(std::make_unique<Tegs_kapiayarform>(data, settings));
        windows.push_back(std::make_unique<Tmw_kapiayarform>(data, settings, nullptr));
        return windows;
    }
};
} // namespace

// Registering the list type lets QTest::addColumn and QFETCH carry it as test data.
Q_DECLARE_METATYPE(QList<TimedRead>)

class TstDevices : public QObject {
    Q_OBJECT

private slots:
    // EGS ------------------------------------------------------------------------------------------------

    void egsFrames_data() {
        // Each row compares a frame builder's output with expected bytes. The answer rows show
        // that any permission other than 1 gives the same bytes as permission 2.
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("scan open") << egs::scanOpenFrame() << hex("0132AA01FFFFFF09");
        QTest::newRow("scan") << egs::scanFrame() << hex("0107FF01FFFFFF09");
        QTest::newRow("assign 5 -> 1") << egs::assignFrame(5, 1) << hex("0519840119191909");
        QTest::newRow("start 3") << egs::startFrame(3) << hex("01000301 01FFFF09");
        QTest::newRow("allowed on 3") << egs::answerFrame(3, 1) << hex("0301020101FFFF09");
        QTest::newRow("denied on 3") << egs::answerFrame(3, 2) << hex("0302020101FFFF09");
        QTest::newRow("any other permission is denied") << egs::answerFrame(3, 0) << hex("0302020101FFFF09");
        QTest::newRow("address 255") << egs::answerFrame(255, 1) << hex("FF01020101FFFF09");
        // hextotext is covered here too, because it also yields bytes: the spaces around the text
        // are trimmed before conversion.
        QTest::newRow("hextotext trims") << egs::hextotext(QStringLiteral("  0A FF  ")) << hex("0AFF");
    }
    void egsFrames() {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, expected);
        // Both sides are compared as spaced text, so a failure prints readable hex instead of raw
        // bytes.
        QCOMPARE(egs::spaced(frame), egs::spaced(expected));
    }

    void egsCardText_data() {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("text");
        // The expected texts are ten characters wide with leading zeros. The last row shows the
        // number is handled as signed 32 bits, with the minus sign placed ahead of the zero
        // padding.
        QTest::newRow("example") << hex("01000012D687ABAB") << "0001234567";
        QTest::newRow("zero") << hex("0100000000 00ABAB") << "0000000000";
        QTest::newRow("largest positive") << hex("01007FFFFFFFABAB") << "2147483647";
        QTest::newRow("signed 32 bits") << hex("0100FFFFFFFFABAB") << "-000000001";
    }
    void egsCardText() {
        QFETCH(QByteArray, frame);
        QFETCH(QString, text);
        // The frame has to be recognised as a card frame before its number and text are checked.
        QCOMPARE(egs::kindOf(frame), egs::FrameKind::Card);
        QCOMPARE(egs::cardText(egs::cardNumber(frame)), text);
    }

    // Reads split anywhere, several frames in one read, garbage before and between frames, a line gone
    // quiet in the middle. Each read comes at its time (ms); the line is quiet after the last one.
    void egsReassembly_data() {
        QTest::addColumn<QList<TimedRead>>("reads");
        QTest::addColumn<QByteArrayList>("frames");
        QTest::addColumn<int>("pending"); // bytes held after the last read, before the line is quiet
        QTest::addColumn<int>("dropped"); // runs of bytes dropped undecided
        const QByteArray card = hex("01000012D687ABAB");
        const QByteArray other = hex("0200000001 02ABAB");
        // Card 26027 (0x65AB) at reader 1: its low byte is the first of three AB bytes.
        const QByteArray ab = hex("01000000 65ABABAB");
        const QByteArray zeros(8, 0);
        // Turns a brace list into a QList, which keeps the rows below short.
        auto reads = [](std::initializer_list<TimedRead> l) { return QList<TimedRead>(l); };
        QTest::newRow("one read") << reads({{0, card}}) << QByteArrayList{card} << 8 << 0;
        QTest::newRow("split 3+5") << reads({{0, card.left(3)}, {5, card.mid(3)}}) << QByteArrayList{card}
                                   << 8 << 0;
        QTest::newRow("split over three reads")
            << reads({{0, card.left(3)}, {4, card.mid(3, 3)}, {9, card.mid(6)}}) << QByteArrayList{card} << 8
            << 0;
        QTest::newRow("low byte AB split over three reads")
            << reads({{0, ab.left(5)}, {3, ab.mid(5, 2)}, {6, ab.mid(7)}}) << QByteArrayList{ab} << 8 << 0;
        // Feeds the card one byte per read, byte i at time i ms, so every frame boundary check
        // sees a partial frame.
        QTest::newRow("byte by byte") <<
            [&] {
                QList<TimedRead> l;
                for (int i = 0; i < card.size(); ++i)
                    l << TimedRead{i, QByteArray(1, card.at(i))};
                return l;
            }() << QByteArrayList{card}
                                      << 8 << 0;
        // Seven bytes cannot make a frame. They stay pending until the line goes quiet and are
        // then dropped as one run.
        QTest::newRow("fewer than 8 wait, then go")
            << reads({{0, card.left(7)}}) << QByteArrayList{} << 7 << 1;
        QTest::newRow("two in one read")
            << reads({{0, card + other}}) << QByteArrayList{card, other} << 8 << 0;
        // The two begun bytes of a third frame are held along with a frame's eight, 10 in all. On
        // quiet the two frames come out and the begun bytes become the one dropped run.
        QTest::newRow("two in one read, third begun")
            << reads({{0, card + other + card.left(2)}}) << QByteArrayList{card, other} << 10 << 1;
        QTest::newRow("garbage before")
            << reads({{0, hex("FF13")}, {1, card}}) << QByteArrayList{card} << 8 << 1;
        QTest::newRow("garbage between split")
            << reads({{0, card.left(5)}, {1, hex("777777")}, {2, card}}) << QByteArrayList{card} << 8 << 1;
        // Eight zero bytes following a frame come out as a frame of their own, the end-of-scan
        // marker that egsAddressing relies on.
        QTest::newRow("end of scan") << reads({{0, hex("0507020101 00ABAB") + zeros}})
                                     << QByteArrayList{hex("050702010100ABAB"), zeros} << 8 << 0;
        // However a run of 00 longer than eight is cut, it reads as the same end of scan.
        QTest::newRow("end of scan after a stray 00")
            << reads({{0, QByteArray(1, 0) + zeros}}) << QByteArrayList{zeros} << 9 << 1;
        QTest::newRow("low byte AB alone") << reads({{0, ab}}) << QByteArrayList{ab} << 8 << 0;
        // A frame cut after 7 bytes: a line quiet for longer than a frame ends it; the next frame stands.
        QTest::newRow("cut frame, quiet, good frame")
            << reads({{0, card.left(7)}, {30, card}}) << QByteArrayList{card} << 8 << 1;
        QTest::newRow("cut frame, good frame in the same burst")
            << reads({{0, card.left(7)}, {2, card}}) << QByteArrayList{card} << 8 << 1;
        QTest::newRow("cut AB frame, quiet, AB frame")
            << reads({{0, ab.left(7)}, {30, ab}}) << QByteArrayList{ab} << 8 << 1;
        // Both "AB 01 00 00 00 65 AB AB" and the card read as frames: neither is certain.
        QTest::newRow("cut AB frame, AB frame in the same burst")
            << reads({{0, ab.left(7) + ab}}) << QByteArrayList{} << 9 << 1;
        QTest::newRow("stray AB after a frame: two readings")
            << reads({{0, card + hex("AB")}}) << QByteArrayList{} << 9 << 1;
        // A 20 ms gap still joins the two halves into one frame. The next row's 21 ms gap splits
        // them, so no frame comes out and each half is a separate dropped run.
        QTest::newRow("frame after a quiet line exactly one quiet time long")
            << reads({{0, card.left(4)}, {20, card.mid(4)}}) << QByteArrayList{card} << 8 << 0;
        QTest::newRow("frame split by a quiet line just longer")
            << reads({{0, card.left(4)}, {21, card.mid(4)}}) << QByteArrayList{} << 4 << 2;
        // A stray byte of every value before a frame: in the same burst a card whose low byte is not AB
        // still reads one way only; one whose low byte is AB reads two ways and is dropped; a stray byte a
        // quiet line before the frame is gone by then.
        for (int v = 0; v < 256; ++v) {
            const QByteArray stray(1, char(v));
            QTest::addRow("stray %02X, card, one read", v)
                << reads({{0, stray + card}}) << QByteArrayList{card} << 8 << 1;
            // The stray byte and the AB card 3 ms apart form one burst. Nine bytes are held and,
            // with two readings possible, the whole is dropped as one run.
            QTest::addRow("stray %02X, AB card, one burst", v)
                << reads({{0, stray}, {3, ab}}) << QByteArrayList{} << 9 << 1;
            QTest::addRow("stray %02X, quiet, AB card", v)
                << reads({{0, stray}, {40, ab}}) << QByteArrayList{ab} << 8 << 1;
        }
    }
    void egsReassembly() {
        QFETCH(QList<TimedRead>, reads);
        QFETCH(QByteArrayList, frames);
        QFETCH(int, pending);
        QFETCH(int, dropped);
        // Each feed returns the frames decided by that read, and they are gathered in order with
        // what settle returns later.
        egs::FrameReader reader;
        QByteArrayList got;
        for (const TimedRead& r : reads)
            got << reader.feed(r.bytes, r.at);
        QCOMPARE(reader.pending(), pending);
        // Not yet quiet: nothing more is decided.
        got << reader.settle(reads.last().at + egs::FrameReader::QuietMs);
        QCOMPARE(reader.pending(), pending);
        // One millisecond past the quiet time the reader decides everything it holds. Frames come
        // out, undecided bytes are dropped, and nothing stays pending.
        got << reader.settle(reads.last().at + egs::FrameReader::QuietMs + 1);
        QCOMPARE(got, frames);
        QCOMPARE(reader.pending(), 0);
        QCOMPARE(reader.dropped(), dropped);
    }

    // Garbage without end: the reader holds a few bytes only, and counts what it dropped.
    void egsFlood() {
        egs::FrameReader reader;
        // 100000 bytes of the same value, fed in 1000-byte reads one millisecond apart; no read
        // may yield a frame.
        QByteArray flood(100000, '\x11');
        for (int i = 0; i < flood.size(); i += 1000)
            QVERIFY(reader.feed(flood.mid(i, 1000), i / 1000).isEmpty());
        // After all 100 reads fewer than two frames' worth of bytes are held, so endless garbage
        // does not pile up in memory.
        QVERIFY(reader.pending() < 2 * egs::FrameSize);
        // The good card at time 1000 is held until settle at 1100 finds the line quiet.
        // droppedBytes counts every one of the 100000 garbage bytes, unlike dropped, which counts
        // runs.
        QVERIFY(reader.feed(hex("01000012D687ABAB"), 1000).isEmpty());
        QCOMPARE(reader.settle(1100), QByteArrayList{hex("01000012D687ABAB")});
        QCOMPARE(reader.droppedBytes(), 100000);
    }

    void egsStartSequence() {
        Recorder r;
        // Three devices whose address equals their number, so the start sequence needs no
        // addressing.
        QList<egs::BusHooks::Row> rows{{1, 1}, {2, 2}, {3, 3}};
        bool ok = true;
        egs::Bus bus(egsHooks(r, rows, ok));
        // Traced tick by tick: the first tick shows nothing, the second reopens the port, and the
        // third writes the start frame and stops the timer, which ends the pending start.
        bus.startOperation();
        bus.tick();
        QVERIFY(r.log.isEmpty());
        bus.tick();
        QCOMPARE(r.log, QStringList{"reopen"});
        bus.tick();
        QCOMPARE(r.written.last(), hex("0100030101FFFF09"));
        QVERIFY(r.log.contains("stop"));
        QVERIFY(!bus.startPending());
        // A DSR change now starts the bus again; a second one while pending is ignored.
        QVERIFY(bus.dsrChanged(true));
        QVERIFY(!bus.dsrChanged(true));
        QCOMPARE(bus.step(), egs::Bus::StartSequence);
        QVERIFY(!bus.dsrChanged(false));
    }

    void egsPortErrorAtStart() {
        Recorder r;
        QList<egs::BusHooks::Row> rows;
        bool ok = false;
        egs::Bus bus(egsHooks(r, rows, ok));
        bus.startOperation();
        // The first tick does nothing visible and the second tries the reopen, which fails because
        // ok is false. The hook's reason then arrives through portError as the last log line.
        bus.tick();
        bus.tick();
        QCOMPARE(r.log.last(), QStringLiteral("port error no port"));
    }

    // From the scan to the start frame: reader 05 becomes device 1, reader 09 device 2.
    void egsAddressing() {
        Recorder r;
        QList<egs::BusHooks::Row> rows;
        bool ok = true;
        egs::Bus bus(egsHooks(r, rows, ok));
        // beginAddressing and four ticks write the scan-open frame and then the scan frame. mode
        // stays 0 until the scan ends and becomes 1 afterwards.
        bus.beginAddressing();
        for (int i = 0; i < 4; ++i)
            bus.tick();
        QCOMPARE(r.written, (QByteArrayList{hex("0132AA01FFFFFF09"), hex("0107FF01FFFFFF09")}));
        QCOMPARE(bus.mode(), 0);
        // The second reader's frame is split across reads 3 ms apart and followed by eight zeros.
        // settle at 30 decides them all, reporting two readers found and the scan ended with 2.
        bus.receive(hex("050702010100ABAB") + hex("0907020101"), 0);
        bus.receive(hex("00ABAB") + QByteArray(8, 0), 3);
        bus.settle(30);
        QVERIFY(r.log.contains("found 1 at 5"));
        QVERIFY(r.log.contains("found 2 at 9"));
        QVERIFY(r.log.contains("scan ended 2"));
        // Once the scan ends the step is 1003. The eight ticks below walk steps 1004 to 1011 as
        // the comment lists, giving a reopen before each of the first three writes.
        QCOMPARE(bus.step(), 1003);
        QCOMPARE(bus.mode(), 1);
        r.written.clear();
        r.log.clear();
        // 1004 rows, 1005 reopen, 1006 assign, 1007 reopen, 1008 assign, 1009 reopen, 1010 last again,
        // 1011 start frame.
        for (int i = 0; i < 8; ++i)
            bus.tick();
        // Four blocks come from eight ticks: three assign frames and then the start frame. The
        // rows now hold addresses 1 and 2 through storeAddress.
        QCOMPARE(r.written, (QByteArrayList{hex("0519840119191909"), hex("0919840219191909"),
                                            hex("0219840219191909"), hex("0100020101FFFF09")}));
        QCOMPARE(r.log.count("reopen"), 3);
        QCOMPARE(rows[0].cihazadres, 1);
        QCOMPARE(rows[1].cihazadres, 2);
        QVERIFY(!bus.startPending());
        // In operation a card frame of address 1 is device 1's card.
        bus.receive(hex("01000012D687ABAB"), 100);
        bus.settle(130);
        QCOMPARE(r.log.last(), QStringLiteral("card 0001234567 1"));
    }

    void egsScanFindsNone() {
        Recorder r;
        QList<egs::BusHooks::Row> rows;
        bool ok = true;
        egs::Bus bus(egsHooks(r, rows, ok));
        bus.beginAddressing();
        for (int i = 0; i < 4; ++i)
            bus.tick();
        // Only the eight zeros arrive, so the scan ends with no reader found. The next four ticks
        // write nothing but the start frame.
        bus.receive(QByteArray(8, 0), 0);
        bus.settle(30);
        r.written.clear();
        for (int i = 0; i < 4; ++i)
            bus.tick();
        QCOMPARE(r.written, QByteArrayList{hex("0100000101FFFF09")});
    }

    // Garbage in operation never reaches the engine, nor does a frame of an address no device has (or of
    // device 0); each is dropped and counted. The next card does.
    void egsGarbageInOperation() {
        Recorder r;
        // The row {0, 9} maps address 9 to device number 0, so a frame from address 9 belongs to
        // no real device.
        QList<egs::BusHooks::Row> rows{{1, 1}, {0, 9}};
        bool ok = true;
        egs::Bus bus(egsHooks(r, rows, ok));
        bus.startOperation();
        // The nine garbage bytes and the eight zeros 1 ms later settle as one dropped run. In
        // operation the zeros do not reach any hook.
        bus.receive(hex("12345678 9ABCDEF0 11"), 0);
        bus.receive(QByteArray(8, 0), 1);
        bus.settle(100);
        QCOMPARE(bus.dropped(), 1);
        // Both card frames here are dropped and counted without reaching the card hook, raising
        // dropped from 1 to 3 while the log stays empty.
        bus.receive(hex("07000012D687ABAB"), 200);
        bus.settle(300);
        bus.receive(hex("09000012D687ABAB"), 400);
        bus.settle(500);
        QVERIFY(r.log.isEmpty());
        QCOMPARE(bus.dropped(), 3);
        bus.receive(hex("01000012D687ABAB"), 600);
        QVERIFY(r.log.isEmpty()); // held until the line is quiet
        bus.settle(700);
        QCOMPARE(r.log, QStringList{"card 0001234567 1"});
    }

    // MW -------------------------------------------------------------------------------------------------

    void mwFrames() {
        // The expected frames show deviceText padding 7 to three digits and leaving 1000 at four.
        // answerFrame ends the card field with Y for permission 1 and N for 2.
        QCOMPARE(mw::pollFrame(mw::deviceText(7)), QByteArray("%CA007**\r"));
        QCOMPARE(mw::answerFrame(mw::deviceText(7), "0012d687", 1), QByteArray("%AP0070012d687Y**\r"));
        QCOMPARE(mw::answerFrame(mw::deviceText(123), "0012d687", 2), QByteArray("%AP1230012d687N**\r"));
        QCOMPARE(mw::deviceText(1000), QStringLiteral("1000"));
    }

    void mwCardText_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        // The field is read as an unsigned 32-bit hex number printed as ten digits with leading
        // zeros, so ffffffff gives 4294967295. Upper and lower case digits read alike.
        QTest::newRow("example") << "0012d687"
                                 << "0001234567";
        QTest::newRow("upper case hex") << "0012D687"
                                        << "0001234567";
        QTest::newRow("largest") << "ffffffff"
                                 << "4294967295";
        // A character that is not hex counts as digit 0 in its place instead of failing the field:
        // 00x2d687 reads as 0002d687, which is 185991.
        QTest::newRow("not hex counts 0") << "00x2d687"
                                          << "0000185991";
    }
    void mwCardText() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QCOMPARE(mw::cardText(field), text);
    }

    // Replies as they come off the line: split, garbled, for another reader, without a card.
    void mwReceive_data() {
        QTest::addColumn<QByteArrayList>("reads");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<int>("position"); // after the reads (device 7 at 0, device 8 at 1)
        // Each row feeds its reads to a poller over devices 7 and 8 and compares the whole log.
        // Position 0 means the poller is still on device 7, and 1 means it moved to 8.
        QTest::newRow("card") << QByteArrayList{"$CA007Y0012d6870**\r"} << QStringList{"card 0001234567 7"}
                              << 0;
        QTest::newRow("split") << QByteArrayList{"$CA0", "07Y0012d", "6870*", "*"}
                               << QStringList{"card 0001234567 7"} << 0;
        QTest::newRow("garbage before")
            << QByteArrayList{"xx99$C$CA007Y0012d6870**"} << QStringList{"card 0001234567 7"} << 0;
        // A newline and a control byte inside the reply are filtered out, and the card still
        // reads.
        QTest::newRow("filtered characters dropped") << QByteArrayList{"$CA007\nY0012d687\x01"
                                                                       "0**"}
                                                     << QStringList{"card 0001234567 7"} << 0;
        // With an upper-case B in the card field, no card is logged and the poller stays at
        // position 0. The trailing $CA begins a reply that never completes.
        QTest::newRow("upper case B loses step")
            << QByteArrayList{"$CA007Y0012B6870**$CA"} << QStringList{} << 0;
        // The reply for device 8 comes first while the poller waits on 7. It is skipped, and the
        // device 7 reply that follows in the same read is taken.
        QTest::newRow("two replies in one read") << QByteArrayList{"$CA008N000000000**$CA007Y0012d6870**"}
                                                 << QStringList{"card 0001234567 7"} << 0;
        QTest::newRow("another reader ignored") << QByteArrayList{"$CA008Y0012d6870**"} << QStringList{} << 0;
        // A reply without a card moves the poller on to device 8 and starts the poll timer with
        // the first wait, 700 ms by default.
        QTest::newRow("no card moves on")
            << QByteArrayList{"$CA007N000000000**"} << QStringList{"timer1 700"} << 1;
    }
    void mwReceive() {
        QFETCH(QByteArrayList, reads);
        QFETCH(QStringList, log);
        QFETCH(int, position);
        Recorder r;
        // Default waits. The log is cleared after setTable, so only what the reads cause is
        // compared.
        mw::Poller p({}, mwHooks(r));
        p.setTable({7, 8});
        r.log.clear();
        for (const QByteArray& b : reads)
            p.receive(b);
        QCOMPARE(r.log, log);
        QCOMPARE(p.position(), position);
    }

    void mwAnswers() {
        Recorder r;
        // The waits are given as 700, 100 and 20. The third is the answer wait, seen as timer2 20
        // after an answer is written.
        mw::Poller p({700, 100, 20}, mwHooks(r));
        p.setTable({7, 8});
        p.receive("$CA007Y0012d6870**");
        r.written.clear();
        // Answering device 7 writes its last card back with Y and starts the answer wait.
        QVERIFY(p.answer(7, 1));
        QCOMPARE(r.written.last(), QByteArray("%AP0070012d687Y**\r"));
        QCOMPARE(r.log.last(), QStringLiteral("timer2 20"));
        // Device 8 read no card: no answer can carry device 7's card. Device 9 is not polled.
        QVERIFY(!p.answer(8, 1));
        QVERIFY(!p.answer(9, 1));
        QCOMPARE(r.written.size(), 1);
        // The answer wait moves on to device 8.
        p.answerTimeout();
        QCOMPARE(p.position(), 1);
        QCOMPARE(r.written.last(), QByteArray("%CA008**\r"));
    }

    // A silent reader: three 700 ms waits, then 100 ms waits; 41 more misses bring it back.
    void mwMissStates() {
        Recorder r;
        mw::Poller p({700, 100, 20}, mwHooks(r));
        p.setTable({7});
        // waits[0] is the wait before any timeout, and waits[i] the one after the i-th timeout.
        QList<int> waits{p.lastWait()};
        for (int i = 0; i < 45; ++i) {
            p.pollTimeout();
            waits << p.lastWait();
        }
        // Timeouts 1 and 2 keep 700 and the third switches to 100. 3 + 41 = 44, so after the 44th
        // the wait goes back to 700.
        QCOMPARE(waits.mid(0, 4), (QList<int>{700, 700, 700, 100}));
        QCOMPARE(waits.at(43), 100);
        QCOMPARE(waits.at(44), 700);
        // A card resets the state at once.
        for (int i = 0; i < 2; ++i)
            p.pollTimeout();
        QCOMPARE(p.table().first().miss, 50);
        p.receive("$CA007Y0012d6870**");
        QCOMPARE(p.table().first().miss, 0);
    }

    // With 4 silent readers the port is reopened after the eighth silent pass, and the cards are gone.
    void mwSilentPasses() {
        Recorder r;
        mw::Poller p({}, mwHooks(r));
        // Reader 1 has a card before the passes begin. Four timeouts make one pass over the four
        // readers.
        p.setTable({1, 2, 3, 4});
        p.receive("$CA001Y0012d6870**");
        for (int pass = 1; pass <= 8; ++pass) {
            for (int i = 0; i < 4; ++i)
                p.pollTimeout();
            // Only the eighth silent pass reopens the port. Afterwards the pass count starts over
            // at 0 and reader 1's stored card is gone.
            QCOMPARE(r.log.count("reopen"), pass == 8 ? 1 : 0);
        }
        QCOMPARE(p.silentPasses(), 0);
        QVERIFY(p.lastCard(1).isEmpty());
    }

    void dailyRestart() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Saatler.ini");
        const QDate day(2026, 12, 14);
        {
            // The ini is closed at the end of this block, before DailyRestart reads the file. It
            // holds one restart time dated the test day.
            IniFile ini(path);
            ini.writeInteger("Saatler", "Toplam", 1);
            ini.writeString("Saatler", "Tarih1", "14.12.2026");
            ini.writeString("Saatler", "Saat1", "06:45");
        }
        // The clock starts 45 minutes before the given time and runs for two days. The restart
        // fires once, on the following day between 6:45 and 6:50:01, and it rewrites the stored
        // date to that following day.
        DailyRestart restart(path, {QDateTime(day, QTime(6, 45))});
        int fired = 0;
        QDateTime now(day, QTime(6, 0));
        QList<QDateTime> at;
        // Two days, one tick per second.
        for (int s = 0; s < 2 * 86400; ++s) {
            now = now.addSecs(1);
            if (restart.tick(now)) {
                ++fired;
                at << now;
            }
        }
        QCOMPARE(fired, 1);
        QVERIFY(at.first() >= QDateTime(day.addDays(1), QTime(6, 45)));
        QVERIFY(at.first() <= QDateTime(day.addDays(1), QTime(6, 50, 1)));
        QCOMPARE(IniFile(path).readString("Saatler", "Tarih1"), QStringLiteral("15.12.2026"));
    }

    // Serial buses end to end --------------------------------------------------------------------------

    void egsEndToEnd() {
        TestDatabase db(QStringLiteral("egs"));
        QVERIFY2(db.isReady(), qPrintable(db.error()));
        // Device 1 always allows group 1, which the site's card belongs to. Device 2 has no
        // permission row, so its swipe is refused.
        QVERIFY(db.run(
            QString::fromUtf8(SiteSql) +
            "insert into cihazlar (cihazno, cihazadi, cihazadres) values (1, 'Kapı', 1), (2, 'Arka', 2);"
            "insert into kapi_yetkileri (cihazno, herzamanyetki, grup_id) values (1, 1, 1);"));
        TestHome home(db.params());
        // The emulator links a port at the home file egs and plays readers 1 and 2. portPath
        // returns once it prints its ready line.
        BusSimProcess sim(QStringLiteral("egs-bus-sim"),
                          {QStringLiteral("--link"), home.file("egs"), "1", "2"});
        QCOMPARE(sim.portPath(), home.file("egs"));
        // These settings are written before ConsoleSide is built, because its settings load at
        // construction. izinsizlerikaydet makes refusals recorded as rows too.
        home.set("ayarlar", "cihazmodel", "1");
        home.set("ayarlar", "comport", home.file("egs"));
        home.set("ayarlar", "izinsizlerikaydet", "1");
        ConsoleSide console;
        QVERIFY(console.data.baglantikur());
        EgsFamily family(console.context);
        QVERIFY(family.form());
        family.startDriving();
        QVERIFY(sim.waitFor("bus started count=2"));
        QVERIFY(sim.has("rx start 01 00 02 01 01 FF FF 09"));

        // command returns as soon as the emulator acknowledges sending. The door opening is
        // awaited separately, because the console answers later through its event loop.
        QCOMPARE(sim.command("swipe 1 1234567"), QStringLiteral("ok sent R1 card=1234567"));
        QVERIFY(sim.waitFor("R1 door-open"));
        QVERIFY(sim.has("rx answer 01 01 02 01 01 FF FF 09"));
        // giris_izin 1 marks the granted passage here, and 2 marks the refusal at device 2 below,
        // both for person 7.
        QCOMPARE(db.count("personel_giriscikis", "personel_id=7 and cihaz=1 and giris_izin=1"), 1);
        // Garbage, then a refused card at device 2 split by the garbage's tail.
        sim.command("garbage AB 00 13");
        QCOMPARE(sim.command("swipe 2 1234567"), QStringLiteral("ok sent R2 card=1234567"));
        QVERIFY(sim.waitFor("R2 refused"));
        QCOMPARE(db.count("personel_giriscikis", "personel_id=7 and cihaz=2 and giris_izin=2"), 1);
        // No dialog was shown during the whole run.
        QCOMPARE(console.dialogs.records().size(), 0);
    }

    void egsAutomaticAddressing() {
        TestDatabase db(QStringLiteral("egsaddr"));
        QVERIFY2(db.isReady(), qPrintable(db.error()));
        // Before addressing only device 4 exists, and the readers answer at 5 and 9, so none of
        // them matches an existing row.
        QVERIFY(
            db.run(QString::fromUtf8(SiteSql) + "insert into cihazlar (cihazno, cihazadres) values (4, 4);"));
        TestHome home(db.params());
        BusSimProcess sim(QStringLiteral("egs-bus-sim"),
                          {QStringLiteral("--link"), home.file("egs"), "5", "9"});
        QVERIFY(!sim.portPath().isEmpty());
        home.set("ayarlar", "cihazmodel", "1");
        home.set("ayarlar", "comport", home.file("egs"));
        ConsoleSide console;
        QVERIFY(console.data.baglantikur());
        EgsFamily family(console.context);
        family.startDriving();
        // The scripted Yes answers the confirmation that clicking baglanbuton brings up.
        // Addressing then rebuilds the device table from the scan.
        console.dialogs.answer(Dialogs::Yes);
        family.form()->button("baglanbuton")->click();
        QVERIFY(sim.waitFor("bus started count=2", 20000));
        QCOMPARE(console.dialogs.records().first().text,
                 QStringLiteral("Cihazları otomatik olarak adreslemek istediğinizden eminmisiniz?"));
        QVERIFY(console.dialogs.messages().contains(
            QStringLiteral("Otomatik Adresleme sonucunda 2 adet cihaz bulunmuştur. ")));
        QVERIFY(sim.has("R5 address=1"));
        QVERIFY(sim.has("R9 address=2"));
        // The old row is replaced. Two rows remain, devices 1 and 2 at addresses 1 and 2, with
        // generated names such as Cihaz1.
        QCOMPARE(db.count("cihazlar"), 2);
        QCOMPARE(db.count("cihazlar", "cihazno=1 and cihazadres=1 and cihazadi='Cihaz1'"), 1);
        QCOMPARE(db.count("cihazlar", "cihazno=2 and cihazadres=2"), 1);
        // The new devices got their permission rows.
        QCOMPARE(db.count("kapi_yetkileri", "grup_id=1"), 2);
        sim.command("swipe 2 1234567");
        // Any R2 reaction will do. The check is only that the swipe reached the console before the
        // row count is awaited.
        QVERIFY(sim.waitFor("R2 "));
        // The card is decided once the line has been quiet for a moment.
        QTRY_COMPARE_WITH_TIMEOUT(db.count("personel_giriscikis", "cihaz=2"), 1, 5000);
    }

    // Bytes left on the line before a swipe: a stray byte, a frame cut after 7 bytes, frames of an address
    // no device has and of address 0. Each swipe of card 26027 (low byte AB) at reader 1 opens reader 1's
    // door for its own card; the leftovers are dropped and counted, never decided.
    void egsLeftoverBytesBeforeASwipe() {
        TestDatabase db(QStringLiteral("egsleft"));
        QVERIFY2(db.isReady(), qPrintable(db.error()));
        // Every device allows group 1 and both cards belong to it. Any leftover decided as a card
        // would therefore add a passage row, which the final counts reject.
        QVERIFY(db.run("insert into gruplar (id, grup_adi) values (1, 'G');"
                       "insert into personel_kartlari (id, kartno, adi, soyadi, grup_kod) values "
                       "(8, '0000000101', 'AHMET', 'YILMAZ', 1), (9, '0000026027', 'ELİF', 'KAYA', 1);"
                       "insert into cihazlar (cihazno, cihazadi, cihazadres) values (1, 'A', 1), (2, 'B', "
                       "2), (3, 'C', 3);"
                       "insert into kapi_yetkileri (cihazno, herzamanyetki, grup_id) values (1, 1, 1), (2, "
                       "1, 1), (3, 1, 1);"));
        TestHome home(db.params());
        BusSimProcess sim(QStringLiteral("egs-bus-sim"),
                          {QStringLiteral("--link"), home.file("egs"), "1", "2", "3"});
        QCOMPARE(sim.portPath(), home.file("egs"));
        home.set("ayarlar", "cihazmodel", "1");
        home.set("ayarlar", "comport", home.file("egs"));
        // Refusals are recorded too: any decision on a leftover would show. The same card swipes again at
        // once.
        home.set("ayarlar", "izinsizlerikaydet", "1");
        home.set("ayarlar", "pespesegecisaraligi", "0");
        ConsoleSide console;
        QVERIFY(console.data.baglantikur());
        EgsFamily family(console.context);
        family.startDriving();
        QVERIFY(sim.waitFor("bus started count=3"));
        // Four leftovers, each expected to become exactly one dropped run, so dropped ends at 4
        // and the rows at 4.
        const QStringList leftovers{"03", "01 00 00 00 00 65 AB", "07 00 00 00 00 65 AB AB",
                                    "00 00 00 00 00 65 AB AB"};
        for (int k = 0; k < leftovers.size(); ++k) {
            QVERIFY(sim.command("garbage " + leftovers[k]).startsWith("ok"));
            // The line stays quiet for longer than a frame before the swipe.
            QTest::qWait(100);
            QCOMPARE(sim.command("swipe 1 26027"), QStringLiteral("ok sent R1 card=26027"));
            // The k-th swipe has to produce the k-th door opening at reader 1, and it is awaited
            // for up to 5 s.
            QTRY_COMPARE_WITH_TIMEOUT(sim.count("R1 door-open"), k + 1, 5000);
        }
        // A last pause lets any late decision show up before the totals are compared.
        QTest::qWait(100);
        QCOMPARE(sim.count("door-open") + sim.count("refused"), leftovers.size());
        QCOMPARE(db.count("personel_giriscikis"), leftovers.size());
        QCOMPARE(db.count("personel_giriscikis", "personel_id=9 and cihaz=1 and giris_izin=1"),
                 leftovers.size());
        QCOMPARE(family.form()->bus().dropped(), leftovers.size());
    }

    // The port goes away (the emulator ends, its line with it) and comes back on a new line under the same
    // name: the window says "Port açılamadı" meanwhile, the loss and the return are logged once each, and
    // the readers are served again.
    void egsPortComesBack() {
        TestDatabase db(QStringLiteral("egsback"));
        QVERIFY2(db.isReady(), qPrintable(db.error()));
        QVERIFY(db.run(QString::fromUtf8(SiteSql) +
                       "insert into cihazlar (cihazno, cihazadi, cihazadres) values (1, 'Kapı', 1);"
                       "insert into kapi_yetkileri (cihazno, herzamanyetki, grup_id) values (1, 1, 1);"));
        TestHome home(db.params());
        const QStringList args{QStringLiteral("--link"), home.file("egs"), "1"};
        // Held in a unique_ptr so the emulator can be destroyed and started again under the same
        // link name.
        auto sim = std::make_unique<BusSimProcess>(QStringLiteral("egs-bus-sim"), args);
        QCOMPARE(sim->portPath(), home.file("egs"));
        home.set("ayarlar", "cihazmodel", "1");
        home.set("ayarlar", "comport", home.file("egs"));
        home.set("ayarlar", "pespesegecisaraligi", "0");
        ConsoleSide console;
        QVERIFY(console.data.baglantikur());
        EgsFamily family(console.context);
        Tegs_kapiayarform& form = *family.form();
        QCOMPARE(form.line().retryInterval(), 5000);
        // The default retry interval is 5000 ms. With 200 ms, several attempts fit inside the 800
        // ms wait below.
        form.line().setRetryInterval(200);
        // Made before startDriving, so the serial category's loss and return messages are counted
        // from the start.
        SerialLog log;
        family.startDriving();
        QVERIFY(sim->waitFor("bus started count=1"));
        sim->command("swipe 1 1234567");
        QVERIFY(sim->waitFor("R1 door-open"));
        QVERIFY(form.portStatus()->isHidden());

        // Destroying the process sends quit, and the linked port disappears with it.
        sim.reset();
        QTRY_VERIFY_WITH_TIMEOUT(form.line().isLost(), 5000);
        QVERIFY(!form.portStatus()->isHidden());
        QCOMPARE(form.portStatus()->text(), QStringLiteral("Port açılamadı"));
        // Several attempts while the port is missing.
        QTest::qWait(800);
        QVERIFY(form.line().isLost());

        sim = std::make_unique<BusSimProcess>(QStringLiteral("egs-bus-sim"), args);
        QCOMPARE(sim->portPath(), home.file("egs"));
        QTRY_VERIFY_WITH_TIMEOUT(!form.line().isLost(), 5000);
        QVERIFY(form.portStatus()->isHidden());
        sim->command("swipe 1 1234567");
        QVERIFY(sim->waitFor("R1 door-open"));
        // Two granted rows: one before the loss and one after the return.
        QCOMPARE(db.count("personel_giriscikis", "personel_id=7 and cihaz=1 and giris_izin=1"), 2);
        // Many reopen attempts fail while the port is missing, yet each message appears only once.
        QCOMPARE(log.count("lost the line"), 1);
        QCOMPARE(log.count("is back"), 1);
        QCOMPARE(console.dialogs.records().size(), 0);
    }

    // A port that cannot be opened ends the EGS console with the message.
    void egsNoPort() {
        TestDatabase db(QStringLiteral("egsnoport"));
        QVERIFY2(db.isReady(), qPrintable(db.error()));
        TestHome home(db.params());
        home.set("ayarlar", "comport", home.file("nothing-here"));
        ConsoleSide console;
        QVERIFY(console.data.baglantikur());
        int ended = -1;
        // endProgram is replaced so the test sees the exit code instead of the program ending.
        // Code 1 is expected.
        console.context.endProgram = [&](int code) { ended = code; };
        EgsFamily family(console.context);
        family.startDriving();
        QTRY_COMPARE_WITH_TIMEOUT(ended, 1, 5000);
        QCOMPARE(console.dialogs.last().caption, QStringLiteral("UYARI:Comport ile bağlantı kurulamadı."));
    }

    void mwEndToEnd() {
        TestDatabase db(QStringLiteral("mw"));
        QVERIFY2(db.isReady(), qPrintable(db.error()));
        // Device 9 is inactive and stays out of the polling table, which holds the 2 active
        // devices.
        QVERIFY(
            db.run(QString::fromUtf8(SiteSql) +
                   "insert into cihazlar (cihazno, cihazadi, aktif) values (7, 'Kapı', 1), (8, 'Arka', 1), "
                   "(9, 'Kapalı', 0);"
                   "insert into kapi_yetkileri (cihazno, herzamanyetki, grup_id) values (7, 1, 1);"));
        TestHome home(db.params());
        BusSimProcess sim(QStringLiteral("mw-bus-sim"),
                          {QStringLiteral("--link"), home.file("mw"), "7", "8"});
        QVERIFY(!sim.portPath().isEmpty());
        home.set("ayarlar", "cihazmodel", "2");
        home.set("ayarlar", "comport", home.file("mw"));
        // mwbekle1 150 becomes wait1. mwbekle2 is absent, so answerWait takes its default of 20.
        home.set("ayarlar", "mwbekle1", "150");
        ConsoleSide console;
        QVERIFY(console.data.baglantikur());
        IniFile ini(home.file("access.ini"));
        // The family reads its waits through accessIni, so the pointer is set before MwFamily is
        // made.
        console.context.accessIni = &ini;
        MwFamily family(console.context);
        // The answer wait has its own default when mwbekle2 is not in the file.
        QCOMPARE(family.form()->waits().answerWait, 20);
        QCOMPARE(family.form()->waits().wait1, 150);
        family.startDriving();
        // A poll reaching device 8 shows the poller has cycled past device 7.
        QVERIFY(sim.waitFor("rx poll %CA008**"));
        QCOMPARE(family.form()->poller().table().size(), 2);
        sim.command("swipe 7 1234567");
        QVERIFY(sim.waitFor("R7 door-open card=0012d687"));
        QVERIFY(sim.has("tx card $CA007Y0012d6870**"));
        QCOMPARE(db.count("personel_giriscikis", "personel_id=7 and cihaz=7 and giris_izin=1"), 1);
        sim.command("swipe 8 1234567");
        QVERIFY(sim.waitFor("R8 refused card=0012d687"));
        // A silent reader drops to the short wait; the others are still served.
        sim.command("silent 8");
        // Row 1 of the table is device 8. Up to 10 s is allowed because several missed polls must
        // pass before the miss field reaches 50.
        QTRY_VERIFY_WITH_TIMEOUT(family.form()->poller().table().at(1).miss == 50, 10000);
        sim.command("swipe 7 1234567");
        QTRY_COMPARE_WITH_TIMEOUT(sim.count("R7 door-open"), 2, 10000);
        QCOMPARE(console.dialogs.records().size(), 0);
    }

    // No port at login: the warning, polling runs on and every write fails.
    void mwNoPort() {
        TestDatabase db(QStringLiteral("mwnoport"));
        QVERIFY2(db.isReady(), qPrintable(db.error()));
        QVERIFY(db.run("insert into cihazlar (cihazno, aktif) values (7, 1);"));
        TestHome home(db.params());
        // /dev/null is not a directory, so this path can never be opened as a port.
        home.set("ayarlar", "comport", "/dev/null/none");
        ConsoleSide console;
        QVERIFY(console.data.baglantikur());
        MwFamily family(console.context);
        family.startDriving();
        QCOMPARE(console.dialogs.last().text, QStringLiteral("Comm Port açılamadı"));
        QCOMPARE(console.dialogs.last().caption, QStringLiteral("Uyarı"));
        // Timer1 keeps running even though the open failed.
        QVERIFY(family.form()->Timer1().isActive());
    }

    // ZK terminals -----------------------------------------------------------------------------------

    void linkTicks_data() {
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QList<int>>("passes"); // counter values at which a pass ran
        // With period 60 the first pass is at counter 121 and then one every 60 ticks. Period 5
        // gives 11 and then every 5, so the first pass is at 2 × period + 1. Period 1 never
        // passes, and 0 or a negative period acts as 60.
        QTest::newRow("60") << 60 << 300 << QList<int>{121, 181, 241};
        QTest::newRow("1 never checks") << 1 << 500 << QList<int>{};
        QTest::newRow("0 behaves as 60") << 0 << 200 << QList<int>{121, 181};
        QTest::newRow("-5 behaves as 60") << -5 << 130 << QList<int>{121};
        QTest::newRow("5") << 5 << 25 << QList<int>{11, 16, 21};
    }
    void linkTicks() {
        QFETCH(int, period);
        QFETCH(int, ticks);
        QFETCH(QList<int>, passes);
        LinkTicks t(period);
        QList<int> got;
        // first records firstPass at the first tick that passes. It must be true exactly when any
        // pass happened.
        bool first = false;
        for (int i = 0; i < ticks; ++i)
            if (t.tick()) {
                if (got.isEmpty()) first = t.firstPass();
                got << t.counter();
            }
        QCOMPARE(got, passes);
        QCOMPARE(first, !passes.isEmpty());
    }

    // Past 10000 the counter starts over: the pass at 10021 leaves 124, the next pass is at 181.
    void linkTicksWrap() {
        LinkTicks t(60);
        int last = 0;
        // Ticks until the counter reads 10020. The next tick passes and leaves the counter at 124.
        while (t.counter() < 10020)
            t.tick();
        QVERIFY(t.tick());
        QCOMPARE(t.counter(), 124);
        QVERIFY(!t.firstPass());
        // last holds the counter before each tick, so the passing tick is at last + 1 = 181, 57
        // ticks after 124.
        do {
            last = t.counter();
        } while (!t.tick());
        QCOMPARE(last + 1, 181);
    }

    // A swipe at an emulated terminal: decided, recorded, answered with door, tone and screen.
    void zkEndToEnd() {
        TestDatabase db(QStringLiteral("zk"));
        QVERIFY2(db.isReady(), qPrintable(db.error()));
        // The thread simulates two terminals, each listening on its own port, and the cihazlar
        // rows point at those ports. Device 3 is inactive and names port 1.
        ZkTerminalSimThread sim(2);
        QVERIFY2(sim.isReady(), qPrintable(sim.error()));
        QVERIFY(db.run(
            QStringLiteral("insert into gruplar (id, grup_adi) values (1, 'G');"
                           "insert into personel_kartlari (id, kartno, adi, soyadi, grup_kod) values "
                           "(7, '00007', 'ÖZGE', 'IŞIK', 1);"
                           "insert into cihazlar (cihazno, cihazadi, ipadres, ipport, aktif) values "
                           "(1, 'Kapı', '127.0.0.1', %1, 1), (2, 'Arka', '127.0.0.1', %2, 1), (3, 'Kapalı', "
                           "'127.0.0.1', 1, 0);"
                           "insert into kapi_yetkileri (cihazno, herzamanyetki, grup_id) values (1, 1, 1);")
                .arg(sim.port(1))
                .arg(sim.port(2))));
        TestHome home(db.params());
        ConsoleSide console;
        QVERIFY(console.data.baglantikur());
        AuditTrail::of(console.data.baglanti)->setOperator(QStringLiteral("op"));
        ZkFamily family(console.context);
        family.startDriving();
        // durum 1 for the two linked active devices, and 2 for the inactive one.
        QCOMPARE(db.count("cihazlar", "durum=1"), 2);
        QCOMPARE(db.count("cihazlar", "cihazno=3 and durum=2"), 1);
        // Every row gets a control, the inactive device included.
        QCOMPARE(family.form()->controlNames(), (QStringList{"zkem1", "zkem2", "zkem3"}));
        QVERIFY(family.form()->Timer1().isActive());

        QCOMPARE(sim.command("swipe 1 7"), QStringLiteral("ok sent=1"));
        // Each action is taken by kind while the console's events are processed, so its answers
        // can arrive meanwhile.
        const auto door = await(sim, 1, "door-open");
        QVERIFY(door);
        QCOMPARE(door->field("units"), QStringLiteral("30"));
        QCOMPARE(await(sim, 1, "tone")->field("index"), QStringLiteral("0"));
        QVERIFY(await(sim, 1, "screen-clear"));
        QStringList lines;
        for (int i = 0; i < 4; ++i)
            if (auto l = await(sim, 1, "screen-line")) lines << l->field("text");
        QCOMPARE(lines.mid(0, 3), (QStringList{"  İzin verildi  ", "     00007", "   ÖZGE IŞIK"}));
        QCOMPARE(db.count("personel_giriscikis", "personel_id=7 and cihaz=1 and giris_izin=1"), 1);

        // Refused at device 2: a tone and the refusal, no door.
        QCOMPARE(sim.command("swipe 2 7"), QStringLiteral("ok sent=1"));
        QCOMPARE(await(sim, 2, "tone")->field("index"), QStringLiteral("2"));
        // Only 300 ms is allowed here: the refusal brings its tone but no door command.
        QVERIFY(!await(sim, 2, "door-open", 300));
        // Pending answers finish before the links close, so terminal 1 then reports disconnected.
        family.form()->waitForAnswers();
        family.closeLinks();
        QVERIFY(await(sim, 1, "disconnected"));
        // The passages and the link state are the devices' doing, not the operator's: no history.
        QCOMPARE(db.count("islem_gecmisi"), 0);
    }

    // Supervision: a lost link is reopened behind the wait box; a terminal that stays away counts
    // attempts until the question, and "Hayır" drops it from supervision.
    void zkSupervision() {
        TestDatabase db(QStringLiteral("zksup"));
        QVERIFY2(db.isReady(), qPrintable(db.error()));
        ZkTerminalSimThread sim(1);
        QVERIFY(
            db.run(QStringLiteral("insert into cihazlar (cihazno, cihazadi, ipadres, ipport, aktif) values "
                                  "(4, 'Kapı', '127.0.0.1', %1, 1);")
                       .arg(sim.port(1))));
        TestHome home(db.params());
        // denemesayisi 1 allows a single failed attempt before the operator is asked.
        home.set("ayarlar", "denemesayisi", "1");
        ConsoleSide console;
        QVERIFY(console.data.baglantikur());
        AuditTrail::of(console.data.baglanti)->setOperator(QStringLiteral("op"));
        TKapiAyarForm form(console.data, console.settings);
        console.data.gecis().setAnswer(&form);
        form.cihazlarabaglan();
        QCOMPARE(db.count("cihazlar", "durum=1"), 1);
        QVERIFY(sim.takeAction(1, "connected"));

        // The simulator drops the link. The next check pass shows the BaglanForm wait box and
        // links again, which resets the attempts to 0.
        QCOMPARE(sim.command("drop 1"), QStringLiteral("ok dropped=1"));
        form.checkPass();
        QCOMPARE(console.dialogs.records().last().dialogName, QStringLiteral("BaglanForm"));
        QVERIFY(sim.takeAction(1, "connected"));
        QCOMPARE(db.count("cihazlar", "durum=1 and denemesayisi=0"), 1);

        // The terminal now refuses new links, so the pass marks durum 2 and counts one attempt.
        sim.command("refuse 1");
        sim.command("drop 1");
        form.checkPass();
        QCOMPARE(db.count("cihazlar", "durum=2 and denemesayisi=1"), 1);
        // With the limit reached, the next pass asks the question. The scripted No makes the
        // device inactive and clears its attempts.
        console.dialogs.answer(Dialogs::No);
        form.checkPass();
        QCOMPARE(console.dialogs.last().caption, QStringLiteral("Bağlantı Problemi"));
        QCOMPARE(console.dialogs.last().text,
                 QStringLiteral("4 nolu cihaza 1 defadır bağlantı kurulamıyor. Bağlantı "
                                "kurulması için denemeye devam edilsin mi?"));
        QCOMPARE(db.count("cihazlar", "durum=2 and denemesayisi=0 and aktif=0"), 1);
        // The operator's answer is in the change history; the link state the window keeps is not.
        QCOMPARE(db.scalar(QStringLiteral("select group_concat(concat_ws('|', kullanici, tablo, islem, "
                                          "degisiklikler)) from islem_gecmisi"))
                     .toString(),
                 QStringLiteral(R"(op|cihazlar|Değişiklik|{"aktif":{"eski":1,"yeni":0}})"));
        // A row another program adds gets its control at the next pass.
        QVERIFY(
            db.run("insert into cihazlar (cihazno, ipadres, ipport, aktif) values (9, '127.0.0.1', 1, 1);"));
        form.checkPass();
        QVERIFY(form.control(9));
    }

    // A terminal that accepts and never answers: the window goes on handling events while the link is
    // tried.
    void zkHangingTerminalKeepsWindowAnswering() {
        TestDatabase db(QStringLiteral("zkhang"));
        QVERIFY2(db.isReady(), qPrintable(db.error()));
        // Listens on a free local port but never reads or writes, so the terminal open has to wait
        // out its own timeout.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        QVERIFY(db.run(QStringLiteral("insert into cihazlar (cihazno, ipadres, ipport, aktif) values "
                                      "(1, '127.0.0.1', %1, 1);")
                           .arg(silent.serverPort())));
        TestHome home(db.params());
        ConsoleSide console;
        QVERIFY(console.data.baglantikur());
        TKapiAyarForm form(console.data, console.settings);
        int ticks = 0;
        // A 20 ms timer counts ticks while cihazlarabaglan runs. Ten or more ticks show that
        // events were handled during the open.
        QTimer heartbeat;
        QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++ticks; });
        heartbeat.start(20);
        QElapsedTimer spent;
        spent.start();
        form.cihazlarabaglan();
        const qint64 ms = spent.elapsed();
        QCOMPARE(db.count("cihazlar", "durum=2"), 1);
        // The open waits about 1.5 s for the terminal; a blocked window would see at most one tick.
        QVERIFY2(ms > 1000, qPrintable(QString::number(ms)));
        QVERIFY2(ticks >= 10, qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(ticks).arg(ms)));
    }

    // A console driving the ZK terminals beside `panel NAME 1 2`, started in both orders: each terminal is
    // linked by one program, each swipe decided once. When the holder dies (the panel killed) or its lock
    // session is killed (the console's), the other program takes the terminals over within 10 s.
    void zkBesidePanel_data() {
        QTest::addColumn<bool>("panelFirst");
        QTest::newRow("panel first, then killed") << true;
        QTest::newRow("console first, then its lock session killed") << false;
    }
    void zkBesidePanel() {
        QFETCH(bool, panelFirst);
        TestDatabase db(QStringLiteral("zklock"));
        QVERIFY2(db.isReady(), qPrintable(db.error()));
        ZkTerminalSimThread sim(2);
        QVERIFY2(sim.isReady(), qPrintable(sim.error()));
        QVERIFY(
            db.run(QStringLiteral("insert into gruplar (id, grup_adi) values (1, 'G');"
                                  "insert into personel_kartlari (id, kartno, adi, soyadi, grup_kod) values "
                                  "(7, '00007', 'ÖZGE', 'IŞIK', 1);"
                                  "insert into cihazlar (cihazno, cihazadi, ipadres, ipport, aktif) values "
                                  "(1, 'Kapı', '127.0.0.1', %1, 1), (2, 'Arka', '127.0.0.1', %2, 1);"
                                  "insert into kapi_yetkileri (cihazno, herzamanyetki, grup_id) values "
                                  "(1, 1, 1), (2, 1, 1);")
                       .arg(sim.port(1))
                       .arg(sim.port(2))));
        TestHome home(db.params());

        // Counts actions of one kind at one terminal among everything recorded since the last
        // clearActions.
        const auto count = [&](int terminal, const char* kind) {
            int n = 0;
            for (const ZkSimAction& a : sim.actions())
                n += a.terminal == terminal && a.kind == QLatin1String(kind);
            return n;
        };
        // Both terminals reached `times` actions of the kind, the console's events handled meanwhile.
        const auto reached = [&](const char* kind, int times, int ms) {
            // QTest::qWait keeps events flowing, so the console can act while the test waits.
            QDeadlineTimer deadline(ms);
            while (count(1, kind) < times || count(2, kind) < times) {
                if (deadline.hasExpired()) return false;
                QTest::qWait(20);
            }
            return true;
        };
        QProcess panel;
        QByteArray panelLog;
        // Reads the panel's standard error until the text shows up. It gives up after 15 s, or as
        // soon as the panel has exited.
        const auto panelSays = [&](const char* text) {
            QDeadlineTimer deadline(15000);
            while (!panelLog.contains(text)) {
                if (deadline.hasExpired() || panel.state() == QProcess::NotRunning) return false;
                panel.waitForReadyRead(50);
                panelLog += panel.readAllStandardError();
                QCoreApplication::processEvents();
            }
            return true;
        };
        const auto startPanel = [&] {
            // NAME is lock- followed by this test process's id, and the panel is asked to serve
            // devices 1 and 2.
            panel.start(binDir() + QStringLiteral("/panel"),
                        {QStringLiteral("lock-%1").arg(QCoreApplication::applicationPid()),
                         QStringLiteral("1"), QStringLiteral("2")});
        };
        ConsoleSide console;
        QVERIFY(console.data.baglantikur());
        std::unique_ptr<ZkFamily> family;
        // When the panel starts first it holds both terminals, and the console's grid shows every
        // row's durum as the other-program text.
        if (panelFirst) {
            startPanel();
            QVERIFY2(panelSays("serving devices 1, 2"), panelLog.constData());
            QVERIFY(reached("events", 1, 10000));
            family = std::make_unique<ZkFamily>(console.context);
            family->startDriving();
            // The console's device window says who serves the devices.
            DatasetModel* model = family->form()->model();
            for (int row = 0; row < model->rowCount(); ++row)
                QCOMPARE(model->displayText(row, model->columnOfField("durum")),
                         QStringLiteral("Başka bir programca kullanılıyor"));
        } else {
            family = std::make_unique<ZkFamily>(console.context);
            family->startDriving();
            QVERIFY(reached("events", 1, 10000));
            startPanel();
            QVERIFY2(panelSays("serving devices none; left to other programs: 1, 2"), panelLog.constData());
        }
        // In both orders the panel reports starting two channels before any swipe.
        QVERIFY2(panelSays("started 2 channels"), panelLog.constData());
        // A swipe: one door command and one granted row, whichever program decides it.
        const auto oneDecision = [&](int terminal) {
            const QString where = QStringLiteral("cihaz=%1 and giris_izin=1").arg(terminal);
            const int rowsBefore = db.count("personel_giriscikis", where);
            const int doorsBefore = count(terminal, "door-open");
            sim.command(QStringLiteral("swipe %1 7").arg(terminal));
            QDeadlineTimer deadline(5000);
            while (count(terminal, "door-open") == doorsBefore && !deadline.hasExpired())
                QTest::qWait(20);
            QTest::qWait(1000); // a second program's answer would come meanwhile
            const int doors = count(terminal, "door-open") - doorsBefore;
            const int rows = db.count("personel_giriscikis", where) - rowsBefore;
            // An empty result means one door and one row. Otherwise the text carries both counts,
            // so QCOMPARE prints them on failure.
            return doors == 1 && rows == 1 ? QString()
                                           : QStringLiteral("%1 doors, %2 rows").arg(doors).arg(rows);
        };
        QCOMPARE(oneDecision(1), QString());
        // The second program never linked.
        QCOMPARE(count(1, "connected"), 1);
        QCOMPARE(count(2, "connected"), 1);

        // Actions are cleared so the counts below cover only the takeover.
        sim.clearActions();
        if (panelFirst) {
            panel.kill();
            QVERIFY(panel.waitForFinished(5000));
        } else {
            // is_used_lock gives the id of the connection holding terminal 1's lock, which here is
            // the console's. Killing that connection frees the lock without ending the console.
            const QVariant session = db.scalar(
                QStringLiteral("select is_used_lock('%1')").arg(DeviceLocks::lockName(db.name(), 1)));
            QVERIFY(!session.isNull());
            QVERIFY(db.run(QStringLiteral("kill connection %1;").arg(session.toLongLong())));
        }
        // The holder's links go and the other program links within 10 s.
        QVERIFY(reached("disconnected", 1, 10000));
        QVERIFY(reached("connected", 1, 10000));
        if (!panelFirst) {
            DatasetModel* model = family->form()->model();
            QTRY_COMPARE(model->displayText(0, model->columnOfField("durum")),
                         QStringLiteral("Başka bir programca kullanılıyor"));
        }
        // Both terminals have to report events again before the swipe at terminal 2 is tried.
        QVERIFY(reached("events", 1, 5000));
        QCOMPARE(oneDecision(2), QString());
        QCOMPARE(count(1, "connected"), 1);
        QCOMPARE(count(2, "connected"), 1);

        family->form()->waitForAnswers();
        family->closeLinks();
        // In the panel-first order the panel was already killed, so only a running panel is
        // terminated.
        if (panel.state() != QProcess::NotRunning) {
            panel.terminate();
            QVERIFY(panel.waitForFinished(10000));
        }
    }

    // Insert takes the smallest free number and makes its control; delete asks and frees it.
    void zkInsertDelete() {
        TestDatabase db(QStringLiteral("zkins"));
        QVERIFY2(db.isReady(), qPrintable(db.error()));
        // Numbers 1, 2 and 4 are taken, so insert picks 3. It also gets a permission row for the
        // one group.
        QVERIFY(db.run("insert into cihazlar (cihazno, aktif) values (1, 0), (2, 0), (4, 0);"
                       "insert into gruplar (id, grup_adi) values (1, 'G');"));
        TestHome home(db.params());
        ConsoleSide console;
        QVERIFY(console.data.baglantikur());
        TKapiAyarForm form(console.data, console.settings);
        form.kapinav()->press(DbNavigator::Insert);
        QCOMPARE(db.count("cihazlar", "cihazno=3 and cihazadi='Cihaz3'"), 1);
        QCOMPARE(db.count("kapi_yetkileri", "cihazno=3 and grup_id=1"), 1);
        QVERIFY(form.control(3));
        QVERIFY(console.data.cihaztable.locate("cihazno", 3));
        // The first Delete is answered No and leaves all four rows. The second is answered Yes and
        // removes the row, its permission rows and its control.
        console.dialogs.answer(Dialogs::No);
        form.kapinav()->press(DbNavigator::Delete);
        QCOMPARE(console.dialogs.last().text,
                 QStringLiteral("Bu cihazı silmek istediğinizden emin misiniz? "));
        QCOMPARE(db.count("cihazlar"), 4);
        console.dialogs.answer(Dialogs::Yes);
        form.kapinav()->press(DbNavigator::Delete);
        QCOMPARE(db.count("cihazlar", "cihazno=3"), 0);
        QCOMPARE(db.count("kapi_yetkileri", "cihazno=3"), 0);
        QVERIFY(!form.control(3));
    }

    // Every control of the three windows carries a caption or an accessible name; with
    // VELTRANA_SCREENSHOT_DIR set the windows are also saved as pictures for a person to look at.
    void windowsNameTheirControls() {
        TestDatabase db(QStringLiteral("look"));
        QVERIFY2(db.isReady(), qPrintable(db.error()));
        QVERIFY(db.run(
            "insert into kapi_gruplari (id, kapi_adi) values (1, 'Ana Kapı');"
            "insert into cihazlar (cihazno, cihazadi, cihazadres, aktif, kapi_grubu, durum, giris_cikis) "
            "values (1, 'Turnike Giriş', 1, 1, 1, 1, 1), (2, 'Turnike Çıkış', 2, 1, 1, 2, 2);"));
        TestHome home(db.params());
        home.set("ayarlar", "comport", "/dev/null/none");
        ConsoleSide console;
        QVERIFY(console.data.baglantikur());
        const std::vector<std::unique_ptr<DeviceWindow>> windows = console.deviceWindows();
        const QString dir = qEnvironmentVariable("VELTRANA_SCREENSHOT_DIR");
        for (auto& w : windows) {
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            QCOMPARE(w->windowTitle(), QStringLiteral("Kapı / Cihaz Ayarları"));
            // Only buttons, item views and line edits are checked. Their children inside an item
            // view are skipped.
            for (QWidget* c : w->findChildren<QWidget*>()) {
                if (!qobject_cast<QAbstractButton*>(c) && !qobject_cast<QAbstractItemView*>(c) &&
                    !qobject_cast<QLineEdit*>(c))
                    continue;
                bool insideView = false;
                // Walks the parents up to the window. An item view anywhere on the way marks the
                // control as part of that view.
                for (QWidget* p = c->parentWidget(); p && p != w.get(); p = p->parentWidget())
                    insideView = insideView || qobject_cast<QAbstractItemView*>(p);
                if (insideView) continue; // the view's own corner button and headers
                const auto* b = qobject_cast<QAbstractButton*>(c);
                QVERIFY2(!c->objectName().isEmpty(),
                         qPrintable(w->objectName() + ": a control without a name"));
                // A button passes with its visible text; any other control needs an accessible
                // name.
                QVERIFY2((b && !b->text().isEmpty()) || !c->accessibleName().isEmpty(),
                         qPrintable(w->objectName() + ": " + c->objectName()));
            }
            // Saved only when the directory variable is set, after the window is exposed so the
            // grab shows it drawn.
            if (!dir.isEmpty())
                w->grab().save(dir + QLatin1Char('/') + w->objectName() + QStringLiteral(".png"));
            w->hide();
        }
    }

    // The three windows' grids show every direction as its text, the auxiliary device's included.
    void gridsShowDirectionTexts() {
        TestDatabase db(QStringLiteral("direction"));
        QVERIFY2(db.isReady(), qPrintable(db.error()));
        // One device per giris_cikis value: 1, 2 and 3.
        QVERIFY(db.run("insert into cihazlar (cihazno, cihazadi, cihazadres, aktif, giris_cikis) values"
                       " (1, 'Giriş', 1, 1, 1), (2, 'Çıkış', 2, 1, 2), (3, 'Ek', 3, 1, 3);"));
        TestHome home(db.params());
        home.set("ayarlar", "comport", "/dev/null/none");
        ConsoleSide console;
        QVERIFY(console.data.baglantikur());
        const std::vector<std::unique_ptr<DeviceWindow>> windows = console.deviceWindows();
        for (auto& w : windows) {
            DatasetModel* m = w->model();
            const int column = m->columnOfField(QStringLiteral("giris_cikis"));
            QVERIFY2(column >= 0, qPrintable(w->objectName()));
            QStringList shown;
            for (int r = 0; r < m->rowCount(); ++r)
                shown << m->displayText(r, column);
            // Sorted so the comparison does not depend on row order.
            shown.sort();
            QCOMPARE(shown, (QStringList{"Ek Cihaz Giriş/Çıkış", "Giriş", "Çıkış"}));
        }
    }

    // Device window editing ----------------------------------------------------------------------------

    // A new number renumbers the device's permission rows; a number of another device is refused.
    void editRenumbers_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("number");      // cihazno of the edited row afterwards
        QTest::addColumn<int>("matrixAtOld"); // kapi_yetkileri rows still at 7
        QTest::addColumn<bool>("warned");
        // Empty text is not a number and cancels the edit. 8 belongs to the other device, so a
        // warning appears and nothing changes.
        QTest::newRow("changed") << "12" << 12 << 0 << false;
        QTest::newRow("unchanged") << "7" << 7 << 1 << false;
        QTest::newRow("not a number cancels") << "" << 7 << 1 << false;
        QTest::newRow("taken number refused") << "8" << 7 << 1 << true;
    }
    void editRenumbers() {
        QFETCH(QString, typed);
        QFETCH(int, number);
        QFETCH(int, matrixAtOld);
        QFETCH(bool, warned);
        TestDatabase db(QStringLiteral("edit"));
        QVERIFY2(db.isReady(), qPrintable(db.error()));
        QVERIFY(db.run(
            "insert into cihazlar (cihazno, cihazadi, aktif) values (7, 'Kapı', 1), (8, 'Arka', 1);"
            "insert into kapi_yetkileri (cihazno, herzamanyetki, grup_id) values (7, 1, 1), (8, 1, 1);"));
        TestHome home(db.params());
        home.set("ayarlar", "comport", "/dev/null/none");
        ConsoleSide console;
        QVERIFY(console.data.baglantikur());
        Tmw_kapiayarform form(console.data, console.settings, nullptr);
        console.data.cihaztable.first();
        // The handler first checks the dialog shows 7 and rejects otherwise, so opening the wrong
        // row shows up in the counts.
        console.dialogs.answerDialog([&](QDialog* d) {
            auto* edit = d->findChild<QLineEdit*>("cihaznoedit");
            if (!edit || edit->text() != "7") return int(QDialog::Rejected);
            edit->setText(typed);
            d->findChild<QLineEdit*>("cihazadi")->setText("Ön Kapı");
            return int(QDialog::Accepted);
        });
        form.cihazduzenle();
        // id 1 is device 7's row, whatever number it carries after the edit.
        QCOMPARE(db.count("cihazlar", QStringLiteral("cihazno=%1 and id=1").arg(number)), 1);
        QCOMPARE(db.count("kapi_yetkileri", "cihazno=7"), matrixAtOld);
        QCOMPARE(db.count("kapi_yetkileri", "cihazno=8"), 1);
        QCOMPARE(console.dialogs.messages().size(), warned ? 1 : 0);
        // In every case the table ends back in browse state.
        QCOMPARE(console.data.cihaztable.state(), Dataset::State::Browse);
    }

    // A renumbering whose COMMIT loses its answer is reported, and the list shows what the server holds:
    // the device and its permission rows renumbered together, or neither.
    void editRenumberLostCommit_data() {
        QTest::addColumn<TcpProxy::Cut>("where");
        QTest::newRow("cut before") << TcpProxy::Cut::BeforeStatement;
        QTest::newRow("cut after") << TcpProxy::Cut::AfterStatement;
    }
    void editRenumberLostCommit() {
        QFETCH(TcpProxy::Cut, where);
        TestDatabase db(QStringLiteral("edit"));
        QVERIFY2(db.isReady(), qPrintable(db.error()));
        QVERIFY(db.run("insert into cihazlar (cihazno, cihazadi, aktif) values (7, 'Kapı', 1);"
                       "insert into kapi_yetkileri (cihazno, herzamanyetki, grup_id) values (7, 1, 1);"));
        // The relay sits between the console and the database server, and the login port setting
        // sends the console through it.
        TcpProxy relay(db.params().host, quint16(db.params().port));
        TestHome home(db.params());
        home.set("ayarlar", "comport", "/dev/null/none");
        home.set("login", "port", QString::number(relay.port()));
        ConsoleSide console;
        QVERIFY(console.data.baglantikur());
        Tmw_kapiayarform form(console.data, console.settings, nullptr);
        console.data.cihaztable.first();
        console.dialogs.answerDialog([&](QDialog* d) {
            d->findChild<QLineEdit*>("cihaznoedit")->setText("12");
            return int(QDialog::Accepted);
        });
        // The connection is cut at COMMIT, either before the statement reaches the server or after
        // it. The server therefore either never commits, or commits without the client learning
        // the result.
        relay.cutAt("COMMIT", where);
        QVERIFY(!form.cihazduzenle());
        QCOMPARE(console.dialogs.messages().size(), 1);
        QVERIFY2(console.dialogs.last().text.contains(QStringLiteral("sonucu bilinmiyor")),
                 qPrintable(console.dialogs.last().text));
        QCOMPARE(relay.seen(), 1);
        // The server holds 12 only if the commit went through. The re-read list and the permission
        // rows must show that same number.
        const int number = where == TcpProxy::Cut::AfterStatement ? 12 : 7;
        QCOMPARE(db.count("cihazlar", QStringLiteral("cihazno=%1").arg(number)), 1);
        QCOMPARE(db.count("kapi_yetkileri", QStringLiteral("cihazno=%1").arg(number)), 1);
        QCOMPARE(console.data.cihaztable.state(), Dataset::State::Browse);
        QCOMPARE(console.data.cihaztable.value("cihazno").toInt(), number);
    }

    // Insert on the MW window proposes the highest number + 1 and makes the device active.
    void mwInsert() {
        TestDatabase db(QStringLiteral("mwins"));
        QVERIFY2(db.isReady(), qPrintable(db.error()));
        // The highest number is 9, and it is inactive, so the proposal is 10 whatever aktif says.
        QVERIFY(db.run("insert into cihazlar (cihazno, aktif) values (3, 1), (9, 0);"
                       "insert into gruplar (id, grup_adi) values (1, 'G');"));
        TestHome home(db.params());
        ConsoleSide console;
        QVERIFY(console.data.baglantikur());
        Tmw_kapiayarform form(console.data, console.settings, nullptr);
        QString proposed;
        console.dialogs.answerDialog([&](QDialog* d) {
            proposed = d->findChild<QLineEdit*>("cihaznoedit")->text();
            return int(QDialog::Accepted);
        });
        form.kapinav()->press(DbNavigator::Insert);
        QCOMPARE(proposed, QStringLiteral("10"));
        QCOMPARE(db.count("cihazlar", "cihazno=10 and aktif=1"), 1);
        QCOMPARE(db.count("kapi_yetkileri", "cihazno=10 and grup_id=1"), 1);
        // "Tamam" with an empty number leaves nothing.
        console.dialogs.answerDialog([&](QDialog* d) {
            // Clearing the number and accepting inserts nothing, and the count stays at 3.
            d->findChild<QLineEdit*>("cihaznoedit")->clear();
            return int(QDialog::Accepted);
        });
        form.kapinav()->press(DbNavigator::Insert);
        QCOMPARE(db.count("cihazlar"), 3);
    }
};

// QTEST_MAIN makes the application object and runs each private slot as a test. The moc include
// supplies the Q_OBJECT code for this class, which is defined in a source file.
QTEST_MAIN(TstDevices)
#include "tst_devices.moc"
