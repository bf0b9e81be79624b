/*
 * Base of the report windows. It builds the shared controls: the caption label, the grouped grid,
 * the button row with preview and exports, the date boxes, and the door and device check combos.
 * It also runs, shows and exports a Report. runReport sends a report through ReportRunner to a
 * worker thread, keeps the result in m_raw and shows it; rearrange lays those raw rows out again
 * without a new query. m_haveReport gates rearranging, exporting and, when the style asks, the
 * preview. makeCaption and makeGrid must come before any run or clear, because those use
 * m_caption, m_model and m_grid.
 */
#include "console/reports/ReportWindow.h"

#include "console/reports/ReportModel.h"
#include "console/reports/ReportRunner.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/ui/CheckCombo.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormControls.h"
#include "platform/ui/TurkishOrder.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <functional>

// m_raw exists from the start, so runReport and rearrange can always assign into it or read from
// it.
ReportWindow::ReportWindow(QWidget* parent) : QDialog(parent), m_raw(std::make_unique<Report>()) {}

ReportWindow::~ReportWindow() = default;

// This is the report the grid shows; after rearrange its layout can differ from the raw run in
// m_raw.
const Report& ReportWindow::report() const {
    return m_model->report();
}

QPushButton* ReportWindow::addButton(const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(caption.trimmed());
    return b;
}

QLabel* ReportWindow::makeCaption(const char* name) {
    m_caption = new QLabel(this);
    m_caption->setObjectName(QString::fromLatin1(name));
    return m_caption;
}

QTreeView* ReportWindow::makeGrid(const char* name, const QString& accessibleName, const GridStyle& style) {
    // The style is kept because showReport, the preview and the grid width all read it later.
    m_style = style;
    m_model = new ReportModel(this);
    m_grid = new QTreeView(this);
    m_grid->setObjectName(QString::fromLatin1(name));
    m_grid->setAccessibleName(accessibleName);
    m_grid->setModel(m_model);
    // A header click sorts the rows within their group; groups and totals keep their places.
    FormControls::sortByHeader(m_grid);
    // sortByHeader may put a TurkishSortProxy between the grid and the model. When it does,
    // sorting uses EditRole values, and the rank puts group rows at 0, data rows at 1 and footers
    // at 2, with the flag set only for data rows.
    if (auto* proxy = qobject_cast<TurkishSortProxy*>(m_grid->model())) {
        proxy->setSortRole(Qt::EditRole);
        proxy->setRankOf([model = m_model](const QModelIndex& i) -> TurkishSortProxy::Rank {
            if (model->isGroupRow(i)) return {0, false};
            if (model->isFooterRow(i)) return {2, false};
            return {1, true};
        });
    }
    m_grid->setUniformRowHeights(style.uniformRows);
    if (style.designWidth) m_grid->setMinimumWidth(ReportExport::GridWidth);
    m_grid->setAlternatingRowColors(true);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (style.interactiveColumns) {
        m_grid->header()->setSectionResizeMode(QHeaderView::Interactive);
        // Interactive columns start 110 pixels wide; showReport widens the first one for the group
        // indentation.
        m_grid->header()->setDefaultSectionSize(110);
        FormControls::fitColumns(m_grid);
    } else {
        m_grid->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    }
    return m_grid;
}

QHBoxLayout* ReportWindow::makeButtons(QPushButton* first, const QString& previewCaption,
                                       const char* closeName, const QString& closeCaption) {
    auto* row = new QHBoxLayout;
    if (first) row->addWidget(first);
    // Each entry's name becomes the button's object name, and its handler is connected to the
    // button's click.
    const struct {
        const char* name;
        QString caption;
        void (ReportWindow::*handler)();
    } buttons[] = {{"onizleme_buton", previewCaption, &ReportWindow::onizleme_butonClick},
                   {"excelbuton", QStringLiteral("Excel'e Aktar"), &ReportWindow::excelbutonClick},
                   {"pdfbuton", QStringLiteral("PDF'e Aktar"), &ReportWindow::pdfbutonClick},
                   {"csvbuton", QStringLiteral("CSV'ye Aktar"), &ReportWindow::csvbutonClick}};
    for (const auto& b : buttons) {
        QPushButton* p = addButton(b.name, b.caption);
        connect(p, &QPushButton::clicked, this, b.handler);
        row->addWidget(p);
    }
    // What the last export wrote, between the exports and the closing button.
    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("durumcubugu"));
    status->setSizeGripEnabled(false);
    row->addWidget(status, 1);
    QPushButton* close = addButton(closeName, closeCaption);
    // The caller's closeName should begin with "kapat": ReportRunner disables every other enabled
    // button while a report runs.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(close);
    return row;
}

void ReportWindow::makeDateBoxes(const QDate& start) {
    m_from = FormControls::dateBox(this, QStringLiteral("tarihinden"), QStringLiteral("Tarihinden"));
    m_to = FormControls::dateBox(this, QStringLiteral("tarihine"), QStringLiteral("Tarihine"));
    m_from->setDate(start);
    m_to->setDate(start);
}

// Only a missing date shows a warning; a reversed range just returns false and leaves the message
// to the caller. From 10 March to 9 March gives false, and two equal dates give true.
bool ReportWindow::datesInOrder(const QDate& from, const QDate& to) {
    if (!from.isValid() || !to.isValid()) {
        warn(QStringLiteral("Tarih Seçimi Yapılmamış..."));
        return false;
    }
    return !(to < from);
}

QGroupBox* ReportWindow::makeDoorDeviceGroup(const char* name) {
    auto* group = new QGroupBox(QStringLiteral(" Kapı - Cihaz Seçimi "), this);
    group->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(group);
    auto combo = [&](const char* comboName, const QString& caption) {
        auto* c = new CheckCombo(QStringLiteral("Tümü"), group);
        c->setObjectName(QString::fromLatin1(comboName));
        c->setAccessibleName(caption);
        layout->addWidget(new QLabel(caption, group));
        layout->addWidget(c);
        return c;
    };
    m_kapisec = combo("kapisecbox", QStringLiteral("Listelenecek Kapıları Seçiniz"));
    m_cihazsec = combo("cihazsecbox", QStringLiteral("Listelenecek Cihazları Seçiniz"));
    return group;
}

void ReportWindow::fillDoorsAndDevices(Dataset* doors, Dataset* devices) {
    auto fill = [](CheckCombo* box, Dataset* table, const QString& key, const QString& name) {
        box->clearItems();
        // The combo is cleared first, so a missing or inactive table leaves it empty.
        if (!table || !table->isActive()) return;
        for (int r = 0; r < table->rowCount(); ++r) {
            const QVariant id = table->value(r, key);
            // Each item shows the name, gets the id in double quotes as its second argument (id 12
            // gives "12" with the quotes), and keeps the raw id as its value.
            box->addCheckItem(table->value(r, name).toString(), QStringLiteral("\"%1\"").arg(id.toLongLong()),
                              id);
        }
    };
    fill(m_kapisec, doors, QStringLiteral("id"), QStringLiteral("kapi_adi"));
    fill(m_cihazsec, devices, QStringLiteral("cihazno"), QStringLiteral("cihazadi"));
}

// Reads the checked values back as 64-bit ids, in the order checkedValues gives them.
QList<qint64> ReportWindow::checkedIds(const CheckCombo* box) {
    QList<qint64> ids;
    for (const QVariant& v : box->checkedValues())
        ids << v.toLongLong();
    return ids;
}

void ReportWindow::warn(const QString& text) {
    dialogs().warning(QStringLiteral("UYARI"), text, this);
}

bool ReportWindow::runReport(Report report, Connection* db) {
    if (!db) {
        dialogs().error(QStringLiteral("Veritabanı bağlantısı yok."), this);
        return false;
    }
    QString error;
    // The window is passed so its buttons are disabled during the run, and the caption label
    // serves as the status. An empty error means the wait was abandoned because the program is
    // quitting, so no message is shown.
    if (!ReportRunner::run(&report, db->params(), this, m_caption, &error)) {
        if (!error.isEmpty()) dialogs().error(error, this);
        return false;
    }
    *m_raw = report;
    m_haveReport = true;
    m_caption->setText(report.caption);
    showReport(report);
    return true;
}

void ReportWindow::rearrange(Report layout) {
    if (!m_haveReport) return;
    // layout carries the new arrangement and gets the last run's result through takeRowsFrom;
    // nothing goes to the server. Before any run this method does nothing.
    layout.takeRowsFrom(*m_raw);
    showReport(layout);
}

void ReportWindow::clearReport() {
    m_haveReport = false;
    m_model->clear();
    m_caption->clear();
}

void ReportWindow::showReport(const Report& r) {
    m_model->setReport(r);
    // Every group starts expanded, so all rows are visible after each run or rearrange.
    m_grid->expandAll();
    // The first column gives room for the indentation of the group levels.
    if (m_style.interactiveColumns)
        m_grid->header()->resizeSection(0, m_grid->header()->defaultSectionSize() +
                                               m_grid->indentation() * int(r.groupColumns().size() + 1));
    if (!m_style.spanGroupRows) return;
    const QAbstractItemModel* shown = m_grid->model();
    // The grid may show a sort proxy: spans are set on the grid's own indexes, but group rows are
    // recognized on the source model.
    const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(shown);
    std::function<void(const QModelIndex&)> span = [&](const QModelIndex& parent) {
        for (int i = 0; i < shown->rowCount(parent); ++i) {
            const QModelIndex child = shown->index(i, 0, parent);
            if (m_model->isGroupRow(proxy ? proxy->mapToSource(child) : child)) {
                // The group's line spans the whole row; the recursion goes only into groups,
                // because data rows have no children.
                m_grid->setFirstColumnSpanned(i, parent, true);
                span(child);
            }
        }
    };
    span(QModelIndex());
}

QDialog* ReportWindow::createPreview() {
    return ReportExport::createPreview(report(), this);
}

void ReportWindow::onizleme_butonClick() {
    // When previewNeedsRun is false, a window with no run may still open the preview, which then
    // shows the model's current report.
    if (!m_haveReport && m_style.previewNeedsRun) {
        warn(QStringLiteral("Önce raporu çıkarınız."));
        return;
    }
    ReportExport::showPreview(report(), m_style.designWidth ? m_grid : nullptr, this);
}

void ReportWindow::exportTo(ReportExport::Format format) {
    // This catches the window before any run; ReportExport also refuses a report with no rows.
    if (!m_haveReport) {
        warn(QStringLiteral("Aktarılacak kayıt yok."));
        return;
    }
    ReportExport::exportTo(report(), format, this);
}

void ReportWindow::excelbutonClick() {
    exportTo(ReportExport::Format::Xlsx);
}

void ReportWindow::pdfbutonClick() {
    exportTo(ReportExport::Format::Pdf);
}

void ReportWindow::csvbutonClick() {
    exportTo(ReportExport::Format::Csv);
}
