#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

// The EGS reader bus: 8-byte binary frames at 9600 8N1, and the step machine that addresses and starts
// the readers. Plain classes without widgets or ports: the device window wires them to its serial line,
// its timer and the database.
namespace egs {

constexpr int FrameSize = 8;

// "01 32 AA 01 FF FF FF 09" -> the eight bytes; pairs of upper-case hex digits at positions 3k, 3k+1.
QByteArray hextotext(const QString& text);
// Two upper-case hex digits of the low byte.
QString inttohex(int value);

QByteArray scanOpenFrame();
QByteArray scanFrame();
QByteArray assignFrame(int oldAddress, int newAddress);
QByteArray startFrame(int deviceCount);
// Decision 1 allowed, anything else denied (2).
QByteArray answerFrame(int address, int izin);

enum class FrameKind { ReaderFound, EndOfScan, Card, Other };
FrameKind kindOf(const QByteArray& frame);
// Card number of a card frame: bytes 2..5 as a signed 32-bit number.
qint32 cardNumber(const QByteArray& frame);
// The card text the engine gets: decimal, left-padded with "0" to 10 characters.
QString cardText(qint32 number);

// "01 00 03 01 01 FF FF 09" for logs.
QString spaced(const QByteArray& bytes);

// Joins the bytes of successive reads into frames it can be sure of. The frame carries no check of its
// own: a frame is eight bytes ending in AB AB, or eight bytes 00, and the bytes a reader sends come in one
// stream. So the reader cuts the line into bursts (a burst ends when the line has been quiet for QuietMs;
// a frame never spans a quiet line) and takes a frame only when no other eight bytes of its burst that
// overlap it would also read as a frame (a stray byte before a card whose low byte is AB gives two
// readings: neither is taken). Bytes that end up in no frame (stray bytes, a cut frame, overlapping
// readings) are dropped, logged and counted, one drop per run of such bytes. The caller gives each read's
// arrival time, so the reader needs no clock of its own.
class FrameReader {
public:
    // One frame takes 8.3 ms at 9600 8N1; USB serial adapters hand the bytes of a frame over in chunks up
    // to 16 ms apart.
    static constexpr qint64 QuietMs = 20;

    // The bytes of one read and when they arrived (ms of a steady clock); the frames now certain.
    QList<QByteArray> feed(const QByteArray& bytes, qint64 arrived);
    // Nothing arrived until `now`: a burst quiet for more than QuietMs is over, its last frames are taken
    // and the rest of it dropped.
    QList<QByteArray> settle(qint64 now);
    // Bytes not yet decided (the burst goes on).
    int pending() const { return int(m_buffer.size()) - m_next; }
    // Runs of bytes dropped undecided, and their bytes.
    int dropped() const { return m_dropped; }
    qint64 droppedBytes() const { return m_droppedBytes; }
    void clear();

private:
    QList<QByteArray> decide(bool burstOver);
    bool certain(int i) const;
    void dropByte(int i, bool overlapped);
    void endRun();

    // The burst's undecided bytes from m_next on, after up to seven decided ones that overlaps are judged
    // against.
    QByteArray m_buffer;
    int m_next = 0;
    qint64 m_last = 0;
    // The run of dropped bytes going on: its first bytes for the log, its size, why.
    QByteArray m_run;
    qint64 m_runSize = 0;
    bool m_runOverlapped = false;
    int m_dropped = 0;
    qint64 m_droppedBytes = 0;
};

// What the step machine needs from its window.
struct BusHooks {
    // Reopens the port (DTR off, close, open, DTR on); false with a reason when it fails.
    std::function<bool(QString* reason)> reopen;
    std::function<void(const QByteArray& frame)> write;
    // The device rows (cihazno, cihazadres) in cihazno order.
    struct Row {
        int cihazno = 0;
        int cihazadres = 0;
    };
    std::function<QList<Row>()> rows;
    // Stores cihazadres = cihazno for the row.
    std::function<void(int cihazno)> storeAddress;
    // A reader answered the scan: new row n with the bus address.
    std::function<void(int n, int address)> readerFound;
    // The scan is over with n readers found.
    std::function<void(int n)> scanEnded;
    // The device number of a bus address (0 when none).
    std::function<int(int address)> cihaznoOf;
    std::function<void(const QString& cardText, int cihazno)> card;
    // The port failed at a step whose failure ends the program (1, 3, 1487).
    std::function<void(const QString& reason)> portError;
    // The port failed at an addressing step (1005 and the odd steps after it): shown as an error, the
    // steps go on.
    std::function<void(const QString& reason)> stepError;
    std::function<void()> stopTimer;
};

// The step machine (Timer1, every 250 ms) with the receive side and the DSR rule.
class Bus {
public:
    explicit Bus(BusHooks hooks) : m_hooks(std::move(hooks)) {}

    // After the login of the device-driving user and at every daily restart: operation mode, a start
    // sequence (ticks 1486 nothing, 1487 reopen, 1488 start frame). The caller enables its timer.
    void startOperation();
    // "Otomatik Adresle" after its question: the caller enables its timer, empties the device rows.
    void beginAddressing();
    // One tick of Timer1.
    void tick();
    // Bytes from the port and when they arrived (ms of a steady clock).
    void receive(const QByteArray& bytes, qint64 arrived);
    // Nothing arrived until `now`: frames held until the line went quiet are taken (see FrameReader).
    void settle(qint64 now);
    // DSR turned on or off. True when a start sequence begins (the caller enables its timer).
    bool dsrChanged(bool on);

    int step() const { return m_step; }
    int found() const { return m_found; }
    int mode() const { return m_mode; }
    bool startPending() const { return m_startPending; }
    FrameReader& reader() { return m_reader; }
    // Frames dropped undecided: the reader's drops and the card frames of addresses no device has.
    int dropped() const { return m_reader.dropped() + m_unknownAddress; }

    static constexpr int StartSequence = 1485;

private:
    void addressingStep(int s);
    void sendStart(int count);
    void take(const QList<QByteArray>& frames);

    BusHooks m_hooks;
    FrameReader m_reader;
    int m_step = 0;
    int m_found = 0;
    int m_mode = 1;
    bool m_startPending = true;
    // Rows read at step 1004, walked by the assign steps.
    QList<BusHooks::Row> m_rows;
    int m_rowIndex = 0;
    int m_unknownAddress = 0;
};

} // namespace egs
