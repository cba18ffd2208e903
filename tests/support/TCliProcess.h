#pragma once
// The command-line program run as a process of its own, as another installation would: started,
// waited for, its exit code, JSON answer and standard error read.

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

struct TCliRun {
    int ExitCode = -1;
    QJsonObject Json;
    QString Err;
};

// Started without the caller's QUELLARY_HOME and QUELLARY_PASSWORD. A run that waits for a lock
// no one releases gives up after busyTimeoutMs (0: the program's own time-out).
inline std::unique_ptr<QProcess> StartCli(const QStringList &arguments, int busyTimeoutMs = 0)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QUELLARY_HOME"));
    env.remove(QStringLiteral("QUELLARY_PASSWORD"));
    if (busyTimeoutMs > 0)
        env.insert(QStringLiteral("QUELLARY_TEST_BUSY_TIMEOUT_MS"), QString::number(busyTimeoutMs));
    process->setProcessEnvironment(env);
    process->start(QStringLiteral(QUELLARY_CLI_PATH), arguments);
    process->waitForStarted();
    process->closeWriteChannel();
    return process;
}

inline TCliRun Finish(QProcess &process)
{
    process.waitForFinished(180000);
    return {process.exitCode(), QJsonDocument::fromJson(process.readAllStandardOutput()).object(),
            QString::fromUtf8(process.readAllStandardError())};
}

inline TCliRun RunCli(const QStringList &arguments)
{
    return Finish(*StartCli(arguments));
}
