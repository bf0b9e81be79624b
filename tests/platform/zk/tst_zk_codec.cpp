/*
 * Tests the packet codec, the attendance-record layouts, the version rules and the screen answer
 * lines against fixed vectors and hand-built rows. Most tests are table-driven: each *_data slot
 * adds rows and the matching slot runs them. sheetVectors branches on a kind column, so packets,
 * events, checksums, comm keys and clock values share one table. The deframe helper feeds a stream
 * to a TcpDeframer in fixed-size reads and drains it after each read, so framing tests can show
 * that the read size does not change the result. bindingVersionCanBeOverridden sets a process
 * environment variable and clears it again before returning.
 */
#include "platform/zk/ZkAnswer.h"
#include "platform/zk/ZkCodec.h"
#include "platform/zk/ZkVersion.h"

#include <QRandomGenerator>
#include <QTest>

using namespace zk;

namespace {

// Spaces are removed before QByteArray::fromHex, so rows can be written in byte groups such as "50
// 50 82 7D".
QByteArray bytes(const char* hexText) {
    return QByteArray::fromHex(QByteArray(hexText).replace(' ', ""));
}

// A ZK packet with the TCP prefix in front ("…" in the protocol sheet).
QByteArray tcp(const char* hexText) {
    const QByteArray body = bytes(hexText);
    QByteArray out = bytes("50 50 82 7D");
    // The body length follows the prefix as four bytes, low byte first: an 8-byte body gets 08 00
    // 00 00.
    const quint32 n = quint32(body.size());
    for (int i = 0; i < 4; ++i)
        out.append(char((n >> (8 * i)) & 0xFF));
    return out + body;
}

// Flattens a record into one "id|verify|state|date time|workcode" string, with month to second
// zero-padded to two digits, so a whole record compares as one string.
QString attText(const AttLog& a) {
    return QStringLiteral("%1|%2|%3|%4-%5-%6 %7:%8:%9|%10")
        .arg(a.enrollNumber)
        .arg(a.verifyMethod)
        .arg(a.attState)
        .arg(a.year)
        .arg(a.month, 2, 10, QLatin1Char('0'))
        .arg(a.day, 2, 10, QLatin1Char('0'))
        .arg(a.hour, 2, 10, QLatin1Char('0'))
        .arg(a.minute, 2, 10, QLatin1Char('0'))
        .arg(a.second, 2, 10, QLatin1Char('0'))
        .arg(a.workCode);
}

// Deframes a whole stream; returns the good packets and counts what was skipped.
QList<Packet> deframe(const QByteArray& stream, int chunk, int* garbage = nullptr,
                      ZeroChecksum zero = ZeroChecksum::Reject) {
    TcpDeframer d(zero);
    QList<Packet> out;
    int skipped = 0;
    // The last read is cut short by qMin: a 20-byte stream read 3 bytes at a time goes in as six
    // 3-byte slices and one 2-byte slice.
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
        d.append(QByteArrayView(stream).sliced(at, qMin<qsizetype>(chunk, stream.size() - at)));
        // One read can complete several packets or none, so next() is drained until it asks for
        // more.
        for (;;) {
            auto r = d.next();
            if (r.status == TcpDeframer::Status::NeedMore) break;
            // Any status other than NeedMore or Packet counts once, so skipped counts skip
            // results, not bytes.
            if (r.status == TcpDeframer::Status::Packet)
                out.append(r.packet);
            else
                ++skipped;
        }
    }
    if (garbage) *garbage = skipped;
    return out;
}

// A 4-character id zero-padded to 24 bytes, then 12 more bytes, for 36 bytes in all; deframer_data
// uses it as well.
const QByteArray SheetEventData =
    bytes("31 32 33 34") + QByteArray(20, '\0') + bytes("01 00 18 05 11 08 1E 0F 00 00 00 00");

} // namespace

// Each *_data slot supplies the rows for the slot of the same name without the suffix.
class TestZkCodec : public QObject {
    Q_OBJECT

private slots:
    // The protocol sheet's vectors and the other event layouts, one row each.
    void sheetVectors_data();
    void sheetVectors();
    void deframer_data();
    void deframer();
    void zeroChecksumFromAHost();
    void randomInputNeverYieldsAnEvent();
    void attLogRejectsWhatDoesNotFit_data();
    void attLogRejectsWhatDoesNotFit();
    void versionRule_data();
    void versionRule();
    void bindingVersionCanBeOverridden();
    // The screen lines both programs answer a card with.
    void answerLines_data();
    void answerLines();
};

void TestZkCodec::sheetVectors_data() {
    // kind: packet (wire = TCP frame, or a bare packet when fields["udp"]), event (a packet whose
    // data is an attendance record; fields["att"] = expected record, "" = must be rejected),
    // checksum (wire = packet whose checksum field is checked), commkey, clock.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QVariantMap>("fields");

    // One row with the expected command, session, reply id and data; with udp false the wire bytes
    // go through the TCP deframer.
    auto packet = [](const char* name, const QByteArray& wire, int command, int session, int reply,
                     const QByteArray& data = {}, bool udp = false) {
        QTest::newRow(name) << "packet" << wire
                            << QVariantMap{{"command", command},
                                           {"session", session},
                                           {"reply", reply},
                                           {"data", data},
                                           {"udp", udp}};
    };
    // Some rows spell out the whole frame and others let tcp() add the prefix and length; either
    // way the frame must re-encode byte for byte.
    packet("1 connect", bytes("50 50 82 7D 08 00 00 00 E8 03 17 FC 00 00 00 00"), CMD_CONNECT, 0, 0);
    packet("2 connect ack", bytes("50 50 82 7D 08 00 00 00 D0 07 05 A9 2A 4F 00 00"), CMD_ACK_OK, 0x4F2A, 0);
    packet("3 reg_event", bytes("50 50 82 7D 0C 00 00 00 F4 01 DF AE 2A 4F 01 00 01 00 00 00"), CMD_REG_EVENT,
           0x4F2A, 1, bytes("01 00 00 00"));
    packet("4 reg_event ack", tcp("D0 07 04 A9 2A 4F 01 00"), CMD_ACK_OK, 0x4F2A, 1);
    packet("6 event ack", bytes("50 50 82 7D 08 00 00 00 D0 07 05 A9 2A 4F 00 00"), CMD_ACK_OK, 0x4F2A, 0);
    packet("7 unlock 3 s", bytes("50 50 82 7D 0C 00 00 00 1F 00 96 B0 2A 4F 02 00 1E 00 00 00"), CMD_UNLOCK,
           0x4F2A, 2, bytes("1E 00 00 00"));
    packet("7 unlock ack", tcp("D0 07 03 A9 2A 4F 02 00"), CMD_ACK_OK, 0x4F2A, 2);
    // The size 11 is given explicitly because the data holds NUL bytes, which would end a plain C
    // string: three bytes, a space and seven letters.
    packet("8 write_lcd",
           bytes("50 50 82 7D 13 00 00 00 42 00 F7 59 2A 4F 03 00 01 00 00 20 57 65 6C 63 6F 6D 65"),
           CMD_WRITE_LCD, 0x4F2A, 3, QByteArray("\x01\x00\x00 Welcome", 11));
    packet("9 clear_lcd", tcp("43 00 8E B0 2A 4F 04 00"), CMD_CLEAR_LCD, 0x4F2A, 4);
    packet("10 get_time", tcp("C9 00 07 B0 2A 4F 05 00"), CMD_GET_TIME, 0x4F2A, 5);
    packet("10 get_time answer", tcp("D0 07 B6 20 2A 4F 05 00 97 59 B3 2E"), CMD_ACK_OK, 0x4F2A, 5,
           bytes("97 59 B3 2E"));
    packet("11 exit", tcp("E9 03 E6 AC 2A 4F 06 00"), CMD_EXIT, 0x4F2A, 6);
    packet("11 exit ack", tcp("D0 07 FF A8 2A 4F 06 00"), CMD_ACK_OK, 0x4F2A, 6);

    // 14 is the 13 characters plus the literal's terminating NUL, so the checksummed data includes
    // that NUL.
    QTest::newRow("checksum ZKFaceVersion")
        << "checksum" << (bytes("0B 00 5A 17 F3 8D 03 00") + QByteArray("ZKFaceVersion", 14))
        << QVariantMap{};
    // One data byte after the 8-byte header, so the checksum is tested on an odd-length payload.
    QTest::newRow("checksum odd length")
        << "checksum" << bytes("D0 07 29 6A F3 8D 0A 00 09") << QVariantMap{};

    // An empty att string marks a row whose record must be rejected.
    auto event = [](const char* name, const QByteArray& wire, const char* att, bool udp = false) {
        QTest::newRow(name) << "event" << wire
                            << QVariantMap{{"att", QString::fromLatin1(att)}, {"udp", udp}};
    };
    event("5 event, 36 bytes", bytes("50 50 82 7D 2C 00 00 00 F4 01 5E 7B 01 00 00 00") + SheetEventData,
          "1234|1|0|2024-05-17 08:30:15|0");
    // A bare packet with no TCP prefix whose 10-byte record decodes to the same fields as the
    // 36-byte one.
    event("udp event, 10 bytes", bytes("F4 01 F0 DC 01 00 00 00 D2 04 01 00 18 05 11 08 1E 0F"),
          "1234|1|0|2024-05-17 08:30:15|0", true);
    // The other layouts, laid out by hand from the sheet's table.
    auto built = [](const QByteArray& data) { return encodeTcp(Packet{CMD_REG_EVENT, 1, 0, data}); };
    // 24 padded id bytes plus 8 bytes make 32. The longer rows append to this, and built() lets
    // encodeTcp compute their checksum instead of copying one.
    const QByteArray ascii = QByteArray("A-77", 4) + QByteArray(20, '\0') + bytes("0F 01 19 0C 1F 17 3B 3A");
    event("event, 12 bytes", built(bytes("40 E2 01 00 04 05 18 01 02 03 04 05")),
          "123456|4|5|2024-01-02 03:04:05|0");
    // The last four bytes do not appear in the expected record, which is why sheetVectors does not
    // compare re-encoded bytes for length 14.
    event("event, 14 bytes", built(bytes("FF FF 02 01 19 0C 1F 17 3B 3A AA BB CC DD")),
          "65535|2|1|2025-12-31 23:59:58|0");
    event("event, 32 bytes", built(ascii), "A-77|15|1|2025-12-31 23:59:58|0");
    event("event, 36 bytes, work code", built(ascii + bytes("07 00 00 00")),
          "A-77|15|1|2025-12-31 23:59:58|7");
    // The extra byte after the work code, like the 16 extra bytes of the 52-byte row, does not
    // change the record.
    event("event, 37 bytes", built(ascii + bytes("07 00 00 00 FF")), "A-77|15|1|2025-12-31 23:59:58|7");
    event("event, 52 bytes", built(ascii + bytes("09 00 00 00") + QByteArray(16, 'x')),
          "A-77|15|1|2025-12-31 23:59:58|9");
    // A 24-character id fills the whole id field with no terminator and comes back in full.
    event("24-character id", built(QByteArray(24, '7') + bytes("01 00 18 05 11 08 1E 0F")),
          "777777777777777777777777|1|0|2024-05-17 08:30:15|0");
    // Lengths 11, 20 and 34, and empty data, fall between the known layouts.
    event("unknown layout, 11 bytes", built(QByteArray(11, '\1')), "");
    event("unknown layout, 20 bytes", built(QByteArray(20, '\1')), "");
    event("unknown layout, 34 bytes", built(QByteArray(34, '\1')), "");
    event("empty event", built({}), "");

    // Key and session go in and four bytes come out; key 0 still yields nonzero bytes.
    QTest::newRow("commkey 123456") << "commkey" << bytes("26 7F 32 B6")
                                    << QVariantMap{{"key", 123456}, {"session", 0x4F2A}};
    QTest::newRow("commkey 0") << "commkey" << bytes("61 7D 32 36")
                               << QVariantMap{{"key", 0}, {"session", 0x4F2A}};
    QTest::newRow("clock") << "clock" << bytes("97 59 B3 2E")
                           << QVariantMap{{"time", QDateTime(QDate(2024, 5, 17), QTime(8, 30, 15))}};
}

void TestZkCodec::sheetVectors() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, wire);
    QFETCH(QVariantMap, fields);

    if (kind == "packet" || kind == "event") {
        Packet p;
        // Bare-packet rows decode directly and must re-encode with encodePacket to the same bytes.
        if (fields["udp"].toBool()) {
            QString error;
            auto decoded = decodePacket(wire, &error);
            QVERIFY2(decoded, qPrintable(error));
            p = *decoded;
            QCOMPARE(encodePacket(p), wire);
        } else {
            int garbage = 0;
            // Reads of 3 bytes split the prefix and header across appends, so even single-packet
            // rows exercise partial reads.
            const auto packets = deframe(wire, 3, &garbage);
            QCOMPARE(garbage, 0);
            QCOMPARE(packets.size(), 1);
            p = packets.first();
            QCOMPARE(encodeTcp(p), wire); // the checksum we compute is the one on the wire
        }
        if (kind == "packet") {
            QCOMPARE(int(p.command), fields["command"].toInt());
            QCOMPARE(int(p.session), fields["session"].toInt());
            QCOMPARE(int(p.replyId), fields["reply"].toInt());
            QCOMPARE(p.data, fields["data"].toByteArray());
            return;
        }
        // An event row must arrive as CMD_REG_EVENT with EF_ATTLOG in the session field before its
        // data is decoded.
        QCOMPARE(p.command, CMD_REG_EVENT);
        QCOMPARE(quint32(p.session), EF_ATTLOG);
        QString error;
        const auto log = decodeAttLog(p.data, &error);
        const QString expected = fields["att"].toString();
        // An empty expectation requires a rejection whose error mentions the unknown layout, not
        // some other failure.
        if (expected.isEmpty()) {
            QVERIFY(!log);
            QVERIFY(error.contains("no known layout"));
            return;
        }
        QVERIFY2(log, qPrintable(error));
        QCOMPARE(attText(*log), expected);
        // The emulator's encoder writes the same fields back in the same layout.
        const auto again = encodeAttLog(*log, int(p.data.size()));
        QVERIFY(again);
        QCOMPARE(attText(*decodeAttLog(*again)), expected);
        // Bytes are compared only where every input byte is part of the record; the 37- and
        // 52-byte rows and the 14-byte row carry bytes the decoder drops.
        if (p.data.size() <= 36 && p.data.size() != 14) QCOMPARE(*again, p.data);
    } else if (kind == "checksum") {
        // The checksum field sits in bytes 2 and 3 of a bare packet, low byte first.
        const quint16 onWire = quint16(quint8(wire[2]) | (quint8(wire[3]) << 8));
        const auto p = decodePacket(wire);
        QVERIFY(p);
        QCOMPARE(checksum(p->command, p->session, p->replyId, p->data), onWire);
    } else if (kind == "commkey") {
        const quint32 key = fields["key"].toUInt();
        const quint16 session = quint16(fields["session"].toUInt());
        QCOMPARE(commKeyAuth(key, session), wire);
        QVERIFY(commKeyMatches(wire, key, session));
        QVERIFY(commKeyMatches(commKeyAuth(key, session, 0x07), key, session)); // any tick byte
        QVERIFY(!commKeyMatches(wire, key + 1, session));
        // The scrambling drops the low byte of the sum, so only the session's high byte shows.
        QVERIFY(!commKeyMatches(wire, key, session ^ 0x0100));
    } else if (kind == "clock") {
        // The clock is checked both ways: encoded bytes against the vector, then decoded back to
        // the same time.
        const QDateTime t = fields["time"].toDateTime();
        const quint32 v = encodeDeviceTime(t);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(&v), 4), wire); // little-endian host
        QCOMPARE(decodeDeviceTime(v), t);
    } else {
        // Catches a row whose kind is misspelled, which would otherwise pass without checks.
        QFAIL("unknown row kind");
    }
}

void TestZkCodec::deframer_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QList<int>>("commands"); // commands of the good packets, in order
    QTest::addColumn<bool>("skips");          // whether something had to be skipped

    const QByteArray ack = tcp("D0 07 04 A9 2A 4F 01 00");
    const QByteArray event = bytes("50 50 82 7D 2C 00 00 00 F4 01 5E 7B 01 00 00 00") + SheetEventData;
    const QByteArray timeAnswer = tcp("D0 07 B6 20 2A 4F 05 00 97 59 B3 2E");

    // 2000, 500, 2000 are the commands of ack, event and timeAnswer in that order.
    QTest::newRow("packets back to back") << ack + event + timeAnswer << QList<int>{2000, 500, 2000} << false;
    // Terminals always fill in the checksum; only the device side lets a 0 pass.
    QTest::newRow("checksum 0 from a terminal") << tcp("D0 07 00 00 2A 4F 01 00") << QList<int>{} << true;
    // The stray "50 50" starts like a prefix but is not one, so the deframer must resync on the
    // real prefix of ack.
    QTest::newRow("garbage before") << QByteArray("\x01\x02\x50\x50", 4) + ack << QList<int>{2000} << true;
    QTest::newRow("garbage between") << ack + QByteArray(100, '\x7F') + event << QList<int>{2000, 500}
                                     << true;
    // The same frame as ack but with a different checksum byte: it is dropped and the event after
    // it still comes through.
    QTest::newRow("wrong checksum, then a good packet")
        << tcp("D0 07 05 A9 2A 4F 01 00") + event << QList<int>{500} << true;
    // The deframer must skip a frame with an oversized length rather than wait for that many
    // bytes, and still find the ack.
    QTest::newRow("oversized length")
        << bytes("50 50 82 7D FF FF FF 7F D0 07") + ack << QList<int>{2000} << true;
    // The declared length of 4 is shorter than the 8-byte header every other row here has.
    QTest::newRow("length below the header")
        << bytes("50 50 82 7D 04 00 00 00 D0 07 05 A9") + ack << QList<int>{2000} << true;
    // A truncated packet swallows the start of the next one; that one is still found.
    QTest::newRow("truncated packet") << event.left(30) + event << QList<int>{500} << true;
    // A partial prefix at the end is held back as NeedMore, not skipped, so skips stays false.
    QTest::newRow("prefix split at the end") << ack + bytes("50 50 82") << QList<int>{2000} << false;
}

void TestZkCodec::deframer() {
    QFETCH(QByteArray, stream);
    QFETCH(QList<int>, commands);
    QFETCH(bool, skips);
    // However the stream is cut into reads, the result is the same.
    for (int chunk : {1, 5, 4096}) {
        int garbage = 0;
        QList<int> got;
        for (const Packet& p : deframe(stream, chunk, &garbage))
            got.append(p.command);
        QCOMPARE(got, commands);
        // Only whether anything was skipped is compared, not how many times.
        QCOMPARE(garbage > 0, skips);
    }
}

void TestZkCodec::zeroChecksumFromAHost() {
    // The host's unlock carries a checksum of 00 00: Reject drops it, and Accept passes it
    // through.
    const QByteArray unlock = tcp("1F 00 00 00 2A 4F 02 00 1E 00 00 00");
    QCOMPARE(deframe(unlock, 4096, nullptr, ZeroChecksum::Reject).size(), 0);
    const auto accepted = deframe(unlock, 4096, nullptr, ZeroChecksum::Accept);
    QCOMPARE(accepted.size(), 1);
    QCOMPARE(accepted.first().command, CMD_UNLOCK);
}

void TestZkCodec::randomInputNeverYieldsAnEvent() {
    // A fixed seed makes every run see the same 2000 random streams.
    QRandomGenerator random(20240517);
    int events = 0;
    for (int round = 0; round < 2000; ++round) {
        // bounded(1, 300) excludes the upper bound, so streams are 1 to 299 bytes long.
        QByteArray stream(random.bounded(1, 300), '\0');
        for (char& c : stream)
            c = char(random.bounded(256));
        // Half the rounds start like a real packet so that length and checksum checks are reached.
        if (round % 2) stream.prepend(bytes("50 50 82 7D 2C 00 00 00 F4 01"));
        // The read size is random too, from 1 to 64 bytes.
        for (const Packet& p : deframe(stream, 1 + random.bounded(64))) {
            if (p.command == CMD_REG_EVENT && decodeAttLog(p.data)) ++events;
        }
        // The result is discarded; raw random bytes go straight to the record decoder, which must
        // simply return for any length.
        decodeAttLog(stream); // any length, any bytes
    }
    QCOMPARE(events, 0);
}

void TestZkCodec::attLogRejectsWhatDoesNotFit_data() {
    QTest::addColumn<QString>("enroll");
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("verify");

    // The 10-byte layout takes only numbers up to 65535, the 12-byte layout only numbers up to the
    // u32 limit, and the 36-byte layout at most 24 characters. Verify must fit in a byte, and 20
    // matches no layout.
    QTest::newRow("text in the 10-byte layout") << "ABC" << 10 << 1;
    QTest::newRow("over 65535 in the 10-byte layout") << "65536" << 10 << 1;
    QTest::newRow("over u32 in the 12-byte layout") << "4294967296" << 12 << 1;
    QTest::newRow("25 characters") << QString(25, QLatin1Char('1')) << 36 << 1;
    QTest::newRow("verify over a byte") << "1" << 36 << 256;
    QTest::newRow("no such layout") << "1" << 20 << 1;
}

void TestZkCodec::attLogRejectsWhatDoesNotFit() {
    QFETCH(QString, enroll);
    QFETCH(int, layout);
    QFETCH(int, verify);
    // The date, time and other fields hold valid values, so any failure comes from the row's id,
    // verify or layout.
    AttLog log{enroll, verify, 0, 2024, 5, 17, 8, 30, 15, 0};
    QString error;
    // A failure must give both an empty result and a nonempty error.
    QVERIFY(!encodeAttLog(log, layout, &error));
    QVERIFY(!error.isEmpty());
}

void TestZkCodec::versionRule_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("number");
    QTest::addColumn<bool>("extended");
    QTest::addColumn<bool>("panelAccepts");

    QTest::newRow("6.0.3.3") << "6.0.3.3" << qint64(100664067) << true << true;
    QTest::newRow("6.0.0.0 threshold") << "6.0.0.0" << qint64(100663296) << true << false;
    QTest::newRow("5.255.255.255") << "5.255.255.255" << qint64(100663295) << false << false;
    QTest::newRow("6.0.3.2") << "6.0.3.2" << qint64(100664066) << true << false;
    QTest::newRow("6.0.3.10") << "6.0.3.10" << qint64(100664074) << true << true;
    QTest::newRow("7.0.0.0") << "7.0.0.0" << qint64(117440512) << true << true;
    // The two rules disagree: byte-wise above 6.0.3.3, decimal-wise below it.
    QTest::newRow("6.0.2.300") << "6.0.2.300" << qint64(100664108) << true << false;
    // Missing fields count as 0: 6.1 gives 6×16777216 + 1×65536 = 100728832.
    QTest::newRow("missing fields") << "6.1" << qint64(100728832) << true << true;
    // A field that is not a number counts as 0, so this packs like 6.0.3.3.
    QTest::newRow("field not a number") << "6.x.3.3" << qint64(100664067) << true << true;
    QTest::newRow("not a version") << "abc" << qint64(0) << false << false;
    QTest::newRow("empty") << "" << qint64(0) << false << false;
    // Fields after the fourth are ignored.
    QTest::newRow("fifth field ignored") << "6.0.3.3.9" << qint64(100664067) << true << true;
}

void TestZkCodec::versionRule() {
    QFETCH(QString, text);
    QFETCH(qint64, number);
    QFETCH(bool, extended);
    QFETCH(bool, panelAccepts);
    QCOMPARE(versionNumber(text), number);
    // usesExtendedEvents takes the packed number, while meetsPanelMinimum takes the text.
    QCOMPARE(usesExtendedEvents(versionNumber(text)), extended);
    QCOMPARE(meetsPanelMinimum(text), panelAccepts);
}

void TestZkCodec::bindingVersionCanBeOverridden() {
    // This is the value with the environment variable unset.
    QCOMPARE(bindingVersion(), QStringLiteral("6.0.3.3"));
    QVERIFY(meetsPanelMinimum(bindingVersion()));
    // The variable's text is returned as is, and it is cleared afterwards so later tests see the
    // default again.
    qputenv("VELTRANA_ZK_LIBRARY_VERSION", "5.0.0.1");
    QCOMPARE(bindingVersion(), QStringLiteral("5.0.0.1"));
    qunsetenv("VELTRANA_ZK_LIBRARY_VERSION");
}

void TestZkCodec::answerLines_data() {
    QTest::addColumn<int>("izin");
    QTest::addColumn<QString>("isim");
    QTest::addColumn<QStringList>("lines");
    // Lines are centred in 16 columns with left padding only, (16 − length) / 2 spaces: 5 letters
    // get 5, 14 get 1, 15 get 0 and an empty name gets 8. The id 00123 gets 5, and the fourth line
    // is empty in every row.
    QTest::newRow("allowed, 5 letters")
        << 1 << "Ayşe." << QStringList{"  İzin verildi  ", "     00123", "     Ayşe.", ""};
    QTest::newRow("refused, 14 letters")
        << 2 << "Abcdefghijklmn" << QStringList{" İzin verilmedi  ", "     00123", " Abcdefghijklmn", ""};
    QTest::newRow("15 letters unchanged")
        << 1 << "Abcdefghijklmno" << QStringList{"  İzin verildi  ", "     00123", "Abcdefghijklmno", ""};
    QTest::newRow("empty name") << 2 << "" << QStringList{" İzin verilmedi  ", "     00123", "        ", ""};
}

void TestZkCodec::answerLines() {
    QFETCH(int, izin);
    QFETCH(QString, isim);
    // QTEST compares the result with the row's "lines" column.
    QTEST(zk::answerLines(izin, QStringLiteral("00123"), isim), "lines");
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestZkCodec)
#include "tst_zk_codec.moc"
