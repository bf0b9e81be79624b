#include "console/reports/ReportWindows.h"

#include "console/reports/RaporForm.h"
#include "console/shell/AnaForm.h"
#include "core/settings/AccessSettings.h"
#include "platform/ui/Dialogs.h"

#include <QPointer>
#include <memory>

namespace {

// The captions (at most 20 characters) and show flags of the code columns, as access.ini holds them now.
PassageLabels labelsOf(const AccessSettings& s) {
    PassageLabels l;
    l.sirket = s.sirket.left(20);
    l.departman = s.departman.left(20);
    l.bolum = s.bolum.left(20);
    l.unvan = s.unvan.left(20);
    l.sirketGoster = AccessSettings::toByte(s.sirketgoster, 1) != 0;
    l.departmanGoster = AccessSettings::toByte(s.departmangoster, 1) != 0;
    l.bolumGoster = AccessSettings::toByte(s.bolumgoster, 1) != 0;
    l.unvanGoster = AccessSettings::toByte(s.unvangoster, 0) != 0;
    return l;
}

} // namespace

void registerReportWindows(AnaForm& ana) {
    QPointer<AnaForm> main(&ana);
    auto window = std::make_shared<QPointer<RaporForm>>();
    ana.setCommandHandler(QStringLiteral("raporform"), [main, window] {
        if (!main || !main->hasData()) return;
        const ShellData& d = main->data();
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
            c.restriction = [main] { return main ? main->login().personelFilter : QString(); };
            // The settings object follows the show boxes, so the next opening starts from them.
            c.labelsChanged = [main](const PassageLabels& l) {
                if (!main) return;
                AccessSettings& s = main->settings();
                auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
                s.sirketgoster = flag(l.sirketGoster);
                s.departmangoster = flag(l.departmanGoster);
                s.bolumgoster = flag(l.bolumGoster);
                s.unvangoster = flag(l.unvanGoster);
            };
            *window = new RaporForm(c, main);
        }
        RaporForm* form = *window;
        const PersonelSecimContext picker = form->pickerContext();
        PassageLabels l = labelsOf(main->settings());
        form->setLabels(l);
        PersonelSecimContext p = picker;
        p.sirketLabel = l.sirket;
        p.departmanLabel = l.departman;
        p.bolumLabel = l.bolum;
        form->setPickerContext(p);
        form->setKind(main->raporno());
        dialogs().exec(form);
    });
}
