#pragma once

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

// The four screen lines of an answer, for a 16-character display.
QStringList answerLines(int izin, const QString& kartno, const QString& isim);

// The first part of an answer: door and tone (allowed) or blank screen and tone (refused), then the four
// lines when the device has a screen. True when lines were written: the device's own screen is to be
// restored a second later.
bool answerNow(ZkDevice& control, int izin, const QString& kartno, const QString& isim,
               const AnswerSettings& settings);

// A whole answer on the calling thread: answerNow, a second of the lines, then the device's own screen.
void runAnswer(ZkDevice& control, int izin, const QString& kartno, const QString& isim,
               const AnswerSettings& settings, const std::function<void(int ms)>& sleep);

class TLogReader;

// Answers to the devices, sent by a fixed set of worker threads (`TLogReader`) instead of a thread per
// answer. Each device has its own short queue (the oldest answer is dropped when it is full) and is served
// by one worker at a time, in turn with the other devices, so a flooding terminal delays only itself. The
// second during which an answer stays on the screen is a timed job, not a sleeping worker.
class AnswerQueue {
public:
    static constexpr int DefaultWorkers = 4;
    static constexpr int DefaultPerDevice = 8;
    static constexpr int ScreenMs = 1000;
    // Starts a worker thread; false when the process could not create it.
    using Starter = std::function<bool(QThread&)>;

    explicit AnswerQueue(const AnswerSettings& settings, int workers = DefaultWorkers,
                         int perDevice = DefaultPerDevice, const Starter& starter = {});
    // Stops the workers after the calls they are in; work not begun is dropped.
    ~AnswerQueue();
    AnswerQueue(const AnswerQueue&) = delete;
    AnswerQueue& operator=(const AnswerQueue&) = delete;

    // Queues the answer of a decision; false when no worker runs.
    bool answer(int cihazno, std::shared_ptr<ZkDevice> control, int izin, const QString& kartno,
                const QString& isim);
    // Queues a door opening of the operator ("Kapıyı Aç").
    bool openDoor(int cihazno, std::shared_ptr<ZkDevice> control, int duration);
    // Drops a device's work not yet begun and waits until no worker uses its control.
    void forget(int cihazno);

    int workers() const { return int(m_workers.size()); }
    quint64 dropped() const { return m_dropped.load(); }
    // Work queued or running (timed screen restores included).
    int pending() const;
    // Waits until nothing is queued or running; false at the timeout.
    bool waitIdle(int timeoutMs) const;

private:
    friend class TLogReader;
    struct Job {
        enum Kind { Answer, Door } kind = Answer;
        std::shared_ptr<ZkDevice> control;
        int izin = 0;
        QString kartno;
        QString isim;
        int duration = 0;
    };
    struct Device {
        std::deque<Job> jobs;
        bool busy = false;
        std::shared_ptr<ZkDevice> restore; // set while the device's own screen is due back
        QDeadlineTimer restoreAt;
    };

    bool enqueue(int cihazno, Job job);
    // Worker loop.
    void serve();

    AnswerSettings m_settings;
    int m_perDevice;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cond;
    std::map<int, Device> m_devices;
    int m_lastServed = 0;
    bool m_stopping = false;
    std::atomic<quint64> m_dropped{0};
    QDeadlineTimer m_nextDropLog; // under m_mutex
    std::vector<std::unique_ptr<TLogReader>> m_workers;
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
