// report: the passage and visit reports without the window, for scheduled runs and scripts. Same statements,
// grouping, totals and files as the console's report windows.
#include "console/access/Rights.h"
#include "console/reportengine/PassageReports.h"
#include "console/reportengine/SiteReports.h"
#include "console/reportengine/VisitorReports.h"
#include "core/CommandLine.h"
#include "core/settings/AccessSettings.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/ini/IniFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <memory>

namespace {

// Printed as UTF-8 on -h or --help; the exit codes it lists are the ones main returns through
// fail.
const char* const Help =
    "usage: report --kind N --from YYYY-MM-DD --to YYYY-MM-DD [options] (--csv|--xlsx|--pdf|--html) FILE\n"
    "\n"
    "Writes the passage reports with the same statement, grouping and totals as the console's report "
    "window.\n"
    "The connection settings are read from access.ini in the program folder (VELTRANA_HOME).\n"
    "\n"
    "  --kind N              report kind 0-12 (0 Personel Bazlı Ayrıntılı ... 11 Tarih bazında Toplam,\n"
    "                        12 Personel Listesi; 12 takes no dates)\n"
    "  --from, --to DATE     date range, YYYY-MM-DD (both included)\n"
    "  --persons ID,ID...    only these persons (personel_kartlari.id); default every person\n"
    "  --doors ID,...        only these door groups (kapi_gruplari.id)\n"
    "  --devices NO,...      only these devices (cihazno)\n"
    "  --permission 0|1|2    0 any, 1 granted, 2 refused\n"
    "  --direction 0|1|2     0 any, 1 entries, 2 exits\n"
    "  --verify 111          verify method: fingerprint, card, password (1 chosen, 0 not)\n"
    "  --group 0|1|2|3       0 no grouping, 1 company, 2 department, 3 section\n"
    "  --user NAME           applies that operator's personnel scope (needs the reports right)\n"
    "  --visitor-kind N      visit report instead of --kind: 0 Ziyaret Raporu, 1 Ziyaret Sırasındaki\n"
    "                        Hareketler (--persons the visited persons; --group 0 none, 1 visitor,\n"
    "                        2 visited person)\n"
    "  --visitor ID          only this visitor (ziyaretci_bilgileri.id)\n"
    "  --status 0|1|2|3      0 all, 1 inside, 2 left, 3 card not returned\n"
    "  --csv FILE            CSV (UTF-8, BOM, \";\" separated): header, rows, \"Toplam:\" row\n"
    "  --xlsx FILE           Excel workbook (.xlsx)\n"
    "  --pdf FILE            A4 PDF\n"
    "  --html FILE           HTML\n"
    "  --json FILE           JSON, for --inside only: the web program's /api/inside answer\n"
    "  FILE - writes to standard output.\n"
    "\n"
    "Exit status: 0 written, 1 the report is empty (no file written), 2 bad option or the server could\n"
    "not be reached, 3 the file could not be written.\n"
    "\n"
    "Example: report --kind 3 --from 2026-11-01 --to 2026-11-30 --csv kasim.csv\n"
    "\n"
    "Other reports (instead of --kind):\n"
    "  --inside              who is inside now (roll call); without --doors the doors of access.ini\n"
    "                        [ayarlar] YoklamaKapilari, or when empty every antipassback door group\n"
    "  --audit               the change history, with --from and --to; filtered by --operator NAME,\n"
    "                        --table TABLE, --row ROW_ID (with --user, a full-rights operator)\n"
    "Example: report --inside --pdf yoklama.pdf\n";

// Writes the text to standard error and hands back the exit code, which is 2 unless the caller
// passes 1 or 3.
int fail(const QString& text, int code = 2) {
    QTextStream(stderr) << "report: " << text << "\n";
    return code;
}

// Appends the comma-separated ids to out, so a repeated --persons, --doors or --devices adds to
// the earlier list. Empty pieces are skipped: 3,,5 gives 3 and 5, while a lone comma gives no ids
// and fails. Any negative or non-numeric piece fails the whole list.
bool parseIds(const QString& text, QList<qint64>* out) {
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 v = part.trimmed().toLongLong(&ok);
        if (!ok || v < 0) return false;
        out->append(v);
    }
    return !out->isEmpty();
}

// QSaveFile writes to a temporary file and only commit puts it in place, so a failure leaves any
// earlier file at path as it was.
bool writeJson(const QString& path, const QJsonObject& json, QString* error) {
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly) && f.write(QJsonDocument(json).toJson(QJsonDocument::Indented)) >= 0 &&
        f.commit())
        return true;
    *error = QStringLiteral("%1 yazılamadı: %2").arg(path, f.errorString());
    return false;
}

// Accepts 0 to max inclusive; out is changed only on success.
bool parseChoice(const QString& text, int max, int* out) {
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < 0 || v > max) return false;
    *out = v;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QStringList args;
    // Arguments are read straight from argv because the application object is made only after
    // parsing, once the output format is known.
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    PassageFilters f;
    bool haveKind = false;
    int visitorKind = -1, status = 0;
    qint64 visitor = -1;
    QString special; // --inside or --audit
    ChangeHistory::Filters history;
    QString from, to, user, format, file;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            QTextStream(stdout) << QString::fromUtf8(Help);
            return 0;
        }
        // Repeating the same one of the two is allowed; mixing them is not.
        if (a == QLatin1String("--inside") || a == QLatin1String("--audit")) {
            if (!special.isEmpty() && special != a)
                return fail(QStringLiteral("--inside and --audit cannot be given together"));
            special = a;
            continue;
        }
        // Every option besides help and the two switches takes exactly one value; anything else is
        // rejected here.
        static const QStringList valued = {
            "--kind",       "--from",      "--to",     "--persons",      "--doors",   "--devices",
            "--permission", "--direction", "--verify", "--group",        "--user",    "--csv",
            "--xlsx",       "--pdf",       "--html",   "--visitor-kind", "--visitor", "--status",
            "--operator",   "--table",     "--row",    "--json"};
        if (!valued.contains(a)) return fail(QStringLiteral("unknown option %1 (see --help)").arg(a));
        // A value-taking option at the end of the line is an error rather than a read past args.
        if (i + 1 >= args.size()) return fail(QStringLiteral("%1 needs a value").arg(a));
        const QString v = args[++i];
        if (a == QLatin1String("--kind")) {
            // The upper bound comes from PassageReports::KindCount rather than a fixed number.
            if (!parseChoice(v, PassageReports::KindCount - 1, &f.kind))
                return fail(QStringLiteral("--kind must be 0 to 12: %1").arg(v));
            haveKind = true;
        } else if (a == QLatin1String("--from")) {
            from = v;
        } else if (a == QLatin1String("--to")) {
            to = v;
        } else if (a == QLatin1String("--persons")) {
            // Naming persons switches off the every-person default.
            f.allPersons = false;
            if (!parseIds(v, &f.persons))
                return fail(QStringLiteral("--persons needs a list of numbers: %1").arg(v));
        } else if (a == QLatin1String("--doors")) {
            if (!parseIds(v, &f.doors))
                return fail(QStringLiteral("--doors needs a list of numbers: %1").arg(v));
        } else if (a == QLatin1String("--devices")) {
            if (!parseIds(v, &f.devices))
                return fail(QStringLiteral("--devices needs a list of numbers: %1").arg(v));
        } else if (a == QLatin1String("--permission")) {
            if (!parseChoice(v, 2, &f.permission))
                return fail(QStringLiteral("--permission must be 0, 1 or 2"));
        } else if (a == QLatin1String("--direction")) {
            if (!parseChoice(v, 2, &f.direction))
                return fail(QStringLiteral("--direction must be 0, 1 or 2"));
        } else if (a == QLatin1String("--verify")) {
            if (!QRegularExpression(QStringLiteral("^[01]{3}$")).match(v).hasMatch())
                return fail(QStringLiteral("--verify needs three digits 0 or 1 (e.g. 110): %1").arg(v));
            // The three characters are stored as given, e.g. 110 for fingerprint and card but not
            // password.
            f.verify = v;
        } else if (a == QLatin1String("--group")) {
            if (!parseChoice(v, 3, &f.grouping)) return fail(QStringLiteral("--group must be 0, 1, 2 or 3"));
        } else if (a == QLatin1String("--visitor-kind")) {
            if (!parseChoice(v, 1, &visitorKind))
                return fail(QStringLiteral("--visitor-kind must be 0 or 1"));
        } else if (a == QLatin1String("--visitor")) {
            QList<qint64> one;
            if (!parseIds(v, &one) || one.size() != 1)
                return fail(QStringLiteral("--visitor needs one number: %1").arg(v));
            // parseIds already refuses negatives, so visitor is either -1 for all visitors or a
            // real id.
            visitor = one.first();
        } else if (a == QLatin1String("--status")) {
            if (!parseChoice(v, 3, &status)) return fail(QStringLiteral("--status must be 0, 1, 2 or 3"));
        } else if (a == QLatin1String("--user")) {
            user = v;
        } else if (a == QLatin1String("--operator")) {
            history.operatorName = v;
        } else if (a == QLatin1String("--table")) {
            history.table = v;
        } else if (a == QLatin1String("--row")) {
            bool ok = false;
            history.rowId = v.toLongLong(&ok);
            if (!ok || history.rowId < 0) return fail(QStringLiteral("--row needs a row number: %1").arg(v));
        } else {
            // Only the output options reach this branch. The format is the option name without its
            // dashes, so --csv kasim.csv gives csv with file kasim.csv.
            if (!format.isEmpty()) return fail(QStringLiteral("only one output file may be given"));
            format = a.mid(2);
            file = v;
        }
    }
    // A visit report counts as having a kind so the checks below apply to it. It reuses f's
    // filters, and its grouping allows only 0 to 2.
    if (visitorKind >= 0) {
        if (haveKind) return fail(QStringLiteral("--kind and --visitor-kind cannot be given together"));
        // The visit reports need both dates; the personnel list's exception does not apply.
        haveKind = true;
        f.kind = 0;
        if (from.isEmpty() || to.isEmpty()) return fail(QStringLiteral("--from and --to are needed"));
        if (f.grouping > 2) return fail(QStringLiteral("--group must be 0, 1 or 2 for the visit reports"));
    }
    // Exactly one of a passage kind, a visit kind, --inside or --audit must be chosen; a visit
    // kind with --inside or --audit fails on the next check.
    if (!haveKind && special.isEmpty()) return fail(QStringLiteral("--kind is needed (see --help)"));
    if (haveKind && !special.isEmpty())
        return fail(QStringLiteral("--kind and %1 cannot be given together").arg(special));
    if (format.isEmpty()) return fail(QStringLiteral("--csv, --xlsx, --pdf or --html is needed"));
    // --json only serves the roll call, whose answer has the web program's shape.
    if (format == QLatin1String("json") && special != QLatin1String("--inside"))
        return fail(QStringLiteral("--json is for --inside only"));
    // The parsed date is stored even when invalid; callers act only on the returned flag.
    auto date = [](const QString& text, QDate* out) {
        *out = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        return out->isValid();
    };
    if (special == QLatin1String("--audit")) {
        if (from.isEmpty() || to.isEmpty()) return fail(QStringLiteral("--audit needs --from and --to"));
        // --audit parses its dates into history, then ChangeHistory::validate may refuse the
        // combination, and its text becomes the error.
        if (!date(from, &history.from))
            return fail(QStringLiteral("--from must be YYYY-MM-DD: %1").arg(from));
        if (!date(to, &history.to)) return fail(QStringLiteral("--to must be YYYY-MM-DD: %1").arg(to));
        const QString why = ChangeHistory::validate(history);
        if (!why.isEmpty()) return fail(why);
    } else if (special.isEmpty() &&
               (f.kind != PassageReports::PersonnelList || !from.isEmpty() || !to.isEmpty())) {
        // Dates are checked for passage and visit reports. The personnel list may go without any,
        // but a date given for it must still be valid. Equal dates are allowed because both ends
        // are included.
        if (from.isEmpty() || to.isEmpty())
            if (f.kind != PassageReports::PersonnelList)
                return fail(QStringLiteral("--from and --to are needed"));
        if (!from.isEmpty() && !date(from, &f.from))
            return fail(QStringLiteral("--from must be YYYY-MM-DD: %1").arg(from));
        if (!to.isEmpty() && !date(to, &f.to))
            return fail(QStringLiteral("--to must be YYYY-MM-DD: %1").arg(to));
        if (f.from.isValid() && f.to.isValid() && f.to < f.from)
            return fail(QStringLiteral("the end date (%1) is before the start date (%2)").arg(to, from));
    }

    // The PDF needs fonts and a paint device: a windowless GUI application.
    std::unique_ptr<QCoreApplication> app;
    if (format == QLatin1String("pdf")) {
        // The offscreen platform is chosen only if none is set, and it must be in the environment
        // before QGuiApplication is built.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        CommandLine::ensureRuntimeDir();
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        // Every other format needs no GUI platform, so a plain core application serves.
        app = std::make_unique<QCoreApplication>(argc, argv);
    }

    const AccessSettings settings = AccessSettings::loadDefault();
    Connection db(QStringLiteral("report"));
    // A scheduled report over years may run for minutes; no decision waits on this connection.
    Connection::Timeouts patient;
    patient.readSeconds = 3600;
    patient.writeSeconds = 3600;
    db.setTimeouts(patient);
    // An unreachable server ends with status 2 before any report is built.
    if (!db.open(settings.connection())) return fail(db.lastError());

    try {
        // With --user, the operator's row is loaded and checked before any report statement runs;
        // an unknown name or a missing right exits with 2.
        if (!user.isEmpty()) {
            const SqlResult u = db.exec(
                QStringLiteral("select %1 from users where kullanici=?").arg(LoginRecord::userColumns()),
                {user});
            // A failed lookup is thrown as DbError and ends in the catch below with status 2.
            if (!u.ok) throw DbError::fromResult(u, QStringLiteral("users"));
            if (u.rows.isEmpty()) return fail(QStringLiteral("kullanıcı bulunamadı: %1").arg(user));
            const LoginRecord login = LoginRecord::fromUserRow(u.rows.first());
            // The change history is for full-rights operators, as in the console.
            if (special == QLatin1String("--audit") && !login.allows(Rights::FullRights))
                return fail(QStringLiteral("%1: %2").arg(user, Rights::noRightsText()));
            if (!login.allows(Rights::Raporlar))
                return fail(QStringLiteral("%1: %2").arg(user, Rights::noRightsText()));
            // The operator's personnel scope goes into f, which the passage reports use and the
            // roll call copies.
            f.restriction = login.personelFilter;
        }
        // The labels come from the settings and are passed only to the passage reports.
        const PassageLabels labels = PassageReports::labelsOf(settings);

        Report report;
        if (special == QLatin1String("--inside")) {
            RollCall::Options o;
            // Door groups come from --doors when given, else from the YoklamaKapilari setting read
            // again from access.ini. countedDevices turns the chosen door groups into the devices
            // that the roll call counts.
            o.devices = RollCall::countedDevices(
                db, f.doors.isEmpty()
                        ? RollCall::doorsSetting(
                              IniFile(AccessSettings::iniPath())
                                  .readString(QStringLiteral("ayarlar"), QStringLiteral("YoklamaKapilari")))
                        : f.doors);
            o.restriction = f.restriction;
            report = RollCall::build(o);
        } else if (special == QLatin1String("--audit")) {
            // The audit report is built only from the history filters checked above; f plays no
            // part.
            report = ChangeHistory::build(history);
        } else if (visitorKind >= 0) {
            VisitorFilters v;
            v.kind = visitorKind;
            v.from = f.from;
            v.to = f.to;
            // A negative visitor means every visitor, and the --persons list becomes the visited
            // persons.
            v.allVisitors = visitor < 0;
            v.visitor = visitor;
            v.allVisited = f.allPersons;
            v.visited = f.persons;
            v.status = status;
            v.doors = f.doors;
            v.devices = f.devices;
            v.permission = f.permission;
            v.direction = f.direction;
            v.grouping = f.grouping;
            report = VisitorReports::build(v);
        } else {
            report = PassageReports::build(f, labels);
        }
        // Statements run only here, after the report has been built from the filters.
        report.run(db);
        // An empty report writes nothing, not even to standard output, and exits with 1.
        if (report.rowCount() == 0) return fail(QStringLiteral("raporda kayıt yok; dosya yazılmadı"), 1);

        const bool toStdout = file == QLatin1String("-");
        QTemporaryDir tmp;
        // The writers take a path, so for - the report goes to a file in a temporary directory
        // that QTemporaryDir removes when this block ends.
        const QString target = toStdout ? tmp.filePath(QStringLiteral("out")) : file;
        QString error;
        bool ok = false;
        if (format == QLatin1String("csv"))
            ok = report.writeCsv(target, &error);
        else if (format == QLatin1String("xlsx"))
            ok = report.writeXlsx(target, &error);
        else if (format == QLatin1String("pdf"))
            ok = report.writePdf(target, &error);
        else if (format == QLatin1String("json"))
            ok = writeJson(target, RollCall::json(report, QDateTime::currentDateTime()), &error);
        else
            ok = report.writeHtml(target, &error);
        // A failed write exits with status 3 and the writer's error text.
        if (!ok) return fail(error, 3);
        if (toStdout) {
            // Copied a piece at a time: a large report is never held whole.
            QFile in(target);
            QFile out;
            bool copied = in.open(QIODevice::ReadOnly) && out.open(stdout, QIODevice::WriteOnly);
            while (copied && !in.atEnd()) {
                // Pieces are 64 KiB (1 << 16 bytes); an empty read or a short write stops the copy
                // and gives status 3.
                const QByteArray piece = in.read(1 << 16);
                copied = !piece.isEmpty() && out.write(piece) == piece.size();
            }
            if (!copied) return fail(QStringLiteral("standart çıktıya yazılamadı"), 3);
        }
    } catch (const DbError& e) {
        // A DbError thrown anywhere in the block ends the run with status 2.
        return fail(e.message());
    }
    // Status 0 comes only after the file or the copy to standard output is complete.
    return 0;
}
