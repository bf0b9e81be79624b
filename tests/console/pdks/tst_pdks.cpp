// The attendance (PDKS) link: the settings window and its second connection, and the synchronisation of
// personnel run from the main window's command against an attendance database on the test server.
#include "../shell/ShellFixture.h"
#include "TcpProxy.h"
#include "console/pdks/PdksAyarForm.h"
#include "console/pdks/PdksCommands.h"
#include "console/pdks/PersonelEsitle.h"
#include "platform/db/AuditTrail.h"
#include "platform/db/DbError.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// With VELTRANA_SCREENSHOT_DIR set, the window is also saved as a picture for the documentation.
void screenshot(QWidget& w, const char* name) {
    const QString dir = qEnvironmentVariable("VELTRANA_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QApplication::processEvents();
    w.grab().save(dir + QLatin1Char('/') + QLatin1String(name));
}

// The attendance program's own table: the columns this system reads and some of its own.
const char* PdksSchema = R"(
create table personel_kartlari (
  id int unsigned not null auto_increment primary key,
  kartno varchar(20), sicilno varchar(20), unvani varchar(30), adi varchar(20), soyadi varchar(20),
  sirket_kod int, bolum_kod int, departman_kod int, giristarihi date, cikistarihi date, personelresmi blob,
  vardiya int default 3
);
insert into personel_kartlari (kartno, sicilno, unvani, adi, soyadi, sirket_kod, bolum_kod, departman_kod,
  giristarihi, cikistarihi, personelresmi) values
  ('0000000101', 'S-1', 'USTA', 'AYŞE', 'DEMİR', 1, 2, 3, '2010-05-01', '2012-01-31', x'FFD8FF00E0'),
  ('0000000102', 'S-2', 'USTA', 'ALİ', 'KAYA', 1, 2, 3, '2011-01-01', NULL, NULL),
  ('0000000103', 'var', 'ŞEF', 'CAN', 'ÖZ', NULL, NULL, NULL, NULL, NULL, NULL),
  ('0000000104', '', 'ŞEF', 'BOŞ', 'SİCİL', NULL, NULL, NULL, '2011-01-01', NULL, NULL);
)";

// access.ini's [personelesitle] pointed at the attendance server.
void pointAtPdks(ShellFixture& f, const ConnectionParams& p) {
    for (const auto& [key, value] : {std::pair{"server", p.host},
                                     {"user", p.user},
                                     {"password", p.password},
                                     {"database", p.database},
                                     {"port", QString::number(p.port)}})
        f.home.set(QStringLiteral("personelesitle"), QString::fromLatin1(key), value);
}

// The console with the PDKS commands, logged in as a full-rights operator who drives no device.
void startLoggedIn(ShellFixture& f) {
    f.addUser(QStringLiteral("op"), QStringLiteral("pw"),
              {{QStringLiteral("yetki"), 1}, {QStringLiteral("programyetkisi"), 0}});
    f.autoLogin(QStringLiteral("op"), QStringLiteral("pw"));
    f.create();
    registerPdksCommands(*f.ana);
    f.ana->firstShow();
}

} // namespace

class TestPdks : public QObject {
    Q_OBJECT
private slots:
    void settingsWindow();
    void synchronisation();
    void unreachableOrNotChosen();
    void valuesThatDoNotFit();
    void lostCommitOfABatch_data();
    void lostCommitOfABatch();
};

void TestPdks::settingsWindow() {
    TestDatabase db(QStringLiteral("pdksl"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    TestHome home(db.params());
    const QString iniPath = home.file(QStringLiteral("access.ini"));
    IniFile ini(iniPath);
    ini.setOwnerOnly(true);
    auto read = [&](const char* key) {
        return IniFile(iniPath).readString(QStringLiteral("personelesitle"), QString::fromLatin1(key),
                                           QStringLiteral("<none>"));
    };
    ScriptedDialogs dialogs;
    PdksAyarForm form(ini);
    QCOMPARE(form.windowTitle(), QStringLiteral("PDKS Bağlantı Ayarları"));
    // Before the first showing the combo holds its initial "Sicil No".
    QCOMPARE(form.kaynak(), 1);

    form.show();
    auto* sunucu = form.findChild<QLineEdit*>(QStringLiteral("sunucuedit"));
    auto* kullanici = form.findChild<QLineEdit*>(QStringLiteral("kullaniciedit"));
    auto* parola = form.findChild<QLineEdit*>(QStringLiteral("parolaedit"));
    auto* veritabani = form.findChild<QLineEdit*>(QStringLiteral("veritabaniedit"));
    QCOMPARE(sunucu->text(), QStringLiteral("localhost"));
    QCOMPARE(kullanici->text(), QStringLiteral("root"));
    QCOMPARE(parola->text(), QStringLiteral("qoz"));
    QCOMPARE(parola->echoMode(), QLineEdit::Password);
    QCOMPARE(veritabani->text(), QStringLiteral("veltrana_2005"));
    QCOMPARE(form.kaynak(), -1); // the default 299 chooses nothing
    QVERIFY(!form.kartnoCombo()->isEnabled());

    // Closing without a successful "Bağlan" writes nothing.
    form.findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click(); // localhost:3306 is not the test server
    QVERIFY(!form.kartnoCombo()->isEnabled());
    form.reject();
    QCOMPARE(read("server"), QStringLiteral("<none>"));

    const ConnectionParams p = testServerParams(db.name());
    home.set(QStringLiteral("personelesitle"), QStringLiteral("port"), QString::number(p.port));
    form.show();
    sunucu->setText(p.host);
    kullanici->setText(p.user);
    parola->setText(p.password);
    veritabani->setText(p.database);
    // "Ayarları Kaydet" without a connection keeps the field choice out.
    form.findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
    QCOMPARE(read("server"), p.host);
    QCOMPARE(read("kartno"), QStringLiteral("<none>"));
    form.findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
    QVERIFY(form.kartnoCombo()->isEnabled());
    QVERIFY(form.pdks().isOpen());
    form.kartnoCombo()->setCurrentIndex(2);
    screenshot(form, "pdks-settings.png");
    form.reject();
    QCOMPARE(read("kartno"), QStringLiteral("2"));
    QCOMPARE(read("database"), p.database);
    QCOMPARE(read("password"), p.password);
    QVERIFY(!form.pdks().isOpen());
    // The file holding the password stays private.
    QCOMPARE(QFile::permissions(iniPath) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    // Shown again: the stored choice.
    form.show();
    QCOMPARE(form.kaynak(), 2);
    QVERIFY(!form.kartnoCombo()->isEnabled());
    form.reject();
    QCOMPARE(dialogs.records().size(), 0);
}

void TestPdks::synchronisation() {
    TestDatabase db(QStringLiteral("pdksl"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    TestDatabase pdksDb(QStringLiteral("pdksr"), TestDatabase::Schema::Empty);
    QVERIFY2(pdksDb.isReady(), qPrintable(pdksDb.error()));
    QVERIFY(pdksDb.run(QString::fromUtf8(PdksSchema)));
    // A local person whose card number is the attendance "S-2": not copied again.
    QVERIFY(db.run(QStringLiteral("insert into personel_kartlari (kartno, adi) values ('s-2', 'YEREL')")));

    ShellFixture f(db);
    pointAtPdks(f, pdksDb.params());
    ScriptedDialogs dialogs;
    startLoggedIn(f);
    QVERIFY(f.ana->loggedIn());
    Dataset* personel = f.ana->data().PersonelTable;
    QCOMPARE(personel->rowCount(), 1);

    // "No": nothing happens.
    dialogs.answer(Dialogs::No);
    f.ana->command(QStringLiteral("personel_esitle"))->trigger();
    QCOMPARE(dialogs.last().caption, QStringLiteral("Personel Eşitle"));
    QCOMPARE(dialogs.last().text,
             QStringLiteral(
                 "Veltrana PDKS programındaki personelleri programa aktarmak istediğinizden emin misiniz? "));
    QCOMPARE(dialogs.last().icon, Dialogs::Icon::Warning);
    QCOMPARE(db.count(QStringLiteral("personel_kartlari")), 1);

    // The window has not been shown: the source is "Sicil No".
    dialogs.answer(Dialogs::Yes);
    f.ana->command(QStringLiteral("personel_esitle"))->trigger();
    QCOMPARE(dialogs.records().size(), 2);
    QCOMPARE(db.count(QStringLiteral("personel_kartlari")), 3);
    QCOMPARE(personel->rowCount(), 3);
    const SqlResult r = db.admin().exec(
        QStringLiteral("select kartno, adi, soyadi, sirket_kod, bolum_kod, departman_kod, giristarihi, "
                       "cikistarihi, personelresmi, "
                       "unvani, grup_kod from personel_kartlari where kartno <> 's-2' order by kartno"));
    QCOMPARE(r.rows.size(), 2);
    const QSqlRecord s1 = r.rows[0];
    QCOMPARE(s1.value(0).toString(), QStringLiteral("S-1"));
    QCOMPARE(s1.value(1).toString(), QStringLiteral("AYŞE"));
    QCOMPARE(s1.value(2).toString(), QStringLiteral("DEMİR"));
    QCOMPARE((QList<int>{s1.value(3).toInt(), s1.value(4).toInt(), s1.value(5).toInt()}),
             (QList<int>{1, 2, 3}));
    QCOMPARE(s1.value(6).toDate(), QDate(2010, 5, 1));
    QCOMPARE(s1.value(7).toDate(), QDate(2012, 1, 31));
    QCOMPARE(s1.value(8).toByteArray(), QByteArray::fromHex("FFD8FF00E0"));
    QVERIFY(s1.value(9).isNull()); // no other column is written
    const QSqlRecord var = r.rows[1];
    QCOMPARE(var.value(0).toString(), QStringLiteral("var"));
    // No starting date in the attendance database: the column's own default; no leaving date: none.
    QCOMPARE(var.value(6).toDate(), QDate(2000, 1, 1));
    QVERIFY(var.value(7).isNull());
    QVERIFY(var.value(8).isNull());

    // The change history names the operator and the card numbers added.
    QCOMPARE(db.scalar(QStringLiteral("select concat(kullanici, ' ', aciklama) from islem_gecmisi where "
                                      "tablo = 'personel_kartlari' and islem = 'Ekleme'"))
                 .toString(),
             QStringLiteral("op PDKS'den 2 personel eklendi: S-1, var"));

    // A second run right after the first inserts nobody.
    dialogs.answer(Dialogs::Yes);
    f.ana->command(QStringLiteral("personel_esitle"))->trigger();
    QCOMPARE(db.count(QStringLiteral("personel_kartlari")), 3);

    // With "Kart No" chosen (and stored) in the settings window, the card numbers are copied.
    f.home.set(QStringLiteral("personelesitle"), QStringLiteral("kartno"), QStringLiteral("0"));
    PdksAyarForm& ayar = pdksayarform(*f.ana);
    ayar.show();
    ayar.reject();
    QCOMPARE(ayar.kaynak(), 0);
    dialogs.answer(Dialogs::Yes);
    f.ana->command(QStringLiteral("personel_esitle"))->trigger();
    QCOMPARE(db.count(QStringLiteral("personel_kartlari")), 7);
    QCOMPARE(dialogs.unanswered(), 0);
    QCOMPARE(dialogs.messages().size(), 4); // the questions only

    // The other tool commands open their windows: the offline import (a new one each time), the SQL
    // console and the settings window (the same one each time).
    QStringList opened;
    for (const char* command : {"A_BilgiTransferi", "acSQLIslemleri", "acSQLIslemleri", "pdksayarlari"}) {
        dialogs.answerDialog([&](QDialog* dlg) {
            opened << dlg->objectName() + QLatin1Char(':') + dlg->windowTitle();
            dlg->reject();
            return int(QDialog::Rejected);
        });
        f.ana->command(QString::fromLatin1(command))->trigger();
    }
    QCOMPARE(opened, (QStringList{"BilgileriAlForm:Cihazdan Veri Transferi", "SQLform:SQL İşlemleri",
                                  "SQLform:SQL İşlemleri", "pdksayarform:PDKS Bağlantı Ayarları"}));
    QCOMPARE(f.ana->findChildren<QDialog*>(QStringLiteral("SQLform")).size(), 1);
    QCOMPARE(dialogs.pendingAnswers(), 0);
}

void TestPdks::unreachableOrNotChosen() {
    TestDatabase db(QStringLiteral("pdksl"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    ShellFixture f(db);
    f.home.set(QStringLiteral("personelesitle"), QStringLiteral("server"), QStringLiteral("127.0.0.1"));
    f.home.set(QStringLiteral("personelesitle"), QStringLiteral("port"), QStringLiteral("1"));
    ScriptedDialogs dialogs;
    startLoggedIn(f);
    QVERIFY(f.ana->loggedIn());
    dialogs.clear();

    const QString unreachable =
        QStringLiteral("PDKS veritabanıyla bağlantı kurulamadı. PDKS Bağlantı Ayarlarını kontrol ediniz.");
    const QString notChosen = QStringLiteral(
        "Personel No nereden aktarılacağı seçilmemiş. PDKS'den aktarım ayarlarını kontrol ediniz.");
    dialogs.answer(Dialogs::Yes);
    f.ana->command(QStringLiteral("personel_esitle"))->trigger();
    QCOMPARE(dialogs.messages().mid(1), QStringList{unreachable});
    QCOMPARE(dialogs.last().caption, QStringLiteral("UYARI"));

    // Once the settings window has shown the stored (default) choice, nothing is chosen.
    PdksAyarForm& ayar = pdksayarform(*f.ana);
    ayar.show();
    ayar.reject();
    dialogs.clear();
    dialogs.answer(Dialogs::Yes);
    f.ana->command(QStringLiteral("personel_esitle"))->trigger();
    QCOMPARE(dialogs.messages().mid(1), (QStringList{unreachable, notChosen}));
    QCOMPARE(db.count(QStringLiteral("personel_kartlari")), 0);
    // The settings were never written.
    QCOMPARE(f.ini(QStringLiteral("personelesitle"), QStringLiteral("kartno")), QStringLiteral("<none>"));

    QCOMPARE(dialogs.unanswered(), 0);
}

// A person whose values do not fit the local columns was stored cut (the card number to 16 characters, which
// then collided with every later run) or stopped the run. Now the person is left out, counted, logged and
// named to the operator; the others are copied, and a second run right after the first inserts nobody.
void TestPdks::valuesThatDoNotFit() {
    TestDatabase db(QStringLiteral("pdksl"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    TestDatabase pdksDb(QStringLiteral("pdksr"), TestDatabase::Schema::Empty);
    QVERIFY2(pdksDb.isReady(), qPrintable(pdksDb.error()));
    QVERIFY(pdksDb.run(QString::fromUtf8(PdksSchema)));
    QVERIFY(pdksDb.run(QStringLiteral("alter table personel_kartlari modify adi text;")));
    QVERIFY(pdksDb.admin()
                .exec(QStringLiteral("insert into personel_kartlari (kartno, sicilno, adi) values "
                                     "('0000000105', 'S-1234567890123456A', 'UZUN SİCİL'), "
                                     "('0000000106', 'S-UZUN', ?), ('0000000107', 'S-7', 'SONRAKİ')"),
                      {QString(10000, QLatin1Char('A'))})
                .ok);

    ShellFixture f(db);
    pointAtPdks(f, pdksDb.params());
    ScriptedDialogs dialogs;
    startLoggedIn(f);
    QVERIFY(f.ana->loggedIn());

    const QString refused =
        QStringLiteral("2 personel aktarılamadı; değerleri bu programın alanlarına sığmıyor:\n"
                       "S-1234567890123456A: kartno alanına sığmıyor\n"
                       "S-UZUN: adi alanına sığmıyor");
    const QString cards =
        QStringLiteral("select group_concat(kartno order by kartno) from personel_kartlari");
    for (int run = 1; run <= 2; ++run) {
        dialogs.clear();
        dialogs.answer(Dialogs::Yes);
        f.ana->command(QStringLiteral("personel_esitle"))->trigger();
        QCOMPARE(dialogs.messages().size(), 2);
        QCOMPARE(dialogs.last().caption, QStringLiteral("UYARI"));
        QCOMPARE(dialogs.last().text, refused);
        // Sicil numbers by default; the persons before and after the refused ones are there, nothing cut.
        QCOMPARE(db.scalar(cards).toString(), QStringLiteral("S-1,S-2,S-7,var"));
        QCOMPARE(db.count(QStringLiteral("personel_kartlari"), QStringLiteral("adi like 'AAAA%'")), 0);
    }
    QCOMPARE(dialogs.unanswered(), 0);
}

// A batch of persons (with its history record) whose COMMIT loses its answer fails the run: trying the rows
// one by one, as after a refused row, could add them twice.
void TestPdks::lostCommitOfABatch_data() {
    QTest::addColumn<TcpProxy::Cut>("where");
    QTest::newRow("cut before") << TcpProxy::Cut::BeforeStatement;
    QTest::newRow("cut after") << TcpProxy::Cut::AfterStatement;
}

void TestPdks::lostCommitOfABatch() {
    QFETCH(TcpProxy::Cut, where);
    TestDatabase db(QStringLiteral("pdksl"));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    TestDatabase pdksDb(QStringLiteral("pdksr"), TestDatabase::Schema::Empty);
    QVERIFY2(pdksDb.isReady(), qPrintable(pdksDb.error()));
    QVERIFY(pdksDb.run(QString::fromUtf8(PdksSchema)));
    TcpProxy relay(db.params().host, quint16(db.params().port));
    ConnectionParams p = db.params();
    p.port = relay.port();
    Connection local(QStringLiteral("relayed"));
    QVERIFY2(local.open(p), qPrintable(local.lastError()));
    AuditTrail trail(local);
    trail.setOperator(QStringLiteral("op"));

    relay.cutAt("COMMIT", where);
    PersonelEsitle esitle(local, pdksDb.admin());
    try {
        esitle.run(0);
        QFAIL("a lost COMMIT passed as done");
    } catch (const DbError& e) {
        QVERIFY(e.outcomeUnknown());
        QVERIFY2(e.message().contains(QStringLiteral("sonucu bilinmiyor")), qPrintable(e.message()));
    }
    QCOMPARE(relay.seen(), 1);
    const int added = where == TcpProxy::Cut::AfterStatement ? 4 : 0;
    QCOMPARE(db.count(QStringLiteral("personel_kartlari")), added);
    QCOMPARE(db.count(QStringLiteral("islem_gecmisi")), added ? 1 : 0);
}

QTEST_MAIN(TestPdks)
#include "tst_pdks.moc"
