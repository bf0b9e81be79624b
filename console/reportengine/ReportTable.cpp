/*
 * Holds report rows by column, built either from raw result rows (beginRaw, optional joinFields,
 * then appendRaw for each row) or all at once from QVariant rows (setValues, which ends with
 * finish). Each column keeps one integer cell and one null flag per row. The cell is the integer
 * itself, a Julian day, or an index into the column's deduplicated texts or its values. The dedup
 * hashes are needed only while building, and value(), compare and key() read the cells back.
 */
#include "console/reportengine/ReportTable.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

// "yyyy-MM-dd" as the server sends a date; an invalid date ("0000-00-00") is none.
bool parseDate(const char* s, unsigned long n, qint64* julianDay) {
    // Only the exact ten-character shape is accepted, and each part must be read to its end, so a
    // stray character such as a space fails. QDate then rejects a zero month or day, which makes
    // the zero date false.
    if (n != 10 || s[4] != '-' || s[7] != '-') return false;
    int y = 0, m = 0, d = 0;
    if (std::from_chars(s, s + 4, y).ptr != s + 4 || std::from_chars(s + 5, s + 7, m).ptr != s + 7 ||
        std::from_chars(s + 8, s + 10, d).ptr != s + 10)
        return false;
    const QDate date(y, m, d);
    if (!date.isValid()) return false;
    *julianDay = date.toJulianDay();
    return true;
}

// Time and Text both fall through to QString.
QMetaType typeOf(RawColumn::Kind kind) {
    using K = RawColumn::Kind;
    switch (kind) {
    case K::Integer:
        return QMetaType::fromType<int>();
    case K::Unsigned:
        return QMetaType::fromType<uint>();
    case K::BigInteger:
        return QMetaType::fromType<qlonglong>();
    case K::BigUnsigned:
        return QMetaType::fromType<qulonglong>();
    case K::Real:
        return QMetaType::fromType<double>();
    case K::Date:
        return QMetaType::fromType<QDate>();
    case K::DateTime:
        return QMetaType::fromType<QDateTime>();
    case K::Bytes:
        return QMetaType::fromType<QByteArray>();
    case K::Time: // a time may lie outside a day ("-838:59:59"), so it stays a text, as the SQL module gives
                  // it
    case K::Text:
        break;
    }
    return QMetaType::fromType<QString>();
}

} // namespace

// Stays 32-bit while every cell fits; the first cell outside the int32 range copies the earlier
// cells into wide for good. Cells 5 and -3 followed by 3000000000 leave wide holding all three and
// narrow empty.
void ReportTable::Column::append(std::int64_t cell) {
    if (!isWide) {
        if (cell >= std::numeric_limits<std::int32_t>::min() &&
            cell <= std::numeric_limits<std::int32_t>::max()) {
            narrow.push_back(std::int32_t(cell));
            return;
        }
        wide.assign(narrow.begin(), narrow.end());
        narrow = {};
        isWide = true;
    }
    wide.push_back(cell);
}

// Every store still gets a cell so the per-row vectors stay as long as nulls; a Value column also
// stores a null variant of its type for value() to return.
void ReportTable::appendNull(Column& c) {
    c.nulls.push_back(true);
    if (c.store == Store::Value) {
        c.append(c.values.size());
        c.values.append(QVariant(c.type));
    } else {
        c.append(0);
    }
}

int ReportTable::textOf(Column& c, const char* bytes, unsigned long length) {
    // The probe wraps the caller's buffer for the lookup only. A miss stores a deep copy as the
    // key, since the buffer belongs to the current raw row, so equal bytes map to one decoded
    // text.
    const QByteArray probe = QByteArray::fromRawData(bytes, qsizetype(length));
    auto it = c.textIndex.constFind(probe);
    if (it != c.textIndex.constEnd()) return *it;
    const int index = int(c.texts.size());
    c.texts.append(QString::fromUtf8(bytes, qsizetype(length)));
    c.textIndex.insert(QByteArray(bytes, qsizetype(length)), index);
    return index;
}

// Columns follow keep's order and remember their raw position; Real, DateTime and Bytes fall to
// Store::Value and keep QVariants.
void ReportTable::beginRaw(const QList<RawColumn>& columns, const QList<int>& keep) {
    m_fields.clear();
    m_columns.clear();
    m_rows = 0;
    using K = RawColumn::Kind;
    for (int i : keep) {
        const RawColumn& rc = columns.at(i);
        Column c;
        c.source = i;
        c.raw = rc.kind;
        c.type = typeOf(rc.kind);
        switch (rc.kind) {
        case K::Integer:
        case K::Unsigned:
        case K::BigInteger:
        case K::BigUnsigned:
            c.store = Store::Number;
            break;
        case K::Date:
            c.store = Store::Date;
            break;
        case K::Time:
        case K::Text:
            c.store = Store::Text;
            break;
        default:
            c.store = Store::Value;
        }
        m_fields << rc.name;
        m_columns << c;
    }
}

// Copying texts and values keeps the copied cells valid; other must outlive the appendRaw calls,
// which read it through m_joined.
void ReportTable::joinFields(const ReportTable& other, const QList<int>& fields) {
    m_joined = &other;
    for (int f : fields) {
        Column c;
        const Column& o = other.m_columns.at(f);
        c.store = o.store;
        c.type = o.type;
        c.raw = o.raw;
        c.joined = f;
        // Cells are copied as they are, so they index the joined table's texts and values.
        c.texts = o.texts;
        c.values = o.values;
        m_fields << other.m_fields.at(f);
        m_columns << c;
    }
}

// Joined columns copy the cell and null flag of joinedRow, which must then be a valid row of the
// joined table; own columns treat a null pointer as SQL NULL.
void ReportTable::appendRaw(const RawRow& row, int joinedRow) {
    using K = RawColumn::Kind;
    for (Column& c : m_columns) {
        if (c.joined >= 0) {
            const Column& o = m_joined->m_columns.at(c.joined);
            c.append(o.cell(joinedRow));
            c.nulls.push_back(o.nulls[size_t(joinedRow)]);
            continue;
        }
        const char* s = row.values[c.source];
        if (!s) {
            appendNull(c);
            continue;
        }
        const unsigned long n = row.lengths[c.source];
        bool ok = true;
        switch (c.store) {
        case Store::Number: {
            std::int64_t v = 0;
            // Parsed unsigned and bit-copied into the signed cell; value() copies it back, so
            // 18446744073709551615 is held as -1.
            if (c.raw == K::BigUnsigned) {
                std::uint64_t u = 0;
                ok = std::from_chars(s, s + n, u).ec == std::errc();
                std::memcpy(&v, &u, sizeof v);
            } else {
                ok = std::from_chars(s, s + n, v).ec == std::errc();
            }
            if (ok) c.append(v);
            break;
        }
        case Store::Date: {
            qint64 day = 0;
            ok = parseDate(s, n, &day);
            if (ok) c.append(day);
            break;
        }
        case Store::Text:
            c.append(textOf(c, s, n));
            break;
        case Store::Value: {
            const QByteArray bytes(s, qsizetype(n));
            QVariant v;
            if (c.raw == K::Real)
                v = bytes.toDouble();
            else if (c.raw == K::DateTime)
                v = QDateTime::fromString(QString::fromLatin1(bytes), Qt::ISODate);
            else
                v = bytes;
            c.append(c.values.size());
            c.values.append(v);
            break;
        }
        }
        // A failed parse has appended no cell, so appendNull adds the one cell this row needs;
        // Value cells always succeed.
        if (ok)
            c.nulls.push_back(false);
        else
            appendNull(c); // not a value of its type (a zero date): none, as the SQL module reads it
    }
    ++m_rows;
}

// Scans each column twice: first for one shared metatype among the non-null values, then to fill
// the cells. Mixed types, an invalid QDate or an all-null column give Store::Value; an all-null
// column also leaves the column type invalid.
void ReportTable::setValues(const QStringList& fields, const QList<QVariantList>& rows) {
    m_fields = fields;
    m_columns.clear();
    m_rows = int(rows.size());
    for (int f = 0; f < fields.size(); ++f) {
        Column c;
        c.source = f;
        // One kind of value throughout (nulls aside) is held compactly.
        int type = QMetaType::UnknownType;
        bool mixed = false;
        for (const QVariantList& row : rows) {
            const QVariant v = row.value(f);
            if (v.isNull()) continue;
            const int t = v.metaType().id();
            if (type == QMetaType::UnknownType)
                type = t;
            else if (t != type)
                mixed = true;
            if (t == QMetaType::QDate && !v.toDate().isValid()) mixed = true;
        }
        switch (mixed ? QMetaType::UnknownType : type) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            c.store = Store::Number;
            break;
        case QMetaType::QDate:
            c.store = Store::Date;
            break;
        case QMetaType::QString:
            c.store = Store::Text;
            break;
        default:
            c.store = Store::Value;
        }
        c.type = type == QMetaType::UnknownType ? QMetaType() : QMetaType(type);
        for (const QVariantList& row : rows) {
            const QVariant v = row.value(f);
            // A Value column keeps a null as an ordinary variant entry with its flag set.
            if (c.store != Store::Value && v.isNull()) {
                appendNull(c);
                continue;
            }
            c.nulls.push_back(v.isNull());
            switch (c.store) {
            case Store::Number: {
                // A qulonglong is bit-copied as in appendRaw.
                std::int64_t cell = v.toLongLong();
                if (type == QMetaType::ULongLong) {
                    const std::uint64_t u = v.toULongLong();
                    std::memcpy(&cell, &u, sizeof cell);
                }
                c.append(cell);
                break;
            }
            case Store::Date:
                c.append(v.toDate().toJulianDay());
                break;
            case Store::Text: {
                const QString s = v.toString();
                auto it = c.stringIndex.constFind(s);
                if (it == c.stringIndex.constEnd()) {
                    it = c.stringIndex.insert(s, int(c.texts.size()));
                    c.texts.append(s);
                }
                c.append(*it);
                break;
            }
            case Store::Value:
                c.append(c.values.size());
                c.values.append(v);
                break;
            }
        }
        m_columns << c;
    }
    finish();
}

// Case-insensitive; the first match wins, and -1 means none.
int ReportTable::fieldOf(const QString& name) const {
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Nulls sort first: a null a against a non-null b gives 0 - 1 = -1, and two nulls are equal. Value
// cells use QVariant::compare, where an unordered pair counts as equal.
int ReportTable::compare(const Column& c, int a, int b) const {
    const bool nullA = c.nulls[size_t(a)], nullB = c.nulls[size_t(b)];
    if (nullA || nullB) return int(nullB) - int(nullA);
    const std::int64_t x = c.cell(a), y = c.cell(b);
    switch (c.store) {
    case Store::Number:
    case Store::Date:
        return x < y ? -1 : x > y ? 1 : 0;
    case Store::Text:
        return c.texts.at(x).compare(c.texts.at(y));
    case Store::Value:
        break;
    }
    const QPartialOrdering o = QVariant::compare(c.values.at(x), c.values.at(y));
    return o == QPartialOrdering::Less ? -1 : o == QPartialOrdering::Greater ? 1 : 0;
}

void ReportTable::orderRuns(const QList<int>& runFields, int orderField) {
    if (orderField < 0 || m_rows < 2) return;
    // Equal cells mean equal values in compact stores. In a Value column built from its own rows,
    // each row has its own index, so such a field ends a run at every row.
    auto sameRun = [&](int a, int b) {
        for (int f : runFields) {
            const Column& c = m_columns.at(f);
            if (c.nulls[size_t(a)] != c.nulls[size_t(b)] || c.cell(a) != c.cell(b)) return false;
        }
        return true;
    };
    const Column& by = m_columns.at(orderField);
    // order[i] is the source row for position i. Run fields 1, 1, 2 with order values b, a, c give
    // runs {0,1} and {2} and the order 1, 0, 2.
    std::vector<int> order(static_cast<size_t>(m_rows));
    bool moved = false;
    for (int first = 0; first < m_rows;) {
        int end = first + 1;
        while (end < m_rows && sameRun(first, end))
            ++end;
        for (int i = first; i < end; ++i)
            order[size_t(i)] = i;
        if (end - first > 1) {
            std::stable_sort(order.begin() + first, order.begin() + end,
                             [&](int a, int b) { return compare(by, a, b) < 0; });
            for (int i = first; i < end && !moved; ++i)
                moved = order[size_t(i)] != i;
        }
        first = end;
    }
    if (!moved) return;
    // Texts and values stay put because cells index them; the unused one of narrow and wide is
    // empty and stays so.
    auto permute = [&](auto& cells) {
        std::remove_reference_t<decltype(cells)> out(cells.size());
        for (size_t i = 0; i < cells.size(); ++i)
            out[i] = cells[size_t(order[i])];
        cells = std::move(out);
    };
    for (Column& c : m_columns) {
        permute(c.nulls);
        permute(c.narrow);
        permute(c.wide);
    }
}

// After this, appendRaw can no longer fill joined columns.
void ReportTable::finish() {
    m_joined = nullptr;
    for (Column& c : m_columns) {
        c.textIndex.clear();
        c.stringIndex.clear();
        c.narrow.shrink_to_fit();
        c.wide.shrink_to_fit();
    }
}

bool ReportTable::isNull(int row, int field) const {
    return m_columns.at(field).nulls[size_t(row)];
}

QVariant ReportTable::value(int row, int field) const {
    const Column& c = m_columns.at(field);
    // A null gives a null QVariant of the column type, or the stored null variant for a Value
    // column.
    if (c.nulls[size_t(row)]) return c.store == Store::Value ? c.values.at(c.cell(row)) : QVariant(c.type);
    const std::int64_t cell = c.cell(row);
    switch (c.store) {
    case Store::Number:
        // Rebuilds the exact integer type; BigInteger and anything else unlisted come back as
        // qlonglong.
        switch (c.type.id()) {
        case QMetaType::Int:
            return QVariant(int(cell));
        case QMetaType::UInt:
            return QVariant(uint(cell));
        case QMetaType::ULongLong: {
            std::uint64_t u = 0;
            std::memcpy(&u, &cell, sizeof u);
            return QVariant(qulonglong(u));
        }
        default:
            return QVariant(qlonglong(cell));
        }
    case Store::Date:
        return QDate::fromJulianDay(cell);
    case Store::Text:
        return c.texts.at(cell);
    case Store::Value:
        break;
    }
    return c.values.at(cell);
}

qint64 ReportTable::key(int row, int field) const {
    return m_columns.at(field).cell(row);
}

bool ReportTable::hasValueKeys(int field) const {
    return m_columns.at(field).store != Store::Value;
}
