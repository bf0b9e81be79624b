#pragma once

// Traporform, the passage report window: filters, "Rapor Çıkar", the grouped grid with totals, preview and
// print, and the exports (.xlsx, PDF, CSV).

#include "console/reportengine/PassageReports.h"
#include "console/reports/PersonelSecimForm.h"
#include "console/reports/ReportWindow.h"

#include <functional>

class Connection;
class Dataset;
class IniFile;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QPushButton;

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

class RaporForm : public ReportWindow {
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

    // Handlers of the buttons (preview and exports: ReportWindow).
    void raporcikar_butonClick();
    void personelsec_butonClick();

    // The filters as the controls hold them.
    PassageFilters filters() const;
    // The choice of the picker, ("3","7") or empty when none was made.
    QString selection() const { return m_selection; }
    void setSelection(const QList<qint64>& ids);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void FormShow();
    void applyLayout();
    void showFlagChanged(int which, bool on);

    RaporContext m_context;
    int m_kind = 0;
    QString m_selection;
    QList<qint64> m_selectedIds;
    PassageFilters m_lastFilters; // of the last run

    QPushButton* m_personelsec = nullptr;
    QCheckBox* m_tumpersonel = nullptr;
    QButtonGroup* m_izin = nullptr;
    QButtonGroup* m_yon = nullptr;
    QButtonGroup* m_grup = nullptr;
    QCheckBox* m_parmak = nullptr;
    QCheckBox* m_kart = nullptr;
    QCheckBox* m_sifre = nullptr;
    QGroupBox* m_alanGrup = nullptr;
    QCheckBox* m_show[4] = {};
};
