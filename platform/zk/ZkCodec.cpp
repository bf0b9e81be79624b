/*
 * Turns ZK packets into bytes and back, with no I/O. Little-endian helpers feed checksum, which
 * both encodePacket and decodePacket use, and encodeTcp adds the marker and length prefix that
 * TcpDeframer searches for. Only TcpDeframer keeps state: a buffer that append fills and repeated
 * calls to next drain. The comm-key, clock and attendance conversions stand alone.
 */
#include "platform/zk/ZkCodec.h"

namespace zk {

namespace {

constexpr char TcpMagic[4] = {0x50, 0x50, char(0x82), 0x7D};
constexpr int AsciiIdSize = 24;

// Little-endian reads with no bounds check: callers keep at+1 (at+3 for u32At) inside the view.
quint16 u16At(QByteArrayView b, qsizetype at) {
    return quint16(quint8(b[at]) | (quint8(b[at + 1]) << 8));
}

quint32 u32At(QByteArrayView b, qsizetype at) {
    return quint32(u16At(b, at)) | (quint32(u16At(b, at + 2)) << 16);
}

void putU16(QByteArray& b, quint16 v) {
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}

void putU32(QByteArray& b, quint32 v) {
    putU16(b, quint16(v & 0xFFFF));
    putU16(b, quint16(v >> 16));
}

void set(QString* error, const QString& text) {
    if (error) *error = text;
}

// Mirrors the 32 bits, so 1 gives 0x80000000.
quint32 bitReversed(quint32 v) {
    quint32 r = 0;
    for (int i = 0; i < 32; ++i)
        r = (r << 1) | ((v >> i) & 1u);
    return r;
}

} // namespace

quint16 checksum(quint16 command, quint16 session, quint16 replyId, QByteArrayView data) {
    // The sum is kept in 32 bits so carries survive until the fold; an odd last data byte counts
    // alone, as a low byte.
    quint32 sum = quint32(command) + session + replyId;
    qsizetype i = 0;
    for (; i + 1 < data.size(); i += 2)
        sum += u16At(data, i);
    if (i < data.size()) sum += quint8(data[i]);
    // Carries fold back in, possibly twice: 0x1FFFF gives 0x10000, then 1. For CONNECT with
    // session, reply id and data all zero, the sum is 1000 and the field is 65535 - 1000 = 64535.
    while (sum > 0xFFFF)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(0xFFFF - sum);
}

QByteArray encodePacket(const Packet& p) {
    QByteArray out;
    out.reserve(HeaderSize + p.data.size());
    putU16(out, p.command);
    putU16(out, checksum(p.command, p.session, p.replyId, p.data));
    putU16(out, p.session);
    putU16(out, p.replyId);
    out.append(p.data);
    return out;
}

QByteArray encodeTcp(const Packet& p) {
    const QByteArray body = encodePacket(p);
    QByteArray out(TcpMagic, 4);
    putU32(out, quint32(body.size()));
    out.append(body);
    return out;
}

std::optional<Packet> decodePacket(QByteArrayView raw, QString* error, ZeroChecksum zero) {
    if (raw.size() < HeaderSize) {
        set(error, QStringLiteral("packet of %1 bytes is shorter than its header").arg(raw.size()));
        return std::nullopt;
    }
    Packet p;
    p.command = u16At(raw, 0);
    const quint16 sent = u16At(raw, 2);
    p.session = u16At(raw, 4);
    p.replyId = u16At(raw, 6);
    p.data = raw.sliced(HeaderSize).toByteArray();
    const quint16 expected = checksum(p.command, p.session, p.replyId, p.data);
    // A zero field passes only when the caller asks for it; a true checksum of zero passes anyway,
    // since it equals expected.
    if (sent != expected && !(sent == 0 && zero == ZeroChecksum::Accept)) {
        set(error, QStringLiteral("wrong checksum %1 (expected %2) on command %3")
                       .arg(sent, 4, 16, QLatin1Char('0'))
                       .arg(expected, 4, 16, QLatin1Char('0'))
                       .arg(commandName(p.command)));
        return std::nullopt;
    }
    return p;
}

TcpDeframer::Result TcpDeframer::next() {
    Result r;
    if (m_buffer.isEmpty()) return r;
    const QByteArrayView magic(TcpMagic, 4);
    const qsizetype start = m_buffer.indexOf(magic);
    // Bytes before the marker are reported once as Garbage and removed, so the next call starts at
    // the marker.
    if (start != 0) {
        // Keep a tail that may be the beginning of a prefix still arriving.
        qsizetype keep = 0;
        if (start < 0) {
            // With no marker, up to three trailing bytes that equal the marker's first bytes stay,
            // longest match first: ten bytes whose last two match keep those two and skip eight.
            for (qsizetype k = qMin<qsizetype>(3, m_buffer.size()); k > 0; --k) {
                if (QByteArrayView(m_buffer).last(k) == magic.first(k)) {
                    keep = k;
                    break;
                }
            }
        }
        const qsizetype skip = start < 0 ? m_buffer.size() - keep : start;
        // The whole buffer may be the start of a marker, so nothing is skipped yet.
        if (skip == 0) return r;
        r.status = Status::Garbage;
        r.problem = QStringLiteral("skipped %1 bytes that do not start a packet: %2")
                        .arg(skip)
                        .arg(hex(QByteArrayView(m_buffer).first(qMin<qsizetype>(skip, 32))));
        m_buffer.remove(0, skip);
        return r;
    }
    if (m_buffer.size() < TcpPrefixSize) return r;
    const quint32 length = u32At(m_buffer, 4);
    if (length < quint32(HeaderSize) || length > quint32(MaxPacketSize)) {
        r.status = Status::Garbage;
        r.problem = QStringLiteral("skipped a packet with an impossible length of %1 bytes").arg(length);
        // Only the marker is removed, so the next call searches the bytes just after it for
        // another one.
        m_buffer.remove(0, 4);
        return r;
    }
    // A frame of length L needs 8 + L buffered bytes: a bare header, length 8, needs 16.
    if (m_buffer.size() < TcpPrefixSize + qsizetype(length)) return r;
    QString error;
    auto packet = decodePacket(QByteArrayView(m_buffer).sliced(TcpPrefixSize, length), &error, m_zero);
    if (!packet) {
        r.status = Status::Garbage;
        r.problem = QStringLiteral("skipped a bad packet: %1").arg(error);
        m_buffer.remove(0, 4);
        return r;
    }
    r.status = Status::Packet;
    r.packet = std::move(*packet);
    // A good frame is removed whole, which leaves the next one at the buffer's start.
    m_buffer.remove(0, TcpPrefixSize + length);
    return r;
}

QByteArray commKeyAuth(quint32 key, quint16 session, quint8 ticks) {
    // Key 1 on session 0 gives 0x80000000; the addition wraps modulo 2^32.
    const quint32 k = bitReversed(key) + session;
    const quint8 b[4] = {quint8((k & 0xFF) ^ 'Z'), quint8(((k >> 8) & 0xFF) ^ 'K'),
                         quint8(((k >> 16) & 0xFF) ^ 'S'), quint8(((k >> 24) & 0xFF) ^ 'O')};
    // The two 16-bit halves swap places: b2 b3 b0 b1.
    const quint8 c[4] = {b[2], b[3], b[0], b[1]};
    QByteArray out;
    // Output byte 2 is the tick byte itself, so a checker can read it back; c[2] does not reach
    // the output.
    out.append(char(c[0] ^ ticks));
    out.append(char(c[1] ^ ticks));
    out.append(char(ticks));
    out.append(char(c[3] ^ ticks));
    return out;
}

bool commKeyMatches(QByteArrayView auth, quint32 key, quint16 session) {
    if (auth.size() < 4) return false;
    // Only the first four bytes are compared, against an answer rebuilt with the tick byte found
    // at position 2.
    return QByteArrayView(commKeyAuth(key, session, quint8(auth[2]))) == auth.first(4);
}

quint32 encodeDeviceTime(const QDateTime& t) {
    const QDate d = t.date();
    const QTime h = t.time();
    // Every month counts 31 days and every year 372. For example, 15 March 2024 gives 24*372 +
    // 2*31 + 14 = 9004 days, which is 777945600 at midnight.
    const quint32 days = quint32((d.year() % 100) * 372 + (d.month() - 1) * 31 + d.day() - 1);
    return days * 86400u + quint32((h.hour() * 60 + h.minute()) * 60 + h.second());
}

// Undoes encodeDeviceTime in the mixed base 60, 60, 24, 31, 12, with day and month counted from
// zero; what remains is the year after 2000.
QDateTime decodeDeviceTime(quint32 v) {
    const int second = int(v % 60);
    v /= 60;
    const int minute = int(v % 60);
    v /= 60;
    const int hour = int(v % 24);
    v /= 24;
    const int day = int(v % 31) + 1;
    v /= 31;
    const int month = int(v % 12) + 1;
    v /= 12;
    return QDateTime(QDate(2000 + int(v), month, day), QTime(hour, minute, second));
}

bool isAttLogLayout(int n) {
    // Accepts the fixed lengths 10, 12, 14 and 32, or any length from 36 to 2040, the most data a
    // 2048-byte packet holds.
    return n == 10 || n == 12 || n == 14 || n == 32 || (n >= 36 && n <= MaxPacketSize - HeaderSize);
}

std::optional<AttLog> decodeAttLog(QByteArrayView data, QString* error) {
    const int n = int(data.size());
    if (!isAttLogLayout(n)) {
        set(error, QStringLiteral("attendance event with %1 bytes of data has no known layout: %2")
                       .arg(n)
                       .arg(hex(data.first(qMin(n, 64)))));
        return std::nullopt;
    }
    AttLog log;
    int at = 0; // offset of verify, state and time
    // Layouts 10 and 14 start with a u16 number and layout 12 with a u32; bytes after the eight
    // time bytes are not read.
    if (n == 10 || n == 14) {
        log.enrollNumber = QString::number(u16At(data, 0));
        at = 2;
    } else if (n == 12) {
        log.enrollNumber = QString::number(u32At(data, 0));
        at = 4;
    } else {
        // Text layouts keep the id in the first 24 bytes, ended by a NUL or by the field's end.
        // Verify and time follow at 24, and from 36 bytes on the work code sits at 32.
        QByteArrayView id = data.first(AsciiIdSize);
        const qsizetype nul = id.indexOf('\0');
        if (nul >= 0) id = id.first(nul);
        log.enrollNumber = QString::fromLatin1(id);
        at = AsciiIdSize;
        if (n >= 36) log.workCode = int(u32At(data, 32));
    }
    log.verifyMethod = quint8(data[at]);
    log.attState = quint8(data[at + 1]);
    log.year = 2000 + quint8(data[at + 2]);
    log.month = quint8(data[at + 3]);
    log.day = quint8(data[at + 4]);
    log.hour = quint8(data[at + 5]);
    log.minute = quint8(data[at + 6]);
    log.second = quint8(data[at + 7]);
    return log;
}

std::optional<QByteArray> encodeAttLog(const AttLog& log, int n, QString* error) {
    if (!isAttLogLayout(n)) {
        set(error, QStringLiteral("no attendance layout of %1 bytes").arg(n));
        return std::nullopt;
    }
    // Each time field must fit in a byte, and the year must lie in 2000 to 2255 so that year -
    // 2000 fits too.
    auto inByte = [](int v) { return v >= 0 && v <= 255; };
    if (!inByte(log.verifyMethod) || !inByte(log.attState) || log.year < 2000 || log.year > 2255 ||
        !inByte(log.month) || !inByte(log.day) || !inByte(log.hour) || !inByte(log.minute) ||
        !inByte(log.second)) {
        set(error, QStringLiteral("a verify, state or time value does not fit in a byte"));
        return std::nullopt;
    }
    QByteArray out;
    if (n == 10 || n == 14 || n == 12) {
        bool ok = false;
        const qulonglong id = log.enrollNumber.toULongLong(&ok);
        const qulonglong max = n == 12 ? 0xFFFFFFFFull : 0xFFFFull;
        // The bound follows the layout: 70000 fits layout 12 but not 10 or 14.
        if (!ok || id > max) {
            set(error, QStringLiteral("enrolment number \"%1\" is not a number from 0 to %2 (layout %3)")
                           .arg(log.enrollNumber)
                           .arg(max)
                           .arg(n));
            return std::nullopt;
        }
        if (n == 12)
            putU32(out, quint32(id));
        else
            putU16(out, quint16(id));
    } else {
        const QByteArray id = log.enrollNumber.toLatin1();
        // The Latin-1 round trip refuses other characters; a NUL is refused because decodeAttLog
        // would cut the id there.
        if (id.size() > AsciiIdSize || id.contains('\0') || QString::fromLatin1(id) != log.enrollNumber) {
            set(error, QStringLiteral("enrolment id \"%1\" does not fit in %2 characters")
                           .arg(log.enrollNumber)
                           .arg(AsciiIdSize));
            return std::nullopt;
        }
        out = id;
        out.append(QByteArray(AsciiIdSize - id.size(), '\0'));
    }
    out.append(char(log.verifyMethod));
    out.append(char(log.attState));
    out.append(char(log.year - 2000));
    out.append(char(log.month));
    out.append(char(log.day));
    out.append(char(log.hour));
    out.append(char(log.minute));
    out.append(char(log.second));
    if (n >= 36) putU32(out, quint32(log.workCode));
    // Zeros fill up to n: layout 14 gets four after ten written bytes, and layout 52 gets sixteen
    // after 36.
    out.append(QByteArray(n - out.size(), '\0'));
    return out;
}

Packet attLogEvent(const QByteArray& data) {
    return Packet{CMD_REG_EVENT, quint16(EF_ATTLOG), 0, data};
}

QString commandName(quint16 c) {
    switch (c) {
    case CMD_CONNECT:
        return QStringLiteral("CONNECT");
    case CMD_EXIT:
        return QStringLiteral("EXIT");
    case CMD_ENABLEDEVICE:
        return QStringLiteral("ENABLEDEVICE");
    case CMD_DISABLEDEVICE:
        return QStringLiteral("DISABLEDEVICE");
    case CMD_RESTART:
        return QStringLiteral("RESTART");
    case CMD_POWEROFF:
        return QStringLiteral("POWEROFF");
    case CMD_REFRESHDATA:
        return QStringLiteral("REFRESHDATA");
    case CMD_TESTVOICE:
        return QStringLiteral("TESTVOICE");
    case CMD_GET_VERSION:
        return QStringLiteral("GET_VERSION");
    case CMD_AUTH:
        return QStringLiteral("AUTH");
    case CMD_UNLOCK:
        return QStringLiteral("UNLOCK");
    case CMD_ENABLE_CLOCK:
        return QStringLiteral("ENABLE_CLOCK");
    case CMD_WRITE_LCD:
        return QStringLiteral("WRITE_LCD");
    case CMD_CLEAR_LCD:
        return QStringLiteral("CLEAR_LCD");
    case CMD_GET_TIME:
        return QStringLiteral("GET_TIME");
    case CMD_REG_EVENT:
        return QStringLiteral("REG_EVENT");
    case CMD_ACK_OK:
        return QStringLiteral("ACK_OK");
    case CMD_ACK_ERROR:
        return QStringLiteral("ACK_ERROR");
    case CMD_ACK_DATA:
        return QStringLiteral("ACK_DATA");
    case CMD_ACK_UNAUTH:
        return QStringLiteral("ACK_UNAUTH");
    case CMD_ACK_UNKNOWN:
        return QStringLiteral("ACK_UNKNOWN");
    // Codes without a name, such as CMD_OPTIONS_RRQ, print as decimal, here 11.
    default:
        return QString::number(c);
    }
}

QString hex(QByteArrayView bytes) {
    return QString::fromLatin1(bytes.toByteArray().toHex(' ')).toUpper();
}

} // namespace zk
