#pragma once

#include "platform/ui/CellEditors.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

class Dataset;
class DatasetModel;
class QTableView;
class QToolButton;

// A database navigator: a row of picture buttons that move a dataset and start, post, cancel, delete and
// re-read its rows. The window may run its own handler before a button's action and skip the action (the
// personnel list checks a record before posting it, asks its own question before deleting). A failure is
// shown in the standard error box; a pending edit stays pending.
class DbNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh, ButtonCount };
    // Returns false to skip the button's own action.
    using BeforeAction = std::function<bool(Button)>;

    DbNavigator(Dataset* dataset, const QList<Button>& shown, QWidget* parent = nullptr);

    Dataset* dataset() const { return m_dataset; }
    void setDataset(Dataset* dataset);
    QToolButton* button(Button b) const { return m_buttons[b]; }
    // The hint (tool tip) of a button; also its accessible name.
    void setHint(Button b, const QString& hint);
    void setBeforeAction(BeforeAction handler) { m_before = std::move(handler); }
    // The button's own action (what pressing does after the window's handler); errors are thrown.
    void runAction(Button b);
    // Presses a button: the window's handler, then the action; errors go to the error box.
    void press(Button b);

    static QString buttonName(Button b);

private:
    void updateButtons();

    QPointer<Dataset> m_dataset;
    std::array<QToolButton*, ButtonCount> m_buttons{};
    QList<QMetaObject::Connection> m_connections;
    BeforeAction m_before;
};

namespace PersonnelUi {
// A grid over a model with one selected row following the dataset's current row.
QTableView* grid(const QString& objectName, DatasetModel* model, QWidget* parent, bool readOnly);
// "HH:mm" of a time value; empty for null.
QString hourMinute(const QVariant& value);
// The rows of a lookup dataset as (key, display) pairs.
QList<QPair<QVariant, QString>> lookupItems(Dataset* lookup, const QString& keyField,
                                            const QString& displayField);
} // namespace PersonnelUi
