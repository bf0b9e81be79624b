/*
 * Shows a dialog of three linked lists: the visitors from the shared visitor dataset, searchable
 * by name or ID number; the visits of the focused visitor, read by a private dataset slaved to
 * that list; and the passages recorded during the focused visit, or during all the visitor's
 * visits when the box is ticked, which the operator can correct and add by hand. ac() runs
 * hazirla() to open or refresh the data and apply both filters, runs the dialog, then kapat()
 * drops pending edits and the search filter. The m_open flag keeps signals from re-querying the
 * passages while the window is closed.
 */
#include "console/visitors/ZGirisCikisForm.h"

#include "console/visitors/VisitorUi.h"
#include "core/Codes.h"
#include "platform/db/Dataset.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/ui/CellEditors.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/DbNavigator.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The passage messages as this list shows them.
const DatasetModel::ValueMap& mesajlar() {
    // Built on the first call and shared by every instance of the form; the keys are the values of
    // the passage rows' mesaj column.
    static const DatasetModel::ValueMap map = {
        {0, QStringLiteral("Elle giriş")}, // entered by hand in this window: no device decided it
        {1, QStringLiteral("Geçiş İzni Verildi")},
        {2, QStringLiteral("İzin verilmedi")},
        {3, QStringLiteral("Kapıdan Geçiş Yetkisi Yok")},
        {4, QStringLiteral("Yeterli Geçiş Hakkı Yok")},
        {5, QStringLiteral("Tanımsız Personel")},
        {6, QStringLiteral("Anti Pass Back ")},
        {9, QStringLiteral("Tarih hatası")},
        {10, QStringLiteral("Tanımsız Cihaz")},
        {11, QStringLiteral("Şifreyle Geçiş İzni Yok")},
        {12, QStringLiteral("Parmak İziyle Geçiş izni yok")},
        {13, QStringLiteral("Kartla Geçiş İzni Yok")},
        {14, QStringLiteral("Bu Saatte Geçiş İzni Yok")},
        {15, QStringLiteral("Ziyaret Saatleri Dışında Giriş")},
        {16, QStringLiteral("Kart Ziyarete açılmamış")},
        {30, QStringLiteral("Diğer")},
    };
    return map;
}
} // namespace

// The visitor and passage datasets come from the shared sources and are held by QPointer, so they
// may be gone; the visit dataset and the personnel query are owned here and use the same database
// connection.
ZGirisCikisForm::ZGirisCikisForm(const VisitSources& sources, QWidget* parent)
    : QDialog(parent), m_src(sources), m_ziyaretciler(sources.ziyaretcitable),
      m_hareketler(sources.z_giriscikistable) {
    setObjectName(QStringLiteral("z_giriscikisform"));
    setWindowTitle(QStringLiteral("Ziyaret sırasında yapılan giriş çıkışlar"));
    m_ziyaretler = std::make_unique<Dataset>(*sources.db);
    m_ziyaretler->setObjectName(QStringLiteral("z_ziyarettable"));
    m_ziyaretler->setSql(QStringLiteral("select * from ziyaretci_kartlari ORDER BY  tarih_basla desc"));
    m_ziyaretler->setReadOnly(true);
    // Master-detail link: the visits follow the focused visitor, its id matched to ziyaretci_id,
    // so moving in the visitor grid changes the visit list and, through the signals connected
    // below, the passage list.
    m_ziyaretler->setMaster(m_ziyaretciler, QStringLiteral("id"), QStringLiteral("ziyaretci_id"));
    m_personel = std::make_unique<Query>(*sources.db);
    m_personel->setSql(QStringLiteral("select id, adi, soyadi from personel_kartlari"));
    buildUi();
    // A move to another visit and a full re-read of the visits both re-run the passage query, but
    // only while the dialog is open.
    connect(m_ziyaretler.get(), &Dataset::currentChanged, this, [this] {
        if (m_open) filtrele();
    });
    connect(m_ziyaretler.get(), &Dataset::reset, this, [this] {
        if (m_open) filtrele();
    });
}

ZGirisCikisForm::~ZGirisCikisForm() {
    // The visits follow the data module's visitor list: unlink before either goes.
    if (m_ziyaretler) m_ziyaretler->setMaster(nullptr);
}

Dataset* ZGirisCikisForm::ziyaretler() const {
    return m_ziyaretler.get();
}

void ZGirisCikisForm::buildUi() {
    // Visitors.
    auto* ziyaretciModel = new DatasetModel(m_ziyaretciler, this);
    ziyaretciModel->setReadOnly(true);
    ziyaretciModel->addColumn(QStringLiteral("adisoyadi"), QStringLiteral("Adı Soyadı"));
    ziyaretciModel->addColumn(QStringLiteral("kimlikno"), QStringLiteral("Kimlik No"));
    m_ziyaretciGrid =
        FormControls::grid(this, QStringLiteral("z_ziyaretcigrid"), ziyaretciModel, VisitorUi::ReadOnlyGrid);
    m_arama = new QLineEdit(this);
    VisitorUi::name(m_arama, QStringLiteral("z_ziyaretciara"),
                    QStringLiteral("Ziyaretçi Adı veya Kimlik No"));
    FormControls::typeUpperCase(m_arama);
    // Each keystroke re-filters the visitor list through z_filtre.
    connect(m_arama, &QLineEdit::textChanged, this, &ZGirisCikisForm::z_filtre);

    // Visits of the focused visitor.
    auto* ziyaretModel = new DatasetModel(m_ziyaretler.get(), this);
    ziyaretModel->setReadOnly(true);
    ziyaretModel->addColumn(QStringLiteral("kartno"), QStringLiteral("Kart No"));
    const int ziyaretci =
        ziyaretModel->addColumn(QStringLiteral("ziyaretci_id"), QStringLiteral("Ziyaretçi"));
    ziyaretModel->setLookup(ziyaretci, m_ziyaretciler, QStringLiteral("id"), QStringLiteral("adisoyadi"));
    const int edilen =
        ziyaretModel->addColumn(QStringLiteral("ziyaret_edilen"), QStringLiteral("Ziyaret Edilen"));
    // The visited person is shown as a full name looked up by id in the personnel query; empty
    // when the value is null, the query is not open yet, or no person has that id.
    ziyaretModel->setFormatter(edilen, [this](const QVariant& v) {
        if (v.isNull() || !m_personel->isActive()) return QString();
        const QVariant adi = m_personel->lookup(QStringLiteral("id"), v, QStringLiteral("adi"));
        if (adi.isNull()) return QString();
        return VisitRegistration::fullName(
            adi, m_personel->lookup(QStringLiteral("id"), v, QStringLiteral("soyadi")));
    });
    // An empty or non-date value shows as an empty cell instead of a misleading date.
    auto stamp = [](const QVariant& v) {
        const QDateTime t = v.toDateTime();
        return t.isValid() ? t.toString(QStringLiteral("dd.MM.yyyy HH:mm")) : QString();
    };
    ziyaretModel->setFormatter(
        ziyaretModel->addColumn(QStringLiteral("tarih_basla"), QStringLiteral("Başlangıç")), stamp);
    ziyaretModel->setFormatter(
        ziyaretModel->addColumn(QStringLiteral("tarih_bitis"), QStringLiteral("Bitiş")), stamp);
    m_ziyaretGrid =
        FormControls::grid(this, QStringLiteral("z_ziyaretgrid"), ziyaretModel, VisitorUi::ReadOnlyGrid);

    m_tumu = new QCheckBox(
        QStringLiteral("Seçilen ziyaretçinin Tüm ziyaretlerine ait Giriş Çıkış kayıtlarını göster"), this);
    VisitorUi::name(
        m_tumu, QStringLiteral("tumziyaretlerbox"),
        QStringLiteral("Seçilen ziyaretçinin Tüm ziyaretlerine ait Giriş Çıkış kayıtlarını göster"));
    // Ticking or unticking switches the passage query between the visit key and the visitor key.
    connect(m_tumu, &QCheckBox::toggled, this, [this] {
        if (m_open) filtrele();
    });
    // Clicking a visit narrows the list to that visit.
    connect(m_ziyaretGrid, &QTableView::clicked, this, [this] { m_tumu->setChecked(false); });

    // Movements.
    m_hareketModel = new DatasetModel(m_hareketler, this);
    const int tarih = m_hareketModel->addColumn(QStringLiteral("tarih"), QStringLiteral("Tarih"));
    const int saat = m_hareketModel->addColumn(QStringLiteral("saat"), QStringLiteral("Saat"));
    // A value that converts to a time shows as HH:mm; anything else shows the first five
    // characters of its text.
    m_hareketModel->setFormatter(saat, [](const QVariant& v) {
        const QTime t = v.toTime();
        return t.isValid() ? t.toString(QStringLiteral("HH:mm")) : v.toString().left(5);
    });
    const int cihaz = m_hareketModel->addColumn(QStringLiteral("cihaz"), QStringLiteral("Cihaz"));
    const int kapi = m_hareketModel->addColumn(QStringLiteral("kapi"), QStringLiteral("Kapi"));
    const int durum = m_hareketModel->addColumn(QStringLiteral("giris_izin"), QStringLiteral("Durum"));
    const int gc =
        m_hareketModel->addColumn(QStringLiteral("giris_cikis"), QStringLiteral("Gir/Çık. Durumu"));
    const int mesaj = m_hareketModel->addColumn(QStringLiteral("mesaj"), QStringLiteral("Mesaj"));
    // Mesaj is shown through the message map and locked; the other passage columns stay editable
    // through their delegates and pick lists.
    m_hareketModel->setValueMap(mesaj, mesajlar());
    m_hareketModel->setColumnReadOnly(mesaj);
    m_hareketGrid =
        FormControls::grid(this, QStringLiteral("z_hareketgrid"), m_hareketModel, VisitorUi::EditableGrid);
    m_hareketGrid->setItemDelegateForColumn(tarih, new DateDelegate(this));
    m_hareketGrid->setItemDelegateForColumn(saat, new TimeDelegate(this));
    // Device and door are chosen from the device and door-group tables, the row storing cihazno
    // and id respectively.
    FormControls::setLookupColumn(m_hareketGrid, m_hareketModel, cihaz, m_src.cihaztable,
                                  QStringLiteral("cihazno"), QStringLiteral("cihazadi"));
    FormControls::setLookupColumn(m_hareketGrid, m_hareketModel, kapi, m_src.kapigruptable,
                                  QStringLiteral("id"), QStringLiteral("kapi_adi"));
    FormControls::setChoiceColumn(
        m_hareketGrid, m_hareketModel, durum,
        {{1, QStringLiteral("İzin Verildi")}, {2, QStringLiteral("İzin Verilmedi")}});
    FormControls::setChoiceColumn(m_hareketGrid, m_hareketModel, gc, Codes::directionTexts());

    using Nav = DbNavigator;
    m_nav = Nav::editing(m_hareketler, this);
    // Nothing to do before the window has read the movements; a new one belongs to the focused visit; a
    // movement goes after the navigator's question, as a row of any other list.
    m_nav->setBeforeAction([this](Nav::Button b) {
        // Returning false stops the navigator's own action; for Insert, ekle() appends the row
        // with the visit's keys filled in instead.
        if (!m_hareketler->isActive()) return false;
        if (b != Nav::Insert) return true;
        ekle();
        return false;
    });

    auto* left = new QWidget(this);
    auto* ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->addWidget(new QLabel(QStringLiteral("Ziyaretçi Adı veya Kimlik No"), left));
    ll->addWidget(m_arama);
    ll->addWidget(m_ziyaretciGrid);
    auto* right = new QWidget(this);
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(new QLabel(QStringLiteral("Ziyaretçinin yaptığı ziyaretler"), right));
    rl->addWidget(m_ziyaretGrid, 2);
    rl->addWidget(m_tumu);
    rl->addWidget(new QLabel(QStringLiteral("Ziyaret sırasında yapılan Giriş Çıkışlar"), right));
    rl->addWidget(m_hareketGrid, 3);
    rl->addWidget(m_nav);
    auto* split = new QSplitter(this);
    split->setObjectName(QStringLiteral("z_splitter"));
    split->addWidget(left);
    split->addWidget(right);
    // When the splitter grows, the extra width goes to the right-hand panel of visits and
    // passages.
    split->setStretchFactor(1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split);
    resize(1000, 620);
}

// If preparing fails, the error is shown and the dialog is never opened; kapat() runs on both
// paths, so no pending passage edit or search filter outlives the window.
int ZGirisCikisForm::ac() {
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

void ZGirisCikisForm::hazirla() {
    // Without the shared datasets nothing is opened and m_open stays false, so the dialog still
    // shows but nothing re-queries the passages.
    if (!m_ziyaretciler || !m_hareketler) return;
    if (!m_ziyaretciler->isActive()) m_ziyaretciler->open();
    if (m_personel->isActive())
        m_personel->refresh();
    else
        m_personel->open();
    if (m_ziyaretler->isActive())
        m_ziyaretler->refresh();
    else
        m_ziyaretler->open();
    // m_open is set before the filters run, and z_filtre goes first so the visitors, and through
    // the master link the visits, settle before filtrele reads the focused visit.
    m_open = true;
    z_filtre();
    filtrele();
}

void ZGirisCikisForm::kapat() {
    // Cleared first, so the cancel and unfiltering below do not set off a passage query through
    // the visit signals.
    m_open = false;
    try {
        if (m_hareketler && m_hareketler->isEditing()) m_hareketler->cancel();
        // The visitor dataset is left unfiltered after the window closes.
        if (m_ziyaretciler) m_ziyaretciler->setFiltered(false);
    } catch (const DbError& e) {
        dialogs().error(e, this);
    }
}

void ZGirisCikisForm::z_filtre() {
    if (!m_ziyaretciler || !m_ziyaretciler->isActive()) return;
    try {
        m_ziyaretciler->setFilter(VisitRegistration::visitorFilter(m_arama->text()));
    } catch (const DbError& e) {
        dialogs().error(e, this);
    }
}

void ZGirisCikisForm::filtrele() {
    if (!m_hareketler) return;
    try {
        // A passage being typed in is saved before the query changes, so switching visits or the
        // box keeps the operator's input; if the save fails, the catch shows the error and the
        // query stays as it was.
        if (m_hareketler->isEditing()) m_hareketler->post();
        QString sql;
        QVariant key;
        if (m_tumu->isChecked()) {
            sql =
                QStringLiteral("select * from ziyaretci_giriscikis where ziyaretci_id=? order by tarih,saat");
            // With no focused visitor the key stays null and the query below matches nothing.
            key = m_ziyaretciler && m_ziyaretciler->currentRow() >= 0
                      ? m_ziyaretciler->value(QStringLiteral("id"))
                      : QVariant();
        } else {
            sql = QStringLiteral("select * from ziyaretci_giriscikis where ziyaret_id=? order by tarih,saat");
            key = m_ziyaretler->currentRow() >= 0 ? m_ziyaretler->value(QStringLiteral("id")) : QVariant();
        }
        // No focused visit or visitor: no rows (a key no row has).
        m_hareketler->setSql(sql, {key.isNull() ? QVariant(-1) : QVariant(key.toLongLong())});
        // Any filter left on the passage dataset is cleared so every row fetched for the key
        // shows.
        m_hareketler->setFiltered(false);
        m_hareketler->open();
    } catch (const DbError& e) {
        dialogs().error(e, this);
    }
}

void ZGirisCikisForm::ekle() {
    // Needs an open passage list and a focused visit; otherwise Insert does nothing.
    if (!m_hareketler || !m_hareketler->isActive() || m_ziyaretler->currentRow() < 0) return;
    const QVariant visit = m_ziyaretler->value(QStringLiteral("id"));
    const QVariant visitor = m_ziyaretciler ? m_ziyaretciler->value(QStringLiteral("id")) : QVariant();
    const QVariant kart = m_ziyaretler->value(QStringLiteral("kartno"));
    // The new row takes the focused visit's id, its visitor's id and its card number; date, time,
    // device and the rest are typed in the grid and saved through the navigator.
    m_hareketler->append();
    m_hareketler->setValue(QStringLiteral("ziyaret_id"), visit);
    m_hareketler->setValue(QStringLiteral("ziyaretci_id"), visitor);
    m_hareketler->setValue(QStringLiteral("kartno"), kart);
    // Typed by the operator, not read by a device: the change history records hand entries.
    m_hareketler->setValue(QStringLiteral("ellegiris"), 1);
}
