// Temporary files that a run writes beside their target and renames over it at the end.
#include "utLeftovers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#endif

// For example, a target "Mydb.mdb" written by process 4312 gets "Mydb.mdb.4312.tmp".
QString TemporaryNameBeside(const QString &target)
{
    return target + QStringLiteral(".%1.tmp").arg(QCoreApplication::applicationPid());
}

bool ProcessRuns(qint64 pid)
{
    // Ids of zero or below name no single process (on POSIX, kill with 0 would address the whole
    // process group), so they count as ended.
    if (pid <= 0)
        return false;
#ifdef Q_OS_WIN
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
#else
    // Signal 0 only checks that the process exists; EPERM means it exists but may not be signalled
    // by us.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

void RemoveLeftoverTemporaries(const QString &folder, const QString &pattern)
{
    static const QRegularExpression suffix(QStringLiteral("\\.(\\d+)\\.tmp$"));
    const QDir dir(folder);
    for (const QString &name : dir.entryList({pattern + QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch match = suffix.match(name);
        // Names without the numeric id suffix, and files of a process still running, are left
        // alone.
        if (!match.hasMatch() || ProcessRuns(match.captured(1).toLongLong()))
            continue;
        // The journal SQLite keeps beside a database file is removed together with its temporary.
        QFile::remove(dir.filePath(name + QStringLiteral("-journal")));
        QFile::remove(dir.filePath(name));
    }
}
