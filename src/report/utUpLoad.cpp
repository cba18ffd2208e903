// The upload of the report package through the platform's upload library.
#include "utUpLoad.h"

#include "Des.h"
#include "FileUpLoad.h"
#include "utReportPackage.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utUserDialogs.h"
#include "core/utVersionHint.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QUrlQuery>

namespace {
// Holds the file set by SetUpLoadLibraryFile; a function-local static, so it exists before first
// use. An empty value means the default candidates are searched.
QString &LibraryOverride()
{
    static QString file;
    return file;
}

// The bare name; QLibrary adds the platform's usual prefix and suffix when loading it.
const QString LibraryName = QStringLiteral("FileUpLoad");
} // namespace

QString UpLoadToken(const QString &secret, const QString &schoolCode, const QString &key)
{
    // The secret and code are joined before enciphering, so secret "abc" and code "1234" encipher
    // "abc_1234" and each school gets its own token.
    return DesEncryptText(secret + QLatin1Char('_') + schoolCode, key);
}

QString WebsiteToken(const QString &secret, const QString &key)
{
    return DesEncryptText(secret, key);
}

QUrl WebsiteLoginUrl(const QString &server, const QString &secret, const QString &key)
{
    QUrl url = PlatformAddress(server, QStringLiteral("/KALDOR2/login/loginAction!toEnKey.action"));
    // An empty address is passed back unchanged, with no query, so callers can test isEmpty for a
    // missing server.
    if (url.isEmpty())
        return url;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("vertify"), WebsiteToken(secret, key));
    url.setQuery(query);
    return url;
}

QStringList MissingPlatformSettings(const QString &server, const QString &secret, const QString &key)
{
    QStringList missing;
    if (secret.isEmpty())
        missing.append(QStringLiteral("平台密钥（PlatformSecret）"));
    if (key.isEmpty())
        missing.append(QStringLiteral("令牌密钥（TokenKey）"));
    // Only the server is trimmed: a server of blanks counts as missing, while a secret or key of
    // blanks counts as set.
    if (server.trimmed().isEmpty())
        missing.append(QStringLiteral("服务器地址（Server）"));
    return missing;
}

QString MissingPlatformSettingsText(const QStringList &missing)
{
    if (missing.isEmpty())
        return QString();
    // The names are joined with the Chinese enumeration comma, so two missing give
    // "…未设置：平台密钥（PlatformSecret）、令牌密钥（TokenKey）。".
    return QStringLiteral("quellary.ini 的 [Platform] 中未设置：") + missing.join(QStringLiteral("、")) + QStringLiteral("。");
}

QUrl WebsiteLoginUrl(TDM &session)
{
    // Only the secret and the key are checked here; an empty server yields the empty URL from the
    // other overload, not an exception.
    if (session.PlatformSecret.isEmpty() || session.TokenKey.isEmpty())
        throw EConvertError(QStringLiteral("未设置平台密钥或令牌密钥（quellary.ini 中 [Platform] 的 PlatformSecret、TokenKey）。"));
    return WebsiteLoginUrl(session.PlatformServer, session.PlatformSecret, session.TokenKey);
}

void SetUpLoadLibraryFile(const QString &file)
{
    LibraryOverride() = file;
}

QStringList UpLoadLibraryCandidates()
{
    // An override replaces the whole list, so only that file is tried, with no fallback to the
    // installed library.
    if (!LibraryOverride().isEmpty())
        return {LibraryOverride()};
    QStringList candidates;
    // applicationDirPath needs an application object; without one, only the bare name is tried.
    if (QCoreApplication::instance()) {
        const QDir programFolder(QCoreApplication::applicationDirPath());
        candidates.append(programFolder.filePath(LibraryName));
        // An installed program's library: <prefix>/lib/quellary beside <prefix>/bin.
        candidates.append(programFolder.filePath(QStringLiteral("../lib/quellary/") + LibraryName));
    }
    // Tried last, the bare name leaves the search to the system's library search path.
    candidates.append(LibraryName);
    return candidates;
}

TUpLoadAnswer CallUpLoadLibrary(const QString &packagePath, const QString &schoolCode, const QString &token,
                                const QString &server)
{
    QLibrary library;
    QString reason;
    for (const QString &candidate : UpLoadLibraryCandidates()) {
        library.setFileName(candidate);
        if (library.load())
            break;
        // Only the first candidate's failure reason is kept for the message; later failures are
        // not reported.
        if (reason.isEmpty())
            reason = library.errorString();
    }
    if (!library.isLoaded())
        throw EFileError(QStringLiteral("数据上传结果：失败，无法加载上传组件 %1（%2）。").arg(LibraryName, reason));
    const auto call = reinterpret_cast<CallStuWebServiceProc>(library.resolve(FILEUPLOAD_CALL_NAME));
    if (!call)
        throw EFileError(QStringLiteral("数据上传结果：失败，上传组件 %1 中没有 %2。")
                             .arg(QDir::toNativeSeparators(library.fileName()), QStringLiteral(FILEUPLOAD_CALL_NAME)));
    // The release and address entries are optional: without release the answer is not handed back,
    // and without address no server is passed.
    const auto release = reinterpret_cast<FreeStuWebServiceAnswerProc>(library.resolve(FILEUPLOAD_FREE_NAME));
    if (const auto setAddress = reinterpret_cast<SetStuWebServiceAddressProc>(library.resolve(FILEUPLOAD_ADDRESS_NAME)))
        setAddress(server.toUtf8().constData());

    // The library writes its answer through this pointer; if it stays null, the result keeps
    // IsNull true.
    FileUpLoadAnswer *answer = nullptr;
    call(&answer, QDir::toNativeSeparators(packagePath).toUtf8().constData(), schoolCode.toUtf8().constData(),
         token.toUtf8().constData());
    TUpLoadAnswer result;
    if (!answer)
        return result;
    result.IsNull = false;
    result.Status = answer->Status;
    // The loop also stops when Messages is null despite a positive count; a null entry becomes an
    // empty line, so message positions are kept.
    for (int i = 0; i < answer->MessageCount && answer->Messages; ++i)
        result.Messages.append(answer->Messages[i] ? QString::fromUtf8(answer->Messages[i]) : QString());
    // The messages have already been converted to QString, so nothing refers to the answer's
    // memory after release.
    if (release)
        release(answer);
    return result;
}

TUpLoadOutcome RunUpLoad(TDM &session)
{
    TUpLoadOutcome outcome;
    try {
        // Every missing setting named at once, before anything is loaded or sent.
        const QString missing =
            MissingPlatformSettingsText(MissingPlatformSettings(session.PlatformServer, session.PlatformSecret, session.TokenKey));
        if (!missing.isEmpty())
            throw EConvertError(QStringLiteral("数据上传结果：失败，") + missing);
        // OfSchool throws EFileError for a code unfit for a file name; it is caught below like the
        // other failures.
        const TPackageFiles files = TPackageFiles::OfSchool(session);
        const QString token = UpLoadToken(session.PlatformSecret, files.Code, session.TokenKey);
        const TUpLoadAnswer answer = CallUpLoadLibrary(files.PackagePath(), files.Code, token, session.PlatformServer);
        if (answer.IsNull) {
            outcome.Lines.append(QStringLiteral("数据上传结果：失败，返回结果为空!"));
            return outcome;
        }
        // Only status 1 counts as accepted; any other status still fills Lines with the platform's
        // messages.
        outcome.Accepted = answer.Status == 1;
        if (outcome.Accepted)
            MsgHint(QStringLiteral("上报成功！"));
        outcome.Lines = answer.Messages;
    } catch (const EQuellaryError &e) {
        outcome.Lines.append(e.Message());
    }
    return outcome;
}
