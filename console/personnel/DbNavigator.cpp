/*
 * A row of tool buttons that drives a Dataset, plus three small PersonnelUi helpers for grids,
 * times and lookup lists. The constructor creates every button listed in the Buttons table, shows
 * only those in `shown`, and routes each click to press. press runs the window's optional
 * BeforeAction, then runAction, and shows a thrown DbError in the error box. updateButtons runs
 * after every press and on every dataset signal connected in setDataset, so the enabled states
 * track the dataset's state, current row and row count.
 */
#include "console/personnel/DbNavigator.h"

#include "platform/db/Dataset.h"
#include "platform/db/DbError.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableView>
#include <QTime>
#include <QToolButton>

namespace {
// One entry per button: the suffix of its object name, the text on its face and its tool tip.
struct ButtonInfo {
    const char* name;
    const char* glyph;
    const char* hint;
};
// Entries are read by Button value, so their order must follow the Button enum.
const ButtonInfo Buttons[DbNavigator::ButtonCount] = {
    {"First", "|◀", "İlk Kayıt"},   {"Prior", "◀", "Önceki Kayıt"},
    {"Next", "▶", "Sonraki Kayıt"}, {"Last", "▶|", "Son Kayıt"},
    {"Insert", "+", "Yeni Kayıt"},  {"Delete", "−", "Kaydı Sil"},
    {"Edit", "▲", "Düzenle"},       {"Post", "✔", "Kaydet"},
    {"Cancel", "✘", "İptal"},       {"Refresh", "↻", "Yenile / Tazele"},
};
} // namespace

DbNavigator::DbNavigator(Dataset* dataset, const QList<Button>& shown, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    // Every button is created even when hidden, so m_buttons holds no null and setHint and
    // updateButtons can index any button.
    for (int i = 0; i < ButtonCount; ++i) {
        const Button b = Button(i);
        auto* tb = new QToolButton(this);
        // For example "navFirst" or "navRefresh".
        tb->setObjectName(QStringLiteral("nav") + QLatin1String(Buttons[i].name));
        tb->setText(QString::fromUtf8(Buttons[i].glyph));
        tb->setMinimumWidth(26);
        tb->setVisible(shown.contains(b));
        connect(tb, &QToolButton::clicked, this, [this, b] { press(b); });
        m_buttons[i] = tb;
        setHint(b, QString::fromUtf8(Buttons[i].hint));
        layout->addWidget(tb);
    }
    layout->addStretch();
    // With a null dataset this still runs updateButtons, so every button starts disabled.
    setDataset(dataset);
}

QString DbNavigator::buttonName(Button b) {
    // Values outside the enum, ButtonCount included, give an empty string.
    return b >= 0 && b < ButtonCount ? QLatin1String(Buttons[b].name) : QString();
}

void DbNavigator::setHint(Button b, const QString& hint) {
    m_buttons[b]->setToolTip(hint);
    // Trimmed, because a hint may end in a blank (the groups form sets "Yenile / Tazele ").
    m_buttons[b]->setAccessibleName(hint.trimmed());
}

void DbNavigator::setDataset(Dataset* dataset) {
    // Drops the previous dataset's signal connections so that dataset stops driving these buttons.
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataset = dataset;
    if (dataset) {
        m_connections << connect(dataset, &Dataset::stateChanged, this, &DbNavigator::updateButtons)
                      << connect(dataset, &Dataset::currentChanged, this, &DbNavigator::updateButtons)
                      << connect(dataset, &Dataset::reset, this, &DbNavigator::updateButtons)
                      << connect(dataset, &Dataset::rowRemoved, this, &DbNavigator::updateButtons)
                      << connect(dataset, &Dataset::rowInserted, this, &DbNavigator::updateButtons);
    }
    updateButtons();
}

void DbNavigator::updateButtons() {
    // A destroyed dataset reads as null through the QPointer, which disables everything below.
    Dataset* ds = m_dataset;
    const bool active = ds && ds->isActive();
    const bool writable = active && !ds->isReadOnly();
    const bool editing = active && ds->isEditing();
    const bool rows = active && !ds->isEmpty();
    const bool up = rows && ds->currentRow() > 0;
    // With 3 rows and current row 0, up is false and down is true; at row 2 it is the reverse;
    // with a single row both are false.
    const bool down = rows && ds->currentRow() < ds->rowCount() - 1;
    m_buttons[First]->setEnabled(up);
    m_buttons[Prior]->setEnabled(up);
    m_buttons[Next]->setEnabled(down);
    m_buttons[Last]->setEnabled(down);
    m_buttons[Insert]->setEnabled(writable);
    m_buttons[Delete]->setEnabled(writable && rows);
    // Edit is off while a row is being edited; Post and Cancel are on only then.
    m_buttons[Edit]->setEnabled(writable && rows && !editing);
    m_buttons[Post]->setEnabled(writable && editing);
    m_buttons[Cancel]->setEnabled(writable && editing);
    m_buttons[Refresh]->setEnabled(active);
}

void DbNavigator::runAction(Button b) {
    Dataset* ds = m_dataset;
    if (!ds) return;
    switch (b) {
    case First:
        ds->first();
        break;
    case Prior:
        ds->prior();
        break;
    case Next:
        ds->next();
        break;
    case Last:
        ds->last();
        break;
    case Insert:
        ds->append();
        break;
    case Delete:
        // An empty dataset gets no question; otherwise the row is removed only if the operator
        // confirms.
        if (!ds->isEmpty() &&
            dialogs().ask(QString(), QStringLiteral("Kayıt silinsin mi?"), Dialogs::Icon::Question, window()))
            ds->remove();
        break;
    case Edit:
        ds->edit();
        break;
    case Post:
        ds->post();
        break;
    case Cancel:
        ds->cancel();
        break;
    case Refresh:
        ds->refresh();
        break;
    // ButtonCount is not a real button and does nothing.
    case ButtonCount:
        break;
    }
}

void DbNavigator::press(Button b) {
    // With no dataset nothing runs, not even updateButtons.
    if (!m_dataset) return;
    try {
        // The handler runs inside the try block, so a DbError it throws is shown like an action's
        // error. A false return skips the action, but the buttons are still updated.
        if (m_before && !m_before(b)) return;
        runAction(b);
    } catch (const DbError& e) {
        // Only DbError is caught here; any other exception leaves press.
        dialogs().error(e.message(), window());
    }
    updateButtons();
}

// Delegates ------------------------------------------------------------------------------------------------

namespace PersonnelUi {

// A row-selecting table over the model; readOnly removes every edit trigger.
QTableView* grid(const QString& objectName, DatasetModel* model, QWidget* parent, bool readOnly) {
    auto* view = new QTableView(parent);
    view->setObjectName(objectName);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                   : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                         QAbstractItemView::AnyKeyPressed);
    view->setAlternatingRowColors(true);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    // Rows are one text line high plus 6 pixels.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setStretchLastSection(true);
    view->horizontalHeader()->setHighlightSections(false);
    // Bound after setModel, which replaces the view's selection model.
    model->bindSelection(view->selectionModel());
    return view;
}

QString hourMinute(const QVariant& value) {
    const QTime t = value.toTime();
    // A null or invalid time gives an empty string; 08:05:30 gives "08:05".
    return value.isNull() || !t.isValid() ? QString() : t.toString(QStringLiteral("HH:mm"));
}

QList<QPair<QVariant, QString>> lookupItems(Dataset* lookup, const QString& keyField,
                                            const QString& displayField) {
    QList<QPair<QVariant, QString>> items;
    // A missing or inactive dataset, or one lacking either field, gives an empty list.
    if (!lookup || !lookup->isActive() || !lookup->hasField(keyField) || !lookup->hasField(displayField))
        return items;
    // The pairs keep the dataset's row order.
    for (int r = 0; r < lookup->rowCount(); ++r)
        items.append({lookup->value(r, keyField), DatasetModel::defaultText(lookup->value(r, displayField))});
    return items;
}

} // namespace PersonnelUi
