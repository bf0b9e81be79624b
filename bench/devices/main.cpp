// bench_devices: the console's MW bus window (Tmw_kapiayarform with its data module and decision engine)
// polling emulated MW readers on a pseudo-terminal. Measures the time from the emulated reader's card reply
// (its last byte written to the line) to the console's answer frame (its last byte read by the reader),
// both on one monotonic clock in the emulator's thread. Reads the test server's address from
// VELTRANA_TEST_DB_*.

#include "TestSupport.h"
#include "bench/BenchServer.h"
#include "console/data/Datalar.h"
#include "console/devices/MwFamily.h"
#include "core/CommandLine.h"
#include "platform/serial/PseudoTerminal.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <vector>

namespace {

// Flushes after every line, so output is never held in a buffer when stdout is a pipe.
void say(const QString& text) {
    std::fprintf(stdout, "%s\n", qPrintable(text));
    std::fflush(stdout);
}

// The emulated readers, on their own thread: every poll is answered at once, with a queued card or
// with none.
class Readers : public QObject {
public:
    // The reader count is used as a modulus into m_cards, which holds 256 queues, so readers must
    // lie between 1 and 256.
    Readers(int readers, int persons, int rate) : m_readers(readers), m_persons(persons), m_rate(rate) {}

    // Called through a blocking queued invocation, so the pseudo-terminal and the feed timer are
    // created on the bus thread and their signals are handled there.
    void start() {
        m_pty = new PseudoTerminal(this);
        connect(m_pty, &PseudoTerminal::received, this, [this](const QByteArray& b) { received(b); });
        // Both the send stamps and the answer stamps read this one clock, and only on this thread.
        m_clock.start();
        auto* feed = new QTimer(this);
        feed->setTimerType(Qt::PreciseTimer);
        // Each tick queues one card, round-robin across the readers: with 8 readers, ticks 0 and 8
        // both go to reader index 0. The card numbers 1000000 + (next % persons) match the
        // personel_kartlari rows that main inserts.
        connect(feed, &QTimer::timeout, this, [this] {
            QMutexLocker lock(&mutex);
            if (!feeding) return;
            m_cards[m_next % m_readers].push_back(1000000 + (m_next % m_persons));
            ++m_next;
        });
        // The interval is 1000 / rate ms by integer division: rate 20 gives 50 ms. Rate must be
        // positive, because it is the divisor.
        feed->start(1000 / m_rate);
    }
    QString path() const { return m_pty->slavePath(); }

    // Guards feeding, measuring, latenciesMs, answers and m_cards, which both threads touch.
    // m_sent is touched only on the bus thread.
    QMutex mutex;
    bool feeding = false;
    bool measuring = false;
    std::vector<double> latenciesMs;
    int answers = 0;

private:
    // A frame runs from '%' through "**". A partial frame stays in m_buffer until the rest
    // arrives, and bytes before a '%' are dropped along with the frame.
    void received(const QByteArray& bytes) {
        m_buffer += bytes;
        for (;;) {
            const int start = int(m_buffer.indexOf('%'));
            const int end = int(m_buffer.indexOf("**", start));
            if (start < 0 || end < 0) break;
            const QByteArray f = m_buffer.mid(start, end + 2 - start);
            // Removes everything up to and including the frame's "**", together with any bytes
            // that came before its '%'.
            m_buffer.remove(0, end + 2);
            // A poll is "%CA", a three-digit reader number and "**", exactly 8 bytes: "%CA003**"
            // selects reader index 2.
            if (f.startsWith("%CA") && f.size() == 8) {
                const int reader = f.mid(3, 3).toInt() - 1;
                QByteArray reply;
                {
                    QMutexLocker lock(&mutex);
                    auto& q = m_cards[reader];
                    if (q.empty()) {
                        reply = "$CA" + f.mid(3, 3) + "N000000000**\r";
                    } else {
                        // The card number is sent as hex, padded to 8 digits: 1000005 becomes
                        // "000f4245".
                        reply = "$CA" + f.mid(3, 3) + "Y" +
                                QByteArray::number(q.front(), 16).rightJustified(8, '0') + "0**\r";
                        q.pop_front();
                    }
                }
                m_pty->write(reply);
                // The stamp is taken after write returns. Only 'Y' replies are stamped, because
                // only a card leads to an answer frame that pops a stamp.
                if (reply.at(6) == 'Y') m_sent.push_back(m_clock.nsecsElapsed());
            } else if (f.startsWith("%AP")) {
                const qint64 now = m_clock.nsecsElapsed();
                QMutexLocker lock(&mutex);
                // Counted during the warm-up as well, so the thresholds in main's waitAnswers
                // include the warm-up answers.
                ++answers;
                if (!m_sent.empty()) {
                    // Outside measuring the stamp is still popped, which keeps the queue aligned
                    // with later answers.
                    if (measuring) latenciesMs.push_back(double(now - m_sent.front()) / 1e6);
                    m_sent.pop_front();
                }
            }
        }
    }

    int m_readers, m_persons, m_rate;
    PseudoTerminal* m_pty = nullptr;
    QElapsedTimer m_clock;
    QByteArray m_buffer;
    std::vector<std::deque<int>> m_cards{256};
    std::deque<qint64> m_sent;
    int m_next = 0;
};

// Takes the vector by value and picks index floor(p·(n−1)): 1000 samples give index 989 for p =
// 0.99 and the last one for p = 1.0. An empty set gives 0.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[size_t(std::min<double>(double(v.size() - 1), p * double(v.size() - 1)))];
}

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform lets the console's widgets run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    CommandLine::ensureRuntimeDir();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption readersOpt("readers", "Readers on the bus.", "N", "8");
    const QCommandLineOption swipesOpt("swipes", "Measured swipes.", "N", "1000");
    const QCommandLineOption rateOpt("rate", "Swipes per second.", "N", "20");
    const QCommandLineOption personsOpt("persons", "Persons (cards).", "N", "1000");
    parser.addOptions({readersOpt, swipesOpt, rateOpt, personsOpt});
    CommandLine::parse(parser, app.arguments());
    if (!benchServerNamed("bench_devices")) return 2;
    const int readers = parser.value(readersOpt).toInt();
    const int swipes = parser.value(swipesOpt).toInt();
    const int rate = parser.value(rateOpt).toInt();
    const int persons = parser.value(personsOpt).toInt();

    TestDatabase db(QStringLiteral("benchdev"));
    if (!db.isReady()) {
        say("no database: " + db.error());
        return 1;
    }
    // One group with an any-time permission on every reader device, so each queued card belongs to
    // a person the console knows.
    QString sql = QStringLiteral("insert into gruplar (id, grup_adi) values (1, 'G');");
    for (int r = 1; r <= readers; ++r)
        sql +=
            QStringLiteral("insert into cihazlar (cihazno, cihazadi, aktif) values (%1, 'Kapı %1', 1);"
                           "insert into kapi_yetkileri (cihazno, herzamanyetki, grup_id) values (%1, 1, 1);")
                .arg(r);
    // Card numbers are 1000000 + p padded to 10 digits, the same numbers Readers queues modulo
    // persons.
    for (int p = 0; p < persons; ++p)
        sql += QStringLiteral("insert into personel_kartlari (kartno, adi, soyadi, grup_kod) values "
                              "('%1', 'AD%2', 'SOYAD', 1);")
                   .arg(QString::number(1000000 + p).rightJustified(10, QLatin1Char('0')))
                   .arg(p);
    if (!db.run(sql)) return 1;

    QThread busThread;
    Readers bus(readers, persons, rate);
    // The object is moved before start runs, and the blocking invocation guarantees the
    // pseudo-terminal exists before path() is read for comport.
    bus.moveToThread(&busThread);
    busThread.start();
    QMetaObject::invokeMethod(
        &bus, [&bus] { bus.start(); }, Qt::BlockingQueuedConnection);

    TestHome home(db.params());
    home.set("ayarlar", "cihazmodel", "2");
    home.set("ayarlar", "comport", bus.path());
    ScriptedDialogs dialogs;
    AccessSettings settings = AccessSettings::loadDefault();
    TDatalar data(settings);
    if (!data.baglantikur()) {
        say("cannot connect");
        return 1;
    }
    DeviceFamilyContext context;
    context.settings = &settings;
    context.dataModule = &data;
    MwFamily family(context);
    family.startDriving();

    // Polls the shared answer count with event-loop passes of up to 10 ms, so the console's timers
    // and serial I/O on this thread keep running. It gives up after 600 s.
    auto waitAnswers = [&](int n) {
        QElapsedTimer t;
        t.start();
        for (;;) {
            {
                QMutexLocker lock(&bus.mutex);
                if (bus.answers >= n || t.elapsed() > 600000) return;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    };
    // Warm-up: one swipe per reader, not measured.
    {
        QMutexLocker lock(&bus.mutex);
        bus.feeding = true;
    }
    // Warm-up ends once each reader has had one answer counted.
    waitAnswers(readers);
    {
        QMutexLocker lock(&bus.mutex);
        bus.measuring = true;
    }
    // The threshold includes the warm-up answers, so about swipes more answers are awaited.
    waitAnswers(readers + swipes);
    {
        QMutexLocker lock(&bus.mutex);
        bus.feeding = false;
        bus.measuring = false;
    }
    family.closeLinks();
    std::vector<double> v;
    {
        QMutexLocker lock(&bus.mutex);
        // Copied under the lock, because the bus thread may still be handling frames.
        v = bus.latenciesMs;
    }
    say(QStringLiteral("readers=%1 persons=%2 rate=%3/s measured=%4 median=%5 ms p99=%6 ms max=%7 ms")
            .arg(readers)
            .arg(persons)
            .arg(rate)
            .arg(v.size())
            .arg(percentile(v, 0.5), 0, 'f', 2)
            .arg(percentile(v, 0.99), 0, 'f', 2)
            .arg(percentile(v, 1.0), 0, 'f', 2));
    // The emulator's pseudo-terminal and timer end on their own thread.
    QMetaObject::invokeMethod(
        &bus, [&bus] { qDeleteAll(bus.children()); }, Qt::BlockingQueuedConnection);
    // Quit only after the children are deleted on their own thread, because deleting them here
    // would touch objects owned by another thread.
    busThread.quit();
    busThread.wait();
    return 0;
}
