#pragma once

#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class Dataset;

// Turkish alphabetical order (C < Ç < D, I < İ, S < Ş, O < Ö, U < Ü), without regard to case and with the
// digits inside a text compared as numbers, for every list the console sorts in the program.
namespace TurkishOrder {
// <0, 0 or >0 as a sorts before, with or after b.
int compareText(const QString& a, const QString& b);
// Values by their kind: numbers as numbers, dates and times in time order, everything else as text. A null
// value sorts first.
int compare(const QVariant& a, const QVariant& b);
void sort(QStringList& texts);
// The dataset's visible rows in Turkish order of a field's texts (a code table shown in a list).
QList<int> rowsByText(const Dataset& dataset, const QString& field);
} // namespace TurkishOrder

// Sorts the rows of any model by the text or value a column shows, in Turkish order. Rows of another kind
// than data (a group's caption, its totals) can be kept in place through rankOf: rows sort by rank first,
// then rows of the same rank by value when their rank is sortable, else by their place in the source.
class TurkishSortProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    struct Rank {
        int rank = 0;
        bool sortable = true;
    };
    using RankOf = std::function<Rank(const QModelIndex& sourceIndex)>;

    explicit TurkishSortProxy(QObject* parent = nullptr);
    void setRankOf(RankOf rankOf) { m_rankOf = std::move(rankOf); }

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    RankOf m_rankOf;
};
