#pragma once

#include "console/shell/ScopeList.h"

#include <QDialog>
#include <QPointer>
#include <array>

class Dataset;
class DatasetModel;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTableView;
class QToolButton;

// Tkullaniciform ("Kullanıcılar"): the users and their rights, bound to the data module's usertable.
class KullaniciForm : public QDialog {
    Q_OBJECT
public:
    enum List { Sirket, Departman, Bolum, Grup, ListCount };

    struct Sources {
        Dataset* usertable = nullptr;
        Dataset* sirkettable = nullptr;
        Dataset* departmantable = nullptr;
        Dataset* bolumtable = nullptr;
        Dataset* gruptable = nullptr;
    };

    explicit KullaniciForm(const Sources& sources, QWidget* parent = nullptr);
    ~KullaniciForm() override;

    // Widgets by role, for the window's own wiring and tests.
    QListWidget* list(List which) const { return m_lists[which]; }
    const ScopeChoices& choices(List which) const { return m_choices[which]; }
    QCheckBox* allBox(List which) const { return m_allBoxes[which]; }
    QCheckBox* rightBox(int slot) const { return m_rightBoxes.value(slot); }
    QComboBox* yetkiCombo() const { return m_yetki; }
    QLineEdit* passwordEdit() const { return m_password; }
    QLineEdit* nameEdit() const { return m_name; }
    QGroupBox* rightsGroup() const { return m_rightsGroup; }
    QTableView* grid() const { return m_grid; }
    bool editInProgress() const { return m_editMark; }
    // The remembered text of a list (what the next post writes).
    QString buffer(List which) const { return m_buffers[which]; }

    // Fills the lists from the code tables and loads the focused user's lists (done on showing).
    void fillLists();
    // Clears the edit mark, cancels an unposted change and empties the lists (done on closing).
    void closeDown();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void buildUi();
    void loadUserLists();
    void userMoved();
    void listItemChanged(List which, int index, bool checked);
    void setBuffer(List which);
    void applyEnabling();
    void beforePost(Dataset& ds);
    void afterPost(Dataset& ds);
    void showRadio();

    Sources m_src;
    // The data module may be freed before this window (the program ends): forget its handlers then.
    QPointer<Dataset> m_users;
    DatasetModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_password = nullptr;
    QComboBox* m_yetki = nullptr;
    QGroupBox* m_rightsGroup = nullptr;
    QHash<int, QCheckBox*> m_rightBoxes;
    std::array<QCheckBox*, ListCount> m_allBoxes{};
    std::array<QListWidget*, ListCount> m_lists{};
    std::array<ScopeChoices, ListCount> m_choices;
    std::array<QString, ListCount> m_buffers;
    QRadioButton* m_drives = nullptr;
    QRadioButton* m_onlyProgram = nullptr;
    bool m_editMark = false;
    bool m_filling = false;
    QList<int> m_handlerIds;
};
