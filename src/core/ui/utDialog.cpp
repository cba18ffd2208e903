// The Excel import's question about a student whose number is already stored.
#include "utDialog.h"

#include "core/utUserDialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Builds the question for one student number: three labels stacked over a right-aligned row of the
// four choice buttons. Each button ends the modal loop through done with its own TResult value,
// which exec then returns.
TfmDialog::TfmDialog(const QString &stuNo, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfmDialog"));
    setWindowTitle(QStringLiteral("提示"));

    auto *lbTop = new QLabel(QStringLiteral("导入数据，学生的信息在数据库中已经存在。"), this);
    lbTop->setObjectName(QStringLiteral("lbTop"));
    lbStuNo = new QLabel(QStringLiteral("学籍号为 ") + stuNo + QStringLiteral(" 的学生数据已经存在"), this);
    lbStuNo->setObjectName(QStringLiteral("lbStuNo"));
    // Plain text, so a student number read from the import is shown as it stands and never
    // interpreted as rich text markup.
    lbStuNo->setTextFormat(Qt::PlainText);
    auto *lbBottom = new QLabel(QStringLiteral("请选择处理方式？"), this);
    lbBottom->setObjectName(QStringLiteral("lbBottom"));

    // Makes one choice button whose click closes the dialog with result; for example "全部覆盖" closes
    // it with 10 (mrOverwriteAll).
    auto button = [this](const QString &name, const QString &caption, int result) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        return b;
    };
    btnOverwrite = button(QStringLiteral("btnOverwrite"), QStringLiteral("覆盖"), mrOverwrite);
    btnSkip = button(QStringLiteral("btnSkip"), QStringLiteral("忽略"), mrSkip);
    btnOverwriteAll = button(QStringLiteral("btnOverwriteAll"), QStringLiteral("全部覆盖"), mrOverwriteAll);
    btnSkipAll = button(QStringLiteral("btnSkipAll"), QStringLiteral("全部忽略"), mrSkipAll);
    // Skip is the default button, so pressing Enter keeps the stored student instead of
    // overwriting it.
    btnSkip->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {btnOverwrite, btnSkip, btnOverwriteAll, btnSkipAll})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbTop);
    layout->addWidget(lbStuNo);
    layout->addWidget(lbBottom);
    layout->addSpacing(8);
    layout->addLayout(buttons);
}

// Maps a modal result to the import's choice. Any value that is not one of the three other buttons
// falls to skip, and so does mrSkip itself; closing with Esc or the title bar gives 0, which is
// skip.
int TfmDialog::ChoiceOf(int modalResult)
{
    switch (modalResult) {
    case mrOverwrite: return ecOverwrite;
    case mrOverwriteAll: return ecOverwriteAll;
    case mrSkipAll: return ecSkipAll;
    default: return ecSkip;
    }
}

int TfmDialog::Execute(const QString &stuNo, QWidget *parent)
{
    TfmDialog dialog(stuNo, parent);
    return ChoiceOf(dialog.exec());
}
