/*
 * Tests Turkish ordering across the UI layer: TurkishOrder's comparisons, header-click sorting of
 * a DatasetModel grid that keeps the current record, lookup lists ordered by the text they show,
 * and a sort proxy that keeps group captions and totals in place. It also tests per-operator
 * memory of window sizes and column widths, and fitting windows to the screen. initTestCase must
 * run first: it opens the shared test database and connection, seeds the personnel and group
 * tables, and redirects QSettings to a temporary directory so that remembered geometry stays out
 * of the user's settings. Tests that change shared state, the extra personnel row and the operator
 * name, restore it before they return.
 */
#include "TestSupport.h"
#include "platform/db/Dataset.h"
#include "platform/ui/Binders.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormControls.h"
#include "platform/ui/ProgramUi.h"
#include "platform/ui/TurkishOrder.h"
#include "platform/ui/WindowMemory.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// Names in the order the server returns them (by id), not in alphabetical order.
const char* kSite = R"SQL(
truncate table personel_kartlari;
insert into personel_kartlari (id, kartno, adi, soyadi, grup_kod) values
 (1, '00010', 'YILMAZ', 'A', 3), (2, '00002', 'ÇELİK', 'B', 1), (3, '00003', 'CAN', 'C', 2),
 (4, '00004', 'İŞÇİ', 'D', 1), (5, '00005', 'IŞIK', 'E', 2), (6, '00006', 'ŞAHİN', 'F', 3),
 (7, '00007', 'SEZER', 'G', 1), (8, '00008', 'ÖZTÜRK', 'H', 2), (9, '00009', 'OK', 'I', 3),
 (10, '00001', 'ÜNAL', 'J', 1), (11, '00011', 'UÇAR', 'K', 2), (12, '00012', 'DEMİR', 'L', 3);
truncate table gruplar;
insert into gruplar (id, grup_adi) values (1, 'Yönetim'), (2, 'Çağrı Merkezi'), (3, 'Cephe');
)SQL";

const QStringList TurkishNames{QStringLiteral("CAN"),    QStringLiteral("ÇELİK"), QStringLiteral("DEMİR"),
                               QStringLiteral("IŞIK"),   QStringLiteral("İŞÇİ"),  QStringLiteral("OK"),
                               QStringLiteral("ÖZTÜRK"), QStringLiteral("SEZER"), QStringLiteral("ŞAHİN"),
                               QStringLiteral("UÇAR"),   QStringLiteral("ÜNAL"),  QStringLiteral("YILMAZ")};

// Reads the displayed text of column c for every row, top to bottom, so that the model's current
// order can be compared as a list.
QStringList column(const QAbstractItemModel* m, int c) {
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, c).data().toString();
    return out;
}

// The list is taken by value, so the caller's list keeps its order.
QStringList reversed(QStringList l) {
    std::reverse(l.begin(), l.end());
    return l;
}

// Clicks the middle of the section in viewport coordinates, which stay correct when the header is
// scrolled. This triggers sorting the same way a user's click would.
void clickHeader(QTableView* grid, int section) {
    QHeaderView* h = grid->horizontalHeader();
    const QPoint at(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}
} // namespace

class TstOrder : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<Connection> conn;
    // The directory lives as long as the test object, so the settings path stays valid for every
    // test.
    QTemporaryDir settingsDir;

private slots:
    void initTestCase() {
        db = std::make_unique<TestDatabase>(QStringLiteral("order"));
        QVERIFY2(db->isReady(), qPrintable(db->error()));
        conn = std::make_unique<Connection>(QStringLiteral("order"));
        QVERIFY2(conn->open(db->params()), qPrintable(conn->lastError()));
        QVERIFY(db->run(QString::fromUtf8(kSite)));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
        // Sets the title that an untitled window is expected to show in the last test.
        ProgramUi::setUp(QStringLiteral("Veltrana Access Control"));
    }

    void textsSortInTurkishOrder() {
        // The names start in reverse so that the sort has to move every one of them.
        QStringList names = reversed(TurkishNames);
        TurkishOrder::sort(names);
        QCOMPARE(names, TurkishNames);
        // Case does not split a letter from its capital; numbers inside texts count as numbers.
        QVERIFY(TurkishOrder::compareText(QStringLiteral("ılık"), QStringLiteral("İLK")) < 0);
        // A plain character comparison would put "Kapı 10" first, because '1' sorts before '9'.
        QVERIFY(TurkishOrder::compareText(QStringLiteral("Kapı 9"), QStringLiteral("Kapı 10")) < 0);
        QVERIFY(TurkishOrder::compare(QDate(2026, 12, 2), QDate(2026, 1, 15)) > 0);
        // A null value sorts before any text.
        QVERIFY(TurkishOrder::compare(QVariant(), QStringLiteral("A")) < 0);
    }

    // The personnel list: a header click orders the dataset's rows, a second click reverses them, the
    // header shows the arrow and the person in focus stays in focus.
    void headerClickSortsTheGridKeepingTheFocusedRecord() {
        ScriptedDialogs dialogs;
        Dataset people(*conn), groups(*conn);
        // Ordering by id makes the server's order differ from alphabetical order, so only the
        // grid's sort can produce the alphabetical list.
        people.setSql(QStringLiteral("select * from personel_kartlari order by id"));
        groups.setSql(QStringLiteral("select * from gruplar"));
        DatasetModel model(&people);
        // addColumn returns the column's index, which is then used both for header clicks and for
        // reading the column.
        const int kartno = model.addColumn(QStringLiteral("kartno"), QStringLiteral("Kart No"));
        const int adi = model.addColumn(QStringLiteral("adi"), QStringLiteral("Adı"));
        const int id = model.addColumn(QStringLiteral("id"), QStringLiteral("Sıra"));
        const int grup = model.addColumn(QStringLiteral("grup_kod"), QStringLiteral("Grup"));
        // The group column shows grup_adi from groups for each person's grup_kod, and it is this
        // shown text that sorting uses.
        model.setLookup(grup, &groups, QStringLiteral("id"), QStringLiteral("grup_adi"));
        groups.open();
        people.open();
        QDialog window;
        auto* grid = FormControls::grid(&window, QStringLiteral("personelgrid"), &model);
        (new QVBoxLayout(&window))->addWidget(grid);
        window.resize(700, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Until a click the rows stay in the statement's order.
        QCOMPARE(column(&model, id).first(), QStringLiteral("1"));
        // Moves the dataset's current record; the checks after each click expect this same record
        // to stay current.
        QVERIFY(people.locate(QStringLiteral("adi"), QStringLiteral("ŞAHİN")));

        clickHeader(grid, adi);
        QCOMPARE(column(&model, adi), TurkishNames);
        QCOMPARE(grid->horizontalHeader()->sortIndicatorSection(), adi);
        QCOMPARE(grid->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
        QCOMPARE(people.value(QStringLiteral("adi")).toString(), QStringLiteral("ŞAHİN"));
        // After an ascending sort the focused name is the ninth of the twelve, at row 8. After the
        // descending sort it is at row 11 - 8 = 3.
        QCOMPARE(grid->currentIndex().row(), TurkishNames.indexOf(QStringLiteral("ŞAHİN")));

        clickHeader(grid, adi);
        QCOMPARE(column(&model, adi), reversed(TurkishNames));
        QCOMPARE(grid->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(people.value(QStringLiteral("adi")).toString(), QStringLiteral("ŞAHİN"));
        QCOMPARE(grid->currentIndex().row(), reversed(TurkishNames).indexOf(QStringLiteral("ŞAHİN")));

        // Numbers by value, a lookup column by the names it shows, card numbers as texts.
        clickHeader(grid, id);
        // Sorted by value, rows 8 to 11 hold 9 to 12. Sorted as text, "10", "11" and "12" would
        // come right after "1".
        QCOMPARE(column(&model, id).mid(8), (QStringList{"9", "10", "11", "12"}));
        clickHeader(grid, grup);
        const QStringList shown = column(&model, grup);
        // Group 3 has four members (ids 1, 6, 9 and 12), so its name fills rows 0 to 3 and the
        // next group starts at row 4. Sorting by key would have put group 1's name first.
        QCOMPARE(shown.first(), QStringLiteral("Cephe"));
        QCOMPARE(shown.at(4), QStringLiteral("Çağrı Merkezi"));
        QCOMPARE(shown.last(), QStringLiteral("Yönetim"));
        clickHeader(grid, kartno);
        // Card numbers sort as text, so the row with card "00001" leads, although the row with id
        // 1 holds card "00010".
        QCOMPARE(column(&model, adi).first(), QStringLiteral("ÜNAL"));

        // The order holds when the rows are read again, and a new row is ordered in on the next read.
        QVERIFY(db->run(
            QStringLiteral("insert into personel_kartlari (id, kartno, adi) values (13, '00000', 'ÇAĞLA')")));
        // After the re-read the card-number sort still applies, so the new row's card "00000" puts
        // it first, and the located record stays current.
        people.refresh();
        QCOMPARE(column(&model, adi).first(), QStringLiteral("ÇAĞLA"));
        QCOMPARE(people.value(QStringLiteral("adi")).toString(), QStringLiteral("ŞAHİN"));
        // Removes the extra row so that later tests see only the twelve seeded people.
        QVERIFY(db->run(QStringLiteral("delete from personel_kartlari where id = 13")));
    }

    // Lists chosen from (a grid cell's choices, a lookup box) are in Turkish order of what they show.
    void lookupsListInTurkishOrder() {
        ScriptedDialogs dialogs;
        Dataset people(*conn), groups(*conn);
        // Ordering the groups by id puts Yönetim first, so lookupItems has to reorder them by
        // their shown names.
        groups.setSql(QStringLiteral("select * from gruplar order by id"));
        people.setSql(QStringLiteral("select * from personel_kartlari order by id"));
        groups.open();
        people.open();
        QStringList choices;
        for (const auto& item :
             FormControls::lookupItems(&groups, QStringLiteral("id"), QStringLiteral("grup_adi")))
            choices << item.second;
        const QStringList expected{QStringLiteral("Cephe"), QStringLiteral("Çağrı Merkezi"),
                                   QStringLiteral("Yönetim")};
        QCOMPARE(choices, expected);

        QComboBox box;
        LookupComboBinder binder(&box, &people, QStringLiteral("grup_kod"), &groups, QStringLiteral("id"),
                                 QStringLiteral("grup_adi"));
        QStringList items;
        for (int i = 0; i < box.count(); ++i)
            if (!box.itemText(i).isEmpty()) items << box.itemText(i);
        QCOMPARE(items, expected);
        // The first person's group (3) still shows by its key.
        QCOMPARE(box.currentText(), QStringLiteral("Cephe"));
    }

    // Report rows sort inside their group; the group captions and the totals keep their places.
    void proxySortsWithinGroups() {
        QStandardItemModel source;
        // Builds one captioned group of three names and a total, followed by a top-level grand
        // total.
        auto* group = new QStandardItem(QStringLiteral("Departman: Üretim"));
        for (const char* n : {"ŞAHİN", "CAN", "ÇELİK"})
            group->appendRow(new QStandardItem(QString::fromUtf8(n)));
        group->appendRow(new QStandardItem(QStringLiteral("Toplam: 3")));
        source.appendRow(group);
        source.appendRow(new QStandardItem(QStringLiteral("Toplam: 3")));
        QTreeView view;
        view.setModel(&source);
        // sortByHeader replaces the view's model with a TurkishSortProxy over the source; the cast
        // checks this.
        FormControls::sortByHeader(&view);
        auto* proxy = qobject_cast<TurkishSortProxy*>(view.model());
        QVERIFY(proxy);
        // Ranks rows as the checks below expect: totals get rank 2 without sorting, top-level rows
        // get rank 0, and children get rank 1 and sort among themselves.
        proxy->setRankOf([](const QModelIndex& i) -> TurkishSortProxy::Rank {
            if (i.data().toString().startsWith(QLatin1String("Toplam"))) return {2, false};
            if (!i.parent().isValid()) return {0, false};
            return {1, true};
        });
        auto children = [&] {
            QStringList out;
            const QModelIndex g = proxy->index(0, 0);
            for (int r = 0; r < proxy->rowCount(g); ++r)
                out << proxy->index(r, 0, g).data().toString();
            return out;
        };
        // Both directions are checked. The children are reversed, but the group total stays last
        // and the caption stays above the grand total.
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            view.sortByColumn(0, order);
            QStringList names{"CAN", "ÇELİK", "ŞAHİN"};
            if (order == Qt::DescendingOrder) names = reversed(names);
            QCOMPARE(children(), names << QStringLiteral("Toplam: 3"));
            QCOMPARE(proxy->index(0, 0).data().toString(), QStringLiteral("Departman: Üretim"));
            QCOMPARE(proxy->index(1, 0).data().toString(), QStringLiteral("Toplam: 3"));
        }
    }

    // A window comes back with the size and column widths its operator left; another operator's does not.
    void sizeAndColumnWidthsAreRememberedPerOperator() {
        ScriptedDialogs dialogs;
        Dataset people(*conn);
        people.setSql(QStringLiteral("select * from personel_kartlari order by id"));
        people.open();
        // Each call builds an identical window with the same object name and grid name. The short
        // wait lets pending events run before the sizes are read.
        auto open = [&](QDialog& window) {
            window.setObjectName(QStringLiteral("PersonelForm"));
            auto* model = new DatasetModel(&people, &window);
            model->addColumn(QStringLiteral("kartno"), QStringLiteral("Kart No"));
            model->addColumn(QStringLiteral("adi"), QStringLiteral("Adı"));
            model->addColumn(QStringLiteral("soyadi"), QStringLiteral("Soyadı"));
            auto* grid = FormControls::grid(&window, QStringLiteral("personelgrid"), model);
            (new QVBoxLayout(&window))->addWidget(grid);
            window.resize(500, 400);
            window.show();
            QTest::qWait(20);
            return grid;
        };
        WindowMemory::setOperator(QStringLiteral("ayse"));
        {
            QDialog window;
            QTableView* grid = open(window);
            // Columns fit their values at first.
            QVERIFY(grid->columnWidth(1) >= grid->fontMetrics().horizontalAdvance(QStringLiteral("YILMAZ")));
            // These are the values that reopening the window under the same operator must restore.
            window.resize(720, 610);
            grid->setColumnWidth(1, 233);
            window.close();
        }
        {
            QDialog window;
            QTableView* grid = open(window);
            QCOMPARE(window.size(), QSize(720, 610));
            QCOMPARE(grid->columnWidth(1), 233);
            window.close();
        }
        // A different operator gets the 500 by 400 size that open() sets, because nothing is
        // remembered under that name.
        WindowMemory::setOperator(QStringLiteral("mehmet"));
        {
            QDialog window;
            QTableView* grid = open(window);
            QCOMPARE(window.size(), QSize(500, 400));
            QVERIFY(grid->columnWidth(1) != 233);
        }
        // Clears the operator so that it does not carry over into later tests.
        WindowMemory::setOperator(QString());
    }

    // A window never reaches past the screen, and one without a title shows the program's.
    void windowsFitTheScreenAndCarryTheProgramTitle() {
        // The available geometry leaves out space the system reserves, such as panels.
        const QRect free = QApplication::primaryScreen()->availableGeometry();
        QDialog window;
        auto* layout = new QVBoxLayout(&window);
        auto* button = new QPushButton(QStringLiteral("Kapat"), &window);
        layout->addStretch();
        layout->addWidget(button);
        // Asks for a window 300 pixels wider and 200 pixels taller than the free area.
        window.resize(free.width() + 300, free.height() + 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(free.contains(window.frameGeometry()));
        // The button sits at the bottom, below the stretch, so it stays reachable only if the
        // shrunken window keeps it on screen.
        QVERIFY(free.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())));
        QCOMPARE(window.windowTitle(), QStringLiteral("Veltrana Access Control"));
        // Growing later (a group shown) is undone too.
        window.resize(free.width() + 100, 300);
        QTest::qWait(10);
        QVERIFY(free.contains(window.frameGeometry()));
    }
};

QTEST_MAIN(TstOrder)
#include "tst_order.moc"
