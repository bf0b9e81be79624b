/*
 * Builds the EGS bus window and the family object that hands it to the access engine. The window
 * owns a 9600 8N1 serial line, three timers and an egs::Bus, and the Bus reaches back into the
 * window through the lambdas built in hooks() for port reopening, frame writes, device-row SQL,
 * dialogs and engine calls. Received bytes go from ComPortRxChar to Bus::receive, and m_quiet
 * wakes Bus::settle once the line has gone quiet. Timer1 drives one Bus::tick every 250 ms, and
 * the one-second check watches DSR and the daily restarts. EgsFamily creates the window only when
 * a data module exists, and registers it as the engine's answer target until it deletes it.
 */
#include "console/devices/EgsFamily.h"

#include "console/data/Datalar.h"
#include "core/Codes.h"
#include "core/decision/GecisKontrol.h"
#include "platform/db/DbError.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Dialogs.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcEgsForm, "veltrana.devices.egs.form")

namespace {
// Shown with PortErrorCaption by the portError hook, just before the console ends with code 1.
const QString PortErrorText = QStringLiteral(
    "Comportu kullanan başka bir program açık olabilir yada yemekhane.ini dosyasında yanlış comport seçilmiş "
    "olabilir.");
const QString PortErrorCaption = QStringLiteral("UYARI:Comport ile bağlantı kurulamadı.");
} // namespace

THesapForm::THesapForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("HesapForm"));
    setWindowTitle(QStringLiteral("Cihazlar adresleniyor"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setAccessibleName(QStringLiteral("İlerleme"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(ProgressBar1);
    resize(320, 60);
}

// hooks() only builds lambdas that capture this, so m_bus can be built here even though m_hesap is
// set later in the body; the lambdas run only from timers and slots.
Tegs_kapiayarform::Tegs_kapiayarform(TDatalar& data, const AccessSettings& settings, QWidget* parent)
    : DeviceWindow(data, QStringLiteral("Tegs_kapiayarform"), parent), m_dataGuard(&data),
      m_settings(settings), m_bus(hooks()), m_restart(Saatler::path(), data.saatler.girdiler) {
    // Default restart clock; setClock swaps it, and BaglantiKontrolTimerTimer reads it on every
    // check.
    m_clock = [] { return QDateTime::currentDateTime(); };
    m_line.setPort(settings.comport);
    m_line.setSettings({9600, QSerialPort::Data8, QSerialPort::NoParity, QSerialPort::OneStop});
    // A lost port is reopened every PortRetryMs (5000 ms) by the line itself, while the label
    // below stays visible.
    m_line.setRetryInterval(PortRetryMs);
    connect(&m_line, &SerialLine::received, this, &Tegs_kapiayarform::ComPortRxChar);
    // Gives the steady millisecond stamps that FrameReader compares against QuietMs; it is never
    // restarted, so stamps only grow.
    m_since.start();
    m_quiet.setSingleShot(true);
    m_quiet.setTimerType(Qt::PreciseTimer);
    // Runs once the line has been quiet. settle closes the burst only when more than QuietMs has
    // passed, and the timer is armed again while undecided bytes remain.
    connect(&m_quiet, &QTimer::timeout, this, [this] {
        if (!dbOpen() || m_ended) return;
        guarded([this] { m_bus.settle(m_since.elapsed()); });
        // The +1 makes the gap strictly greater than QuietMs: with the last read at 100 ms, the
        // timer fires near 121 ms, and 121 - 100 = 21 > 20 closes the burst.
        if (m_bus.reader().pending() > 0) m_quiet.start(int(egs::FrameReader::QuietMs) + 1);
    });
    // Timer1 is set to 250 ms here but started only by addressing, startOperation, an accepted DSR
    // change or a daily restart; each timeout is one Bus step.
    m_timer1.setInterval(250);
    connect(&m_timer1, &QTimer::timeout, this, &Tegs_kapiayarform::Timer1Timer);
    m_kontrol.setInterval(1000);
    connect(&m_kontrol, &QTimer::timeout, this, &Tegs_kapiayarform::BaglantiKontrolTimerTimer);
    // The connection check runs from construction on, before driving begins; while m_bus.mode() is
    // 1 it can start a restart sequence.
    m_kontrol.start();
    m_hesap = new THesapForm(this);

    // cihazno cannot be edited; giris_cikis is shown through the direction texts, and kapi_grubu
    // is looked up by id in kapigruptable and shown as kapi_adi.
    DatasetModel* m = model();
    m->clearColumns();
    m->setColumnReadOnly(m->addColumn(QStringLiteral("cihazno"), QStringLiteral("Cihaz No")));
    m->addColumn(QStringLiteral("cihazadi"), QStringLiteral("Cihaz Adı"));
    m->addColumn(QStringLiteral("cihazadres"), QStringLiteral("Cihaz Adresi"));
    m->setValueMap(m->addColumn(QStringLiteral("giris_cikis"), QStringLiteral("Gir/Çık Dur.")),
                   Codes::directionTexts(true));
    m->setLookup(m->addColumn(QStringLiteral("kapi_grubu"), QStringLiteral("Kapı Grubu")),
                 &data.kapigruptable, QStringLiteral("id"), QStringLiteral("kapi_adi"));

    m_portStatus = new QLabel(QStringLiteral("Port açılamadı"), this);
    m_portStatus->setObjectName(QStringLiteral("PortDurum"));
    m_portStatus->setVisible(false);
    // The label follows the line: shown when SerialLine reports it lost, hidden when it is
    // restored.
    connect(&m_line, &SerialLine::lost, this, [this] { m_portStatus->setVisible(true); });
    connect(&m_line, &SerialLine::restored, this, [this] { m_portStatus->setVisible(false); });

    connect(addButton(QStringLiteral("baglanbuton"), QStringLiteral("Otomatik Adresle")),
            &QPushButton::clicked, this, &Tegs_kapiayarform::baglanbutonClick);
    connect(addButton(QStringLiteral("BitBtn2"), QStringLiteral("Kapı Grupları")), &QPushButton::clicked,
            this, &DeviceWindow::kapiGruplari);
    connect(addButton(QStringLiteral("KapatButon"), QStringLiteral("Kapat")), &QPushButton::clicked, this,
            &QDialog::accept);
    m_buttons->addWidget(m_portStatus);
    // The window starts idle: automatic addressing and the navigator stay disabled until
    // EgsFamily::startDriving.
    setDriving(false);
}

// Stops every timer first so that no timeout reaches members while the window is being destroyed.
Tegs_kapiayarform::~Tegs_kapiayarform() {
    m_timer1.stop();
    m_kontrol.stop();
    m_quiet.stop();
}

// Only the driving window may start addressing or move through the device rows.
void Tegs_kapiayarform::setDriving(bool on) {
    m_driving = on;
    button(QStringLiteral("baglanbuton"))->setEnabled(on);
    kapinav()->setEnabled(on);
}

// Re-applies the stored driving state each time the window is shown, before the base class handles
// the event.
void Tegs_kapiayarform::showEvent(QShowEvent* event) {
    setDriving(m_driving);
    DeviceWindow::showEvent(event);
}

// False when the data module has been destroyed (the QPointer is null) or its connection is
// closed; the timer and receive handlers then do nothing.
bool Tegs_kapiayarform::dbOpen() const {
    return m_dataGuard && m_dataGuard->baglanti.isOpen();
}

// Device pairs in cihazno order, as the Bus assign steps need them; a failed query throws DbError
// out of the hook.
QList<egs::BusHooks::Row> Tegs_kapiayarform::rows() {
    QList<egs::BusHooks::Row> out;
    const SqlResult r =
        m_data.baglanti.exec(QStringLiteral("select cihazno, cihazadres from cihazlar order by cihazno"));
    if (!r.ok) throw DbError::fromResult(r, QStringLiteral("select * from cihazlar order by cihazno"));
    for (int i = 0; i < r.rows.size(); ++i)
        out.append({r.value(i, QStringLiteral("cihazno")).toInt(),
                    r.value(i, QStringLiteral("cihazadres")).toInt()});
    return out;
}

egs::BusHooks Tegs_kapiayarform::hooks() {
    egs::BusHooks h;
    // reason is filled only on failure, and only when the caller passed a pointer.
    h.reopen = [this](QString* reason) {
        const bool ok = m_line.reopen();
        if (!ok && reason) *reason = m_line.errorString();
        return ok;
    };
    // A failed write is only logged; the Bus steps go on either way, and each frame is logged at
    // debug level.
    h.write = [this](const QByteArray& frame) {
        if (!m_line.write(frame)) qCWarning(lcEgsForm).noquote() << "frame not sent:" << m_line.errorString();
        qCDebug(lcEgsForm).noquote() << ">" << egs::spaced(frame);
    };
    h.rows = [this] { return rows(); };
    // cihazno is bound to both placeholders, so the row's bus address becomes its own number,
    // matching the assign frame the Bus has just sent.
    h.storeAddress = [this](int cihazno) {
        const SqlResult r = m_data.baglanti.exec(
            QStringLiteral("update cihazlar set cihazadres=? where cihazno=?"), {cihazno, cihazno});
        if (!r.ok) throw DbError::fromResult(r, QStringLiteral("update cihazlar"));
    };
    // Appends device n at the bus address the reader answered from; for example, the third reader
    // found becomes cihazno 3, named "Cihaz3".
    h.readerFound = [this](int n, int address) {
        Dataset& list = m_data.cihaztable;
        list.append();
        list.setValue(QStringLiteral("cihazno"), n);
        list.setValue(QStringLiteral("cihazadres"), address);
        list.setValue(QStringLiteral("cihazadi"), QStringLiteral("Cihaz%1").arg(n));
        list.post();
    };
    // Reports the count, reloads kapi_yetkitable and closes the progress dialog that
    // baglanbutonClick left open in its modal loop.
    h.scanEnded = [this](int n) {
        dialogs().message(QStringLiteral("UYARI"),
                          QStringLiteral("Otomatik Adresleme sonucunda %1 adet cihaz bulunmuştur. ").arg(n),
                          Dialogs::Icon::Warning, Dialogs::Ok, Dialogs::Ok, this);
        m_data.kapi_yetkitable.refresh();
        m_hesap->ProgressBar1->setVisible(true);
        m_hesap->accept();
    };
    // Returns 0 when no row has the address; Bus::take drops any frame whose device number is 0 or
    // less.
    h.cihaznoOf = [this](int address) {
        const SqlResult r = m_data.baglanti.exec(
            QStringLiteral("select cihazno from cihazlar where cihazadres=?"), {address});
        if (!r.ok) throw DbError::fromResult(r, QStringLiteral("select cihazno from cihazlar"));
        return r.isEmpty() ? 0 : r.value(0, QStringLiteral("cihazno")).toInt();
    };
    // Each card frame from a known address goes to the engine's gecis_kontrol with its decimal
    // text and device number.
    h.card = [this](const QString& text, int cihazno) {
        qCDebug(lcEgsForm).noquote() << "card" << text << "at device" << cihazno;
        m_data.gecis().gecis_kontrol(text, cihazno, 1, -1);
    };
    // A port failure at steps 1, 3 or 1487 ends the console. The timers stop and the line closes,
    // the warning is shown, and m_ended makes later ticks and receives return at once. m_end is
    // used if it was set, otherwise the application exits with 1.
    h.portError = [this](const QString& reason) {
        qCCritical(lcEgsForm).noquote() << "serial port failed, the console ends:" << reason;
        m_timer1.stop();
        m_kontrol.stop();
        m_line.close();
        dialogs().message(PortErrorCaption, PortErrorText, Dialogs::Icon::Warning, Dialogs::Ok, Dialogs::Ok,
                          this);
        m_ended = true;
        if (m_end)
            m_end(1);
        else
            QCoreApplication::exit(1);
    };
    // Timer1 pauses while the modal error is shown, so no step runs under it. It restarts only if
    // it was running before and the console has not ended.
    h.stepError = [this](const QString& reason) {
        const bool running = m_timer1.isActive();
        m_timer1.stop();
        dialogs().error(reason, this);
        if (running && !m_ended) m_timer1.start();
    };
    // Called by the Bus right after the start frame, which ends the step sequence.
    h.stopTimer = [this] { m_timer1.stop(); };
    return h;
}

// The step is set before the timer starts, so the first tick already runs step 1486.
void Tegs_kapiayarform::startOperation() {
    m_bus.startOperation();
    m_timer1.start();
}

// Does nothing without a database or unless the user answers Yes.
void Tegs_kapiayarform::baglanbutonClick() {
    if (!dbOpen()) return;
    if (dialogs().message(QStringLiteral("UYARI"),
                          QStringLiteral("Cihazları otomatik olarak adreslemek istediğinizden eminmisiniz?"),
                          Dialogs::Icon::Warning, Dialogs::Buttons(Dialogs::Yes) | Dialogs::No, Dialogs::No,
                          this) != Dialogs::Yes)
        return;
    // Resets the Bus to step 0, so the first tick reopens the port (step 1); Timer1 keeps ticking
    // inside the modal loop below.
    m_bus.beginAddressing();
    m_timer1.start();
    // Empties the device table so that readerFound can number the found readers from 1.
    guarded([this] {
        const SqlResult r = m_data.baglanti.exec(QStringLiteral("truncate cihazlar"));
        if (!r.ok) throw DbError::fromResult(r, QStringLiteral("truncate cihazlar"));
        m_data.cihaztable.refresh();
    });
    // The bar stays hidden during the scan; scanEnded shows it again as it accepts the dialog.
    m_hesap->ProgressBar1->setVisible(false);
    m_hesap->setWindowTitle(QStringLiteral("Cihazlar adresleniyor"));
    // Blocks until scanEnded accepts the dialog; the scan itself runs from timer ticks and
    // received bytes inside this loop.
    dialogs().exec(m_hesap);
}

// Looks up the bus address of the device the engine decided for; a failed query throws DbError.
void Tegs_kapiayarform::cihazagonder(int cihazno, int izin, const QString&, const QString&) {
    const SqlResult r =
        m_data.baglanti.exec(QStringLiteral("select cihazadres from cihazlar where cihazno=?"), {cihazno});
    if (!r.ok) throw DbError::fromResult(r, QStringLiteral("select cihazadres from cihazlar"));
    if (r.isEmpty()) {
        // Never guess a reader: without the row there is no address to answer.
        qCWarning(lcEgsForm) << "no answer for device" << cihazno << ": no such device row";
        return;
    }
    // answerFrame turns izin 1 into the allowing frame and any other value into the denying one.
    const QByteArray frame = egs::answerFrame(r.value(0, QStringLiteral("cihazadres")).toInt(), izin);
    if (!m_line.write(frame)) qCWarning(lcEgsForm).noquote() << "answer not sent:" << m_line.errorString();
}

// Stops every timer before closing, so no step or settle touches the closed line.
void Tegs_kapiayarform::closePort() {
    m_timer1.stop();
    m_kontrol.stop();
    m_quiet.stop();
    m_line.close();
}

void Tegs_kapiayarform::Timer1Timer() {
    if (!dbOpen() || m_ended) return;
    guarded([this] { m_bus.tick(); });
}

// Frames are decided as bytes arrive. While undecided bytes remain, the quiet timer is restarted,
// which pushes it past the latest read.
void Tegs_kapiayarform::ComPortRxChar(const QByteArray& bytes) {
    if (!dbOpen() || m_ended) return;
    guarded([&] { m_bus.receive(bytes, m_since.elapsed()); });
    if (m_bus.reader().pending() > 0) m_quiet.start(int(egs::FrameReader::QuietMs) + 1);
}

// Skipped once the console has ended.
void Tegs_kapiayarform::BaglantiKontrolTimerTimer() {
    if (m_ended) return;
    // DSR is read each second: the port reports no change of its own.
    const std::optional<bool> dsr = m_line.dsr();
    // The first reading is only recorded. A later change counts only when dsrChanged accepts it
    // (DSR turned on and no start pending), and only then does Timer1 start the sequence.
    if (dsr && m_lastDsr && *dsr != *m_lastDsr && m_bus.dsrChanged(*dsr)) m_timer1.start();
    // An unreadable DSR keeps the last known value, so a read failure is not taken as a change.
    if (dsr) m_lastDsr = dsr;
    // Daily restarts apply only in operation mode; during a scan (mode 0) they are skipped.
    if (m_bus.mode() == 1 && m_restart.tick(m_clock())) {
        m_bus.startOperation();
        m_timer1.start();
    }
}

// Without a data module no window exists, and every method below does nothing.
EgsFamily::EgsFamily(const DeviceFamilyContext& context) : m_data(context.dataModule) {
    if (!m_data) return;
    m_form = new Tegs_kapiayarform(*m_data, *context.settings, context.mainWindow);
    m_form->setWindowFlag(Qt::Window);
    // When endProgram is given, portError calls it instead of QCoreApplication::exit.
    if (context.endProgram) m_form->setEndProgram(context.endProgram);
    m_data->gecis().setAnswer(m_form.data());
}

// The engine drops its answer target before the window is deleted, so no answer reaches a freed
// window.
EgsFamily::~EgsFamily() {
    if (m_data) m_data->gecis().setAnswer(nullptr);
    delete m_form.data();
}

void EgsFamily::showSettingsWindow() {
    if (m_form) dialogs().exec(m_form);
}

// The window becomes driving, and the Bus begins the start sequence at once.
void EgsFamily::startDriving() {
    if (!m_form) return;
    m_form->setDriving(true);
    m_form->startOperation();
}

void EgsFamily::closeLinks() {
    if (m_form) m_form->closePort();
}
