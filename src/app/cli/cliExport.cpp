#include "cliCommon.h"

int RunExport(const QStringList &)
{
    throw TCliError{QStringLiteral("export")};
}
