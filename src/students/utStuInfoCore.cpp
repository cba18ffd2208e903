#include "utStuInfoCore.h"

#include "core/utDM.h"
#include "core/utItemDict.h"
#include "core/utPubClass.h"
#include "core/utPubFunction.h"
#include "core/utSQLDB.h"
#include "core/utStandard.h"
#include "core/utTransaction.h"
#include "scoring/utObjInfoClass.h"

#include <algorithm>

QString ItemLabel(int itemCode)
{
    const TItemDef *item = FindItemDef(itemCode);
    return TwoDigits(itemCode) + QStringLiteral(" ") + (item ? item->Value : QString()) + QStringLiteral(" (") +
           (item ? item->Unit : QString()) + QStringLiteral(")");
}

QVector<TItemGridRow> ItemRowsOfGrade(int gradeCode, const QString &sex)
{
    DM->RefreshObjInfoList();
    QVector<TItemGridRow> rows;
    for (const TValueRowDef &def : ValueRowsOfGrade(gradeCode, sex))
        rows.append({def.Object_ID, def.ObjectType, ItemLabel(def.Object_ID), QVariant()});
    return rows;
}

QVector<TItemGridRow> ItemRowsOfStudent(const TStuInfo &student)
{
    QVector<TItemGridRow> rows;
    for (const TObjectRec &value : student.Values)
        rows.append({value.Object_ID, value.ObjectType, ItemLabel(value.Object_ID), value.ObjectValue});
    return rows;
}

QString ListNumberText(double x)
{
    return NumberText(RoundByDataLen(2, x));
}

QVector<TResultGridRow> ResultRowsOfStudent(const TStuInfo &student, bool spacer)
{
    TResultSet results = student.StoredResults();
    std::stable_sort(results.begin(), results.end(),
                     [](const TResultRec &a, const TResultRec &b) { return a.ObjectType < b.ObjectType; });
    QVector<TResultGridRow> rows;
    for (const TResultRec &result : results) {
        TResultGridRow row;
        row.Result_ID = result.Result_ID;
        const TItemDef *item = FindItemDef(result.Result_ID);
        row.Name = item ? item->Value : QString();
        // A score of 0 with a level is shown; one without is a result not scored.
        if (result.ResultValue > 0 || !result.ResultText.isEmpty())
            row.Score = ListNumberText(result.ResultValue);
        row.Text = result.ResultText;
        if (result.AddValue != 0)
            row.AddValue = ListNumberText(result.AddValue);
        if (result.AddNum > 0)
            row.AddNum = ListNumberText(result.AddNum);
        rows.append(row);
        if (spacer && result.Result_ID == rcBMI) {
            TResultGridRow empty;
            empty.Spacer = true;
            rows.append(empty);
        }
    }
    if (!rows.isEmpty())
        rows.last().Name = QStringLiteral("总分");
    return rows;
}

QStringList NationNames()
{
    const TDataSet rows = OpenQuery(QStringLiteral("Select Nation_ID, Nation from Sys_Nation "));
    QStringList names;
    for (int row = 0; row < rows.RecordCount(); ++row)
        names.append(rows.Value(row, 1).toString());
    return names;
}

QVector<QPair<int, QString>> GradesOfUser(TDM &session)
{
    const TDataSet rows = TSQLDB(&session.ADOConn).Open(
        QStringLiteral("Select B.* from (Select Distinct Class_ID from Sys_UserGroupDefine Where User_ID = :User_ID and StuYear = :StuYear) as A, Code01Dict B where A.Class_ID = B.Code "),
        TParams{{QStringLiteral("User_ID"), session.UserID}, {QStringLiteral("StuYear"), session.ViewYear}});
    QVector<QPair<int, QString>> grades;
    for (int row = 0; row < rows.RecordCount(); ++row)
        grades.append({rows.Value(row, QStringLiteral("Code")).toInt(), rows.Value(row, QStringLiteral("Value")).toString()});
    return grades;
}

QStringList ClassNamesOfUser(TDM &session, int gradeCode)
{
    const TDataSet rows = TSQLDB(&session.ADOConn).Open(
        QStringLiteral("Select A.* from Sys_GroupDefine A, Sys_UserGroupDefine B where A.Class_ID = B.Class_ID and A.GroupNo = B.GroupNo and A.StuYear = B.StuYear   and A.Class_ID = :Class_ID and B.User_ID = :User_ID and B.StuYear = :StuYear "),
        TParams{{QStringLiteral("Class_ID"), gradeCode}, {QStringLiteral("User_ID"), session.UserID},
                {QStringLiteral("StuYear"), session.ViewYear}});
    QStringList names;
    for (int row = 0; row < rows.RecordCount(); ++row)
        names.append(rows.Value(row, QStringLiteral("GroupName")).toString().trimmed());
    return names;
}

std::optional<QVariant> EnteredValue(int itemCode, const QString &text)
{
    if (text.trimmed().isEmpty())
        return QVariant();
    bool ok = false;
    const double x = text.trimmed().toDouble(&ok);
    if (!ok || x < -100 || x > 9999)
        return std::nullopt;
    return RoundForItem(itemCode, x);
}

std::optional<int> TakeOverGrade(int stuID, int lastGrade, int viewYear)
{
    if (!IsStageFinalGrade(lastGrade))
        return lastGrade + 1;
    if (viewYear >= TStuPub::YearInGrade(stuID, lastGrade))
        return std::nullopt;
    return lastGrade;
}

TStuSaveOutcome SaveStudentAndGrade(TDM &session, const TStudentEdit &student, bool newStudent)
{
    TTransaction transaction(session.ADOConn);
    TStuSaveOutcome outcome;
    outcome.Stu_ID = newStudent ? SaveNewStudent(student) : SaveExistingStudent(student);
    TStuInfo saved(session, outcome.Stu_ID);
    if (!saved.CheckForGrading(outcome.ErrorText)) {
        transaction.Rollback();
        outcome.Kind = TStuSaveOutcome::CheckFailed;
        return outcome;
    }
    saved.GradeAndSave();
    transaction.Commit();
    return outcome;
}
