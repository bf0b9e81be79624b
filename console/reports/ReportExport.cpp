/*
 * Builds the print preview of a finished Report and writes the report to .xlsx, PDF or CSV files.
 * createPreview sets up an A4 high-resolution printer and a preview dialog whose painting is
 * handed to a shared ReportPages. showPreview runs that dialog modally through the Dialogs service
 * and narrows the window's grid while it is open. exportTo picks a title, filter, suffix and
 * writer method for the format, asks for a path, and reports the outcome.
 */
#include "console/reports/ReportExport.h"

#include "console/reportengine/Report.h"
#include "console/reportengine/ReportPages.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridExport.h"

#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QWidget>
#include <memory>

namespace ReportExport {

QDialog* createPreview(const Report& report, QWidget* parent) {
    // The printer is made on the heap because the preview dialog uses it while it is open; the
    // destroyed connection below deletes it together with the dialog.
    auto* printer = new QPrinter(QPrinter::HighResolution);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setDocName(report.title);
    // The same pages as the PDF file, on the printer the operator picks in the preview.
    auto pages = std::make_shared<ReportPages>(report);
    pages->orient(printer);
    auto* dlg = new QPrintPreviewDialog(printer, parent);
    dlg->setObjectName(QStringLiteral("onizleme"));
    dlg->setWindowTitle(report.title);
    // The lambda holds the shared pointer, so the pages live as long as the dialog, which repaints
    // through them whenever the preview asks.
    QObject::connect(dlg, &QPrintPreviewDialog::paintRequested, dlg,
                     [pages](QPrinter* p) { pages->paint(p); });
    QObject::connect(dlg, &QObject::destroyed, dlg, [printer] { delete printer; });
    return dlg;
}

void showPreview(const Report& report, QWidget* grid, QWidget* parent) {
    // The width is not restored to what it was: afterwards the grid is at least GridWidth wide and
    // free to grow.
    if (grid) grid->setFixedWidth(PreviewGridWidth);
    QDialog* dlg = createPreview(report, parent);
    dialogs().exec(dlg);
    delete dlg;
    if (grid) {
        grid->setMinimumWidth(GridWidth);
        grid->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void exportTo(const Report& report, Format format, QWidget* parent) {
    const QString caption = QStringLiteral("UYARI");
    // An empty report stops here, before any save dialog opens.
    if (report.rowCount() == 0) {
        dialogs().warning(caption, QStringLiteral("Aktarılacak kayıt yok."), parent);
        return;
    }
    struct Kind {
        QString title, filter, suffix;
        bool (Report::*writer)(const QString&, QString*) const;
    };
    // Xlsx and Pdf have their own entries; every other format gets the CSV one.
    const Kind kind = format == Format::Xlsx ? Kind{QStringLiteral("Excel'e Aktar"),
                                                    QStringLiteral("Excel Çalışma Kitabı (*.xlsx)|*.xlsx"),
                                                    QStringLiteral("xlsx"), &Report::writeXlsx}
                      : format == Format::Pdf
                          ? Kind{QStringLiteral("PDF'e Aktar"), QStringLiteral("PDF Belgesi (*.pdf)|*.pdf"),
                                 QStringLiteral("pdf"), &Report::writePdf}
                          : Kind{QStringLiteral("CSV'ye Aktar"), QStringLiteral("CSV Dosyası (*.csv)|*.csv"),
                                 QStringLiteral("csv"), &Report::writeCsv};
    // The suggested name is the report title plus the suffix, so a title "Geçiş Raporu" exported
    // as CSV suggests "Geçiş Raporu.csv".
    const QString path = dialogs().saveFile(kind.title, report.title + QLatin1Char('.') + kind.suffix,
                                            kind.filter, kind.suffix, parent);
    if (path.isEmpty()) return;
    QString error;
    // Calls the writer through the member pointer chosen above; on failure it leaves its message
    // in error.
    if (!(report.*kind.writer)(path, &error))
        dialogs().warning(caption, error, parent);
    else
        GridExport::sayExported(parent, report.rowCount(), path);
}

} // namespace ReportExport
