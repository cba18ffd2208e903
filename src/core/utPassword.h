#pragma once
// User passwords: the rules for comparing a typed password with the stored one, and the salted
// PBKDF2-SHA256 form in which passwords are stored.
//
// A password is compared without regard to the letter case of a to z and without the blanks
// around the typed text, so the hash is taken of the normalised text (trimmed, a-z upper-cased).
// Stored form: "pbkdf2$<iterations>$<salt hex>$<hash hex>". A stored text that is not of that
// form is a plain password of an older database; it is still accepted and replaced by its hash
// after a good login.

#include <QByteArray>
#include <QString>

// Removes control characters and blanks (code points up to U+0020) at both ends.
QString TrimBlanks(const QString &text);
// Upper-cases the letters a to z only; every other character stays as it is.
QString UpperCaseAZ(const QString &text);
// The text a password hash is taken of: trimmed and a-z upper-cased.
QString NormalizePassword(const QString &typed);

// PBKDF2 with HMAC-SHA256 (RFC 8018), dkLen bytes.
QByteArray Pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int dkLen);

inline constexpr int PasswordHashIterations = 60000;

// The stored form of a typed password, with a fresh random salt.
QString HashPassword(const QString &typed, int iterations = PasswordHashIterations);
// True when the stored text is a well-formed hash of the form above.
bool IsPasswordHash(const QString &stored);
// Compares a typed password with a stored one (hash or plain). A plain stored password is
// compared a-z upper-cased with the trimmed, a-z upper-cased typed text; blanks inside or around
// the stored text count. An empty stored password matches an empty (or all-blank) typed one.
bool CheckPassword(const QString &typed, const QString &stored);
// True when the stored password should be replaced by its hash after a good login: a plain
// password that is not empty (an empty one marks the administrator as installed, whom the program
// asks to choose a password).
bool NeedsRehash(const QString &stored);
