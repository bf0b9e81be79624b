/*
 * Builds the visitor windows once for the main window and ties them to the data module's datasets.
 * One VisitRegistration, made from those datasets, is shared by the visit window, the visitor
 * picker and the desk. The pickers, the card window and the movement window are built first
 * because the visit window and the desk take them. The desk's "Raporlar" opens a modal report
 * window.
 */
#include "console/visitors/VisitorWindows.h"

#include "console/data/Datalar.h"
#include "console/shell/AnaForm.h"
#include "console/visitors/KartForm.h"
#include "console/visitors/KartSecForm.h"
#include "console/visitors/ZGirisCikisForm.h"
#include "console/visitors/ZiyaretAnaForm.h"
#include "console/visitors/ZiyaretForm.h"
#include "console/visitors/ZiyaretRaporForm.h"
#include "console/visitors/ZiyaretciSecForm.h"
#include "platform/ui/Dialogs.h"

#include <QPointer>

// Parented to the main window, so this object and, through its destructor, the windows go when the
// main window is destroyed.
VisitorWindows::VisitorWindows(AnaForm& ana, TDatalar& d) : QObject(&ana) {
    setObjectName(QStringLiteral("visitorwindows"));
    VisitSources s;
    s.db = &d.baglanti;
    s.ziyarettable = &d.ziyarettable;
    s.ziyaretcitable = &d.ziyaretcitable;
    s.kartlartable = &d.kartlartable;
    s.cihaztable = &d.cihaztable;
    s.kapigruptable = &d.kapigruptable;
    s.z_giriscikistable = &d.z_giriscikistable;
    s.sirkettable = &d.sirkettable;
    s.departmantable = &d.departmantable;
    // The windows keep references to this registration, so it must outlive them.
    m_registration = std::make_unique<VisitRegistration>(s);
    // The movement list fetches a visit's passages by key; until then the dataset holds none, so the
    // connection does not read the whole passage table.
    d.z_giriscikistable.setSql(
        QStringLiteral("select * from ziyaretci_giriscikis where ziyaret_id=? order by tarih,saat"), {-1});

    m_kartSec = new KartSecForm(s.kartlartable, &ana);
    m_ziyaretciSec = new ZiyaretciSecForm(*m_registration, &ana);
    m_kart = new KartForm(*s.db, s.kartlartable, &ana);
    // If the main window is gone, the personnel filter given to the visit window is an empty
    // string.
    QPointer<AnaForm> main(&ana);
    m_ziyaret = new ZiyaretForm(
        *m_registration, {m_kartSec, m_ziyaretciSec},
        [main] { return main ? main->login().personelFilter : QString(); }, &ana);
    m_girisCikis = new ZGirisCikisForm(s, &ana);
    m_desk = new ZiyaretAnaForm(*m_registration, {m_ziyaret, m_kart, m_girisCikis, {}}, &ana);
    // "Raporlar" of the desk: a report window for each opening, freed on closing.
    ZiyaretRaporContext rc;
    rc.sources = s;
    rc.personel.personel = &d.PersonelTable;
    rc.personel.sirket = &d.sirkettable;
    rc.personel.departman = &d.departmantable;
    rc.personel.bolum = &d.bolumtable;
    rc.ziyaretciSec = m_ziyaretciSec;
    QPointer<ZiyaretAnaForm> desk(m_desk);
    QPointer<TDatalar> module(&d);
    // Each call copies the context, so labels changed since the last opening are picked up; the
    // form lives on the stack and is destroyed when exec returns.
    m_desk->setRaporlar([rc, desk, module] {
        if (!module) return;
        // The configurable labels are read at connection.
        ZiyaretRaporContext c = rc;
        auto label = [](const QString& own, const QString& fallback) {
            // An empty configured caption keeps the default label already in the context.
            return own.isEmpty() ? fallback : own;
        };
        c.personel.sirketLabel = label(module->sirketAlan.baslik, c.personel.sirketLabel);
        c.personel.departmanLabel = label(module->departmanAlan.baslik, c.personel.departmanLabel);
        c.personel.bolumLabel = label(module->bolumAlan.baslik, c.personel.bolumLabel);
        ZiyaretRaporForm form(c, desk);
        form.FormShow();
        dialogs().exec(&form);
    });
    // Qt::Window makes each child a separate top-level window while the main window stays its
    // parent.
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_kartSec, m_ziyaretciSec, m_kart, m_ziyaret, m_girisCikis, m_desk})
        w->setWindowFlag(Qt::Window);
}

VisitorWindows::~VisitorWindows() {
    // The windows are the main window's children; they go before the logic they share.
    delete m_desk;
    // Deleting a child removes it from its parent, so the main window will not delete it a second
    // time.
    delete m_ziyaret;
    delete m_girisCikis;
    delete m_kart;
    delete m_kartSec;
    delete m_ziyaretciSec;
}

VisitorWindows* registerVisitorWindows(AnaForm& ana, TDatalar& data) {
    auto* w = new VisitorWindows(ana, data);
    QPointer<VisitorWindows> guard(w);
    QPointer<AnaForm> main(&ana);
    ana.setCommandHandler(QStringLiteral("acZiyaretciTakip"), [guard, main] {
        // Does nothing once the windows or the main window are gone, or while the main window has
        // no data.
        if (guard && main && main->hasData()) guard->desk()->ac();
    });
    return w;
}
