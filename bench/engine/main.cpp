// bench_engine: how long one access decision takes on a big site, with and without the schema's added
// indexes. Seeds a private database with a fixed seed, runs a mixed list of swipes through the decision
// engine as the panel and as the console, then drops every secondary index and runs the same swipes on the
// same data again.
#include "Runner.h"
#include "Site.h"

#include "bench/BenchServer.h"
#include "core/CommandLine.h"
#include "platform/db/Connection.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <cstdio>

namespace {

// Returns one stdout stream, created on first use and shared by every report line; it is buffered,
// so progress that must show before a long step is sent with Qt::flush, and main flushes it before
// dropping the database.
QTextStream& out() {
    static QTextStream s(stdout);
    return s;
}

// Same as out() but for stderr, so progress notes and failure messages stay out of the markdown
// report written to stdout.
QTextStream& err() {
    static QTextStream s(stderr);
    return s;
}

// Three decimals below 10 ms, one above, so small timings keep their detail; e.g. 0.4567 prints
// "0.457" and 12.345 prints "12.3".
QString ms(double v) {
    return QString::number(v, 'f', v < 10 ? 3 : 1);
}
// Prints a dash when the Stats holds no samples, so a kind that never occurred in a run shows "–"
// instead of a figure computed from nothing.
QString ms(const Stats& s, double v) {
    return s.n ? ms(v) : QStringLiteral("–");
}

// The floor under every engine statement at this moment: one statement with a value, one round trip to the
// server.
Stats roundTrips(Connection& db, int count) {
    QVector<qint64> nanos;
    QElapsedTimer timer;
    // The timer restarts each iteration, so each sample covers exactly one exec; the bound value
    // changes with i and the result is ignored.
    for (int i = 0; i < count; ++i) {
        timer.start();
        db.exec(QStringLiteral("select ?"), {i});
        nanos << timer.nsecsElapsed();
    }
    return Stats::of(nanos);
}

// An environment variable that is set but empty counts as unset, so the fallback is used then too.
QString env(const char* name, const QString& fallback) {
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

// Wraps a name in backticks and doubles any backtick inside it, e.g. a`b becomes `a``b`; needed
// because database, table and index names are pasted into SQL text and cannot be bound as
// parameters.
QString identifier(const QString& name) {
    QString escaped = name;
    return QLatin1Char('`') + escaped.replace(QLatin1Char('`'), QLatin1String("``")) + QLatin1Char('`');
}

// Returns the trimmed text after the first colon of the first line starting with prefix; e.g.
// "model name\t: X" gives "X". An unreadable file or no matching line gives an empty string.
QString firstLine(const QString& path, const QString& prefix) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(prefix.toLatin1()))
            return QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
    return {};
}

// The first three space-separated fields of /proc/loadavg, i.e. the 1, 5 and 15 minute averages;
// "?" where the file cannot be opened.
QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

// Statements end with ";" at a line end; "--" lines are comments.
bool runScript(Connection& db, const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + f.errorString();
        return false;
    }
    // Lines pile up in statement until a trimmed line ends with ";", then the whole block runs as
    // one statement; text after the last ";" in the file is never sent.
    QString statement;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        // Only lines that start with "--" after trimming are skipped; a "--" after code on the
        // same line stays in the statement and goes to the server.
        if (line.trimmed().startsWith(QLatin1String("--"))) continue;
        statement += line + QLatin1Char('\n');
        if (line.trimmed().endsWith(QLatin1Char(';'))) {
            const SqlResult r = db.exec(statement.trimmed());
            if (!r.ok) {
                *error = r.error + QStringLiteral(" in: ") + statement.simplified().left(200);
                return false;
            }
            statement.clear();
        }
    }
    return true;
}

// Drops every index that is neither the primary key nor unique: the ones the schema adds for speed.
bool dropSecondaryIndexes(Connection& db, QStringList* dropped, QString* error) {
    // information_schema.statistics has one row per index column, so the group by gives one row
    // per index; non_unique=1 leaves out the primary key and unique indexes.
    const SqlResult r =
        db.exec(QStringLiteral("select table_name, index_name from information_schema.statistics where "
                               "table_schema=database() and non_unique=1 group by table_name, index_name "
                               "order by table_name, index_name"));
    if (!r.ok) {
        *error = r.error;
        return false;
    }
    // QMap keeps tables in name order; all of one table's indexes are dropped by one statement,
    // e.g. "alter table `t` drop index `a`, drop index `b`".
    QMap<QString, QStringList> byTable;
    for (const QSqlRecord& row : r.rows)
        byTable[row.value(0).toString()] << row.value(1).toString();
    for (auto it = byTable.cbegin(); it != byTable.cend(); ++it) {
        QStringList parts;
        for (const QString& index : it.value()) {
            parts << QStringLiteral("drop index ") + identifier(index);
            *dropped << it.key() + QLatin1Char('.') + index;
        }
        const SqlResult d = db.exec(
            QStringLiteral("alter table %1 %2").arg(identifier(it.key()), parts.join(QStringLiteral(", "))));
        // Stops at the first table whose alter fails; tables handled before it have already lost
        // their indexes.
        if (!d.ok) {
            *error = it.key() + QStringLiteral(": ") + d.error;
            return false;
        }
    }
    return true;
}

// Refreshes the optimizer's statistics for the tables the engine reads, so plans match freshly
// seeded data or the reduced index set; only a failure of the statement itself is checked.
bool analyze(Connection& db, QString* error) {
    const SqlResult r = db.exec(QStringLiteral(
        "analyze table personel_giriscikis, personel_kartlari, ozel_izinler, kapi_yetkileri, gun_detay, "
        "cihazlar, "
        "kapi_gruplari, kartlar, ziyaretci_kartlari, ziyaretci_bilgileri, z_kapiyetkileri, hareketler"));
    if (!r.ok) *error = QStringLiteral("analyze table: ") + r.error;
    return r.ok;
}

// Any mode other than Panel is labelled "console".
QString modeName(GecisKontrol::Mode mode) {
    return mode == GecisKontrol::Mode::Panel ? QStringLiteral("panel") : QStringLiteral("console");
}

void printRunTable(const QList<const RunResult*>& runs) {
    out() << "| run | decisions | median ms | p99 ms | mean ms | max ms | decisions/s |\n"
          << "|---|---:|---:|---:|---:|---:|---:|\n";
    // One markdown row per run in the order given; every figure comes from the run's total(),
    // decisions/s from perSecond().
    for (const RunResult* r : runs) {
        const Stats s = r->total();
        out() << "| " << r->label << " | " << s.n << " | " << ms(s.medianMs) << " | " << ms(s.p99Ms) << " | "
              << ms(s.meanMs) << " | " << ms(s.maxMs) << " | " << QString::number(r->perSecond(), 'f', 0)
              << " |\n";
    }
    out() << "\n";
}

void printStatements(const RunResult& r) {
    out() << "Statements of \"" << r.label << "\" (time from the end of the previous statement):\n\n"
          << "| statement | runs | median ms | p99 ms | share of time |\n|---|---:|---:|---:|---:|\n";
    // total is the summed time of every statement in the run and is the denominator of each row's
    // share.
    double total = 0;
    for (const QVector<qint64>& v : r.statements)
        for (qint64 ns : v)
            total += double(ns);
    QList<std::pair<double, QString>> order;
    for (auto it = r.statements.cbegin(); it != r.statements.cend(); ++it) {
        double sum = 0;
        for (qint64 ns : it.value())
            sum += double(ns);
        order << std::pair{sum, it.key()};
    }
    // Sorted by summed time, largest first; share = 100 × sum / total, e.g. 30 ms of 120 ms prints
    // "25.0 %".
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [sum, name] : order) {
        const Stats s = Stats::of(r.statements.value(name));
        out() << "| " << name << " | " << s.n << " | " << ms(s.medianMs) << " | " << ms(s.p99Ms) << " | "
              << QString::number(total > 0 ? 100.0 * sum / total : 0, 'f', 1) << " % |\n";
    }
    out() << "\n";
}

// Decisions of two runs over the same swipes and data must agree; returns the number that differ.
int differences(const RunResult& a, const RunResult& b) {
    int n = 0;
    // Compares samples position by position up to the shorter run's length.
    for (int i = 0; i < std::min(a.samples.size(), b.samples.size()); ++i)
        if (!a.samples[i].sameDecision(b.samples[i])) ++n;
    // Each sample only the longer run has counts as one difference; e.g. 100 against 98 samples
    // with one mismatch gives 3.
    return n + int(std::abs(a.samples.size() - b.samples.size()));
}

// The statement antipassback used before: the person's history newest first until a passage at the door.
const char* kOldAntipassback =
    "select g.id, g.personel_id, g.tarih, g.saat, g.giris_izin, g.cihaz, g.giris_cikis, c.kapi_grubu from "
    "`personel_giriscikis` as g, cihazlar as c where (c.kapi_grubu=?) and (g.cihaz=c.cihazno) and "
    "(g.personel_id=?) and (giris_izin=\"1\") order by tarih desc, saat desc, id desc limit 1 ";

// Antipassback's worst case: a person with a long history who never passed the door group swipes at one of
// its devices. Each swipe is granted; its passage is taken away again (unmeasured) so every swipe is the
// worst case. Also compares the antipassback statement with the previous one on many (person, door) pairs.
bool heavyHistory(Connection& db, qint64 passages, int swipes, int comparePairs, QString* error) {
    // Fills *error and returns false, so every failure can be written as "return fail(...)".
    auto fail = [&](const QString& what, const SqlResult& r) {
        *error = what + QStringLiteral(": ") + r.error;
        return false;
    };
    // The measured device is the lowest-numbered device of a door group with antipassback; the
    // history goes to every device whose group has antipassback off or has no group row, since the
    // left join plus coalesce treats a missing group as 0.
    const SqlResult door = db.exec(QStringLiteral(
        "select c.cihazno, c.kapi_grubu from cihazlar c join kapi_gruplari k on k.id=c.kapi_grubu "
        "where k.antipassback=1 order by c.cihazno limit 1"));
    const SqlResult others = db.exec(
        QStringLiteral("select c.cihazno from cihazlar c left join kapi_gruplari k on k.id=c.kapi_grubu "
                       "where coalesce(k.antipassback, 0)=0 order by c.cihazno"));
    if (!door.ok || door.rows.isEmpty() || !others.ok || others.rows.isEmpty())
        return fail(QStringLiteral("finding the doors"), door.ok ? others : door);
    const int device = door.value(0, QStringLiteral("cihazno")).toInt();
    const int doorGroup = door.value(0, QStringLiteral("kapi_grubu")).toInt();
    QStringList otherDevices;
    for (int i = 0; i < others.rows.size(); ++i)
        otherDevices << QString::number(others.value(i, QStringLiteral("cihazno")).toInt());
    const SqlResult ids =
        db.exec(QStringLiteral("select (select coalesce(max(id), 0) from personel_kartlari), (select "
                               "coalesce(max(id), 0) from gruplar)"));
    if (!ids.ok || ids.rows.isEmpty()) return fail(QStringLiteral("reading ids"), ids);
    // The new person and group take ids one past the current maximums (1 on empty tables), so they
    // never collide with seeded rows.
    const int person = ids.rows.first().value(0).toInt() + 1;
    const int group = ids.rows.first().value(1).toInt() + 1;
    const QString card = QStringLiteral("H%1").arg(person);
    // Run in order: the group, a matrix row allowing the device always, the person with card
    // "H<id>", the history, then analyze. The history uses seq 1..passages: day = seq div 50, time
    // = (seq mod 50) × 1200 s, device = elt(1 + seq mod count), direction alternating 1 and 2;
    // e.g. seq 51 gives 2015-01-02 00:20:00.
    for (const auto& [sql, binds] : QList<std::pair<QString, QVariantList>>{
             {QStringLiteral("insert into gruplar (id, grup_adi) values (?, 'Uzun Geçmiş')"), {group}},
             {QStringLiteral("insert into kapi_yetkileri (cihazno, herzamanyetki, grup_id, parmakiziyetki, "
                             "kartyetki, sifreyetki) values (?, 1, ?, 1, 1, 1)"),
              {device, group}},
             {QStringLiteral("insert into personel_kartlari (id, kartno, adi, soyadi, grup_kod, giristarihi) "
                             "values (?, ?, 'UZUN', 'GEÇMİŞ', ?, '2000-01-01')"),
              {person, card, group}},
             // Passages at the other doors only, 50 a day, both directions, from 2015 on.
             {QStringLiteral(
                  "insert into personel_giriscikis (personel_id, tarih, saat, giris_izin, cihaz, kapi, "
                  "giris_cikis, girisplan_tip, girisplan_id, mesaj, gecis_tip) select ?, "
                  "date_add('2015-01-01', interval seq div 50 day), sec_to_time((seq mod 50) * 1200), 1, "
                  "elt(1 + seq mod %1, %2), 0, 1 + seq mod 2, 0, -1, 1, 2 from seq_1_to_%3")
                  .arg(otherDevices.size())
                  .arg(otherDevices.join(QLatin1Char(',')))
                  .arg(passages),
              {person}},
             {QStringLiteral("analyze table personel_giriscikis"), {}}}) {
        const SqlResult r = db.exec(sql, binds);
        if (!r.ok) return fail(QStringLiteral("seeding the long history"), r);
    }

    AccessSettings settings;
    // Panel mode with default settings; the clock lambda captures now by reference, so moving now
    // moves the engine's time.
    GecisKontrol engine(db, settings, GecisKontrol::Mode::Panel, nullptr);
    // Lies after the whole generated history: 100000 passages at 50 a day cover 2000 days from
    // 2015, so every passage is in the past.
    QDateTime now(QDate(2027, 6, 1), QTime(9, 0));
    engine.setClock([&] { return now; });
    QVector<qint64> nanos;
    int granted = 0;
    QElapsedTimer timer;
    for (int i = 0; i < swipes; ++i) {
        // Swipes are 10 s apart.
        now = now.addSecs(10);
        timer.start();
        // Verify method 2 and direction -1 match Decision's defaults.
        engine.gecis_kontrol(card, device, 2, -1);
        nanos << timer.nsecsElapsed();
        // A swipe counts as granted only when the trace shows outcome 1 and permission 1.
        granted += engine.lastTrace().outcome == 1 && engine.lastTrace().permission == 1;
        // The timer was read before this delete, so it stays out of the sample; its result is not
        // checked.
        db.exec(QStringLiteral("delete from personel_giriscikis where personel_id=? and cihaz=?"),
                {person, device});
    }
    // The statement alone, and the previous one on the same case, for the record.
    QVector<qint64> newNanos;
    for (int i = 0; i < swipes; ++i) {
        timer.start();
        // The new statement binds (person, door group); the previous one binds (door group,
        // person) to match its placeholder order.
        db.exec(GecisKontrol::antipassbackSql(), {person, doorGroup});
        newNanos << timer.nsecsElapsed();
    }
    QVector<qint64> oldNanos;
    // The previous statement runs at most 20 times.
    for (int i = 0; i < std::min(swipes, 20); ++i) {
        timer.start();
        db.exec(QString::fromLatin1(kOldAntipassback), {doorGroup, person});
        oldNanos << timer.nsecsElapsed();
    }
    // The goals below test p99 ≤ 5 ms for the whole decision and for the new statement alone; the
    // previous statement is only reported.
    const Stats s = Stats::of(nanos), n = Stats::of(newNanos), o = Stats::of(oldNanos);
    out() << "\n## Antipassback's worst case\n\nA person with " << passages
          << " granted passages at other doors, none at door group " << doorGroup
          << " (antipassback on), swipes " << swipes << " times at its device " << device
          << " (always allowed by the matrix; the passage is taken away after each swipe, unmeasured):\n\n"
          << "| | median ms | p99 ms | max ms |\n|---|---:|---:|---:|\n"
          << "| whole decision (panel) | " << ms(s.medianMs) << " | " << ms(s.p99Ms) << " | " << ms(s.maxMs)
          << " |\n| the antipassback statement alone (" << n.n << " runs) | " << ms(n.medianMs) << " | "
          << ms(n.p99Ms) << " | " << ms(n.maxMs) << " |\n| the previous antipassback statement alone (" << o.n
          << " runs) | " << ms(o.medianMs) << " | " << ms(o.p99Ms) << " | " << ms(o.maxMs) << " |\n\n"
          << "Granted: " << granted << " of " << swipes << ". Goal (p99 <= 5 ms): whole decision "
          << (s.p99Ms <= 5 ? "met" : "MISSED") << ", the statement " << (n.p99Ms <= 5 ? "met" : "MISSED")
          << ".\n";

    // Same results: the statement and the previous one on persons with history, at every antipassback door.
    const SqlResult pairs =
        db.exec(QStringLiteral(
                    "select p.personel_id, k.id from (select distinct personel_id from personel_giriscikis "
                    "order by personel_id limit ?) p, kapi_gruplari k where k.antipassback=1"),
                {comparePairs});
    // Pairs are the first comparePairs persons with history, by id, crossed with every
    // antipassback door group; e.g. 400 persons and 10 such groups give 4000 pairs.
    if (!pairs.ok) return fail(QStringLiteral("reading pairs"), pairs);
    int differ = 0, found = 0;
    for (int i = 0; i < pairs.rows.size(); ++i) {
        const int pid = pairs.rows[i].value(0).toInt(), gid = pairs.rows[i].value(1).toInt();
        const SqlResult a = db.exec(GecisKontrol::antipassbackSql(), {pid, gid});
        const SqlResult b = db.exec(QString::fromLatin1(kOldAntipassback), {gid, pid});
        if (!a.ok || !b.ok) return fail(QStringLiteral("comparing"), a.ok ? b : a);
        // found counts pairs where the previous statement returned a row.
        found += !b.isEmpty();
        // A pair differs when the row counts differ or, when rows exist, the first row's id
        // differs; other columns are not compared.
        if (a.rows.size() != b.rows.size() ||
            (!a.isEmpty() && a.value(0, QStringLiteral("id")) != b.value(0, QStringLiteral("id"))))
            ++differ;
    }
    out() << "Same results: the statement and the previous one compared on " << pairs.rows.size()
          << " (person, antipassback door) pairs (" << found << " with a passage): " << differ << " differ.\n"
          << Qt::flush;
    // Any difference fails the whole function, so main reports it through its fail path.
    if (differ) {
        *error = QStringLiteral("%1 antipassback answers differ from the previous statement").arg(differ);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bench_engine"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Seeds a big site into a fresh database and measures the access decision engine on it, with the "
        "schema's indexes and without its secondary indexes. The database is dropped and created again."));
    parser.addHelpOption();
    const QCommandLineOption host(
        QStringLiteral("host"), QStringLiteral("Server host (VELTRANA_TEST_DB_HOST)."),
        QStringLiteral("host"), env("VELTRANA_TEST_DB_HOST", QStringLiteral("127.0.0.1")));
    const QCommandLineOption port(
        QStringLiteral("port"), QStringLiteral("Server port (VELTRANA_TEST_DB_PORT)."),
        QStringLiteral("port"), env("VELTRANA_TEST_DB_PORT", QStringLiteral("3306")));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("User (VELTRANA_TEST_DB_USER)."),
                                  QStringLiteral("user"),
                                  env("VELTRANA_TEST_DB_USER", QStringLiteral("root")));
    // No default shown: --help never prints the password.
    const QCommandLineOption password(QStringLiteral("password"),
                                      QStringLiteral("Password (default: VELTRANA_TEST_DB_PASSWORD)."),
                                      QStringLiteral("password"));
    const QCommandLineOption database(QStringLiteral("database"),
                                      QStringLiteral("Database to create (dropped first if it exists)."),
                                      QStringLiteral("name"), QStringLiteral("veltrana_bench_engine"));
    const QCommandLineOption schema(QStringLiteral("schema"), QStringLiteral("Schema file."),
                                    QStringLiteral("file"), QStringLiteral(VELTRANA_BENCH_SCHEMA));
    const QCommandLineOption quick(QStringLiteral("quick"),
                                   QStringLiteral("A small site and few decisions (smoke run)."));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Random seed."), QStringLiteral("n"),
                                  QStringLiteral("20240101"));
    const QCommandLineOption decisions(
        QStringLiteral("decisions"), QStringLiteral("Decisions per run with indexes."), QStringLiteral("n"));
    const QCommandLineOption every(QStringLiteral("subset-every"),
                                   QStringLiteral("The runs without indexes take every n-th decision."),
                                   QStringLiteral("n"));
    const QCommandLineOption passages(QStringLiteral("passages"), QStringLiteral("Passages of history."),
                                      QStringLiteral("n"));
    const QCommandLineOption warmup(QStringLiteral("warmup"),
                                    QStringLiteral("Unmeasured decisions before each run with indexes."),
                                    QStringLiteral("n"), QStringLiteral("200"));
    const QCommandLineOption keep(QStringLiteral("keep"), QStringLiteral("Keep the database after the run."));
    parser.addOptions({host, port, user, password, database, schema, quick, seed, decisions, every, passages,
                       warmup, keep});
    CommandLine::parse(parser, app.arguments());
    // Exits with code 2 when benchServerNamed declines; its second argument is true only when both
    // --host and --port were given.
    if (!benchServerNamed("bench_engine", parser.isSet(host) && parser.isSet(port), true)) return 2;

    // An unset option without a default returns the fallback; otherwise the given or default text
    // is parsed, and a non-number or a value below min prints a message and exits with 2; e.g.
    // --warmup=-1 exits, an unset --port parses its default "3306".
    auto number = [&](const QCommandLineOption& o, qint64 fallback, qint64 min) -> qint64 {
        if (!parser.isSet(o) && o.defaultValues().isEmpty()) return fallback;
        bool ok = false;
        const qint64 v = parser.value(o).toLongLong(&ok);
        if (!ok || v < min) {
            err() << "bench_engine: bad value \"" << parser.value(o) << "\" for --" << o.names().first()
                  << "\n";
            std::exit(2);
        }
        return v;
    };
    // --quick picks the small size first; explicit --decisions, --subset-every and --passages then
    // override it.
    SiteSize size = parser.isSet(quick) ? SiteSize::quick() : SiteSize();
    size.decisions = int(number(decisions, size.decisions, 1));
    size.subsetEvery = int(number(every, size.subsetEvery, 1));
    size.passages = number(passages, size.passages, 0);
    const int warmupCount = int(number(warmup, 200, 0));
    // min 0 keeps the cast to an unsigned seed from wrapping a negative value.
    const std::uint64_t seedValue = std::uint64_t(number(seed, 20240101, 0));

    ConnectionParams params;
    params.host = parser.value(host);
    params.port = int(number(port, 3306, 1));
    params.user = parser.value(user);
    params.password =
        parser.isSet(password) ? parser.value(password) : qEnvironmentVariable("VELTRANA_TEST_DB_PASSWORD");
    // The first connection opens no database, since the bench database may not exist yet.
    params.database = QString();
    const QString dbName = parser.value(database);

    // Failures of the panel are written to Log.ini in the program folder: keep it out of the build tree.
    QTemporaryDir home;
    // Points the program folder at the temporary directory, which is removed when home goes out of
    // scope at the end of main; the Log.ini check near the end looks there.
    qputenv("VELTRANA_HOME", home.path().toUtf8());

    out() << "# bench_engine\n\n";
    QStringList command = QCoreApplication::arguments();
    // Masks the password in both forms, "--password x" and "--password=x", before the command line
    // is echoed.
    for (int i = 0; i < command.size(); ++i) {
        if (command[i] == QLatin1String("--password") && i + 1 < command.size())
            command[i + 1] = QStringLiteral("***");
        else if (command[i].startsWith(QLatin1String("--password=")))
            command[i] = QStringLiteral("--password=***");
    }
    out() << "Command: " << command.join(QLatin1Char(' ')) << "\n";
    out() << "Machine: " << QThread::idealThreadCount() << " cores, "
          << firstLine(QStringLiteral("/proc/cpuinfo"), QStringLiteral("model name")) << ", "
          << QSysInfo::prettyProductName() << "; load average at start " << loadAverage() << "\n";

    // The database, created fresh from the schema file.
    Connection server(QStringLiteral("bench-server"));
    if (!server.open(params)) {
        err() << "bench_engine: " << server.lastError() << "\n";
        return 2;
    }
    // The buffer pool size is shown in whole megabytes (integer division).
    const SqlResult version = server.exec(QStringLiteral("select version(), @@innodb_buffer_pool_size"));
    if (version.ok && !version.rows.isEmpty())
        out() << "Server: " << version.rows.first().value(0).toString() << " on " << params.host << ":"
              << params.port << ", InnoDB buffer pool "
              << version.rows.first().value(1).toLongLong() / (1024 * 1024) << " MB\n";
    // Drop then create; either failing ends the program with 2 before any table exists.
    for (const QString& sql : {QStringLiteral("drop database if exists %1"),
                               QStringLiteral("create database %1 character set utf8mb4")}) {
        const SqlResult r = server.exec(sql.arg(identifier(dbName)));
        if (!r.ok) {
            err() << "bench_engine: " << sql.arg(identifier(dbName)) << ": " << r.error << "\n";
            return 2;
        }
    }
    // The server connection is closed and a new one opened with the fresh database selected.
    server.close();
    params.database = dbName;
    Connection db(QStringLiteral("bench"));
    if (!db.open(params)) {
        err() << "bench_engine: " << db.lastError() << "\n";
        return 2;
    }
    QString error;
    // Prints the failure, drops the database unless --keep was given, and returns 2 for main to
    // exit with.
    auto fail = [&](const QString& what) {
        err() << "bench_engine: " << what << ": " << error << "\n";
        if (!parser.isSet(keep))
            db.exec(QStringLiteral("drop database if exists %1").arg(identifier(dbName)));
        return 2;
    };
    // The schema goes in first; seeding writes into its tables.
    if (!runScript(db, parser.value(schema), &error)) return fail(QStringLiteral("loading the schema"));

    QElapsedTimer timer;
    timer.start();
    err() << "generating and seeding the site...\n" << Qt::flush;
    Site site(size, seedValue);
    // Unique checks are off only for the bulk seeding and turned back on before any measured run.
    db.exec(QStringLiteral("set session unique_checks=0"));
    if (!site.seed(db, &error) || !analyze(db, &error)) return fail(QStringLiteral("seeding"));
    db.exec(QStringLiteral("set session unique_checks=1"));
    // Covers generating the site, seeding every table and analyze.
    const double seedSeconds = double(timer.elapsed()) / 1000;

    out() << "\n## Site (seed " << seedValue << ")\n\n"
          << size.persons << " persons, " << size.devices << " devices in " << size.doorGroups
          << " door groups (every "
          << "other one with antipassback), " << size.groups << " groups with the full matrix ("
          << site.matrixRows() << " rows), " << size.dayPlans << " daily plans with " << site.windowCount()
          << " windows (quota windows "
          << "of 1 and 2 passages), " << site.specialCount() << " special permissions, " << size.visitors
          << " visitors, " << size.closedVisits << " closed and " << size.openVisits << " open visits, "
          << size.visitorCards << " visitor cards, " << size.passages << " passages from "
          << site.firstHistoryDay().toString(Qt::ISODate) << " to "
          << site.lastHistoryDay().toString(Qt::ISODate) << ".\nSeeded in "
          << QString::number(seedSeconds, 'f', 1) << " s.\n";
    // The figures depend on it: 1 (docs/INSTALL.md) flushes the log at every commit, 2 once a second.
    const SqlResult flush = db.exec(QStringLiteral("select @@innodb_flush_log_at_trx_commit"));
    out() << "Server: innodb_flush_log_at_trx_commit = "
          << (flush.ok && !flush.isEmpty() ? flush.rows.first().value(0).toString() : QStringLiteral("?"))
          << " (docs/INSTALL.md asks for 1).\n";

    Runner runner(db, site);
    // Must succeed before any run; its failure is reported as seeding.
    if (!runner.markSeeded(&error)) return fail(QStringLiteral("seeding"));
    const QVector<Decision>& all = site.decisions();
    QVector<Decision> subset;
    // Every n-th decision from index 0; e.g. 5000 decisions with n = 10 take indices 0, 10, …,
    // 4990, i.e. 500 swipes.
    for (int i = 0; i < all.size(); i += size.subsetEvery)
        subset << all[i];

    // QMap orders the counts by kind, so the summary lists kinds in enum order.
    QMap<Decision::Kind, int> kindCount;
    for (const Decision& d : all)
        ++kindCount[d.kind];
    out() << "\n## Decisions\n\n"
          << all.size() << " swipes from " << all.first().at.toString(Qt::ISODate) << " to "
          << all.last().at.toString(Qt::ISODate) << " (clock fixed per swipe, at least 6 s apart): ";
    QStringList kinds;
    for (auto it = kindCount.cbegin(); it != kindCount.cend(); ++it)
        kinds << QStringLiteral("%1 %2").arg(it.value()).arg(kindName(it.key()));
    out() << kinds.join(QStringLiteral(", ")) << ". Runs without the added indexes take every "
          << size.subsetEvery << "th swipe (" << subset.size()
          << "); the same subset is also run with the indexes for the ratio.\n"
          << Qt::flush;

    // With the schema as it is.
    using Mode = GecisKontrol::Mode;
    QList<RunResult> runs;
    // The result is appended even after an error; success means error stayed empty, which holds
    // because every earlier failure has already returned.
    auto run = [&](const QString& label, Mode mode, const QVector<Decision>& list, int warm) {
        runs << runner.run(label, mode, list, warm, &error);
        return error.isEmpty();
    };
    // The round-trip floor is measured before and after the indexed runs, 2000 statements each, to
    // show whether the server slowed during them.
    const Stats floorBefore = roundTrips(db, 2000);
    // The run order is fixed (panel all, panel subset, console all, console subset), and the
    // runs[] indices below depend on it.
    for (Mode mode : {Mode::Panel, Mode::Console}) {
        if (!run(modeName(mode) + QStringLiteral(", indexes, all"), mode, all, warmupCount) ||
            !run(modeName(mode) + QStringLiteral(", indexes, subset"), mode, subset, warmupCount))
            return fail(QStringLiteral("running"));
    }
    const Stats floorAfter = roundTrips(db, 2000);
    // Antipassback's worst case, on the same data (the runs above have been reset).
    if (!runner.reset(&error) ||
        !heavyHistory(db, parser.isSet(quick) ? 20000 : 100000, parser.isSet(quick) ? 50 : 500, 400, &error))
        return fail(QStringLiteral("antipassback's worst case"));
    // The same data without the added indexes.
    QStringList dropped;
    // The data is reset, every secondary index dropped and statistics refreshed before the bare
    // runs; they warm up with at most 5 decisions.
    if (!runner.reset(&error) || !dropSecondaryIndexes(db, &dropped, &error) || !analyze(db, &error))
        return fail(QStringLiteral("dropping the indexes"));
    for (Mode mode : {Mode::Panel, Mode::Console})
        if (!run(modeName(mode) + QStringLiteral(", no added indexes, subset"), mode, subset,
                 std::min(warmupCount, 5)))
            return fail(QStringLiteral("running"));
    // Indices 0–3 are the indexed runs in the order above, 4 and 5 the bare panel and console
    // runs.
    const RunResult& panelAll = runs[0];
    const RunResult& panelSub = runs[1];
    const RunResult& consoleAll = runs[2];
    const RunResult& consoleSub = runs[3];
    const RunResult& panelBare = runs[4];
    const RunResult& consoleBare = runs[5];

    out() << "\n## Results\n\nLoad average at the end " << loadAverage() << ". One round trip (\"select ?\", "
          << floorBefore.n << " times) before the runs with indexes: median " << ms(floorBefore.medianMs)
          << " ms, p99 " << ms(floorBefore.p99Ms) << " ms; after them: median " << ms(floorAfter.medianMs)
          << " ms, p99 " << ms(floorAfter.p99Ms) << " ms.\n\n";
    printRunTable({&panelAll, &consoleAll, &panelSub, &consoleSub, &panelBare, &consoleBare});

    out() << "Ratio, without the added indexes / with them, same " << subset.size()
          << " swipes on the same data:\n\n| mode | median | p99 | decisions/s |\n|---|---:|---:|---:|\n";
    for (const auto& [with, without] :
         {std::pair{&panelSub, &panelBare}, std::pair{&consoleSub, &consoleBare}}) {
        const Stats a = with->total(), b = without->total();
        // Ratios are without over with; e.g. a 0.8 ms median with indexes and 24 ms without prints
        // "30x"; decisions/s prints as 1/(with ÷ without).
        out() << "| " << modeName(with->mode) << " | " << QString::number(b.medianMs / a.medianMs, 'f', 0)
              << "x | " << QString::number(b.p99Ms / a.p99Ms, 'f', 0) << "x | 1/"
              << QString::number(with->perSecond() / without->perSecond(), 'f', 0) << " |\n";
    }
    out() << "\nDropped indexes: " << dropped.join(QStringLiteral(", ")) << ".\n\n";

    out() << "Per kind, with indexes, all swipes:\n\n| kind | swipes | panel median ms | panel p99 ms | "
             "console median "
             "ms | console p99 ms | no indexes: panel median ms |\n|---|---:|---:|---:|---:|---:|---:|\n";
    // Kinds absent from a run print "–" through the Stats-aware ms().
    for (int k = 0; k < Decision::KindCount; ++k) {
        const auto kind = Decision::Kind(k);
        const Stats p = panelAll.ofKind(kind), c = consoleAll.ofKind(kind), bare = panelBare.ofKind(kind);
        out() << "| " << kindName(kind) << " | " << p.n << " | " << ms(p, p.medianMs) << " | "
              << ms(p, p.p99Ms) << " | " << ms(c, c.medianMs) << " | " << ms(c, c.p99Ms) << " | "
              << ms(bare, bare.medianMs) << " |\n";
    }
    out() << "\n";

    // Outcome codes of the panel's full run, counted and listed in ascending code order.
    QMap<int, int> outcomes;
    for (const Sample& s : panelAll.samples)
        ++outcomes[s.outcome];
    QStringList outcomeList;
    for (auto it = outcomes.cbegin(); it != outcomes.cend(); ++it)
        outcomeList << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
    out() << "Outcomes (code: swipes), panel, all: " << outcomeList.join(QStringLiteral(", ")) << ".\n\n";

    printStatements(panelAll);
    printStatements(consoleAll);
    printStatements(panelBare);

    // Checks: nothing failed, nothing was suppressed, and indexes never change a decision.
    int problems = 0;
    // A run counts as one problem if any statement failed, any sample was suppressed, or any
    // sample that was not suppressed went unanswered.
    for (const RunResult& r : runs) {
        int suppressed = 0, unanswered = 0;
        for (const Sample& s : r.samples) {
            suppressed += s.suppressed;
            unanswered += !s.suppressed && !s.answered;
        }
        if (r.failures || suppressed || unanswered) {
            ++problems;
            out() << "PROBLEM in " << r.label << ": " << r.failures << " failed statements, " << suppressed
                  << " suppressed, " << unanswered << " unanswered\n";
            for (const QString& t : r.failureTexts)
                out() << "  " << t << "\n";
        }
    }
    // Panel against console on all swipes, each subset with indexes against without, and panel
    // against console on the subset.
    const QList<std::tuple<const RunResult*, const RunResult*>> pairs = {{&panelAll, &consoleAll},
                                                                         {&panelSub, &panelBare},
                                                                         {&consoleSub, &consoleBare},
                                                                         {&panelSub, &consoleSub}};
    for (const auto& [a, b] : pairs) {
        const int n = differences(*a, *b);
        if (n) {
            ++problems;
            out() << "PROBLEM: " << n << " decisions differ between \"" << a->label << "\" and \"" << b->label
                  << "\"\n";
        }
    }
    // The panel writes SQL failures to Log.ini in the program folder set above, so the file
    // existing means a failure happened.
    if (QFile::exists(QDir(home.path()).filePath(QStringLiteral("Log.ini")))) {
        ++problems;
        out() << "PROBLEM: the panel logged SQL failures\n";
    }
    if (!problems)
        out() << "Checks: no statement failed, no swipe was suppressed, every swipe was answered, and the "
                 "panel, "
                 "the console and the runs without indexes decided every swipe alike.\n";

    const Stats p = panelAll.total(), c = consoleAll.total();
    // The goal uses only the two full indexed runs and does not affect the exit code.
    const bool met = p.p99Ms <= 5 && c.p99Ms <= 5;
    out() << "Goal (p99 <= 5 ms per decision with indexes, on a quiet machine): " << (met ? "met" : "MISSED")
          << ".\n";
    out().flush();

    if (!parser.isSet(keep)) db.exec(QStringLiteral("drop database if exists %1").arg(identifier(dbName)));
    // Exits 1 when any check found a problem, 0 otherwise; setup failures have already exited with
    // 2.
    return problems ? 1 : 0;
}
