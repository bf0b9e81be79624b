/*
 * Registers the main window's command handlers for the report windows. The "raporform" handler
 * builds one RaporForm at its first call and keeps it in a QPointer shared by the handler's
 * copies. Before each modal opening it reapplies the show labels from the settings, the picker's
 * labels and the current report number. registerSiteReports adds the roll call and change history
 * commands, and each of those builds a SiteReportForm on the stack for every opening. Every
 * handler holds the main window through a QPointer and returns early when that window is gone or
 * has no data.
 */
#include "console/reports/ReportWindows.h"

#include "console/reportengine/SiteReports.h"
#include "console/reports/RaporForm.h"
#include "console/reports/SiteReportForm.h"
#include "console/shell/AnaForm.h"
#include "core/settings/AccessSettings.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormControls.h"

#include <QComboBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

#include <QPointer>
#include <memory>

void registerReportWindows(AnaForm& ana) {
    QPointer<AnaForm> main(&ana);
    // The shared_ptr lets every copy of the handler see the same QPointer, so a later call finds
    // the form made by the first one. If the form is destroyed, the QPointer turns null and the
    // next call builds a new form.
    auto window = std::make_shared<QPointer<RaporForm>>();
    ana.setCommandHandler(QStringLiteral("raporform"), [main, window] {
        if (!main || !main->hasData()) return;
        const ShellData& d = main->data();
        // The context is filled only when a form is built, so the form keeps the connection and
        // tables of that moment.
        if (!*window) {
            RaporContext c;
            c.db = d.db;
            c.picker.personel = d.PersonelTable;
            c.picker.sirket = d.sirkettable;
            c.picker.departman = d.departmantable;
            c.picker.bolum = d.bolumtable;
            c.cihaz = d.cihaztable;
            c.kapigrup = d.kapigruptable;
            c.ini = &main->accessIni();
            // The restriction is a callback rather than a copied string, so it follows whoever is
            // logged in when it is read. It gives an empty filter once the main window is gone.
            c.restriction = [main] { return main ? main->login().personelFilter : QString(); };
            // The settings object follows the show boxes, so the next opening starts from them.
            c.labelsChanged = [main](const PassageLabels& l) {
                if (!main) return;
                AccessSettings& s = main->settings();
                // Each show box is stored as the text "1" or "0" in the settings object.
                auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
                s.sirketgoster = flag(l.sirketGoster);
                s.departmangoster = flag(l.departmanGoster);
                s.bolumgoster = flag(l.bolumGoster);
                s.unvangoster = flag(l.unvanGoster);
            };
            *window = new RaporForm(c, main);
        }
        // The labels are read from the settings at every opening, so a change made through
        // labelsChanged or elsewhere shows up the next time the window opens.
        RaporForm* form = *window;
        const PersonelSecimContext picker = form->pickerContext();
        PassageLabels l = PassageReports::labelsOf(main->settings());
        form->setLabels(l);
        // The form's own picker context is copied and only its three label texts are replaced, so
        // its tables and other fields stay as they were built.
        PersonelSecimContext p = picker;
        p.sirketLabel = l.sirket;
        p.departmanLabel = l.departman;
        p.bolumLabel = l.bolum;
        form->setPickerContext(p);
        // The report number was stored by openReport, or by the denied handler, before this
        // command ran, so the form opens on that kind.
        form->setKind(main->raporno());
        dialogs().exec(form);
    });
    registerSiteReports(ana);
}

namespace {

// The change history's filters: dates, operator, table, row.
struct HistoryFilters {
    QWidget* box = nullptr;
    DateBox* from = nullptr;
    DateBox* to = nullptr;
    QComboBox* user = nullptr;
    QComboBox* table = nullptr;
    QLineEdit* row = nullptr;
};

// Builds the change history's filter panel. The dates start at the last seven days up to today,
// and the operator and table lists hold the distinct values found in islem_gecmisi when the panel
// is built. The widgets are owned by f.box, and the returned struct only points at them.
HistoryFilters historyFilters(Connection& db) {
    HistoryFilters f;
    f.box = new QWidget;
    auto* form = new QFormLayout(f.box);
    auto date = [&f](const char* name, const QDate& d) {
        DateBox* e = FormControls::dateBox(f.box, QString::fromLatin1(name), QString());
        e->setDate(d);
        return e;
    };
    f.from = date("baslangic", QDate::currentDate().addDays(-7));
    f.to = date("bitis", QDate::currentDate());
    auto* dates = new QHBoxLayout;
    dates->addWidget(f.from);
    dates->addWidget(new QLabel(QStringLiteral("-")));
    dates->addWidget(f.to);
    dates->addStretch();
    form->addRow(QStringLiteral("Tarih Aralığı"), dates);
    auto combo = [&](const char* name, const QString& sql) {
        auto* c = new QComboBox;
        c->setObjectName(QString::fromLatin1(name));
        // "Tümü" carries an empty string as its data, which the builder passes on as the operator
        // or table name.
        c->addItem(QStringLiteral("Tümü"), QString());
        const SqlResult r = db.exec(sql);
        for (int i = 0; i < r.rows.size(); ++i) {
            const QString v = r.rows[i].value(0).toString();
            // Empty values are skipped, so no second entry with the empty data of "Tümü" appears.
            if (!v.isEmpty()) c->addItem(v, v);
        }
        return c;
    };
    f.user =
        combo("kullanici", QStringLiteral("select distinct kullanici from islem_gecmisi order by kullanici"));
    f.table = combo("tablo", QStringLiteral("select distinct tablo from islem_gecmisi order by tablo"));
    form->addRow(QStringLiteral("Kullanıcı"), f.user);
    form->addRow(QStringLiteral("Tablo"), f.table);
    f.row = new QLineEdit;
    f.row->setObjectName(QStringLiteral("kayitno"));
    // The validator accepts 0 to 2147483647, so a filled box always parses to a non-negative
    // number, and the builder turns an empty box into -1.
    f.row->setValidator(new QIntValidator(0, 2147483647, f.row));
    form->addRow(QStringLiteral("Kayıt No"), f.row);
    // Each field takes the text of its row label as its accessible name, so a screen reader reads
    // the same caption the form shows.
    for (QWidget* w : std::initializer_list<QWidget*>{f.from, f.to, f.user, f.table, f.row})
        if (auto* l = qobject_cast<QLabel*>(form->labelForField(w))) w->setAccessibleName(l->text());
    // The two date boxes sit inside the row's own layout rather than being its field, so they get
    // their names here.
    f.from->setAccessibleName(QStringLiteral("Başlangıç Tarihi"));
    f.to->setAccessibleName(QStringLiteral("Bitiş Tarihi"));
    return f;
}

} // namespace

// Registers the two site reports. Each handler makes its filter widget and a SiteReportForm for
// every opening and runs it modally inside the lambda. That is why the builders can hold the
// connection by reference.
void registerSiteReports(AnaForm& ana) {
    QPointer<AnaForm> main(&ana);
    // Who is inside now: the counted doors come from access.ini, the operator's personnel scope applies.
    ana.setCommandHandler(QStringLiteral("SuAnIcerdekiler"), [main] {
        if (!main || !main->hasData()) return;
        Connection& db = *main->data().db;
        // The operator sees the names of the doors that count, as each listing finds them.
        auto* note = new QLabel;
        note->setObjectName(QStringLiteral("yoklamanotu"));
        note->setWordWrap(true);
        SiteReportForm form(
            QStringLiteral("Şu An İçeridekiler"), db, note,
            [main, &db, note](QString*) {
                // When the main window is gone, the options stay at their defaults.
                RollCall::Options o;
                if (main) {
                    // The door list is read from access.ini on every run, so a changed
                    // YoklamaKapilari setting takes effect at the next Listele without reopening
                    // the window.
                    const QList<qint64> doors = RollCall::doorsSetting(main->accessIni().readString(
                        QStringLiteral("ayarlar"), QStringLiteral("YoklamaKapilari")));
                    note->setText(RollCall::countedDoorsNote(RollCall::countedDoorNames(db, doors)));
                    o.devices = RollCall::countedDevices(db, doors);
                    o.restriction = main->login().personelFilter;
                }
                return RollCall::build(o);
            },
            main);
        form.setObjectName(QStringLiteral("icerdekilerform"));
        // The list runs before the window is shown, so the roll call opens already filled.
        form.list();
        dialogs().exec(&form);
    });
    // The change history: full-rights operators only (the command's right).
    ana.setCommandHandler(QStringLiteral("islemgecmisi"), [main] {
        if (!main || !main->hasData()) return;
        Connection& db = *main->data().db;
        const HistoryFilters f = historyFilters(db);
        SiteReportForm form(
            QStringLiteral("İşlem Geçmişi"), db, f.box,
            [f](QString* why) {
                ChangeHistory::Filters h;
                h.from = f.from->date();
                h.to = f.to->date();
                h.operatorName = f.user->currentData().toString();
                h.table = f.table->currentData().toString();
                // An empty row box gives -1, which is passed on as the row filter.
                h.rowId = f.row->text().isEmpty() ? -1 : f.row->text().toLongLong();
                h.byAction = true;
                *why = ChangeHistory::validate(h);
                return ChangeHistory::build(h);
            },
            main);
        form.setObjectName(QStringLiteral("islemgecmisiform"));
        // No list runs here, so the operator picks the filters before the first Listele.
        dialogs().exec(&form);
    });
}
