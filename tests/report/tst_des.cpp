// The token cipher: published DES vectors, padding, GB2312 bytes, the NUL refusal, and the
// tokens of texts compared with OpenSSL's DES-ECB.

#include "core/utErrors.h"
#include "report/Des.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

// Qt Test fixture. Each slot ending in _data adds rows for the slot of the same name without the
// suffix, and QFETCH reads those rows one at a time. Every row runs that slot once.
class TDesTest : public QObject {
    Q_OBJECT

private slots:
    void publishedBlocks_data();
    void publishedBlocks();
    void ecbOfSeveralBlocks();
    void paddingLengths_data();
    void paddingLengths();
    void keyFilledAndCut();
    void gb2312Bytes();
    void nulRefused_data();
    void nulRefused();
    void upperCaseHex();
    void agreesWithOpenSsl_data();
    void agreesWithOpenSsl();
};

// Each row holds a 64-bit key, a plaintext block and the expected ciphertext. All three are
// written as big-endian integers, the form DesEncryptBlock takes and returns.
void TDesTest::publishedBlocks_data()
{
    QTest::addColumn<quint64>("key");
    QTest::addColumn<quint64>("plain");
    QTest::addColumn<quint64>("cipher");
    // The worked example of the standard's tutorials, the first block of the FIPS 81 example,
    // and rows of NIST SP 800-17 (variable plaintext, variable key, substitution tables).
    QTest::newRow("worked example") << Q_UINT64_C(0x133457799BBCDFF1) << Q_UINT64_C(0x0123456789ABCDEF) << Q_UINT64_C(0x85E813540F0AB405);
    QTest::newRow("FIPS 81 block 1") << Q_UINT64_C(0x0123456789ABCDEF) << Q_UINT64_C(0x4E6F772069732074) << Q_UINT64_C(0x3FA40E8A984D4815);
    QTest::newRow("800-17 plaintext bit 1") << Q_UINT64_C(0x0101010101010101) << Q_UINT64_C(0x8000000000000000) << Q_UINT64_C(0x95F8A5E5DD31D900);
    QTest::newRow("800-17 plaintext bit 64") << Q_UINT64_C(0x0101010101010101) << Q_UINT64_C(0x0000000000000001) << Q_UINT64_C(0x166B40B44ABA4BD6);
    QTest::newRow("800-17 key bit 1") << Q_UINT64_C(0x8001010101010101) << Q_UINT64_C(0x0000000000000000) << Q_UINT64_C(0x95A8D72813DAA94D);
    QTest::newRow("800-17 s-box 1") << Q_UINT64_C(0x7CA110454A1A6E57) << Q_UINT64_C(0x01A1D6D039776742) << Q_UINT64_C(0x690F5B0D9A26939B);
    // This row has the same plaintext and ciphertext as "plaintext bit 1", but its key differs
    // only in the low bit of every byte. So it passes only if those eight bits play no part in the
    // result.
    QTest::newRow("parity bits ignored") << Q_UINT64_C(0x0000000000000000) << Q_UINT64_C(0x8000000000000000) << Q_UINT64_C(0x95F8A5E5DD31D900);
}

void TDesTest::publishedBlocks()
{
    QFETCH(quint64, key);
    QFETCH(quint64, plain);
    QFETCH(quint64, cipher);
    // Only the raw block function is tested here: one block in, one block out, with no padding,
    // byte conversion or hex.
    QCOMPARE(DesEncryptBlock(plain, key), cipher);
}

void TDesTest::ecbOfSeveralBlocks()
{
    // FIPS 81's three blocks in ECB; the padding block follows.
    const QByteArray cipher = DesEncryptECB(QByteArray("Now is the time for all "), QByteArray::fromHex("0123456789ABCDEF"));
    // The text is exactly 24 bytes, which is three full blocks. Padding still adds a whole fourth
    // block, so the result is 32 bytes. Only the first 24 bytes can be compared with the published
    // ciphertext.
    QCOMPARE(cipher.size(), 32);
    QCOMPARE(cipher.left(24).toHex().toUpper(), QByteArray("3FA40E8A984D48156A271787AB8883F9893D51EC4B563B53"));
}

void TDesTest::paddingLengths_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("digits");
    // Padding adds 1 to 8 bytes and each byte becomes two hex digits. Empty text becomes one
    // padding block of 8 bytes, which is 16 digits. Eight bytes become two blocks, which is 32
    // digits.
    QTest::newRow("empty") << QString() << 16;
    QTest::newRow("three characters") << QStringLiteral("abc") << 16;
    QTest::newRow("seven") << QStringLiteral("abcdefg") << 16;
    QTest::newRow("eight") << QStringLiteral("abcdefgh") << 32;
    QTest::newRow("sixteen") << QStringLiteral("abcdefghijklmnop") << 48;
    // The length follows the GB2312 byte count, not the character count. These two characters take
    // four bytes, so they still fit in one block.
    QTest::newRow("two Chinese characters are four bytes") << QStringLiteral("学校") << 16;
    QTest::newRow("four Chinese characters are eight bytes") << QStringLiteral("示例学校") << 32;
}

void TDesTest::paddingLengths()
{
    QFETCH(QString, text);
    QFETCH(int, digits);
    // The key "12345678" is exactly 8 bytes, so it is neither filled nor cut, and only the text
    // length changes the token length.
    QCOMPARE(DesEncryptText(text, QStringLiteral("12345678")).size(), digits);
}

void TDesTest::keyFilledAndCut()
{
    // A short key is filled with NUL bytes; only the first 8 bytes of a long key count.
    QCOMPARE(DesEncryptText(QStringLiteral("abc"), QStringLiteral("key")),
             QString::fromLatin1(DesEncryptECB("abc", QByteArray("key\0\0\0\0\0", 8)).toHex().toUpper()));
    // Characters after the eighth key byte must not change the token. The text and the first eight
    // key bytes are the same in both calls.
    QCOMPARE(DesEncryptText(QStringLiteral("abc"), QStringLiteral("12345678XYZ")), DesEncryptText(QStringLiteral("abc"), QStringLiteral("12345678")));
    // The three text bytes and five bytes of value 5 make the one block.
    QCOMPARE(DesEncryptText(QStringLiteral("abc"), QStringLiteral("12345678")),
             QString::fromLatin1(QByteArray::number(DesEncryptBlock(Q_UINT64_C(0x6162630505050505), Q_UINT64_C(0x3132333435363738)), 16)
                                     .rightJustified(16, '0').toUpper()));
}

void TDesTest::gb2312Bytes()
{
    // ASCII characters stay single bytes, as the second check shows. That is why "_1" adds only
    // two bytes after the Chinese characters.
    QCOMPARE(GB2312Bytes(QStringLiteral("学校_1")).toHex(), QByteArray("d1a7d0a35f31"));
    QCOMPARE(GB2312Bytes(QStringLiteral("abc")), QByteArray("abc"));
    // A character outside the code page cannot become a token.
    QVERIFY_THROWS_EXCEPTION(EConvertError, GB2312Bytes(QStringLiteral("😀")));
}

void TDesTest::nulRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    // Only a NUL in the last position is refused. A NUL inside the text is encrypted like any
    // other byte. Empty text has no last character, so it is encrypted as padding alone.
    QTest::newRow("last NUL") << QStringLiteral("abc") + QChar(0) << true;
    QTest::newRow("only NUL") << QString(QChar(0)) << true;
    QTest::newRow("NUL inside") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << false;
    QTest::newRow("empty") << QString() << false;
}

void TDesTest::nulRefused()
{
    QFETCH(QString, text);
    QFETCH(bool, refused);
    // On a row that should be refused, a normal return fails at QVERIFY(!refused). On an accepted
    // row, a throw fails at QVERIFY(refused).
    try {
        DesEncryptText(text, QStringLiteral("12345678"));
        QVERIFY(!refused);
    } catch (const EConvertError &e) {
        QVERIFY(refused);
        // The refusal carries this exact message, so the wording must not change without the test.
        QCOMPARE(e.Message(), QStringLiteral("Error: the last char is NULL char."));
    }
}

void TDesTest::upperCaseHex()
{
    // Mixed ASCII and Chinese text with a four-byte key covers GB2312 conversion, key filling and
    // hex output in one call.
    const QString token = DesEncryptText(QStringLiteral("secret_示例学校"), QStringLiteral("k3y!"));
    QVERIFY(!token.isEmpty());
    // Every character must be 0-9 or uppercase A-F. Any lowercase hex digit, space or separator
    // fails.
    for (const QChar c : token)
        QVERIFY((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')));
}

void TDesTest::agreesWithOpenSsl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    // The rows cover a 17-byte ASCII text, Chinese text with an 8-byte key, text of exactly one
    // block, a one-byte key and a text several blocks long.
    QTest::newRow("upload token") << QStringLiteral("Abc123_4401234567") << QStringLiteral("12345678");
    QTest::newRow("Chinese school code") << QStringLiteral("s3cret_示例学校") << QStringLiteral("Key#2025");
    QTest::newRow("one block exactly") << QStringLiteral("ABCDEFGH") << QStringLiteral("abcdefgh");
    QTest::newRow("short key") << QStringLiteral("website") << QStringLiteral("k");
    QTest::newRow("long text") << QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz_学校") << QStringLiteral("87654321");
}

void TDesTest::agreesWithOpenSsl()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    // A missing openssl fails the test instead of skipping it.
    if (openssl.isEmpty())
        QFAIL("openssl is not installed");
    // This repeats the key rule shown in keyFilledAndCut: the key's GB2312 bytes, cut to 8 and
    // filled with NUL bytes. openssl then receives the same key as hex through -K.
    QByteArray keyBytes = GB2312Bytes(key).left(8);
    keyBytes.append(QByteArray(8 - keyBytes.size(), '\0'));
    QProcess process;
    // The legacy provider supplies DES and the default provider stays loaded beside it. With -K
    // and -nosalt, openssl uses the raw key bytes with no derivation or salt header. Its default
    // block padding then decides the length of the output.
    process.start(openssl, {QStringLiteral("enc"), QStringLiteral("-des-ecb"), QStringLiteral("-provider"), QStringLiteral("legacy"),
                            QStringLiteral("-provider"), QStringLiteral("default"), QStringLiteral("-nosalt"),
                            QStringLiteral("-K"), QString::fromLatin1(keyBytes.toHex())});
    QVERIFY(process.waitForStarted());
    // The text goes in as its GB2312 bytes, the same bytes DesEncryptText encrypts. Closing the
    // write channel ends openssl's input so it can finish.
    process.write(GB2312Bytes(text));
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished());
    QCOMPARE(process.exitCode(), 0);
    // openssl writes raw binary. Turning it into uppercase hex gives the same form as the token.
    QCOMPARE(DesEncryptText(text, key), QString::fromLatin1(process.readAllStandardOutput().toHex().toUpper()));
}

QTEST_GUILESS_MAIN(TDesTest)
#include "tst_des.moc"
