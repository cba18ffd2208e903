#pragma once
// The version hint window "版本更新提示", shown when the update page names a newer version.

#include <QString>

class TfmVersionUpdateHint {
public:
    // Shows the window modally with the current and newest versions and the download address.
    static void Execute(const QString &currentVersion, const QString &newestVersion,
                        const QString &downloadAddress);
};
