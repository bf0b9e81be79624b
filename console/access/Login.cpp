/*
 * Keeps the login keys of access.ini, checks an operator against the users table and changes a
 * password. The dialog reads the prefill, calls writeBeforeCheck and then check. check verifies
 * the typed password against the stored value; on a legacy clear-text match it rehashes the row
 * and reads it back. PasswordChange::apply later works on the LoginRecord that check produced,
 * comparing the old password with the one typed at login.
 */
#include "console/access/Login.h"

#include "platform/db/DbError.h"

#include "core/auth/PasswordHash.h"
#include "platform/db/Connection.h"
#include "platform/ini/IniFile.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLogin, "veltrana.console.login")

namespace {
const QString Section = QStringLiteral("kullanicilar");
}

LoginPrefill LoginPrefill::read(const IniFile& ini) {
    LoginPrefill p;
    p.name = ini.readString(Section, QStringLiteral("kullaniciadi"), QStringLiteral("root"));
    p.remember =
        ini.readString(Section, QStringLiteral("parolahatirla"), QStringLiteral("0")) == QLatin1String("1");
    // The password is read only when the remember flag is exactly "1"; otherwise it stays empty.
    if (p.remember) p.password = ini.readString(Section, QStringLiteral("parola"), QStringLiteral("qoz"));
    p.autoLogin = ini.readBool(QStringLiteral("Kullanicilar"), QStringLiteral("OtoLogin"), false);
    return p;
}

bool Login::writeBeforeCheck(IniFile& ini, const LoginInput& input) {
    // The remembered password is kept in this file: only its owner may read it.
    ini.setOwnerOnly(true);
    bool ok = ini.writeString(Section, QStringLiteral("kullaniciadi"), input.name);
    if (input.remember) {
        // Putting `ok` after `&&` still runs each write after a failure, while any failure is
        // still reported.
        ok = ini.writeString(Section, QStringLiteral("parola"), input.password) && ok;
        ok = ini.writeString(Section, QStringLiteral("parolahatirla"), QStringLiteral("1")) && ok;
    } else {
        // Without remember, the stored password is blanked, so a password remembered earlier is
        // removed.
        ok = ini.writeString(Section, QStringLiteral("parola"), QString()) && ok;
        ok = ini.writeString(Section, QStringLiteral("parolahatirla"), QStringLiteral("0")) && ok;
    }
    if (!ok)
        qCWarning(lcLogin).noquote() << "cannot write the login keys to" << ini.path() << ":"
                                     << ini.errorString();
    return ok;
}

namespace {

// Replaces a matched clear-text password by its hash. A column too short for the hash would keep a cut
// hash that never verifies again: then the clear text is put back and the next login tries again.
bool upgradeLegacyPassword(Connection& db, int userId, const QString& clear) {
    const QString h = PasswordHash::hash(clear);
    // An empty hash leaves the clear text in place; the login itself still succeeds.
    if (h.isEmpty()) return false;
    const SqlResult w = db.exec(QStringLiteral("update users set sifre=? where id=?"), {h, userId});
    if (!w.ok) {
        qCWarning(lcLogin).noquote() << "cannot store the password hash of user" << userId << ":" << w.error;
        return false;
    }
    // Reading the value back catches a column that cut the hash short on write.
    const SqlResult back = db.exec(QStringLiteral("select sifre from users where id=?"), {userId});
    if (back.ok && !back.isEmpty() && back.rows.first().value(0).toString() == h) return true;
    qCWarning(lcLogin) << "users.sifre cannot hold a password hash; the clear-text password of user" << userId
                       << "is kept";
    db.exec(QStringLiteral("update users set sifre=? where id=?"), {clear, userId});
    return false;
}

} // namespace

Login::Result Login::check(Connection& db, const QString& name, const QString& password) {
    Result r;
    // select * gives fromUserRow the rights columns and gives the check the sifre column.
    const SqlResult q = db.exec(QStringLiteral("select * from users where kullanici=?"), {name});
    if (!q.ok) {
        r.outcome = Outcome::Failed;
        r.message = q.error;
        return r;
    }
    if (q.isEmpty()) {
        r.outcome = Outcome::UserNotFound;
        r.message = userNotFoundText();
        return r;
    }
    // Two users with the same name: the first row decides.
    const QSqlRecord row = q.rows.first();
    const QString stored = row.value(QStringLiteral("sifre")).toString();
    // Every result but Mismatch goes on to a successful login; LegacyMatch also starts the upgrade
    // below.
    const PasswordHash::Check c = PasswordHash::verify(stored, password);
    if (c == PasswordHash::Check::Mismatch) {
        r.outcome = Outcome::WrongPassword;
        r.message = wrongPasswordText();
        return r;
    }
    r.record = LoginRecord::fromUserRow(row);
    // The typed text is kept, because PasswordChange compares the old password with it and
    // mustChangePassword compares it with the database password.
    r.record.password = password;
    if (c == PasswordHash::Check::LegacyMatch)
        r.upgradedLegacyPassword = upgradeLegacyPassword(db, r.record.userId, password);
    r.outcome = Outcome::Ok;
    qCInfo(lcLogin).noquote() << "user" << r.record.userName << "logged in";
    return r;
}

PasswordChange::Result PasswordChange::apply(Connection& db, IniFile& ini, LoginRecord& login,
                                             const QString& oldPassword, const QString& newPassword,
                                             const QString& repeat, const QString& databasePassword) {
    Result r;
    // Compared with the password typed at login rather than the stored hash, so this step needs no
    // query.
    if (oldPassword != login.password) {
        r.outcome = Outcome::WrongOldPassword;
        r.message = wrongOldText();
        return r;
    }
    if (newPassword != repeat) {
        r.outcome = Outcome::Mismatch;
        r.message = mismatchText();
        return r;
    }
    // A null databasePassword (the default) skips this check; an empty but non-null one is still
    // compared.
    if (!databasePassword.isNull() && newPassword == databasePassword) {
        r.outcome = Outcome::SameAsDatabase;
        r.message = sameAsDatabaseText();
        return r;
    }
    const QString h = PasswordHash::hash(newPassword);
    // The outcome stays Failed, with this message as the warning.
    if (h.isEmpty()) {
        r.message = QStringLiteral("Parola saklanamadı.");
        return r;
    }
    // The history notes that the password changed, never the password (AuditTrail hides the column).
    const SqlResult w = db.exec(QStringLiteral("update users set sifre=? where id=?"), {h, login.userId});
    if (!w.ok) {
        r.message = w.error;
        return r;
    }
    login.password = newPassword;
    // The ini password is rewritten only when remembering is on, so a remembered password keeps
    // matching the new one.
    if (ini.readString(Section, QStringLiteral("parolahatirla"), QStringLiteral("0")) == QLatin1String("1")) {
        ini.setOwnerOnly(true);
        ini.writeString(Section, QStringLiteral("parola"), newPassword);
    }
    r.outcome = Outcome::Changed;
    return r;
}
