// The panel against the private test server, emulated terminals on loopback and its real classes and
// window, headless.

#include "TcpProxy.h"
#include "TestSupport.h"
#include "ZkSimTerminal.h"
#include "ZkTerminalSimThread.h"
#include "panel/BaglantiKanal.h"
#include "panel/Datalar.h"
#include "panel/DeviceTable.h"
#include "panel/LogReader.h"
#include "panel/PanelArgs.h"
#include "panel/PanelForm.h"
#include "platform/db/DeviceLocks.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SingleInstance.h"
#include "platform/zk/ZkDevice.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <csignal>
#include <memory>

namespace {

const QString Loopback = QStringLiteral("127.0.0.1");

// A title no other test run on this machine uses.
QString uniqueName(const char* base) {
    static int counter = 0;
    return QStringLiteral("%1-%2-%3")
        .arg(QLatin1String(base))
        .arg(QCoreApplication::applicationPid())
        .arg(++counter);
}

bool addDevice(TestDatabase& db, int cihazno, const QString& ip, int port, int aktif = 1, int durum = 0) {
    const SqlResult r = db.admin().exec(
        QStringLiteral(
            "insert into cihazlar (cihazno, cihazadi, baglantitipi, ipadres, ipport, aktif, durum, "
            "giris_cikis) values (?, ?, 1, ?, ?, ?, ?, 1)"),
        {cihazno, QStringLiteral("Cihaz%1").arg(cihazno), ip, port, aktif, durum});
    if (!r.ok) qWarning() << r.error;
    return r.ok;
}

// A person with a card who may always pass the given devices (fingerprint and card).
bool addPerson(TestDatabase& db, const QString& kartno, const QString& adi, const QString& soyadi,
               const QList<int>& devices) {
    bool ok =
        db.admin()
            .exec(QStringLiteral("insert into personel_kartlari (kartno, adi, soyadi, grup_kod, giristarihi) "
                                 "values (?, ?, ?, 1, '2000-01-01')"),
                  {kartno, adi, soyadi})
            .ok;
    for (int d : devices)
        ok = ok &&
             db.admin()
                 .exec(QStringLiteral("insert into kapi_yetkileri (cihazno, grup_id, herzamanyetki, "
                                      "parmakiziyetki, kartyetki, sifreyetki) values (?, 1, 1, 1, 1, 1)"),
                       {d})
                 .ok;
    return ok;
}

int durum(TestDatabase& db, int cihazno) {
    return db.scalar(QStringLiteral("select durum from cihazlar where cihazno=%1").arg(cihazno)).toInt();
}

QList<ZkSimAction> actionsOf(const ZkTerminalSimThread& sim, int terminal) {
    QList<ZkSimAction> out;
    for (const ZkSimAction& a : sim.actions())
        if (a.terminal == terminal) out << a;
    return out;
}

int countActions(const ZkTerminalSimThread& sim, int terminal, const QString& kind) {
    int n = 0;
    for (const ZkSimAction& a : actionsOf(sim, terminal))
        n += a.kind == kind;
    return n;
}

// Waits (running the event loop, which the panel needs) until the terminal reported `kind` `times` times.
bool waitForAction(const ZkTerminalSimThread& sim, int terminal, const QString& kind, int times = 1,
                   int timeoutMs = 8000) {
    QDeadlineTimer deadline(timeoutMs);
    while (countActions(sim, terminal, kind) < times) {
        if (deadline.hasExpired()) return false;
        QTest::qWait(10);
    }
    return true;
}

// What a person at the door saw, in order: kinds, and the text of the screen lines.
QStringList seen(const ZkTerminalSimThread& sim, int terminal) {
    QStringList out;
    for (const ZkSimAction& a : actionsOf(sim, terminal)) {
        if (a.kind == QLatin1String("screen-line"))
            out << QStringLiteral("line%1:%2")
                       .arg(a.field(QStringLiteral("row")), a.field(QStringLiteral("text")));
        else if (a.kind == QLatin1String("tone"))
            out << QStringLiteral("tone%1").arg(a.field(QStringLiteral("index")));
        else if (a.kind == QLatin1String("door-open") || a.kind.startsWith(QLatin1String("screen-")))
            out << a.kind;
    }
    return out;
}

// A running panel (data module and window) with scripted message boxes.
struct Panel {
    ScriptedDialogs dialogs;
    Tdatalar datalar;
    Tpanelform form;

    static Tpanelform::Options options(const QStringList& args, int waitFactor) {
        Tpanelform::Options o;
        o.args = PanelArgs::parse(args);
        o.waitFactor = waitFactor;
        return o;
    }
    explicit Panel(const QStringList& args = {}, int waitFactor = 1) : Panel(options(args, waitFactor)) {}
    explicit Panel(const Tpanelform::Options& o) : datalar(AccessSettings::loadDefault()), form(datalar, o) {
        form.show();
    }
    // Stops every channel the orderly way; true when the shutdown completed.
    bool shutDown() {
        QSignalSpy done(&form, &Tpanelform::shutdownFinished);
        form.programkapa(false);
        return done.count() > 0 || done.wait(10000);
    }
};

} // namespace

class TestPanel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    // Plain logic.
    void commandLine_data();
    void commandLine();
    void singleInstance();

    // Data module and device list.
    void eventLogTable_data();
    void eventLogTable();
    void deviceTableEdits();
    void noDatabaseAtStart();

    // Channel and answer against emulated terminals.
    void channelCycle();
    void channelStop_data();
    void channelStop();
    void answerSequence_data();
    void answerSequence();

    // The whole panel.
    void swipesAreDecidedAndAnswered();
    void deviceStates();
    void deviceFilter();
    void shutdown_data();
    void shutdown();
    void renewalAndDoorButton();
    void databaseAwayAndBack();
    void bigDeviceNumber();
    void noThreadForAChannel_data();
    void noThreadForAChannel();
    void floodingTerminal();
    void slowTerminalsBesideHealthy();
    void doorCommandsUnderAFlood();
    void gridClicksAndTray();
    void lostLinkRetriedAtOnce();
    void deviceServedElsewhere();

    // The program.
    void programCommandLine_data();
    void programCommandLine();
    void programInstancesAndSignals();
    void hungDatabase();
    void oldLibraryEndsTheProgram();
};

void TestPanel::initTestCase() {
    qunsetenv("VELTRANA_ZK_LIBRARY_VERSION");
    qRegisterMetaType<ZkSimAction>();
}

void TestPanel::commandLine_data() {
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("error");

    QTest::newRow("none") << QStringList() << "Veltrana Access Control Panel"
                          << "Zidoro Zevirod Uvize 3.3.0.15"
                          << ""
                          << "no instance name";
    QTest::newRow("name only") << QStringList{"B"} << "Veltrana Access Control Panel [B]"
                               << "Zidoro Zevirod Uvize_B 3.3.0.15"
                               << ""
                               << "";
    QTest::newRow("A 3 5 7") << QStringList{"A", "3", "5", "7"} << "Veltrana Access Control Panel [A]"
                             << "Zidoro Zevirod Uvize_A 3.3.0.15"
                             << " where cihazno in (\"3\",\"5\",\"7\")"
                             << "";
    QTest::newRow("-3 skipped, blanks and negatives read")
        << QStringList{"A", "3", "-3", " 7 ", "-4"} << "Veltrana Access Control Panel [A]"
        << "Zidoro Zevirod Uvize_A 3.3.0.15"
        << " where cihazno in (\"3\",\"7\",\"-4\")"
        << "";
    QTest::newRow("at most ten numbers")
        << QStringList{"A", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}
        << "Veltrana Access Control Panel [A]"
        << "Zidoro Zevirod Uvize_A 3.3.0.15"
        << " where cihazno in (\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\",\"9\",\"10\")"
        << "";
    // A list the panel cannot read never means "every device".
    QTest::newRow("comma-separated list")
        << QStringList{"guney", "1,2"} << "Veltrana Access Control Panel [guney]"
        << "Zidoro Zevirod Uvize_guney 3.3.0.15"
        << ""
        << "\"1,2\" is not a device number";
    QTest::newRow("a word") << QStringList{"A", "abc"} << "Veltrana Access Control Panel [A]"
                            << "Zidoro Zevirod Uvize_A 3.3.0.15"
                            << ""
                            << "\"abc\" is not a device number";
    QTest::newRow("garbage among numbers")
        << QStringList{"A", "3", "5;drop table cihazlar", "7"} << "Veltrana Access Control Panel [A]"
        << "Zidoro Zevirod Uvize_A 3.3.0.15"
        << " where cihazno in (\"3\",\"7\")"
        << "\"5;drop table cihazlar\" is not a device number";
    QTest::newRow("nothing left") << QStringList{"A", "-3"} << "Veltrana Access Control Panel [A]"
                                  << "Zidoro Zevirod Uvize_A 3.3.0.15"
                                  << ""
                                  << "the device list names no device";
}

void TestPanel::commandLine() {
    QFETCH(QStringList, params);
    QFETCH(QString, error);
    const PanelArgs a = PanelArgs::parse(params);
    QTEST(a.applicationTitle(), "title");
    QTEST(a.caption(QStringLiteral("3.3.0.15")), "caption");
    QTEST(a.filterText(), "filter");
    if (error.isEmpty())
        QVERIFY2(a.error.isEmpty(), qPrintable(a.error));
    else
        QVERIFY2(a.error.startsWith(error), qPrintable(a.error));
}

void TestPanel::singleInstance() {
    const QString title = QStringLiteral("Veltrana Access Control Panel [%1]").arg(uniqueName("si"));
    auto first = std::make_unique<SingleInstance>(title);
    QVERIFY(first->isPrimary());
    QSignalSpy raised(first.get(), &SingleInstance::activationRequested);

    // A second start with the same title asks the first and does not run; the first answers from its
    // event loop, so the second asks from another thread here.
    SingleInstance second(title);
    QVERIFY(!second.isPrimary());
    bool answered = false;
    std::unique_ptr<QThread> asker(QThread::create([&] { answered = second.activatePrimary(5000); }));
    asker->start();
    QTRY_VERIFY(asker->isFinished());
    QVERIFY(answered);
    QCOMPARE(raised.count(), 1);

    // Another title runs beside it.
    SingleInstance other(title + QStringLiteral("x"));
    QVERIFY(other.isPrimary());
    QVERIFY(SingleInstance::serverName(title) != SingleInstance::serverName(title + QStringLiteral("x")));

    // When the first has ended, the title is free again.
    first.reset();
    SingleInstance again(title);
    QVERIFY(again.isPrimary());
}

void TestPanel::eventLogTable_data() {
    QTest::addColumn<QString>("existing"); // table present before the start, empty = none
    QTest::addColumn<QString>("expected"); // table that receives the rows
    QTest::newRow("exists") << "HareketLogs"
                            << "HareketLogs";
    QTest::newRow("missing is created") << ""
                                        << "HareketLogs";
    QTest::newRow("other letter case left alone") << "hareketlogs"
                                                  << "hareketlogs";
}

void TestPanel::eventLogTable() {
    QFETCH(QString, existing);
    QFETCH(QString, expected);
    TestDatabase db(QStringLiteral("panel"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QVERIFY(db.run(QStringLiteral("drop table HareketLogs;")));
    if (!existing.isEmpty()) QVERIFY(db.run(Tdatalar::hareketLogsCreateSql(existing) + QLatin1Char(';')));
    ZkTerminalSimThread sim(1);
    QVERIFY2(sim.isReady(), qPrintable(sim.error()));
    QVERIFY(addDevice(db, 1, Loopback, sim.port(1)));
    TestHome home(db.params());
    home.set(QStringLiteral("ayarlar"), QStringLiteral("LogYaz"), QStringLiteral("1"));

    Panel panel;
    QVERIFY(panel.form.connected());
    QCOMPARE(panel.datalar.hareketLogsTable(), expected);
    QCOMPARE(panel.datalar.createdHareketLogs(), existing.isEmpty());
    QVERIFY(waitForAction(sim, 1, QStringLiteral("events")));

    // An enrolment number of 19 digits is stored whole, not cut to the 15 characters of old.
    sim.command(QStringLiteral("swipe 1 1234567890123456789 4 1"));
    QVERIFY(waitForAction(sim, 1, QStringLiteral("screen-normal")));
    // Exactly one event-log table, holding the raw event.
    const SqlResult tables = db.admin().exec(QStringLiteral("show tables like 'hareketlogs'"));
    const SqlResult tables2 = db.admin().exec(QStringLiteral("show tables like 'HareketLogs'"));
    QCOMPARE(tables.numRows + tables2.numRows, 1);
    const SqlResult row = db.admin().exec(
        QStringLiteral("select cihazno, kartno, gecis_tip, yil, saniye from `%1`").arg(expected));
    QCOMPARE(row.numRows, 1);
    QCOMPARE(row.value(0, "cihazno").toInt(), 1);
    QCOMPARE(row.value(0, "kartno").toString(), QStringLiteral("1234567890123456789"));
    QCOMPARE(row.value(0, "gecis_tip").toInt(), 4);
    QCOMPARE(row.value(0, "yil").toInt(), QDate::currentDate().year());
    QVERIFY(panel.shutDown());
}

void TestPanel::deviceTableEdits() {
    TestDatabase db(QStringLiteral("panel"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QVERIFY(db.run(QStringLiteral("insert into kapi_gruplari (id, kapi_adi) values (4, 'Ana Kapı');")));
    QVERIFY(addDevice(db, 2, QStringLiteral("10.0.0.2"), 4370, 1, 1));
    QVERIFY(addDevice(db, 1, QStringLiteral("10.0.0.1"), 4370, 1, 2));
    QVERIFY(db.run(QStringLiteral("update cihazlar set kapi_grubu=4, portno=3, baudrate=5, giris_cikis=3 "
                                  "where cihazno=2;")));
    Connection c(QStringLiteral("devicetable"));
    QVERIFY(c.open(db.params()));
    DeviceTable table(c);
    QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::QtTest);
    table.setSelect(QStringLiteral("select * from cihazlar order by cihazno"));
    QVERIFY(table.open());
    table.setDoorGroups({{4, QStringLiteral("Ana Kapı")}});

    QCOMPARE(table.rowCount(), 2);
    QCOMPARE(table.headerData(DeviceTable::Durum, Qt::Horizontal).toString(), QStringLiteral("Durum"));
    const auto text = [&](int row, int col) { return table.index(row, col).data().toString(); };
    QCOMPARE(text(0, DeviceTable::CihazNo), QStringLiteral("1"));
    QCOMPARE(text(0, DeviceTable::Durum), QStringLiteral("Bağ. Kurulamadı"));
    QCOMPARE(text(1, DeviceTable::Durum), QStringLiteral("Bağlantı Kuruldu"));
    QCOMPARE(text(1, DeviceTable::BaglantiTipi), QStringLiteral("Ethernet"));
    QCOMPARE(text(1, DeviceTable::PortNo), QStringLiteral("Com3"));
    QCOMPARE(text(1, DeviceTable::Baudrate), QStringLiteral("115200"));
    QCOMPARE(text(1, DeviceTable::GirisCikis), QStringLiteral("Ek Cihaz Giriş/Çıkış"));
    QCOMPARE(text(1, DeviceTable::KapiGrubu), QStringLiteral("Ana Kapı"));
    QCOMPARE(table.index(1, DeviceTable::Aktif).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QVERIFY(!(table.flags(table.index(1, DeviceTable::Durum)) & Qt::ItemIsEditable));
    QVERIFY(!(table.flags(table.index(1, DeviceTable::KapiGrubu)) & Qt::ItemIsEditable));

    // Untick and cancel: nothing written.
    QVERIFY(table.setData(table.index(1, DeviceTable::Aktif), Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(table.isEditing());
    table.cancel();
    QCOMPARE(db.scalar("select aktif from cihazlar where cihazno=2").toInt(), 1);
    QCOMPARE(table.index(1, DeviceTable::Aktif).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

    // Untick, rename with quotes, post: written by id with bound values.
    QVERIFY(table.setData(table.index(1, DeviceTable::Aktif), Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(table.setData(table.index(1, DeviceTable::CihazAdi), QStringLiteral("Kapı \"2\"'; --")));
    QVERIFY(!table.setData(table.index(1, DeviceTable::IpPort), QStringLiteral("abc"))); // numbers only
    QVERIFY(!table.refresh());                                                           // not while editing
    QVERIFY(table.post());
    QVERIFY(!table.isEditing());
    QCOMPARE(db.scalar("select aktif from cihazlar where cihazno=2").toInt(), 0);
    QCOMPARE(db.scalar("select cihazadi from cihazlar where cihazno=2").toString(),
             QStringLiteral("Kapı \"2\"'; --"));
    QCOMPARE(db.scalar("select count(*) from cihazlar").toInt(), 2);

    // Refresh keeps the current row by its id, also when rows come and go.
    table.setCurrentRow(1);
    QVERIFY(db.run(QStringLiteral("update cihazlar set durum=2 where cihazno=2;")));
    QVERIFY(addDevice(db, 0, QStringLiteral("10.0.0.9"), 4370));
    QVERIFY(table.refresh());
    QCOMPARE(table.rowCount(), 3);
    QCOMPARE(table.field(table.currentRow(), QStringLiteral("cihazno")).toInt(), 2);
    QCOMPARE(text(table.currentRow(), DeviceTable::Durum), QStringLiteral("Bağ. Kurulamadı"));
}

void TestPanel::noDatabaseAtStart() {
    TestDatabase db(QStringLiteral("panel"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    ZkTerminalSimThread sim(1);
    QVERIFY2(sim.isReady(), qPrintable(sim.error()));
    QVERIFY(addDevice(db, 1, Loopback, sim.port(1)));
    QVERIFY(addPerson(db, QStringLiteral("00123"), QStringLiteral("Ali"), QStringLiteral("Veli"), {1}));
    TcpProxy proxy(db.params().host, quint16(db.params().port));
    QVERIFY(proxy.isReady());
    proxy.cut();
    ConnectionParams viaProxy = db.params();
    viaProxy.port = proxy.port();
    TestHome home(viaProxy);

    // Nothing to serve yet, and the window says why.
    Tpanelform::Options o = Panel::options({}, 1);
    o.databaseRetryMs = 200;
    Panel panel(o);
    QVERIFY(!panel.form.connected());
    QCOMPARE(panel.form.windowTitle(), QString());
    QCOMPARE(panel.datalar.cihaztable()->rowCount(), 0);
    auto* label = panel.form.findChild<QLabel*>(QStringLiteral("VeritabaniLabel"));
    QVERIFY(label && label->isVisible());
    QTest::qWait(500); // a few tries
    QVERIFY(panel.form.entries().empty());

    // The database comes: the panel serves without a restart.
    QVERIFY(proxy.restore());
    QTRY_VERIFY_WITH_TIMEOUT(panel.form.connected(), 10000);
    QVERIFY(!label->isVisible());
    QCOMPARE(panel.form.windowTitle(), QStringLiteral("Zidoro Zevirod Uvize 3.3.0.15"));
    QVERIFY(waitForAction(sim, 1, QStringLiteral("events")));
    sim.command(QStringLiteral("swipe 1 123"));
    QVERIFY(waitForAction(sim, 1, QStringLiteral("door-open")));
    QVERIFY(panel.shutDown());

    // Never reached: still ends the orderly way.
    proxy.cut();
    Panel never(o);
    QVERIFY(!never.form.connected());
    QVERIFY(never.shutDown());
}

void TestPanel::channelCycle() {
    ZkTerminalSimThread sim(2);
    QVERIFY2(sim.isReady(), qPrintable(sim.error()));
    std::unique_ptr<ZkDevice> device(createZkDevice());
    QList<int> reports; // 1 connected, 2 not
    bool reportFails = false;
    const auto reporter = [&](int, bool connected) {
        if (reportFails) return false;
        reports << (connected ? 1 : 2);
        return true;
    };
    const auto noStop = [] { return false; };

    // Not active: never links, writes state 2 once.
    {
        ChannelCycle inactive(ChannelConfig::network(2, 0, sim.port(2), Loopback, false), *device, reporter);
        for (int i = 0; i < 3; ++i)
            inactive.step(noStop);
        QCOMPARE(reports, QList<int>{2});
        QCOMPARE(countActions(sim, 2, QStringLiteral("connected")), 0);
    }
    // Malformed or empty address: state 2, retried, never crashes.
    for (const QString& address :
         {QString(), QStringLiteral("not an address"), QStringLiteral("999.1.1.1")}) {
        reports.clear();
        ChannelCycle bad(ChannelConfig::network(3, 0, 4370, address, true), *device, reporter);
        bad.step(noStop);
        bad.step(noStop);
        QCOMPARE(reports, QList<int>{2});
    }

    // Active: links and registers for events at once, then only checks.
    reports.clear();
    ChannelCycle cycle(ChannelConfig::network(1, 0, sim.port(1), Loopback, true), *device, reporter);
    cycle.step(noStop);
    QCOMPARE(reports, QList<int>{1});
    QVERIFY(sim.takeAction(1, QStringLiteral("events")));
    cycle.step(noStop);
    QCOMPARE(reports, QList<int>{1});

    // Link lost while the terminal refuses: state 2 in the next cycle; accepted again: state 1, and the
    // events are registered again.
    sim.command(QStringLiteral("refuse 1"));
    sim.command(QStringLiteral("drop 1"));
    cycle.step(noStop);
    QCOMPARE(reports, (QList<int>{1, 2}));
    cycle.step(noStop);
    QCOMPARE(reports, (QList<int>{1, 2}));
    sim.command(QStringLiteral("accept 1"));
    cycle.step(noStop);
    QCOMPARE(reports, (QList<int>{1, 2, 1}));
    QVERIFY(sim.takeAction(1, QStringLiteral("events")));

    // A state that could not be written is written again in the next cycle.
    sim.command(QStringLiteral("refuse 1"));
    sim.command(QStringLiteral("drop 1"));
    reportFails = true;
    cycle.step(noStop);
    QCOMPARE(cycle.reportedState(), 1);
    reportFails = false;
    cycle.step(noStop);
    QCOMPARE(reports, (QList<int>{1, 2, 1, 2}));

    // A stop request suppresses the report.
    sim.command(QStringLiteral("accept 1"));
    cycle.step([] { return true; });
    QCOMPARE(reports, (QList<int>{1, 2, 1, 2}));
}

void TestPanel::channelStop_data() {
    QTest::addColumn<bool>("shutDown");
    QTest::addColumn<QString>("seenKind");
    QTest::newRow("close") << false << "disconnected";
    QTest::newRow("CihazlariKapat") << true << "power-off";
}

void TestPanel::channelStop() {
    QFETCH(bool, shutDown);
    QFETCH(QString, seenKind);
    ZkTerminalSimThread sim(1);
    QVERIFY2(sim.isReady(), qPrintable(sim.error()));
    std::shared_ptr<ZkDevice> device(createZkDevice());
    ChannelConfig cfg = ChannelConfig::network(1, 0, sim.port(1), Loopback, true);
    cfg.shutDownAtStop = shutDown;
    QList<bool> reports;
    QObject owner;
    TBaglantiKanal channel(cfg, device, &owner, [&](int n, bool c) {
        reports << c;
        return n == 1;
    });
    QSignalSpy stopped(&channel, &TBaglantiKanal::stopped);
    QVERIFY(channel.begin());
    QTRY_COMPARE(reports, QList<bool>{true});
    QVERIFY(!channel.isDone());
    channel.requestStop();
    QVERIFY(stopped.count() > 0 || stopped.wait(5000));
    QVERIFY(channel.isDone());
    QVERIFY(channel.wait(2000));
    QVERIFY(sim.takeAction(1, seenKind));
    QCOMPARE(reports, QList<bool>{true}); // no report at the stop
}

void TestPanel::answerSequence_data() {
    QTest::addColumn<int>("izin");
    QTest::addColumn<bool>("screen");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("allowed: door before tone")
        << 1 << true << QStringList{"door-open",        "tone0",
                                    "screen-clear",     "line0:  İzin verildi  ",
                                    "line1:     00123", "line2:    Ali Veli",
                                    "line3:",           "screen-normal"};
    QTest::newRow("refused: blank before tone")
        << 2 << true << QStringList{"screen-clear",     "tone2",
                                    "screen-clear",     "line0: İzin verilmedi  ",
                                    "line1:     00123", "line2:    Ali Veli",
                                    "line3:",           "screen-normal"};
    QTest::newRow("refused without a screen") << 2 << false << QStringList{"tone2"};
    QTest::newRow("allowed without a screen") << 1 << false << QStringList{"door-open", "tone0"};
}

void TestPanel::answerSequence() {
    QFETCH(int, izin);
    QFETCH(bool, screen);
    ZkTerminalSimThread sim(1);
    QVERIFY2(sim.isReady(), qPrintable(sim.error()));
    sim.command(QStringLiteral("screen 1 %1").arg(screen ? "on" : "off"));
    std::shared_ptr<ZkDevice> device(createZkDevice());
    QVERIFY(device->OpenNetLink(Loopback, sim.port(1)));
    sim.clearActions();
    QList<int> sleeps;
    runAnswer(*device, izin, QStringLiteral("00123"), QStringLiteral("Ali Veli"), AnswerSettings{},
              [&](int ms) { sleeps << ms; });
    QTEST(seen(sim, 1), "expected");
    QCOMPARE(sleeps, screen ? QList<int>{1000} : QList<int>{});
    if (izin == 1)
        QCOMPARE(sim.takeAction(1, QStringLiteral("door-open"))->field(QStringLiteral("units")),
                 QStringLiteral("30"));
}

void TestPanel::swipesAreDecidedAndAnswered() {
    TestDatabase db(QStringLiteral("panel"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    ZkTerminalSimThread sim(1);
    QVERIFY2(sim.isReady(), qPrintable(sim.error()));
    QVERIFY(addDevice(db, 1, Loopback, sim.port(1)));
    QVERIFY(addPerson(db, QStringLiteral("00123"), QStringLiteral("Ali"), QStringLiteral("Veli"), {1}));
    TestHome home(db.params());
    home.set(QStringLiteral("ayarlar"), QStringLiteral("LogYaz"), QStringLiteral("1"));
    home.set(QStringLiteral("ayarlar"), QStringLiteral("tetiksuresi"), QStringLiteral("50"));

    Panel panel;
    QVERIFY(waitForAction(sim, 1, QStringLiteral("events")));
    QTRY_COMPARE(durum(db, 1), 1);

    // Allowed: the door opens before the tone, the four lines stand a second, rows are written.
    sim.clearActions();
    sim.command(QStringLiteral("swipe 1 123"));
    QVERIFY(waitForAction(sim, 1, QStringLiteral("screen-normal")));
    QCOMPARE(seen(sim, 1),
             (QStringList{"door-open", "tone0", "screen-clear", "line0:  İzin verildi  ", "line1:     00123",
                          "line2:    Ali Veli", "line3:", "screen-normal"}));
    QCOMPARE(sim.takeAction(1, QStringLiteral("door-open"))->field(QStringLiteral("units")),
             QStringLiteral("50"));
    QCOMPARE(db.count(QStringLiteral("personel_giriscikis"), QStringLiteral("giris_izin=1 and cihaz=1")), 1);
    QCOMPARE(db.count(QStringLiteral("hareketler"),
                      QStringLiteral("kartno='00123' and gecisdurum=1 and isim='Ali Veli' and cihaz=1")),
             1);

    // Refused (unknown card): the screen goes blank before the tone; only the live row is written.
    sim.clearActions();
    sim.command(QStringLiteral("swipe 1 999"));
    QVERIFY(waitForAction(sim, 1, QStringLiteral("screen-normal")));
    QCOMPARE(seen(sim, 1),
             (QStringList{"screen-clear", "tone2", "screen-clear", "line0: İzin verilmedi  ",
                          "line1:     00999", "line2:Tanımsız Personel", "line3:", "screen-normal"}));
    QCOMPARE(db.count(QStringLiteral("hareketler"),
                      QStringLiteral("kartno='00999' and gecisdurum=2 and durummesaj=5")),
             1);
    QCOMPARE(db.count(QStringLiteral("personel_giriscikis")), 1);

    // An enrolment number that is not a number: logged as 0, decided as "?????"; nothing reaches SQL
    // unbound.
    sim.clearActions();
    sim.command(QStringLiteral("swipe 1 12'3\"x"));
    QVERIFY(waitForAction(sim, 1, QStringLiteral("screen-normal")));
    QCOMPARE(db.count(QStringLiteral("hareketler"), QStringLiteral("kartno='????"
                                                                   "?' and gecisdurum=2")),
             1);
    QCOMPARE(db.count(QStringLiteral("HareketLogs")), 3);
    QCOMPARE(db.count(QStringLiteral("HareketLogs"), QStringLiteral("kartno='0'")), 1);
    QCOMPARE(
        db.count(QStringLiteral("HareketLogs"), QStringLiteral("kartno='999' and cihazno=1 and gecis_tip=1")),
        1);

    // A 23-digit enrolment number is no number: "?????", not its last five digits (another card is swiped
    // between, so the repeat filter does not hide it).
    for (const char* enroll : {"999", "99999999999999999999999"}) {
        sim.clearActions();
        sim.command(QStringLiteral("swipe 1 %1").arg(QLatin1String(enroll)));
        QVERIFY(waitForAction(sim, 1, QStringLiteral("screen-normal")));
    }
    QCOMPARE(db.count(QStringLiteral("hareketler"), QStringLiteral("kartno='????"
                                                                   "?'")),
             2);
    QCOMPARE(db.count(QStringLiteral("hareketler"), QStringLiteral("kartno='99999'")), 0);
    QVERIFY(panel.dialogs.records().isEmpty());
    QVERIFY(panel.shutDown());
}

void TestPanel::deviceStates() {
    TestDatabase db(QStringLiteral("panel"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    ZkTerminalSimThread sim(2);
    QVERIFY2(sim.isReady(), qPrintable(sim.error()));
    QVERIFY(addDevice(db, 1, Loopback, sim.port(1)));
    QVERIFY(addDevice(db, 2, Loopback, sim.port(2), 0));
    QVERIFY(addDevice(db, 3, QStringLiteral("bozuk adres"), 4370));
    QVERIFY(addDevice(db, 4, QString(), 0));
    TestHome home(db.params());

    Panel panel;
    QTRY_COMPARE(durum(db, 1), 1);
    QTRY_COMPARE(durum(db, 2), 2);
    QTRY_COMPARE(durum(db, 3), 2);
    QTRY_COMPARE(durum(db, 4), 2);
    QCOMPARE(countActions(sim, 2, QStringLiteral("connected")), 0);
    // The window's list follows the states.
    QTRY_COMPARE(panel.datalar.cihaztable()->index(0, DeviceTable::Durum).data().toString(),
                 QStringLiteral("Bağlantı Kuruldu"));

    // States are written once, not every cycle: a changed value stays.
    QVERIFY(db.run(QStringLiteral("update cihazlar set durum=7 where cihazno in (2, 3);")));
    QTest::qWait(1500); // three cycles
    QCOMPARE(durum(db, 2), 7);
    QCOMPARE(durum(db, 3), 7);
    QCOMPARE(countActions(sim, 2, QStringLiteral("connected")), 0);

    // A link lost while connected: state 2 within a cycle, state 1 when the terminal accepts again.
    sim.command(QStringLiteral("refuse 1"));
    sim.command(QStringLiteral("drop 1"));
    QTRY_COMPARE_WITH_TIMEOUT(durum(db, 1), 2, 5000);
    sim.command(QStringLiteral("accept 1"));
    QTRY_COMPARE_WITH_TIMEOUT(durum(db, 1), 1, 5000);
    QVERIFY(waitForAction(sim, 1, QStringLiteral("events"), 2));
    QVERIFY(panel.shutDown());
}

void TestPanel::deviceFilter() {
    TestDatabase db(QStringLiteral("panel"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    for (int n = 1; n <= 7; ++n)
        QVERIFY(addDevice(db, n, Loopback, 1, 0, 9));
    TestHome home(db.params());

    Panel panel({QStringLiteral("A"), QStringLiteral("3"), QStringLiteral("-3"), QStringLiteral("5"),
                 QStringLiteral("7")});
    QCOMPARE(panel.form.windowTitle(), QStringLiteral("Zidoro Zevirod Uvize_A 3.3.0.15"));
    DeviceTable* table = panel.datalar.cihaztable();
    QCOMPARE(table->rowCount(), 3);
    QTRY_COMPARE(int(panel.form.entries().size()), 3);
    QList<int> served;
    for (const auto& e : panel.form.entries())
        served << e->cihazno;
    QCOMPARE(served, (QList<int>{3, 5, 7}));
    QTRY_COMPARE(durum(db, 7), 2);
    QCOMPARE(durum(db, 3), 2);
    for (int n : {1, 2, 4, 6})
        QCOMPARE(durum(db, n), 9);
    QVERIFY(panel.shutDown());
}

void TestPanel::shutdown_data() {
    QTest::addColumn<bool>("cihazlariKapat");
    QTest::addColumn<QString>("seenKind");
    QTest::newRow("links closed") << false << "disconnected";
    QTest::newRow("devices shut down") << true << "power-off";
}

void TestPanel::shutdown() {
    QFETCH(bool, cihazlariKapat);
    QFETCH(QString, seenKind);
    TestDatabase db(QStringLiteral("panel"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    ZkTerminalSimThread sim(2);
    QVERIFY2(sim.isReady(), qPrintable(sim.error()));
    QVERIFY(addDevice(db, 1, Loopback, sim.port(1)));
    QVERIFY(addDevice(db, 2, Loopback, sim.port(2)));
    QVERIFY(addDevice(db, 3, Loopback, 1, 0)); // inactive: nothing to close
    TestHome home(db.params());
    home.set(QStringLiteral("ayarlar"), QStringLiteral("CihazlariKapat"), cihazlariKapat ? "1" : "0");

    Panel panel({}, 10); // the real cycle: the stop request must not wait for it
    QVERIFY(waitForAction(sim, 1, QStringLiteral("events")));
    QVERIFY(waitForAction(sim, 2, QStringLiteral("events")));
    QSignalSpy finished(&panel.form, &Tpanelform::shutdownFinished);

    // No: everything keeps running.
    panel.dialogs.answer(Dialogs::No);
    panel.form.findChild<QPushButton*>(QStringLiteral("CikisButon"))->click();
    QCOMPARE(panel.dialogs.messages(), QStringList{"Programdan çıkmak istediğinize emin misiniz? "});
    const ScriptedDialogs::Record& question = panel.dialogs.last();
    QCOMPARE(question.caption, QString());
    QCOMPARE(question.icon, Dialogs::Icon::Warning);
    QCOMPARE(question.buttons, Dialogs::Buttons(Dialogs::Yes | Dialogs::No));
    QVERIFY(!panel.form.isStopping());
    // Closing the window and the tray's "Kapat" ask the same and keep it open; "Göster" brings it back.
    panel.dialogs.answer(Dialogs::No);
    panel.form.close();
    QVERIFY(panel.form.isVisible());
    panel.form.hide();
    panel.dialogs.answer(Dialogs::No);
    panel.form.findChild<QAction*>(QStringLiteral("KapatItem"))->trigger();
    QCOMPARE(panel.dialogs.messages().size(), 3);
    panel.form.findChild<QAction*>(QStringLiteral("GosterItem"))->trigger();
    QVERIFY(panel.form.isVisible());
    QVERIFY(!panel.form.isStopping());

    // Yes: every device closed (or shut down), the progress bar full, and the end.
    panel.dialogs.answer(Dialogs::Yes);
    QElapsedTimer clock;
    clock.start();
    panel.form.close();
    QVERIFY(panel.form.isStopping());
    QVERIFY(panel.form.findChild<QLabel*>(QStringLiteral("KapanisLabel"))->isVisible());
    QVERIFY(!panel.form.findChild<QPushButton*>(QStringLiteral("GuncelButon"))->isVisible());
    auto* progress = panel.form.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
    QCOMPARE(progress->maximum(), 3);
    QVERIFY(finished.wait(8000));
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(progress->value(), 3);
    QVERIFY(waitForAction(sim, 1, seenKind));
    QVERIFY(waitForAction(sim, 2, seenKind));
    QVERIFY(panel.form.entries().empty());
    QVERIFY(panel.form.close()); // now it may close
}

void TestPanel::renewalAndDoorButton() {
    TestDatabase db(QStringLiteral("panel"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    ZkTerminalSimThread sim(2);
    QVERIFY2(sim.isReady(), qPrintable(sim.error()));
    QVERIFY(addDevice(db, 1, Loopback, sim.port(1)));
    QVERIFY(addDevice(db, 2, Loopback, sim.port(2)));
    TestHome home(db.params());
    home.set(QStringLiteral("ayarlar"), QStringLiteral("ElleKapiAc"), QStringLiteral("1"));

    Panel panel;
    QTRY_COMPARE(durum(db, 1), 1);
    QTRY_COMPARE(durum(db, 2), 1);
    auto* kapiAc = panel.form.findChild<QPushButton*>(QStringLiteral("KapiAcButon"));
    QVERIFY(kapiAc->isVisible());
    DeviceTable* table = panel.datalar.cihaztable();

    // "Kapıyı Aç" opens the focused device's door.
    auto* grid = panel.form.findChild<QTableView*>(QStringLiteral("CihazGrid"));
    grid->setCurrentIndex(table->index(1, DeviceTable::CihazNo));
    QCOMPARE(table->currentRow(), 1);
    kapiAc->click();
    QVERIFY(waitForAction(sim, 2, QStringLiteral("door-open")));
    QCOMPARE(countActions(sim, 1, QStringLiteral("door-open")), 0);

    // Unticking "Aktif" and posting changes nothing until the connections are renewed.
    QVERIFY(table->setData(table->index(1, DeviceTable::Aktif), Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(panel.form.findChild<QWidget*>(QStringLiteral("PostButton"))->isEnabled());
    QVERIFY(table->post());
    QTest::qWait(1200);
    QCOMPARE(countActions(sim, 2, QStringLiteral("disconnected")), 0);
    QCOMPARE(durum(db, 2), 1);

    QSignalSpy renewed(&panel.form, &Tpanelform::renewed);
    panel.form.findChild<QPushButton*>(QStringLiteral("GuncelButon"))->click();
    QVERIFY(renewed.wait(8000));
    QVERIFY(waitForAction(sim, 2, QStringLiteral("disconnected")));
    QTRY_COMPARE(durum(db, 2), 2);
    QTRY_COMPARE(durum(db, 1), 1);
    QVERIFY(waitForAction(sim, 1, QStringLiteral("events"), 2)); // linked afresh
    QCOMPARE(countActions(sim, 2, QStringLiteral("connected")), 1);

    // A device that is not connected: the button does nothing.
    grid->setCurrentIndex(table->index(1, DeviceTable::CihazNo));
    QCOMPARE(table->field(table->currentRow(), QStringLiteral("durum")).toInt(), 2);
    kapiAc->click();
    QTest::qWait(300);
    QCOMPARE(countActions(sim, 2, QStringLiteral("door-open")), 1);
    QVERIFY(panel.shutDown());
}

void TestPanel::databaseAwayAndBack() {
    TestDatabase db(QStringLiteral("panel"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    ZkTerminalSimThread sim(1);
    QVERIFY2(sim.isReady(), qPrintable(sim.error()));
    QVERIFY(addDevice(db, 1, Loopback, sim.port(1)));
    QVERIFY(addPerson(db, QStringLiteral("00123"), QStringLiteral("Ali"), QStringLiteral("Veli"), {1}));
    QVERIFY(addPerson(db, QStringLiteral("00124"), QStringLiteral("Ayşe"), QStringLiteral("Kaya"), {1}));
    TcpProxy proxy(db.params().host, quint16(db.params().port));
    QVERIFY(proxy.isReady());
    ConnectionParams viaProxy = db.params();
    viaProxy.port = proxy.port();
    TestHome home(viaProxy);

    Panel panel;
    QVERIFY(waitForAction(sim, 1, QStringLiteral("events")));
    QTRY_COMPARE(durum(db, 1), 1);

    // Server away: the decision is refused, the failing SQL is logged, nothing crashes.
    proxy.cut();
    sim.clearActions();
    sim.command(QStringLiteral("swipe 1 123"));
    QVERIFY(waitForAction(sim, 1, QStringLiteral("screen-normal")));
    QCOMPARE(seen(sim, 1).mid(0, 2), (QStringList{"screen-clear", "tone2"}));
    const IniFile log(home.file(QStringLiteral("Log.ini")));
    QVERIFY(log.exists());
    QVERIFY(!log.sections().isEmpty());
    QVERIFY(!log.readString(log.sections().first(), QStringLiteral("Sql_Text")).isEmpty());
    QCOMPARE(db.count(QStringLiteral("hareketler")), 0);

    // A link lost while the server is away: the state cannot be written, the channel keeps trying.
    sim.command(QStringLiteral("refuse 1"));
    sim.command(QStringLiteral("drop 1"));
    QTest::qWait(1500);
    QCOMPARE(durum(db, 1), 1);

    // Back: the next statement reconnects with the session set-up; the state and the decisions resume by
    // themselves.
    QVERIFY(proxy.restore());
    QTRY_COMPARE_WITH_TIMEOUT(durum(db, 1), 2, 5000);
    sim.command(QStringLiteral("accept 1"));
    QTRY_COMPARE_WITH_TIMEOUT(durum(db, 1), 1, 5000);
    QVERIFY(waitForAction(sim, 1, QStringLiteral("events")));
    sim.clearActions();
    sim.command(QStringLiteral("swipe 1 124"));
    QVERIFY(waitForAction(sim, 1, QStringLiteral("screen-normal")));
    QCOMPARE(seen(sim, 1).first(), QStringLiteral("door-open"));
    QCOMPARE(db.count(QStringLiteral("hareketler"),
                      QStringLiteral("kartno='00124' and gecisdurum=1 and isim='Ayşe Kaya'")),
             1);
    QVERIFY(panel.datalar.baglanti().reconnects() >= 1);

    // Away again with a state change pending: the shutdown still completes.
    proxy.cut();
    sim.command(QStringLiteral("refuse 1"));
    sim.command(QStringLiteral("drop 1"));
    QTest::qWait(700);
    QVERIFY(panel.shutDown());
}

void TestPanel::bigDeviceNumber() {
    // Numbers beyond what a control name holds: the number travels with the channel.
    TestDatabase db(QStringLiteral("panel"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    ZkTerminalSimThread sim(2);
    QVERIFY2(sim.isReady(), qPrintable(sim.error()));
    QVERIFY(addDevice(db, 123456, Loopback, sim.port(1)));
    QVERIFY(addDevice(db, 12345, Loopback, sim.port(2)));
    QVERIFY(addPerson(db, QStringLiteral("00123"), QStringLiteral("Ali"), QStringLiteral("Veli"), {123456}));
    TestHome home(db.params());

    Panel panel;
    QVERIFY(waitForAction(sim, 1, QStringLiteral("events")));
    QTRY_COMPARE(durum(db, 123456), 1);
    sim.command(QStringLiteral("swipe 1 123"));
    QVERIFY(waitForAction(sim, 1, QStringLiteral("door-open")));
    QCOMPARE(db.count(QStringLiteral("hareketler"), QStringLiteral("cihaz=123456 and gecisdurum=1")), 1);
    QCOMPARE(db.count(QStringLiteral("personel_giriscikis"), QStringLiteral("cihaz=123456")), 1);
    QCOMPARE(db.count(QStringLiteral("personel_giriscikis"), QStringLiteral("cihaz=12345")), 0);
    // The same card at the other device is refused there, by that device's rules.
    sim.command(QStringLiteral("swipe 2 123"));
    QVERIFY(waitForAction(sim, 2, QStringLiteral("screen-normal")));
    QCOMPARE(countActions(sim, 2, QStringLiteral("door-open")), 0);
    QVERIFY(panel.shutDown());
}

void TestPanel::noThreadForAChannel_data() {
    QTest::addColumn<QString>("failing"); // threads whose creation fails, by name prefix
    QTest::newRow("channel threads") << "kanal-";
    QTest::newRow("every thread") << "";
}

void TestPanel::noThreadForAChannel() {
    QFETCH(QString, failing);
    TestDatabase db(QStringLiteral("panel"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    ZkTerminalSimThread sim(1);
    QVERIFY2(sim.isReady(), qPrintable(sim.error()));
    QVERIFY(addDevice(db, 1, Loopback, sim.port(1)));
    QVERIFY(addDevice(db, 2, Loopback, sim.port(1)));
    TestHome home(db.params());

    // A process at its thread limit (systemd TasksMax): creating the thread fails.
    Tpanelform::Options o = Panel::options({}, 1);
    o.startThread = [failing](QThread& t) {
        if (t.objectName().startsWith(failing)) return false;
        t.start();
        return true;
    };
    Panel panel(o);
    // An error of that channel: state 2, and the shutdown does not wait for it.
    QTRY_COMPARE(int(panel.form.entries().size()), 2);
    QTRY_COMPARE(durum(db, 1), 2);
    QTRY_COMPARE(durum(db, 2), 2);
    QCOMPARE(countActions(sim, 1, QStringLiteral("connected")), 0);
    QCOMPARE(panel.form.answers()->workers(), failing.isEmpty() ? 0 : AnswerQueue::DefaultWorkers);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(panel.shutDown());
    QVERIFY(clock.elapsed() < 5000);
}

namespace {
int threadCount() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("Threads:")) return line.mid(8).trimmed().toInt();
    return -1;
}
} // namespace

void TestPanel::floodingTerminal() {
    TestDatabase db(QStringLiteral("panel"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    ZkTerminalSimThread sim(3);
    QVERIFY2(sim.isReady(), qPrintable(sim.error()));
    for (int n = 1; n <= 3; ++n)
        QVERIFY(addDevice(db, n, Loopback, sim.port(n)));
    QVERIFY(addPerson(db, QStringLiteral("00500"), QStringLiteral("Ali"), QStringLiteral("Veli"), {2, 3}));
    TestHome home(db.params());

    Panel panel;
    for (int n = 1; n <= 3; ++n)
        QVERIFY(waitForAction(sim, n, QStringLiteral("events")));
    const int threadsLinked = threadCount();

    // Terminal 1 sends 3,000 events at once, far more than can be decided.
    sim.onTerminal(1, [](ZkSimTerminal& t) {
        for (int i = 0; i < 3000; ++i)
            t.swipe(QString::number(10000 + i), 4, 0);
    });
    sim.command(QStringLiteral("swipe 2 500"));
    sim.command(QStringLiteral("swipe 3 500"));
    // The others are answered while the flood is still being worked off.
    QVERIFY(waitForAction(sim, 2, QStringLiteral("door-open"), 1, 15000));
    QVERIFY(waitForAction(sim, 3, QStringLiteral("door-open"), 1, 15000));
    const int flooded = db.count(QStringLiteral("hareketler"), QStringLiteral("cihaz=1"));
    QVERIFY2(flooded < 3000, qPrintable(QString::number(flooded)));
    // No thread per answer or per event.
    QVERIFY2(threadCount() <= threadsLinked + 1,
             qPrintable(QStringLiteral("%1 -> %2").arg(threadsLinked).arg(threadCount())));

    // Every event is either decided or dropped and counted (the binding's test shows which are dropped).
    QTRY_COMPARE_WITH_TIMEOUT(db.count(QStringLiteral("hareketler"), QStringLiteral("cihaz=1")) +
                                  int(panel.form.control(1)->droppedEvents()),
                              3000, 30000);
    QVERIFY(panel.shutDown());
}

namespace {

// The card texts shown (screen line 1) after each door opening of the terminal, in order; empty when the
// answer wrote no line before the next door opening.
QList<std::pair<QTime, QString>> doorsWithCards(const ZkTerminalSimThread& sim, int terminal) {
    QList<std::pair<QTime, QString>> doors;
    for (const ZkSimAction& a : actionsOf(sim, terminal)) {
        if (a.kind == QLatin1String("door-open"))
            doors.append({a.time, QString()});
        else if (a.kind == QLatin1String("screen-line") &&
                 a.field(QStringLiteral("row")) == QLatin1String("1") && !doors.isEmpty() &&
                 doors.last().second.isEmpty())
            doors.last().second = a.field(QStringLiteral("text")).trimmed();
    }
    return doors;
}

// Doors of the terminal that opened later than `deadlineMs` after the latest swipe of their card.
QStringList lateDoors(const ZkTerminalSimThread& sim, int terminal, int deadlineMs) {
    QStringList late;
    const QList<ZkSimAction> actions = actionsOf(sim, terminal);
    for (const auto& [time, card] : doorsWithCards(sim, terminal)) {
        QTime swiped;
        for (const ZkSimAction& a : actions)
            if (a.kind == QLatin1String("swipe") && a.field(QStringLiteral("enroll")) == card &&
                a.time <= time)
                swiped = a.time;
        if (!swiped.isValid() || swiped.msecsTo(time) > deadlineMs)
            late << QStringLiteral("%1 after %2 ms")
                        .arg(card)
                        .arg(swiped.isValid() ? swiped.msecsTo(time) : -1);
    }
    return late;
}

// Every granted passage of the device either opened its door or is recorded as refused with outcome 30,
// in the passage rows and the live rows alike. Empty when it holds, else what differs.
QString doorsMatchRows(TestDatabase& db, const ZkTerminalSimThread& sim, int terminal, int swipes) {
    const int doors = countActions(sim, terminal, QStringLiteral("door-open"));
    const QString device = QStringLiteral("cihaz=%1").arg(terminal);
    const int granted =
        db.count(QStringLiteral("personel_giriscikis"), device + QStringLiteral(" and giris_izin=1"));
    const int refused30 = db.count(QStringLiteral("personel_giriscikis"),
                                   device + QStringLiteral(" and giris_izin=2 and mesaj=30"));
    const int liveGranted =
        db.count(QStringLiteral("hareketler"), device + QStringLiteral(" and gecisdurum=1"));
    const int liveRefused30 = db.count(QStringLiteral("hareketler"),
                                       device + QStringLiteral(" and gecisdurum=2 and durummesaj=30"));
    if (granted == doors && liveGranted == doors && refused30 == swipes - doors &&
        liveRefused30 == swipes - doors)
        return {};
    return QStringLiteral(
               "device %1: %2 swipes, %3 doors opened; passage rows %4 granted, %5 refused (30); live "
               "rows %6 granted, %7 refused (30)")
        .arg(terminal)
        .arg(swipes)
        .arg(doors)
        .arg(granted)
        .arg(refused30)
        .arg(liveGranted)
        .arg(liveRefused30);
}

// Waits until the panel has sent or given up every answer and recorded the doors that stayed shut.
bool answersSettled(Tpanelform& form, int timeoutMs = 30000) {
    QDeadlineTimer deadline(timeoutMs);
    while (form.runningAnswers() > 0) {
        if (deadline.hasExpired()) return false;
        QTest::qWait(20);
    }
    QTest::qWait(100); // the refusals are recorded by a queued call
    return true;
}

} // namespace

void TestPanel::slowTerminalsBesideHealthy() {
    // Terminals 1 and 2 answer every command half a second late while people keep swiping there; terminal 3
    // is healthy. Fewer answer workers at start than slow terminals, and a short answer time.
    TestDatabase db(QStringLiteral("panel"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    ZkTerminalSimThread sim(3);
    QVERIFY2(sim.isReady(), qPrintable(sim.error()));
    for (int n = 1; n <= 3; ++n)
        QVERIFY(addDevice(db, n, Loopback, sim.port(n)));
    const int rounds = 6;
    for (int i = 0; i < 3 * rounds; ++i)
        QVERIFY(addPerson(db, QString::number(10000 + i), QStringLiteral("Kişi"), QString::number(i),
                          i == 0 ? QList<int>{1, 2, 3} : QList<int>{}));
    TestHome home(db.params());
    const int answerMs = 1500;
    home.set(QStringLiteral("ayarlar"), QStringLiteral("CevapSuresi"), QString::number(answerMs));

    Tpanelform::Options o = Panel::options({}, 10);
    o.answerWorkers = 1;
    Panel panel(o);
    for (int n = 1; n <= 3; ++n)
        QVERIFY(waitForAction(sim, n, QStringLiteral("events")));
    sim.command(QStringLiteral("slow 1 500"));
    sim.command(QStringLiteral("slow 2 500"));

    for (int i = 0; i < rounds; ++i) {
        sim.command(QStringLiteral("swipe 1 %1").arg(10000 + 3 * i));
        sim.command(QStringLiteral("swipe 2 %1").arg(10001 + 3 * i));
        QTest::qWait(50);
        sim.command(QStringLiteral("swipe 3 %1").arg(10002 + 3 * i));
        QTest::qWait(350);
    }
    const bool settled = answersSettled(panel.form);

    // The healthy terminal: every door opened in time, whatever the slow ones hold.
    QCOMPARE(lateDoors(sim, 3, answerMs), QStringList());
    QCOMPARE(countActions(sim, 3, QStringLiteral("door-open")), rounds);
    QVERIFY(settled);
    // The slow ones: no door opened after its answer time; the late answers were not sent and their
    // passages are refused (30), so the granted rows are exactly the doors opened.
    for (int n = 1; n <= 3; ++n) {
        QCOMPARE(lateDoors(sim, n, answerMs + 200), QStringList());
        const QString mismatch = doorsMatchRows(db, sim, n, rounds);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }
    QVERIFY(countActions(sim, 1, QStringLiteral("door-open")) < rounds);
    QVERIFY(panel.form.answers()->doorsNotOpened() > 0);
    QVERIFY(panel.form.answers()->workers() <= AnswerQueue::DefaultMaxWorkers);
    QVERIFY(panel.shutDown());
}

void TestPanel::doorCommandsUnderAFlood() {
    // A slow terminal gets twenty swipes at once, granted and unknown cards in turn: far more than its queue
    // of answers holds.
    TestDatabase db(QStringLiteral("panel"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    ZkTerminalSimThread sim(1);
    QVERIFY2(sim.isReady(), qPrintable(sim.error()));
    QVERIFY(addDevice(db, 1, Loopback, sim.port(1)));
    QVERIFY(addPerson(db, QStringLiteral("20001"), QStringLiteral("Ali"), QStringLiteral("Veli"), {1}));
    QVERIFY(addPerson(db, QStringLiteral("20002"), QStringLiteral("Ayşe"), QStringLiteral("Kaya"), {}));
    TestHome home(db.params());

    Panel panel({}, 10);
    QVERIFY(waitForAction(sim, 1, QStringLiteral("events")));
    sim.command(QStringLiteral("slow 1 200"));
    sim.onTerminal(1, [](ZkSimTerminal& t) {
        for (int i = 0; i < 20; ++i)
            t.swipe(i % 2 ? QString::number(30000 + i) : QString::number(20001 + i / 2 % 2), 1, 0);
    });
    QTRY_COMPARE_WITH_TIMEOUT(db.count(QStringLiteral("hareketler"), QStringLiteral("cihaz=1")), 20, 15000);
    QVERIFY(answersSettled(panel.form));

    // Refusals made room and were counted; no door command vanished: each granted passage opened its door
    // in time or is recorded as refused (30).
    QVERIFY(panel.form.answers()->dropped() > 0);
    const QString mismatch = doorsMatchRows(db, sim, 1, 10);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QCOMPARE(lateDoors(sim, 1, 3200), QStringList());
    QCOMPARE(int(panel.form.answers()->doorsNotOpened()),
             10 - countActions(sim, 1, QStringLiteral("door-open")));
    QCOMPARE(db.count(QStringLiteral("hareketler"), QStringLiteral("cihaz=1 and durummesaj=5")), 10);
    QVERIFY(panel.shutDown());
}

namespace {
// Where a check box of a cell is drawn: a click there toggles it.
QPoint checkBoxOf(QTableView* view, const QModelIndex& index) {
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.rect = view->visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    return view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view).center();
}
} // namespace

void TestPanel::gridClicksAndTray() {
    TestDatabase db(QStringLiteral("panel"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    ZkTerminalSimThread sim(3);
    QVERIFY2(sim.isReady(), qPrintable(sim.error()));
    for (int n = 1; n <= 3; ++n)
        QVERIFY(addDevice(db, n, Loopback, sim.port(n)));
    TestHome home(db.params());
    home.set(QStringLiteral("ayarlar"), QStringLiteral("ElleKapiAc"), QStringLiteral("1"));

    // Started before the desktop's tray exists.
    auto tray = std::make_shared<std::atomic<bool>>(false);
    Tpanelform::Options o = Panel::options({}, 1);
    o.trayAvailable = [tray] { return tray->load(); };
    o.trayPollMs = 100;
    Panel panel(o);
    auto* icon = panel.form.findChild<QSystemTrayIcon*>(QStringLiteral("trayikon"));
    QVERIFY(icon && !icon->isVisible());
    tray->store(true);
    QTRY_VERIFY(icon->isVisible());

    DeviceTable* table = panel.datalar.cihaztable();
    auto* grid = panel.form.findChild<QTableView*>(QStringLiteral("CihazGrid"));
    auto* kapiAc = panel.form.findChild<QPushButton*>(QStringLiteral("KapiAcButon"));
    auto* post = panel.form.findChild<QWidget*>(QStringLiteral("PostButton"));
    QVERIFY(QTest::qWaitForWindowExposed(&panel.form));
    for (int n = 1; n <= 3; ++n)
        QTRY_COMPARE(durum(db, n), 1);
    // At start the first row is highlighted, and it is the table's row.
    QCOMPARE(grid->currentIndex().row(), 0);
    QCOMPARE(table->currentRow(), 0);

    // Row 3 highlighted, then "Aktif" unticked on row 2: the highlight and the table's row are one, and
    // the door opened is the highlighted row's.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(table->index(2, DeviceTable::CihazAdi)).center());
    QCOMPARE(table->currentRow(), 2);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      checkBoxOf(grid, table->index(1, DeviceTable::Aktif)));
    QVERIFY(table->isEditing());
    QCOMPARE(table->index(1, DeviceTable::Aktif).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(grid->currentIndex().row(), table->currentRow());
    const int highlighted = grid->currentIndex().row();
    const int door = table->field(highlighted, QStringLiteral("cihazno")).toInt();
    kapiAc->click();
    QVERIFY(waitForAction(sim, door, QStringLiteral("door-open")));
    QTest::qWait(300);
    for (int n = 1; n <= 3; ++n)
        QCOMPARE(countActions(sim, n, QStringLiteral("door-open")), n == door ? 1 : 0);
    panel.form.findChild<QToolButton*>(QStringLiteral("CancelButton"))->click();
    QVERIFY(!table->isEditing());

    // Editors committed without a change: the list stays in browse and keeps following the states.
    grid->edit(table->index(0, DeviceTable::CihazAdi));
    auto* line = grid->findChild<QLineEdit*>();
    QVERIFY(line);
    QTest::keyClick(line, Qt::Key_Return);
    QVERIFY(!table->isEditing());
    QTRY_VERIFY(!grid->findChild<QLineEdit*>()); // the first editor is gone
    grid->setCurrentIndex(table->index(0, DeviceTable::BaglantiTipi));
    grid->edit(table->index(0, DeviceTable::BaglantiTipi));
    QComboBox* box = nullptr;
    QTRY_VERIFY((box = grid->findChild<QComboBox*>()));
    QVERIFY(box);
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(!table->isEditing());
    QVERIFY(!post->isEnabled());
    sim.command(QStringLiteral("refuse 1"));
    sim.command(QStringLiteral("drop 1"));
    QTRY_COMPARE(table->index(0, DeviceTable::Durum).data().toString(), QStringLiteral("Bağ. Kurulamadı"));
    QVERIFY(panel.shutDown());
}

void TestPanel::lostLinkRetriedAtOnce() {
    TestDatabase db(QStringLiteral("panel"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    ZkTerminalSimThread sim(1);
    QVERIFY2(sim.isReady(), qPrintable(sim.error()));
    QVERIFY(addDevice(db, 1, Loopback, sim.port(1)));
    TestHome home(db.params());

    Panel panel({}, 10); // the real 9.5 s cycle
    QVERIFY(waitForAction(sim, 1, QStringLiteral("events")));
    QTRY_COMPARE(durum(db, 1), 1);
    QTest::qWait(200);
    // The terminal drops the link and takes the next one: linked again long before the cycle's end.
    QElapsedTimer clock;
    clock.start();
    sim.command(QStringLiteral("drop 1"));
    QVERIFY(waitForAction(sim, 1, QStringLiteral("events"), 2, 9000));
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(panel.shutDown());
}

// A device whose lock another session holds is neither linked nor reset; it is taken over once the lock
// is free, and given up when the lock's session is killed and another takes the lock meanwhile.
void TestPanel::deviceServedElsewhere() {
    TestDatabase db(QStringLiteral("panel"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    ZkTerminalSimThread sim(2);
    QVERIFY2(sim.isReady(), qPrintable(sim.error()));
    QVERIFY(addDevice(db, 1, Loopback, sim.port(1), 1, 1));
    QVERIFY(addDevice(db, 2, Loopback, sim.port(2), 1, 1));
    TestHome home(db.params());
    const QString lock1 = DeviceLocks::lockName(db.name(), 1);
    // The other program: this test's own session.
    QCOMPARE(db.scalar(QStringLiteral("select get_lock('%1', 0)").arg(lock1)).toInt(), 1);

    Panel panel({QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("2")});
    QVERIFY(waitForAction(sim, 2, QStringLiteral("events")));
    QTRY_COMPARE(durum(db, 2), 1);
    const auto stateText = [&](int row) {
        return panel.datalar.cihaztable()->index(row, DeviceTable::Durum).data().toString();
    };
    QCOMPARE(stateText(0), QStringLiteral("Başka bir programca kullanılıyor"));
    QCOMPARE(countActions(sim, 1, QStringLiteral("connected")), 0);
    // Its state is the other program's: not reset, not written.
    QCOMPARE(durum(db, 1), 1);
    QVERIFY(db.run(QStringLiteral("update cihazlar set durum=7 where cihazno=1;")));

    // The other program stops: taken over within 10 s.
    QCOMPARE(db.scalar(QStringLiteral("select release_lock('%1')").arg(lock1)).toInt(), 1);
    QVERIFY(waitForAction(sim, 1, QStringLiteral("events"), 1, 10000));
    QTRY_COMPARE(durum(db, 1), 1);
    QTRY_COMPARE(stateText(0), QStringLiteral("Bağlantı Kuruldu"));

    // The panel's lock session is killed and another session takes device 1's lock before the panel
    // asks again: the panel notices, drops that link and keeps device 2.
    const qint64 session = db.scalar(QStringLiteral("select is_used_lock('%1')").arg(lock1)).toLongLong();
    QVERIFY(session > 0);
    QVERIFY(db.run(QStringLiteral("kill connection %1;").arg(session)));
    // The killed session ends a moment after the kill returns.
    QCOMPARE(db.scalar(QStringLiteral("select get_lock('%1', 5)").arg(lock1)).toInt(), 1);
    QVERIFY(waitForAction(sim, 1, QStringLiteral("disconnected"), 1, 10000));
    QTRY_COMPARE(stateText(0), QStringLiteral("Başka bir programca kullanılıyor"));
    // Device 2's lock went with the session too: taken again and linked again.
    QVERIFY(waitForAction(sim, 2, QStringLiteral("events"), 2, 10000));
    QCOMPARE(countActions(sim, 1, QStringLiteral("connected")), 1);
    QVERIFY(panel.shutDown());
    // Stopped: its locks are free (once the server has ended the session).
    QTRY_VERIFY(
        db.scalar(QStringLiteral("select is_used_lock('%1')").arg(DeviceLocks::lockName(db.name(), 2)))
            .isNull());
}

namespace {

// The panel program with the test's program folder.
struct PanelProcess {
    QProcess process;
    QByteArray err;

    explicit PanelProcess(const QStringList& args,
                          const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(binDir() + QStringLiteral("/panel"), args);
    }
    ~PanelProcess() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
    // Waits until the program's log holds the text.
    bool waitForLog(const QByteArray& text, int timeoutMs = 10000) {
        QDeadlineTimer deadline(timeoutMs);
        while (!err.contains(text)) {
            if (deadline.hasExpired() || process.state() == QProcess::NotRunning) return false;
            process.waitForReadyRead(50);
            err += process.readAllStandardError();
            QCoreApplication::processEvents();
        }
        return true;
    }
    bool endsWith(int code, int timeoutMs = 10000) {
        QDeadlineTimer deadline(timeoutMs);
        while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            process.waitForFinished(50);
            QCoreApplication::processEvents();
        }
        err += process.readAllStandardError();
        return process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == code;
    }
};

} // namespace

void TestPanel::programCommandLine_data() {
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "";
    QTest::newRow("-h after a name") << QStringList{"A", "3", "-h"} << 0 << "";
    QTest::newRow("no name") << QStringList() << 2 << "no instance name";
    QTest::newRow("unknown option") << QStringList{"--verbose"} << 2 << "unknown option --verbose";
    QTest::newRow("unknown option among devices") << QStringList{"A", "3", "-x"} << 2 << "unknown option -x";
    QTest::newRow("comma-separated devices")
        << QStringList{"guney", "1,2"} << 2 << "\"1,2\" is not a device number";
    QTest::newRow("no device left") << QStringList{"A", "-3"} << 2 << "the device list names no device";
}

void TestPanel::programCommandLine() {
    QFETCH(QStringList, params);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    // No display and no database are needed to be told how to run it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("VELTRANA_HOME"), QStringLiteral("/nonexistent"));
    PanelProcess panel(params, env);
    QVERIFY2(panel.endsWith(exitCode), panel.err.constData());
    const QString out = QString::fromUtf8(panel.process.readAllStandardOutput());
    const QString err = QString::fromUtf8(panel.err);
    if (exitCode == 0) {
        QVERIFY(out.startsWith(QLatin1String("usage: panel NAME [DEVICE...]")));
        QVERIFY(err.isEmpty());
    } else {
        QVERIFY2(err.contains(error), qPrintable(err));
        QVERIFY(err.contains(QLatin1String("usage: panel NAME [DEVICE...]")));
        QVERIFY(out.isEmpty());
    }
}

void TestPanel::programInstancesAndSignals() {
    TestDatabase db(QStringLiteral("panel"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    ZkTerminalSimThread sim(1);
    QVERIFY2(sim.isReady(), qPrintable(sim.error()));
    QVERIFY(addDevice(db, 1, Loopback, sim.port(1)));
    TestHome home(db.params());
    const QString a = uniqueName("A");
    const QString b = uniqueName("B");

    PanelProcess first({a, QStringLiteral("1")});
    QVERIFY2(first.waitForLog("started 1 channels"), first.err.constData());
    QVERIFY(waitForAction(sim, 1, QStringLiteral("events")));

    // Same name: brings the first to the front and ends.
    PanelProcess second({a});
    QVERIFY2(second.endsWith(0), second.err.constData());
    QVERIFY2(first.waitForLog("brought to the front"), first.err.constData());

    // Another name runs beside it.
    PanelProcess other({b, QStringLiteral("99")});
    QVERIFY2(other.waitForLog("started 0 channels"), other.err.constData());

    // SIGTERM and SIGINT: the orderly shutdown without the question.
    ::kill(pid_t(first.process.processId()), SIGTERM);
    QVERIFY2(first.endsWith(0), first.err.constData());
    QVERIFY(waitForAction(sim, 1, QStringLiteral("disconnected")));
    ::kill(pid_t(other.process.processId()), SIGINT);
    QVERIFY2(other.endsWith(0), other.err.constData());
}

void TestPanel::hungDatabase() {
    TestDatabase db(QStringLiteral("panel"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    ZkTerminalSimThread sim(2);
    QVERIFY2(sim.isReady(), qPrintable(sim.error()));
    QVERIFY(addDevice(db, 1, Loopback, sim.port(1)));
    QVERIFY(addDevice(db, 2, Loopback, sim.port(2)));
    QVERIFY(addPerson(db, QStringLiteral("00123"), QStringLiteral("Ali"), QStringLiteral("Veli"), {1, 2}));
    QVERIFY(addPerson(db, QStringLiteral("00124"), QStringLiteral("Ayşe"), QStringLiteral("Kaya"), {1, 2}));
    TcpProxy proxy(db.params().host, quint16(db.params().port));
    QVERIFY(proxy.isReady());
    ConnectionParams viaProxy = db.params();
    viaProxy.port = proxy.port();
    TestHome home(viaProxy);
    home.set(QStringLiteral("ayarlar"), QStringLiteral("CevapSuresi"), QStringLiteral("1500"));

    PanelProcess panel({uniqueName("hung"), QStringLiteral("1"), QStringLiteral("2")});
    QVERIFY2(panel.waitForLog("started 2 channels"), panel.err.constData());
    QVERIFY(waitForAction(sim, 1, QStringLiteral("events")));
    QVERIFY(waitForAction(sim, 2, QStringLiteral("events")));
    sim.command(QStringLiteral("swipe 1 123"));
    QVERIFY(waitForAction(sim, 1, QStringLiteral("door-open")));
    sim.clearActions();

    // The server hangs (its process stopped): swipes at both doors meanwhile.
    proxy.pause();
    sim.command(QStringLiteral("swipe 1 124"));
    sim.command(QStringLiteral("swipe 2 123"));
    QTest::qWait(4000);
    // It comes back: nothing queued during the hang opens a door, late as it would be.
    proxy.resume();
    QTest::qWait(2000);
    QCOMPARE(countActions(sim, 1, QStringLiteral("door-open")), 0);
    QCOMPARE(countActions(sim, 2, QStringLiteral("door-open")), 0);
    // A fresh swipe is decided normally again.
    QTest::qWait(1000);
    sim.command(QStringLiteral("swipe 2 124"));
    QVERIFY(waitForAction(sim, 2, QStringLiteral("door-open"), 1, 10000));

    // Hung again with swipes waiting: SIGTERM still ends the panel within 5 s.
    proxy.pause();
    sim.command(QStringLiteral("swipe 1 123"));
    sim.command(QStringLiteral("swipe 2 123"));
    QTest::qWait(500);
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(panel.process.processId()), SIGTERM);
    QVERIFY2(panel.endsWith(0, 10000), panel.err.constData());
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    proxy.resume();
}

void TestPanel::oldLibraryEndsTheProgram() {
    TestDatabase db(QStringLiteral("panel"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    TestHome home(db.params());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELTRANA_ZK_LIBRARY_VERSION"), QStringLiteral("6.0.3.2"));
    PanelProcess panel({uniqueName("old")}, env);
    QVERIFY2(panel.endsWith(1), panel.err.constData());
    QVERIFY(QString::fromUtf8(panel.err).contains(
        QStringLiteral("Zkemkeeper.dll dosyasının versiyonu gerekenden daha düşük.")));
    QCOMPARE(db.scalar("select count(*) from cihazlar where durum<>0").toInt(), 0);
}

QTEST_MAIN(TestPanel)
#include "tst_panel.moc"
