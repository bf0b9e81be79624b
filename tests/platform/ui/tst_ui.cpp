/*
 * Exercises the data-aware UI layer end to end against a real test database: grid models over
 * datasets, field binders, typed date and time boxes, the check drop-down, navigators and the
 * dialog layer. initTestCase creates the database and one shared connection, and init reloads the
 * fixture rows before every test function and data row, so each test starts from the same four
 * tables. Most tests create a ScriptedDialogs object, which records every message and hands out
 * queued answers, and they assert on those records instead of on shown boxes. Widget tests show a
 * real window and wait until it is exposed or active before sending key and mouse events. The last
 * test changes the process's locale and translations, so it stays last in the declaration order
 * QtTest runs.
 */
#include "TestSupport.h"
#include "platform/db/Dataset.h"
#include "platform/ui/Binders.h"
#include "platform/ui/CellEditors.h"
#include "platform/ui/CheckCombo.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/DbNavigator.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormControls.h"
#include "platform/ui/ProgramUi.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <stdexcept>

namespace {
// Fixture run before every test: it empties and refills the device, passage, card and group
// tables. The third passage names device 9, which has no device row, so lookups of it come out
// empty. The second card has a leaving date and the first has none.
const char* kSite = R"SQL(
truncate table cihazlar;
truncate table personel_giriscikis;
insert into cihazlar (cihazno, cihazadi) values (1, 'Ana Giriş'), (2, 'Otopark');
insert into personel_giriscikis (id, personel_id, tarih, saat, giris_izin, cihaz, giris_cikis) values
 (1, 1, '2024-01-02', '08:00:00', 1, 1, 1),
 (2, 1, '2024-01-02', '17:00:00', 2, 2, 2),
 (3, 2, '2024-01-03', '09:15:00', 1, 9, 1);
truncate table personel_kartlari;
insert into personel_kartlari (id, kartno, adi, grup_kod, giristarihi, cikistarihi) values
 (1, '00001', 'AHMET', 1, '2001-02-03', NULL), (2, '00002', 'AYŞE', 2, '2005-06-07', '2024-01-31');
truncate table gruplar;
insert into gruplar (id, grup_adi) values (1, 'Yönetim'), (2, 'Üretim');
)SQL";
// Types text key by key, Turkish letters included.
void type(QWidget* w, const QString& text) {
    // Each character goes out as a press and a release that carry only its text, with
    // Qt::Key_unknown as the key code, so the widget takes the letter from the event's text rather
    // than from a key code.
    for (QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}
} // namespace

// QtTest runs this object's private slots in declaration order; the database and the connection
// outlive every test function and are shared by all of them.
class TstUi : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    // Every Dataset in the tests is built on this connection, which is opened once in
    // initTestCase.
    std::unique_ptr<Connection> conn;

private slots:
    // Creates the test database named ui and opens the shared connection to it; a failure here
    // stops the whole run with the database's or the connection's error text.
    void initTestCase() {
        db = std::make_unique<TestDatabase>(QStringLiteral("ui"));
        QVERIFY2(db->isReady(), qPrintable(db->error()));
        conn = std::make_unique<Connection>(QStringLiteral("ui"));
        QVERIFY2(conn->open(db->params()), qPrintable(conn->lastError()));
    }

    // Reloads the fixture before each test function and before each data row, so edits posted by
    // one test never show in another.
    void init() { QVERIFY(db->run(QString::fromUtf8(kSite))); }

    // The passage grid of the personnel window: value maps, a device lookup, a check column.
    void modelShowsMappedValuesAndStaysConsistent() {
        // Lives for the whole test; the refused value later on is counted through it.
        ScriptedDialogs dialogs;
        Dataset devices(*conn), passages(*conn);
        devices.setSql(QStringLiteral("select * from cihazlar order by cihazno"));
        passages.setSql(QStringLiteral("select * from personel_giriscikis order by tarih, saat"));
        DatasetModel model(&passages);
        // From here on the tester checks the model's indexes and signals on every change and fails
        // the test through QtTest; the insertions, removals, filters, refreshes and close below
        // are what it watches.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Each addColumn returns the view column the field got, and these indices are used in
        // every later data and setData call.
        const int tarih = model.addColumn(QStringLiteral("tarih"), QStringLiteral("Tarih"));
        const int saat = model.addColumn(QStringLiteral("saat"), QStringLiteral("Saat"));
        const int durum = model.addColumn(QStringLiteral("giris_izin"), QStringLiteral("Durum"));
        const int cihaz = model.addColumn(QStringLiteral("cihaz"), QStringLiteral("Cihaz"));
        const int yon = model.addColumn(QStringLiteral("giris_cikis"), QStringLiteral("Gir/Çık"));
        // ellegiris is not in the fixture's insert, yet the check column is expected to report
        // Unchecked for those rows.
        const int elle = model.addColumn(QStringLiteral("ellegiris"), QStringLiteral("Elle"));
        model.setValueMap(durum,
                          {{1, QStringLiteral("İzin Verildi")}, {2, QStringLiteral("İzin Verilmedi")}});
        model.setValueMap(yon, {{1, QStringLiteral("Giriş")}, {2, QStringLiteral("Çıkış")}});
        // Device names are looked up in the devices dataset by cihazno; the names are expected to
        // show even though devices is opened after passages.
        model.setLookup(cihaz, &devices, QStringLiteral("cihazno"), QStringLiteral("cihazadi"));
        model.setFormatter(saat,
                           [](const QVariant& v) { return v.toTime().toString(QStringLiteral("HH:mm")); });
        model.setCheckColumn(elle);
        model.setColumnReadOnly(tarih);

        // Both datasets are still closed, so the model has columns but no rows.
        QCOMPARE(model.rowCount(), 0);
        passages.open();
        devices.open();
        // Three fixture passages ordered by date and time: rows 0 and 1 are 2024-01-02 at 08:00
        // and at 17:00, and row 2 is 2024-01-03 with device 9.
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.headerData(yon, Qt::Horizontal).toString(), QStringLiteral("Gir/Çık"));
        // tarih has no formatter, so the model's own date text applies: day.month.year, turning
        // 2024-01-02 into 02.01.2024.
        QCOMPARE(model.data(model.index(0, tarih)).toString(), QStringLiteral("02.01.2024"));
        // The formatter drops the seconds: 17:00:00 becomes 17:00.
        QCOMPARE(model.data(model.index(1, saat)).toString(), QStringLiteral("17:00"));
        QCOMPARE(model.data(model.index(1, durum)).toString(), QStringLiteral("İzin Verilmedi"));
        QCOMPARE(model.data(model.index(0, cihaz)).toString(), QStringLiteral("Ana Giriş"));
        QCOMPARE(model.data(model.index(2, cihaz)).toString(), QString()); // unknown device
        QCOMPARE(model.data(model.index(1, yon)).toString(), QStringLiteral("Çıkış"));
        QCOMPARE(model.data(model.index(0, elle), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

        // A renamed device shows once the lookup dataset is re-read.
        QVERIFY(db->run(QStringLiteral("update cihazlar set cihazadi = 'Kapı 1' where cihazno = 1;")));
        // Re-reading only the lookup dataset is enough; the passages dataset is not refreshed.
        devices.refresh();
        QCOMPARE(model.data(model.index(0, cihaz)).toString(), QStringLiteral("Kapı 1"));

        // Check column stores 1/0; read-only columns refuse edits.
        QVERIFY(model.flags(model.index(0, elle)).testFlag(Qt::ItemIsUserCheckable));
        // setColumnReadOnly clears the editable flag, and setData then refuses the cell without
        // touching the dataset.
        QVERIFY(!model.flags(model.index(0, tarih)).testFlag(Qt::ItemIsEditable));
        QVERIFY(!model.setData(model.index(0, tarih), QDate(2020, 1, 1)));
        // Ticking the check on row 1 makes row 1 the dataset's current row and starts an edit
        // there; post then writes 1 into ellegiris of passage id 2, the 17:00 row.
        QVERIFY(model.setData(model.index(1, elle), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(passages.currentRow(), 1);
        passages.post();
        QCOMPARE(db->scalar(QStringLiteral("select ellegiris from personel_giriscikis where id = 2")).toInt(),
                 1);
        // A refused value is reported and nothing changes.
        QVERIFY(!model.setData(model.index(0, durum), QStringLiteral("x")));
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(passages.state(), Dataset::State::Browse);

        // Row insertions, removals, filters, refreshes and closing keep the model consistent (tester).
        passages.append();
        QCOMPARE(model.rowCount(), 4);
        passages.setValue(QStringLiteral("tarih"), QDate(2024, 1, 4));
        passages.setValue(QStringLiteral("cihaz"), 2);
        passages.post();
        // The new row sorts last by its date 2024-01-04, so it is row 3, and device 2 looks up as
        // Otopark.
        QCOMPARE(model.data(model.index(3, cihaz)).toString(), QStringLiteral("Otopark"));
        // first is passage id 1 (08:00, giris_cikis 1), so that row is the one removed.
        passages.first();
        passages.remove();
        QCOMPARE(model.rowCount(), 3);
        DatasetFilter f;
        f.equal(QStringLiteral("giris_cikis"), 1);
        passages.setFilter(f);
        // Of the rows left, passage id 2 has giris_cikis 2, the appended row has none set, and
        // passage id 3 has 1, so one row passes the filter.
        QCOMPARE(model.rowCount(), 1);
        passages.setFiltered(false);
        passages.refresh();
        // setFiltered(false) lifts the filter, and refresh reads the three rows the table now
        // holds.
        QCOMPARE(model.rowCount(), 3);
        passages.close();
        // Closing the dataset empties the model's rows.
        QCOMPARE(model.rowCount(), 0);
        // No question in this test was left without a queued answer.
        QCOMPARE(dialogs.unanswered(), 0);
    }

    void modelWithoutColumnsShowsEveryField() {
        Dataset ds(*conn);
        ds.setSql(QStringLiteral("select id, grup_adi from gruplar"));
        DatasetModel model(&ds);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Without addColumn calls the model takes its columns from the dataset's fields, so it has
        // none until the dataset opens; then id and grup_adi give two columns, headed by the field
        // names.
        QCOMPARE(model.columnCount(), 0);
        ds.open();
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("grup_adi"));
        QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("Üretim"));
        // With no column settings every column is editable; the change reaches the database only
        // after post.
        QVERIFY(model.setData(model.index(0, 1), QStringLiteral("Yönetim Kurulu")));
        ds.post();
        QCOMPARE(db->scalar(QStringLiteral("select grup_adi from gruplar where id = 1")).toString(),
                 QStringLiteral("Yönetim Kurulu"));
        // setReadOnly(true) refuses edits in every column, including those that accepted edits
        // before.
        model.setReadOnly(true);
        QVERIFY(!model.setData(model.index(0, 1), QStringLiteral("x")));
    }

    void viewAndDatasetShareTheCurrentRow() {
        Dataset ds(*conn);
        ds.setSql(QStringLiteral("select * from gruplar"));
        ds.open();
        DatasetModel model(&ds);
        model.addColumn(QStringLiteral("grup_adi"));
        QTableView view;
        view.setModel(&model);
        // bindSelection ties the view's current row to the dataset's current row both ways: moving
        // the dataset moves the view, and setting the view's current index moves the dataset.
        model.bindSelection(view.selectionModel());
        // Opening left the dataset on row 0, and binding made that the view's current row.
        QCOMPARE(view.currentIndex().row(), 0);
        ds.next();
        QCOMPARE(view.currentIndex().row(), 1);
        view.setCurrentIndex(model.index(0, 0));
        QCOMPARE(ds.currentRow(), 0);

        // A pending edit that cannot be posted keeps the view on its row, with the error shown.
        ScriptedDialogs dialogs;
        // The BeforePost handler throws a DbError, so every post of this dataset fails with that
        // text until the handler is removed.
        const int veto =
            ds.addHandler(Dataset::Event::BeforePost, [](Dataset&) { throw DbError("kaydedilemedi"); });
        ds.setValue(QStringLiteral("grup_adi"), QStringLiteral("X"));
        // Leaving the edited row posts it first; the post fails, so both the dataset and the view
        // stay on row 0 and the error text is the only message.
        view.setCurrentIndex(model.index(1, 0));
        QCOMPARE(ds.currentRow(), 0);
        QCOMPARE(view.currentIndex().row(), 0);
        QCOMPARE(dialogs.messages(), QStringList{"kaydedilemedi"});
        ds.removeHandler(veto);
        // With the handler gone, cancel drops the unposted X.
        ds.cancel();
    }

    // Through the view as an operator works it: a check box ticked on another row, an editor closed
    // without a change.
    void viewClicksKeepOneCurrentRow() {
        ScriptedDialogs dialogs;
        Dataset ds(*conn);
        ds.setSql(QStringLiteral("select * from cihazlar order by cihazno"));
        ds.open();
        DatasetModel model(&ds);
        const int aktif = model.addColumn(QStringLiteral("aktif"), QStringLiteral("Aktif"));
        model.setCheckColumn(aktif);
        const int adi = model.addColumn(QStringLiteral("cihazadi"), QStringLiteral("Cihaz Adı"));
        QTableView view;
        view.setModel(&model);
        model.bindSelection(view.selectionModel());
        // The view has to be shown and exposed so that visualRect gives real cell geometry for the
        // mouse click.
        view.resize(400, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.currentIndex().row(), 0);

        // An editor opened and committed unchanged: no edit begins.
        view.edit(model.index(1, adi));
        // view.edit opens a QLineEdit as the cell editor; Return commits it with its text
        // unchanged, and the test expects no edit to begin.
        auto* editor = view.findChild<QLineEdit*>();
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(!ds.isEditing());
        QCOMPARE(ds.currentRow(), view.currentIndex().row());

        // The check box of the other row: the dataset's row and the highlighted row stay one.
        view.setCurrentIndex(model.index(0, adi));
        const QRect cell = view.visualRect(model.index(1, aktif));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 10, cell.center().y()));
        // The click starts an edit on row 1, and the dataset and the view's highlighted row are
        // expected to move to row 1 together.
        QVERIFY(ds.isEditing());
        QCOMPARE(ds.currentRow(), 1);
        QCOMPARE(view.currentIndex().row(), 1);
        ds.cancel();
    }

    void bindersFollowTheRowAndWriteTheField() {
        ScriptedDialogs dialogs;
        Dataset people(*conn), groups(*conn);
        people.setSql(QStringLiteral("select * from personel_kartlari order by kartno"));
        groups.setSql(QStringLiteral("select * from gruplar"));
        QLineEdit name, card;
        QComboBox group, direction;
        QCheckBox flag;
        DateBox start, end;
        TimeBox time;
        auto* nameBinder = new LineEditBinder(&name, &people, QStringLiteral("adi"));
        // setUpperCase makes the binder upper-case the typed text before it reaches the field.
        nameBinder->setUpperCase(true);
        // card edits grup_kod, a number field, as plain text; it is used below for the case of
        // refused letters.
        new LineEditBinder(&card, &people, QStringLiteral("grup_kod"));
        // The group combo lists the groups by grup_adi and stores the chosen id into grup_kod.
        new LookupComboBinder(&group, &people, QStringLiteral("grup_kod"), &groups, QStringLiteral("id"),
                              QStringLiteral("grup_adi"));
        // direction and flag both edit durumkodu: the combo through its 0/1 value map, the check
        // box as 1 when ticked.
        new ComboBinder(&direction, &people, QStringLiteral("durumkodu"),
                        {{0, QStringLiteral("Çalışıyor")}, {1, QStringLiteral("Ayrıldı")}});
        new CheckBoxBinder(&flag, &people, QStringLiteral("durumkodu"));
        new DateEditBinder(&start, &people, QStringLiteral("giristarihi"));
        new DateEditBinder(&end, &people, QStringLiteral("cikistarihi"));
        QVERIFY(!name.isEnabled()); // dataset closed
        groups.open();
        people.open();
        QVERIFY(name.isEnabled());
        // Cards are ordered by kartno, so card 00001 comes first, then 00002.
        QCOMPARE(name.text(), QStringLiteral("AHMET"));
        QCOMPARE(group.currentText(), QStringLiteral("Yönetim"));
        QCOMPARE(direction.currentText(), QStringLiteral("Çalışıyor"));
        QCOMPARE(start.date(), QDate(2001, 2, 3));
        QCOMPARE(end.text(), QString()); // no leaving date
        // Moving to the second card refreshes every bound widget from the new row, the leaving
        // date included.
        people.next();
        QCOMPARE(name.text(), QStringLiteral("AYŞE"));
        QCOMPARE(group.currentText(), QStringLiteral("Üretim"));
        QCOMPARE(end.date(), QDate(2024, 1, 31));

        // Typing edits the row; names are kept in upper case by Turkish rules.
        name.setFocus();
        name.selectAll();
        // Turkish upper-casing: ş becomes Ş, ü becomes Ü, i becomes the dotted İ and ı the plain
        // I, so şükrü işık becomes ŞÜKRÜ İŞIK in both the widget and the field.
        type(&name, QStringLiteral("şükrü işık"));
        QCOMPARE(people.state(), Dataset::State::Edit);
        QCOMPARE(people.value(QStringLiteral("adi")).toString(), QStringLiteral("ŞÜKRÜ İŞIK"));
        QCOMPARE(name.text(), QStringLiteral("ŞÜKRÜ İŞIK"));
        // The groups are listed by name (Üretim before Yönetim).
        QCOMPARE(group.itemText(0), QStringLiteral("Üretim"));
        // findData(1) finds Yönetim by its id, not by its position, because the list is ordered by
        // name.
        const int yonetim = group.findData(1);
        group.setCurrentIndex(yonetim);
        // setCurrentIndex alone does not emit activated, so the signal is sent by hand as a user's
        // choice would send it, and the binder writes id 1 into grup_kod.
        emit group.activated(yonetim);
        QCOMPARE(people.value(QStringLiteral("grup_kod")).toInt(), 1);
        // Ticking the box stores 1 in durumkodu, and the direction combo, bound to the same field,
        // moves to the text mapped to 1.
        flag.setChecked(true);
        QCOMPARE(people.value(QStringLiteral("durumkodu")).toInt(), 1);
        QCOMPARE(direction.currentText(), QStringLiteral("Ayrıldı")); // the other editor follows
        // A date typed in full is in the row before the box is left (a navigator's button takes no focus);
        // Delete empties a date.
        QTest::keyClicks(&start, QStringLiteral("01122026"));
        QCOMPARE(people.value(QStringLiteral("giristarihi")).toDate(), QDate(2026, 12, 1));
        QTest::keyClick(&end, Qt::Key_Delete);
        QVERIFY(people.value(QStringLiteral("cikistarihi")).isNull());
        // One post writes every change made to the second card: name, group, durumkodu, start date
        // and the emptied leaving date.
        people.post();
        QCOMPARE(
            db->scalar(QStringLiteral("select giristarihi from personel_kartlari where id = 2")).toDate(),
            QDate(2026, 12, 1));
        QCOMPARE(db->scalar(QStringLiteral("select adi from personel_kartlari where id = 2")).toString(),
                 QStringLiteral("ŞÜKRÜ İŞIK"));
        QVERIFY(
            db->scalar(QStringLiteral("select cikistarihi from personel_kartlari where id = 2")).isNull());

        // Letters in a number field: reported when the editor is left, and the stored value comes back.
        card.setFocus();
        card.selectAll();
        // The old text is selected, so 1x replaces it; nothing is reported while the editor keeps
        // focus.
        QTest::keyClicks(&card, QStringLiteral("1x"));
        QVERIFY(dialogs.messages().isEmpty());
        // Emitting editingFinished stands for leaving the editor; the letters give one message,
        // and the box goes back to 1, the grup_kod posted above.
        emit card.editingFinished();
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(card.text(), QStringLiteral("1"));
        // Cancelling still leaves 1, because 1 is what the database already holds for this card.
        people.cancel();
        QCOMPARE(card.text(), QStringLiteral("1"));

        // Times.
        Dataset passages(*conn);
        passages.setSql(QStringLiteral("select * from personel_giriscikis order by id"));
        passages.open();
        // Created after the dataset is open, the binder shows the current row's time at once:
        // passage id 1 at 08:00.
        new TimeEditBinder(&time, &passages, QStringLiteral("saat"));
        QCOMPARE(time.time(), QTime(8, 0));
        // 0830 is read as 08:30, and post writes it into passage id 1.
        QTest::keyClicks(&time, QStringLiteral("0830"));
        passages.post();
        QCOMPARE(db->scalar(QStringLiteral("select saat from personel_giriscikis where id = 1")).toTime(),
                 QTime(8, 30));
    }

    // Dates and times as an operator types them, into an empty box or over the value it holds, the box then
    // left for the next one.
    void typedDatesAndTimes_data() {
        // time chooses a time box over a date box; held is the value set before typing, written as
        // dd.MM.yyyy or HH:mm.
        QTest::addColumn<bool>("time");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // the value afterwards, as the box shows it
        // refused means one message saying the text is no valid date or time, with the held value
        // kept.
        QTest::addColumn<bool>("refused");
        const auto row = [](const char* name, bool time, const char* held, const char* typed,
                            const char* stored, bool refused) {
            QTest::newRow(name) << time << QString::fromUtf8(held) << QString::fromUtf8(typed)
                                << QString::fromUtf8(stored) << refused;
        };
        // Eight digits are read as day, month and year.
        row("digits, empty box", false, "", "01122026", "01.12.2026", false);
        row("dotted, empty box", false, "", "01.12.2026", "01.12.2026", false);
        row("digits over a date", false, "05.03.2026", "01122026", "01.12.2026", false);
        // A one-digit day or month between dots is padded: 1.12.2026 gives 01.12.2026.
        row("short day and month over a date", false, "05.03.2026", "1.12.2026", "01.12.2026", false);
        row("slashes", false, "05.03.2026", "14/12/2026", "14.12.2026", false);
        // February has no 31st, so the text is refused and 05.03.2026 stays.
        row("no such day", false, "05.03.2026", "31.02.2026", "05.03.2026", true);
        row("no such day, digits, empty box", false, "", "31022026", "", true);
        row("month name", false, "05.03.2026", "13 Dec 2026", "05.03.2026", true);
        row("seven digits", false, "05.03.2026", "0112202", "05.03.2026", true);
        // A two-digit year is refused rather than expanded, which leaves the box empty.
        row("two-digit year is not guessed", false, "", "01.12.26", "", true);
        row("year before 1900", false, "05.03.2026", "01.01.0026", "05.03.2026", true);
        row("time digits", true, "00:00", "0930", "09:30", false);
        row("time with colon", true, "08:00", "9:30", "09:30", false);
        // Three digits are one hour digit and two minute digits: 930 gives 09:30.
        row("time, three digits", true, "08:00", "930", "09:30", false);
        // Digits alone without minutes give the hour: 17 becomes 17:00.
        row("hour alone", true, "08:00", "17", "17:00", false);
        row("no such hour", true, "08:00", "25:00", "08:00", true);
        // 9.75 has minute 75, so it is refused and 08:00 stays.
        row("no such minute", true, "08:00", "9.75", "08:00", true);
    }

    void typedDatesAndTimes() {
        QFETCH(bool, time);
        QFETCH(QString, held);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, refused);
        ScriptedDialogs dialogs;
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        // FormControls builds only one of the two boxes for each row; the other pointer stays
        // null.
        DateBox* date = time ? nullptr : FormControls::dateBox(&window, QStringLiteral("tarih"), QString());
        TimeBox* clock = time ? FormControls::timeBox(&window, QStringLiteral("saat"), QString()) : nullptr;
        // Both boxes share the TypedBox base, so the typing and the text check below go through
        // one pointer.
        TypedBox* box = date ? static_cast<TypedBox*>(date) : clock;
        auto* next = new QLineEdit(&window);
        layout->addWidget(box);
        layout->addWidget(next);
        // held is parsed with the same pattern the box shows; an empty held text gives an invalid
        // date or time, which is an empty box.
        if (date)
            date->setDate(QDate::fromString(held, QStringLiteral("dd.MM.yyyy")));
        else
            clock->setTime(QTime::fromString(held, QStringLiteral("HH:mm")));
        window.show();
        window.activateWindow();
        // Key events need an active window, because the box reads and commits its text on focus
        // changes.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box->setFocus();
        QTest::keyClicks(box, typed);
        // Moving focus to the next editor is what makes the box read the typed text and either
        // take it or refuse it.
        next->setFocus();
        QCOMPARE(box->text(), stored);
        if (date)
            QCOMPARE(date->date(), QDate::fromString(stored, QStringLiteral("dd.MM.yyyy")));
        else
            QCOMPARE(clock->time(), QTime::fromString(stored, QStringLiteral("HH:mm")));
        // A refusal gives exactly one message, and its text says whether a date or a time was
        // wrong; otherwise there is none.
        QCOMPARE(dialogs.messages().size(), refused ? 1 : 0);
        if (refused)
            QVERIFY2(dialogs.messages().first().contains(time ? QStringLiteral("geçerli bir saat değil")
                                                              : QStringLiteral("geçerli bir tarih değil")),
                     qPrintable(dialogs.messages().first()));
    }

    // Emptying: Delete empties a date box at once, Backspace key by key; a box whose empty is a value says
    // so. A time box left empty shows its time again.
    void emptyingBoxes() {
        ScriptedDialogs dialogs;
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        DateBox* required = FormControls::dateBox(&window, QStringLiteral("giris"), QString());
        DateBox* optional = FormControls::dateBox(&window, QStringLiteral("cikis"), QString());
        // setOptional marks a box whose empty state is a value; its placeholder reads boş, and the
        // required box shows a different one.
        optional->setOptional(true);
        TimeBox* clock = FormControls::timeBox(&window, QStringLiteral("saat"), QString());
        for (QWidget* w : std::initializer_list<QWidget*>{required, optional, clock})
            layout->addWidget(w);
        QCOMPARE(optional->placeholderText(), QStringLiteral("boş"));
        QVERIFY(required->placeholderText() != optional->placeholderText());
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        optional->setDate(QDate(2026, 3, 5));
        required->setDate(QDate(2026, 3, 5));
        clock->setTime(QTime(8, 15));
        // The spy checks that Delete sends a single dateChanged carrying an invalid date, rather
        // than one per character.
        QSignalSpy changed(optional, &DateBox::dateChanged);
        optional->setFocus();
        QTest::keyClick(optional, Qt::Key_Delete);
        QCOMPARE(optional->text(), QString());
        QCOMPARE(changed.count(), 1);
        QVERIFY(!changed.first().first().toDate().isValid());
        required->setFocus();
        // Ten Backspaces remove the ten characters of 05.03.2026 one by one, leaving no valid
        // date.
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(required, Qt::Key_Backspace);
        QVERIFY(!required->date().isValid());
        clock->setFocus();
        // Five Backspaces empty 08:15; leaving the box then shows 08:15 again with no message.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(clock, Qt::Key_Backspace);
        optional->setFocus();
        QCOMPARE(clock->text(), QStringLiteral("08:15"));
        QCOMPARE(clock->time(), QTime(8, 15));
        // None of the three emptyings was reported.
        QCOMPARE(dialogs.messages(), QStringList());
    }

    // The calendar opens at today for an empty box and at the box's date otherwise, in Turkish, the week
    // from Monday; a day chosen there is the box's date.
    void dateBoxCalendar() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        DateBox* box = FormControls::dateBox(&window, QStringLiteral("tarih"), QString());
        layout->addWidget(box);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box->setFocus();
        // F4 opens the calendar; Alt+Down does the same further on.
        QTest::keyClick(box, Qt::Key_F4);
        QCalendarWidget* calendar = box->calendar();
        QVERIFY(calendar);
        QTRY_VERIFY(calendar->isVisible());
        // An empty box opens the calendar at today's date.
        QCOMPARE(calendar->selectedDate(), QDate::currentDate());
        QCOMPARE(calendar->firstDayOfWeek(), Qt::Monday);
        auto* days = calendar->findChild<QTableView*>();
        QVERIFY(days);
        // The first cell of the calendar's day table is expected to read Pzt, the Turkish short
        // name of Monday.
        QCOMPARE(days->model()->index(0, 0).data().toString(), QStringLiteral("Pzt"));
        // Escape in the day table closes the calendar without a choice.
        QTest::keyClick(days, Qt::Key_Escape);
        QTRY_VERIFY(!calendar->isVisible());
        QVERIFY(!box->date().isValid()); // closing chose nothing

        box->setDate(QDate(2026, 12, 14));
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
        QTRY_VERIFY(calendar->isVisible());
        // A box that holds a date opens the calendar at that date, and the month button shows the
        // Turkish month name.
        QCOMPARE(calendar->selectedDate(), QDate(2026, 12, 14));
        auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        QVERIFY(month);
        QCOMPARE(month->text(), QStringLiteral("Aralık"));
        // Right moves the selection one day, to 15 December, and Return picks that day and closes
        // the calendar.
        QTest::keyClick(days, Qt::Key_Right);
        QTest::keyClick(days, Qt::Key_Return);
        QTRY_VERIFY(!calendar->isVisible());
        QCOMPARE(box->date(), QDate(2026, 12, 15));
        QCOMPARE(box->text(), QStringLiteral("15.12.2026"));
    }

    // A grid's date and time cells take the same typing, over the value the cell holds; a text that is no
    // date or time is said and the cell keeps its value.
    void gridCellsTakeTypedDatesAndTimes_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("refused");
        // stored is row 0's field value after the edit, written the way the box shows it; passage
        // id 1 holds 02.01.2024 and 08:00, which the refused rows keep.
        QTest::newRow("date digits") << "tarih"
                                     << "14122026"
                                     << "14.12.2026" << false;
        QTest::newRow("dotted date") << "tarih"
                                     << "14.12.2026"
                                     << "14.12.2026" << false;
        QTest::newRow("month name") << "tarih"
                                    << "13 Dec 2026"
                                    << "02.01.2024" << true;
        QTest::newRow("no such day") << "tarih"
                                     << "30.02.2026"
                                     << "02.01.2024" << true;
        QTest::newRow("time digits") << "saat"
                                     << "0930"
                                     << "09:30" << false;
        QTest::newRow("no such time") << "saat"
                                      << "24:10"
                                      << "08:00" << true;
    }

    void gridCellsTakeTypedDatesAndTimes() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, refused);
        ScriptedDialogs dialogs;
        Dataset passages(*conn);
        passages.setSql(QStringLiteral("select * from personel_giriscikis order by id"));
        passages.open();
        DatasetModel model(&passages);
        const int tarih = model.addColumn(QStringLiteral("tarih"), QStringLiteral("Tarih"));
        const int saat = model.addColumn(QStringLiteral("saat"), QStringLiteral("Saat"));
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        // The grid is made editable through FormControls, and the date and time columns get
        // delegates whose editors are TypedBox widgets.
        QTableView* view = FormControls::grid(&window, QStringLiteral("grid"), &model, {.editable = true});
        view->setItemDelegateForColumn(tarih, new DateDelegate(view));
        view->setItemDelegateForColumn(saat, new TimeDelegate(view));
        layout->addWidget(view);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Row 0 is passage id 1, the row whose held values the data rows refer to.
        const QModelIndex cell = model.index(0, field == QLatin1String("tarih") ? tarih : saat);
        view->setCurrentIndex(cell);
        view->edit(cell);
        // The open editor is found as the view's TypedBox child.
        auto* editor = view->findChild<TypedBox*>();
        QVERIFY(editor);
        editor->deselect(); // typed over the whole value, not over a selection
        // end(false) puts the cursor after the held text with nothing selected.
        editor->end(false);
        QTest::keyClicks(editor, typed);
        // Return commits the editor through the delegate; QTRY_VERIFY then waits until the cell
        // has no editor widget left.
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!view->indexWidget(cell));
        // The value is read from the dataset, not from the view, so the check covers what the
        // delegate wrote.
        const QVariant v = passages.value(0, field);
        const QString shown = field == QLatin1String("tarih")
                                  ? v.toDate().toString(QStringLiteral("dd.MM.yyyy"))
                                  : v.toTime().toString(QStringLiteral("HH:mm"));
        QCOMPARE(shown, stored);
        QCOMPARE(dialogs.messages().size(), refused ? 1 : 0);
        // cancel drops the unposted change before the next data row.
        passages.cancel();
    }

    // The check drop-down: the list opens tall enough to use; a click ticks an item once and leaves the list
    // open, a second click unticks it, the release of the click that opened the list ticks nothing; Space
    // ticks the current item; the closed box shows the ticked items' short texts, or its empty text.
    void checkComboWithMouseAndKeys() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        // Farketmez is the text the closed box shows while nothing is ticked.
        auto* combo = new CheckCombo(QStringLiteral("Farketmez"), &window);
        layout->addWidget(combo);
        const char* names[] = {"MERKEZ", "DEPO", "ŞUBE"};
        const auto fill = [&] {
            combo->clearItems();
            for (int i = 0; i < 3; ++i)
                combo->addCheckItem(QString::fromUtf8(names[i]), QStringLiteral("\"%1\"").arg(i + 1), i + 1);
        };
        fill();
        // Filling a second time has to replace the items, so the list holds three, not six.
        fill(); // the windows fill their lists again
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(combo->text(), QStringLiteral("Farketmez"));
        QSignalSpy changed(combo, &CheckCombo::checkedChanged);
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        QTRY_VERIFY(list->isVisible());
        const auto centre = [list](int row) {
            return list->visualRect(list->model()->index(row, 0)).center();
        };
        // The row height is taken from the first item; the viewport has to fit all three rows.
        const int rowHeight = list->visualRect(list->model()->index(0, 0)).height();
        QVERIFY(rowHeight > 0);
        QVERIFY2(list->viewport()->height() >= 3 * rowHeight, qPrintable(QString::number(list->height())));

        // A bare release over row 0, as when the click that opened the list is let go, ticks
        // nothing and sends no signal.
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, centre(0));
        QCOMPARE(changed.count(), 0);
        // A full click on row 1 ticks it, sends checkedChanged once and keeps the list open.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre(1));
        QVERIFY(combo->isChecked(1));
        QCOMPARE(changed.count(), 1);
        QVERIFY(list->isVisible());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre(2));
        // With items 2 and 3 ticked, the box shows their short texts joined by a comma.
        QCOMPARE(combo->text(), QStringLiteral("\"2\",\"3\""));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre(1));
        QVERIFY(!combo->isChecked(1));
        list->setCurrentIndex(list->model()->index(0, 0));
        // Space ticks the current item, row 0.
        QTest::keyClick(list, Qt::Key_Space);
        QVERIFY(combo->isChecked(0));
        combo->hidePopup();
        QTRY_VERIFY(!list->isVisible());
        // Items 1 and 3 are ticked: the text comes from the short texts, the tooltip from the long
        // names joined by a comma and a space, and the values come in item order.
        QCOMPARE(combo->text(), QStringLiteral("\"1\",\"3\""));
        QCOMPARE(combo->toolTip(), QStringLiteral("MERKEZ, ŞUBE"));
        QCOMPARE(combo->checkedValues(), QVariantList({1, 3}));
    }

    // Captioned navigators (visitor, import and SQL windows): the listed buttons only, found by their names
    // and captions, always enabled, and the window's handler deciding whether the button's own action runs.
    void captionNavigatorKeepsNamesAndLeavesTheDecisionToTheWindow() {
        Dataset groups(*conn);
        groups.setSql(QStringLiteral("select * from gruplar order by id"));
        groups.open();
        QWidget window;
        // Only Delete and Refresh are listed; each button's name is the prefix veriNav plus the
        // button's name, its caption is both text and accessible name, and a hint, where given, is
        // its tooltip.
        auto* nav = DbNavigator::withCaptions(
            &groups, {{DbNavigator::Delete, "Sil", "Grubu Sil"}, {DbNavigator::Refresh, "Yenile"}}, &window,
            QStringLiteral("veriNav"));
        QToolButton* del = window.findChild<QToolButton*>(QStringLiteral("veriNavDelete"));
        QToolButton* refresh = window.findChild<QToolButton*>(QStringLiteral("veriNavRefresh"));
        QVERIFY(del && refresh);
        QCOMPARE(del->text(), QStringLiteral("Sil"));
        QCOMPARE(del->accessibleName(), QStringLiteral("Sil"));
        QCOMPARE(del->toolTip(), QStringLiteral("Grubu Sil"));
        QCOMPARE(refresh->toolTip(), QString());
        // Buttons that are not listed still exist, but hidden.
        QVERIFY(nav->button(DbNavigator::First)->isHidden());
        QVERIFY(nav->button(DbNavigator::Post)->isHidden());
        QVERIFY(!del->isHidden());

        QList<DbNavigator::Button> asked;
        // The handler sees every press first; returning false skips the navigator's own action,
        // which here happens for Delete only.
        nav->setBeforeAction([&](DbNavigator::Button b) {
            asked << b;
            return b != DbNavigator::Delete;
        });
        // Skipped by the handler: no question, no delete.
        ScriptedDialogs dialogs;
        del->click();
        // Delete was skipped: no confirmation was asked, and both groups remain.
        QCOMPARE(groups.rowCount(), 2);
        QVERIFY(dialogs.records().isEmpty());
        // Let through: the navigator's own action.
        QVERIFY(db->run(QStringLiteral("insert into gruplar (id, grup_adi) values (3, 'Ziyaret')")));
        refresh->click();
        QCOMPARE(groups.rowCount(), 3);
        QCOMPARE(asked, (QList<DbNavigator::Button>{DbNavigator::Delete, DbNavigator::Refresh}));

        // Enabled whatever the dataset's state, unlike the picture navigator.
        groups.edit();
        QVERIFY(del->isEnabled() && refresh->isEnabled());
        groups.cancel();
        nav->setDataset(nullptr);
        QVERIFY(del->isEnabled() && refresh->isEnabled());
        // A plain navigator without a dataset disables Delete, unlike the captioned one.
        DbNavigator pictures(nullptr, {DbNavigator::Delete, DbNavigator::Refresh});
        QVERIFY(!pictures.button(DbNavigator::Delete)->isEnabled());
    }

    // Esc or the close box on a window whose record is new or changed asks whether to save it: Evet posts
    // through the navigator (the window's own check first) and closes only when that worked, Hayır discards
    // and closes, Vazgeç (also Esc in the question) stays. An unchanged record closes without a word.
    void unsavedRecordAsksBeforeClosing_data() {
        QTest::addColumn<QString>("change"); // "edit", "new" or "none"
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("escape"); // Esc, else the close box
        QTest::addColumn<int>("answer");  // NoButton: none (the question's escape)
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QStringList>("stored");
        const QStringList before{"Yönetim", "Üretim"};
        const int yes = Dialogs::Yes, no = Dialogs::No, none = Dialogs::NoButton;
        // X is typed after Yönetim, and Evet posts YönetimX and closes the window.
        QTest::newRow("changed, Esc, Evet")
            << "edit"
            << "X" << true << yes << true << QStringList{"YönetimX", "Üretim"};
        QTest::newRow("new, close box, Evet")
            << "new"
            << "Ziyaret" << false << yes << true << QStringList{"Yönetim", "Üretim", "Ziyaret"};
        // The window's check refuses RED, so the post fails after Evet, nothing is stored and the
        // window stays open.
        QTest::newRow("new, Evet refused by the window") << "new"
                                                         << "RED" << true << yes << false << before;
        QTest::newRow("changed, close box, Hayır") << "edit"
                                                   << "X" << false << no << true << before;
        // No answer is queued, so the question returns its escape button, taken as Vazgeç, and the
        // window stays open.
        QTest::newRow("new, Esc, Esc in the question") << "new"
                                                       << "Ziyaret" << true << none << false << before;
        // groups.edit with nothing typed counts as no change, so the window closes without a
        // question.
        QTest::newRow("unchanged") << "none"
                                   << "" << true << none << true << before;
    }
    void unsavedRecordAsksBeforeClosing() {
        QFETCH(QString, change);
        QFETCH(QString, typed);
        QFETCH(bool, escape);
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(QStringList, stored);
        ScriptedDialogs dialogs;
        // Only a real button is queued; NoButton rows leave the queue empty, so the question falls
        // back to its escape button.
        if (answer != Dialogs::NoButton) dialogs.answer(Dialogs::Button(answer));
        Dataset groups(*conn);
        groups.setSql(QStringLiteral("select * from gruplar order by id"));
        groups.open();
        QDialog window;
        auto* name = new QLineEdit(&window);
        new LineEditBinder(name, &groups, QStringLiteral("grup_adi"));
        auto* nav = DbNavigator::editing(&groups, &window);
        // The window's own check before a post, as the personnel window's.
        nav->setBeforeAction([&](DbNavigator::Button b) {
            // Lets every button through except a post of RED; that one shows a warning, which is
            // recorded but needs no answer, and stops the post.
            if (b != DbNavigator::Post || groups.value(QStringLiteral("grup_adi")) != QStringLiteral("RED"))
                return true;
            dialogs.warning(QStringLiteral("UYARI"), QStringLiteral("Olmaz"));
            return false;
        });
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(name);
        layout->addWidget(nav);
        window.show();
        if (change == QLatin1String("edit")) {
            // The cursor goes to the end so that the typed text is appended to the first group's
            // name.
            name->end(false);
            type(name, typed);
        } else if (change == QLatin1String("new")) {
            // Insert starts a new record, and typing fills its name.
            nav->button(DbNavigator::Insert)->click();
            type(name, typed);
        } else {
            groups.edit();
        }
        // Esc goes to the focused name editor; the close box is imitated by closing the window.
        if (escape)
            QTest::keyClick(name, Qt::Key_Escape);
        else
            window.close();

        // A question is expected exactly when a record was changed or inserted.
        const bool asked = change != QLatin1String("none");
        QCOMPARE(dialogs.records().isEmpty(), !asked);
        if (asked) {
            const ScriptedDialogs::Record& q = dialogs.records().first();
            QCOMPARE(q.text, QStringLiteral("Değişiklikler kaydedilsin mi?"));
            QCOMPARE(q.buttons, Dialogs::Buttons(Dialogs::Yes) | Dialogs::No | Dialogs::Cancel);
            QCOMPARE(q.icon, Dialogs::Icon::Question);
        }
        QCOMPARE(window.isVisible(), !closed);
        // Where a question was asked, the dataset is still editing exactly when the window stayed
        // open.
        if (asked) QCOMPARE(groups.isEditing(), !closed);
        if (!closed) QCOMPARE(name->text(), typed); // what was typed is still there
        QStringList names;
        // Names are read from the database through the connection, so only posted rows count.
        for (const QSqlRecord& r :
             conn->exec(QStringLiteral("select grup_adi from gruplar order by id")).rows)
            names << r.value(0).toString();
        QCOMPARE(names, stored);
        // Every queued answer was used.
        QCOMPARE(dialogs.pendingAnswers(), 0);
    }

    // The question's buttons read Evet, Hayır and Vazgeç; Esc in it is Vazgeç.
    void saveQuestionButtons() {
        QStringList texts;
        // A zero-time timer fires inside the message box's own event loop; it collects the visible
        // box's button texts and presses Escape.
        QTimer::singleShot(0, this, [&texts] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    for (QAbstractButton* b : box->buttons())
                        texts << b->text();
                    QTest::keyClick(box, Qt::Key_Escape);
                }
        });
        // QtDialogs shows a real QMessageBox, and Escape gives Cancel.
        const Dialogs::Button pressed = QtDialogs().message(
            QString(), QStringLiteral("Değişiklikler kaydedilsin mi?"), Dialogs::Icon::Question,
            Dialogs::Buttons(Dialogs::Yes) | Dialogs::No | Dialogs::Cancel, Dialogs::Yes);
        QCOMPARE(pressed, Dialogs::Cancel);
        // Sorted so that the check does not depend on the order the buttons are laid out in.
        texts.sort();
        QCOMPARE(texts, (QStringList{"Evet", "Hayır", "Vazgeç"}));
    }

    // Without a dataset (the panel's device list) the window's handler is every button's action, and a
    // failure it throws, of whatever kind, is shown rather than ending the program.
    void navigatorWithoutDatasetRunsTheWindowsActions() {
        QWidget window;
        // A navigator with no dataset and with only Post and Cancel.
        DbNavigator nav(nullptr, {DbNavigator::Post, DbNavigator::Cancel}, &window);
        nav.setFollowsState(false);
        // Pressed before any handler is set: nothing happens and nothing is reported.
        nav.press(DbNavigator::Post); // no handler yet: nothing to do
        QList<DbNavigator::Button> pressed;
        nav.setBeforeAction([&](DbNavigator::Button b) {
            pressed << b;
            if (b == DbNavigator::Cancel) throw std::runtime_error("kayıt geri alınamadı");
            return false;
        });
        ScriptedDialogs dialogs;
        // Post runs the handler, which returns without throwing, so no dialog appears.
        nav.button(DbNavigator::Post)->click();
        QVERIFY(dialogs.records().isEmpty());
        // The handler throws a std::runtime_error for Cancel; the navigator catches it and shows
        // its text as the only message.
        nav.button(DbNavigator::Cancel)->click();
        QCOMPARE(pressed, (QList<DbNavigator::Button>{DbNavigator::Post, DbNavigator::Cancel}));
        QCOMPARE(dialogs.messages(), QStringList{QStringLiteral("kayıt geri alınamadı")});
    }

    void scriptedDialogsAnswerInOrder() {
        ScriptedDialogs d;
        // While it lives, ScriptedDialogs is the object dialogs() returns.
        QCOMPARE(&dialogs(), static_cast<Dialogs*>(&d));
        // Answers are used in the order queued: No for the first question, Yes for the second,
        // then the file name for openFile.
        d.answer(Dialogs::No);
        d.answer(Dialogs::Yes);
        d.answerFile(QStringLiteral("/tmp/a.sql"));
        d.warning(QStringLiteral("UYARI"), QStringLiteral("bilgi")); // one button: needs no answer
        QVERIFY(!d.ask(QStringLiteral("UYARI"), QStringLiteral("soru 1"), Dialogs::Icon::Warning));
        QVERIFY(d.ask(QStringLiteral("UYARI"), QStringLiteral("soru 2")));
        // The filter is passed in its bar-separated form, and the queued file name comes back.
        QCOMPARE(d.openFile(QStringLiteral("Aç"), QStringLiteral("/tmp"),
                            QStringLiteral("SQL sorgusu (*.sql)|*.sql")),
                 QStringLiteral("/tmp/a.sql"));
        // Nothing queued: the escape button, counted as unanswered.
        QCOMPARE(d.message(QStringLiteral("Uyarı"), QStringLiteral("soru 3"), Dialogs::Icon::Warning,
                           Dialogs::Buttons(Dialogs::Ok) | Dialogs::Cancel),
                 Dialogs::Cancel);
        // soru 3, the question with no answer left in the queue, is the one counted.
        QCOMPARE(d.unanswered(), 1);
        QCOMPARE(d.messages(), (QStringList{"bilgi", "soru 1", "soru 2", "soru 3"}));
        // Record 1 is soru 1: its caption and icon as given, and the Yes and No buttons that ask
        // uses.
        QCOMPARE(d.records()[1].caption, QStringLiteral("UYARI"));
        QCOMPARE(d.records()[1].icon, Dialogs::Icon::Warning);
        QCOMPARE(d.records()[1].buttons, Dialogs::Buttons(Dialogs::Yes) | Dialogs::No);

        QDialog login;
        login.setObjectName(QStringLiteral("TLoginForm"));
        // answerDialog queues a callback that exec runs on the dialog, and the callback's return
        // value is exec's result.
        d.answerDialog([](QDialog* dlg) {
            dlg->setProperty("typed", QStringLiteral("root"));
            return int(QDialog::Accepted);
        });
        QCOMPARE(d.exec(&login), int(QDialog::Accepted));
        QCOMPARE(login.property("typed").toString(), QStringLiteral("root"));
        // last records the dialog by its object name.
        QCOMPARE(d.last().dialogName, QStringLiteral("TLoginForm"));
        QCOMPARE(d.pendingAnswers(), 0);
    }

    // design is a bar-separated list of description and pattern pairs; qt is the ;;-separated
    // filter that QFileDialog takes.
    void qtFilter_data() {
        QTest::addColumn<QString>("design");
        QTest::addColumn<QString>("qt");
        QTest::newRow("two kinds") << "SQL sorgusu (*.sql)|*.sql|Metin Belgesi (*.txt)|*.txt"
                                   << "SQL sorgusu (*.sql);;Metin Belgesi (*.txt)";
        // The patterns in the Qt text are taken from the part after the bar, with semicolons
        // turned into spaces: *.hmt;*.html becomes *.hmt *.html.
        QTest::newRow("several patterns") << "Web Sayfası (*.htm;*.html)|*.hmt;*.html"
                                          << "Web Sayfası (*.hmt *.html)";
        // A lone pattern without a bar passes through unchanged.
        QTest::newRow("no description") << "*.jpg"
                                        << "*.jpg";
    }

    void qtFilter() {
        QFETCH(QString, design);
        QFETCH(QString, qt);
        QCOMPARE(Dialogs::qtFilter(design), qt);
    }

    // Runs last: the program set-up changes the process's locale and translations. A message box without a
    // caption shows the program's title (blank before the title is known), a given caption as it stands;
    // Qt's own widgets speak Turkish and format dates the Turkish way whatever the machine's locale.
    void programSetUpGivesTitlesAndTurkishQtTexts() {
        // Shows a real warning box and returns the title its window carries; a zero-time timer
        // inside the box's event loop reads the title and closes the box.
        const auto shownTitle = [this](const QString& caption) {
            QString shown;
            QTimer::singleShot(0, this, [&shown] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                        // When the box has a native window, its title is read from that window.
                        shown = box->windowHandle() ? box->windowHandle()->title() : box->windowTitle();
                        box->done(QMessageBox::Ok);
                    }
            });
            QtDialogs().message(caption, QStringLiteral("Metin"), Dialogs::Icon::Warning, Dialogs::Ok,
                                Dialogs::Ok);
            return shown;
        };
        // Before setUp the program title is not known, and an empty caption shows as a single
        // space.
        QCOMPARE(shownTitle(QString()), QStringLiteral(" "));

        // setUp fails when Qt's Turkish translations cannot be loaded.
        QVERIFY2(ProgramUi::setUp(QStringLiteral("Veltrana Access Control")),
                 "Qt's Turkish translations (qt6-translations-l10n) are missing");
        // After setUp an empty caption takes the program title, and a given caption stays as it
        // is.
        QCOMPARE(shownTitle(QString()), QStringLiteral("Veltrana Access Control"));
        QCOMPARE(shownTitle(QStringLiteral("UYARI")), QStringLiteral("UYARI"));

        QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
        // Qt's own button text now comes from the Turkish translation.
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("İptal"));
        QFileDialog files(nullptr, QStringLiteral("Aç"));
        // Uses Qt's own file dialog, not the platform's, so that its labels can be searched.
        files.setOption(QFileDialog::DontUseNativeDialog);
        const auto labels = files.findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.begin(), labels.end(),
                            [](QLabel* l) { return l->text().contains(QStringLiteral("Dosya")); }));
        QCalendarWidget calendar;
        QCOMPARE(calendar.locale().monthName(12), QStringLiteral("Aralık"));
        QCOMPARE(calendar.firstDayOfWeek(), Qt::Monday);
        // The default locale is now Turkish: a dot between thousands and a comma before decimals.
        QCOMPARE(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1.234,5"));
    }
};

// Creates the QApplication that the widget tests need and runs the slots in declaration order.
QTEST_MAIN(TstUi)
#include "tst_ui.moc"
