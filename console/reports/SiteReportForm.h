#pragma once

#include "console/reportengine/Report.h"
#include "console/reports/ReportWindow.h"

#include <functional>

class Connection;

// A window for the reports beyond the passage reports (who is inside now, the change history): the
// caller's filter controls on top, "Listele", the grouped grid with its totals, and preview, print and the
// exports below.
class SiteReportForm : public ReportWindow {
    Q_OBJECT
public:
    // Builds the report to run from the filters; an empty text in *why runs it, anything else is shown as
    // the reason it cannot run.
    using Builder = std::function<Report(QString* why)>;

    SiteReportForm(const QString& title, Connection& db, QWidget* filters, Builder build,
                   QWidget* parent = nullptr);

    // Runs the report (a failing statement is shown with the server's text); false when it did not run.
    bool list();

private:
    Connection& m_db;
    Builder m_build;
};
