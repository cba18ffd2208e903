// "加分表数据导入".
#include "utAddNumImport.h"

#include "core/utDM.h"

#include "core/utErrors.h"
#include "core/utUserDialogs.h"
#include "scoring/utAddNumTable.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmAddNumImport::TfmAddNumImport(TDM &session, QWidget *parent)
    : TfmEditBase(parent), FSession(session)
{
    setObjectName(QStringLiteral("TfmAddNumImport"));
    setWindowTitle(QStringLiteral("加分表数据导入"));
    // The default chooser opens the file dialog filtered to .xls and .xlsx, and an empty answer
    // means it was cancelled. Tests assign their own chooser after construction.
    ChooseFile = [](QWidget *owner) {
        return QFileDialog::getOpenFileName(owner, QStringLiteral("打开"), QString(),
                                            QStringLiteral("excel文件 (*.xls *.xlsx)"));
    };
    auto *label = new QLabel(QStringLiteral("加分表文件："), this);
    edtFileName = new QLineEdit(this);
    edtFileName->setObjectName(QStringLiteral("edtFileName"));
    // Read-only, so the file name only ever comes from the chooser.
    edtFileName->setReadOnly(true);
    btnBrowse = new QPushButton(QStringLiteral("浏览"), this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    Button2 = new QPushButton(QStringLiteral("go"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(btnBrowse, &QPushButton::clicked, this, &TfmAddNumImport::Browse);
    connect(Button2, &QPushButton::clicked, this, &TfmAddNumImport::Go);
    auto *file = new QHBoxLayout;
    file->addWidget(label);
    file->addWidget(edtFileName, 1);
    file->addWidget(btnBrowse);
    WorkLayout()->addLayout(file);
    WorkLayout()->addWidget(Button2, 0, Qt::AlignLeft);
    WorkLayout()->addStretch();
    SetDialogSize(460, 240);
}

void TfmAddNumImport::Browse()
{
    const QString file = ChooseFile(this);
    if (!file.isEmpty())
        edtFileName->setText(file);
}

void TfmAddNumImport::Go()
{
    // With no file named, go offers the dialog first; a cancelled dialog ends the click with
    // nothing imported.
    if (edtFileName->text().trimmed().isEmpty()) {
        Browse();
        if (edtFileName->text().trimmed().isEmpty())
            return;
    }
    try {
        // The trimmed name is imported, matching the emptiness test above.
        ImportAddNumTable(FSession, edtFileName->text().trimmed());
        // The row count returned by the import is not shown; success is reported with a plain OK.
        MsgHint(QStringLiteral("OK"));
    } catch (const EQuellaryError &e) {
        // The table is left as it was; the reason follows the message.
        MsgHint(QStringLiteral("读Excel出现异常!") + QStringLiteral("\r\n") + e.Message());
    }
}

void RunAddNumImport(TDM &session, QWidget *parent)
{
    // exec blocks until the window closes, so the stack-held window lives exactly as long as it is
    // shown.
    TfmAddNumImport window(session, parent);
    window.exec();
}
