// Who is inside now and the change history, through the main window's commands and their windows.
#include "../shell/ShellFixture.h"
#include "ReportFixture.h"
#include "console/reports/ReportModel.h"
#include "console/reports/ReportWindows.h"
#include "console/reports/SiteReportForm.h"

#include "console/reports/ReportRunner.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace {
// A report of one statement, its result columns shown as text.
Report statementReport(const QString& sql, const QStringList& fields) {
    // Each field is also its own caption, so tests can find a column with columnOf and the field
    // name.
    Report r;
    QList<ReportColumn> columns;
    for (const QString& f : fields) {
        ReportColumn c;
        c.field = f;
        c.caption = f;
        columns << c;
    }
    r.setColumns(columns);
    // The title is what the status label shows again once a run ends, as
    // reportRunsBesideTheMainThread checks.
    r.title = r.caption = QStringLiteral("Deneme");
    r.statement.sql = sql;
    return r;
}
} // namespace

// The database is built once in initTestCase and shared by every test; each test builds its own
// main window or report form on it, so changes a test makes (such as the group added in the
// history test) stay in place for the tests after it.
class TstSiteReports : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_db;

    // The main window logged in as the user, with the report windows registered.
    std::unique_ptr<ShellFixture> start(const QString& user,
                                        const QString& countedDoors = QStringLiteral("1")) {
        // The login and the counted-door setting are written to the home before the window is
        // created and shown, so they are in place when firstShow connects and logs in.
        auto fx = std::make_unique<ShellFixture>(*m_db);
        fx->autoLogin(user, QStringLiteral("pw"));
        // Defaults to "1" so tests that don't care about counted doors still name one door group.
        fx->home.set(QStringLiteral("ayarlar"), QStringLiteral("YoklamaKapilari"), countedDoors);
        fx->create();
        // This needs the window that create made, and it comes before firstShow.
        registerReportWindows(*fx->ana);
        fx->ana->firstShow();
        return fx;
    }

private slots:
    void initTestCase() {
        // Any failure here leaves m_db unready or without its fixture rows, and the tests after it
        // have no data to read.
        m_db = std::make_unique<TestDatabase>(QStringLiteral("siterep"));
        QVERIFY2(m_db->isReady(), qPrintable(m_db->error()));
        QVERIFY(m_db->run(reportFixtureSql()));
        ShellFixture users(*m_db);
        // yetki 1 gives admin full rights; rapor has no full rights but has the raporlar right,
        // and tumsirket 0 with sirketyetki "2" limits it to company 2, stored as a quoted string.
        users.addUser(QStringLiteral("admin"), QStringLiteral("pw"), {{"yetki", 1}});
        users.addUser(QStringLiteral("rapor"), QStringLiteral("pw"),
                      {{"yetki", 0}, {"raporlar", 1}, {"tumsirket", 0}, {"sirketyetki", "\"2\""}});
    }

    void rollCallWindowKeepsTheOperatorsScope() {
        // Declared before the fixture, so the scripted answers are in place when the command opens
        // its window.
        ScriptedDialogs d;
        auto fx = start(QStringLiteral("rapor"));
        QVERIFY(fx->ana->loggedIn());
        QStringList names;
        // Runs while the dialog is open, reading its rows before returning 0; dialogs other than
        // the report form are answered with 0 untouched.
        d.answerDialog([&](QDialog* dlg) {
            auto* form = qobject_cast<SiteReportForm*>(dlg);
            if (!form) return 0;
            for (int r = 0; r < form->report().rowCount(); ++r)
                names << form->report().text(r, form->report().columnOf(QStringLiteral("adisoyadi")));
            return 0;
        });
        fx->ana->command(QStringLiteral("SuAnIcerdekiler"))->trigger();
        // d.last() is the latest dialog opened, so this checks that the command opened the
        // roll-call window.
        QCOMPARE(d.last().dialogName, QStringLiteral("icerdekilerform"));
        // Company 2 only: AYŞE entered by the turnstile; AHMET (company 1) is inside but out of scope.
        QCOMPARE(names, QStringList{QStringLiteral("AYŞE DEMİR")});
    }

    // The operator reads the names of the door groups that count, not the setting that chooses them.
    void rollCallNamesTheCountedDoors_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("note");
        QTest::newRow("one") << "1"
                             << "Sayılan kapılar: Ana Giriş";
        // The setting lists 2 before 1, but the note lists the door names in id order, not in the
        // setting's order.
        QTest::newRow("two, in id order") << "2, 1"
                                          << "Sayılan kapılar: Ana Giriş, Depo";
        // Empty: the door groups with antipassback, of which the site has none.
        QTest::newRow("empty") << ""
                               << "Sayılan kapı yok.";
    }
    void rollCallNamesTheCountedDoors() {
        QFETCH(QString, setting);
        QFETCH(QString, note);
        ScriptedDialogs d;
        auto fx = start(QStringLiteral("admin"), setting);
        QString shown;
        d.answerDialog([&](QDialog* dlg) {
            // The label is found by object name; if it is missing, shown stays empty and the
            // comparison fails.
            if (auto* label = dlg->findChild<QLabel*>(QStringLiteral("yoklamanotu"))) shown = label->text();
            return 0;
        });
        fx->ana->command(QStringLiteral("SuAnIcerdekiler"))->trigger();
        QCOMPARE(shown, note);
    }

    // The statement runs on a connection of its own, on another thread: the window's connection times out
    // after a second, the statement takes two, and the main thread goes on handling its timers meanwhile.
    void reportRunsBesideTheMainThread() {
        ScriptedDialogs d;
        Connection shortWait(QStringLiteral("short_wait"));
        Connection::Timeouts t;
        // One second is shorter than the two-second sleep below, so the statement could not finish
        // on this connection.
        t.readSeconds = 1;
        shortWait.setTimeouts(t);
        QVERIFY(shortWait.open(m_db->params()));
        // This connection's id is kept to show later that the statement reported a different one.
        const qint64 windowConnection =
            shortWait.exec(QStringLiteral("select connection_id()")).rows.value(0).value(0).toLongLong();
        // The builder ignores its QString* argument and always returns the same two-column report.
        SiteReportForm form(QStringLiteral("Deneme"), shortWait, nullptr, [](QString*) {
            return statementReport(QStringLiteral("select sleep(2) as bekle, connection_id() as baglanti"),
                                   {QStringLiteral("bekle"), QStringLiteral("baglanti")});
        });
        auto* list = form.findChild<QPushButton*>(QStringLiteral("listelebuton"));
        auto* close = form.findChild<QPushButton*>(QStringLiteral("kapatbuton"));
        auto* status = form.findChild<QLabel*>(QStringLiteral("rapor_baslik"));
        QVERIFY(list && close && status);
        int ticks = 0;
        QStringList seen;
        QTimer timer;
        // Only the first tick is recorded, taken while the statement is still running.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (ticks++ == 0)
                seen << status->text() << QString::number(list->isEnabled())
                     << QString::number(close->isEnabled());
        });
        // The timer fires every 20 ms; ticks rise above zero only if events are handled while
        // list() is waiting.
        timer.start(20);
        QVERIFY(form.list());
        timer.stop();
        QVERIFY(ticks > 0);
        // While the statement runs, the status shows the waiting text, list is disabled and close
        // stays enabled.
        QCOMPARE(seen, (QStringList{ReportRunner::waitingText(), QStringLiteral("0"), QStringLiteral("1")}));
        QCOMPARE(form.report().rowCount(), 1);
        // The connection_id() column differs from the form's connection, so the statement ran on
        // another one.
        QVERIFY(form.report().value(0, 1).toLongLong() != windowConnection);
        QCOMPARE(status->text(), QStringLiteral("Deneme"));
        QVERIFY(list->isEnabled());
        QVERIFY(d.messages().isEmpty());
    }

    void failingStatementShowsTheServersError() {
        ScriptedDialogs d;
        // The admin connection has no short timeout, so only the missing table makes the statement
        // fail.
        SiteReportForm form(QStringLiteral("Deneme"), m_db->admin(), nullptr, [](QString*) {
            return statementReport(QStringLiteral("select ad from olmayan_tablo"), {QStringLiteral("ad")});
        });
        // list() returns false, shows exactly one message with the server's error naming the
        // table, enables the list button again and leaves no rows.
        QVERIFY(!form.list());
        QCOMPARE(d.messages().size(), 1);
        QVERIFY2(d.messages().first().contains(QLatin1String("olmayan_tablo")),
                 qPrintable(d.messages().first()));
        QVERIFY(form.findChild<QPushButton*>(QStringLiteral("listelebuton"))->isEnabled());
        QCOMPARE(form.report().rowCount(), 0);
    }

    // Before a run the window previews what there is (nothing) without a word, its grid not narrowed
    // meanwhile, and has nothing to export.
    void previewAndExportBeforeARun() {
        ScriptedDialogs d;
        // The builder returns an empty Report, so the preview and the export have no rows.
        SiteReportForm form(QStringLiteral("Deneme"), m_db->admin(), nullptr,
                            [](QString*) { return Report(); });
        auto* grid = form.findChild<QTreeView*>(QStringLiteral("raporgrid"));
        QVERIFY(grid);
        int widestDuringPreview = 0;
        d.answerDialog([&](QDialog*) {
            // The grid's maximum width is read while the preview dialog is open; QWIDGETSIZE_MAX
            // means it was not narrowed.
            widestDuringPreview = grid->maximumWidth();
            return 0;
        });
        form.findChild<QPushButton*>(QStringLiteral("onizleme_buton"))->click();
        QCOMPARE(d.last().dialogName, QStringLiteral("onizleme"));
        QVERIFY(d.messages().isEmpty());
        QCOMPARE(widestDuringPreview, QWIDGETSIZE_MAX);
        form.findChild<QPushButton*>(QStringLiteral("csvbuton"))->click();
        QCOMPARE(d.messages(), QStringList{QStringLiteral("Aktarılacak kayıt yok.")});
    }

    void historyWindowForFullRightsOnly() {
        {
            ScriptedDialogs d;
            auto fx = start(QStringLiteral("rapor"));
            fx->ana->command(QStringLiteral("islemgecmisi"))->trigger();
            QCOMPARE(d.messages(), QStringList{QStringLiteral("Bu menüye giriş yetkiniz yok.")});
        }
        ScriptedDialogs d;
        auto fx = start(QStringLiteral("admin"));
        // A change through a dataset of the console, recorded under the operator's name.
        Dataset& groups = *fx->ana->data().gruptable;
        groups.append();
        groups.setValue(QStringLiteral("grup_adi"), QStringLiteral("Güvenlik"));
        groups.post();
        QStringList seen;
        // Each action as a group: the tables of its rows.
        QStringList actions;
        d.answerDialog([&](QDialog* dlg) {
            auto* form = qobject_cast<SiteReportForm*>(dlg);
            if (!form) return 0;
            // Limiting the table to gruplar leaves exactly one row, the insert.
            form->findChild<QComboBox*>(QStringLiteral("tablo"))->setCurrentText(QStringLiteral("gruplar"));
            form->findChild<QPushButton*>(QStringLiteral("listelebuton"))->click();
            const Report& r = form->report();
            for (int row = 0; row < r.rowCount(); ++row)
                seen << r.text(row, r.columnOf(QStringLiteral("kullanici"))) + QLatin1Char('|') +
                            r.text(row, r.columnOf(QStringLiteral("islem")));
            // Index 0 covers every table, as the expected actions spanning gruplar and
            // kapi_yetkileri show.
            form->findChild<QComboBox*>(QStringLiteral("tablo"))->setCurrentIndex(0);
            form->findChild<QPushButton*>(QStringLiteral("listelebuton"))->click();
            const Report& all = form->report();
            for (const Report::Group& g : all.groups()) {
                QStringList tables;
                // A group covers the rows from first up to first + count - 1.
                for (int row = g.first; row < g.first + g.count; ++row)
                    tables << all.text(row, all.columnOf(QStringLiteral("tablo")));
                actions << tables.join(QLatin1Char(','));
            }
            return 0;
        });
        fx->ana->command(QStringLiteral("islemgecmisi"))->trigger();
        QCOMPARE(d.last().dialogName, QStringLiteral("islemgecmisiform"));
        QCOMPARE(seen, QStringList{QStringLiteral("admin|Ekleme")});
        // The new group's matrix rows, one per device, written by one statement: one action below the
        // group's own record.
        const int devices = m_db->count(QStringLiteral("cihazlar"));
        // With more than one device, the matrix action has several rows, which tells it apart from
        // the single-row group action.
        QVERIFY(devices > 1);
        QStringList matrix;
        for (int i = 0; i < devices; ++i)
            matrix << QStringLiteral("kapi_yetkileri");
        QCOMPARE(actions, (QStringList{QStringLiteral("gruplar"), matrix.join(QLatin1Char(','))}));
    }
};

QTEST_MAIN(TstSiteReports)
#include "tst_site_reports.moc"
