/*
 * Builds a report window with two report kinds picked by tool buttons, a date range, a visitor
 * choice, a visited-people choice and radio groups for status, permission, direction, doors and
 * grouping, and turns them into a VisitorFilters for VisitorReports::build. setKind shows the
 * permission, direction and door groups only for kind 1. The visitor choice lives in m_visitor,
 * where -1 means none. The visited choice lives in m_visited and m_visitedChosen. FormShow clears
 * both, and each is cleared when its "all" box is unticked. raporcikar_butonClick runs a new
 * report, while applyGrouping re-lays the last one with the current grouping.
 */
#include "console/visitors/ZiyaretRaporForm.h"

#include "console/visitors/VisitorUi.h"
#include "console/visitors/ZiyaretciSecForm.h"
#include "platform/ui/Dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// Adds one radio button per caption to the box, with button ids 0, 1, 2 in caption order, so
// checkedId() reads back the caption index. Object names are the group name plus that index: the
// third caption of "rapor_grup" is "rapor_grup2". The group belongs to owner, not to the box. The
// captions must not be empty, because button(0) is dereferenced to check the first button.
QButtonGroup* radios(QWidget* owner, QGroupBox* box, const char* name, const QStringList& captions) {
    box->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(box);
    auto* group = new QButtonGroup(owner);
    for (int i = 0; i < captions.size(); ++i) {
        auto* r = new QRadioButton(captions[i], box);
        VisitorUi::name(r, QString::fromLatin1(name) + QString::number(i), captions[i]);
        group->addButton(r, i);
        layout->addWidget(r);
    }
    group->button(0)->setChecked(true);
    return group;
}
} // namespace

ZiyaretRaporForm::ZiyaretRaporForm(const ZiyaretRaporContext& context, QWidget* parent)
    : ReportWindow(parent), m_context(context) {
    setObjectName(QStringLiteral("ziyaretraporform"));
    setWindowTitle(QStringLiteral("Ziyaret Raporları"));

    // Kinds.
    auto* kinds = new QHBoxLayout;
    // The two button ids, 0 and 1, are the kind values that setKind and filters() use.
    m_kinds = new QButtonGroup(this);
    const std::pair<const char*, const char*> kindButtons[] = {
        {"ziyaretbuton", "Ziyaret Raporu"}, {"hareketbuton", "Ziyaret Sırasındaki Hareketler"}};
    // The bound 2 matches the two entries of kindButtons.
    for (int i = 0; i < 2; ++i) {
        auto* b = new QToolButton(this);
        b->setText(QString::fromUtf8(kindButtons[i].second));
        VisitorUi::name(b, QString::fromLatin1(kindButtons[i].first),
                        QString::fromUtf8(kindButtons[i].second));
        b->setCheckable(true);
        m_kinds->addButton(b, i);
        kinds->addWidget(b);
    }
    // Checking kind 0 matches the initial m_kind of 0, so the buttons and the filters agree before
    // any click.
    m_kinds->button(0)->setChecked(true);
    kinds->addStretch();
    // idClicked passes the clicked button's id, 0 or 1, straight to setKind.
    connect(m_kinds, &QButtonGroup::idClicked, this, &ZiyaretRaporForm::setKind);

    // Dates and selections.
    auto* dates = new QGroupBox(QStringLiteral("Ziyaret Tarihi Seçimi"), this);
    dates->setObjectName(QStringLiteral("tarihgrup"));
    auto* dl = new QHBoxLayout(dates);
    // The date boxes are made here, starting from today's date, before m_from and m_to are laid
    // out below.
    makeDateBoxes(QDate::currentDate());
    dl->addWidget(m_from);
    dl->addWidget(m_to);

    auto* who = new QGroupBox(this);
    who->setObjectName(QStringLiteral("secimgrup"));
    auto* wl = new QGridLayout(who);
    m_ziyaretciSec = new QPushButton(QStringLiteral("Ziyaretçi Seçimi"), who);
    VisitorUi::name(m_ziyaretciSec, QStringLiteral("personelsec_buton"), QStringLiteral("Ziyaretçi Seçimi"));
    m_tumZiyaretci = new QCheckBox(QStringLiteral("Tüm Ziyaretçiler"), who);
    VisitorUi::name(m_tumZiyaretci, QStringLiteral("tumpersonel"), QStringLiteral("Tüm Ziyaretçiler"));
    m_edilenSec = new QPushButton(QStringLiteral("Ziyaret Edilenleri Seç"), who);
    VisitorUi::name(m_edilenSec, QStringLiteral("ziyaretedilensecbuton"),
                    QStringLiteral("Ziyaret Edilenleri Seç"));
    m_tumEdilen = new QCheckBox(QStringLiteral("Tüm ziyaret edilenler"), who);
    VisitorUi::name(m_tumEdilen, QStringLiteral("tumziyaretedilen"), QStringLiteral("Tüm ziyaret edilenler"));
    // At start every visited person counts, so the visited button is disabled. The visitor box
    // stays unticked with its button enabled, so a run needs a visitor choice or that box ticked.
    m_tumEdilen->setChecked(true);
    m_edilenSec->setEnabled(false);
    wl->addWidget(m_ziyaretciSec, 0, 0);
    wl->addWidget(m_tumZiyaretci, 0, 1);
    wl->addWidget(m_edilenSec, 1, 0);
    wl->addWidget(m_tumEdilen, 1, 1);
    connect(m_ziyaretciSec, &QPushButton::clicked, this, &ZiyaretRaporForm::personelsec_butonClick);
    connect(m_edilenSec, &QPushButton::clicked, this, &ZiyaretRaporForm::ziyaretedilensec_butonClick);
    // Unticking an "all" box enables its button and clears its selection.
    connect(m_tumZiyaretci, &QCheckBox::toggled, this, [this](bool on) {
        m_ziyaretciSec->setEnabled(!on);
        // -1 is the "no visitor" value. raporcikar_butonClick refuses it while the box is
        // unticked, and visitorSelection turns it into an empty string.
        if (!on) m_visitor = -1;
    });
    connect(m_tumEdilen, &QCheckBox::toggled, this, [this](bool on) {
        m_edilenSec->setEnabled(!on);
        if (!on) {
            m_visited.clear();
            // raporcikar_butonClick tests m_visitedChosen, not whether m_visited is empty, so
            // clearing the flag is what forces a new pick.
            m_visitedChosen = false;
        }
    });

    auto* durum = new QGroupBox(QStringLiteral("Ziyaret Durumu"), this);
    // Status ids follow the caption order, so the first caption is 0 and the fourth is 3.
    m_durum = radios(this, durum, "ziyaretdurum_grup",
                     {QStringLiteral("Tümü"), QStringLiteral("İçerideki Ziyaretçiler"),
                      QStringLiteral("Çıkış Yapanlar"), QStringLiteral("Kart İade Etmeyenler")});
    m_izinGrup = new QGroupBox(QStringLiteral("İzin Durumu "), this);
    m_izin = radios(this, m_izinGrup, "izindurumu_grup",
                    {QStringLiteral("Farketmez"), QStringLiteral("Sadece İzin verilenleri göster"),
                     QStringLiteral("Sadece İzin verilmeyenleri göster")});
    m_yonGrup = new QGroupBox(QStringLiteral("Giriş / Çıkış Durumu "), this);
    m_yon = radios(this, m_yonGrup, "giriscikis_grup",
                   {QStringLiteral("Farketmez"), QStringLiteral("Sadece Girişleri göster"),
                    QStringLiteral("Sadece Çıkışları göster")});
    // The door and device group is filled each time in FormShow through fillDoorsAndDevices.
    m_kapiGrup = makeDoorDeviceGroup("kapicihazgrup");
    auto* grup = new QGroupBox(QStringLiteral("Gruplanacak Alanlar"), this);
    m_grup = radios(this, grup, "rapor_grup",
                    {QStringLiteral("Gruplama Yok"), QStringLiteral("Ziyaretçileri Grupla"),
                     QStringLiteral("Ziyaret Edilenleri Grupla")});
    // A grouping click re-lays the report already shown through applyGrouping, without waiting for
    // the run button.
    connect(m_grup, &QButtonGroup::idClicked, this, &ZiyaretRaporForm::applyGrouping);
    // Hidden at start: the visit report has no place for them.
    m_izinGrup->hide();
    m_yonGrup->hide();
    m_kapiGrup->hide();

    // The run button goes through raporcikar_butonClick, which checks both selections and the
    // dates before querying.
    QPushButton* run = addButton("raporcikar_buton", QStringLiteral("Rapor Çıkar"));
    connect(run, &QPushButton::clicked, this, &ZiyaretRaporForm::raporcikar_butonClick);
    QHBoxLayout* buttons =
        makeButtons(run, QStringLiteral("  Önizleme   "), "kapatbuton", QStringLiteral("Kapat "));

    makeCaption("raporbaslik");
    QTreeView* grid = makeGrid("raporgrid", QStringLiteral("Ziyaret Raporları"), {});

    auto* filters = new QVBoxLayout;
    filters->addLayout(kinds);
    filters->addWidget(dates);
    filters->addWidget(who);
    filters->addWidget(durum);
    // Side by side, so the movements' filters leave the buttons on a 1280×800 screen.
    auto* movementFilters = new QHBoxLayout;
    movementFilters->addWidget(m_izinGrup);
    movementFilters->addWidget(m_yonGrup);
    filters->addLayout(movementFilters);
    filters->addWidget(m_kapiGrup);
    filters->addWidget(grup);
    filters->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(m_caption);
    // Stretch 1 gives the grid all spare height over the caption and the buttons.
    right->addWidget(grid, 1);
    right->addLayout(buttons);
    auto* main = new QHBoxLayout(this);
    main->addLayout(filters);
    // Stretch 1 gives the report side all spare width, so the filter column keeps its natural
    // width.
    main->addLayout(right, 1);
    resize(1150, 680);
}

ZiyaretRaporForm::~ZiyaretRaporForm() = default;

// A reused window starts with no visitor and no visited choice, so with an "all" box unticked a
// run is refused until a new pick. The buttons are synced from the boxes here because the toggled
// handlers only run on a change.
void ZiyaretRaporForm::FormShow() {
    m_visitor = -1;
    m_visited.clear();
    m_visitedChosen = false;
    // The door and device lists are read again from the context's tables on each show.
    fillDoorsAndDevices(m_context.sources.kapigruptable, m_context.sources.cihaztable);
    m_ziyaretciSec->setEnabled(!m_tumZiyaretci->isChecked());
    m_edilenSec->setEnabled(!m_tumEdilen->isChecked());
}

void ZiyaretRaporForm::setKind(int kind) {
    // Any id other than 1 becomes 0, so m_kind is always 0 or 1; for example, setKind(5) selects
    // kind 0. The matching button is re-checked so that a call made from code also moves the
    // checked button.
    m_kind = kind == 1 ? 1 : 0;
    if (QAbstractButton* b = m_kinds->button(m_kind)) b->setChecked(true);
    // Choices in the hidden groups stay as they are; the visit report has no place for them.
    m_izinGrup->setVisible(m_kind == 1);
    m_yonGrup->setVisible(m_kind == 1);
    m_kapiGrup->setVisible(m_kind == 1);
}

// Gathers the current controls into one filter. Dates and the other shared filters come from
// readSharedFilters. Status, permission, direction and grouping are radio ids, so each holds the
// caption index, and radios() checks index 0 at start.
VisitorFilters ZiyaretRaporForm::filters() const {
    VisitorFilters f;
    f.kind = m_kind;
    readSharedFilters(f);
    // Both the "all" flags and the explicit choices go into the filter. For example, visitor stays
    // -1 when the box is ticked.
    f.allVisitors = m_tumZiyaretci->isChecked();
    f.visitor = m_visitor;
    f.allVisited = m_tumEdilen->isChecked();
    f.visited = m_visited;
    f.status = m_durum->checkedId();
    f.permission = m_izin->checkedId();
    f.direction = m_yon->checkedId();
    f.grouping = m_grup->checkedId();
    return f;
}

// The checks run in order: visitor, then visited, then date order. Only then is the report built
// and run.
void ZiyaretRaporForm::raporcikar_butonClick() {
    if (m_visitor < 0 && !m_tumZiyaretci->isChecked()) {
        warn(QStringLiteral("Ziyaretçi Seçimi Yapılmamış..."));
        return;
    }
    if (!m_visitedChosen && !m_tumEdilen->isChecked()) {
        warn(QStringLiteral("Ziyaret Edilen Personeller Seçilmemiş..."));
        return;
    }
    const VisitorFilters f = filters();
    // The date check uses the from and to that readSharedFilters put into the filter.
    if (!datesInOrder(f.from, f.to)) return;
    // The report is built from the filter and run on the context's database.
    runReport(VisitorReports::build(f), m_context.sources.db);
}

// Works only after a report has run. The other filters come from the current controls.
void ZiyaretRaporForm::applyGrouping() {
    if (!hasReport()) return;
    VisitorFilters f = filters();
    // The kind comes from the last run's title, not from the current kind button. So after
    // switching kinds without running again, regrouping still rebuilds the kind that is shown: a
    // title equal to VisitorReports::title(1) gives kind 1, and anything else gives 0.
    f.kind = lastRun().title == VisitorReports::title(1) ? 1 : 0;
    Report r = VisitorReports::build(f);
    // The caption of the last run is kept, so regrouping does not retitle the shown report.
    r.caption = lastRun().caption;
    rearrange(r);
}

void ZiyaretRaporForm::personelsec_butonClick() {
    // When the context has no visitor picker, the click changes nothing.
    if (!m_context.ziyaretciSec) return;
    // A negative answer (closed without a choice) clears the selection.
    const int id = m_context.ziyaretciSec->sec();
    // sec returns -4 when the picker closes without a choice, so m_visitor holds either -1 or a
    // chosen id.
    m_visitor = id < 0 ? -1 : id;
}

void ZiyaretRaporForm::ziyaretedilensec_butonClick() {
    // A new picker is made on each click. Cancelling leaves the earlier m_visited and
    // m_visitedChosen as they were.
    PersonelSecimForm picker(m_context.personel, this);
    if (dialogs().exec(&picker) == QDialog::Accepted) {
        // An accepted but empty pick still sets m_visitedChosen. raporcikar_butonClick then lets
        // the run go with an empty list.
        m_visited = picker.selectedIds();
        m_visitedChosen = true;
    }
}
