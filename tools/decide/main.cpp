// decide: try a card at a door. Decides swipes with the system's own engine against the configured database,
// records them as a running program would, and prints each decision.
#include "Decide.h"

#include "core/recording/EngineSql.h"
#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTextStream>
#include <cstdio>

namespace {

// Printed to standard error after an error text by usage, and alone to standard output for -h or
// --help.
const char* kUsage =
    "usage: decide [--panel] [--json] [--at \"YYYY-MM-DD HH:MM:SS\"] [--] CARD DEVICE VERIFY STATE\n"
    "       decide [--panel] [--json] -   (swipes from standard input: CARD DEVICE VERIFY STATE "
    "[YYYY-MM-DD HH:MM:SS])\n"
    "Decides each swipe with the access decision engine against the database of access.ini (in the\n"
    "program folder or VELTRANA_HOME), records it as a running program would and prints the decision.\n"
    "  CARD      the card number text as a channel hands it over (????? for an unreadable number)\n"
    "  DEVICE    the device number; VERIFY the device's verify method number (0-255)\n"
    "  STATE     the device's direction code, -1 for none (negative numbers are values, not options)\n"
    "  --panel   decide as the panel does (failures logged to Log.ini; default: as the console)\n"
    "  --json    one JSON object per decision: answer, passage row and movement row as stored\n"
    "  --at      the decision's date and time instead of the clock\n"
    "  --        ends the options: every word after it is a value (a CARD beginning with -)\n"
    "  -h, --help  this text\n";

// Every argument error exits with status 2, the same code that a bad stdin line or an unreachable
// database gives.
int usage(const QString& error) {
    QTextStream err(stderr);
    err << "decide: " << error << "\n" << kUsage;
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool panel = false, json = false, fromStdin = false;
    std::optional<QDateTime> fixedAt;
    QStringList words;
    bool optionsEnded = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        bool negativeNumber = false;
        // Any argument that parses as an integer, such as the STATE -1, is taken as a value before
        // option matching, so a negative number is never mistaken for an unknown option.
        a.toLongLong(&negativeNumber);
        if (optionsEnded || negativeNumber) {
            words << a;
        } else if (a == QLatin1String("--")) {
            optionsEnded = true;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            QTextStream(stdout) << kUsage;
            return 0;
        } else if (a == QLatin1String("--panel"))
            panel = true;
        else if (a == QLatin1String("--json"))
            json = true;
        else if (a == QLatin1String("--at")) {
            if (i + 1 >= args.size()) return usage(QStringLiteral("--at needs a date and time"));
            // The value is consumed with ++i so the loop does not read it again as an option.
            fixedAt = parseStamp(args[++i]);
            if (!fixedAt)
                return usage(
                    QStringLiteral("bad --at value \"%1\" (expected YYYY-MM-DD HH:MM:SS)").arg(args[i]));
        } else if (a == QLatin1String("-"))
            fromStdin = true;
        else if (a.startsWith(QLatin1Char('-')) && a.size() > 1)
            return usage(QStringLiteral("unknown option %1").arg(a));
        else
            words << a;
    }
    Swipe single;
    if (!fromStdin) {
        const QString err = parseSwipe(words, &single);
        if (!err.isEmpty()) return usage(err);
    } else if (!words.isEmpty()) {
        return usage(QStringLiteral("no swipe arguments are taken with -"));
    }

    const AccessSettings settings = AccessSettings::loadDefault();
    Connection db(QStringLiteral("decide"));
    if (!db.open(settings.connection())) {
        QTextStream(stderr) << "decide: " << db.lastError() << "\n";
        return 2;
    }
    // The mode chooses, per --panel, whether the engine decides as the panel or as the console
    // does.
    GecisKontrol engine(db, settings, panel ? GecisKontrol::Mode::Panel : GecisKontrol::Mode::Console,
                        nullptr);
    QDateTime swipeAt;
    // The clock reads swipeAt by reference, so each decideOne call sets the time the engine sees;
    // an invalid swipeAt falls back to the current time.
    engine.setClock([&] { return swipeAt.isValid() ? swipeAt : QDateTime::currentDateTime(); });

    QTextStream out(stdout);
    auto decideOne = [&](const Swipe& s) -> int {
        // A line's own date and time wins over --at. With neither, swipeAt is made invalid so the
        // clock gives the real time.
        swipeAt = s.at ? *s.at : (fixedAt ? *fixedAt : QDateTime());
        int status = 0;
        try {
            engine.gecis_kontrol(s.card, s.device, s.verify, s.state);
        } catch (const SqlError& e) {
            // A failed statement sets status 1, but the engine's last trace is still printed
            // below.
            QTextStream(stderr) << "decide: statement failed: " << e.message() << "\n";
            status = 1;
        }
        if (json)
            out << QJsonDocument(decisionJson(db, engine.lastTrace())).toJson(QJsonDocument::Compact) << "\n";
        else
            out << s.card << " @ device " << s.device << ": " << decisionText(engine.lastTrace()) << "\n";
        // Flushed after each decision so that a reader at the other end of a pipe sees every
        // result as soon as it is decided.
        out.flush();
        return status;
    };

    if (!fromStdin) return decideOne(single);

    int status = 0;
    QTextStream in(stdin);
    int lineNo = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        ++lineNo;
        // Blank lines and lines starting with # are skipped but still counted, so error messages
        // name the real line number.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        Swipe s;
        // Only spaces separate the fields, and SkipEmptyParts collapses runs of them.
        const QString err = parseSwipe(line.split(QLatin1Char(' '), Qt::SkipEmptyParts), &s);
        if (!err.isEmpty()) {
            QTextStream(stderr) << "decide: line " << lineNo << ": " << err << "\n";
            // A bad line sets status 2, and the rest of the input is still decided.
            status = 2;
            continue;
        }
        const int r = decideOne(s);
        // The highest status seen is kept. So one bad line (2) outranks any failed statement (1),
        // and 0 means every line was decided.
        if (r > status) status = r;
    }
    return status;
}
