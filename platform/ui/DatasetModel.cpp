/*
 * Adapts a Dataset to Qt's table-model interface. The constructor turns each dataset signal into
 * the matching reset, insert, remove or dataChanged notification. The column list decides what
 * each cell shows, how it sorts and whether it can be edited; an empty list means one column per
 * dataset field. Display text runs through each column's chain of row override, formatter, value
 * map, lookup and default formatting, and sort compares that same text. setData writes to the
 * dataset's current row after moving it there, while bindSelection and syncView keep a view's
 * current row and the dataset's current row in step, with m_syncing stopping each side from
 * re-triggering the other.
 */
#include "platform/ui/DatasetModel.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/TurkishOrder.h"

#include <QDate>
#include <QDateTime>
#include <QItemSelectionModel>
#include <QLoggingCategory>
#include <QTime>

Q_LOGGING_CATEGORY(lcDatasetModel, "veltrana.ui.datasetmodel")

DatasetModel::DatasetModel(Dataset* dataset, QObject* parent)
    : QAbstractTableModel(parent), m_dataset(dataset) {
    // The dataset's reset is split into begin and end so views drop their indexes before the rows
    // change. Once the reset ends, the view's current row is set back to the dataset's.
    connect(dataset, &Dataset::aboutToReset, this, [this] { beginResetModel(); });
    connect(dataset, &Dataset::reset, this, [this] {
        endResetModel();
        syncView();
    });
    // Each insert or remove covers exactly one row. The dataset's "about to" signal must come
    // before the matching done signal, or Qt's begin/end pairing breaks.
    connect(dataset, &Dataset::rowAboutToBeInserted, this,
            [this](int row) { beginInsertRows({}, row, row); });
    connect(dataset, &Dataset::rowInserted, this, [this](int) { endInsertRows(); });
    connect(dataset, &Dataset::rowAboutToBeRemoved, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(dataset, &Dataset::rowRemoved, this, [this](int) { endRemoveRows(); });
    // A changed row repaints all its visible columns. A row out of range, or a model with no
    // columns, emits nothing.
    connect(dataset, &Dataset::rowChanged, this, [this](int row) {
        const int cols = visibleColumnCount();
        if (row >= 0 && row < rowCount() && cols > 0) emit dataChanged(index(row, 0), index(row, cols - 1));
    });
    // Moving the dataset's current row moves the bound view's current row.
    connect(dataset, &Dataset::currentChanged, this, &DatasetModel::syncView);
    connect(dataset, &Dataset::stateChanged, this, [this] {
        // Flags follow the dataset's state (nothing is editable while it is closed).
        const int rows = rowCount(), cols = visibleColumnCount();
        if (rows > 0 && cols > 0) emit dataChanged(index(0, 0), index(rows - 1, cols - 1));
    });
}

// Adding the first column switches the model from showing every field to showing only the added
// columns, so the change is a full reset. An empty caption falls back to the field name. The first
// column added returns 0.
int DatasetModel::addColumn(const QString& field, const QString& caption) {
    beginResetModel();
    Column c;
    c.field = field;
    c.caption = caption.isEmpty() ? field : caption;
    m_columns << c;
    endResetModel();
    return int(m_columns.size()) - 1;
}

void DatasetModel::clearColumns() {
    beginResetModel();
    m_columns.clear();
    endResetModel();
}

// With no columns added, a field's column is its dataset field index. Otherwise the first column
// whose field matches, ignoring case, wins. Returns -1 when none matches.
int DatasetModel::columnOfField(const QString& field) const {
    if (m_columns.isEmpty()) return m_dataset ? m_dataset->fieldIndex(field) : -1;
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString DatasetModel::fieldOfColumn(int column) const {
    return columnAt(column).field;
}

// Outside the column list this returns a Column with an empty field, which every caller treats as
// showing nothing. In all-fields mode, the field name serves as both field and caption.
DatasetModel::Column DatasetModel::columnAt(int column) const {
    if (column >= 0 && column < m_columns.size()) return m_columns[column];
    Column c;
    if (m_columns.isEmpty() && m_dataset && column >= 0 && column < m_dataset->fieldCount()) {
        c.field = m_dataset->fieldNames().at(column);
        c.caption = c.field;
    }
    return c;
}

// Only added columns take a map. The whole column repaints so the new texts show at once.
void DatasetModel::setValueMap(int column, const ValueMap& map) {
    if (column < 0 || column >= m_columns.size()) return;
    m_columns[column].map = map;
    if (rowCount() > 0) emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

void DatasetModel::setLookup(int column, Dataset* lookup, const QString& keyField,
                             const QString& displayField) {
    if (column < 0 || column >= m_columns.size()) return;
    Column& c = m_columns[column];
    c.lookup = lookup;
    c.lookupKey = keyField;
    c.lookupDisplay = displayField;
    // Each lookup dataset is connected only once, even when several columns share it. Its
    // destruction drops it from the set, so a later dataset at the same pointer is connected anew.
    if (lookup && !m_watchedLookups.contains(lookup)) {
        // A renamed device or a re-read list shows at once.
        m_watchedLookups.insert(lookup);
        connect(lookup, &Dataset::reset, this, [this, lookup] { lookupChanged(lookup); });
        connect(lookup, &Dataset::rowChanged, this, [this, lookup] { lookupChanged(lookup); });
        connect(lookup, &Dataset::rowRemoved, this, [this, lookup] { lookupChanged(lookup); });
        connect(lookup, &QObject::destroyed, this, [this, lookup] { m_watchedLookups.remove(lookup); });
    }
    // Repaints the columns bound to this lookup right away.
    lookupChanged(lookup);
}

// Several columns may share one lookup, so every column bound to it repaints, top row to bottom.
void DatasetModel::lookupChanged(Dataset* lookup) {
    const int rows = rowCount();
    if (rows == 0) return;
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].lookup == lookup) emit dataChanged(index(0, i), index(rows - 1, i));
}

// A check column shows no text unless it also has a formatter. Its cell is checked when the stored
// value equals `checked`, and toggling it stores `checked` or `unchecked`.
void DatasetModel::setCheckColumn(int column, const QVariant& checked, const QVariant& unchecked) {
    if (column < 0 || column >= m_columns.size()) return;
    m_columns[column].check = true;
    m_columns[column].checked = checked;
    m_columns[column].unchecked = unchecked;
}

void DatasetModel::setFormatter(int column, Formatter formatter) {
    if (column < 0 || column >= m_columns.size()) return;
    m_columns[column].formatter = std::move(formatter);
}

void DatasetModel::setRowOverride(int column, RowOverride rowOverride) {
    if (column < 0 || column >= m_columns.size()) return;
    m_columns[column].rowOverride = std::move(rowOverride);
}

void DatasetModel::setColumnReadOnly(int column, bool on) {
    if (column >= 0 && column < m_columns.size()) m_columns[column].readOnly = on;
}

void DatasetModel::setReadOnly(bool on) {
    m_readOnly = on;
}

// Rejects indexes from another model, child indexes, and rows or columns beyond what the model now
// holds.
bool DatasetModel::validIndex(const QModelIndex& index) const {
    return index.isValid() && index.model() == this && !index.parent().isValid() &&
           index.row() < rowCount() && index.column() < columnCount();
}

int DatasetModel::visibleColumnCount() const {
    if (!m_columns.isEmpty()) return int(m_columns.size());
    return m_dataset ? m_dataset->fieldCount() : 0;
}

// The table is flat, so a valid parent has no rows. A deleted dataset also gives zero rows.
int DatasetModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !m_dataset) return 0;
    return m_dataset->rowCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return visibleColumnCount();
}

// Null and byte-array values show as empty text. A QTime of 9:05 shows as "09:05:00", and other
// types use QVariant's own text.
QString DatasetModel::defaultText(const QVariant& value) {
    if (value.isNull()) return {};
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    case QMetaType::QByteArray:
        return {};
    default:
        return value.toString();
    }
}

// A non-null row-override text wins outright. A check column without a formatter shows no text,
// since its check box shows the value. Any other cell uses valueText.
QString DatasetModel::displayText(int row, int column) const {
    const Column c = columnAt(column);
    if (!m_dataset || c.field.isEmpty() || !m_dataset->hasField(c.field)) return {};
    if (c.rowOverride) {
        const QString text = c.rowOverride(row);
        if (!text.isNull()) return text;
    }
    const QVariant v = m_dataset->value(row, c.field);
    if (c.check && !c.formatter) return {};
    return valueText(c, v);
}

// EditRole gives the raw stored value, so editors start from the stored type. A check cell is
// Checked only when DatasetFilter::compare finds the value equal to the checked value; null and
// any other value read as Unchecked.
QVariant DatasetModel::data(const QModelIndex& index, int role) const {
    if (!validIndex(index) || !m_dataset) return {};
    const Column c = columnAt(index.column());
    if (c.field.isEmpty() || !m_dataset->hasField(c.field)) return {};
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.row(), index.column());
    case Qt::EditRole:
        return m_dataset->value(index.row(), c.field);
    case Qt::CheckStateRole:
        if (!c.check) return {};
        return DatasetFilter::compare(m_dataset->value(index.row(), c.field), c.checked) == 0 ? Qt::Checked
                                                                                              : Qt::Unchecked;
    default:
        return {};
    }
}

// Model-wide read-only, a missing, inactive or read-only dataset, a read-only column, or a column
// with no field each block edits.
bool DatasetModel::editable(int column) const {
    if (m_readOnly || !m_dataset || !m_dataset->isActive() || m_dataset->isReadOnly()) return false;
    const Column c = columnAt(column);
    return !c.readOnly && !c.field.isEmpty();
}

// Check columns become user-checkable rather than editable, so views toggle the box instead of
// opening an editor.
Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
    if (!validIndex(index)) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (editable(index.column())) {
        if (columnAt(index.column()).check)
            f |= Qt::ItemIsUserCheckable;
        else
            f |= Qt::ItemIsEditable;
    }
    return f;
}

// A check column takes only CheckStateRole: Checked stores the checked value, and any other state
// stores the unchecked value.
bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!validIndex(index) || !editable(index.column())) return false;
    const Column c = columnAt(index.column());
    QVariant stored;
    if (c.check) {
        if (role != Qt::CheckStateRole) return false;
        stored = value.toInt() == Qt::Checked ? c.checked : c.unchecked;
    } else {
        if (role != Qt::EditRole) return false;
        stored = value;
    }
    // An editor closed without a change starts no edit; an empty text over a NULL is no change either.
    const QVariant current = m_dataset->value(index.row(), c.field);
    // A value counts as unchanged when it is equal, or when its text is equal, so a text "5" over
    // a stored integer 5 starts no edit. Returning true tells the view the edit is done without
    // touching the dataset.
    const bool unchanged =
        current.isNull()
            ? stored.isNull() || (stored.metaType().id() == QMetaType::QString && stored.toString().isEmpty())
            : !stored.isNull() && (current == stored || current.toString() == stored.toString());
    if (unchanged) return true;
    // setValue writes to the current row, so the row is moved first. Either call may throw
    // DbError, for instance when the pending edit on the old row cannot be posted. The error is
    // then logged and shown, and returning false leaves the stored value in the view.
    try {
        m_dataset->setCurrentRow(index.row());
        m_dataset->setValue(c.field, stored);
    } catch (const DbError& e) {
        qCInfo(lcDatasetModel).noquote() << "edit refused:" << e.message();
        dialogs().error(e);
        return false;
    }
    return true;
}

// Only horizontal display captions are given. Vertical headers and other roles get nothing.
QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= visibleColumnCount())
        return {};
    return columnAt(section).caption;
}

// A column of -1, or one with no field, clears the sort field, which gives back the query's order.
void DatasetModel::sort(int column, Qt::SortOrder order) {
    if (!m_dataset) return;
    const Column c = columnAt(column);
    if (column < 0 || c.field.isEmpty()) {
        m_dataset->setOrder({}, order);
        return;
    }
    // Check columns and plain columns compare stored values. Columns shown through a formatter,
    // map or lookup compare their texts. The lambda holds its own copy of the column, so the
    // comparator does not depend on m_columns afterwards.
    Dataset::ValueCompare compare = &TurkishOrder::compare;
    if (!c.check && (c.formatter || !c.map.isEmpty() || c.lookup)) {
        // Shown through a text: the texts are compared, as the operator reads them.
        compare = [c](const QVariant& a, const QVariant& b) {
            return TurkishOrder::compare(valueText(c, a), valueText(c, b));
        };
    }
    m_dataset->setOrder(c.field, order, std::move(compare));
}

// The formatter comes first, then the map, then the lookup, then the default text. In the map, the
// first entry equal to the value wins, and a null value never matches. With {1, "Giriş"}, 1 shows
// "Giriş" and 3 shows "3". A null lookup key shows empty without a lookup.
QString DatasetModel::valueText(const Column& c, const QVariant& v) {
    if (c.formatter) return c.formatter(v);
    if (!c.map.isEmpty()) {
        for (const auto& [value, text] : c.map)
            if (!v.isNull() && DatasetFilter::compare(v, value) == 0) return text;
        return defaultText(v);
    }
    if (c.lookup) {
        if (v.isNull()) return {};
        return defaultText(c.lookup->lookup(c.lookupKey, v, c.lookupDisplay));
    }
    return defaultText(v);
}

// The view's current row moves the dataset unless syncView is running or the dataset is already
// there. The closing syncView aligns the view at once.
void DatasetModel::bindSelection(QItemSelectionModel* selection) {
    m_selection = selection;
    connect(selection, &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (m_syncing || !m_dataset || !current.isValid() || current.row() == m_dataset->currentRow())
                    return;
                try {
                    m_dataset->setCurrentRow(current.row());
                } catch (const DbError& e) {
                    // The pending edit could not be posted: stay on its row.
                    dialogs().error(e);
                    // The dataset stayed on its row, so the view is moved back to it.
                    syncView();
                }
            });
    syncView();
}

// m_syncing makes the selection change below ignored by the handler bound in bindSelection. A
// dataset row out of range clears the view's current index. Otherwise the whole row is selected
// and the current column is kept, clamped into range: a view at column 4 of a 3-column model moves
// to column 2, and one with no current index goes to column 0.
void DatasetModel::syncView() {
    if (!m_selection || !m_dataset || m_syncing) return;
    m_syncing = true;
    const int row = m_dataset->currentRow();
    if (row < 0 || row >= rowCount()) {
        m_selection->clearCurrentIndex();
    } else if (m_selection->currentIndex().row() != row) {
        const int col = qMax(0, m_selection->currentIndex().column());
        m_selection->setCurrentIndex(index(row, qMin(col, qMax(0, columnCount() - 1))),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    m_syncing = false;
}
