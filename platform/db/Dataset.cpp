/*
 * Keeps the rows of one SQL query in memory as a cursor and writes edits back to a single table,
 * matching rows by a key field. load reads the rows through the connection. rebuildVisible then
 * derives m_visible, a list of indexes into m_rows shaped by the master link, the filter and the
 * sort order, and navigation moves m_current along that list. An edit or insert lives in m_buffer
 * against m_editRow until post turns it into an UPDATE or INSERT, or cancel drops it. Deferred
 * columns are left out of the main query and fetched one row at a time by key. Every change to the
 * rows is wrapped in paired signals (aboutToReset/reset, rowAboutToBeInserted/rowInserted) so
 * attached views stay consistent.
 */
#include "platform/db/Dataset.h"

#include "platform/db/Transaction.h"

#include <QDate>
#include <QDateTime>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSqlField>
#include <QTime>
#include <algorithm>
#include <optional>

// Category for the warnings logged when defaults cannot be read, a master move cancels a pending
// edit, or a re-read after a lost commit fails.
Q_LOGGING_CATEGORY(lcDataset, "veltrana.db.dataset")

namespace {
// Used both for a column's recorded type and for every value read, so the values always carry the
// type recorded for their column; for example, a Short column and its values both become Int.
QMetaType normalisedType(QMetaType t) {
    switch (t.id()) {
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
        // Small integer columns come back as characters; they are numbers here.
        return QMetaType(QMetaType::Int);
    default:
        return t;
    }
}

// Lets converted keep a blank string as a value only in string or byte columns.
bool isTextType(QMetaType t) {
    return t.id() == QMetaType::QString || t.id() == QMetaType::QByteArray;
}

// Any two nulls are equal whatever their types, and a null never equals a non-null; only when both
// are set does QVariant's == decide.
bool sameValue(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    return a == b;
}

// Default of a column as information_schema gives it: 'text', a number, NULL, or an expression.
QVariant parseDefault(const QVariant& raw) {
    if (raw.isNull()) return {};
    const QString s = raw.toString();
    if (s.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) return {};
    // A quoted literal loses its outer quotes, and its doubled quotes and doubled backslashes are
    // undone; for example, 'it''s' becomes it's.
    if (s.size() >= 2 && s.startsWith(QLatin1Char('\'')) && s.endsWith(QLatin1Char('\''))) {
        QString v = s.mid(1, s.size() - 2);
        v.replace(QLatin1String("''"), QLatin1String("'"));
        v.replace(QLatin1String("\\\\"), QLatin1String("\\"));
        return v;
    }
    bool ok = false;
    // A numeric default is returned as its text, and converted later turns it into the column's
    // type; for example, "0.00" in a Double column becomes 0.0.
    s.toDouble(&ok);
    if (ok) return s;
    // current_timestamp() and other expressions: the server computes them.
    return {};
}
} // namespace

Dataset::Dataset(Connection& db, QObject* parent) : QObject(parent), m_db(db) {}

// Cuts each detail loose and drops its signal connections, so that no detail keeps a pointer to,
// or a connection from, this dataset once it is destroyed.
Dataset::~Dataset() {
    setMaster(nullptr);
    for (Dataset* d : std::as_const(m_details)) {
        d->m_master = nullptr;
        for (const auto& c : std::as_const(d->m_masterConnections))
            disconnect(c);
        d->m_masterConnections.clear();
    }
}

// Closes first so that rows of the old query never sit next to the new text; the binds are passed
// by position to every later load.
void Dataset::setSql(const QString& sql, const QVariantList& binds) {
    close();
    m_sql = sql;
    m_binds = binds;
}

// An explicitly set table wins. Otherwise the first name after a "from" word is used, with or
// without backticks; for example, "select a from `orders` o" gives orders. An empty result makes
// requireWritable refuse all writes.
QString Dataset::updateTable() const {
    if (!m_updateTable.isEmpty()) return m_updateTable;
    static const QRegularExpression from(QStringLiteral("\\bfrom\\s+`?([A-Za-z0-9_$]+)`?"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = from.match(m_sql);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Backtick-quotes a name and doubles any backticks inside it; for example, a`b becomes `a``b`.
QString Dataset::ident(const QString& name) {
    QString n = name;
    n.replace(QLatin1Char('`'), QLatin1String("``"));
    return QLatin1Char('`') + n + QLatin1Char('`');
}

QString Dataset::quotedTable() const {
    return ident(updateTable());
}

void Dataset::requireActive() const {
    if (!isActive()) throw DbError(QStringLiteral("%1: the dataset is not open").arg(objectName()));
}

// The checks run in a fixed order: the dataset must be open, then not read-only, then the query
// must name a table.
void Dataset::requireWritable(const char* what) const {
    requireActive();
    if (m_readOnly)
        throw DbError(
            QStringLiteral("%1: cannot %2, the dataset is read-only").arg(objectName(), QLatin1String(what)));
    if (updateTable().isEmpty())
        throw DbError(
            QStringLiteral("%1: cannot %2, the query names no table").arg(objectName(), QLatin1String(what)));
}

// A value whose type normalisedType keeps is returned untouched. A null small integer becomes a
// null Int, and any other value is converted; for example, Short 7 becomes Int 7.
QVariant Dataset::normalised(const QVariant& v) const {
    const QMetaType t = normalisedType(v.metaType());
    if (t == v.metaType()) return v;
    if (v.isNull()) return QVariant(t);
    QVariant c = v;
    c.convert(t);
    return c;
}

// Clearing m_probedTable makes the next load probe the table's columns again; the new list takes
// effect only on that next load.
void Dataset::setDeferredFields(const QStringList& fields) {
    m_deferredNames = fields;
    m_probedTable.clear();
}

// Fills deferred with the name and type of each table column listed in m_deferredNames, matched
// case-insensitively. The query text is rewritten only when it starts with "select * from". For
// example, with columns id, name and photo and photo deferred, "select * from t where x" becomes
// "select `id`, `name` from t where x". Any other query text is returned unchanged, but deferred
// is still filled. The probe result is cached per table name.
QString Dataset::narrowedSql(QList<std::pair<QString, QMetaType>>* deferred) {
    const QString table = updateTable();
    if (table.isEmpty()) return m_sql;
    if (m_probedTable != table) {
        // The table's columns and their types, without rows.
        const QString probe = QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(ident(table));
        const SqlResult r = m_db.exec(probe);
        if (!r.ok) return m_sql; // the query itself then reports what is wrong
        m_tableColumns = r.columns;
        m_probedTable = table;
    }
    QStringList kept;
    for (int i = 0; i < m_tableColumns.count(); ++i) {
        const QString name = m_tableColumns.fieldName(i);
        if (m_deferredNames.contains(name, Qt::CaseInsensitive))
            *deferred << std::make_pair(name, normalisedType(m_tableColumns.field(i).metaType()));
        else
            kept << ident(name);
    }
    static const QRegularExpression star(QStringLiteral("^(\\s*select\\s+)\\*(\\s+from\\s)"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString sql = m_sql;
    const QRegularExpressionMatch m = star.match(sql);
    // When nothing is deferred, the star is left in place so the query runs exactly as written.
    if (m.hasMatch() && !deferred->isEmpty())
        sql.replace(m.capturedStart(0), m.capturedLength(0),
                    m.captured(1) + kept.join(QStringLiteral(", ")) + m.captured(2));
    return sql;
}

// Reads every row into memory, normalising each value, but does not touch m_visible or m_current;
// callers must rebuild those. After the loaded columns come the deferred ones. Those have an index
// but no value in m_rows.
void Dataset::load() {
    QList<std::pair<QString, QMetaType>> deferred;
    const QString sql = m_deferredNames.isEmpty() ? m_sql : narrowedSql(&deferred);
    QList<QVariantList> rows;
    int n = -1;
    const SqlResult r = m_db.execEach(sql, m_binds, [&](const QSqlQuery& q) {
        // The column count is taken once, from the first row's record, and reused for every later
        // row.
        if (n < 0) n = q.record().count();
        QVariantList v;
        v.reserve(n);
        for (int i = 0; i < n; ++i)
            v << normalised(q.value(i));
        rows << std::move(v);
    });
    if (!r.ok) throw DbError::fromResult(r, sql);
    // A statement that yields no columns, such as an UPDATE, is rejected here, before any field
    // list is replaced.
    if (r.columns.isEmpty())
        throw DbError(QStringLiteral("%1: the statement returns no rows: %2").arg(objectName(), m_sql), 0,
                      m_sql);
    m_fieldNames.clear();
    m_fieldIndex.clear();
    m_types.clear();
    for (int i = 0; i < r.columns.count(); ++i) {
        const QString name = r.columns.fieldName(i);
        m_fieldNames << name;
        // The first of two equal names wins, as with a server's result.
        if (!m_fieldIndex.contains(name.toLower())) m_fieldIndex.insert(name.toLower(), i);
        m_types << normalisedType(r.columns.field(i).metaType());
    }
    // This is the boundary that rawValue and deferredValue rely on: columns below it are stored in
    // m_rows, and columns from it on are fetched by key.
    m_loadedColumns = int(m_fieldNames.size());
    for (const auto& [name, type] : std::as_const(deferred)) {
        // A query that names the column itself loads it with the rows.
        if (m_fieldIndex.contains(name.toLower())) continue;
        m_fieldIndex.insert(name.toLower(), int(m_fieldNames.size()));
        m_fieldNames << name;
        m_types << type;
    }
    m_rows = std::move(rows);
    // Row indexes may all have changed, so the deferred cache, the link index and the lookup
    // indexes are all invalidated.
    m_deferredKept = false;
    m_linkIndexDirty = true;
    m_lookupIndex.clear();
}

// m_defaultsLoaded is reset so the defaults are read again for the table this query names. If load
// throws, the state stays Inactive; loadAnnounced has already closed the reset pair.
void Dataset::open() {
    if (isActive()) return;
    if (m_sql.trimmed().isEmpty()) throw DbError(QStringLiteral("%1: no query to open").arg(objectName()));
    loadAnnounced();
    m_defaultsLoaded = false;
    m_state = State::Browse;
    rebuildVisible(QVariant(), 0, true);
    emit stateChanged(m_state);
    fire(Event::AfterOpen);
}

// Drops any pending edit without posting it. Field names are kept, but every row-based read now
// returns an invalid value because nothing is visible.
void Dataset::close() {
    if (!isActive()) return;
    emit aboutToReset();
    m_buffer.clear();
    m_original.clear();
    m_changed.clear();
    m_editRow = -1;
    m_rows.clear();
    m_visible.clear();
    m_current = -1;
    m_eof = m_bof = true;
    m_linkIndexDirty = true;
    m_lookupIndex.clear();
    m_state = State::Inactive;
    emit reset();
    emit stateChanged(m_state);
    emit currentChanged(-1);
}

// Posts a pending edit first, then reloads and returns to the row with the same key, or else to
// the same position. For example, if the current row is position 5 with key 42 and key 42 lands at
// position 3 after the reload, current becomes 3; if key 42 is gone, current stays at 5, clamped
// to the new size.
void Dataset::refresh() {
    requireActive();
    checkBrowseMode();
    const QVariant key = m_current >= 0 ? keyOfRow(dataRow(m_current)) : QVariant();
    const int row = m_current;
    loadAnnounced();
    rebuildVisible(key, row, true);
}

// Takes an index into m_rows, not a visible position. Because it reads through rawValue, a key
// edited in the buffer is what it returns.
QVariant Dataset::keyOfRow(int r) const {
    const int k = fieldIndex(m_keyField);
    if (k < 0 || r < 0 || r >= m_rows.size()) return {};
    return rawValue(r, k);
}

// Converts a visible position into an index into m_rows; any position outside the visible list
// gives -1.
int Dataset::dataRow(int visibleRow) const {
    if (visibleRow < 0 || visibleRow >= m_visible.size()) return -1;
    return m_visible[visibleRow];
}

// The row being edited reads from the buffer, which holds every column including the deferred
// ones. Past the end of a stored row, QList::value yields an invalid variant.
QVariant Dataset::rawValue(int r, int column) const {
    if (r == m_editRow && isEditing()) return m_buffer.value(column);
    if (column >= m_loadedColumns) return deferredValue(r, column);
    return m_rows[r].value(column);
}

// A single SELECT fetches all deferred columns of one key at once, and they are cached for that
// key only; moving to another row fetches again. For example, with columns 0 to 2 loaded and 3 and
// 4 deferred, asking for column 4 of key 7 runs SELECT `c3`, `c4` … WHERE key = 7 and returns the
// second value. A null key yields a typed null with no query.
QVariant Dataset::deferredValue(int r, int column) const {
    const QVariant key = keyOfRow(r);
    if (column < m_loadedColumns || column >= m_fieldNames.size() || key.isNull())
        return QVariant(m_types.value(column));
    if (!m_deferredKept || !sameValue(m_deferredKey, key)) {
        QStringList columns;
        for (int c = m_loadedColumns; c < m_fieldNames.size(); ++c)
            columns << ident(m_fieldNames[c]);
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                .arg(columns.join(QStringLiteral(", ")), quotedTable(), ident(m_keyField));
        const SqlResult res = m_db.exec(sql, {key});
        if (!res.ok) throw DbError::fromResult(res, sql);
        m_deferredValues.clear();
        for (int c = m_loadedColumns; c < m_fieldNames.size(); ++c) {
            // A row deleted meanwhile has nothing stored.
            const QVariant v = res.rows.isEmpty() ? QVariant() : res.rows.first().value(c - m_loadedColumns);
            m_deferredValues << (v.isNull() ? QVariant(m_types[c]) : normalised(v));
        }
        m_deferredKey = key;
        m_deferredKept = true;
    }
    return m_deferredValues.value(column - m_loadedColumns);
}

// The key is null when there is no master, the master is closed, it has no current row, or it
// lacks the field; a null key leaves the detail empty.
QVariant Dataset::masterKey() const {
    if (!m_master || !m_master->isActive() || m_master->m_current < 0 || !m_master->hasField(m_masterField))
        return {};
    return m_master->value(m_masterField);
}

// Groups indexes into m_rows by the text form of the detail field, in ascending order. It is
// rebuilt lazily, only after load, post, remove or setMaster marks it dirty. Values that differ
// but have the same text share a bucket, and rowVisible still checks each candidate with
// DatasetFilter::compare.
void Dataset::ensureLinkIndex() const {
    if (!m_linkIndexDirty) return;
    m_linkIndex.clear();
    const int col = fieldIndex(m_detailField);
    if (col >= 0)
        for (int r = 0; r < m_rows.size(); ++r)
            m_linkIndex[DatasetFilter::textOf(m_rows[r].value(col))].append(r);
    m_linkIndexDirty = false;
}

// The row being edited is always visible. A detail row also needs a non-null master key and a
// matching value. The filter applies only when filtering is on and the filter is non-empty, and an
// unknown field name in it reads as an invalid value.
bool Dataset::rowVisible(int r) const {
    if (isEditing() && r == m_editRow) return true;
    if (m_master) {
        const QVariant key = masterKey();
        const int col = fieldIndex(m_detailField);
        if (key.isNull() || col < 0 || DatasetFilter::compare(rawValue(r, col), key) != 0) return false;
    }
    if (m_filtered && !m_filter.isEmpty()) {
        return m_filter.matches([&](const QString& field) {
            const int c = fieldIndex(field);
            return c < 0 ? QVariant() : rawValue(r, c);
        });
    }
    return true;
}

// Makes sure every aboutToReset is followed by a reset even when load throws. On success, the
// caller's rebuildVisible emits the reset, which is why it passes announced = true.
void Dataset::loadAnnounced() {
    // Views hear of the reset before the rows change under them.
    emit aboutToReset();
    try {
        load();
    } catch (...) {
        emit reset();
        throw;
    }
}

// Rebuilds m_visible from scratch, sorts it, then picks the current row: the edit row if editing,
// otherwise the row holding keepKey, otherwise keepRow clamped. For example, with 4 rows visible
// and keepKey not found, keepRow 9 gives current 3. It always ends with reset and currentChanged.
void Dataset::rebuildVisible(const QVariant& keepKey, int keepRow, bool announced) {
    if (!announced) emit aboutToReset();
    m_visible.clear();
    QList<int> candidates;
    bool all = true;
    if (m_master) {
        all = false;
        const QVariant key = masterKey();
        if (!key.isNull() && fieldIndex(m_detailField) >= 0) {
            ensureLinkIndex();
            candidates = m_linkIndex.value(DatasetFilter::textOf(key));
        }
        // The shown key is kept as text plus a null flag, and masterMoved compares both to skip
        // rebuilds that would change nothing.
        m_shownMasterKey = DatasetFilter::textOf(key);
        m_shownMasterKeyNull = key.isNull();
    }
    auto consider = [&](int r) {
        if (r == m_editRow && isEditing()) return; // placed below
        if (rowVisible(r)) m_visible << r;
    };
    // Both paths produce data indexes in ascending order, since the link index is built by an
    // ascending loop; lower_bound below depends on that order.
    if (all) {
        for (int r = 0; r < m_rows.size(); ++r)
            consider(r);
    } else {
        for (int r : std::as_const(candidates))
            consider(r);
    }
    if (isEditing() && m_editRow >= 0) {
        // The row being edited stays in view until it is posted or cancelled.
        auto it = std::lower_bound(m_visible.begin(), m_visible.end(), m_editRow);
        m_visible.insert(it, m_editRow);
    }
    // Sorting happens after the edit row is inserted, so that row also takes its place in the sort
    // order.
    sortVisible();
    m_current = -1;
    if (isEditing() && m_editRow >= 0) {
        m_current = int(m_visible.indexOf(m_editRow));
    } else if (!m_visible.isEmpty()) {
        if (!keepKey.isNull()) {
            const int k = fieldIndex(m_keyField);
            for (int i = 0; i < m_visible.size() && k >= 0; ++i)
                if (sameValue(m_rows[m_visible[i]].value(k), keepKey)) {
                    m_current = i;
                    break;
                }
        }
        if (m_current < 0) m_current = qBound(0, keepRow, int(m_visible.size()) - 1);
    }
    // bof and eof are both true exactly when no row is visible.
    m_eof = m_bof = m_visible.isEmpty();
    emit reset();
    emit currentChanged(m_current);
}

// The comparator returns negative, zero or positive and defaults to DatasetFilter::compare.
// Clearing the order sorts the indexes numerically, which restores query order. The current data
// row is kept; for example, data row 10 at position 2 follows to wherever it lands. An unknown
// field leaves the order as it was.
void Dataset::setOrder(const QString& field, Qt::SortOrder order, ValueCompare compare) {
    // Already in the query's order: nothing moves, nothing is announced.
    if (field.isEmpty() && m_orderField.isEmpty()) return;
    m_orderField = field;
    m_orderDirection = order;
    m_orderCompare = compare ? std::move(compare) : ValueCompare(&DatasetFilter::compare);
    if (!isActive()) return;
    const int keep = dataRow(m_current);
    emit aboutToReset();
    if (m_orderField.isEmpty())
        std::sort(m_visible.begin(), m_visible.end()); // rows are held in the query's order
    else
        sortVisible();
    m_current = keep >= 0 ? int(m_visible.indexOf(keep)) : -1;
    emit reset();
    emit currentChanged(m_current);
}

// stable_sort keeps rows with equal values in their existing relative order, which after
// rebuildVisible is query order.
void Dataset::sortVisible() {
    const int col = fieldIndex(m_orderField);
    if (col < 0 || !m_orderCompare) return;
    const bool descending = m_orderDirection == Qt::DescendingOrder;
    std::stable_sort(m_visible.begin(), m_visible.end(), [&](int a, int b) {
        const int c = m_orderCompare(rawValue(a, col), rawValue(b, col));
        return descending ? c > 0 : c < 0;
    });
}

// Runs when the master's current row changes, when it resets, or when its current row changes
// content. Nothing is rebuilt if the shown key is unchanged, for example when an edit on the
// master does not touch the linked field. A pending detail edit is cancelled, not posted, and the
// cursor returns to position 0.
void Dataset::masterMoved() {
    if (!isActive() || !m_master) return;
    const QVariant key = masterKey();
    if (DatasetFilter::textOf(key) == m_shownMasterKey && key.isNull() == m_shownMasterKeyNull) return;
    if (isEditing()) {
        // The master normally posts its details before it moves; anything still pending belongs to the
        // row that is no longer shown.
        qCWarning(lcDataset).noquote() << objectName() << "master moved with a pending edit; cancelled";
        cancel();
    }
    rebuildVisible(QVariant(), 0);
}

// Emits stateChanged only on a real change.
void Dataset::setState(State s) {
    if (m_state == s) return;
    m_state = s;
    emit stateChanged(s);
}

// Clears bof and eof even when the row does not change; first and last set them again afterwards.
void Dataset::moveTo(int row) {
    m_eof = m_bof = false;
    if (row == m_current) return;
    m_current = row;
    emit currentChanged(row);
}

// Before leaving the current row, posts this dataset's pending edit and each detail's. If a post
// throws, the cursor stays where it is. With no visible rows the call does nothing.
void Dataset::setCurrentRow(int row) {
    requireActive();
    if (m_visible.isEmpty()) return;
    row = qBound(0, row, int(m_visible.size()) - 1);
    if (row != m_current) {
        checkBrowseMode();
        for (Dataset* d : std::as_const(m_details))
            d->checkBrowseMode();
        // Posting may have hidden or moved rows.
        row = qBound(0, row, int(m_visible.size()) - 1);
    }
    moveTo(row);
}

void Dataset::first() {
    requireActive();
    setCurrentRow(0);
    // bof is raised even when nothing is visible, because setCurrentRow returned early without
    // moving.
    m_bof = true;
    m_eof = m_visible.isEmpty();
}

void Dataset::last() {
    requireActive();
    setCurrentRow(int(m_visible.size()) - 1);
    // Mirrors first: eof is always raised, and bof is raised only when nothing is visible.
    m_eof = true;
    m_bof = m_visible.isEmpty();
}

void Dataset::next() {
    requireActive();
    // At the last row, next posts any pending edit and raises eof without moving; otherwise moveTo
    // clears both flags.
    if (m_visible.isEmpty() || m_current >= m_visible.size() - 1) {
        checkBrowseMode();
        m_eof = true;
        return;
    }
    setCurrentRow(m_current + 1);
}

void Dataset::prior() {
    requireActive();
    // At the first row, prior posts any pending edit and raises bof without moving.
    if (m_visible.isEmpty() || m_current <= 0) {
        checkBrowseMode();
        m_bof = true;
        return;
    }
    setCurrentRow(m_current - 1);
}

// Returns the visible position of the first match in the current display order, matching with
// DatasetFilter::compare == 0, or -1 for an unknown field or no match.
int Dataset::findRow(const QString& field, const QVariant& value) const {
    const int col = fieldIndex(field);
    if (col < 0) return -1;
    for (int i = 0; i < m_visible.size(); ++i)
        if (DatasetFilter::compare(rawValue(m_visible[i], col), value) == 0) return i;
    return -1;
}

// Moves the cursor, and so posts pending edits, only when a match exists.
bool Dataset::locate(const QString& field, const QVariant& value) {
    requireActive();
    const int row = findRow(field, value);
    if (row < 0) return false;
    setCurrentRow(row);
    return true;
}

// Searches every loaded row, ignoring the master link, the filter and the edit buffer. For each
// key column it builds a hash from folded key text to the first data row holding it, so among rows
// whose keys fold alike the earliest wins. The hash is cached until load, post or a removal clears
// it. A deferred result column reads as invalid, because only stored columns are read.
QVariant Dataset::lookup(const QString& keyField, const QVariant& key, const QString& resultField) const {
    const int kc = fieldIndex(keyField);
    const int rc = fieldIndex(resultField);
    if (kc < 0 || rc < 0 || key.isNull()) return {};
    auto it = m_lookupIndex.find(kc);
    if (it == m_lookupIndex.end()) {
        QHash<QString, int> index;
        for (int r = 0; r < m_rows.size(); ++r) {
            const QString k = DatasetFilter::folded(DatasetFilter::textOf(m_rows[r].value(kc)));
            if (!index.contains(k)) index.insert(k, r);
        }
        it = m_lookupIndex.insert(kc, index);
    }
    const int r = it->value(DatasetFilter::folded(DatasetFilter::textOf(key)), -1);
    return r < 0 ? QVariant() : m_rows[r].value(rc);
}

QStringList Dataset::fieldNames() const {
    return m_fieldNames;
}

// Names are matched case-insensitively through lowercased keys; an unknown name gives -1.
int Dataset::fieldIndex(const QString& field) const {
    return m_fieldIndex.value(field.toLower(), -1);
}

QMetaType Dataset::fieldType(int column) const {
    return m_types.value(column);
}

// An unknown field throws only while open; a closed dataset returns an invalid value.
QVariant Dataset::value(const QString& field) const {
    const int col = fieldIndex(field);
    if (col < 0) {
        if (!isActive()) return {};
        throw DbError(QStringLiteral("%1: field %2 not found").arg(objectName(), field));
    }
    return value(m_current, col);
}

QVariant Dataset::value(int row, const QString& field) const {
    const int col = fieldIndex(field);
    if (col < 0) {
        if (!isActive()) return {};
        throw DbError(QStringLiteral("%1: field %2 not found").arg(objectName(), field));
    }
    return value(row, col);
}

// Here row is a visible position; a position or column out of range gives an invalid value.
QVariant Dataset::value(int row, int column) const {
    const int r = dataRow(row);
    if (r < 0 || column < 0 || column >= m_fieldNames.size()) return {};
    return rawValue(r, column);
}

// Turns a value into the column's type. A value of the same type, or any value when the column
// type is unknown, passes unchanged. A null, or a blank string for a non-text column, becomes a
// typed null. Otherwise QVariant::convert decides, and a failed or null result throws; for
// example, "12" for an Int column gives 12, and "x" throws.
QVariant Dataset::converted(int column, const QVariant& v) const {
    const QMetaType target = m_types.value(column);
    if (!target.isValid() || v.metaType() == target) return v;
    if (v.isNull()) return QVariant(target);
    if (!isTextType(target) && v.metaType().id() == QMetaType::QString && v.toString().trimmed().isEmpty())
        return QVariant(target);
    QVariant c = v;
    if (target.id() == QMetaType::QDate && v.metaType().id() == QMetaType::QString) {
        // Dates as the system writes them: 2009-3-5.
        const QDate d = QDate::fromString(v.toString().trimmed(), QStringLiteral("yyyy-M-d"));
        if (d.isValid()) return d;
    }
    if (c.convert(target) && !c.isNull()) return c;
    throw DbError(QStringLiteral("\"%1\" is not a valid value for the field %2")
                      .arg(v.toString(), m_fieldNames.value(column)));
}

// The value is converted before the edit starts, so a bad value throws without entering Edit. On
// an empty dataset, edit() appends a new row. Setting a value equal in both value and type is a
// no-op that marks nothing and emits nothing.
void Dataset::setValue(const QString& field, const QVariant& value) {
    requireActive();
    const int col = fieldIndex(field);
    if (col < 0) throw DbError(QStringLiteral("%1: field %2 not found").arg(objectName(), field));
    const QVariant v = converted(col, value);
    if (!isEditing()) edit();
    if (sameValue(m_buffer[col], v) && v.metaType() == m_buffer[col].metaType()) return;
    m_buffer[col] = v;
    m_changed[col] = true;
    emit rowChanged(m_current);
}

// In Edit, setting a column back to its original value does not count as a modification; a pending
// insert always counts.
bool Dataset::isModified() const {
    if (m_state == State::Insert) return true;
    if (m_state != State::Edit) return false;
    for (int c = 0; c < m_buffer.size(); ++c)
        if (m_changed[c] && !sameValue(m_buffer[c], m_original.value(c))) return true;
    return false;
}

// Reads the column defaults of the update table once per open, keyed by lowercased column name and
// parsed by parseDefault. A read failure is only logged, and the flag is still set, so the read is
// not retried until the dataset is opened again.
void Dataset::loadDefaults() {
    if (m_defaultsLoaded) return;
    m_defaults.clear();
    const SqlResult r =
        m_db.exec(QStringLiteral("SELECT COLUMN_NAME, COLUMN_DEFAULT FROM information_schema.COLUMNS "
                                 "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ?"),
                  {updateTable()});
    if (!r.ok) {
        // Without defaults a new row starts empty and the server still applies them on insert.
        qCWarning(lcDataset).noquote()
            << objectName() << "column defaults of" << updateTable() << "not read:" << r.error;
    }
    for (const QSqlRecord& rec : r.rows)
        m_defaults.insert(rec.value(0).toString().toLower(), parseDefault(rec.value(1)));
    m_defaultsLoaded = true;
}

// Returns the default converted to the column's type. A default that will not convert gives a
// typed null, and an unknown field gives an invalid value.
QVariant Dataset::defaultValue(const QString& field) {
    const int col = fieldIndex(field);
    if (col < 0) return {};
    loadDefaults();
    const QVariant raw = m_defaults.value(field.toLower());
    try {
        return converted(col, raw);
    } catch (const DbError&) {
        return QVariant(m_types.value(col));
    }
}

// On an empty dataset this starts an insert instead. The buffer holds the stored row plus the
// deferred values fetched now; if that fetch throws, no edit has begun. m_original keeps a copy so
// that post and isModified can compare against it.
void Dataset::edit() {
    requireWritable("edit");
    if (isEditing()) return;
    if (m_visible.isEmpty()) {
        append();
        return;
    }
    const int r = dataRow(m_current);
    QVariantList buffer = m_rows[r];
    // The deferred values as stored now: what a post compares with.
    for (int c = m_loadedColumns; c < m_fieldNames.size(); ++c)
        buffer << deferredValue(r, c);
    m_editRow = r;
    m_buffer = buffer;
    m_original = std::move(buffer);
    m_changed = QList<bool>(m_buffer.size(), false);
    setState(State::Edit);
}

// Posts this dataset's pending edits and its details' pending edits first. Defaults fill the
// buffer but are not marked changed, so the INSERT leaves them to the server. Only the master key
// is marked changed, so it is always written. The new row goes at the end of the visible list
// whatever the order or filter, and a throwing NewRecord handler cancels it again.
void Dataset::append() {
    requireWritable("append");
    checkBrowseMode();
    for (Dataset* d : std::as_const(m_details))
        d->checkBrowseMode();
    QVariantList buffer;
    for (int c = 0; c < m_fieldNames.size(); ++c)
        buffer << defaultValue(m_fieldNames[c]);
    QList<bool> changed(buffer.size(), false);
    if (m_master) {
        const int col = fieldIndex(m_detailField);
        const QVariant key = masterKey();
        if (col >= 0 && !key.isNull()) {
            buffer[col] = converted(col, key);
            changed[col] = true;
        }
    }
    const int row = int(m_visible.size());
    emit rowAboutToBeInserted(row);
    m_rows.append(buffer.mid(0, m_loadedColumns));
    m_editRow = int(m_rows.size()) - 1;
    m_buffer = buffer;
    m_original = std::move(buffer);
    m_changed = changed;
    m_visible.append(m_editRow);
    m_state = State::Insert;
    emit rowInserted(row);
    m_current = row;
    m_eof = m_bof = false;
    emit stateChanged(m_state);
    emit currentChanged(row);
    try {
        fire(Event::NewRecord);
    } catch (...) {
        cancel();
        throw;
    }
}

// A throwing BeforePost handler stops the post and leaves the edit pending, and a failed statement
// also leaves it pending. If the outcome is unknown, the rows are re-read first. AfterPost runs
// only after success.
void Dataset::post() {
    requireActive();
    if (!isEditing()) return;
    fire(Event::BeforePost);
    try {
        if (m_state == State::Edit)
            postEdit();
        else
            postInsert();
    } catch (const DbError& e) {
        if (e.outcomeUnknown()) rereadAfterUnknownOutcome();
        throw;
    }
    fire(Event::AfterPost);
}

// Any error from the re-read is only logged, so that the caller's original error is the one that
// propagates.
void Dataset::rereadAfterUnknownOutcome() {
    // The change may or may not be stored: show what the server holds instead of guessing.
    try {
        if (isEditing()) cancel();
        refresh();
    } catch (const DbError& e) {
        qCWarning(lcDataset).noquote() << objectName() << "not re-read after a lost commit:" << e.message();
    }
}

// Updates only the changed columns that differ from their original values, and deferred columns
// are included. The row is found by the key stored in m_rows, not in the buffer, so an edited key
// updates the row under its old key. For example, editing name on id 42 gives UPDATE t SET `name`
// = ? WHERE `id` = ? with binds (name, 42). With nothing changed, no statement runs but the edit
// still finishes.
void Dataset::postEdit() {
    const int r = m_editRow;
    QStringList sets;
    QVariantList binds;
    for (int c = 0; c < m_buffer.size(); ++c) {
        if (!m_changed[c] || sameValue(m_buffer[c], m_original.value(c))) continue;
        sets << ident(m_fieldNames[c]) + QStringLiteral(" = ?");
        binds << m_buffer[c];
    }
    if (!sets.isEmpty()) {
        const QVariant key = m_rows[r].value(fieldIndex(m_keyField));
        if (fieldIndex(m_keyField) < 0 || key.isNull())
            throw DbError(
                QStringLiteral("%1: the row has no %2 to write it back by").arg(objectName(), m_keyField));
        const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                .arg(quotedTable(), sets.join(QStringLiteral(", ")), ident(m_keyField));
        binds << key;
        const SqlResult res = m_db.exec(sql, binds);
        if (!res.ok) throw DbError::fromResult(res, sql);
    }
    // Only loaded columns go back into m_rows; deferred ones are fetched again because finishPost
    // clears their cache.
    m_rows[r] = m_buffer.mid(0, m_loadedColumns);
    finishPost(r);
}

// The key column always comes first, bound to the explicitly set key or to null, followed by every
// other changed column. The id is the explicit key unless that is null or 0, in which case
// lastInsertId is used. The row is then re-read by that id to pick up what the server stored. For
// example, with name "x" and no key, binds are (null, "x"), and a new id of 17 re-reads row 17. If
// that read fails or finds nothing, only the key is filled in.
void Dataset::postInsert() {
    const int r = m_editRow;
    const int keyCol = fieldIndex(m_keyField);
    QStringList cols;
    QStringList marks;
    QVariantList binds;
    QVariant explicitKey;
    if (keyCol >= 0 && m_changed[keyCol] && !m_buffer[keyCol].isNull()) explicitKey = m_buffer[keyCol];
    cols << ident(m_keyField);
    marks << QStringLiteral("?");
    // NULL lets the server number the row, as every insert of the system does.
    binds << explicitKey;
    for (int c = 0; c < m_buffer.size(); ++c) {
        if (c == keyCol || !m_changed[c]) continue;
        cols << ident(m_fieldNames[c]);
        marks << QStringLiteral("?");
        binds << m_buffer[c];
    }
    const QString sql =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(quotedTable(), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    const SqlResult res = m_db.exec(sql, binds);
    if (!res.ok) throw DbError::fromResult(res, sql);
    QVariant id = explicitKey;
    if (id.isNull() || id.toLongLong() == 0) id = res.lastInsertId;
    if (keyCol >= 0 && id.isValid() && !id.isNull()) {
        // Read back what the server stored: defaults, conversions, the new id.
        const QString again =
            QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(quotedTable(), ident(m_keyField));
        const SqlResult back = m_db.exec(again, {id});
        if (back.ok && !back.rows.isEmpty()) {
            const QSqlRecord& rec = back.rows.first();
            for (int c = 0; c < m_fieldNames.size(); ++c) {
                const int i = rec.indexOf(m_fieldNames[c]);
                // Columns are matched by name, and any column missing from the re-read keeps its
                // buffered value.
                if (i >= 0) m_buffer[c] = converted(c, normalised(rec.value(i)));
            }
        } else {
            m_buffer[keyCol] = converted(keyCol, id);
        }
    }
    m_rows[r] = m_buffer.mid(0, m_loadedColumns);
    finishPost(r);
}

// If the posted row no longer passes the master link or the filter, the list is rebuilt. The
// hidden row's key is not found, so the cursor stays at the same position, clamped. A row that
// stays visible keeps its place even if its sort value changed.
void Dataset::finishPost(int r) {
    // Deferred values are read again from what the server now holds.
    m_deferredKept = false;
    m_buffer.clear();
    m_original.clear();
    m_changed.clear();
    m_editRow = -1;
    m_linkIndexDirty = true;
    m_lookupIndex.clear();
    setState(State::Browse);
    if (!rowVisible(r)) {
        rebuildVisible(keyOfRow(r), m_current);
        return;
    }
    emit rowChanged(m_current);
}

// A cancelled insert removes its row from m_rows and the visible list, emitting the row-removal
// signals. The state is set to Browse before that, so rawValue no longer reads the buffer. A
// cancelled edit shows the stored row again. AfterCancel fires in both cases.
void Dataset::cancel() {
    if (!isEditing()) return;
    if (m_state == State::Insert) {
        const int r = m_editRow;
        m_buffer.clear();
        m_original.clear();
        m_changed.clear();
        m_editRow = -1;
        m_state = State::Browse;
        // Drops the pending row with every index that may point at it.
        removeFromRows(r);
        emit stateChanged(m_state);
    } else {
        m_buffer.clear();
        m_original.clear();
        m_changed.clear();
        m_editRow = -1;
        setState(State::Browse);
        emit rowChanged(m_current);
    }
    fire(Event::AfterCancel);
}

// r is an index into m_rows. Every visible index above it moves down one to follow the compacted
// list; for example, removing 5 from [2,5,7] leaves [2,6]. The caches keyed by row index are
// invalidated.
void Dataset::removeFromRows(int r) {
    const int row = int(m_visible.indexOf(r));
    if (row >= 0) emit rowAboutToBeRemoved(row);
    m_rows.removeAt(r);
    if (row >= 0) m_visible.removeAt(row);
    for (int& v : m_visible)
        if (v > r) --v;
    m_linkIndexDirty = true;
    m_lookupIndex.clear();
    if (row >= 0) emit rowRemoved(row);
    m_current = m_visible.isEmpty() ? -1 : qBound(0, m_current, int(m_visible.size()) - 1);
    m_eof = m_bof = m_visible.isEmpty();
    // The row under the cursor changed even when the position did not.
    emit currentChanged(m_current);
}

// In Insert, deleting just cancels the unsaved row. In Edit, the pending edit is discarded, not
// posted, before the delete. BeforeDelete handlers run inside the optional transaction, so their
// statements share it with the DELETE.
void Dataset::remove() {
    requireWritable("delete");
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit) cancel();
    if (m_visible.isEmpty()) return;
    const int r = dataRow(m_current);
    const QVariant key = keyOfRow(r);
    if (key.isNull())
        throw DbError(QStringLiteral("%1: the row has no %2 to delete it by").arg(objectName(), m_keyField));
    // The cascade (when asked) and the delete go together or not at all; the history records each row the
    // statements change (AuditTrail).
    std::optional<Transaction> together;
    if (m_deleteInTransaction) together.emplace(m_db);
    try {
        fire(Event::BeforeDelete);
        const QString sql =
            QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quotedTable(), ident(m_keyField));
        const SqlResult res = m_db.exec(sql, {key});
        if (!res.ok) throw DbError::fromResult(res, sql);
        if (together) together->commit();
    } catch (const DbError& e) {
        if (e.outcomeUnknown()) rereadAfterUnknownOutcome();
        throw;
    }
    // A handler may have re-read the rows; find the deleted one by its key.
    int at = r;
    const int k = fieldIndex(m_keyField);
    // The row at the old index is checked first; if the key is found nowhere, because a re-read
    // already dropped the row, nothing is removed locally.
    if (at >= m_rows.size() || !sameValue(m_rows[at].value(k), key)) {
        at = -1;
        for (int i = 0; i < m_rows.size(); ++i)
            if (sameValue(m_rows[i].value(k), key)) {
                at = i;
                break;
            }
    }
    if (at >= 0) removeFromRows(at);
    fire(Event::AfterDelete);
}

// A failing post throws through, so every caller stops before it moves, filters or appends.
void Dataset::checkBrowseMode() {
    if (isEditing()) post();
}

// Posts any pending edit, switches filtering on and rebuilds, keeping the current row by key or
// else by position.
void Dataset::setFilter(const DatasetFilter& filter) {
    checkBrowseMode();
    m_filter = filter;
    m_filtered = true;
    if (isActive()) rebuildVisible(m_current >= 0 ? keyOfRow(dataRow(m_current)) : QVariant(), m_current);
}

// Does nothing when the flag does not change, so no post or rebuild happens.
void Dataset::setFiltered(bool on) {
    if (on == m_filtered) return;
    checkBrowseMode();
    m_filtered = on;
    if (isActive()) rebuildVisible(m_current >= 0 ? keyOfRow(dataRow(m_current)) : QVariant(), m_current);
}

// Unlinks from the old master, removing this dataset from its detail list and dropping its
// connections, then links to the new one; a null master just detaches. The listed master signals
// drive masterMoved, and an open dataset rebuilds at once at position 0.
void Dataset::setMaster(Dataset* master, const QString& masterField, const QString& detailField) {
    if (m_master) {
        m_master->m_details.removeOne(this);
        for (const auto& c : std::as_const(m_masterConnections))
            disconnect(c);
        m_masterConnections.clear();
    }
    m_master = master;
    m_masterField = masterField;
    m_detailField = detailField;
    m_linkIndexDirty = true;
    if (master) {
        master->m_details.append(this);
        m_masterConnections << connect(master, &Dataset::currentChanged, this, &Dataset::masterMoved)
                            << connect(master, &Dataset::reset, this, &Dataset::masterMoved)
                            << connect(master, &Dataset::rowChanged, this, [this](int row) {
                                   // Changes to master rows other than the current one cannot
                                   // affect the key, so they are ignored.
                                   if (m_master && row == m_master->currentRow()) masterMoved();
                               });
    }
    if (isActive()) rebuildVisible(QVariant(), 0);
}

// Returns an increasing id that removeHandler accepts; any number of handlers may share one event.
int Dataset::addHandler(Event event, Handler handler) {
    const int id = m_nextHandlerId++;
    m_handlers.emplace(event, std::make_pair(id, std::move(handler)));
    return id;
}

// Removes only the handler with that id; an unknown id is ignored.
void Dataset::removeHandler(int id) {
    for (auto it = m_handlers.begin(); it != m_handlers.end(); ++it)
        if (it->second.first == id) {
            m_handlers.erase(it);
            return;
        }
}

// The handlers are copied before any runs, so a handler may add or remove handlers safely; one
// added during the call does not run this time. A handler that throws stops the rest and
// propagates to the caller, which is how BeforePost and BeforeDelete abort.
void Dataset::fire(Event e) {
    QList<Handler> list;
    const auto range = m_handlers.equal_range(e);
    for (auto it = range.first; it != range.second; ++it)
        list << it->second.second;
    for (const Handler& h : list)
        h(*this);
}
