#pragma once

// Tziyaretraporform ("Ziyaret Raporları"): the visit report and the passages during visits, through the
// same report machinery as the passage reports (grouped grid with totals, preview and print, exports).

#include "console/reportengine/VisitorReports.h"
#include "console/reports/PersonelSecimForm.h"
#include "console/reports/ReportWindow.h"
#include "console/visitors/VisitRegistration.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QPushButton;
class ZiyaretciSecForm;

struct ZiyaretRaporContext {
    VisitSources sources;
    PersonelSecimContext personel;            // the visited-personnel picker
    ZiyaretciSecForm* ziyaretciSec = nullptr; // the visitor picker
};

class ZiyaretRaporForm : public ReportWindow {
    Q_OBJECT
public:
    explicit ZiyaretRaporForm(const ZiyaretRaporContext& context, QWidget* parent = nullptr);
    ~ZiyaretRaporForm() override;

    // Clears both selections, fills the door and device boxes (done before showing).
    void FormShow();
    // Handlers of the buttons (preview and exports: ReportWindow).
    void raporcikar_butonClick();
    void personelsec_butonClick();
    void ziyaretedilensec_butonClick();
    // A kind button: shows or hides the movement filters.
    void setKind(int kind);

    VisitorFilters filters() const;
    // The visitor selection: ("12") or empty.
    QString visitorSelection() const {
        return m_visitor < 0 ? QString() : QStringLiteral("(\"%1\")").arg(m_visitor);
    }

private:
    void applyGrouping();

    ZiyaretRaporContext m_context;
    int m_kind = 0;
    qint64 m_visitor = -1;
    QList<qint64> m_visited;
    bool m_visitedChosen = false;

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
};
