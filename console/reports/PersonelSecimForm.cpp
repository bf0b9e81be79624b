/*
 * A modal personnel picker over a personnel dataset shared with other windows. The grid reads the
 * dataset through DatasetModel and a Proxy whose filterAcceptsRow delegates to
 * PersonelSecimFilter::accepts, so narrowing affects only this grid. Card-box and code-combo
 * changes rebuild a Codes filter through DoFilter, typing in the search box replaces it with a
 * Search filter, and whichever was applied last wins. "Tamam" runs BuildList, which collects the
 * ids of the rows left visible. done empties the boxes and code lists, and showEvent refills the
 * codes.
 */
#include "console/reports/PersonelSecimForm.h"

#include "console/reportengine/PassageReports.h"
#include "core/recording/TextFunctions.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/DatasetFilter.h"
#include "platform/db/DbError.h"
#include "platform/ui/CheckCombo.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormControls.h"
#include "platform/ui/TurkishOrder.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// This is the empty text the code CheckCombos show when nothing is checked. codes() compares box
// texts with it to tell "no restriction" from a list.
const QString Farketmez = QStringLiteral("Farketmez");

// Both sides are folded before comparing, so card order and equality ignore case.
int compareText(const QString& a, const QString& b) {
    return DatasetFilter::folded(a).compare(DatasetFilter::folded(b));
}
} // namespace

// Filter
// -----------------------------------------------------------------------------------------------------

QStringList PersonelSecimFilter::pieces(const QString& boxText) {
    QStringList out;
    // The text is split at each "," and the pieces are kept in order; "1,3" yields "1" and "3".
    const int n = parca_sayisi(boxText, QStringLiteral(","));
    for (int i = 0; i < n; ++i)
        out << parca_al(boxText, QStringLiteral(","), i);
    return out;
}

PersonelSecimFilter PersonelSecimFilter::codes(const QString& fromCard, const QString& toCard,
                                               const QString& departman, const QString& sirket,
                                               const QString& bolum, const QString& emptyText) {
    PersonelSecimFilter f;
    f.mode = Mode::Codes;
    // The range is taken only when both ends are typed. One empty end leaves the card range off.
    if (!fromCard.isEmpty() && !toCard.isEmpty()) {
        f.fromCard = fromCard;
        f.toCard = toCard;
    }
    // A box showing Farketmez keeps its list empty, and accepts lets an empty list pass any value.
    if (departman != emptyText) f.departmanlar = pieces(departman);
    if (sirket != emptyText) f.sirketler = pieces(sirket);
    if (bolum != emptyText) f.bolumler = pieces(bolum);
    return f;
}

bool PersonelSecimFilter::accepts(const QVariant& kartno, const QVariant& adi, const QVariant& soyadi,
                                  const QVariant& sirket, const QVariant& departman,
                                  const QVariant& bolum) const {
    const QString card = kartno.toString();
    switch (mode) {
    case Mode::Off:
        return true;
    case Mode::Search: {
        // likePattern prepares the typed text for a LIKE match, and the trailing % makes it a
        // prefix match. A row passes if its card, name or surname starts with the text.
        const QString pattern = Connection::likePattern(search) + QLatin1Char('%');
        return DatasetFilter::likeMatch(card, pattern) || DatasetFilter::likeMatch(adi.toString(), pattern) ||
               DatasetFilter::likeMatch(soyadi.toString(), pattern);
    }
    case Mode::Cards:
        // Cards compares folded text, so "ab12" matches "AB12".
        for (const QString& c : cards)
            if (compareText(card, c) == 0) return true;
        return false;
    case Mode::Codes:
        break;
    }
    // codes() sets fromCard and toCard together, so a non-empty fromCard implies a toCard. The
    // comparison is by text. Example: with "100".."200", card "150" passes, while "30" fails
    // because "3" sorts after "2".
    if (!fromCard.isEmpty() && (compareText(card, fromCard) < 0 || compareText(card, toCard) > 0))
        return false;
    // A null field fails any non-empty list, so people without that code drop out once a code is
    // chosen. The list pieces are trimmed; the row value is not.
    auto oneOf = [](const QStringList& list, const QVariant& v) {
        if (list.isEmpty()) return true;
        if (v.isNull()) return false;
        const QString t = v.toString();
        for (const QString& p : list)
            if (t == p.trimmed()) return true;
        return false;
    };
    // Within one box the checked codes are alternatives, and across the three boxes they must all
    // hold.
    return oneOf(departmanlar, departman) && oneOf(sirketler, sirket) && oneOf(bolumler, bolum);
}

// The grid's own row filter over the shared personnel dataset: the dataset itself stays unfiltered for the
// other windows.
class PersonelSecimForm::Proxy : public TurkishSortProxy {
public:
    using TurkishSortProxy::TurkishSortProxy;
    // The dataset is stored with the rule so filterAcceptsRow can read row values.
    // invalidateFilter re-runs the filter over all rows at once.
    void setRule(const PersonelSecimFilter& f, Dataset* ds) {
        m_rule = f;
        m_ds = ds;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex&) const override {
        // With filtering off, or once the QPointer finds the dataset gone, every row passes.
        if (!m_ds || m_rule.mode == PersonelSecimFilter::Mode::Off) return true;
        auto v = [&](const char* f) { return m_ds->value(row, QString::fromLatin1(f)); };
        return m_rule.accepts(v("kartno"), v("adi"), v("soyadi"), v("sirket_kod"), v("departman_kod"),
                              v("bolum_kod"));
    }

private:
    PersonelSecimFilter m_rule;
    QPointer<Dataset> m_ds;
};

// Window
// ------------------------------------------------------------------------------------------------------

PersonelSecimForm::PersonelSecimForm(const PersonelSecimContext& context, QWidget* parent)
    : QDialog(parent), m_context(context), m_personel(context.personel) {
    setObjectName(QStringLiteral("personelsecimform"));
    setWindowTitle(QStringLiteral("Personel Seçimi"));
    resize(640, 520);

    // Each label is its control's buddy and also gives the control its accessible name, trimmed of
    // the indenting spaces.
    auto label = [this](const QString& text, const char* name, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setBuddy(buddy);
        buddy->setAccessibleName(text.trimmed());
        return l;
    };
    auto cardBox = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(true);
        // The box is editable without inserting, so typed card numbers filter the grid but never
        // join the list.
        c->setInsertPolicy(QComboBox::NoInsert);
        // The typed text is the value: no completion may change it.
        c->setCompleter(nullptr);
        return c;
    };
    m_from = cardBox("kartindan");
    m_to = cardBox("kartina");
    m_sirket = new CheckCombo(Farketmez, this);
    m_sirket->setObjectName(QStringLiteral("sirketbox"));
    m_departman = new CheckCombo(Farketmez, this);
    m_departman->setObjectName(QStringLiteral("departmanbox"));
    m_bolum = new CheckCombo(Farketmez, this);
    m_bolum->setObjectName(QStringLiteral("bolumbox"));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("personelara"));

    auto* inputs = new QGridLayout;
    inputs->addWidget(label(QStringLiteral("    Kartından"), "kartindan_label", m_from), 0, 0);
    inputs->addWidget(m_from, 0, 1);
    inputs->addWidget(label(QStringLiteral("    Kartına"), "kartina_label", m_to), 1, 0);
    inputs->addWidget(m_to, 1, 1);
    m_sirketLabel = label(QString(), "sirket_label", m_sirket);
    m_departmanLabel = label(QString(), "departman_label", m_departman);
    m_bolumLabel = label(QString(), "bolum_label", m_bolum);
    inputs->addWidget(m_sirketLabel, 0, 2);
    inputs->addWidget(m_sirket, 0, 3);
    inputs->addWidget(m_departmanLabel, 1, 2);
    inputs->addWidget(m_departman, 1, 3);
    inputs->addWidget(m_bolumLabel, 2, 2);
    inputs->addWidget(m_bolum, 2, 3);
    inputs->addWidget(label(QStringLiteral("   Personel Ara"), "personelara_label", m_search), 2, 0);
    inputs->addWidget(m_search, 2, 1);

    m_model = new DatasetModel(m_personel, this);
    m_model->addColumn(QStringLiteral("kartno"), QStringLiteral("Kart No"));
    m_model->addColumn(QStringLiteral("adi"), QStringLiteral("Adı"));
    m_model->addColumn(QStringLiteral("soyadi"), QStringLiteral("Soyadı"));
    m_model->setReadOnly(true);
    m_proxy = new Proxy(this);
    m_proxy->setSourceModel(m_model);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("personelgrid"));
    m_grid->setAccessibleName(QStringLiteral("Personel listesi"));
    m_grid->setModel(m_proxy);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    FormControls::sortByHeader(m_grid);
    FormControls::fitColumns(m_grid);

    m_ok = new QPushButton(QStringLiteral("Tamam"), this);
    m_ok->setObjectName(QStringLiteral("tamambuton"));
    m_cancel = new QPushButton(QStringLiteral("İptal"), this);
    m_cancel->setObjectName(QStringLiteral("iptalbuton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(inputs);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    // The card boxes list the card numbers of the personnel dataset.
    if (m_personel && m_personel->isActive())
        for (int r = 0; r < m_personel->rowCount(); ++r) {
            const QString card = m_personel->value(r, QStringLiteral("kartno")).toString();
            m_from->addItem(card);
            m_to->addItem(card);
        }
    // Starting with no current item and empty text keeps the card range off until both ends are
    // filled.
    m_from->setCurrentIndex(-1);
    m_to->setCurrentIndex(-1);
    m_from->setEditText(QString());
    m_to->setEditText(QString());

    // Every edit of a card box refilters, so the range takes effect as soon as both ends are
    // non-empty.
    connect(m_from, &QComboBox::editTextChanged, this, [this] { DoFilter(); });
    connect(m_to, &QComboBox::editTextChanged, this, [this] { DoFilter(); });
    for (CheckCombo* c : {m_sirket, m_departman, m_bolum})
        connect(c, &CheckCombo::checkedChanged, this, [this] {
            // m_filling is true while fillCodes or done clear and refill the combos, so those bulk
            // changes do not each trigger a refilter.
            if (!m_filling) DoFilter();
        });
    // search replaces the code filter entirely. The card and code boxes count again only once one
    // of them changes.
    connect(m_search, &QLineEdit::textChanged, this, &PersonelSecimForm::search);
    connect(m_grid, &QTableView::doubleClicked, this, [this] { narrowToFocused(); });
    // The list shares the personnel dataset with other windows: moving through it moves the dataset.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!m_personel || !current.isValid()) return;
                // The grid row is a proxy row and is mapped back to the source, because filtering
                // and header sorting reorder rows.
                const int row = sourceRow(current.row());
                // Skipping the row that is already current avoids a needless move of the shared
                // dataset.
                if (row < 0 || row == m_personel->currentRow()) return;
                try {
                    // A DbError from moving the shared dataset is shown as an error dialog, and
                    // the grid keeps its own current index.
                    m_personel->setCurrentRow(row);
                } catch (const DbError& e) {
                    dialogs().error(e, this);
                }
            });
    connect(m_ok, &QPushButton::clicked, this, [this] {
        // BuildList reads the grid's rows and selection before accept closes the dialog.
        BuildList();
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The code lists are filled here and again in showEvent after done has emptied them.
    fillCodes();
}

PersonelSecimForm::~PersonelSecimForm() = default;

void PersonelSecimForm::fillCodes() {
    m_filling = true;
    // Example: a 22-letter caption becomes four spaces plus its first 20 letters, since the padded
    // text is cut at 24 characters.
    auto cut = [](const QString& caption) { return (QStringLiteral("    ") + caption).left(24); };
    m_sirketLabel->setText(cut(m_context.sirketLabel));
    m_departmanLabel->setText(cut(m_context.departmanLabel));
    m_bolumLabel->setText(cut(m_context.bolumLabel));
    m_sirket->setAccessibleName(m_context.sirketLabel);
    m_departman->setAccessibleName(m_context.departmanLabel);
    m_bolum->setAccessibleName(m_context.bolumLabel);
    auto fill = [](CheckCombo* box, Dataset* table) {
        box->clearItems();
        if (!table || !table->isActive()) return;
        // Rows are added in Turkish text order of aciklama. The id is the short text and the
        // value, so box texts come out as id lists such as "1,3".
        for (int r : TurkishOrder::rowsByText(*table, QStringLiteral("aciklama")))
            box->addCheckItem(table->value(r, QStringLiteral("aciklama")).toString(),
                              table->value(r, QStringLiteral("id")).toString());
    };
    fill(m_sirket, m_context.sirket);
    fill(m_departman, m_context.departman);
    fill(m_bolum, m_context.bolum);
    m_filling = false;
}

void PersonelSecimForm::showEvent(QShowEvent* event) {
    // All three boxes empty marks a dialog after done. A missing or inactive code table stays
    // empty, so fillCodes may run again at the next showing.
    if (m_sirket->itemCount() == 0 && m_departman->itemCount() == 0 && m_bolum->itemCount() == 0) fillCodes();
    QDialog::showEvent(event);
}

void PersonelSecimForm::done(int result) {
    // Every way out leaves the boxes empty for the next showing.
    {
        // Signals are blocked so that clearing the card boxes does not refilter the grid while the
        // dialog closes.
        const QSignalBlocker b1(m_from), b2(m_to);
        m_from->setEditText(QString());
        m_to->setEditText(QString());
    }
    // m_filling suppresses the refilter that clearItems' checkedChanged would otherwise trigger.
    m_filling = true;
    m_sirket->clearItems();
    m_departman->clearItems();
    m_bolum->clearItems();
    m_filling = false;
    m_from->setFocus();
    QDialog::done(result);
}

void PersonelSecimForm::applyFilter(const PersonelSecimFilter& filter) {
    m_filter = filter;
    m_proxy->setRule(filter, m_personel);
}

void PersonelSecimForm::DoFilter() {
    // Every box's current text is read, so one change re-evaluates the whole set of choices.
    applyFilter(PersonelSecimFilter::codes(m_from->currentText(), m_to->currentText(), m_departman->text(),
                                           m_sirket->text(), m_bolum->text(), Farketmez));
}

void PersonelSecimForm::search(const QString& text) {
    PersonelSecimFilter f;
    // An empty search lists everybody until a card or code box changes again.
    if (!text.isEmpty()) {
        f.mode = PersonelSecimFilter::Mode::Search;
        f.search = text;
    }
    applyFilter(f);
}

void PersonelSecimForm::narrowToFocused() {
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid()) return;
    // The card is cut to 20 characters before it is put into both boxes.
    const QString card = visibleValue(current.row(), QStringLiteral("kartno")).toString().left(20);
    // A second double-click on the same card finds both boxes already holding it and clears them,
    // undoing the narrowing.
    const bool same = m_from->currentText() == card && m_to->currentText() == card;
    {
        // With signals blocked, the two edits lead to one DoFilter call instead of a refilter
        // after each box.
        const QSignalBlocker b1(m_from), b2(m_to);
        m_from->setEditText(same ? QString() : card);
        m_to->setEditText(same ? QString() : card);
    }
    DoFilter();
}

int PersonelSecimForm::visibleCount() const {
    return m_proxy->rowCount();
}

int PersonelSecimForm::sourceRow(int visibleRow) const {
    // A proxy row outside the grid gives an invalid index whose row is -1, which the
    // currentRowChanged handler rejects.
    return m_proxy->mapToSource(m_proxy->index(visibleRow, 0)).row();
}

QVariant PersonelSecimForm::visibleValue(int row, const QString& field) const {
    // An out-of-range row or a lost dataset gives an invalid QVariant instead of a dataset read.
    if (!m_personel || row < 0 || row >= visibleCount()) return {};
    return m_personel->value(sourceRow(row), field);
}

void PersonelSecimForm::BuildList() {
    const QModelIndexList selected = m_grid->selectionModel()->selectedRows();
    // A single selected row does not narrow. The result is then every row the current filter
    // shows.
    if (selected.size() > 1) {
        PersonelSecimFilter f;
        f.mode = PersonelSecimFilter::Mode::Cards;
        for (const QModelIndex& i : selected)
            f.cards << visibleValue(i.row(), QStringLiteral("kartno")).toString();
        applyFilter(f);
    }
    m_selectedIds.clear();
    // After a Cards filter the proxy holds only the selected card numbers, so every row carrying
    // one of them is collected.
    for (int r = 0; r < visibleCount(); ++r)
        m_selectedIds << visibleValue(r, QStringLiteral("id")).toLongLong();
    // With no visible rows the list is ("") by the header's contract.
    SelectedList = PassageReports::idList(m_selectedIds);
}
