/*
 * Runs the visit-entry dialog, which registers a new visit or edits the visit that is current in
 * the shared visit dataset. Visitor details and door permissions live in a VisitRegistration that
 * the form edits in place, while visit number, card, dates, card return and the visited person are
 * read from and written to the current row of ziyarettable. Each edit goes through runGuarded,
 * which turns refusals and database errors into dialogs instead of letting them escape. After each
 * step the form re-reads everything with showRow and showState; the m_loading flag keeps those
 * programmatic refreshes from being taken as user edits. ac() must be the entry point: it prepares
 * the registration, runs the dialog, then cancels unsaved edits and re-reads the tables.
 */
#include "console/visitors/ZiyaretForm.h"

#include "console/visitors/KartSecForm.h"
#include "console/visitors/VisitorUi.h"
#include "console/visitors/ZiyaretciSecForm.h"
#include "platform/db/Dataset.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/ui/Binders.h"
#include "platform/ui/CellEditors.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TurkishOrder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// The model keeps no rows of its own; it reads and writes the registration's door list directly,
// so that list must outlive the model.
DoorPermissionModel::DoorPermissionModel(VisitRegistration& registration, QObject* parent)
    : QAbstractTableModel(parent), m_registration(registration) {}

// An empty reset is enough because every row is read live from the registration; call it after any
// step that replaces or rewrites the door list as a whole, or views keep stale row counts.
void DoorPermissionModel::reload() {
    beginResetModel();
    endResetModel();
}

int DoorPermissionModel::rowCount(const QModelIndex& parent) const {
    // Flat table: a valid parent never has children, which is what QTableView expects.
    return parent.isValid() ? 0 : int(m_registration.doors.size());
}

int DoorPermissionModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// Rows past the end of the door list return an empty value, so a view still holding an old row
// count after the list shrank reads nothing instead of out of range.
QVariant DoorPermissionModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_registration.doors.size()) return {};
    const DoorPermission& k = m_registration.doors.at(index.row());
    switch (index.column()) {
    case CihazAdi:
        if (role == Qt::DisplayRole) {
            // The device name comes from the device table by cihazno; when the table is missing or
            // has no name for that number, the number itself is shown, e.g. device 7 without a
            // name shows "7".
            Dataset* devices = m_registration.sources().cihaztable;
            const QString n =
                devices ? devices->lookup(QStringLiteral("cihazno"), k.cihazno, QStringLiteral("cihazadi"))
                              .toString()
                        : QString();
            return n.isEmpty() ? QString::number(k.cihazno) : n;
        }
        return {};
    case Izin:
        // Only izin == 1 counts as allowed; any other stored value shows unchecked.
        if (role == Qt::CheckStateRole) return k.izin == 1 ? Qt::Checked : Qt::Unchecked;
        return {};
    case Basla:
    case Bitis: {
        // Both time columns share one path: display shows the time as HH:mm, while edit hands the
        // QTime itself to the time delegate.
        const QTime t = index.column() == Basla ? k.basla : k.bitis;
        if (role == Qt::DisplayRole) return t.toString(QStringLiteral("HH:mm"));
        if (role == Qt::EditRole) return t;
        return {};
    }
    default:
        return {};
    }
}

// Accepts only a check state on the permission column and an edit value on the two time columns;
// any other column or role is rejected without touching the door.
bool DoorPermissionModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= m_registration.doors.size()) return false;
    DoorPermission& k = m_registration.doors[index.row()];
    if (index.column() == Izin && role == Qt::CheckStateRole) {
        k.izin = value.toInt() == Qt::Checked ? 1 : 0;
    } else if ((index.column() == Basla || index.column() == Bitis) && role == Qt::EditRole) {
        QTime t = value.toTime();
        // A value that is not a QTime is parsed from its first five characters, e.g. "08:30:15"
        // gives "08:30"; text that still does not parse is rejected.
        if (!t.isValid()) t = QTime::fromString(value.toString().left(5), QStringLiteral("HH:mm"));
        if (!t.isValid()) return false;
        // Seconds and milliseconds are dropped, so 08:30:15 is stored as 08:30 and matches the
        // HH:mm display.
        t = QTime(t.hour(), t.minute());
        (index.column() == Basla ? k.basla : k.bitis) = t;
    } else {
        return false;
    }
    emit dataChanged(index, index);
    // edited() is how the form learns of a change to the door list: it is wired to markChanged on
    // the registration.
    emit edited();
    return true;
}

Qt::ItemFlags DoorPermissionModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    // Only the permission column is checkable and only the two time columns are editable; the
    // device name stays read-only.
    if (index.column() == Izin) f |= Qt::ItemIsUserCheckable;
    if (index.column() == Basla || index.column() == Bitis) f |= Qt::ItemIsEditable;
    return f;
}

QVariant DoorPermissionModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case CihazAdi:
        return QStringLiteral("Cihaz Adı");
    case Izin:
        return QStringLiteral("İzin ver");
    case Basla:
        return QStringLiteral("Başla");
    case Bitis:
        return QStringLiteral("Bitiş");
    default:
        return {};
    }
}

// m_ziyaret is a QPointer to the shared visit dataset, so later steps can test whether the dataset
// still exists.
ZiyaretForm::ZiyaretForm(VisitRegistration& registration, Pickers pickers,
                         std::function<QString()> personelFiltre, QWidget* parent)
    : QDialog(parent), m_registration(registration), m_pickers(pickers),
      m_personelFiltre(std::move(personelFiltre)), m_ziyaret(registration.sources().ziyarettable) {
    setObjectName(QStringLiteral("ziyaretform"));
    setWindowTitle(QStringLiteral("Ziyaretçi Girişi"));
    // The personnel query is owned by the form and opened on the shared database in loadPersonnel.
    m_personel = std::make_unique<Query>(*registration.sources().db);
    m_personel->setObjectName(QStringLiteral("ziyaretedilenler"));
    buildUi();
    // Each dataset change that can alter what is shown triggers a full redraw: a new current row,
    // a reset, or a change to the row that is current (changes to other rows are ignored).
    connect(m_ziyaret, &Dataset::currentChanged, this, [this] { showRow(); });
    connect(m_ziyaret, &Dataset::rowChanged, this, [this](int row) {
        if (m_ziyaret && row == m_ziyaret->currentRow()) showRow();
    });
    connect(m_ziyaret, &Dataset::reset, this, [this] { showRow(); });
}

ZiyaretForm::~ZiyaretForm() = default;

// Builds every widget and connects its signals; it only wires things up and reads no data, which
// hazirla does later.
void ZiyaretForm::buildUi() {
    Dataset* z = m_registration.sources().ziyarettable;
    auto lineEdit = [this](const char* name, const QString& label) {
        auto* e = new QLineEdit(this);
        VisitorUi::name(e, QString::fromLatin1(name), label);
        return e;
    };

    // Visitor.
    auto* visitor = new QGroupBox(QStringLiteral("Ziyaretçi Bilgileri "), this);
    visitor->setObjectName(QStringLiteral("ziyaretcigrup"));
    auto* vf = new QFormLayout(visitor);
    m_ad = lineEdit("adisoyadi", QStringLiteral("Adı Soyadı"));
    m_ad->setMaxLength(50);
    m_ziyaretciSec = new QToolButton(visitor);
    m_ziyaretciSec->setText(QStringLiteral("..."));
    VisitorUi::name(m_ziyaretciSec, QStringLiteral("ziyaretcisecbuton"), QStringLiteral("Ziyaretçi Seçimi"));
    m_ziyaretciSec->setToolTip(QStringLiteral("Ziyaretçi Seçimi"));
    auto* adRow = new QHBoxLayout;
    adRow->addWidget(m_ad);
    adRow->addWidget(m_ziyaretciSec);
    // The leading spaces in the row captions are part of the layout text.
    vf->addRow(QStringLiteral("    Adı Soyadı"), adRow);
    m_kimlik = lineEdit("kimlikno", QStringLiteral("Kimlik No"));
    m_kimlik->setMaxLength(20);
    vf->addRow(QStringLiteral("    Kimlik No"), m_kimlik);
    m_firma = lineEdit("firma", QStringLiteral("Firma / Kurum"));
    m_firma->setMaxLength(50);
    vf->addRow(QStringLiteral("    Firma / Kurum"), m_firma);
    m_telefon = lineEdit("telefon", QStringLiteral("Telefon No"));
    m_telefon->setMaxLength(20);
    vf->addRow(QStringLiteral("    Telefon No"), m_telefon);
    m_cep = lineEdit("cep", QStringLiteral("Cep Tel. No"));
    m_cep->setMaxLength(20);
    vf->addRow(QStringLiteral("    Cep Tel. No"), m_cep);
    m_notlar = new QPlainTextEdit(visitor);
    VisitorUi::name(m_notlar, QStringLiteral("ziyaretcinotlari"),
                    QStringLiteral("Ziyaretçi hakkında notlar"));
    m_notlar->setFixedHeight(54);
    vf->addRow(new QLabel(QStringLiteral("    Ziyaretçi hakkında notlar"), visitor));
    vf->addRow(m_notlar);
    // textEdited fires only for typing, not for the setText calls in showRow, so refreshing the
    // form does not count as an edit.
    for (QLineEdit* e : {m_ad, m_kimlik, m_firma, m_telefon, m_cep})
        connect(e, &QLineEdit::textEdited, this, &ZiyaretForm::visitorEdited);
    // QPlainTextEdit::textChanged also fires on setPlainText, so visitorEdited relies on the
    // m_loading guard and showRow only resets the notes when the text differs.
    connect(m_notlar, &QPlainTextEdit::textChanged, this, &ZiyaretForm::visitorEdited);
    connect(m_ziyaretciSec, &QToolButton::clicked, this, &ZiyaretForm::ziyaretciSec);

    // Visit.
    auto* visit = new QGroupBox(QStringLiteral("Ziyaret Bilgileri "), this);
    visit->setObjectName(QStringLiteral("ziyaretgrup"));
    auto* zf = new QFormLayout(visit);
    m_ziyaretNo = lineEdit("ziyaretno", QStringLiteral("Ziyaret No"));
    // The visit number and the card number are only shown; the card is set through the card
    // picker.
    m_ziyaretNo->setReadOnly(true);
    zf->addRow(QStringLiteral("    Ziyaret No"), m_ziyaretNo);
    m_kartNo = lineEdit("kartno", QStringLiteral("Verilen Kart No"));
    m_kartNo->setReadOnly(true);
    m_kartSec = new QPushButton(QStringLiteral("Kart Seç"), visit);
    VisitorUi::name(m_kartSec, QStringLiteral("kartsecbuton"), QStringLiteral("Kart Seç"));
    auto* kartRow = new QHBoxLayout;
    kartRow->addWidget(m_kartNo);
    kartRow->addWidget(m_kartSec);
    zf->addRow(QStringLiteral("    Verilen Kart No"), kartRow);
    connect(m_kartSec, &QPushButton::clicked, this, &ZiyaretForm::kartSec);

    // Both date and time boxes report to dateEdited, which rebuilds the two date-time values from
    // the four boxes together.
    auto dateBox = [this](const char* name, const QString& label) {
        DateBox* d = FormControls::dateBox(this, QString::fromLatin1(name), label);
        connect(d, &DateBox::dateChanged, this, &ZiyaretForm::dateEdited);
        return d;
    };
    auto timeBox = [this](const char* name, const QString& label) {
        TimeBox* t = FormControls::timeBox(this, QString::fromLatin1(name), label);
        connect(t, &TimeBox::timeChanged, this, &ZiyaretForm::dateEdited);
        return t;
    };
    m_baslaTarih = dateBox("baslatarih", QStringLiteral("Ziyaret Tarihi"));
    m_baslaSaat = timeBox("baslasaat", QStringLiteral("Ziyaret Saati"));
    auto* basla = new QHBoxLayout;
    basla->addWidget(m_baslaTarih);
    basla->addWidget(m_baslaSaat);
    zf->addRow(QStringLiteral("    Ziyaret Tarih ve Saati"), basla);
    m_bitisTarih = dateBox("bitistarih", QStringLiteral("Bitiş Tarihi"));
    // Delete empties the end date (a checked-out visit saved so is open again).
    m_bitisTarih->setOptional(true);
    m_bitisSaat = timeBox("bitissaat", QStringLiteral("Bitiş Saati"));
    auto* bitis = new QHBoxLayout;
    bitis->addWidget(m_bitisTarih);
    bitis->addWidget(m_bitisSaat);
    zf->addRow(QStringLiteral("    Bitiş Tarih ve Saati"), bitis);
    m_aciklama = new QPlainTextEdit(visit);
    VisitorUi::name(m_aciklama, QStringLiteral("aciklama"), QStringLiteral("Açıklama"));
    m_aciklama->setFixedHeight(54);
    // The description is kept in step with the dataset's aciklama field by the binder, so showRow
    // and dateEdited do not handle it.
    new PlainTextBinder(m_aciklama, z, QStringLiteral("aciklama"));
    zf->addRow(QStringLiteral("    Açıklama"), m_aciklama);

    auto* nav = new QHBoxLayout;
    using Nav = DbNavigator;
    auto* buttons = Nav::withCaptions(z,
                                      {{Nav::Delete, "Sil"},
                                       {Nav::Edit, "Düzenle"},
                                       {Nav::Post, "Kaydet"},
                                       {Nav::Cancel, "Vazgeç"},
                                       {Nav::Refresh, "Yenile"}},
                                      this);
    // Every navigator button is routed to navigator(), and the callback returns false for each of
    // them.
    buttons->setBeforeAction([this](Nav::Button b) {
        navigator(b);
        return false;
    });
    nav->addWidget(buttons);
    m_iade = new QCheckBox(QStringLiteral("  Kart İade Alındı"), visit);
    VisitorUi::name(m_iade, QStringLiteral("kartiadebox"), QStringLiteral("Kart İade Alındı"));
    // clicked, unlike toggled, is not emitted by the setChecked call in showRow, so only a user
    // click reaches iadeClicked.
    connect(m_iade, &QCheckBox::clicked, this, &ZiyaretForm::iadeClicked);
    nav->addWidget(m_iade);
    zf->addRow(nav);

    // Visited person.
    auto* person = new QGroupBox(QStringLiteral("Ziyaret Edilen Personel"), this);
    person->setObjectName(QStringLiteral("ziyaretedilengrup"));
    auto* pf = new QFormLayout(person);
    auto combo = [this](const char* name, const QString& label) {
        auto* c = new QComboBox(this);
        VisitorUi::name(c, QString::fromLatin1(name), label);
        c->setMinimumContentsLength(18);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        return c;
    };
    m_sirket = combo("sirketcombo", QStringLiteral("Firma / Kurum"));
    m_departman = combo("departmancombo", QStringLiteral("Departman"));
    m_personelAdi = combo("personeladicombo", QStringLiteral("Personel Adı"));
    m_soyadi = combo("soyadicombo", QStringLiteral("Soyadı"));
    pf->addRow(QStringLiteral("    Firma / Kurum"), m_sirket);
    pf->addRow(QStringLiteral("    Departman"), m_departman);
    pf->addRow(QStringLiteral("    Personel Adı"), m_personelAdi);
    pf->addRow(QStringLiteral("    Soyadı"), m_soyadi);
    // Changing company or department only narrows the person lists; the visit itself is changed
    // only when a person is picked.
    connect(m_sirket, &QComboBox::activated, this, &ZiyaretForm::DoFilter);
    connect(m_departman, &QComboBox::activated, this, &ZiyaretForm::DoFilter);
    // Both person combos hold the person id as item data, so either one can set the visited
    // person.
    connect(m_personelAdi, &QComboBox::activated, this, [this] { personChosen(m_personelAdi); });
    connect(m_soyadi, &QComboBox::activated, this, [this] { personChosen(m_soyadi); });

    // Door permissions.
    m_kapiModel = new DoorPermissionModel(m_registration, this);
    // Door edits mark the registration as changed; a refusal is shown as a warning.
    connect(m_kapiModel, &DoorPermissionModel::edited, this,
            [this] { runGuarded([this] { m_registration.markChanged(); }); });
    m_kapiGrid =
        FormControls::grid(this, QStringLiteral("kapiizingrid"), m_kapiModel, VisitorUi::EditableGrid);
    m_kapiGrid->setItemDelegateForColumn(DoorPermissionModel::Basla, new TimeDelegate(this));
    m_kapiGrid->setItemDelegateForColumn(DoorPermissionModel::Bitis, new TimeDelegate(this));
    m_kapiGrid->horizontalHeader()->setSectionResizeMode(DoorPermissionModel::CihazAdi, QHeaderView::Stretch);
    m_kapiGrid->horizontalHeader()->setStretchLastSection(false);
    auto* doorButtons = new QHBoxLayout;
    // Each button keeps its object name so the click handler can tell which of the three bulk
    // changes to run.
    const std::pair<const char*, const char*> doorCaptions[] = {
        {"tumubuton", "Tümü"}, {"hicbiributon", "Hiçbiri"}, {"digerleributon", "Diğerleri"}};
    for (const auto& [name, caption] : doorCaptions) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        VisitorUi::name(b, QString::fromLatin1(name), QString::fromUtf8(caption));
        const QString which = QString::fromLatin1(name);
        connect(b, &QPushButton::clicked, this, [this, which] {
            runGuarded([this, which] {
                if (which == QLatin1String("tumubuton"))
                    m_registration.allowAll();
                else if (which == QLatin1String("hicbiributon"))
                    m_registration.allowNone();
                else
                    m_registration.invertAll();
            });
            // The model is reset even when the bulk change was refused, so the grid always
            // reflects whatever the registration now holds.
            m_kapiModel->reload();
        });
        doorButtons->addWidget(b);
    }
    doorButtons->addStretch();

    m_cikis = new QPushButton(QStringLiteral("Çıkış Yap"), this);
    VisitorUi::name(m_cikis, QStringLiteral("cikisyapbuton"), QStringLiteral("Çıkış Yap"));
    connect(m_cikis, &QPushButton::clicked, this, &ZiyaretForm::checkout);
    m_tamam = new QPushButton(QStringLiteral("Tamam"), this);
    VisitorUi::name(m_tamam, QStringLiteral("tamambuton"), QStringLiteral("Tamam"));
    connect(m_tamam, &QPushButton::clicked, this, &QDialog::accept);

    auto* left = new QVBoxLayout;
    left->addWidget(visitor);
    left->addWidget(visit);
    auto* right = new QVBoxLayout;
    right->addWidget(person);
    auto* doorLabel = new QLabel(QStringLiteral("Ziyaretçinin geçebileceği kapılar"), this);
    doorLabel->setObjectName(QStringLiteral("kapilabel"));
    right->addWidget(doorLabel);
    right->addWidget(m_kapiGrid, 1);
    right->addLayout(doorButtons);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_cikis);
    bottom->addWidget(m_tamam);
    right->addLayout(bottom);
    auto* main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(right, 1);
    resize(900, 600);
}

// Returns QDialog::Rejected without showing the window when preparation fails with a database
// error; on either path kapat runs, so pending edits are always cancelled and the tables re-read.
int ZiyaretForm::ac() {
    try {
        hazirla();
    } catch (const DbError& e) {
        dialogs().error(e, this);
        kapat();
        return QDialog::Rejected;
    }
    const int r = dialogs().exec(this);
    kapat();
    return r;
}

void ZiyaretForm::hazirla() {
    Dataset& z = *m_ziyaret;
    // The visit stays the current row whatever the desk's filter shows, also after it is posted.
    z.setFiltered(false);
    // The person lists are filled before showRow, which selects the visited person by id in them.
    loadPersonnel();
    // A new visit starts a fresh registration; any other mode loads the dataset's current visit.
    if (m_registration.mode == VisitRegistration::NewVisit)
        m_registration.yenikayit();
    else
        m_registration.kayitduzenle();
    m_kapiModel->reload();
    showRow();
    showState();
    m_ad->setFocus();
}

// Errors here are shown rather than thrown, since this runs on the way out of the dialog.
void ZiyaretForm::kapat() {
    if (!m_ziyaret) return;
    try {
        // Unsaved edits are cancelled before the refresh; the visitor table is re-read too, as
        // visitor details may have changed.
        if (m_ziyaret->isEditing()) m_ziyaret->cancel();
        if (m_ziyaret->isActive()) m_ziyaret->refresh();
        if (Dataset* v = m_registration.sources().ziyaretcitable; v && v->isActive()) v->refresh();
    } catch (const DbError& e) {
        dialogs().error(e, this);
    }
}

// Only VisitRefused (shown as a warning with its own text) and DbError (shown as an error) are
// caught; other exceptions pass through to the caller.
void ZiyaretForm::runGuarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const VisitRefused& r) {
        dialogs().warning(QStringLiteral("UYARI"), r.text(), this);
    } catch (const DbError& e) {
        dialogs().error(e, this);
    }
}

void ZiyaretForm::showRow() {
    // m_loading blocks reentry and tells the edit handlers to ignore the signals that the setters
    // below emit.
    if (!m_ziyaret || m_loading) return;
    m_loading = true;
    const Dataset& z = *m_ziyaret;
    // Visitor fields come from the registration, not from the visit row, so unsaved visitor edits
    // survive a redraw.
    const VisitorDetails& b = m_registration.visitor;
    m_ad->setText(b.adisoyadi);
    m_kimlik->setText(b.kimlikno);
    m_firma->setText(b.firma);
    m_telefon->setText(b.telefon);
    m_cep->setText(b.cep);
    if (m_notlar->toPlainText() != b.aciklama) m_notlar->setPlainText(b.aciklama);
    const bool row = z.isActive() && z.currentRow() >= 0;
    const QVariant id = row ? z.value(QStringLiteral("id")) : QVariant();
    // A null or non-positive id shows an empty visit number, e.g. an unsaved visit with id 0 shows
    // nothing.
    m_ziyaretNo->setText(id.isNull() || id.toInt() <= 0 ? QString() : id.toString());
    m_kartNo->setText(row ? z.value(QStringLiteral("kartno")).toString() : QString());
    const QDateTime basla = row ? z.value(QStringLiteral("tarih_basla")).toDateTime() : QDateTime();
    // With no row or no stored date, an invalid date is passed to the date box and the time box
    // falls back to 00:00.
    m_baslaTarih->setDate(basla.date());
    m_baslaSaat->setTime(basla.isValid() ? basla.time() : QTime(0, 0));
    const QDateTime bitis = row ? z.value(QStringLiteral("tarih_bitis")).toDateTime() : QDateTime();
    m_bitisTarih->setDate(bitis.date());
    m_bitisSaat->setTime(bitis.isValid() ? bitis.time() : QTime(0, 0));
    // Only kartiade == 1 counts as returned.
    const bool iade = row && z.value(QStringLiteral("kartiade")).toInt() == 1;
    m_iade->setChecked(iade);
    // A style sheet, not the palette: the main window's style sheet reaches this window and a palette's
    // background is then not painted. The whole box is coloured, caption included.
    m_iade->setStyleSheet(QStringLiteral("QCheckBox#kartiadebox { background-color: %1; padding: 3px 8px; }")
                              .arg(iade ? QStringLiteral("white") : QStringLiteral("#ff6060")));
    const QVariant edilen = row ? z.value(QStringLiteral("ziyaret_edilen")) : QVariant();
    // When the visited person is not among the current filtered list, findData gives -1 and the
    // combo shows no choice.
    for (QComboBox* c : {m_personelAdi, m_soyadi})
        c->setCurrentIndex(edilen.isNull() ? -1 : c->findData(edilen.toInt()));
    m_loading = false;
}

// Which actions are available is decided by the registration; the form only mirrors its three
// flags.
void ZiyaretForm::showState() {
    m_kartSec->setEnabled(m_registration.cardChoiceEnabled);
    m_cikis->setVisible(m_registration.checkoutShown);
    m_iade->setVisible(m_registration.cardReturnShown);
}

// Ignored during a redraw; otherwise all six visitor fields are copied into the registration
// together and the change is announced.
void ZiyaretForm::visitorEdited() {
    if (m_loading) return;
    VisitorDetails& b = m_registration.visitor;
    b.adisoyadi = m_ad->text();
    b.kimlikno = m_kimlik->text();
    b.firma = m_firma->text();
    b.telefon = m_telefon->text();
    b.cep = m_cep->text();
    b.aciklama = m_notlar->toPlainText();
    runGuarded([this] { m_registration.markChanged(); });
}

void ZiyaretForm::dateEdited() {
    // Date edits go straight to the current visit row, so nothing is written when there is no
    // current row.
    if (m_loading || !m_ziyaret || m_ziyaret->currentRow() < 0) return;
    auto stamp = [](const DateBox* d, const TimeBox* t) {
        const QDate date = d->date();
        // An empty date yields a typed null date-time, so clearing the end date writes null to
        // tarih_bitis, e.g. reopening a visit that was checked out.
        if (!date.isValid()) return QVariant(QMetaType(QMetaType::QDateTime));
        // A date with an invalid time is stamped at midnight.
        const QTime time = t->time().isValid() ? t->time() : QTime(0, 0);
        return QVariant(QDateTime(date, time));
    };
    const QVariant basla = stamp(m_baslaTarih, m_baslaSaat);
    const QVariant bitis = stamp(m_bitisTarih, m_bitisSaat);
    runGuarded([&] {
        Dataset& z = *m_ziyaret;
        // Each field is written only when it differs, so redrawing the same values does not put
        // the row into edit.
        if (z.value(QStringLiteral("tarih_basla")) != basla) z.setValue(QStringLiteral("tarih_basla"), basla);
        if (z.value(QStringLiteral("tarih_bitis")) != bitis) z.setValue(QStringLiteral("tarih_bitis"), bitis);
    });
}

void ZiyaretForm::loadPersonnel() {
    // The restriction comes from the callback on each load, so a change of login is picked up the
    // next time the form opens.
    const QString filter = m_personelFiltre ? m_personelFiltre() : QString();
    // Only the columns the lists need; the restriction is built from integers by the login.
    QString sql = QStringLiteral("select id, adi, soyadi, sirket_kod, departman_kod from personel_kartlari");
    // A blank or whitespace-only restriction loads every personnel record.
    if (!filter.trimmed().isEmpty()) sql += QStringLiteral(" where ") + filter;
    sql += QStringLiteral(" order by adi, soyadi");
    m_personel->setSql(sql);
    m_personel->open();
    // Fills a code combo with a blank first item (null data, meaning no filter) followed by the
    // codes in Turkish text order, and keeps the earlier choice by id when it is still present.
    auto fillCodes = [](QComboBox* c, Dataset* codes) {
        const QVariant keep = c->currentData();
        c->clear();
        c->addItem(QString(), QVariant());
        if (codes && codes->isActive())
            for (int r : TurkishOrder::rowsByText(*codes, QStringLiteral("aciklama")))
                c->addItem(codes->value(r, QStringLiteral("aciklama")).toString(),
                           codes->value(r, QStringLiteral("id")));
        // findData gives -1 when the old choice is gone, which qMax turns into the blank item.
        c->setCurrentIndex(qMax(0, c->findData(keep)));
    };
    fillCodes(m_sirket, m_registration.sources().sirkettable);
    fillCodes(m_departman, m_registration.sources().departmantable);
    fillPersonCombos();
}

void ZiyaretForm::DoFilter() {
    // showRow runs afterwards to select the visited person in the refilled lists, or clear the
    // choice when the filter hides that person.
    fillPersonCombos();
    showRow();
}

// Rebuilds both person combos from the already loaded personnel rows without querying again; a
// null company or department accepts every row.
void ZiyaretForm::fillPersonCombos() {
    const QVariant sirket = m_sirket->currentData();
    const QVariant departman = m_departman->currentData();
    struct Person {
        int id;
        QString adi, soyadi;
    };
    QList<Person> people;
    for (int r = 0; r < m_personel->rowCount(); ++r) {
        if (!sirket.isNull() && m_personel->value(r, QStringLiteral("sirket_kod")).toInt() != sirket.toInt())
            continue;
        if (!departman.isNull() &&
            m_personel->value(r, QStringLiteral("departman_kod")).toInt() != departman.toInt())
            continue;
        people.append({m_personel->value(r, QStringLiteral("id")).toInt(),
                       m_personel->value(r, QStringLiteral("adi")).toString(),
                       m_personel->value(r, QStringLiteral("soyadi")).toString()});
    }
    // The earlier guard value is saved and restored rather than cleared, so a caller that already
    // holds the guard keeps it.
    const bool was = m_loading;
    m_loading = true;
    m_personelAdi->clear();
    // The name list is ordered by first name then surname and shows "first last"; the same people
    // are then re-sorted by surname then first name for the surname list, shown "last first".
    std::stable_sort(people.begin(), people.end(), [](const Person& a, const Person& b) {
        const int c = TurkishOrder::compareText(a.adi, b.adi);
        return c != 0 ? c < 0 : TurkishOrder::compareText(a.soyadi, b.soyadi) < 0;
    });
    for (const Person& p : std::as_const(people))
        m_personelAdi->addItem(p.adi + QLatin1Char(' ') + p.soyadi, p.id);
    std::stable_sort(people.begin(), people.end(), [](const Person& a, const Person& b) {
        const int c = TurkishOrder::compareText(a.soyadi, b.soyadi);
        return c != 0 ? c < 0 : TurkishOrder::compareText(a.adi, b.adi) < 0;
    });
    m_soyadi->clear();
    for (const Person& p : std::as_const(people))
        m_soyadi->addItem(p.soyadi + QLatin1Char(' ') + p.adi, p.id);
    m_loading = was;
}

// The chosen person's id is written to the visit row; showRow then selects the same person in the
// other combo.
void ZiyaretForm::personChosen(QComboBox* from) {
    if (m_loading || !m_ziyaret || m_ziyaret->currentRow() < 0) return;
    const QVariant id = from->currentData();
    runGuarded([&] { m_ziyaret->setValue(QStringLiteral("ziyaret_edilen"), id); });
    showRow();
}

// The door grid, row and state are refreshed whether the save succeeded or not; the result tells
// the caller whether to go on.
bool ZiyaretForm::kaydet() {
    bool ok = false;
    runGuarded([&] {
        m_registration.save();
        ok = true;
    });
    m_kapiModel->reload();
    showRow();
    showState();
    return ok;
}

// The row and state are redrawn even when checkout is refused, so the window keeps showing the
// stored visit.
void ZiyaretForm::checkout() {
    runGuarded([this] { m_registration.checkout(); });
    showRow();
    showState();
}

void ZiyaretForm::kartSec() {
    if (!m_pickers.kart || !m_ziyaret || m_ziyaret->currentRow() < 0) return;
    // The card picker starts from the registration's remembered card, and its answer is passed to
    // the registration whatever it is.
    const QString kart = m_pickers.kart->sec(m_registration.rememberedCard);
    runGuarded([&] { m_registration.cardChosen(kart); });
    showRow();
}

void ZiyaretForm::ziyaretciSec() {
    if (!m_pickers.ziyaretci) return;
    const int id = m_pickers.ziyaretci->sec();
    // A negative id means no visitor was picked, and nothing changes.
    if (id < 0) return;
    runGuarded([&] { m_registration.loadVisitor(id); });
    showRow();
}

void ZiyaretForm::iadeClicked(bool checked) {
    runGuarded([&] { m_registration.setCardReturned(checked); });
    // Redrawing resets the checkbox to the stored kartiade value, so a refused change leaves the
    // box as it was.
    showRow();
}

// Works only with a current visit row and after the user confirms; the dialog closes only when the
// delete went through.
void ZiyaretForm::sil() {
    if (!m_ziyaret || m_ziyaret->currentRow() < 0) return;
    if (!dialogs().ask(QStringLiteral("Uyarı"),
                       QStringLiteral("Bu ziyaret bilgilerini silmek istediğinizden emin misiniz? "),
                       Dialogs::Icon::Warning, this))
        return;
    bool done = false;
    runGuarded([&] {
        m_registration.deleteVisit();
        done = true;
    });
    // The window showed the deleted visit; it has nothing left to show.
    if (done) accept();
}

void ZiyaretForm::navigator(DbNavigator::Button b) {
    if (!m_ziyaret) return;
    // Post runs the full save rather than posting the dataset row alone.
    if (b == DbNavigator::Post) {
        kaydet();
    } else if (b == DbNavigator::Delete) {
        sil();
    } else if (b == DbNavigator::Edit) {
        runGuarded([this] { m_registration.markChanged(); });
    } else if (b == DbNavigator::Cancel) {
        // Back to the visit as stored (a new visit starts over).
        runGuarded([this] {
            if (m_ziyaret->isEditing()) m_ziyaret->cancel();
            if (m_registration.visitNumber == VisitRegistration::UnsavedVisit)
                m_registration.yenikayit();
            else
                m_registration.kayitduzenle();
        });
        m_kapiModel->reload();
        showRow();
        showState();
    } else if (b == DbNavigator::Refresh) {
        // Re-reading posts pending edits; they take the whole save, not a bare post.
        if (m_ziyaret->isEditing() && !kaydet()) return;
        runGuarded([this] {
            // The id is taken before the refresh and located afterwards, so the same visit stays
            // current and is loaded again into the registration.
            const QVariant id = m_ziyaret->value(QStringLiteral("id"));
            m_ziyaret->refresh();
            m_ziyaret->locate(QStringLiteral("id"), id);
            m_registration.kayitduzenle();
        });
        m_kapiModel->reload();
        showRow();
        showState();
    }
}
