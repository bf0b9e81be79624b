/*
 * Builds a modal window over the data module's kapigruptable. It holds an editable grid of door
 * names with an AntiPassBack check column, a navigator for inserting, deleting, editing, posting,
 * cancelling and refreshing rows, and a Kapat button. showKapiGruplari creates the window on the
 * stack, runs it through dialogs().exec and destroys it when that returns.
 */
#include "console/personnel/KapiGrupForm.h"

#include "console/data/Datalar.h"
#include "console/personnel/PersonnelUi.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/DbNavigator.h"
#include "platform/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TKapiGrupForm::TKapiGrupForm(TDatalar& data, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("KapiGrupForm"));
    setWindowTitle(QStringLiteral("Kapı Grupları"));
    auto* model = new DatasetModel(&data.kapigruptable, this);
    model->addColumn(QStringLiteral("kapi_adi"), QStringLiteral("Kapı Adı"));
    const int apb = model->addColumn(QStringLiteral("antipassback"), QStringLiteral("AntiPassBack"));
    // The AntiPassBack cell is a check box that stores 1 when checked and 0 when cleared.
    model->setCheckColumn(apb, 1, 0);
    m_grid = FormControls::grid(this, QStringLiteral("kapigrupgrid"), model, PersonnelUi::EditableGrid);

    m_nav = new DbNavigator(&data.kapigruptable,
                            {DbNavigator::Insert, DbNavigator::Delete, DbNavigator::Edit, DbNavigator::Post,
                             DbNavigator::Cancel, DbNavigator::Refresh},
                            this);
    m_nav->setObjectName(QStringLiteral("kapigrupnavigator"));
    m_kapat = new QPushButton(QStringLiteral("Kapat"), this);
    m_kapat->setObjectName(QStringLiteral("kapatbuton"));
    m_kapat->setAutoDefault(false);
    connect(m_kapat, &QPushButton::clicked, this, [this] {
        // The window is accepted only when DbNavigator::confirmClose agrees; otherwise it stays
        // open.
        if (DbNavigator::confirmClose(this)) accept();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_nav, 1);
    bottom->addWidget(m_kapat);
    layout->addLayout(bottom);
    resize(440, 340);
}

void showKapiGruplari(TDatalar& data, QWidget* parent) {
    TKapiGrupForm form(data, parent);
    dialogs().exec(&form);
}
