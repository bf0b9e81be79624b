#pragma once

// Tziyaretraporform ("Ziyaret Raporları"): the visit report and the passages during visits, through the
// same report machinery as the passage reports (grouped grid with totals, preview and print, exports).

#include "console/reports/PersonelSecimForm.h"
#include "console/reports/ReportExport.h"
#include "console/visitors/VisitorReports.h"
#include "console/visitors/ZiyaretIslem.h"

#include <QDialog>
#include <memory>

class CheckCombo;
class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QTreeView;
class ReportModel;
class ZiyaretciSecForm;

struct ZiyaretRaporContext {
    VisitSources sources;
    PersonelSecimContext personel;            // the visited-personnel picker
    ZiyaretciSecForm* ziyaretciSec = nullptr; // the visitor picker
};

class ZiyaretRaporForm : public QDialog {
    Q_OBJECT
public:
    explicit ZiyaretRaporForm(const ZiyaretRaporContext& context, QWidget* parent = nullptr);
    ~ZiyaretRaporForm() override;

    // Clears both selections, fills the door and device boxes (done before showing).
    void FormShow();
    void raporcikar_butonClick();
    void onizleme_butonClick();
    void excelbutonClick();
    void pdfbutonClick();
    void csvbutonClick();
    void personelsec_butonClick();
    void ziyaretedilensec_butonClick();
    // A kind button: shows or hides the movement filters.
    void setKind(int kind);

    VisitorFilters filters() const;
    const Report& report() const;
    ReportModel* model() const { return m_model; }
    QTreeView* grid() const { return m_grid; }
    // The visitor selection: ("12") or empty.
    QString visitorSelection() const {
        return m_visitor < 0 ? QString() : QStringLiteral("(\"%1\")").arg(m_visitor);
    }
    QDialog* createPreview();

private:
    void applyGrouping();
    void showReport(const Report& report);
    void exportTo(ReportExport::Format format);

    ZiyaretRaporContext m_context;
    int m_kind = 0;
    qint64 m_visitor = -1;
    QList<qint64> m_visited;
    bool m_visitedChosen = false;
    bool m_haveReport = false;
    std::unique_ptr<Report> m_raw;

    QLabel* m_caption = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QPushButton* m_ziyaretciSec = nullptr;
    QCheckBox* m_tumZiyaretci = nullptr;
    QPushButton* m_edilenSec = nullptr;
    QCheckBox* m_tumEdilen = nullptr;
    QButtonGroup* m_durum = nullptr;
    QButtonGroup* m_izin = nullptr;
    QButtonGroup* m_yon = nullptr;
    QButtonGroup* m_grup = nullptr;
    QButtonGroup* m_kinds = nullptr;
    QGroupBox* m_izinGrup = nullptr;
    QGroupBox* m_yonGrup = nullptr;
    QGroupBox* m_kapiGrup = nullptr;
    CheckCombo* m_kapisec = nullptr;
    CheckCombo* m_cihazsec = nullptr;
    QTreeView* m_grid = nullptr;
    ReportModel* m_model = nullptr;
};
