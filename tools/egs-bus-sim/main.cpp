// egs-bus-sim [--link PATH] ADDRESS...
// Emulates a bus of EGS card readers behind a pseudo-terminal: each reader has a bus address, answers
// the scan, takes a new address, sends card frames and shows the console's answers.

#include "BusSim.h"

#include <QMap>

namespace {

// A silent reader is left out of scan answers and refuses swipe commands; assign and answer frames
// still reach it.
struct Reader {
    int address = 0;
    bool silent = false;
};

class EgsBusSim : public BusSim {
public:
    // Every reader starts answering, in the given order; with a repeated address, find only ever
    // reaches the first.
    explicit EgsBusSim(const QList<int>& addresses) {
        for (int a : addresses)
            m_readers << Reader{a, false};
    }

protected:
    // Bytes are buffered until whole 8-byte frames are present, and a shorter remainder waits for
    // the next call. Frames are cut by count alone, so one stray byte shifts the boundaries of
    // every later frame.
    void received(const QByteArray& bytes) override {
        m_buffer.append(bytes);
        while (m_buffer.size() >= 8) {
            const QByteArray f = m_buffer.left(8);
            m_buffer.remove(0, 8);
            frame(f);
        }
    }

    // The card frame carries the reader's address in byte 0 and the card number in bytes 2 to 5,
    // most significant first: card 16909060 (0x01020304) gives bytes 01 02 03 04.
    QString swipe(int address, quint32 card) override {
        Reader* r = find(address);
        if (!r) return QStringLiteral("error no reader at address %1").arg(address);
        if (r->silent) return QStringLiteral("error R%1 is silent").arg(address);
        QByteArray f(8, 0);
        f[0] = char(address);
        f[1] = 0;
        f[2] = char((card >> 24) & 0xFF);
        f[3] = char((card >> 16) & 0xFF);
        f[4] = char((card >> 8) & 0xFF);
        f[5] = char(card & 0xFF);
        f[6] = char(0xAB);
        f[7] = char(0xAB);
        send(f, QStringLiteral("card"));
        return QStringLiteral("ok sent R%1 card=%2").arg(address).arg(card);
    }

    QString setSilent(int address, bool silent) override {
        Reader* r = find(address);
        if (!r) return QStringLiteral("error no reader at address %1").arg(address);
        r->silent = silent;
        return QStringLiteral("ok R%1 %2")
            .arg(address)
            .arg(silent ? QStringLiteral("silent") : QStringLiteral("answering"));
    }

    QString status() const override {
        QStringList parts;
        for (const Reader& r : m_readers)
            parts << QStringLiteral("R%1%2").arg(r.address).arg(r.silent ? QStringLiteral("(silent)")
                                                                         : QString());
        return QStringLiteral("ok readers=%1 started=%2").arg(parts.join(QLatin1Char(','))).arg(m_started);
    }

private:
    // Returns a pointer into m_readers; it stays valid because the list never gains or loses
    // readers after construction.
    Reader* find(int address) {
        for (Reader& r : m_readers)
            if (r.address == address) return &r;
        return nullptr;
    }

    // Reads a byte as unsigned so that compared and printed values stay within 0-255.
    static quint8 at(const QByteArray& f, int i) { return quint8(f.at(i)); }

    // Frames are tried in order. The two fixed scan frames must match whole, the others are
    // recognised by a few fixed bytes, and anything left over is printed as unknown.
    void frame(const QByteArray& f) {
        const QString h = hex(f);
        if (f == QByteArray::fromHex("0132AA01FFFFFF09")) {
            print(QStringLiteral("rx scan-open %1").arg(h));
        } else if (f == QByteArray::fromHex("0107FF01FFFFFF09")) {
            print(QStringLiteral("rx scan %1").arg(h));
            // Each answering reader sends a reader-found frame built from a fixed template with
            // its address in byte 0, then one all-zero frame closes the scan.
            for (const Reader& r : m_readers) {
                if (r.silent) continue;
                QByteArray a = QByteArray::fromHex("000702010100ABAB");
                a[0] = char(r.address);
                send(a, QStringLiteral("reader-found"));
            }
            send(QByteArray(8, 0), QStringLiteral("end-of-scan"));
        } else if (at(f, 1) == 0x19 && at(f, 2) == 0x84 && at(f, 7) == 0x09) {
            print(QStringLiteral("rx assign %1").arg(h));
            // Byte 0 names the reader to change and byte 3 its new address. Nothing changes if no
            // reader has the old address or the address would stay the same.
            Reader* r = find(at(f, 0));
            if (r && r->address != at(f, 3)) {
                // An address already held by another reader is refused, so an assign never makes
                // two readers share one.
                if (find(at(f, 3))) {
                    print(QStringLiteral("R%1 address %2 is taken, kept").arg(r->address).arg(at(f, 3)));
                } else {
                    print(QStringLiteral("R%1 address=%2").arg(r->address).arg(at(f, 3)));
                    r->address = at(f, 3);
                }
            }
        } else if (at(f, 0) == 0x01 && at(f, 1) == 0x00 && at(f, 3) == 0x01 && at(f, 4) == 0x01 &&
                   at(f, 7) == 0x09) {
            // Byte 2 of the start frame is only printed as the count and is not checked against
            // the readers.
            m_started = true;
            print(QStringLiteral("rx start %1").arg(h));
            print(QStringLiteral("bus started count=%1").arg(at(f, 2)));
        } else if ((at(f, 1) == 1 || at(f, 1) == 2) && at(f, 2) == 0x02 && at(f, 7) == 0x09) {
            // Byte 1 gives the verdict: 1 is printed as door-open, 2 as refused.
            print(QStringLiteral("rx answer %1").arg(h));
            if (find(at(f, 0)))
                print(QStringLiteral("R%1 %2").arg(at(f, 0)).arg(at(f, 1) == 1 ? QStringLiteral("door-open")
                                                                               : QStringLiteral("refused")));
            else
                print(QStringLiteral("no reader at address %1 for the answer").arg(at(f, 0)));
        } else {
            print(QStringLiteral("rx unknown %1").arg(h));
        }
    }

    QList<Reader> m_readers;
    QByteArray m_buffer;
    bool m_started = false;
};

} // namespace

int main(int argc, char** argv) {
    return runBusSim(
        argc, argv, QStringLiteral("egs-bus-sim"),
        QStringLiteral("Emulates a bus of EGS card readers (9600 8N1, 8-byte frames) behind a "
                       "pseudo-terminal.\nCommands on standard input: swipe N CARD, silent N, answer N, "
                       "garbage BYTES..., status, quit (N = the reader's bus address)."),
        QStringLiteral("Bus address of a reader (0-255)."), [](const QList<int>& readers) -> BusSim* {
            // Any address above 255 makes the factory return nullptr instead of a simulator, since
            // byte 0 of a frame cannot hold it.
            for (int a : readers)
                if (a > 255) return nullptr;
            return new EgsBusSim(readers);
        });
}
