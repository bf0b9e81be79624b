/*
 * Shows the archive of deleted personnel in a read-only grid over SilinenPersonelTable, where each
 * person can be restored or purged. The double-click, the pop-up item and the button all call
 * GeriAl, which hands the restore to the data module and reports DbError in the error box. The
 * navigator's Delete is intercepted before it runs and sent to the data module's purge. Edit,
 * Post, Cancel and Refresh pass through unchanged.
 */
#include "console/personnel/SilinenPersonelForm.h"

#include "console/data/Datalar.h"
#include "console/personnel/PersonnelUi.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/DbNavigator.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TSilinenPersonelForm::TSilinenPersonelForm(TDatalar& data, QWidget* parent) : QDialog(parent), m_data(data) {
    setObjectName(QStringLiteral("SilinenPersonelForm"));
    setWindowTitle(QStringLiteral("Silinen Personeller"));

    // The model reads the data module's archive table, so the grid shows whichever row that
    // dataset currently has focused.
    auto* model = new DatasetModel(&data.SilinenPersonelTable, this);
    const std::pair<const char*, const char*> columns[] = {
        {"kartno", "Kart No"},          {"DigerKartno", "Kart No-2"}, {"adi", "Adı"},
        {"soyadi", "Soyadı"},           {"grup_kod", "Hesap Grubu"},  {"sirket_kod", "Şirket"},
        {"departman_kod", "Departman"}, {"bolum_kod", "Bölüm"},       {"unvani", "Ünvanı"}};
    for (const auto& [field, caption] : columns)
        model->addColumn(QLatin1String(field), QString::fromUtf8(caption));
    // Read-only, so the grid can't change archived rows; restoring and purging go through the data
    // module instead.
    model->setReadOnly(true);
    m_grid =
        FormControls::grid(this, QStringLiteral("silinenpersonelgrid"), model, PersonnelUi::ReadOnlyGrid);
    // A double-click on any cell restores the focused person, just like the button.
    connect(m_grid, &QTableView::doubleClicked, this, [this] { GeriAl(); });

    m_geriAlItem = new QAction(QStringLiteral("Personelin Kaydını Geri Al"), this);
    m_geriAlItem->setObjectName(QStringLiteral("GeriAlItem"));
    connect(m_geriAlItem, &QAction::triggered, this, &TSilinenPersonelForm::GeriAl);
    // With ActionsContextMenu, a right-click on the grid lists the widget's actions, which here is
    // only the restore item.
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_grid->addAction(m_geriAlItem);

    m_geriAl = new QPushButton(QStringLiteral("Personeli Geri Al"), this);
    m_geriAl->setObjectName(QStringLiteral("geriAlButon"));
    // Not auto-default, so pressing Enter in the dialog doesn't restore a person by accident.
    m_geriAl->setAutoDefault(false);
    connect(m_geriAl, &QPushButton::clicked, this, &TSilinenPersonelForm::GeriAl);

    m_nav = new DbNavigator(&data.SilinenPersonelTable,
                            {DbNavigator::Delete, DbNavigator::Edit, DbNavigator::Post, DbNavigator::Cancel,
                             DbNavigator::Refresh},
                            this);
    m_nav->setObjectName(QStringLiteral("silinennavigator"));
    m_nav->setHint(DbNavigator::Delete, QStringLiteral("Personelin kaydını tamamen sil"));
    // Delete purges the archived person with its own question; the navigator's delete never runs.
    m_nav->setBeforeAction([this](DbNavigator::Button b) {
        // Returning true lets every other navigator button run its usual action.
        if (b != DbNavigator::Delete) return true;
        m_data.purgeArchivedPerson();
        // Returning false cancels the navigator's own delete, so the row is never removed twice.
        return false;
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_geriAl);
    bottom->addWidget(m_nav, 1);
    layout->addLayout(bottom);
    resize(900, 420);
}

void TSilinenPersonelForm::GeriAl() {
    // Only DbError is caught here; any other exception propagates to the caller.
    try {
        m_data.GeriAl();
    } catch (const DbError& e) {
        dialogs().error(e, this);
    }
}
