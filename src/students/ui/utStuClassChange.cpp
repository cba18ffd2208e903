// "学生年级班级调整".
#include "utStuClassChange.h"
#include "core/utUserClass.h"

#include "utDropDownCombo.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utUserDialogs.h"
#include "students/utStuClassChangeCore.h"
#include "students/utStuInfoCore.h"

#include <QVBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

// The grade list holds the user's grades of ViewYear, with each grade's name as text and its code
// as item data. If that read fails, the list stays empty and OK can never pass its grade check.
TfmStuClassChange::TfmStuClassChange(TDM &session, const QVector<int> &stuIDs, QWidget *parent)
    : TfmEditBase(parent), FSession(session), FStuIDs(stuIDs)
{
    setObjectName(QStringLiteral("TfmStuClassChange"));
    setWindowTitle(QStringLiteral("学生年级班级调整"));
    lblHint = new QLabel(QStringLiteral("1.可对学生进行升降级、班级调整操作；\n2.降级后，学生以前该年的成绩将被删除，且无法恢复。\n请谨慎操作！"), this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    AddToTopBand(lblHint);

    auto *caption = new QLabel(QStringLiteral("将学生年级、班级调整为："), this);
    cbxClassName = new QComboBox(this);
    cbxClassName->setObjectName(QStringLiteral("cbxClassName"));
    cbxGroupName = new TDropDownCombo(this);
    cbxGroupName->setObjectName(QStringLiteral("cbxGroupName"));
    // The class names depend on the chosen grade and are fetched anew each time the list drops
    // down. With no grade chosen, ChosenGrade gives 0.
    cbxGroupName->CurrentItems = [this] { return TUserClass::ClassNamesOfUser(FSession, ChosenGrade(), FSession.ViewYear); };
    try {
        for (const auto &grade : TUserClass::GradesOfUser(FSession, FSession.ViewYear))
            cbxClassName->addItem(grade.second, grade.first);
    } catch (const EQuellaryError &e) {
        MsgFailure(e);
    }
    // No grade is chosen at the start, so the user has to pick one explicitly.
    cbxClassName->setCurrentIndex(-1);
    // A class name belongs to a grade, so choosing another grade clears the class choice.
    connect(cbxClassName, &QComboBox::currentIndexChanged, this, [this] { cbxGroupName->Choose(QString()); });

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("年级："), cbxClassName);
    form->addRow(QStringLiteral("班级名："), cbxGroupName);
    WorkLayout()->addWidget(caption);
    WorkLayout()->addLayout(form);
    SetDialogSize(420, 300);
}

int TfmStuClassChange::ChosenGrade() const
{
    // Returns 0 when no grade is chosen. Otherwise it returns the grade code stored as the item's
    // data, not the grade's name.
    return cbxClassName->currentIndex() < 0 ? 0 : cbxClassName->currentData().toInt();
}

// The steps run in a fixed order: check the grade, check the class, confirm, count the students
// moving down, ask a second time only when that count is above 0, run the move, remember the
// target and accept. Any EQuellaryError leaves the dialog open.
void TfmStuClassChange::btnOKClick()
{
    if (cbxClassName->currentIndex() < 0) {
        MsgHint(QStringLiteral("年级必须选择。"));
        cbxClassName->setFocus();
        return;
    }
    const QString groupName = cbxGroupName->currentText().trimmed();
    if (groupName.isEmpty()) {
        MsgHint(QStringLiteral("班级名必须选择。"));
        cbxGroupName->setFocus();
        return;
    }
    if (!MsgQuestion(QStringLiteral("是否确认要将选中的学生调至 ") + cbxClassName->currentText() + QStringLiteral(" 年级 ") + groupName +
                     QStringLiteral(" 班？")))
        return;
    try {
        // A move down deletes history that cannot be restored: asked a second time, explicitly.
        const int movingDown = TStuClassChange::MovingDown(FSession, FStuIDs, ChosenGrade());
        if (movingDown > 0
            && !MsgQuestion(QStringLiteral("选中学生中有 %1 名学生将降级到 ").arg(movingDown) + cbxClassName->currentText()
                            + QStringLiteral("，他们以前该年的成绩将被删除，且无法恢复。\n是否确定降级？")))
            return;
        TStuClassChange::Run(FSession, FStuIDs, ChosenGrade(), groupName);
        // The target is stored only after Run returns, so TargetGrade and TargetClass keep their
        // defaults unless the move went through.
        FTargetGrade = ChosenGrade();
        FTargetClass = groupName;
        MsgHint(QStringLiteral("已将 %1 名学生调至 ").arg(FStuIDs.size()) + cbxClassName->currentText() + QStringLiteral(" ")
                + groupName + QStringLiteral("。"));
        accept();
    } catch (const EQuellaryError &e) {
        MsgHint(QStringLiteral("学生信息保存失败。") + QLatin1Char('\n') + ErrorReason(e));
    }
}

// Count is the number of ids the caller passed in, not a number that Run reports. GradeCode and
// ClassName are set only when the dialog was accepted.
TClassChangeResult RunClassChange(TDM &session, QWidget *parent, const QVector<int> &stuIDs)
{
    TfmStuClassChange window(session, stuIDs, parent);
    TClassChangeResult result;
    result.Moved = window.exec() == QDialog::Accepted;
    if (result.Moved) {
        result.Count = int(stuIDs.size());
        result.GradeCode = window.TargetGrade();
        result.ClassName = window.TargetClass();
    }
    return result;
}
