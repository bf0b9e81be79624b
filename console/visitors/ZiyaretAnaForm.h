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
class DateBox;
class QTableView;
class QTimer;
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

    // Shows the desk modally, its visits re-read; while shown it re-reads them by itself.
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
    // "Filtrele": the visits re-read and the filter run with the dates applied, whatever the period.
    void filtreleButon();
    // Re-reads the visits, the visitors and the visited persons from the server, keeping the focused visit;
    // quiet: a failure is logged, not shown (the desk's own timer). Not while a visit is being edited
    // (false then).
    bool yenile(bool quiet = false);
    // The desk filter (filtrele).
    void filtrele(bool tarihYok);

    int durum() const { return m_durum; }
    bool tarihYok() const { return m_tarihYok; }
    DateBox* fromEdit() const { return m_from; }
    DateBox* toEdit() const { return m_to; }
    QTableView* grid() const { return m_grid; }
    DatasetModel* model() const { return m_model; }
    QToolBar* toolbar() const { return m_toolbar; }
    // Every 30 s while the desk is shown: re-read and filter again.
    QTimer* yenilemeZamanlayici() const { return m_yenileme; }
    static constexpr int YenilemeAraligi = 30000;

private:
    void buildUi();
    void loadNames(bool quiet);
    // The period's dates ending today.
    void donemTarihleri();
    // A period set on an earlier day moves on to today, unless the operator typed other dates since.
    void donemiTazele();
    void otomatikYenile();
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
    DateBox* m_from = nullptr;
    DateBox* m_to = nullptr;
    QTimer* m_yenileme = nullptr;
    int m_durum = Tumu;
    int m_donem = Bugun;
    QDate m_donemGunu; // the day the period's dates were computed
    bool m_tarihYok = false;
};
