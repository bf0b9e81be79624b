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

// Runs the built report program as a child process against a database seeded with the fixture plus
// two users, and checks the exit code, standard output and standard error of each run.
class TstReportTool : public QObject {
    Q_OBJECT
private:
    // Both live for the whole suite; unreachableServer swaps the home for one pointing at a dead
    // port and then puts a working one back.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TestHome> m_home;

    // code is the exit code, or -1 when the program crashed or was killed; out stays as bytes so
    // the CSV byte order mark can be checked.
    struct Run {
        int code = -1;
        QByteArray out;
        QString err;
    };
    Run report(const QStringList& args) {
        QProcess p;
        // As under cron: no session, so no runtime folder.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        p.setProcessEnvironment(env);
        p.start(binDir() + QStringLiteral("/report"), args);
        // A run still going after two minutes is killed, which gives a crash exit status and so
        // code -1 below.
        if (!p.waitForFinished(120000)) p.kill();
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
                QString::fromUtf8(p.readAllStandardError())};
    }
    // Drops the three-byte UTF-8 byte order mark the CSV starts with, then splits on CRLF;
    // SkipEmptyParts removes the empty piece after the last line ending, leaving header, rows and
    // footer.
    static QStringList lines(const QByteArray& csv) {
        return QString::fromUtf8(csv.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase() {
        m_db = std::make_unique<TestDatabase>(QStringLiteral("rept"));
        QVERIFY2(m_db->isReady(), qPrintable(m_db->error()));
        QVERIFY(m_db->run(reportFixtureSql()));
        // beta may run reports but is limited to company 2 through sirketyetki; norights has
        // tumsirket set but raporlar 0, and refused() expects it to be turned away.
        QVERIFY(m_db->run(QStringLiteral(
            "insert into users (kullanici, sifre, yetki, raporlar, tumsirket, sirketyetki) values"
            " ('beta', 'x', 0, 1, 0, '\"2\"'), ('norights', 'x', 0, 0, 1, '')")));
        // The home is built from the database's parameters; unreachableServer shows that the
        // program takes its connection from there.
        m_home = std::make_unique<TestHome>(m_db->params());
    }
    void cleanupTestCase() {
        // The home goes before the database it points to.
        m_home.reset();
        m_db.reset();
    }

    void csvToStandardOutput() {
        // Kind 3 over 1–5 November: AHMET has three passages (two on the 2nd, one on the 3rd),
        // AYŞE two, and CAN one, since his 10 November passage is out of range. Persons 4 and 5
        // have none and get no line. The footer sums Miktar: 3 + 2 + 1 = 6.
        const Run r = report({"--kind", "3", "--from", "2026-11-01", "--to", "2026-11-05", "--csv", "-"});
        QCOMPARE(r.code, 0);
        // The UTF-8 byte order mark is written also when the CSV goes to standard output.
        QVERIFY(r.out.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(lines(r.out), (QStringList{"Kart No;Adı Soyadı;Şirket;Departman;Bölüm;Miktar",
                                            "00101;AHMET YILMAZ;Alfa;Üretim;Montaj;3",
                                            "00102;AYŞE DEMİR;Beta;Ar-Ge;Montaj;2",
                                            "00103;CAN ÖZ;Alfa;Ar-Ge;Montaj;1", ";;;;Toplam:;6"}));
    }

    void filtersAndUser() {
        // Device 3 saw three November passages: AYŞE's on the 2nd has giris_izin 2 and is dropped
        // by --permission 1, while CAN's on the 3rd and 10th remain. That gives header, two rows
        // and footer, and kind 8 orders by date, so the 3rd comes first.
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
        // beta's company 2 holds only AYŞE, so person 1 of the chosen pair is dropped and the
        // total is her two passages.
        QCOMPARE(lines(r.out).mid(1), (QStringList{"00102;AYŞE DEMİR;Beta;Ar-Ge;Montaj;2", ";;;;Toplam:;2"}));
        // Kind 12 lists personnel and needs no dates; --group 1 puts the company first, and the
        // footer counts all five people.
        r = report({"--kind", "12", "--group", "1", "--csv", "-"});
        QCOMPARE(r.code, 0);
        QCOMPARE(lines(r.out).first(), QStringLiteral("Şirket;Kart No;Adı Soyadı;Departman;Bölüm"));
        QCOMPARE(lines(r.out).last(), QStringLiteral(";;;Toplam:;5"));
    }

    void files() {
        QTemporaryDir dir;
        // Each format's file must start with its own magic bytes: the zip header of xlsx, %PDF, or
        // the html tag.
        for (const char* kind : {"xlsx", "pdf", "html"}) {
            const QString path = dir.filePath(QStringLiteral("r.") + QLatin1String(kind));
            const Run r = report({"--kind", "0", "--from", "2026-11-01", "--to", "2026-11-30",
                                  QStringLiteral("--") + QLatin1String(kind), path});
            QVERIFY2(r.code == 0, qPrintable(r.err));
            QCOMPARE(r.err, QString()); // a scheduled run that worked sends no mail
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray head = f.read(5);
            if (qstrcmp(kind, "xlsx") == 0) QVERIFY(head.startsWith("PK"));
            if (qstrcmp(kind, "pdf") == 0) QVERIFY(head.startsWith("%PDF"));
            if (qstrcmp(kind, "html") == 0) QVERIFY(head.startsWith("<html"));
        }
        // Nothing found: said so, no file.
        const QString empty = dir.filePath(QStringLiteral("empty.csv"));
        // January 2020 has no passages, so the run exits with code 1, writes a message on standard
        // error and creates no file.
        Run r = report({"--kind", "0", "--from", "2020-01-01", "--to", "2020-01-31", "--csv", empty});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains(QStringLiteral("kayıt yok")));
        QVERIFY(!QFile::exists(empty));
        // An unwritable path: a clear message and nothing left behind.
        r = report({"--kind", "3", "--from", "2026-11-01", "--to", "2026-11-30", "--csv", dir.path()});
        QCOMPARE(r.code, 3);
        QVERIFY(r.err.contains(QStringLiteral("yazılamadı")));
    }

    // Who is inside now: each person's latest granted passage at a counted door is an entry; visitors of an
    // open visit count unless they went out; the operator's scope holds for both.
    void rollCall() {
        // Two visitor cards: ZEYNEP's visit to person 1 has cikis_durum 0 and stays; ALİ's has
        // cikis_durum 1 and is left out.
        QVERIFY(m_db->run(QStringLiteral(
            "insert into ziyaretci_bilgileri (id, adisoyadi, firma) values (1, 'ZEYNEP ARSLAN', 'Örnek'),"
            " (2, 'ALİ VELİ', 'Diğer');"
            "insert into ziyaretci_kartlari (id, kartno, ziyaretci_id, ziyaret_edilen, tarih_basla, "
            "cikis_durum)"
            " values (1, '90001', 1, 1, '2026-11-02 09:30:00', 0), (2, '90002', 2, 2, '2026-11-02 09:40:00', "
            "1);")));
        // At door group 1, AHMET's latest granted passage is his 08:05 entry on the 3rd. AYŞE's is
        // her 08:10 entry, because her 09:00 passage was at the depot and refused. CAN never
        // passed door 1. With ZEYNEP that makes three people plus header and footer: five lines.
        Run r = report({"--inside", "--doors", "1", "--csv", "-"});
        QCOMPARE(r.code, 0);
        const QStringList all = lines(r.out);
        QCOMPARE(all.first(), QStringLiteral("Departman;Adı Soyadı;Kart No;Tür;Şirket;Bölüm;Kapı;Cihaz;"
                                             "Giriş Tarihi;Giriş Saati;Ziyaret Edilen"));
        QVERIFY2(
            all.contains(QStringLiteral("Ar-Ge;AYŞE DEMİR;00102;Personel;Beta;Montaj;Ana Giriş;Turnike 1;"
                                        "02.11.2026;08:10;")),
            qPrintable(all.join(QLatin1Char('\n'))));
        QVERIFY(
            all.contains(QStringLiteral("Üretim;AHMET YILMAZ;00101;Personel;Alfa;Montaj;Ana Giriş;Turnike 1;"
                                        "03.11.2026;08:05;")));
        // A visitor row has Ziyaretçiler as department and Ziyaretçi as type, no section, door or
        // device, and names the visited person in the last column.
        QVERIFY(all.contains(
            QStringLiteral("Ziyaretçiler;ZEYNEP ARSLAN;90001;Ziyaretçi;Örnek;;;;02.11.2026;09:30;"
                           "AHMET YILMAZ")));
        QCOMPARE(all.size(), 5);
        QVERIFY(all.last().endsWith(QStringLiteral("Toplam:;3")) ||
                all.last().contains(QStringLiteral("Toplam:")));
        // The depot door alone: only the one whose latest granted passage there is an entry.
        r = report({"--inside", "--doors", "2", "--csv", "-"});
        QCOMPARE(r.code, 0);
        QVERIFY(
            lines(r.out).contains(QStringLiteral("Ar-Ge;CAN ÖZ;00103;Personel;Alfa;Montaj;Depo;Depo Kapısı;"
                                                 "10.11.2026;10:00;")));
        // A user restricted to company 2 sees AYŞE, and no visitor of someone outside the scope.
        r = report({"--inside", "--doors", "1", "--user", "beta", "--csv", "-"});
        QCOMPARE(r.code, 0);
        QCOMPARE(lines(r.out).size(), 3);
        QVERIFY(lines(r.out).at(1).startsWith(QStringLiteral("Ar-Ge;AYŞE DEMİR;")));
        // The visitor rows are removed so later slots see the fixture alone.
        QVERIFY(
            m_db->run(QStringLiteral("delete from ziyaretci_bilgileri; delete from ziyaretci_kartlari;")));
    }

    void changeHistory() {
        // Three log rows: ayse's change on 2 November, mehmet's delete on 3 November, and ayse's
        // insert on 1 December, which falls outside the November range.
        QVERIFY(m_db->run(QStringLiteral(
            "insert into islem_gecmisi (tarih, kullanici, tablo, kayit_id, islem, degisiklikler) values"
            " ('2026-11-02 10:00:00', 'ayse', 'personel_kartlari', 3, 'Değişiklik', "
            "'{\"adi\":{\"eski\":\"A\",\"yeni\":\"B\"},\"bolum_kod\":{\"eski\":1,\"yeni\":null},\"kartno\":{"
            "\"eski\":null,\"yeni\":\"00103\"},\"personelresmi\":{\"degisti\":true}}'),"
            " ('2026-11-03 11:00:00', 'mehmet', 'gruplar', 1, 'Silme', NULL),"
            " ('2026-12-01 09:00:00', 'ayse', 'gruplar', 2, 'Ekleme', NULL);")));
        // Only ayse's 2 November row matches both operator and range: header, one row, footer.
        Run r = report(
            {"--audit", "--from", "2026-11-01", "--to", "2026-11-30", "--operator", "ayse", "--csv", "-"});
        QCOMPARE(r.code, 0);
        QCOMPARE(lines(r.out).size(), 3);
        // The changed columns as an officer reads them; the photo only as changed.
        QVERIFY2(lines(r.out).at(1).startsWith(QStringLiteral(
                     "02.11.2026;10:00;ayse;personel_kartlari;3;Değişiklik;"
                     "adi: A → B, bolum_kod: 1 → (boş), kartno: 00103, personelresmi: değişti;")),
                 qPrintable(lines(r.out).at(1)));
        // Both gruplar rows, 3 November and 1 December, fall inside November–December, giving four
        // lines.
        r = report(
            {"--audit", "--from", "2026-11-01", "--to", "2026-12-31", "--table", "gruplar", "--csv", "-"});
        QCOMPARE(lines(r.out).size(), 4);
        // Full rights only, as in the console.
        r = report({"--audit", "--from", "2026-11-01", "--to", "2026-12-31", "--user", "beta", "--csv", "-"});
        // beta has raporlar 1 but yetki 0, and the audit is refused with exit code 2.
        QCOMPARE(r.code, 2);
        QVERIFY(r.err.contains(QStringLiteral("yetkiniz yok")));
        QVERIFY(m_db->run(QStringLiteral("delete from islem_gecmisi;")));
    }

    void refused_data() {
        // Each row gives the arguments and a piece of text the error output must contain. ok is a
        // valid range with CSV to standard output, appended so that only the tested argument
        // differs.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        const QStringList ok = {"--from", "2026-11-01", "--to", "2026-11-30", "--csv", "-"};
        QTest::addRow("unknown option")
            << (QStringList{"--kind", "1", "--bogus"} + ok) << "unknown option --bogus";
        // Kinds run from 0 to 12, so 13 is refused.
        QTest::addRow("kind out of range") << (QStringList{"--kind", "13"} + ok) << "--kind";
        QTest::addRow("no kind") << ok << "--kind is needed";
        // Month 13 makes the date unreadable; the message names the option.
        QTest::addRow("bad date") << QStringList{"--kind", "1",          "--from", "2026-13-01",
                                                 "--to",   "2026-11-30", "--csv",  "-"}
                                  << "--from";
        QTest::addRow("reversed dates")
            << QStringList{"--kind", "1", "--from", "2026-11-30", "--to", "2026-11-01", "--csv", "-"}
            << "before the start date";
        QTest::addRow("missing dates") << QStringList{"--kind", "1", "--csv", "-"} << "--from and --to";
        // No output option is given at all.
        QTest::addRow("no output") << QStringList{"--kind", "1", "--from", "2026-11-01", "--to", "2026-11-30"}
                                   << "is needed";
        QTest::addRow("two outputs") << (QStringList{"--kind", "1", "--html", "x"} + ok) << "only one output";
        QTest::addRow("json of a passage report")
            << QStringList{"--kind", "1", "--from", "2026-11-01", "--to", "2026-11-30", "--json", "-"}
            << "--json is for --inside only";
        QTest::addRow("ids are numbers")
            << (QStringList{"--kind", "1", "--persons", "1,x) or (1=1"} + ok) << "--persons";
        // The verify values the statement tests accept are three 0/1 flags such as 101; 12 is
        // refused.
        QTest::addRow("verify text") << (QStringList{"--kind", "1", "--verify", "12"} + ok) << "--verify";
        QTest::addRow("direction") << (QStringList{"--kind", "1", "--direction", "3"} + ok) << "--direction";
        QTest::addRow("unknown user")
            << (QStringList{"--kind", "1", "--user", "nobody"} + ok) << "bulunamadı";
        QTest::addRow("user without the report right")
            << (QStringList{"--kind", "1", "--user", "norights"} + ok) << "yetkiniz yok";
    }
    // Every refused run exits with code 2, explains itself on standard error and writes nothing to
    // standard output, even where --csv - was given.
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
        // Port 0 lets the system pick a free port; closing the server leaves a port with no
        // listener.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        ConnectionParams params = m_db->params();
        params.port = port;
        // The shared home is dropped first, and a working one is built after the block so the
        // slots that follow reach the server again.
        m_home.reset();
        {
            TestHome away(params);
            const Run r = report({"--kind", "3", "--from", "2026-11-01", "--to", "2026-11-30", "--csv", "-"});
            // A failed connection exits with code 2 like a refused run and leaves a message on
            // standard error.
            QCOMPARE(r.code, 2);
            QVERIFY(!r.err.isEmpty());
        }
        m_home = std::make_unique<TestHome>(m_db->params());
    }

    void help() {
        // --help exits with 0 and prints the options to standard output.
        const Run r = report({"--help"});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.contains("--kind"));
    }
};

QTEST_MAIN(TstReportTool)
#include "tst_report_tool.moc"
