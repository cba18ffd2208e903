// The classes of the current school year.
#include "utGroupDefineCore.h"

#include "core/utDM.h"
#include "core/utSQLDB.h"
#include "core/utTransaction.h"

// None yields an empty text, as does any value the switch does not list.
QString RefusalMessage(TClassRefusal refusal)
{
    switch (refusal) {
    case TClassRefusal::None: return QString();
    case TClassRefusal::DuplicateNo: return QStringLiteral("班级号不能重复！");
    case TClassRefusal::DuplicateName: return QStringLiteral("班级名称不能重复！");
    case TClassRefusal::HasStudentsEdit: return QStringLiteral("当班级下没有学生时，该班级才能编辑！");
    case TClassRefusal::HasStudentsDelete: return QStringLiteral("当班级下没有学生时，该班级才能删除！");
    }
    return QString();
}

// Both texts are expected already trimmed by the dialog, so a number with spaces around it fails
// the integer test here. An empty result means both checks passed.
QString CheckClassTexts(const QString &groupNo, const QString &groupName)
{
    if (groupNo.isEmpty() || groupName.isEmpty())
        return QStringLiteral("班级号，班级名称必须填写！");
    // toLongLong reports success only for a whole base-10 integer that fits in 64 bits: "12"
    // passes, while "12a" or twenty nines fail. The parsed value itself is thrown away.
    bool ok = false;
    groupNo.toLongLong(&ok);
    if (!ok)
        return QStringLiteral("班级号的值不是有效的整数！");
    return QString();
}

// Runs one class query per grade, so the tree costs one query for the dictionary plus one per
// grade row. Grades keep the order the dictionary query returns, with no sorting, while each
// grade's classes are sorted by GroupNo.
QVector<TGradeClasses> TGroupDefine::GradeTree(TDM &session)
{
    TSQLDB db(&session.ADOConn);
    const TDataSet grades = db.Open(QStringLiteral("Select * from Code01Dict where 1=1 "));
    QVector<TGradeClasses> tree;
    tree.reserve(grades.RecordCount());
    for (int row = 0; row < grades.RecordCount(); ++row) {
        TGradeClasses grade;
        // Code is the grade key that Sys_GroupDefine.Class_ID refers to; Value is the name shown
        // for the grade.
        grade.Class_ID = grades.Value(row, QStringLiteral("Code")).toInt();
        grade.ClassName = grades.Value(row, QStringLiteral("Value")).toString();
        // Only classes of session.CurYear are read, so a grade with no classes this year still
        // appears, with an empty Classes list.
        const TDataSet classes = db.Open(
            QStringLiteral("Select * From Sys_GroupDefine Where Class_ID = :Param0 and StuYear = :StuYear Order by GroupNo "),
            TParams{{QStringLiteral("Param0"), grade.Class_ID}, {QStringLiteral("StuYear"), session.CurYear}});
        for (int k = 0; k < classes.RecordCount(); ++k)
            grade.Classes.append({grade.Class_ID, classes.Value(k, QStringLiteral("GroupNo")).toString(),
                                  classes.Value(k, QStringLiteral("GroupName")).toString()});
        tree.append(grade);
    }
    return tree;
}

// Counts the Stu_Main rows with this grade and class number. Any count above zero blocks editing
// and deleting the class.
bool TGroupDefine::ClassHasStudents(TDM &session, int grade, const QString &groupNo)
{
    const TDataSet count = TSQLDB(&session.ADOConn).Open(
        QStringLiteral("Select Count(Stu_ID) as StuCount From Stu_Main where 1=1  and Class_ID = :ClassID and GroupNo = :GroupNo"),
        TParams{{QStringLiteral("ClassID"), grade}, {QStringLiteral("GroupNo"), groupNo}});
    return count.FieldByName(QStringLiteral("StuCount")).toInt() > 0;
}

// One query loads every class of the year across all grades; both rules are then checked in memory
// against that one result.
TClassRefusal TGroupDefine::CheckClass(TDM &session, int grade, const QString &groupNo, const QString &groupName,
                                       const QString &oldGroupNo)
{
    // The classes as the window's tree shows them: every class of the year.
    const TDataSet classes = TSQLDB(&session.ADOConn).Open(
        QStringLiteral("Select Class_ID, GroupNo, GroupName From Sys_GroupDefine Where StuYear = :StuYear "),
        TParams{{QStringLiteral("StuYear"), session.CurYear}});
    // The comparison ignores case, so "a1" and "A1" count as the same number or name.
    const auto same = [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
    // A row counts as the class being edited only when oldGroupNo is non-null and the row has the
    // same grade and old number. With the default null QString nothing is excluded, which is the
    // add case.
    const auto isEdited = [&](int row) {
        return !oldGroupNo.isNull() && classes.Value(row, 0).toInt() == grade && same(classes.Value(row, 1).toString(), oldGroupNo);
    };
    // The number check runs over all grades before the name check, so a request that repeats both
    // is refused as DuplicateNo. Example: adding "02" to grade 3 while grade 5 already has "02" is
    // refused, even when the names differ.
    for (int row = 0; row < classes.RecordCount(); ++row)
        if (!isEdited(row) && same(classes.Value(row, 1).toString(), groupNo))
            return TClassRefusal::DuplicateNo;
    // Names clash only within the same grade; the same name in another grade passes.
    for (int row = 0; row < classes.RecordCount(); ++row)
        if (!isEdited(row) && classes.Value(row, 0).toInt() == grade && same(classes.Value(row, 2).toString(), groupName))
            return TClassRefusal::DuplicateName;
    return TClassRefusal::None;
}

TClassRefusal TGroupDefine::AddClass(TDM &session, int grade, const QString &groupNo, const QString &groupName)
{
    // The transaction is opened before the check. A refusal returns before Commit, at a point
    // where nothing has been written yet.
    TTransaction transaction(session.ADOConn);
    if (const TClassRefusal refusal = CheckClass(session, grade, groupNo, groupName); refusal != TClassRefusal::None)
        return refusal;
    TSQLDB db(&session.ADOConn);
    // Positional values bind to :Param0, :Param1 and so on in list order, so the list must follow
    // the placeholder numbers.
    db.RunSQL(QStringLiteral("Insert Into Sys_GroupDefine(Class_ID,GroupNo,GroupName,StuYear) Values(:Param0,:Param1,:Param2,:Param3)"),
              {grade, groupNo, groupName, session.CurYear});
    // A new class is always granted to the administrator.
    const bool granted = !db.Open(QStringLiteral("Select * From Sys_UserGroupDefine where User_ID = :User_ID and Class_ID = :Class_ID and GroupNo = :GroupNo and StuYear = :StuYear"),
                                  TParams{{QStringLiteral("User_ID"), 0}, {QStringLiteral("Class_ID"), grade},
                                          {QStringLiteral("GroupNo"), groupNo}, {QStringLiteral("StuYear"), session.CurYear}})
                              .IsEmpty();
    // User 0 gets a grant row only when none exists yet for this grade, number and year, so a
    // leftover grant is not duplicated.
    if (!granted)
        db.RunSQL(QStringLiteral("Insert Into Sys_UserGroupDefine(User_ID,Class_ID,GroupNo,StuYear) Values(:Param0,:Param1,:Param2,:Param3)"),
                  {0, grade, groupNo, session.CurYear});
    transaction.Commit();
    return TClassRefusal::None;
}

// The edit is refused while students sit in the class under its old number. The rules then check
// the new number and name with the old number excluded, so keeping the number and changing only
// the name passes.
TClassRefusal TGroupDefine::EditClass(TDM &session, int grade, const QString &oldNo, const QString &oldName,
                                      const QString &newNo, const QString &newName)
{
    TTransaction transaction(session.ADOConn);
    if (ClassHasStudents(session, grade, oldNo))
        return TClassRefusal::HasStudentsEdit;
    if (const TClassRefusal refusal = CheckClass(session, grade, newNo, newName, oldNo); refusal != TClassRefusal::None)
        return refusal;
    TSQLDB db(&session.ADOConn);
    // The class row is found by grade, old number, old name and year; if the stored name differs
    // from oldName, no row changes. Values bind by list position, so Param3 and Param4 are the new
    // number and name.
    db.RunSQL(QStringLiteral("Update Sys_GroupDefine Set GroupNo = :Param3, GroupName = :Param4 where Class_ID = :Param0 and GroupNo = :Param1 and GroupName = :Param2 and StuYear = :Param5 "),
              {grade, oldNo, oldName, newNo, newName, session.CurYear});
    // Every user's grant rows follow the class to its new number. In this list Param2 is the year
    // and Param3 the new number, matching their positions.
    db.RunSQL(QStringLiteral("Update Sys_UserGroupDefine Set GroupNo = :Param3 where Class_ID = :Param0 and GroupNo = :Param1 and StuYear = :Param2 "),
              {grade, oldNo, session.CurYear, newNo});
    transaction.Commit();
    return TClassRefusal::None;
}

// Deletion is refused while the class has students. Otherwise the class and every user's grant row
// for it in the current year are removed in one transaction.
TClassRefusal TGroupDefine::DeleteClass(TDM &session, int grade, const QString &groupNo)
{
    TTransaction transaction(session.ADOConn);
    if (ClassHasStudents(session, grade, groupNo))
        return TClassRefusal::HasStudentsDelete;
    TSQLDB db(&session.ADOConn);
    db.RunSQL(QStringLiteral("Delete From Sys_GroupDefine where Class_ID=:Param0 and GroupNo = :Param1 and StuYear = :Param2"),
              {grade, groupNo, session.CurYear});
    db.RunSQL(QStringLiteral("Delete From Sys_UserGroupDefine where Class_ID=:Param0 and GroupNo = :Param1 and StuYear = :Param2 "),
              {grade, groupNo, session.CurYear});
    transaction.Commit();
    return TClassRefusal::None;
}
