#include "utGuiDialogs.h"

#include "utVersionUpdateHint.h"

#include <QApplication>
#include <QMessageBox>

void TGuiDialogs::Hint(const QString &text)
{
    QMessageBox::information(QApplication::activeWindow(), QStringLiteral("提示"), text);
}

int TGuiDialogs::Warning(const QString &text)
{
    QMessageBox::warning(QApplication::activeWindow(), QStringLiteral("警告"), text);
    return mrOK;
}

bool TGuiDialogs::Question(const QString &text)
{
    return QMessageBox::question(QApplication::activeWindow(), QStringLiteral("提示"), text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

void TGuiDialogs::ShowErrorList(const QString &caption, const QString &hint, const QString &lines)
{
    QMessageBox box(QMessageBox::Warning, caption, hint, QMessageBox::Ok, QApplication::activeWindow());
    box.setDetailedText(lines);
    box.exec();
}

int TGuiDialogs::ChooseRecord(const TDataSet &)
{
    return -1;
}

void TGuiDialogs::ShowVersionHint(const QString &currentVersion, const QString &newestVersion,
                                  const QString &downloadAddress)
{
    TfmVersionUpdateHint::Execute(currentVersion, newestVersion, downloadAddress);
}
