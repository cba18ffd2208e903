// The advanced search window "高级查询".
#include "utSearchCon.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utPubFunction.h"
#include "core/utSQLDB.h"
#include "core/utUserDialogs.h"
#include "output/utSearchCon.h"
#include "core/utUserClass.h"
#include "core/utObjInfoClass.h"
#include "utDropList.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

namespace {
TDropList *List(QWidget *parent, const QString &name)
{
    auto *list = new TDropList(parent);
    list->setObjectName(name);
    return list;
}
// Builds a list whose items are given once here and never fetched again; an empty item list, as
// for cbxObjectLevel, leaves it for FillLevels to fill.
QComboBox *Fixed(QWidget *parent, const QString &name, const QStringList &items)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(name);
    list->addItems(items);
    return list;
}
QLineEdit *Edit(QWidget *parent, const QString &name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}
} // namespace

TfmSearchCon::TfmSearchCon(TDM &session, QWidget *parent)
    : TfmEditBase(parent), FSession(session)
{
    setObjectName(QStringLiteral("TfmSearchCon"));
    setWindowTitle(QStringLiteral("高级查询"));
    auto *hint = new QLabel(QStringLiteral("1、可以根据需求查询学生总体的测试情况。\n2、按分数据查询支持查询某单个测试项目的成绩。"), this);
    hint->setObjectName(QStringLiteral("lbHint"));
    AddToTopBand(hint);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // Both year lists hold this one disabled entry, so the only year offered is the viewed one;
    // ViewYear 2023 gives "2023 - 2024".
    const QString yearText = QStringLiteral("%1 - %2").arg(FSession.ViewYear).arg(FSession.ViewYear + 1);

    auto *items = new QWidget(PageControl);
    cbxCurYear = Fixed(items, QStringLiteral("cbxCurYear"), {yearText});
    cbxCurYear->setEnabled(false);
    cbxClassName = List(items, QStringLiteral("cbxClassName"));
    cbxGroupName = List(items, QStringLiteral("cbxGroupName"));
    cbxObject = List(items, QStringLiteral("cbxObject"));
    rbObjectLevel = new QRadioButton(QStringLiteral("等级："), items);
    rbObjectLevel->setObjectName(QStringLiteral("rbObjectLevel"));
    rbIsObjectData = new QRadioButton(QStringLiteral("是否测试："), items);
    rbIsObjectData->setObjectName(QStringLiteral("rbIsObjectData"));
    rbIsResultData = new QRadioButton(QStringLiteral("是否评分："), items);
    rbIsResultData->setObjectName(QStringLiteral("rbIsResultData"));
    // The level condition is checked at start; ConditionClick at the end of the constructor
    // enables the lists to match.
    rbObjectLevel->setChecked(true);
    cbxObjectLevel = Fixed(items, QStringLiteral("cbxObjectLevel"), {});
    cbxIsObjectData = Fixed(items, QStringLiteral("cbxIsObjectData"), {QStringLiteral("是"), QStringLiteral("否")});
    cbxIsResultData = Fixed(items, QStringLiteral("cbxIsResultData"), {QStringLiteral("是"), QStringLiteral("否")});
    auto *itemForm = new QFormLayout(items);
    itemForm->addRow(QStringLiteral("年度："), cbxCurYear);
    itemForm->addRow(QStringLiteral("年级："), cbxClassName);
    itemForm->addRow(QStringLiteral("班级名："), cbxGroupName);
    itemForm->addRow(QStringLiteral("测试项目："), cbxObject);
    itemForm->addRow(rbObjectLevel, cbxObjectLevel);
    itemForm->addRow(rbIsObjectData, cbxIsObjectData);
    itemForm->addRow(rbIsResultData, cbxIsResultData);
    PageControl->addTab(items, QStringLiteral("按测试项目查询"));

    auto *scores = new QWidget(PageControl);
    cbxYear3 = Fixed(scores, QStringLiteral("cbxYear3"), {yearText});
    cbxYear3->setEnabled(false);
    cbxClassName3 = List(scores, QStringLiteral("cbxClassName3"));
    cbxGroupName3 = List(scores, QStringLiteral("cbxGroupName3"));
    cbxObject3 = List(scores, QStringLiteral("cbxObject3"));
    edtTotal3_1 = Edit(scores, QStringLiteral("edtTotal3_1"));
    edtTotal3_2 = Edit(scores, QStringLiteral("edtTotal3_2"));
    edtNum3_1 = Edit(scores, QStringLiteral("edtNum3_1"));
    edtNum3_2 = Edit(scores, QStringLiteral("edtNum3_2"));
    // Lays out a from-to pair of edits on one row, separated by the label "至"; the texts are
    // passed on as typed, and ScoreStatement judges them.
    const auto range = [scores](QLineEdit *from, QLineEdit *to) {
        auto *row = new QHBoxLayout;
        row->addWidget(from);
        row->addWidget(new QLabel(QStringLiteral("至"), scores));
        row->addWidget(to);
        return row;
    };
    auto *scoreForm = new QFormLayout(scores);
    scoreForm->addRow(QStringLiteral("年度："), cbxYear3);
    scoreForm->addRow(QStringLiteral("年级："), cbxClassName3);
    scoreForm->addRow(QStringLiteral("班级名："), cbxGroupName3);
    scoreForm->addRow(QStringLiteral("总分："), range(edtTotal3_1, edtTotal3_2));
    // The item list itself stands as the row's label, so the second range applies to the item
    // chosen in it.
    scoreForm->addRow(cbxObject3, range(edtNum3_1, edtNum3_2));
    PageControl->addTab(scores, QStringLiteral("按分数查询"));
    WorkLayout()->addWidget(PageControl);

    // The lists are filled only when opened, from the year and the grade chosen at that moment, so
    // a later grade change is picked up at the next opening.
    cbxClassName->BeforePopup = [this] { FillGrades(cbxClassName, FSession.ViewYear); };
    cbxClassName3->BeforePopup = [this] { FillGrades(cbxClassName3, FSession.ViewYear); };
    cbxGroupName->BeforePopup = [this] { FillClasses(cbxGroupName, cbxClassName, FSession.ViewYear); };
    cbxGroupName3->BeforePopup = [this] { FillClasses(cbxGroupName3, cbxClassName3, FSession.ViewYear); };
    cbxObject->BeforePopup = [this] { FillItems(cbxObject, cbxClassName); };
    // Passing no grade list makes GradeOf give 0, so this page offers the items of every grade,
    // whatever cbxClassName3 holds.
    cbxObject3->BeforePopup = [this] { FillItems(cbxObject3, nullptr); };
    // A new grade empties the class and item; a new class empties the item.
    connect(cbxClassName, &QComboBox::currentIndexChanged, this, [this] {
        cbxGroupName->clear();
        cbxObject->clear();
        FillLevels();
    });
    // The guard skips the -1 that the grade handler's clear() of this list raises, so that change
    // empties the item list and refills the levels only once.
    connect(cbxGroupName, &QComboBox::currentIndexChanged, this, [this] {
        if (cbxGroupName->currentIndex() >= 0) {
            cbxObject->clear();
            FillLevels();
        }
    });
    // A change of item can switch the level names, since item index 0 has its own set.
    connect(cbxObject, &QComboBox::currentIndexChanged, this, &TfmSearchCon::FillLevels);
    // On the score page a new grade empties only the class; the item list there does not depend on
    // the grade.
    connect(cbxClassName3, &QComboBox::currentIndexChanged, this, [this] { cbxGroupName3->clear(); });
    for (QRadioButton *b : {rbObjectLevel, rbIsObjectData, rbIsResultData})
        connect(b, &QRadioButton::clicked, this, &TfmSearchCon::ConditionClick);
    // With no item chosen (index -1), FillLevels gives the second set of level names;
    // ConditionClick then disables the two yes/no lists and clears their choice.
    FillLevels();
    ConditionClick();
    SetDialogSize(460, 460);
}

// Gives the grade code of the list's text, or 0 when there is no list or nothing is chosen;
// callers treat 0 as no grade.
int TfmSearchCon::GradeOf(QComboBox *grade) const
{
    return grade && grade->currentIndex() >= 0 ? GradeCodeOf(FSession, grade->currentText()) : 0;
}

void TfmSearchCon::FillGrades(TDropList *list, int year)
{
    const QString chosen = list->currentText();
    // Blocking signals keeps clear() and the refill from raising currentIndexChanged, which would
    // empty the class and item lists below this one.
    const QSignalBlocker block(list);
    list->clear();
    try {
        list->addItems(TUserClass::GradeNamesOfUser(FSession, year));
    } catch (const EQuellaryError &e) {
        MsgFailure(e);
    }
    // The previous choice is kept only if its text is still offered; otherwise findText gives -1
    // and nothing is chosen. After a failed query the list stays empty.
    list->setCurrentIndex(list->findText(chosen));
}

void TfmSearchCon::FillClasses(TDropList *classes, QComboBox *grade, int year)
{
    const QString chosen = classes->currentText();
    const QSignalBlocker block(classes);
    classes->clear();
    // With no grade chosen the class list stays empty and the earlier choice is dropped.
    if (GradeOf(grade) == 0)
        return;
    try {
        classes->addItems(TUserClass::ClassNamesOfUser(FSession, GradeOf(grade), year));
    } catch (const EQuellaryError &e) {
        MsgFailure(e);
    }
    classes->setCurrentIndex(classes->findText(chosen));
}

void TfmSearchCon::FillItems(TDropList *items, QComboBox *grade)
{
    const QString chosen = items->currentText();
    const QSignalBlocker block(items);
    items->clear();
    try {
        // The items of the chosen grade's settings, or of every grade.
        const int gradeCode = GradeOf(grade);
        const QString codes = GradeObjectCodes(FSession, gradeCode == 0 ? -1 : gradeCode);
        // An empty code list skips the query and leaves the item list empty.
        if (!codes.isEmpty()) {
            const TDataSet rows = FSession.Open(QStringLiteral("Select * from Code03Dict where Code in (") + codes +
                                            QStringLiteral(")  order by ObjectType "));
            // Each row adds its Value as the text and its Code as the item data, which the score
            // page reads back through currentData.
            for (int row = 0; row < rows.RecordCount(); ++row)
                items->addItem(rows.Value(row, QStringLiteral("Value")).toString(), rows.Value(row, QStringLiteral("Code")));
        }
    } catch (const EQuellaryError &e) {
        MsgFailure(e);
    }
    items->setCurrentIndex(items->findText(chosen));
}

void TfmSearchCon::FillLevels()
{
    const QSignalBlocker block(cbxObjectLevel);
    cbxObjectLevel->clear();
    // Item index 0 gets its own level names; any other index, including -1 with nothing chosen,
    // gets the grading names. Both sets start with "全部" at index 0.
    if (cbxObject->currentIndex() == 0)
        cbxObjectLevel->addItems({QStringLiteral("全部"), QStringLiteral("正常"), QStringLiteral("低体重"), QStringLiteral("超重"),
                                  QStringLiteral("肥胖")});
    else
        cbxObjectLevel->addItems({QStringLiteral("全部"), QStringLiteral("优秀"), QStringLiteral("良好"), QStringLiteral("及格"),
                                  QStringLiteral("不及格")});
    // Index 0, "全部", puts no level into the search; see btnOKClick.
    cbxObjectLevel->setCurrentIndex(0);
}

void TfmSearchCon::ConditionClick()
{
    cbxObjectLevel->setEnabled(rbObjectLevel->isChecked());
    cbxIsObjectData->setEnabled(rbIsObjectData->isChecked());
    cbxIsResultData->setEnabled(rbIsResultData->isChecked());
    // The checked option's list starts on "是"; the other lists lose their choice, so no stale
    // answer stays on a disabled list.
    cbxIsObjectData->setCurrentIndex(rbIsObjectData->isChecked() ? 0 : -1);
    cbxIsResultData->setCurrentIndex(rbIsResultData->isChecked() ? 0 : -1);
}

void TfmSearchCon::btnOKClick()
{
    // Reset first, so a refused or failed OK leaves Statement() empty.
    FStatement = TSearchStatement();
    try {
        if (PageControl->currentIndex() == 0) {
            if (cbxCurYear->currentText().isEmpty()) {
                MsgHint(QStringLiteral("请选择年度。"));
                return;
            }
            TItemSearch search;
            search.Year = YearOfText(cbxCurYear->currentText());
            search.GradeCode = GradeOf(cbxClassName);
            // Index -1 means no class, and an empty name is passed on.
            search.GroupName = cbxGroupName->currentIndex() >= 0 ? cbxGroupName->currentText() : QString();
            const int item = cbxObject->currentIndex();
            if (item >= 0) {
                // Item index 0 maps to object 1 with result 24, and index 1 to object 4 with
                // result 25; any other item is looked up by its text and uses that code for both.
                // With no item chosen, both keep the values TItemSearch gives them.
                search.ObjectID = item == 0 ? 1 : (item == 1 ? 4 : ItemCodeOf(FSession, cbxObject->currentText()));
                search.ResultID = item == 0 ? 24 : (item == 1 ? 25 : search.ObjectID);
            }
            // Only one condition is used, in the order tested, scored, level; the level applies
            // only above index 0, so "全部" leaves LevelCode unset.
            if (rbIsObjectData->isChecked()) {
                search.Condition = TItemSearch::Tested;
                search.Yes = cbxIsObjectData->currentIndex() == 0;
            } else if (rbIsResultData->isChecked()) {
                search.Condition = TItemSearch::Scored;
                search.Yes = cbxIsResultData->currentIndex() == 0;
            } else if (cbxObjectLevel->currentIndex() > 0) {
                // Level index 2 gives "02", and index 4 gives "04".
                search.LevelCode = QStringLiteral("0%1").arg(cbxObjectLevel->currentIndex());
            }
            FStatement = TSearchCon::ItemStatement(search, FSession.UserID, FSession.CurYear);
        } else {
            TScoreSearch search;
            search.Year = YearOfText(cbxYear3->currentText());
            search.GradeCode = GradeOf(cbxClassName3);
            search.GroupName = cbxGroupName3->currentIndex() >= 0 ? cbxGroupName3->currentText() : QString();
            search.TotalFrom = edtTotal3_1->text();
            search.TotalTo = edtTotal3_2->text();
            // Unlike the item page, the item code here comes from the data FillItems stored with
            // each entry; 0 means no item.
            search.ItemCode = cbxObject3->currentIndex() >= 0 ? cbxObject3->currentData().toInt() : 0;
            search.ScoreFrom = edtNum3_1->text();
            search.ScoreTo = edtNum3_2->text();
            QString error;
            FStatement = TSearchCon::ScoreStatement(search, FSession.UserID, FSession.CurYear, &error);
            // An empty statement means ScoreStatement refused the input; its reason is shown and
            // the window stays open.
            if (FStatement.IsEmpty()) {
                MsgHint(error);
                return;
            }
        }
    } catch (const EQuellaryError &e) {
        // A failed build leaves FStatement empty and the window open.
        MsgFailure(e);
        return;
    }
    accept();
}

TSearchStatement RunAdvancedSearch(TDM &session, QWidget *parent)
{
    // The statement is copied out before the window on the stack is destroyed; a cancelled window
    // gives an empty one.
    TfmSearchCon window(session, parent);
    return window.exec() == QDialog::Accepted ? window.Statement() : TSearchStatement();
}
