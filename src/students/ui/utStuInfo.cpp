// The student editor "学生信息".
#include "utStuInfo.h"
#include "core/utUserClass.h"

#include "utDropDownCombo.h"

#include "core/utClock.h"
#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utPubClass.h"
#include "core/utPubFunction.h"
#include "core/utUserDialogs.h"

#include <QVBoxLayout>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// The columns of ValueList, the test-item grid. The object type sits in a hidden column and is
// read back by EnteredValues.
enum { ColObjectName = 0, ColValue = 1, ColObjectType = 2 };
// The columns of ResultList, the evaluation grid. ColAddValue is filled but hidden.
enum { ColGradeName = 0, ColNum = 1, ColText = 2, ColAddValue = 3, ColAddNum = 4 };
// The value a cell holds (Null for none), kept beside its text.
constexpr int ValueRole = Qt::UserRole + 1;

// Number entry in the value column only; the label column takes no typing.
// A date typed as written, "2017-04-09": a section filled by its digits moves on by itself, so
// the separator typed right after it is taken as already passed rather than skipping the next
// section too.
class TTypedDateEdit final : public QDateEdit {
public:
    using QDateEdit::QDateEdit;

protected:
    // For example, when "2017" is typed, QDateEdit moves from the year section to the month
    // section by itself, and FMovedOn becomes true. The "-" that follows is then accepted and
    // dropped, and "04" goes into the month. A separator typed when FMovedOn is false goes to
    // QDateEdit as usual.
    void keyPressEvent(QKeyEvent *event) override
    {
        const QString text = event->text();
        const bool separator = text == QStringLiteral("-") || text == QStringLiteral("/") || text == QStringLiteral(".");
        if (separator && FMovedOn) {
            FMovedOn = false;
            event->accept();
            return;
        }
        const Section before = currentSection();
        QDateEdit::keyPressEvent(event);
        // Only a digit that made QDateEdit change section arms the flag. Any other key, or a digit
        // that stays within its section, clears it.
        FMovedOn = !text.isEmpty() && text.at(0).isDigit() && currentSection() != before;
    }
    // A flag left over from an earlier entry would otherwise swallow the first separator typed
    // after coming back to the box.
    void focusInEvent(QFocusEvent *event) override
    {
        FMovedOn = false;
        QDateEdit::focusInEvent(event);
    }

private:
    bool FMovedOn = false;
};

class TValueDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Returning null for every column except the value column is what keeps the label cells
    // read-only, even though the grid has AllEditTriggers. The validator also lets through an
    // empty text, a lone "-" or a lone ".", so ValueChanged still has the final say.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.column() != ColValue)
            return nullptr;
        auto *editor = qobject_cast<QLineEdit *>(QStyledItemDelegate::createEditor(parent, option, index));
        if (editor)
            editor->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*\\.?[0-9]*")), editor));
        return editor;
    }
};

// Only the Base colour changes: light grey marks a box that takes no typing, and white marks one
// that does.
void SetGrey(QWidget *widget, bool grey)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, grey ? QColor(0xF0, 0xF0, 0xF0) : QColor(Qt::white));
    widget->setPalette(palette);
}

// Read-only rather than disabled, so the text can still be selected and copied; the grey shows
// that it cannot be typed into.
void SetEditable(QLineEdit *edit, bool editable)
{
    edit->setReadOnly(!editable);
    SetGrey(edit, !editable);
}

// A null value shows as empty text; any other value is turned to a double and shown through
// ScoreText.
QString ValueText(const QVariant &value)
{
    return value.isNull() ? QString() : TStuPub::ScoreText(value.toDouble());
}

QLabel *Caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

// Only the widgets are built here. Loading waits for Prepare on the first show, because
// EditStudent and AddStudent set Stu_ID, ReadOnlyView and the presets after construction.
TfmStuInfo::TfmStuInfo(TDM &session, QWidget *parent)
    : TfmEditBase(parent), FSession(session)
{
    setObjectName(QStringLiteral("TfmStuInfo"));
    setWindowTitle(QStringLiteral("学生信息"));

    lblHint = new QLabel(QStringLiteral("1、可如实填写新增学生的基本信息，也可同时填写学生的成绩。\n2、新增学生时允许只新增基本信息，测试成绩通过其它方式导入。\n"
                                        "3、新增学生时，允许只填写新增学生的某项测试成绩。\n4、学生新增时，请使用关联按扭，用来判断新增学生的学籍号在历史数据中是否存在，\n"
                                        "   及时关联学生历史成绩。"),
                         this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    AddToTopBand(lblHint);

    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    InfoPage = new QWidget(Pages);
    InfoPage->setObjectName(QStringLiteral("InfoPage"));
    Pages->addTab(InfoPage, QStringLiteral("基本"));

    const auto named = [](auto *widget, const char *name) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    const auto lineEdit = [&](const char *name, int maxLength) {
        auto *edit = named(new QLineEdit(InfoPage), name);
        edit->setMaxLength(maxLength);
        return edit;
    };
    cbxClassName = named(new QComboBox(InfoPage), "cbxClassName");
    edtname = lineEdit("edtname", 50);
    edtNo = lineEdit("edtNo", 50);
    btnFromHIS = named(new QPushButton(QStringLiteral("关联"), InfoPage), "btnFromHIS");
    cbxsex = named(new QComboBox(InfoPage), "cbxsex");
    cbxsex->addItems({SexMale, SexFemale});
    // No sex is chosen at the start, so the item rows wait until both a grade and a sex are known.
    cbxsex->setCurrentIndex(-1);
    cbxGroupName = named(new TDropDownCombo(InfoPage), "cbxGroupName");
    // The class names follow ClassID, the grade the grids were last built for, not the grade box.
    cbxGroupName->CurrentItems = [this] { return TUserClass::ClassNamesOfUser(FSession, ClassID, FSession.ViewYear); };
    edtGroupNo = lineEdit("edtGroupNo", 10);
    // The class number is never typed; it comes from the chosen class name or from the loaded
    // record.
    SetEditable(edtGroupNo, false);
    cbxNation = named(new QComboBox(InfoPage), "cbxNation");
    dtpDate = named(new TTypedDateEdit(InfoPage), "dtpDate");
    // Digits can be typed straight in (the "-" moves on), the arrows still step the section.
    dtpDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtpDate->setCalendarPopup(true);
    edtIDCardNo = lineEdit("edtIDCardNo", 20);
    edtArea = lineEdit("edtArea", 6);
    edtAddress = lineEdit("edtAddress", 100);

    auto *fields = new QGridLayout(InfoPage);
    auto *noRow = new QHBoxLayout;
    noRow->addWidget(edtNo, 1);
    noRow->addWidget(btnFromHIS);
    fields->addWidget(Caption(QStringLiteral("年级："), InfoPage), 0, 0);
    fields->addWidget(cbxClassName, 0, 1);
    fields->addWidget(Caption(QStringLiteral("姓名："), InfoPage), 0, 2);
    fields->addWidget(edtname, 0, 3);
    fields->addWidget(Caption(QStringLiteral("学籍号："), InfoPage), 1, 0);
    fields->addLayout(noRow, 1, 1);
    fields->addWidget(Caption(QStringLiteral("性别："), InfoPage), 1, 2);
    fields->addWidget(cbxsex, 1, 3);
    fields->addWidget(Caption(QStringLiteral("班级名："), InfoPage), 2, 0);
    fields->addWidget(cbxGroupName, 2, 1);
    fields->addWidget(Caption(QStringLiteral("班号："), InfoPage), 2, 2);
    fields->addWidget(edtGroupNo, 2, 3);
    fields->addWidget(Caption(QStringLiteral("民族："), InfoPage), 3, 0);
    fields->addWidget(cbxNation, 3, 1);
    fields->addWidget(Caption(QStringLiteral("出生日期："), InfoPage), 3, 2);
    fields->addWidget(dtpDate, 3, 3);
    fields->addWidget(Caption(QStringLiteral("身份证号："), InfoPage), 4, 0);
    fields->addWidget(edtIDCardNo, 4, 1);
    fields->addWidget(Caption(QStringLiteral("学生来源："), InfoPage), 4, 2);
    fields->addWidget(edtArea, 4, 3);
    fields->addWidget(Caption(QStringLiteral("家庭地址："), InfoPage), 5, 0);
    fields->addWidget(edtAddress, 5, 1, 1, 3);

    ValueList = named(new QTreeWidget(InfoPage), "ValueList");
    ValueList->setColumnCount(3);
    ValueList->setHeaderLabels({QStringLiteral("测试项目"), QStringLiteral("成绩"), QString()});
    ValueList->setColumnHidden(ColObjectType, true);
    ValueList->setRootIsDecorated(false);
    ValueList->setContextMenuPolicy(Qt::NoContextMenu);
    ValueList->setItemDelegate(new TValueDelegate(ValueList));
    // Every way of starting an edit is on, but TValueDelegate opens an editor only in the value
    // column.
    ValueList->setEditTriggers(QAbstractItemView::AllEditTriggers);
    ValueList->header()->resizeSection(ColObjectName, 220);
    ApplyListStyle(ValueList);

    ResultList = named(new QTreeWidget(InfoPage), "ResultList");
    ResultList->setColumnCount(5);
    ResultList->setHeaderLabels({QStringLiteral("评价指标"), QStringLiteral("得分"), QStringLiteral("等级"), QStringLiteral("加分成绩"),
                                QStringLiteral("附加分")});
    ResultList->setColumnHidden(ColAddValue, true);
    ResultList->setRootIsDecorated(false);
    ResultList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every column in sight, 附加分 included: the name takes what the numbers leave.
    ResultList->header()->setStretchLastSection(false);
    ResultList->header()->setSectionResizeMode(ColGradeName, QHeaderView::Stretch);
    for (int column : {int(ColNum), int(ColText), int(ColAddNum)}) {
        ResultList->header()->setSectionResizeMode(column, QHeaderView::Fixed);
        ResultList->header()->resizeSection(column, 52);
    }
    ResultList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ApplyListStyle(ResultList);

    auto *grids = new QHBoxLayout;
    grids->addWidget(ValueList, 1);
    grids->addWidget(ResultList, 1);
    fields->addLayout(grids, 6, 0, 1, 4);
    WorkLayout()->addWidget(Pages);
    SetDialogSize(680, 620);

    connect(cbxClassName, &QComboBox::currentIndexChanged, this, &TfmStuInfo::GradeOrSexChanged);
    connect(cbxsex, &QComboBox::currentIndexChanged, this, &TfmStuInfo::GradeOrSexChanged);
    connect(cbxGroupName, &QComboBox::currentIndexChanged, this, &TfmStuInfo::ClassNameChosen);
    connect(edtNo, &QLineEdit::editingFinished, this, &TfmStuInfo::NormaliseNo);
    connect(btnFromHIS, &QPushButton::clicked, this, &TfmStuInfo::FromHISClick);
    connect(ValueList, &QTreeWidget::itemChanged, this, &TfmStuInfo::ValueChanged);
}

// FShownState is taken after Prepare has loaded the record. Changed therefore compares against
// what the user first saw, not against an empty form.
void TfmStuInfo::showEvent(QShowEvent *event)
{
    if (!FPrepared) {
        FPrepared = true;
        Prepare();
        FShownState = EditedState();
    }
    TfmEditBase::showEvent(event);
}

// Stu_ID -1 means adding ("A"); any other id means editing ("E"), where the grade is fixed. The
// two try blocks are separate, so a failed read of the lists still lets the student or the presets
// load. SavedMode keeps the starting mode so a failed save can return to it.
void TfmStuInfo::Prepare()
{
    Pages->setCurrentWidget(InfoPage);
    dtpDate->setDate(TClock::Today());
    FromHistory = false;
    OldClassID = 0;
    Saved = false;
    EditMode = Stu_ID == -1 ? QStringLiteral("A") : QStringLiteral("E");
    btnFromHIS->setEnabled(EditMode == QStringLiteral("A"));
    if (EditMode == QStringLiteral("E"))
        cbxClassName->setEnabled(false);
    try {
        // With the grade box's signals blocked, filling it does not call GradeOrSexChanged for
        // each item added.
        const QSignalBlocker blockGrade(cbxClassName);
        cbxNation->addItems(NationNames(FSession));
        cbxNation->setCurrentIndex(-1);
        FGrades = TUserClass::GradesOfUser(FSession, FSession.ViewYear);
        for (const auto &grade : FGrades)
            cbxClassName->addItem(grade.second, grade.first);
        cbxClassName->setCurrentIndex(-1);
    } catch (const EQuellaryError &) {
        MsgHint(QStringLiteral("读取学生信息时发生错误。"));
    }
    try {
        if (EditMode == QStringLiteral("E")) {
            LoadStudent();
        } else if (PresetGrade != 0) {
            // ChooseGrade blocks signals, so GradeOrSexChanged is called directly to set ClassID.
            // The sex is still empty at this point, so no item rows are built yet.
            ChooseGrade(PresetGrade);
            GradeOrSexChanged();
            // The preset class is found by its number among the user's class names. If none
            // matches, the class stays unchosen.
            if (!PresetGroupNo.isEmpty()) {
                for (const QString &name : TUserClass::ClassNamesOfUser(FSession, ClassID, FSession.ViewYear))
                    if (ClassNoOf(FSession, ClassID, name) == PresetGroupNo) {
                        cbxGroupName->Choose(name);
                        edtGroupNo->setText(PresetGroupNo);
                        break;
                    }
            }
        }
    } catch (const EQuellaryError &) {
        MsgHint(QStringLiteral("读取学生信息时发生错误。"));
    }
    SavedMode = EditMode;
    SetUniversityFields(ClassID);
    if (ReadOnlyView)
        MakeReadOnly();
}

// ClassID and OldClassID both start at the stored grade, and EditStudent compares the two
// afterwards. SetItems and Choose send no signals, so ClassNameChosen does not overwrite the
// stored class number. Choose adds the stored class name even when it is not in the user's list.
void TfmStuInfo::LoadStudent()
{
    const TStuInfo student(FSession, Stu_ID);
    ClassID = OldClassID = student.Class_ID;
    edtname->setText(student.StuName);
    ChooseGrade(student.Class_ID);
    cbxNation->setCurrentIndex(cbxNation->findText(student.Nation));
    edtNo->setText(student.StuNo);
    edtGroupNo->setText(student.GroupNo);
    edtIDCardNo->setText(student.IDCardNo);
    cbxGroupName->SetItems(TUserClass::ClassNamesOfUser(FSession, ClassID, FSession.ViewYear));
    cbxGroupName->Choose(student.GroupName.trimmed());
    // Any stored sex other than SexMale is shown as SexFemale. SexText records the choice so that
    // GradeOrSexChanged sees no change.
    ChooseSex(student.Sex == SexMale ? SexMale : SexFemale);
    SexText = cbxsex->currentText();
    if (student.Birthday.isValid())
        dtpDate->setDate(student.Birthday);
    edtAddress->setText(student.Address);
    edtArea->setText(student.Areacode);
    FillItemRows(ItemRowsOfStudent(FSession, student));
    FillResultRows(TStuPub::ShowResults(FSession, student.Stu_ID, FSession.ViewYear, true));
}

void TfmStuInfo::MakeReadOnly()
{
    for (QLineEdit *edit : {edtname, edtNo, edtGroupNo, edtIDCardNo, edtArea, edtAddress})
        SetEditable(edit, false);
    for (QComboBox *box : {cbxClassName, cbxsex, static_cast<QComboBox *>(cbxGroupName), cbxNation})
        box->setEnabled(false);
    btnFromHIS->setEnabled(false);
    dtpDate->setEnabled(false);
    for (QTreeWidget *grid : {ValueList, ResultList}) {
        grid->setSelectionMode(QAbstractItemView::NoSelection);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setFocusPolicy(Qt::NoFocus);
    }
    btnOK->hide();
    btnCancel->setText(QStringLiteral("关闭"));
    setWindowTitle(windowTitle() + QStringLiteral(" - 只读"));
}

int TfmStuInfo::ChosenGrade() const
{
    return cbxClassName->currentIndex() < 0 ? 0 : cbxClassName->currentData().toInt();
}

// Signals are blocked so this never starts a grid rebuild. A grade missing from the user's list is
// added under its name from GradeNameOf, so a record outside that list can still be shown. Grade 0
// clears the choice.
void TfmStuInfo::ChooseGrade(int grade)
{
    const QSignalBlocker block(cbxClassName);
    int index = cbxClassName->findData(grade);
    if (index < 0 && grade != 0) {
        cbxClassName->addItem(GradeNameOf(FSession, grade), grade);
        index = cbxClassName->count() - 1;
    }
    cbxClassName->setCurrentIndex(index);
}

void TfmStuInfo::ChooseSex(const QString &sex)
{
    const QSignalBlocker block(cbxsex);
    cbxsex->setCurrentIndex(sex.isEmpty() ? -1 : cbxsex->findText(sex));
}

// Only a university grade can edit the area code and ID card number. In the read-only view this
// does nothing, so MakeReadOnly's state is kept.
void TfmStuInfo::SetUniversityFields(int grade)
{
    if (ReadOnlyView)
        return;
    const bool university = TStuIdentity::IsUniversityGrade(grade);
    SetEditable(edtArea, university);
    SetEditable(edtIDCardNo, university);
}

// The method compares against ClassID and SexText, the last grade and sex the grids were built
// for. For example, if the grade changes from 7 to 8 while rows exist and the user answers No,
// both boxes go back to 7 and the old sex. FChanging stops re-entry while the question is open and
// while FromHISClick fills the fields.
void TfmStuInfo::GradeOrSexChanged()
{
    if (FChanging)
        return;
    FChanging = true;
    const int grade = ChosenGrade();
    const QString sex = cbxsex->currentText();
    if (grade != ClassID || sex != SexText) {
        const bool hasRows = ValueList->topLevelItemCount() > 0 || ResultList->topLevelItemCount() > 0;
        if (hasRows && !MsgQuestion(QStringLiteral("修改年级或性别，将导致测试项目改变，测试数据被清空。是否确定修改？"))) {
            ChooseGrade(ClassID);
            ChooseSex(SexText);
        } else {
            ClearGrids();
            // Item rows are built only once both a grade and a sex are known, so an empty sex
            // leaves the grids empty.
            if (grade != 0 && !sex.isEmpty())
                FillItemRows(ItemRowsOfGrade(FSession, grade, sex));
            // The class and its number belong to the grade, so they are cleared only when the
            // grade changes; a change of sex alone keeps them.
            if (grade != ClassID) {
                cbxGroupName->Choose(QString());
                cbxGroupName->clear();
                edtGroupNo->clear();
            }
            ClassID = grade;
            SexText = sex;
            SetUniversityFields(grade);
        }
    }
    FChanging = false;
}

void TfmStuInfo::ClassNameChosen()
{
    // The number is looked up by the grids' grade and the chosen name. An empty result leaves the
    // number already shown in place.
    const QString groupNo = ClassNoOf(FSession, ClassID, cbxGroupName->currentText());
    if (!groupNo.isEmpty())
        edtGroupNo->setText(groupNo);
}

void TfmStuInfo::NormaliseNo()
{
    // For example, " g2017a " becomes "G2017A".
    edtNo->setText(edtNo->text().toUpper().trimmed());
}

// Linking a record works only in add mode, and at most once per dialog, since the button is then
// disabled. TakeOverGrade gives the grade for ViewYear, or nothing when the student has graduated.
// Stu_ID becomes the record's id and FromHistory becomes true; both go to the identity check and
// the save. The item rows are rebuilt empty for the new grade and sex.
void TfmStuInfo::FromHISClick()
{
    NormaliseNo();
    if (edtNo->text().isEmpty()) {
        MsgHint(QStringLiteral("请输入学籍号。"));
        edtNo->setFocus();
        return;
    }
    if (EditMode != QStringLiteral("A"))
        return;
    try {
        const std::optional<THistoryRecord> record = TStuPub::ChooseHistoryRecord(FSession, edtNo->text());
        if (!record)
            return;
        const THistoryRecord &r = *record;
        const int id = r.StuID;
        const std::optional<int> grade = TakeOverGrade(FSession, id, r.GradeCode, FSession.ViewYear);
        if (!grade) {
            MsgHint(GraduatedMessage);
            return;
        }
        FChanging = true;
        edtname->setText(r.StuName);
        edtNo->setText(r.StuNo);
        ChooseGrade(*grade);
        cbxNation->setCurrentIndex(cbxNation->findText(r.Nation));
        // With keepMissing false, the earlier chosen class is dropped rather than kept. Choose
        // then adds the record's class name if the user's list lacks it.
        cbxGroupName->SetItems(TUserClass::ClassNamesOfUser(FSession, *grade, FSession.ViewYear), false);
        cbxGroupName->Choose(r.ClassName.trimmed());
        edtGroupNo->setText(r.ClassNo);
        ChooseSex(r.Sex == SexMale ? SexMale : SexFemale);
        if (r.Birthday.isValid())
            dtpDate->setDate(r.Birthday);
        edtAddress->setText(r.Address);
        edtArea->setText(r.AreaCode);
        FChanging = false;
        FromHistory = true;
        Stu_ID = id;
        ClassID = OldClassID = *grade;
        SexText = cbxsex->currentText();
        btnFromHIS->setEnabled(false);
        ClearGrids();
        FillItemRows(ItemRowsOfGrade(FSession, ClassID, SexText));
        SetUniversityFields(ClassID);
    } catch (const EQuellaryError &e) {
        // FChanging is cleared here too, or GradeOrSexChanged would stay shut off after a failure.
        FChanging = false;
        MsgFailure(e);
    }
}

void TfmStuInfo::ClearGrids()
{
    // Blocking the value grid's signals keeps clearing it from reaching ValueChanged.
    const QSignalBlocker block(ValueList);
    ValueList->clear();
    ResultList->clear();
}

void TfmStuInfo::FillItemRows(const QVector<TItemGridRow> &rows)
{
    // Each row keeps the object id in the name column's UserRole, the value in ValueRole beside
    // its text, and the type in the hidden column. EnteredValues and ValueChanged read all three
    // back. Signals are blocked so filling the grid does not call ValueChanged.
    const QSignalBlocker block(ValueList);
    for (const TItemGridRow &row : rows) {
        auto *item = new QTreeWidgetItem(ValueList);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        item->setText(ColObjectName, row.Label);
        item->setData(ColObjectName, Qt::UserRole, row.Object_ID);
        item->setText(ColValue, ValueText(row.Value));
        item->setData(ColValue, ValueRole, row.Value);
        item->setText(ColObjectType, QString::number(row.ObjectType));
    }
}

void TfmStuInfo::FillResultRows(const QVector<TResultRow> &rows)
{
    for (const TResultRow &row : rows) {
        auto *item = new QTreeWidgetItem(ResultList);
        item->setData(ColGradeName, Qt::UserRole, row.ResultCode);
        item->setText(ColGradeName, row.Name);
        item->setText(ColNum, row.Score);
        item->setText(ColText, row.Level);
        item->setText(ColAddValue, row.AddValue);
        item->setText(ColAddNum, row.AddNum);
    }
}

// Signals are blocked because the setText calls here would otherwise call this method again. If
// EnteredValue refuses the text, the cell goes back to the text of the value it held before, taken
// from ValueRole. An accepted value is stored and then shown in its ScoreText form.
void TfmStuInfo::ValueChanged(QTreeWidgetItem *item, int column)
{
    if (column != ColValue)
        return;
    const QSignalBlocker block(ValueList);
    const std::optional<QVariant> value = EnteredValue(FSession, item->data(ColObjectName, Qt::UserRole).toInt(), item->text(ColValue));
    if (!value) {
        item->setText(ColValue, ValueText(item->data(ColValue, ValueRole)));
        MsgHint(EntryRefusedMessage);
        return;
    }
    item->setData(ColValue, ValueRole, *value);
    item->setText(ColValue, ValueText(*value));
}

// Values come from ValueRole, not from the cell text, so an empty cell gives a null value.
QVector<TValueEntry> TfmStuInfo::EnteredValues() const
{
    QVector<TValueEntry> values;
    for (int row = 0; row < ValueList->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *item = ValueList->topLevelItem(row);
        values.append({item->data(ColObjectName, Qt::UserRole).toInt(), item->text(ColObjectType).toInt(),
                       item->data(ColValue, ValueRole)});
    }
    return values;
}

TStudentFields TfmStuInfo::Fields() const
{
    TStudentFields f;
    f.Class_ID = ChosenGrade();
    f.StuName = edtname->text();
    f.StuNo = edtNo->text();
    f.Nation = cbxNation->currentText();
    f.Birthday = dtpDate->date();
    f.GroupName = cbxGroupName->currentText();
    f.GroupNo = edtGroupNo->text();
    f.Sex = cbxsex->currentText();
    f.Areacode = edtArea->text();
    f.IDCardNo = edtIDCardNo->text();
    f.Address = edtAddress->text();
    return f;
}

// A failure with sfNone, or with any field not listed here, gives null, and no widget takes the
// focus.
QWidget *TfmStuInfo::FieldWidget(TStuField field) const
{
    switch (field) {
    case sfGrade: return cbxClassName;
    case sfName: return edtname;
    case sfStuNo: return edtNo;
    case sfNation: return cbxNation;
    case sfBirthday: return dtpDate;
    case sfClassName: return cbxGroupName;
    case sfClassNo: return edtGroupNo;
    case sfSex: return cbxsex;
    case sfAreaCode: return edtArea;
    case sfIDCard: return edtIDCardNo;
    case sfAddress: return edtAddress;
    case sfNone: break;
    }
    return nullptr;
}

void TfmStuInfo::btnOKClick()
{
    // The number as leaving its box makes it (the click on OK takes the focus from it).
    NormaliseNo();
    // When editing, the identity check gets this student's id as EditingStuID; when adding, it
    // gets 0.
    const bool adding = EditMode == QStringLiteral("A");
    TIdentityContext context;
    context.EditingStuID = adding ? 0 : Stu_ID;
    context.FromHistory = FromHistory;
    context.CurrentYear = FSession.IsCurrentYear();
    const TStudentFields fields = Fields();
    try {
        if (const std::optional<TRuleFailure> failure = TStuIdentity::FirstFailure(FSession, fields, context)) {
            MsgHint(failure->Message);
            if (QWidget *widget = FieldWidget(failure->Field))
                widget->setFocus();
            return;
        }
    } catch (const EQuellaryError &e) {
        MsgHint(e.Message());
        edtIDCardNo->setFocus();
        return;
    }

    TStudentEdit student;
    student.Stu_ID = Stu_ID;
    student.FromHistory = FromHistory;
    student.Fields = fields;
    student.Values = EnteredValues();
    try {
        const TStuSaveOutcome outcome = SaveStudentAndGrade(FSession, student, adding);
        // Progress().Finish() runs on all three outcomes: a failed check, a save, and an
        // exception.
        Progress().Finish();
        if (outcome.Kind == TStuSaveOutcome::CheckFailed) {
            EditMode = SavedMode;
            ShowErrorList(QStringLiteral("评分过程未完成！"), QString(), outcome.ErrorText);
            return;
        }
        // When adding, the outcome's Stu_ID is the saved student's id, which AddStudent returns.
        Stu_ID = outcome.Stu_ID;
        EditMode = QStringLiteral("E");
        Saved = true;
        accept();
    } catch (const EQuellaryError &e) {
        Progress().Finish();
        EditMode = SavedMode;
        MsgHint(QStringLiteral("学生信息保存失败。") + QLatin1Char('\n') + ErrorReason(e));
    }
}

// The state holds every field text plus the text of each value cell, joined by the control
// character U+001F. ResultList is left out because it cannot be edited.
QString TfmStuInfo::EditedState() const
{
    QStringList state{cbxClassName->currentText(), edtname->text(), edtNo->text(), cbxsex->currentText(),
                      cbxGroupName->currentText(), cbxNation->currentText(), dtpDate->date().toString(Qt::ISODate),
                      edtIDCardNo->text(), edtArea->text(), edtAddress->text()};
    for (int row = 0; row < ValueList->topLevelItemCount(); ++row)
        state.append(ValueList->topLevelItem(row)->text(ColValue));
    return state.join(QChar(0x1f));
}

bool TfmStuInfo::Changed() const
{
    // Always false before Prepare has run and in the read-only view.
    return FPrepared && !ReadOnlyView && EditedState() != FShownState;
}

// Every way of closing without OK goes through reject, so all of them get the same question.
void TfmStuInfo::reject()
{
    // Typed values are not dropped without asking.
    if (!Saved && Changed() && !MsgQuestion(QStringLiteral("学生信息已修改，尚未保存。是否放弃修改并关闭？")))
        return;
    TfmEditBase::reject();
}

bool EditStudent(TDM &session, QWidget *parent, int stuID, bool *gradeChanged)
{
    TfmStuInfo window(session, parent);
    window.Stu_ID = stuID;
    // Any year other than the current one is opened read-only. A read-only window never saves, so
    // it returns false.
    window.ReadOnlyView = !session.IsCurrentYear();
    window.exec();
    if (gradeChanged)
        *gradeChanged = window.Saved && window.ClassID != window.OldClassID;
    return window.Saved;
}

int AddStudent(TDM &session, QWidget *parent, int grade, const QString &classNo)
{
    TfmStuInfo window(session, parent);
    window.Stu_ID = -1;
    window.PresetGrade = grade;
    window.PresetGroupNo = classNo;
    window.exec();
    // Stu_ID -1 puts Prepare in add mode. The result is the saved student's id, or 0 when the
    // dialog closed without saving.
    return window.Saved ? window.Stu_ID : 0;
}
