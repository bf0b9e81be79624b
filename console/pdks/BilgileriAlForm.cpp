/*
 * Runs the offline import from a dialog and shows the rows still waiting in hareket_tampon. The
 * constructor builds a grid over an owned staging Dataset, a navigator, a progress bar, two count
 * labels and the buttons. The staging set is opened each time the dialog is shown and closed
 * whichever way it ends. A transfer closes the set and lets OfflineImport stage and process the
 * file named in the ini. It then reopens the set, refreshes the passage list and shows the counts
 * and any file or database message.
 */
#include "console/pdks/BilgileriAlForm.h"

#include "platform/db/Dataset.h"
#include "platform/db/DbError.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/DbNavigator.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormControls.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// The passage list is held through a QPointer, so a list destroyed while the dialog is open is
// skipped at refresh rather than touched.
BilgileriAlForm::BilgileriAlForm(Connection& db, QString accessIniPath, Dataset* girisCikisTable,
                                 QWidget* parent)
    : QDialog(parent), m_db(db), m_iniPath(std::move(accessIniPath)), m_passages(girisCikisTable),
      m_staging(std::make_unique<Dataset>(db)) {
    setObjectName(QStringLiteral("BilgileriAlForm"));
    setWindowTitle(QStringLiteral("Cihazdan Veri Transferi"));
    resize(640, 480);
    // Sorted by date and time like the import's own processing order, so the grid lists leftovers
    // roughly in the order they were tried.
    m_staging->setSql(QStringLiteral("select * from hareket_tampon order by tarih, saat"));

    auto* layout = new QVBoxLayout(this);
    m_model = new DatasetModel(m_staging.get(), this);
    m_model->addColumn(QStringLiteral("kartno"), QStringLiteral("Kart No"));
    m_model->addColumn(QStringLiteral("cihaz"), QStringLiteral("Cihaz No"));
    m_model->addColumn(QStringLiteral("tarih"), QStringLiteral("Tarih"));
    m_model->addColumn(QStringLiteral("saat"), QStringLiteral("Saat"));
    m_model->addColumn(QStringLiteral("GCDurum"), QStringLiteral("GC Durum"));
    // The error column shows text: each code from 0 to LastHata is mapped through hataText, and a
    // code with no text shows blank. It is read-only because every run resets the code and sets it
    // again.
    const int hata = m_model->addColumn(QStringLiteral("hata"), QStringLiteral("Hata"));
    DatasetModel::ValueMap texts;
    for (int code = 0; code <= OfflineImport::LastHata; ++code)
        texts.append({code, OfflineImport::hataText(code)});
    m_model->setValueMap(hata, texts);
    m_model->setColumnReadOnly(hata);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("cxGrid1"));
    m_grid->setAccessibleName(QStringLiteral("Aktarılamayan kayıtlar"));
    m_grid->setModel(m_model);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_model->bindSelection(m_grid->selectionModel());
    FormControls::sortByHeader(m_grid);

    // The staging grid's navigator: delete, edit, post, cancel, refresh.
    using Nav = DbNavigator;
    auto* nav = Nav::withCaptions(m_staging.get(),
                                  {{Nav::Delete, "Sil"},
                                   {Nav::Edit, "Düzenle"},
                                   {Nav::Post, "Kaydet"},
                                   {Nav::Cancel, "İptal"},
                                   {Nav::Refresh, "Yenile"}},
                                  this);
    // Nothing before the staging rows are read; an empty list has nothing to edit.
    nav->setBeforeAction(
        [this](Nav::Button b) { return m_staging->isActive() && !(b == Nav::Edit && m_staging->isEmpty()); });

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setAccessibleName(QStringLiteral("Aktarım ilerlemesi"));
    m_okunan = new QLabel(this);
    m_okunan->setObjectName(QStringLiteral("okunanlabel"));
    m_hatali = new QLabel(this);
    m_hatali->setObjectName(QStringLiteral("hatalilabel"));

    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const QString& caption, void (BilgileriAlForm::*slot)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // Not auto-default, so pressing Enter in the dialog does not start a transfer or a
        // deletion.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    button("Button1", QStringLiteral("Bilgileri Aktar"), &BilgileriAlForm::Button1Click);
    button("cxButton1", QStringLiteral("Tüm Hatalı Kayıtları Sil"), &BilgileriAlForm::cxButton1Click);
    buttons->addStretch();
    auto* kapat = new QPushButton(QStringLiteral("Kapat"), this);
    kapat->setObjectName(QStringLiteral("kapatbuton"));
    kapat->setAutoDefault(false);
    connect(kapat, &QPushButton::clicked, this, [this] {
        // reject ends in done(), which closes the staging set.
        if (DbNavigator::confirmClose(this)) reject();
    });
    buttons->addWidget(kapat);

    layout->addWidget(m_grid, 1);
    layout->addWidget(nav);
    layout->addWidget(m_progress);
    layout->addWidget(m_okunan);
    layout->addWidget(m_hatali);
    layout->addLayout(buttons);
    // Called once to fill the labels, then cleared: the counts stay blank until the first run.
    showCounts(0, 0);
    m_okunan->clear();
    m_hatali->clear();
}

BilgileriAlForm::~BilgileriAlForm() = default;

// Reset on every show so a reopened dialog does not show the previous run's bar. An open failure
// is reported, not thrown, and the dialog still appears with an empty grid.
void BilgileriAlForm::showEvent(QShowEvent* event) {
    m_progress->setValue(0);
    try {
        m_staging->open();
    } catch (const DbError& e) {
        dialogs().error(e, this);
    }
    QDialog::showEvent(event);
}

// The single exit for accept, reject and close, so the staging rows are released however the
// dialog ends.
void BilgileriAlForm::done(int result) {
    m_staging->close();
    QDialog::done(result);
}

void BilgileriAlForm::showCounts(int read, int remaining) {
    m_okunan->setText(QStringLiteral("Okunan Kayıt Sayısı : %1").arg(read));
    m_hatali->setText(QStringLiteral("Hatalı Kayıt Sayısı : %1").arg(remaining));
}

void BilgileriAlForm::Button1Click() {
    OfflineImport import(m_db);
    QElapsedTimer paint;
    paint.start();
    import.setProgress([this, &paint](int done, int total) {
        // At least 1: with no staged rows the bar becomes 0 of 1 instead of 0 of 0, which
        // QProgressBar draws as a busy indicator.
        m_progress->setMaximum(std::max(total, 1));
    m_progress->setValue(done);
    // Repaint now and then, not per row: a long file stays fast.
    if (done == total || paint.elapsed() > 100) {
        // User input stays queued, so repaints happen but no click can start a second import
        // during this one.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        paint.restart();
    }
});
try {
    // Closed while the import deletes and updates hareket_tampon rows, then reopened to show what
    // remains.
    m_staging->close();
    m_last = import.veritabaninaisle(OfflineImport::settingsFrom(IniFile(m_iniPath)));
    m_staging->open();
    if (m_passages && m_passages->isActive()) m_passages->refresh();
} catch (const DbError& e) {
    // A thrown error leaves the labels as they were; errors the import only reports in its result
    // are shown below.
    dialogs().error(e, this);
    return;
}
// read is the number of lines staged from the file in this run; remaining is every row left in
// hareket_tampon afterwards, old ones included.
showCounts(m_last.read, m_last.remaining);
if (!m_last.fileError.isEmpty()) dialogs().warning(QStringLiteral("UYARI"), m_last.fileError, this);
if (!m_last.dbError.isEmpty()) dialogs().error(m_last.dbError, this);
}

void BilgileriAlForm::cxButton1Click() {
    // No is the default button, so an accidental Enter keeps the rows.
    if (dialogs().message(QStringLiteral("Hatalı Kayıtları Sil"),
                          QStringLiteral("Hatalı kayıtları silmek istediğinizden emin misiniz? "),
                          Dialogs::Icon::Warning, Dialogs::Yes | Dialogs::No, Dialogs::No,
                          this) != Dialogs::Yes)
        return;
    try {
        const SqlResult r = m_db.exec(QStringLiteral("delete from hareket_tampon"));
        if (!r.ok) throw DbError::fromResult(r, QStringLiteral("delete from hareket_tampon"));
        // Refreshed so the grid no longer shows the deleted rows.
        m_staging->refresh();
    } catch (const DbError& e) {
        dialogs().error(e, this);
    }
}
