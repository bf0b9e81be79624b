#pragma once

// The one report machinery shared by the report windows and the `report` command-line program.
//
// A report is: a statement (SQL text with "?" placeholders and its bound values), a list of columns
// (field of the result, caption, how a value reads), the columns the rows are grouped by (outer first),
// the counting column and whether it counts rows or sums a field. run() fetches the rows from the server,
// sorts them into their groups and computes the totals; the writers then turn the same grouped rows into
// HTML (preview, print, PDF), .xlsx, and CSV.
//
// A new kind of report plugs in by filling a Report: set the statement, add its columns (value maps for
// codes, lookups for names held in other tables), name the grouping fields and the counting column, then
// call run(). Nothing else is needed for the grid model, the exports or the command-line program.
//
// Texts of values: dates dd.MM.yyyy, times HH:mm, codes through their value map, ids through their lookup
// (a two-column statement "select key, name from ..." read once per run), everything else as stored.

#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class Connection;
class ReportTable;
namespace FileWriting {
class TextSink;
}

struct ReportStatement {
    QString sql;        // text with "?" placeholders
    QVariantList binds; // values for the placeholders, in order
    // Columns the program joins instead of the server, for a result of about a row per passage where the
    // server's join would cost more than the rest: each row of sql takes the columns of the row of joinSql
    // (no placeholders) whose first column equals its field joinField; a row without one is left out, as
    // by an inner join.
    QString joinSql;
    QString joinField;
    // The last step of the order, left to the program where the server would sort a whole result for it:
    // each run of consecutive rows equal in runFields is put in order of the field runOrder (stable).
    QStringList runFields;
    QString runOrder;
    // The statement as the server receives it (values written in as literals).
    QString text() const;
};

struct ReportColumn {
    enum class Type { Text, Date, Time, DateTime, Number };
    QString field;
    QString caption;
    Type type = Type::Text;
    bool visible = true;
    QList<QPair<QVariant, QString>> valueMap; // 1 -> "Giriş"
    QString lookupSql;                        // "select cihazno, cihazadi from cihazlar"
    // Text of a stored value that needs more than a map (e.g. a change record's JSON); not for grouping.
    std::function<QString(const QVariant&)> format;
};

class Report {
public:
    enum class Count { Rows, Sum };

    // A group of rows: the rows [first, first + count) of the sorted result, with its total and inner
    // groups (empty for the innermost level).
    struct Group {
        int column = -1; // index in columns()
        QString text;    // the value as shown
        int first = 0;
        int count = 0;
        qint64 total = 0;
        QList<Group> children;
    };

    QString title;   // print title
    QString caption; // grid caption (title with the date range)
    ReportStatement statement;

    void setColumns(const QList<ReportColumn>& columns) { m_columns = columns; }
    const QList<ReportColumn>& columns() const { return m_columns; }
    int columnOf(const QString& field) const;
    void setVisible(const QString& field, bool on);
    // Grouping fields, outer first; a grouped column is shown in its group rows, not as a column.
    void setGroupFields(const QStringList& fields) { m_groupFields = fields; }
    const QStringList& groupFields() const { return m_groupFields; }
    // The column that carries the total and how it counts.
    void setCount(const QString& field, Count how) {
        m_countField = field;
        m_count = how;
    }
    QString countField() const { return m_countField; }

    // Runs the statement (throws DbError), reads the lookups, sorts the rows into groups, sums up.
    void run(Connection& db);
    // Takes the rows of another run of the same columns and arranges them for this report's grouping and
    // visibility (a grouping or column choice changed after the run).
    void takeRowsFrom(const Report& other);
    // Rows already fetched (tests, other sources): same grouping and totals as run().
    void setRows(const QStringList& fields, const QList<QVariantList>& rows);

    int rowCount() const;
    // Value and text of a result row (in grouped order) and column; null / empty when the result has no
    // such field.
    QVariant value(int row, int column) const;
    QString text(int row, int column) const;
    const QList<Group>& groups() const { return m_groups; }
    qint64 total() const { return m_total; }
    // The columns shown in the grid (visible and not grouped), in order.
    QList<int> shownColumns() const;
    // Grouped columns, outer first.
    QList<int> groupColumns() const;
    // The column that shows the total among shownColumns() (the last one when the counting column is not
    // shown).
    int totalColumn() const;
    // "Toplam: 12"
    static QString totalText(qint64 total);

    // Writers. Each writes the file whole or not at all (a temporary file renamed at the end) and returns
    // false with *error on failure.
    // HTML: title, caption, group rows with their totals, the rows, the total.
    QString html() const;
    void writeHtmlTo(FileWriting::TextSink& out) const;
    bool writeHtml(const QString& path, QString* error) const;
    // A4 PDF laid out page by page (ReportPages): every row, the title and column captions on each page.
    bool writePdf(const QString& path, QString* error) const;
    // .xlsx: title, caption, column captions, group rows, the rows (dates and times as Excel dates), totals.
    bool writeXlsx(const QString& path, QString* error) const;
    // CSV as Turkish Excel reads it: UTF-8 with BOM, ";" separated, CRLF. One header line with the captions
    // of the grouped columns then the shown columns, one line per row with the values as shown, the total.
    QByteArray csv() const;
    void writeCsvTo(FileWriting::TextSink& out) const;
    bool writeCsv(const QString& path, QString* error) const;

    // Text of a value in a column (maps, lookups, dates, times).
    QString textOf(int column, const QVariant& value) const;

private:
    bool writeStreamed(const QString& path, QString* error,
                       const std::function<void(FileWriting::TextSink&)>& body) const;
    void setTable(std::shared_ptr<const ReportTable> table);
    void arrange();
    QList<Group> buildGroups(int level, int first, int count) const;
    qint64 sumRows(int first, int count) const;
    // The stored row shown at a row of the grouped order.
    int stored(int row) const { return m_order.empty() ? row : m_order[size_t(row)]; }

    QList<ReportColumn> m_columns;
    QStringList m_groupFields;
    QString m_countField;
    Count m_count = Count::Rows;

    QList<int> m_fieldOfColumn; // result field index per column, -1 when absent
    // The rows in the statement's order, shared by the reports arranged from one run.
    std::shared_ptr<const ReportTable> m_table;
    std::vector<int> m_order;                 // stored row per shown row; empty when they are the same
    QList<QHash<QString, QString>> m_lookups; // per column
    QList<Group> m_groups;
    qint64 m_total = 0;
    // Per sorted row, the rank of its shown value at each grouping level (row-major), for buildGroups.
    std::vector<int> m_ranks;
};
