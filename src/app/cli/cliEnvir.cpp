#include "cliCommon.h"

#include "core/utDM.h"
#include "intake/utObjEnvirClass.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>

int RunEnvir(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("测试环境信息：check 列出缺少的测试环境信息"));
    AddCommonOptions(parser, true);
    parser.addPositionalArgument(QStringLiteral("check"), QStringLiteral("检查测试环境信息是否完整"));
    parser.process(arguments);
    if (parser.positionalArguments() != QStringList{QStringLiteral("check")})
        throw TCliError{QStringLiteral("用法: quellary-cli envir check [--home DIR] [--user U --password P]")};

    TDM dm;
    LoginFromOptions(parser, dm);
    RequireRight(QStringLiteral("utEnvir"));

    const QStringList missing = MissingEnvirLines().split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    QTextStream err(stderr);
    for (const QString &line : missing)
        err << line << Qt::endl;
    PrintJson(QJsonDocument(QJsonObject{{QStringLiteral("year"), dm.CurYear},
                                        {QStringLiteral("complete"), missing.isEmpty()},
                                        {QStringLiteral("missing"), QJsonArray::fromStringList(missing)}}));
    return missing.isEmpty() ? 0 : 1;
}
