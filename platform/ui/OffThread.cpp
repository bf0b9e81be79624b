#include "platform/ui/OffThread.h"

#include <QEventLoop>
#include <QThread>

bool runOffThread(std::function<void()> work, bool waitOnQuit) {
    QThread* worker = QThread::create(std::move(work));
    QEventLoop loop;
    bool finished = false;
    // Queued: this thread takes the end when its event loop comes to it.
    QObject::connect(
        worker, &QThread::finished, &loop,
        [&] {
            finished = true;
            loop.quit();
        },
        Qt::QueuedConnection);
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
    loop.exec();
    if (!finished && waitOnQuit) {
        worker->wait();
        finished = true;
    }
    return finished;
}
