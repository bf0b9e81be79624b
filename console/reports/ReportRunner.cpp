#include "console/reports/ReportRunner.h"

#include "console/reportengine/Report.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/ui/OffThread.h"

#include <QAbstractButton>
#include <QAtomicInt>
#include <QLabel>
#include <QPointer>
#include <memory>

namespace {

struct Job {
    Report report;
    ConnectionParams params;
    bool ok = false;
    QString error;
};

// Runs on the worker thread: the connection is made, used and closed there.
void work(Job& job) {
    static QAtomicInt count;
    Connection db(QStringLiteral("report_worker_%1").arg(count.fetchAndAddRelaxed(1) + 1));
    Connection::Timeouts patient;
    patient.readSeconds = 3600;
    patient.writeSeconds = 3600;
    db.setTimeouts(patient);
    if (!db.open(job.params)) {
        job.error = db.lastError();
        return;
    }
    try {
        job.report.run(db);
        job.ok = true;
    } catch (const DbError& e) {
        job.error = e.message();
    }
}

} // namespace

namespace ReportRunner {

QString waitingText() {
    return QStringLiteral("Rapor hazırlanıyor...");
}

bool run(Report* report, const ConnectionParams& params, QWidget* window, QLabel* status, QString* error) {
    auto job = std::make_shared<Job>();
    job->report = *report;
    job->params = params;

    // The window waits: its buttons (but the one that closes it) off, the status says why.
    QList<QPointer<QAbstractButton>> disabled;
    if (window)
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
            if (b->isEnabled() && !b->objectName().startsWith(QLatin1String("kapat"))) {
                b->setEnabled(false);
                disabled << b;
            }
    const QPointer<QLabel> label(status);
    const QString before = status ? status->text() : QString();
    if (status) status->setText(waitingText());

    // The job is shared: when the program quits meanwhile, the worker ends on its own.
    const bool finished = runOffThread([job] { work(*job); }, false);

    for (const QPointer<QAbstractButton>& b : disabled)
        if (b) b->setEnabled(true);
    if (label) label->setText(before);
    if (!finished) {
        // The program is quitting; the worker ends on its own and its outcome is dropped.
        if (error) error->clear();
        return false;
    }
    if (!job->ok) {
        if (error) *error = job->error;
        return false;
    }
    *report = job->report;
    return true;
}

} // namespace ReportRunner
