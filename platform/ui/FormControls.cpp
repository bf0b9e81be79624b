/*
 * Builds and wires the program's form widgets. grid creates a QTableView with single-row
 * selection; for a DatasetModel it also binds the selection and turns on header sorting, and it
 * always sets up column fitting. sortByHeader wraps models that cannot sort in a TurkishSortProxy.
 * fitColumns sizes the interactive columns to their content after each model reset or layout
 * change, until the operator drags a column. The choice and lookup helpers give a column a
 * ChoiceDelegate fed from a value map or a lookup Dataset, sorted in Turkish order, and the case
 * helpers upper-case text with the Turkish locale.
 */
#include "platform/ui/FormControls.h"

#include "platform/db/Dataset.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/TurkishOrder.h"
#include "platform/ui/WindowMemory.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QTableView>
#include <QTreeView>
#include <algorithm>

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
        // Editable grids start editing on double-click, on the edit key or on any typed key; a
        // click on an already selected cell is added only with editOnClick.
        edit = QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
               QAbstractItemView::AnyKeyPressed;
        if (options.editOnClick) edit |= QAbstractItemView::SelectedClicked;
    }
    view->setEditTriggers(edit);
    view->setAlternatingRowColors(true);
    view->verticalHeader()->hide();
    // A rowHeight of zero or less means the font's height plus 6 pixels.
    view->verticalHeader()->setDefaultSectionSize(options.rowHeight > 0 ? options.rowHeight
                                                                        : view->fontMetrics().height() + 6);
    view->horizontalHeader()->setStretchLastSection(true);
    if (options.oneLine) {
        view->setWordWrap(false);
        view->horizontalHeader()->setHighlightSections(false);
    }
    // Only a DatasetModel gets its selection bound and header sorting; sortByHeader leaves it
    // unwrapped.
    if (auto* rows = qobject_cast<DatasetModel*>(model)) {
        rows->bindSelection(view->selectionModel());
        sortByHeader(view);
    }
    // Runs after sortByHeader, because fitColumns connects to the view's current model.
    fitColumns(view);
    return view;
}

namespace {
// Returns the column header of a table or tree view; for any other view it returns null and the
// helpers do nothing.
QHeaderView* columnHeader(QAbstractItemView* view) {
    if (auto* t = qobject_cast<QTableView*>(view)) return t->horizontalHeader();
    if (auto* t = qobject_cast<QTreeView*>(view)) return t->header();
    return nullptr;
}
} // namespace

void sortByHeader(QAbstractItemView* view) {
    QHeaderView* header = columnHeader(view);
    if (!header || !view->model()) return;
    // A DatasetModel or an existing proxy is kept; any other model is wrapped in a proxy parented
    // to the view, so view->model() afterwards returns the proxy.
    if (!qobject_cast<DatasetModel*>(view->model()) && !qobject_cast<QSortFilterProxyModel*>(view->model())) {
        auto* proxy = new TurkishSortProxy(view);
        proxy->setSourceModel(view->model());
        view->setModel(proxy);
    }
    // No column is sorted until the operator asks: the rows come in the order they were read.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    if (auto* t = qobject_cast<QTableView*>(view)) t->setSortingEnabled(true);
    if (auto* t = qobject_cast<QTreeView*>(view)) t->setSortingEnabled(true);
}

void fitColumns(QAbstractItemView* view) {
    QHeaderView* header = columnHeader(view);
    if (!header) return;
    // Enough rows to see the usual values, few enough to stay quick on 10,000.
    header->setResizeContentsPrecision(200);
    const QPointer<QAbstractItemView> grid(view);
    // Set while fit is resizing, so the sectionResized handler can tell its own resizes from the
    // operator's.
    auto fitting = std::make_shared<bool>(false);
    auto fit = [grid, header, fitting] {
        // No fit once the operator's widths are kept, and none with zero rows, where the content
        // says nothing about the width.
        if (!grid || WindowMemory::keepsColumns(grid) || !grid->model() || grid->model()->rowCount() == 0)
            return;
        *fitting = true;
        // The last section stretches over the rest; a section of the text's width would cut it.
        for (int i = 0; i < header->count(); ++i)
            if (header->sectionResizeMode(i) == QHeaderView::Interactive && !header->isSectionHidden(i))
                header->resizeSection(i, qMax(header->sectionSizeHint(i), grid->sizeHintForColumn(i)));
        *fitting = false;
    };
    // The last section is skipped because it stretches with the window; underMouse limits the rule
    // to the operator's drags.
    QObject::connect(header, &QHeaderView::sectionResized, view, [grid, header, fitting](int section) {
        // The operator's drag: kept from now on. The stretched last section follows the window.
        if (*fitting || !grid || section == header->count() - 1 || !header->underMouse()) return;
        WindowMemory::keepColumns(grid);
    });
    // Follows only the model the view holds at this call.
    auto connectModel = [view, fit] {
        QAbstractItemModel* m = view->model();
        if (!m) return;
        // Queued, so the fit runs after the view has processed the reset or layout change.
        QObject::connect(m, &QAbstractItemModel::modelReset, view, fit, Qt::QueuedConnection);
        QObject::connect(m, &QAbstractItemModel::layoutChanged, view, fit, Qt::QueuedConnection);
    };
    connectModel();
    // Fits at once for rows that are already loaded.
    fit();
}

// Returns an empty list when the lookup is missing or not active, or when either field is unknown.
ChoiceDelegate::Items lookupItems(Dataset* lookup, const QString& keyField, const QString& displayField) {
    ChoiceDelegate::Items items;
    if (!lookup || !lookup->isActive() || !lookup->hasField(keyField) || !lookup->hasField(displayField))
        return items;
    for (int r = 0; r < lookup->rowCount(); ++r)
        items.append({lookup->value(r, keyField), DatasetModel::defaultText(lookup->value(r, displayField))});
    // A stable sort keeps equal display texts in their row order.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return TurkishOrder::compareText(a.second, b.second) < 0;
    });
    return items;
}

void setChoiceColumn(QTableView* grid, DatasetModel* model, int column, const DatasetModel::ValueMap& map) {
    model->setValueMap(column, map);
    // The map is copied into the delegate, so later changes to the caller's map do not reach it;
    // the delegate is parented to the grid.
    grid->setItemDelegateForColumn(column, new ChoiceDelegate([map] { return map; }, grid));
}

void setLookupColumn(QTableView* grid, DatasetModel* model, int column, Dataset* lookup,
                     const QString& keyField, const QString& displayField) {
    model->setLookup(column, lookup, keyField, displayField);
    // The delegate rebuilds its items on each call, so rows added to the lookup later appear; if
    // the lookup is destroyed, the QPointer becomes null and the list is empty.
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
    // With the Turkish locale, "i" becomes "İ" rather than "I".
    return QLocale(QLocale::Turkish, QLocale::Turkey).toUpper(text);
}

QString keepUpperCase(QLineEdit* edit, const QString& typed) {
    const QString upper = upperCase(typed);
    // The text is set only when upper-casing changes it, and the cursor is put back, because
    // setText moves the cursor to the end.
    if (upper != typed) {
        const int pos = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(pos);
    }
    return upper;
}

void typeUpperCase(QLineEdit* edit) {
    // textEdited fires only on the operator's edits, not on setText, so keepUpperCase does not
    // trigger itself.
    QObject::connect(edit, &QLineEdit::textEdited, edit,
                     [edit](const QString& t) { keepUpperCase(edit, t); });
}

} // namespace FormControls
