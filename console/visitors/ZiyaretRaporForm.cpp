#include "console/visitors/ZiyaretRaporForm.h"

#include "console/reports/CheckCombo.h"
#include "console/reports/PassageReports.h"
#include "console/reports/ReportModel.h"
#include "console/reports/ReportRunner.h"
#include "console/visitors/VisitorUi.h"
#include "console/visitors/ZiyaretciSecForm.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/DbError.h"
#include "platform/ui/Dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}
const QString Uyari = QStringLiteral("UYARI");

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

QList<qint64> idsOf(const QVariantList& values) {
    QList<qint64> ids;
    for (const QVariant& v : values) {
        bool ok = false;
        const qint64 id = v.toString().remove(QLatin1Char('"')).toLongLong(&ok);
        if (ok) ids << id;
    }
    return ids;
}
} // namespace

ZiyaretRaporForm::ZiyaretRaporForm(const ZiyaretRaporContext& context, QWidget* parent)
    : QDialog(parent), m_context(context), m_raw(std::make_unique<Report>()) {
    setObjectName(QStringLiteral("ziyaretraporform"));
    setWindowTitle(S("Ziyaret Raporları"));

    // Kinds.
    auto* kinds = new QHBoxLayout;
    m_kinds = new QButtonGroup(this);
    const std::pair<const char*, const char*> kindButtons[] = {
        {"ziyaretbuton", "Ziyaret Raporu"}, {"hareketbuton", "Ziyaret Sırasındaki Hareketler"}};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QToolButton(this);
        b->setText(S(kindButtons[i].second));
        VisitorUi::name(b, QString::fromLatin1(kindButtons[i].first), S(kindButtons[i].second));
        b->setCheckable(true);
        m_kinds->addButton(b, i);
        kinds->addWidget(b);
    }
    m_kinds->button(0)->setChecked(true);
    kinds->addStretch();
    connect(m_kinds, &QButtonGroup::idClicked, this, &ZiyaretRaporForm::setKind);

    // Dates and selections.
    auto* dates = new QGroupBox(S("Ziyaret Tarihi Seçimi"), this);
    dates->setObjectName(QStringLiteral("tarihgrup"));
    auto* dl = new QHBoxLayout(dates);
    auto dateBox = [this](const char* name, const QString& label) {
        auto* d = new QDateEdit(this);
        VisitorUi::name(d, QString::fromLatin1(name), label);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        d->setCalendarPopup(true);
        d->setMinimumDate(QDate(1900, 1, 1));
        d->setSpecialValueText(QStringLiteral(" "));
        d->setDate(QDate::currentDate());
        return d;
    };
    m_from = dateBox("tarihinden", S("Tarihinden"));
    m_to = dateBox("tarihine", S("Tarihine"));
    dl->addWidget(m_from);
    dl->addWidget(m_to);

    auto* who = new QGroupBox(this);
    who->setObjectName(QStringLiteral("secimgrup"));
    auto* wl = new QGridLayout(who);
    m_ziyaretciSec = new QPushButton(S("Ziyaretçi Seçimi"), who);
    VisitorUi::name(m_ziyaretciSec, QStringLiteral("personelsec_buton"), S("Ziyaretçi Seçimi"));
    m_tumZiyaretci = new QCheckBox(S("Tüm Ziyaretçiler"), who);
    VisitorUi::name(m_tumZiyaretci, QStringLiteral("tumpersonel"), S("Tüm Ziyaretçiler"));
    m_edilenSec = new QPushButton(S("Ziyaret Edilenleri Seç"), who);
    VisitorUi::name(m_edilenSec, QStringLiteral("ziyaretedilensecbuton"), S("Ziyaret Edilenleri Seç"));
    m_tumEdilen = new QCheckBox(S("Tüm ziyaret edilenler"), who);
    VisitorUi::name(m_tumEdilen, QStringLiteral("tumziyaretedilen"), S("Tüm ziyaret edilenler"));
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
        if (!on) m_visitor = -1;
    });
    connect(m_tumEdilen, &QCheckBox::toggled, this, [this](bool on) {
        m_edilenSec->setEnabled(!on);
        if (!on) {
            m_visited.clear();
            m_visitedChosen = false;
        }
    });

    auto* durum = new QGroupBox(S("Ziyaret Durumu"), this);
    m_durum =
        radios(this, durum, "ziyaretdurum_grup",
               {S("Tümü"), S("İçerideki Ziyaretçiler"), S("Çıkış Yapanlar"), S("Kart İade Etmeyenler")});
    m_izinGrup = new QGroupBox(S("İzin Durumu "), this);
    m_izin =
        radios(this, m_izinGrup, "izindurumu_grup",
               {S("Farketmez"), S("Sadece İzin verilenleri göster"), S("Sadece İzin verilmeyenleri göster")});
    m_yonGrup = new QGroupBox(S("Giriş / Çıkış Durumu "), this);
    m_yon = radios(this, m_yonGrup, "giriscikis_grup",
                   {S("Farketmez"), S("Sadece Girişleri göster"), S("Sadece Çıkışları göster")});
    m_kapiGrup = new QGroupBox(S(" Kapı - Cihaz Seçimi "), this);
    m_kapiGrup->setObjectName(QStringLiteral("kapicihazgrup"));
    auto* kl = new QVBoxLayout(m_kapiGrup);
    m_kapisec = new CheckCombo(S("Tümü"), m_kapiGrup);
    VisitorUi::name(m_kapisec, QStringLiteral("kapisecbox"), S("Listelenecek Kapıları Seçiniz"));
    m_cihazsec = new CheckCombo(S("Tümü"), m_kapiGrup);
    VisitorUi::name(m_cihazsec, QStringLiteral("cihazsecbox"), S("Listelenecek Cihazları Seçiniz"));
    kl->addWidget(new QLabel(S("Listelenecek Kapıları Seçiniz"), m_kapiGrup));
    kl->addWidget(m_kapisec);
    kl->addWidget(new QLabel(S("Listelenecek Cihazları Seçiniz"), m_kapiGrup));
    kl->addWidget(m_cihazsec);
    auto* grup = new QGroupBox(S("Gruplanacak Alanlar"), this);
    m_grup = radios(this, grup, "rapor_grup",
                    {S("Gruplama Yok"), S("Ziyaretçileri Grupla"), S("Ziyaret Edilenleri Grupla")});
    connect(m_grup, &QButtonGroup::idClicked, this, &ZiyaretRaporForm::applyGrouping);
    // Hidden at start: the visit report has no place for them.
    m_izinGrup->hide();
    m_yonGrup->hide();
    m_kapiGrup->hide();

    // Buttons.
    auto* buttons = new QHBoxLayout;
    struct Button {
        const char* name;
        const char* caption;
        void (ZiyaretRaporForm::*run)();
    };
    const Button list[] = {{"raporcikar_buton", "Rapor Çıkar", &ZiyaretRaporForm::raporcikar_butonClick},
                           {"onizleme_buton", "  Önizleme   ", &ZiyaretRaporForm::onizleme_butonClick},
                           {"excelbuton", "Excel'e Aktar", &ZiyaretRaporForm::excelbutonClick},
                           {"pdfbuton", "PDF'e Aktar", &ZiyaretRaporForm::pdfbutonClick},
                           {"csvbuton", "CSV'ye Aktar", &ZiyaretRaporForm::csvbutonClick}};
    for (const Button& b : list) {
        auto* p = new QPushButton(S(b.caption), this);
        VisitorUi::name(p, QString::fromLatin1(b.name), S(b.caption));
        connect(p, &QPushButton::clicked, this, b.run);
        buttons->addWidget(p);
    }
    buttons->addStretch();
    auto* kapat = new QPushButton(S("Kapat "), this);
    VisitorUi::name(kapat, QStringLiteral("kapatbuton"), S("Kapat"));
    connect(kapat, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(kapat);

    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("raporbaslik"));
    m_model = new ReportModel(this);
    m_grid = new QTreeView(this);
    m_grid->setObjectName(QStringLiteral("raporgrid"));
    m_grid->setAccessibleName(S("Ziyaret Raporları"));
    m_grid->setModel(m_model);
    m_grid->setMinimumWidth(ReportExport::GridWidth);
    m_grid->setRootIsDecorated(true);
    m_grid->setAlternatingRowColors(true);
    m_grid->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto* filters = new QVBoxLayout;
    filters->addLayout(kinds);
    filters->addWidget(dates);
    filters->addWidget(who);
    filters->addWidget(durum);
    filters->addWidget(m_izinGrup);
    filters->addWidget(m_yonGrup);
    filters->addWidget(m_kapiGrup);
    filters->addWidget(grup);
    filters->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(m_caption);
    right->addWidget(m_grid, 1);
    right->addLayout(buttons);
    auto* main = new QHBoxLayout(this);
    main->addLayout(filters);
    main->addLayout(right, 1);
    resize(1150, 680);
}

ZiyaretRaporForm::~ZiyaretRaporForm() = default;

const Report& ZiyaretRaporForm::report() const {
    return m_model->report();
}

void ZiyaretRaporForm::FormShow() {
    m_visitor = -1;
    m_visited.clear();
    m_visitedChosen = false;
    m_kapisec->clearItems();
    m_cihazsec->clearItems();
    const VisitSources& s = m_context.sources;
    if (s.kapigruptable && s.kapigruptable->isActive())
        for (int r = 0; r < s.kapigruptable->rowCount(); ++r) {
            const QVariant id = s.kapigruptable->value(r, QStringLiteral("id"));
            m_kapisec->addCheckItem(s.kapigruptable->value(r, QStringLiteral("kapi_adi")).toString(),
                                    QStringLiteral("\"%1\"").arg(id.toLongLong()), id);
        }
    if (s.cihaztable && s.cihaztable->isActive())
        for (int r = 0; r < s.cihaztable->rowCount(); ++r) {
            const QVariant no = s.cihaztable->value(r, QStringLiteral("cihazno"));
            m_cihazsec->addCheckItem(s.cihaztable->value(r, QStringLiteral("cihazadi")).toString(),
                                     QStringLiteral("\"%1\"").arg(no.toLongLong()), no);
        }
    m_ziyaretciSec->setEnabled(!m_tumZiyaretci->isChecked());
    m_edilenSec->setEnabled(!m_tumEdilen->isChecked());
}

void ZiyaretRaporForm::setKind(int kind) {
    m_kind = kind == 1 ? 1 : 0;
    if (QAbstractButton* b = m_kinds->button(m_kind)) b->setChecked(true);
    // Choices in the hidden groups stay as they are; the visit report has no place for them.
    m_izinGrup->setVisible(m_kind == 1);
    m_yonGrup->setVisible(m_kind == 1);
    m_kapiGrup->setVisible(m_kind == 1);
}

VisitorFilters ZiyaretRaporForm::filters() const {
    VisitorFilters f;
    f.kind = m_kind;
    auto date = [](QDateEdit* e) { return e->date() == e->minimumDate() ? QDate() : e->date(); };
    f.from = date(m_from);
    f.to = date(m_to);
    f.allVisitors = m_tumZiyaretci->isChecked();
    f.visitor = m_visitor;
    f.allVisited = m_tumEdilen->isChecked();
    f.visited = m_visited;
    f.status = m_durum->checkedId();
    f.permission = m_izin->checkedId();
    f.direction = m_yon->checkedId();
    f.doors = idsOf(m_kapisec->checkedValues());
    f.devices = idsOf(m_cihazsec->checkedValues());
    f.grouping = m_grup->checkedId();
    return f;
}

void ZiyaretRaporForm::raporcikar_butonClick() {
    if (m_visitor < 0 && !m_tumZiyaretci->isChecked()) {
        dialogs().warning(Uyari, S("Ziyaretçi Seçimi Yapılmamış..."), this);
        return;
    }
    if (!m_visitedChosen && !m_tumEdilen->isChecked()) {
        dialogs().warning(Uyari, S("Ziyaret Edilen Personeller Seçilmemiş..."), this);
        return;
    }
    const VisitorFilters f = filters();
    if (!f.from.isValid() || !f.to.isValid()) {
        dialogs().warning(Uyari, S("Tarih Seçimi Yapılmamış..."), this);
        return;
    }
    if (f.to < f.from) return;
    Report r = VisitorReports::build(f);
    if (!m_context.sources.db) {
        dialogs().error(S("Veritabanı bağlantısı yok."), this);
        return;
    }
    QString error;
    if (!ReportRunner::run(&r, m_context.sources.db->params(), this, m_caption, &error)) {
        if (!error.isEmpty()) dialogs().error(error, this);
        return;
    }
    *m_raw = r;
    m_haveReport = true;
    m_caption->setText(r.caption);
    showReport(r);
}

void ZiyaretRaporForm::applyGrouping() {
    if (!m_haveReport) return;
    VisitorFilters f = filters();
    f.kind = m_raw->title == VisitorReports::title(1) ? 1 : 0;
    Report r = VisitorReports::build(f);
    r.caption = m_raw->caption;
    r.takeRowsFrom(*m_raw);
    showReport(r);
}

void ZiyaretRaporForm::showReport(const Report& r) {
    m_model->setReport(r);
    m_grid->expandAll();
    std::function<void(const QModelIndex&)> span = [&](const QModelIndex& parent) {
        for (int i = 0; i < m_model->rowCount(parent); ++i) {
            const QModelIndex child = m_model->index(i, 0, parent);
            if (m_model->isGroupRow(child)) {
                m_grid->setFirstColumnSpanned(i, parent, true);
                span(child);
            }
        }
    };
    span(QModelIndex());
}

void ZiyaretRaporForm::personelsec_butonClick() {
    if (!m_context.ziyaretciSec) return;
    // A negative answer (closed without a choice) clears the selection.
    const int id = m_context.ziyaretciSec->sec();
    m_visitor = id < 0 ? -1 : id;
}

void ZiyaretRaporForm::ziyaretedilensec_butonClick() {
    PersonelSecimForm picker(m_context.personel, this);
    if (dialogs().exec(&picker) == QDialog::Accepted) {
        m_visited = picker.selectedIds();
        m_visitedChosen = true;
    }
}

QDialog* ZiyaretRaporForm::createPreview() {
    return ReportExport::createPreview(report(), this);
}

void ZiyaretRaporForm::onizleme_butonClick() {
    if (!m_haveReport) {
        dialogs().warning(Uyari, S("Önce raporu çıkarınız."), this);
        return;
    }
    ReportExport::showPreview(report(), m_grid, this);
}

void ZiyaretRaporForm::exportTo(ReportExport::Format format) {
    if (!m_haveReport) {
        dialogs().warning(Uyari, S("Aktarılacak kayıt yok."), this);
        return;
    }
    ReportExport::exportTo(report(), format, this);
}

void ZiyaretRaporForm::excelbutonClick() {
    exportTo(ReportExport::Format::Xlsx);
}

void ZiyaretRaporForm::pdfbutonClick() {
    exportTo(ReportExport::Format::Pdf);
}

void ZiyaretRaporForm::csvbutonClick() {
    exportTo(ReportExport::Format::Csv);
}
