#pragma once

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
class QToolButton;
class TDatalar;

// The device list's navigator (kapinav): first, prior, next, last, insert (6), delete (7), edit (8),
// post, cancel, refresh. A button may be taken over by the window (its own action is then suppressed).
class KapiNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button {
        First = 0,
        Prior = 2,
        Next = 3,
        Last = 5,
        Insert = 6,
        Delete = 7,
        Edit = 8,
        Post = 9,
        Cancel = 10,
        Refresh = 11
    };
    KapiNavigator(Dataset* dataset, QWidget* parent = nullptr);

    // Replaces the standard action of a button.
    void takeOver(Button button, std::function<void()> action) {
        m_overrides.insert(button, std::move(action));
    }
    QToolButton* button(Button b) const { return m_buttons.value(b); }
    void setButtonVisible(Button b, bool visible);
    // Presses a button as the user would (errors are shown in the standard error box).
    void press(Button b);

private:
    void standard(Button b);

    Dataset* m_dataset;
    QHash<int, QToolButton*> m_buttons;
    QHash<int, std::function<void()>> m_overrides;
};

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
// module's device list, its navigator and a row of buttons ending in "Kapat".
class DeviceWindow : public QDialog {
    Q_OBJECT
public:
    DeviceWindow(TDatalar& data, const QString& objectName, QWidget* parent = nullptr);

    QTableView* grid() const { return m_grid; }
    DatasetModel* model() const { return m_model; }
    KapiNavigator* kapinav() const { return m_nav; }
    QPushButton* button(const QString& objectName) const;

    // cihazduzenle: the edit dialog on the current row. A changed number renumbers the row's permission
    // matrix rows; a number that belongs to another device is refused. True when the row was posted.
    bool cihazduzenle();
    // "Kapı Grupları".
    void kapiGruplari();

protected:
    QPushButton* addButton(const QString& objectName, const QString& caption);
    // Runs an action, showing a failure in the standard error box.
    bool guarded(const std::function<void()>& action);
    bool numberTaken(int cihazno, const QVariant& ownId);
    // The grid's "Gir/Çık Dur." column, each direction a device row may hold shown as its text.
    int addDirectionColumn();
    // A device row got a new number (the ZK window renames its control).
    virtual void renamed(int oldNumber, int newNumber) {
        Q_UNUSED(oldNumber);
        Q_UNUSED(newNumber);
    }

    TDatalar& m_data;
    QTableView* m_grid;
    DatasetModel* m_model;
    KapiNavigator* m_nav;
    QHBoxLayout* m_buttons;
};
