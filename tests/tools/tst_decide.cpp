/*
 * Tests the decide program by running it as a child process against a TestDatabase seeded with one
 * device, one group that is always allowed on that device, and card 00007. decide() starts the
 * binary from binDir(), writes the given standard input, closes it and collects the exit code and
 * both output streams. The TestHome made in initTestCase sets VELTRANA_HOME, which every child
 * inherits, so the program finds an access.ini pointing at this database. All slots share the
 * database, so rows written by one slot remain for the slots after it.
 */
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

class TstDecide : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TestHome> home;

    struct Run {
        int status;
        QByteArray out, err;
    };
    // Closing the write channel gives the program end-of-input, which ends the reading of "-"
    // (standard input). The wait is capped at 30 s.
    Run decide(const QStringList& args, const QByteArray& input = {}) {
        QProcess p;
        p.setProgram(binDir() + QStringLiteral("/decide"));
        p.setArguments(args);
        p.start();
        p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(30000);
        return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
    }

private slots:
    void initTestCase() {
        // The database is named with the prefix "decide", so unreachableDatabase can expect
        // "decide_…" in its error.
        db = std::make_unique<TestDatabase>(QStringLiteral("decide"));
        QVERIFY2(db->isReady(), qPrintable(db->error()));
        home = std::make_unique<TestHome>(db->params());
        // Fixture: device 1, group 1 with an always-permission on device 1, and card 00007 for
        // person id 7 in group 1. The names use Turkish capitals so the test can check that they
        // come back intact as "ÖZGE IŞIK".
        QVERIFY(db->run("insert into cihazlar (cihazno, giris_cikis, kapi_grubu) values (1, 1, 0);"
                        "insert into gruplar (id, grup_adi) values (1, 'G');"
                        "insert into kapi_yetkileri (cihazno, herzamanyetki, grup_id) values (1, 1, 1);"
                        "insert into personel_kartlari (id, kartno, adi, soyadi, grup_kod) values (7, "
                        "'00007', 'ÖZGE', 'IŞIK', 1);"));
    }

    void jsonLinesFromStdin() {
        // Each input line holds card, device, verify, state and a timestamp, the same order as the
        // positional arguments. The lines are: card 00007 twice, two seconds apart; a card text
        // made of SQL syntax; and the card 55555, which has no fixture row.
        const Run r = decide({QStringLiteral("--json"), QStringLiteral("-")},
                             "00007 1 2 0 2026-03-02 10:15:42\n"
                             "00007 1 2 0 2026-03-02 10:15:44\n"
                             "X\"';drop/**/table/**/cihazlar;--\\ 1 2 0 2026-03-02 10:16:00\n"
                             "55555 1 2 0 2026-03-02 10:17:00\n");
        QCOMPARE(r.status, 0);
        // One JSON line is expected for each input line, including the line whose decision leaves
        // nothing behind.
        const QList<QByteArray> lines = r.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 4);
        const QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
        QCOMPARE(first.value("answer").toObject().value("permission").toInt(), 1);
        QCOMPARE(first.value("answer").toObject().value("name").toString(), QStringLiteral("ÖZGE IŞIK"));
        const QJsonObject passage = first.value("passage").toObject();
        QCOMPARE(passage.value("table").toString(), QStringLiteral("personel_giriscikis"));
        QCOMPARE(passage.value("personel_id").toInt(), 7);
        QCOMPARE(passage.value("tarih").toString(), QStringLiteral("2026-03-02"));
        // The passage is expected with its seconds dropped: 10:15:42 is recorded as 10:15:00.
        QCOMPARE(passage.value("saat").toString(), QStringLiteral("10:15:00"));
        QCOMPARE(passage.value("girisplan_id").toInt(), -1);
        QVERIFY(passage.value("gunplan_id").isNull());
        QCOMPARE(first.value("movement").toObject().value("kartno").toString(), QStringLiteral("00007"));
        // The repeat within 5 s leaves nothing, and the memory carries from line to line.
        const QJsonObject second = QJsonDocument::fromJson(lines[1]).object();
        // Line two comes 2 s after line one, inside the 5 s window, so all three parts are null.
        QVERIFY(second.value("answer").isNull());
        QVERIFY(second.value("passage").isNull());
        QVERIFY(second.value("movement").isNull());
        // A card text that looks like SQL is an unknown card, recorded as received.
        const QJsonObject third = QJsonDocument::fromJson(lines[2]).object();
        QCOMPARE(third.value("movement").toObject().value("durummesaj").toInt(), 5);
        QCOMPARE(third.value("movement").toObject().value("kartno").toString(),
                 QStringLiteral("X\"';drop/**/table/**/cihazlar;--\\"));
        // cihazlar still has exactly its one fixture row, so the card text was never run as SQL.
        QCOMPARE(db->count("cihazlar"), 1);
    }

    void readableOutput() {
        // --at fixes the decision time, so the readable --panel output does not depend on the
        // clock.
        const Run r =
            decide({QStringLiteral("--panel"), QStringLiteral("--at"), QStringLiteral("2026-03-03 09:00:00"),
                    QStringLiteral("00007"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("0")});
        QCOMPARE(r.status, 0);
        QVERIFY(r.out.contains("outcome 1"));
        QVERIFY(r.out.contains("open"));
    }

    // A negative number is a value, not an option; after "--" every word is a value.
    void positionalValues_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("card");
        QTest::newRow("STATE -1 for none") << QStringList{"00007", "1", "2", "-1"} << "00007";
        QTest::newRow("negative DEVICE") << QStringList{"00007", "-4", "2", "0"} << "00007";
        QTest::newRow("card after --") << QStringList{"--", "-X", "1", "2", "-1"} << "-X";
        QTest::newRow("option name after --") << QStringList{"--", "--panel", "1", "2", "0"} << "--panel";
    }
    void positionalValues() {
        QFETCH(QStringList, args);
        QFETCH(QString, card);
        // The options go in front of the row's words, so in the "--" rows the separator comes
        // after --json and --at.
        const Run r = decide(QStringList{"--json", "--at", "2026-03-05 09:00:00"} + args);
        QVERIFY2(r.status == 0, r.err.constData());
        const QJsonObject o = QJsonDocument::fromJson(r.out.trimmed()).object();
        QCOMPARE(o.value("movement").toObject().value("kartno").toString(), card);
    }

    void badArguments_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("too few") << QStringList{"00007", "1"};
        QTest::newRow("device not a number") << QStringList{"00007", "x", "2", "0"};
        // A verify value of 300 is rejected with status 2, just as a value that is not a number
        // is.
        QTest::newRow("verify out of range") << QStringList{"00007", "1", "300", "0"};
        QTest::newRow("bad --at") << QStringList{"--at", "yesterday", "00007", "1", "2", "0"};
        QTest::newRow("unknown option") << QStringList{"--fast", "00007", "1", "2", "0"};
        QTest::newRow("unknown short option") << QStringList{"-x", "00007", "1", "2", "0"};
    }
    void badArguments() {
        QFETCH(QStringList, args);
        const Run r = decide(args);
        // Every argument error is expected to exit with status 2 and a message starting with
        // "decide: ".
        QCOMPARE(r.status, 2);
        QVERIFY(r.err.startsWith("decide: "));
    }

    void help_data() {
        QTest::addColumn<QString>("option");
        QTest::newRow("long") << "--help";
        QTest::newRow("short") << "-h";
    }
    void help() {
        QFETCH(QString, option);
        // Valid positional values follow the help option: help must still win, print only to
        // stdout, exit 0 and record nothing.
        const Run r = decide(
            {option, QStringLiteral("00007"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("0")});
        QCOMPARE(r.status, 0);
        QVERIFY(r.out.startsWith("usage: decide"));
        QVERIFY(r.out.endsWith("  -h, --help  this text\n"));
        QVERIFY(r.err.isEmpty());
        // No movement was written with "-h" as its card, so the option was not read as a card
        // value.
        QCOMPARE(db->count("hareketler", "kartno='-h'"), 0);
    }

    // bench_engine drops and creates a database: without the private server's address it refuses.
    void benchEngineNeedsThePrivateServer() {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Only the VELTRANA_TEST_DB_* variables are removed; the rest of the environment is passed
        // on unchanged. BENCH_ENGINE is a path given at build time.
        for (const QString& key : env.keys())
            if (key.startsWith(QLatin1String("VELTRANA_TEST_DB_"))) env.remove(key);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(BENCH_ENGINE), {QStringLiteral("--quick")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(p.readAllStandardError().contains("private server"));
    }

    void unreachableDatabase() {
        // A second TestHome takes over VELTRANA_HOME while it exists. Its destructor puts back the
        // first home's path, because one was set when it was created.
        TestHome other(db->params());
        // Port 1 is written into this home's [login] section in place of the test server's port.
        other.set(QStringLiteral("login"), QStringLiteral("port"), QStringLiteral("1"));
        const Run r =
            decide({QStringLiteral("00007"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("0")});
        QCOMPARE(r.status, 2);
        // The error must name the host, the port and the database, and it must fit on a single
        // line.
        QVERIFY2(r.err.contains(QStringLiteral("127.0.0.1:1/%1").arg(db->name()).toUtf8()),
                 r.err.constData());
        QCOMPARE(r.err.count('\n'), 1);
    }

    // In console mode a failing statement ends the decision: status 1 after printing what was written; the
    // door stays shut and the passage already written is marked refused with outcome 30.
    void consoleRaise() {
        // With hareketler renamed, writing the movement fails. The table is renamed back before
        // any comparison, since a failing QCOMPARE returns at once and would otherwise leave the
        // table missing for later slots.
        QVERIFY(db->run("rename table hareketler to hareketler_x;"));
        const Run r =
            decide({QStringLiteral("--json"), QStringLiteral("--at"), QStringLiteral("2026-03-04 09:00:00"),
                    QStringLiteral("00007"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("0")});
        QVERIFY(db->run("rename table hareketler_x to hareketler;"));
        // Status 1, as opposed to 2 for argument or connection errors, marks a statement that
        // failed during the decision.
        QCOMPARE(r.status, 1);
        const QJsonObject o = QJsonDocument::fromJson(r.out.trimmed()).object();
        QCOMPARE(o.value("passage").toObject().value("personel_id").toInt(), 7);
        QCOMPARE(o.value("passage").toObject().value("giris_izin").toInt(), 2);
        QCOMPARE(o.value("passage").toObject().value("mesaj").toInt(), 30);
        QVERIFY(o.value("movement").isNull());
        QCOMPARE(o.value("answer").toObject().value("permission").toInt(), 2);
        QVERIFY(o.value("failSecure").toBool());
    }
};

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TstDecide)
#include "tst_decide.moc"
