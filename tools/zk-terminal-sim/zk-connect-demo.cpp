// zk-connect-demo HOST PORT [COMMKEY]
// Links the ZK binding to a terminal (real or emulated), prints every passage it reports and
// answers it like the panel does for an allowed card: door, tone, screen text, normal screen.

#include "core/CommandLine.h"
#include "platform/zk/ZkDevice.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <cstdio>

namespace {

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const char* usage =
        "usage: zk-connect-demo HOST PORT [COMMKEY]\n"
        "  Links the ZK binding to a terminal, prints every passage and answers it as granted.\n";
    for (const QString& a : args.mid(1)) {
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (a.startsWith(QLatin1Char('-')))
            CommandLine::fail(QStringLiteral("zk-connect-demo"), QStringLiteral("unknown option %1").arg(a));
    }
    bool portOk = false;
    bool keyOk = true;
    // COMMKEY is optional, so keyOk starts true and an absent key stays 0, while a missing PORT
    // leaves portOk false.
    const int port = args.size() > 2 ? args[2].toInt(&portOk) : 0;
    const quint32 key = args.size() > 3 ? args[3].toUInt(&keyOk) : 0;
    // args includes the program name: "zk-connect-demo host 5000" has three entries, giving port
    // 5000 and key 0; a fifth entry or a non-numeric PORT or KEY prints the usage and exits 2.
    if (args.size() < 3 || args.size() > 4 || !portOk || !keyOk) {
        std::fputs(usage, stderr);
        return 2;
    }
    const QString host = args[1];

    ZkDevice* device = createZkDevice(ZkDeviceOptions{key, {}}, &app);
    QString version;
    device->ReadLibraryVersion(version);
    say(QStringLiteral("binding version %1").arg(version));

    // Supervision reuses link, so each reconnect opens the link and subscribes to events again
    // before reporting success.
    auto link = [device, host, port] {
        if (!device->OpenNetLink(host, port)) {
            say(QStringLiteral("not connected to %1:%2").arg(host).arg(port));
            return false;
        }
        device->ListenEvents(device->MachineNumber(), 32767);
        say(QStringLiteral("connected to %1:%2").arg(host).arg(port));
        return true;
    };
    bool connected = link();

    QObject::connect(
        device, &ZkDevice::OnAttTransactionEx, device,
        [device](const QString& enroll, int, int state, int verify, int year, int month, int day, int hour,
                 int minute, int second, int workCode) {
            say(QStringLiteral("event enroll=%1 verify=%2 state=%3 time=%4-%5-%6 %7:%8:%9 "
                               "workcode=%10")
                    .arg(enroll)
                    .arg(verify)
                    .arg(state)
                    .arg(year)
                    .arg(month)
                    .arg(day)
                    .arg(hour, 2, 10, QLatin1Char('0'))
                    .arg(minute, 2, 10, QLatin1Char('0'))
                    .arg(second, 2, 10, QLatin1Char('0'))
                    .arg(workCode));
            // Answer off the event's thread, as the panel's answer threads do.
            QThread* answer = QThread::create([device, enroll] {
                // Each passage is answered on its own thread, which deletes itself when finished,
                // so the one-second screen pause never holds up the next event.
                const bool door = device->TriggerDoor(1, 30);
                device->PlayTone(0);
                // When ScreenUnavailable(1) reports true the screen steps are skipped, while the
                // door and tone are still sent.
                if (!device->ScreenUnavailable(1)) {
                    device->BlankScreen();
                    device->WriteScreenLine(0, 0, QStringLiteral("  İzin verildi  "));
                    device->WriteScreenLine(1, 0, QStringLiteral("     ") + enroll);
                    QThread::msleep(1000);
                    device->RestoreScreen(1);
                }
                say(QStringLiteral("answered enroll=%1 door=%2").arg(enroll, door ? "ok" : "failed"));
            });
            QObject::connect(answer, &QThread::finished, answer, &QObject::deleteLater);
            answer->start();
        });

    // Link supervision: probe, and reconnect after a loss.
    QTimer supervise;
    // [&] captures connected and device from main's frame, which outlives the timer because
    // app.exec only returns at exit.
    QObject::connect(&supervise, &QTimer::timeout, device, [&] {
        int value = 0;
        // Every two seconds a link counts as alive only if the status read succeeds and gives a
        // nonzero value; otherwise, or after an earlier failed link, a new link is attempted, and
        // "link lost" is printed only on the change from connected.
        if (connected && device->ReadStatusValue(1, ZkDevice::StatusNetworkLink, value) && value != 0) return;
        if (connected) say(QStringLiteral("link lost"));
        connected = link();
    });
    supervise.start(2000);
    return app.exec();
}
