#pragma once

#include <QDialog>

class DbNavigator;
class QPushButton;
class QTableView;
class TDatalar;

// TKapiGrupForm ("Kapı Grupları"): door groups and their antipassback switch. Opened from the device
// settings windows; created for each opening and freed on close.
class TKapiGrupForm : public QDialog {
    Q_OBJECT
public:
    explicit TKapiGrupForm(TDatalar& data, QWidget* parent = nullptr);

    QTableView* grid() const { return m_grid; }
    DbNavigator* navigator() const { return m_nav; }
    QPushButton* kapatButton() const { return m_kapat; }

private:
    QTableView* m_grid = nullptr;
    DbNavigator* m_nav = nullptr;
    QPushButton* m_kapat = nullptr;
};

// Shows the door groups window modally (the device windows' "Kapı Grupları" button).
void showKapiGruplari(TDatalar& data, QWidget* parent = nullptr);
