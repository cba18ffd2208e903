#pragma once
// Commands of the test environment records and the report upload.

#include <QStringList>

// envir check: the missing environment records as JSON; exit 1 when any is missing.
int RunEnvir(const QStringList &arguments);
// upload: the school's package through the upload library; the result lines as JSON; exit 1
// unless the platform accepted it.
int RunUpload(const QStringList &arguments);
