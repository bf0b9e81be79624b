/*
 * Creates the data module, binds it to the main window and registers each area's windows and
 * commands. It then installs a device family: the one built for access.ini, or a placeholder when
 * devices are off.
 */
#include "console/ConsoleWindows.h"

#include "console/DatalarBinding.h"
#include "console/devices/Families.h"
#include "console/pdks/PdksCommands.h"
#include "console/personnel/PersonnelWindows.h"
#include "console/reports/ReportWindows.h"
#include "console/shell/AnaForm.h"
#include "console/shell/PlaceholderFamily.h"
#include "console/visitors/VisitorWindows.h"

ConsoleWindows wireConsole(AnaForm& ana, const ConsoleWiring& wiring) {
    ConsoleWindows w;
    auto* datalar = new TDatalar(ana.settings());
    w.data = datalar;
    ShellData shell = bindDatalar(datalar);
    if (wiring.beforeBind) {
        try {
            wiring.beforeBind(*datalar, shell);
        } catch (...) {
            // The main window only takes the module at setData, so a throwing hook would otherwise
            // leak it.
            delete datalar;
            throw;
        }
    }
    ana.setData(shell);
    w.visitors = registerVisitorWindows(ana, *datalar);
    w.personnel = registerPersonnelWindows(ana, *datalar);
    registerPdksCommands(ana);
    registerReportWindows(ana);

    // The device family of access.ini.
    if (!wiring.devices) {
        // The placeholder is built from the same device model, so a run without devices still
        // installs a family.
        ana.setDeviceFamily(std::make_unique<PlaceholderFamily>(ana.deviceModel()));
        return w;
    }
    DeviceFamilyContext context;
    context.mainWindow = &ana;
    context.settings = &ana.settings();
    context.accessIni = &ana.accessIni();
    context.dataModule = datalar;
    ana.setDeviceFamily(createDeviceFamily(ana.deviceModel(), context));
    return w;
}
