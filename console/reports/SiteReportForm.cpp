/*
 * A report window whose filters are a widget supplied by the caller and whose report comes from
 * the caller's Builder. The constructor lays out the filters with Listele, the caption line, the
 * grid and the button row. list() asks the builder for a report, stops on a reason text or a
 * DbError, and otherwise hands the report to runReport with the stored connection.
 */
#include "console/reports/SiteReportForm.h"

#include "platform/db/DbError.h"
#include "platform/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

SiteReportForm::SiteReportForm(const QString& title, Connection& db, QWidget* filters, Builder build,
                               QWidget* parent)
    : ReportWindow(parent), m_db(db), m_build(std::move(build)) {
    setWindowTitle(title);
    resize(1000, 600);
    auto* layout = new QVBoxLayout(this);
    // The filters come first in the focus chain, "Listele" after them.
    auto* top = new QHBoxLayout;
    layout->addLayout(top);
    // Without a filter widget, the top row holds only the Listele button.
    if (filters) top->addWidget(filters, 1);
    QPushButton* listButton = addButton("listelebuton", QStringLiteral("Listele"));
    top->addWidget(listButton, 0, Qt::AlignBottom);

    // makeCaption fills m_caption, which the next line adds, so this call must come first.
    makeCaption("rapor_baslik")->setAccessibleName(QStringLiteral("Durum"));
    layout->addWidget(m_caption);

    // Uniform rows, a grid that fills the window, group rows kept within their cells, and a
    // preview that shows whatever is loaded.
    ReportWindow::GridStyle style;
    style.uniformRows = true;
    style.designWidth = false;
    style.spanGroupRows = false;
    style.previewNeedsRun = false;
    layout->addWidget(makeGrid("raporgrid", title, style), 1);
    layout->addLayout(
        makeButtons(nullptr, QStringLiteral("Önizle / Yazdır"), "kapatbuton", QStringLiteral("Kapat")));

    connect(listButton, &QPushButton::clicked, this, [this] { list(); });
}

bool SiteReportForm::list() {
    QString why;
    Report r;
    try {
        r = m_build(&why);
        // A built report is dropped when the builder gives a reason, and the reason is shown as a
        // warning.
        if (!why.isEmpty()) {
            warn(why);
            return false;
        }
    } catch (const DbError& e) {
        dialogs().error(e, this);
        return false;
    }
    return runReport(r, &m_db);
}
