#include "console/visitors/ZiyaretAnaForm.h"

#include "console/visitors/KartForm.h"
#include "console/visitors/VisitorUi.h"
#include "console/visitors/ZGirisCikisForm.h"
#include "console/visitors/ZiyaretForm.h"
#include "console/visitors/ZiyaretIslem.h"
#include "platform/db/Dataset.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QButtonGroup>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcDesk, "veltrana.console.visitors.desk")

namespace {
QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}
} // namespace

ZiyaretAnaForm::ZiyaretAnaForm(ZiyaretIslem& islem, Windows windows, QWidget* parent)
    : QDialog(parent), m_islem(islem), m_windows(std::move(windows)),
      m_ziyaret(islem.sources().ziyarettable) {
    setObjectName(QStringLiteral("ziyaretanaform"));
    setWindowTitle(S("Ziyaretçi Takip"));
    m_personel = std::make_unique<Query>(*islem.sources().db);
    m_personel->setObjectName(QStringLiteral("ziyaretedilenadlari"));
    m_personel->setSql(QStringLiteral("select id, adi, soyadi from personel_kartlari"));
    buildUi();
    // Another desk's (or program's) visits show up without anyone pressing a button.
    m_yenileme = new QTimer(this);
    m_yenileme->setObjectName(QStringLiteral("yenilemetimer"));
    m_yenileme->setInterval(YenilemeAraligi);
    connect(m_yenileme, &QTimer::timeout, this, &ZiyaretAnaForm::otomatikYenile);
    // The desk opens on today's visits of every state.
    setDonem(Bugun);
}

ZiyaretAnaForm::~ZiyaretAnaForm() = default;

void ZiyaretAnaForm::buildUi() {
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("ziyaretaraclar"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    struct Command {
        const char* name;
        const char* caption;
        const char* hint;
        void (ZiyaretAnaForm::*run)();
    };
    const Command commands[] = {
        {"ziyaretcigiris", "Ziyaretçi Giriş", "Yeni Ziyaretçi Girişi", &ZiyaretAnaForm::yeniZiyaret},
        {"duzenle", "Düzenle", "Ziyaret bilgilerini düzenleme", &ZiyaretAnaForm::duzenle},
        {"ziyaretcicikis", "Ziyaretçi Çıkış", "Ziyaretçi Çıkış", &ZiyaretAnaForm::ziyaretciCikis},
        {"karttanimlama", "Kart Tanımlama", "Ziyaretçilere verilecek kartların tanımlamaları",
         &ZiyaretAnaForm::kartTanimlama},
        {"giriscikislar", "Giriş Çıkışlar", "Ziyaret sırasında yapılan giriş çıkışlar",
         &ZiyaretAnaForm::girisCikislar},
        {"raporlar", "Raporlar", "Ziyaret Raporları", &ZiyaretAnaForm::raporlar},
        {"cikis", "Çıkış", "Çıkış", nullptr},
    };
    for (const Command& c : commands) {
        QAction* a = m_toolbar->addAction(S(c.caption));
        a->setObjectName(QString::fromLatin1(c.name));
        a->setToolTip(S(c.hint));
        if (c.run)
            connect(a, &QAction::triggered, this, c.run);
        else
            connect(a, &QAction::triggered, this, &QDialog::accept);
        if (QWidget* w = m_toolbar->widgetForAction(a)) {
            w->setObjectName(QString::fromLatin1(c.name) + QStringLiteral("buton"));
            w->setAccessibleName(S(c.caption));
        }
    }

    // Left panel: states, periods, dates.
    auto* left = new QVBoxLayout;
    auto* states = new QGroupBox(S("Ziyaret Durumu"), this);
    states->setObjectName(QStringLiteral("durumgrup"));
    auto* sl = new QVBoxLayout(states);
    m_durumlar = new QButtonGroup(this);
    const char* const stateNames[] = {"tumubuton", "icerdekilerbuton", "cikisyapanlarbuton",
                                      "kartiadeetmeyenlerbuton"};
    const char* const stateCaptions[] = {"Tümü", "İçerdeki Ziyaretçiler", "Çıkış Yapanlar",
                                         "Kart İade Etmeyenler"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton(states);
        b->setText(S(stateCaptions[i]));
        VisitorUi::name(b, QString::fromLatin1(stateNames[i]), S(stateCaptions[i]));
        b->setCheckable(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setChecked(i == 0);
        m_durumlar->addButton(b, i);
        sl->addWidget(b);
    }
    connect(m_durumlar, &QButtonGroup::idClicked, this, &ZiyaretAnaForm::setDurum);
    left->addWidget(states);

    auto* periods = new QGroupBox(S("Zaman Aralığı"), this);
    periods->setObjectName(QStringLiteral("donemgrup"));
    auto* pl = new QVBoxLayout(periods);
    m_donemler = new QButtonGroup(this);
    const char* const periodCaptions[] = {"Bugün",    "Son 2 gün", "Son 1 Hafta ",
                                          "Son 1 Ay", "Son 1 Yıl", "Tüm Zamanlar"};
    for (int i = 0; i < 6; ++i) {
        auto* r = new QRadioButton(S(periodCaptions[i]), periods);
        VisitorUi::name(r, QStringLiteral("donem%1").arg(i), S(periodCaptions[i]));
        m_donemler->addButton(r, i);
        pl->addWidget(r);
    }
    connect(m_donemler, &QButtonGroup::idClicked, this, &ZiyaretAnaForm::setDonem);
    left->addWidget(periods);

    auto dateBox = [this](const char* name, const QString& label) {
        auto* d = new QDateEdit(this);
        VisitorUi::name(d, QString::fromLatin1(name), label);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        d->setCalendarPopup(true);
        d->setMinimumDate(QDate(1900, 1, 1));
        d->setSpecialValueText(QStringLiteral(" "));
        return d;
    };
    m_from = dateBox("tarihinden", S("Başlangıç Tarihi"));
    m_to = dateBox("tarihine", S("Bitiş Tarihi"));
    left->addWidget(new QLabel(S("Başlangıç Tarihi"), this));
    left->addWidget(m_from);
    left->addWidget(new QLabel(S("Bitiş Tarihi"), this));
    left->addWidget(m_to);
    auto* filtreleButton = new QPushButton(S("Filtrele"), this);
    VisitorUi::name(filtreleButton, QStringLiteral("filtrelebuton"), S("Filtrele"));
    connect(filtreleButton, &QPushButton::clicked, this, &ZiyaretAnaForm::filtreleButon);
    left->addWidget(filtreleButton);
    left->addStretch();

    // The visits.
    Dataset* z = m_ziyaret;
    m_model = new DatasetModel(z, this);
    m_model->setReadOnly(true);
    m_model->addColumn(QStringLiteral("id"), S("Z.No"));
    const int durum = m_model->addColumn(QStringLiteral("cikis_durum"), S("Durum"));
    m_model->setValueMap(durum, {{1, S("Çıkış Yapıldı")}, {0, S("Ziyaretçi İçeride")}});
    const int ziyaretci = m_model->addColumn(QStringLiteral("ziyaretci_id"), S("Ziyaretçi Adı "));
    m_model->setLookup(ziyaretci, m_islem.sources().ziyaretcitable, QStringLiteral("id"),
                       QStringLiteral("adisoyadi"));
    m_model->addColumn(QStringLiteral("kartno"), S("Kart No"));
    const int edilen = m_model->addColumn(QStringLiteral("ziyaret_edilen"), S("Ziyaret Edilen Personel"));
    m_model->setFormatter(edilen, [this](const QVariant& v) {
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
    m_model->setFormatter(m_model->addColumn(QStringLiteral("tarih_basla"), S("Başlangıç Tarih ve Saati")),
                          stamp);
    m_model->setFormatter(m_model->addColumn(QStringLiteral("tarih_bitis"), S("Bitiş Tarih ve Saati")),
                          stamp);
    const int iade = m_model->addColumn(QStringLiteral("kartiade"), S("Kart.İade"));
    m_model->setValueMap(iade, {{0, S("Kart İade edilmemiş")}, {1, S("Kart İade edildi")}});
    m_grid = VisitorUi::grid(this, QStringLiteral("ziyaretgrid"), m_model);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_grid->horizontalHeader()->setSectionResizeMode(ziyaretci, QHeaderView::Stretch);
    m_grid->horizontalHeader()->setSectionResizeMode(edilen, QHeaderView::Stretch);
    m_grid->horizontalHeader()->setStretchLastSection(false);
    m_model->bindSelection(m_grid->selectionModel());
    connect(m_grid, &QTableView::doubleClicked, this, &ZiyaretAnaForm::duzenle);

    auto* body = new QHBoxLayout;
    body->addLayout(left);
    body->addWidget(m_grid, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(m_toolbar);
    layout->addLayout(body);
    resize(1100, 600);
}

void ZiyaretAnaForm::loadNames(bool quiet) {
    try {
        if (m_personel->isActive())
            m_personel->refresh();
        else
            m_personel->open();
    } catch (const DbError& e) {
        if (quiet)
            qCWarning(lcDesk).noquote() << "the visited persons could not be read:" << e.message();
        else
            dialogs().error(e, this);
    }
}

bool ZiyaretAnaForm::yenile(bool quiet) {
    if (!m_ziyaret) return false;
    // The visit window works on the same rows: they are re-read when it closes.
    if (m_ziyaret->isEditing() || (m_windows.ziyaret && m_windows.ziyaret->isVisible())) return false;
    try {
        if (Dataset* v = m_islem.sources().ziyaretcitable; v && v->isActive() && !v->isEditing())
            v->refresh();
        // The focused visit stays focused (refresh keeps the row by its id).
        if (m_ziyaret->isActive())
            m_ziyaret->refresh();
        else
            m_ziyaret->open();
    } catch (const DbError& e) {
        if (quiet)
            qCWarning(lcDesk).noquote() << "the visits could not be re-read:" << e.message();
        else
            dialogs().error(e, this);
    }
    loadNames(quiet);
    return true;
}

void ZiyaretAnaForm::otomatikYenile() {
    if (!yenile(true)) return;
    donemiTazele();
    filtrele(m_tarihYok);
}

int ZiyaretAnaForm::ac() {
    yenile();
    donemiTazele();
    filtrele(m_tarihYok);
    m_yenileme->start();
    const int r = dialogs().exec(this);
    m_yenileme->stop();
    return r;
}

void ZiyaretAnaForm::guarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const ZiyaretReddi& r) {
        dialogs().warning(QStringLiteral("UYARI"), r.text(), this);
    } catch (const DbError& e) {
        dialogs().error(e, this);
    }
}

QDate ZiyaretAnaForm::dateOf(QDateEdit* e) const {
    return e->date() == e->minimumDate() ? QDate() : e->date();
}

void ZiyaretAnaForm::filtrele(bool tarihYok) {
    if (!m_ziyaret) return;
    guarded([&] {
        if (m_ziyaret->isEditing()) m_ziyaret->cancel();
        m_ziyaret->setFilter(ZiyaretIslem::masaFiltre(m_durum, tarihYok, dateOf(m_from), dateOf(m_to)));
    });
}

void ZiyaretAnaForm::setDurum(int durum) {
    m_durum = durum;
    if (QAbstractButton* b = m_durumlar->button(durum)) b->setChecked(true);
    filtrele(m_tarihYok);
}

void ZiyaretAnaForm::setDonem(int donem) {
    if (QAbstractButton* b = m_donemler->button(donem)) b->setChecked(true);
    m_donem = donem;
    if (donem == TumZamanlar) {
        m_tarihYok = true;
        filtrele(true);
        return;
    }
    m_tarihYok = false;
    donemTarihleri();
    filtrele(false);
}

void ZiyaretAnaForm::donemTarihleri() {
    // Today is read whenever the period is applied: a desk left open overnight moves on with the date.
    m_donemGunu = m_islem.now().date();
    m_from->setDate(ZiyaretIslem::donemBaslangici(m_donem, m_donemGunu));
    m_to->setDate(m_donemGunu);
}

void ZiyaretAnaForm::donemiTazele() {
    if (m_donem == TumZamanlar || m_islem.now().date() == m_donemGunu) return;
    if (m_from->date() != ZiyaretIslem::donemBaslangici(m_donem, m_donemGunu) || m_to->date() != m_donemGunu)
        return;
    donemTarihleri();
}

void ZiyaretAnaForm::filtreleButon() {
    yenile();
    donemiTazele();
    filtrele(false);
}

void ZiyaretAnaForm::yeniZiyaret() {
    if (!m_windows.ziyaret) return;
    m_islem.mode = ZiyaretIslem::YeniKayit;
    m_windows.ziyaret->ac();
    loadNames(false);
    filtrele(m_tarihYok);
}

void ZiyaretAnaForm::duzenle() {
    if (!m_windows.ziyaret || !m_ziyaret || m_ziyaret->currentRow() < 0) return;
    m_islem.mode = ZiyaretIslem::KayitDuzenle;
    m_islem.ziyaretno = m_ziyaret->value(QStringLiteral("id")).toInt();
    m_windows.ziyaret->ac();
    filtrele(m_tarihYok);
}

void ZiyaretAnaForm::ziyaretciCikis() {
    if (!m_ziyaret || m_ziyaret->currentRow() < 0) return;
    guarded([this] { m_islem.cikisYap(); });
}

void ZiyaretAnaForm::kartTanimlama() {
    if (m_windows.kart) m_windows.kart->ac();
}

void ZiyaretAnaForm::girisCikislar() {
    if (m_windows.giriscikis) m_windows.giriscikis->ac();
}

void ZiyaretAnaForm::raporlar() {
    if (m_windows.raporlar) guarded(m_windows.raporlar);
}
