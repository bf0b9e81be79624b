/*
 * Edits the card pool in a grid bound to the caller's kartlar dataset, with a navigator whose
 * actions the form intercepts. A before-post handler keeps each card's durum in step with its
 * ziyaretno. Navigator Insert is replaced by ekle, which appends a row with the smallest unused
 * code, and navigator Delete first goes through kullanimdakiniSil, which asks its own question
 * about a card on an open visit. ac re-reads the pool, runs the dialog and drops any unposted edit
 * when it closes.
 */
#include "console/visitors/KartForm.h"

#include "console/visitors/VisitRegistration.h"
#include "console/visitors/VisitorUi.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/DbError.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/DbNavigator.h"
#include "platform/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

KartForm::KartForm(Connection& db, Dataset* kartlartable, QWidget* parent)
    : QDialog(parent), m_db(db), m_kartlar(kartlartable) {
    setObjectName(QStringLiteral("kartform"));
    setWindowTitle(QStringLiteral("Ziyaretçilere Verilecek Kart Tanımları"));
    m_model = new DatasetModel(kartlartable, this);
    m_model->addColumn(QStringLiteral("id"), QStringLiteral("Kod"));
    m_model->addColumn(QStringLiteral("kartno"), QStringLiteral("Kart No"));
    const int durum = m_model->addColumn(QStringLiteral("durum"), QStringLiteral("Durumu"));
    m_model->setValueMap(durum, {{0, QStringLiteral("Aktif")}, {1, QStringLiteral("Kullanımda")}});
    // A card's state follows its visit number (written together on post), so it is not typed apart.
    m_model->setColumnReadOnly(durum);
    m_model->addColumn(QStringLiteral("ziyaretno"), QStringLiteral("Ziyaret No"));
    m_grid = FormControls::grid(this, QStringLiteral("kartlargrid"), m_model, VisitorUi::EditableGrid);
    // Bound = (1, visit), free = (0, 0): never one without the other.
    m_beforePost = kartlartable->addHandler(Dataset::Event::BeforePost, [](Dataset& ds) {
        // Example: ziyaretno 7 posts durum 1; ziyaretno -3 is reset to 0 and posts durum 0; an
        // empty ziyaretno becomes 0 with durum 0.
        const int visit = ds.value(QStringLiteral("ziyaretno")).toInt();
        const int durum = visit > 0 ? 1 : 0;
        if (visit < 0) ds.setValue(QStringLiteral("ziyaretno"), 0);
        if (ds.value(QStringLiteral("durum")).toInt() != durum || ds.value(QStringLiteral("durum")).isNull())
            ds.setValue(QStringLiteral("durum"), durum);
        if (ds.value(QStringLiteral("ziyaretno")).isNull()) ds.setValue(QStringLiteral("ziyaretno"), 0);
    });

    using Nav = DbNavigator;
    m_nav = Nav::editing(kartlartable, this);
    // A new card takes the smallest free code; a card on an open visit goes only after its own question,
    // any other after the navigator's.
    m_nav->setBeforeAction([this](Nav::Button b) {
        // Returning false stops the navigator's own action. Insert is done by ekle instead, and
        // Delete goes ahead only when kullanimdakiniSil reports that the card is on no open visit.
        if (b == Nav::Insert)
            ekle();
        else if (b == Nav::Delete)
            return !kullanimdakiniSil();
        else
            return true;
        return false;
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addWidget(m_nav);
    resize(460, 420);
}

KartForm::~KartForm() {
    // The QPointer is null once the dataset is gone, so the handler is removed only from a living
    // dataset.
    if (m_kartlar) m_kartlar->removeHandler(m_beforePost);
}

int KartForm::ac() {
    if (!m_kartlar) return QDialog::Rejected;
    try {
        // Any filter left on the shared dataset is dropped so that every card is listed.
        m_kartlar->setFiltered(false);
        if (m_kartlar->isActive())
            m_kartlar->refresh();
        else
            m_kartlar->open();
    } catch (const DbError& e) {
        // A failed open or refresh is reported, and the editor is not shown.
        dialogs().error(e, this);
        return QDialog::Rejected;
    }
    const int r = dialogs().exec(this);
    // An edit still pending when the dialog closes is discarded, not posted.
    if (m_kartlar && m_kartlar->isEditing()) m_kartlar->cancel();
    return r;
}

bool KartForm::kullanimdakiniSil() {
    // A row still being inserted has no stored visit, so it goes to the navigator's own question,
    // as does a card with no open visit.
    if (!m_kartlar || m_kartlar->currentRow() < 0 || m_kartlar->state() == Dataset::State::Insert)
        return false;
    const QList<OpenVisit> open =
        VisitRegistration::openVisitOfCard(m_db, m_kartlar->value(QStringLiteral("id")));
    if (open.isEmpty()) return false;
    const OpenVisit& z = open.first();
    const QString visit = z.adisoyadi.isEmpty()
                              ? QStringLiteral("Ziyaret No %1").arg(z.id)
                              : QStringLiteral("Ziyaret No %1, %2").arg(z.id).arg(z.adisoyadi);
    // The visitor's next swipe would be refused as an unknown card.
    if (dialogs().message(
            QStringLiteral("Uyarı"),
            QStringLiteral("Bu kart açık bir ziyarette kullanılıyor (%1). Yine de silinsin mi?").arg(visit),
            Dialogs::Icon::Warning, Dialogs::Buttons(Dialogs::Yes) | Dialogs::No, Dialogs::No,
            this) == Dialogs::Yes)
        m_kartlar->remove();
    // True whatever the answer, so the navigator neither asks again nor deletes on its own.
    return true;
}

void KartForm::ekle() {
    if (!m_kartlar) return;
    // The codes are read from the server in sorted order, not from the grid's rows.
    const QString sql = QStringLiteral("select id from kartlar order by id");
    const SqlResult r = m_db.exec(sql);
    if (!r.ok) throw DbError::fromResult(r, sql);
    QList<qint64> ids;
    ids.reserve(r.rows.size());
    for (int i = 0; i < r.rows.size(); ++i)
        ids << r.value(i, QStringLiteral("id")).toLongLong();
    // Example: stored ids 1, 2, 4 give code 3; ids 2, 3 give 1; no rows give 1.
    const qint64 code = VisitRegistration::smallestFreeCode(ids);
    m_kartlar->append();
    m_kartlar->setValue(QStringLiteral("id"), code);
    m_kartlar->setValue(QStringLiteral("durum"), 0);
    m_kartlar->setValue(QStringLiteral("ziyaretno"), 0);
}
