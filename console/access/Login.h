#pragma once

#include "console/access/Rights.h"

#include <QString>

class Connection;
class IniFile;

// What the login dialog starts with, from access.ini [kullanicilar].
struct LoginPrefill {
    QString name;
    QString password;
    bool remember = false;
    bool autoLogin = false;

    static LoginPrefill read(const IniFile& accessIni);
};

// What the operator typed (or the remembered values of an automatic login).
struct LoginInput {
    QString name;
    QString password;
    bool remember = false;
};

// The login check of the console, without widgets: the windows show its messages and end the program.
class Login {
public:
    enum class Outcome { Ok, UserNotFound, WrongPassword, Failed };

    struct Result {
        Outcome outcome = Outcome::Failed;
        LoginRecord record;
        QString message; // the warning to show; empty for Ok
        bool upgradedLegacyPassword = false;
    };

    // The writes made before the check (they stay even when the check then fails): the typed name, and the
    // password with the remember flag. access.ini is written readable by its owner only.
    static bool writeBeforeCheck(IniFile& accessIni, const LoginInput& input);

    // Looks the name up (bound, never spliced into the SQL), verifies the password against its hash, and
    // replaces a legacy clear-text password by its hash once it has matched.
    static Result check(Connection& db, const QString& name, const QString& password);

    // The first operator of a site is created with the console's database user and password: an operator
    // whose password is still the database's chooses another before the console goes on.
    static bool mustChangePassword(const LoginRecord& login, const QString& databasePassword) {
        return login.password == databasePassword;
    }
    static QString firstLoginText() {
        return QStringLiteral("Bu kullanıcının parolası veritabanının parolasıyla aynı. Devam etmeden önce "
                              "yeni bir parola belirleyin.");
    }

    static QString userNotFoundText() { return QStringLiteral("Kullanıcı bulunamadı..."); }
    static QString wrongPasswordText() { return QStringLiteral("Parola Hatalı..."); }
};

// Password change of a user without the user-management right.
class PasswordChange {
public:
    enum class Outcome { Changed, WrongOldPassword, Mismatch, SameAsDatabase, Failed };
    struct Result {
        Outcome outcome = Outcome::Failed;
        QString message; // warning text ("UYARI"), or the server's error
    };

    // On success stores the new hash for the user, makes it the login password and, when the password
    // is remembered, writes it to access.ini. The console's database password is refused as a new one.
    static Result apply(Connection& db, IniFile& accessIni, LoginRecord& login, const QString& oldPassword,
                        const QString& newPassword, const QString& repeat,
                        const QString& databasePassword = QString());

    static QString caption() { return QStringLiteral("UYARI"); }
    static QString wrongOldText() { return QStringLiteral("Eski Parola Yanlış"); }
    static QString mismatchText() { return QStringLiteral("Parolalar birbirine uymuyor"); }
    static QString sameAsDatabaseText() {
        return QStringLiteral("Yeni parola veritabanının parolasıyla aynı olamaz");
    }
};
