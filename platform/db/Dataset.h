#pragma once

#include "platform/db/Connection.h"
#include "platform/db/DatasetFilter.h"
#include "platform/db/DbError.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>

// A live dataset: the rows of a query held in memory, a current row, the states browse / edit / insert,
// an in-memory filter, a master-detail link and the events the windows hang their logic on.
//
// Edits are written back to the dataset's table by `id`: an edited row updates only the columns that
// changed; a new row is inserted with an empty text for `id` (the server assigns it), then re-read so the
// row shows what the server stored. All values are bound. A failing statement throws DbError with the
// server's message and leaves the dataset as it was (the edit or the new row stays pending).
//
// Events run in registration order. A handler that throws (DbError or anything else) stops the
// operation: a before-handler abandons it, and the exception reaches the caller.
class Dataset : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum class Event { BeforePost, AfterPost, BeforeDelete, AfterDelete, NewRecord, AfterCancel, AfterOpen };
    using Handler = std::function<void(Dataset&)>;

    explicit Dataset(Connection& db, QObject* parent = nullptr);
    ~Dataset() override;

    Connection& connection() const { return m_db; }

    // The query; setting it closes an open dataset. Binds are positional ("?").
    void setSql(const QString& sql, const QVariantList& binds = {});
    QString sql() const { return m_sql; }
    QVariantList binds() const { return m_binds; }
    // The table edits are written to; by default the first table after FROM in the query.
    void setUpdateTable(const QString& table) { m_updateTable = table; }
    QString updateTable() const;
    QString keyField() const { return m_keyField; }
    void setKeyField(const QString& field) { m_keyField = field; }
    // A read-only dataset refuses edit, append and delete.
    void setReadOnly(bool on) { m_readOnly = on; }
    bool isReadOnly() const { return m_readOnly; }
    // Runs the before-delete handlers and the delete in one transaction, so that a cascade and the row
    // it belongs to go together or not at all.
    void setDeleteInTransaction(bool on) { m_deleteInTransaction = on; }
    // Columns of the update table the rows are not loaded with, because they are big in every row (a
    // photo): a "select * from" of the query is narrowed to the table's other columns, and such a field
    // is read from the table by key for one row at a time, when its value is asked for (the last row read
    // is kept until the rows are re-read or a row is posted). It is edited, posted and cancelled like any
    // other field, and written only when it was set. A field the table lacks is left out. Takes effect at the
    // next open.
    void setDeferredFields(const QStringList& fields);
    QStringList deferredFields() const { return m_deferredNames; }
    bool isDeferred(int column) const { return column >= m_loadedColumns && column < m_fieldNames.size(); }

    void open();
    void close();
    bool isActive() const { return m_state != State::Inactive; }
    // Re-reads the rows; the current row stays on the same `id` (else on the same position).
    void refresh();

    // Visible rows: those passing the master link and the filter, in query order.
    int rowCount() const { return int(m_visible.size()); }
    bool isEmpty() const { return m_visible.isEmpty(); }
    int currentRow() const { return m_current; }
    // Moving posts a pending edit first (which may throw).
    void setCurrentRow(int row);
    void first();
    void last();
    void next();
    void prior();
    // Set by next() on the last row (and for an empty dataset); cleared by any other move.
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    // Moves to the first visible row whose field equals the value (text without regard to case); false
    // when none does (the position stays).
    bool locate(const QString& field, const QVariant& value);
    int findRow(const QString& field, const QVariant& value) const;
    // Value of resultField in the first row (filter and master link ignored) whose keyField equals key.
    QVariant lookup(const QString& keyField, const QVariant& key, const QString& resultField) const;

    // Fields, known once the dataset has been opened.
    QStringList fieldNames() const;
    int fieldCount() const { return int(m_fieldNames.size()); }
    int fieldIndex(const QString& field) const;
    bool hasField(const QString& field) const { return fieldIndex(field) >= 0; }
    QMetaType fieldType(int column) const;

    // The current row, with a pending edit; null when there is no current row.
    QVariant value(const QString& field) const;
    QVariant value(int row, const QString& field) const;
    QVariant value(int row, int column) const;
    // Sets a field of the current row, entering edit state from browse. The value is converted to the
    // field's type; a value that does not convert (e.g. "abc" for a number) throws DbError.
    void setValue(const QString& field, const QVariant& value);
    bool isModified() const;
    // The column default of the table, as a new row starts with it.
    QVariant defaultValue(const QString& field);

    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    void edit();
    // Starts a new row at the end, with the table's defaults and the master link filled.
    void append();
    // Writes the pending edit or new row. When the answer to its COMMIT is lost (DbError::outcomeUnknown),
    // the edit is dropped and the rows are read again, so the window shows what the server holds.
    void post();
    void cancel();
    // Deletes the current row (a pending new row is just cancelled); a lost COMMIT is met as in post().
    void remove();
    // Posts a pending edit or new row.
    void checkBrowseMode();

    // The order of the visible rows: by one field, through a comparison of two of its values (<0, 0, >0),
    // ascending or descending; rows that compare equal keep the query's order. An empty field gives back the
    // query's order. The current row stays current; the order holds through refresh, filter and master
    // moves. A new row stays where it was appended until the rows are ordered again.
    using ValueCompare = std::function<int(const QVariant& a, const QVariant& b)>;
    void setOrder(const QString& field, Qt::SortOrder order = Qt::AscendingOrder, ValueCompare compare = {});
    QString orderField() const { return m_orderField; }
    Qt::SortOrder orderDirection() const { return m_orderDirection; }

    void setFilter(const DatasetFilter& filter);
    const DatasetFilter& filter() const { return m_filter; }
    // Switches the filter on or off without forgetting it.
    void setFiltered(bool on);
    bool isFiltered() const { return m_filtered; }
    void clearFilter() { setFilter(DatasetFilter()); }

    // Shows only rows whose detailField equals the master's current masterField, and fills detailField
    // of a new row with it. Pass nullptr to unlink.
    void setMaster(Dataset* master, const QString& masterField = QStringLiteral("id"),
                   const QString& detailField = {});
    Dataset* master() const { return m_master; }
    QString masterField() const { return m_masterField; }
    QString detailField() const { return m_detailField; }

    // Returns an id for removeHandler.
    int addHandler(Event event, Handler handler);
    void removeHandler(int id);

signals:
    void stateChanged(Dataset::State state);
    void currentChanged(int row);
    // The visible rows change wholesale (open, close, refresh, filter, master move).
    void aboutToReset();
    void reset();
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    // Values of one visible row changed (an edit, a post).
    void rowChanged(int row);

private:
    void masterMoved();
    void load();
    void rebuildVisible(const QVariant& keepKey, int keepRow, bool announced = false);
    void sortVisible();
    void loadAnnounced();
    bool rowVisible(int r) const;
    QVariant masterKey() const;
    void setState(State s);
    void fire(Event e);
    void moveTo(int row);
    int dataRow(int visibleRow) const;
    QVariant rawValue(int r, int column) const;
    QString narrowedSql(QList<std::pair<QString, QMetaType>>* deferred);
    QVariant deferredValue(int r, int column) const;
    QVariant normalised(const QVariant& v) const;
    QVariant converted(int column, const QVariant& v) const;
    void requireActive() const;
    void requireWritable(const char* what) const;
    void loadDefaults();
    void postEdit();
    void rereadAfterUnknownOutcome();
    void postInsert();
    void finishPost(int r);
    void ensureLinkIndex() const;
    void removeFromRows(int r);
    QVariant keyOfRow(int r) const;
    QString quotedTable() const;
    static QString ident(const QString& name);

    Connection& m_db;
    QString m_sql;
    QVariantList m_binds;
    QString m_updateTable;
    QString m_keyField = QStringLiteral("id");
    bool m_readOnly = false;
    bool m_deleteInTransaction = false;
    State m_state = State::Inactive;

    QStringList m_fieldNames;
    QHash<QString, int> m_fieldIndex; // lower-case name -> column
    QList<QMetaType> m_types;
    QList<QVariantList> m_rows;
    QList<int> m_visible;
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;

    // Columns 0 .. m_loadedColumns-1 come with the rows; the deferred fields follow them.
    int m_loadedColumns = 0;
    QStringList m_deferredNames;
    QString m_probedTable;
    QSqlRecord m_tableColumns; // of m_probedTable, read once
    // The deferred values of the last row read.
    mutable bool m_deferredKept = false;
    mutable QVariant m_deferredKey;
    mutable QVariantList m_deferredValues;

    // Pending edit or new row; m_original is the row as the edit found it (deferred values included).
    QVariantList m_buffer;
    QVariantList m_original;
    QList<bool> m_changed;
    int m_editRow = -1; // index in m_rows

    bool m_defaultsLoaded = false;
    QHash<QString, QVariant> m_defaults;

    DatasetFilter m_filter;
    bool m_filtered = false;

    QString m_orderField;
    Qt::SortOrder m_orderDirection = Qt::AscendingOrder;
    ValueCompare m_orderCompare;

    Dataset* m_master = nullptr;
    QString m_masterField;
    QString m_detailField;
    QList<Dataset*> m_details;
    QString m_shownMasterKey; // master key the visible rows belong to
    bool m_shownMasterKeyNull = true;
    mutable QHash<QString, QList<int>> m_linkIndex; // link value -> rows, for fast master moves
    mutable bool m_linkIndexDirty = true;
    mutable QHash<int, QHash<QString, int>> m_lookupIndex; // key column -> key text -> row
    QList<QMetaObject::Connection> m_masterConnections;

    int m_nextHandlerId = 1;
    std::multimap<Event, std::pair<int, Handler>> m_handlers;
};
