#pragma once

#include <QIdentityProxyModel>

class Dataset;
class QFontMetrics;
class DatasetModel;

// The live movement grid's columns over harekettable: texts through the dataset model, and on top the
// pictures of permission, direction and outcome and the row colours by `gecisdurum`.
class MovementGridModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    enum Column {
        SNo,
        Izin,
        KartNo,
        Isim,
        Tarih,
        Saat,
        Kapi,
        Cihaz,
        GirCik,
        OnaySekli,
        Aciklama,
        ColumnCount
    };

    // kapigruptable and cihaztable give the door-group and device names.
    MovementGridModel(Dataset* harekettable, Dataset* kapigruptable, Dataset* cihaztable,
                      QObject* parent = nullptr);

    DatasetModel* source() const { return m_source; }
    // Width that shows the longest outcome text with its picture.
    static int reasonWidth(const QFontMetrics& fm);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QVariant field(int row, const char* name) const;
    Dataset* m_table;
    DatasetModel* m_source;
};
