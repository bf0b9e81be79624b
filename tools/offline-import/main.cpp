// offline-import: the offline record import without the window, for sites that collect the terminals'
// record files on a schedule. Reads access.ini like the console and prints the window's two counts.
#include "console/pdks/OfflineImport.h"
#include "core/settings/AccessSettings.h"
#include "platform/ini/IniFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

namespace {

// Shown on -h or --help and after each usage error; the exit codes it lists are the ones main
// returns.
const char* const Help =
    "usage: offline-import [--file PATH] [--format 1|2|3]\n"
    "  Stages the record file (default: [ayarlar] KayitYeri of access.ini, else Kq740.txt in the program\n"
    "  folder) in hareket_tampon, deletes it, and imports every staged row that matches a person. The\n"
    "  default file may be absent (nothing to import); a file named with --file must exist.\n"
    "  Exit status: 0 done, 1 a statement failed, 2 bad argument, missing --file, unreachable server or\n"
    "  unreadable file.\n";

// Every argument problem exits with status 2.
int usage(const QString& error) {
    QTextStream(stderr) << "offline-import: " << error << "\n" << Help;
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // The one access.ini read here supplies both the import defaults and, later, the connection
    // settings.
    const IniFile ini(AccessSettings::iniPath());
    // Defaults come from the file first, so --file and --format only override them; if an option
    // is given twice, the last value wins.
    OfflineImport::Settings settings = OfflineImport::settingsFrom(ini);
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            QTextStream(stdout) << Help;
            return 0;
        }
        // The value is checked to exist before ++i takes it, so a trailing --file or --format is a
        // usage error.
        if ((a == QLatin1String("--file") || a == QLatin1String("--format")) && i + 1 >= args.size())
            return usage(QStringLiteral("%1 needs a value").arg(a));
        if (a == QLatin1String("--file")) {
            settings.path = args[++i];
            if (settings.path.trimmed().isEmpty()) return usage(QStringLiteral("--file needs a path"));
            // The configured file may well be absent (nothing collected yet); a named one is a typo.
            if (!QFileInfo::exists(settings.path)) {
                QTextStream(stderr) << "offline-import: " << settings.path << ": no such file\n";
                return 2;
            }
        } else if (a == QLatin1String("--format")) {
            bool ok = false;
            settings.format = args[++i].toInt(&ok);
            // --format must be a number that validFormat accepts.
            if (!ok || !OfflineImport::validFormat(settings.format))
                return usage(QStringLiteral("bad --format value \"%1\" (1, 2 or 3)").arg(args[i]));
        } else {
            return usage(QStringLiteral("unknown argument %1").arg(a));
        }
    }

    const AccessSettings access = AccessSettings::load(ini);
    Connection db(QStringLiteral("offline-import"));
    if (!db.open(access.connection())) {
        QTextStream(stderr) << "offline-import: " << db.lastError() << "\n";
        return 2;
    }
    OfflineImport import(db);
    const OfflineImport::Result r = import.veritabaninaisle(settings);
    QTextStream out(stdout);
    // Both counts are printed before any warning or error, whatever the outcome.
    out << "Okunan Kayıt Sayısı : " << r.read << "\n"
        << "Hatalı Kayıt Sayısı : " << r.remaining << "\n";
    out.flush();
    QTextStream err(stderr);
    for (const QString& w : r.warnings)
        err << "offline-import: " << w << "\n";
    // Warnings come first, then the file error and the database error, each only when set.
    if (!r.fileError.isEmpty()) err << "offline-import: " << r.fileError << "\n";
    if (!r.dbError.isEmpty()) err << "offline-import: " << r.dbError << "\n";
    // An unreadable file takes precedence with status 2; otherwise r.ok() decides between 0 and 1.
    if (r.fileUnreadable) return 2;
    return r.ok() ? 0 : 1;
}
