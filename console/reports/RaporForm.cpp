#include "console/reports/RaporForm.h"

#include "console/reports/ReportExport.h"

#include "console/reports/CheckCombo.h"
#include "console/reports/ReportModel.h"
#include "console/reports/ReportRunner.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/DbError.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
const QString Uyari = QStringLiteral("UYARI");
const QString Tumu = QStringLiteral("Tümü");
const QDate NoDate(1900, 1, 1);
const char* const ShowKeys[4] = {"sirketgoster", "departmangoster", "bolumgoster", "unvangoster"};
} // namespace

RaporForm::RaporForm(const RaporContext& context, QWidget* parent)
    : QDialog(parent), m_context(context), m_raw(std::make_unique<Report>()) {
    setObjectName(QStringLiteral("raporform"));
    setWindowTitle(QStringLiteral("Raporlar"));
    resize(1000, 680);

    auto dateEdit = [this](const char* name, const QString& caption) {
        auto* d = new QDateEdit(this);
        d->setObjectName(QString::fromLatin1(name));
        d->setAccessibleName(caption);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        // The lowest date stands for an empty box.
        d->setMinimumDate(NoDate);
        d->setSpecialValueText(QStringLiteral(" "));
        d->setDate(NoDate);
        return d;
    };
    m_from = dateEdit("tarihinden", QStringLiteral("Tarihinden"));
    m_to = dateEdit("tarihine", QStringLiteral("Tarihine"));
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

    m_kapisec = new CheckCombo(Tumu, this);
    m_kapisec->setObjectName(QStringLiteral("kapisecbox"));
    m_kapisec->setAccessibleName(QStringLiteral("Listelenecek Kapıları Seçiniz"));
    m_cihazsec = new CheckCombo(Tumu, this);
    m_cihazsec->setObjectName(QStringLiteral("cihazsecbox"));
    m_cihazsec->setAccessibleName(QStringLiteral("Listelenecek Cihazları Seçiniz"));
    auto* doors = new QGroupBox(QStringLiteral(" Kapı - Cihaz Seçimi "), this);
    doors->setObjectName(QStringLiteral("kapicihaz_grup"));
    auto* kl = new QVBoxLayout(doors);
    kl->addWidget(new QLabel(QStringLiteral("Listelenecek Kapıları Seçiniz"), doors));
    kl->addWidget(m_kapisec);
    kl->addWidget(new QLabel(QStringLiteral("Listelenecek Cihazları Seçiniz"), doors));
    kl->addWidget(m_cihazsec);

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
    static const char* const showNames[4] = {"sirketgoster", "departmangoster", "bolumgoster", "unvangoster"};
    for (int i = 0; i < 4; ++i) {
        m_show[i] = new QCheckBox(m_alanGrup);
        m_show[i]->setObjectName(QString::fromLatin1(showNames[i]));
        al->addWidget(m_show[i]);
        connect(m_show[i], &QCheckBox::toggled, this, [this, i](bool on) { showFlagChanged(i, on); });
    }

    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAccessibleName(caption.trimmed());
        return b;
    };
    QPushButton* run = button("raporcikar_buton", QStringLiteral("Rapor Çıkar"));
    QPushButton* preview = button("onizleme_buton", QStringLiteral("  Önizleme   "));
    QPushButton* excel = button("excelbuton", QStringLiteral("Excel'e Aktar"));
    QPushButton* pdf = button("pdfbuton", QStringLiteral("PDF'e Aktar"));
    QPushButton* csv = button("csvbuton", QStringLiteral("CSV'ye Aktar"));
    QPushButton* close = button("kapat_buton", QStringLiteral("Kapat "));

    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("rapor_baslik"));
    QFont f = m_caption->font();
    f.setBold(true);
    m_caption->setFont(f);
    m_model = new ReportModel(this);
    m_grid = new QTreeView(this);
    m_grid->setObjectName(QStringLiteral("rapor_grid"));
    m_grid->setAccessibleName(QStringLiteral("Rapor"));
    m_grid->setModel(m_model);
    m_grid->setUniformRowHeights(true);
    m_grid->setMinimumWidth(ReportExport::GridWidth);
    m_grid->setAlternatingRowColors(true);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->header()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->header()->setDefaultSectionSize(110);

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

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {run, preview, excel, pdf, csv})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addLayout(buttons);
    layout->addWidget(m_caption);
    layout->addWidget(m_grid, 1);

    connect(run, &QPushButton::clicked, this, &RaporForm::raporcikar_butonClick);
    connect(preview, &QPushButton::clicked, this, &RaporForm::onizleme_butonClick);
    connect(excel, &QPushButton::clicked, this, &RaporForm::excelbutonClick);
    connect(pdf, &QPushButton::clicked, this, &RaporForm::pdfbutonClick);
    connect(csv, &QPushButton::clicked, this, &RaporForm::csvbutonClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_personelsec, &QPushButton::clicked, this, &RaporForm::personelsec_butonClick);
    connect(m_tumpersonel, &QCheckBox::toggled, this, [this](bool on) { m_personelsec->setEnabled(!on); });
    connect(m_grup, &QButtonGroup::idClicked, this, [this] { applyLayout(); });
}

RaporForm::~RaporForm() = default;

void RaporForm::setKind(int kind) {
    m_kind = kind;
}

const Report& RaporForm::report() const {
    return m_model->report();
}

void RaporForm::setSelection(const QList<qint64>& ids) {
    m_selectedIds = ids;
    m_selection = PassageReports::idList(ids);
}

void RaporForm::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void RaporForm::FormShow() {
    setWindowTitle(QStringLiteral("Raporlar - ") + PassageReports::title(m_kind));
    m_selection.clear();
    m_selectedIds.clear();
    m_haveReport = false;
    m_model->clear();
    m_caption->clear();
    auto fill = [](CheckCombo* box, Dataset* table, const char* key, const char* name) {
        box->clearItems();
        if (!table || !table->isActive()) return;
        for (int r = 0; r < table->rowCount(); ++r) {
            const QVariant id = table->value(r, QString::fromLatin1(key));
            box->addCheckItem(table->value(r, QString::fromLatin1(name)).toString(),
                              QStringLiteral("\"%1\"").arg(id.toString()), id);
        }
    };
    fill(m_kapisec, m_context.kapigrup, "id", "kapi_adi");
    fill(m_cihazsec, m_context.cihaz, "cihazno", "cihazadi");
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
    m_tumpersonel->setChecked(false);
    QDialog::done(result);
}

PassageFilters RaporForm::filters() const {
    PassageFilters f;
    f.kind = m_kind;
    if (m_from->date() != NoDate) f.from = m_from->date();
    if (m_to->date() != NoDate) f.to = m_to->date();
    f.allPersons = m_tumpersonel->isChecked();
    f.persons = m_selectedIds;
    f.restriction = m_context.restriction ? m_context.restriction() : QString();
    for (const QVariant& v : m_kapisec->checkedValues())
        f.doors << v.toLongLong();
    for (const QVariant& v : m_cihazsec->checkedValues())
        f.devices << v.toLongLong();
    f.permission = m_izin->checkedId();
    f.direction = m_yon->checkedId();
    f.verify = QString(m_parmak->isChecked() ? QLatin1Char('1') : QLatin1Char('0')) +
               (m_kart->isChecked() ? QLatin1Char('1') : QLatin1Char('0')) +
               (m_sifre->isChecked() ? QLatin1Char('1') : QLatin1Char('0'));
    f.grouping = m_grup->checkedId();
    return f;
}

void RaporForm::raporcikar_butonClick() {
    if (m_selection.isEmpty() && !m_tumpersonel->isChecked()) {
        dialogs().warning(Uyari, QStringLiteral("Personel Seçimi Yapılmamış..."), this);
        return;
    }
    const PassageFilters f = filters();
    if (f.kind != PassageReports::PersonnelList) {
        if (!f.from.isValid() || !f.to.isValid()) {
            dialogs().warning(Uyari, QStringLiteral("Tarih Seçimi Yapılmamış..."), this);
            return;
        }
        if (f.to < f.from) return;
    }
    Report r = PassageReports::build(f, m_context.labels);
    if (!m_context.db) {
        dialogs().error(QStringLiteral("Veritabanı bağlantısı yok."), this);
        return;
    }
    QString error;
    if (!ReportRunner::run(&r, m_context.db->params(), this, m_caption, &error)) {
        if (!error.isEmpty()) dialogs().error(error, this);
        return;
    }
    m_lastFilters = f;
    *m_raw = r;
    m_haveReport = true;
    m_caption->setText(r.caption);
    showReport(r);
}

void RaporForm::applyLayout() {
    if (!m_haveReport) return;
    // Grouping and shown columns change in the grid at once; the rows stay those of the last run.
    PassageFilters f = m_lastFilters;
    f.grouping = m_grup->checkedId();
    Report r = PassageReports::build(f, m_context.labels);
    r.takeRowsFrom(*m_raw);
    showReport(r);
}

void RaporForm::showReport(const Report& r) {
    m_model->setReport(r);
    m_grid->expandAll();
    // The first column gives room for the indentation of the group levels.
    m_grid->header()->resizeSection(0, m_grid->header()->defaultSectionSize() +
                                           m_grid->indentation() * int(r.groupColumns().size() + 1));
    // Group rows read across the whole grid.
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

void RaporForm::showFlagChanged(int which, bool on) {
    PassageLabels& l = m_context.labels;
    bool* flags[4] = {&l.sirketGoster, &l.departmanGoster, &l.bolumGoster, &l.unvanGoster};
    *flags[which] = on;
    if (m_context.ini &&
        !m_context.ini->writeString(QStringLiteral("ayarlar"), QString::fromLatin1(ShowKeys[which]),
                                    on ? QStringLiteral("1") : QStringLiteral("0")))
        qWarning().noquote() << "cannot write" << ShowKeys[which]
                             << "to access.ini:" << m_context.ini->errorString();
    if (m_context.labelsChanged) m_context.labelsChanged(l);
    applyLayout();
}

void RaporForm::personelsec_butonClick() {
    PersonelSecimForm picker(m_context.picker, this);
    if (dialogs().exec(&picker) == QDialog::Accepted) {
        m_selection = picker.SelectedList;
        m_selectedIds = picker.selectedIds();
    }
}

QDialog* RaporForm::createPreview() {
    return ReportExport::createPreview(report(), this);
}

void RaporForm::onizleme_butonClick() {
    if (!m_haveReport) {
        dialogs().warning(Uyari, QStringLiteral("Önce raporu çıkarınız."), this);
        return;
    }
    ReportExport::showPreview(report(), m_grid, this);
}

void RaporForm::exportTo(ReportExport::Format format) {
    if (!m_haveReport) {
        dialogs().warning(Uyari, QStringLiteral("Aktarılacak kayıt yok."), this);
        return;
    }
    ReportExport::exportTo(report(), format, this);
}

void RaporForm::excelbutonClick() {
    exportTo(ReportExport::Format::Xlsx);
}

void RaporForm::pdfbutonClick() {
    exportTo(ReportExport::Format::Pdf);
}

void RaporForm::csvbutonClick() {
    exportTo(ReportExport::Format::Csv);
}
