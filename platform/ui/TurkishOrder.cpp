#include "platform/ui/TurkishOrder.h"

#include "platform/db/Dataset.h"
#include "platform/db/NumberValue.h"

#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <algorithm>

namespace TurkishOrder {

namespace {
const QCollator& collator() {
    // A collator is not safe to share between threads; each thread gets its own.
    thread_local const QCollator c = [] {
        QCollator t(QLocale(QLocale::Turkish, QLocale::Turkey));
        t.setCaseSensitivity(Qt::CaseInsensitive);
        t.setNumericMode(true);
        return t;
    }();
    return c;
}

template <typename T> int order(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}
} // namespace

int compareText(const QString& a, const QString& b) {
    const int c = collator().compare(a, b);
    // Texts equal but for case still get one fixed order.
    return c != 0 ? c : a.compare(b);
}

int compare(const QVariant& a, const QVariant& b) {
    const bool an = a.isNull() || !a.isValid(), bn = b.isNull() || !b.isValid();
    if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
    const int ta = a.metaType().id(), tb = b.metaType().id();
    if (isNumberValue(a) && isNumberValue(b)) return order(a.toDouble(), b.toDouble());
    if (ta == tb) {
        if (ta == QMetaType::QDate) return order(a.toDate(), b.toDate());
        if (ta == QMetaType::QTime) return order(a.toTime(), b.toTime());
        if (ta == QMetaType::QDateTime) return order(a.toDateTime(), b.toDateTime());
    }
    return compareText(a.toString(), b.toString());
}

void sort(QStringList& texts) {
    std::stable_sort(texts.begin(), texts.end(),
                     [](const QString& a, const QString& b) { return compareText(a, b) < 0; });
}

QList<int> rowsByText(const Dataset& dataset, const QString& field) {
    QList<int> rows;
    QStringList texts;
    for (int r = 0; r < dataset.rowCount(); ++r) {
        rows << r;
        texts << dataset.value(r, field).toString();
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [&](int a, int b) { return compareText(texts[a], texts[b]) < 0; });
    return rows;
}

} // namespace TurkishOrder

TurkishSortProxy::TurkishSortProxy(QObject* parent) : QSortFilterProxyModel(parent) {}

bool TurkishSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    if (m_rankOf) {
        const Rank l = m_rankOf(left), r = m_rankOf(right);
        // Ranks and unsortable rows keep their order in both directions: the proxy reverses what this says
        // for a descending sort, so the answer is turned back for them.
        const bool descending = sortOrder() == Qt::DescendingOrder;
        if (l.rank != r.rank) return (l.rank < r.rank) != descending;
        if (!l.sortable) return (left.row() < right.row()) != descending;
    }
    const QVariant a = left.data(sortRole()), b = right.data(sortRole());
    return TurkishOrder::compare(a, b) < 0;
}
