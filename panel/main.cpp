// The panel: unattended service of the ZK terminals.
#include "core/CommandLine.h"
#include "core/settings/AccessSettings.h"
#include "panel/Datalar.h"
#include "panel/PanelArgs.h"
#include "panel/PanelForm.h"
#include "panel/UnixSignals.h"
#include "platform/ui/ProgramUi.h"
#include "platform/ui/SingleInstance.h"

#include <QApplication>
#include <QLoggingCategory>

#include <cstdio>

int main(int argc, char** argv) {
    // The command line is checked before anything needs a display or the database.
    QStringList parameters;
    for (int i = 1; i < argc; ++i)
        parameters << QString::fromLocal8Bit(argv[i]);
    const PanelArgs args = PanelArgs::parse(parameters);
    if (args.help) {
        std::fputs(qPrintable(PanelArgs::usage()), stdout);
        return 0;
    }
    if (!args.error.isEmpty()) {
        std::fprintf(stderr, "panel: %s\n%s", qPrintable(args.error), qPrintable(PanelArgs::usage()));
        return 2;
    }

    CommandLine::ensureRuntimeDir(); // a service has no session
    QApplication app(argc, argv);
    // Log lines of a service: when and which component. The environment overrides both.
    qSetMessagePattern(QStringLiteral("%{time yyyy-MM-dd hh:mm:ss.zzz} %{category} %{type}: %{message}"));
    QLoggingCategory::setFilterRules(QStringLiteral("veltrana.*.debug=false\nveltrana.db.debug=false"));
    // The window is hidden to the tray at times; only the shutdown ends the program.
    app.setQuitOnLastWindowClosed(false);
    ProgramUi::setUp(args.applicationTitle());

    SingleInstance guard(args.applicationTitle());
    if (!guard.isPrimary()) {
        guard.activatePrimary();
        return 0;
    }

    Tdatalar datalar(AccessSettings::loadDefault());
    Tpanelform::Options options;
    options.args = args;
    Tpanelform form(datalar, options);
    if (form.libraryTooOld()) return 1;

    QObject::connect(&guard, &SingleInstance::activationRequested, &form, &Tpanelform::Goster);
    UnixSignals unixSignals;
    // A service manager's stop: the orderly shutdown, without the question.
    QObject::connect(&unixSignals, &UnixSignals::received, &form, [&form] { form.programkapa(false); });
    QObject::connect(&form, &Tpanelform::shutdownFinished, &app, &QCoreApplication::quit);
    form.show();
    return app.exec();
}
