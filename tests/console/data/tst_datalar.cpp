/*
 * Tests the console's data module TDatalar against live test databases. They cover the upgrade
 * steps chosen from the stored version, the statements of Update.ini, the first user with its
 * argon2id hash, the datasets opened at start, the Saatler.ini schedule, labels and values read
 * from the settings, the device and group permission matrix, and moving a person to the archive
 * and back or purging them. Most tests build a Console, whose TestHome holds settings files
 * pointing at a TestDatabase, then call create() and baglantikur(). A SqlMonitor on the module's
 * connection records the SQL sent, and TcpProxy can cut the link around a COMMIT.
 */
#include "TcpProxy.h"
#include "TestSupport.h"
#include "console/data/Datalar.h"
#include "core/decision/GecisKontrol.h"
#include "platform/db/DbError.h"
#include "platform/db/SqlMonitor.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <sodium.h>

namespace {

// A console start against one database: the program folder, the settings and the data module.
struct Console {
    // Holds the database only when this Console made it; the shared-database constructor leaves it
    // null and db then points at a database the test class owns.
    std::unique_ptr<TestDatabase> owned;
    TestDatabase* db = nullptr;
    std::unique_ptr<TestHome> home;
    AccessSettings settings;
    std::unique_ptr<TDatalar> dm;

    // A fresh database. A full-schema one gets an operator, so that only the tests about the first user pay
    // for hashing.
    explicit Console(TestDatabase::Schema schema = TestDatabase::Schema::Full, bool withUser = true) {
        owned = std::make_unique<TestDatabase>(QStringLiteral("datalar"), schema);
        db = owned.get();
        // The home folder gets this database's connection parameters, so the module created later
        // connects to it.
        home = std::make_unique<TestHome>(db->params());
        // With a user row already present the start does not create its first user, as the second
        // start in firstUserAndStandingDatasets shows; the plain 'x' is never checked as a hash
        // here.
        if (schema == TestDatabase::Schema::Full && withUser)
            db->run(QStringLiteral("insert into users (kullanici, sifre, yetki) values ('admin', 'x', 1);"));
    }
    // A database shared by the rows of a data-driven test (or none, for tests without a server).
    explicit Console(TestDatabase* shared) : db(shared) {
        // A null database gives a home whose parameters name no real server; saatler uses this
        // because the schedule is read at creation, before any connection.
        home =
            std::make_unique<TestHome>(shared ? shared->params() : testServerParams(QStringLiteral("none")));
    }
    // Runs base_schema.sql, found next to the test by QFINDTESTDATA, on the admin connection; the
    // script's error is printed so a false result explains itself in the log.
    bool loadBase() {
        QString error;
        if (!TestDatabase::runScriptFile(db->admin(), QFINDTESTDATA("base_schema.sql"), &error)) {
            qWarning().noquote() << error;
            return false;
        }
        return true;
    }
    // QVERIFY here returns from this helper only, but still marks the running test as failed when
    // the file cannot be opened.
    void writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(home->file(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Creates the module (DataModuleCreate runs) with the settings of access.ini.
    TDatalar& create() {
        // The old module is destroyed before the new one is built, so a Console never holds two
        // modules at once.
        dm.reset();
        // Settings are reloaded on each create, so values set through home before the call are the
        // ones the module sees.
        settings = AccessSettings::loadDefault();
        dm = std::make_unique<TDatalar>(settings);
        return *dm;
    }
    // Returns the module even when the start fails and only warns; tests that must see a failed
    // start call create() and baglantikur() themselves.
    TDatalar& connect() {
        create();
        if (!dm->baglantikur()) qWarning() << "baglantikur failed";
        return *dm;
    }
};

// Yields "table.column" in table order and then column position, so two schemas compare equal only
// with the same tables and the same column order; types are not part of it.
QStringList columnsOf(Connection& c, const QString& schema) {
    const SqlResult r =
        c.exec(QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME FROM information_schema.COLUMNS "
                              "WHERE TABLE_SCHEMA = ? ORDER BY TABLE_NAME, ORDINAL_POSITION"),
               {schema});
    QStringList out;
    for (const QSqlRecord& rec : r.rows)
        out << rec.value(0).toString() + QLatin1Char('.') + rec.value(1).toString();
    return out;
}

// "name: column, column" for each index of a table, by name.
QStringList indexesOf(Connection& c, const QString& schema, const QString& table) {
    // GROUP_CONCAT ordered by SEQ_IN_INDEX keeps each key's column order, so an index on
    // (personel_id, tarih) reads "name: personel_id,tarih"; the primary key shows as PRIMARY.
    const SqlResult r = c.exec(
        QStringLiteral("SELECT INDEX_NAME, GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX) FROM "
                       "information_schema.STATISTICS WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ? GROUP BY "
                       "INDEX_NAME ORDER BY INDEX_NAME"),
        {schema, table});
    QStringList out;
    for (const QSqlRecord& rec : r.rows)
        out << rec.value(0).toString() + QStringLiteral(": ") + rec.value(1).toString();
    return out;
}

// COLUMN_TYPE includes the length, for example "varchar(255)", so widened columns show up as a
// difference; DATABASE() is the admin connection's current schema.
QStringList columnTypes(TestDatabase& db, const QString& table) {
    const SqlResult r =
        db.admin().exec(QStringLiteral("SELECT COLUMN_NAME, COLUMN_TYPE FROM information_schema.COLUMNS "
                                       "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? "
                                       "ORDER BY ORDINAL_POSITION"),
                        {table});
    QStringList out;
    for (const QSqlRecord& rec : r.rows)
        out << rec.value(0).toString() + QLatin1Char(' ') + rec.value(1).toString();
    return out;
}

QString versionOf(TestDatabase& db) {
    const SqlResult r = db.admin().exec(QStringLiteral("select v1, v2, v3, v4 from version"));
    QStringList rows;
    for (const QSqlRecord& rec : r.rows)
        rows << QStringLiteral("%1.%2.%3.%4")
                    .arg(rec.value(0).toInt())
                    .arg(rec.value(1).toInt())
                    .arg(rec.value(2).toInt())
                    .arg(rec.value(3).toInt());
    return rows.join(QLatin1Char(','));
}

// The upgrade steps whose statements all ran, as seen by the monitor.
QList<int> stepsRun(const SqlMonitor& m) {
    // A step counts as run only when every one of its statements from upgradeStatements appears
    // verbatim among the monitored SQL; steps 1 to 7 are checked.
    QStringList seen;
    for (const SqlMonitor::Entry& e : m.entries())
        seen << e.sql;
    QList<int> steps;
    for (int step = 1; step <= 7; ++step) {
        const QStringList statements = TDatalar::upgradeStatements(step);
        bool all = true;
        for (const QString& s : statements)
            all = all && seen.contains(s);
        if (all) steps << step;
    }
    return steps;
}

// Each row becomes its values joined by '|', with SQL NULL written "NULL", so an empty string and
// a NULL stay distinct: "admin|1|1||||" means four empty strings, not NULLs.
QStringList rowsOf(TestDatabase& db, const QString& sql) {
    const SqlResult r = db.admin().exec(sql);
    QStringList out;
    for (const QSqlRecord& rec : r.rows) {
        QStringList values;
        for (int i = 0; i < rec.count(); ++i)
            values << (rec.isNull(i) ? QStringLiteral("NULL") : rec.value(i).toString());
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

// Text in the Windows Turkish code page, as older installations wrote their INI files.
QByteArray cp1254(const QString& text) {
    // Characters below 128 are copied as single bytes, the Turkish letters in the table map to one
    // byte each, and any other character becomes '?'.
    static const QHash<QChar, char> turkish = {
        {QChar(0x00DC), char(0xDC)}, {QChar(0x00FC), char(0xFC)}, {QChar(0x015E), char(0xDE)},
        {QChar(0x015F), char(0xFE)}, {QChar(0x011E), char(0xD0)}, {QChar(0x011F), char(0xF0)},
        {QChar(0x0130), char(0xDD)}, {QChar(0x0131), char(0xFD)}, {QChar(0x00D6), char(0xD6)},
        {QChar(0x00F6), char(0xF6)}, {QChar(0x00C7), char(0xC7)}, {QChar(0x00E7), char(0xE7)}};
    QByteArray out;
    for (QChar ch : text)
        out += ch.unicode() < 128 ? char(ch.unicode()) : turkish.value(ch, '?');
    return out;
}

// sodium_init must succeed before the libsodium call; the stored hash is ASCII, so Latin-1 keeps
// it byte for byte, while the password is passed as UTF-8 with its length.
bool verifiesAs(const QString& hash, const QString& password) {
    if (sodium_init() < 0) return false;
    const QByteArray h = hash.toLatin1(), p = password.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), p.constData(), quint64(p.size())) == 0;
}

// Two persons: 7 with passages 100 and 101 and permission 5, and 8 with passage 102 and permission
// 6; person 8's rows show what a delete or restore of person 7 must leave alone.
const char* kPerson = R"SQL(
insert into personel_kartlari (id, kartno, adi, soyadi, grup_kod, giristarihi, DigerKartno) values
 (7, '00007', 'AHMET', 'YILMAZ', 1, '2001-02-03', '123'), (8, '00008', 'AYŞE', 'KAYA', 1, '2002-01-01', NULL);
insert into personel_giriscikis (id, personel_id, tarih, saat, giris_izin, cihaz, mesaj, giris_cikis, girisplan_tip, girisplan_id, kapi, gecis_tip) values
 (100, 7, '2024-01-02', '08:00:00', 1, 1, 1, 1, 0, 10, -1, 2), (101, 7, '2024-01-02', '17:00:00', 2, 2, 3, 2, 1, 5, 1, 1),
 (102, 8, '2024-01-02', '09:00:00', 1, 1, 1, 1, 0, 10, -1, 2);
insert into ozel_izinler (id, personel_id, tarih, basla_saat, bitis_saat, cihaz, parmakiziyetki, kartyetki, sifreyetki, adet, yuzyetki) values
 (5, 7, '2024-02-01', '08:00:00', '09:00:00', 1, 0, 1, 1, 2, 0), (6, 8, '2024-02-01', '08:00:00', '09:00:00', 1, 1, 1, 1, 0, 1);
)SQL";

// These three queries snapshot all of person 7's live rows, so a delete followed by a restore can
// be compared with the state before it.
const QString kPersonRows = QStringLiteral("select * from personel_kartlari where id = 7");
const QString kPassageRows =
    QStringLiteral("select * from personel_giriscikis where personel_id = 7 order by id");
const QString kPermissionRows =
    QStringLiteral("select * from ozel_izinler where personel_id = 7 order by id");

} // namespace

class TstDatalar : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> reference; // the full schema, as created
    std::unique_ptr<TestDatabase> shared;    // full schema with an operator, for rows that leave it as it was

private slots:
    // Both databases live for the whole run; a failure here stops every test, as they all depend
    // on reference or shared.
    void initTestCase() {
        reference = std::make_unique<TestDatabase>(QStringLiteral("reference"));
        QVERIFY2(reference->isReady(), qPrintable(reference->error()));
        shared = std::make_unique<TestDatabase>(QStringLiteral("shared"));
        QVERIFY2(shared->isReady(), qPrintable(shared->error()));
        QVERIFY(shared->run(
            QStringLiteral("insert into users (kullanici, sifre, yetki) values ('admin', 'x', 1);")));
    }

    // Starts from the base schema and runs every upgrade step, then compares the result with the
    // reference database built from the full schema.
    void upgradeFromTheBaseSchema() {
        Console c(TestDatabase::Schema::Empty);
        QVERIFY2(c.db->isReady(), qPrintable(c.db->error()));
        QVERIFY(c.loadBase());
        // Card 2 has a NULL number and hareketler has one row; after the upgrade the card number
        // reads as empty, kartno has one unique index and hareketler is emptied.
        QVERIFY(c.db->run(QStringLiteral("insert into kartlar (id, kartno) values (1, '90001'), (2, NULL);\n"
                                         "insert into hareketler (kartno) values ('1');")));
        // An earlier definition of the report index is rebuilt as the schema has it now.
        QVERIFY(c.db->run(QStringLiteral("alter table personel_giriscikis add KEY rapor (personel_id, tarih, "
                                         "saat, kapi, cihaz, giris_izin, giris_cikis, gecis_tip);")));
        TDatalar& dm = c.create();
        // The monitor is attached before baglantikur, so every statement of the upgrade is
        // recorded for stepsRun.
        SqlMonitor monitor(dm.baglanti, 1000);
        QVERIFY(dm.baglantikur());
        // All seven steps run from the base schema, and the version row ends as 3.3.0.15.
        QCOMPARE(stepsRun(monitor), (QList<int>{1, 2, 3, 4, 5, 6, 7}));
        QCOMPARE(versionOf(*c.db), QStringLiteral("3.3.0.15"));
        // Every table and column of the full schema, in the same order.
        QCOMPARE(columnsOf(c.db->admin(), c.db->name()), columnsOf(c.db->admin(), reference->name()));
        // Columns of old that were too narrow for what is stored in them now are as wide as a new database's.
        for (const char* t : {"hareket_tampon", "HareketLogs", "users"})
            QCOMPARE(columnTypes(*c.db, QLatin1String(t)), columnTypes(*reference, QLatin1String(t)));
        // Whole-row copies between live and archive tables need identical column lists.
        for (const char* t : {"personel_kartlari", "personel_giriscikis", "ozel_izinler"})
            QCOMPARE(columnTypes(*c.db, QStringLiteral("silinen_") + QLatin1String(t)),
                     columnTypes(*c.db, QLatin1String(t)));
        // The passage table gets the engine's and the reports' indexes it lacked, as the schema defines them.
        QCOMPARE(indexesOf(c.db->admin(), c.db->name(), QStringLiteral("personel_giriscikis")),
                 indexesOf(c.db->admin(), reference->name(), QStringLiteral("personel_giriscikis")));
        // Exactly one unique index named kartno is expected on kartlar.
        QCOMPARE(c.db->scalar(QStringLiteral(
                                  "select count(*) from information_schema.STATISTICS where TABLE_SCHEMA = "
                                  "DATABASE() AND TABLE_NAME = 'kartlar' AND INDEX_NAME = 'kartno' AND "
                                  "NON_UNIQUE = 0"))
                     .toInt(),
                 1);
        // The NULL card number reads as empty here; QString compares a null and an empty string as
        // equal.
        QCOMPARE(c.db->scalar(QStringLiteral("select kartno from kartlar where id = 2")).toString(),
                 QString());
        // The permission archive table must end up with the InnoDB engine.
        QCOMPARE(
            c.db->scalar(QStringLiteral("select ENGINE from information_schema.TABLES where TABLE_SCHEMA = "
                                        "DATABASE() and TABLE_NAME = 'silinen_ozel_izinler'"))
                .toString(),
            QStringLiteral("InnoDB"));
        QCOMPARE(c.db->count(QStringLiteral("hareketler")), 0);
        // The short password column of old was widened before the first user's hash went in.
        QCOMPARE(c.db->scalar(QStringLiteral(
                                  "select CHARACTER_MAXIMUM_LENGTH from information_schema.COLUMNS where "
                                  "TABLE_SCHEMA = DATABASE() and TABLE_NAME = 'users' and COLUMN_NAME = "
                                  "'sifre'"))
                     .toInt(),
                 255);
        // The start created one user whose password hash verifies against the password from the
        // settings.
        QCOMPARE(c.db->count(QStringLiteral("users")), 1);
        QVERIFY(verifiesAs(c.db->scalar(QStringLiteral("select sifre from users")).toString(),
                           c.settings.password));

        // The next start finds the version and changes nothing.
        TDatalar& again = c.create();
        SqlMonitor quiet(again.baglanti, 1000);
        QVERIFY(again.baglantikur());
        for (const SqlMonitor::Entry& e : quiet.entries())
            QVERIFY2(!e.sql.startsWith(QLatin1String("alter"), Qt::CaseInsensitive) &&
                         !e.sql.startsWith(QLatin1String("CREATE"), Qt::CaseInsensitive) &&
                         !e.sql.startsWith(QLatin1String("Truncate version")),
                     qPrintable(e.sql));
        QCOMPARE(c.db->count(QStringLiteral("users")), 1);
    }

    // Checks that a failed index addition at start only produces a warning and the start carries
    // on.
    void passageIndexesThatCannotBeAddedDoNotStopTheStart() {
        Console c(TestDatabase::Schema::Empty);
        QVERIFY2(c.db->isReady(), qPrintable(c.db->error()));
        QVERIFY(c.loadBase());
        // A table without a column the report index names: the one statement adding both indexes fails.
        QVERIFY(c.db->run(QStringLiteral("alter table personel_giriscikis drop column gecis_tip;")));
        // The expected warning is registered before the start; if it is not emitted, QTest fails
        // the test.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "indexes of personel_giriscikis were not added")));
        // The start went on: the connection is open and the person dataset is active, though no
        // rapor index exists.
        QVERIFY(c.connect().baglanti.isOpen());
        QVERIFY(c.dm->PersonelTable.isActive());
        const QString indexes = indexesOf(c.db->admin(), c.db->name(), QStringLiteral("personel_giriscikis"))
                                    .join(QLatin1Char(' '));
        QVERIFY2(!indexes.contains(QLatin1String("rapor")), qPrintable(indexes));
    }

    // Each row gives fixture SQL, the steps expected to run and the version afterwards; versions
    // above the newest are left as they are and run nothing.
    void versionSelectsTheSteps_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<QString>("version");
        QTest::newRow("full schema") << "truncate table version; insert into version values (1, 3, 3, 0, 15);"
                                     << QList<int>{} << "3.3.0.15";
        QTest::newRow("3.2.0.3") << "truncate table version; insert into version values (1, 3, 2, 0, 3);"
                                 << QList<int>{4, 5, 6, 7} << "3.3.0.15";
        QTest::newRow("4.0.0.0") << "truncate table version; insert into version values (1, 4, 0, 0, 0);"
                                 << QList<int>{} << "4.0.0.0";
        QTest::newRow("3.3.0.14") << "truncate table version; insert into version values (1, 3, 3, 0, 14);"
                                  << QList<int>{7} << "3.3.0.15";
        QTest::newRow("no version row")
            << "truncate table version;" << QList<int>{1, 2, 3, 4, 5, 6, 7} << "3.3.0.15";
        QTest::newRow("version row of another id")
            << "update version set id = 2;" << QList<int>{1, 2, 3, 4, 5, 6, 7} << "3.3.0.15";
        QTest::newRow("no version table")
            << "drop table version;" << QList<int>{1, 2, 3, 4, 5, 6, 7} << "3.3.0.15";
    }

    void versionSelectsTheSteps() {
        QFETCH(QString, fixture);
        QFETCH(QList<int>, steps);
        QFETCH(QString, version);
        // The steps only add what the full schema already has, so the rows can share one database.
        Console c(shared.get());
        // Rows run in order on the shared database; the start restores the version row or table,
        // so each fixture starts from a full schema with a version.
        QVERIFY(c.db->run(fixture));
        TDatalar& dm = c.create();
        SqlMonitor monitor(dm.baglanti, 1000);
        QVERIFY(dm.baglantikur());
        QCOMPARE(stepsRun(monitor), steps);
        QCOMPARE(versionOf(*c.db), version);
        // With no step selected, not a single "alter table" of any kind may be sent.
        if (steps.isEmpty())
            for (const SqlMonitor::Entry& e : monitor.entries())
                QVERIFY2(!e.sql.contains(QLatin1String("alter table"), Qt::CaseInsensitive),
                         qPrintable(e.sql));
    }

    void versionLevel_data() {
        QTest::addColumn<QList<int>>("v");
        QTest::addColumn<int>("level");
        const QList<QPair<QList<int>, int>> cases = {
            {{2, 9, 9, 9}, 0},  {{3, 0, 0, 5}, 0},  {{3, 0, 0, 6}, 1}, {{3, 0, 0, 10}, 2}, {{3, 1, 9, 99}, 2},
            {{3, 2, 0, 2}, 3},  {{3, 2, 0, 3}, 3},  {{3, 2, 0, 4}, 4}, {{3, 3, 0, 10}, 4}, {{3, 3, 0, 11}, 5},
            {{3, 3, 0, 14}, 6}, {{3, 3, 0, 15}, 7}, {{3, 3, 1, 0}, 7}, {{4, 0, 0, 0}, 7},
        };
        for (const auto& [v, level] : cases)
            QTest::addRow("%d.%d.%d.%d", v[0], v[1], v[2], v[3]) << v << level;
    }

    // versionLevel is static and needs no database.
    void versionLevel() {
        QFETCH(QList<int>, v);
        QFETCH(int, level);
        QCOMPARE(TDatalar::versionLevel(v[0], v[1], v[2], v[3]), level);
    }

    void updateIni_data() {
        QTest::addColumn<QByteArray>("file");    // empty: no Update.ini
        QTest::addColumn<QStringList>("groups"); // grup_adi rows afterwards
        QTest::addColumn<QString>("error");      // part of the error that stops the start, or empty
        QTest::newRow("absent") << QByteArray() << QStringList{} << QString();
        // SatirSayisi=3 limits the keys read to Update1 through Update3, so Update4 is ignored and
        // the missing Update2 is skipped.
        QTest::newRow("SatirSayisi limits the keys")
            << QByteArray(
                   "[DataUpdate]\nSatirSayisi=3\nUpdate1=insert into gruplar (grup_adi) values ('u1')\n"
                   "Update3=insert into gruplar (grup_adi) values ('u3')\n"
                   "Update4=insert into gruplar (grup_adi) values ('u4')\n")
            << QStringList{"u1", "u3"} << QString();
        // A count that is not a number falls back to 100, so Update100 runs and Update101 does
        // not.
        QTest::newRow("no count means 100")
            << QByteArray(
                   "[DataUpdate]\nSatirSayisi=abc\nUpdate100=insert into gruplar (grup_adi) values ('u100')\n"
                   "Update101=insert into gruplar (grup_adi) values ('u101')\n")
            << QStringList{"u100"} << QString();
        // "abcde" has five characters and is skipped without being sent, while Update2 runs.
        QTest::newRow("five characters or fewer are skipped")
            << QByteArray(
                   "[DataUpdate]\nUpdate1=abcde\nUpdate2=insert into gruplar (grup_adi) values ('u2')\n")
            << QStringList{"u2"} << QString();
        // Section and key names match in any case, and the entry is split into two statements at
        // the semicolon outside the quotes, not at the one inside 'a;b'.
        QTest::newRow("several statements in one entry")
            << QByteArray(
                   "[dataupdate]\nupdate1=insert into gruplar (grup_adi) values ('a;b'); insert into gruplar "
                   "(grup_adi) values ('c')\n")
            << QStringList{"a;b", "c"} << QString();
        QTest::newRow("windows-1254") << cp1254(QStringLiteral("[DataUpdate]\nUpdate1=insert into gruplar "
                                                               "(grup_adi) values ('Üretim Şefliği')\n"))
                                      << QStringList{"Üretim Şefliği"} << QString();
        // Update1 is applied and stays, Update2 fails and Update3 never runs; the error message
        // must name the missing table.
        QTest::newRow("a failing entry stops the start")
            << QByteArray("[DataUpdate]\nUpdate1=insert into gruplar (grup_adi) values ('u1')\n"
                          "Update2=insert into nowhere values (1)\nUpdate3=insert into gruplar (grup_adi) "
                          "values ('u3')\n")
            << QStringList{"u1"} << "nowhere";
    }

    // Each row empties gruplar and leaves one hareketler row, so a failed start can be told apart
    // by hareketler still holding that row.
    void updateIni() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, groups);
        QFETCH(QString, error);
        Console c(shared.get());
        // gruplar is read in id order afterwards, so its contents show which entries ran and in
        // what order.
        QVERIFY(c.db->run(
            QStringLiteral("truncate table gruplar; insert into hareketler (kartno) values ('1');")));
        if (!file.isEmpty()) c.writeFile(QStringLiteral("Update.ini"), file);
        TDatalar& dm = c.create();
        if (error.isEmpty()) {
            QVERIFY(dm.baglantikur());
        } else {
            // A failing Update.ini entry makes baglantikur throw DbError rather than return false.
            try {
                dm.baglantikur();
                QFAIL("the start went on");
            } catch (const DbError& e) {
                QVERIFY2(e.message().contains(error), qPrintable(e.message()));
            }
            // Nothing after the failing entry ran: no dataset opened, hareketler untouched.
            QCOMPARE(c.db->count(QStringLiteral("hareketler")), 1);
            // The datasets open after the updates, so none is active when an entry fails.
            QVERIFY(!dm.usertable.isActive());
        }
        QCOMPARE(rowsOf(*c.db, QStringLiteral("select grup_adi from gruplar order by id")), groups);
        // Both tables are emptied again so later rows and tests on the shared database start
        // clean.
        QVERIFY(c.db->run(QStringLiteral("truncate table gruplar; truncate table hareketler;")));
        // The file is never written.
        if (file.isEmpty()) QVERIFY(!QFile::exists(c.home->file(QStringLiteral("Update.ini"))));
    }

    // Starts on a full schema with no user, so the start must create one from the settings.
    void firstUserAndStandingDatasets() {
        Console c(TestDatabase::Schema::Full, false);
        QVERIFY(c.db->isReady());
        QVERIFY(c.db->run(QString::fromUtf8(kPerson)));
        TDatalar& dm = c.connect();
        // The new user gets programyetkisi 1 and yetki 1, and the four scope columns hold empty
        // strings, not NULL.
        QCOMPARE(rowsOf(*c.db, QStringLiteral(
                                   "select kullanici, programyetkisi, yetki, sirketyetki, departmanyetki, "
                                   "bolumyetki, grupyetki from users")),
                 QStringList{c.settings.user + QStringLiteral("|1|1||||")});
        const QString hash = c.db->scalar(QStringLiteral("select sifre from users")).toString();
        // The stored password is an argon2id string that verifies only against the configured
        // password.
        QVERIFY2(hash.startsWith(QLatin1String("$argon2id$")), qPrintable(hash));
        QVERIFY(verifiesAs(hash, c.settings.password));
        QVERIFY(!verifiesAs(hash, QStringLiteral("qoz")));

        // Every dataset in this list is open after the start; ResimTable is the one checked to
        // stay closed.
        for (Dataset* ds :
             {&dm.usertable,        &dm.cihaztable,     &dm.cihazkontrol,    &dm.kapi_yetkitable,
              &dm.kapigruptable,    &dm.gruptable,      &dm.guntable,        &dm.gundetaytable,
              &dm.ozelizintable,    &dm.PersonelTable,  &dm.GirisCikisTable, &dm.SilinenPersonelTable,
              &dm.sirkettable,      &dm.departmantable, &dm.bolumtable,      &dm.harekettable,
              &dm.ziyarettable,     &dm.ziyaretcitable, &dm.kartlartable,    &dm.z_kapiyetkitable,
              &dm.z_giriscikistable})
            QVERIFY2(ds->isActive(), qPrintable(ds->objectName()));
        QVERIFY(!dm.ResimTable.isActive());
        // Details follow the focused person, newest passage first.
        QCOMPARE(dm.PersonelTable.value(QStringLiteral("id")).toInt(), 7);
        // Passages follow the focused person 7, newest first: 101 at 17:00 before 100 at 08:00.
        QCOMPARE(dm.GirisCikisTable.rowCount(), 2);
        QCOMPARE(dm.GirisCikisTable.value(QStringLiteral("id")).toInt(), 101);
        QCOMPARE(dm.ozelizintable.rowCount(), 1);
        // Moving to person 8 re-reads the details: one passage and permission 6.
        dm.PersonelTable.next();
        QCOMPARE(dm.GirisCikisTable.rowCount(), 1);
        QCOMPARE(dm.ozelizintable.value(QStringLiteral("id")).toInt(), 6);

        // A second start keeps the one user.
        c.connect();
        // The second start finds the user it made earlier and adds none.
        QCOMPARE(c.db->count(QStringLiteral("users")), 1);
    }

    // A decision of the console bounds hareketler and the live dataset shows what is left.
    void decisionsRefreshTheLiveDataset() {
        Console c;
        QVERIFY(c.db->isReady());
        // With a limit and a count of 2, three passages of unknown cards must leave only one row,
        // the card of the last call, 70002.
        c.home->set(QStringLiteral("ayarlar"), QStringLiteral("HareketSilLimit"), QStringLiteral("2"));
        c.home->set(QStringLiteral("ayarlar"), QStringLiteral("HareketSilSayi"), QStringLiteral("2"));
        TDatalar& dm = c.connect();
        QCOMPARE(dm.harekettable.rowCount(), 0);
        // Card numbers 70000, 70001 and 70002 are passed through the module's passage decision.
        for (int i = 0; i < 3; ++i)
            dm.gecis().gecis_kontrol(QStringLiteral("7000%1").arg(i), 1, 2, 0);
        // The live dataset shows the same one row without the test refreshing it.
        QCOMPARE(c.db->count(QStringLiteral("hareketler")), 1);
        QCOMPARE(dm.harekettable.rowCount(), 1);
        QCOMPARE(dm.harekettable.value(QStringLiteral("kartno")).toString(), QStringLiteral("70002"));
    }

    void unreachableServer() {
        Console c(shared.get());
        QVERIFY(c.db->run(QStringLiteral("truncate table gruplar;")));
        // A wrong password keeps the start from connecting; it returns false instead of throwing.
        c.home->set(QStringLiteral("login"), QStringLiteral("password"), QStringLiteral("wrong password"));
        c.writeFile(QStringLiteral("Update.ini"),
                    "[DataUpdate]\nUpdate1=insert into gruplar (grup_adi) values ('x')\n");
        TDatalar& dm = c.create();
        // Nothing ran after the failed login: no dataset opened, no user created beyond the shared
        // one, and the Update.ini insert was not applied.
        QVERIFY(!dm.baglantikur());
        QVERIFY(!dm.baglanti.isOpen());
        QVERIFY(!dm.usertable.isActive());
        QCOMPARE(c.db->count(QStringLiteral("users")), 1);
        QCOMPARE(c.db->count(QStringLiteral("gruplar")), 0);
    }

    // Each row gives the file, the entries loaded, the first entry and whether two defaults were
    // written back.
    void saatler_data() {
        QTest::addColumn<QByteArray>("file"); // empty: no Saatler.ini
        QTest::addColumn<int>("loaded");
        QTest::addColumn<QString>("first");  // first entry, yyyy-MM-dd HH:mm ("today" for today)
        QTest::addColumn<bool>("rewritten"); // the two default entries were written
        // Without a usable count, nothing is loaded and the file is written with two entries for
        // today, 06:45 and 07:30.
        QTest::newRow("absent") << QByteArray() << 0 << QString() << true;
        QTest::newRow("Toplam 0") << QByteArray("[Saatler]\nToplam=0\nTarih1=01.01.2020\n") << 0 << QString()
                                  << true;
        QTest::newRow("garbage count") << QByteArray("[Saatler]\nToplam=iki\n") << 0 << QString() << true;
        QTest::newRow("two entries") << QByteArray("[Saatler]\nToplam=2\nTarih1=05.03.2024\nSaat1=06:30:00\n"
                                                   "Tarih2=06.03.2024\nSaat2=07:30\n")
                                     << 2 << "2024-03-05 06:30" << false;
        // An unreadable date falls back to today and an unreadable time to 06:45, so the entry
        // still loads.
        QTest::newRow("missing and garbage parts")
            << QByteArray("[Saatler]\nToplam=1\nTarih1=yarın\nSaat1=25:99\n") << 1 << "today 06:45" << false;
        // Builds thirteen entries, Tarih1=01.01.2024 to Tarih13=13.01.2024, with the day padded to
        // two digits.
        QByteArray many("[Saatler]\nToplam=13\n");
        for (int i = 1; i <= 13; ++i)
            many += QStringLiteral("Tarih%1=%2.01.2024\nSaat%1=08:00\n")
                        .arg(i)
                        .arg(i, 2, 10, QLatin1Char('0'))
                        .toLatin1();
        // Only the first 11 entries are loaded, and the file is left as it was.
        QTest::newRow("more than 11") << many << 11 << "2024-01-01 08:00" << false;
        // A leading comment line in the Turkish code page and a one-digit day, month and hour are
        // still read: 1.2.2024 at 6:05.
        QTest::newRow("windows-1254")
            << cp1254(QStringLiteral("; Günlük yeniden başlatma\n[Saatler]\nToplam=1\n"
                                     "Tarih1=1.2.2024\nSaat1=6:05\n"))
            << 1 << "2024-02-01 06:05" << false;
    }

    void saatler() {
        QFETCH(QByteArray, file);
        QFETCH(int, loaded);
        QFETCH(QString, first);
        QFETCH(bool, rewritten);
        // The null database means no server is needed; only creation runs.
        Console c(nullptr); // the schedule is read at creation, before any connection
        if (!file.isEmpty()) c.writeFile(QStringLiteral("Saatler.ini"), file);
        TDatalar& dm = c.create();
        QCOMPARE(dm.saatler.girdiler.size(), loaded);
        if (loaded > 0) {
            // "today" is replaced by the current date in yyyy-MM-dd form before comparing.
            const QString text =
                first.startsWith(QLatin1String("today"))
                    ? first.replace(QLatin1String("today"),
                                    QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))
                    : first;
            QCOMPARE(dm.saatler.girdiler.first().toString(QStringLiteral("yyyy-MM-dd HH:mm")), text);
        }
        const IniFile ini(c.home->file(QStringLiteral("Saatler.ini")));
        // A rewritten file holds Toplam=2 and two entries for today, with dates in dd.MM.yyyy
        // form.
        if (rewritten) {
            const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
            QCOMPARE(ini.readString(QStringLiteral("Saatler"), QStringLiteral("Toplam")),
                     QStringLiteral("2"));
            QCOMPARE(ini.readString(QStringLiteral("Saatler"), QStringLiteral("Tarih1")), today);
            QCOMPARE(ini.readString(QStringLiteral("Saatler"), QStringLiteral("Saat1")),
                     QStringLiteral("06:45"));
            QCOMPARE(ini.readString(QStringLiteral("Saatler"), QStringLiteral("Tarih2")), today);
            QCOMPARE(ini.readString(QStringLiteral("Saatler"), QStringLiteral("Saat2")),
                     QStringLiteral("07:30"));
            // The next start loads what was written.
            TDatalar& next = c.create();
            // The next creation loads the two written entries, the second being today at 07:30.
            QCOMPARE(next.saatler.girdiler.size(), 2);
            QCOMPARE(next.saatler.girdiler[1], QDateTime(QDate::currentDate(), QTime(7, 30)));
        } else {
            // The file must match the bytes written, so loading never rewrites a valid schedule.
            QFile f(c.home->file(QStringLiteral("Saatler.ini")));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), file); // read only
        }
    }

    void fieldLabelsAndRunTimeValues() {
        Console c(shared.get());
        const QString A = QStringLiteral("ayarlar");
        // The company title has more than 20 characters, and the label keeps exactly the first 20:
        // "Şirketin Tam Ticari " with its trailing space.
        c.home->set(A, QStringLiteral("sirket"), QStringLiteral("Şirketin Tam Ticari Unvanı"));
        c.home->set(A, QStringLiteral("sirketgoster"), QStringLiteral("evet"));
        c.home->set(A, QStringLiteral("unvangoster"), QStringLiteral("1"));
        c.home->set(A, QStringLiteral("izinsizlerikaydet"), QStringLiteral("1"));
        c.home->set(A, QStringLiteral("HareketSilLimit"), QStringLiteral("çok"));
        TDatalar& dm = c.connect();
        // "evet" and "1" both turn the show flags on.
        QCOMPARE(dm.sirketAlan.baslik, QStringLiteral("Şirketin Tam Ticari "));
        QCOMPARE(dm.sirketAlan.goster, quint8(1));
        QCOMPARE(dm.unvanAlan.goster, quint8(1));
        // The title label comes from the module, not from the company text set above.
        QCOMPARE(dm.unvanAlan.baslik, QStringLiteral("Ünvanı"));
        QCOMPARE(dm.plakaNoBaslik, QStringLiteral("Plaka No"));
        QVERIFY(dm.settings().izinsizlerikaydet);
        // izinsizlerikaydet=1 reads as true, and a HareketSilLimit that is not a number gives 500.
        QCOMPARE(dm.settings().HareketSilLimit, 500);
    }

    void newDeviceGetsOneMatrixRowPerGroup() {
        Console c;
        QVERIFY(c.db->isReady());
        // Device 5 already has stale matrix rows for group 1 and the absent group 9 before it
        // exists, and device 1 has one row.
        QVERIFY(c.db->run(
            QStringLiteral("insert into gruplar (id, grup_adi) values (1, 'A'), (2, 'B'), (3, 'C');\n"
                           "insert into cihazlar (cihazno, cihazadi) values (1, 'Cihaz1');\n"
                           "insert into kapi_yetkileri (cihazno, herzamanyetki, grup_id) values (1, 0, 1), "
                           "(5, 0, 1), (5, 0, 9);")));
        TDatalar& dm = c.connect();
        int mwPressed = 0;
        dm.mwGuncelle = [&] { ++mwPressed; };
        // cihazYeniKayit is 1 while a new device is being appended.
        dm.cihaztable.append();
        QCOMPARE(dm.cihazYeniKayit, 1);
        dm.cihaztable.setValue(QStringLiteral("cihazno"), 5);
        dm.cihaztable.setValue(QStringLiteral("cihazadi"), QStringLiteral("Cihaz5"));
        dm.cihaztable.post();
        // After the post, device 5 has exactly one row for each group 1, 2 and 3, all permissions
        // 1, so its stale rows were replaced; device 1's row stays, giving 4 rows in all.
        QCOMPARE(rowsOf(*c.db,
                        QStringLiteral("select grup_id, herzamanyetki, parmakiziyetki, kartyetki, sifreyetki "
                                       "from kapi_yetkileri where cihazno = 5 order by grup_id")),
                 (QStringList{"1|1|1|1|1", "2|1|1|1|1", "3|1|1|1|1"}));
        QCOMPARE(c.db->count(QStringLiteral("kapi_yetkileri"), QStringLiteral("cihazno = 1")), 1);
        QVERIFY(dm.cihazYeniKayit != 1);
        // The matrix dataset was re-read: group A shows device 1 and the new device.
        QCOMPARE(dm.kapi_yetkitable.rowCount(), 2);
        // The module's default device model does not call mwGuncelle.
        QCOMPARE(mwPressed, 0); // ZK family

        // The next post of the same dataset is an edit: no matrix statement.
        SqlMonitor monitor(dm.baglanti, 100);
        // From here on, editing the posted device, appending and cancelling another, and editing
        // the first device must send no statement on kapi_yetkileri.
        dm.cihaztable.setValue(QStringLiteral("cihazadi"), QStringLiteral("Yeni Ad"));
        dm.cihaztable.post();
        // A started and cancelled device, then an edit of another: still none.
        dm.cihaztable.append();
        // Cancelling the append sets cihazYeniKayit back to 0, so the next post counts as an edit.
        dm.cihaztable.cancel();
        QCOMPARE(dm.cihazYeniKayit, 0);
        dm.cihaztable.first();
        dm.cihaztable.setValue(QStringLiteral("cihazadi"), QStringLiteral("Ana Kapı"));
        dm.cihaztable.post();
        for (const SqlMonitor::Entry& e : monitor.entries())
            QVERIFY2(!e.sql.contains(QLatin1String("kapi_yetkileri")), qPrintable(e.sql));
        // Still the 4 rows from the first post.
        QCOMPARE(c.db->count(QStringLiteral("kapi_yetkileri")), 4);

        // Deleting a device removes its matrix rows with it.
        QVERIFY(dm.cihaztable.locate(QStringLiteral("cihazno"), 5));
        dm.cihaztable.remove();
        QCOMPARE(c.db->count(QStringLiteral("kapi_yetkileri"), QStringLiteral("cihazno = 5")), 0);
        QCOMPARE(c.db->count(QStringLiteral("cihazlar")), 1);
    }

    void mwFamilyIsToldOfDeviceChanges() {
        Console c;
        QVERIFY(c.db->isReady());
        // cihazmodel 2 selects the model family whose callbacks are expected on device changes.
        c.home->set(QStringLiteral("ayarlar"), QStringLiteral("cihazmodel"), QStringLiteral("2"));
        TDatalar& dm = c.connect();
        QStringList calls;
        dm.mwGuncelle = [&] { calls << QStringLiteral("Güncelle"); };
        dm.mwPollingDurdur = [&] { calls << QStringLiteral("dur"); };
        // A post of a new device calls Güncelle, and a removal calls dur and then Güncelle.
        dm.cihaztable.append();
        dm.cihaztable.setValue(QStringLiteral("cihazno"), 3);
        dm.cihaztable.post();
        dm.cihaztable.remove();
        QCOMPARE(calls, (QStringList{"Güncelle", "dur", "Güncelle"}));
    }

    void groupsAndTheMatrix() {
        Console c;
        QVERIFY(c.db->isReady());
        TDatalar& dm = c.connect();
        // No device: no matrix row.
        dm.gruptable.append();
        // With no device, a new group gets no matrix rows.
        dm.gruptable.setValue(QStringLiteral("grup_adi"), QStringLiteral("Boş"));
        dm.gruptable.post();
        QCOMPARE(c.db->count(QStringLiteral("kapi_yetkileri")), 0);
        // Devices are inserted directly in the database, 4 before 2, without going through the
        // dataset.
        QVERIFY(c.db->run(QStringLiteral("insert into cihazlar (cihazno) values (4), (2);")));
        dm.gruptable.append();
        dm.gruptable.setValue(QStringLiteral("grup_adi"), QStringLiteral("Yeni"));
        dm.gruptable.post();
        // The id given by the database is read back from the dataset after the post.
        const int g = dm.gruptable.value(QStringLiteral("id")).toInt();
        // The new group gets one row per device, all permissions 1, and in id order device 2 comes
        // before device 4.
        QCOMPARE(rowsOf(*c.db, QStringLiteral(
                                   "select cihazno, grup_id, herzamanyetki, sifreyetki from kapi_yetkileri "
                                   "order by id")),
                 (QStringList{QStringLiteral("2|%1|1|1").arg(g), QStringLiteral("4|%1|1|1").arg(g)}));
        // The matrix dataset, detail of the groups, shows the new group's rows.
        QCOMPARE(dm.kapi_yetkitable.rowCount(), 2);
        // An edit of the group is no new group.
        dm.gruptable.setValue(QStringLiteral("grup_adi"), QStringLiteral("Yeni 2"));
        // Editing the group's name adds no rows; removing it deletes its two rows and leaves
        // grupYeniKayit at 0.
        dm.gruptable.post();
        QCOMPARE(c.db->count(QStringLiteral("kapi_yetkileri")), 2);
        dm.gruptable.remove();
        QCOMPARE(c.db->count(QStringLiteral("kapi_yetkileri")), 0);
        QCOMPARE(dm.grupYeniKayit, 0);
    }

    void archiveRoundTrip() {
        Console c;
        QVERIFY(c.db->isReady());
        // Deleting person 7 moves their card, passages and permissions into the silinen_ tables
        // unchanged, while person 8's passage stays live.
        QVERIFY(c.db->run(QString::fromUtf8(kPerson)));
        TDatalar& dm = c.connect();
        const QStringList person = rowsOf(*c.db, kPersonRows), passages = rowsOf(*c.db, kPassageRows),
                          permissions = rowsOf(*c.db, kPermissionRows);
        QCOMPARE(passages.size(), 2);
        QVERIFY(dm.PersonelTable.locate(QStringLiteral("id"), 7));
        dm.PersonelTable.remove();
        QCOMPARE(c.db->count(QStringLiteral("personel_kartlari"), QStringLiteral("id = 7")), 0);
        QCOMPARE(c.db->count(QStringLiteral("personel_giriscikis"), QStringLiteral("personel_id = 7")), 0);
        QCOMPARE(c.db->count(QStringLiteral("ozel_izinler"), QStringLiteral("personel_id = 7")), 0);
        // The archived passages match the live ones column for column, because whole rows are
        // copied.
        QCOMPARE(rowsOf(*c.db, QStringLiteral("select * from silinen_personel_giriscikis order by id")),
                 passages);
        QCOMPARE(c.db->count(QStringLiteral("personel_giriscikis")), 1); // the other person's passage stays

        // The archive dataset is refreshed so GeriAl sees the archived person.
        dm.SilinenPersonelTable.refresh();
        QCOMPARE(dm.SilinenPersonelTable.rowCount(), 1);
        // GeriAl brings all three kinds of rows back exactly as they were and empties the archive
        // tables.
        dm.GeriAl();
        QCOMPARE(rowsOf(*c.db, kPersonRows), person);
        QCOMPARE(rowsOf(*c.db, kPassageRows), passages);
        QCOMPARE(rowsOf(*c.db, kPermissionRows), permissions);
        for (const char* t :
             {"silinen_personel_kartlari", "silinen_personel_giriscikis", "silinen_ozel_izinler"})
            QCOMPARE(c.db->count(QLatin1String(t)), 0);
        // The lists were re-read.
        QVERIFY(dm.SilinenPersonelTable.isEmpty());
        // The person and detail datasets were re-read and show person 7 with two passages and one
        // permission again.
        QVERIFY(dm.PersonelTable.locate(QStringLiteral("id"), 7));
        QCOMPARE(dm.GirisCikisTable.rowCount(), 2);
        QCOMPARE(dm.ozelizintable.rowCount(), 1);

        // With an empty archive, restoring does nothing.
        SqlMonitor monitor(dm.baglanti, 10);
        // With an empty archive GeriAl sends no SQL at all.
        dm.GeriAl();
        QVERIFY(monitor.entries().isEmpty());
    }

    void archiveFailuresMoveNothing_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("error");
        // The archive already holds kartno '00007', so copying person 7's card fails with a
        // duplicate error.
        QTest::newRow("card already archived")
            << "insert into silinen_personel_kartlari (id, kartno) values (99, '00007');"
            << "Duplicate";
        // With a column dropped, the whole-row copy of permissions fails on the column count.
        QTest::newRow("permissions cannot be copied")
            << "alter table silinen_ozel_izinler drop column yuzyetki;"
            << "column count";
        // Passage id 101 is already archived, so moving person 7's passages fails with a duplicate
        // error.
        QTest::newRow("passage id already archived")
            << "insert into silinen_personel_giriscikis (id, personel_id) values (101, 3);"
            << "Duplicate";
    }

    void archiveFailuresMoveNothing() {
        QFETCH(QString, fixture);
        QFETCH(QString, error);
        Console c;
        QVERIFY(c.db->isReady());
        QVERIFY(c.db->run(QString::fromUtf8(kPerson)));
        // The fixture is applied before the start, so the module opens with the archive already in
        // conflict.
        QVERIFY(c.db->run(fixture));
        TDatalar& dm = c.connect();
        const QStringList person = rowsOf(*c.db, kPersonRows), passages = rowsOf(*c.db, kPassageRows),
                          permissions = rowsOf(*c.db, kPermissionRows);
        const QStringList archived =
            rowsOf(*c.db, QStringLiteral("select id from silinen_personel_kartlari")) +
            rowsOf(*c.db, QStringLiteral("select id from silinen_personel_giriscikis"));
        QVERIFY(dm.PersonelTable.locate(QStringLiteral("id"), 7));
        // The delete must throw DbError whose message contains the expected words, ignoring case.
        try {
            dm.PersonelTable.remove();
            QFAIL("the person was deleted");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(error, Qt::CaseInsensitive), qPrintable(e.message()));
        }
        // Nothing moved: the live rows and the archive ids are as before, the dataset is still on
        // person 7, and no transaction is left open.
        QCOMPARE(rowsOf(*c.db, kPersonRows), person);
        QCOMPARE(rowsOf(*c.db, kPassageRows), passages);
        QCOMPARE(rowsOf(*c.db, kPermissionRows), permissions);
        QCOMPARE(rowsOf(*c.db, QStringLiteral("select id from silinen_personel_kartlari")) +
                     rowsOf(*c.db, QStringLiteral("select id from silinen_personel_giriscikis")),
                 archived);
        QCOMPARE(dm.PersonelTable.value(QStringLiteral("id")).toInt(), 7);
        QVERIFY(!dm.baglanti.inTransaction());
    }

    // Checks that restoring fails and moves nothing back when person 7's id has been taken again.
    void restoreFailsWhenTheIdIsTaken() {
        Console c;
        QVERIFY(c.db->isReady());
        QVERIFY(c.db->run(QString::fromUtf8(kPerson)));
        TDatalar& dm = c.connect();
        QVERIFY(dm.PersonelTable.locate(QStringLiteral("id"), 7));
        dm.PersonelTable.remove();
        // Someone gets the id again meanwhile.
        QVERIFY(c.db->run(QStringLiteral("insert into personel_kartlari (id, kartno) values (7, '55555');")));
        dm.SilinenPersonelTable.refresh();
        // GeriAl throws, the archive still holds 1 card, 2 passages and 1 permission, and no
        // passage of person 7 came back.
        QVERIFY_THROWS_EXCEPTION(DbError, dm.GeriAl());
        QCOMPARE(c.db->count(QStringLiteral("silinen_personel_kartlari")), 1);
        QCOMPARE(c.db->count(QStringLiteral("silinen_personel_giriscikis")), 2);
        QCOMPARE(c.db->count(QStringLiteral("silinen_ozel_izinler")), 1);
        QCOMPARE(c.db->count(QStringLiteral("personel_giriscikis"), QStringLiteral("personel_id = 7")), 0);
    }

    // A move of the archive whose COMMIT loses its answer fails with the outcome unknown; the person's
    // passages are all moved or none, and nothing is sent again on a new session.
    void archiveLostCommit_data() {
        QTest::addColumn<int>("step"); // 0 delete (into the archive), 1 restore, 2 purge
        QTest::addColumn<TcpProxy::Cut>("where");
        const char* names[] = {"delete", "restore", "purge"};
        // Each of the three archive moves is tried with the COMMIT cut before and after it reaches
        // the server, giving six rows.
        for (int k = 0; k < 3; ++k) {
            QTest::addRow("%s, cut before", names[k]) << k << TcpProxy::Cut::BeforeStatement;
            QTest::addRow("%s, cut after", names[k]) << k << TcpProxy::Cut::AfterStatement;
        }
    }
    void archiveLostCommit() {
        QFETCH(int, step);
        QFETCH(TcpProxy::Cut, where);
        Console c;
        QVERIFY(c.db->isReady());
        QVERIFY(c.db->run(QString::fromUtf8(kPerson)));
        TDatalar& dm = c.connect();
        QVERIFY(dm.PersonelTable.locate(QStringLiteral("id"), 7));
        // For restore and purge, the person is first archived over the direct connection, before
        // the relay is in place.
        if (step > 0) {
            dm.PersonelTable.remove();
            dm.SilinenPersonelTable.refresh();
        }
        // The module's connection is reopened through the relay so the proxy can cut the link.
        TcpProxy relay(c.db->params().host, quint16(c.db->params().port));
        ConnectionParams p = c.db->params();
        p.port = relay.port();
        QVERIFY2(dm.baglanti.open(p), qPrintable(dm.baglanti.lastError()));
        // Yes is queued in advance for the confirmation asked by the purge.
        ScriptedDialogs dialogs;
        dialogs.answer(Dialogs::Yes);

        // From here the relay cuts the link at COMMIT, either before or after the statement.
        relay.cutAt("COMMIT", where);
        try {
            if (step == 0)
                dm.PersonelTable.remove();
            else if (step == 1)
                dm.GeriAl();
            else
                dm.purgeArchivedPerson();
            QFAIL("a lost COMMIT passed as done");
        } catch (const DbError& e) {
            // The error must say the outcome is unknown, not that the move failed.
            QVERIFY(e.outcomeUnknown());
            QVERIFY2(e.message().contains(QStringLiteral("sonucu bilinmiyor")), qPrintable(e.message()));
        }
        // The proxy saw COMMIT exactly once, so nothing was sent again on a new session.
        QCOMPARE(relay.seen(), 1);
        QVERIFY(!dm.baglanti.inTransaction());
        // A cut after the statement means the server committed the move.
        const bool done = where == TcpProxy::Cut::AfterStatement;
        // Passages of the person: live, archived.
        const QList<int> expected[3][2] = {{{2, 0}, {0, 2}}, {{0, 2}, {2, 0}}, {{0, 2}, {0, 0}}};
        // Expected {live, archived} passages: delete {2,0} when cut before, {0,2} after; restore
        // {0,2} before, {2,0} after; purge {0,2} before, {0,0} after.
        QCOMPARE(
            (QList<int>{c.db->count(QStringLiteral("personel_giriscikis"), QStringLiteral("personel_id = 7")),
                        c.db->count(QStringLiteral("silinen_personel_giriscikis"),
                                    QStringLiteral("personel_id = 7"))}),
            expected[step][done]);
    }

    void purgeAsksThenDeletesForGood() {
        Console c;
        QVERIFY(c.db->isReady());
        QVERIFY(c.db->run(QString::fromUtf8(kPerson)));
        TDatalar& dm = c.connect();
        QVERIFY(dm.PersonelTable.locate(QStringLiteral("id"), 7));
        dm.PersonelTable.remove();
        dm.SilinenPersonelTable.refresh();
        const QStringList live = rowsOf(*c.db, QStringLiteral("select id from personel_giriscikis")) +
                                 rowsOf(*c.db, QStringLiteral("select id from ozel_izinler"));

        // Answering No keeps the archive: purgeArchivedPerson returns false and the two archived
        // passages remain.
        ScriptedDialogs dialogs;
        dialogs.answer(Dialogs::No);
        // The question shown is checked for its caption, warning icon, Yes/No buttons and exact
        // text.
        QVERIFY(!dm.purgeArchivedPerson());
        QCOMPARE(c.db->count(QStringLiteral("silinen_personel_giriscikis")), 2);
        QCOMPARE(dialogs.last().caption, QStringLiteral("UYARI"));
        QCOMPARE(dialogs.last().icon, Dialogs::Icon::Warning);
        QCOMPARE(dialogs.last().buttons, Dialogs::Buttons(Dialogs::Yes) | Dialogs::No);
        QCOMPARE(dialogs.last().text,
                 QStringLiteral(
                     "Bu personelin bilgilerini tamamen silmek üzeresiniz...\nBu işlem sonucu seçili "
                     "personel'e ait tüm kayıtlar geri alınamayacak şekilde silinecektir.  \n\nPersonelin "
                     "kaydını silmek istediğinize emin misiniz?"));

        // Answering Yes deletes all three kinds of archived rows and refreshes the archive
        // dataset.
        dialogs.answer(Dialogs::Yes);
        QVERIFY(dm.purgeArchivedPerson());
        for (const char* t :
             {"silinen_personel_kartlari", "silinen_personel_giriscikis", "silinen_ozel_izinler"})
            QCOMPARE(c.db->count(QLatin1String(t)), 0);
        QVERIFY(dm.SilinenPersonelTable.isEmpty());
        QCOMPARE(rowsOf(*c.db, QStringLiteral("select id from personel_giriscikis")) +
                     rowsOf(*c.db, QStringLiteral("select id from ozel_izinler")),
                 live);
        // The rows of person 8 in the live tables are untouched, and every queued answer was used.
        QCOMPARE(dialogs.unanswered(), 0);
    }
};

// QTEST_MAIN supplies main(), and the moc include is needed because the Q_OBJECT class is defined
// in this source file.
QTEST_MAIN(TstDatalar)
#include "tst_datalar.moc"
