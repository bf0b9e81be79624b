#pragma once

// How the report windows run a report: the statement and its fetch on a worker thread with a connection of
// its own, so that the console's main thread (which also serves the device buses and decides passages) keeps
// processing events, and a report over years is not cut by the statement timeout of the console's
// connection (that timeout stays short so a hung server cannot hold the door decisions).

#include <QString>

struct ConnectionParams;
class QLabel;
class QWidget;
class Report;

namespace ReportRunner {

// The status the window shows while the report is prepared.
QString waitingText();

// Runs the report (lookups, statement, fetch and grouping) on a worker thread with its own short-lived
// connection made from the parameters, waiting up to an hour for the server. Meanwhile this thread keeps
// processing events; the window's buttons (but "Kapat") are disabled and the status label (when given)
// says that the report is being prepared; both are restored afterwards. The outcome comes back by a queued
// signal. True with *report run; false with the server's message in *error, or with an empty *error when
// the wait was abandoned because the program is quitting.
bool run(Report* report, const ConnectionParams& params, QWidget* window, QLabel* status, QString* error);

} // namespace ReportRunner
