#include "console/reports/ReportWindows.h"

#include "console/data/Datalar.h"
#include "console/reports/RaporForm.h"
#include "console/shell/AnaForm.h"
#include "platform/ui/Dialogs.h"

#include <QPointer>

void registerReportWindows(AnaForm& ana, TDatalar& data) {
    RaporContext c;
    c.db = &data.baglanti;
    c.picker.personel = &data.PersonelTable;
    c.picker.sirket = &data.sirkettable;
    c.picker.departman = &data.departmantable;
    c.picker.bolum = &data.bolumtable;
    c.cihaz = &data.cihaztable;
    c.kapigrup = &data.kapigruptable;
    c.ini = &ana.accessIni();
    QPointer<AnaForm> main(&ana);
    c.restriction = [main] { return main ? main->login().personelFilter : QString(); };
    // The labels are read when the connection is made; the window takes them at each opening.
    QPointer<TDatalar> module(&data);
    c.labelsChanged = [module](const PassageLabels& l) {
        if (!module) return;
        module->sirketAlan.goster = l.sirketGoster ? 1 : 0;
        module->departmanAlan.goster = l.departmanGoster ? 1 : 0;
        module->bolumAlan.goster = l.bolumGoster ? 1 : 0;
        module->unvanAlan.goster = l.unvanGoster ? 1 : 0;
    };
    auto* form = new RaporForm(c, &ana);
    QPointer<RaporForm> window(form);
    ana.setCommandHandler(QStringLiteral("raporform"), [main, module, window] {
        if (!main || !module || !window) return;
        PassageLabels l;
        l.sirket = module->sirketAlan.baslik;
        l.departman = module->departmanAlan.baslik;
        l.bolum = module->bolumAlan.baslik;
        l.unvan = module->unvanAlan.baslik;
        l.sirketGoster = module->sirketAlan.goster != 0;
        l.departmanGoster = module->departmanAlan.goster != 0;
        l.bolumGoster = module->bolumAlan.goster != 0;
        l.unvanGoster = module->unvanAlan.goster != 0;
        window->setLabels(l);
        window->setKind(main->raporno());
        dialogs().exec(window);
    });
}
