/*
 * Implements the EGS frame builders, a FrameReader that cuts received bytes into certain frames,
 * and the Bus step machine. Outgoing frames are written as spaced hex text and turned into bytes
 * by hextotext. Received bytes go from Bus::receive or settle to FrameReader::feed or settle and
 * then to decide. The frames it returns reach Bus::take, which in mode 1 turns card frames into
 * engine calls and in mode 0 counts found readers until the end of scan. Bus::tick advances m_step
 * once per timer tick, and the step number selects the action.
 */
#include "console/devices/EgsProtocol.h"

#include <QLoggingCategory>
#include <cstring>

Q_LOGGING_CATEGORY(lcEgs, "veltrana.devices.egs")

namespace egs {

namespace {
// Only 0-9 and upper-case A-F are read; any other character, lower case included, counts as 0.
int hexDigit(QChar c) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return c.unicode() - '0';
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F')) return c.unicode() - 'A' + 10;
    return 0;
}
} // namespace

// Pair k sits at 3k and 3k+1. For "01 32" (size 5), k=0 reads 0 and 1, k=1 reads 3 and 4, and k=2
// stops because 7 is not below 5, giving two bytes; a lone trailing digit is ignored.
QByteArray hextotext(const QString& text) {
    const QString t = text.trimmed();
    QByteArray out;
    for (int k = 0; 3 * k + 1 < t.size(); ++k)
        out.append(char(hexDigit(t.at(3 * k)) * 16 + hexDigit(t.at(3 * k + 1))));
    return out;
}

// Only the low byte is kept: 300 gives 0x2C, "2C", and -1 gives "FF".
QString inttohex(int value) {
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

QByteArray scanOpenFrame() {
    return hextotext(QStringLiteral("01 32 AA 01 FF FF FF 09"));
}

QByteArray scanFrame() {
    return hextotext(QStringLiteral("01 07 FF 01 FF FF FF 09"));
}

// Addresses above 255 keep only their low byte through inttohex.
QByteArray assignFrame(int oldAddress, int newAddress) {
    return hextotext(inttohex(oldAddress) + QStringLiteral(" 19 84 ") + inttohex(newAddress) +
                     QStringLiteral(" 19 19 19 09"));
}

// The count is also cut to its low byte.
QByteArray startFrame(int deviceCount) {
    return hextotext(QStringLiteral("01 00 ") + inttohex(deviceCount) + QStringLiteral(" 01 01 FF FF 09"));
}

QByteArray answerFrame(int address, int izin) {
    return hextotext(inttohex(address) + (izin == 1 ? QStringLiteral(" 01") : QStringLiteral(" 02")) +
                     QStringLiteral(" 02 01 01 FF FF 09"));
}

namespace {
quint8 at(const QByteArray& f, int i) {
    return quint8(f.at(i));
}
// The eight bytes from p.
bool endsWithAbAb(const char* p) {
    return quint8(p[6]) == 0xAB && quint8(p[7]) == 0xAB;
}
bool allZero(const char* p) {
    for (int k = 0; k < FrameSize; ++k)
        if (p[k] != 0) return false;
    return true;
}
// Eight bytes that read as a frame: the end of scan, or anything ending in AB AB.
bool formed(const char* p) {
    return allZero(p) || endsWithAbAb(p);
}
} // namespace

// An all-zero frame is tested first, so it never reaches the AB AB test. An AB AB frame is a found
// reader only when bytes 1 to 4 match the fixed pattern; any other AB AB frame is a card.
FrameKind kindOf(const QByteArray& f) {
    if (f.size() != FrameSize) return FrameKind::Other;
    if (allZero(f.constData())) return FrameKind::EndOfScan;
    if (!endsWithAbAb(f.constData())) return FrameKind::Other;
    if (at(f, 1) == 0x07 && at(f, 2) == 0x02 && at(f, 3) == 0x01 && at(f, 4) == 0x01)
        return FrameKind::ReaderFound;
    return FrameKind::Card;
}

// Bytes 2 to 5, most significant first: 00 00 01 00 gives 256, and a set top bit gives a negative
// number.
qint32 cardNumber(const QByteArray& f) {
    const quint32 n =
        (quint32(at(f, 2)) << 24) | (quint32(at(f, 3)) << 16) | (quint32(at(f, 4)) << 8) | quint32(at(f, 5));
    return qint32(n);
}

QString cardText(qint32 number) {
    // Written as the number's decimal text padded to ten characters; a negative number keeps its sign.
    const QString digits = QString::number(qAbs(qint64(number)));
    // 256 gives "0000000256"; -5 pads to nine digits, "000000005", and then takes its sign, giving
    // "-000000005", also ten characters.
    const QString padded = digits.rightJustified(number < 0 ? 9 : 10, QLatin1Char('0'));
    return number < 0 ? QStringLiteral("-") + padded : padded;
}

QString spaced(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' ')).toUpper();
}

namespace {
// Bytes of a dropped run shown in the log.
constexpr int ShownBytes = 16;
// A run of garbage that goes on without end is reported at this size and counted again after it.
constexpr qint64 LongRun = 65536;
} // namespace

// A gap of more than QuietMs since the last read closes the held burst first, so a new read never
// joins an old burst; with the last read at 100 and a new one at 125, 25 > 20 closes it. An empty
// read only does that closing.
QList<QByteArray> FrameReader::feed(const QByteArray& bytes, qint64 arrived) {
    QList<QByteArray> frames;
    if (!m_buffer.isEmpty() && arrived - m_last > QuietMs) frames = decide(true);
    if (bytes.isEmpty()) return frames;
    m_buffer.append(bytes);
    m_last = arrived;
    frames += decide(false);
    return frames;
}

// At exactly QuietMs the burst still counts as open, and nothing is returned.
QList<QByteArray> FrameReader::settle(qint64 now) {
    if (m_buffer.isEmpty() || now - m_last <= QuietMs) return {};
    return decide(true);
}

// The drop counters and the last arrival time are kept.
void FrameReader::clear() {
    m_buffer.clear();
    m_next = 0;
    m_run.clear();
    m_runSize = 0;
    m_runOverlapped = false;
}

// The frame at i is certain when every other reading of its burst that overlaps it is no frame, or the
// same eight bytes (a run of 00 longer than eight is one end of scan, whichever way it is cut).
bool FrameReader::certain(int i) const {
    const char* d = m_buffer.constData();
    const int n = int(m_buffer.size());
    for (int j = qMax(0, i - FrameSize + 1); j < i + FrameSize && j + FrameSize <= n; ++j) {
        if (j == i || !formed(d + j)) continue;
        if (std::memcmp(d + j, d + i, FrameSize) != 0) return false;
    }
    return true;
}

// Walks the undecided bytes from m_next. A start that forms no frame drops one byte; a certain
// frame is taken and skipped whole; an uncertain one drops one byte marked as overlapped.
QList<QByteArray> FrameReader::decide(bool burstOver) {
    QList<QByteArray> frames;
    const int n = int(m_buffer.size());
    int i = m_next;
    while (i < n) {
        const int left = n - i;
        // A tail shorter than a frame waits for more bytes, unless the burst is over; then it is
        // dropped byte by byte.
        if (left < FrameSize) {
            if (!burstOver) break;
            dropByte(i++, false);
            continue;
        }
        if (!formed(m_buffer.constData() + i)) {
            dropByte(i++, false);
            continue;
        }
        // A reading that may overlap this one is not whole yet.
        if (!burstOver && left < 2 * FrameSize - 1) break;
        if (certain(i)) {
            endRun();
            frames << m_buffer.mid(i, FrameSize);
            i += FrameSize;
        } else {
            dropByte(i++, true);
        }
    }
    // A finished burst leaves nothing behind, and its drop run is reported.
    if (burstOver) {
        endRun();
        m_buffer.clear();
        m_next = 0;
        return frames;
    }
    // Keep seven decided bytes: a reading that starts among them overlaps the next undecided one.
    const int keep = qMax(0, i - (FrameSize - 1));
    m_buffer.remove(0, keep);
    m_next = i - keep;
    return frames;
}

// Only the first 16 bytes of a run are kept for the log. At 65536 bytes the run is reported and
// counting starts again.
void FrameReader::dropByte(int i, bool overlapped) {
    if (m_run.size() < ShownBytes) m_run.append(m_buffer.at(i));
    ++m_runSize;
    m_runOverlapped = m_runOverlapped || overlapped;
    if (m_runSize >= LongRun) endRun();
}

// Each run counts as one drop however long it is; " ..." marks bytes beyond those shown.
void FrameReader::endRun() {
    if (m_runSize == 0) return;
    ++m_dropped;
    m_droppedBytes += m_runSize;
    qCWarning(lcEgs).noquote() << "dropped" << m_runSize << "bytes"
                               << spaced(m_run) +
                                      (m_runSize > m_run.size() ? QStringLiteral(" ...") : QString())
                               << (m_runOverlapped
                                       ? "(two readings of the same bytes overlap, neither is certain)"
                                       : "(no whole frame)");
    m_run.clear();
    m_runSize = 0;
    m_runOverlapped = false;
}

// The step is set to 1485, so the next ticks run 1486 (nothing), 1487 (reopen) and 1488 (start
// frame).
void Bus::startOperation() {
    m_mode = 1;
    m_step = StartSequence;
}

// Step 0 makes the next tick step 1. m_startPending stays true until sendStart, so a DSR change
// cannot start a sequence during addressing.
void Bus::beginAddressing() {
    m_found = 0;
    m_startPending = true;
    m_step = 0;
    m_rows.clear();
}

// Only DSR turning on counts, and only when no start is already pending.
bool Bus::dsrChanged(bool on) {
    if (!on || m_startPending) return false;
    m_startPending = true;
    startOperation();
    return true;
}

// Stopping the timer after the start frame ends the ticks; pending is cleared, so a later DSR rise
// can start again.
void Bus::sendStart(int count) {
    m_hooks.write(startFrame(count));
    m_hooks.stopTimer();
    m_startPending = false;
}

// Steps 1451 to 1486 and any step after 1488 do nothing.
void Bus::tick() {
    const int s = ++m_step;
    if (s >= 1 && s <= 1450) {
        addressingStep(s);
    } else if (s == 1487) {
        QString reason;
        if (!m_hooks.reopen(&reason)) m_hooks.portError(reason);
    } else if (s == 1488) {
        sendStart(int(m_hooks.rows().size()));
    }
}

// Steps 1 and 3 reopen the port, and a failure there ends the program. Step 2 sends scan-open and
// enters mode 0, and step 4 sends the scan. The end of scan sets the step to 1003, so the next
// tick reads the rows at 1004; without it, the steps reach 1004 on their own after 1000 ticks,
// about 250 s.
void Bus::addressingStep(int s) {
    QString reason;
    const int n = int(m_rows.size());
    if (s == 1 || s == 3) {
        if (!m_hooks.reopen(&reason)) m_hooks.portError(reason);
    } else if (s == 2) {
        m_hooks.write(scanOpenFrame());
        m_mode = 0;
    } else if (s == 4) {
        m_hooks.write(scanFrame());
    } else if (s == 1004) {
        m_rows = m_hooks.rows();
        m_rowIndex = 0;
    } else if (s >= 1005 && s <= 2 * n + 1006) {
        if (s % 2 == 1) {
            if (!m_hooks.reopen(&reason)) m_hooks.stepError(reason);
        } else if (m_rowIndex < n) {
            BusHooks::Row& row = m_rows[m_rowIndex++];
            m_hooks.write(assignFrame(row.cihazadres, row.cihazno));
            m_hooks.storeAddress(row.cihazno);
            // The row keeps its new address, so the repeat after the last row goes from that
            // address to itself.
            row.cihazadres = row.cihazno;
        } else if (n > 0) {
            // Past the last row: its frame once more, now from its new address to itself.
            const BusHooks::Row& row = m_rows.last();
            m_hooks.write(assignFrame(row.cihazadres, row.cihazno));
        }
    }
    // 2n+1007 is the first step past the assign range; with no rows, 1005 reopens, 1006 does
    // nothing, and 1007 sends the start frame with count 0.
    if (s >= 1004 && s == 2 * int(m_rows.size()) + 1007) sendStart(int(m_rows.size()));
}

void Bus::receive(const QByteArray& bytes, qint64 arrived) {
    take(m_reader.feed(bytes, arrived));
}

void Bus::settle(qint64 now) {
    take(m_reader.settle(now));
}

// In mode 1, found-reader frames are treated like cards: both are looked up by the address in byte
// 0. In mode 0, found readers are counted, and the end of scan returns to mode 1 and jumps to step
// 1003.
void Bus::take(const QList<QByteArray>& frames) {
    for (const QByteArray& f : frames) {
        const FrameKind kind = kindOf(f);
        if (m_mode == 1) {
            if (kind != FrameKind::Card && kind != FrameKind::ReaderFound) continue;
            const int cihazno = m_hooks.cihaznoOf(at(f, 0));
            if (cihazno <= 0) {
                // No reader of the bus has that address: the frame is no card of ours.
                ++m_unknownAddress;
                qCWarning(lcEgs).noquote()
                    << "dropped" << spaced(f) << "(no device has bus address" << at(f, 0) << ")";
                continue;
            }
            m_hooks.card(cardText(cardNumber(f)), cihazno);
        } else if (kind == FrameKind::ReaderFound) {
            ++m_found;
            m_hooks.readerFound(m_found, at(f, 0));
        } else if (kind == FrameKind::EndOfScan) {
            m_step = 1003;
            m_mode = 1;
            m_hooks.scanEnded(m_found);
        }
    }
}

} // namespace egs
