/*
 * Builds the MW bus window and its family object. The window owns a 38400 8O1 serial line, an mw
 * poller that starts and stops two single-shot timers through its hooks, and a one-second check
 * for daily restarts. guncelbutonClick rebuilds the poller's list of active device numbers when
 * driving starts, after edits, new devices and restarts, and through callbacks it sets on the data
 * module. Engine answers go back to the poller through cihazagonder. MwFamily creates the window
 * only when a data module exists, and registers it as the engine's answer target for the window's
 * lifetime.
 */
#include "console/devices/MwFamily.h"

#include "console/data/Datalar.h"
#include "core/Codes.h"
#include "core/decision/GecisKontrol.h"
#include "platform/db/DbError.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Dialogs.h"

#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTableView>

Q_LOGGING_CATEGORY(lcMwForm, "veltrana.devices.mw.form")

namespace {
// wait1 and wait2 come from the settings. answerWait reads mwbekle2 from the ayarlar section
// again, with 20 as the fallback given to toInt, and is 20 when there is no ini.
mw::Settings readWaits(const AccessSettings& settings, const IniFile* ini) {
    mw::Settings s;
    s.wait1 = settings.mwbekle1;
    s.wait2 = settings.mwbekle2;
    // The answer wait is mwbekle2 read once more, with its own default.
    s.answerWait =
        ini ? AccessSettings::toInt(ini->readString(QStringLiteral("ayarlar"), QStringLiteral("mwbekle2"),
                                                    QStringLiteral("20")),
                                    20)
            : 20;
    return s;
}
} // namespace

Tmw_kapiayarform::Tmw_kapiayarform(TDatalar& data, const AccessSettings& settings, const IniFile* accessIni,
                                   QWidget* parent)
    : DeviceWindow(data, QStringLiteral("Tmw_kapiayarform"), parent), m_dataGuard(&data),
      m_waits(readWaits(settings, accessIni)), m_poller(m_waits, hooks()),
      m_restart(Saatler::path(), data.saatler.girdiler) {
    m_clock = [] { return QDateTime::currentDateTime(); };
    m_line.setPort(settings.comport);
    m_line.setSettings({38400, QSerialPort::Data8, QSerialPort::OddParity, QSerialPort::OneStop});
    connect(&m_line, &SerialLine::received, this, &Tmw_kapiayarform::ComPortRxChar);
    // Both timers are one-shot and precise; the poller arms them again through its hooks for each
    // wait.
    m_timer1.setSingleShot(true);
    m_timer2.setSingleShot(true);
    m_timer1.setTimerType(Qt::PreciseTimer);
    m_timer2.setTimerType(Qt::PreciseTimer);
    connect(&m_timer1, &QTimer::timeout, this, [this] { m_poller.pollTimeout(); });
    connect(&m_timer2, &QTimer::timeout, this, [this] { m_poller.answerTimeout(); });
    m_kontrol.setInterval(1000);
    connect(&m_kontrol, &QTimer::timeout, this, &Tmw_kapiayarform::BaglantiKontrolTimerTimer);
    m_kontrol.start();

    DatasetModel* m = model();
    m->clearColumns();
    m->setCheckColumn(m->addColumn(QStringLiteral("aktif"), QStringLiteral("Aktif")));
    m->addColumn(QStringLiteral("cihazno"), QStringLiteral("Cihaz No"));
    m->addColumn(QStringLiteral("cihazadi"), QStringLiteral("Cihaz Adı"));
    m->setValueMap(m->addColumn(QStringLiteral("giris_cikis"), QStringLiteral("Gir/Çık Dur.")),
                   Codes::directionTexts(true));
    m->setLookup(m->addColumn(QStringLiteral("kapi_grubu"), QStringLiteral("Kapı Grubu")),
                 &data.kapigruptable, QStringLiteral("id"), QStringLiteral("kapi_adi"));
    // The grid cannot be edited in place; changes go through the navigator actions and dialogs set
    // below.
    m->setReadOnly(true);

    takeOver(DbNavigator::Insert, [this] { yeniCihaz(); });
    // Editing a device also rebuilds the poller table, so a changed aktif flag takes effect.
    takeOver(DbNavigator::Edit, [this] {
        cihazduzenle();
        guncelbutonClick();
    });
    connect(grid(), &QTableView::doubleClicked, this, [this] {
        cihazduzenle();
        guncelbutonClick();
    });
    auto* duzenle = new QAction(QStringLiteral("Düzenle"), grid());
    duzenle->setObjectName(QStringLiteral("DuzenleItem"));
    connect(duzenle, &QAction::triggered, this, [this] { cihazduzenle(); });
    grid()->setContextMenuPolicy(Qt::ActionsContextMenu);
    grid()->addAction(duzenle);

    connect(addButton(QStringLiteral("guncelbuton"), QStringLiteral("Güncelle")), &QPushButton::clicked, this,
            &Tmw_kapiayarform::guncelbutonClick);
    connect(addButton(QStringLiteral("BitBtn2"), QStringLiteral("Kapı Grupları")), &QPushButton::clicked,
            this, &DeviceWindow::kapiGruplari);
    connect(addButton(QStringLiteral("KapatButon"), QStringLiteral("Kapat")), &QPushButton::clicked, this,
            &QDialog::accept);

    // These callbacks let other code on the data module refresh or stop the polling; the
    // destructor removes them.
    data.mwGuncelle = [this] { guncelbutonClick(); };
    data.mwPollingDurdur = [this] { m_timer1.stop(); };
    setDriving(false);
}

// The callbacks are cleared only if the data module still exists; the port is then closed.
Tmw_kapiayarform::~Tmw_kapiayarform() {
    if (m_dataGuard) {
        m_dataGuard->mwGuncelle = nullptr;
        m_dataGuard->mwPollingDurdur = nullptr;
    }
    closePort();
}

// The driving flag also gates guncelbutonClick, which hands the poller an empty table while it is
// false.
void Tmw_kapiayarform::setDriving(bool on) {
    m_driving = on;
    button(QStringLiteral("guncelbuton"))->setEnabled(on);
}

void Tmw_kapiayarform::showEvent(QShowEvent* event) {
    setDriving(m_driving);
    DeviceWindow::showEvent(event);
}

mw::PollerHooks Tmw_kapiayarform::hooks() {
    mw::PollerHooks h;
    // The poller gets the write result; a failure is logged only at debug level.
    h.write = [this](const QByteArray& bytes) {
        const bool ok = m_line.write(bytes);
        if (!ok) qCDebug(lcMwForm).noquote() << "not sent:" << m_line.errorString();
        return ok;
    };
    h.startPollTimer = [this](int ms) { m_timer1.start(ms); };
    h.stopPollTimer = [this] { m_timer1.stop(); };
    h.startAnswerTimer = [this](int ms) { m_timer2.start(ms); };
    h.stopAnswerTimer = [this] { m_timer2.stop(); };
    // A failed reopen is only logged; the poller's timers decide what happens next.
    h.reopen = [this] {
        m_line.close();
        if (!m_line.open()) qCWarning(lcMwForm).noquote() << "port not reopened:" << m_line.errorString();
    };
    // Cards are dropped when the data module is gone or its connection is closed.
    h.card = [this](const QString& text, int cihazno) {
        if (!m_dataGuard || !m_dataGuard->baglanti.isOpen()) return;
        guarded([&] { m_data.gecis().gecis_kontrol(text, cihazno, 2, -1); });
    };
    return h;
}

// Driving is set first, so the table is filled at the end even when the port did not open. An
// exception from open counts as not open, and the dialog's answer is not used.
void Tmw_kapiayarform::startDriving() {
    setDriving(true);
    bool open = false;
    try {
        open = m_line.open();
    } catch (const std::exception& e) {
        qCWarning(lcMwForm) << "opening the port raised:" << e.what();
    }
    if (!open) {
        qCWarning(lcMwForm).noquote() << "Comm Port açılamadı:" << m_line.errorString();
        dialogs().message(QStringLiteral("Uyarı"), QStringLiteral("Comm Port açılamadı"),
                          Dialogs::Icon::Warning, Dialogs::Buttons(Dialogs::Ok) | Dialogs::Cancel,
                          Dialogs::Ok, this);
    }
    guncelbutonClick();
}

// Collects cihazno for each row with aktif 1: rows (1, aktif 1), (2, 0) and (5, 1) give [1, 5].
// The poller is stopped before it gets the new table.
void Tmw_kapiayarform::guncelbutonClick() {
    if (!m_driving || !m_dataGuard) {
        m_poller.setTable({});
        return;
    }
    Dataset& list = m_data.cihaztable;
    QList<int> active;
    if (list.isActive()) {
        for (int r = 0; r < list.rowCount(); ++r)
            if (list.value(r, QStringLiteral("aktif")).toInt() == 1)
                active << list.value(r, QStringLiteral("cihazno")).toInt();
        // The cursor moves to the first row unless a row is being edited or the table is empty.
        if (!list.isEditing() && !list.isEmpty()) list.first();
    }
    m_poller.stop();
    m_poller.setTable(active);
}

// Proposes the highest cihazno plus one, for example 8 after 7, and 1 on an empty table. The
// appended row is cancelled on a dialog cancel, an empty or negative number, or a number already
// taken.
void Tmw_kapiayarform::yeniCihaz() {
    Dataset& list = m_data.cihaztable;
    guarded([&] {
        const SqlResult r = m_data.baglanti.exec(
            QStringLiteral("select cihazno from cihazlar order by cihazno desc limit 1"));
        if (!r.ok) throw DbError::fromResult(r, QStringLiteral("select cihazno from cihazlar"));
        const int next = (r.isEmpty() ? 0 : r.value(0, QStringLiteral("cihazno")).toInt()) + 1;
        list.append();
        Tyenicihazform dialog(m_data, QStringLiteral("Yeni Cihaz"), this);
        dialog.cihaznoedit()->setText(QString::number(next));
        const bool ok = dialogs().exec(&dialog) == QDialog::Accepted;
        const QString typed = dialog.cihaznoedit()->text().trimmed();
        if (!ok || typed.isEmpty() || dialog.number() < 0) {
            list.cancel();
            return;
        }
        if (numberTaken(dialog.number(), QVariant())) {
            list.cancel();
            dialogs().warning(QStringLiteral("UYARI"),
                              QStringLiteral("%1 numaralı bir cihaz zaten var.").arg(dialog.number()), this);
            return;
        }
        list.setValue(QStringLiteral("cihazno"), dialog.number());
        list.setValue(QStringLiteral("aktif"), 1);
        list.post();
    });
    // A row still in edit after the guarded block, for example after a thrown error, is cancelled
    // before the table is rebuilt.
    if (list.isEditing()) list.cancel();
    guncelbutonClick();
}

void Tmw_kapiayarform::cihazagonder(int cihazno, int izin, const QString&, const QString&) {
    m_poller.answer(cihazno, izin);
}

void Tmw_kapiayarform::closePort() {
    m_timer1.stop();
    m_timer2.stop();
    m_kontrol.stop();
    m_line.close();
}

// Bytes are ignored while the data module is gone or the device table is closed or empty.
void Tmw_kapiayarform::ComPortRxChar(const QByteArray& bytes) {
    if (!m_dataGuard || !m_data.cihaztable.isActive() || m_data.cihaztable.isEmpty()) return;
    m_poller.receive(bytes);
}

// Restarts apply only while the window is driving.
void Tmw_kapiayarform::BaglantiKontrolTimerTimer() {
    if (!m_driving) return;
    if (m_restart.tick(m_clock())) guncelbutonClick();
}

// Without a data module no window exists, and the methods below do nothing.
MwFamily::MwFamily(const DeviceFamilyContext& context) : m_data(context.dataModule) {
    if (!m_data) return;
    m_form = new Tmw_kapiayarform(*m_data, *context.settings, context.accessIni, context.mainWindow);
    m_form->setWindowFlag(Qt::Window);
    m_data->gecis().setAnswer(m_form.data());
}

// The answer target is cleared before the window is deleted.
MwFamily::~MwFamily() {
    if (m_data) m_data->gecis().setAnswer(nullptr);
    delete m_form.data();
}

void MwFamily::showSettingsWindow() {
    if (m_form) dialogs().exec(m_form);
}

void MwFamily::startDriving() {
    if (m_form) m_form->startDriving();
}

void MwFamily::closeLinks() {
    if (m_form) m_form->closePort();
}
