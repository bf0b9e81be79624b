#include "console/visitors/ZGirisCikisForm.h"

#include "console/visitors/VisitorUi.h"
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
#include <QLocale>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The passage messages as this list shows them.
const DatasetModel::ValueMap& mesajlar() {
    static const DatasetModel::ValueMap map = {
        {0, S("Elle giriş")}, // entered by hand in this window: no device decided it
        {1, S("Geçiş İzni Verildi")},
        {2, S("İzin verilmedi")},
        {3, S("Kapıdan Geçiş Yetkisi Yok")},
        {4, S("Yeterli Geçiş Hakkı Yok")},
        {5, S("Tanımsız Personel")},
        {6, S("Anti Pass Back ")},
        {9, S("Tarih hatası")},
        {10, S("Tanımsız Cihaz")},
        {11, S("Şifreyle Geçiş İzni Yok")},
        {12, S("Parmak İziyle Geçiş izni yok")},
        {13, S("Kartla Geçiş İzni Yok")},
        {14, S("Bu Saatte Geçiş İzni Yok")},
        {15, S("Ziyaret Saatleri Dışında Giriş")},
        {16, S("Kart Ziyarete açılmamış")},
        {30, S("Diğer")},
    };
    return map;
}

ChoiceDelegate::Items rowsOf(Dataset* ds, const QString& key, const QString& text) {
    ChoiceDelegate::Items items;
    if (!ds || !ds->isActive()) return items;
    for (int r = 0; r < ds->rowCount(); ++r)
        items.append({ds->value(r, key), ds->value(r, text).toString()});
    return items;
}
} // namespace

ZGirisCikisForm::ZGirisCikisForm(const VisitSources& sources, QWidget* parent)
    : QDialog(parent), m_src(sources), m_ziyaretciler(sources.ziyaretcitable),
      m_hareketler(sources.z_giriscikistable) {
    setObjectName(QStringLiteral("z_giriscikisform"));
    setWindowTitle(S("Ziyaret sırasında yapılan giriş çıkışlar"));
    m_ziyaretler = std::make_unique<Dataset>(*sources.db);
    m_ziyaretler->setObjectName(QStringLiteral("z_ziyarettable"));
    m_ziyaretler->setSql(QStringLiteral("select * from ziyaretci_kartlari ORDER BY  tarih_basla desc"));
    m_ziyaretler->setReadOnly(true);
    m_ziyaretler->setMaster(m_ziyaretciler, QStringLiteral("id"), QStringLiteral("ziyaretci_id"));
    m_personel = std::make_unique<Query>(*sources.db);
    m_personel->setSql(QStringLiteral("select id, adi, soyadi from personel_kartlari"));
    buildUi();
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
    ziyaretciModel->addColumn(QStringLiteral("adisoyadi"), S("Adı Soyadı"));
    ziyaretciModel->addColumn(QStringLiteral("kimlikno"), S("Kimlik No"));
    m_ziyaretciGrid = VisitorUi::grid(this, QStringLiteral("z_ziyaretcigrid"), ziyaretciModel);
    ziyaretciModel->bindSelection(m_ziyaretciGrid->selectionModel());
    m_arama = new QLineEdit(this);
    VisitorUi::name(m_arama, QStringLiteral("z_ziyaretciara"), S("Ziyaretçi Adı veya Kimlik No"));
    connect(m_arama, &QLineEdit::textEdited, this, [this](const QString& t) {
        const QString upper = QLocale(QLocale::Turkish).toUpper(t);
        if (upper != t) {
            const int pos = m_arama->cursorPosition();
            m_arama->setText(upper);
            m_arama->setCursorPosition(pos);
        }
    });
    connect(m_arama, &QLineEdit::textChanged, this, &ZGirisCikisForm::z_filtre);

    // Visits of the focused visitor.
    auto* ziyaretModel = new DatasetModel(m_ziyaretler.get(), this);
    ziyaretModel->setReadOnly(true);
    ziyaretModel->addColumn(QStringLiteral("kartno"), S("Kart No"));
    const int ziyaretci = ziyaretModel->addColumn(QStringLiteral("ziyaretci_id"), S("Ziyaretçi"));
    ziyaretModel->setLookup(ziyaretci, m_ziyaretciler, QStringLiteral("id"), QStringLiteral("adisoyadi"));
    const int edilen = ziyaretModel->addColumn(QStringLiteral("ziyaret_edilen"), S("Ziyaret Edilen"));
    ziyaretModel->setFormatter(edilen, [this](const QVariant& v) {
        if (v.isNull() || !m_personel->isActive()) return QString();
        const QVariant adi = m_personel->lookup(QStringLiteral("id"), v, QStringLiteral("adi"));
        if (adi.isNull()) return QString();
        return ZiyaretIslem::adSoyad(adi,
                                     m_personel->lookup(QStringLiteral("id"), v, QStringLiteral("soyadi")));
    });
    auto stamp = [](const QVariant& v) {
        const QDateTime t = v.toDateTime();
        return t.isValid() ? t.toString(QStringLiteral("dd.MM.yyyy HH:mm")) : QString();
    };
    ziyaretModel->setFormatter(ziyaretModel->addColumn(QStringLiteral("tarih_basla"), S("Başlangıç")), stamp);
    ziyaretModel->setFormatter(ziyaretModel->addColumn(QStringLiteral("tarih_bitis"), S("Bitiş")), stamp);
    m_ziyaretGrid = VisitorUi::grid(this, QStringLiteral("z_ziyaretgrid"), ziyaretModel);
    ziyaretModel->bindSelection(m_ziyaretGrid->selectionModel());

    m_tumu =
        new QCheckBox(S("Seçilen ziyaretçinin Tüm ziyaretlerine ait Giriş Çıkış kayıtlarını göster"), this);
    VisitorUi::name(m_tumu, QStringLiteral("tumziyaretlerbox"),
                    S("Seçilen ziyaretçinin Tüm ziyaretlerine ait Giriş Çıkış kayıtlarını göster"));
    connect(m_tumu, &QCheckBox::toggled, this, [this] {
        if (m_open) filtrele();
    });
    // Clicking a visit narrows the list to that visit.
    connect(m_ziyaretGrid, &QTableView::clicked, this, [this] { m_tumu->setChecked(false); });

    // Movements.
    m_hareketModel = new DatasetModel(m_hareketler, this);
    const int tarih = m_hareketModel->addColumn(QStringLiteral("tarih"), S("Tarih"));
    const int saat = m_hareketModel->addColumn(QStringLiteral("saat"), S("Saat"));
    m_hareketModel->setFormatter(saat, [](const QVariant& v) {
        const QTime t = v.toTime();
        return t.isValid() ? t.toString(QStringLiteral("HH:mm")) : v.toString().left(5);
    });
    const int cihaz = m_hareketModel->addColumn(QStringLiteral("cihaz"), S("Cihaz"));
    m_hareketModel->setLookup(cihaz, m_src.cihaztable, QStringLiteral("cihazno"), QStringLiteral("cihazadi"));
    const int kapi = m_hareketModel->addColumn(QStringLiteral("kapi"), S("Kapi"));
    m_hareketModel->setLookup(kapi, m_src.kapigruptable, QStringLiteral("id"), QStringLiteral("kapi_adi"));
    const DatasetModel::ValueMap izin = {{1, S("İzin Verildi")}, {2, S("İzin Verilmedi")}};
    const DatasetModel::ValueMap yon = {{1, S("Giriş")}, {2, S("Çıkış")}};
    const int durum = m_hareketModel->addColumn(QStringLiteral("giris_izin"), S("Durum"));
    m_hareketModel->setValueMap(durum, izin);
    const int gc = m_hareketModel->addColumn(QStringLiteral("giris_cikis"), S("Gir/Çık. Durumu"));
    m_hareketModel->setValueMap(gc, yon);
    const int mesaj = m_hareketModel->addColumn(QStringLiteral("mesaj"), S("Mesaj"));
    m_hareketModel->setValueMap(mesaj, mesajlar());
    m_hareketModel->setColumnReadOnly(mesaj);
    m_hareketGrid = VisitorUi::grid(this, QStringLiteral("z_hareketgrid"), m_hareketModel, true);
    m_hareketModel->bindSelection(m_hareketGrid->selectionModel());
    m_hareketGrid->setItemDelegateForColumn(tarih, new DateDelegate(this));
    m_hareketGrid->setItemDelegateForColumn(saat, new TimeDelegate(this));
    m_hareketGrid->setItemDelegateForColumn(
        cihaz, new ChoiceDelegate(
                   [this] {
                       return rowsOf(m_src.cihaztable, QStringLiteral("cihazno"), QStringLiteral("cihazadi"));
                   },
                   this));
    m_hareketGrid->setItemDelegateForColumn(
        kapi,
        new ChoiceDelegate(
            [this] { return rowsOf(m_src.kapigruptable, QStringLiteral("id"), QStringLiteral("kapi_adi")); },
            this));
    m_hareketGrid->setItemDelegateForColumn(durum, new ChoiceDelegate([izin] { return izin; }, this));
    m_hareketGrid->setItemDelegateForColumn(gc, new ChoiceDelegate([yon] { return yon; }, this));

    using Nav = DbNavigator;
    m_nav = Nav::editing(m_hareketler, this);
    // Nothing to do before the window has read the movements; a new one belongs to the focused visit; a
    // movement goes after the navigator's question, as a row of any other list.
    m_nav->setBeforeAction([this](Nav::Button b) {
        if (!m_hareketler->isActive()) return false;
        if (b != Nav::Insert) return true;
        ekle();
        return false;
    });

    auto* left = new QWidget(this);
    auto* ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->addWidget(new QLabel(S("Ziyaretçi Adı veya Kimlik No"), left));
    ll->addWidget(m_arama);
    ll->addWidget(m_ziyaretciGrid);
    auto* right = new QWidget(this);
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(new QLabel(S("Ziyaretçinin yaptığı ziyaretler"), right));
    rl->addWidget(m_ziyaretGrid, 2);
    rl->addWidget(m_tumu);
    rl->addWidget(new QLabel(S("Ziyaret sırasında yapılan Giriş Çıkışlar"), right));
    rl->addWidget(m_hareketGrid, 3);
    rl->addWidget(m_nav);
    auto* split = new QSplitter(this);
    split->setObjectName(QStringLiteral("z_splitter"));
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split);
    resize(1000, 620);
}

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
    m_open = true;
    z_filtre();
    filtrele();
}

void ZGirisCikisForm::kapat() {
    m_open = false;
    try {
        if (m_hareketler && m_hareketler->isEditing()) m_hareketler->cancel();
        if (m_ziyaretciler) m_ziyaretciler->setFiltered(false);
    } catch (const DbError& e) {
        dialogs().error(e, this);
    }
}

void ZGirisCikisForm::z_filtre() {
    if (!m_ziyaretciler || !m_ziyaretciler->isActive()) return;
    try {
        m_ziyaretciler->setFilter(ZiyaretIslem::ziyaretciFiltre(m_arama->text()));
    } catch (const DbError& e) {
        dialogs().error(e, this);
    }
}

void ZGirisCikisForm::filtrele() {
    if (!m_hareketler) return;
    try {
        if (m_hareketler->isEditing()) m_hareketler->post();
        QString sql;
        QVariant key;
        if (m_tumu->isChecked()) {
            sql =
                QStringLiteral("select * from ziyaretci_giriscikis where ziyaretci_id=? order by tarih,saat");
            key = m_ziyaretciler && m_ziyaretciler->currentRow() >= 0
                      ? m_ziyaretciler->value(QStringLiteral("id"))
                      : QVariant();
        } else {
            sql = QStringLiteral("select * from ziyaretci_giriscikis where ziyaret_id=? order by tarih,saat");
            key = m_ziyaretler->currentRow() >= 0 ? m_ziyaretler->value(QStringLiteral("id")) : QVariant();
        }
        // No focused visit or visitor: no rows (a key no row has).
        m_hareketler->setSql(sql, {key.isNull() ? QVariant(-1) : QVariant(key.toLongLong())});
        m_hareketler->setFiltered(false);
        m_hareketler->open();
    } catch (const DbError& e) {
        dialogs().error(e, this);
    }
}

void ZGirisCikisForm::ekle() {
    if (!m_hareketler || !m_hareketler->isActive() || m_ziyaretler->currentRow() < 0) return;
    const QVariant visit = m_ziyaretler->value(QStringLiteral("id"));
    const QVariant visitor = m_ziyaretciler ? m_ziyaretciler->value(QStringLiteral("id")) : QVariant();
    const QVariant kart = m_ziyaretler->value(QStringLiteral("kartno"));
    m_hareketler->append();
    m_hareketler->setValue(QStringLiteral("ziyaret_id"), visit);
    m_hareketler->setValue(QStringLiteral("ziyaretci_id"), visitor);
    m_hareketler->setValue(QStringLiteral("kartno"), kart);
    // Typed by the operator, not read by a device: the change history records hand entries.
    m_hareketler->setValue(QStringLiteral("ellegiris"), 1);
}
