// Who is inside now and the change history, through the main window's commands and their windows.
#include "../shell/ShellFixture.h"
#include "ReportFixture.h"
#include "console/reports/ReportModel.h"
#include "console/reports/ReportWindows.h"
#include "console/reports/SiteReportForm.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QTest>

class TstSiteReports : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_db;

    // The main window logged in as the user, with the report windows registered.
    std::unique_ptr<ShellFixture> start(const QString& user) {
        auto fx = std::make_unique<ShellFixture>(*m_db);
        fx->autoLogin(user, QStringLiteral("pw"));
        fx->home.set(QStringLiteral("ayarlar"), QStringLiteral("YoklamaKapilari"), QStringLiteral("1"));
        fx->create();
        registerReportWindows(*fx->ana);
        fx->ana->firstShow();
        return fx;
    }

private slots:
    void initTestCase() {
        m_db = std::make_unique<TestDatabase>(QStringLiteral("siterep"));
        QVERIFY2(m_db->isReady(), qPrintable(m_db->error()));
        QVERIFY(m_db->run(reportFixtureSql()));
        ShellFixture users(*m_db);
        users.addUser(QStringLiteral("admin"), QStringLiteral("pw"), {{"yetki", 1}});
        users.addUser(QStringLiteral("rapor"), QStringLiteral("pw"),
                      {{"yetki", 0}, {"raporlar", 1}, {"tumsirket", 0}, {"sirketyetki", "\"2\""}});
    }

    void rollCallWindowKeepsTheOperatorsScope() {
        ScriptedDialogs d;
        auto fx = start(QStringLiteral("rapor"));
        QVERIFY(fx->ana->loggedIn());
        QStringList names;
        d.answerDialog([&](QDialog* dlg) {
            auto* form = qobject_cast<SiteReportForm*>(dlg);
            if (!form) return 0;
            for (int r = 0; r < form->report().rowCount(); ++r)
                names << form->report().text(r, form->report().columnOf(QStringLiteral("adisoyadi")));
            return 0;
        });
        fx->ana->command(QStringLiteral("SuAnIcerdekiler"))->trigger();
        QCOMPARE(d.last().dialogName, QStringLiteral("icerdekilerform"));
        // Company 2 only: AYŞE entered by the turnstile; AHMET (company 1) is inside but out of scope.
        QCOMPARE(names, QStringList{QStringLiteral("AYŞE DEMİR")});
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
        d.answerDialog([&](QDialog* dlg) {
            auto* form = qobject_cast<SiteReportForm*>(dlg);
            if (!form) return 0;
            form->findChild<QComboBox*>(QStringLiteral("tablo"))->setCurrentText(QStringLiteral("gruplar"));
            form->findChild<QPushButton*>(QStringLiteral("listelebuton"))->click();
            const Report& r = form->report();
            for (int row = 0; row < r.rowCount(); ++row)
                seen << r.text(row, r.columnOf(QStringLiteral("kullanici"))) + QLatin1Char('|') +
                            r.text(row, r.columnOf(QStringLiteral("islem")));
            return 0;
        });
        fx->ana->command(QStringLiteral("islemgecmisi"))->trigger();
        QCOMPARE(d.last().dialogName, QStringLiteral("islemgecmisiform"));
        QCOMPARE(seen, QStringList{QStringLiteral("admin|Ekleme")});
    }
};

QTEST_MAIN(TstSiteReports)
#include "tst_site_reports.moc"
