/*
 * A device edit dialog and the shared frame of the device windows over the data module's device
 * list. Tyenicihazform binds its editors to the current cihaztable row but reads the number
 * separately. DeviceWindow pairs a grid with a navigator whose buttons subclasses can take over,
 * and it runs actions through guarded so failures end in an error box. cihazduzenle renumbers a
 * device together with its kapi_yetkileri rows inside one transaction.
 */
#include "console/devices/DeviceWindow.h"

#include "console/data/Datalar.h"
#include "console/personnel/KapiGrupForm.h"
#include "core/Codes.h"
#include "platform/db/DbError.h"
#include "platform/ui/Binders.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcDeviceWindow, "veltrana.devices.window")

Tyenicihazform::Tyenicihazform(TDatalar& data, const QString& caption, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("yenicihazform"));
    setWindowTitle(caption);
    auto* form = new QFormLayout;
    m_cihazno = new QLineEdit(this);
    m_cihazno->setObjectName(QStringLiteral("cihaznoedit"));
    m_cihazno->setAccessibleName(QStringLiteral("Cihaz No"));
    // The validator still lets the field be left empty, which number() reports as -3.
    m_cihazno->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d+")), m_cihazno));
    m_cihazadi = new QLineEdit(this);
    m_cihazadi->setObjectName(QStringLiteral("cihazadi"));
    m_cihazadi->setAccessibleName(QStringLiteral("Cihaz Adı"));
    m_girisCikis = new QComboBox(this);
    m_girisCikis->setObjectName(QStringLiteral("giris_cikis"));
    m_girisCikis->setAccessibleName(QStringLiteral("Gir/Çık Dur."));
    m_kapiGrubu = new QComboBox(this);
    m_kapiGrubu->setObjectName(QStringLiteral("kapi_grubu"));
    m_kapiGrubu->setAccessibleName(QStringLiteral("Kapı Grubu"));
    m_ziyareteAcik = new QCheckBox(QStringLiteral("Ziyaretçi Takipte Göster"), this);
    m_ziyareteAcik->setObjectName(QStringLiteral("ziyarete_acik"));
    form->addRow(QStringLiteral("Cihaz No"), m_cihazno);
    form->addRow(QStringLiteral("Cihaz Adı"), m_cihazadi);
    form->addRow(QStringLiteral("Gir/Çık Dur."), m_girisCikis);
    form->addRow(QStringLiteral("Kapı Grubu"), m_kapiGrubu);
    form->addRow(QString(), m_ziyareteAcik);

    // These editors write into whichever cihaztable row is current, so cihazduzenle must put that
    // row in edit mode before the dialog opens. The number has no binder and is copied by hand.
    Dataset* rows = &data.cihaztable;
    new LineEditBinder(m_cihazadi, rows, QStringLiteral("cihazadi"));
    new ComboBinder(m_girisCikis, rows, QStringLiteral("giris_cikis"), Codes::directionTexts());
    new LookupComboBinder(m_kapiGrubu, rows, QStringLiteral("kapi_grubu"), &data.kapigruptable,
                          QStringLiteral("id"), QStringLiteral("kapi_adi"));
    new CheckBoxBinder(m_ziyareteAcik, rows, QStringLiteral("ziyarete_acik"));

    auto* ok = new QPushButton(QStringLiteral("Tamam"), this);
    ok->setObjectName(QStringLiteral("TamamButon"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("İptal"), this);
    cancel->setObjectName(QStringLiteral("IptalButon"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(buttons);
}

int Tyenicihazform::number() const {
    bool ok = false;
    const int n = m_cihazno->text().trimmed().toInt(&ok);
    // " 12 " gives 12, while empty or non-numeric text gives -3, which cihazduzenle treats as a
    // cancel.
    return ok ? n : -3;
}

DeviceWindow::DeviceWindow(TDatalar& data, const QString& objectName, QWidget* parent)
    : QDialog(parent), m_data(data) {
    setObjectName(objectName);
    setWindowTitle(QStringLiteral("Kapı / Cihaz Ayarları"));
    m_model = new DatasetModel(&data.cihaztable, this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("cihazgrid"));
    m_grid->setAccessibleName(QStringLiteral("Cihazlar"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_model->bindSelection(m_grid->selectionModel());
    FormControls::sortByHeader(m_grid);
    FormControls::fitColumns(m_grid);
    m_nav = new DbNavigator(&data.cihaztable,
                            {DbNavigator::First, DbNavigator::Prior, DbNavigator::Next, DbNavigator::Last,
                             DbNavigator::Insert, DbNavigator::Delete, DbNavigator::Edit, DbNavigator::Post,
                             DbNavigator::Cancel, DbNavigator::Refresh},
                            this);
    m_nav->setObjectName(QStringLiteral("kapinav"));
    m_nav->setAccessibleName(QStringLiteral("Cihaz listesi gezgini"));
    // Buttons registered through takeOver run their action here and return false, so the navigator
    // skips its standard action. All other buttons return true and keep it.
    m_nav->setBeforeAction([this](DbNavigator::Button b) {
        const auto it = m_takenOver.constFind(b);
        if (it == m_takenOver.cend()) return true;
        // The window's own action reports its failures.
        guarded(it.value());
        return false;
    });
    m_buttons = new QHBoxLayout;
    auto* v = new QVBoxLayout(this);
    v->addWidget(m_nav);
    v->addWidget(m_grid, 1);
    v->addLayout(m_buttons);
    resize(720, 420);
}

QPushButton* DeviceWindow::addButton(const QString& objectName, const QString& caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(objectName);
    m_buttons->addWidget(b);
    return b;
}

QPushButton* DeviceWindow::button(const QString& objectName) const {
    return findChild<QPushButton*>(objectName);
}

// Returns true only when the action finishes without throwing. A DbError is shown through its own
// error box and any other std::exception by its what() text, after which false is returned.
// Exceptions of other types are not caught here.
bool DeviceWindow::guarded(const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const DbError& e) {
        dialogs().error(e, this);
    } catch (const std::exception& e) {
        dialogs().error(QString::fromLocal8Bit(e.what()), this);
    }
    return false;
}

bool DeviceWindow::numberTaken(int cihazno, const QVariant& ownId) {
    // A row with no id yet is compared against -1, so no row is excluded from the count. For
    // example, editing device id 7 to number 5 while device id 9 holds 5 counts 1, so the number
    // is reported as taken.
    const SqlResult r =
        m_data.baglanti.exec(QStringLiteral("select count(*) as n from cihazlar where cihazno=? and id<>?"),
                             {cihazno, ownId.isNull() ? QVariant(-1) : ownId});
    if (!r.ok) throw DbError::fromResult(r, QStringLiteral("cihazlar"));
    return r.value(0, QStringLiteral("n")).toInt() > 0;
}

bool DeviceWindow::cihazduzenle() {
    Dataset& rows = m_data.cihaztable;
    // With a closed or empty list there is nothing to edit: no dialog opens and the result is
    // false.
    if (!rows.isActive() || rows.isEmpty()) return false;
    bool posted = false;
    guarded([&] {
        const int old = rows.value(QStringLiteral("cihazno")).toInt();
        // Edit mode must come first because the dialog's binders change the current row directly.
        // Each refusing path below cancels, so those changes are dropped.
        rows.edit();
        Tyenicihazform dialog(m_data, QStringLiteral("Cihaz Düzenle"), this);
        dialog.cihaznoedit()->setText(QString::number(old));
        if (dialogs().exec(&dialog) != QDialog::Accepted) {
            rows.cancel();
            return;
        }
        const int typed = dialog.number();
        // An empty or non-numeric number leaves the row unchanged, without a message.
        if (typed == -3) {
            rows.cancel();
            return;
        }
        if (typed != old) {
            // Device numbers name a device everywhere: two devices with one number would share their
            // permissions and passages.
            if (numberTaken(typed, rows.value(QStringLiteral("id")))) {
                rows.cancel();
                dialogs().warning(QStringLiteral("UYARI"),
                                  QStringLiteral("%1 numaralı bir cihaz zaten var.").arg(typed), this);
                return;
            }
            // The matrix rows and the device row change together or not at all.
            Connection& db = m_data.baglanti;
            try {
                db.transaction([&] {
                    const SqlResult r = db.exec(
                        QStringLiteral("update kapi_yetkileri set cihazno=? where cihazno=?"), {typed, old});
                    if (!r.ok) throw DbError::fromResult(r, QStringLiteral("update kapi_yetkileri"));
                    rows.setValue(QStringLiteral("cihazno"), typed);
                    rows.post();
                });
            } catch (const DbError&) {
                // The row was posted but not committed (or may not be): show what the server holds.
                if (!rows.isEditing()) {
                    // Only a row that has left edit mode is re-read; a row still editing is
                    // dropped by the cancel after guarded. A failing re-read is only logged, so
                    // the original error is the one rethrown.
                    try {
                        rows.refresh();
                    } catch (const DbError& e) {
                        qCWarning(lcDeviceWindow).noquote() << "devices not re-read:" << e.message();
                    }
                }
                // Rethrown so that guarded shows the error and posted stays false.
                throw;
            }
            // Reached only when the transaction call returned without throwing, so subclasses
            // rename their controls only for a number that was posted.
            renamed(old, typed);
        } else {
            rows.post();
        }
        // The permission list is re-read after every successful post, so it shows the renumbered
        // matrix rows after a number change.
        m_data.kapi_yetkitable.refresh();
        posted = true;
    });
    // This catches every path that left the row editing, including an exception thrown after
    // edit(), such as one from numberTaken or post.
    if (rows.isEditing()) rows.cancel();
    return posted;
}

void DeviceWindow::kapiGruplari() {
    showKapiGruplari(m_data, this);
}
