#pragma once

#include "console/access/Rights.h"
#include "platform/db/Dataset.h"

#include <QDialog>
#include <QPointer>
#include <array>

class DatasetModel;
class DbNavigator;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class TDatalar;

// TGecisYetkiForm ("Grup Geçiş Yetkileri"): personnel groups, the permission matrix of the focused group
// (verify methods, "any time", the weekday plans) and the daily time plans with their windows. Created for
// each opening and freed on close; the datasets belong to the data module.
class TGecisYetkiForm : public QDialog {
    Q_OBJECT
public:
    TGecisYetkiForm(TDatalar& data, const LoginRecord& login, QWidget* parent = nullptr);
    ~TGecisYetkiForm() override;

    // Enables the weekday and plan controls unless "Her zaman geçiş izni ver" is checked; the plan controls
    // only for operators with the daily plan right.
    void gunbox_goster(bool herzaman);
    // The repair pass and the re-read of the groups (the groups navigator's Refresh).
    void repairAndRefresh();
    // "Tümüne izin ver" / "Tümünü yasakla" for the focused group.
    void tumbutonClick();
    void cxButton1Click();
    // Copies the given device's row of the focused group onto the focused matrix row's device.
    void copyFrom(qint64 sourceDevice);
    // Adds a copy item for every device shown in the matrix grid that has none yet.
    void addCopyItems();

    QTableView* groupGrid() const { return m_groupGrid; }
    DbNavigator* groupNavigator() const { return m_groupNav; }
    QTableView* matrixGrid() const { return m_matrixGrid; }
    DbNavigator* matrixNavigator() const { return m_matrixNav; }
    QMenu* copyMenu() const { return m_copyMenu; }
    QCheckBox* parmakBox() const { return m_parmak; }
    QCheckBox* kartBox() const { return m_kart; }
    QCheckBox* sifreBox() const { return m_sifre; }
    QCheckBox* herzamanBox() const { return m_herzaman; }
    QGroupBox* gunlerBox() const { return m_gunlerBox; }
    QComboBox* dayCombo(int weekday) const { return m_dayCombos[weekday]; } // 0 = Monday
    QLabel* dayLabel(int weekday) const { return m_dayLabels[weekday]; }
    QGroupBox* planBox() const { return m_planBox; }
    QTableView* planGrid() const { return m_planGrid; }
    DbNavigator* planNavigator() const { return m_planNav; }
    QTableView* windowGrid() const { return m_windowGrid; }
    DbNavigator* windowNavigator() const { return m_windowNav; }
    QPushButton* tumButton() const { return m_tum; }
    QPushButton* yasaklaButton() const { return m_yasakla; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void checkWindow();
    template <typename F> void guarded(F&& f);

    TDatalar& m_data;
    bool m_planRight = false;
    QTableView* m_groupGrid = nullptr;
    DbNavigator* m_groupNav = nullptr;
    QTableView* m_matrixGrid = nullptr;
    DatasetModel* m_matrixModel = nullptr;
    DbNavigator* m_matrixNav = nullptr;
    QMenu* m_copyMenu = nullptr;
    QPushButton* m_tum = nullptr;
    QPushButton* m_yasakla = nullptr;
    QGroupBox* m_onayBox = nullptr;
    QCheckBox* m_parmak = nullptr;
    QCheckBox* m_kart = nullptr;
    QCheckBox* m_sifre = nullptr;
    QCheckBox* m_herzaman = nullptr;
    QGroupBox* m_gunlerBox = nullptr;
    std::array<QComboBox*, 7> m_dayCombos{};
    std::array<QLabel*, 7> m_dayLabels{};
    QGroupBox* m_planBox = nullptr;
    QTableView* m_planGrid = nullptr;
    DatasetModel* m_planModel = nullptr;
    DbNavigator* m_planNav = nullptr;
    QTableView* m_windowGrid = nullptr;
    DatasetModel* m_windowModel = nullptr;
    DbNavigator* m_windowNav = nullptr;
    QPointer<Dataset> m_windows;
    int m_windowHandler = 0;
};
