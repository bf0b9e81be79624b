/*
 * Drives the ZK terminals listed in cihazlar. TKapiAyarForm keeps one control per device number,
 * links the devices whose DeviceLocks lock this console holds, and on each second of Timer1 asks
 * LinkTicks whether to run a check pass. A check pass probes or relinks each active device and
 * writes its durum and denemesayisi back. Terminal events come in through attach and go to
 * gecis_kontrol, whose decision returns through cihazagonder and runs on a thread pool. Blocking
 * device calls run through offThread; m_starting, m_passRunning and m_closing keep lock changes,
 * ticks and shutdown from overlapping that work. ZkFamily owns the window and registers it as the
 * answer target.
 */
#include "console/devices/ZkFamily.h"

#include "console/data/Datalar.h"
#include "core/Codes.h"
#include "core/decision/GecisKontrol.h"
#include "core/recording/TextFunctions.h"
#include "platform/db/DbError.h"
#include "platform/db/DeviceLocks.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/OffThread.h"
#include "platform/zk/ZkAnswer.h"
#include "platform/zk/ZkDevice.h"
#include "platform/zk/ZkVersion.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcZkForm, "veltrana.devices.zk")

namespace {
const QString ControlPrefix = QStringLiteral("zkem");

// Runs f on a thread of its own while this thread keeps handling events; returns f's result.
bool offThread(const std::function<bool()>& f) {
    bool result = false;
    runOffThread([&] { result = f(); }); // waits for f even while quitting: f uses this frame
    return result;
}

} // namespace

LinkTicks::LinkTicks(int period) : m_period(period) {
    // A period of 0 or less would break the modulo in tick. With Timer1 at 1000 ms, the fallback
    // of 60 ticks is one check per minute.
    if (m_period <= 0) {
        qCWarning(lcZkForm) << "beklemesuresi" << period
                            << "cannot be used; the links are checked every 60 s";
        m_period = 60;
    }
}

bool LinkTicks::tick() {
    ++m_counter;
    m_first = false;
    // For a period of 60, passes fall on ticks 121, 181, 241 and so on. Only tick 121 (2·period+1)
    // is the first pass. m_first is cleared on every tick, so it holds only for the tick that
    // starts that pass.
    if (m_counter % m_period != 1 || m_counter <= m_period + 2) return false;
    m_first = m_counter == 2 * m_period + 1;
    // Wrapping to 2·period+4 keeps the counter past 2·period+1, so firstPass never becomes true
    // again after the wrap.
    if (m_counter > 10000) m_counter = 2 * m_period + 4;
    return true;
}

TBaglanForm::TBaglanForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("BaglanForm"));
    setWindowTitle(QStringLiteral("Bağlantı"));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(Label1);
    resize(380, 70);
}

TKapiAyarForm::TKapiAyarForm(TDatalar& data, const AccessSettings& settings, QWidget* parent)
    : DeviceWindow(data, QStringLiteral("TKapiAyarForm"), parent), m_dataGuard(&data), m_settings(settings),
      m_ticks(settings.beklemesuresi) {
    m_factory = [k = settings.ZKCommKey] {
        ZkDeviceOptions o;
        o.commKey = k;
        return createZkDevice(o);
    };
    {
        // This control exists only to read the library version, which decides whether events
        // arrive in the extended form with string enroll numbers.
        std::unique_ptr<ZkDevice> probe(m_factory());
        probe->ReadLibraryVersion(m_libraryVersion);
    }
    m_extended = zk::usesExtendedEvents(zk::versionNumber(m_libraryVersion));
    // At most four answers drive terminals at once; further ones queue on the pool.
    m_answers.setMaxThreadCount(4);
    m_timer1.setInterval(1000);
    connect(&m_timer1, &QTimer::timeout, this, &TKapiAyarForm::Timer1Timer);
    m_baglan = new TBaglanForm(this);

    DatasetModel* m = model();
    m->clearColumns();
    m->setColumnReadOnly(m->addColumn(QStringLiteral("cihazno"), QStringLiteral("Cihaz No")));
    m->addColumn(QStringLiteral("cihazadi"), QStringLiteral("Cihaz Adı"));
    m->setCheckColumn(m->addColumn(QStringLiteral("aktif"), QStringLiteral("Aktif")));
    m->setValueMap(m->addColumn(QStringLiteral("baglantitipi"), QStringLiteral("Bağlantı Tipi")),
                   {{1, QStringLiteral("Ethernet")}, {2, QStringLiteral("Comm Port")}});
    m->addColumn(QStringLiteral("ipadres"), QStringLiteral("IP Adresi"));
    m->addColumn(QStringLiteral("ipport"), QStringLiteral("Port"));
    m->setValueMap(m->addColumn(QStringLiteral("portno"), QStringLiteral("Com Port")),
                   {{1, QStringLiteral("Com1")},
                    {2, QStringLiteral("Com2")},
                    {3, QStringLiteral("Com3")},
                    {4, QStringLiteral("Com4")}});
    m->setValueMap(m->addColumn(QStringLiteral("baudrate"), QStringLiteral("Baud Rate")),
                   {{1, QStringLiteral("9600")},
                    {2, QStringLiteral("19200")},
                    {3, QStringLiteral("38400")},
                    {4, QStringLiteral("57600")},
                    {5, QStringLiteral("115200")}});
    m->addColumn(QStringLiteral("makineno"), QStringLiteral("Makine No"));
    m->setValueMap(m->addColumn(QStringLiteral("giris_cikis"), QStringLiteral("Gir/Çık Dur.")),
                   Codes::directionTexts(true));
    m->setLookup(m->addColumn(QStringLiteral("kapi_grubu"), QStringLiteral("Kapı Grubu")),
                 &data.kapigruptable, QStringLiteral("id"), QStringLiteral("kapi_adi"));
    const int durum = m->addColumn(QStringLiteral("durum"), QStringLiteral("Durum"));
    m->setValueMap(durum,
                   {{1, QStringLiteral("Bağlantı Kuruldu")}, {2, QStringLiteral("Bağlantı Kurulamadı")}});
    // For a device whose lock is held by another program, the Durum cell shows that in place of
    // its stored value.
    m->setRowOverride(durum, [this](int row) {
        const int n = m_data.cihaztable.value(row, QStringLiteral("cihazno")).toInt();
        return m_locks && m_locks->state(n) == DeviceLocks::State::Elsewhere
                   ? QStringLiteral("Başka bir programca kullanılıyor")
                   : QString();
    });
    m->setColumnReadOnly(durum);
    m->setCheckColumn(
        m->addColumn(QStringLiteral("ziyarete_acik"), QStringLiteral("Ziyaretçi Takipte Göster")));

    takeOver(DbNavigator::Insert, [this] { yeniCihaz(); });
    takeOver(DbNavigator::Delete, [this] { cihazSil(); });
    connect(grid(), &QTableView::doubleClicked, this, [this] { cihazduzenle(); });
    auto* duzenle = new QAction(QStringLiteral("Düzenle"), grid());
    duzenle->setObjectName(QStringLiteral("DuzenleItem"));
    connect(duzenle, &QAction::triggered, this, [this] { cihazduzenle(); });
    grid()->setContextMenuPolicy(Qt::ActionsContextMenu);
    grid()->addAction(duzenle);

    connect(addButton(QStringLiteral("baglanbuton"), QStringLiteral("Bağlan")), &QPushButton::clicked, this,
            &TKapiAyarForm::baglanbutonClick);
    connect(addButton(QStringLiteral("BitBtn2"), QStringLiteral("Kapı Grupları")), &QPushButton::clicked,
            this, &DeviceWindow::kapiGruplari);
    connect(addButton(QStringLiteral("KapatButon"), QStringLiteral("Kapat")), &QPushButton::clicked, this,
            &QDialog::accept);
}

TKapiAyarForm::~TKapiAyarForm() {
    // Setting m_closing first makes a running check pass stop at its next row. Controls are
    // released before the locks, so a device is not given up while its control still exists here.
    m_closing = true;
    m_timer1.stop();
    m_answers.waitForDone(5000);
    m_controls.clear();
    m_locks.reset();
}

bool TKapiAyarForm::dbOpen() const {
    return m_dataGuard && m_dataGuard->baglanti.isOpen();
}

ZkDevice* TKapiAyarForm::control(int cihazno) const {
    const auto it = m_controls.find(cihazno);
    return it == m_controls.end() ? nullptr : it->second.get();
}

QStringList TKapiAyarForm::controlNames() const {
    QStringList names;
    for (const auto& [n, c] : m_controls)
        names << c->objectName();
    return names;
}

void TKapiAyarForm::attach(ZkDevice* device, int) {
    // The device number is read back from the control's name at each passage, so a renumbered device
    // reports under its new number.
    auto numberOf = [device] { return device->objectName().mid(4, 4).toInt(); };
    if (m_extended)
        connect(device, &ZkDevice::OnAttTransactionEx, this,
                [this, numberOf](const QString& enroll, int, int state, int verify, int, int, int, int, int,
                                 int, int) {
                    passage(numberOf(), kartno_yaz(enroll, m_settings.KartNoUzunluk), verify, state);
                });
    else
        connect(device, &ZkDevice::OnAttTransaction, this,
                [this, numberOf](int enroll, int, int state, int verify, int, int, int, int, int, int) {
                    passage(numberOf(), kartno_yaz(qint64(enroll), m_settings.KartNoUzunluk), verify, state);
                });
}

std::shared_ptr<ZkDevice> TKapiAyarForm::createControl(int cihazno, bool attachHandler) {
    // zk::releaseControl is the deleter. An existing control with the same number is replaced in
    // the map, but copies held by running answers or offThread calls keep it alive until they
    // finish.
    std::shared_ptr<ZkDevice> device(m_factory(), &zk::releaseControl);
    device->setObjectName(ControlPrefix + QString::number(cihazno));
    if (attachHandler) attach(device.get(), cihazno);
    m_controls[cihazno] = device;
    return device;
}

TKapiAyarForm::Row TKapiAyarForm::rowFrom(const QSqlRecord& r) {
    Row row;
    row.cihazno = r.value(QStringLiteral("cihazno")).toInt();
    row.baglantitipi = r.value(QStringLiteral("baglantitipi")).toInt();
    row.ipadres = r.value(QStringLiteral("ipadres")).toString();
    row.ipport = r.value(QStringLiteral("ipport")).toInt();
    row.portno = r.value(QStringLiteral("portno")).toInt();
    row.baudrate = r.value(QStringLiteral("baudrate")).toInt();
    row.makineno = r.value(QStringLiteral("makineno")).toInt();
    return row;
}

bool TKapiAyarForm::openLink(const std::shared_ptr<ZkDevice>& device, const Row& row, int mask) {
    return offThread([device, row, mask] {
        // A baglantitipi of 2 means a serial link; any other value uses the network address.
        // Events are subscribed only when the link opened.
        const bool open = row.baglantitipi == 2 ? device->OpenSerialLink(row.portno, row.makineno,
                                                                         ZkDevice::baudRateOf(row.baudrate))
                                                : device->OpenNetLink(row.ipadres, row.ipport);
        if (open) device->ListenEvents(row.makineno, mask);
        return open;
    });
}

bool TKapiAyarForm::probe(const std::shared_ptr<ZkDevice>& device, const Row& row) {
    const int item = row.baglantitipi == 2 ? ZkDevice::StatusSerialLink : ZkDevice::StatusNetworkLink;
    // A status value of 0, including one left by a read that fails, counts as not linked.
    return offThread([device, item] {
        int value = 0;
        device->ReadStatusValue(1, item, value);
        return value != 0;
    });
}

bool TKapiAyarForm::reconnect(const std::shared_ptr<ZkDevice>& device, const Row& row, const QString& name) {
    struct Attempt {
        bool done = false;
        bool opened = false;
    };
    // The attempt's state is shared with the queued lambda, so it stays valid whichever of the two
    // finishes first.
    auto attempt = std::make_shared<Attempt>();
    m_baglan->Label1->setText(name + QStringLiteral(" ile bağlantı kuruluyor. Lütfen bekleyin..."));
    QPointer<TBaglanForm> box = m_baglan;
    // Timer2: the box is on screen before the attempt starts.
    QTimer::singleShot(250, this, [this, attempt, device, row, box] {
        attempt->opened = openLink(device, row, 65535);
        attempt->done = true;
        if (box && box->isVisible()) box->accept();
    });
    dialogs().exec(m_baglan);
    // The box can be closed before the attempt ends, so this waits here until the result is known.
    while (!attempt->done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return attempt->opened;
}

// Builds, for example, "update cihazlar set `denemesayisi`=?, `durum`=? where cihazno=?".
// QVariantMap iterates in key order, and the binds follow that same order. On failure, DbError
// leaves the enclosing guarded lambda at that point.
void TKapiAyarForm::writeState(int cihazno, const QVariantMap& values) {
    QStringList sets;
    QVariantList binds;
    for (auto it = values.begin(); it != values.end(); ++it) {
        sets << QStringLiteral("`%1`=?").arg(it.key());
        binds << it.value();
    }
    binds << cihazno;
    const SqlResult r = m_data.baglanti.exec(
        QStringLiteral("update cihazlar set %1 where cihazno=?").arg(sets.join(QStringLiteral(", "))), binds);
    if (!r.ok) throw DbError::fromResult(r, QStringLiteral("update cihazlar"));
}

// m_starting makes lockChanged wait until this start-up loop is done. Timer1 starts even when the
// database is closed.
void TKapiAyarForm::cihazlarabaglan() {
    m_starting = true;
    if (dbOpen()) {
        guarded([this] {
            const SqlResult rows = m_data.baglanti.exec(QStringLiteral("select * from cihazlar"));
            if (!rows.ok) throw DbError::fromResult(rows, QStringLiteral("select * from cihazlar"));
            QList<int> listed;
            for (const QSqlRecord& r : rows.rows)
                listed << rowFrom(r).cihazno;
            DeviceLocks& l = locks();
            // The result is not used: served() checks each device's lock on its own.
            offThread([&l, listed] { return l.want(listed, 5000); });
            for (const QSqlRecord& r : rows.rows) {
                const Row row = rowFrom(r);
                // Every listed device gets a control with its handler attached, even one served
                // elsewhere, so lockChanged and checkPass can link it later.
                std::shared_ptr<ZkDevice> device = createControl(row.cihazno, true);
                // Another program links to it and writes its state; taken over when its lock is free.
                if (!served(row.cihazno)) continue;
                bool opened = false;
                // A served but inactive device is not opened and is recorded as durum 2.
                if (r.value(QStringLiteral("aktif")).toInt() == 1) opened = openLink(device, row, 65535);
                writeState(row.cihazno, {{QStringLiteral("durum"), opened ? 1 : 2}});
            }
            if (!m_data.cihaztable.isEditing()) m_data.cihaztable.refresh();
            qCInfo(lcZkForm).noquote()
                << QStringLiteral("the console drives devices %1; left to other programs: %2")
                       .arg(l.listed(DeviceLocks::State::Held), l.listed(DeviceLocks::State::Elsewhere));
        });
    }
    m_starting = false;
    m_timer1.start();
}

void TKapiAyarForm::Timer1Timer() {
    // While a pass runs, the tick is not called at all, so those seconds do not advance the
    // counter.
    if (m_passRunning || !m_ticks.tick()) return;
    checkPass();
}

void TKapiAyarForm::checkPass() {
    if (!dbOpen()) return;
    // The timer stops for the whole pass. The pass can block on reconnect dialogs and on
    // processEvents, and a second pass must not start meanwhile.
    m_timer1.stop();
    m_passRunning = true;
    const bool first = m_ticks.firstPass();
    guarded([&] {
        const SqlResult rows =
            m_data.baglanti.exec(QStringLiteral("select * from cihazlar order by cihazno"));
        if (!rows.ok)
            throw DbError::fromResult(rows, QStringLiteral("select * from cihazlar order by cihazno"));
        for (const QSqlRecord& r : rows.rows) {
            // Keeps the window responsive between rows. If m_closing was set in the meantime, the
            // pass returns and Timer1 stays stopped.
            QCoreApplication::processEvents();
            if (m_closing) return;
            if (r.value(QStringLiteral("aktif")).toInt() != 1) continue;
            const Row row = rowFrom(r);
            int deneme = r.value(QStringLiteral("denemesayisi")).toInt();
            // The first pass clears every active device's failure count, both locally and in the
            // table.
            if (first) {
                deneme = 0;
                writeState(row.cihazno, {{QStringLiteral("denemesayisi"), 0}});
            }
            // A row another program added while this console runs gets its control now.
            std::shared_ptr<ZkDevice> device;
            if (const auto it = m_controls.find(row.cihazno); it != m_controls.end())
                device = it->second;
            else
                device = createControl(row.cihazno, true);
            if (!served(row.cihazno)) {
                // A wait of 0 only asks for the lock. If it is granted, lockChanged links the
                // device without waiting for the next pass.
                locks().want({row.cihazno}, 0);
                continue;
            }
            const QString name = r.value(QStringLiteral("cihazadi")).toString();
            QVariantMap state;
            // For a device recorded as linked, a failed probe gets one reconnect, and only if both
            // fail is a try counted. For a device recorded as down, a reconnect is always tried,
            // and success resets the count.
            if (r.value(QStringLiteral("durum")).toInt() == 1) {
                if (!probe(device, row) && !reconnect(device, row, name)) {
                    state[QStringLiteral("durum")] = 2;
                    state[QStringLiteral("denemesayisi")] = ++deneme;
                }
            } else if (reconnect(device, row, name)) {
                deneme = 0;
                state[QStringLiteral("durum")] = 1;
                state[QStringLiteral("denemesayisi")] = 0;
            } else {
                state[QStringLiteral("durum")] = 2;
                state[QStringLiteral("denemesayisi")] = ++deneme;
            }
            // For example, with denemesayisi set to 3 and a stored count of 3, a fourth failure
            // makes 4 > 3 and the question is asked. Either answer resets the count; "No" also
            // sets aktif to 0, so later passes skip the device.
            if (deneme > m_settings.denemesayisi) {
                const bool goOn =
                    dialogs().message(
                        QStringLiteral("Bağlantı Problemi"),
                        QStringLiteral("%1 nolu cihaza %2 defadır bağlantı kurulamıyor. Bağlantı "
                                       "kurulması için denemeye devam edilsin mi?")
                            .arg(row.cihazno)
                            .arg(m_settings.denemesayisi),
                        Dialogs::Icon::Warning, Dialogs::Buttons(Dialogs::Yes) | Dialogs::No, Dialogs::No,
                        this) == Dialogs::Yes;
                state[QStringLiteral("denemesayisi")] = 0;
                if (!goOn) state[QStringLiteral("aktif")] = 0;
            }
            if (!state.isEmpty()) writeState(row.cihazno, state);
            if (!m_data.cihaztable.isEditing()) m_data.cihaztable.refresh();
        }
    });
    m_passRunning = false;
    if (!m_closing) m_timer1.start();
}

void TKapiAyarForm::passage(int cihazno, const QString& cardText, int verify, int state) {
    if (!dbOpen()) return;
    // gecis_kontrol receives the device's verify and state values unchanged.
    guarded([&] { m_data.gecis().gecis_kontrol(cardText, cihazno, verify, state); });
}

void TKapiAyarForm::cihazagonder(int cihazno, int izin, const QString& kartno, const QString& isim) {
    const auto it = m_controls.find(cihazno);
    if (it == m_controls.end()) {
        qCWarning(lcZkForm) << "no answer for device" << cihazno << ": it has no control";
        return;
    }
    std::shared_ptr<ZkDevice> device = it->second;
    // Everything the task needs is copied here, so the pool thread does not touch the window or
    // its settings.
    const bool allowed = izin == 1;
    const QStringList lines = zk::answerLines(izin, kartno, isim);
    const int trigger = m_settings.tetiksuresi;
    const int tone = allowed ? m_settings.izinlisesi : m_settings.izinsizsesi;
    // The terminal may be slow or gone: the answer runs on the pool, never on the window's thread.
    m_answers.start([device, allowed, lines, trigger, tone] {
        // Only a permitted passage opens the door. Both cases play their own tone, and the screen
        // is written only when the terminal has one.
        if (allowed) device->TriggerDoor(1, trigger);
        device->PlayTone(tone);
        if (device->ScreenUnavailable(device->MachineNumber())) return;
        device->BlankScreen();
        for (int row = 0; row < lines.size(); ++row)
            device->WriteScreenLine(row, 0, lines.at(row));
    });
}

void TKapiAyarForm::baglantilarikes() {
    // m_closing stops further check passes and lock reactions, and Timer1 is not restarted
    // afterwards. Answers still queued get up to 5 s before the links close, one after another.
    m_closing = true;
    m_timer1.stop();
    m_answers.waitForDone(5000);
    for (const auto& [n, device] : m_controls) {
        std::shared_ptr<ZkDevice> d = device;
        offThread([d] { return d->CloseLink(); });
    }
    // The links are closed: the devices are free for other programs.
    m_locks.reset();
}

DeviceLocks& TKapiAyarForm::locks() {
    // Created on first use with the connection's parameters. From then on, every lock change comes
    // to lockChanged.
    if (!m_locks) {
        m_locks = std::make_unique<DeviceLocks>(m_data.baglanti.params());
        connect(m_locks.get(), &DeviceLocks::changed, this, &TKapiAyarForm::lockChanged);
    }
    return *m_locks;
}

bool TKapiAyarForm::served(int cihazno) const {
    // Before any lock has been asked for, no device counts as served.
    return m_locks && m_locks->holds(cihazno);
}

void TKapiAyarForm::lockChanged(int cihazno) {
    if (m_closing || !dbOpen()) return;
    if (m_starting || m_passRunning) {
        // The start-up connect or a check pass is handling the devices (and events meanwhile): after it.
        QTimer::singleShot(250, this, [this, cihazno] { lockChanged(cihazno); });
        return;
    }
    guarded([&] {
        if (served(cihazno)) {
            // Taken over: linked now rather than at the next check pass.
            const SqlResult r =
                m_data.baglanti.exec(QStringLiteral("select * from cihazlar where cihazno=?"), {cihazno});
            if (!r.ok) throw DbError::fromResult(r, QStringLiteral("select * from cihazlar"));
            // A row that is missing or inactive is left unlinked even though its lock is held.
            if (r.isEmpty() || r.value(0, QStringLiteral("aktif")).toInt() != 1) return;
            const auto it = m_controls.find(cihazno);
            std::shared_ptr<ZkDevice> device =
                it != m_controls.end() ? it->second : createControl(cihazno, true);
            const Row row = rowFrom(r.rows.first());
            if (probe(device, row)) return; // linked already
            const bool opened = openLink(device, row, 65535);
            qCInfo(lcZkForm) << "the console drives device" << cihazno
                             << (opened ? "now" : "but cannot link it");
            writeState(cihazno, {{QStringLiteral("durum"), opened ? 1 : 2}});
        } else if (const auto it = m_controls.find(cihazno);
                   it != m_controls.end() && m_locks->state(cihazno) == DeviceLocks::State::Asking) {
            // Lost (only a held lock becomes unknown again): another program may serve it now, the link goes.
            std::shared_ptr<ZkDevice> d = it->second;
            offThread([d] { return d->CloseLink(); });
        }
    });
    if (!m_data.cihaztable.isEditing()) guarded([this] { m_data.cihaztable.refresh(); });
}

void TKapiAyarForm::baglanbutonClick() {
    Dataset& list = m_data.cihaztable;
    // Acts on the device at the current row of the list.
    if (!dbOpen() || !list.isActive() || list.isEmpty()) return;
    guarded([&] {
        const int cihazno = list.value(QStringLiteral("cihazno")).toInt();
        std::shared_ptr<ZkDevice> device;
        if (const auto it = m_controls.find(cihazno); it != m_controls.end())
            device = it->second;
        else
            // Attached like every other control: a device connected here has its passages decided.
            device = createControl(cihazno, true);
        const SqlResult r =
            m_data.baglanti.exec(QStringLiteral("select * from cihazlar where cihazno=?"), {cihazno});
        if (!r.ok || r.isEmpty()) return;
        DeviceLocks& l = locks();
        // Waits up to 5 s for the lock and links only when it is then held here.
        if (!offThread([&l, cihazno] { return l.want({cihazno}, 5000) && l.holds(cihazno); })) {
            qCInfo(lcZkForm) << "device" << cihazno << "is served by another program: not linked";
            return;
        }
        // Opens with event mask 32767, unlike the 65535 used at start-up, in a pass and after a
        // takeover.
        const bool opened = openLink(device, rowFrom(r.rows.first()), 32767);
        writeState(cihazno, {{QStringLiteral("durum"), opened ? 1 : 2}});
        if (!list.isEditing()) list.refresh();
    });
}

void TKapiAyarForm::yeniCihaz() {
    Dataset& list = m_data.cihaztable;
    guarded([&] {
        const SqlResult r =
            m_data.baglanti.exec(QStringLiteral("select cihazno from cihazlar order by cihazno"));
        if (!r.ok)
            throw DbError::fromResult(r, QStringLiteral("select cihazno from cihazlar order by cihazno"));
        // Scans the sorted numbers and takes the lowest one not in use. For example, numbers 1, 2,
        // 4 give 1→2, 2→3, then 4 ≠ 3, so the new device is number 3.
        int candidate = 1;
        for (int i = 0; i < r.rows.size(); ++i)
            if (r.value(i, QStringLiteral("cihazno")).toInt() == candidate) ++candidate;
        list.append();
        list.setValue(QStringLiteral("cihazno"), candidate);
        list.setValue(QStringLiteral("cihazadi"), QStringLiteral("Cihaz%1").arg(candidate));
        // Posted at once: the control and the permission rows belong to a stored device.
        list.post();
        createControl(candidate, true);
    });
    // If post threw, the appended row is cancelled rather than left in the editor.
    if (list.isEditing()) list.cancel();
}

void TKapiAyarForm::cihazSil() {
    Dataset& list = m_data.cihaztable;
    if (!list.isActive() || list.isEmpty()) return;
    if (dialogs().message(QString(), QStringLiteral("Bu cihazı silmek istediğinizden emin misiniz? "),
                          Dialogs::Icon::Warning, Dialogs::Buttons(Dialogs::Yes) | Dialogs::No, Dialogs::No,
                          this) != Dialogs::Yes)
        return;
    guarded([&] {
        // The control is dropped before the row is removed. A running answer holding a copy keeps
        // it until that answer ends.
        m_controls.erase(list.value(QStringLiteral("cihazno")).toInt());
        list.remove();
    });
}

void TKapiAyarForm::renamed(int oldNumber, int newNumber) {
    // Extracting the node keeps the same control object. Renaming it makes numberOf report the new
    // number on its next event.
    auto node = m_controls.extract(oldNumber);
    if (node.empty()) return;
    node.key() = newNumber;
    node.mapped()->setObjectName(ControlPrefix + QString::number(newNumber));
    // A number already held by another control keeps that one; the renamed control goes.
    m_controls.insert(std::move(node));
}

ZkFamily::ZkFamily(const DeviceFamilyContext& context) : m_data(context.dataModule) {
    // Without a data module there is no window, and every other method checks m_form before using
    // it.
    if (!m_data) return;
    m_form = new TKapiAyarForm(*m_data, *context.settings, context.mainWindow);
    m_form->setWindowFlag(Qt::Window);
    m_data->gecis().setAnswer(m_form.data());
}

ZkFamily::~ZkFamily() {
    // The answer target is cleared before the window is deleted, so gecis never keeps a pointer to
    // a deleted window.
    if (m_data) m_data->gecis().setAnswer(nullptr);
    delete m_form.data();
}

void ZkFamily::showSettingsWindow() {
    if (m_form) dialogs().exec(m_form);
}

void ZkFamily::startDriving() {
    if (m_form) m_form->cihazlarabaglan();
}

void ZkFamily::closeLinks() {
    if (m_form) m_form->baglantilarikes();
}
