// The upload library: sends the report package, the school code and the upload token to the
// national platform's server as one HTTP(S) POST and turns the platform's answer into the
// answer of CallStuWebService. The request and the answer are described in README.md.

#include "FileUpLoad.h"

#include "utVersion.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {
// The answer handed out, with the storage of its texts; the C view is its base, so the pointer
// handed back is turned into it again when freed.
struct TAnswer : FileUpLoadAnswer {
    // Owns the message texts. MakeAnswer fills it completely before Pointers takes their c_str(),
    // because growing the vector afterwards could move short strings and leave those pointers
    // dangling.
    std::vector<std::string> Texts;
    // The array that Messages points at, one entry per text and in the same order; it lives as
    // long as the answer.
    std::vector<const char *> Pointers;
};

// Guards gAddress, which SetStuWebServiceAddress writes and UploadUrl reads, possibly from
// different threads.
std::mutex gAddressLock;
// The address exactly as last set; empty means none has been set.
std::string gAddress;

// Two minutes, given to setTransferTimeout, so a transfer that moves no data for that long is
// aborted and ends as a connection failure.
constexpr int TransferTimeoutMs = 120000;
// Replaces whatever path the configured address carried.
const char *const UploadPath = "/KALDOR2/upload/stuWebService.action";

// Allocates a TAnswer that the caller must release through FreeStuWebServiceAnswer; an empty list
// gives MessageCount 0 and Messages nullptr.
FileUpLoadAnswer *MakeAnswer(int status, const QStringList &messages)
{
    auto *answer = new TAnswer;
    for (const QString &message : messages)
        answer->Texts.push_back(message.toStdString());
    // This second pass starts only after Texts is final, so every c_str() stays valid.
    for (const std::string &text : answer->Texts)
        answer->Pointers.push_back(text.c_str());
    answer->Status = status;
    answer->MessageCount = static_cast<int>(answer->Pointers.size());
    answer->Messages = answer->Pointers.empty() ? nullptr : answer->Pointers.data();
    return answer;
}

// Every local failure has status 0 and one message: the fixed failure prefix followed by the
// reason.
FileUpLoadAnswer *Failure(const QString &reason)
{
    return MakeAnswer(0, {QStringLiteral("数据上传结果：失败，") + reason});
}

QUrl UploadUrl()
{
    QString address;
    {
        // The text is copied under the lock so that parsing happens without holding it.
        std::lock_guard<std::mutex> lock(gAddressLock);
        address = QString::fromStdString(gAddress).trimmed();
    }
    if (address.isEmpty())
        return QUrl();
    if (!address.contains(QStringLiteral("://")))
        address.prepend(QStringLiteral("http://"));
    QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme().compare(QStringLiteral("http"), Qt::CaseInsensitive) != 0
            && url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0))
        return QUrl();
    url.setPath(QString::fromLatin1(UploadPath));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

// One form field with the value as its UTF-8 body.
QHttpPart TextPart(const QString &name, const QString &value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
    part.setBody(value.toUtf8());
    return part;
}

// The platform's answer: JSON null or an empty body is no answer; an object with "status" and
// "messages" is the answer; anything else is reported as an answer that could not be read.
FileUpLoadAnswer *ParseAnswer(const QByteArray &body)
{
    const QByteArray trimmed = body.trimmed();
    if (trimmed.isEmpty() || trimmed == "null")
        return nullptr;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(trimmed, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return Failure(QStringLiteral("平台返回的结果无法识别。"));
    const QJsonObject object = document.object();
    const QJsonValue status = object.value(QStringLiteral("status"));
    // A missing or non-numeric status makes the whole body unreadable, whatever "messages" holds.
    if (!status.isDouble())
        return Failure(QStringLiteral("平台返回的结果无法识别。"));
    QStringList messages;
    // A missing or non-array "messages" gives no messages, and any non-string entry becomes an
    // empty text.
    for (const QJsonValue &message : object.value(QStringLiteral("messages")).toArray())
        messages.append(message.toString());
    return MakeAnswer(status.toInt(), messages);
}

FileUpLoadAnswer *Upload(const QString &packagePath, const QString &schoolCode, const QString &token)
{
    // Qt networking and the local event loop below need an application object in this process;
    // without one the call fails at once.
    if (!QCoreApplication::instance())
        return Failure(QStringLiteral("上传组件只能在程序中调用。"));
    const QUrl url = UploadUrl();
    if (url.isEmpty())
        return Failure(QStringLiteral("未设置国家平台的服务器地址。"));

    // Held by unique_ptr so the early return on a failed open frees it; ownership passes to
    // multiPart once it is the file part's body.
    auto file = std::make_unique<QFile>(packagePath);
    if (!file->open(QIODevice::ReadOnly))
        return Failure(QStringLiteral("无法读取上报文件 %1（%2）。").arg(packagePath, file->errorString()));

    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    multiPart->append(TextPart(QStringLiteral("schoolCode"), schoolCode));
    multiPart->append(TextPart(QStringLiteral("token"), token));
    QHttpPart filePart;
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(QFileInfo(packagePath).fileName()));
    filePart.setBodyDevice(file.get());
    file.release()->setParent(multiPart);
    multiPart->append(filePart);

    // Declared before owner, so the reply, and with it multiPart and the file, is deleted before
    // the manager goes out of scope.
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(TransferTimeoutMs);
    // The platform sees which program and version sent the package.
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Quellary/" QUELLARY_VERSION));
    QNetworkReply *reply = manager.post(request, multiPart);
    multiPart->setParent(reply);
    QEventLoop loop;
    // Connected before isFinished is checked, so a reply that finishes in between is not missed;
    // the loop then blocks until the reply ends, without handling user input.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    std::unique_ptr<QNetworkReply> owner(reply);
    const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A network error with no HTTP status means no answer came back. An HTTP error such as 404 has
    // a status and falls through to the next check, giving "HTTP 404".
    if (reply->error() != QNetworkReply::NoError && httpStatus == 0)
        return Failure(QStringLiteral("无法连接国家平台（%1）。").arg(reply->errorString()));
    if (httpStatus < 200 || httpStatus > 299)
        return Failure(QStringLiteral("国家平台返回 HTTP %1。").arg(httpStatus));
    // A 2xx reply with an empty or null body yields nullptr, which reaches the caller as no
    // answer.
    return ParseAnswer(reply->readAll());
}
} // namespace

extern "C" {

// A null answer pointer makes this do nothing. *answer is cleared first, null strings are read as
// empty, and any non-null result must be released with FreeStuWebServiceAnswer.
FILEUPLOAD_API void FILEUPLOAD_CALL CallStuWebService(FileUpLoadAnswer **answer, const char *packagePath,
                                                      const char *schoolCode, const char *token)
{
    if (!answer)
        return;
    *answer = nullptr;
    try {
        *answer = Upload(QString::fromUtf8(packagePath ? packagePath : ""), QString::fromUtf8(schoolCode ? schoolCode : ""),
                         QString::fromUtf8(token ? token : ""));
    } catch (...) {
        // Nothing may leave a C call.
        *answer = Failure(QStringLiteral("上传组件内部错误。"));
    }
}

FILEUPLOAD_API void FILEUPLOAD_CALL FreeStuWebServiceAnswer(FileUpLoadAnswer *answer)
{
    // Every answer comes from MakeAnswer, so the cast back to TAnswer frees the texts too; null is
    // a no-op.
    delete static_cast<TAnswer *>(answer);
}

FILEUPLOAD_API void FILEUPLOAD_CALL SetStuWebServiceAddress(const char *address)
{
    std::lock_guard<std::mutex> lock(gAddressLock);
    // The text is copied, so the caller's buffer need not outlive the call; null clears the
    // address.
    gAddress = address ? address : "";
}
}
