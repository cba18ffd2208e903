#include "utVersionUpdateHint.h"

#include <QMessageBox>

// A plain box with the window's texts until the version hint window takes its place.
void TfmVersionUpdateHint::Execute(const QString &currentVersion, const QString &newestVersion,
                                   const QString &downloadAddress)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("版本更新提示"),
                    QStringLiteral("发现新版本。\n1.请点击下载地址，下载最新程序；\n2.解压缩后覆盖当前程序；\n3.重新启动程序。\n\n"
                                   "当前程序版本：%1\n最新程序版本：%2\n程序下载地址：%3")
                        .arg(currentVersion, newestVersion, downloadAddress),
                    QMessageBox::Close);
    box.exec();
}
