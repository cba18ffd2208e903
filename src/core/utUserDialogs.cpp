// What the core asks of the user in the middle of a run goes through this interface.
#include "utUserDialogs.h"

#include "utErrors.h"
#include "utSQLDB.h"

#include <QTextStream>

namespace {
// The console and null objects are fallbacks that the pointers below start on and return to, so
// UserDialogs() and Progress() always have an object to dereference. Until something else is
// installed, questions are answered no, because the default constructor sets FAnswerYes to false.
TConsoleDialogs gConsoleDialogs;
TNullProgress gNullProgress;
TUserDialogs *gDialogs = &gConsoleDialogs;
TProgress *gProgress = &gNullProgress;

// One function-local stream on stderr is created on first use and shared by every console method.
QTextStream &Err()
{
    static QTextStream stream(stderr);
    return stream;
}
} // namespace

// Example: "a\r\nb\rc\n\n" becomes "a\nb\nc". CRLF is replaced first so it turns into one break
// rather than two, then each lone CR is replaced, then trailing breaks are chopped.
QString ConsoleLines(const QString &text)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    while (lines.endsWith(QLatin1Char('\n')))
        lines.chop(1);
    return lines;
}

void TConsoleDialogs::Hint(const QString &text)
{
    Err() << ConsoleLines(text) << Qt::endl;
}

int TConsoleDialogs::Warning(const QString &text)
{
    Err() << ConsoleLines(text) << Qt::endl;
    return mrOK;
}

bool TConsoleDialogs::Question(const QString &text)
{
    // The fixed answer is written after the question, so a log shows what was decided.
    Err() << ConsoleLines(text) << (FAnswerYes ? " 是" : " 否") << Qt::endl;
    return FAnswerYes;
}

void TConsoleDialogs::ShowErrorList(const QString &caption, const QString &hint, const QString &lines)
{
    Err() << caption << Qt::endl;
    Err() << (hint.isEmpty() ? QStringLiteral("发现数据中存在下列错误：") : hint) << Qt::endl;
    Err() << ConsoleLines(lines) << Qt::endl;
}

int TConsoleDialogs::ChooseRecord(const TDataSet &rows)
{
    // Takes the first row only when answering yes and there is a row; otherwise -1, as when the
    // chooser is declined.
    return FAnswerYes && !rows.IsEmpty() ? 0 : -1;
}

void TConsoleDialogs::ShowVersionHint(const QString &currentVersion, const QString &newestVersion,
                                      const QString &downloadAddress)
{
    Err() << "发现新版本。" << Qt::endl
          << "当前程序版本：" << currentVersion << Qt::endl
          << "最新程序版本：" << newestVersion << Qt::endl
          << "程序下载地址：" << downloadAddress << Qt::endl;
}

int TConsoleDialogs::ExistingStudent(const QString &stuNo)
{
    Err() << "学籍号为 " << stuNo << " 的学生数据已经存在 " << (FAnswerYes ? "全部覆盖" : "全部忽略") << Qt::endl;
    return FAnswerYes ? ecOverwriteAll : ecSkipAll;
}

void SetUserDialogs(TUserDialogs *dialogs)
{
    // A null pointer goes back to the console fallback. The object passed in is only pointed to,
    // never deleted here, so it must outlive its use.
    gDialogs = dialogs ? dialogs : &gConsoleDialogs;
}

TUserDialogs &UserDialogs()
{
    return *gDialogs;
}

void SetProgress(TProgress *progress)
{
    gProgress = progress ? progress : &gNullProgress;
}

TProgress &Progress()
{
    return *gProgress;
}

void MsgHint(const QString &text)
{
    gDialogs->Hint(text);
}

int MsgWarning(const QString &text)
{
    return gDialogs->Warning(text);
}

bool MsgQuestion(const QString &text)
{
    return gDialogs->Question(text);
}

void ShowErrorList(const QString &caption, const QString &hint, const QString &lines)
{
    gDialogs->ShowErrorList(caption, hint, lines);
}

// The button returned by Warning is dropped.
void MsgFailure(const EQuellaryError &error)
{
    gDialogs->Warning(ErrorReason(error));
}
