#pragma once

// The ZK terminals' packet format over TCP: framing, checksum, the comm-key scrambling, the
// device clock encoding and the layouts of pushed attendance events. Pure functions, no I/O,
// shared by the binding (host side) and the terminal emulator (device side).

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <optional>

namespace zk {

// Command codes (host to device).
inline constexpr quint16 CMD_CONNECT = 1000;
inline constexpr quint16 CMD_EXIT = 1001;
inline constexpr quint16 CMD_ENABLEDEVICE = 1002;
inline constexpr quint16 CMD_DISABLEDEVICE = 1003;
inline constexpr quint16 CMD_RESTART = 1004;
inline constexpr quint16 CMD_POWEROFF = 1005;
inline constexpr quint16 CMD_REFRESHDATA = 1013;
inline constexpr quint16 CMD_TESTVOICE = 1017;
inline constexpr quint16 CMD_GET_VERSION = 1100;
inline constexpr quint16 CMD_AUTH = 1102;
inline constexpr quint16 CMD_OPTIONS_RRQ = 11;
inline constexpr quint16 CMD_OPTIONS_WRQ = 12;
inline constexpr quint16 CMD_UNLOCK = 31;
inline constexpr quint16 CMD_GET_FREE_SIZES = 50;
inline constexpr quint16 CMD_ENABLE_CLOCK = 57;
inline constexpr quint16 CMD_STARTVERIFY = 60;
inline constexpr quint16 CMD_CANCELCAPTURE = 62;
inline constexpr quint16 CMD_WRITE_LCD = 66;
inline constexpr quint16 CMD_CLEAR_LCD = 67;
inline constexpr quint16 CMD_DOORSTATE_RRQ = 75;
inline constexpr quint16 CMD_GET_TIME = 201;
inline constexpr quint16 CMD_SET_TIME = 202;
inline constexpr quint16 CMD_REG_EVENT = 500;

// Reply codes (device to host; the host also sends ACK_OK to acknowledge a pushed event).
inline constexpr quint16 CMD_ACK_OK = 2000;
inline constexpr quint16 CMD_ACK_ERROR = 2001;
inline constexpr quint16 CMD_ACK_DATA = 2002;
inline constexpr quint16 CMD_ACK_RETRY = 2003;
inline constexpr quint16 CMD_ACK_REPEAT = 2004;
inline constexpr quint16 CMD_ACK_UNAUTH = 2005;
inline constexpr quint16 CMD_ACK_UNKNOWN = 0xFFFF;
inline constexpr quint16 CMD_ACK_ERROR_CMD = 0xFFFD;
inline constexpr quint16 CMD_ACK_ERROR_INIT = 0xFFFC;
inline constexpr quint16 CMD_ACK_ERROR_DATA = 0xFFFB;

// Event flags (the mask of CMD_REG_EVENT; a pushed event carries one of them in its session field).
inline constexpr quint32 EF_ATTLOG = 0x1;
inline constexpr quint32 EF_FINGER = 0x2;
inline constexpr quint32 EF_ENROLLUSER = 0x4;
inline constexpr quint32 EF_ENROLLFINGER = 0x8;
inline constexpr quint32 EF_BUTTON = 0x10;
inline constexpr quint32 EF_UNLOCK = 0x20;
inline constexpr quint32 EF_VERIFY = 0x80;
inline constexpr quint32 EF_FPFTR = 0x100;
inline constexpr quint32 EF_ALARM = 0x200;

inline constexpr int HeaderSize = 8;
inline constexpr int TcpPrefixSize = 8;
// Largest ZK packet (header + data) accepted from a peer. The commands this system uses are
// answered with well under 200 bytes; anything far larger is a broken length field.
inline constexpr int MaxPacketSize = 2048;

// One ZK packet. On a pushed event `session` carries the event code.
struct Packet {
    quint16 command = 0;
    quint16 session = 0;
    quint16 replyId = 0;
    QByteArray data;
};

// Ones' complement of the 16-bit ones' complement sum of header and data, the checksum
// field counted as zero.
quint16 checksum(quint16 command, quint16 session, quint16 replyId, QByteArrayView data);

// The ZK packet (header + data) with its checksum filled in, without the TCP prefix.
QByteArray encodePacket(const Packet& packet);
// The packet as written on a TCP stream: 50 50 82 7D, u32 length, ZK packet.
QByteArray encodeTcp(const Packet& packet);

// Whether a checksum field of 0 passes: some host programs never fill it in, so the device side
// accepts it; terminals always fill it in, so the host side does not.
enum class ZeroChecksum { Reject, Accept };

// Parses one ZK packet (header + data, no TCP prefix). Returns nothing and sets *error on a short
// packet or a wrong checksum.
std::optional<Packet> decodePacket(QByteArrayView raw, QString* error = nullptr,
                                   ZeroChecksum zero = ZeroChecksum::Reject);

// Splits a TCP byte stream into ZK packets by the length field of the prefix. Bytes that do not
// start a prefix, prefixes with an impossible length and packets that fail decodePacket are
// reported as Garbage and skipped; after a bad packet the search restarts just past its prefix,
// so a good packet swallowed by a broken length field is still found.
class TcpDeframer {
public:
    explicit TcpDeframer(ZeroChecksum zero = ZeroChecksum::Reject) : m_zero(zero) {}
    void append(QByteArrayView bytes) { m_buffer.append(bytes.data(), bytes.size()); }
    void clear() { m_buffer.clear(); }
    qsizetype pending() const { return m_buffer.size(); }

    enum class Status { NeedMore, Packet, Garbage };
    struct Result {
        Status status = Status::NeedMore;
        Packet packet;   // for Status::Packet
        QString problem; // for Status::Garbage
    };
    // Call until it returns NeedMore.
    Result next();

private:
    ZeroChecksum m_zero;
    QByteArray m_buffer;
};

// Comm-key answer of CMD_AUTH: the key bit-reversed, plus the session id, scrambled with "ZKSO"
// and the tick byte (which is sent in the clear as byte 2).
QByteArray commKeyAuth(quint32 key, quint16 session, quint8 ticks = 0x32);
// True when `auth` (4 bytes) is the answer for `key` on this session, whatever tick byte was used.
bool commKeyMatches(QByteArrayView auth, quint32 key, quint16 session);

// The device clock as the u32 of CMD_GET_TIME / CMD_SET_TIME.
quint32 encodeDeviceTime(const QDateTime& localTime);
QDateTime decodeDeviceTime(quint32 value);

// A real-time attendance record (EF_ATTLOG).
struct AttLog {
    QString enrollNumber; // decimal for the binary layouts, the device's text for the ASCII ones
    int verifyMethod = 0;
    int attState = 0;
    int year = 0; // full year
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int workCode = 0;
};

// Data lengths of the known EF_ATTLOG layouts. 36 and longer share the 32-byte layout plus a
// u32 work code at 32.
inline constexpr int AttLogLayouts[] = {10, 12, 14, 32, 36, 37, 52};
bool isAttLogLayout(int dataLength);

// Parses EF_ATTLOG data by its length. Sets *error for an unknown layout.
std::optional<AttLog> decodeAttLog(QByteArrayView data, QString* error = nullptr);
// Builds EF_ATTLOG data in one of the layouts above. Sets *error when the record does not fit
// (a text number in a binary layout, a number too large, an id longer than 24 characters).
std::optional<QByteArray> encodeAttLog(const AttLog& log, int dataLength, QString* error = nullptr);

// The pushed-event packet for an attendance record: command 500, session = EF_ATTLOG, reply 0.
Packet attLogEvent(const QByteArray& data);

QString commandName(quint16 command);
QString hex(QByteArrayView bytes);

} // namespace zk
