// The live movement monitor: bounding of hareketler, "Tabloyu Temizle", row colours and the photo slots.
#include "TestSupport.h"
#include "console/shell/MovementGrid.h"
#include "console/shell/MovementMonitor.h"
#include "platform/db/Dataset.h"
#include "platform/ui/DatasetModel.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QFont>
#include <QIcon>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// One Dataset over hareketler, newest first, is shared by every test; init empties hareketler and
// personel_kartlari before each test.
class TstMonitor : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connection> m_conn;
    std::unique_ptr<Dataset> m_table;

    // Inserts count rows for one card in a single statement. Minutes cycle from 00 to 59, so any
    // count gives valid times, and durummesaj is 1 when gecisdurum is 1 and 5 otherwise. Example:
    // count 2 gives rows timed 08:00:00 and 08:01:00.
    void addMovements(int count, const QString& kartno = QStringLiteral("00001"), int gecisdurum = 1) {
        QString sql = QStringLiteral("insert into hareketler (kartno, isim, tarih, saat, cihaz, gecisdurum, "
                                     "durummesaj, giris_cikis, gecis_tip) values ");
        for (int i = 0; i < count; ++i)
            sql += QStringLiteral("%1('%2', 'Ad', '2024-3-5', '08:%3:00', 1, %4, %5, 1, 2)")
                       .arg(i ? QStringLiteral(",") : QString(), kartno)
                       .arg(i % 60, 2, 10, QLatin1Char('0'))
                       .arg(gecisdurum)
                       .arg(gecisdurum == 1 ? 1 : 5);
        QVERIFY(m_db->run(sql + QLatin1Char(';')));
    }
    // Ids in ascending order, which the tests treat as insertion order, oldest first.
    QList<int> ids() {
        QList<int> out;
        for (const QSqlRecord& r : m_conn->exec(QStringLiteral("select id from hareketler order by id")).rows)
            out << r.value(0).toInt();
        return out;
    }
    // Encodes a 40×30 image of a single colour as JPEG bytes for the photo column; photoSlots
    // checks that size after decoding.
    static QByteArray jpeg(Qt::GlobalColor colour) {
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(colour);
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "JPEG");
        return bytes;
    }

private slots:
    void initTestCase() {
        m_db = std::make_unique<TestDatabase>(QStringLiteral("monitor"));
        QVERIFY2(m_db->isReady(), qPrintable(m_db->error()));
        m_conn = std::make_unique<Connection>(QStringLiteral("monitor"));
        QVERIFY(m_conn->open(m_db->params()));
        m_table = std::make_unique<Dataset>(*m_conn);
        // Descending order puts the newest movement in row 0.
        m_table->setSql(QStringLiteral("select * from hareketler order by id desc"));
        m_table->open();
    }
    void init() { QVERIFY(m_db->run(QStringLiteral("truncate hareketler; delete from personel_kartlari;"))); }

    // When the table holds more than limit rows, cut of the oldest are deleted, and left is what
    // remains. Example: 501 rows exceed 500, so 100 go and 401 remain; exactly 500 rows are not
    // over the limit, and 6 rows over a limit of 5 lose 2, leaving 4.
    void bounding_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("cut");
        QTest::addColumn<int>("left");
        QTest::newRow("501 with the defaults") << 501 << 500 << 100 << 401;
        QTest::newRow("500 are not cut") << 500 << 500 << 100 << 500;
        QTest::newRow("small limit") << 6 << 5 << 2 << 4;
        // With a limit of 0, three rows are over it, so 2 are removed; a cut of 10 empties a
        // three-row table, and a negative cut deletes nothing.
        QTest::newRow("limit 0 cuts any row") << 3 << 0 << 2 << 1;
        QTest::newRow("cut larger than the table") << 3 << 1 << 10 << 0;
        QTest::newRow("negative cut removes nothing") << 3 << 1 << -4 << 3;
    }
    void bounding() {
        QFETCH(int, rows);
        QFETCH(int, limit);
        QFETCH(int, cut);
        QFETCH(int, left);
        addMovements(rows);
        const QList<int> before = ids();
        MovementMonitor m;
        m.attach(m_conn.get(), m_table.get());
        m.setLimits(limit, cut);
        QSignalSpy refreshed(&m, &MovementMonitor::refreshed);
        // A single tick applies the bound and refreshes the dataset, which is announced by exactly
        // one refreshed signal.
        m.refreshTick();
        QCOMPARE(refreshed.size(), 1);
        // The oldest rows go first; the grid shows the newest first.
        QCOMPARE(ids(), before.mid(rows - left));
        QCOMPARE(m_table->rowCount(), left);
        if (left > 0) {
            // After the refresh the cursor is on row 0, which under the descending order holds the
            // largest id.
            QCOMPARE(m_table->currentRow(), 0);
            QCOMPARE(m_table->value(QStringLiteral("id")).toInt(), before.last());
        }
    }

    void clearTable() {
        addMovements(4);
        MovementMonitor m;
        m.attach(m_conn.get(), m_table.get());
        // The dataset is refreshed by hand because no tick has run yet.
        m_table->refresh();
        QCOMPARE(m_table->rowCount(), 4);
        // clearTable empties both the database table and the dataset it is attached to.
        m.clearTable();
        QCOMPARE(m_db->count(QStringLiteral("hareketler")), 0);
        QCOMPARE(m_table->rowCount(), 0);
    }

    void tickWithoutTableDoesNothing() {
        // Before the connection the timers may already run ("Tabloyu Güncelle" from access.ini).
        MovementMonitor m;
        // Without attach, neither tick may emit failed; the default intervals are 2000 ms for
        // movements and 1000 ms for photos.
        QSignalSpy failed(&m, &MovementMonitor::failed);
        m.refreshTick();
        m.photoTick();
        QCOMPARE(failed.size(), 0);
        QCOMPARE(m.hareketTimer()->interval(), 2000);
        QCOMPARE(m.resimTimer()->interval(), 1000);
    }

    void gridColoursAndTexts_data() {
        QTest::addColumn<int>("gecisdurum");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QString>("izinText");
        // gecisdurum 1 gives dark blue bold text, 2 and 3 give red, only 3 adds a text in the İzin
        // column, and 0 gives no colour at all, shown as an invalid QColor.
        QTest::newRow("allowed") << 1 << QColor(0, 0, 0xAA) << true << "";
        QTest::newRow("refused") << 2 << QColor(Qt::red) << false << "";
        QTest::newRow("undefined device") << 3 << QColor(Qt::red) << false << "Tanımsız Cihaz";
        QTest::newRow("other") << 0 << QColor() << false << "";
    }
    void gridColoursAndTexts() {
        QFETCH(int, gecisdurum);
        QFETCH(QColor, colour);
        QFETCH(bool, bold);
        QFETCH(QString, izinText);
        // Seeds device 7 and door group 3, which the movement below refers to through cihaz and
        // kapi_id, so the model can show their names.
        QVERIFY(m_db->run(QStringLiteral("delete from cihazlar; delete from kapi_gruplari;"
                                         "insert into cihazlar (cihazno, cihazadi) values (7, 'Ana Giriş');"
                                         "insert into kapi_gruplari (id, kapi_adi) values (3, 'Bina A');")));
        QVERIFY(m_db->run(QStringLiteral("insert into hareketler (kartno, isim, tarih, saat, kapi_id, cihaz, "
                                         "gecisdurum, durummesaj, giris_cikis, gecis_tip) values ('00009', "
                                         "'Tanımsız Personel', '2024-3-5', '17:45:30', 3, 7, %1, 5, 2, 1);")
                              .arg(gecisdurum)));
        Dataset cihaz(*m_conn), kapi(*m_conn);
        cihaz.setSql(QStringLiteral("select * from cihazlar order by cihazno"));
        cihaz.open();
        kapi.setSql(QStringLiteral("select * from kapi_gruplari"));
        kapi.open();
        m_table->refresh();
        // The model reads the movement dataset and looks up door and device names in the other two
        // datasets; QAbstractItemModelTester checks the model's consistency for as long as it
        // lives.
        MovementGridModel model(m_table.get(), &kapi, &cihaz);
        QAbstractItemModelTester tester(&model);
        QCOMPARE(model.columnCount(), int(MovementGridModel::ColumnCount));
        const QStringList captions{QStringLiteral("S.No"),    QStringLiteral("İzin"),
                                   QStringLiteral("Kart No"), QStringLiteral("Personel Adı Soyadı"),
                                   QStringLiteral("Tarih"),   QStringLiteral("Saat"),
                                   QStringLiteral("Kapı"),    QStringLiteral("Cihaz"),
                                   QStringLiteral("Gir/Çık"), QStringLiteral("Onay Şekli"),
                                   QStringLiteral("Açıklama")};
        for (int c = 0; c < captions.size(); ++c)
            QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), captions[c]);
        auto text = [&](int col) { return model.index(0, col).data().toString(); };
        QCOMPARE(text(MovementGridModel::Izin), izinText);
        // The seconds of 17:45:30 are dropped.
        QCOMPARE(text(MovementGridModel::Saat), QStringLiteral("17:45"));
        QCOMPARE(text(MovementGridModel::Kapi), QStringLiteral("Bina A"));
        QCOMPARE(text(MovementGridModel::Cihaz), QStringLiteral("Ana Giriş"));
        // The inserted giris_cikis of 2 is shown as "Çıkış", and the gecis_tip of 1 as "Parmak
        // İzi".
        QCOMPARE(text(MovementGridModel::GirCik), QStringLiteral("Çıkış"));
        QCOMPARE(text(MovementGridModel::OnaySekli), QStringLiteral("Parmak İzi"));
        QCOMPARE(text(MovementGridModel::Aciklama), QStringLiteral("Tanımsız Personel"));
        // The İzin column has a decoration for every gecisdurum except 0; Aciklama has one in
        // every row.
        QCOMPARE(model.index(0, MovementGridModel::Izin).data(Qt::DecorationRole).isValid(), gecisdurum != 0);
        QVERIFY(model.index(0, MovementGridModel::Aciklama).data(Qt::DecorationRole).isValid());
        // Every column of the row shares the same foreground colour and font weight; a missing
        // foreground is compared as an invalid QColor.
        for (int c = 0; c < model.columnCount(); ++c) {
            const QVariant fg = model.index(0, c).data(Qt::ForegroundRole);
            QCOMPARE(fg.isValid() ? fg.value<QColor>() : QColor(), colour);
            QCOMPARE(model.index(0, c).data(Qt::FontRole).value<QFont>().bold(), bold);
        }
        // Columns that may be elided carry their whole text as a tooltip.
        QCOMPARE(model.index(0, MovementGridModel::Isim).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("Tanımsız Personel"));
        QCOMPARE(model.index(0, MovementGridModel::Aciklama).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("Tanımsız Personel"));
        // A passage without a direction shows no raw code.
        QVERIFY(m_db->run(QStringLiteral("update hareketler set giris_cikis = 0;")));
        // The model reads the dataset rather than the database, so the dataset is refreshed after
        // the update.
        m_table->refresh();
        QCOMPARE(text(MovementGridModel::GirCik), QString());
    }

    void photoSlots() {
        // Three people: two with a JPEG photo, and one with no photo and an empty unvan.
        const std::tuple<const char*, const char*, const char*, QByteArray> people[] = {
            {"00001", "Ali", "Usta", jpeg(Qt::red)},
            {"00002", "Ayşe", "Şef", jpeg(Qt::green)},
            {"00003", "Can", "", QByteArray()}};
        for (const auto& [kart, ad, unvan, photo] : people) {
            const SqlResult r = m_db->admin().exec(
                QStringLiteral(
                    "insert into personel_kartlari (kartno, adi, unvani, personelresmi) values (?,?,?,?)"),
                {QString::fromUtf8(kart), QString::fromUtf8(ad), QString::fromUtf8(unvan), photo});
            QVERIFY2(r.ok, qPrintable(r.error));
        }
        // Only kartno, isim and gecisdurum 1 are given; the table's defaults fill the other
        // columns.
        auto move = [&](const char* kart, const char* isim) {
            QVERIFY(m_db->run(
                QStringLiteral("insert into hareketler (kartno, isim, gecisdurum) values ('%1', '%2', 1);")
                    .arg(QLatin1String(kart), QString::fromUtf8(isim))));
        };
        MovementMonitor m;
        m.attach(m_conn.get(), m_table.get());
        QSignalSpy changed(&m, &MovementMonitor::slotChanged);
        // The card numbers of the slots in order, with "" for a blank slot.
        auto cards = [&] {
            QStringList out;
            for (const PhotoSlot& s : m.photoSlots())
                out << s.kartno;
            return out;
        };

        move("00001", "Ali");
        move("99999", "Tanımsız Personel"); // unknown card: not in the photo column
        move("00002", "Ayşe");
        move("00003", "Can");
        // After four movements, one of them with an unknown card, the five slots hold the three
        // known cards, newest first, followed by two blanks.
        m.photoTick();
        QCOMPARE(cards(), (QStringList{"00003", "00002", "00001", "", ""}));
        QCOMPARE(m.photoSlots()[1].isim, QStringLiteral("Ayşe"));
        QCOMPARE(m.photoSlots()[1].unvan, QStringLiteral("Şef"));
        QVERIFY(m.photoSlots()[0].photo.isNull()); // no photo: empty picture
        QCOMPARE(m.photoSlots()[1].photo.size(), QSize(40, 30));
        // The first tick repaints all five slots: three are filled and two are emptied.
        QCOMPARE(changed.size(), 5);

        // Nothing new: no slot is repainted.
        changed.clear();
        m.photoTick();
        QCOMPARE(changed.size(), 2); // only the two blank slots are emptied again

        // The same person again: slot 1 keeps its picture, slot 2 shows the earlier movement.
        move("00003", "Can");
        changed.clear();
        m.photoTick();
        // The new movement for 00003 shifts the list down by one. Slot 0 keeps the same person and
        // is not repainted, while slots 1 to 3 change.
        QCOMPARE(cards(), (QStringList{"00003", "00003", "00002", "00001", ""}));
        QList<int> repainted;
        for (const QList<QVariant>& args : changed)
            repainted << args.first().toInt();
        QVERIFY(!repainted.contains(0));
        QVERIFY(repainted.contains(1) && repainted.contains(2) && repainted.contains(3));
    }
};

QTEST_MAIN(TstMonitor)
#include "tst_monitor.moc"
