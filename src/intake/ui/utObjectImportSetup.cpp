// The import setup window "项目导入".
#include "utObjectImportSetup.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utUserDialogs.h"
#include "intake/ui/utImportPreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Builds the instructions label, the template and range groups, a three-column grid of item boxes
// and the read-only file row. It ends with UpdateEnabled so the item boxes match the default
// radios, primary template and full range.
TfmObjectImportSetup::TfmObjectImportSetup(TDM &session, QWidget *parent)
    : TfmEditBase(parent), FSession(session)
{
    setObjectName(QStringLiteral("TfmObjectImportSetup"));
    setWindowTitle(QStringLiteral("项目导入"));
    // Browse calls through this member rather than the file dialog, so replacing it changes what
    // Browse receives. An empty return leaves the file field unchanged.
    ChooseFile = [](QWidget *owner) {
        return QFileDialog::getOpenFileName(owner, QStringLiteral("打开"), QString(),
                                            QStringLiteral("excel文件 (*.xls *.xlsx)"));
    };

    lblSteps = new QLabel(QStringLiteral("1、按选择的导入模板进行导入。导入模板中列的位置固定的，\n   不能增删、移动列。\n2、分项目导入时，学生基本信息列中年级编号、班号、\n   学号、姓名列必须有值。并与软件中的学生信息相对应。\n3、在需导入的测试项目前打勾。只能导入打勾项目在EXCEL\n   模版中有测试成绩且软件中也存在该生信息的测试结果。\n4. 生成上报文件前，请确认已关闭所有Office Excel，\n   否则可能导致出现异常。"), this);
    lblSteps->setObjectName(QStringLiteral("lblSteps"));

    // Each radio's clicked signal re-runs UpdateEnabled. clicked fires only on user clicks, not on
    // setChecked, so the constructor and showEvent call UpdateEnabled themselves.
    auto radio = [this](const QString &name, const QString &caption) {
        auto *b = new QRadioButton(caption, this);
        b->setObjectName(name);
        connect(b, &QRadioButton::clicked, this, &TfmObjectImportSetup::UpdateEnabled);
        return b;
    };
    auto *GroupBox2 = new QGroupBox(QStringLiteral("导入模板类型"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    rbTemplate1 = radio(QStringLiteral("rbTemplate1"), QStringLiteral("小学模板"));
    rbTemplate2 = radio(QStringLiteral("rbTemplate2"), QStringLiteral("中学模板"));
    rbTemplate3 = radio(QStringLiteral("rbTemplate3"), QStringLiteral("大学模板"));
    rbTemplate0 = radio(QStringLiteral("rbTemplate0"), QStringLiteral("其他表格（按列标题识别）"));
    rbTemplate1->setChecked(true);
    auto *templates = new QVBoxLayout(GroupBox2);
    // Adding the radios to the group's layout reparents them into the group box. Auto-exclusive
    // radios exclude only their siblings, so template and range are two separate choices.
    for (QRadioButton *b : {rbTemplate1, rbTemplate2, rbTemplate3, rbTemplate0})
        templates->addWidget(b);

    auto *GroupBox3 = new QGroupBox(QStringLiteral("导入范围"), this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    rbRange1 = radio(QStringLiteral("rbRange1"), QStringLiteral("全部"));
    rbRange2 = radio(QStringLiteral("rbRange2"), QStringLiteral("基本信息"));
    rbRange3 = radio(QStringLiteral("rbRange3"), QStringLiteral("项目选择"));
    rbRange1->setChecked(true);
    auto *ranges = new QVBoxLayout(GroupBox3);
    for (QRadioButton *b : {rbRange1, rbRange2, rbRange3})
        ranges->addWidget(b);

    auto *GroupBox1 = new QGroupBox(QStringLiteral("项目列表"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto check = [GroupBox1](const QString &name, const QString &caption) {
        auto *b = new QCheckBox(caption, GroupBox1);
        b->setObjectName(name);
        return b;
    };
    chbSG = check(QStringLiteral("chbSG"), QStringLiteral("身高"));
    chbHeft = check(QStringLiteral("chbHeft"), QStringLiteral("体重"));
    chbFei = check(QStringLiteral("chbFei"), QStringLiteral("肺活量"));
    chObj5 = check(QStringLiteral("chObj5"), QStringLiteral("50米跑　"));
    chObj7 = check(QStringLiteral("chObj7"), QStringLiteral("坐位体前屈　"));
    chObj18 = check(QStringLiteral("chObj18"), QStringLiteral("跳绳"));
    chObj12 = check(QStringLiteral("chObj12"), QStringLiteral("仰卧起坐"));
    chObj9 = check(QStringLiteral("chObj9"), QStringLiteral("50米×8往返跑"));
    chObj6 = check(QStringLiteral("chObj6"), QStringLiteral("立定跳远"));
    chObj14_12 = check(QStringLiteral("chObj14_12"), QStringLiteral("引体向上"));
    chObj11_10 = check(QStringLiteral("chObj11_10"), QStringLiteral("1000米跑（男）/800米跑（女）"));
    auto *items = new QGridLayout(GroupBox1);
    const QList<QCheckBox *> boxes{chbSG, chbHeft, chbFei, chObj5, chObj7, chObj18, chObj12, chObj9, chObj6, chObj14_12, chObj11_10};
    // Box i goes to row i / 3 and column i % 3. The eleventh box (i = 10) lands at row 3, column
    // 1.
    for (int i = 0; i < boxes.size(); ++i)
        items->addWidget(boxes.at(i), i / 3, i % 3);

    auto *fileLabel = new QLabel(QStringLiteral("导入文件："), this);
    fileLabel->setObjectName(QStringLiteral("fileLabel"));
    edtFileName = new QLineEdit(this);
    edtFileName->setObjectName(QStringLiteral("edtFileName"));
    // Read-only, so a path can only arrive through Browse.
    edtFileName->setReadOnly(true);
    btnBrowse = new QPushButton(QStringLiteral("浏览"), this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    connect(btnBrowse, &QPushButton::clicked, this, &TfmObjectImportSetup::Browse);

    auto *choices = new QHBoxLayout;
    choices->addWidget(GroupBox2);
    choices->addWidget(GroupBox3);
    auto *file = new QHBoxLayout;
    file->addWidget(fileLabel);
    file->addWidget(edtFileName, 1);
    file->addWidget(btnBrowse);
    WorkLayout()->addWidget(lblSteps);
    WorkLayout()->addLayout(choices);
    WorkLayout()->addWidget(GroupBox1);
    WorkLayout()->addLayout(file);
    // As tall as the note and the choices need: a fixed height cut the note's first and last lines.
    SetDialogSize(540, std::max(560, sizeHint().height()));
    UpdateEnabled();
}

// One radio of the group is always checked, so primary is the fallback when neither university nor
// middle is checked.
int TfmObjectImportSetup::TemplateKind() const
{
    if (rbTemplate0->isChecked())
        return itByHeadings;
    return rbTemplate3->isChecked() ? itUniversity : (rbTemplate2->isChecked() ? itMiddle : itPrimary);
}

int TfmObjectImportSetup::Range() const
{
    // Same pattern: item selection, then basic information, otherwise all.
    return rbRange3->isChecked() ? irItems : (rbRange2->isChecked() ? irBasic : irAll);
}

// Re-applies the enabled state each time the window is shown, covering radios set in code, which
// emit no clicked.
void TfmObjectImportSetup::showEvent(QShowEvent *event)
{
    TfmEditBase::showEvent(event);
    UpdateEnabled();
}

// With any range but item selection, every item box is disabled. With item selection, the
// rope-skipping and 50 m×8 boxes are enabled for primary and heading-read workbooks. Standing long
// jump, pull-ups and 1000/800 m are enabled for every template but primary, and sit-ups always.
// For example, a middle-school template turns off rope skipping and 50 m×8. A heading-read
// workbook enables all eleven boxes.
void TfmObjectImportSetup::UpdateEnabled()
{
    const bool items = Range() == irItems;
    // A workbook read by its headings may hold the items of every grade.
    const bool primary = TemplateKind() == itPrimary || TemplateKind() == itByHeadings;
    const bool upper = TemplateKind() != itPrimary;
    for (QCheckBox *b : {chbSG, chbHeft, chbFei, chObj5, chObj7})
        b->setEnabled(items);
    chObj18->setEnabled(primary && items);
    chObj9->setEnabled(primary && items);
    chObj12->setEnabled(items);
    chObj6->setEnabled(upper && items);
    chObj14_12->setEnabled(upper && items);
    chObj11_10->setEnabled(upper && items);
    // The five common boxes are ticked whenever item selection is on and cleared otherwise, so
    // each radio click resets them. The other boxes keep their tick state.
    for (QCheckBox *b : {chbSG, chbHeft, chbFei, chObj5, chObj7})
        b->setChecked(items);
}

QStringList TfmObjectImportSetup::TickedKeys() const
{
    // Pull-ups of the middle-school and university layouts share their column with the girls'
    // sit-ups, so the box imports both.
    const QStringList pullUps = TemplateKind() == itPrimary || TemplateKind() == itByHeadings ? QStringList{QStringLiteral("Obj_14")}
                                                            : QStringList{QStringLiteral("Obj_14"), QStringLiteral("Obj_12")};
    // Pairs are listed in grid order, so the keys come out in that order. The 1000/800 m box adds
    // both Obj_11 and Obj_10.
    const QList<QPair<QCheckBox *, QStringList>> boxes{
        {chbSG, {QStringLiteral("Obj_1")}}, {chbHeft, {QStringLiteral("Obj_2")}}, {chbFei, {QStringLiteral("Obj_4")}},
        {chObj5, {QStringLiteral("Obj_5")}}, {chObj7, {QStringLiteral("Obj_7")}}, {chObj18, {QStringLiteral("Obj_18")}},
        {chObj12, {QStringLiteral("Obj_12")}}, {chObj9, {QStringLiteral("Obj_9")}}, {chObj6, {QStringLiteral("Obj_6")}},
        {chObj14_12, pullUps}, {chObj11_10, {QStringLiteral("Obj_11"), QStringLiteral("Obj_10")}}};
    QStringList keys;
    // Boxes are read by isChecked alone, whether or not they are enabled. For example, a middle
    // template with height and pull-ups ticked gives Obj_1, Obj_14, Obj_12. Ticking sit-ups as
    // well lists Obj_12 twice, because the list is not deduplicated.
    for (const auto &[box, boxKeys] : boxes)
        if (box->isChecked())
            keys += boxKeys;
    return keys;
}

void TfmObjectImportSetup::Browse()
{
    const QString file = ChooseFile(this);
    if (!file.isEmpty())
        edtFileName->setText(file);
}

// Checks run in order: at least one ticked item for item selection, then a file. Each failure
// shows a hint, focuses the offending widget and keeps the window open. Item keys go into the
// parameters only for item selection; other ranges get an empty list.
void TfmObjectImportSetup::btnOKClick()
{
    const QList<QCheckBox *> boxes{chbSG, chbHeft, chbFei, chObj5, chObj7, chObj18, chObj12, chObj9, chObj6, chObj14_12, chObj11_10};
    if (Range() == irItems && std::none_of(boxes.begin(), boxes.end(), [](QCheckBox *b) { return b->isChecked(); })) {
        MsgHint(QStringLiteral("请选择至少一个项目。"));
        chbSG->setFocus();
        return;
    }
    if (edtFileName->text().trimmed().isEmpty()) {
        MsgHint(QStringLiteral("请选择要导入文件。"));
        edtFileName->setFocus();
        return;
    }
    FParams = TImportParams::Make(TemplateKind(), Range(), Range() == irItems ? TickedKeys() : QStringList(),
                                  edtFileName->text().trimmed());
    accept();
}

// The setup window lives in its own scope, so it is gone before the preview or the import starts.
// Only its parameters are copied out. A heading-read workbook goes through the preview, whose
// parameters replace the setup's. Cancelling either window returns false before anything is
// imported.
bool RunExcelImport(TDM &session, QWidget *parent)
{
    TImportParams params;
    {
        TfmObjectImportSetup setup(session, parent);
        if (setup.exec() != QDialog::Accepted)
            return false;
        params = setup.Params();
    }
    if (params.Template == itByHeadings) {
        TfmImportPreview preview(session, params, parent);
        if (preview.exec() != QDialog::Accepted)
            return false;
        params = preview.Params();
    }
    // Lets pending events, such as repaints after the windows closed, run before the import holds
    // the event loop.
    QCoreApplication::processEvents();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor restores the cursor when the scope ends, even if RunStuImport leaves by an
    // exception.
    struct TRestore {
        ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    RunStuImport(session, params);
    return true;
}

// Any kind outside itPrimary..itUniversity, itByHeadings included, saves nothing. The suggested
// file name is Names[templateKind - 1], which lines up with the three names only when the kinds
// run consecutively from 1.
void SaveImportTemplate(QWidget *parent, int templateKind)
{
    static const char *Names[] = {"小学模板.xls", "中学模板.xls", "大学模板.xls"};
    if (templateKind < itPrimary || templateKind > itUniversity)
        return;
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("保存导入模板"),
                                                      QString::fromUtf8(Names[templateKind - 1]),
                                                      QStringLiteral("excel文件 (*.xls)"));
    // An empty path means the user cancelled.
    if (path.isEmpty())
        return;
    // Both success and a failure's message are shown as hints.
    try {
        TStuImport::WriteTemplate(templateKind, path);
        MsgHint(QStringLiteral("导入模板已保存。"));
    } catch (const EQuellaryError &e) {
        MsgHint(e.Message());
    }
}
