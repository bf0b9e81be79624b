/*
 * The passage reports window. It builds the date, personnel, door/device, permission, direction,
 * verification-type, grouping and shown-field controls. It gathers them into PassageFilters, and
 * PassageReports::build plus ReportWindow produce and run the report. FormShow resets the
 * personnel choice and refills doors, devices and field captions at every showing, while done
 * forgets that choice. Grouping and shown-field changes rearrange the grid from the filters of the
 * last successful run.
 */
#include "console/reports/RaporForm.h"

#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// The show boxes, named as their access.ini keys.
const char* const ShowKeys[4] = {"sirketgoster", "departmangoster", "bolumgoster", "unvangoster"};
} // namespace

RaporForm::RaporForm(const RaporContext& context, QWidget* parent)
    : ReportWindow(parent), m_context(context) {
    setObjectName(QStringLiteral("raporform"));
    setWindowTitle(QStringLiteral("Raporlar"));
    resize(1000, 680);

    // makeDateBoxes creates m_from and m_to, which must exist before the layout below places them.
    makeDateBoxes(QDate());
    auto* dates = new QGroupBox(QStringLiteral("Tarih Seçimi"), this);
    dates->setObjectName(QStringLiteral("tarih_grup"));
    auto* dl = new QGridLayout(dates);
    dl->addWidget(new QLabel(QStringLiteral("Tarihinden"), dates), 0, 0);
    dl->addWidget(m_from, 0, 1);
    dl->addWidget(new QLabel(QStringLiteral("Tarihine"), dates), 1, 0);
    dl->addWidget(m_to, 1, 1);

    m_personelsec = new QPushButton(QStringLiteral("Personel Seçimi"), this);
    m_personelsec->setObjectName(QStringLiteral("personelsec_buton"));
    m_tumpersonel = new QCheckBox(QStringLiteral("Tüm Personel"), this);
    m_tumpersonel->setObjectName(QStringLiteral("tumpersonel"));
    auto* persons = new QGroupBox(QStringLiteral("Personel"), this);
    persons->setObjectName(QStringLiteral("personel_grup"));
    auto* pl = new QVBoxLayout(persons);
    pl->addWidget(m_personelsec);
    pl->addWidget(m_tumpersonel);

    QGroupBox* doors = makeDoorDeviceGroup("kapicihaz_grup");

    // Each button's id in its QButtonGroup is its position in items, so checkedId returns the
    // index of the chosen text.
    auto radios = [this](const char* name, const QString& caption, const QStringList& items,
                         QButtonGroup** group) {
        auto* box = new QGroupBox(caption, this);
        box->setObjectName(QString::fromLatin1(name));
        auto* l = new QVBoxLayout(box);
        *group = new QButtonGroup(box);
        for (int i = 0; i < items.size(); ++i) {
            auto* r = new QRadioButton(items[i], box);
            r->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
            (*group)->addButton(r, i);
            l->addWidget(r);
        }
        (*group)->button(0)->setChecked(true);
        return box;
    };
    QGroupBox* izin = radios("izindurumu_grup", QStringLiteral("İzin Durumu "),
                             {QStringLiteral("Farketmez"), QStringLiteral("Sadece İzin verilenleri göster"),
                              QStringLiteral("Sadece İzin verilmeyenleri göster")},
                             &m_izin);
    QGroupBox* yon = radios("giriscikis_grup", QStringLiteral("Giriş / Çıkış Durumu "),
                            {QStringLiteral("Farketmez"), QStringLiteral("Sadece Girişleri göster"),
                             QStringLiteral("Sadece Çıkışları göster")},
                            &m_yon);
    QGroupBox* grup = radios("rapor_grup", QStringLiteral("Gruplanacak alanlar"),
                             {QStringLiteral("Hiçbiri"), QStringLiteral("Şirkete Göre Grupla"),
                              QStringLiteral("Departmana Göre Grupla"), QStringLiteral("Bölüme Göre Grupla")},
                             &m_grup);

    auto* onay = new QGroupBox(QStringLiteral("Geçiş Onay Tipi "), this);
    onay->setObjectName(QStringLiteral("gecisonay_grup"));
    auto* ol = new QVBoxLayout(onay);
    auto check = [&](const char* name, const QString& caption) {
        auto* c = new QCheckBox(caption, onay);
        c->setObjectName(QString::fromLatin1(name));
        // All three verification types start ticked, so the verify string starts as "111".
        c->setChecked(true);
        ol->addWidget(c);
        return c;
    };
    m_parmak = check("parmakizi", QStringLiteral("Parmak izi"));
    m_kart = check("kart", QStringLiteral("Kart"));
    m_sifre = check("sifre", QStringLiteral("Şifre"));

    m_alanGrup = new QGroupBox(QStringLiteral("Gösterilecek alanlar"), this);
    m_alanGrup->setObjectName(QStringLiteral("alan_grup"));
    auto* al = new QVBoxLayout(m_alanGrup);
    // The four boxes follow the order of ShowKeys and of the label flags, and index i ties each
    // box to both in showFlagChanged.
    for (int i = 0; i < 4; ++i) {
        m_show[i] = new QCheckBox(m_alanGrup);
        m_show[i]->setObjectName(QString::fromLatin1(ShowKeys[i]));
        al->addWidget(m_show[i]);
        // FormShow blocks this signal while it sets the boxes, so only user clicks save a flag.
        connect(m_show[i], &QCheckBox::toggled, this, [this, i](bool on) { showFlagChanged(i, on); });
    }

    QPushButton* run = addButton("raporcikar_buton", QStringLiteral("Rapor Çıkar"));
    QHBoxLayout* buttons =
        makeButtons(run, QStringLiteral("  Önizleme   "), "kapat_buton", QStringLiteral("Kapat "));

    makeCaption("rapor_baslik");
    QFont f = m_caption->font();
    f.setBold(true);
    m_caption->setFont(f);
    ReportWindow::GridStyle style;
    style.interactiveColumns = true;
    style.uniformRows = true;
    QTreeView* grid = makeGrid("rapor_grid", QStringLiteral("Rapor"), style);

    auto* filters = new QHBoxLayout;
    auto* col1 = new QVBoxLayout;
    col1->addWidget(dates);
    col1->addWidget(persons);
    col1->addStretch();
    auto* col2 = new QVBoxLayout;
    col2->addWidget(doors);
    col2->addWidget(onay);
    col2->addStretch();
    filters->addLayout(col1);
    filters->addLayout(col2);
    filters->addWidget(izin);
    filters->addWidget(yon);
    filters->addWidget(grup);
    filters->addWidget(m_alanGrup);
    filters->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addLayout(buttons);
    layout->addWidget(m_caption);
    layout->addWidget(grid, 1);

    connect(run, &QPushButton::clicked, this, &RaporForm::raporcikar_butonClick);
    connect(m_personelsec, &QPushButton::clicked, this, &RaporForm::personelsec_butonClick);
    // Ticking "Tüm Personel" disables the picker button, but m_selection keeps any earlier choice.
    connect(m_tumpersonel, &QCheckBox::toggled, this, [this](bool on) { m_personelsec->setEnabled(!on); });
    // idClicked fires on user clicks only, so checking a button from code does not trigger a
    // relayout.
    connect(m_grup, &QButtonGroup::idClicked, this, [this] { applyLayout(); });
}

RaporForm::~RaporForm() = default;

void RaporForm::setKind(int kind) {
    m_kind = kind;
}

void RaporForm::setSelection(const QList<qint64>& ids) {
    m_selectedIds = ids;
    // The ids and their quoted list are stored together, so the run check and filters() see the
    // same choice.
    m_selection = PassageReports::idList(ids);
}

void RaporForm::showEvent(QShowEvent* event) {
    // FormShow runs at every showing, before the base handler.
    FormShow();
    QDialog::showEvent(event);
}

void RaporForm::FormShow() {
    setWindowTitle(QStringLiteral("Raporlar - ") + PassageReports::title(m_kind));
    // Every showing starts with no personnel choice and an empty report.
    m_selection.clear();
    m_selectedIds.clear();
    clearReport();
    fillDoorsAndDevices(m_context.kapigrup, m_context.cihaz);
    m_personelsec->setEnabled(!m_tumpersonel->isChecked());
    const PassageLabels& l = m_context.labels;
    const QString captions[4] = {l.sirket, l.departman, l.bolum, l.unvan};
    const bool flags[4] = {l.sirketGoster, l.departmanGoster, l.bolumGoster, l.unvanGoster};
    for (int i = 0; i < 4; ++i) {
        const QSignalBlocker block(m_show[i]);
        m_show[i]->setText(captions[i]);
        m_show[i]->setChecked(flags[i]);
    }
    m_alanGrup->setVisible(m_kind != 7);
}

void RaporForm::done(int result) {
    // Closing forgets the personnel choice.
    m_selection.clear();
    m_selectedIds.clear();
    // Unticking fires the toggled handler, which re-enables the picker button.
    m_tumpersonel->setChecked(false);
    QDialog::done(result);
}

PassageFilters RaporForm::filters() const {
    PassageFilters f;
    f.kind = m_kind;
    readSharedFilters(f);
    f.allPersons = m_tumpersonel->isChecked();
    f.persons = m_selectedIds;
    f.restriction = m_context.restriction ? m_context.restriction() : QString();
    f.permission = m_izin->checkedId();
    f.direction = m_yon->checkedId();
    // Three characters in fingerprint, card, password order; e.g. only card ticked gives "010".
    f.verify = QString(m_parmak->isChecked() ? QLatin1Char('1') : QLatin1Char('0')) +
               (m_kart->isChecked() ? QLatin1Char('1') : QLatin1Char('0')) +
               (m_sifre->isChecked() ? QLatin1Char('1') : QLatin1Char('0'));
    f.grouping = m_grup->checkedId();
    return f;
}

void RaporForm::raporcikar_butonClick() {
    // Without the all-personnel box, a picker choice must have been accepted since the window was
    // shown.
    if (m_selection.isEmpty() && !m_tumpersonel->isChecked()) {
        warn(QStringLiteral("Personel Seçimi Yapılmamış..."));
        return;
    }
    const PassageFilters f = filters();
    // The personnel list kind skips the date check. When datesInOrder rejects the dates, the run
    // simply stops.
    if (f.kind != PassageReports::PersonnelList && !datesInOrder(f.from, f.to)) return;
    // m_lastFilters changes only after a successful run, so applyLayout rearranges with the
    // filters of rows actually loaded.
    if (runReport(PassageReports::build(f, m_context.labels), m_context.db)) m_lastFilters = f;
}

void RaporForm::applyLayout() {
    // Grouping and shown columns change in the grid at once; the rows stay those of the last run.
    PassageFilters f = m_lastFilters;
    // Only grouping is read from the controls. The shown-field flags travel in m_context.labels,
    // which showFlagChanged updates.
    f.grouping = m_grup->checkedId();
    rearrange(PassageReports::build(f, m_context.labels));
}

void RaporForm::showFlagChanged(int which, bool on) {
    PassageLabels& l = m_context.labels;
    bool* flags[4] = {&l.sirketGoster, &l.departmanGoster, &l.bolumGoster, &l.unvanGoster};
    *flags[which] = on;
    // A failed write is only logged. The flag still applies in this window and is passed on
    // through labelsChanged.
    if (m_context.ini &&
        !m_context.ini->writeString(QStringLiteral("ayarlar"), QString::fromLatin1(ShowKeys[which]),
                                    on ? QStringLiteral("1") : QStringLiteral("0")))
        qWarning().noquote() << "cannot write" << ShowKeys[which]
                             << "to access.ini:" << m_context.ini->errorString();
    if (m_context.labelsChanged) m_context.labelsChanged(l);
    applyLayout();
}

void RaporForm::personelsec_butonClick() {
    // The picker lives only for this call. A cancelled pick leaves the previous selection
    // untouched.
    PersonelSecimForm picker(m_context.picker, this);
    if (dialogs().exec(&picker) == QDialog::Accepted) {
        m_selection = picker.SelectedList;
        m_selectedIds = picker.selectedIds();
    }
}
