/*
 * A dialog for group door permissions, built over datasets shared through TDatalar: groups, the
 * door matrix (with device names looked up from the device table), the focused matrix row's
 * approval check boxes and day combos, and the daily plans with their time windows. The bulk
 * buttons and the copy menu hand the current group or device to PermissionMatrix, and each of them
 * shows its DbError through guarded. Plan editing needs the GunlukPlan right read at construction,
 * and is also switched off while "always allow" is checked. A BeforePost handler on the window
 * dataset checks each window and is removed in the destructor.
 */
#include "console/personnel/GecisYetkiForm.h"

#include "console/data/Datalar.h"
#include "console/personnel/PermissionMatrix.h"
#include "console/personnel/PersonnelUi.h"
#include "platform/ui/Binders.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/DbNavigator.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// DayFields and DayCaptions are parallel: index i names a matrix column and its label. The
// captions' leading blanks are trimmed for the combos' accessible names.
const char* const DayFields[7] = {"pazartesi", "sali", "carsamba", "persembe", "cuma", "cumartesi", "pazar"};
const char* const DayCaptions[7] = {"    Pazartesi", "    Salı",      "    Çarşamba", "    Perşembe",
                                    "    Cuma",      "    Cumartesi", "    Pazar"};
// The editing navigators show no moving buttons.
const QList<DbNavigator::Button> EditButtons = {DbNavigator::Insert, DbNavigator::Delete,
                                                DbNavigator::Edit,   DbNavigator::Post,
                                                DbNavigator::Cancel, DbNavigator::Refresh};
} // namespace

// Only DbError is caught and shown; other exceptions pass through.
template <typename F> void TGecisYetkiForm::guarded(F&& f) {
    try {
        f();
    } catch (const DbError& e) {
        dialogs().error(e, this);
    }
}

TGecisYetkiForm::TGecisYetkiForm(TDatalar& data, const LoginRecord& login, QWidget* parent)
    : QDialog(parent), m_data(data), m_planRight(login.allows(Rights::GunlukPlan)) {
    setObjectName(QStringLiteral("GecisYetkiForm"));
    setWindowTitle(QStringLiteral("Grup Geçiş Yetkileri"));

    // Groups.
    auto* groupModel = new DatasetModel(&data.gruptable, this);
    groupModel->addColumn(QStringLiteral("grup_adi"), QStringLiteral("Grup Adı"));
    m_groupGrid = FormControls::grid(this, QStringLiteral("grupgrid"), groupModel, PersonnelUi::EditableGrid);
    // Column 0 is "grup_adi"; its editor gets a limit of 50.
    m_groupGrid->setItemDelegateForColumn(0, new TextDelegate(50, m_groupGrid));
    m_groupNav = new DbNavigator(&data.gruptable, EditButtons, this);
    m_groupNav->setObjectName(QStringLiteral("grupnavigator"));
    m_groupNav->setHint(DbNavigator::Refresh, QStringLiteral("Yenile / Tazele "));
    // Only Refresh is intercepted. If the repair throws DbError, press shows it and the refresh is
    // skipped, because the throw comes before runAction.
    m_groupNav->setBeforeAction([this](DbNavigator::Button b) {
        if (b != DbNavigator::Refresh) return true;
        // The repair pass runs first; the navigator's own refresh of the groups follows.
        PermissionMatrix::repair(m_data);
        return true;
    });
    auto* groupColumn = new QVBoxLayout;
    groupColumn->addWidget(m_groupGrid, 1);
    groupColumn->addWidget(m_groupNav);

    // The focused group's matrix rows.
    auto* matrixBox = new QGroupBox(QStringLiteral("Kapı Yetkileri "), this);
    matrixBox->setObjectName(QStringLiteral("kapiyetkibox"));
    m_matrixModel = new DatasetModel(&data.kapi_yetkitable, this);
    // The device column shows the device's cihazadi instead of its number, and is read-only so a
    // row's device cannot be changed here.
    const int name = m_matrixModel->addColumn(QStringLiteral("cihazno"), QStringLiteral("Cihaz Adı"));
    m_matrixModel->setLookup(name, &data.cihaztable, QStringLiteral("cihazno"), QStringLiteral("cihazadi"));
    m_matrixModel->setColumnReadOnly(name);
    m_matrixGrid = FormControls::grid(matrixBox, QStringLiteral("kapiyetkigrid"), m_matrixModel,
                                      PersonnelUi::ReadOnlyGrid);
    m_copyMenu = new QMenu(this);
    m_copyMenu->setObjectName(QStringLiteral("kopyalamenu"));
    m_matrixGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is topped up first so that devices loaded since the last fill appear. The position
    // comes in viewport coordinates, hence the viewport's mapToGlobal.
    connect(m_matrixGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        addCopyItems();
        m_copyMenu->popup(m_matrixGrid->viewport()->mapToGlobal(at));
    });
    // A reset of the matrix or of the device table may bring new devices, so the copy items are
    // topped up then too.
    connect(&data.kapi_yetkitable, &Dataset::reset, this, &TGecisYetkiForm::addCopyItems);
    connect(&data.cihaztable, &Dataset::reset, this, &TGecisYetkiForm::addCopyItems);
    // The matrix only offers Post, Cancel and Refresh; its rows are not added or deleted from this
    // form.
    m_matrixNav = new DbNavigator(&data.kapi_yetkitable,
                                  {DbNavigator::Post, DbNavigator::Cancel, DbNavigator::Refresh}, matrixBox);
    m_matrixNav->setObjectName(QStringLiteral("kapiyetkinavigator"));
    m_tum = new QPushButton(QStringLiteral("Tümüne izin ver"), matrixBox);
    m_tum->setObjectName(QStringLiteral("tumbuton"));
    m_tum->setAutoDefault(false);
    connect(m_tum, &QPushButton::clicked, this, &TGecisYetkiForm::tumbutonClick);
    m_yasakla = new QPushButton(QStringLiteral("Tümünü yasakla"), matrixBox);
    m_yasakla->setObjectName(QStringLiteral("cxButton1"));
    m_yasakla->setAutoDefault(false);
    connect(m_yasakla, &QPushButton::clicked, this, &TGecisYetkiForm::cxButton1Click);
    auto* matrixLayout = new QVBoxLayout(matrixBox);
    matrixLayout->addWidget(m_matrixGrid, 1);
    matrixLayout->addWidget(m_matrixNav);
    auto* bulk = new QHBoxLayout;
    bulk->addWidget(m_tum);
    bulk->addWidget(m_yasakla);
    matrixLayout->addLayout(bulk);

    // The focused matrix row.
    Dataset* matrix = &data.kapi_yetkitable;
    m_onayBox = new QGroupBox(QStringLiteral("Onay şekli "), this);
    m_onayBox->setObjectName(QStringLiteral("onaybox"));
    // Each check box is bound to a field of the matrix dataset's current row.
    auto check = [&](QWidget* parentBox, const char* objectName, const QString& caption, const char* field) {
        auto* box = new QCheckBox(caption, parentBox);
        box->setObjectName(QLatin1String(objectName));
        new CheckBoxBinder(box, matrix, QLatin1String(field), 1, 0);
        return box;
    };
    m_parmak = check(m_onayBox, "parmakbox", QStringLiteral("Parmak izi"), "parmakiziyetki");
    m_kart = check(m_onayBox, "kartbox", QStringLiteral("Kart"), "kartyetki");
    m_sifre = check(m_onayBox, "sifrebox", QStringLiteral("Şifre"), "sifreyetki");
    auto* onayLayout = new QHBoxLayout(m_onayBox);
    onayLayout->addWidget(m_parmak);
    onayLayout->addWidget(m_kart);
    onayLayout->addWidget(m_sifre);
    // Parented to the dialog itself, outside the approval box.
    m_herzaman = check(this, "herzamanbox", QStringLiteral("Her zaman geçiş izni ver"), "herzamanyetki");
    connect(m_herzaman, &QCheckBox::toggled, this, &TGecisYetkiForm::gunbox_goster);

    m_gunlerBox = new QGroupBox(QStringLiteral("Günler "), this);
    m_gunlerBox->setObjectName(QStringLiteral("gunlerbox"));
    auto* days = new QGridLayout(m_gunlerBox);
    for (int i = 0; i < 7; ++i) {
        auto* label = new QLabel(QString::fromUtf8(DayCaptions[i]), m_gunlerBox);
        label->setObjectName(QLatin1String(DayFields[i]) + QStringLiteral("label"));
        auto* combo = new QComboBox(m_gunlerBox);
        combo->setObjectName(QLatin1String(DayFields[i]) + QStringLiteral("combo"));
        combo->setAccessibleName(QString::fromUtf8(DayCaptions[i]).trimmed());
        label->setBuddy(combo);
        // Each day combo is bound to the matrix column of that day and offers the plan rows of
        // guntable, keyed by id and shown by gun_adi.
        new LookupComboBinder(combo, matrix, QLatin1String(DayFields[i]), &data.guntable,
                              QStringLiteral("id"), QStringLiteral("gun_adi"));
        days->addWidget(label, i, 0);
        days->addWidget(combo, i, 1);
        m_dayLabels[i] = label;
        m_dayCombos[i] = combo;
    }
    days->setColumnStretch(1, 1);
    auto* rowColumn = new QVBoxLayout;
    rowColumn->addWidget(m_onayBox);
    rowColumn->addWidget(m_herzaman);
    rowColumn->addWidget(m_gunlerBox);
    rowColumn->addStretch();

    // Daily plans and their windows.
    m_planBox = new QGroupBox(QStringLiteral("Günlük Geçiş Saati Ayarları "), this);
    m_planBox->setObjectName(QStringLiteral("gunlukplanbox"));
    m_planModel = new DatasetModel(&data.guntable, this);
    m_planModel->addColumn(QStringLiteral("gun_adi"), QStringLiteral("Gün Adı"));
    // Without the right the plans are read-only. The window grid is still built editable, but
    // gunbox_goster disables the whole plan box when the form is shown.
    m_planModel->setReadOnly(!m_planRight);
    m_planGrid = FormControls::grid(m_planBox, QStringLiteral("gungrid"), m_planModel,
                                    m_planRight ? PersonnelUi::EditableGrid : PersonnelUi::ReadOnlyGrid);
    m_planGrid->setItemDelegateForColumn(0, new TextDelegate(50, m_planGrid));
    m_planNav = new DbNavigator(&data.guntable, EditButtons, m_planBox);
    m_planNav->setObjectName(QStringLiteral("gunnavigator"));
    m_windowModel = new DatasetModel(&data.gundetaytable, this);
    const int basla = m_windowModel->addColumn(QStringLiteral("basla"), QStringLiteral("Başla"));
    const int bitis = m_windowModel->addColumn(QStringLiteral("bitis"), QStringLiteral("Bitiş"));
    // Both time columns are shown as "HH:mm".
    m_windowModel->setFormatter(basla, &PersonnelUi::hourMinute);
    m_windowModel->setFormatter(bitis, &PersonnelUi::hourMinute);
    m_windowModel->addColumn(QStringLiteral("adet"), QStringLiteral("Adet"));
    m_windowGrid = FormControls::grid(m_planBox, QStringLiteral("gundetaygrid"), m_windowModel,
                                      PersonnelUi::EditableGrid);
    m_windowGrid->setItemDelegateForColumn(basla, new TimeDelegate(m_windowGrid));
    m_windowGrid->setItemDelegateForColumn(bitis, new TimeDelegate(m_windowGrid));
    m_windowNav = new DbNavigator(&data.gundetaytable, EditButtons, m_planBox);
    m_windowNav->setObjectName(QStringLiteral("gundetaynavigator"));
    // The initial state; showEvent applies it again together with the "always" check box.
    m_planNav->setEnabled(m_planRight);
    m_windowNav->setEnabled(m_planRight);
    auto* planLayout = new QGridLayout(m_planBox);
    planLayout->addWidget(m_planGrid, 0, 0);
    planLayout->addWidget(m_planNav, 1, 0);
    planLayout->addWidget(m_windowGrid, 0, 1);
    planLayout->addWidget(m_windowNav, 1, 1);

    m_windows = &data.gundetaytable;
    // checkWindow runs before each post of a window row; the id is kept for removal in the
    // destructor.
    m_windowHandler =
        data.gundetaytable.addHandler(Dataset::Event::BeforePost, [this](Dataset&) { checkWindow(); });

    auto* layout = new QGridLayout(this);
    layout->addLayout(groupColumn, 0, 0);
    layout->addWidget(matrixBox, 0, 1);
    layout->addLayout(rowColumn, 0, 2);
    layout->addWidget(m_planBox, 1, 0, 1, 3);
    layout->setColumnStretch(0, 2);
    layout->setColumnStretch(1, 3);
    layout->setColumnStretch(2, 3);
    layout->setRowStretch(0, 3);
    layout->setRowStretch(1, 2);
    resize(1000, 640);
    // Fills the copy menu for the matrix rows already loaded.
    addCopyItems();
}

TGecisYetkiForm::~TGecisYetkiForm() {
    // Removes the handler so the shared dataset stops calling checkWindow once the form is gone.
    if (m_windows) m_windows->removeHandler(m_windowHandler);
}

void TGecisYetkiForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // toggled only fires on a change, so the check box's state at show time is applied here.
    gunbox_goster(m_herzaman->isChecked());
}

void TGecisYetkiForm::gunbox_goster(bool herzaman) {
    m_gunlerBox->setEnabled(!herzaman);
    for (int i = 0; i < 7; ++i) {
        m_dayCombos[i]->setEnabled(!herzaman);
        m_dayLabels[i]->setEnabled(!herzaman);
    }
    // The plans are editable only with the right and while "always" is off; with "always" checked
    // they are off even for a user who has the right.
    const bool plans = !herzaman && m_planRight;
    m_planNav->setEnabled(plans);
    m_windowNav->setEnabled(plans);
    m_planBox->setEnabled(plans);
}

void TGecisYetkiForm::repairAndRefresh() {
    // Goes through press so the repair pass runs before the refresh and errors reach the error
    // box.
    m_groupNav->press(DbNavigator::Refresh);
}

void TGecisYetkiForm::tumbutonClick() {
    guarded([this] {
        Dataset& groups = m_data.gruptable;
        // With no active groups or no current group, nothing happens.
        if (!groups.isActive() || groups.currentRow() < 0) return;
        groups.checkBrowseMode();
        // The bulk action applies to the id of the current group row.
        PermissionMatrix::allowAlways(m_data, groups.value(QStringLiteral("id")).toLongLong());
    });
}

void TGecisYetkiForm::cxButton1Click() {
    guarded([this] {
        Dataset& groups = m_data.gruptable;
        if (!groups.isActive() || groups.currentRow() < 0) return;
        groups.checkBrowseMode();
        PermissionMatrix::clearAlways(m_data, groups.value(QStringLiteral("id")).toLongLong());
    });
}

void TGecisYetkiForm::copyFrom(qint64 sourceDevice) {
    guarded([this, sourceDevice] {
        Dataset& matrix = m_data.kapi_yetkitable;
        // The target is the current matrix row's device and group; if either is null, nothing is
        // copied.
        if (!matrix.isActive() || matrix.currentRow() < 0) return;
        const QVariant target = matrix.value(QStringLiteral("cihazno"));
        const QVariant group = matrix.value(QStringLiteral("grup_id"));
        if (target.isNull() || group.isNull()) return;
        PermissionMatrix::copyFromDevice(m_data, sourceDevice, target.toLongLong(), group.toLongLong());
    });
}

void TGecisYetkiForm::addCopyItems() {
    Dataset& matrix = m_data.kapi_yetkitable;
    if (!matrix.isActive()) return;
    for (int r = 0; r < matrix.rowCount(); ++r) {
        const QVariant device = matrix.value(r, QStringLiteral("cihazno"));
        if (device.isNull()) continue;
        const qint64 no = device.toLongLong();
        const QString itemName = QStringLiteral("Cihaz%1").arg(no);
        // The object name "Cihaz<no>" (for example "Cihaz12") marks one item per device, so
        // repeated fills add no duplicates and an item keeps the caption it was given first.
        if (m_copyMenu->findChild<QAction*>(itemName, Qt::FindDirectChildrenOnly)) continue;
        auto* item =
            new QAction(m_matrixModel->displayText(r, 0) + QStringLiteral(" 'den kopyala"), m_copyMenu);
        item->setObjectName(itemName);
        connect(item, &QAction::triggered, this, [this, no] { copyFrom(no); });
        m_copyMenu->addAction(item);
    }
}

void TGecisYetkiForm::checkWindow() {
    Dataset& ds = m_data.gundetaytable;
    const QVariant basla = ds.value(QStringLiteral("basla"));
    const QVariant bitis = ds.value(QStringLiteral("bitis"));
    // Checked only when both times are set; equal times pass, while 17:00 to 08:00 is refused, so
    // a window cannot run past midnight.
    if (!basla.isNull() && !bitis.isNull() && bitis.toTime() < basla.toTime())
        throw DbError(QStringLiteral("Bitiş saati başlangıç saatinden önce olamaz."));
    const QVariant adet = ds.value(QStringLiteral("adet"));
    // A null count passes, and so does 0.
    if (!adet.isNull() && adet.toLongLong() < 0) throw DbError(QStringLiteral("Adet 0'dan küçük olamaz."));
}
