#include "TTestServer.h"

#include "core/utDBConnection.h"
#include "core/utErrors.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QUuid>

namespace {
// The maintenance database of the cluster, where databases are created and dropped.
TServerAddress Maintenance()
{
    if (qEnvironmentVariableIsEmpty("PGHOST") && qEnvironmentVariableIsEmpty("PGPORT"))
        throw EDatabaseError(QStringLiteral("没有测试用的数据库服务器：请在 pg_virtualenv 下运行（make test 即如此）。"));
    TServerAddress address;
    address.Name = qEnvironmentVariableIsEmpty("PGDATABASE") ? QStringLiteral("postgres") : qEnvironmentVariable("PGDATABASE");
    return address;
}

void RunOnMaintenance(const QString &sql)
{
    TPgConnection connection(Maintenance());
    connection.ExecScript(sql);
}
} // namespace

TTestServer::TTestServer()
    : FName(QStringLiteral("qt_%1_%2")
                .arg(QCoreApplication::applicationName().toLower().remove(QRegularExpression(QStringLiteral("[^a-z0-9_]"))))
                .arg(QUuid::createUuid().toString(QUuid::Id128).left(12)))
{
    // Template 0 and the C locale: text sorts by code point and folds case in ASCII only, as the
    // file database does.
    RunOnMaintenance(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'").arg(FName));
}

TTestServer::~TTestServer()
{
    try {
        RunOnMaintenance(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(FName));
    } catch (const EQuellaryError &) {
        // A database left behind goes with the throw-away cluster.
    }
}

TServerAddress TTestServer::Address() const
{
    TServerAddress address;
    address.Name = FName;
    return address;
}

bool TTestServer::Requested()
{
    return qEnvironmentVariable("QUELLARY_TEST_ENGINE") == QStringLiteral("postgresql");
}
