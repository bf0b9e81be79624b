#pragma once

#include "platform/db/Dataset.h"

#include <QDialog>
#include <QPointer>

class Connection;
class DatasetModel;
class DbNavigator;
class QTableView;

// Tkartform ("Ziyaretçilere Verilecek Kart Tanımları"): the card pool, edited in place.
class KartForm : public QDialog {
    Q_OBJECT
public:
    KartForm(Connection& db, Dataset* kartlartable, QWidget* parent = nullptr);
    ~KartForm() override;

    // Shows the editor modally (the pool is re-read first).
    int ac();
    // Navigator Insert: a new card with the smallest positive code not yet used.
    void ekle();
    // Navigator Delete of a card bound to an open visit: asks naming the visit (default No) and deletes on
    // Yes. False when the card is on no open visit (the navigator asks its own question).
    bool kullanimdakiniSil();

    DbNavigator* navigator() const { return m_nav; }
    QTableView* grid() const { return m_grid; }
    DatasetModel* model() const { return m_model; }

private:
    Connection& m_db;
    QPointer<Dataset> m_kartlar;
    DatasetModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    DbNavigator* m_nav = nullptr;
    int m_beforePost = 0;
};
