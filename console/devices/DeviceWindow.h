#pragma once

#include "platform/ui/DbNavigator.h"

#include <QDialog>
#include <QHash>
#include <functional>

class Dataset;
class DatasetModel;
class QHBoxLayout;
class QLineEdit;
class QComboBox;
class QCheckBox;
class QPushButton;
class QTableView;
class TDatalar;

// Tyenicihazform: number, name, direction, door group, shown in visitor tracking; "Tamam" / "İptal".
// The editors other than the number are bound to the device list's current row.
class Tyenicihazform : public QDialog {
    Q_OBJECT
public:
    Tyenicihazform(TDatalar& data, const QString& caption, QWidget* parent = nullptr);

    QLineEdit* cihaznoedit() const { return m_cihazno; }
    QLineEdit* cihazadi() const { return m_cihazadi; }
    QComboBox* giris_cikis() const { return m_girisCikis; }
    QComboBox* kapi_grubu() const { return m_kapiGrubu; }
    QCheckBox* ziyarete_acik() const { return m_ziyareteAcik; }
    // The number typed; -3 when it is not a number.
    int number() const;

private:
    QLineEdit* m_cihazno;
    QLineEdit* m_cihazadi;
    QComboBox* m_girisCikis;
    QComboBox* m_kapiGrubu;
    QCheckBox* m_ziyareteAcik;
};

// Common frame of the three device windows ("Kapı / Cihaz Ayarları"): the device grid over the data
// module's device list, its navigator (kapinav: every button, each doing its standard action unless the
// window takes it over) and a row of buttons ending in "Kapat".
class DeviceWindow : public QDialog {
    Q_OBJECT
public:
    DeviceWindow(TDatalar& data, const QString& objectName, QWidget* parent = nullptr);

    QTableView* grid() const { return m_grid; }
    DatasetModel* model() const { return m_model; }
    DbNavigator* kapinav() const { return m_nav; }
    QPushButton* button(const QString& objectName) const;

    // cihazduzenle: the edit dialog on the current row. A changed number renumbers the row's permission
    // matrix rows; a number that belongs to another device is refused. True when the row was posted.
    bool cihazduzenle();
    // "Kapı Grupları".
    void kapiGruplari();

protected:
    // The navigator's button runs this instead of its standard action.
    void takeOver(DbNavigator::Button button, std::function<void()> action) {
        m_takenOver.insert(button, std::move(action));
    }
    QPushButton* addButton(const QString& objectName, const QString& caption);
    // Runs an action, showing a failure in the standard error box.
    bool guarded(const std::function<void()>& action);
    bool numberTaken(int cihazno, const QVariant& ownId);
    // A device row got a new number (the ZK window renames its control).
    virtual void renamed(int oldNumber, int newNumber) {
        Q_UNUSED(oldNumber);
        Q_UNUSED(newNumber);
    }

    TDatalar& m_data;
    QTableView* m_grid;
    DatasetModel* m_model;
    DbNavigator* m_nav;
    QHBoxLayout* m_buttons;
    QHash<int, std::function<void()>> m_takenOver;
};
