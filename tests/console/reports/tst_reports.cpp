// The passage reports: statements of every kind with their fragments, grouping and totals on a small site,
// the exports read back, the personnel picker's rules and the report window.
#include "../shell/ShellFixture.h"
#include "ReportFixture.h"
#include "TestSupport.h"
#include "console/reportengine/PassageReports.h"
#include "console/reports/PersonelSecimForm.h"
#include "console/reports/RaporForm.h"
#include "console/reports/ReportModel.h"
#include "console/reports/ReportWindows.h"
#include "platform/db/Dataset.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/CheckCombo.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridExport.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <functional>
#include <memory>
#include <sys/stat.h>

// Lets PassageFilters travel as a QTest data column in the _data slots.
Q_DECLARE_METATYPE(PassageFilters)

namespace {

// The statements of the 13 kinds as the system has always written them, runs of blanks folded into one (the
// statements are compared so); %s marks a value or fragment.
const char* const Templates[13] = {
    "select p.kartno, CONCAT(p.adi,\" \", p.soyadi) as adisoyadi, p.sirket_kod, p.departman_kod, "
    "p.bolum_kod, p.unvani, g.tarih, g.saat, g.giris_cikis, g.cihaz, g.kapi, g.giris_izin, g.gecis_tip, "
    "g.gunplan_id, g.girisplan_tip, g.girisplan_id from personel_giriscikis as g, personel_kartlari as "
    "p where (p.id=g.personel_id) and (g.tarih between \"%s\" and \"%s\") %s %s %s %s %s %s ORDER BY "
    "g.personel_id, g.tarih, g.saat",
    "select count(g.id) as miktar, p.kartno, CONCAT(p.adi,\" \", p.soyadi) as adisoyadi, p.sirket_kod, "
    "p.departman_kod, p.bolum_kod, p.unvani, g.tarih, g.saat, g.giris_cikis, g.cihaz, g.kapi, "
    "g.giris_izin, g.gecis_tip from personel_giriscikis as g, personel_kartlari as p where "
    "(p.id=g.personel_id) and (g.tarih between \"%s\" and \"%s\") %s %s %s %s %s %s group by g.tarih, "
    "p.id, g.kapi ORDER BY g.personel_id, g.tarih , g.saat",
    "select count(g.id) as miktar, p.kartno, CONCAT(p.adi,\" \", p.soyadi) as adisoyadi, p.sirket_kod, "
    "p.departman_kod, p.bolum_kod, p.unvani, g.tarih, g.saat, g.giris_cikis, g.cihaz, g.kapi, "
    "g.giris_izin, g.gecis_tip from personel_giriscikis as g, personel_kartlari as p where "
    "(p.id=g.personel_id) and (g.tarih between \"%s\" and \"%s\") %s %s %s %s %s %s group by g.tarih, "
    "p.id ORDER BY g.personel_id, g.tarih , g.saat",
    "select count(g.id) as miktar, p.kartno, CONCAT(p.adi,\" \", p.soyadi) as adisoyadi, p.sirket_kod, "
    "p.departman_kod, p.bolum_kod, p.unvani, g.giris_cikis, g.cihaz, g.kapi, g.giris_izin, g.gecis_tip "
    "from personel_giriscikis as g, personel_kartlari as p where (p.id=g.personel_id) and (g.tarih "
    "between \"%s\" and \"%s\") %s %s %s %s %s %s group by p.id ORDER BY g.personel_id, g.tarih , "
    "g.saat",
    "select p.kartno, CONCAT(p.adi,\" \", p.soyadi) as adisoyadi, p.sirket_kod, p.departman_kod, "
    "p.bolum_kod, p.unvani, g.tarih, g.saat, g.giris_cikis, g.cihaz, g.kapi, g.giris_izin, g.gecis_tip, "
    "g.gunplan_id, g.girisplan_tip, g.girisplan_id from personel_giriscikis as g, personel_kartlari as "
    "p where (p.id=g.personel_id) and (g.tarih between \"%s\" and \"%s\") %s %s %s %s %s %s ORDER BY "
    "g.personel_id, g.tarih, g.saat",
    "select g.kapi, p.kartno, CONCAT(p.adi,\" \", p.soyadi) as adisoyadi, count(g.id) as miktar, "
    "p.sirket_kod, p.departman_kod, p.bolum_kod, g.tarih, g.giris_cikis, g.cihaz, g.giris_izin, "
    "g.gecis_tip from personel_giriscikis as g, personel_kartlari as p where (p.id=g.personel_id) and "
    "(g.tarih between \"%s\" and \"%s\") %s %s %s %s %s %s group by g.kapi, g.tarih, p.id ORDER BY "
    "g.kapi, g.tarih , g.personel_id",
    "select g.kapi, p.kartno, CONCAT(p.adi,\" \", p.soyadi) as adisoyadi, count(g.id) as miktar, "
    "p.sirket_kod, p.departman_kod, p.bolum_kod, g.giris_cikis, g.cihaz, g.giris_izin, g.gecis_tip from "
    "personel_giriscikis as g, personel_kartlari as p where (p.id=g.personel_id) and (g.tarih between "
    "\"%s\" and \"%s\") %s %s %s %s %s %s group by g.kapi, p.id ORDER BY g.kapi, g.personel_id",
    "select g.kapi, count(g.id) as miktar, p.sirket_kod, p.departman_kod, p.bolum_kod, p.unvani, "
    "g.giris_cikis, g.cihaz, g.giris_izin, g.gecis_tip from personel_giriscikis as g, personel_kartlari "
    "as p where (p.id=g.personel_id) and (g.tarih between \"%s\" and \"%s\") %s %s %s %s %s %s group by "
    "g.kapi %s ORDER BY g.personel_id, g.tarih , g.saat",
    "select p.kartno, CONCAT(p.adi,\" \", p.soyadi) as adisoyadi, p.sirket_kod, p.departman_kod, "
    "p.bolum_kod, p.unvani, g.tarih, g.saat, g.giris_cikis, g.cihaz, g.kapi, g.giris_izin, g.gecis_tip "
    "from personel_giriscikis as g, personel_kartlari as p where (p.id=g.personel_id) and (g.tarih "
    "between \"%s\" and \"%s\") %s %s %s %s %s %s ORDER BY g.tarih, g.saat, g.personel_id",
    "select g.kapi, p.kartno, CONCAT(p.adi,\" \", p.soyadi) as adisoyadi, count(g.id) as miktar, "
    "p.sirket_kod, p.departman_kod, p.bolum_kod, g.tarih, g.giris_cikis, g.cihaz, g.giris_izin, "
    "g.gecis_tip from personel_giriscikis as g, personel_kartlari as p where (p.id=g.personel_id) and "
    "(g.tarih between \"%s\" and \"%s\") %s %s %s %s %s %s group by g.tarih, p.id, g.kapi ORDER BY "
    "g.tarih, g.personel_id, g.kapi",
    "select g.tarih, g.kapi, p.kartno, CONCAT(p.adi,\" \", p.soyadi) as adisoyadi, count(g.id) as "
    "miktar, p.sirket_kod, p.departman_kod, p.bolum_kod, g.giris_cikis, g.cihaz, g.giris_izin, "
    "g.gecis_tip from personel_giriscikis as g, personel_kartlari as p where (p.id=g.personel_id) and "
    "(g.tarih between \"%s\" and \"%s\") %s %s %s %s %s %s group by g.tarih, p.id ORDER BY g.tarih, "
    "g.personel_id",
    "select count(g.id) as miktar, g.tarih, p.sirket_kod, p.departman_kod, p.bolum_kod, p.unvani, "
    "g.giris_cikis, g.cihaz, g.kapi, g.giris_izin, g.gecis_tip from personel_giriscikis as g, "
    "personel_kartlari as p where (p.id=g.personel_id) and (g.tarih between \"%s\" and \"%s\") %s %s %s "
    "%s %s %s group by g.tarih %s ORDER BY g.personel_id, g.kapi , g.saat",
    "select p.kartno, CONCAT(p.adi,\" \", p.soyadi) as adisoyadi, p.sirket_kod, p.departman_kod, "
    "p.bolum_kod, p.unvani from personel_kartlari as p %s ORDER BY p.kartno",
};

// The template with its dates and fragments written in.
QString expected(int kind, const QStringList& values) {
    // Fills each %s in turn with the next value. values.value(i) gives an empty string once the
    // list runs out, so kind 0 given just {"2026-11-1", "2026-11-5"} gets between "2026-11-1" and
    // "2026-11-5" with all six filter slots blank; simplified() later folds the blanks.
    QString t = QString::fromUtf8(Templates[kind]);
    QString out;
    int from = 0, i = 0;
    for (;;) {
        const int at = int(t.indexOf(QLatin1String("%s"), from));
        if (at < 0) break;
        out += t.mid(from, at - from) + values.value(i++);
        from = at + 2;
    }
    return out + t.mid(from);
}

// The 1–5 November 2026 range that the fixture's worked counts use; every other filter keeps its
// default.
PassageFilters month(int kind) {
    PassageFilters f;
    f.kind = kind;
    f.from = QDate(2026, 11, 1);
    f.to = QDate(2026, 11, 5);
    return f;
}

// Top-level groups as 'text=total' in report order, for example 'AHMET YILMAZ=3'; nested groups
// are not listed.
QStringList topGroups(const Report& r) {
    QStringList out;
    for (const Report::Group& g : r.groups())
        out << QStringLiteral("%1=%2").arg(g.text).arg(g.total);
    return out;
}

// Reads one zip entry through unzip's -p mode, which writes the entry to standard output. An empty
// string means the tool or the entry was missing.
QString unzipEntry(const QString& file, const QString& entry) {
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, entry});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Counts page objects. /Type /Page matches each page, and the lookahead skips /Type /Pages of the
// page tree. Returns -1 when the file cannot be read or is not a PDF. Latin-1 maps every byte to
// one character, so binary streams still decode.
int pdfPages(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray b = f.readAll();
    if (!b.startsWith("%PDF")) return -1;
    int n = 0;
    auto it = QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)")).globalMatch(QString::fromLatin1(b));
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

} // namespace

// Builds the passage reports against the fixture in its own database, then checks statement texts,
// results, exports, the picker and the report windows.
class TstReports : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestDatabase> m_db;

    // Builds the report for the filters, runs it on the admin connection and returns it. A DbError
    // from the server passes to the caller; everyKindRuns catches it.
    Report runKind(const PassageFilters& f, const PassageLabels& labels = {}) {
        Report r = PassageReports::build(f, labels);
        r.run(m_db->admin());
        return r;
    }

private slots:
    void initTestCase() {
        m_db = std::make_unique<TestDatabase>(QStringLiteral("rep"));
        QVERIFY2(m_db->isReady(), qPrintable(m_db->error()));
        QVERIFY(m_db->run(reportFixtureSql()));
    }
    void cleanupTestCase() { m_db.reset(); }

    void statements_data() {
        QTest::addColumn<PassageFilters>("filters");
        QTest::addColumn<QStringList>("values");
        // Dates carry no leading zeros on month and day, as the statements print them.
        const QString from = QStringLiteral("2026-11-1"), to = QStringLiteral("2026-11-5");
        // Every kind at its defaults: all personnel, no restriction, no filter.
        for (int kind = 0; kind < 12; ++kind)
            QTest::addRow("kind %d, defaults", kind) << month(kind) << QStringList{from, to};
        // Kind 12 lists personnel only, so its single slot stays empty and the dates go unused.
        QTest::addRow("kind 12, all") << month(12) << QStringList{QString()};

        PassageFilters f = month(0);
        // The verify mask's three flags give the codes 1, 2 and 0 in that order, so 010 selects
        // gecis_tip 2. Its fragment fills the fourth slot, after an empty permission slot.
        f.verify = QStringLiteral("010");
        QTest::addRow("card only") << f
                                   << QStringList{
                                          from, to, {}, QStringLiteral(" and ( g.gecis_tip in (\"2\"))")};
        // Each set flag adds its code in flag order: 110 gives "1","2", 101 gives "1","0", and 011
        // gives "2","0".
        const QList<QPair<QString, QString>> verify = {{"110", "\"1\",\"2\""},
                                                       {"101", "\"1\",\"0\""},
                                                       {"011", "\"2\",\"0\""},
                                                       {"100", "\"1\""},
                                                       {"001", "\"0\""}};
        for (const auto& [v, codes] : verify) {
            f.verify = v;
            QTest::addRow("verify %s", qPrintable(v))
                << f << QStringList{from, to, {}, QStringLiteral(" and ( g.gecis_tip in (%1))").arg(codes)};
        }
        // With no flag set the verify slot stays empty, the same as no verify filter.
        f.verify = QStringLiteral("000");
        QTest::addRow("verify 000 is no filter") << f << QStringList{from, to};

        // All six slots are filled, in order: permission, verify (empty here), direction, doors,
        // devices and persons. Ids are quoted and comma-joined.
        f = month(8);
        f.permission = 2;
        f.direction = 1;
        f.doors = {1, 2};
        f.devices = {3};
        f.allPersons = false;
        f.persons = {3, 7, 12};
        QTest::addRow("every fragment, fill order I T Y K C P")
            << f
            << QStringList{from,
                           to,
                           QStringLiteral(" and (g.giris_izin=\"2\")"),
                           {},
                           QStringLiteral(" and (g.giris_cikis=\"1\")"),
                           QStringLiteral(" and (kapi in (\"1\",\"2\")) "),
                           QStringLiteral(" and (cihaz in (\"3\")) "),
                           QStringLiteral(" and (p.id in (\"3\",\"7\",\"12\")) ")};

        f = month(3);
        // The restriction is a ready SQL condition. With all persons it lands in the persons slot,
        // wrapped as ' and ( … ) '.
        f.restriction = QStringLiteral(" (sirket_kod in (\"1\",\"4\")) ");
        QTest::addRow("all personnel under a restriction")
            << f << QStringList{from, to, {}, {},
                                {},   {}, {}, QStringLiteral(" and ( (sirket_kod in (\"1\",\"4\")) ) ")};
        // An empty hand-made choice writes p.id in (""), which matches no one, and the restriction
        // still follows it in the same slot.
        f.allPersons = false;
        f.persons = {};
        QTest::addRow("nobody chosen, restricted")
            << f
            << QStringList{from,
                           to,
                           {},
                           {},
                           {},
                           {},
                           {},
                           QStringLiteral(" and (p.id in (\"\")) ") + QStringLiteral(" and ( (sirket_kod in "
                                                                                     "(\"1\",\"4\")) ) ")};

        f = month(7);
        // Kinds 7 and 11 have a ninth slot after their group by. Grouping 2 puts the department
        // code there and grouping 1 the company code.
        f.grouping = 2;
        QTest::addRow("kind 7 by department")
            << f << QStringList{from, to, {}, {}, {}, {}, {}, {}, QStringLiteral(", p.departman_kod ")};
        f = month(11);
        f.grouping = 1;
        QTest::addRow("kind 11 by company")
            << f << QStringList{from, to, {}, {}, {}, {}, {}, {}, QStringLiteral(", p.sirket_kod ")};
        f = month(3);
        // Kind 3's template has no ninth slot, so grouping leaves its text unchanged.
        f.grouping = 3;
        QTest::addRow("kind 3 has no place for the grouping") << f << QStringList{from, to};

        f = PassageFilters();
        f.kind = 12;
        f.allPersons = false;
        f.persons = {4, 9};
        // Without dates, kind 12 still takes a persons list, as a where clause of its own instead
        // of an ' and ' fragment.
        QTest::addRow("kind 12 with two people, no dates")
            << f << QStringList{QStringLiteral(" where (p.id in (\"4\",\"9\")) ")};
    }
    void statements() {
        QFETCH(PassageFilters, filters);
        QFETCH(QStringList, values);
        // simplified() folds whitespace on both sides, so only the words and their order must
        // match the template.
        QCOMPARE(PassageReports::statement(filters).text().simplified(),
                 expected(filters.kind, values).simplified());
    }

    // Over a long range of the whole site the kinds with about a row per passage run in another form: the
    // server groups the passages alone in index order (the index named, the ORDER BY tail that cannot decide
    // between groups left out) and the program joins the persons, with the personnel fragment on their
    // statement. A hand-picked list of persons and short ranges keep the texts as written (the table above).
    void wholeSiteStatements_data() {
        QTest::addColumn<PassageFilters>("filters");
        QTest::addColumn<QString>("head"); // up to the first fragment
        QTest::addColumn<QString>("tail"); // after the last fragment
        QTest::addColumn<bool>("withTitle");
        // A two-year range, long enough for the whole-site form; dates again carry no leading
        // zeros.
        const QString where = QStringLiteral(" where (g.tarih between \"2024-1-1\" and \"2025-12-31\")");
        // %1 is the index each kind names: kinds 1–3 share one, kinds 5 and 6 each have their own,
        // and kinds 9 and 10 share another.
        const QString from = QStringLiteral(" from personel_giriscikis as g force index (%1)") + where;
        // withTitle marks the kinds whose person select also reads the title column.
        const struct {
            int kind;
            QString head, tail;
            bool withTitle;
        } rows[] = {
            {1,
             "select count(g.id) as miktar, g.personel_id, g.tarih, g.saat, g.giris_cikis, g.cihaz, g.kapi, "
             "g.giris_izin, g.gecis_tip" +
                 from.arg("rapor"),
             "group by g.personel_id, g.tarih, g.kapi ORDER BY g.personel_id, g.tarih", true},
            {2,
             "select count(g.id) as miktar, g.personel_id, g.tarih, g.saat, g.giris_cikis, g.cihaz, g.kapi, "
             "g.giris_izin, g.gecis_tip" +
                 from.arg("rapor"),
             "group by g.personel_id, g.tarih ORDER BY g.personel_id, g.tarih", true},
            {3,
             "select count(g.id) as miktar, g.personel_id, g.giris_cikis, g.cihaz, g.kapi, g.giris_izin, "
             "g.gecis_tip" +
                 from.arg("rapor"),
             "group by g.personel_id ORDER BY g.personel_id", true},
            {5,
             "select g.kapi, g.personel_id, count(g.id) as miktar, g.tarih, g.giris_cikis, g.cihaz, "
             "g.giris_izin, g.gecis_tip" +
                 from.arg("rapor_kapi_tarih"),
             "group by g.kapi, g.tarih, g.personel_id ORDER BY g.kapi, g.tarih , g.personel_id", false},
            {6,
             "select g.kapi, g.personel_id, count(g.id) as miktar, g.giris_cikis, g.cihaz, g.giris_izin, "
             "g.gecis_tip" +
                 from.arg("rapor_kapi_personel"),
             "group by g.kapi, g.personel_id ORDER BY g.kapi, g.personel_id", false},
            {9,
             "select g.kapi, g.personel_id, count(g.id) as miktar, g.tarih, g.giris_cikis, g.cihaz, "
             "g.giris_izin, g.gecis_tip" +
                 from.arg("rapor_tarih"),
             "group by g.tarih, g.personel_id, g.kapi ORDER BY g.tarih, g.personel_id, g.kapi", false},
            {10,
             "select g.tarih, g.kapi, g.personel_id, count(g.id) as miktar, g.giris_cikis, g.cihaz, "
             "g.giris_izin, g.gecis_tip" +
                 from.arg("rapor_tarih"),
             "group by g.tarih, g.personel_id ORDER BY g.tarih, g.personel_id", false},
        };
        for (const auto& r : rows) {
            PassageFilters f;
            f.kind = r.kind;
            f.from = QDate(2024, 1, 1);
            f.to = QDate(2025, 12, 31);
            // In this form the company restriction belongs to the person select, so it shows up in
            // joinSql and not in the passage text.
            f.restriction = QStringLiteral(" (sirket_kod in (\"1\")) ");
            QTest::addRow("kind %d", r.kind) << f << r.head << r.tail << r.withTitle;
        }
    }
    void wholeSiteStatements() {
        QFETCH(PassageFilters, filters);
        QFETCH(QString, head);
        QFETCH(QString, tail);
        QFETCH(bool, withTitle);
        // Two years of the whole site selects the other form for these kinds.
        QVERIFY(PassageReports::wholeSiteForm(filters));
        const ReportStatement s = PassageReports::statement(filters);
        const QString text = s.text().simplified();
        QVERIFY2(text.startsWith(head.simplified()), qPrintable(text));
        QVERIFY2(text.endsWith(tail.simplified()), qPrintable(text));
        // Passage rows are matched to person rows through personel_id.
        QCOMPARE(s.joinField, QStringLiteral("personel_id"));
        // The person select opens its where with (1=1) so the restriction can follow as an ' and '
        // fragment; kinds 1–3 also read p.unvani.
        QCOMPARE(s.joinSql.simplified(),
                 QStringLiteral("select p.id, p.kartno, CONCAT(p.adi,\" \", p.soyadi) as adisoyadi, "
                                "p.sirket_kod, p.departman_kod, p.bolum_kod%1 from personel_kartlari as p "
                                "where (1=1) and ( (sirket_kod in (\"1\")) )")
                     .arg(withTitle ? QStringLiteral(", p.unvani") : QString()));
        // Only kind 1 orders a person's day by time in the program.
        QCOMPARE(s.runOrder, filters.kind == 1 ? QStringLiteral("saat") : QString());
        // Short ranges, a hand-picked choice and the kinds with few result rows keep the texts as written.
        PassageFilters f = filters;
        // A range of exactly LongRangeDays days, both ends counted, is still short. It keeps the
        // written form, whose joinSql is empty.
        f.to = f.from.addDays(PassageReports::LongRangeDays - 1);
        QVERIFY(!PassageReports::wholeSiteForm(f));
        QVERIFY(PassageReports::statement(f).joinSql.isEmpty());
        f = filters;
        f.allPersons = false;
        // A hand-picked person list keeps the written form even over the long range.
        f.persons = {1};
        QVERIFY(!PassageReports::wholeSiteForm(f));
        f = filters;
        // Kind 7 is not a whole-site kind at any range.
        f.kind = 7;
        QVERIFY(!PassageReports::wholeSiteForm(f));
    }

    // Both forms give the same rows in the same order, the same groups and totals, with and without
    // filters: also where a person's doors of a day are not in order of time and for a passage of nobody.
    void wholeSiteFormsMatchTheStatementsAsWritten() {
        // Passage 901 gives CAN a door-1 passage at 11:00 on the 3rd, after his 10:00 depot
        // passage, so his doors that day run 2 then 1. Passage 902 belongs to person 99, who has
        // no card row, and must drop out of both forms. Fixed ids let the cleanup delete just
        // these two.
        QVERIFY(m_db->run(QStringLiteral(
            "insert into personel_giriscikis (id, personel_id, tarih, saat, giris_izin, cihaz, kapi, "
            "giris_cikis, gecis_tip) values (901, 3, '2026-11-03', '11:00:00', 1, 1, 1, 1, 2),"
            " (902, 99, '2026-11-03', '09:00:00', 1, 1, 1, 1, 2)")));
        // The guard runs when the slot leaves, also after a failed check, so the extra passages
        // never reach later slots.
        const auto cleanup = qScopeGuard(
            [&] { m_db->run(QStringLiteral("delete from personel_giriscikis where id in (901, 902)")); });
        for (int kind : {1, 2, 3, 5, 6, 9, 10}) {
            // Variant 0 has no filters. Variant 1 adds permission 1, both doors and a restriction
            // to companies 1 and 2.
            for (int variant = 0; variant < 2; ++variant) {
                PassageFilters f;
                f.kind = kind;
                f.from = QDate(2020, 1, 1);
                f.to = QDate(2030, 12, 31);
                if (variant == 1) {
                    f.permission = 1;
                    f.doors = {1, 2};
                    f.restriction = QStringLiteral(" (sirket_kod in (\"1\",\"2\")) ");
                }
                // 2020 to 2030 is long for every kind in the list, so wholeSite true really
                // selects the other form.
                QVERIFY(PassageReports::wholeSiteForm(f));
                auto rows = [&](bool wholeSite) {
                    Report r = PassageReports::build(f, {});
                    // build supplies columns, grouping and labels; only the statement is swapped
                    // for the chosen form.
                    r.statement = PassageReports::statement(f, wholeSite);
                    r.run(m_db->admin());
                    // The grouping columns and the count; the other columns may come from any row.
                    const bool byDoor = kind == 1 || kind == 5 || kind == 6 || kind == 9;
                    const bool byDay = kind != 3 && kind != 6;
                    QStringList out;
                    for (int row = 0; row < r.rowCount(); ++row) {
                        QStringList k{r.text(row, r.columnOf(QStringLiteral("kartno"))),
                                      r.text(row, r.columnOf(QStringLiteral("adisoyadi"))),
                                      r.text(row, r.columnOf(QStringLiteral("sirket_kod"))),
                                      r.text(row, r.columnOf(QStringLiteral("miktar")))};
                        if (byDoor) k << r.text(row, r.columnOf(QStringLiteral("kapi")));
                        if (byDay) k << r.text(row, r.columnOf(QStringLiteral("tarih")));
                        out << k.join(QLatin1Char('|'));
                    }
                    // The top groups and the grand total are appended, so both forms must agree on
                    // grouping and sums as well as on rows.
                    out << topGroups(r).join(QLatin1Char(',')) << QString::number(r.total());
                    return out;
                };
                const QStringList asWritten = rows(false);
                // More than three lines means at least two result rows besides the two appended
                // lines, so two empty results cannot pass as a match.
                QVERIFY2(asWritten.size() > 3, qPrintable(QStringLiteral("kind %1").arg(kind)));
                QCOMPARE(rows(true), asWritten);
            }
        }
    }

    // Every statement runs on the server as it is built, whatever the filters.
    void everyKindRuns() {
        // Three variants per kind: the plain 1–5 November range, every filter at once, and a
        // two-year range that takes the whole-site form for the kinds that have one.
        for (int kind = 0; kind < PassageReports::KindCount; ++kind) {
            for (int variant = 0; variant < 3; ++variant) {
                PassageFilters f = month(kind);
                // from becomes 5 November 2024, two years before to.
                if (variant == 2) f.from = f.to.addYears(-2); // the whole-site forms
                if (variant == 1) {
                    f.permission = 1;
                    f.direction = 2;
                    f.verify = QStringLiteral("101");
                    f.doors = {1};
                    f.devices = {1, 2};
                    f.allPersons = false;
                    f.persons = {1, 2};
                    f.grouping = 2;
                    f.restriction = QStringLiteral(" (sirket_kod in (\"1\")) ");
                }
                // A DbError means the server rejected the statement; the failure names the kind,
                // the variant and the server's message.
                try {
                    runKind(f);
                } catch (const DbError& e) {
                    QFAIL(qPrintable(
                        QStringLiteral("kind %1 variant %2: %3").arg(kind).arg(variant).arg(e.message())));
                }
            }
        }
    }

    void groupsAndTotals_data() {
        QTest::addColumn<PassageFilters>("filters");
        QTest::addColumn<int>("rows");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QStringList>("groups");
        // 1–5 November holds six passages: AHMET 3, AYŞE 2 and CAN 1, grouped by person.
        QTest::addRow("kind 0 by person")
            << month(0) << 6 << qint64(6) << QStringList{"AHMET YILMAZ=3", "AYŞE DEMİR=2", "CAN ÖZ=1"};
        // Kind 3 gives one row per person with a count, so three rows whose counts still add up to
        // 6.
        QTest::addRow("kind 3 sums per person") << month(3) << 3 << qint64(6) << QStringList{};
        // By door: Ana Giriş holds AHMET's three and AYŞE's 08:10, making 4; Depo holds AYŞE's
        // 09:00 and CAN's 3 November passage, making 2.
        QTest::addRow("kind 4 by door") << month(4) << 6 << qint64(6) << QStringList{"Ana Giriş=4", "Depo=2"};
        // By date: the 2nd has AHMET's two and AYŞE's two, making 4; the 3rd has AHMET's and
        // CAN's, making 2.
        QTest::addRow("kind 8 by date")
            << month(8) << 6 << qint64(6) << QStringList{"02.11.2026=4", "03.11.2026=2"};
        // Kind 7 by company gives a row per door and company. Ana Giriş has Alfa 3 and Beta 1, and
        // Depo has Beta 1 and Alfa 1, so four rows. Alfa sums to 4 and Beta to 2.
        PassageFilters f = month(7);
        f.grouping = 1;
        QTest::addRow("kind 7 by company: door and company rows")
            << f << 4 << qint64(6) << QStringList{"Alfa=4", "Beta=2"};
        f = month(0);
        f.permission = 2;
        // Permission 2 leaves only AYŞE's refused depot passage.
        QTest::addRow("refused only") << f << 1 << qint64(1) << QStringList{"AYŞE DEMİR=1"};
        f = month(8);
        f.devices = {3};
        // Device 3 in range gives AYŞE on the 2nd and CAN on the 3rd, one per date.
        QTest::addRow("one device") << f << 2 << qint64(2) << QStringList{"02.11.2026=1", "03.11.2026=1"};
        f = month(0);
        f.verify = QStringLiteral("001");
        // Mask 001 selects gecis_tip 0, which only CAN's 3 November passage has.
        QTest::addRow("password only") << f << 1 << qint64(1) << QStringList{"CAN ÖZ=1"};
        f = month(3);
        f.restriction = QStringLiteral(" (sirket_kod in (\"2\")) ");
        // Company 2 leaves AYŞE alone: one row counting her two passages.
        QTest::addRow("restricted to company 2") << f << 1 << qint64(2) << QStringList{};
        f.allPersons = false;
        f.persons = {1, 2};
        // Persons 1 and 2 under the company 2 restriction still give only AYŞE.
        QTest::addRow("restriction bounds a hand-made choice") << f << 1 << qint64(2) << QStringList{};
        f = month(12);
        // For kind 12 the total counts the listed people: all five, with no passages involved.
        QTest::addRow("personnel list counts people") << f << 5 << qint64(5) << QStringList{};
        f.from = QDate();
        f.to = QDate();
        f.allPersons = false;
        f.persons = {2, 4};
        // With the dates cleared, the list holds just persons 2 and 4.
        QTest::addRow("personnel list of two") << f << 2 << qint64(2) << QStringList{};
        f = month(0);
        f.from = QDate(2025, 1, 1);
        f.to = QDate(2025, 1, 31);
        // January 2025 has no passages, so there are no rows, a zero total and no groups.
        QTest::addRow("nothing found") << f << 0 << qint64(0) << QStringList{};
    }
    void groupsAndTotals() {
        QFETCH(PassageFilters, filters);
        QFETCH(int, rows);
        QFETCH(qint64, total);
        QFETCH(QStringList, groups);
        const Report r = runKind(filters);
        QCOMPARE(r.rowCount(), rows);
        QCOMPARE(r.total(), total);
        QCOMPARE(topGroups(r), groups);
    }

    void columnsByKind() {
        // Kind 1 without direction or permission filters hides both; with them it shows both.
        PassageFilters f = month(1);
        Report r = PassageReports::build(f, {});
        QStringList shown;
        for (int c : r.shownColumns())
            shown << r.columns()[c].field;
        // Name and card are not among the shown columns; they are the two group fields checked
        // below.
        QCOMPARE(shown, (QStringList{"sirket_kod", "departman_kod", "bolum_kod", "tarih", "kapi", "miktar"}));
        f.direction = 1;
        f.permission = 2;
        r = PassageReports::build(f, {});
        QVERIFY(r.shownColumns().contains(r.columnOf("giris_cikis")));
        QVERIFY(r.shownColumns().contains(r.columnOf("giris_izin")));
        QCOMPARE(r.groupFields(), (QStringList{"adisoyadi", "kartno"}));
        // A company grouping is the outer level and hides its column; show flags hide theirs.
        f.grouping = 1;
        PassageLabels labels;
        // bolumGoster false hides the section column. unvanGoster with a label shows the title
        // column under that caption.
        labels.bolumGoster = false;
        labels.unvanGoster = true;
        labels.unvan = QStringLiteral("Görev");
        r = PassageReports::build(f, labels);
        QCOMPARE(r.groupFields(), (QStringList{"sirket_kod", "adisoyadi", "kartno"}));
        QVERIFY(!r.shownColumns().contains(r.columnOf("sirket_kod")));
        QVERIFY(!r.shownColumns().contains(r.columnOf("bolum_kod")));
        QCOMPARE(r.columns()[r.columnOf("unvani")].caption, QStringLiteral("Görev"));
        // The caption gives each date with its weekday, followed by the kind's title.
        QCOMPARE(
            PassageReports::caption(month(3)),
            QStringLiteral("01.11.2026 Pazar ile 05.11.2026 Perşembe tarihleri arasındaki Personel Bazında "
                           "Toplam Geçiş Raporu"));
    }

    void gridModel() {
        PassageFilters f = month(0);
        // Grouping 1 makes companies the outer level, with people inside them.
        f.grouping = 1;
        const Report r = runKind(f);
        ReportModel model;
        // The tester checks the model's structure while setReport and clear change it, and reports
        // any breach as a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setReport(r);
        // Companies, then people inside, then the footer.
        QCOMPARE(model.rowCount(), 3);
        const QModelIndex alfa = model.index(0, 0);
        QVERIFY(model.isGroupRow(alfa));
        // Alfa's 4 is AHMET's three passages plus CAN's one in range.
        QCOMPARE(model.data(alfa).toString(), QStringLiteral("Şirket: Alfa   Toplam: 4"));
        QCOMPARE(model.data(model.index(0, 0, alfa)).toString(),
                 QStringLiteral("Adı Soyadı: AHMET YILMAZ   Toplam: 3"));
        const QModelIndex footer = model.index(2, 0);
        QVERIFY(model.isFooterRow(footer));
        // The total sits in the last shown column, Onay Tipi, with the Toplam: label one column to
        // its left; 6 is every passage in range.
        const int at = int(r.shownColumns().indexOf(r.totalColumn()));
        QCOMPARE(model.headerData(at, Qt::Horizontal).toString(), QStringLiteral("Onay Tipi"));
        QCOMPARE(model.data(model.index(2, at)).toString(), QStringLiteral("6"));
        QCOMPARE(model.data(model.index(2, at - 1)).toString(), QStringLiteral("Toplam:"));
        // The rows leave room above capital letters: the marks of Ö, Ü, İ are not cut off.
        QTreeView view;
        view.setModel(&model);
        view.expandAll();
        view.resize(900, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Follows the first child down to a row with no children, a single passage row.
        QModelIndex person = alfa;
        while (model.rowCount(person) > 0)
            person = model.index(0, 0, person);
        QVERIFY(!model.isGroupRow(person));
        // The needed height is the font's line height plus four pixels of room.
        const int needed = QFontMetrics(view.font()).height() + 4;
        for (const QModelIndex& i : {alfa, person, footer})
            QVERIFY2(view.visualRect(i).height() >= needed, qPrintable(model.data(i).toString()));
        model.clear();
    }

    // A report holds its rows compactly, yet gives back for each cell what the SQL module gives: the same
    // type and value, a null for NULL; a zero date reads as none. Also for rows given as values.
    void rowsReadAsTheDriverGivesThem() {
        // One column per type, filled with extremes: int and unsigned limits, a negative time,
        // zero dates, an empty string and blob, and a decimal. The last row is all NULL.
        QVERIFY(m_db->run(QStringLiteral(
            "create table probe (i int, u int unsigned, t tinyint, b bigint, ub bigint unsigned, d date, "
            "tm time, dt datetime, x varchar(20), bl blob, f double, dc decimal(6,2));"
            "insert into probe values (-2147483648, 4294967295, -3, -5000000000, 18446744073709551615, "
            "'2026-11-02', '-838:59:59', '2026-11-02 08:09:10', 'Çağrı', X'00ff', 1.5, 12.34),"
            " (7, 0, 1, 5000000000, 1, '0000-00-00', '08:15:00', '0000-00-00 00:00:00', '', '', -0.25, "
            "-1.00),"
            " (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)")));
        // The table is dropped when the slot leaves, also after a failed check.
        const auto cleanup = qScopeGuard([&] { m_db->run(QStringLiteral("drop table probe")); });
        const QString sql = QStringLiteral("select * from probe");
        // What the SQL module returns directly is the reference for every cell.
        const SqlResult expected = m_db->admin().exec(sql);
        QVERIFY(expected.ok);
        const QStringList fields{"i", "u", "t", "b", "ub", "d", "tm", "dt", "x", "bl", "f", "dc"};
        QList<ReportColumn> cols;
        for (const QString& f : fields) {
            ReportColumn c;
            c.field = f;
            cols << c;
        }
        // fetched is filled through run(), and set gets the driver's own values through setRows,
        // so both ways of filling a report are checked.
        Report fetched;
        fetched.setColumns(cols);
        fetched.statement.sql = sql;
        fetched.run(m_db->admin());
        QList<QVariantList> given;
        for (const QSqlRecord& rec : expected.rows) {
            QVariantList row;
            for (const QString& f : fields)
                row << rec.value(f);
            given << row;
        }
        Report set;
        set.setColumns(cols);
        set.setRows(fields, given);
        for (const Report* r : {&fetched, &set}) {
            QCOMPARE(r->rowCount(), 3);
            for (int row = 0; row < 3; ++row)
                for (int c = 0; c < fields.size(); ++c) {
                    const QVariant want = expected.rows[row].value(fields[c]);
                    const QVariant got = r->value(row, c);
                    const QString where = QStringLiteral("row %1 %2: %3 / %4")
                                              .arg(row)
                                              .arg(fields[c])
                                              .arg(got.toString(), want.toString());
                    // Only the zero date in row 1 of the fetched report is checked for being no
                    // valid date, instead of against the driver's value.
                    if (fields[c] == QLatin1String("d") && row == 1 && r == &fetched) {
                        QVERIFY2(!got.toDate().isValid(), qPrintable(where));
                        continue;
                    }
                    // NULL must stay NULL, and a non-null value must keep the driver's type and
                    // compare equal.
                    QVERIFY2(got.isNull() == want.isNull(), qPrintable(where));
                    if (!want.isNull()) {
                        QVERIFY2(got.metaType() == want.metaType(), qPrintable(where));
                        QVERIFY2(got == want, qPrintable(where));
                    }
                    // A cell's shown text must equal the text the report makes from the driver's
                    // value.
                    QCOMPARE(r->text(row, c), r->textOf(c, want));
                }
        }
    }

    void exportsReadBack() {
        // Kind 0 over 1–5 November: the six passages.
        const Report r = runKind(month(0));
        QTemporaryDir dir;
        QString error;

        QVERIFY2(r.writeCsv(dir.filePath("r.csv"), &error), qPrintable(error));
        QFile csv(dir.filePath("r.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QByteArray bytes = csv.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QStringList lines =
            QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // Header, six passage rows and the footer; group headers are not written to the CSV.
        QCOMPARE(lines.size(), 8);
        QCOMPARE(lines[0],
                 QStringLiteral("Adı Soyadı;Kart No;Şirket;Departman;Bölüm;Tarih;Saat;Cihaz;Gir/Çık;Kapı;"
                                "İzin Durumu;Onay Tipi"));
        // The first passage: codes become names, and the date and time become 02.11.2026 and
        // 08:00.
        QCOMPARE(lines[1],
                 QStringLiteral("AHMET YILMAZ;00101;Alfa;Üretim;Montaj;02.11.2026;08:00;Turnike 1;Giriş;"
                                "Ana Giriş;İzin verildi;Kart"));
        // AYŞE's second row is her depot passage with giris_izin 2, written as İzin verilmedi.
        QCOMPARE(lines[5],
                 QStringLiteral("AYŞE DEMİR;00102;Beta;Ar-Ge;Montaj;02.11.2026;09:00;Depo Kapısı;Giriş;"
                                "Depo;İzin verilmedi;Kart"));
        // The footer puts Toplam: in the next-to-last column and the total 6 in the last.
        QCOMPARE(lines[7], QStringLiteral(";;;;;;;;;;Toplam:;6"));

        QVERIFY2(r.writeXlsx(dir.filePath("r.xlsx"), &error), qPrintable(error));
        const QString sheet = unzipEntry(dir.filePath("r.xlsx"), QStringLiteral("xl/worksheets/sheet1.xml"));
        QVERIFY(sheet.contains(QStringLiteral("Adı Soyadı: AHMET YILMAZ")));
        QVERIFY(sheet.contains(QStringLiteral("Depo Kapısı")));
        QVERIFY(sheet.contains(QStringLiteral("Toplam:")));
        // 02.11.2026 as an Excel date serial, 08:00 as a day fraction.
        const qint64 serial = QDate(1899, 12, 30).daysTo(QDate(2026, 11, 2));
        QVERIFY2(sheet.contains(QStringLiteral("<v>%1</v>").arg(serial)), qPrintable(sheet.left(2000)));
        QVERIFY(sheet.contains(QStringLiteral("<v>0.33333")));

        QVERIFY2(r.writePdf(dir.filePath("r.pdf"), &error), qPrintable(error));
        // Six rows fit on one page.
        QCOMPARE(pdfPages(dir.filePath("r.pdf")), 1);
        // Many rows go over several A4 pages.
        Report big = PassageReports::build(month(8), {});
        QList<QVariantList> rows;
        for (int i = 0; i < 300; ++i)
            rows << QVariantList{QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')),
                                 QStringLiteral("KİŞİ %1").arg(i),
                                 QDate(2026, 11, 1 + i % 5),
                                 QTime(8, i % 60),
                                 1,
                                 1,
                                 1,
                                 1,
                                 2};
        big.setRows({"kartno", "adisoyadi", "tarih", "saat", "cihaz", "giris_cikis", "kapi", "giris_izin",
                     "gecis_tip"},
                    rows);
        QVERIFY(big.writePdf(dir.filePath("big.pdf"), &error));
        // 300 rows need more than three pages.
        QVERIFY(pdfPages(dir.filePath("big.pdf")) > 3);

        QVERIFY(r.writeHtml(dir.filePath("r.html"), &error));
        // The HTML puts each person's group header in bold.
        QVERIFY(r.html().contains(QStringLiteral("<b>Adı Soyadı: CAN ÖZ</b>")));
    }

    // A report of a few thousand rows in the PDF: pdftotext finds every row, the title and the column
    // captions on every page, no word split across lines, and the total on the last page only.
    void pdfHoldsEveryRow() {
        // 2500 rows with long Turkish names. giris_cikis and giris_izin alternate between 1 and 2,
        // and gecis_tip cycles through 0–2, so every label text appears somewhere.
        Report r = PassageReports::build(month(8), {});
        const QStringList names = {QStringLiteral("MEHMET ABDULLAHOĞLU"),
                                   QStringLiteral("ŞÜKRAN ÇAĞLAYANGİL"),
                                   QStringLiteral("İSMAİL KARAOSMANOĞLU"), QStringLiteral("AYŞE ÖZ")};
        const int n = 2500;
        QList<QVariantList> rows;
        for (int i = 0; i < n; ++i)
            rows << QVariantList{QStringLiteral("K%1").arg(i, 5, 10, QLatin1Char('0')),
                                 names[i % names.size()],
                                 QDate(2026, 11, 1 + i % 5),
                                 QTime(i % 24, i % 60),
                                 1,
                                 1 + i % 2,
                                 1,
                                 1 + i % 2,
                                 i % 3};
        r.setRows({"kartno", "adisoyadi", "tarih", "saat", "cihaz", "giris_cikis", "kapi", "giris_izin",
                   "gecis_tip"},
                  rows);
        QTemporaryDir dir;
        QString error;
        QVERIFY2(r.writePdf(dir.filePath("r.pdf"), &error), qPrintable(error));
        QProcess p;
        // -layout keeps the words of a line together on one line; pages come out separated by form
        // feeds.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), dir.filePath("r.pdf"), "-"});
        QVERIFY2(p.waitForFinished(60000) && p.exitCode() == 0, "pdftotext (poppler-utils) is needed");
        QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
        // The output ends with a form feed, which leaves an empty last piece.
        if (pages.last().trimmed().isEmpty()) pages.removeLast();
        // More than ten pages, so the repeated headers and the last-page total are checked across
        // many page breaks.
        QVERIFY(pages.size() > 10);

        // Every word the pages may hold; a word cut in two leaves a piece that is none of them.
        QSet<QString> words;
        auto addWords = [&](const QString& text) {
            for (const QString& w : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                words.insert(w);
        };
        addWords(r.title);
        addWords(r.caption);
        addWords(Report::totalText(n));
        for (int c = 0; c < r.columns().size(); ++c) {
            // Group headers print a caption followed by a colon, so that form is a valid word too.
            addWords(r.columns()[c].caption + QLatin1Char(':'));
            addWords(r.columns()[c].caption);
            for (int row = 0; row < n; ++row)
                addWords(r.text(row, c));
        }
        for (const Report::Group& g : r.groups())
            addWords(Report::totalText(g.total));
        // Cards K00000 to K02499 are K plus five digits, so every card word matches this pattern.
        const QRegularExpression card(QStringLiteral("^K\\d{5}$"));
        QSet<QString> cards;
        int cardCount = 0;
        for (int i = 0; i < pages.size(); ++i) {
            const QString& page = pages[i];
            QVERIFY2(page.contains(r.title), qPrintable(QStringLiteral("page %1 has no title").arg(i + 1)));
            // Every word of every shown caption must be on every page, so the column header has to
            // repeat after each break.
            for (int c : r.shownColumns())
                for (const QString& w : r.columns()[c].caption.split(QLatin1Char(' ')))
                    QVERIFY2(page.contains(w),
                             qPrintable(QStringLiteral("page %1 lacks %2").arg(i + 1).arg(w)));
            // The grand total, Toplam: 2500 with any spacing, must appear on the last page and on
            // no other.
            QCOMPARE(page.contains(QStringLiteral("Toplam: %1").arg(n)) ||
                         page.contains(QRegularExpression(QStringLiteral("Toplam:\\s+%1\\b").arg(n))),
                     i == pages.size() - 1);
            for (const QString& w :
                 page.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
                // A word missing from the set is a piece of a word broken across lines.
                QVERIFY2(words.contains(w),
                         qPrintable(QStringLiteral("page %1: broken word %2").arg(i + 1).arg(w)));
                if (card.match(w).hasMatch()) {
                    ++cardCount;
                    cards.insert(w);
                }
            }
        }
        // 2500 card words in all and 2500 different ones: every row appears, and none appears
        // twice.
        QCOMPARE(cardCount, n);
        QCOMPARE(cards.size(), n);
    }

    // Exports written a piece at a time hold the bytes the earlier whole-text writers produced (the files in
    // data/ were written by them). Saved files take the user's umask, whatever the format.
    void exportsKeepTheirBytes() {
        Report r = PassageReports::build(month(0), {});
        // A semicolon with quotes, markup characters, a line break inside a name and a missing
        // time test each writer's escaping.
        r.setRows({"kartno", "adisoyadi", "tarih", "saat", "giris_cikis", "giris_izin", "gecis_tip"},
                  {{"00101", "AHMET; \"KOÇ\"", QDate(2026, 11, 2), QTime(8, 0), 1, 1, 2},
                   {"00101", "AHMET; \"KOÇ\"", QDate(2026, 11, 2), QTime(17, 5), 2, 1, 2},
                   {"00102", "<ŞÜKRAN & İLKAY>", QDate(2026, 11, 3), QTime(9, 30), 1, 2, 0},
                   {"00103", "SATIR\nİKİ", QDate(2026, 11, 4), QVariant(), 1, 1, 1}});
        // A plain three-column grid for GridExport, with a tab in a header and a tab and line
        // break in a cell.
        QStandardItemModel grid(0, 3);
        grid.setHorizontalHeaderLabels({"Ad\tı", "Not", "<b>"});
        grid.appendRow(
            {new QStandardItem("ÇAĞLA"), new QStandardItem("a\nb\tc"), new QStandardItem("x & y")});
        grid.appendRow({new QStandardItem(""), new QStandardItem("\"q\""), new QStandardItem("ü")});
        QTemporaryDir dir;
        QString error;
        auto gridAs = [&](GridExport::Kind kind) {
            return [&grid, kind](const QString& p) {
                // GridExport::write returns an error text that is empty on success.
                return GridExport::write(grid, p, kind, "Sorgu").isEmpty();
            };
        };
        const QList<QPair<QString, std::function<bool(const QString&)>>> cases = {
            {"report.csv", [&](const QString& p) { return r.writeCsv(p, &error); }},
            {"report.html", [&](const QString& p) { return r.writeHtml(p, &error); }},
            {"grid.html", gridAs(GridExport::Kind::Html)},
            {"grid.txt", gridAs(GridExport::Kind::Text)},
            {"grid.xml", gridAs(GridExport::Kind::Xml)},
        };
        auto bytesOf = [](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
        };
        // Each written file must equal, byte for byte, the stored copy in data/ under the same
        // name.
        for (const auto& [name, write] : cases) {
            const QString out = dir.filePath(name);
            QVERIFY2(write(out), qPrintable(name));
            const QString fixture = sourceDir() + QStringLiteral("/tests/console/reports/data/") + name;
            QVERIFY2(bytesOf(out) == bytesOf(fixture), qPrintable(name));
        }

        // XLSX and PDF files are checked only for their permissions below.
        const QList<QPair<QString, std::function<bool(const QString&)>>> others = {
            {"report.xlsx", [&](const QString& p) { return r.writeXlsx(p, &error); }},
            {"report.pdf", [&](const QString& p) { return r.writePdf(p, &error); }},
            {"grid.xlsx", gridAs(GridExport::Kind::Xlsx)},
        };
        // Each mask must give 0666 minus its bits: 022 gives 0644, 077 gives 0600, and 002 gives
        // 0664.
        for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(002)}) {
            const mode_t before = umask(mask);
            // The previous umask comes back at the end of each pass, also after a failed check.
            const auto restore = qScopeGuard([before] { umask(before); });
            for (const auto& [name, write] : cases + others) {
                // The mask in the name keeps each pass's files apart.
                const QString out = dir.filePath(QString::number(mask) + name);
                QVERIFY2(write(out), qPrintable(name + error));
                struct stat st {};
                QCOMPARE(::stat(QFile::encodeName(out).constData(), &st), 0);
                QCOMPARE(st.st_mode & 0777, 0666 & ~mask);
            }
        }
    }

    void unwritablePathLeavesNothing() {
        const Report r = runKind(month(0));
        QTemporaryDir dir;
        QString error;
        // A folder stands where the file should go: every writer fails and leaves no file behind.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken")));
        for (auto writer : {&Report::writeCsv, &Report::writeXlsx, &Report::writePdf, &Report::writeHtml}) {
            error.clear();
            // Each writer returns false and reports yazılamadı.
            QVERIFY(!(r.*writer)(dir.filePath("taken"), &error));
            QVERIFY(error.contains(QStringLiteral("yazılamadı")));
            // Only the folder remains, hidden entries included, so no partial or temporary file is
            // left.
            QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                     QStringList{"taken"});
        }
        // A path whose parent folder does not exist fails too.
        QVERIFY(!r.writeCsv(dir.filePath("missing/r.csv"), &error));
    }

    // The picker ------------------------------------------------------------------------------------------

    void pickerFilters_data() {
        // Each row sets the from and to cards, the company items to tick, a search text, and the
        // id list BuildList must produce, in card order.
        QTest::addColumn<QString>("fromCard");
        QTest::addColumn<QString>("toCard");
        QTest::addColumn<QList<int>>("companies"); // items checked in the company box
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("list");
        // In card order the cards are 00101, 00102, 00103, 1050 and 200, for ids 1 to 5, because
        // the personnel dataset sorts kartno as text.
        QTest::addRow("nothing chosen: everybody in card order")
            << QString() << QString() << QList<int>{} << QString() << "(\"1\",\"2\",\"3\",\"4\",\"5\")";
        // A range needs both ends; a from card alone adds no condition.
        QTest::addRow("from card only: no card condition")
            << "1000" << QString() << QList<int>{} << QString() << "(\"1\",\"2\",\"3\",\"4\",\"5\")";
        // From 2000 to 1000 holds nothing, and the empty list is written as ("").
        QTest::addRow("reversed range: nobody") << "2000"
                                                << "1000" << QList<int>{} << QString() << "(\"\")";
        // As text, 00101–00103 sort before 100, while 1050 and 200 fall between 100 and 200, so
        // ids 4 and 5.
        QTest::addRow("range compares as text") << "100"
                                                << "200" << QList<int>{} << QString() << "(\"4\",\"5\")";
        // Items 0 and 2 stand for companies 1 and 3: company 1's persons 1, 3 and 5, and company
        // 3's person 4.
        QTest::addRow("companies 1 and 3")
            << QString() << QString() << QList<int>{0, 2} << QString() << "(\"1\",\"3\",\"4\",\"5\")";
        // The Beta tick is ignored once a search is typed. a finds AHMET, AYŞE and EMRE AK but not
        // CAN ÖZ, so the text is not matched anywhere in the full name.
        QTest::addRow("search overrides the companies") << QString() << QString() << QList<int>{1} << "a"
                                                        << "(\"1\",\"2\",\"5\")";
        // DEN finds the lower-case deniz.
        QTest::addRow("search ignores case") << QString() << QString() << QList<int>{} << "DEN"
                                             << "(\"4\")";
        // An underscore matches no one, so it is not read as a one-character pattern.
        QTest::addRow("search takes _ as typed") << QString() << QString() << QList<int>{} << "_"
                                                 << "(\"\")";
    }
    void pickerFilters() {
        QFETCH(QString, fromCard);
        QFETCH(QString, toCard);
        QFETCH(QList<int>, companies);
        QFETCH(QString, search);
        QFETCH(QString, list);
        Dataset personel(m_db->admin()), sirket(m_db->admin()), departman(m_db->admin()),
            bolum(m_db->admin());
        personel.setSql(QStringLiteral("select * from personel_kartlari order by kartno"));
        sirket.setSql(QStringLiteral("select * from kodlar_sirket"));
        departman.setSql(QStringLiteral("select * from kodlar_departman"));
        bolum.setSql(QStringLiteral("select * from kodlar_bolum"));
        for (Dataset* d : {&personel, &sirket, &departman, &bolum})
            d->open();
        PersonelSecimContext c{&personel, &sirket, &departman, &bolum};
        PersonelSecimForm picker(c);
        // The company dataset fills the box with its three items.
        QCOMPARE(picker.sirketbox()->itemCount(), 3);
        QCOMPARE(picker.sirketbox()->text(), QStringLiteral("Farketmez"));
        picker.kartindan()->setEditText(fromCard);
        picker.kartina()->setEditText(toCard);
        for (int i : companies)
            picker.sirketbox()->setChecked(i, true);
        if (!search.isEmpty()) picker.arama()->setText(search);
        // BuildList writes the chosen ids into SelectedList.
        picker.BuildList();
        QCOMPARE(picker.SelectedList, list);
    }

    void pickerHandSelectionAndDoubleClick() {
        Dataset personel(m_db->admin()), sirket(m_db->admin());
        personel.setSql(QStringLiteral("select * from personel_kartlari order by kartno"));
        sirket.setSql(QStringLiteral("select * from kodlar_sirket"));
        personel.open();
        sirket.open();
        PersonelSecimContext c;
        c.personel = &personel;
        c.sirket = &sirket;
        c.sirketLabel = QStringLiteral("Şirket adı çok uzun bir etiket");
        PersonelSecimForm picker(c);
        // A long company label is cut: the label shows four spaces and the first 20 characters.
        QCOMPARE(picker.findChild<QLabel*>("sirket_label")->text(),
                 QStringLiteral("    Şirket adı çok uzun "));
        QTableView* grid = picker.grid();
        // Two rows picked by hand: exactly those ids.
        grid->selectionModel()->select(grid->model()->index(1, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        grid->selectionModel()->select(grid->model()->index(3, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        picker.BuildList();
        QCOMPARE(picker.SelectedList, QStringLiteral("(\"2\",\"4\")"));
        // A double-click narrows to the focused person; a second one undoes it.
        grid->clearSelection();
        // An empty search shows every person again before the narrowing check.
        picker.search(QString());
        grid->setCurrentIndex(grid->model()->index(2, 0));
        // Narrowing copies the focused card, 00103, into the from box and leaves one visible row.
        picker.narrowToFocused();
        QCOMPARE(picker.kartindan()->currentText(), QStringLiteral("00103"));
        QCOMPARE(picker.visibleCount(), 1);
        grid->setCurrentIndex(grid->model()->index(0, 0));
        // Narrowing again from any row undoes it: the from box empties and all five rows show.
        picker.narrowToFocused();
        QCOMPARE(picker.kartindan()->currentText(), QString());
        QCOMPARE(picker.visibleCount(), 5);
        // Moving through a filtered list moves the shared dataset to the person shown there.
        picker.kartindan()->setEditText(QStringLiteral("00102"));
        picker.kartina()->setEditText(QStringLiteral("00104"));
        // As text, 00102 to 00104 holds 00102 and 00103, since 1050 sorts above 00104.
        QCOMPARE(picker.visibleCount(), 2);
        for (int row : {1, 0}) {
            grid->setCurrentIndex(grid->model()->index(row, 0));
            // Row 1 and then row 0: the dataset follows the current row of the filtered view, not
            // its position in the full list.
            QCOMPARE(personel.value(QStringLiteral("id")), picker.visibleValue(row, QStringLiteral("id")));
        }
        picker.kartindan()->setEditText(QString());
        picker.kartina()->setEditText(QString());
        // Closing empties the boxes; the codes come back at the next showing.
        picker.sirketbox()->setChecked(0, true);
        // reject empties the company box; show fills it again with nothing ticked.
        picker.reject();
        QCOMPARE(picker.sirketbox()->itemCount(), 0);
        picker.show();
        QCOMPARE(picker.sirketbox()->itemCount(), 3);
        QCOMPARE(picker.sirketbox()->text(), QStringLiteral("Farketmez"));
        picker.hide();
    }

    // The window ------------------------------------------------------------------------------------------

    void window() {
        // Datasets for persons, devices and door groups, a home with an ini file, and hooks for
        // the restriction and for label changes make up the context the report window needs.
        Dataset personel(m_db->admin()), cihaz(m_db->admin()), kapi(m_db->admin());
        personel.setSql(QStringLiteral("select * from personel_kartlari order by kartno"));
        cihaz.setSql(QStringLiteral("select * from cihazlar order by cihazno"));
        kapi.setSql(QStringLiteral("select * from kapi_gruplari"));
        for (Dataset* d : {&personel, &cihaz, &kapi})
            d->open();
        TestHome home(m_db->params());
        IniFile ini(home.file(QStringLiteral("access.ini")));
        RaporContext c;
        c.db = &m_db->admin();
        c.picker.personel = &personel;
        c.cihaz = &cihaz;
        c.kapigrup = &kapi;
        c.ini = &ini;
        QString restriction;
        // The restriction is read through a function, so the test can change it between runs.
        c.restriction = [&] { return restriction; };
        PassageLabels changed;
        c.labelsChanged = [&](const PassageLabels& l) { changed = l; };
        RaporForm form(c);
        form.setKind(0);
        form.show();
        ScriptedDialogs d;

        auto click = [&](const char* name) {
            form.findChild<QPushButton*>(QString::fromLatin1(name))->click();
        };
        click("raporcikar_buton");
        // With no person chosen, the run gives a warning captioned UYARI and no report.
        QCOMPARE(d.messages(), QStringList{"Personel Seçimi Yapılmamış..."});
        QCOMPARE(d.last().caption, QStringLiteral("UYARI"));
        form.findChild<QCheckBox*>("tumpersonel")->setChecked(true);
        // Ticking Tüm Personel disables the picker button.
        QVERIFY(!form.findChild<QPushButton*>("personelsec_buton")->isEnabled());
        click("raporcikar_buton");
        QCOMPARE(d.messages().last(), QStringLiteral("Tarih Seçimi Yapılmamış..."));
        // The dates typed as an operator does, with and without the dots, and over a date typed before.
        auto* from = form.findChild<DateBox*>("tarihinden");
        auto* to = form.findChild<DateBox*>("tarihine");
        // Plain digits and dotted text both give a date; here the to date comes before the from
        // date.
        QTest::keyClicks(from, QStringLiteral("05112026"));
        QTest::keyClicks(to, QStringLiteral("01.11.2026"));
        d.clear();
        click("raporcikar_buton");
        // 5 November to 1 November gives no report and no message.
        QVERIFY(d.records().isEmpty()); // reversed: no report, no message
        QCOMPARE(form.model()->rowCount(), 0);
        // Typing over the earlier dates replaces them.
        QTest::keyClicks(from, QStringLiteral("01112026"));
        QTest::keyClicks(to, QStringLiteral("30112026"));
        QCOMPARE(from->date(), QDate(2026, 11, 1));
        QCOMPARE(to->date(), QDate(2026, 11, 30));
        // Only the Depo door group, ticked with the mouse in the open list.
        auto* doors = form.findChild<CheckCombo*>("kapisecbox");
        QCOMPARE(doors->text(), QStringLiteral("Tümü"));
        doors->showPopup();
        QAbstractItemView* list = doors->view();
        QTRY_VERIFY(list->isVisible());
        // Item 1 of the open list, Depo, is ticked by a mouse click at its centre.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(1, 0)).center());
        doors->hidePopup();
        // The box shows its choice as the quoted id list.
        QCOMPARE(doors->text(), QStringLiteral("\"2\""));
        click("raporcikar_buton");
        // Kind 0 at door group 2 over November: AYŞE's refused 09:00 passage and CAN's passages of
        // 3 and 10 November, three rows.
        QCOMPARE(form.report().rowCount(), 3);
        QCOMPARE(
            form.findChild<QLabel*>("rapor_baslik")->text(),
            QStringLiteral("01.11.2026 Pazar ile 30.11.2026 Pazartesi tarihleri arasındaki Personel Bazlı "
                           "Ayrıntılı Geçiş Raporu"));
        // Grouping by company regroups the grid at once.
        form.findChild<QRadioButton*>("rapor_grup_1")->click();
        QCOMPARE(form.report().groupFields().first(), QStringLiteral("sirket_kod"));
        // Alfa's 2 is CAN's two depot passages; AYŞE falls under Beta.
        QCOMPARE(form.model()->data(form.model()->index(0, 0)).toString(),
                 QStringLiteral("Şirket: Alfa   Toplam: 2"));
        // A show box hides its column and stores its flag.
        form.findChild<QCheckBox*>("departmangoster")->setChecked(false);
        // The flag is stored as 0 under ayarlar and passed on through labelsChanged.
        QCOMPARE(ini.readString("ayarlar", "departmangoster"), QStringLiteral("0"));
        QVERIFY(!changed.departmanGoster);
        QVERIFY(!form.report().shownColumns().contains(form.report().columnOf("departman_kod")));

        // Exports: cancelled dialog writes nothing; a name writes the file.
        QTemporaryDir dir;
        d.clear();
        // No file answer is given, so the save dialog is asked for and nothing is written.
        click("csvbuton");
        QCOMPARE(d.last().kind, ScriptedDialogs::Kind::SaveFile);
        d.answerFile(dir.filePath("r.xlsx"));
        // The answered name is used by the next export.
        click("excelbuton");
        QVERIFY(QFile::exists(dir.filePath("r.xlsx")));
        auto* status = form.findChild<QStatusBar*>("durumcubugu");
        QVERIFY(status && status->isVisible());
        QCOMPARE(status->currentMessage(), QStringLiteral("%1 kayıt %2 dosyasına aktarıldı.")
                                               .arg(form.report().rowCount())
                                               .arg(dir.filePath("r.xlsx")));
        d.answerFile(dir.filePath("r.pdf"));
        click("pdfbuton");
        QCOMPARE(pdfPages(dir.filePath("r.pdf")), 1);
        // A path under a missing folder ends in a message containing yazılamadı.
        d.answerFile(dir.filePath("nope/r.csv"));
        click("csvbuton");
        QVERIFY(d.messages().last().contains(QStringLiteral("yazılamadı")));
        // Preview: the print preview window over the report.
        // The grid is narrowed to 720 pixels while the preview shows, then set back to 750.
        int widthDuringPreview = 0;
        // Records the grid width while the preview dialog is up, and accepts only that dialog.
        d.answerDialog([&](QDialog* dlg) {
            if (dlg->objectName() != QLatin1String("onizleme")) return 0;
            widthDuringPreview = form.grid()->width();
            return 1;
        });
        click("onizleme_buton");
        QCOMPARE(d.last().dialogName, QStringLiteral("onizleme"));
        QCOMPARE(widthDuringPreview, 720);
        QCOMPARE(form.grid()->minimumWidth(), 750);
        QCOMPARE(form.grid()->maximumWidth(), QWIDGETSIZE_MAX);

        // A report that finds nothing: empty grid, zero total, nothing to export.
        from->setDate(QDate(2025, 1, 1));
        to->setDate(QDate(2025, 1, 31));
        click("raporcikar_buton");
        QCOMPARE(form.report().rowCount(), 0);
        QCOMPARE(form.report().total(), 0);
        d.clear();
        // Exporting an empty report gives a message instead of a save dialog.
        click("excelbuton");
        QCOMPARE(d.messages(), QStringList{"Aktarılacak kayıt yok."});

        // The user's restriction applies to "Tüm Personel".
        from->setDate(QDate(2026, 11, 1));
        to->setDate(QDate(2026, 11, 30));
        // Unticking Depo takes the door box back to all doors.
        doors->setChecked(1, false);
        restriction = QStringLiteral(" (sirket_kod in (\"2\")) ");
        form.setKind(3);
        click("raporcikar_buton");
        // Kind 3 over November under company 2 gives AYŞE's two passages.
        QCOMPARE(form.report().total(), 2);

        // The picker's choice, taken when it closes with OK.
        form.findChild<QCheckBox*>("tumpersonel")->setChecked(false);
        restriction.clear();
        // The picker is answered by searching AHMET and building its list before OK.
        d.answerDialog([](QDialog* dlg) {
            auto* p = qobject_cast<PersonelSecimForm*>(dlg);
            if (!p) return 0;
            p->arama()->setText(QStringLiteral("AHMET"));
            p->BuildList();
            return 1;
        });
        click("personelsec_buton");
        // The selection holds the picker's list: AHMET's id.
        QCOMPARE(form.selection(), QStringLiteral("(\"1\")"));
        click("raporcikar_buton");
        // AHMET has three November passages.
        QCOMPARE(form.report().total(), 3);
        form.reject();
        // Closing clears the selection and the Tüm Personel tick.
        QVERIFY(form.selection().isEmpty());
        QVERIFY(!form.findChild<QCheckBox*>("tumpersonel")->isChecked());
    }

    // The main window's report commands open the window for their kind, with the operator's rights.
    void mainWindowCommands() {
        // A database of its own for the shell, with the same fixture loaded.
        TestDatabase db(QStringLiteral("repw"));
        QVERIFY2(db.isReady(), qPrintable(db.error()));
        QVERIFY(db.run(reportFixtureSql()));
        ShellFixture fx(db);
        // The user may run reports, but only for company 2.
        fx.addUser(QStringLiteral("rapor"), QStringLiteral("pw"),
                   {{"yetki", 0}, {"raporlar", 1}, {"tumsirket", 0}, {"sirketyetki", "\"2\""}});
        fx.autoLogin(QStringLiteral("rapor"), QStringLiteral("pw"));
        fx.create();
        registerReportWindows(*fx.ana);
        ScriptedDialogs d;
        fx.ana->firstShow();
        QVERIFY(fx.ana->loggedIn());
        int kind = -1;
        qint64 total = -1;
        // Fills the opened form for November and all personnel, runs it, and keeps its kind and
        // total.
        d.answerDialog([&](QDialog* dlg) {
            auto* form = qobject_cast<RaporForm*>(dlg);
            if (!form) return 0;
            kind = form->kind();
            form->findChild<QCheckBox*>("tumpersonel")->setChecked(true);
            form->findChild<DateBox*>("tarihinden")->setDate(QDate(2026, 11, 1));
            form->findChild<DateBox*>("tarihine")->setDate(QDate(2026, 11, 30));
            form->raporcikar_butonClick();
            total = form->report().total();
            return 0;
        });
        // PersonelToplamItem opens the report window for kind 3.
        fx.ana->command(QStringLiteral("PersonelToplamItem"))->trigger();
        QCOMPARE(d.last().dialogName, QStringLiteral("raporform"));
        QCOMPARE(kind, 3);
        // The operator sees only company 2.
        QCOMPARE(total, qint64(2));
    }

    // Pictures for the documentation, taken only when VELTRANA_SCREENSHOT_DIR names a folder.
    void screenshots() {
        const QString out = qEnvironmentVariable("VELTRANA_SCREENSHOT_DIR");
        if (out.isEmpty()) QSKIP("VELTRANA_SCREENSHOT_DIR is not set");
        TestDatabase db(QStringLiteral("reps"));
        QVERIFY(db.isReady());
        QVERIFY(db.run(reportFixtureSql()));
        // Forty more passages spread over persons 1–4, 4–6 November, three devices, both doors and
        // both directions, some with giris_izin 2, so the screenshot shows over 40 rows.
        QString more =
            QStringLiteral("insert into personel_giriscikis (personel_id, tarih, saat, giris_izin, cihaz, "
                           "kapi, giris_cikis, gecis_tip) values ");
        for (int i = 0; i < 40; ++i)
            more += QStringLiteral("%1(%2, '2026-11-%3', '%4:%5:00', %6, %7, %8, %9, %10)")
                        .arg(i ? QStringLiteral(",") : QString())
                        .arg(i % 4 + 1)
                        .arg(4 + i % 3)
                        .arg(7 + i % 11)
                        .arg(i * 7 % 60, 2, 10, QLatin1Char('0'))
                        .arg(i % 9 ? 1 : 2)
                        .arg(i % 3 + 1)
                        .arg(i % 3 == 2 ? 2 : 1)
                        .arg(i % 2 + 1)
                        .arg(i % 5 ? 2 : 1);
        QVERIFY(db.run(more));
        Dataset personel(db.admin()), cihaz(db.admin()), kapi(db.admin());
        personel.setSql(QStringLiteral("select * from personel_kartlari order by kartno"));
        cihaz.setSql(QStringLiteral("select * from cihazlar order by cihazno"));
        kapi.setSql(QStringLiteral("select * from kapi_gruplari"));
        for (Dataset* d : {&personel, &cihaz, &kapi})
            d->open();
        RaporContext c;
        c.db = &db.admin();
        c.picker.personel = &personel;
        c.cihaz = &cihaz;
        c.kapigrup = &kapi;
        RaporForm form(c);
        form.setKind(0);
        form.resize(1180, 720);
        form.show();
        form.findChild<QCheckBox*>("tumpersonel")->setChecked(true);
        form.findChild<DateBox*>("tarihinden")->setDate(QDate(2026, 11, 1));
        form.findChild<DateBox*>("tarihine")->setDate(QDate(2026, 11, 30));
        form.findChild<QRadioButton*>("rapor_grup_1")->click();
        form.raporcikar_butonClick();
        QVERIFY(form.report().rowCount() > 40);
        QVERIFY(form.grab().save(out + QStringLiteral("/report-window.png")));
        // The preview dialog is owned here and deleted when the slot ends.
        std::unique_ptr<QDialog> preview(form.createPreview());
        preview->resize(900, 1000);
        preview->show();
        QTest::qWait(200);
        QVERIFY(preview->grab().save(out + QStringLiteral("/print-preview.png")));
    }
};

QTEST_MAIN(TstReports)
#include "tst_reports.moc"
