/*
 * Runs a report's statement against a database connection, keeps the result in a shared
 * ReportTable, orders its rows into nested groups with totals, and writes the report as HTML, PDF,
 * CSV or XLSX. run() works in four steps: it loads the lookup maps, then the optional join table,
 * then streams the main rows while keeping only the fields that are needed, and finally hands the
 * table to setTable(). setTable() maps each column to a table field and calls arrange(), which
 * sorts rows by group ranks and builds the Group tree and grand total through buildGroups() and
 * sumRows(). Every writer reads shownColumns(), groupColumns(), text(), m_groups and m_total, so
 * each one relies on setTable() having run arrange() first.
 */
#include "console/reportengine/Report.h"

#include "console/reportengine/ReportPages.h"
#include "console/reportengine/ReportTable.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/ini/FileWriting.h"

#include <QBuffer>
#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <functional>
#include <vector>

#ifdef VELTRANA_HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif

Q_LOGGING_CATEGORY(lcReport, "veltrana.reports")

QString ReportStatement::text() const {
    QString out;
    QString error;
    // When the binds cannot be inlined, the bare statement with its placeholders is returned
    // instead, so the text is always usable for display or error messages.
    if (!Connection::inlineBinds(sql, binds, &out, &error)) return sql;
    return out;
}

// Field names match case-insensitively and the first match wins. An unknown field gives -1, which
// callers use to skip the column or treat it as absent.
int Report::columnOf(const QString& field) const {
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// A field that no column carries is ignored silently.
void Report::setVisible(const QString& field, bool on) {
    const int c = columnOf(field);
    if (c >= 0) m_columns[c].visible = on;
}

// Any failing statement throws DbError and leaves the previous table in place, because setTable()
// is reached only after every statement has succeeded.
void Report::run(Connection& db) {
    // Lookups first: small code tables, one statement each, shared by columns naming the same one.
    QHash<QString, QHash<QString, QString>> byStatement;
    m_lookups.clear();
    for (const ReportColumn& c : m_columns) {
        if (!c.lookupSql.isEmpty() && !byStatement.contains(c.lookupSql)) {
            const SqlResult r = db.exec(c.lookupSql);
            if (!r.ok) throw DbError::fromResult(r, c.lookupSql);
            QHash<QString, QString> map;
            for (const QSqlRecord& rec : r.rows)
                map.insert(rec.value(0).toString(), rec.value(1).toString());
            byStatement.insert(c.lookupSql, map);
        }
        // One entry is appended per column, so m_lookups stays parallel to m_columns. Columns
        // without lookupSql get an empty map, because the empty statement is never inserted into
        // byStatement.
        m_lookups << byStatement.value(c.lookupSql);
    }

    // Only the fields a column shows (and those the join and the order need) are kept, read straight from
    // the client library: a result of a million rows is held compactly instead of as a value object per cell.
    const ReportStatement& st = statement;
    // A field is kept when a column shows it, when it is the join key, or when the run grouping or
    // run ordering needs it. Every other field is dropped as the raw rows arrive.
    auto needed = [&](const QString& name) {
        return columnOf(name) >= 0 || name.compare(st.joinField, Qt::CaseInsensitive) == 0 ||
               st.runFields.contains(name, Qt::CaseInsensitive) ||
               name.compare(st.runOrder, Qt::CaseInsensitive) == 0;
    };
    ReportTable joined;
    QHash<qint64, int> joinedRowOf;
    if (!st.joinSql.isEmpty()) {
        Connection::RawReader reader;
        reader.header = [&](const QList<RawColumn>& columns) {
            // Field 0 of the join statement is always kept, because joinedRowOf is keyed by it.
            QList<int> keep{0};
            for (int i = 1; i < columns.size(); ++i)
                if (needed(columns[i].name)) keep << i;
            joined.beginRaw(columns, keep);
        };
        reader.row = [&](const RawRow& row) { joined.appendRaw(row); };
        const SqlResult r = db.execRaw(st.joinSql, {}, reader);
        if (!r.ok) throw DbError::fromResult(r, st.joinSql);
        // Join rows whose key is null are left out of the index. When two rows share a key, the
        // later row replaces the earlier one in the hash.
        for (int row = 0; row < joined.rowCount(); ++row)
            if (!joined.isNull(row, 0)) joinedRowOf.insert(joined.key(row, 0), row);
    }
    auto table = std::make_shared<ReportTable>();
    int joinAt = -1;
    Connection::RawReader reader;
    reader.header = [&](const QList<RawColumn>& columns) {
        QList<int> keep;
        for (int i = 0; i < columns.size(); ++i) {
            if (needed(columns[i].name)) keep << i;
            // When several columns match the join field, joinAt ends at the last of them.
            if (columns[i].name.compare(st.joinField, Qt::CaseInsensitive) == 0) joinAt = i;
        }
        table->beginRaw(columns, keep);
        if (!st.joinSql.isEmpty()) {
            QList<int> fields;
            // Field 0 (the join key) is skipped, so only the joined data fields are appended to
            // the main table's fields.
            for (int f = 1; f < joined.fields().size(); ++f)
                fields << f;
            table->joinFields(joined, fields);
        }
    };
    reader.row = [&](const RawRow& row) {
        // Without a join statement, every row is kept as it arrives.
        if (st.joinSql.isEmpty()) return table->appendRaw(row);
        const char* key = joinAt >= 0 ? row.values[joinAt] : nullptr;
        // Rows with a null join value, and rows whose key has no match in joinedRowOf, are
        // dropped, so the join acts as an inner join.
        if (!key) return;
        const auto it =
            joinedRowOf.constFind(QByteArray::fromRawData(key, qsizetype(row.lengths[joinAt])).toLongLong());
        if (it != joinedRowOf.constEnd()) table->appendRaw(row, *it);
    };
    const SqlResult r = db.execRaw(st.sql, st.binds, reader);
    // The error message carries the statement with its dates inlined, so the failing query can be
    // read directly.
    if (!r.ok) throw DbError::fromResult(r, st.text());
    if (!st.runOrder.isEmpty()) {
        QList<int> runs;
        for (const QString& f : st.runFields)
            runs << table->fieldOf(f);
        // Runs are reordered only when every run field and the order field exist in the result.
        // Otherwise the statement's own row order is kept.
        if (!runs.contains(-1)) table->orderRuns(runs, table->fieldOf(st.runOrder));
    }
    table->finish();
    setTable(std::move(table));
}

void Report::takeRowsFrom(const Report& other) {
    m_lookups = other.m_lookups;
    setTable(other.m_table);
}

void Report::setRows(const QStringList& fields, const QList<QVariantList>& rows) {
    auto table = std::make_shared<ReportTable>();
    table->setValues(fields, rows);
    setTable(std::move(table));
}

void Report::setTable(std::shared_ptr<const ReportTable> table) {
    // A null table is replaced by an empty one, so m_table is never null once setTable() has run.
    m_table = table ? std::move(table) : std::make_shared<const ReportTable>();
    m_fieldOfColumn.clear();
    // m_fieldOfColumn holds -1 for columns the result lacks, and value() then returns a null
    // QVariant for them.
    for (const ReportColumn& c : m_columns)
        m_fieldOfColumn << m_table->fieldOf(c.field);
    // The padding lets m_lookups.value(column) be read for every column, including after setRows()
    // or takeRowsFrom() when run() built no maps.
    while (m_lookups.size() < m_columns.size())
        m_lookups << QHash<QString, QString>();
    arrange();
}

int Report::rowCount() const {
    return m_table ? m_table->rowCount() : 0;
}

QVariant Report::value(int row, int column) const {
    // Rows and columns out of range give an invalid QVariant, which textOf() turns into empty
    // text.
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_fieldOfColumn.size()) return {};
    const int f = m_fieldOfColumn[column];
    return f < 0 ? QVariant() : m_table->value(stored(row), f);
}

QString Report::text(int row, int column) const {
    if (column < 0 || column >= m_columns.size()) return {};
    return textOf(column, value(row, column));
}

// The shown text is chosen in this order: the column's format function, then valueMap, then the
// lookup map, then formatting by type. Keys are compared as strings, so a map key of 1 matches a
// value of "1". A value missing from the lookup shows as empty.
QString Report::textOf(int column, const QVariant& v) const {
    if (v.isNull() || !v.isValid()) return {};
    const ReportColumn& c = m_columns[column];
    if (c.format) return c.format(v);
    for (const auto& [key, text] : c.valueMap)
        if (key.toString() == v.toString()) return text;
    if (!c.lookupSql.isEmpty()) return m_lookups.value(column).value(v.toString());
    switch (c.type) {
    case ReportColumn::Type::Date: {
        const QDate d = v.toDate();
        return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
    }
    case ReportColumn::Type::Time: {
        const QTime t = v.toTime();
        return t.isValid() ? t.toString(QStringLiteral("HH:mm")) : QString();
    }
    case ReportColumn::Type::DateTime: {
        const QDateTime t = v.toDateTime();
        return t.isValid() ? t.toString(QStringLiteral("dd.MM.yyyy HH:mm")) : QString();
    }
    default:
        return v.toString();
    }
}

// Groups follow the order of m_groupFields, and fields that no column carries are skipped.
QList<int> Report::groupColumns() const {
    QList<int> out;
    for (const QString& f : m_groupFields) {
        const int c = columnOf(f);
        if (c >= 0) out << c;
    }
    return out;
}

// Grouped columns are left out of the shown columns because their value appears in each group's
// header row.
QList<int> Report::shownColumns() const {
    const QList<int> grouped = groupColumns();
    QList<int> out;
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].visible && !grouped.contains(i)) out << i;
    return out;
}

// The counting column is used when it is shown. Otherwise the last shown column is used, and -1 is
// returned when nothing is shown.
int Report::totalColumn() const {
    const QList<int> shown = shownColumns();
    const int c = columnOf(m_countField);
    if (shown.contains(c)) return c;
    return shown.isEmpty() ? -1 : shown.last();
}

QString Report::totalText(qint64 total) {
    return QStringLiteral("Toplam: %1").arg(total);
}

// For Count::Rows the total is the row count. Otherwise the counting column is summed over display
// rows, where null or missing values add 0 through toLongLong().
qint64 Report::sumRows(int first, int count) const {
    if (m_count == Count::Rows) return count;
    const int c = columnOf(m_countField);
    qint64 sum = 0;
    for (int r = first; r < first + count; ++r)
        sum += value(r, c).toLongLong();
    return sum;
}

// Worked example with one level grouped by company, where the rows read B, A, B. The distinct
// slots become B=0 and A=1, sorting gives A before B, so the ranks are 1, 0, 1 and the stable sort
// yields the order 1, 0, 2.
void Report::arrange() {
    const QList<int> grouped = groupColumns();
    const int n = rowCount();
    m_order.clear();
    m_ranks.clear();
    if (!grouped.isEmpty() && n > 0) {
        // Groups are ordered by their values as shown (dates and numbers by value); rows keep the
        // statement's order inside their group. Each distinct shown value gets a rank once, so a large
        // result sorts on integers; a value held compactly is turned into its text once, not once per row.
        QCollator collator(QLocale(QLocale::Turkish, QLocale::Turkey));
        // Numeric mode sorts text such as "Bölüm 2" before "Bölüm 10".
        collator.setNumericMode(true);
        const int levels = int(grouped.size());
        std::vector<int> ranks(size_t(n) * size_t(levels));
        for (int g = 0; g < levels; ++g) {
            const int c = grouped[g];
            const int f = m_fieldOfColumn.value(c, -1);
            const ReportColumn& col = m_columns[c];
            // A number column that has a valueMap or a lookup is sorted by its shown text rather
            // than its value.
            const bool byValue =
                col.type == ReportColumn::Type::Date || col.type == ReportColumn::Type::Time ||
                col.type == ReportColumn::Type::DateTime ||
                (col.type == ReportColumn::Type::Number && col.valueMap.isEmpty() && col.lookupSql.isEmpty());
            QHash<QString, int> index;
            QList<QPair<QString, QVariant>> distinct;
            auto slotOf = [&](int r) {
                const QString t = text(r, c);
                auto it = index.constFind(t);
                if (it == index.constEnd()) {
                    it = index.insert(t, int(distinct.size()));
                    distinct.append({t, value(r, c)});
                }
                return *it;
            };
            std::vector<int> slot(static_cast<size_t>(n));
            // For compactly keyed fields, each distinct key is turned into text once. All nulls
            // share one slot, and different keys that show the same text land in the same slot
            // through slotOf.
            if (f >= 0 && m_table->hasValueKeys(f)) {
                QHash<qint64, int> byKey;
                int nullSlot = -1;
                for (int r = 0; r < n; ++r) {
                    if (m_table->isNull(r, f)) {
                        if (nullSlot < 0) nullSlot = slotOf(r);
                        slot[size_t(r)] = nullSlot;
                        continue;
                    }
                    const qint64 key = m_table->key(r, f);
                    auto it = byKey.constFind(key);
                    if (it == byKey.constEnd()) it = byKey.insert(key, slotOf(r));
                    slot[size_t(r)] = *it;
                }
            } else {
                for (int r = 0; r < n; ++r)
                    slot[size_t(r)] = slotOf(r);
            }
            std::vector<int> order(size_t(distinct.size()));
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = int(i);
            // When QVariant::compare finds two values unordered, they count as not less.
            std::sort(order.begin(), order.end(), [&](int a, int b) {
                if (byValue)
                    return QVariant::compare(distinct[a].second, distinct[b].second) ==
                           QPartialOrdering::Less;
                return collator.compare(distinct[a].first, distinct[b].first) < 0;
            });
            std::vector<int> rankOf(order.size());
            for (size_t i = 0; i < order.size(); ++i)
                rankOf[size_t(order[i])] = int(i);
            for (int r = 0; r < n; ++r)
                ranks[size_t(r) * size_t(levels) + size_t(g)] = rankOf[size_t(slot[size_t(r)])];
        }
        std::vector<int> order(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            order[size_t(i)] = i;
        // The stable sort keeps the statement's row order inside rows that have equal ranks.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const int* x = &ranks[size_t(a) * size_t(levels)];
            const int* y = &ranks[size_t(b) * size_t(levels)];
            return std::lexicographical_compare(x, x + levels, y, y + levels);
        });
        // m_ranks is stored in display order, so buildGroups() can read a display row's rank
        // directly.
        m_ranks.assign(ranks.size(), 0);
        for (int i = 0; i < n; ++i)
            std::copy_n(&ranks[size_t(order[size_t(i)]) * size_t(levels)], levels,
                        &m_ranks[size_t(i) * size_t(levels)]);
        m_order = std::move(order);
    }
    // With no grouping, m_order and m_ranks stay empty, and buildGroups() returns no groups at
    // level 0.
    m_groups = buildGroups(0, 0, n);
    m_total = sumRows(0, n);
}

// Splits the range into consecutive runs of equal rank at this level, then recurses into each run
// for the next level. Leaf groups have no children. This relies on arrange() having placed equal
// ranks next to each other.
QList<Report::Group> Report::buildGroups(int level, int first, int count) const {
    const QList<int> grouped = groupColumns();
    QList<Group> out;
    if (level >= grouped.size()) return out;
    const int c = grouped[level];
    const size_t levels = size_t(grouped.size());
    // Rows of a group share the rank of their shown value at this level (arrange()); the text is read once.
    auto rank = [&](int row) { return m_ranks[size_t(row) * levels + size_t(level)]; };
    int r = first;
    while (r < first + count) {
        Group g;
        g.column = c;
        g.text = text(r, c);
        g.first = r;
        const int same = rank(r);
        while (r < first + count && rank(r) == same)
            ++r;
        g.count = r - g.first;
        g.total = sumRows(g.first, g.count);
        g.children = buildGroups(level + 1, g.first, g.count);
        out << g;
    }
    return out;
}

// Writers ---------------------------------------------------------------------------------------------------

namespace {

// Every text written into the HTML passes through this escaping.
QString esc(const QString& s) {
    return s.toHtmlEscaped();
}

// Builds the Turkish "file could not be written" message with the path in native separators.
QString cannotWrite(const QString& path, const QString& why) {
    return QStringLiteral("%1 dosyası yazılamadı: %2").arg(QDir::toNativeSeparators(path), why);
}

} // namespace

void Report::writeHtmlTo(FileWriting::TextSink& h) const {
    const QList<int> shown = shownColumns();
    const int totalCol = totalColumn();
    // The colspan of group rows is at least 1, even when no column is shown.
    const int span = std::max<int>(1, int(shown.size()));
    h << QStringLiteral("<html><head><meta charset=\"utf-8\"><title>%1</title></head><body>").arg(esc(title));
    h << QStringLiteral("<h3>%1</h3>").arg(esc(title));
    // The caption is written only when it adds something beyond the title.
    if (!caption.isEmpty() && caption != title) h << QStringLiteral("<p>%1</p>").arg(esc(caption));
    h << QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\">"
                        "<thead><tr>");
    for (int c : shown)
        h << QStringLiteral("<th bgcolor=\"#d9e2ef\">%1</th>").arg(esc(m_columns[c].caption));
    h << QStringLiteral("</tr></thead><tbody>");

    auto rowsOf = [&](int first, int count) {
        for (int r = first; r < first + count; ++r) {
            QString line = QStringLiteral("<tr>");
            for (int c : shown)
                line += QStringLiteral("<td>%1</td>").arg(esc(text(r, c)));
            h << line + QStringLiteral("</tr>");
        }
    };
    std::function<void(const QList<Group>&, int)> emitGroups = [&](const QList<Group>& groups, int depth) {
        for (const Group& g : groups) {
            // Nested groups are indented by four non-breaking spaces per depth, and each header
            // carries the group's own total.
            h << QStringLiteral(
                     "<tr><td colspan=\"%1\" bgcolor=\"#eef2f7\">%2<b>%3: %4</b> &nbsp; %5</td></tr>")
                     .arg(span)
                     .arg(QString(depth * 4, QChar(0xA0)), esc(m_columns[g.column].caption), esc(g.text),
                          esc(totalText(g.total)));
            // Rows are printed only under leaf groups. Inner groups print their children instead.
            if (g.children.isEmpty())
                rowsOf(g.first, g.count);
            else
                emitGroups(g.children, depth + 1);
        }
    };
    if (m_groups.isEmpty())
        rowsOf(0, int(rowCount()));
    else
        emitGroups(m_groups, 0);

    // The label sits left of the count. For example, with four shown columns and the total in the
    // last one, the cells are "", "", "Toplam:" and the sum. At index 0 both go into one cell, and
    // with no total column every cell is empty.
    QString last = QStringLiteral("<tr>");
    const int at = shown.indexOf(totalCol);
    for (int i = 0; i < shown.size(); ++i) {
        QString cell;
        if (i == at) cell = at == 0 ? totalText(m_total) : QString::number(m_total);
        if (i == at - 1) cell = QStringLiteral("Toplam:");
        last += QStringLiteral("<td><b>%1</b></td>").arg(esc(cell));
    }
    h << last + QStringLiteral("</tr></tbody></table></body></html>");
}

QString Report::html() const {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The sink lives in its own block, so it is gone before the buffer's data is read.
        FileWriting::TextSink out(&buffer);
        writeHtmlTo(out);
    }
    return QString::fromUtf8(buffer.data());
}

bool Report::writeHtml(const QString& path, QString* error) const {
    return writeStreamed(path, error, [this](FileWriting::TextSink& out) { writeHtmlTo(out); });
}

// QSaveFile writes to a temporary file and replaces the target only on commit. A failed flush
// cancels the write, so the target file is left as it was.
bool Report::writeStreamed(const QString& path, QString* error,
                           const std::function<void(FileWriting::TextSink&)>& body) const {
    // The rows go to the file as they are turned into text, never gathered into one string.
    QSaveFile f(path);
    bool ok = f.open(QIODevice::WriteOnly);
    if (ok) {
        FileWriting::TextSink out(&f);
        body(out);
        ok = out.flush();
        if (!ok) f.cancelWriting();
    }
    if (!ok || !f.commit()) {
        if (error) *error = cannotWrite(path, f.errorString());
        return false;
    }
    return true;
}

bool Report::writePdf(const QString& path, QString* error) const {
    QSaveFile f(path);
    QString why;
    bool ok = f.open(QIODevice::WriteOnly);
    if (ok) {
        // The page is A4 at 600 dpi with 10 mm margins. ReportPages sets the orientation before
        // painting.
        QPdfWriter pdf(&f);
        pdf.setResolution(600);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        pdf.setTitle(title);
        pdf.setCreator(QStringLiteral("Veltrana Access Control"));
        ReportPages pages(*this);
        pages.orient(&pdf);
        ok = pages.paint(&pdf, &why);
    }
    // A failed paint cancels the write, so commit() fails and the painter's reason is reported
    // ahead of the file error.
    if (!ok) f.cancelWriting();
    if (!f.commit()) {
        if (error) *error = cannotWrite(path, why.isEmpty() ? f.errorString() : why);
        return false;
    }
    return true;
}

void Report::writeCsvTo(FileWriting::TextSink& out) const {
    // Group columns come first because CSV has no group header rows, so every row repeats its
    // group values.
    QList<int> cols = groupColumns();
    cols += shownColumns();
    // Quotes are added only when needed, with inner quotes doubled: a;"b becomes "a;""b".
    auto field = [](const QString& s) {
        if (s.contains(QLatin1Char(';')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n')) ||
            s.contains(QLatin1Char('\r'))) {
            QString q = s;
            q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            return QLatin1Char('"') + q + QLatin1Char('"');
        }
        return s;
    };
    // Output starts with a byte order mark, uses semicolons between fields and ends each line with
    // CRLF.
    out << QString(QChar(0xFEFF));
    QStringList line;
    for (int c : cols)
        line << field(m_columns[c].caption);
    out << line.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    for (int r = 0; r < rowCount(); ++r) {
        line.clear();
        for (int c : cols)
            line << field(text(r, c));
        out << line.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    }
    line.clear();
    // The totals line uses the same label placement as the HTML totals row. With no columns at
    // all, it holds a single cell.
    const int at = int(cols.indexOf(totalColumn()));
    for (int i = 0; i < cols.size(); ++i) {
        QString cell;
        if (i == at) cell = at == 0 ? totalText(m_total) : QString::number(m_total);
        if (i == at - 1) cell = QStringLiteral("Toplam:");
        line << cell;
    }
    if (cols.isEmpty()) line << totalText(m_total);
    out << line.join(QLatin1Char(';')) + QStringLiteral("\r\n");
}

QByteArray Report::csv() const {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        FileWriting::TextSink out(&buffer);
        writeCsvTo(out);
    }
    return buffer.data();
}

bool Report::writeCsv(const QString& path, QString* error) const {
    return writeStreamed(path, error, [this](FileWriting::TextSink& out) { writeCsvTo(out); });
}

bool Report::writeXlsx(const QString& path, QString* error) const {
#ifdef VELTRANA_HAVE_XLSXWRITER
    // The workbook is written to a side file and moved into place only by commit(), so a failed
    // export leaves the target untouched.
    FileWriting::SideFile side(path);
    if (!side.ok()) {
        if (error) *error = cannotWrite(path, side.error());
        return false;
    }
    const QByteArray name = QFile::encodeName(side.temp());
    lxw_workbook_options options{};
    // In libxlsxwriter's constant-memory mode, rows must be written in increasing order, and the
    // code below always does so. Its temporary files go in the target's folder.
    options.constant_memory = LXW_TRUE;
    const QByteArray tmpdir = QFile::encodeName(QFileInfo(path).absolutePath());
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    lxw_workbook* wb = workbook_new_opt(name.constData(), &options);
    if (!wb) {
        if (error) *error = cannotWrite(path, QStringLiteral("xlsx"));
        return false;
    }
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* head = workbook_add_format(wb);
    format_set_bold(head);
    format_set_bg_color(head, 0xD9E2EF);
    format_set_border(head, LXW_BORDER_THIN);
    lxw_format* group = workbook_add_format(wb);
    format_set_bold(group);
    format_set_bg_color(group, 0xEEF2F7);
    lxw_format* dateFmt = workbook_add_format(wb);
    format_set_num_format(dateFmt, "dd.mm.yyyy");
    lxw_format* timeFmt = workbook_add_format(wb);
    format_set_num_format(timeFmt, "hh:mm");
    lxw_format* dateTimeFmt = workbook_add_format(wb);
    format_set_num_format(dateTimeFmt, "dd.mm.yyyy hh:mm");

    const QList<int> shown = shownColumns();
    // Text columns get width 22 and all other columns get width 12.
    for (int i = 0; i < shown.size(); ++i)
        worksheet_set_column(ws, lxw_col_t(i), lxw_col_t(i),
                             m_columns[shown[i]].type == ReportColumn::Type::Text ? 22 : 12, nullptr);
    lxw_row_t row = 0;
    worksheet_write_string(ws, row++, 0, title.toUtf8().constData(), bold);
    if (!caption.isEmpty() && caption != title)
        worksheet_write_string(ws, row++, 0, caption.toUtf8().constData(), nullptr);
    // An empty row separates the title lines from the header row.
    ++row;
    for (int i = 0; i < shown.size(); ++i)
        worksheet_write_string(ws, row, lxw_col_t(i), m_columns[shown[i]].caption.toUtf8().constData(), head);
    ++row;

    auto writeRows = [&](int first, int count) {
        for (int r = first; r < first + count; ++r, ++row) {
            for (int i = 0; i < shown.size(); ++i) {
                const int c = shown[i];
                const ReportColumn& col = m_columns[c];
                const QVariant v = value(r, c);
                // Null values leave the cell empty.
                if (v.isNull() || !v.isValid()) continue;
                // Columns shown through a valueMap or a lookup are written as their text, not as
                // raw values.
                const bool plain = col.valueMap.isEmpty() && col.lookupSql.isEmpty();
                if (plain && col.type == ReportColumn::Type::Date && v.toDate().isValid()) {
                    const QDate d = v.toDate();
                    lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                    worksheet_write_datetime(ws, row, lxw_col_t(i), &dt, dateFmt);
                } else if (plain && col.type == ReportColumn::Type::DateTime && v.toDateTime().isValid()) {
                    const QDateTime t = v.toDateTime();
                    lxw_datetime dt{t.date().year(), t.date().month(),  t.date().day(),
                                    t.time().hour(), t.time().minute(), double(t.time().second())};
                    worksheet_write_datetime(ws, row, lxw_col_t(i), &dt, dateTimeFmt);
                } else if (plain && col.type == ReportColumn::Type::Time && v.toTime().isValid()) {
                    const QTime t = v.toTime();
                    // A time is written as a fraction of a day, with seconds dropped. For example,
                    // 08:30 gives 510/1440 ≈ 0.354.
                    worksheet_write_number(ws, row, lxw_col_t(i), (t.hour() * 60 + t.minute()) / 1440.0,
                                           timeFmt);
                } else if (plain && col.type == ReportColumn::Type::Number) {
                    worksheet_write_number(ws, row, lxw_col_t(i), v.toDouble(), nullptr);
                } else {
                    worksheet_write_string(ws, row, lxw_col_t(i), text(r, c).toUtf8().constData(), nullptr);
                }
            }
        }
    };
    std::function<void(const QList<Group>&, int)> writeGroups = [&](const QList<Group>& groups, int depth) {
        for (const Group& g : groups) {
            // Group labels are indented by four spaces per depth and written in the first column.
            const QString label = QString(depth * 4, QLatin1Char(' ')) + m_columns[g.column].caption +
                                  QStringLiteral(": ") + g.text + QStringLiteral("   ") + totalText(g.total);
            worksheet_write_string(ws, row++, 0, label.toUtf8().constData(), group);
            if (g.children.isEmpty())
                writeRows(g.first, g.count);
            else
                writeGroups(g.children, depth + 1);
        }
    };
    if (m_groups.isEmpty())
        writeRows(0, int(rowCount()));
    else
        writeGroups(m_groups, 0);
    // When the total column is not the first, the label and a numeric cell are written side by
    // side. Otherwise, including when there is no total column, one text cell goes in column 0.
    const int at = int(shown.indexOf(totalColumn()));
    if (at > 0) {
        worksheet_write_string(ws, row, lxw_col_t(at - 1), "Toplam:", bold);
        worksheet_write_number(ws, row, lxw_col_t(at), double(m_total), bold);
    } else {
        worksheet_write_string(ws, row, 0, totalText(m_total).toUtf8().constData(), bold);
    }
    // Closing the workbook writes the side file. Only after that succeeds is the side file
    // committed over the target.
    const lxw_error e = workbook_close(wb);
    if (e != LXW_NO_ERROR) {
        if (error) *error = cannotWrite(path, QString::fromLatin1(lxw_strerror(e)));
        return false;
    }
    if (!side.commit()) {
        if (error) *error = cannotWrite(path, side.error());
        return false;
    }
    return true;
#else
    // Without xlsxwriter support, this export always fails, with a Turkish message saying the
    // program lacks Excel support.
    if (error) *error = cannotWrite(path, QStringLiteral("bu program Excel desteği olmadan derlendi"));
    return false;
#endif
}
