#pragma once

#include "console/visitors/VisitRegistration.h"

#include <QObject>
#include <memory>

class AnaForm;
class KartForm;
class KartSecForm;
class TDatalar;
class ZGirisCikisForm;
class ZiyaretAnaForm;
class ZiyaretciSecForm;
class ZiyaretForm;

// The visitor windows of the console, created once at start and reused: the desk, the visit window, the
// two pickers, the card pool editor and the movement lists. Owned by the main window.
class VisitorWindows : public QObject {
    Q_OBJECT
public:
    VisitorWindows(AnaForm& ana, TDatalar& data);
    ~VisitorWindows() override;

    VisitRegistration& registration() { return *m_registration; }
    ZiyaretAnaForm* desk() const { return m_desk; }
    ZiyaretForm* ziyaretForm() const { return m_ziyaret; }
    KartSecForm* kartSecForm() const { return m_kartSec; }
    ZiyaretciSecForm* ziyaretciSecForm() const { return m_ziyaretciSec; }
    KartForm* kartForm() const { return m_kart; }
    ZGirisCikisForm* girisCikisForm() const { return m_girisCikis; }

private:
    std::unique_ptr<VisitRegistration> m_registration;
    ZiyaretAnaForm* m_desk = nullptr;
    ZiyaretForm* m_ziyaret = nullptr;
    KartSecForm* m_kartSec = nullptr;
    ZiyaretciSecForm* m_ziyaretciSec = nullptr;
    KartForm* m_kart = nullptr;
    ZGirisCikisForm* m_girisCikis = nullptr;
};

// Creates the visitor windows and wires the main window's "Ziyaretçi Takip" command (guarded by the
// ziyaretcitakip right) to the desk.
VisitorWindows* registerVisitorWindows(AnaForm& ana, TDatalar& data);
