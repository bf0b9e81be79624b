#include "console/pdks/PdksCommands.h"

#include "console/pdks/BilgileriAlForm.h"
#include "console/shell/AnaForm.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"

void registerPdksCommands(AnaForm& ana) {
    AnaForm* w = &ana;
    ana.setCommandHandler(QStringLiteral("A_BilgiTransferi"), [w] {
        if (!w->data().db) return;
        BilgileriAlForm form(*w->data().db, w->accessIni().path(), w->data().GirisCikisTable, w);
        dialogs().exec(&form);
    });
}
