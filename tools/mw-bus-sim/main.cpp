// mw-bus-sim [--link PATH] DEVICE...
// Emulates a bus of MW card readers behind a pseudo-terminal: each reader answers the console's polls
// ("%CAddd**") with a card read since the last poll or with none, and shows the console's answers.

#include "BusSim.h"

#include <QQueue>

namespace {

// cards holds swipes waiting for a poll, oldest first; each poll takes at most one.
struct Reader {
    int number = 0;
    bool silent = false;
    QQueue<QString> cards; // 8 lower-case hex digits each
};

class MwBusSim : public BusSim {
public:
    explicit MwBusSim(const QList<int>& numbers) {
        for (int n : numbers)
            m_readers << Reader{n, false, {}};
    }

protected:
    // Frames run from % to **. Bytes before a % are dropped, and a buffer with no % at all is
    // cleared. A partial frame is dropped once more than 64 bytes gather without a terminator.
    // Carriage returns after a frame are stripped before the next frame is looked for.
    void received(const QByteArray& bytes) override {
        m_buffer.append(bytes);
        for (;;) {
            const int start = int(m_buffer.indexOf('%'));
            if (start < 0) {
                m_buffer.clear();
                return;
            }
            m_buffer.remove(0, start);
            const int end = int(m_buffer.indexOf("**"));
            if (end < 0) {
                if (m_buffer.size() > 64) m_buffer.clear();
                return;
            }
            const QByteArray f = m_buffer.left(end + 2);
            m_buffer.remove(0, end + 2);
            while (m_buffer.startsWith('\r'))
                m_buffer.remove(0, 1);
            frame(QString::fromLatin1(f));
        }
    }

    // The card is queued, not sent: it leaves only when the console polls this reader. It is
    // written as 8 zero-padded lower-case hex digits, e.g. 4660 becomes 00001234.
    QString swipe(int number, quint32 card) override {
        Reader* r = find(number);
        if (!r) return QStringLiteral("error no reader %1").arg(number);
        if (r->silent) return QStringLiteral("error R%1 is silent").arg(number);
        const QString hexCard = QStringLiteral("%1").arg(card, 8, 16, QLatin1Char('0'));
        r->cards.enqueue(hexCard);
        return QStringLiteral("ok queued R%1 card=%2 hex=%3").arg(number).arg(card).arg(hexCard);
    }

    QString setSilent(int number, bool silent) override {
        Reader* r = find(number);
        if (!r) return QStringLiteral("error no reader %1").arg(number);
        r->silent = silent;
        return QStringLiteral("ok R%1 %2")
            .arg(number)
            .arg(silent ? QStringLiteral("silent") : QStringLiteral("answering"));
    }

    // A carriage return shows as <CR> and printable ASCII as itself. Any other byte shows as two
    // upper-case hex digits in angle brackets, e.g. byte 7 as <07>.
    QString shown(const QByteArray& bytes) const override {
        QString text;
        for (char c : bytes) {
            if (c == '\r')
                text += QStringLiteral("<CR>");
            else if (c >= 0x20 && c < 0x7F)
                text += QLatin1Char(c);
            else
                text += QStringLiteral("<%1>").arg(quint8(c), 2, 16, QLatin1Char('0')).toUpper();
        }
        return text;
    }

    QString status() const override {
        QStringList parts;
        for (const Reader& r : m_readers)
            parts << QStringLiteral("R%1%2%3")
                         .arg(r.number)
                         .arg(r.silent ? QStringLiteral("(silent)") : QString())
                         .arg(r.cards.isEmpty() ? QString()
                                                : QStringLiteral("(cards=%1)").arg(r.cards.size()));
        // polls counts every poll frame, including those for unknown or silent readers.
        return QStringLiteral("ok readers=%1 polls=%2").arg(parts.join(QLatin1Char(','))).arg(m_polls);
    }

private:
    Reader* find(int number) {
        for (Reader& r : m_readers)
            if (r.number == number) return &r;
        return nullptr;
    }

    void frame(const QString& f) {
        // A poll is exactly eight characters: %CA, three digits and **. The digits become the
        // reader number, so %CA007** polls reader 7.
        if (f.startsWith(QLatin1String("%CA")) && f.size() == 8) {
            ++m_polls;
            print(QStringLiteral("rx poll %1").arg(f));
            Reader* r = find(f.mid(3, 3).toInt());
            // Unknown and silent readers stay quiet, but the poll has already been counted and
            // printed. A silent reader keeps any cards queued before it went silent.
            if (!r || r->silent) return;
            // The reply echoes the three digits as received rather than re-formatting the number.
            const QString ddd = f.mid(3, 3);
            if (r->cards.isEmpty()) {
                // Both replies are 18 characters before the CR: the N form pads with nine zeros,
                // and the Y form carries the 8 hex digits plus one 0.
                send((QStringLiteral("$CA") + ddd + QStringLiteral("N000000000**\r")).toLatin1(),
                     QStringLiteral("none"));
            } else {
                const QString card = r->cards.dequeue();
                send((QStringLiteral("$CA") + ddd + QStringLiteral("Y") + card + QStringLiteral("0**\r"))
                         .toLatin1(),
                     QStringLiteral("card"));
            }
        } else if (f.startsWith(QLatin1String("%AP")) && f.size() == 17) {
            // An answer is 17 characters: the reader number at 3 to 5, the card text at 6 to 13,
            // and Y at 14 for an opened door. Any other letter there counts as refused.
            print(QStringLiteral("rx answer %1").arg(f));
            const int n = f.mid(3, 3).toInt();
            const bool allowed = f.at(14) == QLatin1Char('Y');
            print(QStringLiteral("R%1 %2 card=%3")
                      .arg(n)
                      .arg(allowed ? QStringLiteral("door-open") : QStringLiteral("refused"), f.mid(6, 8)));
        } else {
            print(QStringLiteral("rx unknown %1").arg(f));
        }
    }

    QList<Reader> m_readers;
    QByteArray m_buffer;
    int m_polls = 0;
};

} // namespace

int main(int argc, char** argv) {
    return runBusSim(
        argc, argv, QStringLiteral("mw-bus-sim"),
        QStringLiteral("Emulates a bus of MW card readers (38400 8O1, ASCII poll frames) behind a "
                       "pseudo-terminal.\nCommands on standard input: swipe N CARD, silent N, answer N, "
                       "garbage BYTES..., status, quit (N = the reader's device number)."),
        QStringLiteral("Device number of a reader (1-999)."),
        [](const QList<int>& readers) -> BusSim* { return new MwBusSim(readers); });
}
