/*
 * Lets the operator pick a visitor card from the shared kartlar dataset through a read-only grid
 * narrowed by a search box. sec re-reads the cards, applies kartfiltre with the visit's current
 * card, puts the cursor on that card and runs the dialog. "Seç" or a double-click stores the
 * focused card number and accepts. The filter is lifted again when the dialog ends.
 */
#include "console/visitors/KartSecForm.h"

#include "console/visitors/VisitRegistration.h"
#include "console/visitors/VisitorUi.h"
#include "platform/db/Dataset.h"
#include "platform/db/DbError.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

KartSecForm::KartSecForm(Dataset* kartlartable, QWidget* parent) : QDialog(parent), m_kartlar(kartlartable) {
    setObjectName(QStringLiteral("kartsecform"));
    setWindowTitle(QStringLiteral("Kart Seçimi"));
    m_model = new DatasetModel(kartlartable, this);
    m_model->setReadOnly(true);
    m_model->addColumn(QStringLiteral("id"), QStringLiteral("ID"));
    m_model->addColumn(QStringLiteral("kartno"), QStringLiteral("Kart No"));
    m_arama = new QLineEdit(this);
    VisitorUi::name(m_arama, QStringLiteral("kartara"), QStringLiteral("Kart Ara"));
    // Each keystroke applies the filter again.
    connect(m_arama, &QLineEdit::textChanged, this, &KartSecForm::filtrele);
    m_grid = FormControls::grid(this, QStringLiteral("kartgrid"), m_model, VisitorUi::ReadOnlyGrid);
    connect(m_grid, &QTableView::doubleClicked, this, &KartSecForm::secildi);
    auto* sec = new QPushButton(QStringLiteral("Seç"), this);
    VisitorUi::name(sec, QStringLiteral("secbuton"), QStringLiteral("Seç"));
    connect(sec, &QPushButton::clicked, this, &KartSecForm::secildi);
    auto* kapat = new QPushButton(QStringLiteral("Kapat"), this);
    VisitorUi::name(kapat, QStringLiteral("kapatbuton"), QStringLiteral("Kapat"));
    connect(kapat, &QPushButton::clicked, this, &QDialog::reject);

    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Kart Ara"), this));
    search->addWidget(m_arama);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(sec);
    buttons->addWidget(kapat);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    resize(320, 420);
}

QString KartSecForm::sec(const QString& hatirlanan) {
    m_hatirlanan = hatirlanan;
    m_sonuc.clear();
    if (!m_kartlar) return {};
    try {
        // A pending edit on the shared dataset is cancelled before the re-read.
        if (m_kartlar->isEditing()) m_kartlar->cancel();
        if (m_kartlar->isActive())
            m_kartlar->refresh();
        else
            m_kartlar->open();
        // Signals are blocked so that clearing the text does not filter once here and then again
        // on the next line.
        m_arama->blockSignals(true);
        m_arama->clear();
        m_arama->blockSignals(false);
        filtrele();
        // Puts the cursor on the visit's own card, which kartfiltre keeps whatever its durum.
        m_kartlar->locate(QStringLiteral("kartno"), hatirlanan);
    } catch (const DbError& e) {
        dialogs().error(e, this);
        return {};
    }
    // Closing any other way than "Seç" chooses nothing.
    if (dialogs().exec(this) != QDialog::Accepted) m_sonuc.clear();
    // Other users of the dataset see every card again.
    if (m_kartlar) m_kartlar->setFiltered(false);
    return m_sonuc;
}

void KartSecForm::filtrele() {
    if (!m_kartlar || !m_kartlar->isActive()) return;
    m_kartlar->setFilter(VisitRegistration::kartfiltre(m_arama->text(), m_hatirlanan));
}

void KartSecForm::secildi() {
    if (!m_kartlar || m_kartlar->currentRow() < 0) return;
    // The result is cut to its first 20 characters.
    m_sonuc = m_kartlar->value(QStringLiteral("kartno")).toString().left(20);
    accept();
}
