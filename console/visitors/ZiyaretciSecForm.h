#pragma once

#include "platform/db/Dataset.h"

#include <QDialog>
#include <QPointer>

class DatasetModel;
class VisitRegistration;
class QLineEdit;
class QTableView;

// Tziyaretcisecform ("Ziyaretçi Seçimi"): the known visitors, searched by name or identity number.
class ZiyaretciSecForm : public QDialog {
    Q_OBJECT
public:
    // The visitors are the operation's ziyaretcitable; deleting one checks its open visits out.
    explicit ZiyaretciSecForm(VisitRegistration& registration, QWidget* parent = nullptr);

    // Shows the picker; the chosen visitor's id, or -4 when closed without a choice.
    int sec();
    int sonuc() const { return m_sonuc; }
    void filtre();
    void secildi();
    // Navigator Delete, after asking (naming the visitor's open visits, if any).
    void sil();

    QLineEdit* aramaEdit() const { return m_arama; }
    QTableView* grid() const { return m_grid; }

private:
    VisitRegistration& m_registration;
    QPointer<Dataset> m_ziyaretciler;
    DatasetModel* m_model = nullptr;
    QLineEdit* m_arama = nullptr;
    QTableView* m_grid = nullptr;
    int m_sonuc = -4;
};
