#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

// One test of a row filter: a field compared with a value.
struct FilterCondition {
    enum class Op { Equal, NotEqual, Like, Less, LessOrEqual, Greater, GreaterOrEqual };
    QString field;
    Op op = Op::Equal;
    QVariant value;
};

// An in-memory row filter: conditions and nested groups joined by AND or OR. Text is compared without
// regard to letter case; LIKE takes "%" (any run) and "_" (one character), and "\" makes the character
// after it literal, as the server's LIKE does; ranges compare numbers as
// numbers when both sides are numbers, everything else as text (dates as yyyy-MM-dd[ HH:mm:ss]).
// An empty group restricts nothing.
class DatasetFilter {
public:
    enum class Join { And, Or };
    using ValueOf = std::function<QVariant(const QString& field)>;

    explicit DatasetFilter(Join join = Join::And) : m_join(join) {}

    DatasetFilter& add(const QString& field, FilterCondition::Op op, const QVariant& value);
    DatasetFilter& equal(const QString& field, const QVariant& value) {
        return add(field, FilterCondition::Op::Equal, value);
    }
    // "LIKE pattern", e.g. like("adi", text + "%") for "starts with".
    DatasetFilter& like(const QString& field, const QString& pattern) {
        return add(field, FilterCondition::Op::Like, pattern);
    }
    // The field starts with typed text, its "%" and "_" taken literally (Connection::likePattern).
    DatasetFilter& startsWith(const QString& field, const QString& text);
    // from <= field <= to.
    DatasetFilter& range(const QString& field, const QVariant& from, const QVariant& to);
    DatasetFilter& addGroup(const DatasetFilter& group);

    Join join() const { return m_join; }
    bool isEmpty() const { return m_conditions.isEmpty() && m_groups.isEmpty(); }
    const QList<FilterCondition>& conditions() const { return m_conditions; }
    const QList<DatasetFilter>& groups() const { return m_groups; }
    // The fields the filter reads.
    QStringList fields() const;

    bool matches(const ValueOf& valueOf) const;

    // Helpers shared with lookups and tests.
    static bool likeMatch(const QString& text, const QString& pattern);
    static QString textOf(const QVariant& v);
    // Text without regard to letter case; Turkish dotted and dotless i count as i.
    static QString folded(const QString& text);
    // <0, 0, >0 as above (numbers numerically when both are numbers, else folded text).
    static int compare(const QVariant& a, const QVariant& b);

private:
    static bool test(const FilterCondition& c, const QVariant& v);

    Join m_join;
    QList<FilterCondition> m_conditions;
    QList<DatasetFilter> m_groups;
};
