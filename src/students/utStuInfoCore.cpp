// What the student editor shows and does, without the window.
#include "utStuInfoCore.h"

#include "core/utDM.h"
#include "core/utItemDict.h"
#include "core/utPubClass.h"
#include "core/utPubFunction.h"
#include "core/utSQLDB.h"
#include "core/utStandard.h"
#include "core/utTransaction.h"
#include "core/utObjInfoClass.h"

#include <algorithm>

// Both lookups use the one Find result; when the dictionary has no entry for the code, name and
// unit are left empty but the two-digit code, the space and the parentheses stay.
QString ItemLabel(TDM &session, int itemCode)
{
    const TItemDef *item = session.ItemDict.Find(itemCode);
    return TwoDigits(itemCode) + QStringLiteral(" ") + (item ? item->Value : QString()) + QStringLiteral(" (") +
           (item ? item->Unit : QString()) + QStringLiteral(")");
}

QVector<TItemGridRow> ItemRowsOfGrade(TDM &session, int gradeCode, const QString &sex)
{
    session.RefreshObjInfoList();
    QVector<TItemGridRow> rows;
    // The rows keep the order of ValueRowsOfGrade, and each starts with a Null value so the grid
    // shows no entries for a new student.
    for (const TValueRowDef &def : ValueRowsOfGrade(session, gradeCode, sex))
        rows.append({def.Object_ID, def.ObjectType, ItemLabel(session, def.Object_ID), QVariant()});
    return rows;
}

QVector<TItemGridRow> ItemRowsOfStudent(TDM &session, const TStuInfo &student)
{
    QVector<TItemGridRow> rows;
    // The rows follow the student's Values (item-type order as loaded) and carry each stored value
    // unchanged.
    for (const TObjectRec &value : student.Values)
        rows.append({value.Object_ID, value.ObjectType, ItemLabel(session, value.Object_ID), value.ObjectValue});
    return rows;
}

QStringList NationNames(TDM &session)
{
    const TDataSet rows = session.Open(QStringLiteral("Select Nation_ID, Nation from Sys_Nation "));
    QStringList names;
    // Only the name column (index 1) is kept, so a name's place in the list is the query's row
    // order and need not match its Nation_ID.
    for (int row = 0; row < rows.RecordCount(); ++row)
        names.append(rows.Value(row, 1).toString());
    return names;
}

std::optional<QVariant> EnteredValue(TDM &session, int itemCode, const QString &text)
{
    // A blank text is an accepted entry meaning no value: it returns a Null QVariant inside the
    // optional, which the caller must tell apart from nullopt, the refusal.
    if (text.trimmed().isEmpty())
        return QVariant();
    bool ok = false;
    const double x = text.trimmed().toDouble(&ok);
    // Both bounds are inclusive: "-100" and "9999" pass, "10000", "-100.5" or "abc" give nullopt;
    // only then is the number rounded by the item's settings.
    if (!ok || x < -100 || x > 9999)
        return std::nullopt;
    return RoundForItem(session, itemCode, x);
}

std::optional<int> TakeOverGrade(TDM &session, int stuID, int lastGrade, int viewYear)
{
    // A grade that is not stage-final always moves up one, without reading the year the student
    // was in it.
    if (!IsStageFinalGrade(lastGrade))
        return lastGrade + 1;
    // Equal years count as graduated too: a viewing year equal to the student's year in the final
    // grade gives nullopt.
    if (viewYear >= TStuPub::YearInGrade(session, stuID, lastGrade))
        return std::nullopt;
    return lastGrade;
}

TStuSaveOutcome SaveStudentAndGrade(TDM &session, const TStudentEdit &student, bool newStudent)
{
    // Save, reload, check and scoring all run on this one transaction, so the student row and its
    // results are committed together or not at all.
    TTransaction transaction(session.ADOConn);
    TStuSaveOutcome outcome;
    outcome.Stu_ID = newStudent ? SaveNewStudent(session, student) : SaveExistingStudent(session, student);
    // Reloads from the rows just written, so the check and the engine see the stored (rounded)
    // values and a newly allocated id.
    TStuInfo saved(session, outcome.Stu_ID);
    // A failed check rolls back the save as well: the edited student is not stored and the caller
    // gets the error lines instead.
    if (!saved.CheckForGrading(outcome.ErrorText)) {
        transaction.Rollback();
        outcome.Kind = TStuSaveOutcome::CheckFailed;
        return outcome;
    }
    saved.GradeAndSave();
    transaction.Commit();
    return outcome;
}
