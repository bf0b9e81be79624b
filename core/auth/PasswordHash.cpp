/*
 * Hashes and checks operator passwords with libsodium's crypto_pwhash_str at its interactive
 * limits, while rows that still hold clear text can still be checked. ready initialises libsodium
 * once. If that fails, hash returns empty and a hashed row never matches.
 */
#include "core/auth/PasswordHash.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <sodium.h>

Q_LOGGING_CATEGORY(lcPassword, "veltrana.password")

namespace PasswordHash {

namespace {
bool ready() {
    // The static is set on the first call only, and C++ makes that initialisation thread-safe.
    // sodium_init returns 1 when it was already initialised, which counts as ready too.
    static const bool ok = sodium_init() >= 0;
    return ok;
}
} // namespace

QString hash(const QString& password) {
    if (!ready()) return {};
    const QByteArray clear = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, clear.constData(), quint64(clear.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        qCWarning(lcPassword) << "password hashing failed (out of memory)";
        return {};
    }
    // crypto_pwhash_str writes a NUL-terminated ASCII string into out, so a Latin-1 conversion
    // keeps it intact.
    return QString::fromLatin1(out);
}

bool isHash(const QString& stored) {
    // The prefix matches both argon2i and argon2id hash strings. Any other stored text takes the
    // clear-text path in verify.
    return stored.startsWith(QLatin1String("$argon2"));
}

Check verify(const QString& stored, const QString& typed) {
    if (isHash(stored)) {
        if (!ready()) return Check::Mismatch;
        const QByteArray h = stored.toLatin1();
        const QByteArray clear = typed.toUtf8();
        return crypto_pwhash_str_verify(h.constData(), clear.constData(), quint64(clear.size())) == 0
                   ? Check::Match
                   : Check::Mismatch;
    }
    // Exact, case-sensitive comparison of an older clear-text row.
    return stored == typed ? Check::LegacyMatch : Check::Mismatch;
}

} // namespace PasswordHash
