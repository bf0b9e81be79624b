#pragma once

#include "platform/db/Dataset.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <functional>

class QItemSelectionModel;

// Shows a dataset in a Qt view. Columns are fields with a caption; a column may show its values through
// a value-to-text map (1 -> "Giriş"), through a lookup in another dataset (device number -> device name),
// as a check box storing two values (1/0), or through a formatter; columns may be read-only. Without
// columns added, every field is shown under its own name.
//
// Edits go to the dataset's current row (moving it there first); the dataset posts when it moves on or
// when the window posts. A failure is shown in the standard error box and the view keeps the stored value.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using ValueMap = QList<QPair<QVariant, QString>>;
    using Formatter = std::function<QString(const QVariant& value)>;
    // A text for some rows of a column (a null text leaves the cell to the column's other rules).
    using RowOverride = std::function<QString(int row)>;

    explicit DatasetModel(Dataset* dataset, QObject* parent = nullptr);

    Dataset* dataset() const { return m_dataset; }

    // Returns the column's index.
    int addColumn(const QString& field, const QString& caption = {});
    void clearColumns();
    int columnOfField(const QString& field) const;
    QString fieldOfColumn(int column) const;

    void setValueMap(int column, const ValueMap& map);
    void setLookup(int column, Dataset* lookup, const QString& keyField, const QString& displayField);
    void setCheckColumn(int column, const QVariant& checked = 1, const QVariant& unchecked = 0);
    void setFormatter(int column, Formatter formatter);
    void setRowOverride(int column, RowOverride rowOverride);
    void setColumnReadOnly(int column, bool on = true);
    void setReadOnly(bool on);
    bool isReadOnly() const { return m_readOnly; }

    // The text a cell shows.
    QString displayText(int row, int column) const;

    // Keeps a view's current row and the dataset's current row together, both ways.
    void bindSelection(QItemSelectionModel* selection);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Orders the dataset's rows by what the column shows, in Turkish order (a column shown as it is stored
    // by its values: numbers and dates in their own order); a column of -1 gives back the query's order.
    // The focused row stays focused.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Default texts of values: dates dd.MM.yyyy, times HH:mm:ss, blobs empty.
    static QString defaultText(const QVariant& value);

private:
    struct Column {
        QString field;
        QString caption;
        ValueMap map;
        QPointer<Dataset> lookup;
        QString lookupKey;
        QString lookupDisplay;
        bool check = false;
        QVariant checked = 1;
        QVariant unchecked = 0;
        Formatter formatter;
        RowOverride rowOverride;
        bool readOnly = false;
    };
    int visibleColumnCount() const;
    bool validIndex(const QModelIndex& index) const;
    Column columnAt(int column) const;
    // The text a value of the column shows (row overrides aside).
    static QString valueText(const Column& c, const QVariant& value);
    bool editable(int column) const;
    void lookupChanged(Dataset* lookup);
    void syncView();

    QPointer<Dataset> m_dataset;
    QList<Column> m_columns;
    bool m_readOnly = false;
    QPointer<QItemSelectionModel> m_selection;
    bool m_syncing = false;
    QSet<Dataset*> m_watchedLookups;
};
