/*
 * Builds and evaluates in-memory row filters. The builder methods append conditions or nested
 * groups to a filter whose join is fixed at construction, and `matches` walks them against a value
 * getter the caller supplies, stopping at the first part that decides the join. Each condition
 * goes through `test`: LIKE uses `likeMatch`, a backtracking wildcard matcher over case-folded
 * text, and every other operator uses `compare`, which orders numbers numerically and anything
 * else as folded `textOf` text.
 */
#include "platform/db/DatasetFilter.h"

#include "platform/db/Connection.h"
#include "platform/db/NumberValue.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

DatasetFilter& DatasetFilter::add(const QString& field, FilterCondition::Op op, const QVariant& value) {
    m_conditions.append(FilterCondition{field, op, value});
    return *this;
}

DatasetFilter& DatasetFilter::startsWith(const QString& field, const QString& text) {
    // Escapes the typed text's own wildcards, then a trailing "%" accepts any remainder of the
    // field.
    return like(field, Connection::likePattern(text) + QLatin1Char('%'));
}

DatasetFilter& DatasetFilter::range(const QString& field, const QVariant& from, const QVariant& to) {
    // Inside an OR filter the two ends must still hold together.
    if (m_join == Join::And) {
        add(field, FilterCondition::Op::GreaterOrEqual, from);
        add(field, FilterCondition::Op::LessOrEqual, to);
    } else {
        // Adding both ends directly to an OR filter would let either end pass alone: for 10..20,
        // the value 5 would pass through "<= 20". The nested AND group recurses once into the
        // first branch.
        DatasetFilter g(Join::And);
        g.range(field, from, to);
        addGroup(g);
    }
    return *this;
}

DatasetFilter& DatasetFilter::addGroup(const DatasetFilter& group) {
    m_groups.append(group);
    return *this;
}

// Names can repeat: `range` adds its field twice, and group fields follow the filter's own.
QStringList DatasetFilter::fields() const {
    QStringList out;
    for (const FilterCondition& c : m_conditions)
        out << c.field;
    for (const DatasetFilter& g : m_groups)
        out << g.fields();
    return out;
}

// An empty filter passes under either join, because `any` stays false. Under OR with a=1 and b=2,
// a row with a=3 and b=2 fails the first test and returns true on the second.
bool DatasetFilter::matches(const ValueOf& valueOf) const {
    bool any = false;
    for (const FilterCondition& c : m_conditions) {
        const bool ok = test(c, valueOf(c.field));
        if (m_join == Join::And && !ok) return false;
        if (m_join == Join::Or && ok) return true;
        any = true;
    }
    for (const DatasetFilter& g : m_groups) {
        // `matches` of an empty group returns true, which would pass a whole OR filter; skipping
        // it makes the group neither pass nor restrict.
        if (g.isEmpty()) continue;
        const bool ok = g.matches(valueOf);
        if (m_join == Join::And && !ok) return false;
        if (m_join == Join::Or && ok) return true;
        any = true;
    }
    // AND: every part held. OR: none held, which only passes when there was nothing to test.
    return m_join == Join::And || !any;
}

// A null value gives an empty text, so it equals an empty value and matches "%". The fixed date
// formats make text order follow time order.
QString DatasetFilter::textOf(const QVariant& v) {
    if (v.isNull()) return {};
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        return v.toString();
    }
}

// Both the text and the pattern pass through here, so their letters fold the same way; the three i
// forms are replaced before case folding so that all of them end as a plain i.
QString DatasetFilter::folded(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        // I, İ and ı all fold to i: searches work with either the Turkish or the Latin casing rule.
        if (c == QChar(0x0130) || c == QChar(0x0131) || c == QLatin1Char('I')) c = QLatin1Char('i');
    }
    return out.toCaseFolded();
}

namespace {
// Tells whether `t` from index `ti` matches `p` from `pi`. A run of "%" counts as one, and a
// trailing run matches any rest. Otherwise every split is tried, the empty one first: "abc"
// against "a%c" fails at "bc" and then succeeds at "c".
bool likeAt(const QString& t, qsizetype ti, const QString& p, qsizetype pi) {
    while (pi < p.size()) {
        const QChar pc = p[pi];
        if (pc == QLatin1Char('%')) {
            while (pi < p.size() && p[pi] == QLatin1Char('%'))
                ++pi;
            if (pi == p.size()) return true;
            for (qsizetype k = ti; k <= t.size(); ++k)
                if (likeAt(t, k, p, pi)) return true;
            return false;
        }
        // The pattern still needs a character but the text has run out.
        if (ti >= t.size()) return false;
        if (pc == QLatin1Char('\\')) {
            // An escaped character is literal; a trailing escape stands for itself.
            if (pi + 1 < p.size()) ++pi;
            if (p[pi] != t[ti]) return false;
        } else if (pc != QLatin1Char('_') && pc != t[ti]) {
            return false;
        }
        ++ti;
        ++pi;
    }
    // The pattern is used up, so it is a match only when the text is too.
    return ti == t.size();
}
} // namespace

bool DatasetFilter::likeMatch(const QString& text, const QString& pattern) {
    return likeAt(folded(text), 0, folded(pattern), 0);
}

int DatasetFilter::compare(const QVariant& a, const QVariant& b) {
    // Both sides must be numbers: 9 against 10 gives -1, whereas as text "9" sorts after "10". A
    // number against text compares as text.
    if (isNumberValue(a) && isNumberValue(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return folded(textOf(a)).compare(folded(textOf(b)));
}

bool DatasetFilter::test(const FilterCondition& c, const QVariant& v) {
    using Op = FilterCondition::Op;
    switch (c.op) {
    case Op::Like:
        // The row value becomes text through `textOf`, so a date can be matched with a pattern in
        // yyyy-MM-dd form.
        return likeMatch(textOf(v), c.value.toString());
    case Op::Equal:
        return compare(v, c.value) == 0;
    case Op::NotEqual:
        return compare(v, c.value) != 0;
    case Op::Less:
        return compare(v, c.value) < 0;
    case Op::LessOrEqual:
        return compare(v, c.value) <= 0;
    case Op::Greater:
        return compare(v, c.value) > 0;
    case Op::GreaterOrEqual:
        return compare(v, c.value) >= 0;
    }
    // Reached only for an `Op` value outside the listed enumerators.
    return false;
}
