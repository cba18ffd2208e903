// The installation's settings file: the platform secret and the token key are read exactly as
// written, whatever characters they hold, and a new installation's file is its owner's alone.

#include "core/utSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Checks TInstallSettings::Load and Save against an INI file placed, through SettingsFile, in a
// fresh temporary folder per case. The secret cases write raw bytes with WriteIni and require both
// secret fields to come back character for character, under both line endings, while ordinary keys
// in the same file still parse by their usual rules. The other cases check that only the Platform
// section counts, that comment lines are skipped, that the later of two repeated keys wins, that a
// missing file loads empty, and what permission bits a saved file gets.
class TSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void secretsAsWritten_data();
    void secretsAsWritten();
    void otherSectionsAndCommentsIgnored();
    void savedFileIsTheOwnersAlone();

private:
    static void WriteIni(const QString &folder, const QByteArray &text)
    {
        // Truncate makes the file hold exactly these bytes; without the Text open mode nothing is
        // translated, so the CRLF cases really put CR bytes before each newline.
        QFile file(SettingsFile(folder));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
};

void TSettingsTest::secretsAsWritten_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("secret");
    // Every character that QSettings' value syntax would take for its own.
    QTest::newRow("semicolon") << QByteArray("x;rm") << QStringLiteral("x;rm");
    QTest::newRow("comma") << QByteArray("a,b,c") << QStringLiteral("a,b,c");
    QTest::newRow("quotes") << QByteArray("\"quoted\"") << QStringLiteral("\"quoted\"");
    QTest::newRow("inner quote") << QByteArray("ab\"cd") << QStringLiteral("ab\"cd");
    QTest::newRow("backslash") << QByteArray("a\\b\\\\c\\n") << QStringLiteral("a\\b\\\\c\\n");
    QTest::newRow("outer blanks") << QByteArray("  pass word ") << QStringLiteral("  pass word ");
    QTest::newRow("equals sign") << QByteArray("k=v==") << QStringLiteral("k=v==");
    QTest::newRow("chinese") << QByteArray("密钥;1") << QStringLiteral("密钥;1");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TSettingsTest::secretsAsWritten()
{
    QFETCH(QByteArray, written);
    QFETCH(QString, secret);
    // Each row runs twice, with LF and with CRLF line ends, each in its own temporary folder, so a
    // trailing CR must not end up inside a secret.
    for (const QByteArray &lineEnd : {QByteArray("\n"), QByteArray("\r\n")}) {
        QTemporaryDir dir;
        WriteIni(dir.path(), "[Edition]" + lineEnd + "Edition=reporting" + lineEnd + "[Platform]" + lineEnd + "Server=http://127.0.0.1"
                                 + lineEnd + "PlatformSecret=" + written + lineEnd + "TokenKey=" + written + "8" + lineEnd);
        const TInstallSettings settings = TInstallSettings::Load(dir.path());
        QCOMPARE(settings.PlatformSecret, secret);
        // TokenKey is written as the same bytes plus '8', so the two keys differ and a mix-up
        // between them fails; for the empty row the key reads "8".
        QCOMPARE(settings.TokenKey, secret + QLatin1Char('8'));
        // The other keys are still read by their usual syntax.
        QVERIFY(settings.IsServer);
        QCOMPARE(settings.PlatformServer, QStringLiteral("http://127.0.0.1"));
    }
}

void TSettingsTest::otherSectionsAndCommentsIgnored()
{
    QTemporaryDir dir;
    // Expected: the key under Other is skipped, the ';' line is a comment, of the two
    // PlatformSecret lines in Platform the later "right;1" wins, and TokenKey under Database is
    // not taken as the platform key.
    WriteIni(dir.path(), "[Other]\nPlatformSecret=wrong\n[Platform]\n; PlatformSecret=comment\nPlatformSecret=first\n"
                         "PlatformSecret=right;1\n[Database]\nTokenKey=wrong\n");
    const TInstallSettings settings = TInstallSettings::Load(dir.path());
    QCOMPARE(settings.PlatformSecret, QStringLiteral("right;1"));
    QVERIFY(settings.TokenKey.isEmpty());
    QTemporaryDir empty;
    // A folder with no settings file loads without throwing and gives an empty secret.
    QVERIFY(TInstallSettings::Load(empty.path()).PlatformSecret.isEmpty());
}

void TSettingsTest::savedFileIsTheOwnersAlone()
{
    QTemporaryDir dir;
    TInstallSettings().Save(dir.path());
    // The mask clears the current user's read and write bits; what is left must be exactly owner
    // read and write, so any group, other or execute bit fails the comparison.
    QCOMPARE(QFile::permissions(SettingsFile(dir.path())) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QVERIFY(TInstallSettings::Load(dir.path()).PlatformSecret.isEmpty());
}

QTEST_GUILESS_MAIN(TSettingsTest)
#include "tst_settings.moc"
