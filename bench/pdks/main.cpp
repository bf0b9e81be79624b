// bench_pdks: how long the attendance (PDKS) synchronisation takes for 10,000 attendance persons, and how
// long the offline import takes for a big record file. Seeds private databases with a fixed seed.
#include "bench/BenchServer.h"
#include "console/pdks/OfflineImport.h"
#include "console/pdks/PersonelEsitle.h"
#include "core/CommandLine.h"
#include "platform/db/Connection.h"
#include "platform/db/ScriptRunner.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>

namespace {

// Times the attendance synchronisation (PersonelEsitle) and the offline record import
// (OfflineImport) against freshly created databases on the test server. Each round recreates a
// local database with the bench schema and an empty source database, and builds the source
// personel_kartlari table by hand. It seeds that table from a fixed-seed generator, inserts every
// twentieth sicil number locally, times two synchronisation runs, then writes and times the import
// of a generated record file. A wrong count ends the program with 1 and a setup failure with 2.
// After the last round the medians are printed and both databases dropped; all output goes through
// one shared stdout stream.
QTextStream& out() {
    static QTextStream s(stdout);
    return s;
}

// Reads the server from the VELTRANA_TEST_DB_* variables, falling back to a local root login on
// port 3306; fresh and the final clean-up pass an empty database name for their server-level
// statements.
ConnectionParams server(const QString& database) {
    ConnectionParams p;
    p.host = qEnvironmentVariable("VELTRANA_TEST_DB_HOST", QStringLiteral("127.0.0.1"));
    p.port = qEnvironmentVariable("VELTRANA_TEST_DB_PORT", QStringLiteral("3306")).toInt();
    p.user = qEnvironmentVariable("VELTRANA_TEST_DB_USER", QStringLiteral("root"));
    p.password = qEnvironmentVariable("VELTRANA_TEST_DB_PASSWORD");
    p.database = database;
    return p;
}

// Prints the failing statement's label and error, and hands back r.ok so a call can sit directly
// in an if condition.
bool must(const SqlResult& r, const QString& what) {
    if (!r.ok) out() << "bench_pdks: " << what << ": " << r.error << "\n";
    return r.ok;
}

// Any failure returns false, and main turns that into exit code 2. With schema set, the bench
// schema file is split by ScriptRunner and run piece by piece, skipping blank pieces. The first
// failing statement stops the load.
bool fresh(const QString& name, bool schema) {
    Connection c(QStringLiteral("bench_admin"));
    if (!c.open(server(QString()))) {
        out() << "bench_pdks: " << c.lastError() << "\n";
        return false;
    }
    c.exec(QStringLiteral("drop database if exists `%1`").arg(name));
    if (!must(c.exec(QStringLiteral("create database `%1` character set utf8mb4").arg(name)), name))
        return false;
    if (!schema) return true;
    Connection d(QStringLiteral("bench_schema"));
    if (!d.open(server(name))) return false;
    QFile f(QStringLiteral(VELTRANA_BENCH_SCHEMA));
    if (!f.open(QIODevice::ReadOnly)) return false;
    for (const QString& s : ScriptRunner::split(QString::fromUtf8(f.readAll())))
        if (!s.trimmed().isEmpty() && !must(d.exec(s), QStringLiteral("schema"))) return false;
    return true;
}

// Takes the list by value so the caller's order is kept. For an even count it picks the upper
// middle, e.g. {1,2,3,4} gives index 2, value 3; an empty list gives 0.
double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Times the attendance (PDKS) synchronisation of 10,000 persons and the offline import "
                       "of a big record file, on fresh databases of the private server."));
    parser.addHelpOption();
    const QCommandLineOption quickOpt(QStringLiteral("quick"),
                                      QStringLiteral("A small run, for a smoke test."));
    parser.addOption(quickOpt);
    CommandLine::parse(parser, app.arguments());
    if (!benchServerNamed("bench_pdks")) return 2;
    const bool quick = parser.isSet(quickOpt);
    const int persons = quick ? 1000 : 10000;
    const int known = persons / 20; // already in the system
    const int lines = quick ? 10000 : 100000;
    const int rounds = quick ? 1 : 3;
    const QString localName = QStringLiteral("veltrana_bench_pdks");
    const QString pdksName = QStringLiteral("veltrana_bench_pdks_src");

    QList<double> firstRuns, secondRuns, importRuns;
    for (int round = 0; round < rounds; ++round) {
        // Both databases are rebuilt every round so the first run in each round starts from the
        // same empty local table.
        if (!fresh(localName, true) || !fresh(pdksName, false)) return 2;
        Connection local(QStringLiteral("bench_local")), pdks(QStringLiteral("bench_pdks"));
        if (!local.open(server(localName)) || !pdks.open(server(pdksName))) return 2;
        // The source database gets no schema from fresh, so its card table is created here with
        // only the columns the seed fills.
        must(pdks.exec(QStringLiteral(
                 "create table personel_kartlari (id int unsigned not null auto_increment primary key, "
                 "kartno varchar(20), sicilno varchar(20), unvani varchar(30), adi varchar(20), soyadi "
                 "varchar(20), "
                 "sirket_kod int, bolum_kod int, departman_kod int, giristarihi date, cikistarihi date, "
                 "personelresmi blob)")),
             QStringLiteral("pdks table"));
        // 10,000 attendance persons, every fourth with a 6 kB photo, a few already known by their sicil no.
        QRandomGenerator rng(20261213);
        // Rows go in 500 per statement, 11 placeholders each, so a full batch binds 5,500 values.
        // The generator is reseeded each round, so every round seeds identical data.
        for (int start = 0; start < persons; start += 500) {
            QString sql =
                QStringLiteral("insert into personel_kartlari (kartno, sicilno, unvani, adi, soyadi, "
                               "sirket_kod, bolum_kod, departman_kod, giristarihi, cikistarihi, "
                               "personelresmi) values ");
            QVariantList binds;
            for (int i = start; i < std::min(start + 500, persons); ++i) {
                if (i > start) sql += QLatin1Char(',');
                sql += QStringLiteral("(?,?,?,?,?,?,?,?,?,?,?)");
                QByteArray photo;
                // Every fourth person gets 6,000 random bytes as a photo; the rest bind a null
                // QVariant.
                if (i % 4 == 0) {
                    photo.resize(6000);
                    for (char& c : photo)
                        c = char(rng.bounded(256));
                }
                // kartno is i padded to ten digits and sicilno is "S" plus i, e.g. i = 7 gives
                // "0000000007" and "S7". Every tenth person gets an exit date.
                binds << QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0')) << QStringLiteral("S%1").arg(i)
                      << QStringLiteral("USTA") << QStringLiteral("AD%1").arg(i)
                      << QStringLiteral("SOYAD%1").arg(i) << int(rng.bounded(5)) << int(rng.bounded(20))
                      << int(rng.bounded(10)) << QDate(2015, 1, 1)
                      << (i % 10 == 0 ? QVariant(QDate(2024, 6, 30)) : QVariant())
                      << (photo.isEmpty() ? QVariant() : QVariant(photo));
            }
            if (!must(pdks.exec(sql, binds), QStringLiteral("seed"))) return 2;
        }
        // Each local row holds a source sicil number in kartno; these are the persons the first
        // run is expected to leave out.
        for (int i = 0; i < known; ++i)
            local.exec(QStringLiteral("insert into personel_kartlari (kartno, adi) values (?, 'YEREL')"),
                       {QStringLiteral("S%1").arg(i * 20)});

        PersonelEsitle esitle(local, pdks);
        QElapsedTimer t;
        t.start();
        const PersonelEsitle::Result first = esitle.run(1);
        firstRuns << t.nsecsElapsed() / 1e9;
        t.start();
        // The second run on unchanged data must add nothing, so its time is the cost of a pass
        // with no work.
        const PersonelEsitle::Result second = esitle.run(1);
        secondRuns << t.nsecsElapsed() / 1e9;
        // For the full run the first pass must add 10,000 − 500 = 9,500 persons.
        if (first.inserted != persons - known || second.inserted != 0) {
            out() << "bench_pdks: unexpected counts " << first.inserted << " / " << second.inserted << "\n";
            return 1;
        }

        // The offline import: a record file of 100,000 lines for 10,000 persons on 200 devices.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kq740.txt"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return 2;
        // The 200 devices named in the record file are created locally first, with giris_cikis 1
        // to 3 and kapi_grubu 0 to 19.
        for (int d = 1; d <= 200; ++d)
            local.exec(
                QStringLiteral(
                    "insert into cihazlar (cihazno, cihazadi, giris_cikis, kapi_grubu) values (?, ?, ?, ?)"),
                {d, QStringLiteral("Kapı %1").arg(d), 1 + d % 3, d % 20});
        for (int i = 0; i < lines; ++i) {
            // Draws from 0 to 10,999, so numbers 10,000 and up name no seeded person.
            const int person = int(rng.bounded(persons + persons / 10)); // a tenth unknown cards
            // A line is device, card, 1 or 2, date, time, e.g. "17,S42,2,2025/3/9,08:05:00". Days
            // stop at 28 so every month is valid, and month and day are not padded.
            file.write(QStringLiteral("%1,S%2,%3,2025/%4/%5,%6:%7:00\n")
                           .arg(1 + int(rng.bounded(200)))
                           .arg(person)
                           .arg(1 + int(rng.bounded(2)))
                           .arg(1 + int(rng.bounded(12)))
                           .arg(1 + int(rng.bounded(28)))
                           .arg(int(rng.bounded(24)), 2, 10, QLatin1Char('0'))
                           .arg(int(rng.bounded(60)), 2, 10, QLatin1Char('0'))
                           .toUtf8());
        }
        // Closing flushes the written lines before the importer reads the file.
        file.close();
        OfflineImport import(local);
        t.start();
        const OfflineImport::Result r = import.veritabaninaisle({1, path});
        importRuns << t.nsecsElapsed() / 1e9;
        // Every generated line must have been read, whatever the split between imported and left.
        if (!r.ok() || r.read != lines) {
            out() << "bench_pdks: import failed: " << r.fileError << r.dbError << "\n";
            return 1;
        }
        out() << QStringLiteral("round %1: synchronisation %2 s (%3 added, %4 skipped), second run %5 s; "
                                "offline import of %6 lines %7 s (%8 imported, %9 left)\n")
                     .arg(round + 1)
                     .arg(firstRuns.last(), 0, 'f', 2)
                     .arg(first.inserted)
                     .arg(first.skipped)
                     .arg(secondRuns.last(), 0, 'f', 2)
                     .arg(lines)
                     .arg(importRuns.last(), 0, 'f', 2)
                     .arg(r.imported)
                     .arg(r.remaining);
        // Flushed after each round so progress shows during a long run.
        out().flush();
    }
    out() << QStringLiteral(
                 "median of %1: synchronisation of %2 persons %3 s, second run %4 s, offline import of "
                 "%5 lines %6 s\n")
                 .arg(rounds)
                 .arg(persons)
                 .arg(median(firstRuns), 0, 'f', 2)
                 .arg(median(secondRuns), 0, 'f', 2)
                 .arg(lines)
                 .arg(median(importRuns), 0, 'f', 2);
    // Reached only when every round succeeded; each drop opens its own server-level connection.
    for (const QString& n : {localName, pdksName}) {
        Connection c(QStringLiteral("bench_drop"));
        if (c.open(server(QString()))) c.exec(QStringLiteral("drop database if exists `%1`").arg(n));
    }
    return 0;
}
