// The program's error contract.
#include "utErrors.h"

#include <sqlite3.h>

// The server codes keep SQLite's primary code in their low byte, so any test that masks with 0xff
// (as the switch in ReasonOfCode does) sees an unreachable or empty server as SQLITE_CANTOPEN and
// a busy server row as SQLITE_BUSY; these asserts hold the constants to that.
static_assert((EDatabaseError::ServerUnavailable & 0xff) == SQLITE_CANTOPEN);
static_assert((EDatabaseError::ServerRowsBusy & 0xff) == SQLITE_BUSY);
static_assert((EDatabaseError::ServerDatabaseEmpty & 0xff) == SQLITE_CANTOPEN);

namespace {
QString ReasonOfCode(int code)
{
    // Tested before the masked switch because ServerRowsBusy would otherwise fall into SQLITE_BUSY
    // and get the wording about another program; SQLITE_READONLY_ROLLBACK is likewise an extended
    // code of SQLITE_READONLY that needs its own text.
    if (code == EDatabaseError::ServerRowsBusy)
        return QStringLiteral("另一台计算机正在修改相同的数据，请稍后再试。");
    if (code == SQLITE_READONLY_ROLLBACK)
        return QStringLiteral("上次写入数据库时程序意外中止，需要以读写方式打开一次数据库才能撤销未完成的写入，但当前无法写入数据库文件。");
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("数据库正被其他程序使用，请稍后再试。");
    case SQLITE_FULL:
        return QStringLiteral("磁盘空间不足。");
    case SQLITE_READONLY:
        return QStringLiteral("数据库文件只读。");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("没有权限访问数据库文件。");
    case SQLITE_CANTOPEN:
        return QStringLiteral("无法打开数据库文件。");
    case SQLITE_NOTADB:
        return QStringLiteral("文件不是本系统的数据库。");
    case SQLITE_CORRUPT:
        return QStringLiteral("数据库文件已损坏。");
    case SQLITE_IOERR:
        return QStringLiteral("读写数据库文件出错。");
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足。");
    // An empty result means the code names no cause the user can act on; Reason then falls back to
    // the message, and IsEnvironmental answers false (code 0 lands here too).
    default:
        return QString();
    }
}
} // namespace

QString EDatabaseError::Reason() const
{
    // The two server codes mask to SQLITE_CANTOPEN, whose generic text would replace the message
    // that says what is wrong with the server.
    if (FCode == ServerUnavailable || FCode == ServerDatabaseEmpty)
        return Message();
    const QString reason = ReasonOfCode(FCode);
    return reason.isEmpty() ? Message() : reason;
}

bool EDatabaseError::IsEnvironmental() const
{
    return !ReasonOfCode(FCode).isEmpty();
}

QString ErrorReason(const EQuellaryError &error)
{
    const auto *database = dynamic_cast<const EDatabaseError *>(&error);
    return database ? database->Reason() : error.Message();
}
