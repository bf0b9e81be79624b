#pragma once

// Common frame of the report windows (passage reports, visit reports, who is inside now, change history):
// the caption line and the grouped grid, running a report through ReportRunner, the preview and export
// buttons with their handlers, and the filter pieces more than one window has (the date boxes, the door
// and device check-combos). Each window builds its own filters and layout from these.

#include "console/reports/ReportExport.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/FormControls.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <memory>

class CheckCombo;
class Connection;
class Dataset;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTreeView;
class Report;
class ReportModel;

class ReportWindow : public QDialog {
    Q_OBJECT
public:
    // How a window's grid shows its report.
    struct GridStyle {
        // Columns the operator sizes (110 pixels, the first with room for the group levels' indentation);
        // otherwise each column fits its contents.
        bool interactiveColumns = false;
        // Every row as high as the first.
        bool uniformRows = false;
        // Designed ReportExport::GridWidth wide, narrowed while the preview shows.
        bool designWidth = true;
        // Group rows read across the whole grid.
        bool spanGroupRows = true;
        // The preview waits for a run ("Önce raporu çıkarınız."); otherwise it shows what there is.
        bool previewNeedsRun = true;
    };

    ~ReportWindow() override;

    // The report shown (arranged as the window's grouping and shown columns are now).
    const Report& report() const;
    ReportModel* model() const { return m_model; }
    QTreeView* grid() const { return m_grid; }
    // The print preview window, built for the current report (also used by tests).
    QDialog* createPreview();

    // Handlers of the buttons.
    void onizleme_butonClick();
    void excelbutonClick();
    void pdfbutonClick();
    void csvbutonClick();

protected:
    explicit ReportWindow(QWidget* parent = nullptr);

    // A push button with its caption as accessible name.
    QPushButton* addButton(const char* name, const QString& caption);
    // The line above the grid: the report's caption, or that the report is being prepared.
    QLabel* makeCaption(const char* name);
    QTreeView* makeGrid(const char* name, const QString& accessibleName, const GridStyle& style);
    // A row of `first` (when given), preview, the three exports, the status bar and the closing button.
    QHBoxLayout* makeButtons(QPushButton* first, const QString& previewCaption, const char* closeName,
                             const QString& closeCaption);

    // The date boxes "tarihinden" and "tarihine" (m_from, m_to), starting at `start` (empty when invalid).
    void makeDateBoxes(const QDate& start);
    // Both dates chosen and in order; a missing one is said, reversed ones are refused silently.
    bool datesInOrder(const QDate& from, const QDate& to);

    // " Kapı - Cihaz Seçimi ": the door group and device check-combos (m_kapisec, m_cihazsec), "Tümü" when
    // nothing is checked.
    QGroupBox* makeDoorDeviceGroup(const char* name);
    // Lists the door groups (kapi_gruplari) and devices (cihazlar) of the datasets, none checked.
    void fillDoorsAndDevices(Dataset* doors, Dataset* devices);
    // The checked door group ids and device numbers.
    static QList<qint64> checkedIds(const CheckCombo* box);
    // Writes what the shared filter pieces hold into a window's filters (from, to, doors, devices).
    template <class Filters> void readSharedFilters(Filters& f) const {
        f.from = m_from->date();
        f.to = m_to->date();
        f.doors = checkedIds(m_kapisec);
        f.devices = checkedIds(m_cihazsec);
    }

    void warn(const QString& text);
    // Runs the report on its worker (the window waits, saying "Rapor hazırlanıyor...") and shows it; the
    // server's message is shown when it fails. False when it did not run.
    bool runReport(Report report, Connection* db);
    bool hasReport() const { return m_haveReport; }
    // The last run, as it was run.
    const Report& lastRun() const { return *m_raw; }
    // Shows the last run's rows arranged as `layout` (its grouping or shown columns changed since).
    void rearrange(Report layout);
    // Forgets the last run: empty grid and caption.
    void clearReport();

    DateBox* m_from = nullptr;
    DateBox* m_to = nullptr;
    CheckCombo* m_kapisec = nullptr;
    CheckCombo* m_cihazsec = nullptr;
    QLabel* m_caption = nullptr;

private:
    void showReport(const Report& report);
    void exportTo(ReportExport::Format format);

    GridStyle m_style;
    bool m_haveReport = false;
    std::unique_ptr<Report> m_raw;
    ReportModel* m_model = nullptr;
    QTreeView* m_grid = nullptr;
};
