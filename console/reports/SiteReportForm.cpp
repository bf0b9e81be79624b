#include "console/reports/SiteReportForm.h"

#include "console/reports/ReportExport.h"
#include "console/reports/ReportModel.h"
#include "console/reports/ReportRunner.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

SiteReportForm::SiteReportForm(const QString& title, Connection& db, QWidget* filters, Builder build,
                               QWidget* parent)
    : QDialog(parent), m_db(db), m_build(std::move(build)), m_model(new ReportModel(this)),
      m_grid(new QTreeView) {
    setWindowTitle(title);
    resize(1000, 600);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    if (filters) top->addWidget(filters, 1);
    auto* listButton = new QPushButton(QStringLiteral("Listele"));
    listButton->setObjectName(QStringLiteral("listelebuton"));
    top->addWidget(listButton, 0, Qt::AlignBottom);
    layout->addLayout(top);

    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("rapor_baslik"));
    m_status->setAccessibleName(QStringLiteral("Durum"));
    layout->addWidget(m_status);

    m_grid->setObjectName(QStringLiteral("raporgrid"));
    m_grid->setAccessibleName(title);
    m_grid->setModel(m_model);
    m_grid->setRootIsDecorated(true);
    m_grid->setAlternatingRowColors(true);
    m_grid->setUniformRowHeights(true);
    m_grid->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(m_grid, 1);

    auto* bottom = new QHBoxLayout;
    auto button = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text);
        b->setObjectName(QString::fromLatin1(name));
        bottom->addWidget(b);
        return b;
    };
    QPushButton* preview = button("onizleme_buton", QStringLiteral("Önizle / Yazdır"));
    QPushButton* excel = button("excelbuton", QStringLiteral("Excel'e Aktar"));
    QPushButton* pdf = button("pdfbuton", QStringLiteral("PDF'e Aktar"));
    QPushButton* csv = button("csvbuton", QStringLiteral("CSV'ye Aktar"));
    bottom->addStretch();
    QPushButton* close = button("kapatbuton", QStringLiteral("Kapat"));
    layout->addLayout(bottom);

    connect(listButton, &QPushButton::clicked, this, [this] { list(); });
    connect(preview, &QPushButton::clicked, this, [this] {
        QDialog* dlg = ReportExport::createPreview(m_report, this);
        dialogs().exec(dlg);
        delete dlg;
    });
    connect(excel, &QPushButton::clicked, this,
            [this] { ReportExport::exportTo(m_report, ReportExport::Format::Xlsx, this); });
    connect(pdf, &QPushButton::clicked, this,
            [this] { ReportExport::exportTo(m_report, ReportExport::Format::Pdf, this); });
    connect(csv, &QPushButton::clicked, this,
            [this] { ReportExport::exportTo(m_report, ReportExport::Format::Csv, this); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

bool SiteReportForm::list() {
    QString why;
    Report r;
    try {
        r = m_build(&why);
        if (!why.isEmpty()) {
            dialogs().warning(QStringLiteral("UYARI"), why, this);
            return false;
        }
    } catch (const DbError& e) {
        dialogs().error(e.message(), this);
        return false;
    }
    QString error;
    if (!ReportRunner::run(&r, m_db.params(), this, m_status, &error)) {
        if (!error.isEmpty()) dialogs().error(error, this);
        return false;
    }
    m_report = r;
    m_status->setText(m_report.caption);
    m_model->setReport(m_report);
    m_grid->expandAll();
    return true;
}
