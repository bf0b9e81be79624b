/*
 * Wires the main window's tool commands and runs the personnel sync with a progress window. The
 * sync reuses the connection owned by the one settings dialog per main window. It reopens that
 * connection from the saved settings, checks the chosen source field, and then runs PersonelEsitle
 * with a progress callback. Afterwards it closes the connection and refreshes the personnel list,
 * on failure as well as success.
 */
#include "console/pdks/PdksCommands.h"

#include "console/pdks/BilgileriAlForm.h"
#include "console/pdks/PdksAyarForm.h"
#include "console/pdks/PersonelEsitle.h"
#include "console/shell/AnaForm.h"
#include "console/shell/SqlForm.h"
#include "platform/db/Dataset.h"
#include "platform/db/DbError.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

// THesapForm: a small progress window shown without waiting.
class HesapForm : public QWidget {
public:
    // The Qt::Dialog flag makes a separate window, and application modality blocks the other
    // windows while the caller keeps running.
    explicit HesapForm(QWidget* parent) : QWidget(parent, Qt::Dialog) {
        setObjectName(QStringLiteral("HesapForm"));
        setWindowTitle(QStringLiteral("Personeller PDKS ile eşitleniyor..."));
        setWindowModality(Qt::ApplicationModal);
        auto* l = new QVBoxLayout(this);
        bar = new QProgressBar(this);
        bar->setObjectName(QStringLiteral("ProgressBar1"));
        bar->setAccessibleName(windowTitle());
        bar->setMinimumWidth(360);
        l->addWidget(bar);
    }
    QProgressBar* bar = nullptr;
};

} // namespace

PdksAyarForm& pdksayarform(AnaForm& ana) {
    // Found by the object name its constructor sets. Otherwise it is created with the main window
    // as parent, which owns it from then on.
    auto* form = ana.findChild<PdksAyarForm*>(QStringLiteral("pdksayarform"));
    if (!form) form = new PdksAyarForm(ana.accessIni(), &ana);
    return *form;
}

void personelesitle(AnaForm& ana) {
    if (!ana.data().db) return;
    Dialogs& d = dialogs();
    if (d.message(
            QStringLiteral("Personel Eşitle"),
            QStringLiteral("Veltrana PDKS programındaki personelleri programa aktarmak istediğinizden emin "
                           "misiniz? "),
            Dialogs::Icon::Warning, Dialogs::Yes | Dialogs::No, Dialogs::No, &ana) != Dialogs::Yes)
        return;
    PdksAyarForm& ayar = pdksayarform(ana);
    Connection& pdks = ayar.pdks();
    pdks.close();
    // Reopened from the saved settings, not from the dialog's unsaved fields. A failed connection
    // only warns here; the source check still runs before returning.
    if (!pdks.open(PdksAyarlari::load(ana.accessIni()).params()))
        d.warning(QStringLiteral("UYARI"),
                  QStringLiteral("PDKS veritabanıyla bağlantı kurulamadı. PDKS Bağlantı "
                                 "Ayarlarını kontrol ediniz."),
                  &ana);
    // Read from the combo, which the saved choice fills only once the dialog has been shown.
    const int kaynak = ayar.kaynak();
    if (PersonelEsitle::sourceColumn(kaynak).isEmpty()) {
        pdks.close();
        d.warning(QStringLiteral("UYARI"),
                  QStringLiteral("Personel No nereden aktarılacağı seçilmemiş. PDKS'den "
                                 "aktarım ayarlarını kontrol ediniz."),
                  &ana);
        return;
    }
    // A failed connection with a valid source returns here after its one warning. With an empty
    // source column as well, both warnings appear.
    if (!pdks.isOpen()) return;

    HesapForm progress(&ana);
    progress.show();
    QElapsedTimer paint;
    paint.start();
    PersonelEsitle esitle(*ana.data().db, pdks);
    esitle.setProgress([&](int done, int total) {
        // The maximum is at least 1. A total of 0 would make both minimum and maximum 0, and the
        // bar would show as busy instead of full.
        progress.bar->setMaximum(std::max(total, 1));
        progress.bar->setValue(done);
        // Repaints at most about every 100 ms and at completion. User input is excluded, so the
        // operator cannot act while the sync runs.
        if (done == total || paint.elapsed() > 100) {
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            paint.restart();
        }
    });
    PersonelEsitle::Result result;
    try {
        result = esitle.run(kaynak);
    } catch (const DbError& e) {
        progress.close();
        pdks.close();
        // The list is refreshed on failure too, just as after a successful run.
        if (Dataset* p = ana.data().PersonelTable; p && p->isActive()) p->refresh();
        d.error(e, &ana);
        return;
    }
    progress.close();
    pdks.close();
    // The personnel list shows the new persons (within the operator's scope).
    if (Dataset* p = ana.data().PersonelTable; p && p->isActive()) p->refresh();
    if (result.refused > 0) {
        QStringList lines{
            QStringLiteral("%1 personel aktarılamadı; değerleri bu programın alanlarına sığmıyor:")
                .arg(result.refused)};
        lines += result.refusals;
        // The list of refusals can be shorter than the count. For example, with 12 refused and 10
        // listed, the message shows the header, 10 lines and "...".
        if (result.refused > result.refusals.size()) lines << QStringLiteral("...");
        d.warning(QStringLiteral("UYARI"), lines.join(QLatin1Char('\n')), &ana);
    }
}

void registerPdksCommands(AnaForm& ana) {
    // Handlers capture the window's address, so they rely on the main window outliving its own
    // commands.
    AnaForm* w = &ana;
    ana.setCommandHandler(QStringLiteral("A_BilgiTransferi"), [w] {
        if (!w->data().db) return;
        // The form gets the main database, the ini path and the passages table, and is run modally
        // from the stack.
        BilgileriAlForm form(*w->data().db, w->accessIni().path(), w->data().GirisCikisTable, w);
        dialogs().exec(&form);
    });
    ana.setCommandHandler(QStringLiteral("pdksayarlari"), [w] { dialogs().exec(&pdksayarform(*w)); });
    ana.setCommandHandler(QStringLiteral("personel_esitle"), [w] { personelesitle(*w); });
    // The SQL console is the shell's own window; it is wired here with the other tool windows.
    ana.setCommandHandler(QStringLiteral("acSQLIslemleri"), [w] { SqlForm::showFor(*w); });
}
