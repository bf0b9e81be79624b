/*
 * Records the program title and sets the application up in Turkish: the default locale, the
 * WindowMemory event filter, and Qt's own translation catalogue.
 */
#include "platform/ui/ProgramUi.h"

#include "platform/ui/WindowMemory.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>

Q_LOGGING_CATEGORY(lcProgramUi, "veltrana.ui.program")

namespace {
QString& programTitle() {
    static QString title;
    return title;
}
} // namespace

bool ProgramUi::setUp(const QString& title) {
    programTitle() = title;
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    // Every QLocale built later without arguments takes these Turkish formats.
    QLocale::setDefault(turkish);
    WindowMemory::install();
    // "qt" is the catalogue that pulls in qtbase and the other modules' Turkish texts.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // It is parented to the application so it lives as long as the application does; on a failed
    // load it is deleted and not installed.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(turkish, QStringLiteral("qt"), QStringLiteral("_"), folder)) {
        qCWarning(lcProgramUi) << "Qt's Turkish translations not found in" << folder
                               << "(package qt6-translations-l10n); Qt's own dialogs stay in English";
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

QString ProgramUi::title() {
    return programTitle();
}
