// The program's answers to what the core asks of the user.
#include "utGuiDialogs.h"

#include "utHintInfo.h"
#include "utStuSelect.h"
#include "utVersionUpdateHint.h"
#include "core/ui/utDialog.h"

#include <QApplication>
#include <QMessageBox>

// QApplication::activeWindow returns null when no window of the program has focus.
QWidget *TGuiDialogs::Owner()
{
    return QApplication::activeWindow();
}

void TGuiDialogs::Hint(const QString &text)
{
    QMessageBox::information(Owner(), QStringLiteral("提示"), text, QMessageBox::Ok);
}

int TGuiDialogs::Warning(const QString &text)
{
    // The box has only an OK button, so the result is always mrOK.
    QMessageBox::warning(Owner(), QStringLiteral("警告"), text, QMessageBox::Ok);
    return mrOK;
}

bool TGuiDialogs::Question(const QString &text)
{
    // Yes is the default button, so Enter answers Yes; any other outcome counts as false.
    return QMessageBox::question(Owner(), QStringLiteral("提示"), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes)
           == QMessageBox::Yes;
}

bool TGuiDialogs::InfoQuestion(const QString &text)
{
    // The same question as Question but with the information icon. It is built as an object so
    // that Yes can be set as the default button.
    QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), text, QMessageBox::Yes | QMessageBox::No, Owner());
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

void TGuiDialogs::ShowErrorList(const QString &caption, const QString &hint, const QString &lines)
{
    TfmHintInfo::Execute(caption, hint, lines, Owner());
}

int TGuiDialogs::ChooseRecord(const TDataSet &rows)
{
    return TfmStuSelect::Execute(rows, Owner());
}

void TGuiDialogs::ShowVersionHint(const QString &currentVersion, const QString &newestVersion,
                                  const QString &downloadAddress)
{
    // Unlike the other windows, the version hint is given no owner.
    TfmVersionUpdateHint::Execute(currentVersion, newestVersion, downloadAddress);
}

int TGuiDialogs::ExistingStudent(const QString &stuNo)
{
    // Returns TfmDialog's translated choice, not the raw modal result.
    return TfmDialog::Execute(stuNo, Owner());
}
