#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QSqlRecord>
#include <QString>

class Connection;

// The panel's live device list (`cihaztable`): the rows of its select, a current row, an edit state with
// post and cancel, and refresh keeping the current row. Edits are written straight back to `cihazlar` by
// the row's id, changed columns only, with bound values.
class DeviceTable : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        Aktif,
        CihazNo,
        CihazAdi,
        BaglantiTipi,
        MakineNo,
        PortNo,
        Baudrate,
        IpAdres,
        IpPort,
        GirisCikis,
        KapiGrubu,
        Durum,
        ColumnCount
    };

    explicit DeviceTable(Connection& db, QObject* parent = nullptr);

    void setSelect(const QString& sql) { m_select = sql; }
    const QString& select() const { return m_select; }
    // Loads the rows; false with lastError() when the statement fails (the list is then empty).
    bool open();
    // Reloads, keeping the current row by its id. Not while editing (returns false).
    bool refresh();
    bool isOpen() const { return m_open; }
    QString lastError() const { return m_lastError; }

    // Door group names for the "Kapı Grubu" column (`kapi_gruplari` id -> `kapi_adi`).
    void setDoorGroups(const QHash<int, QString>& names);
    // Devices another program serves: their "Durum" says so instead of that program's state.
    void setServedElsewhere(const QSet<int>& devices);

    int currentRow() const { return m_current; }
    void setCurrentRow(int row);
    // True while a row has changes that are neither posted nor cancelled.
    bool isEditing() const { return m_editRow >= 0; }
    // Writes the pending changes; false with lastError() (the changes stay pending).
    bool post();
    void cancel();

    // A stored column of a row by its name (any column of the select, `cihazadres` included).
    QVariant field(int row, const QString& name) const;
    static QString columnName(int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Value texts of the coded columns.
    static QString codeText(int column, const QVariant& value);
    static const QMap<int, QString>& codes(int column);

signals:
    // Entered or left the edit state.
    void editingChanged(bool editing);
    void currentRowChanged(int row);

private:
    QVariant value(int row, int column) const;

    Connection& m_db;
    QString m_select;
    bool m_open = false;
    QString m_lastError;
    QList<QSqlRecord> m_rows;
    QHash<int, QString> m_doorGroups;
    QSet<int> m_elsewhere;
    int m_current = -1;
    int m_editRow = -1;
    QMap<int, QVariant> m_pending; // column -> new value of the edited row
};
