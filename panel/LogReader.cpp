#include "panel/LogReader.h"

#include "platform/zk/ZkDevice.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAnswer, "veltrana.panel.answer")

QStringList answerLines(int izin, const QString& kartno, const QString& isim) {
    QStringList lines;
    lines << (izin == 1 ? QStringLiteral("  İzin verildi  ") : QStringLiteral(" İzin verilmedi  "));
    lines << QStringLiteral("     ") + kartno;
    // Centred on a 16-character display; 15 characters and more stand as they are.
    const int pad = isim.size() < 15 ? int(16 - isim.size()) / 2 : 0;
    lines << QString(pad, QLatin1Char(' ')) + isim;
    lines << QString();
    return lines;
}

bool answerNow(ZkDevice& control, int izin, const QString& kartno, const QString& isim,
               const AnswerSettings& settings) {
    if (izin == 1) {
        control.TriggerDoor(1, settings.tetiksuresi);
        control.PlayTone(settings.izinlisesi);
    } else {
        // The refusal shows at once: the screen goes blank before the tone.
        control.BlankScreen();
        control.PlayTone(settings.izinsizsesi);
    }
    if (control.ScreenUnavailable(1)) return false;
    const QStringList lines = answerLines(izin, kartno, isim);
    // A terminal that refuses the first screen command has no text screen: write nothing more.
    if (!control.BlankScreen() && control.ScreenUnavailable(1)) return false;
    for (int row = 0; row < lines.size(); ++row)
        control.WriteScreenLine(row, 0, lines[row]);
    return true;
}

void runAnswer(ZkDevice& control, int izin, const QString& kartno, const QString& isim,
               const AnswerSettings& settings, const std::function<void(int ms)>& sleep) {
    if (!answerNow(control, izin, kartno, isim, settings)) return;
    sleep(AnswerQueue::ScreenMs);
    control.RestoreScreen(1);
}

AnswerQueue::AnswerQueue(const AnswerSettings& settings, int workers, int perDevice, const Starter& starter)
    : m_settings(settings), m_perDevice(qMax(1, perDevice)) {
    for (int i = 0; i < workers; ++i) {
        auto worker = std::make_unique<TLogReader>(*this, i);
        bool ok = false;
        if (starter) {
            ok = starter(*worker);
        } else {
            worker->start();
            ok = worker->isRunning() || worker->isFinished();
        }
        if (!ok) {
            qCCritical(lcAnswer) << "answer worker" << i << "could not be started";
            continue;
        }
        m_workers.push_back(std::move(worker));
    }
    if (m_workers.empty()) qCCritical(lcAnswer) << "no answer worker runs: the devices get no answers";
}

AnswerQueue::~AnswerQueue() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_cond.notify_all();
    for (auto& w : m_workers)
        w->wait();
    m_workers.clear();
    // Controls still held here are released with the map, on this thread.
}

bool AnswerQueue::answer(int cihazno, std::shared_ptr<ZkDevice> control, int izin, const QString& kartno,
                         const QString& isim) {
    Job job;
    job.kind = Job::Answer;
    job.control = std::move(control);
    job.izin = izin;
    job.kartno = kartno.left(10);
    job.isim = isim.left(20);
    return enqueue(cihazno, std::move(job));
}

bool AnswerQueue::openDoor(int cihazno, std::shared_ptr<ZkDevice> control, int duration) {
    Job job;
    job.kind = Job::Door;
    job.control = std::move(control);
    job.duration = duration;
    return enqueue(cihazno, std::move(job));
}

bool AnswerQueue::enqueue(int cihazno, Job job) {
    if (m_workers.empty() || !job.control) return false;
    std::shared_ptr<ZkDevice> droppedControl; // released outside the lock
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) return false;
        Device& d = m_devices[cihazno];
        if (int(d.jobs.size()) >= m_perDevice) {
            droppedControl = std::move(d.jobs.front().control);
            d.jobs.pop_front();
            const quint64 n = ++m_dropped;
            // Only a terminal far beyond any door's pace gets here; said at most every 10 s.
            if (m_nextDropLog.hasExpired()) {
                qCWarning(lcAnswer) << "device" << cihazno << "answers dropped, its queue is full;" << n
                                    << "in all";
                m_nextDropLog.setRemainingTime(10000);
            }
        }
        d.jobs.push_back(std::move(job));
    }
    m_cond.notify_one();
    return true;
}

void AnswerQueue::forget(int cihazno) {
    std::unique_lock lock(m_mutex);
    auto it = m_devices.find(cihazno);
    if (it == m_devices.end()) return;
    std::deque<Job> jobs = std::move(it->second.jobs);
    it->second.jobs.clear();
    m_cond.wait(lock, [&] { return !m_devices[cihazno].busy; });
    std::shared_ptr<ZkDevice> restore = std::move(m_devices[cihazno].restore);
    m_devices.erase(cihazno);
    lock.unlock();
    // jobs and restore release their controls here, on the caller's thread.
}

int AnswerQueue::pending() const {
    std::lock_guard lock(m_mutex);
    int n = 0;
    for (const auto& [number, d] : m_devices)
        n += int(d.jobs.size()) + (d.busy ? 1 : 0) + (d.restore ? 1 : 0);
    return n;
}

bool AnswerQueue::waitIdle(int timeoutMs) const {
    QDeadlineTimer deadline(timeoutMs);
    while (pending() > 0) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(10);
    }
    return true;
}

void AnswerQueue::serve() {
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        // The next device in turn after the last one served that has work now: a restore that is due,
        // else a queued job.
        Device* chosen = nullptr;
        int chosenNo = 0;
        QDeadlineTimer nextRestore(QDeadlineTimer::Forever);
        const auto consider = [&](int number, Device& d) {
            if (chosen || d.busy) return;
            if (d.restore && d.restoreAt.hasExpired()) {
                chosen = &d;
                chosenNo = number;
            } else if (!d.jobs.empty()) {
                chosen = &d;
                chosenNo = number;
            } else if (d.restore && d.restoreAt < nextRestore) {
                nextRestore = d.restoreAt;
            }
        };
        for (auto it = m_devices.upper_bound(m_lastServed); it != m_devices.end(); ++it)
            consider(it->first, it->second);
        for (auto it = m_devices.begin(); it != m_devices.end() && it->first <= m_lastServed; ++it)
            consider(it->first, it->second);
        if (!chosen) {
            if (nextRestore.isForever())
                m_cond.wait(lock);
            else
                m_cond.wait_for(lock,
                                std::chrono::milliseconds(qMax<qint64>(1, nextRestore.remainingTime())));
            continue;
        }
        m_lastServed = chosenNo;
        chosen->busy = true;
        std::shared_ptr<ZkDevice> control;
        Job job;
        bool restoring = false;
        if (chosen->restore && chosen->restoreAt.hasExpired()) {
            control = std::move(chosen->restore);
            restoring = true;
        } else {
            job = std::move(chosen->jobs.front());
            chosen->jobs.pop_front();
            control = job.control;
            // A new answer replaces the screen of the one before it.
            if (job.kind == Job::Answer) chosen->restore.reset();
        }
        lock.unlock();

        bool restoreLater = false;
        if (restoring)
            control->RestoreScreen(1);
        else if (job.kind == Job::Door)
            control->TriggerDoor(1, job.duration);
        else
            restoreLater = answerNow(*control, job.izin, job.kartno, job.isim, m_settings);
        job = Job();

        lock.lock();
        // The map's nodes stay where they are: the device was not erased while busy (forget waits).
        Device& d = m_devices[chosenNo];
        d.busy = false;
        if (restoreLater) {
            d.restore = control;
            d.restoreAt = QDeadlineTimer(ScreenMs);
        }
        // The last reference to a control may be dropped here: it is released on its own thread.
        lock.unlock();
        control.reset();
        m_cond.notify_all();
        lock.lock();
    }
}

TLogReader::TLogReader(AnswerQueue& queue, int index) : m_queue(queue) {
    setObjectName(QStringLiteral("cevap-%1").arg(index));
}

void TLogReader::run() {
    m_queue.serve();
}
