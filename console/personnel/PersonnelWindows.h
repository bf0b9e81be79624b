#pragma once

#include <QObject>
#include <QPointer>

class AnaForm;
class TBolumForm;
class TDatalar;
class TPersonelForm;

// The personnel area's windows behind the main window's commands: "Personel Kartları", "Grup Geçiş
// Yetkileri" and the three code editors. The personnel window and the code editor are created on first use
// and reused; the group permission window is created for each opening.
class PersonnelWindows : public QObject {
    Q_OBJECT
public:
    PersonnelWindows(AnaForm& ana, TDatalar& data);

    TPersonelForm* personelForm();
    TBolumForm* bolumForm();

    void openPersonel();
    void openGecisYetki();
    // sirkettanim, departmantanim or bolumtanim.
    void openBolum(const QString& command);

private:
    AnaForm& m_ana;
    TDatalar& m_data;
    QPointer<TPersonelForm> m_personel;
    QPointer<TBolumForm> m_bolum;
};

// Wires the commands to the windows; the returned object belongs to the main window.
PersonnelWindows* registerPersonnelWindows(AnaForm& ana, TDatalar& data);
