// The SQL console: the first-word rule, captions, counts, the server's error text, the table browser,
// exports read back, statement files and the audit trail in Log.ini.
#include "TestSupport.h"
#include "console/shell/SqlForm.h"
#include "platform/db/AuditTrail.h"
#include "platform/db/Dataset.h"
#include "platform/ui/Dialogs.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// With VELTRANA_SCREENSHOT_DIR set, the window is also saved as a picture for the documentation.
void screenshot(QWidget& w, const char* name) {
    // Without the variable nothing is grabbed, so ordinary runs write no picture files.
    const QString dir = qEnvironmentVariable("VELTRANA_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    // Pending paint events are handled first so the grab shows the latest grid contents and window
    // size.
    QApplication::processEvents();
    w.grab().save(dir + QLatin1Char('/') + QLatin1String(name));
}

// A missing or unopenable file reads as an empty string, so a later contains() check fails instead
// of the test stopping here.
QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Collects the horizontal header text of every column in order, so grid captions can be compared
// with the names typed or expected.
QStringList headers(const QAbstractItemModel* m) {
    QStringList out;
    for (int c = 0; c < m->columnCount(); ++c)
        out << m->headerData(c, Qt::Horizontal).toString();
    return out;
}

// Three rows for kodlar_sirket: the second holds '&', '<' and '>' to test escaping in the exports,
// the third holds non-ASCII letters to test UTF-8 round trips.
const char* Fixture = R"(
insert into kodlar_sirket (id, aciklama) values (1, 'ACME'), (2, 'Beta & <Ortak>'), (3, 'Çağ');
)";

} // namespace

class TestSqlForm : public QObject {
    Q_OBJECT
private slots:
    void firstWord_data();
    void firstWord();
    void captions_data();
    void captions();
    void runStatements();
    void tableBrowser();
    void exports();
    void statementFiles();
    void secretsStayOutOfTheRecords();
};

// Per these rows, leading spaces and line breaks are skipped and the word ends at the next space
// or line break; a tab or '*' does not end it, so "SELECT*FROM" and "select\t1" come back whole,
// and an all-blank statement yields an empty word.
void TestSqlForm::firstWord_data() {
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("word");
    QTest::newRow("plain") << "select * from users"
                           << "select";
    QTest::newRow("leading blanks and breaks") << "  \n\r\n   SELECT\n* from users"
                                               << "SELECT";
    QTest::newRow("glued") << "SELECT*FROM users"
                           << "SELECT*FROM";
    QTest::newRow("show") << "show tables"
                          << "show";
    QTest::newRow("tab after keyword") << "select\t1"
                                       << "select\t1";
    QTest::newRow("blank") << "   \n  "
                           << "";
}

void TestSqlForm::firstWord() {
    QFETCH(QString, statement);
    QFETCH(QString, word);
    QCOMPARE(SqlForm::firstWord(statement), word);
}

// Typed captions are split at commas and line breaks and replace column names from the left;
// columns left over keep their own names, and pieces beyond the fourth column are dropped.
void TestSqlForm::captions_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    const QStringList cols{"a", "b", "c", "d"};
    QTest::newRow("none") << "" << cols;
    QTest::newRow("two of four") << "Birinci,İkinci" << QStringList{"Birinci", "İkinci", "c", "d"};
    // The single blank piece is kept as the caption of column b, while neither the leading space
    // before Bir nor the trailing line break reaches any caption, so column d keeps its own name.
    QTest::newRow("not trimmed, empty kept") << " Bir, ,Üç\n" << QStringList{"Bir", " ", "Üç", "d"};
    QTest::newRow("line breaks too") << "A\nB" << QStringList{"A", "B", "c", "d"};
    QTest::newRow("more than columns") << "1,2,3,4,5,6" << QStringList{"1", "2", "3", "4"};
}

void TestSqlForm::captions() {
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    QCOMPARE(SqlForm::captionsFor(typed, {"a", "b", "c", "d"}), expected);
}

// One form runs every kind of statement against the fixture, so the outcome text, the page shown,
// the Log.ini entries and the change history are checked in sequence; later steps depend on the
// rows deleted earlier.
void TestSqlForm::runStatements() {
    TestDatabase db(QStringLiteral("sqlform"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QVERIFY(db.run(QString::fromUtf8(Fixture)));
    QTemporaryDir folder;
    ScriptedDialogs dialogs;
    // The third argument is the operator name written into each log entry; the temporary folder is
    // where Log.ini is created.
    SqlForm form(db.admin(), folder.path(), QStringLiteral("operatör1"));
    form.show();
    QCOMPARE(form.windowTitle(), QStringLiteral("SQL İşlemleri"));
    // Showing lists the tables and leaves the result page disabled.
    const int tables = db.scalar(QStringLiteral("select count(*) from information_schema.TABLES where "
                                                "TABLE_SCHEMA = DATABASE()"))
                           .toInt();
    // The table list holds one row per table of the current schema, counted independently through
    // information_schema.
    QCOMPARE(form.tablolarGrid()->model()->rowCount(), tables);
    QCOMPARE(headers(form.tablolarGrid()->model()), QStringList{"Tablolar"});
    // Page 1 is the result page; it stays disabled until a listing statement succeeds.
    QVERIFY(!form.pages()->isTabEnabled(1));

    // Fills the statement and caption editors, runs the statement, and returns the outcome text
    // shown to the operator.
    auto run = [&](const QString& sql, const QString& captions = QString()) {
        form.SQLText()->setPlainText(sql);
        form.Alanisimleri()->setPlainText(captions);
        form.RUN();
        return form.HataText()->toPlainText();
    };

    // The leading break and spaces are skipped by the first-word rule, so SHOW counts as a listing
    // and the outcome reports the row count.
    QCOMPARE(run(QStringLiteral("\n   SHOW TABLES")), QStringLiteral("%1 adet kayıt listelendi").arg(tables));
    QCOMPARE(form.pages()->currentIndex(), 1);
    QCOMPARE(form.SonucGrid()->model()->rowCount(), tables);

    // Two captions for four columns: the first two headers are renamed, while uc and dort keep the
    // names given in the statement.
    QCOMPARE(run(QStringLiteral("select id, aciklama, 'x' as uc, 4 as dort from kodlar_sirket order by id"),
                 QStringLiteral("Kod,Açıklama")),
             QStringLiteral("3 adet kayıt listelendi"));
    QAbstractItemModel* m = form.SonucGrid()->model();
    QCOMPARE(headers(m), (QStringList{"Kod", "Açıklama", "uc", "dort"}));
    QCOMPARE(m->index(2, 1).data().toString(), QStringLiteral("Çağ"));
    form.resize(900, 560);
    screenshot(form, "sql-console.png");

    // A failing statement: the server's text, the previous result stays.
    const QString error = run(QStringLiteral("select * from yok_boyle_tablo"));
    QVERIFY2(error.contains(QStringLiteral("yok_boyle_tablo")) && error.contains(QStringLiteral("exist")),
             qPrintable(error));
    // The failed statement leaves the earlier three-row result in the grid and switches back to
    // the editor page.
    QCOMPARE(form.SonucGrid()->model()->rowCount(), 3);
    QCOMPARE(form.pages()->currentIndex(), 0);

    // Not SELECT or SHOW: executed as a command, the rows affected reported.
    QCOMPARE(run(QStringLiteral("delete from kodlar_sirket where id > 1")),
             QStringLiteral("2 adet kayıt işlem gördü"));
    // Ids 2 and 3 are gone, leaving only id 1 for the statements that follow.
    QCOMPARE(db.count(QStringLiteral("kodlar_sirket")), 1);
    QVERIFY(!form.pages()->isTabEnabled(1));
    // The first word here is "SELECT*FROM", not SELECT, so the statement takes the command path
    // and reports affected rows instead of listing them.
    QVERIFY(
        run(QStringLiteral("SELECT*FROM kodlar_sirket")).endsWith(QStringLiteral("adet kayıt işlem gördü")));
    QVERIFY(!form.pages()->isTabEnabled(1));
    // No row has id 99, so zero affected rows is still reported with the success text, not as an
    // error.
    const QString ddl = run(QStringLiteral("update kodlar_sirket set aciklama = 'X' where id = 99"));
    QCOMPARE(ddl, QStringLiteral("0 adet kayıt işlem gördü"));
    // A failing command shows the server's error text, which names the missing table.
    QVERIFY(run(QStringLiteral("drop table yok_boyle_tablo")).contains(QStringLiteral("yok_boyle_tablo")));
    // A blank statement runs nothing and clears the outcome.
    QCOMPARE(run(QStringLiteral("   ")), QString());

    // Every statement run is in the log with the operator's name; nothing else of the connection is.
    db.admin().exec(QStringLiteral("select 'not from the window'"));
    // Log.ini is written in the folder given to the constructor.
    const QString log = readAll(QDir(folder.path()).filePath(QStringLiteral("Log.ini")));
    QVERIFY(log.contains(QStringLiteral("Kullanici=operatör1")));
    QVERIFY(log.contains(QStringLiteral("Sql_Text=delete from kodlar_sirket where id > 1")));
    // Either form is accepted for the statement that began with a line break; only the words SHOW
    // TABLES are required.
    QVERIFY(log.contains(QStringLiteral("Sql_Text=     SHOW TABLES")) ||
            log.contains(QStringLiteral("SHOW TABLES")));
    // Failed statements are logged together with the server's error text.
    QVERIFY(log.contains(QStringLiteral("yok_boyle_tablo' doesn't exist")));
    // The direct exec on the shared connection, made outside the form, must not appear in the log.
    QVERIFY(!log.contains(QStringLiteral("not from the window")));
    // None of the runs, the failing ones included, raised a message dialog.
    QCOMPARE(dialogs.records().size(), 0);

    // With a change history on the connection, each statement is kept there under the operator's name.
    AuditTrail trail(db.admin());
    // The trail is attached to the same connection the form uses; only statements run from here on
    // are expected in islem_gecmisi, which is why exactly two rows come back below.
    trail.setOperator(QStringLiteral("operatör1"));
    run(QStringLiteral("update kodlar_sirket set aciklama = 'Y' where id = 1"));
    run(QStringLiteral("select nothing_here"));
    const SqlResult h = db.admin().exec(QStringLiteral(
        "select kullanici, islem, aciklama from islem_gecmisi where islem = 'SQL' order by id"));
    // The update and the failing select each leave one row with islem 'SQL'; the failure is
    // recorded too, and its text still names the missing column.
    QCOMPARE(h.rows.size(), 2);
    QCOMPARE(h.rows[0].value(0).toString(), QStringLiteral("operatör1"));
    QCOMPARE(h.rows[0].value(2).toString(),
             QStringLiteral("update kodlar_sirket set aciklama = 'Y' where id = 1"));
    QVERIFY(h.rows[1].value(2).toString().contains(QStringLiteral("nothing_here")));
}

// Opens a table in the browser panel, edits rows both through the Dataset and through the grid's
// model, and checks that the writes reach the server and Log.ini.
void TestSqlForm::tableBrowser() {
    TestDatabase db(QStringLiteral("sqlform"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QVERIFY(db.run(QString::fromUtf8(Fixture)));
    QTemporaryDir folder;
    ScriptedDialogs dialogs;
    SqlForm form(db.admin(), folder.path(), QStringLiteral("root"));
    form.show();
    // The browser panel stays hidden until a table is opened.
    QVERIFY(!form.TabloPanel()->isVisible());
    form.openTable(QStringLiteral("kodlar_sirket"));
    QVERIFY(form.TabloPanel()->isVisible());
    const int columns =
        db.scalar(QStringLiteral("select count(*) from information_schema.COLUMNS where "
                                 "TABLE_SCHEMA = DATABASE() and TABLE_NAME = 'kodlar_sirket'"))
            .toInt();
    // The field grid has one row per column of the table, and its first header is Field.
    QCOMPARE(form.alanGrid()->model()->rowCount(), columns);
    QCOMPARE(headers(form.alanGrid()->model()).first(), QStringLiteral("Field"));
    QCOMPARE(form.veriGrid()->model()->rowCount(), 3);
    // The data grid's first column is the table's first column, id.
    QCOMPARE(headers(form.veriGrid()->model()).first(), QStringLiteral("id"));

    // Edits go back to the table by key.
    Dataset* rows = form.IslemVeriTablo();
    // locate makes id 2 the current row; setValue followed by post writes the change back, matched
    // on the key.
    QVERIFY(rows->locate(QStringLiteral("id"), 2));
    rows->setValue(QStringLiteral("aciklama"), QStringLiteral("Yeni Ad"));
    rows->post();
    // The server now holds the new text, and the same value appears in Log.ini, so browser edits
    // are logged like typed statements.
    QCOMPARE(db.scalar(QStringLiteral("select aciklama from kodlar_sirket where id = 2")).toString(),
             QStringLiteral("Yeni Ad"));
    QVERIFY(
        readAll(QDir(folder.path()).filePath(QStringLiteral("Log.ini"))).contains(QStringLiteral("Yeni Ad")));

    // A table named by the server's list is quoted, whatever its name.
    QVERIFY(db.admin().exec(QStringLiteral("create table `garip ad; drop` (id int primary key, x int)")).ok);
    QVERIFY(db.admin().exec(QStringLiteral("insert into `garip ad; drop` values (1, 5)")).ok);
    // FormShow reloads the table list, so the table created after the form was shown appears in
    // it.
    form.FormShow();
    QAbstractItemModel* list = form.tablolarGrid()->model();
    int row = -1;
    for (int r = 0; r < list->rowCount(); ++r)
        if (list->index(r, 0).data().toString() == QLatin1String("garip ad; drop")) row = r;
    // The loop keeps the last matching row; -1 means the new table is missing from the list.
    QVERIFY(row >= 0);
    form.tablolarGrid()->setCurrentIndex(list->index(row, 0));
    // The double click opens whichever table is current in the list.
    form.cxGridDBTableView1DblClick();
    QCOMPARE(form.veriGrid()->model()->rowCount(), 1);
    // An edit made through the view's model rather than the Dataset must also reach the table once
    // posted.
    QVERIFY(form.veriGrid()->model()->setData(form.veriGrid()->model()->index(0, 1), 6));
    form.IslemVeriTablo()->post();
    QCOMPARE(db.scalar(QStringLiteral("select x from `garip ad; drop`")).toInt(), 6);

    // Closing hides the panel and drops the Dataset, so IslemVeriTablo returns null afterwards.
    form.KapaButonClick();
    QVERIFY(!form.TabloPanel()->isVisible());
    QVERIFY(!form.IslemVeriTablo());
    QCOMPARE(dialogs.records().size(), 0);
}

// Runs one query, exports its result in all four kinds and reads each file back, checking the
// captions, the escaping and the non-ASCII row.
void TestSqlForm::exports() {
    TestDatabase db(QStringLiteral("sqlform"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QVERIFY(db.run(QString::fromUtf8(Fixture)));
    QTemporaryDir folder;
    ScriptedDialogs dialogs;
    SqlForm form(db.admin(), folder.path(), QStringLiteral("root"));
    form.show();

    // Nothing to export: no dialog.
    form.Dosyayaaktar(form.SonucGrid(), 0, 0);
    // With a record count of zero the export returns before any save dialog is shown.
    QCOMPARE(dialogs.records().size(), 0);

    form.SQLText()->setPlainText(QStringLiteral("select id, aciklama from kodlar_sirket order by id"));
    form.Alanisimleri()->setPlainText(QStringLiteral("Kod,Şirket"));
    // The typed captions Kod and Şirket become the headers that every export writes.
    form.RUN();
    // Every name answered below is this base with .xls, an extension that none of the four kinds
    // uses.
    const QString base = QDir(folder.path()).filePath(QStringLiteral("out"));
    // The kind's extension is forced on the chosen name.
    for (int kind = 0; kind < 4; ++kind)
        dialogs.answerFile(base + QStringLiteral(".xls"));
    // By the filters checked below, kinds 0 to 3 are xlsx, html, txt and xml; each writes the base
    // name with its own extension in place of .xls.
    for (int kind = 0; kind < 4; ++kind)
        form.Dosyayaaktar(form.SonucGrid(), 3, kind);
    // One save dialog per kind, four in all.
    QCOMPARE(dialogs.records().size(), 4);
    auto* status = form.findChild<QStatusBar*>();
    QVERIFY(status);
    // The status bar keeps only the message of the last export, the xml one, with the record count
    // that was passed in.
    QCOMPARE(status->currentMessage(), QStringLiteral("3 kayıt %1.xml dosyasına aktarıldı.").arg(base));
    QCOMPARE(dialogs.records()[0].filter, QStringLiteral("Excel Sayfası (*.xlsx)|*.xlsx"));
    QCOMPARE(dialogs.records()[1].filter, QStringLiteral("Web Sayfası (*.htm;*.html)|*.htm;*.html"));
    QCOMPARE(dialogs.records()[2].filter, QStringLiteral("Metin Belgesi (*.txt)|*.txt"));
    QCOMPARE(dialogs.records()[3].filter, QStringLiteral("XML Verisi (*.xml)|*.xml"));
    // The save dialog proposes a path inside a Documents folder under the program folder, and that
    // folder is created for it.
    QVERIFY(dialogs.records()[0].text.startsWith(QDir(folder.path()).filePath(QStringLiteral("Documents"))));
    QVERIFY(QDir(folder.path()).exists(QStringLiteral("Documents")));

    // The text export has a header line of captions, then one line per row, with fields separated
    // by tabs, every line ending in a line break and nothing escaped.
    QCOMPARE(readAll(base + QStringLiteral(".txt")),
             QStringLiteral("Kod\tŞirket\n1\tACME\n2\tBeta & <Ortak>\n3\tÇağ\n"));
    const QString html = readAll(base + QStringLiteral(".html"));
    QVERIFY(html.contains(QStringLiteral("<th>Şirket</th>")));
    // In HTML the '&', '<' and '>' of the second row are escaped as entities.
    QVERIFY(html.contains(QStringLiteral("<td>Beta &amp; &lt;Ortak&gt;</td>")));

    QFile xmlFile(base + QStringLiteral(".xml"));
    QVERIFY(xmlFile.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&xmlFile);
    QStringList values;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("alan")) {
            const QString name = xml.attributes().value(QLatin1String("ad")).toString();
            values << name + QLatin1Char('=') + xml.readElementText();
        }
    // Malformed XML, such as an unescaped '&' or '<', would set hasError.
    QVERIFY(!xml.hasError());
    QCOMPARE(values,
             (QStringList{"Kod=1", "Şirket=ACME", "Kod=2", "Şirket=Beta & <Ortak>", "Kod=3", "Şirket=Çağ"}));

    const QString xlsx = base + QStringLiteral(".xlsx");
    QVERIFY(QFile::exists(xlsx));
    // The .xls name answered in the dialog was replaced, not written alongside the xlsx.
    QVERIFY(!QFile::exists(base + QStringLiteral(".xls")));
    // An xlsx file is a zip archive; its shared strings part is read with unzip when that tool is
    // present, otherwise the rest of the test is skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) QSKIP("unzip is not installed");
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"),
                {QStringLiteral("-p"), xlsx, QStringLiteral("xl/sharedStrings.xml")});
    QVERIFY(unzip.waitForFinished(30000));
    // The shared strings part is XML, so the second row appears with entities.
    const QString strings = QString::fromUtf8(unzip.readAllStandardOutput());
    for (const char* s : {"Kod", "Şirket", "ACME", "Beta &amp; &lt;Ortak&gt;", "Çağ"})
        QVERIFY2(strings.contains(QString::fromUtf8(s)), s);

    // An unwritable target: a clear message, nothing written.
    dialogs.answerFile(QStringLiteral("/proc/yok/out.txt"));
    // A path inside a missing /proc folder cannot be created, so the text export fails and a
    // message dialog reports it.
    form.Dosyayaaktar(form.SonucGrid(), 3, 2);
    QVERIFY(dialogs.last().text.contains(QStringLiteral("aktarılamadı")));
}

// Saves the editor to a .sql file, clears the editor, opens the file again, then checks that a
// cancelled open changes nothing.
void TestSqlForm::statementFiles() {
    TestDatabase db(QStringLiteral("sqlform"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QTemporaryDir folder;
    ScriptedDialogs dialogs;
    SqlForm form(db.admin(), folder.path(), QStringLiteral("root"));
    // Documents does not exist yet; saving must still be able to write into it.
    const QString documents = QDir(folder.path()).filePath(QStringLiteral("Documents"));
    const QString file = QDir(documents).filePath(QStringLiteral("sorgu.sql"));

    form.SQLText()->setPlainText(QStringLiteral("select *\nfrom kodlar_sirket"));
    dialogs.answerFile(file);
    // The dialog proposes Yeni Sql Sorgusu.sql in Documents; the scripted answer writes to
    // sorgu.sql instead.
    form.kaydetbuttonClick();
    QCOMPARE(dialogs.last().kind, ScriptedDialogs::Kind::SaveFile);
    QCOMPARE(dialogs.last().text, QDir(documents).filePath(QStringLiteral("Yeni Sql Sorgusu.sql")));
    QCOMPARE(dialogs.last().filter, QStringLiteral("SQL sorgusu (*.sql)|*.sql|Metin Belgesi (*.txt)|*.txt"));
    // The saved file gets a line break after its last line.
    QCOMPARE(readAll(file), QStringLiteral("select *\nfrom kodlar_sirket\n"));

    form.yenibuttonClick();
    QVERIFY(form.SQLText()->toPlainText().isEmpty());
    dialogs.answerFile(file);
    // The open dialog starts in the Documents folder itself rather than at a file.
    form.acbuttonClick();
    QCOMPARE(dialogs.last().text, documents);
    QCOMPARE(form.SQLText()->toPlainText(), QStringLiteral("select *\nfrom kodlar_sirket\n"));
    // Cancelled: nothing changes.
    form.acbuttonClick();
    // No answer was queued, so the second open dialog counts as cancelled and the editor keeps its
    // text.
    QCOMPARE(form.SQLText()->toPlainText(), QStringLiteral("select *\nfrom kodlar_sirket\n"));
}

namespace {
// The messages live in a global because a Qt message handler is a plain function with no context
// pointer.
QStringList g_messages;
QtMessageHandler g_previous = nullptr;
// Records the text, then hands the message on to the handler installed before, so output still
// appears as usual.
void keepMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    g_messages << text;
    g_previous(type, context, text);
}
} // namespace

void TestSqlForm::secretsStayOutOfTheRecords() {
    // A password typed in a statement or edited in the table browser reaches no log, no history and no
    // stderr line; Log.ini is readable by its owner only.
    TestDatabase db(QStringLiteral("sqlform"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    // The users row with id 1 gives the updates below something to change.
    QVERIFY(
        db.run(QStringLiteral("insert into users (id, kullanici, sifre) values (1, 'operator', 'eski');")));
    QTemporaryDir folder;
    ScriptedDialogs dialogs;
    // The change history is attached before the form exists, so every statement below is also
    // written to islem_gecmisi.
    AuditTrail trail(db.admin());
    trail.setOperator(QStringLiteral("denetci"));
    SqlForm form(db.admin(), folder.path(), QStringLiteral("denetci"));
    form.show();
    g_messages.clear();
    g_previous = qInstallMessageHandler(keepMessage);
    // The scope guard puts the earlier handler back on every exit, including the early return of a
    // failed check.
    const auto restore = qScopeGuard([] { qInstallMessageHandler(g_previous); });
    const QString secret = QStringLiteral("Gizli-Parola-9");
    // Three spellings are tried: lower case with single quotes, upper case with a backquoted
    // column and double quotes, and one that fails on an unknown column, so the masking must hold
    // for successful and failed statements alike.
    for (const QString& sql : {QStringLiteral("update users set sifre='%1' where kullanici='operator'"),
                               QStringLiteral("UPDATE users SET `Sifre` = \"%1\" WHERE id = 1"),
                               QStringLiteral("update users set sifre='%1' where yok_boyle_sutun = 1")}) {
        form.SQLText()->setPlainText(sql.arg(secret));
        form.RUN();
    }
    // The stored password equals the secret, so the masked statements really ran with the real
    // value.
    QCOMPARE(db.scalar(QStringLiteral("select sifre from users where id = 1")).toString(), secret);
    form.openTable(QStringLiteral("users"));
    Dataset* rows = form.IslemVeriTablo();
    QVERIFY(rows->locate(QStringLiteral("id"), 1));
    // An edit in the browser is the second way a password can reach the log.
    rows->setValue(QStringLiteral("sifre"), secret + QStringLiteral("-2"));
    rows->post();
    QCOMPARE(db.scalar(QStringLiteral("select sifre from users where id = 1")).toString(),
             secret + QStringLiteral("-2"));

    const QString logPath = QDir(folder.path()).filePath(QStringLiteral("Log.ini"));
    const QString log = readAll(logPath);
    // In the logged statement the quoted value after sifre= is replaced by ***, and the rest is
    // kept as typed.
    QVERIFY2(log.contains(QStringLiteral("Sql_Text=update users set sifre='***' where kullanici='operator'")),
             qPrintable(log));
    // The browser edit is logged as sifre=*** as well.
    QVERIFY(log.contains(QStringLiteral("sifre=***")));
    // Clearing the current user's read and write bits must leave exactly the owner's read and
    // write bits; any group, other or execute bit makes the comparison fail.
    QCOMPARE(QFile::permissions(logPath) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Joins the description and changes of every history row, one row per line, so all of them are
    // searched at once.
    const QString history = db.scalar(QStringLiteral("select group_concat(concat_ws('|', aciklama, "
                                                     "degisiklikler) separator '\\n') from islem_gecmisi"))
                                .toString();
    // The second statement is in the history with its WHERE part kept.
    QVERIFY2(history.contains(QStringLiteral("WHERE id = 1")), qPrintable(history));
    const QString messages = g_messages.join(QLatin1Char('\n'));
    // Each run also writes a message naming the operator, and those messages are searched for the
    // secret as well.
    QVERIFY2(messages.contains(QStringLiteral("denetci ran:")), qPrintable(messages));
    for (const QString& where : {log, history, messages})
        QVERIFY2(!where.contains(secret), qPrintable(where));

    // A Log.ini that others could read (an older version's) is narrowed at the next entry.
    QVERIFY(QFile::setPermissions(logPath, QFile::permissions(logPath) | QFileDevice::ReadOther));
    // The browser is closed first, so the next entry comes from a typed statement.
    form.KapaButonClick();
    form.SQLText()->setPlainText(QStringLiteral("select 1"));
    form.RUN();
    // Writing the next entry removes the others' read bit again.
    QVERIFY(!(QFile::permissions(logPath) & QFileDevice::ReadOther));
}

QTEST_MAIN(TestSqlForm)
#include "tst_sqlform.moc"
