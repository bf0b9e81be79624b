// ./run.sh demo as a user runs it: the sample site's database, emulated terminals, the panel and the
// console, a card swiped through the emulator's control port, and every program stopped at the end.
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>

#include <csignal>
#include <unistd.h>

namespace {

// Processes of one demo run: the database server names the run's folder on its command line, everything
// started after the sample site carries it in its environment (VELTRANA_HOME).
QList<int> processesOf(const QString& folder, const QByteArray& name = {}) {
    QList<int> pids;
    const QByteArray needle = folder.toLocal8Bit();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number || pid == ::getpid()) continue;
        const QString base = QStringLiteral("/proc/") + entry + QLatin1Char('/');
        if (!name.isEmpty()) {
            QFile comm(base + QStringLiteral("comm"));
            if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name) continue;
        }
        for (const char* file : {"cmdline", "environ"}) {
            QFile f(base + QLatin1String(file));
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(needle)) {
                pids << pid;
                break;
            }
        }
    }
    return pids;
}

// One run of ./run.sh demo in a session of its own, so that a Ctrl+C can reach its whole process group.
class DemoRun {
public:
    explicit DemoRun(const QProcessEnvironment& env) {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setProcessEnvironment(env);
        m_process.setChildProcessModifier([] { ::setsid(); });
        m_process.start(QStringLiteral("bash"),
                        {sourceDir() + QStringLiteral("/run.sh"), QStringLiteral("demo")});
    }
    ~DemoRun() {
        if (m_process.state() == QProcess::NotRunning) return;
        ::kill(pid_t(m_process.processId()), SIGTERM);
        m_process.waitForFinished(60000);
    }
    // Waits until the output holds a match of the pattern; its first group, or a null string.
    QString waitFor(const QRegularExpression& pattern, int timeoutMs) {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            m_output += m_process.readAll();
            const QRegularExpressionMatch m = pattern.match(QString::fromUtf8(m_output));
            if (m.hasMatch()) return m.captured(m.lastCapturedIndex() >= 1 ? 1 : 0);
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) return {};
            m_process.waitForReadyRead(int(qBound(qint64(1), deadline.remainingTime(), qint64(1000))));
        }
    }
    bool finish(int timeoutMs) {
        const bool done = m_process.waitForFinished(timeoutMs);
        m_output += m_process.readAll();
        return done;
    }
    qint64 pid() const { return m_process.processId(); }
    int exitCode() const { return m_process.exitCode(); }
    QByteArray output() const { return m_output; }

private:
    QProcess m_process;
    QByteArray m_output;
};

QString runTool(const QString& program, const QStringList& args, int* status) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(30000);
    *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

// One line command on the emulator's control port.
QString controlCommand(quint16 port, const QByteArray& line) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(5000)) return {};
    s.write(line + '\n');
    while (!s.canReadLine() && s.waitForReadyRead(5000)) {
    }
    return QString::fromUtf8(s.readLine()).trimmed();
}

} // namespace

class TstDemo : public QObject {
    Q_OBJECT

private slots:
    void withoutDisplaySaysHowAndStartsNothing() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(name));
        // A folder that does not exist: the message must come before the programs are looked for.
        env.insert(QStringLiteral("VELTRANA_BIN_DIR"), QStringLiteral("/nonexistent"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("bash"), {sourceDir() + QStringLiteral("/run.sh"), QStringLiteral("demo")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 2);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("xvfb-run -a ./run.sh demo")), qPrintable(err));
        QVERIFY2(!err.contains(QStringLiteral("nonexistent")), qPrintable(err));
    }

    void runsAndStopsEverything_data() {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<int>("status");
        QTest::newRow("Ctrl+C") << QStringLiteral("interrupt") << 130;
        QTest::newRow("SIGTERM to run.sh") << QStringLiteral("terminate") << 143;
        QTest::newRow("the console ends") << QStringLiteral("console") << 128 + SIGTERM;
    }
    void runsAndStopsEverything() {
        QFETCH(QString, ending);
        QFETCH(int, status);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("VELTRANA_BIN_DIR"), binDir());
        env.insert(QStringLiteral("VELTRANA_DEMO_FREE_PORTS"), QStringLiteral("1"));
        DemoRun demo(env);

        // The tour is printed once the console has logged in.
        const QString folder = demo.waitFor(QRegularExpression(QStringLiteral("folder +(\\S+)")), 240000);
        QVERIFY2(!folder.isEmpty(), demo.output().constData());
        QVERIFY(demo.waitFor(QRegularExpression(QStringLiteral("What the terminals do")), 10000).size());
        QVERIFY2(demo.output().contains("logged in as operator: full rights"), demo.output().constData());
        const quint16 control = quint16(
            demo.waitFor(QRegularExpression(QStringLiteral("control port 127\\.0\\.0\\.1:(\\d+)")), 1000)
                .toUInt());
        QVERIFY(control > 0);
        QVERIFY(QDir(folder).exists());
        QVERIFY(!processesOf(folder, "console").isEmpty());

        // The tour's swipe: the panel decides and the terminal opens the door.
        int swipeStatus = -1;
        const QString answer = runTool(
            sourceDir() + QStringLiteral("/scripts/swipe"),
            {QStringLiteral("--port"), QString::number(control), QStringLiteral("101"), QStringLiteral("1")},
            &swipeStatus);
        QCOMPARE(swipeStatus, 0);
        QVERIFY2(answer.startsWith(QStringLiteral("ok sent=1")), qPrintable(answer));
        QVERIFY2(!demo.waitFor(QRegularExpression(QStringLiteral("T1 \\S+ door-open")), 30000).isEmpty(),
                 demo.output().constData());
        // Only the panel links to the terminals: the console follows the passages and drives none.
        const QString links = controlCommand(control, "status");
        QVERIFY2(links.contains(QStringLiteral("T1 port=")) && links.count(QStringLiteral(" links=1 ")) == 3,
                 qPrintable(links));

        if (ending == QLatin1String("interrupt")) {
            QVERIFY(::kill(-pid_t(demo.pid()), SIGINT) == 0);
        } else if (ending == QLatin1String("terminate")) {
            QVERIFY(::kill(pid_t(demo.pid()), SIGTERM) == 0);
        } else {
            for (int pid : processesOf(folder, "console"))
                QVERIFY(::kill(pid_t(pid), SIGTERM) == 0);
        }
        QVERIFY2(demo.finish(120000), demo.output().constData());
        QCOMPARE(demo.exitCode(), status);
        QVERIFY2(!QDir(folder).exists(), qPrintable(folder));
        const QList<int> left = processesOf(folder);
        QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("left running: %1").arg(left.size())));
    }
};

QTEST_GUILESS_MAIN(TstDemo)
#include "tst_demo.moc"
