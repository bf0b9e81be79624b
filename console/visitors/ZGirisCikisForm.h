#pragma once

#include "console/visitors/VisitRegistration.h"

#include "platform/db/Dataset.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class DatasetModel;
class Query;
class QCheckBox;
class QLineEdit;
class DbNavigator;
class QTableView;

// Tz_giriscikisform ("Ziyaret sırasında yapılan giriş çıkışlar"): a visitor's visits and the passages
// recorded during them, with hand-entered corrections. The passages are fetched from the server by the
// focused visit (or visitor), never the whole table.
class ZGirisCikisForm : public QDialog {
    Q_OBJECT
public:
    explicit ZGirisCikisForm(const VisitSources& sources, QWidget* parent = nullptr);
    ~ZGirisCikisForm() override;

    // Shows the window modally: visits re-read, both filters applied; switched off again on closing.
    int ac();
    void hazirla();
    void kapat();
    // The visitor search (z_filtre).
    void z_filtre();
    // The movement list for the focused visit, or for every visit of the visitor when the box is ticked.
    void filtrele();
    // Navigator Insert: a movement of the focused visit, to be completed in the grid.
    void ekle();

    DbNavigator* navigator() const { return m_nav; }
    QLineEdit* aramaEdit() const { return m_arama; }
    QCheckBox* tumZiyaretlerBox() const { return m_tumu; }
    QTableView* ziyaretciGrid() const { return m_ziyaretciGrid; }
    QTableView* ziyaretGrid() const { return m_ziyaretGrid; }
    QTableView* hareketGrid() const { return m_hareketGrid; }
    Dataset* ziyaretler() const;
    Dataset* hareketler() const { return m_hareketler; }
    DatasetModel* hareketModel() const { return m_hareketModel; }

private:
    void buildUi();

    VisitSources m_src;
    QPointer<Dataset> m_ziyaretciler;
    QPointer<Dataset> m_hareketler;
    std::unique_ptr<Dataset> m_ziyaretler;
    std::unique_ptr<Query> m_personel;
    DatasetModel* m_hareketModel = nullptr;
    QLineEdit* m_arama = nullptr;
    QCheckBox* m_tumu = nullptr;
    QTableView* m_ziyaretciGrid = nullptr;
    QTableView* m_ziyaretGrid = nullptr;
    QTableView* m_hareketGrid = nullptr;
    DbNavigator* m_nav = nullptr;
    bool m_open = false;
};
