// The console: the operators' workstation.
#include "console/pdks/PdksCommands.h"
#include "console/shell/AnaForm.h"
#include "console/shell/PlaceholderFamily.h"
#include "console/shell/SplashForm.h"
#include "platform/db/DbError.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SingleInstance.h"

#ifdef VELTRANA_HAVE_CONSOLE_DATA
#include "console/shell/DatalarBinding.h"
#endif

#include <QApplication>
#include <QLoggingCategory>
#include <memory>

Q_LOGGING_CATEGORY(lcConsole, "veltrana.console")

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString title = QStringLiteral("Veltrana Access Control");
    QApplication::setApplicationName(QStringLiteral("console"));
    QApplication::setApplicationVersion(SplashForm::fileVersion());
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
    QApplication::setApplicationDisplayName(title);

    std::unique_ptr<AnaForm> ana;
    try {
        ana = std::make_unique<AnaForm>();
#ifdef VELTRANA_HAVE_CONSOLE_DATA
        // The main window frees the module when the start-up fails or the program ends.
        ana->setData(bindDatalar(new TDatalar(ana->settings())));
#else
        qCWarning(lcConsole) << "built without the data module: the console cannot connect";
#endif
        // The windows of the other console areas register their commands here as they are built.
        registerPdksCommands(*ana);

        // The device family of access.ini; families without a real implementation serve no device.
        PlaceholderFamily::registerMissing();
        DeviceFamilyContext context;
        context.mainWindow = ana.get();
        context.settings = &ana->settings();
        context.accessIni = &ana->accessIni();
        ana->setDeviceFamily(DeviceFamilies::create(ana->deviceModel(), context));
    } catch (const std::exception& e) {
        splash.reset();
        QApplication::restoreOverrideCursor();
        const auto* db = dynamic_cast<const DbError*>(&e);
        dialogs().error(db ? db->message() : QString::fromLocal8Bit(e.what()));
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
