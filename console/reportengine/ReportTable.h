#pragma once

// The rows of a report, held by column: numbers and dates as integers, texts once per distinct value, so a
// result of a million rows takes tens of megabytes and no QVariant per value. value() gives back what the
// SQL module would have given for the cell (int, uint, qlonglong, QDate, QString, ...), null for NULL.

#include "platform/db/Connection.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <vector>

class ReportTable {
public:
    // From a raw result: the columns of the result at the positions in keep, in that order.
    void beginRaw(const QList<RawColumn>& columns, const QList<int>& keep);
    // Adds the fields of another table whose rows are joined to this one's by appendRaw (it must outlive the
    // building).
    void joinFields(const ReportTable& other, const QList<int>& fields);
    // Appends a raw row and, when fields are joined, the joined table's row.
    void appendRaw(const RawRow& row, int joinedRow = -1);
    // From values (tests, other sources): each column keeps integers, dates or texts compactly when all its
    // values are of that one kind, and the values themselves otherwise.
    void setValues(const QStringList& fields, const QList<QVariantList>& rows);

    const QStringList& fields() const { return m_fields; }
    int rowCount() const { return m_rows; }
    QVariant value(int row, int field) const;
    bool isNull(int row, int field) const;
    // A key per cell for grouping: cells of one field with equal keys hold equal values. Without
    // hasValueKeys (values that are not held compactly) every row has a key of its own.
    qint64 key(int row, int field) const;
    bool hasValueKeys(int field) const;
    int fieldOf(const QString& name) const;
    // Puts each run of consecutive rows equal in runFields in order of orderField (nulls first, stable).
    void orderRuns(const QList<int>& runFields, int orderField);
    // Frees what only the building needed.
    void finish();

private:
    enum class Store {
        Number, // cells are the values; type says which integer
        Date,   // cells are Julian days
        Text,   // cells index texts
        Value,  // cells index values
    };
    struct Column {
        Store store = Store::Value;
        QMetaType type;
        RawColumn::Kind raw = RawColumn::Kind::Text;
        int source = -1; // position in the raw row
        int joined = -1; // field of the joined table, or -1
        // Cells fit 32 bits until one does not; then the column holds 64-bit cells.
        std::vector<std::int32_t> narrow;
        std::vector<std::int64_t> wide;
        bool isWide = false;
        std::vector<bool> nulls;
        QList<QString> texts;
        QHash<QByteArray, int> textIndex; // while building from raw bytes
        QHash<QString, int> stringIndex;  // while building from values
        QVariantList values;

        void append(std::int64_t cell);
        std::int64_t cell(int row) const { return isWide ? wide[size_t(row)] : narrow[size_t(row)]; }
    };
    void appendNull(Column& c);
    static int textOf(Column& c, const char* bytes, unsigned long length);

    QStringList m_fields;
    int compare(const Column& c, int a, int b) const;

    QList<Column> m_columns;
    int m_rows = 0;
    const ReportTable* m_joined = nullptr;
};
