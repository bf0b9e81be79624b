#include "console/devices/EgsProtocol.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcEgs, "veltrana.devices.egs")

namespace egs {

namespace {
int hexDigit(QChar c) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return c.unicode() - '0';
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F')) return c.unicode() - 'A' + 10;
    return 0;
}
} // namespace

QByteArray hextotext(const QString& text) {
    const QString t = text.trimmed();
    QByteArray out;
    for (int k = 0; 3 * k + 1 < t.size(); ++k)
        out.append(char(hexDigit(t.at(3 * k)) * 16 + hexDigit(t.at(3 * k + 1))));
    return out;
}

QString inttohex(int value) {
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

QByteArray scanOpenFrame() {
    return hextotext(QStringLiteral("01 32 AA 01 FF FF FF 09"));
}

QByteArray scanFrame() {
    return hextotext(QStringLiteral("01 07 FF 01 FF FF FF 09"));
}

QByteArray assignFrame(int oldAddress, int newAddress) {
    return hextotext(inttohex(oldAddress) + QStringLiteral(" 19 84 ") + inttohex(newAddress) +
                     QStringLiteral(" 19 19 19 09"));
}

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
bool endsWithAbAb(const QByteArray& f) {
    return at(f, 6) == 0xAB && at(f, 7) == 0xAB;
}
bool allZero(const QByteArray& f) {
    for (char c : f)
        if (c != 0) return false;
    return true;
}
} // namespace

FrameKind kindOf(const QByteArray& f) {
    if (f.size() != FrameSize) return FrameKind::Other;
    if (allZero(f)) return FrameKind::EndOfScan;
    if (!endsWithAbAb(f)) return FrameKind::Other;
    if (at(f, 1) == 0x07 && at(f, 2) == 0x02 && at(f, 3) == 0x01 && at(f, 4) == 0x01)
        return FrameKind::ReaderFound;
    return FrameKind::Card;
}

qint32 cardNumber(const QByteArray& f) {
    const quint32 n =
        (quint32(at(f, 2)) << 24) | (quint32(at(f, 3)) << 16) | (quint32(at(f, 4)) << 8) | quint32(at(f, 5));
    return qint32(n);
}

QString cardText(qint32 number) {
    // Written as the number's decimal text padded to ten characters; a negative number keeps its sign.
    const QString digits = QString::number(qAbs(qint64(number)));
    const QString padded = digits.rightJustified(number < 0 ? 9 : 10, QLatin1Char('0'));
    return number < 0 ? QStringLiteral("-") + padded : padded;
}

QString spaced(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' ')).toUpper();
}

QList<QByteArray> FrameReader::feed(const QByteArray& bytes) {
    m_buffer.append(bytes);
    QList<QByteArray> frames;
    while (m_buffer.size() >= FrameSize) {
        const QByteArray window = m_buffer.left(FrameSize);
        if (allZero(window) || endsWithAbAb(window)) {
            frames << window;
            m_buffer.remove(0, FrameSize);
        } else {
            m_buffer.remove(0, 1);
            ++m_dropped;
        }
    }
    return frames;
}

void Bus::startOperation() {
    m_mode = 1;
    m_step = StartSequence;
}

void Bus::beginAddressing() {
    m_found = 0;
    m_startPending = true;
    m_step = 0;
    m_rows.clear();
}

bool Bus::dsrChanged(bool on) {
    if (!on || m_startPending) return false;
    m_startPending = true;
    startOperation();
    return true;
}

void Bus::sendStart(int count) {
    m_hooks.write(startFrame(count));
    m_hooks.stopTimer();
    m_startPending = false;
}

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
            row.cihazadres = row.cihazno;
        } else if (n > 0) {
            // Past the last row: its frame once more, now from its new address to itself.
            const BusHooks::Row& row = m_rows.last();
            m_hooks.write(assignFrame(row.cihazadres, row.cihazno));
        }
    }
    if (s >= 1004 && s == 2 * int(m_rows.size()) + 1007) sendStart(int(m_rows.size()));
}

void Bus::receive(const QByteArray& bytes) {
    const QList<QByteArray> frames = m_reader.feed(bytes);
    for (const QByteArray& f : frames) {
        const FrameKind kind = kindOf(f);
        if (m_mode == 1) {
            if (kind != FrameKind::Card && kind != FrameKind::ReaderFound) continue;
            const int cihazno = m_hooks.cihaznoOf(at(f, 0));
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
