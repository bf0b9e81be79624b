/*
 * A modal picker over the visitor dataset that VisitRegistration provides. It shows a read-only
 * grid with a search box that filters the dataset, detail fields bound to the current row, and a
 * navigator whose delete goes through sil. sec opens the dataset if needed, clears the search and
 * shows the dialog. It returns the id that secildi stored in m_sonuc, or -4 when the dialog is not
 * accepted, and it turns the filter off on the way out. Both a double-click and the choose button
 * go through secildi.
 */
#include "console/visitors/ZiyaretciSecForm.h"

#include "console/visitors/VisitRegistration.h"
#include "console/visitors/VisitorUi.h"
#include "platform/db/Dataset.h"
#include "platform/db/DbError.h"
#include "platform/ui/Binders.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/DbNavigator.h"
#include "platform/ui/Dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

ZiyaretciSecForm::ZiyaretciSecForm(VisitRegistration& registration, QWidget* parent)
    : QDialog(parent), m_registration(registration), m_ziyaretciler(registration.sources().ziyaretcitable) {
    Dataset* ziyaretcitable = m_ziyaretciler;
    setObjectName(QStringLiteral("ziyaretcisecform"));
    setWindowTitle(QStringLiteral("Ziyaretçi Seçimi"));
    m_model = new DatasetModel(ziyaretcitable, this);
    // Column 0 is the name, which the sort below relies on. Column 1 is the identity number.
    m_model->setReadOnly(true);
    m_model->addColumn(QStringLiteral("adisoyadi"), QStringLiteral("Adı Soyadı"));
    m_model->addColumn(QStringLiteral("kimlikno"), QStringLiteral("Kimlik No"));

    m_arama = new QLineEdit(this);
    VisitorUi::name(m_arama, QStringLiteral("ziyaretciara"), QStringLiteral("Ziyaretçi Adı veya Kimlik No"));
    FormControls::typeUpperCase(m_arama);
    // Each keystroke filters again through filtre, which does nothing while the dataset is closed.
    connect(m_arama, &QLineEdit::textChanged, this, &ZiyaretciSecForm::filtre);
    m_grid = FormControls::grid(this, QStringLiteral("ziyaretcigrid"), m_model, VisitorUi::ReadOnlyGrid);
    connect(m_grid, &QTableView::doubleClicked, this, &ZiyaretciSecForm::secildi);
    // Visitors are looked for by name: the list starts in Turkish alphabetical order.
    m_grid->sortByColumn(0, Qt::AscendingOrder);

    // The focused visitor's other details, read-only.
    auto* details = new QFormLayout;
    const std::pair<const char*, const char*> fields[] = {
        {"firma", "Firma / Kurum"}, {"telefon", "Telefon No"}, {"cep", "Cep Tel. No"}};
    for (const auto& [field, caption] : fields) {
        auto* e = new QLineEdit(this);
        VisitorUi::name(e, QString::fromLatin1(field) + QStringLiteral("goster"), QString::fromUtf8(caption));
        e->setReadOnly(true);
        // Each bound field shows the named column of the dataset's current row, so the details
        // follow the grid's focus.
        new LineEditBinder(e, ziyaretcitable, QString::fromLatin1(field));
        details->addRow(QString::fromUtf8(caption), e);
    }
    auto* notes = new QPlainTextEdit(this);
    VisitorUi::name(notes, QStringLiteral("aciklamagoster"), QStringLiteral("Ziyaretçi hakkında notlar"));
    notes->setReadOnly(true);
    new PlainTextBinder(notes, ziyaretcitable, QStringLiteral("aciklama"));
    details->addRow(QStringLiteral("Notlar"), notes);

    using Nav = DbNavigator;
    auto* navigator = Nav::withCaptions(
        ziyaretcitable,
        {{Nav::Delete, "Sil", "Ziyaretçiyi Sil"}, {Nav::Refresh, "Yenile", "Bilgileri Güncelle"}}, this);
    // A visitor goes after the window's own question; re-reading waits for the list to be read.
    navigator->setBeforeAction([this](Nav::Button b) {
        // Returning false stops the navigator's own delete. sil asks the question and deletes
        // through the registration.
        if (b == Nav::Delete) {
            sil();
            return false;
        }
        // Refresh runs only while the dataset is open.
        return m_ziyaretciler->isActive();
    });
    auto* sec = new QPushButton(QStringLiteral("Seç"), this);
    VisitorUi::name(sec, QStringLiteral("secbuton"), QStringLiteral("Seç"));
    connect(sec, &QPushButton::clicked, this, &ZiyaretciSecForm::secildi);
    auto* kapat = new QPushButton(QStringLiteral("Kapat"), this);
    VisitorUi::name(kapat, QStringLiteral("kapatbuton"), QStringLiteral("Kapat"));
    // Rejecting the dialog is what sec turns into -4.
    connect(kapat, &QPushButton::clicked, this, &QDialog::reject);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Ziyaretçi Adı veya Kimlik No"), this));
    left->addWidget(m_arama);
    left->addWidget(m_grid);
    left->addWidget(navigator);
    auto* right = new QVBoxLayout;
    right->addLayout(details);
    right->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(sec);
    buttons->addWidget(kapat);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    // The grid side and the detail side share the width 3 to 2.
    layout->addLayout(left, 3);
    layout->addLayout(right, 2);
    resize(640, 420);
}

int ZiyaretciSecForm::sec() {
    // m_sonuc is reset first, so an earlier pick never comes back from a later call that fails or
    // is cancelled.
    m_sonuc = -4;
    if (!m_ziyaretciler) return m_sonuc;
    try {
        if (!m_ziyaretciler->isActive()) m_ziyaretciler->open();
        m_arama->clear();
        filtre();
    } catch (const DbError& e) {
        dialogs().error(e, this);
        return m_sonuc;
    }
    // Any close that is not an accept forces -4, whatever secildi wrote.
    if (dialogs().exec(this) != QDialog::Accepted) m_sonuc = -4;
    // The dataset is left unfiltered after the picker closes. The pointer is tested again because
    // the dataset can be gone after the modal loop.
    if (m_ziyaretciler) m_ziyaretciler->setFiltered(false);
    return m_sonuc;
}

void ZiyaretciSecForm::filtre() {
    if (!m_ziyaretciler || !m_ziyaretciler->isActive()) return;
    // The filter comes from VisitRegistration::visitorFilter applied to the search text. sec calls
    // this right after clearing the search.
    m_ziyaretciler->setFilter(VisitRegistration::visitorFilter(m_arama->text()));
}

void ZiyaretciSecForm::secildi() {
    // With an empty list or no current row, nothing is stored and the dialog stays open.
    if (!m_ziyaretciler || m_ziyaretciler->isEmpty() || m_ziyaretciler->currentRow() < 0) return;
    m_sonuc = m_ziyaretciler->value(QStringLiteral("id")).toInt();
    accept();
}

void ZiyaretciSecForm::sil() {
    // Works only when there is a current row. The open visits of that visitor decide which
    // question is asked.
    if (!m_ziyaretciler || m_ziyaretciler->currentRow() < 0) return;
    try {
        const QList<OpenVisit> open = VisitRegistration::openVisitsOfVisitor(
            *m_registration.sources().db, m_ziyaretciler->value(QStringLiteral("id")));
        if (open.isEmpty()) {
            if (!dialogs().ask(QStringLiteral("Uyarı"),
                               QStringLiteral("Bu ziyaretçiyi silmek istediğinizden emin misiniz? "),
                               Dialogs::Icon::Question, this))
                return;
        } else {
            // The visitor is inside: deleting checks the visit out and frees its card, so ask naming it.
            QStringList visits;
            // For example, visit 7 with card A1 and visit 8 without a card give "Ziyaret No 7,
            // Kart No A1; Ziyaret No 8".
            for (const OpenVisit& z : open)
                visits << (z.kartno.isEmpty()
                               ? QStringLiteral("Ziyaret No %1").arg(z.id)
                               : QStringLiteral("Ziyaret No %1, Kart No %2").arg(z.id).arg(z.kartno));
            const QString text =
                QStringLiteral("Bu ziyaretçi içeride: açık ziyareti var (%1). Silinirse ziyaretin "
                               "çıkışı yapılır ve kartı boşa çıkar. Yine de silinsin mi?")
                    .arg(visits.join(QStringLiteral("; ")));
            // No is the default button, so only an explicit Yes goes on to delete.
            if (dialogs().message(QStringLiteral("Uyarı"), text, Dialogs::Icon::Warning,
                                  Dialogs::Buttons(Dialogs::Yes) | Dialogs::No, Dialogs::No,
                                  this) != Dialogs::Yes)
                return;
        }
        // The delete runs only after a yes to either question. The registration acts on the
        // dataset's current visitor.
        m_registration.deleteVisitor();
    } catch (const DbError& e) {
        // When the outcome is unknown, only the operator message is shown. A failure known to have
        // changed nothing gets an extra leading line before that message.
        dialogs().error(e.outcomeUnknown()
                            ? e.operatorMessage()
                            : QStringLiteral("Ziyaretçi silinemedi; hiçbir değişiklik yapılmadı.\n") +
                                  e.operatorMessage(),
                        this);
    }
}
