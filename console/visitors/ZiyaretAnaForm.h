#pragma once

#include "platform/db/Dataset.h"

#include <QDate>
#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

class DatasetModel;
class KartForm;
class Query;
class QButtonGroup;
class QDateEdit;
class QTableView;
class QToolBar;
class ZGirisCikisForm;
class ZiyaretForm;
class VisitRegistration;

// Tziyaretanaform ("Ziyaretçi Takip"): the reception's list of visits, filtered by state and period, with
// the commands to register, edit and check out visits, the card pool, the movement lists and the reports.
class ZiyaretAnaForm : public QDialog {
    Q_OBJECT
public:
    enum Durum { Tumu, Icerdekiler, CikisYapanlar, KartIadeEtmeyenler };
    enum Donem { Bugun, Son2Gun, Son1Hafta, Son1Ay, Son1Yil, TumZamanlar };

    struct Windows {
        ZiyaretForm* ziyaret = nullptr;
        KartForm* kart = nullptr;
        ZGirisCikisForm* giriscikis = nullptr;
        // Creates, shows and frees the visit reports window (VisitorWindows, which holds their sources).
        std::function<void()> raporlar;
    };

    ZiyaretAnaForm(VisitRegistration& registration, Windows windows, QWidget* parent = nullptr);
    ~ZiyaretAnaForm() override;

    // Shows the desk modally.
    int ac();
    // What "Raporlar" opens.
    void setRaporlar(std::function<void()> open) { m_windows.raporlar = std::move(open); }

    // Toolbar commands.
    void yeniZiyaret();
    void duzenle();
    void ziyaretciCikis();
    void kartTanimlama();
    void girisCikislar();
    void raporlar();

    // A state button.
    void setDurum(int durum);
    // A period choice.
    void setDonem(int donem);
    // "Filtrele": the filter with the dates applied, whatever the period.
    void filtreleButon();
    // The desk filter (filtrele).
    void filtrele(bool tarihYok);

    int durum() const { return m_durum; }
    bool tarihYok() const { return m_tarihYok; }
    QDateEdit* fromEdit() const { return m_from; }
    QDateEdit* toEdit() const { return m_to; }
    QTableView* grid() const { return m_grid; }
    DatasetModel* model() const { return m_model; }
    QToolBar* toolbar() const { return m_toolbar; }

private:
    void buildUi();
    void loadNames();
    void guarded(const std::function<void()>& work);

    VisitRegistration& m_registration;
    Windows m_windows;
    QPointer<Dataset> m_ziyaret;
    std::unique_ptr<Query> m_personel;
    DatasetModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    QToolBar* m_toolbar = nullptr;
    QButtonGroup* m_durumlar = nullptr;
    QButtonGroup* m_donemler = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    int m_durum = Tumu;
    bool m_tarihYok = false;
};
