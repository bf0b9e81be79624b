#include "panel/PanelForm.h"

#include "core/recording/EngineSql.h"
#include "core/recording/TextFunctions.h"
#include "panel/Datalar.h"
#include "panel/DeviceTable.h"
#include "platform/db/DeviceLocks.h"
#include "platform/ui/CellEditors.h"
#include "platform/ui/DbNavigator.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SingleInstance.h"
#include "platform/zk/ZkAnswer.h"
#include "platform/zk/ZkDevice.h"
#include "platform/zk/ZkVersion.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcPanel, "veltrana.panel")

bool DeviceEntry::hasStopped() const {
    return finished || !channel || channel->isDone() || channel->isFinished();
}

Tpanelform::Tpanelform(Tdatalar& datalar, const Options& options, QWidget* parent)
    : QWidget(parent), m_datalar(datalar), m_options(options) {
    setObjectName(QStringLiteral("panelform"));
    setMinimumSize(450, 200);
    resize(900, 400);
    buildWindow();

    // Settings were read from access.ini when the data module was made.
    const AccessSettings& s = m_datalar.settings();
    m_answerSettings.tetiksuresi = s.tetiksuresi;
    m_answerSettings.izinlisesi = s.izinlisesi;
    m_answerSettings.izinsizsesi = s.izinsizsesi;
    m_kapiAcButon->setVisible(s.ElleKapiAc);
    m_datalar.engine().setAnswer(this);

    // Library check with a short-lived control that only reads the version.
    {
        ZkDeviceOptions o;
        o.commKey = s.ZKCommKey;
        std::unique_ptr<ZkDevice> probe(createZkDevice(o));
        probe->ReadLibraryVersion(m_libraryVersion);
    }
    m_extendedEvents = zk::usesExtendedEvents(zk::versionNumber(m_libraryVersion));
    if (!zk::meetsPanelMinimum(m_libraryVersion)) {
        m_libraryTooOld = true;
        tell(QStringLiteral(
            "Zkemkeeper.dll dosyasının versiyonu gerekenden daha düşük. Lütfen 6.0.3.3 veya daha "
            "yeni bir versiyonu yükleyin."));
        return;
    }

    AnswerQueue::Limits limits;
    limits.workers = m_options.answerWorkers;
    limits.maxWorkers = m_options.answerWorkersMax;
    limits.perDevice = m_options.answerQueuePerDevice;
    m_answers = std::make_unique<AnswerQueue>(
        m_answerSettings, limits, m_options.startThread,
        [this](int cihazno, const QString& kartno, const QList<GrantedRow>& rows, AnswerQueue::Unsent why) {
            doorNotOpened(cihazno, kartno, rows, why);
        });

    if (!connectDatabase()) {
        // No caption and no device list yet; unattended, the panel keeps trying and serves once the
        // database is there.
        m_databaseLabel->show();
        m_databaseRetry->start(qMax(100, m_options.databaseRetryMs));
    }
}

bool Tpanelform::connectDatabase() {
    if (!m_datalar.baglantikur()) {
        qCWarning(lcPanel).noquote() << "no database connection, no device is served yet:"
                                     << m_datalar.lastError();
        return false;
    }
    m_databaseRetry->stop();
    m_databaseLabel->hide();
    m_connected = true;
    setWindowTitle(m_options.args.caption(QStringLiteral(VELTRANA_FILE_VERSION)));

    m_filter = m_options.args.filterText();
    m_datalar.cihaztable()->setSelect(
        QStringLiteral("select * from cihazlar %1 order by cihazno").arg(m_filter));
    m_datalar.cihaztable()->open();
    lockDevices();
    syncGridToTable();
    // Reached only after a retry: the window was shown meanwhile.
    if (m_shownOnce) QTimer::singleShot(0, this, &Tpanelform::CihazlaraBaglan);
    return true;
}

Tpanelform::~Tpanelform() {
    m_datalar.engine().setAnswer(nullptr);
    discardEverything();
    m_answers.reset();
    // What the last workers reported while they stopped.
    recordUnopened();
}

void Tpanelform::buildWindow() {
    auto* layout = new QVBoxLayout(this);

    // The device list is a model of its own (DeviceTable, see docs/architecture.md): the navigator has no
    // dataset, the window does its three actions and enables its buttons.
    m_navigator =
        new DbNavigator(nullptr, {DbNavigator::Post, DbNavigator::Cancel, DbNavigator::Refresh}, this);
    m_navigator->setObjectName(QStringLiteral("navigator"));
    m_navigator->setFollowsState(false);
    m_navigator->button(DbNavigator::Post)->setObjectName(QStringLiteral("PostButton"));
    m_navigator->button(DbNavigator::Cancel)->setObjectName(QStringLiteral("CancelButton"));
    m_navigator->button(DbNavigator::Refresh)->setObjectName(QStringLiteral("RefreshButton"));
    layout->addWidget(m_navigator);

    DeviceTable* table = m_datalar.cihaztable();
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("CihazGrid"));
    m_grid->setModel(table);
    // The coded columns (connection kind, port, baud rate) are edited by choosing one of their texts.
    for (int column = 0; column < DeviceTable::ColumnCount; ++column) {
        const QMap<int, QString>& codes = DeviceTable::codes(column);
        if (codes.isEmpty()) continue;
        ChoiceDelegate::Items items;
        for (auto it = codes.cbegin(); it != codes.cend(); ++it)
            items.append({it.key(), it.value()});
        m_grid->setItemDelegateForColumn(column, new ChoiceDelegate([items] { return items; }, m_grid));
    }
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_grid, 1);

    m_databaseLabel = new QLabel(QStringLiteral("Veritabanına bağlanılamadı, yeniden deneniyor..."), this);
    m_databaseLabel->setObjectName(QStringLiteral("VeritabaniLabel"));
    m_databaseLabel->hide();
    layout->addWidget(m_databaseLabel);
    m_databaseRetry = new QTimer(this);
    m_databaseRetry->setObjectName(QStringLiteral("VeritabaniTimer"));
    connect(m_databaseRetry, &QTimer::timeout, this, [this] {
        if (!m_stopping) connectDatabase();
    });

    auto* bottom = new QHBoxLayout;
    m_closingLabel = new QLabel(QStringLiteral("Program kapatılıyor"), this);
    m_closingLabel->setObjectName(QStringLiteral("KapanisLabel"));
    m_closingLabel->hide();
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->hide();
    m_guncelButon = new QPushButton(QStringLiteral("Bağlantıları Güncelle"), this);
    m_guncelButon->setObjectName(QStringLiteral("GuncelButon"));
    m_kapiAcButon = new QPushButton(QStringLiteral("Kapıyı Aç"), this);
    m_kapiAcButon->setObjectName(QStringLiteral("KapiAcButon"));
    m_cikisButon = new QPushButton(QStringLiteral("Çıkış"), this);
    m_cikisButon->setObjectName(QStringLiteral("CikisButon"));
    bottom->addWidget(m_closingLabel);
    bottom->addWidget(m_progress, 1);
    bottom->addStretch();
    bottom->addWidget(m_guncelButon);
    bottom->addWidget(m_kapiAcButon);
    bottom->addWidget(m_cikisButon);
    layout->addLayout(bottom);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(500);

    m_trayMenu = new QMenu(this);
    QAction* goster = m_trayMenu->addAction(QStringLiteral("Göster"));
    goster->setObjectName(QStringLiteral("GosterItem"));
    QAction* kapat = m_trayMenu->addAction(QStringLiteral("Kapat"));
    kapat->setObjectName(QStringLiteral("KapatItem"));
    m_tray = new QSystemTrayIcon(style()->standardIcon(QStyle::SP_ComputerIcon), this);
    m_tray->setObjectName(QStringLiteral("trayikon"));
    m_tray->setToolTip(QStringLiteral("Veltrana Vodira Derezud Sistemi"));
    m_tray->setContextMenu(m_trayMenu);
    // Without a system tray (a panel started at login before the desktop's tray, a service without a
    // display) the window works on its own, and the icon comes as soon as a tray does.
    m_trayWait = new QTimer(this);
    m_trayWait->setObjectName(QStringLiteral("TrayTimer"));
    m_trayWait->setInterval(qMax(100, m_options.trayPollMs));
    connect(m_trayWait, &QTimer::timeout, this, &Tpanelform::showTrayWhenAvailable);
    showTrayWhenAvailable();

    m_navigator->setBeforeAction([this, table](DbNavigator::Button b) {
        switch (b) {
        case DbNavigator::Post:
            if (!table->post()) tell(table->lastError());
            break;
        case DbNavigator::Cancel:
            table->cancel();
            break;
        case DbNavigator::Refresh:
            table->refresh();
            break;
        default:
            break;
        }
        return false;
    });
    connect(table, &DeviceTable::editingChanged, this, &Tpanelform::updateNavigator);
    // The grid's highlighted row and the table's current row are one, in both directions: a click moves the
    // table, an edit or a refresh that moves the table moves the highlight.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, table,
            [this, table](const QModelIndex& current) {
                if (!current.isValid()) return;
                table->setCurrentRow(current.row());
                // Leaving an edited row that could not be saved keeps the table there.
                if (table->currentRow() != current.row()) syncGridToTable();
            });
    connect(table, &DeviceTable::currentRowChanged, this, &Tpanelform::syncGridToTable);
    connect(table, &QAbstractItemModel::modelReset, this, &Tpanelform::syncGridToTable);
    connect(m_guncelButon, &QPushButton::clicked, this, &Tpanelform::GuncelButonClick);
    connect(m_kapiAcButon, &QPushButton::clicked, this, &Tpanelform::KapiAcButonClick);
    connect(m_cikisButon, &QPushButton::clicked, this, [this] { programkapa(true); });
    connect(goster, &QAction::triggered, this, &Tpanelform::Goster);
    connect(kapat, &QAction::triggered, this, [this] { programkapa(true); });
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) Goster();
    });
    connect(m_timer1, &QTimer::timeout, this, &Tpanelform::Timer1Timer);
    updateNavigator();
}

void Tpanelform::syncGridToTable() {
    QItemSelectionModel* selection = m_grid->selectionModel();
    const int row = m_datalar.cihaztable()->currentRow();
    if (row < 0) {
        selection->clearCurrentIndex();
        return;
    }
    if (selection->currentIndex().row() == row) return;
    const int column = qMax(0, selection->currentIndex().column());
    selection->setCurrentIndex(m_datalar.cihaztable()->index(row, column),
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void Tpanelform::updateNavigator() {
    const bool editing = m_datalar.cihaztable()->isEditing();
    m_navigator->button(DbNavigator::Post)->setEnabled(editing);
    m_navigator->button(DbNavigator::Cancel)->setEnabled(editing);
    m_navigator->button(DbNavigator::Refresh)->setEnabled(!editing);
}

bool Tpanelform::ask(const QString& text) {
    return dialogs().message(QString(), text, Dialogs::Icon::Warning, Dialogs::Yes | Dialogs::No,
                             Dialogs::NoButton, this) == Dialogs::Yes;
}

void Tpanelform::tell(const QString& text) {
    qCWarning(lcPanel).noquote() << text;
    // Without a display nobody could close the box: the log line above is the message.
    const QString platform = QGuiApplication::platformName();
    if (!Dialogs::installed() &&
        (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")))
        return;
    dialogs().message(QString(), text, Dialogs::Icon::Warning, Dialogs::Ok, Dialogs::Ok, this);
}

void Tpanelform::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_shownOnce) return;
    m_shownOnce = true;
    QTimer::singleShot(0, this, &Tpanelform::CihazlaraBaglan);
}

void Tpanelform::closeEvent(QCloseEvent* event) {
    if (m_ended) {
        event->accept();
        return;
    }
    // Closing is the same as "Çıkış": the window stays until the channels have stopped.
    event->ignore();
    programkapa(true);
}

void Tpanelform::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) && m_tray &&
        m_tray->isVisible() && trayAvailable())
        QTimer::singleShot(0, this, &QWidget::hide);
}

bool Tpanelform::trayAvailable() const {
    return m_options.trayAvailable ? m_options.trayAvailable() : QSystemTrayIcon::isSystemTrayAvailable();
}

void Tpanelform::showTrayWhenAvailable() {
    if (!trayAvailable()) {
        if (!m_trayWait->isActive()) m_trayWait->start();
        return;
    }
    m_trayWait->stop();
    if (!m_tray->isVisible()) {
        m_tray->show();
        qCInfo(lcPanel) << "tray icon shown";
    }
}

void Tpanelform::Goster() {
    qCInfo(lcPanel) << "window brought to the front";
    SingleInstance::bringToFront(this);
}

int Tpanelform::deviceNumberFromName(const QString& name) {
    if (!name.startsWith(QLatin1String("Cihaz"))) return -1;
    bool ok = false;
    const int n = name.mid(5).toInt(&ok);
    return ok ? n : -1;
}

std::shared_ptr<ZkDevice> Tpanelform::control(int cihazno) const {
    const auto it = m_controls.find(cihazno);
    return it == m_controls.end() ? nullptr : it->second;
}

int Tpanelform::runningAnswers() const {
    return m_answers ? m_answers->pending() : 0;
}

void Tpanelform::CihazlaraBaglan() {
    if (m_stopping || !m_connected) return;
    DeviceTable* table = m_datalar.cihaztable();
    for (int row = 0; row < table->rowCount(); ++row)
        startChannel(row);
    qCInfo(lcPanel) << "started" << m_entries.size() << "channels";
}

void Tpanelform::startChannel(int row) {
    DeviceTable* table = m_datalar.cihaztable();
    const AccessSettings& s = m_datalar.settings();
    const auto field = [table, row](const char* name) {
        return table->field(row, QString::fromLatin1(name));
    };

    auto entry = std::make_unique<DeviceEntry>();
    entry->cihazno = field("cihazno").toInt();
    entry->controlName = QStringLiteral("Cihaz%1").arg(entry->cihazno).left(10);
    entry->connectedAtCreation = field("aktif").toInt() == 1;
    entry->baglantitipi = field("baglantitipi").toInt();
    entry->ipAddress = field("ipadres").toString().left(20);
    entry->tcpPort = field("ipport").toInt();
    entry->machineNo = field("makineno").toInt();
    entry->baudCode = field("baudrate").toInt();
    entry->portNo = field("portno").toInt();
    if (m_controls.count(entry->cihazno)) {
        // One control per device number: a second row with the same number is not served twice.
        qCWarning(lcPanel) << "device" << entry->cihazno << "is listed twice; only its first row is served";
        return;
    }

    ZkDeviceOptions o;
    o.commKey = s.ZKCommKey;
    std::shared_ptr<ZkDevice> ctl(createZkDevice(o), &zk::releaseControl);
    ctl->setObjectName(entry->controlName);
    ZkDevice* raw = ctl.get();
    const int cihazno = entry->cihazno;
    if (m_extendedEvents)
        connect(raw, &ZkDevice::OnAttTransactionEx, this,
                [this, raw, cihazno](const QString& enroll, int invalid, int state, int verify, int y, int mo,
                                     int d, int h, int mi, int sec, int workCode) {
                    AttTransactionEx(cihazno, raw, enroll, invalid, state, verify, y, mo, d, h, mi, sec,
                                     workCode);
                });
    else
        connect(raw, &ZkDevice::OnAttTransaction, this,
                [this, raw, cihazno](int enroll, int invalid, int state, int verify, int y, int mo, int d,
                                     int h, int mi, int sec) {
                    AttTransaction(cihazno, raw, enroll, invalid, state, verify, y, mo, d, h, mi, sec);
                });
    m_controls[entry->cihazno] = ctl;
    // The device's own query object and statement runner.
    m_datalar.engine().panelSql(entry->cihazno);

    const int index = int(m_entries.size());
    ChannelConfig cfg = entry->baglantitipi == 1
                            ? ChannelConfig::network(entry->cihazno, index, entry->tcpPort, entry->ipAddress,
                                                     entry->connectedAtCreation)
                            : ChannelConfig::serial(entry->cihazno, index, entry->baudCode, entry->portNo,
                                                    entry->machineNo, entry->connectedAtCreation);
    cfg.waitFactor = m_options.waitFactor;
    cfg.extendedEvents = m_extendedEvents;
    cfg.shutDownAtStop = s.CihazlariKapat;
    if (m_locks) cfg.mayLink = [locks = m_locks, cihazno] { return locks->holds(cihazno); };
    entry->control = ctl;
    entry->channel =
        std::make_unique<TBaglantiKanal>(cfg, ctl, this, [this](int n, bool c) { return UpdateState(n, c); });
    TBaglantiKanal* channel = entry->channel.get();
    connect(channel, &TBaglantiKanal::stopped, this, [this, channel] {
        for (auto& e : m_entries)
            if (e->channel.get() == channel) channelStopped(e->channel->config().listIndex);
    });
    m_entries.push_back(std::move(entry));
    if (!channel->begin(m_options.startThread)) {
        // An error of this device only: shown as not connected, and the shutdown does not wait for it.
        UpdateState(cihazno, false);
    }
}

bool Tpanelform::UpdateState(int cihazno, bool connected) {
    const SqlResult r = m_datalar.Panelislem(QStringLiteral("update cihazlar set durum=? where cihazno=? "),
                                             {connected ? 1 : 2, cihazno});
    if (r.ok && !m_datalar.cihaztable()->isEditing()) m_datalar.cihaztable()->refresh();
    return r.ok;
}

void Tpanelform::AttTransactionEx(int cihazno, ZkDevice* sender, const QString& EnrollNumber, int,
                                  int AttState, int VerifyMethod, int Year, int Month, int Day, int Hour,
                                  int Minute, int Second, int) {
    const AccessSettings& s = m_datalar.settings();
    if (s.LogYaz) {
        // The raw number as a number: a text that is not one is stored as 0 (the event is still decided).
        bool numeric = false;
        qint64 number = EnrollNumber.trimmed().toLongLong(&numeric);
        if (!numeric) number = 0;
        m_datalar.engine().panelSql(cihazno).komut_calistir(
            QStringLiteral(
                "insert into `%1` (id, CihazNo, KartNo, Gecis_Tip, Yil, Ay, Gun, Saat, Dakika, Saniye) "
                "values (NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                .arg(m_datalar.hareketLogsTable()),
            {cihazno, number, VerifyMethod, Year, Month, Day, Hour, Minute, Second});
    }
    decide(cihazno, sender, kartno_yaz(EnrollNumber, s.KartNoUzunluk), VerifyMethod & 0xFF, AttState);
}

void Tpanelform::AttTransaction(int cihazno, ZkDevice* sender, int EnrollNumber, int, int AttState,
                                int VerifyMethod, int, int, int, int, int, int) {
    decide(cihazno, sender, kartno_yaz(qint64(EnrollNumber), m_datalar.settings().KartNoUzunluk),
           VerifyMethod & 0xFF, AttState);
}

void Tpanelform::decide(int cihazno, ZkDevice* sender, const QString& kartno, int verifyMethod,
                        int direction) {
    // The answer is due CevapSuresi after the event reached the binding, however long it waited for this
    // thread (a flood, a hung database): later, the engine refuses it.
    const int answerMs = m_datalar.settings().CevapSuresi;
    const QDeadlineTimer deadline = sender ? sender->eventArrival() + answerMs : QDeadlineTimer(answerMs);
    m_datalar.engine().gecis_kontrol(kartno, cihazno, verifyMethod, direction, deadline);
}

void Tpanelform::cihazagonder(int cihazno, int izin, const QString& kartno, const QString& isim) {
    answerDue(cihazno, izin, kartno, isim, AnswerDue{});
}

void Tpanelform::answerDue(int cihazno, int izin, const QString& kartno, const QString& isim,
                           const AnswerDue& due) {
    // One line per decision in the journal: which panel served which door, and how it answered; a door
    // that then stays shut gets a line of its own.
    qCInfo(lcPanel).noquote() << "device" << cihazno << "card" << kartno
                              << (izin == 1 ? "granted" : "refused");
    std::shared_ptr<ZkDevice> ctl = control(cihazno);
    if (!ctl) {
        qCWarning(lcPanel) << "no control for device" << cihazno << "to answer";
        if (izin == 1) doorNotOpened(cihazno, kartno, due.granted, AnswerQueue::Unsent::NotSent);
        return;
    }
    // The queue reports a door command it does not send (doorNotOpened).
    if (!m_answers->answer(cihazno, ctl, izin, kartno, isim, due)) return;
    emit answerStarted(cihazno, izin, kartno, isim);
}

void Tpanelform::doorNotOpened(int cihazno, const QString& kartno, const QList<GrantedRow>& rows,
                               AnswerQueue::Unsent why) {
    {
        std::lock_guard lock(m_unopenedLock);
        m_unopened.push_back({cihazno, kartno, rows, why});
        if (m_unopenedPosted) return;
        m_unopenedPosted = true;
    }
    // The connection belongs to this thread; never run inside the decision that queued the answer.
    QMetaObject::invokeMethod(this, &Tpanelform::recordUnopened, Qt::QueuedConnection);
}

void Tpanelform::recordUnopened() {
    std::vector<Unopened> list;
    {
        std::lock_guard lock(m_unopenedLock);
        list.swap(m_unopened);
        m_unopenedPosted = false;
    }
    for (const Unopened& u : list) {
        // Without a card: the operator's "Kapıyı Aç".
        const QString what =
            u.kartno.isEmpty() ? QStringLiteral("operator") : QStringLiteral("card ") + u.kartno;
        qCWarning(lcPanel).noquote() << QStringLiteral("device %1 %2: door not opened, %3%4")
                                            .arg(QString::number(u.cihazno), what,
                                                 QLatin1String(AnswerQueue::reason(u.why)),
                                                 u.rows.isEmpty()
                                                     ? QString()
                                                     : QStringLiteral("; recorded as refused (30)"));
        m_datalar.engine().refuseUnopened(u.cihazno, u.rows);
    }
}

void Tpanelform::KapiAcButonClick() {
    // The row the operator sees highlighted; the table's current row is kept the same.
    DeviceTable* table = m_datalar.cihaztable();
    const QModelIndex focused = m_grid->selectionModel()->currentIndex();
    const int row = focused.isValid() ? focused.row() : -1;
    if (row < 0 || table->field(row, QStringLiteral("durum")).toInt() != 1) return;
    const int cihazno = table->field(row, QStringLiteral("cihazno")).toInt();
    std::shared_ptr<ZkDevice> ctl = control(cihazno);
    if (!ctl || (m_locks && !m_locks->holds(cihazno))) return;
    // Through the answer workers: a slow device must not freeze the window.
    m_answers->openDoor(cihazno, ctl, m_datalar.settings().tetiksuresi);
}

void Tpanelform::GuncelButonClick() {
    if (m_stopping || isRenewing() || !m_connected) return;
    m_guncelButon->setEnabled(false);
    DeviceTable* table = m_datalar.cihaztable();
    if (table->isEditing() && !table->post()) table->cancel();
    table->refresh();
    lockDevices();
    // Every channel closes its link and ends; only then are its control and its entry discarded.
    for (auto& e : m_entries) {
        e->channel->requestClose();
        connect(e->channel.get(), &QThread::finished, this, &Tpanelform::finishRenewal);
        m_retiring.push_back(std::move(e));
    }
    m_entries.clear();
    finishRenewal();
}

void Tpanelform::finishRenewal() {
    // The done flag is set before the thread's last signal, so it is reliable when that signal arrives.
    for (const auto& e : m_retiring)
        if (!e->channel->isDone() && !e->channel->isFinished()) return;
    if (m_retiring.empty() && m_guncelButon->isEnabled()) return;
    for (const auto& e : m_retiring) {
        m_answers->forget(e->cihazno);
        m_controls.erase(e->cihazno);
    }
    m_retiring.clear();
    m_guncelButon->setEnabled(true);
    if (m_stopping) return;
    CihazlaraBaglan();
    emit renewed();
}

void Tpanelform::programkapa(bool askFirst) {
    if (m_stopping) return;
    if (askFirst && !ask(QStringLiteral("Programdan çıkmak istediğinize emin misiniz? "))) return;
    // A signal may have begun the shutdown while the question was open.
    if (m_stopping) return;
    m_stopping = true;
    m_databaseRetry->stop();
    for (auto& e : m_entries)
        e->finished = false;
    for (auto& e : m_retiring)
        e->finished = false;
    m_navigator->hide();
    m_guncelButon->hide();
    m_kapiAcButon->hide();
    m_progress->setRange(0, int(m_entries.size()));
    m_progress->setValue(0);
    m_progress->show();
    m_closingLabel->show();
    CihazlariKapa();
}

void Tpanelform::CihazlariKapa() {
    for (auto& e : m_entries)
        e->channel->requestStop();
    m_timer1->start();
}

void Tpanelform::channelStopped(int listIndex) {
    if (listIndex < 0 || listIndex >= int(m_entries.size())) return;
    m_entries[listIndex]->finished = true;
    if (m_stopping) m_progress->setValue(m_progress->value() + 1);
}

void Tpanelform::Timer1Timer() {
    for (const auto& e : m_entries)
        if (!e->hasStopped()) return;
    for (const auto& e : m_retiring)
        if (!e->hasStopped()) return;
    m_timer1->stop();
    // Channels that never ran count as stopped too.
    m_progress->setValue(m_progress->maximum());
    discardEverything();
    m_ended = true;
    qCInfo(lcPanel) << "every channel has stopped";
    emit shutdownFinished();
}

void Tpanelform::discardEverything() {
    // Channels first (each ends at once when not yet stopped), then the answer threads, then the controls,
    // which are then released on this thread.
    m_entries.clear();
    m_retiring.clear();
    for (const auto& [cihazno, ctl] : m_controls)
        if (m_answers) m_answers->forget(cihazno);
    m_controls.clear();
    // The links are closed: the devices are free for other programs.
    m_locks.reset();
    // The door commands forgotten here are recorded before the program ends.
    recordUnopened();
}

void Tpanelform::lockDevices() {
    DeviceTable* table = m_datalar.cihaztable();
    if (!m_locks) {
        m_locks = std::make_shared<DeviceLocks>(m_datalar.baglanti().params());
        connect(m_locks.get(), &DeviceLocks::changed, this, &Tpanelform::lockChanged);
    }
    QList<int> listed;
    for (int row = 0; row < table->rowCount(); ++row)
        listed << table->field(row, QStringLiteral("cihazno")).toInt();
    m_locks->keepOnly(listed);
    m_locks->want(listed, 5000);
    // Only the devices served here start again from state 0: another program's state is its to write.
    PanelArgs served;
    served.devices = m_locks->devices(DeviceLocks::State::Held);
    if (!served.devices.isEmpty())
        m_datalar.Panelislem(QStringLiteral("update cihazlar set durum=\"0\" %1 ").arg(served.filterText()));
    table->refresh();
    const QList<int> elsewhere = m_locks->devices(DeviceLocks::State::Elsewhere);
    table->setServedElsewhere(QSet<int>(elsewhere.cbegin(), elsewhere.cend()));

    using State = DeviceLocks::State;
    QString line =
        QStringLiteral("%1 %2 serving devices %3%4; left to other programs: %5")
            .arg(QStringLiteral(VELTRANA_FILE_DESCRIPTION), QStringLiteral(VELTRANA_FILE_VERSION),
                 m_locks->listed(State::Held),
                 m_options.args.devices.isEmpty() ? QStringLiteral(" (every device of the database)")
                                                  : QString(),
                 m_locks->listed(State::Elsewhere));
    if (!m_locks->devices(State::Asking).isEmpty())
        line += QStringLiteral("; locks not answered yet: ") + m_locks->listed(State::Asking);
    qCInfo(lcPanel).noquote() << line;
}

void Tpanelform::lockChanged(int cihazno) {
    if (!m_locks) return;
    const QList<int> elsewhere = m_locks->devices(DeviceLocks::State::Elsewhere);
    m_datalar.cihaztable()->setServedElsewhere(QSet<int>(elsewhere.cbegin(), elsewhere.cend()));
    // The channel links or unlinks at once instead of at the end of its wait.
    for (const auto& e : m_entries)
        if (e->cihazno == cihazno && e->channel) e->channel->recheck();
}
