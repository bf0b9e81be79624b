#pragma once

#include <QString>

// Operators' passwords are stored as libsodium crypto_pwhash_str hashes (argon2id). Rows written by older
// installations still hold the password in clear text; such a row is accepted once when it matches
// exactly and the caller then replaces it by its hash.
namespace PasswordHash {

enum class Check {
    Mismatch,
    Match,      // a hash that verifies
    LegacyMatch // a clear-text row equal to the typed password: store its hash now
};

// A new hash of the password; empty when hashing failed (out of memory).
QString hash(const QString& password);
// True when the stored text is a hash of ours (not a legacy clear-text password).
bool isHash(const QString& stored);
Check verify(const QString& stored, const QString& typed);

} // namespace PasswordHash
