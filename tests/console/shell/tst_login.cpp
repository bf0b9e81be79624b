// Login check, login record, scope lists, the password change against the private server, and the login
// dialogs' controls.
#include "TestSupport.h"
#include "console/access/Login.h"
#include "console/access/Rights.h"
#include "console/shell/LoginDialog.h"
#include "core/auth/PasswordHash.h"
#include "platform/db/Connection.h"
#include "platform/ini/IniFile.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QTest>

// Each test starts from an empty users table, because init deletes every row, so each row sees
// only the users it adds itself.
class TstLogin : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    // A separately named connection passed to the code under test, while m_db's admin access seeds
    // rows and reads them back.
    std::unique_ptr<Connection> m_conn;

    // Name and password are bound, but extraCols and extraVals are spliced in as SQL text, so each
    // must start with a comma and string values must carry their own quotes. For example, ",yetki"
    // and ",1" give "insert into users (kullanici, sifre,yetki) values (?, ?,1)". Returns the new
    // row id, or -1 if the insert fails.
    int addUser(const QString& name, const QString& sifre, const QString& extraCols = {},
                const QString& extraVals = {}) {
        const SqlResult r =
            m_db->admin().exec(QStringLiteral("insert into users (kullanici, sifre%1) values (?, ?%2)")
                                   .arg(extraCols, extraVals),
                               {name, sifre});
        return r.ok ? r.lastInsertId.toInt() : -1;
    }
    // Reads the stored password column, hash or clear text, for one user id.
    QString storedPassword(int id) {
        return m_db->scalar(QStringLiteral("select sifre from users where id=%1").arg(id)).toString();
    }

private slots:
    void initTestCase() {
        m_db = std::make_unique<TestDatabase>(QStringLiteral("login"));
        QVERIFY2(m_db->isReady(), qPrintable(m_db->error()));
        m_conn = std::make_unique<Connection>(QStringLiteral("login_test"));
        // The failure message carries the connection's last error.
        QVERIFY2(m_conn->open(m_db->params()), qPrintable(m_conn->lastError()));
    }
    void init() { QVERIFY(m_db->run(QStringLiteral("delete from users;"))); }

    void hashVerifies() {
        // The text contains a non-ASCII capital, so hashing and verifying must handle the full
        // Unicode text.
        const QString h = PasswordHash::hash(QStringLiteral("gizli Şifre"));
        QVERIFY(PasswordHash::isHash(h));
        QCOMPARE(PasswordHash::verify(h, QStringLiteral("gizli Şifre")), PasswordHash::Check::Match);
        // Differs only in the case of one letter, so verification is case sensitive.
        QCOMPARE(PasswordHash::verify(h, QStringLiteral("gizli şifre")), PasswordHash::Check::Mismatch);
        // Two hashes of the same text differ, so a stored hash can only be checked through verify
        // and never by comparing strings.
        QVERIFY(PasswordHash::hash(QStringLiteral("gizli Şifre")) != h); // salted
        // A stored value that is not a hash is compared as clear text: an exact match gives
        // LegacyMatch, and a match that differs only in case is a Mismatch.
        QCOMPARE(PasswordHash::verify(QStringLiteral("qoz"), QStringLiteral("qoz")),
                 PasswordHash::Check::LegacyMatch);
        QCOMPARE(PasswordHash::verify(QStringLiteral("qoz"), QStringLiteral("QOZ")),
                 PasswordHash::Check::Mismatch);
    }

    void outcomes_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        // One hash is shared by the rows; outcomes stores the row's stored value for the single
        // user "ali".
        const QString h = PasswordHash::hash(QStringLiteral("parola1"));
        QTest::newRow("hash ok") << h << "ali"
                                 << "parola1" << int(Login::Outcome::Ok) << "";
        QTest::newRow("hash wrong") << h << "ali"
                                    << "parola2" << int(Login::Outcome::WrongPassword) << "Parola Hatalı...";
        // Stored clear text that differs from the typed password only in case is refused, with the
        // same message as a wrong hash.
        QTest::newRow("legacy case differs")
            << "Parola1"
            << "ali"
            << "parola1" << int(Login::Outcome::WrongPassword) << "Parola Hatalı...";
        // Only "ali" exists, so any other name gives UserNotFound.
        QTest::newRow("unknown name")
            << h << "veli"
            << "parola1" << int(Login::Outcome::UserNotFound) << "Kullanıcı bulunamadı...";
        // The name is bound: a quote trick is just a name that does not exist.
        QTest::newRow("quote in name")
            << h << "x\" or \"1\"=\"1"
            << "parola1" << int(Login::Outcome::UserNotFound) << "Kullanıcı bulunamadı...";
        // An empty stored clear text accepts an empty typed password.
        QTest::newRow("empty legacy, empty typed") << ""
                                                   << "ali"
                                                   << "" << int(Login::Outcome::Ok) << "";
    }
    void outcomes() {
        QFETCH(QString, stored);
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        QVERIFY(addUser(QStringLiteral("ali"), stored) > 0);
        const Login::Result r = Login::check(*m_conn, name, typed);
        QCOMPARE(int(r.outcome), outcome);
        QCOMPARE(r.message, message);
        // On success the record keeps the password as typed, not the stored hash; passwordChange
        // compares against this field.
        if (r.outcome == Login::Outcome::Ok) QCOMPARE(r.record.password, typed);
    }

    // A clear-text row is replaced by a hash at its first successful login; the second login
    // verifies the hash and reports no upgrade.
    void legacyRowIsUpgradedOnce() {
        const int id = addUser(QStringLiteral("eski"), QStringLiteral("qoz"));
        Login::Result r = Login::check(*m_conn, QStringLiteral("eski"), QStringLiteral("qoz"));
        QCOMPARE(r.outcome, Login::Outcome::Ok);
        QVERIFY(r.upgradedLegacyPassword);
        const QString stored = storedPassword(id);
        QVERIFY(PasswordHash::isHash(stored));
        QCOMPARE(PasswordHash::verify(stored, QStringLiteral("qoz")), PasswordHash::Check::Match);
        // From now on the hash is checked and nothing is rewritten.
        r = Login::check(*m_conn, QStringLiteral("eski"), QStringLiteral("qoz"));
        QCOMPARE(r.outcome, Login::Outcome::Ok);
        QVERIFY(!r.upgradedLegacyPassword);
        QCOMPARE(storedPassword(id), stored);
        // A trailing blank is not trimmed: "qoz " is refused against the hash of "qoz".
        QCOMPARE(Login::check(*m_conn, QStringLiteral("eski"), QStringLiteral("qoz ")).outcome,
                 Login::Outcome::WrongPassword);
    }

    void legacyRowInShortColumnKeepsClearText() {
        // An older table whose column cannot hold a hash: the clear text stays usable, no cut hash is stored.
        QVERIFY(m_db->run(QStringLiteral("alter table users modify sifre varchar(30);")));
        const int id = addUser(QStringLiteral("eski"), QStringLiteral("qoz"));
        const Login::Result r = Login::check(*m_conn, QStringLiteral("eski"), QStringLiteral("qoz"));
        // The column is widened again before the assertions, so that a failed assertion cannot
        // leave the short column to later tests.
        QVERIFY(m_db->run(QStringLiteral("alter table users modify sifre varchar(255);")));
        QCOMPARE(r.outcome, Login::Outcome::Ok);
        QVERIFY(!r.upgradedLegacyPassword);
        QCOMPARE(storedPassword(id), QStringLiteral("qoz"));
    }

    // Two rows share one name: only the password of the first inserted row is accepted, and the
    // second row's password is refused.
    void firstRowDecides() {
        addUser(QStringLiteral("ikiz"), PasswordHash::hash(QStringLiteral("bir")));
        addUser(QStringLiteral("ikiz"), PasswordHash::hash(QStringLiteral("iki")));
        QCOMPARE(Login::check(*m_conn, QStringLiteral("ikiz"), QStringLiteral("bir")).outcome,
                 Login::Outcome::Ok);
        QCOMPARE(Login::check(*m_conn, QStringLiteral("ikiz"), QStringLiteral("iki")).outcome,
                 Login::Outcome::WrongPassword);
    }

    void loginRecord_data() {
        QTest::addColumn<QString>("cols");
        QTest::addColumn<QString>("vals");
        QTest::addColumn<QString>("filter"); // the where text of the personnel lists
        // The slots from 0 to Rights::SlotCount - 1 that the record must allow; every slot not
        // listed must be refused.
        QTest::addColumn<QList<int>>("granted");
        QTest::addColumn<bool>("drives");
        // With these columns set to 1, slots 0 to 18 are all allowed and no filter is built, even
        // though company and group lists are stored.
        QTest::newRow("full rights ignore lists")
            << ",yetki,programyetkisi,sirketyetki,grupyetki"
            << ",1,1,'\"1\"','\"2\"'"
            << "" << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18} << true;
        // With all four tum columns set to 1, the stored sirketyetki list produces no filter.
        QTest::newRow("restricted, all scopes")
            << ",perkart,raporlar,tumsirket,tumdepartman,tumbolum,tumgrup,sirketyetki"
            << ",1,1,1,1,1,1,'\"7\"'"
            << "" << QList<int>{1, 6, 11, 12, 13, 14} << false;
        // A sirketyetki value of 'Tümü' and an empty departmanyetki both produce no filter.
        QTest::newRow("Tümü is no restriction") << ",ziyaretcitakip,sirketyetki,departmanyetki"
                                                << ",1,'Tümü',''"
                                                << "" << QList<int>{18} << false;
        // Lists in two scopes become two in-clauses joined by and, with the exact spacing compared
        // below.
        QTest::newRow("company and group")
            << ",mudahale_yetkisi,ozel_izin_yetkisi,gunluk_plan_yetkisi,sirketyetki,grupyetki"
            << ",1,1,1,'\"1\",\"4\",\"12\"','\"3\"'"
            << " (sirket_kod in (\"1\",\"4\",\"12\"))  and (grup_kod in (\"3\")) " << QList<int>{15, 16, 17}
            << false;
        // Items that are not whole integers are dropped: from the bolumyetki text only "5"
        // survives, and 'abc' leaves an empty list, which becomes in ("").
        QTest::newRow("tampered list rebuilt from integers")
            << ",bolumyetki,departmanyetki"
            << ",'\"2\") or (1=1,\"5\"','abc'"
            << " (departman_kod in (\"\"))  and (bolum_kod in (\"5\")) " << QList<int>{} << false;
        // A flag value of 2 is not read as granted; only slot 2 is expected to be allowed.
        QTest::newRow("flag 2 is not a right") << ",perkart,kapiayar"
                                               << ",2,1"
                                               << "" << QList<int>{2} << false;
    }
    void loginRecord() {
        QFETCH(QString, cols);
        QFETCH(QString, vals);
        QFETCH(QString, filter);
        QFETCH(QList<int>, granted);
        QFETCH(bool, drives);
        QVERIFY(addUser(QStringLiteral("u"), PasswordHash::hash(QStringLiteral("p")), cols, vals) > 0);
        const Login::Result r = Login::check(*m_conn, QStringLiteral("u"), QStringLiteral("p"));
        QCOMPARE(r.outcome, Login::Outcome::Ok);
        for (int s = 0; s < Rights::SlotCount; ++s)
            QVERIFY2(r.record.allows(s) == granted.contains(s), qPrintable(Rights::column(s)));
        QCOMPARE(r.record.personelFilter, filter);
        QCOMPARE(r.record.drivesDevices, drives);
        // The filter is valid SQL on the real table.
        if (!filter.isEmpty()) {
            const QString sql = QStringLiteral("select * from personel_kartlari where ") + filter;
            // Running the filter on personel_kartlari makes a malformed filter fail here rather
            // than only as a string mismatch.
            QVERIFY2(m_conn->exec(sql).ok, qPrintable(sql));
        }
    }

    void scopeListRebuild_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("rebuilt");
        // The output is made of quoted integers separated by commas; a list already in that form
        // comes back unchanged.
        QTest::newRow("stored form") << "\"1\",\"4\",\"12\""
                                     << "\"1\",\"4\",\"12\"";
        // Blanks around bare numbers are trimmed and each number gets quotes.
        QTest::newRow("bare numbers, blanks") << " 5 , 6"
                                              << "\"5\",\"6\"";
        // The repeated 5, the non-number and the negative number are dropped; the remaining items
        // keep the order in which they first appear.
        QTest::newRow("duplicates and junk") << "\"5\",x,\"5\",\"-3\",\"7\""
                                             << "\"5\",\"7\"";
        // With nothing usable left, one empty quoted item remains, so an in (...) clause built
        // from it is still valid SQL, as the tampered row above shows.
        QTest::newRow("nothing usable") << "\"a\""
                                        << "\"\"";
        // Ids with four digits are kept.
        QTest::newRow("large id kept") << "\"1000\""
                                       << "\"1000\"";
    }
    void scopeListRebuild() {
        QFETCH(QString, stored);
        QFETCH(QString, rebuilt);
        QCOMPARE(ScopeList::rebuilt(stored), rebuilt);
    }

    void writesBeforeCheckAreOwnerOnly() {
        QTemporaryDir dir;
        IniFile ini(dir.filePath(QStringLiteral("access.ini")));
        // A key in another section is written first, so the last check can show that
        // writeBeforeCheck leaves other sections alone.
        QVERIFY(ini.writeString(QStringLiteral("login"), QStringLiteral("server"), QStringLiteral("h")));
        // The prefill is given as name, password and remember flag, matching the fields read back
        // below.
        QVERIFY(Login::writeBeforeCheck(ini, {QStringLiteral("ayşe"), QStringLiteral("p w"), true}));
        QCOMPARE(QFile::permissions(ini.path()) & 0x0077, QFileDevice::Permissions()); // no group/other bits
        LoginPrefill p = LoginPrefill::read(ini);
        QCOMPARE(p.name, QStringLiteral("ayşe"));
        QCOMPARE(p.password, QStringLiteral("p w"));
        QVERIFY(p.remember);
        // Writing again with remember off clears the stored password as well as the flag.
        QVERIFY(Login::writeBeforeCheck(ini, {QStringLiteral("ali"), QStringLiteral("x"), false}));
        p = LoginPrefill::read(ini);
        QCOMPARE(p.name, QStringLiteral("ali"));
        QVERIFY(!p.remember);
        QVERIFY(p.password.isEmpty());
        QCOMPARE(ini.readString(QStringLiteral("kullanicilar"), QStringLiteral("parola")), QString());
        QCOMPARE(ini.readString(QStringLiteral("login"), QStringLiteral("server")), QStringLiteral("h"));
    }

    // With no file present, read gives the default name "root", no remember flag, no password and
    // no auto-login.
    void prefillDefaults() {
        QTemporaryDir dir;
        IniFile ini(dir.filePath(QStringLiteral("access.ini")));
        LoginPrefill p = LoginPrefill::read(ini);
        QCOMPARE(p.name, QStringLiteral("root"));
        QVERIFY(!p.remember);
        QVERIFY(p.password.isEmpty());
        QVERIFY(!p.autoLogin);
        // The section name is written in capitals here and is still read back as auto-login.
        ini.writeString(QStringLiteral("KULLANICILAR"), QStringLiteral("otologin"), QStringLiteral("1"));
        ini.writeString(QStringLiteral("kullanicilar"), QStringLiteral("parolahatirla"), QStringLiteral("1"));
        p = LoginPrefill::read(ini);
        QVERIFY(p.autoLogin);
        QCOMPARE(p.password, QStringLiteral("qoz")); // remembered, key absent: its default
    }

    void passwordChange_data() {
        QTest::addColumn<QString>("oldPw");
        QTest::addColumn<QString>("newPw");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<bool>("remembered");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        // Each row gives the old password typed, the new one, its repeat, whether the password is
        // remembered in the INI, and the expected outcome and message.
        QTest::newRow("wrong old") << "yanlis"
                                   << "yeni"
                                   << "yeni" << true << int(PasswordChange::Outcome::WrongOldPassword)
                                   << "Eski Parola Yanlış";
        // The repeat uses a dotless ı, so it differs from the new password by one letter.
        QTest::newRow("mismatch") << "eski"
                                  << "yeni"
                                  << "yenı" << true << int(PasswordChange::Outcome::Mismatch)
                                  << "Parolalar birbirine uymuyor";
        // The last argument to apply is the database's password; a new password equal to it is
        // refused.
        QTest::newRow("the database's password")
            << "eski"
            << "veritabani"
            << "veritabani" << true << int(PasswordChange::Outcome::SameAsDatabase)
            << "Yeni parola veritabanının parolasıyla aynı olamaz";
        // Quotes and SQL text in the new password are stored as data: the users table still has
        // exactly one row afterwards.
        QTest::newRow("changed, remembered")
            << "eski"
            << "yeni\"; drop table users; --"
            << "yeni\"; drop table users; --" << true << int(PasswordChange::Outcome::Changed) << "";
        QTest::newRow("changed, not remembered")
            << "eski"
            << "yeni"
            << "yeni" << false << int(PasswordChange::Outcome::Changed) << "";
    }
    void passwordChange() {
        QFETCH(QString, oldPw);
        QFETCH(QString, newPw);
        QFETCH(QString, repeat);
        QFETCH(bool, remembered);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        const int id = addUser(QStringLiteral("ali"), PasswordHash::hash(QStringLiteral("eski")));
        const QString before = storedPassword(id);
        QTemporaryDir dir;
        IniFile ini(dir.filePath(QStringLiteral("access.ini")));
        // Writing the prefill first leaves "eski" remembered in the INI when remembered is set, so
        // the test can see whether apply replaces it.
        Login::writeBeforeCheck(ini, {QStringLiteral("ali"), QStringLiteral("eski"), remembered});
        Login::Result login = Login::check(*m_conn, QStringLiteral("ali"), QStringLiteral("eski"));
        QCOMPARE(login.outcome, Login::Outcome::Ok);

        // The login record is passed by reference, and on success apply updates its password
        // field, as checked below.
        const PasswordChange::Result r = PasswordChange::apply(*m_conn, ini, login.record, oldPw, newPw,
                                                               repeat, QStringLiteral("veritabani"));
        QCOMPARE(int(r.outcome), outcome);
        QCOMPARE(r.message, message);
        const QString remembered_ = ini.readString(QStringLiteral("kullanicilar"), QStringLiteral("parola"));
        // On any refusal, neither the stored hash nor the record's password changes.
        if (r.outcome != PasswordChange::Outcome::Changed) {
            QCOMPARE(storedPassword(id), before);
            QCOMPARE(login.record.password, QStringLiteral("eski"));
            return;
        }
        QCOMPARE(m_db->count(QStringLiteral("users")), 1);
        QCOMPARE(PasswordHash::verify(storedPassword(id), newPw), PasswordHash::Check::Match);
        QCOMPARE(login.record.password, newPw);
        // The INI holds the new password only when remembering was on; otherwise the key stays
        // empty.
        QCOMPARE(remembered_, remembered ? newPw : QString());
        QCOMPARE(Login::check(*m_conn, QStringLiteral("ali"), newPw).outcome, Login::Outcome::Ok);
    }

    // A screen reader (and a test) finds every control of the login and password dialogs by its name.
    void loginControlsHaveNames() {
        // A default prefill is enough, since only the controls are inspected.
        LoginPrefill prefill;
        LoginDialog login(prefill);
        PasswordDialog password;
        const QList<std::pair<QDialog*, QStringList>> dialogs = {
            {&login, {"Kullanıcı adı", "Parola", "Parolamı Hatırla", "Bağlan", "İptal"}},
            {&password, {"Eski Parola", "Yeni Parola", "Yeni Parola Tekrar", "Tamam", "İptal"}}};
        for (const auto& [dialog, expected] : dialogs) {
            QStringList names;
            // The comparison with the expected list is order-sensitive, so the expected names
            // follow the order in which findChildren returns the controls.
            for (QWidget* w : dialog->findChildren<QWidget*>()) {
                // Only line edits and buttons must carry an accessible name; check boxes count as
                // buttons.
                if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QAbstractButton*>(w)) continue;
                QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName() + " has no name"));
                names << w->accessibleName();
            }
            QCOMPARE(names, expected);
        }
    }
};

QTEST_MAIN(TstLogin)
#include "tst_login.moc"
