// The console: the operators' workstation.
#include "console/ConsoleWindows.h"
#include "console/shell/AnaForm.h"
#include "console/shell/SplashForm.h"
#include "core/CommandLine.h"
#include "platform/db/DbError.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ProgramUi.h"
#include "platform/ui/SingleInstance.h"

#include <QApplication>
#include <cstdio>
#include <memory>

namespace {
const char* const Usage =
    "usage: console [Qt options such as -platform NAME]\n"
    "The operators' workstation of Veltrana Access Control. It reads access.ini in its program folder\n"
    "(the executable's folder, or $VELTRANA_HOME). Without a display run it under Xvfb:\n"
    "  xvfb-run -a console\n";

bool hasDisplay() {
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
           qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}
} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--help" || a == "-h" || a == "-?") {
            fputs(Usage, stdout);
            return 0;
        }
    }
    // Qt would abort without a window system; say what to do instead.
    if (!hasDisplay()) {
        fputs("console: no display (DISPLAY is not set).\n", stderr);
        fputs(Usage, stderr);
        return 2;
    }
    CommandLine::ensureRuntimeDir();
    QApplication app(argc, argv);
    // Qt has taken its own options out of argv; the console has none of its own.
    if (argc > 1) {
        fprintf(stderr, "console: unknown argument: %s\n", argv[1]);
        fputs(Usage, stderr);
        return 2;
    }
    const QString title = QStringLiteral("Veltrana Access Control");
    QApplication::setApplicationName(QStringLiteral("console"));
    QApplication::setApplicationVersion(SplashForm::fileVersion());
    ProgramUi::setUp(title);
    // The close box only hides the main window; the program ends through its exit command.
    QApplication::setQuitOnLastWindowClosed(false);

    // One console per title: a second start brings the first to the front and ends without a window.
    SingleInstance guard(title);
    if (!guard.isPrimary()) {
        guard.activatePrimary();
        return 0;
    }

    auto splash = std::make_unique<SplashForm>();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    splash->show();
    QApplication::processEvents();

    std::unique_ptr<AnaForm> ana;
    try {
        ana = std::make_unique<AnaForm>();
        wireConsole(*ana);
    } catch (const std::exception& e) {
        splash.reset();
        QApplication::restoreOverrideCursor();
        if (const auto* db = dynamic_cast<const DbError*>(&e))
            dialogs().error(*db);
        else
            dialogs().error(QString::fromLocal8Bit(e.what()));
        return 1;
    }
    QObject::connect(&guard, &SingleInstance::activationRequested, ana.get(),
                     [w = ana.get()] { SingleInstance::bringToFront(w); });

    splash.reset();
    QApplication::restoreOverrideCursor();
    ana->show();
    const int code = QApplication::exec();
    ana.reset();
    return code;
}
