// The console's start-up, login, rights and main window against the private server, headless.
#include "ShellFixture.h"
#include "console/shell/KullaniciForm.h"
#include "console/shell/LoginDialog.h"
#include "console/shell/MovementMonitor.h"
#include "platform/db/SqlMonitor.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTimer>
#include <QToolBox>
#include <QToolButton>

namespace {
// Fills the login dialog and presses "Bağlan" (or "İptal").
std::function<int(QDialog*)> typeLogin(const QString& name, const QString& password, bool remember = false) {
    // Returned as an answer for the scripted dialog queue: it fills the login form's fields and
    // reports acceptance, so the code under test reads the values as if they had been typed. Any
    // other dialog in that place is refused, so a misrouted dialog shows up as a cancelled login
    // rather than a dereference of a null cast.
    return [=](QDialog* d) {
        auto* login = qobject_cast<LoginDialog*>(d);
        if (!login) return int(QDialog::Rejected);
        login->userEdit()->setText(name);
        login->passwordEdit()->setText(password);
        login->rememberBox()->setChecked(remember);
        return int(QDialog::Accepted);
    };
}
} // namespace

// Each slot builds a fresh ShellFixture over one shared TestDatabase and queues its dialog answers
// in ScriptedDialogs before starting the window, because the window asks its questions while
// starting. The recorded dialogs and messages are then checked.
class TstWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;

private slots:
    // Made once for all slots; if QVERIFY2 fails here, the run stops with the database's error
    // text, as no slot can work without it.
    void initTestCase() {
        m_db = std::make_unique<TestDatabase>(QStringLiteral("shellwin"));
        QVERIFY2(m_db->isReady(), qPrintable(m_db->error()));
    }
    // Runs before every slot: emptying users and the operation history means each slot's addUser
    // ids and its single-row history queries see only that slot's rows.
    void init() { QVERIFY(m_db->run(QStringLiteral("delete from users; delete from islem_gecmisi;"))); }

    void connectionFailureEndsWithoutLogin() {
        ScriptedDialogs dlg;
        ShellFixture f(*m_db);
        // Port 1 on the loopback address is used as a place with no database server, so the
        // connection fails before any login dialog.
        f.home.set(QStringLiteral("login"), QStringLiteral("server"), QStringLiteral("127.0.0.1"));
        f.home.set(QStringLiteral("login"), QStringLiteral("port"), QStringLiteral("1"));
        AnaForm& ana = f.start();
        QVERIFY(ana.hasEnded());
        // Exit code 1 marks the failed connection; the normal exit later in this file gives 0.
        QCOMPARE(ana.exitCode(), 1);
        QVERIFY(!ana.loggedIn());
        QVERIFY(!ana.hasData());
        // The one record is the connection warning itself; nothing else was asked.
        QCOMPARE(dlg.records().size(), 1); // no login dialog
        QCOMPARE(dlg.last().caption, QStringLiteral("MySQL Bağlantı Hatası..."));
        QCOMPARE(dlg.last().text,
                 QStringLiteral("MySql veritabanına bağlantı kurulamadı. Lütfen access.ini dosyasındaki "
                                "bağlantı ayarlarını kontrol ediniz."));
        QCOMPARE(dlg.last().icon, Dialogs::Icon::Warning);
        // With no connection the navigation bar stays hidden and every command except exit is
        // disabled, so the operator can only leave.
        QVERIFY(ana.findChild<QToolBox*>(QStringLiteral("NavBar"))->isHidden());
        for (const char* b :
             {"personelbuton", "ayarlarbuton", "kapilarbuton", "araclarbuton", "raporlarbuton"})
            QVERIFY2(!ana.findChild<QToolButton*>(QLatin1String(b))->isEnabled(), b);
        QVERIFY(ana.findChild<QToolButton*>(QStringLiteral("cikisbuton"))->isEnabled());
        for (const char* m : {"AnaMenu_Ayarlar", "AnaMenu_PDKS", "AnaMenu_Tanim", "AnaMenu_Yardim"})
            QVERIFY2(!ana.findChild<QMenu*>(QLatin1String(m))->menuAction()->isEnabled(), m);
        QVERIFY(!ana.command(QStringLiteral("personel_kartlari"))->isEnabled());
        // No device process family was started.
        QCOMPARE(f.family->started, 0);
    }

    void loginOutcomes_data() {
        QTest::addColumn<QString>("stored"); // clear text of the user "ali"; "legacy:" keeps it unhashed
        QTest::addColumn<bool>("autoLogin");
        QTest::addColumn<QString>("rememberKey"); // parolahatirla for the automatic login
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("message"); // empty: logged in
        // Each row gives the stored password, automatic login, remember key, name, typed password,
        // cancel and expected warning, in that order.
        QTest::newRow("dialog ok") << "sır" << false << ""
                                   << "ali"
                                   << "sır" << false << "";
        QTest::newRow("user not found") << "sır" << false << ""
                                        << "veli"
                                        << "sır" << false << "Kullanıcı bulunamadı...";
        QTest::newRow("wrong password") << "sır" << false << ""
                                        << "ali"
                                        << "SIR" << false << "Parola Hatalı...";
        QTest::newRow("cancel") << "sır" << false << ""
                                << "ali"
                                << "sır" << true << "";
        // Automatic rows show no dialog: autoLogin takes the name and typed password, and the
        // remember key is written beside them. The rows expect a matching password to fail when
        // the key is "0", while an empty stored password still logs in whatever was typed.
        QTest::newRow("auto, remembered") << "sır" << true << "1"
                                          << "ali"
                                          << "sır" << false << "";
        QTest::newRow("auto, not remembered") << "sır" << true << "0"
                                              << "ali"
                                              << "sır" << false << "Parola Hatalı...";
        QTest::newRow("auto, not remembered, empty password") << "" << true << "0"
                                                              << "ali"
                                                              << "x" << false << "";
        // Clear-text row: addUser stores "qoz" unhashed, and the login must still accept it.
        QTest::newRow("legacy clear text") << "legacy:qoz" << false << ""
                                           << "ali"
                                           << "qoz" << false << "";
    }
    void loginOutcomes() {
        QFETCH(QString, stored);
        QFETCH(bool, autoLogin);
        QFETCH(QString, rememberKey);
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(bool, cancel);
        QFETCH(QString, message);
        ScriptedDialogs dlg;
        ShellFixture f(*m_db);
        // "legacy:" has seven characters, so mid(7) turns "legacy:qoz" into "qoz"; other rows use
        // the value as it is.
        const bool legacy = stored.startsWith(QLatin1String("legacy:"));
        const QString clear = legacy ? stored.mid(7) : stored;
        const int id = f.addUser(QStringLiteral("ali"), clear, {}, legacy);
        // Exactly one way of answering the login is set up before start, because the window logs
        // in during start and needs its answer already queued.
        if (autoLogin) {
            f.autoLogin(name, typed);
            f.home.set(QStringLiteral("kullanicilar"), QStringLiteral("parolahatirla"), rememberKey);
        } else if (cancel) {
            dlg.answerDialog([](QDialog*) { return int(QDialog::Rejected); });
        } else {
            // remember is true here, so the name, password and remember flag must all reach the
            // settings checked below.
            dlg.answerDialog(typeLogin(name, typed, true));
        }
        AnaForm& ana = f.start();

        // An automatic login shows no dialog, so the record list is then either empty or starts
        // with a message box; a dialog login always records the login dialog first.
        QCOMPARE(dlg.records().isEmpty() || dlg.records().first().kind != ScriptedDialogs::Kind::Dialog,
                 autoLogin);
        // Logged in only when no warning is expected and the dialog was not cancelled; a cancel
        // ends the program with no message.
        const bool ok = message.isEmpty() && !cancel;
        QCOMPARE(ana.loggedIn(), ok);
        QCOMPARE(ana.hasEnded(), !ok);
        QCOMPARE(ana.hasData(), ok);
        // A failure leaves exactly one warning, with no caption.
        QCOMPARE(dlg.messages(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty()) {
            QCOMPARE(dlg.last().caption, QString());
            QCOMPARE(dlg.last().icon, Dialogs::Icon::Warning);
        }
        if (ok) {
            QCOMPARE(ana.windowTitle(), QStringLiteral("Veltrana Vodira Derezud Sistemi 3.3.0.15"));
            QCOMPARE(ana.login().userId, id);
            // firstShown confirms that the work of the first showing ran after the login.
            QVERIFY(ana.firstShown());
        }
        if (!autoLogin && !cancel) {
            // Written before the check: they stay after a failed login too.
            QCOMPARE(f.ini(QStringLiteral("kullanicilar"), QStringLiteral("kullaniciadi")), name);
            QCOMPARE(f.ini(QStringLiteral("kullanicilar"), QStringLiteral("parola")), typed);
            QCOMPARE(f.ini(QStringLiteral("kullanicilar"), QStringLiteral("parolahatirla")),
                     QStringLiteral("1"));
            // Masks Qt's group and other permission bits, so the settings file holding the typed
            // password may be read and written by its owner only.
            QCOMPARE(QFile::permissions(f.home.file(QStringLiteral("access.ini"))) & 0x0077,
                     QFileDevice::Permissions());
        }
        // Checked in every row, failures included: the column must hold a hash that matches the
        // clear password, so in the clear-text row the login has replaced the stored text with a
        // hash.
        const QString now =
            m_db->scalar(QStringLiteral("select sifre from users where id=%1").arg(id)).toString();
        QVERIFY(PasswordHash::isHash(now));
        QCOMPARE(PasswordHash::verify(now, clear), PasswordHash::Check::Match);
    }

    // Values already in the settings must appear in the login dialog before the operator touches
    // it.
    void loginDialogPrefill() {
        ScriptedDialogs dlg;
        ShellFixture f(*m_db);
        f.addUser(QStringLiteral("ali"), QStringLiteral("p"));
        f.home.set(QStringLiteral("kullanicilar"), QStringLiteral("kullaniciadi"), QStringLiteral("ali"));
        f.home.set(QStringLiteral("kullanicilar"), QStringLiteral("parolahatirla"), QStringLiteral("1"));
        f.home.set(QStringLiteral("kullanicilar"), QStringLiteral("parola"), QStringLiteral("p"));
        QString seenName, seenPassword;
        bool seenRemember = false;
        QLineEdit::EchoMode echo = QLineEdit::Normal;
        // The answer records what the dialog showed and then unchecks remember before accepting,
        // so the checks after start see how an unchecked box is saved.
        dlg.answerDialog([&](QDialog* d) {
            auto* login = qobject_cast<LoginDialog*>(d);
            seenName = login->userEdit()->text();
            seenPassword = login->passwordEdit()->text();
            seenRemember = login->rememberBox()->isChecked();
            echo = login->passwordEdit()->echoMode();
            login->rememberBox()->setChecked(false);
            return int(QDialog::Accepted);
        });
        AnaForm& ana = f.start();
        QCOMPARE(dlg.records().first().caption, QStringLiteral("Kullanıcı Giriş"));
        QCOMPARE(seenName, QStringLiteral("ali"));
        QCOMPARE(seenPassword, QStringLiteral("p"));
        QVERIFY(seenRemember);
        // The remembered password is prefilled but masked.
        QCOMPARE(echo, QLineEdit::Password);
        QVERIFY(ana.loggedIn());
        // Not remembered any more: the password leaves the file.
        QCOMPARE(f.ini(QStringLiteral("kullanicilar"), QStringLiteral("parola")), QString());
        QCOMPARE(f.ini(QStringLiteral("kullanicilar"), QStringLiteral("parolahatirla")), QStringLiteral("0"));
    }

    void firstUserOfFreshDatabase() {
        // The data module creates the database user as the first console user; its password logs in once,
        // and the operator must choose another before going on (the database's is refused again).
        ScriptedDialogs dlg;
        ShellFixture f(*m_db);
        const ConnectionParams p = m_db->params();
        // The database account's own name and password, which log in as the first console user.
        dlg.answerDialog(typeLogin(p.user, p.password));
        QString prefilled;
        // Builds a password-dialog answer that records what the old-password field was prefilled
        // with and types the same new password twice. pw is copied into each answer, while
        // prefilled is captured by reference so it outlives the calls.
        auto choose = [&](const QString& pw) {
            return [&prefilled, pw](QDialog* d) {
                auto* c = qobject_cast<PasswordDialog*>(d);
                if (!c) return int(QDialog::Rejected);
                prefilled = c->oldEdit()->text();
                c->newEdit()->setText(pw);
                c->repeatEdit()->setText(pw);
                return int(QDialog::Accepted);
            };
        };
        // The first choice repeats the database password and is refused with sameAsDatabaseText,
        // after which the dialog is asked again. That is why two answers are queued, and the
        // second one is accepted.
        dlg.answerDialog(choose(p.password));
        dlg.answerDialog(choose(QStringLiteral("Yeni-Parola-1")));
        AnaForm& ana = f.start();
        QVERIFY(ana.loggedIn());
        // The old-password field came prefilled with the password just used to log in.
        QCOMPARE(prefilled, p.password);
        QCOMPARE(dlg.messages(),
                 (QStringList{Login::firstLoginText(), PasswordChange::sameAsDatabaseText()}));
        QCOMPARE(PasswordHash::verify(m_db->scalar(QStringLiteral("select sifre from users")).toString(),
                                      QStringLiteral("Yeni-Parola-1")),
                 PasswordHash::Check::Match);
        // The history row names the database account as the operator and records only that the
        // password changed, never its value.
        QCOMPARE(
            m_db->scalar(QStringLiteral("select concat(kullanici, '|', degisiklikler) from islem_gecmisi "
                                        "where tablo = 'users' and islem = 'Değişiklik'"))
                .toString(),
            p.user + QStringLiteral("|{\"sifre\":{\"degisti\":true}}"));
        // This first user drives the devices, so one process family started.
        QVERIFY(ana.login().drivesDevices);
        QCOMPARE(f.family->started, 1);
        // Full rights, and the users window (created, never shown) left its lists alone.
        QCOMPARE(ana.login().rights[Rights::FullRights], 1);
        // MySQL's concat_ws skips NULL arguments, so "1||||" means full rights with four
        // empty-string lists rather than NULLs.
        QCOMPARE(m_db->scalar(QStringLiteral("select concat_ws('|', yetki, sirketyetki, departmanyetki, "
                                             "bolumyetki, grupyetki) from users"))
                     .toString(),
                 QStringLiteral("1||||"));
        // That post from outside the window did not leave it "editing": moving to another user in it shows
        // that user's lists (they would otherwise be overwritten by the first user's on the next save).
        QVERIFY(
            m_db->run(QStringLiteral("delete from kodlar_sirket; insert into kodlar_sirket (id, aciklama) "
                                     "values (1,'Merkez'),(3,'Şube');")));
        f.addUser(QStringLiteral("op"), QStringLiteral("pw"),
                  {{QStringLiteral("sirketyetki"), QStringLiteral("\"3\"")}});
        // Both datasets are reloaded so that the window sees the user and companies inserted
        // behind its back.
        Dataset* users = ana.data().usertable;
        users->refresh();
        ana.data().sirkettable->refresh();
        dlg.answerDialog([&](QDialog* d) {
            auto* w = qobject_cast<KullaniciForm*>(d);
            d->show();
            users->first();
            users->locate(QStringLiteral("kullanici"), QStringLiteral("op"));
            // QVERIFY and QCOMPARE return from the enclosing function on failure, which cannot
            // compile inside this int-returning answer, so the checks run in a void lambda. On
            // failure the dialog is still rejected below.
            [&] {
                QVERIFY(!w->editInProgress());
                QCOMPARE(w->choices(KullaniciForm::Sirket).text(), QStringLiteral("\"3\""));
                QCOMPARE(w->list(KullaniciForm::Sirket)->item(1)->checkState(), Qt::Checked);
            }();
            // Rejecting closes the shown window before the answer returns, so the window's close
            // handling runs as it would for the operator.
            d->reject();
            return int(QDialog::Rejected);
        });
        ana.command(QStringLiteral("kullaniciayarlari"))->trigger();
        // Confirms that the command opened the users window itself and not another dialog.
        QCOMPARE(dlg.last().dialogName, QStringLiteral("kullaniciform"));
    }

    // The same first login, refused at the password step: the program must end without logging in,
    // and the stored hash still matches the database password.
    void firstPasswordRefusedEndsTheProgram() {
        ScriptedDialogs dlg;
        ShellFixture f(*m_db);
        const ConnectionParams p = m_db->params();
        f.autoLogin(p.user, p.password);
        dlg.answerDialog([](QDialog*) { return int(QDialog::Rejected); });
        AnaForm& ana = f.start();
        QVERIFY(!ana.loggedIn());
        QVERIFY(ana.hasEnded());
        QCOMPARE(dlg.messages(), QStringList{Login::firstLoginText()});
        QCOMPARE(PasswordHash::verify(m_db->scalar(QStringLiteral("select sifre from users")).toString(),
                                      p.password),
                 PasswordHash::Check::Match);
    }

    // Builds one row per guarded command. A command that needs a right gets one row with it and
    // one without; a rights-free command gets a single row.
    void rights_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("slot");
        QTest::addColumn<bool>("granted");
        // The right each command needs, written out here rather than read from the program's table.
        const QHash<QString, int> expected{
            {"personel_kartlari", Rights::PersonelKartlari},
            {"A_BilgiTransferi", Rights::NoRight},
            {"kapi_ayarlari", Rights::KapiAyar},
            {"grupgecisayarlari", Rights::GrupGecisYetki},
            {"kullaniciayarlari", Rights::Kullanicilar},
            {"pdksayarlari", Rights::PdksAktar},
            {"personel_esitle", Rights::PersonelEsitle},
            {"sirkettanim", Rights::SirketTanim},
            {"departmantanim", Rights::DepartmanTanim},
            {"bolumtanim", Rights::BolumTanim},
            {"acSQLIslemleri", Rights::FullRights},
            {"updatebuton", Rights::FullRights},
            {"islemgecmisi", Rights::FullRights},
            {"acZiyaretciTakip", Rights::ZiyaretciTakip},
            {"acRaporlar", Rights::NoRight},
            {"PersonelAyrintiliItem", Rights::Raporlar},
            {"PersonelTarihKapiItem", Rights::Raporlar},
            {"PersonelTarihItem", Rights::Raporlar},
            {"PersonelToplamItem", Rights::Raporlar},
            {"KapiAyrintiliItem", Rights::Raporlar},
            {"KapiTarihPersonelItem", Rights::Raporlar},
            {"KapiPersonelItem", Rights::Raporlar},
            {"KapiToplamItem", Rights::Raporlar},
            {"TarihAyrintiliItem", Rights::Raporlar},
            {"TarihPersonelKapiItem", Rights::Raporlar},
            {"TarihPersonelItem", Rights::Raporlar},
            {"TarihToplamItem", Rights::Raporlar},
            {"PersonelListItem", Rights::Raporlar},
            {"SuAnIcerdekiler", Rights::Raporlar},
            {"Hakkindabuton", Rights::NoRight},
            {"ProgramKapaButon", Rights::NoRight},
            {"acCikis", Rights::NoRight},
        };
        // Equal sizes, together with the check below that each program command is in the table,
        // make a command added on one side only fail here.
        QCOMPARE(guardedCommands().size(), expected.size());
        for (const GuardedCommand& c : guardedCommands()) {
            QVERIFY2(expected.contains(c.name), qPrintable(c.name));
            const int slot = expected.value(c.name);
            // NoRight rows carry granted=false; rights() works out allowed from the slot, so these
            // rows still expect the command to run.
            if (slot == Rights::NoRight) {
                QTest::addRow("%s needs none", qPrintable(c.name)) << c.name << slot << false;
                continue;
            }
            QTest::addRow("%s with", qPrintable(c.name)) << c.name << slot << true;
            QTest::addRow("%s without", qPrintable(c.name)) << c.name << slot << false;
        }
    }
    // Logs in a user who holds exactly the chosen right, or lacks it, triggers the command, and
    // checks either the refusal box or the command's own effect.
    void rights() {
        QFETCH(QString, command);
        QFETCH(int, slot);
        QFETCH(bool, granted);
        ScriptedDialogs dlg;
        ShellFixture f(*m_db);
        // programyetkisi 0 keeps this user from driving devices, so no process family starts and
        // the family counters checked below begin at zero.
        QVariantMap cols{{QStringLiteral("programyetkisi"), 0}};
        if (granted && slot == Rights::FullRights) {
            cols.insert(QStringLiteral("yetki"), 1);
        } else if (granted) {
            // Rights::column maps a slot to its users column; setting only that column isolates
            // the right under test.
            cols.insert(Rights::column(slot), 1);
        } else if (slot == Rights::FullRights) {
            // Every other right: the full-rights commands still refuse.
            for (int s = 1; s < Rights::SlotCount; ++s)
                cols.insert(Rights::column(s), 1);
        }
        f.addUser(QStringLiteral("op"), QStringLiteral("pw"), cols);
        f.autoLogin(QStringLiteral("op"), QStringLiteral("pw"));
        AnaForm& ana = f.start();
        QVERIFY(ana.loggedIn());
        // The login's records are cleared so that the counts below cover only what the command
        // caused.
        dlg.clear();
        // Statements are collected from here on, so the alter-table checks see only the command's
        // own SQL.
        SqlMonitor sql(*ana.data().db, 50);
        QStringList statements;
        connect(&sql, &SqlMonitor::statement, this,
                [&](const QString& s, const QString&) { statements << s; });

        const bool allowed = granted || slot == Rights::NoRight;
        // The 13 passage reports keep their number; "Şu An İçeridekiler" below them is no numbered report.
        const int report = ana.reportMenu()->actions().mid(0, 13).indexOf(ana.command(command));
        // The exit commands ask for confirmation; answering No keeps the window alive for the
        // checks.
        if (command == QLatin1String("acCikis") || command == QLatin1String("ProgramKapaButon"))
            dlg.answer(Dialogs::No);
        // The users window, or the password dialog opened in its place, is closed at once, so only
        // its record is checked.
        if (command == QLatin1String("kullaniciayarlari"))
            dlg.answerDialog([](QDialog* d) {
                d->reject();
                return int(QDialog::Rejected);
            });
        // The about box is accepted straight away.
        if (command == QLatin1String("Hakkindabuton"))
            dlg.answerDialog([](QDialog*) { return int(QDialog::Accepted); });

        ana.command(command)->trigger();

        if (report >= 0) QCOMPARE(ana.raporno(), report); // kept also without the right
        if (command == QLatin1String("kullaniciayarlari")) {
            // Without the right the password change opens instead of the no-rights box.
            QCOMPARE(dlg.records().size(), 1);
            QCOMPARE(dlg.last().dialogName,
                     allowed ? QStringLiteral("kullaniciform") : QStringLiteral("parolaform"));
            return;
        }
        if (!allowed) {
            QCOMPARE(dlg.records().size(), 1);
            QCOMPARE(dlg.last().text, QStringLiteral("Bu menüye giriş yetkiniz yok."));
            QCOMPARE(dlg.last().caption, QStringLiteral("Yetkisiz Kullanıcı"));
            QCOMPARE(dlg.last().icon, Dialogs::Icon::Warning);
            // A refused command opened no form, showed no device settings and ran no alter table.
            QVERIFY(f.opened.isEmpty());
            QCOMPARE(f.family->settingsShown, 0);
            QVERIFY(!statements.join(QLatin1Char('\n')).contains(QLatin1String("alter table")));
            return;
        }
        if (command == QLatin1String("acCikis") || command == QLatin1String("ProgramKapaButon")) {
            QCOMPARE(dlg.messages(),
                     QStringList{QStringLiteral("Programdan çıkmak istediğinize emin misiniz? ")});
            QVERIFY(!ana.hasEnded());
        } else if (command == QLatin1String("Hakkindabuton")) {
            // The about command shows the splash form as its dialog.
            QCOMPARE(dlg.last().dialogName, QStringLiteral("frmSplash"));
        } else if (command == QLatin1String("acRaporlar")) {
            QVERIFY(ana.reportMenu()->isVisible());
            QCOMPARE(ana.reportMenu()->actions().size(), 15); // the 13 reports, a separator, who is inside
            // Hidden again so the open menu does not outlive the row.
            ana.reportMenu()->hide();
        } else if (command == QLatin1String("kapi_ayarlari")) {
            // Door settings go to the device family rather than to a form.
            QCOMPARE(f.family->settingsShown, 1);
        } else if (command == QLatin1String("updatebuton")) {
            // The update command adds the aktif column to cihazlar through SQL and asks nothing.
            QVERIFY(
                statements.join(QLatin1Char('\n')).contains(QLatin1String("alter table cihazlar add aktif")));
            QVERIFY(dlg.records().isEmpty());
        } else {
            // Every report command opens the shared report form with the number set above; every
            // other command opens a form named after itself.
            QCOMPARE(f.opened, QStringList{report >= 0 ? QStringLiteral("raporform") : command});
            QVERIFY(dlg.records().isEmpty());
        }
    }

    // A user without the users right gets the password-change dialog from the users command; each
    // trigger below uses up one queued answer.
    void passwordChangeThroughWindow() {
        ScriptedDialogs dlg;
        ShellFixture f(*m_db);
        const int id = f.addUser(QStringLiteral("op"), QStringLiteral("eski"));
        f.autoLogin(QStringLiteral("op"), QStringLiteral("eski"));
        AnaForm& ana = f.start();
        auto fill = [](const QString& o, const QString& n, const QString& r) {
            return [=](QDialog* d) {
                auto* p = qobject_cast<PasswordDialog*>(d);
                p->oldEdit()->setText(o);
                p->newEdit()->setText(n);
                p->repeatEdit()->setText(r);
                return int(QDialog::Accepted);
            };
        };
        // A wrong old password is refused before the new ones are compared.
        dlg.answerDialog(fill(QStringLiteral("yanlış"), QStringLiteral("a"), QStringLiteral("a")));
        ana.command(QStringLiteral("kullaniciayarlari"))->trigger();
        QCOMPARE(dlg.last().text, QStringLiteral("Eski Parola Yanlış"));
        QCOMPARE(dlg.last().caption, QStringLiteral("UYARI"));
        dlg.answerDialog(fill(QStringLiteral("eski"), QStringLiteral("a"), QStringLiteral("b")));
        ana.command(QStringLiteral("kullaniciayarlari"))->trigger();
        QCOMPARE(dlg.last().text, QStringLiteral("Parolalar birbirine uymuyor"));
        // Cancelling shows no message, and the stored hash still matches the old password.
        dlg.answerDialog([](QDialog*) { return int(QDialog::Rejected); });
        ana.command(QStringLiteral("kullaniciayarlari"))->trigger();
        const QString sql = QStringLiteral("select sifre from users where id=%1").arg(id);
        QCOMPARE(PasswordHash::verify(m_db->scalar(sql).toString(), QStringLiteral("eski")),
                 PasswordHash::Check::Match);
        dlg.answerDialog(fill(QStringLiteral("eski"), QStringLiteral("yeni"), QStringLiteral("yeni")));
        ana.command(QStringLiteral("kullaniciayarlari"))->trigger();
        // The two messages are the two refusals above; the successful change adds none.
        QCOMPARE(dlg.messages().size(), 2); // no confirmation
        QCOMPARE(PasswordHash::verify(m_db->scalar(sql).toString(), QStringLiteral("yeni")),
                 PasswordHash::Check::Match);
        // Both the running login and the kullanicilar/parola setting now hold the new password.
        QCOMPARE(ana.login().password, QStringLiteral("yeni"));
        QCOMPARE(f.ini(QStringLiteral("kullanicilar"), QStringLiteral("parola")), QStringLiteral("yeni"));
        // The history holds the one change, by this operator, without the password.
        QCOMPARE(m_db->scalar(QStringLiteral(
                                  "select group_concat(concat_ws('|', kullanici, tablo, kayit_id, islem, "
                                  "degisiklikler)) from islem_gecmisi"))
                     .toString(),
                 QStringLiteral("op|users|%1|Değişiklik|{\"sifre\":{\"degisti\":true}}").arg(id));
    }

    // Cards as (company, group): 1 (1,1), 2 (2,1), 3 (1,2), 4 (3,1). Companies 1 and 3 with group
    // 1 keep cards 1 and 4; card 2 fails the company test and card 3 the group test.
    void personnelScope() {
        QVERIFY(m_db->run(QStringLiteral(
            "delete from personel_kartlari;"
            "insert into personel_kartlari (kartno, adi, sirket_kod, grup_kod) values ('00001','A',1,1),"
            " ('00002','B',2,1), ('00003','C',1,2), ('00004','D',3,1);")));
        ScriptedDialogs dlg;
        ShellFixture f(*m_db);
        // tumdepartman 0 with departmanyetki "Tümü" adds no department clause, as the expected SQL
        // shows, while tumgrup 0 makes the group list apply.
        f.addUser(QStringLiteral("op"), QStringLiteral("pw"),
                  {{QStringLiteral("sirketyetki"), QStringLiteral("\"1\",\"3\"")},
                   {QStringLiteral("tumgrup"), 0},
                   {QStringLiteral("grupyetki"), QStringLiteral("\"1\"")},
                   {QStringLiteral("tumdepartman"), 0},
                   {QStringLiteral("departmanyetki"), QStringLiteral("Tümü")}});
        f.autoLogin(QStringLiteral("op"), QStringLiteral("pw"));
        AnaForm& ana = f.start();
        Dataset* p = ana.data().PersonelTable;
        // Compared character for character, doubled spaces included.
        QCOMPARE(p->sql(),
                 QStringLiteral(" select * from personel_kartlari where  (sirket_kod in (\"1\",\"3\"))  and "
                                "(grup_kod in (\"1\"))  order by kartno"));
        QStringList cards;
        for (int r = 0; r < p->rowCount(); ++r)
            cards << p->value(r, QStringLiteral("kartno")).toString();
        QCOMPARE(cards, (QStringList{QStringLiteral("00001"), QStringLiteral("00004")}));
    }

    // Drives the users window as a full-rights admin over a second user, checking how its lists
    // and boxes follow the focused row and what a post writes.
    void usersWindow() {
        QVERIFY(m_db->run(QStringLiteral(
            "delete from kodlar_sirket; delete from kodlar_departman; delete from kodlar_bolum; delete from "
            "gruplar;"
            "insert into kodlar_sirket (id, aciklama) values (1,'Merkez'),(3,'Şube'),(1000,'Büyük');"
            "insert into kodlar_departman (id, aciklama) values (5,'Üretim');"
            "insert into kodlar_bolum (id, aciklama) values (7,'Montaj');"
            "insert into gruplar (id, grup_adi) values (2,'Vardiya');")));
        ScriptedDialogs dlg;
        ShellFixture f(*m_db);
        f.addUser(QStringLiteral("admin"), QStringLiteral("pw"), {{QStringLiteral("yetki"), 1}});
        const int op = f.addUser(QStringLiteral("op"), QStringLiteral("eski"),
                                 {{QStringLiteral("sirketyetki"), QStringLiteral("\"3\",\"1000\"")},
                                  {QStringLiteral("tumgrup"), 1}});
        f.autoLogin(QStringLiteral("admin"), QStringLiteral("pw"));
        AnaForm& ana = f.start();
        Dataset* users = ana.data().usertable;

        // The checks run while the window is shown and the dataset is moved under it; each is
        // wrapped in a void lambda so that QVERIFY can return.
        dlg.answerDialog([&](QDialog* d) {
            auto* w = qobject_cast<KullaniciForm*>(d);
            d->show();
            // The focused user is the full-rights admin: the whole rights group is off.
            users->first();
            // The first row is the admin.
            [&] { QVERIFY(!w->rightsGroup()->isEnabled()); }();
            users->locate(QStringLiteral("kullanici"), QStringLiteral("op"));
            [&] {
                QVERIFY(w->rightsGroup()->isEnabled());
                // One entry per company; id 1000 is the third.
                QCOMPARE(w->list(KullaniciForm::Sirket)->count(), 3);
                QCOMPARE(w->choices(KullaniciForm::Sirket).text(), QStringLiteral("\"3\",\"1000\""));
                QCOMPARE(w->list(KullaniciForm::Sirket)->item(2)->checkState(), Qt::Checked); // id 1000 too
                QCOMPARE(w->choices(KullaniciForm::Departman).text(), QStringLiteral("Tümü"));
                QVERIFY(w->list(KullaniciForm::Sirket)->isEnabled());
                QVERIFY(!w->list(KullaniciForm::Grup)->isEnabled()); // "Tüm Gruplar" checked
                QVERIFY(w->passwordEdit()->text().isEmpty());
                QCOMPARE(w->passwordEdit()->echoMode(), QLineEdit::Password);
                // Checking an entry starts an edit and is written to the column.
                w->list(KullaniciForm::Sirket)->item(0)->setCheckState(Qt::Checked);
                // Checking id 1 puts the dataset into edit and writes the checked ids in list
                // order: "1","3","1000".
                QCOMPARE(users->state(), Dataset::State::Edit);
                QVERIFY(w->editInProgress());
                QCOMPARE(users->value(QStringLiteral("sirketyetki")).toString(),
                         QStringLiteral("\"1\",\"3\",\"1000\""));
                // Department 5 is checked, "Tüm Gruplar" is cleared so its list becomes usable,
                // and the report right is set. The post writes all of it, and the database row is
                // read back after the window closes.
                w->list(KullaniciForm::Departman)->item(0)->setCheckState(Qt::Checked);
                w->allBox(KullaniciForm::Grup)->click();
                QVERIFY(w->list(KullaniciForm::Grup)->isEnabled());
                w->rightBox(Rights::Raporlar)->click();
                // Posting ends the window's edit.
                users->post();
                QVERIFY(!w->editInProgress());
            }();
            d->reject();
            return int(QDialog::Rejected);
        });
        ana.command(QStringLiteral("kullaniciayarlari"))->trigger();
        QCOMPARE(dlg.last().dialogName, QStringLiteral("kullaniciform"));
        const SqlResult row = m_db->admin().exec(QStringLiteral("select * from users where id=?"), {op});
        QCOMPARE(row.value(0, QStringLiteral("sirketyetki")).toString(),
                 QStringLiteral("\"1\",\"3\",\"1000\""));
        QCOMPARE(row.value(0, QStringLiteral("departmanyetki")).toString(), QStringLiteral("\"5\""));
        // The section list was not touched, so its column still reads "Tümü".
        QCOMPARE(row.value(0, QStringLiteral("bolumyetki")).toString(), QStringLiteral("Tümü"));
        QCOMPARE(row.value(0, QStringLiteral("tumgrup")).toInt(), 0);
        QCOMPARE(row.value(0, QStringLiteral("raporlar")).toInt(), 1);
        // Nothing typed into "Parola": the stored hash stays.
        QCOMPARE(
            PasswordHash::verify(row.value(0, QStringLiteral("sifre")).toString(), QStringLiteral("eski")),
            PasswordHash::Check::Match);

        // A typed password becomes a new hash; closing cancels what was not posted and empties the lists.
        KullaniciForm* w = ana.kullaniciForm();
        // The password is typed before edit and post, so the post carries the new hash. The
        // company entry unchecked afterwards starts a new edit, which rejecting the window must
        // cancel.
        dlg.answerDialog([&](QDialog* d) {
            d->show();
            users->locate(QStringLiteral("kullanici"), QStringLiteral("op"));
            w->passwordEdit()->setText(QStringLiteral("yeni"));
            users->edit();
            users->post();
            w->list(KullaniciForm::Sirket)->item(1)->setCheckState(Qt::Unchecked);
            d->reject();
            return int(QDialog::Rejected);
        });
        ana.command(QStringLiteral("kullaniciayarlari"))->trigger();
        // Read through the admin connection, so the database's state is compared, not the window's
        // dataset.
        const SqlResult after = m_db->admin().exec(QStringLiteral("select * from users where id=?"), {op});
        QCOMPARE(
            PasswordHash::verify(after.value(0, QStringLiteral("sifre")).toString(), QStringLiteral("yeni")),
            PasswordHash::Check::Match);
        // Still three companies: the unchecked entry was not saved.
        QCOMPARE(after.value(0, QStringLiteral("sirketyetki")).toString(),
                 QStringLiteral("\"1\",\"3\",\"1000\""));
        QCOMPARE(users->state(), Dataset::State::Browse);
        // Closing emptied the company list and ended the edit.
        QCOMPARE(w->list(KullaniciForm::Sirket)->count(), 0);
        QVERIFY(!w->editInProgress());
    }

    // programyetkisi 1 makes this user drive devices, so one family starts; create and show are
    // used instead of start, so the first showing runs as it does for the operator.
    void closeBoxHidesAndExitAsks() {
        ScriptedDialogs dlg;
        ShellFixture f(*m_db);
        f.addUser(QStringLiteral("op"), QStringLiteral("pw"), {{QStringLiteral("programyetkisi"), 1}});
        f.autoLogin(QStringLiteral("op"), QStringLiteral("pw"));
        AnaForm& ana = f.create();
        ana.show();
        // QTRY_VERIFY spins the event loop until the queued work has run, up to its default
        // timeout.
        QTRY_VERIFY(ana.firstShown()); // the first showing's work runs queued
        QCOMPARE(f.family->started, 1);
        // Five photo slots, a fifth of the column each.
        const int column = ana.findChild<QWidget*>(QStringLiteral("SagPanel"))->height();
        // Each of the five photo panels must be within 4 pixels of a fifth of the right panel's
        // height; for example, a 500-pixel column expects about 100 each.
        for (int n = 1; n <= 5; ++n) {
            const int h = ana.findChild<QWidget*>(QStringLiteral("ResimPanel%1").arg(n))->height();
            QVERIFY2(qAbs(h - column / 5) <= 4, qPrintable(QStringLiteral("%1 of %2").arg(h).arg(column)));
        }
        QVERIFY(ana.trayIcon());
        QCOMPARE(ana.trayIcon()->toolTip(), QStringLiteral("Veltrana Vodira Derezud Sistemi"));
        // No notification area here: the close box minimises, the window stays within reach.
        ana.close();
        // Closing with no visible tray icon leaves the window visible but minimised; Goster
        // restores it.
        QVERIFY(ana.isVisible());
        QVERIFY(ana.isMinimized());
        ana.findChild<QAction*>(QStringLiteral("Goster"))->trigger();
        QVERIFY(!ana.isMinimized());
        // With one, it hides the window to the tray.
        ana.trayIcon()->show();
        // With the icon shown, the same close hides the window; the program has not ended and
        // still holds its data.
        ana.close();
        QVERIFY(!ana.isVisible());
        QVERIFY(!ana.hasEnded());
        QVERIFY(ana.hasData());
        ana.findChild<QAction*>(QStringLiteral("Goster"))->trigger();
        QVERIFY(ana.isVisible());

        // No is queued before the click, so the exit question is answered at once; the question
        // has an empty caption and Yes and No buttons.
        dlg.answer(Dialogs::No);
        ana.findChild<QToolButton*>(QStringLiteral("cikisbuton"))->click();
        QCOMPARE(dlg.last().caption, QString());
        QCOMPARE(dlg.last().buttons, Dialogs::Buttons(Dialogs::Yes) | Dialogs::No);
        QVERIFY(ana.isVisible());
        QVERIFY(!ana.hasEnded());
        QVERIFY(ana.hasData());
        // Declining leaves the window, its data and the device family running.
        QCOMPARE(f.family->closed, 0);

        // Yes through the tray's close action ends with code 0, closes the family once and
        // releases the data.
        dlg.answer(Dialogs::Yes);
        ana.findChild<QAction*>(QStringLiteral("TrayKapat"))->trigger();
        QVERIFY(ana.hasEnded());
        QCOMPARE(ana.exitCode(), 0);
        QCOMPARE(f.family->closed, 1);
        QVERIFY(!ana.hasData());
        QVERIFY(!ana.isVisible());
    }

    // Checks what the window reads from the settings when it is created: with no file, with a
    // garbage file, and with three settings set.
    void settingsAtCreation() {
        ScriptedDialogs dlg;
        {
            ShellFixture f(*m_db);
            AnaForm& ana = f.create();
            // The defaults: the transfer command is hidden, table refresh is off, the timer is
            // stopped, the device model is 0, the exits are {1,3,5}, card numbers are 5 long, a
            // Documents folder is made in the home, and the program folder ends in a slash.
            QVERIFY(!ana.command(QStringLiteral("A_BilgiTransferi"))->isVisible());
            QVERIFY(!ana.tazelebox()->isChecked());
            QVERIFY(!ana.monitor()->hareketTimer()->isActive());
            QCOMPARE(ana.deviceModel(), 0);
            QCOMPARE(ana.settings().Cikislar, (std::array<int, 3>{1, 3, 5}));
            QCOMPARE(ana.settings().KartNoUzunluk, 5);
            QVERIFY(QDir(f.home.file(QStringLiteral("Documents"))).exists());
            QCOMPARE(ana.programFolder(), QDir(f.home.path()).absolutePath() + QLatin1Char('/'));
        }
        {
            // A garbage access.ini reads as defaults.
            ShellFixture f(*m_db);
            QFile ini(f.home.file(QStringLiteral("access.ini")));
            QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Written byte for byte: sizeof counts the literal's terminating NUL, so minus one
            // drops it, and the length-taking QByteArray constructor keeps the embedded NUL bytes
            // where a C-string constructor would stop.
            static const char garbage[] =
                "\x00\xff[ayarlar\ncihazmodel=\xfe\xfe\n=\n[[kullanicilar]]\nOtoLogin=1\x00";
            ini.write(QByteArray(garbage, sizeof garbage - 1));
            ini.close();
            AnaForm& ana = f.create();
            // The window still opens, and the values checked match the defaults.
            QCOMPARE(ana.deviceModel(), 0);
            QCOMPARE(ana.settings().HareketSilLimit, 500);
            QVERIFY(!ana.tazelebox()->isChecked());
        }
        ShellFixture f(*m_db);
        // OffLine shows the transfer command and tablotazele turns on the refresh, while a
        // non-numeric cihazmodel still gives 0.
        f.home.set(QStringLiteral("Ayarlar"), QStringLiteral("OffLine"), QStringLiteral("1"));
        f.home.set(QStringLiteral("ayarlar"), QStringLiteral("tablotazele"), QStringLiteral("1"));
        f.home.set(QStringLiteral("ayarlar"), QStringLiteral("cihazmodel"), QStringLiteral("x"));
        AnaForm& ana = f.create();
        QVERIFY(ana.command(QStringLiteral("A_BilgiTransferi"))->isVisible());
        QVERIFY(ana.tazelebox()->isChecked());
        QVERIFY(ana.monitor()->hareketTimer()->isActive());
        QCOMPARE(ana.deviceModel(), 0);
    }

    // Two roles: a program-only user with photos on, and a device-driving user with photos off.
    void monitorRolesAtLogin_data() {
        QTest::addColumn<int>("drives");
        QTest::addColumn<QString>("resimGoster");
        QTest::newRow("program only, photos") << 0 << "1";
        QTest::newRow("drives devices, no photos") << 1 << "0";
    }
    // A device-driving user starts one process family and gets no table refresh from the window; a
    // program-only user gets the refresh, and tablotazele is saved as "1".
    void monitorRolesAtLogin() {
        QFETCH(int, drives);
        QFETCH(QString, resimGoster);
        ScriptedDialogs dlg;
        ShellFixture f(*m_db);
        f.home.set(QStringLiteral("ayarlar"), QStringLiteral("ResimGoster"), resimGoster);
        f.addUser(QStringLiteral("op"), QStringLiteral("pw"), {{QStringLiteral("programyetkisi"), drives}});
        f.autoLogin(QStringLiteral("op"), QStringLiteral("pw"));
        AnaForm& ana = f.start();
        QCOMPARE(f.family->started, drives);
        QCOMPARE(ana.monitor()->hareketTimer()->isActive(), !drives);
        QCOMPARE(ana.tazelebox()->isChecked(), !drives);
        QCOMPARE(f.ini(QStringLiteral("ayarlar"), QStringLiteral("tablotazele")),
                 drives ? QStringLiteral("<none>") : QStringLiteral("1"));
        // The photo timer and the splitter's third handle follow ResimGoster; with photos off, the
        // third pane gets zero size.
        QCOMPARE(ana.monitor()->resimTimer()->isActive(), resimGoster == QLatin1String("1"));
        auto* splitter = ana.findChild<QSplitter*>(QStringLiteral("AnaSplitter"));
        QCOMPARE(splitter->handle(2)->isEnabled(), resimGoster == QLatin1String("1"));
        if (resimGoster == QLatin1String("0")) QCOMPARE(splitter->sizes().value(2), 0);

        // Unchecking stops the refresh and is remembered.
        ana.tazelebox()->setChecked(true);
        // The box was checked first so that this is a real change: QAbstractButton emits toggled
        // only when its state changes, so unchecking a box that is already unchecked would test
        // nothing.
        ana.tazelebox()->setChecked(false);
        QVERIFY(!ana.monitor()->hareketTimer()->isActive());
        QCOMPARE(f.ini(QStringLiteral("ayarlar"), QStringLiteral("tablotazele")), QStringLiteral("0"));
    }

    // The window shows the rows of hareketler newest first and fills the photo slots from the
    // personnel cards.
    void liveListInWindow() {
        QVERIFY(m_db->run(QStringLiteral(
            "delete from personel_kartlari;"
            "insert into personel_kartlari (kartno, adi, unvani) values ('00001', 'Ali', 'Usta');")));
        ScriptedDialogs dlg;
        ShellFixture f(*m_db);
        // A site caption holds only until the login sets the title text.
        QDir().mkpath(f.home.file(QStringLiteral("Language")));
        // A caption in Language/Turkish.ini under the home is used at creation; the first showing
        // then replaces it.
        IniFile(f.home.file(QStringLiteral("Language/Turkish.ini")))
            .writeString(QStringLiteral("MainForm"), QStringLiteral("Caption"), QStringLiteral("Site"));
        f.addUser(QStringLiteral("op"), QStringLiteral("pw"));
        f.autoLogin(QStringLiteral("op"), QStringLiteral("pw"));
        AnaForm& ana = f.create();
        QCOMPARE(ana.windowTitle(), QStringLiteral("Site"));
        // Called directly instead of showing the window, so its work is done before the next
        // check.
        ana.firstShow();
        QCOMPARE(ana.windowTitle(), QStringLiteral("Veltrana Vodira Derezud Sistemi 3.3.0.15"));
        // The connection emptied hareketler, so the two rows inserted next are the only ones.
        QCOMPARE(m_db->count(QStringLiteral("hareketler")), 0); // emptied at connection

        QVERIFY(m_db->run(QStringLiteral(
            "insert into hareketler (kartno, isim, gecisdurum, durummesaj) values ('00001', 'Ali', 1, 1),"
            " ('55555', 'Tanımsız Personel', 2, 5);")));
        // The ticks are driven by hand rather than by the timers, so each check sees exactly one
        // refresh.
        ana.monitor()->refreshTick();
        QTableView* grid = ana.grid();
        QCOMPARE(grid->model()->rowCount(), 2);
        // The first row is selected after the refresh.
        QCOMPARE(grid->currentIndex().row(), 0);
        QCOMPARE(grid->model()->index(0, 2).data().toString(), QStringLiteral("55555")); // newest first
        // Slot 1 shows the known card with its name and title from personel_kartlari; slot 2 stays
        // empty.
        ana.monitor()->photoTick();
        QCOMPARE(ana.findChild<QLabel*>(QStringLiteral("KartnoLabel1"))->text(), QStringLiteral("00001"));
        QCOMPARE(ana.findChild<QLabel*>(QStringLiteral("PersonelLabel1"))->text(), QStringLiteral("Ali"));
        QCOMPARE(ana.findChild<QLabel*>(QStringLiteral("UnvanLabel1"))->text(), QStringLiteral("Usta"));
        QCOMPARE(ana.findChild<QLabel*>(QStringLiteral("KartnoLabel2"))->text(), QString());

        // "Tabloyu Temizle" needs no right and asks nothing.
        ana.command(QStringLiteral("deneme11"))->trigger();
        QVERIFY(dlg.records().isEmpty());
        QCOMPARE(m_db->count(QStringLiteral("hareketler")), 0);
        QCOMPARE(grid->model()->rowCount(), 0);
    }

    // Each row runs the built program as a child process, with or without a display, and checks
    // its exit code and a piece of its output.
    void commandLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("display");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << true << 0 << "usage: console";
        QTest::newRow("-h without a display")
            << QStringList{QStringLiteral("-h")} << false << 0 << "usage: console";
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")} << true << 2 << "--bogus";
        QTest::newRow("no display") << QStringList{} << false << 2 << "xvfb-run";
    }
    void commandLine() {
        QFETCH(QStringList, args);
        QFETCH(bool, display);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        // Every display variable is removed so that a row without a display really has none;
        // offscreen is added back only where a display is wanted.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(v));
        if (display) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // VELTRANA_HOME points at the temporary folder, so each run reads and writes its settings
        // there.
        env.insert(QStringLiteral("VELTRANA_HOME"), QDir::tempPath());
        QProcess p;
        p.setProcessEnvironment(env);
        // Merged channels let the expected text be found whether it went to standard output or to
        // standard error.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(binDir() + QStringLiteral("/console"), args);
        // If the program has not finished within 15 seconds the row fails instead of hanging.
        QVERIFY(p.waitForFinished(15000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), exitCode);
        const QString out = QString::fromUtf8(p.readAll());
        QVERIFY2(out.contains(says), qPrintable(out));
    }

    void secondStartBringsTheFirstToFront() {
        // The program itself, twice: the second ends at once without a window.
        ShellFixture f(*m_db);
        f.addUser(QStringLiteral("op"), QStringLiteral("pw"));
        f.autoLogin(QStringLiteral("op"), QStringLiteral("pw"));
        // The same home as the fixture, so both programs find the user and automatic login set up
        // above.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("VELTRANA_HOME"), f.home.path());
        QProcess first;
        first.setProcessEnvironment(env);
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.start(binDir() + QStringLiteral("/console"), {});
        // Only the start is awaited here; the poll below waits up to 20 seconds for at least two
        // connections on the test database, taken as the first program having logged in.
        QVERIFY2(first.waitForStarted(), qPrintable(first.errorString()));
        // Logged in: the remembered name was read and the first user's password verified.
        QTRY_VERIFY_WITH_TIMEOUT(
            m_db->scalar(QStringLiteral("select count(*) from information_schema.processlist "
                                        "where db='%1'")
                             .arg(m_db->name()))
                    .toInt() >= 2,
            20000);
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(binDir() + QStringLiteral("/console"), {});
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitCode(), 0);
        // The second start ended with code 0 while the first kept running.
        QCOMPARE(first.state(), QProcess::Running);
        // terminate asks the first program to end; kill follows if it has not ended within 5
        // seconds, and the final wait collects it.
        first.terminate();
        if (!first.waitForFinished(5000)) first.kill();
        first.waitForFinished(5000);
    }
};

// QTEST_MAIN creates the application object and runs every private slot as a test, with
// initTestCase first and init before each slot.
QTEST_MAIN(TstWindow)
#include "tst_window.moc"
