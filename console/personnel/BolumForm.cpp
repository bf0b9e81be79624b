/*
 * A dialog that edits one code table through a grid and a navigator, both empty until setSource
 * hands it a dataset. setSource rebuilds the model with a read-only "id" column and an editable
 * "aciklama" column. It registers a BeforePost handler on the dataset, and the handler's id is
 * kept so that switching datasets or destroying the form can remove it. checkRow, run by that
 * handler, refuses a blank description or one longer than AciklamaLength by throwing DbError.
 */
#include "console/personnel/BolumForm.h"

#include "platform/db/Dataset.h"
#include "platform/db/DbError.h"
#include "platform/ui/CellEditors.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/DbNavigator.h"
#include "platform/ui/FormControls.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// aciklama is a varchar(30); a longer name would be cut by the server without a word.
constexpr int AciklamaLength = 30;
} // namespace

TBolumForm::TBolumForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("BolumForm"));
    setWindowTitle(QStringLiteral("Bölümler"));
    auto* layout = new QVBoxLayout(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("bolumgrid"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Column 1 is "aciklama" (the second addColumn in setSource), so its editor gets the same
    // limit that checkRow applies when the row is posted.
    m_grid->setItemDelegateForColumn(1, new TextDelegate(AciklamaLength, m_grid));
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->hide();
    layout->addWidget(m_grid, 1);
    // The navigator is built without a dataset; setSource binds it.
    m_nav = new DbNavigator(nullptr,
                            {DbNavigator::Insert, DbNavigator::Delete, DbNavigator::Edit, DbNavigator::Post,
                             DbNavigator::Cancel, DbNavigator::Refresh},
                            this);
    m_nav->setObjectName(QStringLiteral("bolumnavigator"));
    layout->addWidget(m_nav);
    resize(420, 360);
}

TBolumForm::~TBolumForm() {
    // m_source is a QPointer, so a dataset already destroyed is null here and no removal is tried.
    if (m_source && m_handler) m_source->removeHandler(m_handler);
}

void TBolumForm::setSource(Dataset* dataset) {
    // Passing the same dataset again returns early, so the handler is not registered a second
    // time.
    if (m_source == dataset) return;
    if (m_source && m_handler) m_source->removeHandler(m_handler);
    m_handler = 0;
    m_source = dataset;
    delete m_model;
    m_model = nullptr;
    if (dataset) {
        m_model = new DatasetModel(dataset, this);
        m_model->setColumnReadOnly(m_model->addColumn(QStringLiteral("id"), QStringLiteral("Kod")));
        m_model->addColumn(QStringLiteral("aciklama"), QStringLiteral("Açıklama"));
        // checkRow runs before each post of this dataset; the returned id is what removeHandler
        // needs later.
        m_handler = dataset->addHandler(Dataset::Event::BeforePost, [this](Dataset& ds) { checkRow(ds); });
    }
    m_grid->setModel(m_model);
    if (m_model) {
        // setModel gives the view a new selection model, so the binding has to come after it.
        m_model->bindSelection(m_grid->selectionModel());
        FormControls::sortByHeader(m_grid);
        FormControls::fitColumns(m_grid);
    }
    m_nav->setDataset(dataset);
}

void TBolumForm::checkRow(Dataset& ds) {
    const QString text = ds.value(QStringLiteral("aciklama")).toString();
    // Whitespace-only text counts as empty. The length check below uses the untrimmed text, so 29
    // letters plus two trailing blanks (31) are refused.
    if (text.trimmed().isEmpty()) throw DbError(QStringLiteral("Açıklama boş bırakılamaz"));
    if (text.size() > AciklamaLength)
        throw DbError(QStringLiteral("Açıklama en fazla %1 karakter olabilir").arg(AciklamaLength));
}
