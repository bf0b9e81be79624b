#include "platform/ui/FormControls.h"

#include "platform/db/Dataset.h"
#include "platform/ui/DateBox.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QTableView>

namespace FormControls {

QTableView* grid(QWidget* parent, const QString& objectName, QAbstractItemModel* model,
                 const GridOptions& options) {
    auto* view = new QTableView(parent);
    view->setObjectName(objectName);
    view->setAccessibleName(objectName);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    QAbstractItemView::EditTriggers edit = QAbstractItemView::NoEditTriggers;
    if (options.editable) {
        edit = QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
               QAbstractItemView::AnyKeyPressed;
        if (options.editOnClick) edit |= QAbstractItemView::SelectedClicked;
    }
    view->setEditTriggers(edit);
    view->setAlternatingRowColors(true);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(options.rowHeight > 0 ? options.rowHeight
                                                                        : view->fontMetrics().height() + 6);
    view->horizontalHeader()->setStretchLastSection(true);
    if (options.oneLine) {
        view->setWordWrap(false);
        view->horizontalHeader()->setHighlightSections(false);
    }
    if (auto* rows = qobject_cast<DatasetModel*>(model)) rows->bindSelection(view->selectionModel());
    return view;
}

ChoiceDelegate::Items lookupItems(Dataset* lookup, const QString& keyField, const QString& displayField) {
    ChoiceDelegate::Items items;
    if (!lookup || !lookup->isActive() || !lookup->hasField(keyField) || !lookup->hasField(displayField))
        return items;
    for (int r = 0; r < lookup->rowCount(); ++r)
        items.append({lookup->value(r, keyField), DatasetModel::defaultText(lookup->value(r, displayField))});
    return items;
}

void setChoiceColumn(QTableView* grid, DatasetModel* model, int column, const DatasetModel::ValueMap& map) {
    model->setValueMap(column, map);
    grid->setItemDelegateForColumn(column, new ChoiceDelegate([map] { return map; }, grid));
}

void setLookupColumn(QTableView* grid, DatasetModel* model, int column, Dataset* lookup,
                     const QString& keyField, const QString& displayField) {
    model->setLookup(column, lookup, keyField, displayField);
    QPointer<Dataset> rows(lookup);
    grid->setItemDelegateForColumn(
        column,
        new ChoiceDelegate(
            [rows, keyField, displayField] { return lookupItems(rows, keyField, displayField); }, grid));
}

DateBox* dateBox(QWidget* parent, const QString& objectName, const QString& accessibleName) {
    auto* box = new DateBox(parent);
    box->setObjectName(objectName);
    box->setAccessibleName(accessibleName);
    return box;
}

TimeBox* timeBox(QWidget* parent, const QString& objectName, const QString& accessibleName) {
    auto* box = new TimeBox(parent);
    box->setObjectName(objectName);
    box->setAccessibleName(accessibleName);
    return box;
}

QString upperCase(const QString& text) {
    return QLocale(QLocale::Turkish, QLocale::Turkey).toUpper(text);
}

QString keepUpperCase(QLineEdit* edit, const QString& typed) {
    const QString upper = upperCase(typed);
    if (upper != typed) {
        const int pos = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(pos);
    }
    return upper;
}

void typeUpperCase(QLineEdit* edit) {
    QObject::connect(edit, &QLineEdit::textEdited, edit,
                     [edit](const QString& t) { keepUpperCase(edit, t); });
}

} // namespace FormControls
