#pragma once

#include <QDialog>

class DbNavigator;
class QAction;
class QPushButton;
class QTableView;
class TDatalar;

// TSilinenPersonelForm ("Silinen Personeller"): the archive of deleted personnel. A person is restored
// completely ("Personeli Geri Al", the pop-up item or a double-click) or purged for good (the navigator's
// Delete, after a question). Created by the personnel window for each opening and freed on close.
class TSilinenPersonelForm : public QDialog {
    Q_OBJECT
public:
    explicit TSilinenPersonelForm(TDatalar& data, QWidget* parent = nullptr);

    QTableView* grid() const { return m_grid; }
    DbNavigator* navigator() const { return m_nav; }
    QPushButton* geriAlButton() const { return m_geriAl; }
    QAction* geriAlItem() const { return m_geriAlItem; }

    // Restores the focused archived person (GeriAl); errors go to the error box.
    void GeriAl();

private:
    TDatalar& m_data;
    QTableView* m_grid = nullptr;
    DbNavigator* m_nav = nullptr;
    QPushButton* m_geriAl = nullptr;
    QAction* m_geriAlItem = nullptr;
};
