#pragma once

// What every report window does with a finished report: the print preview (A4, the PDF's pages) and the
// exports to .xlsx, PDF and CSV with a save dialog, all through the Dialogs service.

class QDialog;
class QWidget;

class Report;

namespace ReportExport {

enum class Format { Xlsx, Pdf, Csv };

// The print preview dialog of the report; the caller shows and deletes it.
QDialog* createPreview(const Report& report, QWidget* parent);
// The report windows' grids are designed 750 pixels wide (at least; they grow with the window).
constexpr int GridWidth = 750;
constexpr int PreviewGridWidth = 720;
// Shows the print preview of the report (through the Dialogs service) with the window's grid narrowed to
// PreviewGridWidth while it shows, then set back to GridWidth.
void showPreview(const Report& report, QWidget* grid, QWidget* parent);
// Asks for a file and writes the report there; says so when there is nothing to export or the write fails,
// and in the window's status bar how many records went to the file.
void exportTo(const Report& report, Format format, QWidget* parent);

} // namespace ReportExport
