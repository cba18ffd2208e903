// User passwords.
#include "utPassword.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>

namespace {

const QString HashPrefix = QStringLiteral("pbkdf2");
// 16 bytes of salt and 32 bytes of hash, one SHA-256 output, so Pbkdf2Sha256 computes a single
// block; they are stored as 32 and 64 hex digits.
constexpr int SaltBytes = 16;
constexpr int HashBytes = 32;

bool IsLowerHex(const QString &text, int length)
{
    if (text.size() != length)
        return false;
    // Accepts 0-9 and a-f in either case; fromHex in CheckPassword reads both.
    for (const QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
              || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    return true;
}

// Compares in time independent of where the texts differ.
bool SameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // ORs every byte difference instead of returning at the first one, so the loop always runs the
    // full length.
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

} // namespace

QString TrimBlanks(const QString &text)
{
    int begin = 0;
    int end = text.size();
    // Any code point at or below U+0020 counts, tabs and line breaks included; blanks inside the
    // text are kept.
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

QString UpperCaseAZ(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - ('a' - 'A'));
    return result;
}

QString NormalizePassword(const QString &typed)
{
    return UpperCaseAZ(TrimBlanks(typed));
}

QByteArray Pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int dkLen)
{
    QByteArray derived;
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    // Each block is T = U1 xor U2 xor ... xor Uc, where U1 = HMAC(password, salt + big-endian
    // block number) and each next U is the HMAC of the previous one. Blocks are joined until dkLen
    // bytes exist, and the extra is cut off.
    for (quint32 block = 1; derived.size() < dkLen; ++block) {
        QByteArray counter(4, '\0');
        counter[0] = static_cast<char>((block >> 24) & 0xff);
        counter[1] = static_cast<char>((block >> 16) & 0xff);
        counter[2] = static_cast<char>((block >> 8) & 0xff);
        counter[3] = static_cast<char>(block & 0xff);
        // reset keeps the key given to the constructor, so the password stays the HMAC key in
        // every round.
        mac.reset();
        mac.addData(salt);
        mac.addData(counter);
        QByteArray u = mac.result();
        QByteArray t = u;
        for (int i = 1; i < iterations; ++i) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (int k = 0; k < t.size(); ++k)
                t[k] = static_cast<char>(t.at(k) ^ u.at(k));
        }
        derived.append(t);
    }
    return derived.left(dkLen);
}

QString HashPassword(const QString &typed, int iterations)
{
    QByteArray salt(SaltBytes, '\0');
    QRandomGenerator *random = QRandomGenerator::system();
    // The system generator draws from the operating system, so two hashes of the same password
    // differ by their salt.
    for (int i = 0; i < SaltBytes; ++i)
        salt[i] = static_cast<char>(random->bounded(256));
    const QByteArray hash = Pbkdf2Sha256(NormalizePassword(typed).toUtf8(), salt, iterations, HashBytes);
    // With 60000 iterations the text is "pbkdf2$60000$" followed by 32 salt hex digits, "$" and 64
    // hash hex digits.
    return QStringLiteral("%1$%2$%3$%4")
        .arg(HashPrefix)
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(hash.toHex()));
}

bool IsPasswordHash(const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != HashPrefix)
        return false;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    // The upper bound caps the work a stored text can make a login do.
    return ok && iterations > 0 && iterations <= 10000000 && IsLowerHex(parts.at(2), SaltBytes * 2)
           && IsLowerHex(parts.at(3), HashBytes * 2);
}

bool CheckPassword(const QString &typed, const QString &stored)
{
    if (!IsPasswordHash(stored))
        return SameBytes(UpperCaseAZ(stored).toUtf8(), NormalizePassword(typed).toUtf8());
    const QStringList parts = stored.split(QLatin1Char('$'));
    // IsPasswordHash has already checked the parts, so the number and the hex digits are well
    // formed here.
    const int iterations = parts.at(1).toInt();
    const QByteArray salt = QByteArray::fromHex(parts.at(2).toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts.at(3).toLatin1());
    return SameBytes(Pbkdf2Sha256(NormalizePassword(typed).toUtf8(), salt, iterations, HashBytes), expected);
}

bool NeedsRehash(const QString &stored)
{
    // An empty stored password stays empty, and a hash is left as it is.
    return !stored.isEmpty() && !IsPasswordHash(stored);
}
