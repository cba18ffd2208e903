// Stored passwords: PBKDF2-SHA256, the stored form, and the comparison rules (letter case of a to
// z, blanks around the typed text, plain passwords of older databases).

#include "core/utPassword.h"

#include <QTest>

// Tests the password routines only through what they return. Pbkdf2Sha256 is checked against fixed
// digests. HashPassword is checked for the shape of its stored text. CheckPassword,
// IsPasswordHash, NeedsRehash, TrimBlanks and UpperCaseAZ are driven by data tables: each _data
// slot defines named columns and rows, and QTest runs the matching slot once per row, reading the
// cells with QFETCH. The tables call HashPassword while they are being built, so those stored
// texts carry fresh salts, and the rows compare typed text against them rather than against fixed
// strings.
class TestPassword : public QObject {
    Q_OBJECT

private slots:
    void pbkdf2Vectors_data();
    void pbkdf2Vectors();
    void hashForm();
    void hashOfNormalisedText();
    void checkPassword_data();
    void checkPassword();
    void isHash_data();
    void isHash();
    void needsRehash_data();
    void needsRehash();
    void trimAndUpperCase_data();
    void trimAndUpperCase();
};

// The length column is a count of output bytes, so the expected hex has twice as many digits: 64
// bytes give 128 digits, and 32 give 64.
void TestPassword::pbkdf2Vectors_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("salt");
    QTest::addColumn<int>("iterations");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("hex");

    // RFC 7914 section 11 and the common PBKDF2-HMAC-SHA256 vectors.
    QTest::newRow("rfc7914 c=1") << QByteArray("passwd") << QByteArray("salt") << 1 << 64
                                 << QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                                               "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
    // At 80000 iterations this row takes far longer than the others; a loop that stopped early
    // would produce a different digest.
    QTest::newRow("rfc7914 c=80000") << QByteArray("Password") << QByteArray("NaCl") << 80000 << 64
                                     << QByteArray("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
                                                   "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d");
    // This row and the next share the password and salt and differ only in the iteration count, so
    // a routine that ignored the count would fail at least one of them.
    QTest::newRow("c=2") << QByteArray("password") << QByteArray("salt") << 2 << 32
                         << QByteArray("ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43");
    QTest::newRow("c=4096") << QByteArray("password") << QByteArray("salt") << 4096 << 32
                            << QByteArray("c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
}

void TestPassword::pbkdf2Vectors()
{
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, salt);
    QFETCH(int, iterations);
    QFETCH(int, length);
    QFETCH(QByteArray, hex);
    // Pbkdf2Sha256 returns raw bytes; toHex turns them into lower-case hex so they compare with
    // the table's text.
    QCOMPARE(Pbkdf2Sha256(password, salt, iterations, length).toHex(), hex);
}

void TestPassword::hashForm()
{
    const QString first = HashPassword(QStringLiteral("abc"));
    const QString second = HashPassword(QStringLiteral("abc"));
    // The stored text is four fields joined by '$': scheme, iteration count, salt and digest. It
    // is split here so each field can be checked on its own.
    const QStringList parts = first.split(QLatin1Char('$'));
    QCOMPARE(parts.size(), 4);
    QCOMPARE(parts.at(0), QStringLiteral("pbkdf2"));
    QCOMPARE(parts.at(1).toInt(), PasswordHashIterations);
    // In the hex form used throughout these tables, 32 and 64 characters are 16 and 32 bytes.
    QCOMPARE(parts.at(2).size(), 32);
    QCOMPARE(parts.at(3).size(), 64);
    // The output of HashPassword must pass IsPasswordHash; the isHash table tests the same rule
    // from the refusing side.
    QVERIFY(IsPasswordHash(first));
    // A fresh salt every time: equal passwords do not give equal stored texts.
    QVERIFY(first != second);
    // The typed text is nowhere in the stored one. (A password of letters beyond a-f: "abc"
    // turns up in the hex digits by chance.)
    QVERIFY(!HashPassword(QStringLiteral("Qwerty")).contains(QStringLiteral("qwerty"), Qt::CaseInsensitive));
}

void TestPassword::hashOfNormalisedText()
{
    // The hash is of the trimmed, a-z upper-cased text (cross-checked with Python's hashlib).
    const QString stored = QStringLiteral("pbkdf2$1000$00112233445566778899aabbccddeeff$"
                                          "f2018c298cf825ffd1d128bf07f3d90b8a18cbcdc55691ca7f62f6f16203cb93");
    QVERIFY(IsPasswordHash(stored));
    // '口令 ab' and '  口令 AB\t' both trim and upper-case to '口令 AB', so both match. Dropping the
    // inner blank gives another text and therefore another digest.
    QVERIFY(CheckPassword(QStringLiteral("口令 ab"), stored));
    QVERIFY(CheckPassword(QStringLiteral("  口令 AB\t"), stored));
    QVERIFY(!CheckPassword(QStringLiteral("口令ab"), stored));
    // An empty typed text fails against this hash; compare the empty-stored rows of the
    // checkPassword table, which accept it.
    QVERIFY(!CheckPassword(QString(), stored));
}

void TestPassword::checkPassword_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("matches");

    // Plain stored texts also match without regard to a-z case and surrounding blanks: 'Secret'
    // and 'sECRET' both become 'SECRET'.
    QTest::newRow("plain, same") << "secret" << "secret" << true;
    QTest::newRow("plain, other case") << "Secret" << "sECRET" << true;
    QTest::newRow("plain, blanks around typed") << "abc" << "  abc \t" << true;
    QTest::newRow("plain, blank inside kept") << "a b" << "A B" << true;
    QTest::newRow("plain, blank inside missing") << "a b" << "ab" << false;
    QTest::newRow("plain, wrong") << "secret" << "secreT1" << false;
    // Only a to z change case, so ä and Ä stay different, as the UpperCaseAZ rows at the end also
    // show.
    QTest::newRow("plain, only a-z change case") << "ä" << "Ä" << false;
    QTest::newRow("plain, Chinese") << "口令" << "口令" << true;
    // An empty stored text matches empty or all-blank typing, because the blanks are trimmed away;
    // any real character fails.
    QTest::newRow("empty stored, empty typed") << "" << "" << true;
    QTest::newRow("empty stored, blanks typed") << "" << "   " << true;
    QTest::newRow("empty stored, text typed") << "" << "x" << false;
    QTest::newRow("plain stored, empty typed") << "x" << "" << false;
    QTest::newRow("hash, other case") << HashPassword(QStringLiteral("Secret")) << "SECRET" << true;
    QTest::newRow("hash, blanks around") << HashPassword(QStringLiteral("abc")) << " abc " << true;
    QTest::newRow("hash, blank inside") << HashPassword(QStringLiteral("a b")) << "ab" << false;
    QTest::newRow("hash, wrong") << HashPassword(QStringLiteral("abc")) << "abd" << false;
    // Typing a stored form fails: it is treated as ordinary typed text and checked against the
    // hash of 'abc'. The two cells are also separate HashPassword calls with different salts.
    QTest::newRow("hash typed as the password") << HashPassword(QStringLiteral("abc")) << HashPassword(QStringLiteral("abc"))
                                                << false;
}

void TestPassword::checkPassword()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, matches);
    QCOMPARE(CheckPassword(typed, stored), matches);
}

void TestPassword::isHash_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("hash");
    const QString salt = QStringLiteral("00112233445566778899aabbccddeeff");
    const QString digest = QString(64, QLatin1Char('a'));
    // Well formed means scheme pbkdf2, an iteration count that is neither empty nor 0, a 32-digit
    // hex salt and a 64-digit hex digest; each row below breaks at least one of these.
    QTest::newRow("well formed") << QStringLiteral("pbkdf2$1000$%1$%2").arg(salt, digest) << true;
    QTest::newRow("plain") << "pbkdf2" << false;
    // Three '$' give four fields just like a hash, but the salt and digest are empty, so a field
    // count alone does not decide.
    QTest::newRow("short plain with bars") << "pbkdf2$1$$" << false;
    QTest::newRow("no iterations") << QStringLiteral("pbkdf2$$%1$%2").arg(salt, digest) << false;
    QTest::newRow("zero iterations") << QStringLiteral("pbkdf2$0$%1$%2").arg(salt, digest) << false;
    QTest::newRow("short salt") << QStringLiteral("pbkdf2$1000$0011$%1").arg(digest) << false;
    // Only the digest is wrong here: it has the right length but is not hex, so a length check
    // alone would let it through.
    QTest::newRow("not hex") << QStringLiteral("pbkdf2$1000$%1$%2").arg(salt, QString(64, QLatin1Char('z'))) << false;
    QTest::newRow("other scheme") << QStringLiteral("md5$1000$%1$%2").arg(salt, digest) << false;
    QTest::newRow("empty") << "" << false;
}

void TestPassword::isHash()
{
    QFETCH(QString, stored);
    QFETCH(bool, hash);
    QCOMPARE(IsPasswordHash(stored), hash);
}

void TestPassword::needsRehash_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("rehash");
    // A plain stored text needs rehashing; an existing hash does not.
    QTest::newRow("plain") << "secret" << true;
    // An empty stored password is left as it is, so empty or blank typing keeps matching it as in
    // the checkPassword table.
    QTest::newRow("empty: the administrator as installed") << "" << false;
    QTest::newRow("hash") << HashPassword(QStringLiteral("x")) << false;
}

void TestPassword::needsRehash()
{
    QFETCH(QString, stored);
    QFETCH(bool, rehash);
    QCOMPARE(NeedsRehash(stored), rehash);
}

void TestPassword::trimAndUpperCase_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::addColumn<QString>("upper");
    // TrimBlanks strips tab, CR and LF as well as spaces at both ends and keeps the inner blank;
    // UpperCaseAZ leaves every blank in place.
    QTest::newRow("blanks and controls") << " \t\r\nab c\n " << "ab c" << " \t\r\nAB C\n ";
    // U+3000 is not trimmed, so a password that starts with an ideographic space keeps it.
    QTest::newRow("full-width blank kept") << QStringLiteral("\u3000ab") << QStringLiteral("\u3000ab")
                                           << QStringLiteral("\u3000AB");
    QTest::newRow("only a-z change") << QStringLiteral("aäzÿ1") << QStringLiteral("aäzÿ1") << QStringLiteral("AäZÿ1");
    QTest::newRow("empty") << "" << "" << "";
}

void TestPassword::trimAndUpperCase()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QFETCH(QString, upper);
    // Both routines get the same input rather than one's output, so each row shows each routine's
    // effect on its own.
    QCOMPARE(TrimBlanks(text), trimmed);
    QCOMPARE(UpperCaseAZ(text), upper);
}

QTEST_MAIN(TestPassword)
#include "tst_password.moc"
