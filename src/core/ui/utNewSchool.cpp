// The first start on an empty home (no database, no quellary.ini).
#include "utNewSchool.h"

#include "core/utDatabaseBuilder.h"
#include "core/utErrors.h"
#include "core/utUserDialogs.h"
#include "core/utSettings.h"

#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// There is one hook for the whole program; while it is empty, the system folder chooser is used.
TfmNewSchool::TFolderHook &FolderHook()
{
    static TfmNewSchool::TFolderHook hook;
    return hook;
}

// The school year that starts in September: before it, the year that began last autumn.
int CurrentSchoolYear()
{
    // Months 9 to 12 give the calendar year, and months 1 to 8 give the year before.
    const QDate today = QDate::currentDate();
    return today.month() >= 9 ? today.year() : today.year() - 1;
}
} // namespace

// Builds the form with school name, type and current year, and three buttons. Each type item
// carries a code in its data ("01" to "04"), and that code, not the visible text, is what
// CreateClick stores. "连接其他安装的数据库" rejects the dialog without creating anything.
TfmNewSchool::TfmNewSchool(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfmNewSchool"));
    setWindowTitle(QStringLiteral("建立学校"));

    lbHome = new QLabel(this);
    lbHome->setWordWrap(true);
    // Selectable, so the folder path can be copied.
    lbHome->setTextInteractionFlags(Qt::TextSelectableByMouse);

    edSchool = new QLineEdit(this);
    edSchool->setObjectName(QStringLiteral("edSchool"));
    cbType = new QComboBox(this);
    cbType->setObjectName(QStringLiteral("cbType"));
    cbType->addItem(QStringLiteral("小学（一至六年级）"), QStringLiteral("01"));
    cbType->addItem(QStringLiteral("中学（初一至高三）"), QStringLiteral("02"));
    cbType->addItem(QStringLiteral("大学"), QStringLiteral("03"));
    cbType->addItem(QStringLiteral("全部年级"), QStringLiteral("04"));
    seYear = new QSpinBox(this);
    seYear->setObjectName(QStringLiteral("seYear"));
    seYear->setRange(2000, 2099);
    // The spin box clamps a year outside 2000 to 2099 to the nearer bound.
    seYear->setValue(CurrentSchoolYear());

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("学校名称："), edSchool);
    form->addRow(QStringLiteral("学校类型："), cbType);
    form->addRow(QStringLiteral("当前学年："), seYear);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *create = buttons->addButton(QStringLiteral("建立学校"), QDialogButtonBox::AcceptRole);
    create->setObjectName(QStringLiteral("btnCreate"));
    QPushButton *folder = buttons->addButton(QStringLiteral("选择学校共享文件夹..."), QDialogButtonBox::ActionRole);
    folder->setObjectName(QStringLiteral("btnFolder"));
    QPushButton *skip = buttons->addButton(QStringLiteral("连接其他安装的数据库"), QDialogButtonBox::RejectRole);
    skip->setObjectName(QStringLiteral("btnSkip"));
    connect(create, &QPushButton::clicked, this, &TfmNewSchool::CreateClick);
    connect(folder, &QPushButton::clicked, this, &TfmNewSchool::ChooseFolderClick);
    connect(skip, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbHome);
    layout->addLayout(form);
    layout->addWidget(buttons);
    ShowHome();
    // Sized after ShowHome, so the height fits the wrapped home text at a width of 560.
    resize(560, sizeHint().height());
}

void TfmNewSchool::SetFolderHook(TFolderHook hook)
{
    FolderHook() = std::move(hook);
}

void TfmNewSchool::ShowHome()
{
    // The text is built from ProgramFolder at the time of the call, so ShowHome is called again
    // after the folder changes.
    lbHome->setText(QStringLiteral("数据目录 %1 中还没有学校的数据库。\n"
                                   "请填写学校信息建立学校；学校的数据已在共享文件夹中时，请选择该文件夹。")
                        .arg(QDir::toNativeSeparators(ProgramFolder())));
}

// Builds the school from the form, with the name trimmed. If TDatabaseBuilder::Create or saving
// the settings throws the program's error, its message is shown and the dialog stays open. The
// dialog accepts only when both steps succeed.
void TfmNewSchool::CreateClick()
{
    TSchoolSetup setup;
    setup.SchoolName = edSchool->text().trimmed();
    setup.SchoolType = cbType->currentData().toString();
    setup.CurYear = seYear->value();
    try {
        TDatabaseBuilder::Create(ProgramFolder(), setup);
        // The installation that holds the school's database reports it.
        TInstallSettings settings;
        settings.IsServer = true;
        settings.Save(ProgramFolder());
    } catch (const EQuellaryError &e) {
        MsgWarning(e.Message());
        return;
    }
    accept();
}

void TfmNewSchool::ChooseFolderClick()
{
    // The folder comes from the hook or from the system directory chooser; an empty result, as on
    // cancel, changes nothing.
    const QString folder = FolderHook() ? FolderHook()(this)
                                        : QFileDialog::getExistingDirectory(this, QStringLiteral("选择学校共享文件夹"));
    if (folder.isEmpty())
        return;
    // Both the chosen home and the program folder are switched before the check. A folder that
    // already holds data accepts the dialog. Otherwise the text is refreshed for the new folder,
    // and the form stays open to create the school there.
    SetChosenHomeFolder(folder);
    SetProgramFolder(folder);
    if (!IsEmptyHome(folder)) {
        accept();
        return;
    }
    ShowHome();
}

void TfmNewSchool::AskWhenEmpty()
{
    // Shows the dialog only for an empty home. Its result is ignored, so the caller continues
    // either way and reads the state from ProgramFolder.
    if (!IsEmptyHome(ProgramFolder()))
        return;
    TfmNewSchool window;
    window.exec();
}
