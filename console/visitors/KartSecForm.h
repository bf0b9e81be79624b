#pragma once

#include "platform/db/Dataset.h"

#include <QDialog>
#include <QPointer>

class DatasetModel;
class QLineEdit;
class QTableView;

// Tkartsecform ("Kart Seçimi"): the free visitor cards and the visit's own card, narrowed by "Kart Ara".
class KartSecForm : public QDialog {
    Q_OBJECT
public:
    explicit KartSecForm(Dataset* kartlartable, QWidget* parent = nullptr);

    // Shows the picker for a visit whose card is hatirlanan; the chosen card number (at most 20
    // characters) or an empty text when closed without a choice.
    QString sec(const QString& hatirlanan);
    QString sonuc() const { return m_sonuc; }
    // Applies the search text (kartfiltre).
    void filtrele();
    // "Seç" and a double-click: the focused card.
    void secildi();

    QLineEdit* aramaEdit() const { return m_arama; }
    QTableView* grid() const { return m_grid; }

private:
    QPointer<Dataset> m_kartlar;
    DatasetModel* m_model = nullptr;
    QLineEdit* m_arama = nullptr;
    QTableView* m_grid = nullptr;
    QString m_hatirlanan;
    QString m_sonuc;
};
