/*
 * Runs the reception desk: a read-only grid of visits from the shared visit dataset, narrowed by a
 * state button, a period choice and two date boxes, with a toolbar that opens the visit, card and
 * passage windows and the reports and checks out the focused visit. Each command that can change
 * visits ends by running filtrele(), which rebuilds the filter from VisitRegistration::deskFilter.
 * While ac() shows the dialog, a timer re-reads visitors, visits and visited persons every
 * YenilemeAraligi milliseconds, skipping rounds while a visit is being edited or the visit window
 * is open. Period dates follow the registration's clock and move on to a new day unless the
 * operator typed others.
 */
#include "console/visitors/ZiyaretAnaForm.h"

#include "console/visitors/KartForm.h"
#include "console/visitors/VisitRegistration.h"
#include "console/visitors/VisitorUi.h"
#include "console/visitors/ZGirisCikisForm.h"
#include "console/visitors/ZiyaretForm.h"
#include "platform/db/Dataset.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QButtonGroup>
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

// Quiet refreshes from the timer report their failures here instead of popping up dialogs.
Q_LOGGING_CATEGORY(lcDesk, "veltrana.console.visitors.desk")

ZiyaretAnaForm::ZiyaretAnaForm(VisitRegistration& registration, Windows windows, QWidget* parent)
    : QDialog(parent), m_registration(registration), m_windows(std::move(windows)),
      m_ziyaret(registration.sources().ziyarettable) {
    setObjectName(QStringLiteral("ziyaretanaform"));
    setWindowTitle(QStringLiteral("Ziyaretçi Takip"));
    // A private query of personnel ids and names, used only to turn ziyaret_edilen into a name in
    // the grid.
    m_personel = std::make_unique<Query>(*registration.sources().db);
    m_personel->setObjectName(QStringLiteral("ziyaretedilenadlari"));
    m_personel->setSql(QStringLiteral("select id, adi, soyadi from personel_kartlari"));
    buildUi();
    // Another desk's (or program's) visits show up without anyone pressing a button.
    m_yenileme = new QTimer(this);
    m_yenileme->setObjectName(QStringLiteral("yenilemetimer"));
    // The timer is created stopped; ac() starts it and stops it again when the dialog returns.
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
    // Each toolbar command pairs an object name, caption, tooltip and member to run; a null member
    // closes the desk through accept().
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
        QAction* a = m_toolbar->addAction(QString::fromUtf8(c.caption));
        a->setObjectName(QString::fromLatin1(c.name));
        a->setToolTip(QString::fromUtf8(c.hint));
        if (c.run)
            connect(a, &QAction::triggered, this, c.run);
        else
            connect(a, &QAction::triggered, this, &QDialog::accept);
        // The tool button behind each action gets its own object name (the command name plus
        // "buton") and an accessible name, so it can be found apart from its action.
        if (QWidget* w = m_toolbar->widgetForAction(a)) {
            w->setObjectName(QString::fromLatin1(c.name) + QStringLiteral("buton"));
            w->setAccessibleName(QString::fromUtf8(c.caption));
        }
    }

    // Left panel: states, periods, dates.
    auto* left = new QVBoxLayout;
    auto* states = new QGroupBox(QStringLiteral("Ziyaret Durumu"), this);
    states->setObjectName(QStringLiteral("durumgrup"));
    auto* sl = new QVBoxLayout(states);
    m_durumlar = new QButtonGroup(this);
    const char* const stateNames[] = {"tumubuton", "icerdekilerbuton", "cikisyapanlarbuton",
                                      "kartiadeetmeyenlerbuton"};
    const char* const stateCaptions[] = {"Tümü", "İçerdeki Ziyaretçiler", "Çıkış Yapanlar",
                                         "Kart İade Etmeyenler"};
    // Button ids 0 to 3 follow the Durum enum, so idClicked passes the state straight to setDurum;
    // Tümü starts checked, matching m_durum's starting value.
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton(states);
        b->setText(QString::fromUtf8(stateCaptions[i]));
        VisitorUi::name(b, QString::fromLatin1(stateNames[i]), QString::fromUtf8(stateCaptions[i]));
        b->setCheckable(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setChecked(i == 0);
        m_durumlar->addButton(b, i);
        sl->addWidget(b);
    }
    connect(m_durumlar, &QButtonGroup::idClicked, this, &ZiyaretAnaForm::setDurum);
    left->addWidget(states);

    auto* periods = new QGroupBox(QStringLiteral("Zaman Aralığı"), this);
    periods->setObjectName(QStringLiteral("donemgrup"));
    auto* pl = new QVBoxLayout(periods);
    m_donemler = new QButtonGroup(this);
    const char* const periodCaptions[] = {"Bugün",    "Son 2 gün", "Son 1 Hafta ",
                                          "Son 1 Ay", "Son 1 Yıl", "Tüm Zamanlar"};
    // Ids 0 to 5 follow the Donem enum, so "Tüm Zamanlar" is id 5, TumZamanlar.
    for (int i = 0; i < 6; ++i) {
        auto* r = new QRadioButton(QString::fromUtf8(periodCaptions[i]), periods);
        VisitorUi::name(r, QStringLiteral("donem%1").arg(i), QString::fromUtf8(periodCaptions[i]));
        m_donemler->addButton(r, i);
        pl->addWidget(r);
    }
    connect(m_donemler, &QButtonGroup::idClicked, this, &ZiyaretAnaForm::setDonem);
    left->addWidget(periods);

    m_from = FormControls::dateBox(this, QStringLiteral("tarihinden"), QStringLiteral("Başlangıç Tarihi"));
    m_to = FormControls::dateBox(this, QStringLiteral("tarihine"), QStringLiteral("Bitiş Tarihi"));
    left->addWidget(new QLabel(QStringLiteral("Başlangıç Tarihi"), this));
    left->addWidget(m_from);
    left->addWidget(new QLabel(QStringLiteral("Bitiş Tarihi"), this));
    left->addWidget(m_to);
    auto* filtreleButton = new QPushButton(QStringLiteral("Filtrele"), this);
    VisitorUi::name(filtreleButton, QStringLiteral("filtrelebuton"), QStringLiteral("Filtrele"));
    // Filtrele re-reads from the server and applies the typed dates even under "Tüm Zamanlar".
    connect(filtreleButton, &QPushButton::clicked, this, &ZiyaretAnaForm::filtreleButon);
    left->addWidget(filtreleButton);
    left->addStretch();

    // The visits.
    Dataset* z = m_ziyaret;
    m_model = new DatasetModel(z, this);
    m_model->setReadOnly(true);
    m_model->addColumn(QStringLiteral("id"), QStringLiteral("Z.No"));
    const int durum = m_model->addColumn(QStringLiteral("cikis_durum"), QStringLiteral("Durum"));
    m_model->setValueMap(durum,
                         {{1, QStringLiteral("Çıkış Yapıldı")}, {0, QStringLiteral("Ziyaretçi İçeride")}});
    const int ziyaretci =
        m_model->addColumn(QStringLiteral("ziyaretci_id"), QStringLiteral("Ziyaretçi Adı "));
    // The visitor's name comes from the shared visitor table by id.
    m_model->setLookup(ziyaretci, m_registration.sources().ziyaretcitable, QStringLiteral("id"),
                       QStringLiteral("adisoyadi"));
    m_model->addColumn(QStringLiteral("kartno"), QStringLiteral("Kart No"));
    const int edilen =
        m_model->addColumn(QStringLiteral("ziyaret_edilen"), QStringLiteral("Ziyaret Edilen Personel"));
    m_model->setFormatter(edilen, [this](const QVariant& v) {
        if (v.isNull() || !m_personel->isActive()) return QString();
        const QVariant adi = m_personel->lookup(QStringLiteral("id"), v, QStringLiteral("adi"));
        if (adi.isNull()) return QString();
        return VisitRegistration::fullName(
            adi, m_personel->lookup(QStringLiteral("id"), v, QStringLiteral("soyadi")));
    });
    auto stamp = [](const QVariant& v) {
        const QDateTime t = v.toDateTime();
        return t.isValid() ? t.toString(QStringLiteral("dd.MM.yyyy HH:mm")) : QString();
    };
    m_model->setFormatter(
        m_model->addColumn(QStringLiteral("tarih_basla"), QStringLiteral("Başlangıç Tarih ve Saati")), stamp);
    m_model->setFormatter(
        m_model->addColumn(QStringLiteral("tarih_bitis"), QStringLiteral("Bitiş Tarih ve Saati")), stamp);
    const int iade = m_model->addColumn(QStringLiteral("kartiade"), QStringLiteral("Kart.İade"));
    m_model->setValueMap(
        iade, {{0, QStringLiteral("Kart İade edilmemiş")}, {1, QStringLiteral("Kart İade edildi")}});
    m_grid = FormControls::grid(this, QStringLiteral("ziyaretgrid"), m_model, VisitorUi::ReadOnlyGrid);
    // Columns size to their content, except the visitor and visited-person columns, which share
    // the spare width.
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_grid->horizontalHeader()->setSectionResizeMode(ziyaretci, QHeaderView::Stretch);
    m_grid->horizontalHeader()->setSectionResizeMode(edilen, QHeaderView::Stretch);
    m_grid->horizontalHeader()->setStretchLastSection(false);
    connect(m_grid, &QTableView::doubleClicked, this, &ZiyaretAnaForm::duzenle);

    auto* body = new QHBoxLayout;
    body->addLayout(left);
    body->addWidget(m_grid, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(m_toolbar);
    layout->addLayout(body);
    resize(1100, 600);
}

// quiet: a failure is only logged (timer rounds); otherwise it is shown to the operator.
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

// Returns false, reading nothing, when there is no visit dataset, a visit row is being edited or
// the visit window is visible; otherwise true, even if a read failed.
bool ZiyaretAnaForm::yenile(bool quiet) {
    if (!m_ziyaret) return false;
    // The visit window works on the same rows: they are re-read when it closes.
    if (m_ziyaret->isEditing() || (m_windows.ziyaret && m_windows.ziyaret->isVisible())) return false;
    try {
        // The visitor list is refreshed only when open and not being edited, so the names in the
        // lookup column stay current without cutting into an edit elsewhere.
        if (Dataset* v = m_registration.sources().ziyaretcitable; v && v->isActive() && !v->isEditing())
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
    // Names are re-read even when the visits could not be.
    loadNames(quiet);
    return true;
}

void ZiyaretAnaForm::otomatikYenile() {
    // A skipped round leaves the dates and the filter as they were.
    if (!yenile(true)) return;
    donemiTazele();
    filtrele(m_tarihYok);
}

// Unlike timer rounds, the opening read shows its errors; the timer runs only while the modal
// dialog is up.
int ZiyaretAnaForm::ac() {
    yenile();
    donemiTazele();
    filtrele(m_tarihYok);
    m_yenileme->start();
    const int r = dialogs().exec(this);
    m_yenileme->stop();
    return r;
}

// A VisitRefused becomes a warning with its text and a DbError an error dialog; other exceptions
// pass on to the caller.
void ZiyaretAnaForm::guarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const VisitRefused& r) {
        dialogs().warning(QStringLiteral("UYARI"), r.text(), this);
    } catch (const DbError& e) {
        dialogs().error(e, this);
    }
}

void ZiyaretAnaForm::filtrele(bool tarihYok) {
    if (!m_ziyaret) return;
    guarded([&] {
        // An unsaved change to the focused visit is dropped before the filter changes.
        if (m_ziyaret->isEditing()) m_ziyaret->cancel();
        m_ziyaret->setFilter(VisitRegistration::deskFilter(m_durum, tarihYok, m_from->date(), m_to->date()));
    });
}

void ZiyaretAnaForm::setDurum(int durum) {
    m_durum = durum;
    // Checking the button keeps the group in step when the state is set from code rather than by a
    // click.
    if (QAbstractButton* b = m_durumlar->button(durum)) b->setChecked(true);
    filtrele(m_tarihYok);
}

void ZiyaretAnaForm::setDonem(int donem) {
    if (QAbstractButton* b = m_donemler->button(donem)) b->setChecked(true);
    m_donem = donem;
    // "Tüm Zamanlar" leaves the date boxes as they are and filters without dates.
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
    m_donemGunu = m_registration.now().date();
    m_from->setDate(VisitRegistration::periodStart(m_donem, m_donemGunu));
    m_to->setDate(m_donemGunu);
}

void ZiyaretAnaForm::donemiTazele() {
    // Nothing to do under "Tüm Zamanlar" or while still on the day the dates were set.
    if (m_donem == TumZamanlar || m_registration.now().date() == m_donemGunu) return;
    // If either box differs from what the period gave on that day, the operator has typed dates
    // and they are kept; if a "Son 2 gün" set yesterday still shows periodStart(Son2Gun,
    // yesterday) to yesterday, it moves to periodStart(Son2Gun, today) to today.
    if (m_from->date() != VisitRegistration::periodStart(m_donem, m_donemGunu) || m_to->date() != m_donemGunu)
        return;
    donemTarihleri();
}

void ZiyaretAnaForm::filtreleButon() {
    yenile();
    donemiTazele();
    // Always filters with the dates, even under "Tüm Zamanlar", while m_tarihYok keeps its value,
    // so the next timer round goes back to the period's own rule.
    filtrele(false);
}

void ZiyaretAnaForm::yeniZiyaret() {
    if (!m_windows.ziyaret) return;
    // The mode is set before the visit window opens; after it closes, the names are re-read so a
    // newly visited person shows in the grid.
    m_registration.mode = VisitRegistration::NewVisit;
    m_windows.ziyaret->ac();
    loadNames(false);
    filtrele(m_tarihYok);
}

void ZiyaretAnaForm::duzenle() {
    if (!m_windows.ziyaret || !m_ziyaret || m_ziyaret->currentRow() < 0) return;
    m_registration.mode = VisitRegistration::EditVisit;
    // The focused visit's id tells the visit window which visit to load.
    m_registration.visitNumber = m_ziyaret->value(QStringLiteral("id")).toInt();
    m_windows.ziyaret->ac();
    filtrele(m_tarihYok);
}

void ZiyaretAnaForm::ziyaretciCikis() {
    if (!m_ziyaret || m_ziyaret->currentRow() < 0) return;
    // Runs only with a focused visit row; a refusal shows as a warning and a database error as an
    // error dialog.
    guarded([this] { m_registration.checkout(); });
}

void ZiyaretAnaForm::kartTanimlama() {
    // The desk is not re-filtered after the card pool window closes.
    if (m_windows.kart) m_windows.kart->ac();
}

void ZiyaretAnaForm::girisCikislar() {
    if (m_windows.giriscikis) m_windows.giriscikis->ac();
}

void ZiyaretAnaForm::raporlar() {
    // The reports callback runs inside guarded, so its refusals and database errors show as
    // dialogs instead of leaving the desk.
    if (m_windows.raporlar) guarded(m_windows.raporlar);
}
