/*
 * Opens the personnel area's windows for the main window's commands. registerPersonnelWindows
 * binds five command names to handlers on one PersonnelWindows object. The personnel form and the
 * code-editor form are built on first use and kept in guarded pointers. The group-permission form
 * lives on the stack for a single modal run.
 */
#include "console/personnel/PersonnelWindows.h"

#include "console/data/Datalar.h"
#include "console/personnel/BolumForm.h"
#include "console/personnel/GecisYetkiForm.h"
#include "console/personnel/PersonelForm.h"
#include "console/shell/AnaForm.h"
#include "platform/ui/Dialogs.h"

#include <QAction>

// Parenting to the main window makes it own this object, so it is freed with that window.
PersonnelWindows::PersonnelWindows(AnaForm& ana, TDatalar& data) : QObject(&ana), m_ana(ana), m_data(data) {
    setObjectName(QStringLiteral("PersonnelWindows"));
}

TPersonelForm* PersonnelWindows::personelForm() {
    // The QPointer becomes null if the form is destroyed, so a deleted form is rebuilt here rather
    // than used after deletion.
    if (!m_personel) {
        m_personel = new TPersonelForm(m_data, &m_ana);
        // The code buttons and "PDKS Eşitle" run the main window's commands, with their rights.
        connect(m_personel, &TPersonelForm::codeCommand, this, [this](const QString& command) {
            if (QAction* a = m_ana.command(command)) a->trigger();
        });
    }
    return m_personel;
}

TBolumForm* PersonnelWindows::bolumForm() {
    if (!m_bolum) m_bolum = new TBolumForm(&m_ana);
    return m_bolum;
}

void PersonnelWindows::openPersonel() {
    TPersonelForm* form = personelForm();
    // Runs before every opening so the current login's rights and the first page are applied even
    // to a reused form.
    form->prepare(m_ana.login());
    dialogs().exec(form);
}

void PersonnelWindows::openGecisYetki() {
    TGecisYetkiForm form(m_data, m_ana.login(), &m_ana);
    dialogs().exec(&form);
}

void PersonnelWindows::openBolum(const QString& command) {
    // Any command other than the first two falls back to the section table.
    Dataset* source = command == QLatin1String("sirkettanim")      ? &m_data.sirkettable
                      : command == QLatin1String("departmantanim") ? &m_data.departmantable
                                                                   : &m_data.bolumtable;
    TBolumForm* form = bolumForm();
    // The title is taken from the command's action text; without an action, the title from the
    // previous opening stays.
    if (QAction* a = m_ana.command(command)) form->setWindowTitle(a->text());
    form->setSource(source);
    dialogs().exec(form);
}

PersonnelWindows* registerPersonnelWindows(AnaForm& ana, TDatalar& data) {
    auto* w = new PersonnelWindows(ana, data);
    ana.setCommandHandler(QStringLiteral("personel_kartlari"), [w] { w->openPersonel(); });
    ana.setCommandHandler(QStringLiteral("grupgecisayarlari"), [w] { w->openGecisYetki(); });
    // Each lambda captures its own QString copy of the command, so the handler still knows which
    // editor to open after the loop ends.
    for (const char* command : {"sirkettanim", "departmantanim", "bolumtanim"})
        ana.setCommandHandler(QLatin1String(command),
                              [w, c = QString::fromLatin1(command)] { w->openBolum(c); });
    return w;
}
