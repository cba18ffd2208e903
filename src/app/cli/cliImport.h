#pragma once
// The Excel import and its empty templates on the command line.

#include <QStringList>

int RunImport(const QStringList &arguments);
int RunTemplate(const QStringList &arguments);
