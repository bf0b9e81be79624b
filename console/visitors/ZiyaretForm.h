#pragma once

#include "console/visitors/VisitRegistration.h"

#include "platform/db/Dataset.h"
#include "platform/ui/DbNavigator.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

class KartSecForm;
class Query;
class QCheckBox;
class QComboBox;
class DateBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class TimeBox;
class QToolButton;
class ZiyaretciSecForm;

// The visit window's door-permission list: "Cihaz Adı", "İzin ver", "Başla", "Bitiş".
class DoorPermissionModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { CihazAdi, Izin, Basla, Bitis, ColumnCount };
    DoorPermissionModel(VisitRegistration& registration, QObject* parent = nullptr);

    // The list was replaced or changed wholesale.
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void edited();

private:
    VisitRegistration& m_registration;
};

// Tziyaretform ("Ziyaretçi Girişi"): registers a visit or edits the desk's current visit.
class ZiyaretForm : public QDialog {
    Q_OBJECT
public:
    struct Pickers {
        KartSecForm* kart = nullptr;
        ZiyaretciSecForm* ziyaretci = nullptr;
    };
    // personelFiltre gives the logged-in user's personnel restriction (empty = all).
    ZiyaretForm(VisitRegistration& registration, Pickers pickers, std::function<QString()> personelFiltre,
                QWidget* parent = nullptr);
    ~ZiyaretForm() override;

    VisitRegistration& registration() { return m_registration; }
    DoorPermissionModel* kapiModel() const { return m_kapiModel; }

    // Opens the window modally for the mode set in the shared state (1 new visit, 2 the current visit of
    // ziyarettable); on closing, unsaved changes are cancelled and the visits and visitors re-read.
    int ac();
    // The opening steps alone.
    void hazirla();
    // The closing steps alone.
    void kapat();
    // Navigator Post: the whole save. False when refused or failed (the message was shown).
    bool kaydet();
    void checkout();
    void kartSec();
    void ziyaretciSec();
    // The navigator's Delete, after asking.
    void sil();
    // The company and department choices narrow the two person lists.
    void DoFilter();

private:
    void buildUi();
    void showRow();
    void showState();
    void loadPersonnel();
    void fillPersonCombos();
    void visitorEdited();
    void dateEdited();
    void personChosen(QComboBox* from);
    void iadeClicked(bool checked);
    // The navigator's buttons: each runs the visit's own step.
    void navigator(DbNavigator::Button b);
    void runGuarded(const std::function<void()>& work);

    VisitRegistration& m_registration;
    Pickers m_pickers;
    std::function<QString()> m_personelFiltre;
    QPointer<Dataset> m_ziyaret;
    std::unique_ptr<Query> m_personel;
    bool m_loading = false;

    QLineEdit* m_ad = nullptr;
    QLineEdit* m_kimlik = nullptr;
    QLineEdit* m_firma = nullptr;
    QLineEdit* m_telefon = nullptr;
    QLineEdit* m_cep = nullptr;
    QPlainTextEdit* m_notlar = nullptr;
    QToolButton* m_ziyaretciSec = nullptr;
    QLineEdit* m_ziyaretNo = nullptr;
    QLineEdit* m_kartNo = nullptr;
    QPushButton* m_kartSec = nullptr;
    DateBox* m_baslaTarih = nullptr;
    TimeBox* m_baslaSaat = nullptr;
    DateBox* m_bitisTarih = nullptr;
    TimeBox* m_bitisSaat = nullptr;
    QPlainTextEdit* m_aciklama = nullptr;
    QCheckBox* m_iade = nullptr;
    QComboBox* m_sirket = nullptr;
    QComboBox* m_departman = nullptr;
    QComboBox* m_personelAdi = nullptr;
    QComboBox* m_soyadi = nullptr;
    DoorPermissionModel* m_kapiModel = nullptr;
    QTableView* m_kapiGrid = nullptr;
    QPushButton* m_cikis = nullptr;
    QPushButton* m_tamam = nullptr;
};
