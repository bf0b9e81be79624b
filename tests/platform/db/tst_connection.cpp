#include "TcpProxy.h"
#include "TestSupport.h"
#include "platform/db/DbError.h"
#include "platform/db/SqlMonitor.h"
#include "platform/db/SqlSecrets.h"
#include "platform/db/Transaction.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <stdexcept>

// Values reach the server as escaped literals: whatever they hold, they stay values.
class TstConnection : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;

private slots:
    void initTestCase() {
        db = std::make_unique<TestDatabase>(QStringLiteral("conn"), TestDatabase::Schema::Empty);
        QVERIFY2(db->isReady(), qPrintable(db->error()));
        QVERIFY(
            db->run("create table t (id int unsigned not null auto_increment primary key, s text, b blob, "
                    "n int, d date, tm time, dt datetime, f double);"
                    "create table tx (n int not null primary key) engine=InnoDB;"
                    "create table tw (id int not null auto_increment primary key, n int) engine=InnoDB;"

                    "create table narrow_innodb (id int unsigned not null auto_increment primary key, "
                    "k varchar(5), n tinyint, d date) engine=InnoDB;"
                    "create table narrow_myisam (id int unsigned not null auto_increment primary key, "
                    "k varchar(5), n tinyint, d date) engine=MyISAM;"
                    "create table kartlar (id int not null primary key, kartno varchar(16) not null, "
                    "giristarihi date not null, unique key kartno (kartno)) engine=InnoDB;"
                    "create table personel_kartlari like kartlar;"
                    "insert into kartlar values (1, '00101', '2020-01-01');"
                    "insert into personel_kartlari values (1, '00101', '2020-01-01');"));
    }

    void inlineBinds_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("binds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text and number") << "select ? , ?" << QVariantList{QStringLiteral("a\"b'c\\"), 42}
                                         << "select \"a\\\"b\\'c\\\\\" , 42";
        QTest::newRow("question marks in quotes stay")
            << "select '?', \"?\", `?`, ?" << QVariantList{1} << "select '?', \"?\", `?`, 1";
        QTest::newRow("comments stay") << "select ? -- what?\n, ? /* ? */ # ?" << QVariantList{1, 2}
                                       << "select 1 -- what?\n, 2 /* ? */ # ?";
        QTest::newRow("escaped quote inside literal")
            << "select 'it\\'s ?', ?" << QVariantList{3} << "select 'it\\'s ?', 3";
        QTest::newRow("null, bool, date, time, bytes")
            << "values (?, ?, ?, ?, ?)"
            << QVariantList{QVariant(), true, QDate(2009, 3, 5), QTime(7, 8, 9), QByteArray("\x01\xff", 2)}
            << "values (NULL, 1, \"2009-03-05\", \"07:08:09\", X'01ff')";
        QTest::newRow("line breaks and NUL escaped")
            << "select ?" << QVariantList{QString::fromUtf8("a\nb\rc\0d", 7)} << "select \"a\\nb\\rc\\0d\"";
    }
    void inlineBinds() {
        QFETCH(QString, sql);
        QFETCH(QVariantList, binds);
        QFETCH(QString, expected);
        QString out;
        QVERIFY(Connection::inlineBinds(sql, binds, &out));
        QCOMPARE(out, expected);
    }

    // What the logs and the history keep of a typed statement: everything but its passwords.
    void maskSecrets_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::newRow("assigned") << "update users set sifre='Gizli-Parola-9' where kullanici='operator'"
                                  << "update users set sifre='***' where kullanici='operator'";
        QTest::newRow("compared, double quotes") << "select * from t where parola = \"y\" and x = 'keep'"
                                                 << "select * from t where parola = '***' and x = 'keep'";
        QTest::newRow("compared the other way, qualified")
            << "select 1 from users u where 'x' = u.sifre or u.kullanici = 'k'"
            << "select 1 from users u where '***' = u.sifre or u.kullanici = 'k'";
        QTest::newRow("insert with columns")
            << "insert into users (kullanici, sifre, yetki) values ('op', 'p1', 1), ('op2', \"p2\", 0)"
            << "insert into users (kullanici, sifre, yetki) values ('op', '***', 1), ('op2', '***', 0)";
        QTest::newRow("insert without columns into users hides every value")
            << "INSERT INTO users VALUES (9, 'u', 'p', 1)"
            << "INSERT INTO users VALUES ('***', '***', '***', '***')";
        QTest::newRow("insert without columns elsewhere") << "insert into kodlar_sirket values (5, 'ACME')"
                                                          << "insert into kodlar_sirket values (5, 'ACME')";
        QTest::newRow("on duplicate key")
            << "insert into users (kullanici, sifre) values ('a', 'b') on duplicate key update sifre = 'c'"
            << "insert into users (kullanici, sifre) values ('a', '***') on duplicate key update sifre = "
               "'***'";
        QTest::newRow("quotes escaped inside")
            << "update users set sifre='it\\'s '' \\\\', yetki=1 where id=1"
            << "update users set sifre='***', yetki=1 where id=1";
        QTest::newRow("case and backquotes")
            << "UPDATE `users` SET `SIFRE` = 'x', `kullanici`='k', `Par``ola` = 'z'"
            << "UPDATE `users` SET `SIFRE` = '***', `kullanici`='k', `Par``ola` = 'z'";
        QTest::newRow("in, like, not like, between") << "delete from users where sifre in ('a', 'b') or "
                                                        "parola not like 'c%' or sifre between 'd' and 'e'"
                                                     << "delete from users where sifre in ('***', '***') or "
                                                        "parola not like '***' or sifre between '***' "
                                                        "and '***'";
        QTest::newRow("expression, introducer, number")
            << "update users set sifre = sha2(concat('x', 'y'), 256), parola = _utf8mb4'z', password = 1234"
            << "update users set sifre = sha2(concat('***', '***'), '***'), parola = '***', password = '***'";
        QTest::newRow("accounts") << "alter user 'u'@'%' identified by 'gizli'; set password for 'u'@'%' = "
                                     "password('x'); grant all on *.* to v identified by password '*AB'"
                                  << "alter user 'u'@'%' identified by '***'; set password for 'u'@'%' = "
                                     "password('***'); grant all on *.* to v identified by password '***'";
        QTest::newRow("two statements, comment kept")
            << "update users set sifre = 'a' /* yeni */; update users set kullanici = 'b', sifre='c' -- son"
            << "update users set sifre = '***' /* yeni */; update users set kullanici = 'b', sifre='***' -- "
               "son";
        QTest::newRow("a column that only starts like one") << "update kapi_yetkileri set sifreyetki = '1'"
                                                            << "update kapi_yetkileri set sifreyetki = '1'";
        QTest::newRow("unterminated literal") << "update users set sifre = 'abc"
                                              << "update users set sifre = '***'";
        QTest::newRow("reading the column is no secret") << "select sifre, parola from users where id = 3"
                                                         << "select sifre, parola from users where id = 3";
    }
    void maskSecrets() {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QCOMPARE(SqlSecrets::mask(sql), expected);
    }

    void placeholderCountMustMatch() {
        QString out, error;
        QVERIFY(!Connection::inlineBinds(QStringLiteral("select ?, ?"), {1}, &out, &error));
        QVERIFY(error.contains(QStringLiteral("2 placeholders for 1 values")));
        QVERIFY(!Connection::inlineBinds(QStringLiteral("select ?"), {1, 2}, &out, &error));
        const SqlResult r = db->admin().exec(QStringLiteral("select ?"), {1, 2});
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
    }

    // Hostile and awkward values round-trip unchanged through the server.
    void valuesRoundTrip_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("sql") << "x\"; drop table t; -- ";
        QTest::newRow("quotes and backslashes") << "'\\\"\\\\'";
        QTest::newRow("turkish and emoji") << QString::fromUtf8("Şığİöç 🚪");
        QTest::newRow("control characters") << QString::fromUtf8("a\x1a\x01\tb", 5);
        QTest::newRow("question mark") << "?";
    }
    void valuesRoundTrip() {
        QFETCH(QString, text);
        Connection& c = db->admin();
        const QByteArray blob("\x00\x27\x22\x5c\xff", 5);
        const SqlResult ins = c.exec(
            QStringLiteral("insert into t (id, s, b, n, d, tm, dt, f) values (NULL, ?, ?, ?, ?, ?, ?, ?)"),
            {text, blob, -7, QDate(2026, 12, 14), QTime(23, 59, 1),
             QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), 1.25});
        QVERIFY2(ins.ok, qPrintable(ins.error));
        const SqlResult r = c.exec(QStringLiteral("select * from t where id=?"), {ins.lastInsertId});
        QCOMPARE(r.value(0, "s").toString(), text);
        QCOMPARE(r.value(0, "b").toByteArray(), blob);
        QCOMPARE(r.value(0, "n").toInt(), -7);
        QCOMPARE(r.value(0, "d").toDate(), QDate(2026, 12, 14));
        QCOMPARE(r.value(0, "tm").toTime(), QTime(23, 59, 1));
        QCOMPARE(r.value(0, "dt").toDateTime(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        QCOMPARE(r.value(0, "f").toDouble(), 1.25);
        QCOMPARE(db->count("t", "1"), db->count("t"));
    }

    // A result read row by row from the client library: the columns and how their values read, NULL as no
    // bytes; a failing statement gives the server's message and number, and the connection serves the next
    // statement, also after a reader gave up halfway.
    void rawRows() {
        Connection& c = db->admin();
        QVERIFY(c.exec(QStringLiteral("insert into t (id, s, b, n, d, tm, dt, f) values (9001, 'Şişli', "
                                      "X'00ff', -5, '2026-02-03', '838:59:59', '2026-02-03 04:05:06', 0.5),"
                                      " (9002, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"))
                    .ok);
        const auto cleanup = qScopeGuard([&] { c.exec(QStringLiteral("delete from t where id > 9000")); });
        using K = RawColumn::Kind;
        QList<RawColumn> columns;
        QList<QList<QByteArray>> rows;
        QList<QList<bool>> nulls;
        Connection::RawReader reader;
        reader.header = [&](const QList<RawColumn>& cols) { columns = cols; };
        reader.row = [&](const RawRow& row) {
            QList<QByteArray> values;
            QList<bool> isNull;
            for (int i = 0; i < columns.size(); ++i) {
                values << QByteArray(row.values[i] ? row.values[i] : "", qsizetype(row.lengths[i]));
                isNull << (row.values[i] == nullptr);
            }
            rows << values;
            nulls << isNull;
        };
        const SqlResult r = c.execRaw(
            QStringLiteral("select id, s, b, n, d, tm, dt, f, count(*) as k, -5000000000 as big, "
                           "cast(2.50 as decimal(5,2)) as dec_ from t where id > ? group by id order by id"),
            {9000}, reader);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.numRows, 2);
        const QList<K> kinds{K::Unsigned, K::Text, K::Bytes,      K::Integer,    K::Date, K::Time,
                             K::DateTime, K::Real, K::BigInteger, K::BigInteger, K::Real};
        QCOMPARE(columns.size(), kinds.size());
        for (int i = 0; i < kinds.size(); ++i)
            QVERIFY2(columns[i].kind == kinds[i], qPrintable(columns[i].name));
        QCOMPARE(columns[1].name, QStringLiteral("s"));
        QCOMPARE(rows[0], (QList<QByteArray>{"9001", QStringLiteral("Şişli").toUtf8(),
                                             QByteArray("\x00\xff", 2), "-5", "2026-02-03", "838:59:59",
                                             "2026-02-03 04:05:06", "0.5", "1", "-5000000000", "2.50"}));
        QCOMPARE(nulls[1],
                 (QList<bool>{false, true, true, true, true, true, true, true, false, false, false}));

        const SqlResult bad = c.execRaw(QStringLiteral("select nonsense from t"), {}, reader);
        QVERIFY(!bad.ok);
        QCOMPARE(bad.errorNumber, 1054);
        QVERIFY2(bad.error.contains(QStringLiteral("nonsense")), qPrintable(bad.error));

        reader.row = [](const RawRow&) { throw std::runtime_error("reader gave up"); };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 c.execRaw(QStringLiteral("select id from t where id > 9000"), {}, reader));
        QCOMPARE(
            c.exec(QStringLiteral("select count(*) from t where id > 9000")).value(0, "count(*)").toInt(), 2);
    }

    // Monitors come and go in any order, and one that outlives its connection touches nothing of it.
    void monitorsInAnyOrderAndPastTheirConnection() {
        auto conn = std::make_unique<Connection>(QStringLiteral("monitored"));
        QVERIFY2(conn->open(db->params()), qPrintable(conn->lastError()));
        auto first = std::make_unique<SqlMonitor>(*conn, 5);
        auto second = std::make_unique<SqlMonitor>(*conn, 5);
        QVERIFY(conn->exec(QStringLiteral("select 1")).ok);
        first.reset(); // the older one goes first
        QVERIFY(!conn->exec(QStringLiteral("select nonsense from nowhere")).ok);
        QCOMPARE(second->entries().size(), 2);
        QVERIFY(!second->lastError().isEmpty());
        conn.reset();
        second.reset(); // after its connection: must not write into freed memory
    }

    // A hung server costs one timeout, not one per statement: after it statements fail at once until the
    // back-off has passed; a reconnect to a server that never greets times out too; then all is well again.
    void hungServerBacksOff() {
        TcpProxy relay(db->params().host, quint16(db->params().port));
        QVERIFY(relay.isReady());
        ConnectionParams p = db->params();
        p.port = relay.port();
        Connection c(QStringLiteral("hung"));
        Connection::Timeouts t = Connection::timeoutsFor(3000);
        QCOMPARE(t.readSeconds, 1);
        t.backoffMs = t.backoffMaxMs = 1500;
        c.setTimeouts(t);
        QVERIFY2(c.open(p), qPrintable(c.lastError()));
        QVERIFY(c.exec(QStringLiteral("select 1")).ok);

        relay.pause();
        QElapsedTimer took;
        took.start();
        QVERIFY(!c.exec(QStringLiteral("select 2")).ok);
        QVERIFY2(took.elapsed() < 8000, qPrintable(QString::number(took.elapsed()))); // not 30 s
        QVERIFY(c.inBackoff());
        const int sessions = c.sessions();
        took.restart();
        for (int i = 0; i < 20; ++i)
            QCOMPARE(c.exec(QStringLiteral("select 3")).errorNumber, 2006);
        QVERIFY2(took.elapsed() < 1000, qPrintable(QString::number(took.elapsed()))); // no waits at all
        QTRY_VERIFY_WITH_TIMEOUT(!c.inBackoff(), 5000);
        // The server accepts but never greets: the reconnect gives up after the connect timeout.
        took.restart();
        QVERIFY(!c.exec(QStringLiteral("select 4")).ok);
        QVERIFY2(took.elapsed() < 8000, qPrintable(QString::number(took.elapsed())));
        QVERIFY(c.inBackoff());
        QCOMPARE(c.sessions(), sessions);

        relay.resume();
        QTRY_VERIFY_WITH_TIMEOUT(!c.inBackoff(), 5000);
        const SqlResult r = c.exec(QStringLiteral("select 5 as n"));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.value(0, QStringLiteral("n")).toInt(), 5);
        QCOMPARE(c.sessions(), sessions + 1);
    }

    // The helper commits what its work did, and keeps nothing of work that throws or whose statement fails;
    // an inner level joins the outer one, and an inner failure makes the whole transaction fail.
    void transactionHelper_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("stored");
        QTest::addColumn<QString>("error"); // what the caller gets, empty when it commits
        QTest::newRow("commits") << 0 << QList<int>{1, 2} << QString();
        QTest::newRow("work throws") << 1 << QList<int>{} << QStringLiteral("gave up");
        QTest::newRow("statement fails") << 2 << QList<int>{} << QStringLiteral("Duplicate");
        QTest::newRow("nested, both commit") << 3 << QList<int>{1, 2} << QString();
        QTest::newRow("nested, inner fails") << 4 << QList<int>{} << QStringLiteral("inner step");
    }
    void transactionHelper() {
        QFETCH(int, kind);
        QFETCH(QList<int>, stored);
        QFETCH(QString, error);
        QVERIFY(db->run(QStringLiteral("delete from tx;")));
        Connection& c = db->admin();
        auto insert = [&](int n) {
            const SqlResult r = c.exec(QStringLiteral("insert into tx (n) values (?)"), {n});
            if (!r.ok) throw DbError::fromResult(r, QString());
        };
        QString caught;
        try {
            c.transaction([&] {
                insert(1);
                if (kind == 1) throw DbError(QStringLiteral("the work gave up"));
                insert(kind == 2 ? 1 : 2);
                if (kind == 3) c.transaction([&] { QVERIFY(c.inTransaction()); });
                if (kind == 4) {
                    try {
                        Transaction inner(c);
                        throw DbError(QStringLiteral("inner"));
                    } catch (const DbError&) {
                        // the caller goes on, but the outer commit must not keep the work
                    }
                }
            });
        } catch (const DbError& e) {
            caught = e.message();
            QVERIFY(!e.outcomeUnknown());
        }
        QVERIFY2(error.isEmpty() ? caught.isEmpty() : caught.contains(error), qPrintable(caught));
        QVERIFY(!c.inTransaction());
        QList<int> rows;
        for (const QSqlRecord& r : c.exec(QStringLiteral("select n from tx order by n")).rows)
            rows << r.value(0).toInt();
        QCOMPARE(rows, stored);
    }

    // A link lost inside a transaction fails the statement and the commit, and nothing is sent again on a
    // new session: the statement would run outside the transaction. The next statement reconnects.
    // A server list: the first entry that answers is used, whatever the others are; a bad entry is an error.
    void serverList_data() {
        QTest::addColumn<QString>("servers"); // %1 the test server's host, %2 its port, %3 a dead port
        QTest::addColumn<int>("defaultPort"); // [login] port; 0: the test server's
        QTest::addColumn<int>("used");        // entry connected to, -1: open fails
        QTest::newRow("one host, [login] port") << "%1" << 0 << 0;
        QTest::newRow("one host:port") << "%1:%2" << 1 << 0;
        QTest::newRow("dead first entry") << "%1:%3,%1:%2" << 0 << 1;
        QTest::newRow("unknown host first") << "veltrana-no-such-host.invalid,%1" << 0 << 1;
        QTest::newRow("spaces and an empty entry") << " %1 : %3 ,, %1 : %2 " << 0 << 1;
        QTest::newRow("first answers, the rest are never tried")
            << "%1:%2,veltrana-no-such-host.invalid" << 0 << 0;
        QTest::newRow("no entry answers") << "%1:%3,veltrana-no-such-host.invalid" << 0 << -1;
        QTest::newRow("port not a number") << "%1:x,%1:%2" << 0 << -1;
        QTest::newRow("empty list") << " , " << 0 << -1;
    }
    void serverList() {
        QFETCH(QString, servers);
        QFETCH(int, defaultPort);
        QFETCH(int, used);
        const ConnectionParams real = db->params();
        TcpProxy dead(real.host, quint16(real.port));
        dead.cut();
        ConnectionParams p = real;
        p.host = servers.replace(QLatin1String("%1"), real.host)
                     .replace(QLatin1String("%2"), QString::number(real.port))
                     .replace(QLatin1String("%3"), QString::number(dead.port()));
        p.port = defaultPort ? defaultPort : real.port;
        Connection c(QStringLiteral("list"));
        c.setTimeouts({1, 2, 2, 500, 2000});
        const bool opened = c.open(p);
        if (used < 0) {
            QVERIFY(!opened);
            QVERIFY(!c.lastError().isEmpty());
            return;
        }
        QVERIFY2(opened, qPrintable(c.lastError()));
        QCOMPARE(c.serverIndex(), used);
        QCOMPARE(c.server(), QStringLiteral("%1:%2").arg(real.host).arg(real.port));
        QVERIFY(c.exec(QStringLiteral("select 1")).ok);
    }

    // After losing its server the connection moves on to the next entry (wrapping), and says so in the log.
    void serverListMovesOnAfterALoss() {
        const ConnectionParams real = db->params();
        TcpProxy a(real.host, quint16(real.port));
        TcpProxy b(real.host, quint16(real.port));
        ConnectionParams p = real;
        p.host = QStringLiteral("%1:%2,%1:%3").arg(real.host).arg(a.port()).arg(b.port());
        Connection c(QStringLiteral("moves"));
        QVERIFY2(c.open(p), qPrintable(c.lastError()));
        QCOMPARE(c.serverIndex(), 0);
        a.cut();
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(
                QStringLiteral("server switched from .*:%1 to .*:%2").arg(a.port()).arg(b.port())));
        QVERIFY2(c.exec(QStringLiteral("select 1")).ok, qPrintable(c.lastError()));
        QCOMPARE(c.serverIndex(), 1);
        // The first one back: the session stays where it is until it is lost, then wraps to the first.
        QVERIFY(a.restore());
        QVERIFY(c.exec(QStringLiteral("select 1")).ok);
        QCOMPARE(c.serverIndex(), 1);
        b.cut();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("server switched")));
        QVERIFY(c.exec(QStringLiteral("select 1")).ok);
        QCOMPARE(c.serverIndex(), 0);
    }

    void lostLinkInsideTransaction() {
        QVERIFY(db->run(QStringLiteral("delete from tx;")));
        TcpProxy relay(db->params().host, quint16(db->params().port));
        ConnectionParams p = db->params();
        p.port = relay.port();
        Connection c(QStringLiteral("inside"));
        QVERIFY2(c.open(p), qPrintable(c.lastError()));
        relay.cutAt("insert into tx (n) values (2)", TcpProxy::Cut::BeforeStatement);
        try {
            c.transaction([&] {
                QVERIFY(c.exec(QStringLiteral("insert into tx (n) values (1)")).ok);
                const SqlResult r = c.exec(QStringLiteral("insert into tx (n) values (2)"));
                QVERIFY(!r.ok);
                QVERIFY(!c.exec(QStringLiteral("insert into tx (n) values (3)")).ok);
            });
            QFAIL("the transaction committed");
        } catch (const DbError& e) {
            QVERIFY2(!e.outcomeUnknown(), qPrintable(e.message())); // nothing was committed, surely
        }
        QCOMPARE(relay.seen(), 1);
        QCOMPARE(db->count(QStringLiteral("tx")), 0);
        QVERIFY(c.exec(QStringLiteral("insert into tx (n) values (4)")).ok);
        QCOMPARE(db->count(QStringLiteral("tx")), 1);
        QCOMPARE(c.reconnects(), 1);
    }

    // A COMMIT whose answer is lost is never sent again on a new session (where it would "succeed" with
    // nothing to commit): the caller learns that the outcome is unknown, whether the server got it or not.
    void lostCommit_data() {
        QTest::addColumn<TcpProxy::Cut>("where");
        QTest::addColumn<int>("stored");
        QTest::newRow("before the server has it") << TcpProxy::Cut::BeforeStatement << 0;
        QTest::newRow("after the server ran it") << TcpProxy::Cut::AfterStatement << 1;
    }
    void lostCommit() {
        QFETCH(TcpProxy::Cut, where);
        QFETCH(int, stored);
        QVERIFY(db->run(QStringLiteral("delete from tx;")));
        TcpProxy relay(db->params().host, quint16(db->params().port));
        ConnectionParams p = db->params();
        p.port = relay.port();
        Connection c(QStringLiteral("commit"));
        QVERIFY2(c.open(p), qPrintable(c.lastError()));
        relay.cutAt("COMMIT", where);
        Transaction t(c);
        QVERIFY(c.exec(QStringLiteral("insert into tx (n) values (1)")).ok);
        const SqlResult r = t.tryCommit();
        QVERIFY(!r.ok);
        QVERIFY(r.outcomeUnknown);
        QVERIFY2(r.error.contains(QStringLiteral("sonucu bilinmiyor")), qPrintable(r.error));
        QVERIFY(!c.inTransaction());
        QCOMPARE(relay.seen(), 1);
        // The connection is usable again, on a new session; the server has what it committed.
        const SqlResult n = c.exec(QStringLiteral("select count(*) from tx"));
        QVERIFY2(n.ok, qPrintable(n.error));
        QCOMPARE(n.rows.first().value(0).toInt(), stored);
        QCOMPARE(relay.seen(), 1);

        // The same through the throwing form.
        relay.cutAt("COMMIT", where);
        try {
            c.transaction([&] { QVERIFY(c.exec(QStringLiteral("insert into tx (n) values (2)")).ok); });
            QFAIL("a lost COMMIT passed as done");
        } catch (const DbError& e) {
            QVERIFY(e.outcomeUnknown());
            QVERIFY(e.message().contains(QStringLiteral("sonucu bilinmiyor")));
        }
        QCOMPARE(db->count(QStringLiteral("tx")), 2 * stored);
    }

    // Outside a transaction a write whose text went out is never sent again on a new session: its answer
    // may be lost after the server ran it, so the caller hears that the outcome is unknown. A read is sent
    // again, and a link that died while idle is reopened before anything is sent.
    void lostAnswerOutsideTransaction_data() {
        QTest::addColumn<QString>("sql");
        // A TcpProxy::Cut at the statement; -1: the link is cut while idle; -2: the server kills the idle
        // session
        QTest::addColumn<int>("cut");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("stored"); // rows of tw afterwards
        QTest::addColumn<int>("seen");   // times the watched statement reached the relay
        const int before = int(TcpProxy::Cut::BeforeStatement), after = int(TcpProxy::Cut::AfterStatement);
        QTest::newRow("insert, answer lost") << "insert into tw (n) values (1)" << after << false << 1 << 1;
        QTest::newRow("insert, cut on its way")
            << "insert into tw (n) values (1)" << before << false << 0 << 1;
        QTest::newRow("update, answer lost") << "update tw set n=n+10" << after << false << 1 << 1;
        QTest::newRow("read, answer lost") << "select count(*) from tw" << after << true << 0 << 2;
        QTest::newRow("insert after an idle cut") << "insert into tw (n) values (1)" << -1 << true << 1 << 0;
        QTest::newRow("read after an idle cut") << "select count(*) from tw" << -1 << true << 0 << 0;
        QTest::newRow("insert after an idle kill") << "insert into tw (n) values (1)" << -2 << true << 1 << 0;
    }
    void lostAnswerOutsideTransaction() {
        QFETCH(QString, sql);
        QFETCH(int, cut);
        QFETCH(bool, ok);
        QFETCH(int, stored);
        QFETCH(int, seen);
        QVERIFY(db->run(QStringLiteral("delete from tw;")));
        if (sql.startsWith(QLatin1String("update")))
            QVERIFY(db->run(QStringLiteral("insert into tw (n) values (0);")));
        TcpProxy relay(db->params().host, quint16(db->params().port));
        ConnectionParams p = db->params();
        p.port = relay.port();
        Connection c(QStringLiteral("lost"));
        QVERIFY2(c.open(p), qPrintable(c.lastError()));
        QVERIFY(c.exec(QStringLiteral("select 1")).ok);
        if (cut >= 0) {
            relay.cutAt(sql.toUtf8(), TcpProxy::Cut(cut));
        } else if (cut == -1) {
            relay.cut();
            QVERIFY(relay.restore());
        } else {
            const SqlResult id = c.exec(QStringLiteral("select connection_id()"));
            QVERIFY(db->admin().exec(QStringLiteral("kill ?"), {id.rows.value(0).value(0)}).ok);
        }
        if (cut < 0) QTest::qWait(50); // the end of the session reaches the client
        const SqlResult r = c.exec(sql);
        QVERIFY2(r.ok == ok, qPrintable(r.error));
        QCOMPARE(r.outcomeUnknown, !ok);
        if (!ok) QVERIFY2(r.error.contains(QStringLiteral("sonucu bilinmiyor")), qPrintable(r.error));
        QCOMPARE(relay.seen(), seen);
        QCOMPARE(db->count(QStringLiteral("tw")), stored);
        if (sql.startsWith(QLatin1String("update")))
            QCOMPARE(db->admin().exec(QStringLiteral("select n from tw")).rows.value(0).value(0).toInt(), 10);
        // The connection works again, on a new session.
        QVERIFY(c.exec(QStringLiteral("select 2")).ok);
        QCOMPARE(c.reconnects(), 1);
    }

    // No value is cut or converted silently, on a transactional table or not: the statement fails with the
    // server's number, which tells a refused value from other failures, and the table holds no cut value.
    void valueThatDoesNotFitIsAnError_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("values");
        QTest::addColumn<int>("error");
        for (const char* table : {"narrow_innodb", "narrow_myisam"}) {
            auto row = [&](const char* name, const char* values, int error) {
                QTest::addRow("%s, %s", table, name) << QString::fromLatin1(table) << values << error;
            };
            row("text too long", "(NULL, 'abcdef', 1, NULL)", 1406);
            row("number out of range", "(NULL, 'a', 300, NULL)", 1264);
            row("empty text for an id", "('', 'a', 1, NULL)", 1366);
            row("text for a number", "(NULL, 'a', 'x', NULL)", 1366);
            row("impossible date", "(NULL, 'a', 1, '2009-02-30')", 1292);
            // Without strict mode for every table, a non-transactional one cuts the rows after the first.
            row("second row too long", "(NULL, 'ab', 1, NULL), (NULL, 'abcdef', 1, NULL)", 1406);
        }
    }
    void valueThatDoesNotFitIsAnError() {
        QFETCH(QString, table);
        QFETCH(QString, values);
        QFETCH(int, error);
        const auto cleanup = qScopeGuard([&] { db->admin().exec(QStringLiteral("delete from ") + table); });
        const SqlResult r =
            db->admin().exec(QStringLiteral("insert into %1 (id, k, n, d) values %2").arg(table, values));
        QVERIFY(!r.ok);
        QCOMPARE(r.errorNumber, error);
        QVERIFY(Connection::isValueRefused(r.errorNumber));
        QCOMPARE(db->count(table, QStringLiteral("k = 'abcde' or n = 127 or n = 0 or d = '0000-00-00'")), 0);
        // The session of a reconnect is set up the same way.
        Connection c(QStringLiteral("strict"));
        QVERIFY2(c.open(db->params()), qPrintable(c.lastError()));
        const QVariant session =
            c.exec(QStringLiteral("select connection_id()")).value(0, QStringLiteral("connection_id()"));
        QVERIFY(db->admin().exec(QStringLiteral("kill ?"), {session}).ok);
        const SqlResult again =
            c.exec(QStringLiteral("insert into %1 (id, k, n, d) values %2").arg(table, values));
        QCOMPARE(c.reconnects(), 1);
        QCOMPARE(again.errorNumber, error);
    }

    // What an operator reads for the server's errors an operator can cause: the server's real texts, in
    // Turkish, naming the field and the value; a failure the server did not number keeps its text.
    void operatorTexts_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("expected");
        auto row = [](const char* name, const char* statement, const char* expected) {
            QTest::newRow(name) << QString::fromUtf8(statement) << QString::fromUtf8(expected);
        };
        row("a person's card twice", "insert into personel_kartlari values (2, '00101', '2020-01-01')",
            "Bu kart numarası başka bir personelde kayıtlı: 00101.");
        row("a pool card twice", "update kartlar set kartno = '00101' where id = 1 or id = 2",
            "Bu kart numarası kart listesinde zaten var: 00101. Başka bir numara girin.");
        row("a number twice", "insert into kartlar values (1, '00102', '2020-01-01')",
            "Bu numara başka bir kayıtta kullanılıyor: 1. Başka bir numara girin.");
        row("a required date left empty", "insert into kartlar values (3, '00103', NULL)",
            "İşe Giriş Tarihi boş bırakılamaz. Bir değer girip yeniden kaydedin.");
        row("too long", "insert into narrow_innodb (k) values ('abcdef')",
            "k için girilen değer çok uzun. Kısaltıp yeniden kaydedin.");
        row("not a date", "insert into narrow_innodb (d) values ('2026-02-31')",
            "d için girilen değer geçersiz. Düzeltip yeniden kaydedin.");
        row("not the server's error", "select * from no_such_table", "");
    }
    void operatorTexts() {
        QFETCH(QString, statement);
        QFETCH(QString, expected);
        // The duplicate of a pool card needs a second card to move onto the first one's number.
        db->admin().exec(QStringLiteral("insert ignore into kartlar values (2, '00102', '2020-01-01')"));
        const SqlResult r = db->admin().exec(statement);
        QVERIFY(!r.ok);
        const DbError e = DbError::fromResult(r, statement);
        QCOMPARE(e.operatorMessage(), expected.isEmpty() ? r.error : expected);
    }

    void lostLinkIsToldInTurkish() {
        DbError lost(QStringLiteral("Lost connection to server during query"), 2013);
        QVERIFY(lost.operatorMessage().startsWith(QStringLiteral("Veritabanı sunucusuyla bağlantı koptu.")));
        DbError unreachable(QStringLiteral("Can't connect to server on '10.0.0.9'"), 2003);
        QVERIFY(
            unreachable.operatorMessage().startsWith(QStringLiteral("Veritabanı sunucusuna bağlanılamadı.")));
        // A lost COMMIT keeps its own sentence: the work may be stored.
        SqlResult commit;
        commit.errorNumber = 2013;
        commit.outcomeUnknown = true;
        commit.error = Connection::outcomeUnknownText(QStringLiteral("Lost connection"));
        QCOMPARE(DbError::fromResult(commit, QStringLiteral("commit")).operatorMessage(), commit.error);
    }

    void limitTakesANumber() {
        const SqlResult r = db->admin().exec(QStringLiteral("select id from t order by id limit ?"), {2});
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY(r.rows.size() <= 2);
    }
};

QTEST_GUILESS_MAIN(TstConnection)
#include "tst_connection.moc"
