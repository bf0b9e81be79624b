// bench_panel: the panel program serving emulated terminals on loopback under a steady stream of swipes.
// Measures, per run, the time from a terminal sending a passage event to it receiving the door command, and
// the panel process's peak memory. Reads the test server's address from VELTRANA_TEST_DB_*.

#include "TcpProxy.h"
#include "TestSupport.h"
#include "ZkSimAction.h"
#include "ZkSimTerminal.h"
#include "ZkTerminalSimThread.h"
#include "bench/BenchServer.h"
#include "core/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <deque>
#include <thread>
#include <vector>

namespace {

// Writes one line and flushes at once, so each table row reaches stdout before the next run
// starts, even when stdout is a pipe.
void say(const QString& text) {
    std::fprintf(stdout, "%s\n", qPrintable(text));
    std::fflush(stdout);
}

// Action times of every terminal against one monotonic clock, recorded on the emulator's thread.
struct Recorder {
    // Started in the constructor; every send and door time is in nanoseconds from this one clock,
    // so a latency is a plain difference even when the two actions come on different calls.
    QElapsedTimer clock;
    QMutex mutex;
    // Indexed by terminal number, so slot 0 stays unused. Each deque is first in, first out: a
    // door-open is matched to the oldest unanswered swipe of the same terminal.
    std::vector<std::deque<qint64>> pendingSwipes; // per terminal, send times in ns
    std::vector<double> latenciesMs;
    // Counts "events" actions from every terminal, untimed ones included; run waits until it
    // reaches the channel count before any swipe is sent.
    int linked = 0;
    // Counts door-opens matched to a swipe on a timed terminal, warmup ones included, so the
    // warmup wait and the final wait can both use it.
    int doors = 0;
    // Until this is set, matched door-opens still count in `doors` but their latency is dropped.
    bool measuring = false;
    int untimedUpTo = 0; // terminals 1 to this one (flooding or slow) are not timed
    int untimedSwipes = 0;
    int untimedDoors = 0;

    explicit Recorder(int terminals) : pendingSwipes(size_t(terminals) + 1) { clock.start(); }

    // Runs on the emulator's thread through a direct connection. The time is read before taking
    // the lock, so waiting for the mutex does not add to a latency. Example: terminal 7 swipes at
    // 10 ms and again at 30 ms, and a door-open comes at 45 ms: 35 ms is recorded for the first
    // swipe, and the second stays queued.
    void onAction(int terminal, const ZkSimAction& a) {
        const qint64 now = clock.nsecsElapsed();
        QMutexLocker lock(&mutex);
        // "events" is checked before the untimed test, so untimed terminals still count towards
        // `linked`.
        if (a.kind == QLatin1String("events")) {
            ++linked;
        } else if (terminal <= untimedUpTo) {
            untimedSwipes += a.kind == QLatin1String("swipe");
            untimedDoors += a.kind == QLatin1String("door-open");
            return;
        } else if (a.kind == QLatin1String("swipe")) {
            pendingSwipes[size_t(terminal)].push_back(now);
        } else if (a.kind == QLatin1String("door-open")) {
            auto& q = pendingSwipes[size_t(terminal)];
            // A door-open with no queued swipe is ignored and does not count in `doors`.
            if (q.empty()) return;
            const qint64 sent = q.front();
            q.pop_front();
            ++doors;
            if (measuring) latenciesMs.push_back(double(now - sent) / 1e6);
        }
    }
};

// Reads /proc/<pid>/status and returns the number after the key, which the kernel gives in kB.
// Example: "VmHWM:   123456 kB" loses the key, is trimmed to "123456 kB" and cut at the space,
// giving 123456. Returns -1 when the file can't be opened or no line starts with the key.
qint64 statusKb(qint64 pid, const char* key) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Nearest-rank percentile. The vector is taken by value, so sorting leaves the caller's data in
// order. Example: with 200 values, p = 0.99 gives rank ceil(198) = 198, so v[197]; p = 1.0 gives
// the maximum; with 3 values, p = 0.5 gives rank 2, so v[1]. Returns 0 when there are no values.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t rank = size_t(std::ceil(p * double(v.size())));
    return v[std::min(v.size() - 1, rank == 0 ? 0 : rank - 1)];
}

// Spins the event loop until the condition holds or the time is up.
template <typename F> bool waitUntil(F condition, int timeoutMs) {
    // Processing events between checks lets queued signals and timers of this thread run while it
    // waits. One check can overshoot the deadline by the 20 ms event slice plus the 5 ms sleep.
    // Returns false on timeout, and several callers ignore that.
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// `ok` stays false unless run reaches its end; main exits with 1 on any result that isn't ok.
struct RunResult {
    bool flood = false;
    qint64 flooded = 0; // events sent by the flooding terminal
    int slow = 0;       // slow terminals (1 to slow) with their own swipes, not timed
    int slowSwipes = 0, slowDoors = 0, slowGranted = 0, slowRefused30 = 0;
    // Computed as swipes never matched plus matched swipes over 3000 ms.
    int late = 0; // answers later than the deadline (3 s), unanswered swipes included
    int channels = 0;
    int swipes = 0;
    int answered = 0;
    double median = 0, p99 = 0, max = 0;
    // Read one second after the last terminal linked.
    qint64 idleRssKb = 0; // all channels linked, before the stream
    qint64 peakKb = 0;    // VmHWM at the end of the stream
    bool ok = false;
};

// With `floodRate` > 0, terminal 1 sends that many events per second (unknown cards, each decided and
// recorded) for the whole stream, and the timed swipes go to the other terminals. With `aside` > 0, the
// timed swipes go to the terminals after the first `aside`; with `slowMs` > 0 too, those first terminals
// answer every command that late and get one swipe a second each (every one admitted).
RunResult run(int channels, int swipes, int rate, int persons, int floodRate = 0, int aside = 0,
              int slowMs = 0) {
    RunResult r;
    r.channels = channels;
    r.flood = floodRate > 0;
    // Flooding always sets aside exactly terminal 1. Otherwise aside is capped at channels - 1, so
    // at least one terminal stays timed: 50 channels with aside 4 time terminals 5 to 50; 3
    // channels with aside 4 keep only 2 aside.
    aside = r.flood ? 1 : std::min(aside, channels - 1);
    r.slow = slowMs > 0 ? aside : 0;
    TestDatabase db(QStringLiteral("bench_panel"));
    if (!db.isReady()) {
        say(QStringLiteral("database: %1").arg(db.error()));
        return r;
    }
    ZkTerminalSimThread sim(channels);
    if (!sim.isReady()) {
        say(QStringLiteral("emulator: %1").arg(sim.error()));
        return r;
    }
    // Terminals 1 to `aside` only count their swipes and doors; they never feed latencies.
    Recorder rec(channels);
    rec.untimedUpTo = aside;
    // Each terminal's action signal goes straight to the recorder on the emulator's side, so
    // actions are recorded even while this thread is sleeping or busy-waiting and not processing
    // events.
    for (int t = 1; t <= channels; ++t)
        sim.onTerminal(t, [&rec, t](ZkSimTerminal& terminal) {
            QObject::connect(
                &terminal, &ZkSimTerminal::action, &terminal,
                [&rec, t](const ZkSimAction& a) { rec.onAction(t, a); }, Qt::DirectConnection);
        });

    // Devices on the terminals; persons of one group allowed everywhere at any time.
    QStringList rows;
    // Device number equals terminal number, and ipport is that terminal's emulator port on
    // loopback; the later counts on `cihaz` between 1 and the slow count rely on this match.
    for (int t = 1; t <= channels; ++t)
        rows << QStringLiteral("(%1, 'Kapı %1', 1, '127.0.0.1', %2, 1, 1)").arg(t).arg(sim.port(t));
    db.run(QStringLiteral("insert into cihazlar (cihazno, cihazadi, baglantitipi, ipadres, ipport, aktif, "
                          "giris_cikis) values %1;")
               .arg(rows.join(QLatin1Char(','))));
    // One kapi_yetkileri row per device inserted above, all for group 1.
    db.run(QStringLiteral(
        "insert into kapi_yetkileri (cihazno, grup_id, herzamanyetki, parmakiziyetki, kartyetki) "
        "select cihazno, 1, 1, 1, 1 from cihazlar;"));
    rows.clear();
    // Card numbers are the person number padded to five digits (person 7 gives '00007'). The
    // flood's card numbers run from 50000 to 89999, so they match no row while persons stays below
    // 50000.
    for (int p = 1; p <= persons; ++p)
        rows << QStringLiteral("('%1', 'Ad%2', 'Soyad', 1)").arg(p, 5, 10, QLatin1Char('0')).arg(p);
    db.run(QStringLiteral("insert into personel_kartlari (kartno, adi, soyadi, grup_kod) values %1;")
               .arg(rows.join(QLatin1Char(','))));

    TestHome home(db.params());
    home.set(QStringLiteral("ayarlar"), QStringLiteral("LogYaz"), QStringLiteral("1"));
    // The panel's stdout is not read; with ForwardedErrorChannel only its stderr reaches this
    // console.
    QProcess panel;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets the panel start with no display, and the logging rule turns off info-level messages in
    // the forwarded stderr.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.info=false"));
    panel.setProcessEnvironment(env);
    panel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The argument differs per bench process and per channel count, so two runs never pass the
    // panel the same value.
    panel.start(QCoreApplication::applicationDirPath() + QStringLiteral("/panel"),
                {QStringLiteral("bench-%1-%2").arg(QCoreApplication::applicationPid()).arg(channels)});
    if (!panel.waitForStarted(10000)) {
        say(QStringLiteral("panel did not start: %1").arg(panel.errorString()));
        return r;
    }
    // Kept for the /proc reads and for the SIGTERM.
    const qint64 pid = panel.processId();
    if (!waitUntil(
            [&] {
                QMutexLocker l(&rec.mutex);
                return rec.linked >= channels;
            },
            120000)) {
        say(QStringLiteral("only %1 of %2 terminals linked").arg(rec.linked).arg(channels));
        return r;
    }
    // One second of quiet after linking before the linked RSS is read.
    QThread::msleep(1000);
    r.idleRssKb = statusKb(pid, "VmRSS:");
    // Sent only after every terminal has linked, so the delay applies to the stream and not to
    // linking.
    for (int t = 1; t <= r.slow; ++t)
        sim.command(QStringLiteral("slow %1 %2").arg(t).arg(slowMs));

    // The stream: one swipe every 1000/rate ms, terminals in turn (so the repeat filter never applies),
    // persons in turn. The first round of terminals warms up and is not measured.
    const int first = rec.untimedUpTo + 1; // timed terminals: first..channels
    const int timed = channels - first + 1;
    const int warmup = timed;
    const qint64 intervalNs = 1000000000LL / rate;
    // Shared with the flooder thread, which stops once this turns false.
    std::atomic<bool> flooding{false};
    std::atomic<qint64> flooded{0};
    std::thread flooder;
    if (r.flood) {
        // Batches every 5 ms: the emulator writes each event as its own packet.
        flooding = true;
        // perBatch = floodRate / 200, at least 1, and one batch per 5 ms gives 200 batches a
        // second. A rate of 2000 gives 10 events per batch; any rate below 200 still sends 200 a
        // second. Due times are counted from the thread's start, so a slow batch makes the next
        // one come sooner instead of shifting all later ones.
        flooder = std::thread([&] {
            const int perBatch = std::max(1, floodRate / 200);
            QElapsedTimer clock;
            clock.start();
            qint64 batches = 0;
            while (flooding) {
                sim.onTerminal(1, [&](ZkSimTerminal& t) {
                    for (int i = 0; i < perBatch; ++i)
                        t.swipe(QString::number(50000 + (flooded++ % 40000)), 4, 0);
                });
                ++batches;
                const qint64 due = batches * 5;
                while (flooding && clock.elapsed() < due)
                    QThread::usleep(200);
            }
        });
    }
    std::atomic<bool> slowSwiping{r.slow > 0};
    std::thread slowSwiper;
    if (r.slow > 0) {
        // People keep swiping at the slow terminals: one swipe a second at each, from the last persons.
        slowSwiper = std::thread([&] {
            int k = 0;
            QElapsedTimer clock;
            clock.start();
            for (qint64 second = 0; slowSwiping; ++second) {
                for (int t = 1; t <= r.slow; ++t, ++k)
                    sim.command(
                        QStringLiteral("swipe %1 %2").arg(t).arg(persons - (k % std::max(1, persons / 2))));
                while (slowSwiping && clock.elapsed() < (second + 1) * 1000)
                    QThread::msleep(5);
            }
        });
    }
    QElapsedTimer stream;
    stream.start();
    // Warmup swipes all have a due time of 0 and go out back to back. Measured swipes are paced
    // from the restarted clock: with rate 50, swipe warmup + 3 is due at 60 ms. k % timed + first
    // visits terminals first to channels in turn, so the warmup round swipes at each timed
    // terminal once.
    for (int k = 0; k < warmup + swipes; ++k) {
        // Waits up to 10 s for the warmup doors; the result is ignored, and measuring starts
        // either way.
        if (k == warmup) {
            waitUntil(
                [&] {
                    QMutexLocker l(&rec.mutex);
                    return rec.doors >= warmup;
                },
                10000);
            QMutexLocker l(&rec.mutex);
            rec.measuring = true;
            stream.restart();
        }
        const qint64 due = (k < warmup ? 0 : (k - warmup)) * intervalNs;
        // Busy-waits without processing events, which is enough because the recorder runs on the
        // emulator's thread.
        while (stream.nsecsElapsed() < due)
            QThread::usleep(200);
        sim.command(QStringLiteral("swipe %1 %2").arg(k % timed + first).arg(k % persons + 1));
    }
    // Waits up to 15 s for the doors of every swipe sent, warmup included; whatever stays
    // unanswered shows up as fewer answered and in `late`.
    waitUntil(
        [&] {
            QMutexLocker l(&rec.mutex);
            return rec.doors >= warmup + swipes;
        },
        15000);
    // Both background threads are stopped and joined before the counts are read, so no more
    // untimed swipes are sent after this point.
    flooding = false;
    if (flooder.joinable()) flooder.join();
    slowSwiping = false;
    if (slowSwiper.joinable()) slowSwiper.join();
    if (r.slow > 0) {
        // The last swipes at the slow terminals decided before the stop.
        const int slowSwipes = [&] {
            QMutexLocker l(&rec.mutex);
            return rec.untimedSwipes;
        }();
        waitUntil(
            [&] {
                return db.count(QStringLiteral("personel_giriscikis"),
                                QStringLiteral("cihaz between 1 and %1").arg(r.slow)) >= slowSwipes;
            },
            5000);
    }
    r.flooded = flooded;
    // Peak resident size, read while the panel still runs, since its /proc entry goes away once it
    // exits.
    r.peakKb = statusKb(pid, "VmHWM:");

    ::kill(pid_t(pid), SIGTERM);
    // The panel gets 20 s after SIGTERM to exit by itself before it is killed.
    if (!panel.waitForFinished(20000)) panel.kill();
    if (r.slow > 0) {
        // After the panel's end: every passage of the slow terminals is recorded as it ended at the door.
        const QString slowDevices = QStringLiteral("cihaz between 1 and %1").arg(r.slow);
        // Counted after the panel has ended: rows with giris_izin=1 are reported as granted, and
        // rows with giris_izin=2 and mesaj=30 as "refused (30)".
        r.slowGranted = db.count(QStringLiteral("personel_giriscikis"),
                                 slowDevices + QStringLiteral(" and giris_izin=1"));
        r.slowRefused30 = db.count(QStringLiteral("personel_giriscikis"),
                                   slowDevices + QStringLiteral(" and giris_izin=2 and mesaj=30"));
    }
    // The lock is held while copying, since the emulator's thread can still deliver actions.
    QMutexLocker l(&rec.mutex);
    r.slowSwipes = rec.untimedSwipes;
    r.slowDoors = rec.untimedDoors;
    r.swipes = swipes;
    r.answered = int(rec.latenciesMs.size());
    r.median = percentile(rec.latenciesMs, 0.5);
    r.p99 = percentile(rec.latenciesMs, 0.99);
    r.max = percentile(rec.latenciesMs, 1.0);
    // Example: 3000 swipes with 2990 latencies, 4 of them over 3000 ms, give late = 10 + 4 = 14.
    r.late = swipes - r.answered;
    for (double ms : rec.latenciesMs)
        r.late += ms > 3000.0;
    r.ok = true;
    return r;
}

// The database hangs (its relay paused) for `hangSeconds` while swipes arrive at every terminal; then it
// resumes. Measured: how soon each swipe made during the hang is answered (refused, the door shut), how
// many doors open for them after the resume, and how long SIGTERM takes to end the panel during a second
// hang.
struct HungResult {
    int swipes = 0;
    int answered = 0;
    int doorsOpened = 0;
    // Counted when the answer comes, among answers that had a door-open before them.
    int lateDoors = 0; // opened more than the answer time (3 s) after the swipe
    double median = 0, max = 0;
    // Stays -1 when the panel is still running 30 s after SIGTERM and has to be killed.
    qint64 sigtermMs = -1;
    bool ok = false;
};

// Sets up the same devices, permissions and cards as run, but the panel reaches the database
// through a relay that can be paused.
HungResult runHung(int channels, int hangSeconds, int persons) {
    HungResult r;
    TestDatabase db(QStringLiteral("bench_panel"));
    ZkTerminalSimThread sim(channels);
    if (!db.isReady() || !sim.isReady()) {
        say(QStringLiteral("database or emulator not ready: %1 %2").arg(db.error(), sim.error()));
        return r;
    }
    // Shared by the emulator's thread, through the connected lambdas, and this thread; every
    // access takes `mutex`. Vectors are indexed by terminal number, so slot 0 is unused.
    struct Answers {
        QMutex mutex;
        QElapsedTimer clock;
        std::vector<std::deque<qint64>> sent;
        std::vector<bool> door;
        std::vector<double> ms;
        int doors = 0;
        int lateDoors = 0;
        int linked = 0;
    } ans;
    ans.clock.start();
    ans.sent.resize(size_t(channels) + 1);
    ans.door.resize(size_t(channels) + 1);
    for (int t = 1; t <= channels; ++t)
        sim.onTerminal(t, [&ans, t](ZkSimTerminal& terminal) {
            QObject::connect(
                &terminal, &ZkSimTerminal::action, &terminal,
                [&ans, t](const ZkSimAction& a) {
                    QMutexLocker l(&ans.mutex);
                    const size_t i = size_t(t);
                    if (a.kind == QLatin1String("events")) {
                        ++ans.linked;
                    } else if (a.kind == QLatin1String("swipe")) {
                        ans.sent[i].push_back(ans.clock.nsecsElapsed());
                    } else if (a.kind == QLatin1String("door-open")) {
                        ans.door[i] = true;
                    } else if (a.kind == QLatin1String("tone") && !ans.sent[i].empty()) {
                        const double ms = double(ans.clock.nsecsElapsed() - ans.sent[i].front()) / 1e6;
                        ans.ms.push_back(ms);
                        ans.sent[i].pop_front();
                        ans.doors += ans.door[i] ? 1 : 0;
                        ans.lateDoors += ans.door[i] && ms > 3000.0 ? 1 : 0;
                        ans.door[i] = false;
                    }
                },
                Qt::DirectConnection);
        });
    QStringList rows;
    for (int t = 1; t <= channels; ++t)
        rows << QStringLiteral("(%1, 'Kapı %1', 1, '127.0.0.1', %2, 1, 1)").arg(t).arg(sim.port(t));
    db.run(QStringLiteral("insert into cihazlar (cihazno, cihazadi, baglantitipi, ipadres, ipport, aktif, "
                          "giris_cikis) values %1;")
               .arg(rows.join(QLatin1Char(','))));
    db.run(QStringLiteral(
        "insert into kapi_yetkileri (cihazno, grup_id, herzamanyetki, parmakiziyetki, kartyetki) "
        "select cihazno, 1, 1, 1, 1 from cihazlar;"));
    rows.clear();
    for (int p = 1; p <= persons; ++p)
        rows << QStringLiteral("('%1', 'Ad%2', 'Soyad', 1)").arg(p, 5, 10, QLatin1Char('0')).arg(p);
    db.run(QStringLiteral("insert into personel_kartlari (kartno, adi, soyadi, grup_kod) values %1;")
               .arg(rows.join(QLatin1Char(','))));

    // Only the panel goes through the relay: its home settings carry the relay's port, while `db`
    // here keeps connecting directly, so pausing the relay hangs the panel's database link alone.
    TcpProxy relay(db.params().host, quint16(db.params().port));
    ConnectionParams viaRelay = db.params();
    viaRelay.port = relay.port();
    TestHome home(viaRelay);
    QProcess panel;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.info=false"));
    panel.setProcessEnvironment(env);
    panel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    panel.start(QCoreApplication::applicationDirPath() + QStringLiteral("/panel"),
                {QStringLiteral("bench-hung-%1").arg(QCoreApplication::applicationPid())});
    if (!panel.waitForStarted(10000) || !waitUntil(
                                            [&] {
                                                QMutexLocker l(&ans.mutex);
                                                return ans.linked >= channels;
                                            },
                                            60000)) {
        say(QStringLiteral("the panel did not link every terminal"));
        return r;
    }
    QThread::msleep(1000);

    // The hang: one swipe per terminal every second.
    relay.pause();
    int k = 0;
    for (int s = 0; s < hangSeconds; ++s) {
        for (int t = 1; t <= channels; ++t, ++k)
            sim.command(QStringLiteral("swipe %1 %2").arg(t).arg(k % persons + 1));
        QThread::msleep(1000);
    }
    r.swipes = k;
    relay.resume();
    // Waits up to 20 s after the resume for one answer per swipe; the result is ignored, and the
    // snapshot below reports whatever has arrived.
    waitUntil(
        [&] {
            QMutexLocker l(&ans.mutex);
            return int(ans.ms.size()) >= r.swipes;
        },
        20000);
    QThread::msleep(2000); // anything late would open now
    {
        // Read under the lock, since answers can still come in on the emulator's thread.
        QMutexLocker l(&ans.mutex);
        r.answered = int(ans.ms.size());
        r.doorsOpened = ans.doors;
        r.lateDoors = ans.lateDoors;
        r.median = percentile(ans.ms, 0.5);
        r.max = percentile(ans.ms, 1.0);
    }

    // Hung again, with swipes waiting: the service manager's stop.
    relay.pause();
    for (int t = 1; t <= channels; ++t, ++k)
        sim.command(QStringLiteral("swipe %1 %2").arg(t).arg(k % persons + 1));
    QThread::msleep(500);
    QElapsedTimer stop;
    stop.start();
    ::kill(pid_t(panel.processId()), SIGTERM);
    // sigtermMs is set only when the panel exits within 30 s; otherwise it is killed and the field
    // keeps -1.
    if (panel.waitForFinished(30000))
        r.sigtermMs = stop.elapsed();
    else
        panel.kill();
    // Resumed once the panel is gone and before the relay and database go out of scope.
    relay.resume();
    r.ok = true;
    return r;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The compile-time path is used only when the environment does not already set one.
    if (qEnvironmentVariableIsEmpty("VELTRANA_SOURCE_DIR"))
        qputenv("VELTRANA_SOURCE_DIR", VELTRANA_BENCH_SOURCE_DIR);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Answer latency and memory of the panel with emulated terminals."));
    parser.addHelpOption();
    const QCommandLineOption channelsOpt(QStringLiteral("channels"),
                                         QStringLiteral("Runs, by number of terminals (default 50,200)."),
                                         QStringLiteral("LIST"), QStringLiteral("50,200"));
    const QCommandLineOption swipesOpt(QStringLiteral("swipes"),
                                       QStringLiteral("Measured swipes per run (default 3000)."),
                                       QStringLiteral("N"), QStringLiteral("3000"));
    const QCommandLineOption rateOpt(QStringLiteral("rate"),
                                     QStringLiteral("Swipes per second (default 50)."), QStringLiteral("N"),
                                     QStringLiteral("50"));
    const QCommandLineOption personsOpt(QStringLiteral("persons"),
                                        QStringLiteral("Card holders (default 1000)."), QStringLiteral("N"),
                                        QStringLiteral("1000"));
    const QCommandLineOption floodOpt(
        QStringLiteral("flood"),
        QStringLiteral("Per number of terminals, a quiet run and a run with terminal 1 sending N events/s "
                       "(e.g. 2000); the timed swipes go to the other terminals."),
        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption slowOpt(
        QStringLiteral("slow"),
        QStringLiteral(
            "Per number of terminals, a run without and a run with terminals 1 to 4 answering every "
            "command MS ms late (e.g. 900) while each gets a swipe a second; the timed swipes go to "
            "the other terminals."),
        QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption hungOpt(
        QStringLiteral("hung"),
        QStringLiteral("The database hangs for N seconds under swipes at every terminal (first --channels "
                       "value), then resumes; then SIGTERM during a second hang."),
        QStringLiteral("N"), QStringLiteral("0"));
    parser.addOptions({channelsOpt, swipesOpt, rateOpt, personsOpt, floodOpt, slowOpt, hungOpt});
    CommandLine::parse(parser, app.arguments());
    // The exit code 2 tells this failure apart from a failed run, which returns 1.
    if (!benchServerNamed("bench_panel")) return 2;
    // Counts below 1 are raised to 1, so the division by rate and the modulo by persons in run
    // never see zero.
    const int swipes = std::max(1, parser.value(swipesOpt).toInt());
    const int rate = std::max(1, parser.value(rateOpt).toInt());
    const int persons = std::max(1, parser.value(personsOpt).toInt());

    // Only one mode runs: hung is checked first, then slow, then flood, and the plain table runs
    // only when all three are 0.
    const int hangSeconds = std::max(0, parser.value(hungOpt).toInt());
    if (hangSeconds > 0) {
        // Only the first entry of --channels is used, and it is at least 1.
        const int channels = std::max(1, parser.value(channelsOpt).split(QLatin1Char(',')).first().toInt());
        const HungResult h = runHung(channels, hangSeconds, persons);
        if (!h.ok) return 1;
        say(QStringLiteral("| channels | hang s | swipes during the hang | answered | doors opened | of them "
                           "later than 3 s | answer median ms | answer max ms | SIGTERM to exit ms |"));
        say(QStringLiteral("|---|---|---|---|---|---|---|---|---|"));
        say(QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 | %9 |")
                .arg(channels)
                .arg(hangSeconds)
                .arg(h.swipes)
                .arg(h.answered)
                .arg(h.doorsOpened)
                .arg(h.lateDoors)
                .arg(h.median, 0, 'f', 1)
                .arg(h.max, 0, 'f', 1)
                .arg(h.sigtermMs));
        return 0;
    }
    const int slowMs = std::max(0, parser.value(slowOpt).toInt());
    if (slowMs > 0) {
        // Channel counts of four or fewer are skipped below, so at least one terminal stays timed.
        // Each remaining count runs twice, first with 0 ms and then with slowMs, and both runs
        // pass aside = 4, so terminals 5 and up are timed in both.
        const int slowCount = 4;
        say(QStringLiteral(
            "| run | channels | timed swipes | answered | median ms | p99 ms | max ms | later than 3 "
            "s | slow swipes | slow doors opened | slow passages granted | slow passages refused "
            "(30) |"));
        say(QStringLiteral("|---|---|---|---|---|---|---|---|---|---|---|---|"));
        for (const QString& item : parser.value(channelsOpt).split(QLatin1Char(','))) {
            const int channels = item.toInt();
            if (channels <= slowCount) continue;
            double quietP99 = 0;
            for (int ms : {0, slowMs}) {
                // Both runs time the same terminals; without slow terminals the first four stay idle.
                const RunResult r = run(channels, swipes, rate, persons, 0, slowCount, ms);
                if (!r.ok) return 1;
                // The quiet p99 comes from the first run of the pair and is the base of the ratio
                // printed after the second.
                if (ms == 0) quietP99 = r.p99;
                say(QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 | %9 | %10 | %11 | %12 |")
                        .arg(ms ? QStringLiteral("%1 slow at %2 ms").arg(slowCount).arg(ms)
                                : QStringLiteral("no slow terminal"))
                        .arg(r.channels)
                        .arg(r.swipes)
                        .arg(r.answered)
                        .arg(r.median, 0, 'f', 2)
                        .arg(r.p99, 0, 'f', 2)
                        .arg(r.max, 0, 'f', 2)
                        .arg(r.late)
                        .arg(r.slowSwipes)
                        .arg(r.slowDoors)
                        .arg(r.slowGranted)
                        .arg(r.slowRefused30));
                if (ms)
                    say(QStringLiteral("p99 against no slow terminal: %1x").arg(r.p99 / quietP99, 0, 'f', 2));
            }
        }
        return 0;
    }
    const int floodRate = std::max(0, parser.value(floodOpt).toInt());
    if (floodRate > 0) {
        say(QStringLiteral("| run | channels | timed swipes | answered | median ms | p99 ms | max ms | later "
                           "than 3 s | flood events sent | peak RSS MB | peak RSS per channel MB |"));
        say(QStringLiteral("|---|---|---|---|---|---|---|---|---|---|---|"));
        for (const QString& item : parser.value(channelsOpt).split(QLatin1Char(','))) {
            const int channels = item.toInt();
            // Counts of one or less are skipped, since terminal 1 floods and would leave no timed
            // terminal.
            if (channels <= 1) continue;
            double quietMedian = 0;
            for (int flood : {0, floodRate}) {
                // The quiet run passes no aside, so it times every terminal; the flood run times
                // terminals 2 and up.
                const RunResult r = run(channels, swipes, rate, persons, flood);
                if (!r.ok) return 1;
                if (flood == 0) quietMedian = r.median;
                say(QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 | %9 | %10 | %11 |")
                        .arg(flood ? QStringLiteral("flood %1/s").arg(flood) : QStringLiteral("quiet"))
                        .arg(r.channels)
                        .arg(r.swipes)
                        .arg(r.answered)
                        .arg(r.median, 0, 'f', 2)
                        .arg(r.p99, 0, 'f', 2)
                        .arg(r.max, 0, 'f', 2)
                        .arg(r.late)
                        .arg(r.flooded)
                        .arg(double(r.peakKb) / 1024, 0, 'f', 1)
                        .arg(double(r.peakKb) / 1024 / r.channels, 0, 'f', 2));
                if (flood)
                    say(QStringLiteral("median against quiet: %1x").arg(r.median / quietMedian, 0, 'f', 2));
            }
        }
        return 0;
    }

    say(QStringLiteral(
        "| channels | swipes | answered | median ms | p99 ms | max ms | RSS linked MB | peak RSS MB |"));
    say(QStringLiteral("|---|---|---|---|---|---|---|---|"));
    std::vector<RunResult> results;
    for (const QString& item : parser.value(channelsOpt).split(QLatin1Char(','))) {
        const int channels = item.toInt();
        // Zero, negative and unparsable entries (toInt gives 0) are skipped.
        if (channels <= 0) continue;
        const RunResult r = run(channels, swipes, rate, persons);
        if (!r.ok) return 1;
        say(QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 |")
                .arg(r.channels)
                .arg(r.swipes)
                .arg(r.answered)
                .arg(r.median, 0, 'f', 2)
                .arg(r.p99, 0, 'f', 2)
                .arg(r.max, 0, 'f', 2)
                .arg(double(r.idleRssKb) / 1024, 0, 'f', 1)
                .arg(double(r.peakKb) / 1024, 0, 'f', 1));
        results.push_back(r);
    }
    // Uses only the first and last runs. Example: 50 channels at 40000 kB linked and 200 channels
    // at 70000 kB give 30000 / 150 = 200 kB per extra channel. The channel check keeps equal
    // counts from dividing by zero.
    if (results.size() >= 2) {
        const RunResult& a = results.front();
        const RunResult& b = results.back();
        if (b.channels != a.channels)
            say(QStringLiteral("\nmemory per extra channel: linked %1 kB, peak %2 kB")
                    .arg(double(b.idleRssKb - a.idleRssKb) / (b.channels - a.channels), 0, 'f', 0)
                    .arg(double(b.peakKb - a.peakKb) / (b.channels - a.channels), 0, 'f', 0));
    }
    return 0;
}
