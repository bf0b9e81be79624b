#pragma once

#include "core/decision/DeviceAnswer.h"

#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class ZkDevice;

struct AnswerSettings {
    int tetiksuresi = 30;
    int izinlisesi = 0;
    int izinsizsesi = 2;
};

// The first part of an answer: door and tone (allowed) or blank screen and tone (refused), then the four
// lines when the device has a screen. True when lines were written: the device's own screen is to be
// restored a second later. A door the terminal did not confirm ends the answer there (`doorOpened` false).
bool answerNow(ZkDevice& control, int izin, const QString& kartno, const QString& isim,
               const AnswerSettings& settings, bool* doorOpened = nullptr);

// A whole answer on the calling thread: answerNow, a second of the lines, then the device's own screen.
void runAnswer(ZkDevice& control, int izin, const QString& kartno, const QString& isim,
               const AnswerSettings& settings, const std::function<void(int ms)>& sleep);

class TLogReader;

// Answers to the devices, sent by worker threads (`TLogReader`). Each device has its own short ordered queue
// and is served by one worker at a time, in turn with the other devices. Workers are added, up to a bound,
// while devices with work wait and no worker is free, so a slow terminal holds one worker and its own
// answers, never another terminal's. A door command goes out only before its deadline; a door command that
// is late, cannot be queued or is not confirmed by the terminal is reported (`Unopened`), never dropped
// silently. The second during which an answer stays on the screen is a timed job, not a sleeping worker.
class AnswerQueue {
public:
    static constexpr int DefaultWorkers = 4;     // started at once
    static constexpr int DefaultMaxWorkers = 32; // beyond the slow terminals one site has at a time
    static constexpr int DefaultPerDevice = 8;
    static constexpr int ScreenMs = 1000;
    // Starts a worker thread; false when the process could not create it.
    using Starter = std::function<bool(QThread&)>;

    struct Limits {
        int workers = DefaultWorkers;
        int maxWorkers = DefaultMaxWorkers;
        int perDevice = DefaultPerDevice;
    };
    // Why a granted passage's door stayed shut.
    enum class Unsent {
        Late,      // its deadline had passed when its turn came
        QueueFull, // the device's queue held only door commands
        NotSent,   // no worker, the device was forgotten or the queue stopped
        Failed,    // the terminal did not confirm the door command
    };
    // Called for every granted answer whose door command did not go out: on a worker thread (Late,
    // Failed) or on the thread that queued or forgot it.
    using Unopened =
        std::function<void(int cihazno, const QString& kartno, const QList<GrantedRow>& rows, Unsent why)>;

    AnswerQueue(const AnswerSettings& settings, const Limits& limits, const Starter& starter = {},
                Unopened unopened = {});
    // Stops the workers after the calls they are in; work not begun is dropped.
    ~AnswerQueue();
    AnswerQueue(const AnswerQueue&) = delete;
    AnswerQueue& operator=(const AnswerQueue&) = delete;

    // Queues the answer of a decision; a granted one carries its deadline and rows. False when it will not
    // be sent (a granted one is then reported as unopened).
    bool answer(int cihazno, std::shared_ptr<ZkDevice> control, int izin, const QString& kartno,
                const QString& isim, const AnswerDue& due = {});
    // Queues a door opening of the operator ("Kapıyı Aç").
    bool openDoor(int cihazno, std::shared_ptr<ZkDevice> control, int duration);
    // Drops a device's work not yet begun and waits until no worker uses its control.
    void forget(int cihazno);

    int workers() const;
    // Answers without a door command dropped from a full queue.
    quint64 dropped() const { return m_dropped.load(); }
    // Door commands not sent, for any reason of `Unsent`.
    quint64 doorsNotOpened() const { return m_unopenedCount.load(); }
    // Work queued or running (timed screen restores included).
    int pending() const;
    // Waits until nothing is queued or running; false at the timeout.
    bool waitIdle(int timeoutMs) const;

    static const char* reason(Unsent why);

private:
    friend class TLogReader;
    struct Job {
        enum Kind { Answer, Door } kind = Answer;
        std::shared_ptr<ZkDevice> control;
        int izin = 0;
        QString kartno;
        QString isim;
        int duration = 0;
        AnswerDue due;

        // A door command that must not vanish: a granted answer or the operator's opening.
        bool opensDoor() const { return kind == Door || izin == 1; }
    };
    struct Device {
        std::deque<Job> jobs;
        bool busy = false;
        std::shared_ptr<ZkDevice> restore; // set while the device's own screen is due back
        QDeadlineTimer restoreAt;
    };
    struct Report {
        int cihazno;
        QString kartno;
        QList<GrantedRow> rows;
        Unsent why;
    };

    bool enqueue(int cihazno, Job job);
    // Under the lock: starts one more worker when devices with work outnumber the free workers.
    void growIfNeeded();
    bool startWorker();
    // Outside the lock: tells the owner about door commands that did not go out.
    void report(std::vector<Report>& reports);
    // Worker loop.
    void serve();

    AnswerSettings m_settings;
    int m_maxWorkers;
    int m_perDevice;
    Starter m_starter;
    Unopened m_unopened;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cond;
    std::map<int, Device> m_devices;
    int m_lastServed = 0;
    int m_idle = 0; // workers waiting for work
    bool m_stopping = false;
    std::atomic<quint64> m_dropped{0};
    std::atomic<quint64> m_unopenedCount{0};
    QDeadlineTimer m_nextDropLog;                       // under m_mutex
    QDeadlineTimer m_nextStartLog;                      // under m_mutex
    std::vector<std::unique_ptr<TLogReader>> m_workers; // changed only under m_mutex
};

// One answer worker: runs the queue's jobs until the queue stops.
class TLogReader : public QThread {
    Q_OBJECT

public:
    explicit TLogReader(AnswerQueue& queue, int index);

protected:
    void run() override;

private:
    AnswerQueue& m_queue;
};
