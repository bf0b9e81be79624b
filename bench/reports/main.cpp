// bench_reports: the passage reports on a big seeded site (see docs/PERFORMANCE.md). Not a test.
//
// Seeds 10,000 persons, 200 devices in 50 door groups and 1,000,000 passages over two years, then times
// every kind over the last month, the totals kinds over the two years, the roll call and its PDF, and the
// .xlsx, CSV and PDF exports of 100,000 rows (with the process's peak memory after each).
#include "bench/BenchServer.h"
#include "console/reportengine/PassageReports.h"
#include "console/reportengine/SiteReports.h"
#include "core/CommandLine.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <random>

namespace {

// Qt::endl flushes the stream; text ending in a plain "\n" stays buffered until a later flush.
QTextStream out(stdout);

// The defaults give the full-size site; --quick and the other options in main change them before
// seeding.
struct Options {
    ConnectionParams db;
    int persons = 10000;
    int devices = 200;
    int doors = 50;
    qint64 passages = 1000000;
    // 731 days from the first seeded day cover two years, 366 + 365.
    int days = 731;
    // Timed runs per measurement, counted after any warm-up run.
    int runs = 3;
    // Upper bound on the rows of the export report.
    int xlsxRows = 100000;
    bool keep = false;
    // Drops every non-primary index of personel_giriscikis before timing.
    bool noIndex = false;
    QList<int> kinds;       // empty: every kind
    bool month = true;      // the one-month runs
    bool export_ = true;    // the export runs
    bool breakdown = false; // where a two-year run's time goes
    bool rollCall = true;   // who is inside now
};

// Prints the error with the first 200 characters of the statement and returns the success flag;
// some callers ignore it.
bool run(Connection& db, const QString& sql) {
    const SqlResult r = db.exec(sql);
    if (!r.ok) out << "failed: " << r.error << "\n  " << sql.left(200) << "\n";
    return r.ok;
}

// The fixed seed makes every seeding with the same options produce the same rows.
bool seed(Connection& db, const Options& o) {
    std::mt19937_64 rng(20240101);
    // below(n) gives 0 to n - 1 by taking the generator's output modulo n, so n must be at least
    // 1.
    auto below = [&](int n) { return int(rng() % std::uint64_t(n)); };
    QStringList rows;
    // flush sends all collected rows as one multi-row insert behind the given head and clears the
    // list; with no rows it sends nothing and reports success.
    auto flush = [&](const QString& head) {
        if (rows.isEmpty()) return true;
        const bool ok = run(db, head + rows.join(QLatin1Char(',')));
        rows.clear();
        return ok;
    };
    for (int i = 1; i <= 5; ++i)
        rows << QStringLiteral("(%1,'Şirket %1')").arg(i);
    if (!flush(QStringLiteral("insert into kodlar_sirket (id, aciklama) values "))) return false;
    for (int i = 1; i <= 20; ++i)
        rows << QStringLiteral("(%1,'Departman %1')").arg(i);
    if (!flush(QStringLiteral("insert into kodlar_departman (id, aciklama) values "))) return false;
    for (int i = 1; i <= 30; ++i)
        rows << QStringLiteral("(%1,'Bölüm %1')").arg(i);
    if (!flush(QStringLiteral("insert into kodlar_bolum (id, aciklama) values "))) return false;
    for (int i = 1; i <= o.doors; ++i)
        rows << QStringLiteral("(%1,'Kapı %1')").arg(i);
    if (!flush(QStringLiteral("insert into kapi_gruplari (id, kapi_adi) values "))) return false;
    for (int i = 1; i <= o.devices; ++i)
        rows << QStringLiteral("(%1,'Cihaz %1',%2)").arg(i).arg((i - 1) % o.doors + 1);
    if (!flush(QStringLiteral("insert into cihazlar (cihazno, cihazadi, kapi_grubu) values "))) return false;
    static const char* const first[] = {"AHMET", "MEHMET", "AYŞE", "FATMA", "ALİ", "ZEYNEP", "HASAN", "ELİF"};
    static const char* const last[] = {"YILMAZ", "KAYA", "DEMİR", "ŞAHİN", "ÇELİK", "ÖZTÜRK", "AYDIN", "KOÇ"};
    for (int i = 1; i <= o.persons; ++i) {
        // QString::arg fills the lowest-numbered marker first, so %4 %5 makes the surname plus the
        // person number, for example KAYA 7 for person 7, whose card number is 100007.
        rows << QStringLiteral("(%1,'%2','%3','%4 %5',%6,%7,%8,%9)")
                    .arg(i)
                    .arg(100000 + i)
                    .arg(QString::fromUtf8(first[below(8)]))
                    .arg(QString::fromUtf8(last[below(8)]))
                    .arg(i)
                    .arg(below(5) + 1)
                    .arg(below(20) + 1)
                    .arg(below(30) + 1)
                    .arg(below(50) + 1);
        // Persons are sent 2000 rows per statement to keep statements bounded; the partial last
        // batch goes out after the loop.
        if (rows.size() == 2000 &&
            !flush(QStringLiteral("insert into personel_kartlari (id, kartno, adi, soyadi, sirket_kod, "
                                  "departman_kod, bolum_kod, grup_kod) values ")))
            return false;
    }
    if (!flush(QStringLiteral(
            "insert into personel_kartlari (id, kartno, adi, soyadi, sirket_kod, departman_kod, "
            "bolum_kod, grup_kod) values ")))
        return false;
    const QDate day0(2024, 1, 1);
    const QString head =
        QStringLiteral("insert into personel_giriscikis (personel_id, tarih, saat, giris_izin, "
                       "cihaz, kapi, giris_cikis, girisplan_tip, gecis_tip, mesaj) values ");
    for (qint64 i = 0; i < o.passages; ++i) {
        // Passages are spread evenly over the days: passage i lands on day i * days / passages, so
        // 1,000,000 passages over 731 days give about 1368 per day.
        const QDate d = day0.addDays(i * o.days / o.passages);
        const int device = below(o.devices) + 1;
        // Times run from 06:00 up to 21:59, since 16 * 3600 seconds are added at most minus one,
        // and the seconds are written as 00.
        const int seconds = 6 * 3600 + below(16 * 3600);
        // About 92 in 100 passages are allowed; allowed ones get giris_izin 1 and mesaj 1, refused
        // ones 2 and 3.
        const bool allowed = below(100) < 92;
        rows << QStringLiteral("(%1,'%2','%3',%4,%5,%6,%7,0,%8,%9)")
                    .arg(below(o.persons) + 1)
                    .arg(d.toString(Qt::ISODate))
                    .arg(QTime(0, 0).addSecs(seconds).toString(QStringLiteral("HH:mm:00")))
                    .arg(allowed ? 1 : 2)
                    .arg(device)
                    .arg((device - 1) % o.doors + 1)
                    .arg(below(2) + 1)
                    .arg(below(10) < 7 ? 2 : below(2))
                    .arg(allowed ? 1 : 3);
        if (rows.size() == 5000 && !flush(head)) return false;
    }
    // ANALYZE TABLE refreshes the server's statistics so the timed query plans see the seeded
    // table sizes.
    return flush(head) && run(db, QStringLiteral("analyze table personel_giriscikis, personel_kartlari"));
}

struct Timing {
    double median = 0;
    int rows = 0;
    qint64 total = 0;
};

// Nanoseconds from the timer, divided by 1e6 to give milliseconds with a fraction.
double msSince(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e6;
}

// The process's peak resident memory so far (VmHWM), in MB.
qint64 peakMb() {
    // Reads the Linux /proc status file and returns -1 when it cannot be opened or has no VmHWM
    // line.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024;
    return -1;
}

// Median seconds of `runs` calls of a writer.
template <class Write> double medianSeconds(int runs, Write write) {
    std::vector<double> s;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        write();
        s.push_back(msSince(clock) / 1000);
    }
    std::sort(s.begin(), s.end());
    // The upper median of the sorted samples: with three runs index 1, with two runs the slower
    // one; the option parsing keeps runs at 1 or more.
    return s[s.size() / 2];
}

// Where a run's time goes: the statement (and the persons statement of a program-side join) with its rows
// read by the client library and only counted (server and transfer), the whole run (also the values held
// in the report, the join and the grouping), and the grouping alone.
void breakdown(Connection& db, const PassageFilters& f) {
    // The statement is sent directly with its binds, so this first timing covers server work and
    // transfer only.
    Report r = PassageReports::build(f, {});
    QElapsedTimer clock;
    clock.start();
    const SqlResult c = db.execRaw(r.statement.sql, r.statement.binds, {});
    // A DbError thrown here ends all timing in main's catch.
    if (!c.ok) throw DbError::fromResult(c, r.statement.text());
    // joinSql is non-empty only for a program-side join, and its persons statement is then timed
    // as part of the server share.
    if (!r.statement.joinSql.isEmpty()) {
        const SqlResult j = db.execRaw(r.statement.joinSql, {}, {});
        if (!j.ok) throw DbError::fromResult(j, r.statement.joinSql);
    }
    const double server = msSince(clock);
    clock.start();
    r.run(db);
    const double all = msSince(clock);
    // A second report built from the same filters takes over the rows of the first, so this timing
    // holds the grouping without any query.
    Report again = PassageReports::build(f, {});
    clock.start();
    again.takeRowsFrom(r);
    const double grouping = msSince(clock);
    out << "  kind " << f.kind << ": statement and transfer " << QString::number(server, 'f', 0)
        << " ms, whole run " << QString::number(all, 'f', 0) << " ms, of which grouping "
        << QString::number(grouping, 'f', 0) << " ms (" << r.rowCount() << " rows)" << Qt::endl;
}

Timing timeReport(Connection& db, const PassageFilters& f, int runs, bool warmUp = true) {
    Timing t;
    std::vector<double> ms;
    // With a warm-up the loop runs runs + 1 times and skips run 0; without one it starts at 1 and
    // every run counts: runs = 3 gives i = 0 to 3 and a median of three samples.
    for (int i = warmUp ? 0 : 1; i < runs + 1; ++i) {
        Report r = PassageReports::build(f, {});
        QElapsedTimer clock;
        clock.start();
        r.run(db);
        const double took = double(clock.nsecsElapsed()) / 1e6;
        if (i > 0) ms.push_back(took); // run 0 warms the buffer pool
        // Rows and total are taken from the last run.
        t.rows = r.rowCount();
        t.total = r.total();
    }
    std::sort(ms.begin(), ms.end());
    t.median = ms[ms.size() / 2];
    return t;
}

// Who is inside now, over the door groups with antipassback (every fifth door group gets it when none has
// it): the statement's plan, then the median of the runs after a warm-up.
bool rollCall(Connection& db, const Options& o) {
    const SqlResult have =
        db.exec(QStringLiteral("select count(*) from kapi_gruplari where antipassback = 1"));
    if (!have.ok) return false;
    // When no door group has antipassback, ids with id % 5 = 1 (1, 6, 11 ...) get it, ten of the
    // fifty groups; the change stays in the database for a later --reuse.
    if (have.rows.value(0).value(0).toInt() == 0 &&
        !run(db, QStringLiteral("update kapi_gruplari set antipassback = (id % 5 = 1)")))
        return false;
    RollCall::Options ro;
    ro.devices = RollCall::countedDevices(db, {});
    Report plan = RollCall::build(ro);
    // Prints the server's EXPLAIN rows for the roll call statement, one line per row with the
    // listed columns.
    const SqlResult explain = db.exec(QStringLiteral("explain ") + plan.statement.sql);
    if (!explain.ok) throw DbError::fromResult(explain, plan.statement.sql);
    out << "\nwho is inside now: " << ro.devices.size() << " counted devices\n"
        << "EXPLAIN: id | select_type | table | type | key | ref | rows | Extra\n";
    for (const QSqlRecord& r : explain.rows) {
        QStringList cells;
        for (const char* c : {"id", "select_type", "table", "type", "key", "ref", "rows", "Extra"})
            cells << r.value(QLatin1String(c)).toString();
        out << "  " << cells.join(QStringLiteral(" | ")) << "\n";
    }
    std::vector<double> ms, withJson;
    qsizetype bytes = 0;
    Report r;
    // Each run rebuilds the counted devices and the report, so that lookup is part of the timed
    // run; run 0 is the warm-up and is not kept.
    for (int i = 0; i < o.runs + 1; ++i) {
        QElapsedTimer clock;
        clock.start();
        RollCall::Options x;
        x.devices = RollCall::countedDevices(db, {});
        r = RollCall::build(x);
        r.run(db);
        // Taken before the JSON step, so the withJson times minus these give the cost of building
        // and serialising the JSON.
        const double ran = msSince(clock);
        // The web program's /api/inside body: the same run turned into JSON text.
        bytes = QJsonDocument(RollCall::json(r, QDateTime::currentDateTime()))
                    .toJson(QJsonDocument::Compact)
                    .size();
        if (i > 0) {
            ms.push_back(ran);
            withJson.push_back(msSince(clock));
        }
    }
    std::sort(ms.begin(), ms.end());
    std::sort(withJson.begin(), withJson.end());
    out << "inside: " << r.rowCount() << " rows, median " << QString::number(ms[ms.size() / 2], 'f', 0)
        << " ms of " << ms.size() << " runs (max " << QString::number(ms.back(), 'f', 0) << " ms)\n"
        << "inside as /api/inside JSON (" << bytes << " bytes): median "
        << QString::number(withJson[withJson.size() / 2], 'f', 0) << " ms (max "
        << QString::number(withJson.back(), 'f', 0) << " ms)" << Qt::endl;
    // Printed in an evacuation: the PDF of the list.
    QTemporaryDir dir;
    QString error;
    // The PDF of the last run's list is written o.runs times over the same file; a failed write
    // prints its error and the timing goes on.
    const double pdf = medianSeconds(o.runs, [&] {
        if (!r.writePdf(dir.filePath(QStringLiteral("yoklama.pdf")), &error)) out << error << "\n";
    });
    out << "inside PDF: " << r.rowCount() << " rows, median " << QString::number(pdf, 'f', 2) << " s ("
        << QFileInfo(dir.filePath(QStringLiteral("yoklama.pdf"))).size() / 1024 << " KiB), peak memory "
        << peakMb() << " MB" << Qt::endl;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // The PDFs need fonts and a paint device: a windowless GUI application.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    CommandLine::ensureRuntimeDir();
    QGuiApplication app(argc, argv);
    Options o;
    o.db.host = qEnvironmentVariable("VELTRANA_TEST_DB_HOST", QStringLiteral("127.0.0.1"));
    o.db.port = qEnvironmentVariableIntValue("VELTRANA_TEST_DB_PORT");
    // An unset or non-numeric port gives 0, which is replaced by 3306.
    if (o.db.port == 0) o.db.port = 3306;
    o.db.user = qEnvironmentVariable("VELTRANA_TEST_DB_USER", QStringLiteral("root"));
    o.db.password = qEnvironmentVariable("VELTRANA_TEST_DB_PASSWORD");
    // A fixed database name, dropped and created again unless --reuse is given.
    o.db.database = QStringLiteral("veltrana_bench_reports");
    bool reuse = false;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        // Options apply in order, so a value option after --quick, as in --quick --persons 500,
        // overrides it.
        if (a == QLatin1String("--quick")) {
            o.persons = 1000;
            o.passages = 50000;
            o.xlsxRows = 5000;
            o.runs = 1;
        } else if (a == QLatin1String("--persons") && i + 1 < args.size()) {
            // A non-numeric value gives 0 from toInt and is raised to 1.
            o.persons = std::max(1, args[++i].toInt());
        } else if (a == QLatin1String("--passages") && i + 1 < args.size()) {
            o.passages = std::max<qint64>(1, args[++i].toLongLong());
        } else if (a == QLatin1String("--keep")) {
            o.keep = true;
        } else if (a == QLatin1String("--reuse")) {
            reuse = true; // the seeded database of an earlier --keep run
        } else if (a == QLatin1String("--no-index")) {
            o.noIndex = true;
        } else if (a == QLatin1String("--runs") && i + 1 < args.size()) {
            o.runs = std::max(1, args[++i].toInt());
        } else if (a == QLatin1String("--kinds") && i + 1 < args.size()) {
            // Empty parts are skipped, and a non-numeric part becomes 0 and so selects kind 0.
            for (const QString& k : args[++i].split(QLatin1Char(','), Qt::SkipEmptyParts))
                o.kinds << k.toInt();
        } else if (a == QLatin1String("--no-month")) {
            o.month = false;
        } else if (a == QLatin1String("--no-export")) {
            o.export_ = false;
        } else if (a == QLatin1String("--breakdown")) {
            o.breakdown = true;
        } else if (a == QLatin1String("--roll-call-only")) {
            // -1 matches no kind in the loop below, so only the roll call and the table header are
            // printed.
            o.kinds = {-1};
            o.export_ = false;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            out << "usage: bench_reports [--quick] [--persons N] [--passages N] [--keep] [--reuse]\n"
                   "                     [--no-index] [--runs N] [--kinds 1,2,...]\n"
                   "                     [--no-month] [--no-export] [--breakdown] [--roll-call-only]\n"
                   "Times the passage reports on a big seeded site of the private server "
                   "(VELTRANA_TEST_DB_*).\n";
            return 0;
        } else {
            CommandLine::fail(QStringLiteral("bench_reports"), QStringLiteral("unknown option %1").arg(a));
        }
    }
    // Exits with 2 when benchServerNamed returns false.
    if (!benchServerNamed("bench_reports")) return 2;

    ConnectionParams server = o.db;
    // The admin connection names no database, so it can drop and create the bench database.
    server.database.clear();
    Connection admin(QStringLiteral("bench_admin"));
    if (!admin.open(server)) {
        out << admin.lastError() << "\n";
        return 1;
    }
    QElapsedTimer clock;
    if (!reuse) {
        // A failed drop is only printed; a failed create stops the run.
        run(admin, QStringLiteral("drop database if exists veltrana_bench_reports"));
        if (!run(admin, QStringLiteral("create database veltrana_bench_reports character set utf8mb4")))
            return 1;
    }
    Connection db(QStringLiteral("bench"));
    // A report over years may take longer than a decision's read timeout.
    Connection::Timeouts patient;
    // Both limits are raised to one hour for the report connection.
    patient.readSeconds = 3600;
    patient.writeSeconds = 3600;
    db.setTimeouts(patient);
    if (!db.open(o.db)) {
        out << db.lastError() << "\n";
        return 1;
    }
    if (!reuse) {
        QFile schema(QStringLiteral(VELTRANA_BENCH_SCHEMA));
        if (!schema.open(QIODevice::ReadOnly)) return 1;
        QString statement;
        // The schema is cut into statements: lines starting with -- are skipped and lines are
        // joined until one ends with ';', so any text after the last ';' is never sent.
        for (const QString& line : QString::fromUtf8(schema.readAll()).split(QLatin1Char('\n'))) {
            if (line.trimmed().startsWith(QLatin1String("--"))) continue;
            statement += line + QLatin1Char('\n');
            if (line.trimmed().endsWith(QLatin1Char(';'))) {
                if (!run(db, statement.trimmed())) return 1;
                statement.clear();
            }
        }
        clock.start();
        out << "seeding " << o.persons << " persons, " << o.passages << " passages ..." << Qt::endl;
        if (!seed(db, o)) return 1;
        // elapsed() is in milliseconds, hence the division by 1000.
        out << "seeded in " << clock.elapsed() / 1000.0 << " s" << Qt::endl;
    }
    // This also runs on a reused database; SHOW INDEX lists one row per indexed column, so the
    // list keeps each name from being dropped twice, and failed drops are only printed.
    if (o.noIndex) {
        const SqlResult keys = db.exec(QStringLiteral("show index from personel_giriscikis"));
        QStringList dropped;
        for (const QSqlRecord& k : keys.rows) {
            const QString name = k.value(QStringLiteral("Key_name")).toString();
            if (name != QLatin1String("PRIMARY") && !dropped.contains(name)) {
                dropped << name;
                run(db, QStringLiteral("alter table personel_giriscikis drop index `%1`").arg(name));
            }
        }
        out << "dropped the indexes " << dropped.join(QLatin1String(", ")) << Qt::endl;
    }

    // With 731 days this is day 730 after the first, the last seeded day.
    const QDate lastDay = QDate(2024, 1, 1).addDays(o.days - 1);
    try {
        if (o.rollCall && !rollCall(db, o)) return 1;
        out << "\nkind | one month: rows, total, median ms | two years: rows, total, median ms\n";
        // Only these kinds are also timed over the whole seeded range.
        static const QList<int> totals = {1, 2, 3, 5, 6, 7, 9, 10, 11};
        for (int kind = 0; kind < PassageReports::KindCount; ++kind) {
            if (!o.kinds.isEmpty() && !o.kinds.contains(kind)) continue;
            // With --no-month, kinds without a whole-range run are skipped entirely.
            if (!o.month && !totals.contains(kind)) continue;
            PassageFilters f;
            f.kind = kind;
            // The month run covers the first day of the last day's month through the last seeded
            // day.
            f.from = QDate(lastDay.year(), lastDay.month(), 1);
            f.to = lastDay;
            out << kind << " | ";
            if (o.month) {
                const Timing m = timeReport(db, f, o.runs);
                out << m.rows << ", " << m.total << ", " << QString::number(m.median, 'f', 0);
            }
            if (totals.contains(kind)) {
                // From here f spans the whole seeded range, which the breakdown below also uses.
                f.from = QDate(2024, 1, 1);
                // A two-year run reads the whole table: it is its own warm-up.
                const Timing y = timeReport(db, f, 1, false);
                out << " | " << y.rows << ", " << y.total << ", " << QString::number(y.median, 'f', 0);
            }
            out << Qt::endl;
            if (o.breakdown && totals.contains(kind)) breakdown(db, f);
        }
        if (!o.export_) {
            // The early return drops the database too, unless --keep.
            if (!o.keep) run(admin, QStringLiteral("drop database if exists veltrana_bench_reports"));
            return 0;
        }

        // Export: the detail report of the busiest days, cut to the wanted number of rows.
        PassageFilters f;
        f.kind = 8;
        f.from = QDate(2024, 1, 1);
        // The range is sized to hold a little over xlsxRows passages: 100000 * 731 / 1000000 = 73,
        // plus 2, gives 75 days, and --quick gives the same ratio.
        f.to = f.from.addDays(int(qint64(o.xlsxRows) * o.days / o.passages) + 2);
        Report r = PassageReports::build(f, {});
        // The limit is appended to the built statement, so the report holds at most xlsxRows rows.
        r.statement.sql += QStringLiteral(" limit %1").arg(o.xlsxRows);
        clock.start();
        r.run(db);
        const double fetch = clock.elapsed() / 1000.0;
        QTemporaryDir dir;
        QString error;
        // VmHWM is a high-water mark, so each later reading is at least as large as this one.
        const qint64 fetched = peakMb();
        // Each format writes the same rows o.runs times over one file, and the printed file size
        // is that of the last write.
        const double xlsx = medianSeconds(o.runs, [&] {
            if (!r.writeXlsx(dir.filePath(QStringLiteral("r.xlsx")), &error)) out << error << "\n";
        });
        const qint64 afterXlsx = peakMb();
        const double csv = medianSeconds(o.runs, [&] {
            if (!r.writeCsv(dir.filePath(QStringLiteral("r.csv")), &error)) out << error << "\n";
        });
        const qint64 afterCsv = peakMb();
        const double pdf = medianSeconds(o.runs, [&] {
            if (!r.writePdf(dir.filePath(QStringLiteral("r.pdf")), &error)) out << error << "\n";
        });
        auto kib = [&](const char* name) {
            return QFileInfo(dir.filePath(QLatin1String(name))).size() / 1024;
        };
        out << "\nexport of " << r.rowCount() << " rows (" << r.groups().size()
            << " date groups), fetched in " << fetch << " s, peak memory " << fetched << " MB\n"
            << "  xlsx median " << xlsx << " s (" << kib("r.xlsx") << " KiB), peak " << afterXlsx << " MB\n"
            << "  csv median " << csv << " s (" << kib("r.csv") << " KiB), peak " << afterCsv << " MB\n"
            << "  pdf median " << pdf << " s (" << kib("r.pdf") << " KiB), peak " << peakMb() << " MB"
            << Qt::endl;
    } catch (const DbError& e) {
        out << "failed: " << e.message() << "\n";
        return 1;
    }
    // The database is kept only with --keep, which a later --reuse run needs.
    if (!o.keep) run(admin, QStringLiteral("drop database if exists veltrana_bench_reports"));
    return 0;
}
