// The edit window of one test environment record.
#include "utEnvirEdit.h"

#include "core/utClock.h"
#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utPubFunction.h"
#include "core/utUserDialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
// Text fields made here accept at most 50 characters; the teacher, place and equipment fields use
// it.
QLineEdit *TextEdit(QWidget *parent, const QString &name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(50);
    return edit;
}

// A non-editable list, so its current text is always one of the loaded entries, or empty when the
// index is -1.
QComboBox *FixedList(QWidget *parent, const QString &name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(false);
    return box;
}
} // namespace

TfmEnvirEdit::TfmEnvirEdit(TDM &session, const QString &id, bool isNew, QWidget *parent)
    : TfmEditBase(parent), FSession(session), FIsNew(isNew)
{
    setObjectName(QStringLiteral("fmEnvirEdit"));
    setWindowTitle(QStringLiteral("测试环境信息"));
    SetDialogSize(460, 430);

    cbxClassName = FixedList(Panel2, QStringLiteral("cbxClassName"));
    cbxObjectName = FixedList(Panel2, QStringLiteral("cbxObjectName"));
    cbxGroupName = FixedList(Panel2, QStringLiteral("cbxGroupName"));
    edtGroupNo = new QLineEdit(Panel2);
    edtGroupNo->setObjectName(QStringLiteral("edtGroupNo"));
    // The class number is never typed in: ClassChanged derives it from the chosen class, and a
    // loaded record supplies its stored one.
    edtGroupNo->setReadOnly(true);
    edtTestTeacher = TextEdit(Panel2, QStringLiteral("edtTestTeacher"));
    edtTestDate = new QDateEdit(Panel2);
    edtTestDate->setObjectName(QStringLiteral("edtTestDate"));
    edtTestDate->setCalendarPopup(true);
    edtTestDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // A new record shows today's date; loading an existing record overwrites it below.
    edtTestDate->setDate(TClock::Today());
    edtTestAddress = TextEdit(Panel2, QStringLiteral("edtTestAddress"));
    edtTestMachine = TextEdit(Panel2, QStringLiteral("edtTestMachine"));
    rbTestKind1 = new QRadioButton(QStringLiteral("手工"), Panel2);
    rbTestKind1->setObjectName(QStringLiteral("rbTestKind1"));
    rbTestKind2 = new QRadioButton(QStringLiteral("仪器"), Panel2);
    rbTestKind2->setObjectName(QStringLiteral("rbTestKind2"));
    // The group makes the two radio buttons exclusive, and a new record starts as by hand because
    // the first one is checked.
    auto *kinds = new QButtonGroup(this);
    kinds->addButton(rbTestKind1);
    kinds->addButton(rbTestKind2);
    rbTestKind1->setChecked(true);
    auto *kindRow = new QHBoxLayout;
    kindRow->addWidget(rbTestKind1);
    kindRow->addWidget(rbTestKind2);
    kindRow->addStretch();

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("年级："), cbxClassName);
    form->addRow(QStringLiteral("项目名称："), cbxObjectName);
    form->addRow(QStringLiteral("班级名："), cbxGroupName);
    form->addRow(QStringLiteral("班号："), edtGroupNo);
    form->addRow(QStringLiteral("测试老师："), edtTestTeacher);
    form->addRow(QStringLiteral("测试时间："), edtTestDate);
    form->addRow(QStringLiteral("测试地点："), edtTestAddress);
    form->addRow(QStringLiteral("测试器材："), edtTestMachine);
    form->addRow(QStringLiteral("测试方式："), kindRow);
    WorkLayout()->addLayout(form);
    WorkLayout()->addStretch();

    // Each grade pair shows its second member and keeps its first as item data, which ChosenGrade
    // returns.
    for (const auto &grade : EnvirGrades(FSession))
        cbxClassName->addItem(grade.second, grade.first);
    // No grade is chosen until the user picks one or a record is loaded. The signals are connected
    // only after this line, so filling and clearing the list does not call GradeChanged.
    cbxClassName->setCurrentIndex(-1);
    connect(cbxClassName, &QComboBox::currentIndexChanged, this, &TfmEnvirEdit::GradeChanged);
    connect(cbxGroupName, &QComboBox::currentIndexChanged, this, &TfmEnvirEdit::ClassChanged);

    // The ID is set before Load, which reads the record by it; a new record keeps this ID when it
    // is saved.
    FRecord.EnvirID = id;
    // When Load returns false, the controls keep their defaults as for a new record, while FIsNew
    // stays false.
    if (!isNew && FRecord.Load(FSession)) {
        // Choosing the grade fires GradeChanged, which refills the item and class lists for that
        // grade. Only after that can the two findText calls below find the stored texts. A stored
        // name that is not in its list gives index -1, which leaves that choice empty.
        cbxClassName->setCurrentIndex(cbxClassName->findText(GradeNameOf(FSession, FRecord.Class_ID)));
        cbxObjectName->setCurrentIndex(cbxObjectName->findText(FRecord.ObjectName));
        {
            // The stored class number stays, also for a class that is no longer defined.
            const QSignalBlocker blocker(cbxGroupName);
            // If the stored class name is not in the list, the index becomes -1 and FromControls
            // would then save an empty class name.
            cbxGroupName->setCurrentIndex(cbxGroupName->findText(FRecord.GroupName));
        }
        // The stored class number is shown as it is, not looked up again.
        edtGroupNo->setText(FRecord.GroupNo);
        edtTestTeacher->setText(FRecord.TestTeacher);
        edtTestDate->setDate(FRecord.TestDate.date());
        edtTestAddress->setText(FRecord.TestAddress);
        edtTestMachine->setText(FRecord.TestMachine);
        (FRecord.TestKind == EnvirKindByHand ? rbTestKind1 : rbTestKind2)->setChecked(true);
    }
}

// Returns 0 when no grade is chosen, otherwise the grade's item data. For example, an item with
// data 7 gives 7.
int TfmEnvirEdit::ChosenGrade() const
{
    return cbxClassName->currentIndex() < 0 ? 0 : cbxClassName->currentData().toInt();
}

// Refills the item list and the class list for the chosen grade and selects the first entry of
// each.
void TfmEnvirEdit::GradeChanged()
{
    const int grade = ChosenGrade();
    cbxObjectName->clear();
    cbxObjectName->addItems(EnvirItemNames(FSession, grade));
    cbxObjectName->setCurrentIndex(cbxObjectName->count() > 0 ? 0 : -1);
    {
        // Blocking the signals keeps clear, addItems and setCurrentIndex from each calling
        // ClassChanged; it is called once below instead.
        const QSignalBlocker blocker(cbxGroupName);
        cbxGroupName->clear();
        // Class names come for session.CurYear, while ClassChanged looks up the number for
        // session.ViewYear.
        cbxGroupName->addItems(EnvirClassNames(FSession, grade, FSession.CurYear));
        cbxGroupName->setCurrentIndex(cbxGroupName->count() > 0 ? 0 : -1);
    }
    // Brings the class number in line with the new class choice; it is empty when the grade has no
    // classes.
    ClassChanged();
}

void TfmEnvirEdit::ClassChanged()
{
    // No class chosen gives an empty number. Otherwise the number is looked up from the grade, the
    // class name and the viewing year.
    edtGroupNo->setText(cbxGroupName->currentIndex() < 0
                            ? QString()
                            : EnvirClassNo(FSession, ChosenGrade(), cbxGroupName->currentText(), FSession.ViewYear));
}

TObjEnvir TfmEnvirEdit::FromControls() const
{
    // Starting from a copy of FRecord keeps the fields without a control, such as EnvirID, at
    // their loaded values.
    TObjEnvir record = FRecord;
    record.Class_ID = ChosenGrade();
    record.GroupNo = edtGroupNo->text();
    record.GroupName = cbxGroupName->currentIndex() < 0 ? QString() : cbxGroupName->currentText();
    record.ObjectName = cbxObjectName->currentIndex() < 0 ? QString() : cbxObjectName->currentText();
    record.TestTeacher = edtTestTeacher->text();
    // Only the date is kept: the time is always midnight.
    record.TestDate = QDateTime(edtTestDate->date(), QTime(0, 0));
    record.TestAddress = edtTestAddress->text();
    record.TestMachine = edtTestMachine->text();
    record.TestKind = rbTestKind1->isChecked() ? EnvirKindByHand : EnvirKindByInstrument;
    return record;
}

// Maps a field named by the check to the control that gets the focus. None, and any field without
// a case here, gives nullptr, and then no control is focused.
QWidget *TfmEnvirEdit::ControlOf(TEnvirField field) const
{
    switch (field) {
    case TEnvirField::Grade: return cbxClassName;
    case TEnvirField::GroupName: return cbxGroupName;
    case TEnvirField::ObjectName: return cbxObjectName;
    case TEnvirField::TestTeacher: return edtTestTeacher;
    case TEnvirField::TestDate: return edtTestDate;
    case TEnvirField::TestAddress: return edtTestAddress;
    case TEnvirField::None: break;
    }
    return nullptr;
}

void TfmEnvirEdit::btnOKClick()
{
    TObjEnvir record = FromControls();
    const TEnvirCheck check = CheckEnvirRecord(FSession, record, FIsNew);
    // On a failed check, the message is shown and the window stays open with the offending control
    // focused. Nothing has been saved at that point.
    if (!check.Ok()) {
        MsgHint(check.Message);
        if (QWidget *control = ControlOf(check.Field))
            control->setFocus();
        return;
    }
    try {
        SaveEnvirRecord(FSession, record, FIsNew);
    } catch (const EQuellaryError &e) {
        // A save error keeps the window open with the user's input, and FRecord is left unchanged.
        MsgWarning(QStringLiteral("保存出错！信息：\r") + e.Message());
        return;
    }
    // FRecord is updated only after a successful save, so Record() returns what was stored.
    FRecord = record;
    accept();
}
