#include "cliCommon.h"

int RunStats(const QStringList &)
{
    throw TCliError{QStringLiteral("stats")};
}
