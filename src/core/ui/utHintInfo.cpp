// The error list.
#include "utHintInfo.h"

#include "core/utPubFunction.h"
#include "core/utUserDialogs.h"

#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The top band's text when a caller passes an empty hint.
const QString StandingHint = QStringLiteral("发现数据中存在下列错误：");

// Asks for a .txt name in the save dialog; a name typed without a suffix gets ".txt". Returns
// empty when the user cancels or no file was selected.
QString AskSaveFileName(QWidget *parent)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("文本文件 (*.txt)"));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

// A function-local static: there is one hook for the whole program, created on first use and empty
// until SetSaveFileNameHook sets it.
TfmHintInfo::TSaveFileNameHook &SaveFileNameHook()
{
    static TfmHintInfo::TSaveFileNameHook hook;
    return hook;
}

} // namespace

// Builds the window: the hint over the top band, a read-only text area that neither wraps lines
// nor hides its scroll bars, and the frame's buttons renamed "另存为" and "关闭". btnOK is overridden
// to save, and the frame's btnCancel closes the window.
TfmHintInfo::TfmHintInfo(QWidget *parent) : TfmEditBase(parent)
{
    setObjectName(QStringLiteral("fmHintInfo"));
    SetDialogSize(634, 476);

    LbHint = new QLabel(StandingHint, Panel1);
    LbHint->setObjectName(QStringLiteral("LbHint"));
    LbHint->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LbHint->setContentsMargins(16, 0, 16, 0);
    LbHint->setWordWrap(true);
    QFont font = LbHint->font();
    // The point size grows by a factor of 1.2; a 10 point font becomes 12 point.
    font.setPointSizeF(font.pointSizeF() * 1.2);
    font.setBold(true);
    LbHint->setFont(font);
    LbHint->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    AddToTopBand(LbHint);

    Memo = new QPlainTextEdit(Panel2);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    WorkLayout()->addWidget(Memo);

    btnOK->setText(QStringLiteral("另存为"));
    btnCancel->setText(QStringLiteral("关闭"));
}

void TfmHintInfo::SetHint(const QString &hint)
{
    LbHint->setText(hint.isEmpty() ? StandingHint : hint);
}

void TfmHintInfo::SetLines(const QString &lines)
{
    // Callers join lines with "\r\n", "\n" or "\r"; the text area shows one line for each.
    QString text = lines;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The order matters. "\r\n" is replaced first, so "a\r\nb" gives one break, not two. A
    // remaining lone "\r", as in "a\rb", then becomes "a\nb".
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Memo->setPlainText(text);
}

void TfmHintInfo::Execute(const QString &caption, const QString &hint, const QString &lines, QWidget *parent)
{
    // The window lives on the stack, and exec blocks until it is closed.
    TfmHintInfo window(parent);
    window.setWindowTitle(caption);
    window.SetHint(hint);
    window.SetLines(lines);
    window.exec();
}

void TfmHintInfo::SetSaveFileNameHook(TSaveFileNameHook hook)
{
    SaveFileNameHook() = std::move(hook);
}

bool TfmHintInfo::SaveLines(const QString &fileName, QString *error) const
{
    return SaveTextLines(fileName, Memo->toPlainText(), error);
}

QString TfmHintInfo::AskTextFileName(QWidget *parent)
{
    // A set hook takes precedence; an empty one falls back to the real save dialog.
    return SaveFileNameHook() ? SaveFileNameHook()(parent) : AskSaveFileName(parent);
}

// The window never closes here, because accept is not called. A cancelled file choice does
// nothing. A failed write shows the file name and the reason in a hint box.
void TfmHintInfo::btnOKClick()
{
    const QString fileName = AskTextFileName(this);
    if (fileName.isEmpty())
        return;
    QString error;
    if (!SaveLines(fileName, &error))
        MsgHint(QStringLiteral("保存文件失败：%1\n%2").arg(fileName, error));
}
