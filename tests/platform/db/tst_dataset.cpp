/*
 * Runs Dataset, Query, ScriptRunner, DatasetFilter and AuditTrail against a live test database
 * under Qt Test. initTestCase makes one TestDatabase and one shared Connection and installs the
 * history triggers. init reloads the personel_kartlari fixture before every test function and data
 * row, so each test starts from ids 1 to 5. Tests open a Dataset on the shared connection, drive
 * it through navigation, edits, posts, cancels and deletes, and then check the server through
 * db->scalar, db->count and db->admin(). SqlMonitor captures the statements a dataset sends.
 * TcpProxy sits between a second Connection and the server where a test cuts the link.
 */
#include "TcpProxy.h"
#include "TestSupport.h"
#include "platform/db/AuditTrail.h"
#include "platform/db/Dataset.h"
#include "platform/db/Query.h"
#include "platform/db/ScriptRunner.h"
#include "platform/db/SqlMonitor.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

namespace {
// Fixture loaded by init. The truncate empties the table first, so rows added, changed or deleted
// by one test never reach the next. Ordered by kartno the rows come as ids 1, 2, 3, 5, 4, because
// 'A0040' sorts after '00050'. So id 3 is row 2 and id 5 is row 3, which several tests rely on.
const char* kPeople = R"SQL(
truncate table personel_kartlari;
insert into personel_kartlari (id, kartno, adi, soyadi, sirket_kod, departman_kod, giristarihi) values
 (1, '00010', 'AHMET', 'YILMAZ', 1, 1, '2001-02-03'),
 (2, '00020', 'IŞIK', 'KAYA', 1, 2, '2005-06-07'),
 (3, '00030', 'işıl', 'DEMİR', 2, 2, '2010-01-01'),
 (4, 'A0040', 'ayşe', 'ÇELİK', 2, 3, '2012-12-12'),
 (5, '00050', 'MEHMET', 'AK', 3, 3, '2020-05-05');
)SQL";

// Reads one field as text for each row by index up to rowCount, not through first/next. On a
// filtered dataset it yields only the visible rows, which is how the filter tests compare the view
// with their expected list.
QStringList column(Dataset& ds, const QString& field) {
    QStringList out;
    for (int i = 0; i < ds.rowCount(); ++i)
        out << ds.value(i, field).toString();
    return out;
}
} // namespace

// Qt Test runs each private slot as a test in declaration order. db and conn are built once and
// shared by every test.
class TstDataset : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    // Connection the datasets under test use. Changes made through db->run or db->admin() go
    // another way and play the part of another program, and those routes read back what the server
    // holds.
    std::unique_ptr<Connection> conn;

private slots:
    // Any failed check here stops the whole run, since no test can work without the database and
    // the open connection.
    void initTestCase() {
        // The name given to TestDatabase and Connection identifies them; tests build further
        // connections under other names.
        db = std::make_unique<TestDatabase>(QStringLiteral("dataset"));
        QVERIFY2(db->isReady(), qPrintable(db->error()));
        conn = std::make_unique<Connection>(QStringLiteral("dataset"));
        // The triggers must exist before any test expects history rows. installTriggers reports
        // success as an empty error string.
        QVERIFY2(conn->open(db->params()), qPrintable(conn->lastError()));
        // The history is written by the database, as the console's schema upgrade sets it up.
        QCOMPARE(AuditTrail::installTriggers(db->admin()), QString());
    }

    // Runs before every test function and every data row, so data-driven tests also start from the
    // five fixture rows.
    void init() { QVERIFY(db->run(QString::fromUtf8(kPeople))); }

    // Checks opening, field typing, navigation, locate and lookup on the ordered fixture, then
    // what an empty result still offers.
    void openNavigateAndTypes() {
        Dataset ds(*conn);
        ds.setSql(QStringLiteral("select * from personel_kartlari order by kartno"));
        // The table that posts will target is taken from the query.
        QCOMPARE(ds.updateTable(), QStringLiteral("personel_kartlari"));
        ds.open();
        QCOMPARE(ds.state(), Dataset::State::Browse);
        QCOMPARE(ds.rowCount(), 5);
        QCOMPARE(ds.currentRow(), 0);
        QVERIFY(ds.hasField(QStringLiteral("KARTNO"))); // names without regard to case
        // Row 0 is id 1, whose giristarihi '2001-02-03' comes back as a QDate, not as text.
        QCOMPARE(ds.value(QStringLiteral("giristarihi")).toDate(), QDate(2001, 2, 3));
        // Small integer columns are numbers, not characters.
        QCOMPARE(ds.value(QStringLiteral("durumkodu")).toString(), QStringLiteral("0"));
        // An unknown field name throws rather than returning an invalid QVariant.
        QVERIFY_THROWS_EXCEPTION(DbError, ds.value(QStringLiteral("nosuchfield")));

        QStringList walked;
        // eof turns true only after next moves past the last row, yet the current row stays at the
        // last index, 4.
        for (ds.first(); !ds.eof(); ds.next())
            walked << ds.value(QStringLiteral("kartno")).toString();
        QCOMPARE(walked, column(ds, QStringLiteral("kartno")));
        QCOMPARE(ds.currentRow(), 4);
        // From row 4, prior lands on row 3 (id 5); bof stays false because the first row was not
        // passed.
        ds.prior();
        QVERIFY(!ds.bof());
        QCOMPARE(ds.currentRow(), 3);
        // locate compares without regard to case, so 'mehmet' finds 'MEHMET', id 5.
        QVERIFY(ds.locate(QStringLiteral("adi"), QStringLiteral("mehmet")));
        QCOMPARE(ds.value(QStringLiteral("id")).toInt(), 5);
        // A failed locate leaves the position where it was, still on id 5.
        QVERIFY(!ds.locate(QStringLiteral("adi"), QStringLiteral("nobody")));
        QCOMPARE(ds.value(QStringLiteral("id")).toInt(), 5);
        // lookup finds the row whose id is 2 and returns its soyadi.
        QCOMPARE(ds.lookup(QStringLiteral("id"), 2, QStringLiteral("soyadi")).toString(),
                 QStringLiteral("KAYA"));

        // An empty result still knows its fields.
        Dataset empty(*conn);
        // The bound parameter 999 matches no fixture id, so the result has fields but no rows.
        empty.setSql(QStringLiteral("select * from personel_kartlari where id = ?"), {999});
        empty.open();
        QVERIFY(empty.isEmpty());
        // On an empty result both eof and bof hold and the current row is -1.
        QVERIFY(empty.eof() && empty.bof());
        QVERIFY(empty.hasField(QStringLiteral("PlakaNo")));
        QCOMPARE(empty.currentRow(), -1);
    }

    // refresh re-reads the rows and finds the current row again by its id, not by its index.
    void refreshKeepsPositionById() {
        Dataset ds(*conn);
        ds.setSql(QStringLiteral("select * from personel_kartlari order by kartno"));
        ds.open();
        // Before the inserts, id 3 is row 2 in kartno order.
        QVERIFY(ds.locate(QStringLiteral("id"), 3));
        QCOMPARE(ds.currentRow(), 2);
        // Another program adds rows sorting before it.
        QVERIFY(db->run(
            QStringLiteral("insert into personel_kartlari (id, kartno) values (6, '00001'), (7, '00002');")));
        // '00001' and '00002' sort before every fixture card, so id 3 moves from row 2 to row 4.
        ds.refresh();
        QCOMPARE(ds.rowCount(), 7);
        QCOMPARE(ds.value(QStringLiteral("id")).toInt(), 3);
        QCOMPARE(ds.currentRow(), 4);
        // The current row vanished: the position stays.
        QVERIFY(db->run(QStringLiteral("delete from personel_kartlari where id = 3;")));
        // With id 3 gone the order is ids 6, 7, 1, 2, 5, 4, so index 4, kept as it was, now holds
        // id 5.
        ds.refresh();
        QCOMPARE(ds.currentRow(), 4);
        QCOMPARE(ds.value(QStringLiteral("id")).toInt(), 5);
    }

    // Checks that post sends one UPDATE carrying only the columns whose values changed, so a
    // concurrent change to another column survives.
    void editPostsOnlyChangedColumns() {
        Dataset ds(*conn);
        ds.setSql(QStringLiteral("select * from personel_kartlari order by kartno"));
        ds.open();
        QVERIFY(ds.locate(QStringLiteral("id"), 2));
        // Someone else changes another column after the rows were read.
        QVERIFY(db->run(QStringLiteral("update personel_kartlari set soyadi = 'BAŞKA' where id = 2;")));
        // The monitor records each statement the connection sends from here on.
        SqlMonitor monitor(*conn, 10);
        ds.edit();
        // Both quote kinds in the text must reach the server unchanged, which the parameter
        // placeholders in the UPDATE allow.
        ds.setValue(QStringLiteral("adi"), QStringLiteral("IŞIL'IN \"ADI\""));
        // The text '2009-3-5' is turned into a date; the server later holds 2009-03-05.
        ds.setValue(QStringLiteral("giristarihi"), QStringLiteral("2009-3-5"));
        // Setting a field to its current value does not count as a change, so unvani stays out of
        // the statement.
        ds.setValue(QStringLiteral("unvani"), ds.value(QStringLiteral("unvani"))); // unchanged
        QVERIFY(ds.isModified());
        ds.post();
        QCOMPARE(ds.state(), Dataset::State::Browse);
        // Exactly one statement was sent and it names neither soyadi nor unvani, so the other
        // program's 'BAŞKA' is kept.
        QCOMPARE(monitor.entries().size(), 1);
        const QString sql = monitor.entries().first().sql;
        QVERIFY2(sql.contains(QLatin1String("`adi` = ?")) &&
                     sql.contains(QLatin1String("`giristarihi` = ?")) &&
                     !sql.contains(QLatin1String("soyadi")) && !sql.contains(QLatin1String("unvani")),
                 qPrintable(sql));
        QCOMPARE(db->scalar(QStringLiteral("select adi from personel_kartlari where id = 2")).toString(),
                 QStringLiteral("IŞIL'IN \"ADI\""));
        QCOMPARE(db->scalar(QStringLiteral("select soyadi from personel_kartlari where id = 2")).toString(),
                 QStringLiteral("BAŞKA"));
        QCOMPARE(
            db->scalar(QStringLiteral("select giristarihi from personel_kartlari where id = 2")).toDate(),
            QDate(2009, 3, 5));

        // Posting with nothing changed sends nothing.
        monitor.clear();
        // An edit with no field changed posts without sending any statement.
        ds.edit();
        ds.post();
        QVERIFY(monitor.entries().isEmpty());

        // A value of the wrong kind is refused before anything changes.
        QVERIFY_THROWS_EXCEPTION(DbError, ds.setValue(QStringLiteral("sirket_kod"), QStringLiteral("abc")));
        QCOMPARE(ds.value(QStringLiteral("sirket_kod")).toInt(), 1);
        // An empty text empties a number.
        ds.setValue(QStringLiteral("sirket_kod"), QString());
        // Giving an empty QString to a numeric field stores a null, not zero.
        QVERIFY(ds.value(QStringLiteral("sirket_kod")).isNull());
        ds.cancel();
        // cancel drops the pending null and shows the loaded value 1 again.
        QCOMPARE(ds.value(QStringLiteral("sirket_kod")).toInt(), 1);
    }

    // Checks that append fills the table's defaults, that post sends an INSERT listing id and only
    // the fields set, and that the row is then read back from the server.
    void appendInsertsWithNullIdAndReadsBack() {
        Dataset ds(*conn);
        // init reloads only personel_kartlari; the row count of 1 at the end expects
        // kapi_yetkileri to be empty here.
        ds.setSql(QStringLiteral("select * from kapi_yetkileri order by cihazno, grup_id"));
        ds.open();
        SqlMonitor monitor(*conn, 10);
        // The defaults checked below are present while the row is still only pending.
        ds.append();
        QCOMPARE(ds.state(), Dataset::State::Insert);
        // The table's defaults are there before posting.
        QCOMPARE(ds.value(QStringLiteral("herzamanyetki")).toInt(), 1);
        QCOMPARE(ds.value(QStringLiteral("pazartesi")).toInt(), 0);
        ds.setValue(QStringLiteral("cihazno"), 7);
        // The text "3" is converted for the numeric grup_id and stored as 3.
        ds.setValue(QStringLiteral("grup_id"), QStringLiteral("3"));
        ds.post();
        QString insert;
        // Other statements, such as the read-back, pass the monitor too, so the loop keeps the
        // INSERT that appears last.
        for (const SqlMonitor::Entry& e : monitor.entries())
            if (e.sql.startsWith(QLatin1String("INSERT"))) insert = e.sql;
        QVERIFY2(
            insert.startsWith(QLatin1String("INSERT INTO `kapi_yetkileri` (`id`, `cihazno`, `grup_id`)")),
            qPrintable(insert));
        // The id the server assigned is in the dataset after the post.
        const int id = ds.value(QStringLiteral("id")).toInt();
        QVERIFY(id > 0);
        QCOMPARE(
            db->scalar(QStringLiteral("select grup_id from kapi_yetkileri where id = %1").arg(id)).toInt(),
            3);
        // sifreyetki was never set, yet it shows 1, so the row's other values come from the server
        // after the insert.
        QCOMPARE(ds.value(QStringLiteral("sifreyetki")).toInt(), 1);
        QCOMPARE(ds.rowCount(), 1);
    }

    // Checks that a rejected insert stays pending with its values, so the user can fix it and post
    // again.
    void failedPostKeepsTheRowPending() {
        Dataset ds(*conn);
        ds.setSql(QStringLiteral("select * from personel_kartlari order by kartno"));
        ds.open();
        ds.append();
        // '00010' already belongs to id 1, so the server refuses the insert.
        ds.setValue(QStringLiteral("kartno"), QStringLiteral("00010")); // taken
        ds.setValue(QStringLiteral("adi"), QStringLiteral("YENİ"));
        try {
            ds.post();
            QFAIL("a duplicate card number was accepted");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(QLatin1String("Duplicate")), qPrintable(e.message()));
            // The server's error number is passed through in number() beside its message.
            QCOMPARE(e.number(), 1062);
        }
        QCOMPARE(ds.state(), Dataset::State::Insert);
        QCOMPARE(ds.value(QStringLiteral("adi")).toString(), QStringLiteral("YENİ"));
        // The pending row still counts in the view: 5 fixture rows plus it.
        QCOMPARE(ds.rowCount(), 6);
        ds.setValue(QStringLiteral("kartno"), QStringLiteral("00099"));
        ds.post();
        // After the fix the server holds 6 rows; the failed attempt left nothing behind.
        QCOMPARE(db->count(QStringLiteral("personel_kartlari")), 6);
        // Cancelling a new row removes it from view again.
        ds.append();
        QCOMPARE(ds.rowCount(), 7);
        // A grid repainting during the insert indexes the pending row for lookups.
        ds.lookup(QStringLiteral("kartno"), QStringLiteral(""), QStringLiteral("adi"));
        ds.cancel();
        QCOMPARE(ds.rowCount(), 6);
        QCOMPARE(ds.state(), Dataset::State::Browse);
        // After cancel the lookup by empty kartno finds nothing, so cancel also removed the
        // pending row from the lookup index. The posted '00099' row is still found.
        QVERIFY(!ds.lookup(QStringLiteral("kartno"), QStringLiteral(""), QStringLiteral("adi")).isValid());
        QCOMPARE(
            ds.lookup(QStringLiteral("kartno"), QStringLiteral("00099"), QStringLiteral("adi")).toString(),
            QStringLiteral("YENİ"));
    }

    // A deferred field stays on the server: read for one row when asked for, written only when set.
    void deferredField_data() {
        // Each row supplies a query and whether personelresmi is expected to end up deferred under
        // it.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("deferred");
        QTest::newRow("select * is narrowed") << "select * from personel_kartlari order by kartno" << true;
        QTest::newRow("with a filter")
            << " SELECT * FROM personel_kartlari where  (kartno like \"0%\") order by kartno" << true;
        // A query that does not list the column still gives the dataset a deferred personelresmi
        // field.
        QTest::newRow("columns without it") << "select id, kartno, adi from personel_kartlari" << true;
        // A column named explicitly in the query is loaded with the rows and not deferred.
        QTest::newRow("the query names it")
            << "select id, kartno, adi, personelresmi from personel_kartlari" << false;
    }
    // Checks how a deferred column is loaded, kept apart from posts of other fields, written,
    // cleared and recorded in history, under each query shape above.
    void deferredField() {
        QFETCH(QString, sql);
        QFETCH(bool, deferred);
        // Three distinct binary values, sized explicitly so each is taken whole.
        const QByteArray one("\xff\xd8 one", 6), two("\xff\xd8 two", 6), other("\xff\xd8 other", 8);
        QVERIFY(db->admin()
                    .exec(QStringLiteral("update personel_kartlari set personelresmi=? where id=1"), {one})
                    .ok);
        // History is emptied first so the three change records counted at the end come only from
        // this test.
        QVERIFY(db->run(QStringLiteral("delete from islem_gecmisi;")));
        // With an operator set, changes on conn are recorded.
        AuditTrail trail(*conn);
        trail.setOperator(QStringLiteral("ayse"));
        auto stored = [&](int id) {
            return db->scalar(
                QStringLiteral("select personelresmi from personel_kartlari where id = %1").arg(id));
        };
        Dataset ds(*conn);
        // A listed name that is no column of the table is ignored and never becomes a field.
        ds.setDeferredFields({QStringLiteral("personelresmi"), QStringLiteral("no_such_column")});
        ds.setSql(sql);
        SqlMonitor monitor(*conn, 10);
        ds.open();
        QVERIFY(!monitor.entries().isEmpty());
        // The last statement of open names personelresmi only when the column is not deferred.
        QCOMPARE(monitor.entries().last().sql.contains(QLatin1String("personelresmi")), !deferred);
        const int col = ds.fieldIndex(QStringLiteral("personelresmi"));
        QVERIFY(col >= 0);
        QCOMPARE(ds.isDeferred(col), deferred);
        QVERIFY(!ds.hasField(QStringLiteral("no_such_column")));
        QVERIFY(ds.hasField(QStringLiteral("adi")));

        QVERIFY(ds.locate(QStringLiteral("id"), 1));
        // id 1 shows the stored bytes, id 2 a null.
        QCOMPARE(ds.value(QStringLiteral("personelresmi")).toByteArray(), one);
        QVERIFY(ds.locate(QStringLiteral("id"), 2));
        QVERIFY(ds.value(QStringLiteral("personelresmi")).isNull());

        // Another program stores a photo meanwhile; editing the name here leaves it alone.
        auto storeElsewhere = [&](const QByteArray& bytes) {
            return db->admin()
                .exec(QStringLiteral("update personel_kartlari set personelresmi=? where id=1"), {bytes})
                .ok;
        };
        // The admin connection carries no trail operator, so this write leaves no history record.
        QVERIFY(storeElsewhere(other));
        QVERIFY(ds.locate(QStringLiteral("id"), 1));
        // Read again for the row (rows that carry the column show what was loaded).
        if (deferred) QCOMPARE(ds.value(QStringLiteral("personelresmi")).toByteArray(), other);
        // The server is set back to 'one'. In the deferred case the dataset has just read 'other',
        // so if the adi post wrote the photo the server would hold 'other'; finding 'one' shows it
        // was left alone.
        QVERIFY(storeElsewhere(one));
        // setValue on a browsing row starts the edit itself.
        ds.setValue(QStringLiteral("adi"), QStringLiteral("AHMET CAN"));
        ds.post();
        QCOMPARE(stored(1).toByteArray(), one);

        // Set and cancelled: nothing written, the stored one shown again.
        ds.setValue(QStringLiteral("personelresmi"), two);
        QCOMPARE(ds.value(QStringLiteral("personelresmi")).toByteArray(), two);
        ds.cancel();
        QCOMPARE(stored(1).toByteArray(), one);
        // After cancel the dataset shows the stored value, not the cancelled 'two'.
        QCOMPARE(ds.value(QStringLiteral("personelresmi")).toByteArray(), one);
        // Set and posted, then cleared on purpose.
        ds.setValue(QStringLiteral("personelresmi"), two);
        ds.post();
        QCOMPARE(stored(1).toByteArray(), two);
        QCOMPARE(ds.value(QStringLiteral("personelresmi")).toByteArray(), two);
        // A typed null QByteArray clears the column; the server then holds NULL.
        ds.setValue(QStringLiteral("personelresmi"), QVariant(QMetaType(QMetaType::QByteArray)));
        ds.post();
        QVERIFY(stored(1).isNull());
        // A new row with a photo; re-read, the rows still come without it.
        ds.append();
        ds.setValue(QStringLiteral("kartno"), QStringLiteral("00099"));
        ds.setValue(QStringLiteral("personelresmi"), one);
        ds.post();
        const int newId = ds.value(QStringLiteral("id")).toInt();
        QCOMPARE(stored(newId).toByteArray(), one);
        ds.refresh();
        QVERIFY(ds.locate(QStringLiteral("id"), newId));
        QCOMPARE(ds.value(QStringLiteral("personelresmi")).toByteArray(), one);
        QCOMPARE(ds.isDeferred(col), deferred);

        // The history says the photo changed, never what it holds.
        const SqlResult r = db->admin().exec(
            QStringLiteral("select degisiklikler from islem_gecmisi where islem = 'Değişiklik' order by id"));
        QCOMPARE(r.rows.size(), 3);
        QCOMPARE(r.value(0, QStringLiteral("degisiklikler")).toString(),
                 QStringLiteral(R"({"adi":{"eski":"AHMET","yeni":"AHMET CAN"}})"));
        QCOMPARE(r.value(1, QStringLiteral("degisiklikler")).toString(),
                 QStringLiteral(R"({"personelresmi":{"degisti":true}})"));
    }

    // Posts and deletes leave exactly one history record each, in the same transaction as the change.
    void auditTrailRecordsEachChange() {
        // Checks that each post, insert and delete made on a connection with an operator leaves
        // exactly one record, and none without an operator or when the change fails.
        QVERIFY(db->run(QStringLiteral("delete from islem_gecmisi;")));
        AuditTrail trail(*conn);
        // AuditTrail::of finds the trail attached to the connection, here the one just built.
        QCOMPARE(AuditTrail::of(*conn), &trail);
        Dataset ds(*conn);
        ds.setSql(QStringLiteral("select * from personel_kartlari order by kartno"));
        ds.open();
        ds.edit();
        ds.setValue(QStringLiteral("adi"), QStringLiteral("NOBODY"));
        // Row 0 is id 1, so its adi becomes 'NOBODY', the value the last check expects to remain.
        ds.post(); // no operator yet (before the login): nothing recorded
        QCOMPARE(db->count(QStringLiteral("islem_gecmisi")), 0);

        trail.setOperator(QStringLiteral("ayse"));
        QVERIFY(ds.locate(QStringLiteral("id"), 2));
        ds.edit();
        ds.setValue(QStringLiteral("adi"), QStringLiteral("IŞIL"));
        // The same post changes adi and the photo, so one record covers both, the photo as a flag
        // only.
        ds.setValue(QStringLiteral("personelresmi"), QByteArray("\xff\xd8 secret", 9));
        ds.post();
        // The insert gives an 'Ekleme' record, in which each field's old value is null.
        ds.append();
        ds.setValue(QStringLiteral("kartno"), QStringLiteral("00077"));
        ds.setValue(QStringLiteral("adi"), QStringLiteral("YENİ"));
        ds.post();
        const int newId = ds.value(QStringLiteral("id")).toInt();
        // A failing post changes nothing and records nothing.
        ds.append();
        ds.setValue(QStringLiteral("kartno"), QStringLiteral("00010"));
        // '00010' is taken. The total of 3 records below shows this failure recorded nothing.
        QVERIFY_THROWS_EXCEPTION(DbError, ds.post());
        ds.cancel();
        QVERIFY(ds.locate(QStringLiteral("id"), 5));
        // Deleting id 5 gives a 'Silme' record in which each field's new value is null.
        ds.remove();

        const SqlResult r = db->admin().exec(QStringLiteral(
            "select kullanici, tablo, kayit_id, islem, degisiklikler from islem_gecmisi order by id"));
        // Three records: the id 2 edit, the insert and the delete.
        QCOMPARE(r.rows.size(), 3);
        auto at = [&](int row, const char* col) { return r.value(row, QLatin1String(col)).toString(); };
        QCOMPARE(at(0, "kullanici"), QStringLiteral("ayse"));
        QCOMPARE(at(0, "tablo"), QStringLiteral("personel_kartlari"));
        QCOMPARE(at(0, "kayit_id"), QStringLiteral("2"));
        QCOMPARE(at(0, "islem"), QStringLiteral("Değişiklik"));
        QCOMPARE(at(0, "degisiklikler"),
                 QStringLiteral(R"({"adi":{"eski":"IŞIK","yeni":"IŞIL"},"personelresmi":{"degisti":true}})"));
        QCOMPARE(at(1, "islem"), QStringLiteral("Ekleme"));
        QCOMPARE(at(1, "kayit_id"), QString::number(newId));
        QVERIFY2(at(1, "degisiklikler").contains(QStringLiteral(R"("kartno":{"eski":null,"yeni":"00077"})")),
                 qPrintable(at(1, "degisiklikler")));
        QCOMPARE(at(2, "islem"), QStringLiteral("Silme"));
        QCOMPARE(at(2, "kayit_id"), QStringLiteral("5"));
        QVERIFY(at(2, "degisiklikler").contains(QStringLiteral(R"("adi":{"eski":"MEHMET","yeni":null})")));

        // Without its history table a change cannot be recorded, so it is not made.
        QVERIFY(db->run(QStringLiteral("rename table islem_gecmisi to islem_gecmisi_x;")));
        // The guard renames the table back at scope exit, even when a failed check returns early.
        auto back =
            qScopeGuard([&] { db->run(QStringLiteral("rename table islem_gecmisi_x to islem_gecmisi;")); });
        QVERIFY(ds.locate(QStringLiteral("id"), 1));
        ds.edit();
        ds.setValue(QStringLiteral("adi"), QStringLiteral("KAYBOLAN"));
        QVERIFY_THROWS_EXCEPTION(DbError, ds.post());
        QCOMPARE(db->scalar(QStringLiteral("select adi from personel_kartlari where id = 1")).toString(),
                 QStringLiteral("NOBODY"));
    }

    // Any statement of the recording connection, not only dataset posts: one record per row it changed
    // (rows it matched without changing them leave none), all of them one action; a second statement is
    // another action. Nothing for a connection without an operator; a statement whose records cannot be
    // written changes no row at all.
    void statementsAreRecordedPerRowAsOneAction() {
        // Checks statements sent straight through the connection, one record per changed row,
        // grouped into actions through the eylem column.
        QVERIFY(db->run(QStringLiteral("delete from islem_gecmisi;")));
        AuditTrail trail(*conn);
        trail.setOperator(QStringLiteral("ayse"));
        // Rows 1 and 2 change (a case-only edit counts), row 3 already holds its value.
        const SqlResult bulk =
            conn->exec(QStringLiteral("update personel_kartlari set adi = if(id = 2, 'ışık', adi), "
                                      "sirket_kod = 2 where id in (1, 2, 3)"));
        QVERIFY2(bulk.ok, qPrintable(bulk.error));
        QCOMPARE(bulk.rowsAffected, 2);
        // A second statement on conn, so a new action.
        QVERIFY(conn->exec(QStringLiteral("delete from personel_kartlari where id = 5")).ok);
        // The admin connection has no operator, so this change leaves no record; the 3 records
        // below confirm it.
        QVERIFY(
            db->admin().exec(QStringLiteral("update personel_kartlari set soyadi = 'X' where id = 4")).ok);

        const SqlResult r = db->admin().exec(QStringLiteral(
            "select id, eylem, kullanici, kayit_id, islem, degisiklikler from islem_gecmisi order by id"));
        QCOMPARE(r.rows.size(), 3);
        auto at = [&](int row, const char* col) { return r.value(row, QLatin1String(col)).toString(); };
        QCOMPARE(at(0, "kayit_id"), QStringLiteral("1"));
        QCOMPARE(at(0, "degisiklikler"), QStringLiteral(R"({"sirket_kod":{"eski":1,"yeni":2}})"));
        QCOMPARE(at(1, "kayit_id"), QStringLiteral("2"));
        QCOMPARE(at(1, "degisiklikler"),
                 QStringLiteral(R"({"adi":{"eski":"IŞIK","yeni":"ışık"},"sirket_kod":{"eski":1,"yeni":2}})"));
        QVERIFY(r.rows[0].isNull(QStringLiteral("eylem"))); // the action's first record
        // The second record of the bulk update points its eylem at the first record's id.
        QCOMPARE(at(1, "eylem"), at(0, "id"));
        QCOMPARE(at(2, "islem"), QStringLiteral("Silme"));
        // The delete starts its own action, so its eylem is null too.
        QVERIFY(r.rows[2].isNull(QStringLiteral("eylem")));
        QVERIFY2(at(2, "degisiklikler")
                     .contains(QStringLiteral(R"("giristarihi":{"eski":"2020-05-05","yeni":null})")),
                 qPrintable(at(2, "degisiklikler")));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(at(i, "kullanici"), QStringLiteral("ayse"));

        // Without its history table no row of the statement changes.
        QVERIFY(db->run(QStringLiteral("rename table islem_gecmisi to islem_gecmisi_x;")));
        auto back =
            qScopeGuard([&] { db->run(QStringLiteral("rename table islem_gecmisi_x to islem_gecmisi;")); });
        // Without the history table the whole update fails and no row reaches departman_kod 9.
        QVERIFY(!conn->exec(QStringLiteral("update personel_kartlari set departman_kod = 9")).ok);
        QCOMPARE(db->count(QStringLiteral("personel_kartlari"), QStringLiteral("departman_kod = 9")), 0);
        // The guard is dismissed and the rename done at once, so the checks that follow run with
        // the history table in place.
        back.dismiss();
        QVERIFY(db->run(QStringLiteral("rename table islem_gecmisi_x to islem_gecmisi;")));

        // The trail gone, the connection records nothing more.
        trail.setOperator(QString());
        QVERIFY(conn->exec(QStringLiteral("update personel_kartlari set soyadi = 'Y' where id = 4")).ok);
        QCOMPARE(db->count(QStringLiteral("islem_gecmisi")), 3);
    }

    // The operator is part of the session: a session opened again after the link was lost still records.
    void reopenedSessionStillRecords() {
        // Checks that a connection reopened after a lost link still sends the operator, so history
        // keeps naming it.
        QVERIFY(db->run(QStringLiteral("delete from islem_gecmisi;")));
        // Statements from c pass through this relay, which can drop and restore the link.
        TcpProxy relay(db->params().host, quint16(db->params().port));
        ConnectionParams p = db->params();
        p.port = relay.port();
        Connection c(QStringLiteral("reopened"));
        QVERIFY2(c.open(p), qPrintable(c.lastError()));
        AuditTrail trail(c);
        trail.setOperator(QStringLiteral("ayse"));
        relay.cut();
        QVERIFY(relay.restore());
        // The first statement after the cut makes the connection reconnect once and succeed.
        const SqlResult r = c.exec(QStringLiteral("update personel_kartlari set adi = 'YENİ' where id = 1"));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(c.reconnects(), 1);
        // The single record names 'ayse' and row 1, so the operator was set again on the new
        // session.
        QCOMPARE(db->scalar(QStringLiteral("select concat(kullanici, ' ', kayit_id) from islem_gecmisi"))
                     .toString(),
                 QStringLiteral("ayse 1"));
    }

    // The triggers follow the tables' columns: a column added later is recorded once they are made again. A
    // history table of an older console gains the action column.
    void triggersFollowTheColumns() {
        // Dropping eylem makes the history table look like an older one. The new not_alani column
        // is one the installed triggers do not cover yet.
        QVERIFY(db->run(
            QStringLiteral("delete from islem_gecmisi; alter table islem_gecmisi drop column eylem; "
                           "alter table kodlar_bolum add column not_alani varchar(20) default NULL;")));
        // Afterwards the column is dropped and the triggers rebuilt, so later tests see the usual
        // schema.
        auto drop = qScopeGuard([&] {
            db->run(QStringLiteral("alter table kodlar_bolum drop column not_alani;"));
            AuditTrail::installTriggers(db->admin());
        });
        // Reinstalling restores eylem and covers not_alani.
        QCOMPARE(AuditTrail::installTriggers(db->admin()), QString());
        AuditTrail trail(*conn);
        trail.setOperator(QStringLiteral("ayse"));
        QVERIFY(
            conn->exec(QStringLiteral("insert into kodlar_bolum (id, not_alani) values (NULL, 'not')")).ok);
        const QString changes =
            db->scalar(QStringLiteral("select degisiklikler from islem_gecmisi")).toString();
        // The new column appears in the record, so the rebuilt trigger covers it.
        QVERIFY2(changes.contains(QStringLiteral(R"("not_alani":{"eski":null,"yeni":"not"})")),
                 qPrintable(changes));
        // The query runs only because eylem exists again, and the single record has it null as the
        // first of its action.
        QCOMPARE(db->count(QStringLiteral("islem_gecmisi"), QStringLiteral("eylem is null")), 1);
    }

    // Checks the order in which handlers fire, and that an exception from a before handler cancels
    // the step.
    void eventsRunInOrderAndBeforeHandlersAbandon() {
        Dataset ds(*conn);
        ds.setSql(QStringLiteral("select * from personel_kartlari order by kartno"));
        ds.open();
        QStringList log;
        // Each handler captures the log by reference and the name pointer, which points at a
        // string literal.
        auto logger = [&](const char* name) {
            return [&log, name](Dataset&) { log << QLatin1String(name); };
        };
        ds.addHandler(Dataset::Event::NewRecord, logger("new"));
        ds.addHandler(Dataset::Event::BeforePost, logger("beforePost"));
        ds.addHandler(Dataset::Event::AfterPost, logger("afterPost"));
        ds.addHandler(Dataset::Event::AfterCancel, logger("afterCancel"));
        ds.addHandler(Dataset::Event::BeforeDelete, logger("beforeDelete"));
        ds.addHandler(Dataset::Event::AfterDelete, logger("afterDelete"));
        // A second NewRecord handler fills kartno so the appended row can post. It runs with the
        // dataset passed in, like any handler.
        ds.addHandler(Dataset::Event::NewRecord,
                      [](Dataset& d) { d.setValue(QStringLiteral("kartno"), QStringLiteral("77777")); });
        ds.append();
        ds.post();
        QCOMPARE(db->count(QStringLiteral("personel_kartlari"), QStringLiteral("kartno = '77777'")), 1);
        // edit then cancel fires AfterCancel; remove then deletes the current row.
        ds.edit();
        ds.cancel();
        ds.remove();
        // A single log entry per event shows each handler fired once per step.
        QCOMPARE(log, (QStringList{"new", "beforePost", "afterPost", "afterCancel", "beforeDelete",
                                   "afterDelete"}));

        // A failing before-delete keeps the row, in the table and in view.
        const int veto =
            ds.addHandler(Dataset::Event::BeforeDelete, [](Dataset&) { throw DbError("vetoed"); });
        ds.first();
        const int id = ds.value(QStringLiteral("id")).toInt();
        QVERIFY_THROWS_EXCEPTION(DbError, ds.remove());
        QCOMPARE(db->count(QStringLiteral("personel_kartlari"), QStringLiteral("id = %1").arg(id)), 1);
        QCOMPARE(ds.value(QStringLiteral("id")).toInt(), id);
        ds.removeHandler(veto);

        // A failing before-post keeps the edit pending.
        const int vetoPost = ds.addHandler(Dataset::Event::BeforePost, [](Dataset&) { throw DbError("no"); });
        // setValue on a browsing row starts the edit, so the vetoed post leaves the dataset in
        // Edit.
        ds.setValue(QStringLiteral("adi"), QStringLiteral("X"));
        QVERIFY_THROWS_EXCEPTION(DbError, ds.post());
        QCOMPARE(ds.state(), Dataset::State::Edit);
        ds.removeHandler(vetoPost);
        ds.cancel();
    }

    // Checks that a delete run in a transaction also undoes what its before-delete handler wrote
    // when a step fails.
    void deleteInTransactionUndoesTheCascade() {
        Dataset ds(*conn);
        ds.setSql(QStringLiteral("select * from personel_kartlari order by kartno"));
        // The BeforeDelete handler then runs inside the delete's transaction.
        ds.setDeleteInTransaction(true);
        ds.open();
        bool failDelete = true;
        ds.addHandler(Dataset::Event::BeforeDelete, [&](Dataset& d) {
            const SqlResult r =
                conn->exec(QStringLiteral("insert into gruplar (id, grup_adi) values (?, 'iz')"),
                           {d.value(QStringLiteral("id"))});
            // On failure QVERIFY returns only from the lambda, while the test is still marked
            // failed.
            QVERIFY(r.ok);
            if (failDelete) throw DbError("later step failed");
        });
        // After open the current row is row 0, id 1.
        const int id = ds.value(QStringLiteral("id")).toInt();
        QVERIFY_THROWS_EXCEPTION(DbError, ds.remove());
        // The handler's gruplar row is gone and the person is still there: both were rolled back
        // together.
        QCOMPARE(db->count(QStringLiteral("gruplar"), QStringLiteral("id = %1").arg(id)), 0);
        QCOMPARE(db->count(QStringLiteral("personel_kartlari"), QStringLiteral("id = %1").arg(id)), 1);
        // The failed delete left no transaction open on the connection.
        QVERIFY(!conn->inTransaction());
        failDelete = false;
        ds.remove();
        QCOMPARE(db->count(QStringLiteral("gruplar"), QStringLiteral("id = %1").arg(id)), 1);
        QCOMPARE(db->count(QStringLiteral("personel_kartlari"), QStringLiteral("id = %1").arg(id)), 0);
        // Clears gruplar, which init does not reload.
        QVERIFY(db->run(QStringLiteral("truncate table gruplar;")));
    }

    void filters_data() {
        // kind selects the filter that filters builds; expected is the visible rows in kartno
        // order.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("expected"); // kartno of the visible rows

        // 0: search, OR of three "starts with" tests.
        QTest::newRow("like any field any case") << 0 << QStringList{"00010", "00050", "A0040"};
        // The pattern is lower case, yet both IŞIK (id 2) and işıl (id 3) are expected to match.
        QTest::newRow("like turkish upper") << 1 << QStringList{"00020", "00030"}; // "ışı" / "IŞI"
        // The bounds compare as text and include both ends: 00020, 00030 and 00050 fit, A0040 does
        // not, since 'A' sorts after '0'.
        QTest::newRow("card range as text") << 2 << QStringList{"00020", "00030", "00050"};
        // departman_kod 2 holds ids 2 and 3, and both have sirket_kod 1 or 2.
        QTest::newRow("and of or-groups") << 3 << QStringList{"00020", "00030"};
        // A group with no conditions adds no restriction.
        QTest::newRow("empty or-group restricts nothing")
            << 4 << QStringList{"00010", "00020", "00030", "00050", "A0040"};
        // The text "3" compared with the numeric departman_kod finds ids 5 and 4.
        QTest::newRow("equality on numbers given as text") << 5 << QStringList{"00050", "A0040"};
        // The lower bound is inclusive and the upper one exclusive: id 3 (2010-01-01) and id 4
        // (2012-12-12) fit, id 5 (2020) does not.
        QTest::newRow("date range") << 6 << QStringList{"00030", "A0040"};
        QTest::newRow("or of card equalities") << 7 << QStringList{"00010", "00050"};
    }

    // Builds the filter for each kind, applies it, and checks the view, then that switching
    // filtering off and on keeps the filter.
    void filters() {
        QFETCH(int, kind);
        QFETCH(QStringList, expected);
        Dataset ds(*conn);
        ds.setSql(QStringLiteral("select * from personel_kartlari order by kartno"));
        ds.open();
        // A default-built filter joins its conditions with AND: the two date conditions of kind 6
        // would let all five rows through under OR.
        DatasetFilter f;
        switch (kind) {
        case 0:
            f = DatasetFilter(DatasetFilter::Join::Or);
            for (const char* field : {"kartno", "adi", "soyadi"})
                f.like(QLatin1String(field), QStringLiteral("a%"));
            break;
        case 1:
            f = DatasetFilter(DatasetFilter::Join::Or);
            f.like(QStringLiteral("adi"), QStringLiteral("ışı%"));
            break;
        case 2:
            f.range(QStringLiteral("kartno"), QStringLiteral("00015"), QStringLiteral("00050"));
            break;
        case 3: {
            DatasetFilter dep(DatasetFilter::Join::Or);
            dep.equal(QStringLiteral("departman_kod"), QStringLiteral("2"));
            DatasetFilter sir(DatasetFilter::Join::Or);
            sir.equal(QStringLiteral("sirket_kod"), QStringLiteral("1"))
                .equal(QStringLiteral("sirket_kod"), QStringLiteral("2"));
            // Each added group becomes one term of the outer AND.
            f.addGroup(dep).addGroup(sir);
            break;
        }
        case 4:
            f.addGroup(DatasetFilter(DatasetFilter::Join::Or));
            break;
        case 5:
            f.equal(QStringLiteral("departman_kod"), QStringLiteral("3"));
            break;
        case 6:
            f.add(QStringLiteral("giristarihi"), FilterCondition::Op::GreaterOrEqual, QDate(2010, 1, 1));
            f.add(QStringLiteral("giristarihi"), FilterCondition::Op::Less, QDate(2013, 1, 1));
            break;
        case 7:
            f = DatasetFilter(DatasetFilter::Join::Or);
            f.equal(QStringLiteral("kartno"), QStringLiteral("00010"))
                .equal(QStringLiteral("kartno"), QStringLiteral("00050"));
            break;
        }
        ds.setFilter(f);
        QCOMPARE(column(ds, QStringLiteral("kartno")), expected);
        // Turning filtering off shows all five rows again without dropping the filter; turning it
        // on restores the expected count.
        ds.setFiltered(false);
        QCOMPARE(ds.rowCount(), 5);
        ds.setFiltered(true);
        QCOMPARE(ds.rowCount(), expected.size());
    }

    // Typed text as a "starts with" pattern: its wildcards and escape character are literal, in memory
    // exactly as on the server.
    void typedTextInLike_data() {
        // text is the stored value, typed the user's input, matches the expected outcome.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        // The underscore is literal, so 'P0001' does not start with 'P000_'.
        QTest::newRow("underscore is no wildcard") << "P0001"
                                                   << "P000_" << false;
        QTest::newRow("underscore itself") << "P000_1"
                                           << "P000_" << true;
        QTest::newRow("percent is no wildcard") << "500"
                                                << "50%" << false;
        QTest::newRow("percent itself") << "50%off"
                                        << "50%" << true;
        QTest::newRow("backslash itself") << "a\\b"
                                          << "a\\" << true;
        // The backslash is literal too, so the typed 'a\_' needs a backslash in the text; 'a_' has
        // none.
        QTest::newRow("backslash is no escape") << "a_"
                                                << "a\\_" << false;
        QTest::newRow("backslash and percent") << "a\\%x"
                                               << "a\\%" << true;
        // Empty input becomes a bare '%' on the server and matches anything.
        QTest::newRow("nothing typed") << "x"
                                       << "" << true;
    }
    // Checks that the in-memory test and the server's LIKE agree on each row's input.
    void typedTextInLike() {
        QFETCH(QString, text);
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        DatasetFilter f;
        f.startsWith(QStringLiteral("f"), typed);
        // matches takes a callback giving each field's value; here every field yields the text.
        QCOMPARE(f.matches([&](const QString&) { return QVariant(text); }), matches);
        const SqlResult r = conn->exec(QStringLiteral("select ? like ?"),
                                       {text, Connection::likePattern(typed) + QLatin1Char('%')});
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.rows.first().value(0).toInt() == 1, matches);
    }

    // Checks that a new filter keeps the current row and that a posted row leaving the filter
    // drops out of view.
    void filterKeepsCurrentRowAndHidesPostedMisfit() {
        Dataset ds(*conn);
        ds.setSql(QStringLiteral("select * from personel_kartlari order by kartno"));
        ds.open();
        QVERIFY(ds.locate(QStringLiteral("id"), 3));
        DatasetFilter f;
        f.equal(QStringLiteral("sirket_kod"), 2);
        // sirket_kod 2 leaves ids 3 and 4; id 3 was current and stays so.
        ds.setFilter(f);
        QCOMPARE(ds.value(QStringLiteral("id")).toInt(), 3);
        // An edited row stays while edited, and leaves the view once posted if it no longer fits.
        ds.setValue(QStringLiteral("sirket_kod"), 9);
        // While pending, the edited row stays visible even though 9 no longer fits.
        QCOMPARE(ds.rowCount(), 2);
        ds.post();
        QCOMPARE(ds.rowCount(), 1);
        // After the post only id 4 is left and becomes the current row.
        QCOMPARE(ds.value(QStringLiteral("id")).toInt(), 4);
    }

    // Checks a detail dataset that follows the master's current row: its rows, a new row's key,
    // posting when the master moves, and an insert or close of the master.
    void masterDetail() {
        // Three groups: group 1 has devices 1 and 2, group 2 has device 1, group 3 has none.
        QVERIFY(db->run(QStringLiteral(
            "truncate table gruplar; truncate table kapi_yetkileri;"
            "\ninsert into gruplar (id, grup_adi) values (1, 'A'), (2, 'B'), (3, 'C');"
            "\ninsert into kapi_yetkileri (cihazno, grup_id) values (1, 1), (2, 1), (1, 2);")));
        Dataset master(*conn), detail(*conn);
        master.setSql(QStringLiteral("select * from gruplar"));
        detail.setSql(QStringLiteral("select * from kapi_yetkileri order by cihazno, grup_id"));
        // The master's id is matched against the detail's grup_id.
        detail.setMaster(&master, QStringLiteral("id"), QStringLiteral("grup_id"));
        detail.open(); // before the master: shows nothing
        QCOMPARE(detail.rowCount(), 0);
        master.open();
        // Once the master opens, the detail re-reads for the master's current group.
        QCOMPARE(column(detail, QStringLiteral("cihazno")), (QStringList{"1", "2"}));
        master.next();
        QCOMPARE(column(detail, QStringLiteral("cihazno")), (QStringList{"1"}));
        master.next();
        QVERIFY(detail.isEmpty());

        // A new detail row gets the master's key.
        detail.append();
        QCOMPARE(detail.value(QStringLiteral("grup_id")).toInt(), 3);
        detail.setValue(QStringLiteral("cihazno"), 5);
        // Moving the master posts the pending detail row first.
        master.first();
        QCOMPARE(db->count(QStringLiteral("kapi_yetkileri"), QStringLiteral("grup_id = 3 and cihazno = 5")),
                 1);
        QCOMPARE(detail.rowCount(), 2);
        master.last();
        // Back on group 3, the new device 5 is now its only detail row.
        QCOMPARE(column(detail, QStringLiteral("cihazno")), (QStringList{"5"}));

        // A master in insert state has no key yet: its details show nothing.
        master.append();
        QVERIFY(detail.isEmpty());
        master.cancel();
        // Cancelling the master's insert shows group 3's single detail row again.
        QCOMPARE(detail.rowCount(), 1);
        master.close();
        // Closing the master empties the detail.
        QVERIFY(detail.isEmpty());
    }

    // Checks that Query refuses changes, that exec runs a statement, and how errors show up.
    void readOnlyQuery() {
        Query q(*conn);
        q.setSql(QStringLiteral("select * from personel_kartlari"));
        q.open();
        QVERIFY_THROWS_EXCEPTION(DbError, q.edit());
        QVERIFY_THROWS_EXCEPTION(DbError, q.append());
        QVERIFY_THROWS_EXCEPTION(DbError, q.remove());
        // exec runs a statement that returns no rows and leaves the query inactive.
        q.exec(QStringLiteral("truncate hareketler"));
        QVERIFY(!q.isActive());
        try {
            q.exec(QStringLiteral("truncate no_such_table"));
            QFAIL("no error");
        } catch (const DbError& e) {
            // The server's message names the missing table.
            QVERIFY2(e.message().contains(QLatin1String("no_such_table")), qPrintable(e.message()));
        }
        q.setSql(QStringLiteral("select * from no_such_table"));
        QVERIFY_THROWS_EXCEPTION(DbError, q.open());
        // A failed open leaves the query inactive.
        QVERIFY(!q.isActive());
    }

    void scriptSplit_data() {
        // script is the input text; statements is what split must return, in order.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("statements");
        QTest::newRow("one") << "select 1" << QStringList{"select 1"};
        // Leading blanks are cut and trailing ones kept. Empty statements and the blank tail after
        // the last ';' are dropped.
        QTest::newRow("trailing and empty") << " a ;; b ;\n" << QStringList{"a ", "b "};
        // A ';' inside double, single or back quotes does not end a statement; a doubled single
        // quote stays inside its string.
        QTest::newRow("quotes") << "insert into t values (\"a;b\", 'c;''d', `e;f`); x"
                                << QStringList{"insert into t values (\"a;b\", 'c;''d', `e;f`)", "x"};
        // A backslash-escaped double quote does not close the string, so the ';' after it stays
        // inside.
        QTest::newRow("escaped quote") << "select \"a\\\";b\"; c" << QStringList{"select \"a\\\";b\"", "c"};
        QTest::newRow("comments") << "a -- x;y\n; /* p;q */ b; # r;s\nc; -- only\n"
                                  << QStringList{"a -- x;y\n", "/* p;q */ b", "# r;s\nc"};
        // '--' not followed by a blank is no comment, so the ';' after '1--1' still splits.
        QTest::newRow("minus minus without blank is code")
            << "select 1--1; b" << QStringList{"select 1--1", "b"};
    }

    void scriptSplit() {
        QFETCH(QString, script);
        QFETCH(QStringList, statements);
        QCOMPARE(ScriptRunner::split(script), statements);
        // A single statement goes out exactly as written, trailing blanks included.
        QCOMPARE(ScriptRunner::split(QStringLiteral("alter table x add y int ")),
                 QStringList{"alter table x add y int "});
    }

    // Checks per-statement and total row counts, and that a failing statement stops the script
    // while the earlier ones stay done.
    void scriptRunnerRunsInOrderAndStopsAtFailure() {
        ScriptRunner isci(*conn);
        SqlMonitor monitor(*conn, 10);
        isci.setScript(QStringLiteral("update personel_kartlari set unvani = \"x;y\" where sirket_kod = 2;"
                                      "delete from personel_kartlari where id = 5"));
        // The ';' inside the quoted "x;y" does not split. The update changes ids 3 and 4
        // (sirket_kod 2) and the delete removes id 5: 2 + 1 = 3.
        isci.execute();
        QCOMPARE(isci.rowsAffected(), 3);
        QCOMPARE(isci.statementRowsAffected(), (QList<int>{2, 1}));
        QCOMPARE(db->count(QStringLiteral("personel_kartlari"), QStringLiteral("unvani = 'x;y'")), 2);

        monitor.clear();
        isci.setScript(
            QStringLiteral("delete from personel_kartlari where id = 1; insert into nowhere values (1); "
                           "delete from personel_kartlari where id = 2"));
        try {
            isci.execute();
            QFAIL("no error");
        } catch (const DbError& e) {
            QVERIFY(e.message().contains(QLatin1String("nowhere")));
            // The error carries the failing statement as split out of the script.
            QCOMPARE(e.sql(), QStringLiteral("insert into nowhere values (1)"));
        }
        // id 1 was deleted before the failure and id 2 survives, since the third statement never
        // ran.
        QCOMPARE(db->count(QStringLiteral("personel_kartlari"), QStringLiteral("id in (1, 2)")), 1);
        // The monitor saw both statements that ran, with the error of the failing one.
        QCOMPARE(monitor.entries().size(), 2);
        QVERIFY(monitor.entries()[0].error.isEmpty());
        QVERIFY(monitor.lastError().contains(QLatin1String("nowhere")));
    }

    // A change whose answer is lost (the statement's, or the COMMIT of a delete with its cascade): the caller
    // hears that the outcome is unknown, and the dataset shows what the server holds, with the change and
    // its history record both there or both missing.
    void lostCommitOfAChange_data() {
        // change picks the kind of change; where picks whether the link drops before the statement
        // reaches the server or after it ran.
        QTest::addColumn<int>("change"); // 0 edit, 1 insert, 2 delete, 3 delete in a transaction, no history
        QTest::addColumn<TcpProxy::Cut>("where");
        const char* names[] = {"edit", "insert", "delete", "delete without history"};
        // Each of the four kinds is run with both cut points, giving eight rows.
        for (int k = 0; k < 4; ++k) {
            QTest::addRow("%s, cut before", names[k]) << k << TcpProxy::Cut::BeforeStatement;
            QTest::addRow("%s, cut after", names[k]) << k << TcpProxy::Cut::AfterStatement;
        }
    }
    // Checks that a change whose answer is lost throws an outcome-unknown error and leaves the
    // dataset showing what the server holds.
    void lostCommitOfAChange() {
        QFETCH(int, change);
        QFETCH(TcpProxy::Cut, where);
        QVERIFY(db->run(QStringLiteral("delete from islem_gecmisi;")));
        TcpProxy relay(db->params().host, quint16(db->params().port));
        ConnectionParams p = db->params();
        p.port = relay.port();
        Connection c(QStringLiteral("relayed"));
        QVERIFY2(c.open(p), qPrintable(c.lastError()));
        AuditTrail trail(c);
        // With no operator for kind 3 the delete leaves no history, and the relay cuts its COMMIT.
        if (change != 3) trail.setOperator(QStringLiteral("ayse"));
        Dataset ds(c);
        ds.setSql(QStringLiteral("select * from personel_kartlari order by kartno"));
        ds.setDeleteInTransaction(change == 3);
        ds.open();
        QVERIFY(ds.locate(QStringLiteral("id"), 2));
        if (change == 0) ds.edit();
        if (change == 1) {
            ds.append();
            ds.setValue(QStringLiteral("kartno"), QStringLiteral("00099"));
        }
        // Edit and insert both change adi, so the check below finds the row by that value.
        if (change <= 1) ds.setValue(QStringLiteral("adi"), QStringLiteral("DEĞİŞTİ"));

        // A recorded change is one statement with its record (the server's trigger); the delete with its
        // cascade is a transaction.
        const char* statement[] = {"UPDATE", "INSERT", "DELETE", "COMMIT"};
        // statement[change] names the statement whose answer is lost: the update, insert or delete
        // itself, or the COMMIT of the transactional delete.
        relay.cutAt(statement[change], where);
        try {
            if (change <= 1)
                ds.post();
            else
                ds.remove();
            QFAIL("a lost change passed as done");
        } catch (const DbError& e) {
            // The error says the outcome is unknown, not that the change failed.
            QVERIFY(e.outcomeUnknown());
            QVERIFY2(e.message().contains(QStringLiteral("Kayıt sonucu bilinmiyor")),
                     qPrintable(e.message()));
        }
        // The relay saw the cut statement exactly once.
        QCOMPARE(relay.seen(), 1);
        // Cut before, the server never ran the statement (done = 0); cut after, it ran and kept
        // the change (done = 1).
        const int done = where == TcpProxy::Cut::AfterStatement ? 1 : 0;
        if (change <= 1)
            QCOMPARE(db->count(QStringLiteral("personel_kartlari"), QStringLiteral("adi = 'DEĞİŞTİ'")), done);
        else
            QCOMPARE(db->count(QStringLiteral("personel_kartlari"), QStringLiteral("id = 2")), 1 - done);
        // The history record exists exactly when the change does, except for kind 3, which records
        // nothing.
        QCOMPARE(db->count(QStringLiteral("islem_gecmisi")), change == 3 ? 0 : done);
        // Read again: the window shows what the server holds.
        QVERIFY(!ds.isEditing());
        QStringList names;
        for (const QSqlRecord& r :
             db->admin().exec(QStringLiteral("select adi from personel_kartlari order by kartno")).rows)
            names << r.value(0).toString();
        QCOMPARE(column(ds, QStringLiteral("adi")), names);
    }

    // Checks nested begin calls: an inner rollback makes the outer commit fail and discard
    // everything.
    void nestedTransactions() {
        QVERIFY(db->run(QStringLiteral("truncate table gruplar;")));
        QVERIFY(conn->begin().ok);
        // The second begin nests inside the first.
        QVERIFY(conn->begin().ok);
        conn->exec(QStringLiteral("insert into gruplar (grup_adi) values ('a')"));
        QVERIFY(conn->rollback().ok); // inner failure
        // The inner rollback leaves the outer transaction open.
        QVERIFY(conn->inTransaction());
        const SqlResult c = conn->commit();
        QVERIFY(!c.ok); // the outer commit cannot keep what the inner level gave up
        QVERIFY(!conn->inTransaction());
        QCOMPARE(db->count(QStringLiteral("gruplar")), 0);
        // With the failed level gone, a plain begin and commit keeps its insert.
        QVERIFY(conn->begin().ok);
        conn->exec(QStringLiteral("insert into gruplar (grup_adi) values ('b')"));
        QVERIFY(conn->commit().ok);
        QCOMPARE(db->count(QStringLiteral("gruplar")), 1);
    }
};

// Runs the tests without a GUI application. The moc include below is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TstDataset)
#include "tst_dataset.moc"
