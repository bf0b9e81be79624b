/*
 * Serves the cihazlar rows as a Qt table model, using the select given to setSelect and keeping
 * each row as a QSqlRecord. Only one row is edited at a time. Changes wait in m_pending, keyed by
 * column, and are read back over the cached record until post() writes them in one UPDATE or
 * cancel() drops them. open() reloads everything and drops any edit. refresh() reloads only when
 * no edit is active, and it keeps the selection when the ids are unchanged. Code columns show text
 * from fixed maps, and the state column can be overridden for devices served by another program.
 */
#include "panel/DeviceTable.h"

#include "platform/db/Connection.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDeviceTable, "veltrana.panel.devicetable")

namespace {
// The order must match the column enum and the header titles. columnName turns a column index into
// the field name used both to read records and to build the UPDATE.
const char* const ColumnNames[] = {"aktif",    "cihazno", "cihazadi", "baglantitipi", "makineno",   "portno",
                                   "baudrate", "ipadres", "ipport",   "giris_cikis",  "kapi_grubu", "durum"};
} // namespace

DeviceTable::DeviceTable(Connection& db, QObject* parent) : QAbstractTableModel(parent), m_db(db) {}

QString DeviceTable::columnName(int column) {
    return column >= 0 && column < ColumnCount ? QString::fromLatin1(ColumnNames[column]) : QString();
}

// The maps are function-local statics, built once. A column without codes gets the empty map, so
// its lookups give an empty string.
const QMap<int, QString>& DeviceTable::codes(int column) {
    static const QMap<int, QString> none;
    static const QMap<int, QString> kind{{1, QStringLiteral("Ethernet")}, {2, QStringLiteral("Comm Port")}};
    static const QMap<int, QString> port{{1, QStringLiteral("Com1")},
                                         {2, QStringLiteral("Com2")},
                                         {3, QStringLiteral("Com3")},
                                         {4, QStringLiteral("Com4")}};
    static const QMap<int, QString> baud{{1, QStringLiteral("9600")},
                                         {2, QStringLiteral("19200")},
                                         {3, QStringLiteral("38400")},
                                         {4, QStringLiteral("57600")},
                                         {5, QStringLiteral("115200")}};
    static const QMap<int, QString> direction{{1, QStringLiteral("Giriş")},
                                              {2, QStringLiteral("Çıkış")},
                                              {3, QStringLiteral("Ek Cihaz Giriş/Çıkış")}};
    static const QMap<int, QString> state{{1, QStringLiteral("Bağlantı Kuruldu")},
                                          {2, QStringLiteral("Bağ. Kurulamadı")}};
    switch (column) {
    case BaglantiTipi:
        return kind;
    case PortNo:
        return port;
    case Baudrate:
        return baud;
    case GirisCikis:
        return direction;
    case Durum:
        return state;
    default:
        return none;
    }
}

// Example: Baudrate 3 gives "38400". Baudrate 9 gives "" (no entry). "abc" gives "" because toInt
// fails. A null value gives "".
QString DeviceTable::codeText(int column, const QVariant& value) {
    if (value.isNull()) return {};
    bool ok = false;
    const int code = value.toInt(&ok);
    const QMap<int, QString>& map = codes(column);
    // A code outside the list shows nothing, like an image combo without a matching item.
    return ok ? map.value(code) : QString();
}

// The select runs before the model reset. On failure the rows are emptied and m_open becomes
// false. Pending edits are thrown away without being written.
bool DeviceTable::open() {
    const SqlResult r = m_db.exec(m_select);
    beginResetModel();
    m_pending.clear();
    const bool wasEditing = m_editRow >= 0;
    m_editRow = -1;
    if (r.ok) {
        m_rows = r.rows;
        m_lastError.clear();
    } else {
        m_rows.clear();
        m_lastError = r.error;
        qCWarning(lcDeviceTable).noquote() << "device list could not be read:" << r.error;
    }
    m_open = r.ok;
    // The current row is clamped. A current row of 5 with 3 rows becomes 0, a current row of -1
    // with rows present becomes 0, and an empty list gives -1.
    if (m_current >= m_rows.size() || (m_current < 0 && !m_rows.isEmpty()))
        m_current = m_rows.isEmpty() ? -1 : 0;
    endResetModel();
    // editingChanged is sent only when an edit was dropped. currentRowChanged is sent even when
    // the row did not change.
    if (wasEditing) emit editingChanged(false);
    emit currentRowChanged(m_current);
    return r.ok;
}

bool DeviceTable::refresh() {
    // Refused while a row is being edited, so m_editRow and its pending values keep pointing at
    // the same record.
    if (isEditing()) return false;
    const QVariant currentId = m_current >= 0 ? field(m_current, QStringLiteral("id")) : QVariant();
    const SqlResult r = m_db.exec(m_select);
    if (!r.ok) {
        // Keep what is shown; the next refresh tries again.
        m_lastError = r.error;
        qCWarning(lcDeviceTable).noquote() << "device list could not be refreshed:" << r.error;
        return false;
    }
    // Same rows in the same order (the usual case: only states changed): update the cells in place so views
    // keep their selection and scroll position.
    bool sameRows = r.rows.size() == m_rows.size();
    for (int i = 0; sameRows && i < r.rows.size(); ++i)
        sameRows = r.rows[i].value(QStringLiteral("id")) == m_rows[i].value(QStringLiteral("id"));
    if (sameRows) {
        m_rows = r.rows;
        if (!m_rows.isEmpty()) emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
    } else {
        beginResetModel();
        m_rows = r.rows;
        m_current = -1;
        for (int i = 0; i < m_rows.size() && currentId.isValid(); ++i)
            if (m_rows[i].value(QStringLiteral("id")) == currentId) m_current = i;
        if (m_current < 0 && !m_rows.isEmpty()) m_current = 0;
        endResetModel();
        emit currentRowChanged(m_current);
    }
    m_lastError.clear();
    m_open = true;
    return true;
}

void DeviceTable::setDoorGroups(const QHash<int, QString>& names) {
    m_doorGroups = names;
    if (!m_rows.isEmpty()) emit dataChanged(index(0, KapiGrubu), index(int(m_rows.size()) - 1, KapiGrubu));
}

void DeviceTable::setServedElsewhere(const QSet<int>& devices) {
    // An equal set returns early, so a periodic call with no change causes no repaint. Only the
    // Durum column is repainted.
    if (devices == m_elsewhere) return;
    m_elsewhere = devices;
    if (!m_rows.isEmpty()) emit dataChanged(index(0, Durum), index(int(m_rows.size()) - 1, Durum));
}

void DeviceTable::setCurrentRow(int row) {
    // A row of -1 clears the current row. Rows out of range, or equal to the current row, are
    // ignored.
    if (row < -1 || row >= m_rows.size() || row == m_current) return;
    // Leaving an edited row posts it, as a data-aware grid does.
    if (isEditing() && row != m_editRow && !post()) cancel();
    m_current = row;
    emit currentRowChanged(row);
}

// Builds one UPDATE with a `column`=? pair for each pending column, with the row's id bound last.
// On failure the pending values and the edit stay in place. The cached record is changed only
// after the server accepted the write.
bool DeviceTable::post() {
    if (!isEditing()) return true;
    QStringList sets;
    QVariantList binds;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        sets << QStringLiteral("`%1`=?").arg(columnName(it.key()));
        binds << it.value();
    }
    binds << field(m_editRow, QStringLiteral("id"));
    const SqlResult r = m_db.exec(
        QStringLiteral("update cihazlar set %1 where id=?").arg(sets.join(QStringLiteral(", "))), binds);
    if (!r.ok) {
        m_lastError = r.error;
        qCWarning(lcDeviceTable).noquote() << "device row could not be saved:" << r.error;
        return false;
    }
    const int row = m_editRow;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
        m_rows[row].setValue(columnName(it.key()), it.value());
    m_pending.clear();
    m_editRow = -1;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    emit editingChanged(false);
    return true;
}

void DeviceTable::cancel() {
    if (!isEditing()) return;
    const int row = m_editRow;
    m_pending.clear();
    m_editRow = -1;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    emit editingChanged(false);
}

// Looks up a field by name, giving the edited row's pending values first. A row out of range
// returns an invalid QVariant. "id" is not a model column, so it always comes from the record.
QVariant DeviceTable::field(int row, const QString& name) const {
    if (row < 0 || row >= m_rows.size()) return {};
    if (row == m_editRow) {
        for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
            if (columnName(it.key()) == name) return it.value();
    }
    return m_rows[row].value(name);
}

// There is no range check here. Callers pass rows already checked by checkIndex or taken from
// m_editRow.
QVariant DeviceTable::value(int row, int column) const {
    if (row == m_editRow && m_pending.contains(column)) return m_pending.value(column);
    return m_rows[row].value(columnName(column));
}

int DeviceTable::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DeviceTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DeviceTable::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const int column = index.column();
    const QVariant v = value(index.row(), column);
    if (column == Aktif) {
        // Aktif is shown only as a check box: 1 is checked and any other value is unchecked. It
        // gives no display text.
        if (role == Qt::CheckStateRole) return v.toInt() == 1 ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::EditRole) return v;
        return {};
    }
    if (role == Qt::EditRole) return v;
    if (role != Qt::DisplayRole) return {};
    switch (column) {
    case BaglantiTipi:
    case PortNo:
    case Baudrate:
    case GirisCikis:
        return codeText(column, v);
    case Durum:
        // The text for a device served elsewhere overrides the stored state. The match uses
        // cihazno from the cached record, not from a pending value.
        if (m_elsewhere.contains(m_rows[index.row()].value(QStringLiteral("cihazno")).toInt()))
            return QStringLiteral("Başka bir programca kullanılıyor");
        return codeText(column, v);
    case KapiGrubu:
        // A door group id with no name in the list shows an empty cell.
        return v.isNull() ? QString() : m_doorGroups.value(v.toInt());
    default:
        return v.isNull() ? QVariant() : QVariant(v.toString());
    }
}

QVariant DeviceTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const titles[] = {"Aktif",   "Cz.No",         "Cihaz Adı",  "Bağlan.Tipi",
                                         "Mk.No",   "Port",          "Baudrate",   "IP Adres",
                                         "IP Port", "Gir/Çık Durum", "Kapı Grubu", "Durum"};
    return QString::fromUtf8(titles[section]);
}

Qt::ItemFlags DeviceTable::flags(const QModelIndex& index) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Direction, door group and state are read-only here. Aktif can only be toggled, and every
    // other column can be edited as text.
    switch (index.column()) {
    case GirisCikis:
    case KapiGrubu:
    case Durum:
        return f;
    case Aktif:
        return f | Qt::ItemIsUserCheckable;
    default:
        return f | Qt::ItemIsEditable;
    }
}

bool DeviceTable::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return false;
    const int column = index.column();
    QVariant v;
    // A check-state change becomes 1 for Qt::Checked and 0 for anything else.
    if (column == Aktif && role == Qt::CheckStateRole)
        v = value.toInt() == Qt::Checked ? 1 : 0;
    else if (role == Qt::EditRole && (flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        v = value;
    else
        return false;
    if (column != CihazAdi && column != IpAdres) {
        // Number columns take numbers only; a typed text is refused rather than stored as 0.
        bool ok = false;
        // Example: " 12 " is stored as 12. "12a" makes setData return false, and nothing changes.
        const int n = v.toString().trimmed().toInt(&ok);
        if (!ok) return false;
        v = n;
    }
    const int row = index.row();
    // An editor closed without a change starts no edit (the list keeps following the device states).
    const QVariant before = this->value(row, column);
    // For number columns a null old value always counts as changed, so typing 0 into an empty cell
    // starts an edit. An old value of "7" with a new value of 7 counts as the same.
    const bool same = (column == CihazAdi || column == IpAdres)
                          ? before.toString() == v.toString()
                          : (!before.isNull() && before.toString().trimmed() == v.toString());
    if (same) return true;
    // Editing a different row first posts the current edit. If that post fails, the new value is
    // refused and the earlier edit stays active.
    if (isEditing() && row != m_editRow && !post()) return false;
    if (row != m_current) {
        m_current = row;
        emit currentRowChanged(row);
    }
    // This is worked out before m_editRow is set, so editingChanged(true) fires only for the first
    // change of an edit, not for later columns.
    const bool entered = !isEditing();
    m_editRow = row;
    m_pending.insert(column, v);
    emit dataChanged(this->index(row, 0), this->index(row, ColumnCount - 1));
    if (entered) emit editingChanged(true);
    return true;
}
