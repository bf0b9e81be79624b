#pragma once

// Traporform, the passage report window: filters, "Rapor Çıkar", the grouped grid with totals, preview and
// print, and the exports (.xlsx, PDF, CSV).

#include "console/reports/PassageReports.h"
#include "console/reports/PersonelSecimForm.h"
#include "console/reports/ReportExport.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

class CheckCombo;
class Connection;
class Dataset;
class IniFile;
class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeView;
class ReportModel;

// What the window reads and writes beyond its own controls.
struct RaporContext {
    Connection* db = nullptr;
    PersonelSecimContext picker; // the personnel dataset and code tables
    Dataset* cihaz = nullptr;    // device list
    Dataset* kapigrup = nullptr; // door groups
    IniFile* ini = nullptr;      // access.ini, for the show flags
    PassageLabels labels;
    // The logged-in user's personnel filter, read at every run.
    std::function<QString()> restriction;
    // Told when a show flag changed (the data module keeps them too).
    std::function<void(const PassageLabels&)> labelsChanged;
};

class RaporForm : public QDialog {
    Q_OBJECT
public:
    explicit RaporForm(const RaporContext& context, QWidget* parent = nullptr);
    ~RaporForm() override;

    // The report number chosen in the main window (raporno).
    void setKind(int kind);
    int kind() const { return m_kind; }
    // The configurable captions and show flags of the code columns.
    void setLabels(const PassageLabels& labels) { m_context.labels = labels; }
    const PersonelSecimContext& pickerContext() const { return m_context.picker; }
    void setPickerContext(const PersonelSecimContext& picker) { m_context.picker = picker; }

    // Handlers of the buttons.
    void raporcikar_butonClick();
    void onizleme_butonClick();
    void excelbutonClick();
    void pdfbutonClick();
    void csvbutonClick();
    void personelsec_butonClick();

    // The filters as the controls hold them.
    PassageFilters filters() const;
    const Report& report() const;
    ReportModel* model() const { return m_model; }
    QTreeView* grid() const { return m_grid; }
    // The choice of the picker, ("3","7") or empty when none was made.
    QString selection() const { return m_selection; }
    void setSelection(const QList<qint64>& ids);

    // The print preview window, built for the current report (also used by tests).
    QDialog* createPreview();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void FormShow();
    void applyLayout();
    void showReport(const Report& report);
    void showFlagChanged(int which, bool on);
    void exportTo(ReportExport::Format format);

    RaporContext m_context;
    int m_kind = 0;
    QString m_selection;
    QList<qint64> m_selectedIds;
    PassageFilters m_lastFilters;
    bool m_haveReport = false;
    std::unique_ptr<Report> m_raw; // the last run's rows

    QLabel* m_caption = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QPushButton* m_personelsec = nullptr;
    QCheckBox* m_tumpersonel = nullptr;
    CheckCombo* m_kapisec = nullptr;
    CheckCombo* m_cihazsec = nullptr;
    QButtonGroup* m_izin = nullptr;
    QButtonGroup* m_yon = nullptr;
    QButtonGroup* m_grup = nullptr;
    QCheckBox* m_parmak = nullptr;
    QCheckBox* m_kart = nullptr;
    QCheckBox* m_sifre = nullptr;
    QGroupBox* m_alanGrup = nullptr;
    QCheckBox* m_show[4] = {};
    QTreeView* m_grid = nullptr;
    ReportModel* m_model = nullptr;
};
