#include "panel/LogReader.h"

#include "platform/zk/ZkAnswer.h"
#include "platform/zk/ZkDevice.h"

#include <QLoggingCategory>
#include <algorithm>

Q_LOGGING_CATEGORY(lcAnswer, "veltrana.panel.answer")

bool answerNow(ZkDevice& control, int izin, const QString& kartno, const QString& isim,
               const AnswerSettings& settings, bool* doorOpened) {
    if (doorOpened) *doorOpened = false;
    if (izin == 1) {
        // A door the terminal did not confirm may not have opened: nothing on the screen says otherwise.
        if (!control.TriggerDoor(1, settings.tetiksuresi)) return false;
        if (doorOpened) *doorOpened = true;
        control.PlayTone(settings.izinlisesi);
    } else {
        // The refusal shows at once: the screen goes blank before the tone.
        control.BlankScreen();
        control.PlayTone(settings.izinsizsesi);
    }
    if (control.ScreenUnavailable(1)) return false;
    const QStringList lines = zk::answerLines(izin, kartno, isim);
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

AnswerQueue::AnswerQueue(const AnswerSettings& settings, const Limits& limits, const Starter& starter,
                         Unopened unopened)
    : m_settings(settings), m_maxWorkers(qMax(1, limits.maxWorkers)), m_perDevice(qMax(1, limits.perDevice)),
      m_starter(starter), m_unopened(std::move(unopened)) {
    std::lock_guard lock(m_mutex);
    for (int i = 0; i < qMin(limits.workers, m_maxWorkers); ++i)
        startWorker();
    if (m_workers.empty()) qCCritical(lcAnswer) << "no answer worker runs: the devices get no answers";
}

AnswerQueue::~AnswerQueue() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_cond.notify_all();
    // No worker is added once the queue stops.
    for (auto& w : m_workers)
        w->wait();
    m_workers.clear();
    quint64 doors = 0;
    for (const auto& [number, d] : m_devices)
        for (const Job& job : d.jobs)
            doors += job.opensDoor() ? 1 : 0;
    if (doors > 0) qCWarning(lcAnswer) << doors << "door commands were still queued at the end and not sent";
    // Controls still held here are released with the map, on this thread.
}

const char* AnswerQueue::reason(Unsent why) {
    switch (why) {
    case Unsent::Late:
        return "its answer time had passed";
    case Unsent::QueueFull:
        return "the device's answer queue was full";
    case Unsent::NotSent:
        return "no answer worker could send it";
    case Unsent::Failed:
        return "the door command failed or was not confirmed";
    }
    return "";
}

bool AnswerQueue::answer(int cihazno, std::shared_ptr<ZkDevice> control, int izin, const QString& kartno,
                         const QString& isim, const AnswerDue& due) {
    Job job;
    job.kind = Job::Answer;
    job.control = std::move(control);
    job.izin = izin;
    job.kartno = kartno.left(10);
    job.isim = isim.left(20);
    job.due = due;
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
    std::vector<Report> reports;
    Job dropped; // its control is released outside the lock
    bool queued = false;
    {
        std::lock_guard lock(m_mutex);
        // A process that could not start a worker before may be able to now.
        if (!m_stopping && m_workers.empty()) startWorker();
        if (m_stopping || m_workers.empty() || !job.control) {
            if (job.opensDoor()) reports.push_back({cihazno, job.kartno, job.due.granted, Unsent::NotSent});
        } else {
            Device& d = m_devices[cihazno];
            bool room = int(d.jobs.size()) < m_perDevice;
            if (!room) {
                // A terminal far beyond any door's pace: an answer without a door command makes room; a door
                // command is never dropped, the new one is refused instead when only door commands wait.
                const auto it =
                    std::find_if(d.jobs.begin(), d.jobs.end(), [](const Job& j) { return !j.opensDoor(); });
                if (it != d.jobs.end()) {
                    dropped = std::move(*it);
                    d.jobs.erase(it);
                    room = true;
                } else if (!job.opensDoor()) {
                    dropped = std::move(job);
                } else {
                    reports.push_back({cihazno, job.kartno, job.due.granted, Unsent::QueueFull});
                }
                if (dropped.control) {
                    const quint64 n = ++m_dropped;
                    // Said at most every 10 s.
                    if (m_nextDropLog.hasExpired()) {
                        qCWarning(lcAnswer)
                            << "device" << cihazno << "answers dropped, its queue is full;" << n << "in all";
                        m_nextDropLog.setRemainingTime(10000);
                    }
                }
            }
            if (room) {
                d.jobs.push_back(std::move(job));
                queued = true;
                growIfNeeded();
            }
        }
    }
    if (queued) m_cond.notify_one();
    report(reports);
    return queued;
}

void AnswerQueue::growIfNeeded() {
    if (m_stopping || int(m_workers.size()) >= m_maxWorkers) return;
    // Devices with work that no worker serves yet; a screen restore counts once it is due.
    int waiting = 0;
    for (const auto& [number, d] : m_devices)
        if (!d.busy && (!d.jobs.empty() || (d.restore && d.restoreAt.hasExpired()))) ++waiting;
    if (waiting > m_idle) startWorker();
}

bool AnswerQueue::startWorker() {
    auto worker = std::make_unique<TLogReader>(*this, int(m_workers.size()));
    bool ok = false;
    if (m_starter) {
        ok = m_starter(*worker);
    } else {
        worker->start();
        ok = worker->isRunning() || worker->isFinished();
    }
    if (!ok) {
        // A process at its thread limit: said at most every 10 s, the workers that run go on.
        if (m_nextStartLog.hasExpired()) {
            qCCritical(lcAnswer) << "answer worker" << m_workers.size() << "could not be started;"
                                 << m_workers.size() << "run";
            m_nextStartLog.setRemainingTime(10000);
        }
        return false;
    }
    m_workers.push_back(std::move(worker));
    return true;
}

void AnswerQueue::report(std::vector<Report>& reports) {
    for (const Report& r : reports) {
        ++m_unopenedCount;
        if (m_unopened)
            m_unopened(r.cihazno, r.kartno, r.rows, r.why);
        else
            qCWarning(lcAnswer) << "device" << r.cihazno << "door not opened:" << reason(r.why);
    }
    reports.clear();
}

void AnswerQueue::forget(int cihazno) {
    std::vector<Report> reports;
    std::deque<Job> jobs;
    std::shared_ptr<ZkDevice> restore;
    {
        std::unique_lock lock(m_mutex);
        auto it = m_devices.find(cihazno);
        if (it == m_devices.end()) return;
        jobs = std::move(it->second.jobs);
        it->second.jobs.clear();
        m_cond.wait(lock, [&] { return !m_devices[cihazno].busy; });
        restore = std::move(m_devices[cihazno].restore);
        m_devices.erase(cihazno);
    }
    for (const Job& job : jobs)
        if (job.opensDoor()) reports.push_back({cihazno, job.kartno, job.due.granted, Unsent::NotSent});
    report(reports);
    // jobs and restore release their controls here, on the caller's thread.
}

int AnswerQueue::workers() const {
    std::lock_guard lock(m_mutex);
    return int(m_workers.size());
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
            ++m_idle;
            if (nextRestore.isForever())
                m_cond.wait(lock);
            else
                m_cond.wait_for(lock,
                                std::chrono::milliseconds(qMax<qint64>(1, nextRestore.remainingTime())));
            --m_idle;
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
        }
        lock.unlock();

        bool restoreLater = false;
        std::vector<Report> reports;
        if (restoring) {
            control->RestoreScreen(1);
        } else if (job.kind == Job::Door) {
            if (!control->TriggerDoor(1, job.duration))
                qCWarning(lcAnswer) << "device" << chosenNo
                                    << "the operator's door opening was not confirmed";
        } else if (job.izin == 1 && job.due.deadline.hasExpired()) {
            // Checked right before the door command: a door that would open this late stays shut.
            reports.push_back({chosenNo, job.kartno, job.due.granted, Unsent::Late});
        } else {
            bool opened = false;
            restoreLater = answerNow(*control, job.izin, job.kartno, job.isim, m_settings, &opened);
            if (job.izin == 1 && !opened)
                reports.push_back({chosenNo, job.kartno, job.due.granted, Unsent::Failed});
        }
        job = Job();
        report(reports);

        lock.lock();
        // The map's nodes stay where they are: the device was not erased while busy (forget waits).
        Device& d = m_devices[chosenNo];
        d.busy = false;
        // The lines just written replace the screen of an answer before them.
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
