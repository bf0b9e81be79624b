// The `report` program against a small site: CSV as scripts read it, the other files, the user's
// restriction and every way a run is refused.
#include "ReportFixture.h"
#include "TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class TstReportTool : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TestHome> m_home;

    struct Run {
        int code = -1;
        QByteArray out;
        QString err;
    };
    Run report(const QStringList& args) {
        QProcess p;
        p.start(binDir() + QStringLiteral("/report"), args);
        if (!p.waitForFinished(120000)) p.kill();
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
                QString::fromUtf8(p.readAllStandardError())};
    }
    static QStringList lines(const QByteArray& csv) {
        return QString::fromUtf8(csv.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase() {
        m_db = std::make_unique<TestDatabase>(QStringLiteral("rept"));
        QVERIFY2(m_db->isReady(), qPrintable(m_db->error()));
        QVERIFY(m_db->run(reportFixtureSql()));
        QVERIFY(m_db->run(QStringLiteral(
            "insert into users (kullanici, sifre, yetki, raporlar, tumsirket, sirketyetki) values"
            " ('beta', 'x', 0, 1, 0, '\"2\"'), ('norights', 'x', 0, 0, 1, '')")));
        m_home = std::make_unique<TestHome>(m_db->params());
    }
    void cleanupTestCase() {
        m_home.reset();
        m_db.reset();
    }

    void csvToStandardOutput() {
        const Run r = report({"--kind", "3", "--from", "2026-11-01", "--to", "2026-11-05", "--csv", "-"});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(lines(r.out), (QStringList{"Kart No;Adı Soyadı;Şirket;Departman;Bölüm;Miktar",
                                            "00101;AHMET YILMAZ;Alfa;Üretim;Montaj;3",
                                            "00102;AYŞE DEMİR;Beta;Ar-Ge;Montaj;2",
                                            "00103;CAN ÖZ;Alfa;Ar-Ge;Montaj;1", ";;;;Toplam:;6"}));
    }

    void filtersAndUser() {
        Run r = report({"--kind", "8", "--from", "2026-11-01", "--to", "2026-11-30", "--devices", "3",
                        "--permission", "1", "--csv", "-"});
        QCOMPARE(r.code, 0);
        QCOMPARE(lines(r.out).size(), 1 + 2 + 1);
        QCOMPARE(lines(r.out).first(),
                 QStringLiteral("Tarih;Kart No;Adı Soyadı;Şirket;Departman;Bölüm;Saat;Cihaz;"
                                "Gir/Çık;Kapı;İzin Durumu;Onay Tipi"));
        QVERIFY(lines(r.out).at(1).startsWith(QStringLiteral("03.11.2026;00103;CAN ÖZ;")));
        // The user's companies bound the report, also a hand-made choice of people.
        r = report({"--kind", "3", "--from", "2026-11-01", "--to", "2026-11-30", "--user", "beta",
                    "--persons", "1,2", "--csv", "-"});
        QCOMPARE(r.code, 0);
        QCOMPARE(lines(r.out).mid(1), (QStringList{"00102;AYŞE DEMİR;Beta;Ar-Ge;Montaj;2", ";;;;Toplam:;2"}));
        r = report({"--kind", "12", "--group", "1", "--csv", "-"});
        QCOMPARE(r.code, 0);
        QCOMPARE(lines(r.out).first(), QStringLiteral("Şirket;Kart No;Adı Soyadı;Departman;Bölüm"));
        QCOMPARE(lines(r.out).last(), QStringLiteral(";;;Toplam:;5"));
    }

    void files() {
        QTemporaryDir dir;
        for (const char* kind : {"xlsx", "pdf", "html"}) {
            const QString path = dir.filePath(QStringLiteral("r.") + QLatin1String(kind));
            const Run r = report({"--kind", "0", "--from", "2026-11-01", "--to", "2026-11-30",
                                  QStringLiteral("--") + QLatin1String(kind), path});
            QVERIFY2(r.code == 0, qPrintable(r.err));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray head = f.read(5);
            if (qstrcmp(kind, "xlsx") == 0) QVERIFY(head.startsWith("PK"));
            if (qstrcmp(kind, "pdf") == 0) QVERIFY(head.startsWith("%PDF"));
            if (qstrcmp(kind, "html") == 0) QVERIFY(head.startsWith("<html"));
        }
        // Nothing found: said so, no file.
        const QString empty = dir.filePath(QStringLiteral("empty.csv"));
        Run r = report({"--kind", "0", "--from", "2020-01-01", "--to", "2020-01-31", "--csv", empty});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains(QStringLiteral("kayıt yok")));
        QVERIFY(!QFile::exists(empty));
        // An unwritable path: a clear message and nothing left behind.
        r = report({"--kind", "3", "--from", "2026-11-01", "--to", "2026-11-30", "--csv", dir.path()});
        QCOMPARE(r.code, 3);
        QVERIFY(r.err.contains(QStringLiteral("yazılamadı")));
    }

    void refused_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        const QStringList ok = {"--from", "2026-11-01", "--to", "2026-11-30", "--csv", "-"};
        QTest::addRow("unknown option")
            << (QStringList{"--kind", "1", "--bogus"} + ok) << "bilinmeyen seçenek";
        QTest::addRow("kind out of range") << (QStringList{"--kind", "13"} + ok) << "--kind";
        QTest::addRow("no kind") << ok << "--kind gerekli";
        QTest::addRow("bad date") << QStringList{"--kind", "1",          "--from", "2026-13-01",
                                                 "--to",   "2026-11-30", "--csv",  "-"}
                                  << "--from";
        QTest::addRow("reversed dates")
            << QStringList{"--kind", "1", "--from", "2026-11-30", "--to", "2026-11-01", "--csv", "-"}
            << "önce";
        QTest::addRow("missing dates") << QStringList{"--kind", "1", "--csv", "-"} << "--from ve --to";
        QTest::addRow("no output") << QStringList{"--kind", "1", "--from", "2026-11-01", "--to", "2026-11-30"}
                                   << "gerekli";
        QTest::addRow("two outputs") << (QStringList{"--kind", "1", "--html", "x"} + ok) << "yalnız bir";
        QTest::addRow("ids are numbers")
            << (QStringList{"--kind", "1", "--persons", "1,x) or (1=1"} + ok) << "--persons";
        QTest::addRow("verify text") << (QStringList{"--kind", "1", "--verify", "12"} + ok) << "--verify";
        QTest::addRow("direction") << (QStringList{"--kind", "1", "--direction", "3"} + ok) << "--direction";
        QTest::addRow("unknown user")
            << (QStringList{"--kind", "1", "--user", "nobody"} + ok) << "bulunamadı";
        QTest::addRow("user without the report right")
            << (QStringList{"--kind", "1", "--user", "norights"} + ok) << "yetkiniz yok";
    }
    void refused() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Run r = report(args);
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }

    void unreachableServer() {
        // A port nobody listens on any more.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        ConnectionParams params = m_db->params();
        params.port = port;
        m_home.reset();
        {
            TestHome away(params);
            const Run r = report({"--kind", "3", "--from", "2026-11-01", "--to", "2026-11-30", "--csv", "-"});
            QCOMPARE(r.code, 2);
            QVERIFY(!r.err.isEmpty());
        }
        m_home = std::make_unique<TestHome>(m_db->params());
    }

    void help() {
        const Run r = report({"--help"});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.contains("--kind"));
    }
};

QTEST_MAIN(TstReportTool)
#include "tst_report_tool.moc"
