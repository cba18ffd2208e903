// Class-level operations on students that several units share.
#include "utPubClass.h"

#include "utStandard.h"
#include "utDM.h"
#include "utPubFunction.h"
#include "utSQLDB.h"
#include "utUserClass.h"
#include "utUserDialogs.h"

#include <QDateTime>

namespace {
// Declared ahead of its definition further down so that ChooseHistoryRecord can use it to read the
// birthday.
QDate DateOf(const QVariant &value);
} // namespace

// The table depends on the viewed year: the current year reads Stu_Main, and any other year joins
// HIS_Main to HIS_Year for session.ViewYear. TotalNum of -1 is the unscored marker; a NULL total
// or any other number counts as scored.
bool TStuPub::IsScored(TDM &session, int stuID)
{
    TDataSet rows;
    if (session.ViewYear == session.CurYear) {
        rows = session.Open(QStringLiteral("Select STU_ID,TotalNum From Stu_Main Where Stu_ID = :Stu_ID "),
                         TParams{{QStringLiteral("Stu_ID"), stuID}});
    } else {
        rows = session.Open(QStringLiteral("Select B.STU_ID,B.TotalNum,A.StuNo From HIS_Main A, HIS_Year B "
                                        "Where A.Stu_ID = B.Stu_ID and A.Stu_ID = :Stu_ID and B.StuYear = :StuYear "),
                         TParams{{QStringLiteral("Stu_ID"), stuID}, {QStringLiteral("StuYear"), session.ViewYear}});
    }
    // A student with no row for the viewed year is reported as scored, so callers that skip scored
    // students will also skip a missing one.
    if (rows.IsEmpty())
        return true;
    const QVariant total = rows.FieldByName(QStringLiteral("TotalNum"));
    // For example, TotalNum 78.5 gives true, -1 gives false, and NULL gives true.
    return total.isNull() || total.toDouble() != -1;
}

int TStuPub::YearInGrade(TDM &session, int stuID, int grade)
{
    // CurYear is written into the text as a literal column, so the Stu_Main half answers the
    // current year whenever the student's current row is in the grade. The four values fill Param0
    // to Param3 in order, which is why stuID and grade each appear twice.
    const TDataSet rows = session.Open(
        QStringLiteral("Select ") + QString::number(session.CurYear) + QStringLiteral(" as StuYear from Stu_Main Where Stu_ID = :Param0 and Class_ID = :Param1 ")
            + QStringLiteral(" Union ")
            + QStringLiteral("Select StuYear From HIS_Year Where Stu_ID = :Param2 and Class_ID = :Param3 "),
        QVariantList{stuID, grade, stuID, grade});
    // The statement has no Order by; the first row is taken as the earliest year, so that a
    // student who repeated the grade gets the same answer whatever order the engine returns.
    int year = -1;
    // The code keeps the smallest non-null year rather than relying on row order. For example,
    // rows 2023 and 2022 give 2022. No rows, or only NULLs, leave -1.
    for (int row = 0; row < rows.RecordCount(); ++row) {
        const QVariant value = rows.Value(row, 0);
        if (value.isNull())
            continue;
        if (year == -1 || value.toInt() < year)
            year = value.toInt();
    }
    return year;
}

// Checks whether the student id has a row in the history master table; any matching row is enough.
bool TStuPub::InHistoryByID(TDM &session, int stuID)
{
    return !session.Open(QStringLiteral("Select Stu_ID From His_Main Where Stu_ID = :StuID"),
                      TParams{{QStringLiteral("StuID"), stuID}})
                .IsEmpty();
}

// Same existence check as InHistoryByID, but matched on the student number text.
bool TStuPub::InHistoryByNo(TDM &session, const QString &stuNo)
{
    return !session.Open(QStringLiteral("Select Stu_ID From His_Main Where StuNO = :StuNO"),
                      TParams{{QStringLiteral("StuNO"), stuNo}})
                .IsEmpty();
}

// The first half lists every history year up to :StuYear. The second half adds the current
// Stu_Main row, labelled with curYear as its StuYear. The inner joins drop any row whose grade
// code or nation id has no dictionary entry. The statement needs three bindings, StuNo1, StuYear
// and StuNo2, and the union result is sorted by StuYear.
QString TStuPub::HistoryRecordSQL(int curYear)
{
    return QStringLiteral("Select A.Stu_ID, A.StuName, A.StuNo, A.Sex, A.Birthday, B.StuYear, C.Value, B.Class_ID,B.Groupname,B.GroupNo, A.AddRess, A.AreaCode,D.Nation "
                          "From HIS_Main A, HIS_Year B, Code01Dict C, Sys_Nation D "
                          "where A.Stu_ID = B.Stu_ID and B.Class_ID = C.Code and A.Nation_ID = D.Nation_ID   "
                          "and A.StuNo = :StuNo1   and B.StuYear <= :StuYear  "
                          "Union Select A.Stu_ID, A.StuName, A.StuNo, A.Sex, A.Birthday, ")
           + QString::number(curYear)
           + QStringLiteral(", C.Value, A.Class_ID,A.Groupname,A.GroupNo, A.AddRess, A.AreaCode,D.Nation ")
           + QStringLiteral("From Stu_Main A, Code01Dict C, Sys_Nation D ")
           + QStringLiteral("where A.Class_ID = C.Code and A.Nation_ID = D.Nation_ID ")
           + QStringLiteral("  and A.StuNo = :StuNo2 ") + QStringLiteral("Order by StuYear ");
}

// StuYear is bound to ViewYear - 1, so viewing 2024 offers history rows up to 2023 plus the
// current-year row. The user picks one row in a dialog.
std::optional<THistoryRecord> TStuPub::ChooseHistoryRecord(TDM &session, const QString &stuNo)
{
    // Student numbers are text ('0901...' keeps its zeros), bound as QString.
    const TDataSet rows = session.Open(HistoryRecordSQL(session.CurYear),
                                    TParams{{QStringLiteral("StuNo1"), stuNo},
                                            {QStringLiteral("StuYear"), session.ViewYear - 1},
                                            {QStringLiteral("StuNo2"), stuNo}});
    if (rows.IsEmpty()) {
        MsgHint(QStringLiteral("历史年度与当前年度中均无与该学籍号关联的数据。"));
        return std::nullopt;
    }
    // A negative index or one past the last row, such as a cancelled dialog, yields no record.
    const int chosen = UserDialogs().ChooseRecord(rows);
    if (chosen < 0 || chosen >= rows.RecordCount())
        return std::nullopt;

    // Reads a column of the chosen row as text; a missing or NULL value becomes an empty string.
    const auto text = [&](const char *field) { return rows.Value(chosen, QString::fromLatin1(field)).toString(); };
    THistoryRecord record;
    record.StuID = rows.Value(chosen, QStringLiteral("Stu_ID")).toInt();
    record.StuName = text("StuName");
    record.StuNo = text("StuNo");
    // The grade code comes from Class_ID, which the statement joins to Code01Dict.Code.
    record.GradeCode = rows.Value(chosen, QStringLiteral("Class_ID")).toInt();
    record.Nation = text("Nation");
    record.ClassName = text("Groupname");
    record.ClassNo = text("GroupNo");
    record.Sex = text("Sex");
    // The driver may hand back a date, a date-time or text, so DateOf normalises it.
    record.Birthday = DateOf(rows.Value(chosen, QStringLiteral("Birthday")));
    record.Address = text("AddRess");
    record.AreaCode = text("AreaCode");
    return record;
}

// ---- List fillers ----------------------------------------------------------------------------

namespace {

// For example, the text "2010-03-05 00:00:00" keeps its first ten characters and gives 5 March
// 2010. NULL or text that does not match yyyy-MM-dd gives an invalid QDate.
QDate DateOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime: return value.toDateTime().date();
    case QMetaType::QDate: return value.toDate();
    default: break;
    }
    return value.isNull() ? QDate() : QDate::fromString(value.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

// When IsBlank holds for the value, the caller's fallback is returned instead of the converted
// number.
double NumberOr(const QVariant &value, double fallback)
{
    return IsBlank(value) ? fallback : value.toDouble();
}

// Column positions are looked up once by name, and each row is then read by position. AddNum falls
// back to 0, and TotalNum falls back to -1, the same unscored marker used by IsScored and
// ScoredCountText.
QVector<TStudentRow> StudentRowsOf(const TDataSet &rows)
{
    const int id = rows.FieldIndex(QStringLiteral("STU_ID"));
    const int className = rows.FieldIndex(QStringLiteral("ClassName"));
    const int name = rows.FieldIndex(QStringLiteral("STUName"));
    const int no = rows.FieldIndex(QStringLiteral("STUNO"));
    const int groupNo = rows.FieldIndex(QStringLiteral("GroupNo"));
    const int groupName = rows.FieldIndex(QStringLiteral("GroupName"));
    const int sex = rows.FieldIndex(QStringLiteral("Sex"));
    const int addNum = rows.FieldIndex(QStringLiteral("AddNum"));
    const int totalNum = rows.FieldIndex(QStringLiteral("TotalNum"));
    const int totalText = rows.FieldIndex(QStringLiteral("TotalText"));
    const int createDate = rows.FieldIndex(QStringLiteral("CreateDate"));
    const int classID = rows.FieldIndex(QStringLiteral("Class_ID"));
    QVector<TStudentRow> result;
    result.reserve(rows.RecordCount());
    for (const QVariantList &row : rows.Rows()) {
        TStudentRow student;
        student.StuID = row.at(id).toInt();
        student.ClassName = row.at(className).toString();
        student.StuName = row.at(name).toString();
        student.StuNo = row.at(no).toString();
        student.GroupNo = row.at(groupNo).toString();
        student.GroupName = row.at(groupName).toString();
        student.Sex = row.at(sex).toString();
        student.AddNum = NumberOr(row.at(addNum), 0);
        student.TotalNum = NumberOr(row.at(totalNum), -1);
        student.TotalText = row.at(totalText).toString();
        student.CreateDate = DateOf(row.at(createDate));
        student.ClassID = row.at(classID).toInt();
        result.append(student);
    }
    return result;
}

} // namespace

// The number is formatted to two decimals, then trailing zeros and a bare point are trimmed. For
// example, 78.50 gives "78.5" and 80.00 gives "80". A tiny negative such as -0.001 becomes
// "-0.00", then "-0", and is returned as "0".
QString TStuPub::ScoreText(double value)
{
    QString text = QString::number(value, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// The result is empty when no school is loaded or its school type has no grades. Otherwise grades
// are walked in code order, and a grade is kept only if it belongs to the school type and the user
// sees at least one class in ViewYear.
QVector<TGradeBranch> TStuPub::ClassTree(TDM &session)
{
    QVector<TGradeBranch> tree;
    if (session.qrySchool.IsEmpty())
        return tree;
    const QVector<int> schoolGrades = GradesOfSchoolType(session.SchoolType());
    if (schoolGrades.isEmpty())
        return tree;
    const TDataSet grades = session.Open(QStringLiteral("Select b.* from code01dict B Order by b.Code "));
    for (int row = 0; row < grades.RecordCount(); ++row) {
        TGradeBranch grade;
        grade.GradeCode = grades.Value(row, QStringLiteral("Code")).toInt();
        if (!schoolGrades.contains(grade.GradeCode))
            continue;
        grade.GradeName = grades.Value(row, QStringLiteral("Value")).toString();
        grade.ClassNames = TUserClass::ClassNamesOfUser(session, grade.GradeCode, session.ViewYear);
        if (!grade.ClassNames.isEmpty())
            tree.append(grade);
    }
    return tree;
}

// visible.From must alias the student table as A. visible.Where follows an "and", so callers can
// keep appending " AND ..." clauses.
QString TStuPub::StudentListSelect(const TVisibleStudents &visible)
{
    return QStringLiteral("Select A.*, B.Value as ClassName from ") + visible.From
           + QStringLiteral(", Code01Dict B where A.Class_ID = B.Code and ") + visible.Where;
}

// A stuID other than -1 takes precedence over the tree node. A Root node adds no filter, and a
// Class node filters by both grade code and class name.
QVector<TStudentRow> TStuPub::StudentRows(TDM &session, const TTreeNode &node, int stuID, int year)
{
    const TVisibleStudents visible = TUserClass::VisibleStudents(session, year);
    QString sql = StudentListSelect(visible);
    TParams params = visible.Params;
    if (stuID != -1) {
        sql += QStringLiteral(" AND A.STU_ID = :STU_ID");
        params.append({QStringLiteral("STU_ID"), stuID});
    } else if (node.Level == TTreeNode::Grade) {
        sql += QStringLiteral(" AND A.Class_ID = :Class_ID");
        params.append({QStringLiteral("Class_ID"), node.GradeCode});
    } else if (node.Level == TTreeNode::Class) {
        sql += QStringLiteral(" AND A.Class_ID = :Class_ID and A.GroupName = :GroupName");
        params.append({QStringLiteral("Class_ID"), node.GradeCode});
        params.append({QStringLiteral("GroupName"), node.ClassName});
    }
    sql += QStringLiteral(" Order By A.Class_ID, A.STUNO");
    // The rows are sorted by grade and then by student number.
    return StudentRowsOf(session.Open(sql, params));
}

// Each non-empty part is matched as a substring by wrapping it in %. With both parts empty, the
// list holds every student visible in the year.
QVector<TStudentRow> TStuPub::QuickSearch(TDM &session, const QString &noPart, const QString &namePart, int year)
{
    const TVisibleStudents visible = TUserClass::VisibleStudents(session, year);
    QString sql = StudentListSelect(visible);
    TParams params = visible.Params;
    if (!namePart.isEmpty()) {
        sql += QStringLiteral(" AND A.STUName Like :STUName");
        params.append({QStringLiteral("STUName"), QStringLiteral("%") + namePart + QStringLiteral("%")});
    }
    if (!noPart.isEmpty()) {
        sql += QStringLiteral(" AND A.STUNO Like :STUNO");
        params.append({QStringLiteral("STUNO"), QStringLiteral("%") + noPart + QStringLiteral("%")});
    }
    sql += QStringLiteral(" Order By A.STUNO");
    return StudentRowsOf(session.Open(sql, params));
}

// Runs a caller-built statement and converts the result to list rows. The result must carry the
// same column names StudentRowsOf looks up.
QVector<TStudentRow> TStuPub::StudentRowsOfStatement(TDM &session, const QString &sql, const TParams &params)
{
    return StudentRowsOf(session.Open(sql, params));
}

QVector<TValueRow> TStuPub::ShowTestValues(TDM &session, int stuID, int year)
{
    // The current year reads STU_ObjectData; any other year reads His_ObjectData filtered by
    // StuYear. Both are ordered by ObjectType.
    const TDataSet values =
        year == session.CurYear
            ? session.Open(QStringLiteral("Select a.*, b.Value as prjName, b.Unit, b.DataLen from STU_ObjectData as a, code03Dict as b "
                                       "Where a.Object_ID = b.code and a.STU_ID = :STUID Order by A.ObjectType "),
                        TParams{{QStringLiteral("STUID"), stuID}})
            : session.Open(QStringLiteral("Select a.*, b.Value as prjName, b.Unit, b.DataLen from His_ObjectData as a, code03Dict as b "
                                       "Where a.Object_ID = b.code and a.STU_ID = :STUID and A.StuYear = :StuYear Order by A.ObjectType "),
                        TParams{{QStringLiteral("STUID"), stuID}, {QStringLiteral("StuYear"), year}});
    // The item dictionary is loaded once and searched per value row. AsString then reads the row
    // that Locate found.
    TDataSet items = session.Open(QStringLiteral("Select * from Code03Dict "));
    QVector<TValueRow> result;
    for (int row = 0; row < values.RecordCount(); ++row) {
        TValueRow value;
        value.ItemCode = values.Value(row, QStringLiteral("Object_ID")).toInt();
        // For example, an item with code 5 shows TwoDigits(5), a space, the item's Value and its
        // Unit in parentheses. An unknown code leaves the text empty.
        if (items.Locate(QStringLiteral("Code"), {value.ItemCode}))
            value.ItemText = TwoDigits(value.ItemCode) + QLatin1Char(' ') + items.AsString(QStringLiteral("Value"))
                             + QStringLiteral(" (") + items.AsString(QStringLiteral("Unit")) + QLatin1Char(')');
        const QVariant raw = values.Value(row, QStringLiteral("objectValue"));
        // A blank value keeps an empty text. Any other value is rounded by the item's DataLen
        // before formatting.
        if (!IsBlank(raw))
            value.ValueText = ScoreText(RoundByDataLen(values.Value(row, QStringLiteral("DataLen")).toInt(), raw.toDouble()));
        value.ObjectType = values.Value(row, QStringLiteral("ObjectType")).toInt();
        result.append(value);
    }
    return result;
}

QVector<TResultRow> TStuPub::ShowResults(TDM &session, int stuID, int year, bool editorList)
{
    QString sql;
    TParams params{{QStringLiteral("STUID"), stuID}};
    if (year == session.CurYear) {
        // The left join keeps results that have no dictionary entry; their Name stays empty.
        sql = QStringLiteral("Select A.*, B.Value as ObjectName from STU_ResultData A left join Code03Dict B on A.Result_ID = B.Code "
                             "where A.STU_ID = :STUID ");
    } else {
        sql = QStringLiteral("Select A.*, B.Value as ObjectName from HIS_ResultData A left join Code03Dict B on A.Result_ID = B.Code "
                             "where A.STU_ID = :STUID AND A.StuYear = :StuYear ");
        params.append({QStringLiteral("StuYear"), year});
    }
    sql += QStringLiteral(" Order by A.ObjectType ");
    const TDataSet rows = session.Open(sql, params);
    QVector<TResultRow> result;
    for (int row = 0; row < rows.RecordCount(); ++row) {
        TResultRow line;
        line.ResultCode = rows.Value(row, QStringLiteral("Result_ID")).toInt();
        line.Name = rows.Value(row, QStringLiteral("ObjectName")).toString();
        line.Level = rows.Value(row, QStringLiteral("ResultText")).toString();
        const double score = NumberOr(rows.Value(row, QStringLiteral("ResultValue")), 0);
        // A score of 0 is shown only with a level (it was scored 0 points).
        if (score > 0 || !line.Level.isEmpty())
            line.Score = ScoreText(score);
        // An add value is shown whenever it is non-zero, including negatives. An added number is
        // shown only when it is positive.
        const double addValue = NumberOr(rows.Value(row, QStringLiteral("AddValue")), 0);
        if (addValue != 0)
            line.AddValue = ScoreText(addValue);
        const double addNum = NumberOr(rows.Value(row, QStringLiteral("AddNum")), 0);
        if (addNum > 0)
            line.AddNum = ScoreText(addNum);
        result.append(line);
        // In the editor list, an empty spacer row follows the BMI result.
        if (editorList && line.ResultCode == rcBMI) {
            TResultRow spacer;
            spacer.Spacer = true;
            result.append(spacer);
        }
    }
    // The total sorts last (ObjectType 99).
    if (!result.isEmpty())
        result.last().Name = QStringLiteral("总分");
    return result;
}

QString TStuPub::ScoredCountText(TDM &session, const TTreeNode &node)
{
    // Counts use ViewYear's visible students. A Grade node filters by grade code, and a Class node
    // adds the class name on top of that.
    const TVisibleStudents visible = TUserClass::VisibleStudents(session, session.ViewYear);
    QString all = visible.Select(QStringLiteral("Count(A.Stu_ID) as StuCount"));
    TParams params = visible.Params;
    if (node.Level != TTreeNode::Root) {
        all += QStringLiteral(" AND A.Class_ID = :ClassID");
        params.append({QStringLiteral("ClassID"), node.GradeCode});
    }
    if (node.Level == TTreeNode::Class) {
        all += QStringLiteral(" AND A.GroupName = :GroupName");
        params.append({QStringLiteral("GroupName"), node.ClassName});
    }
    // NULL totals fail this comparison too, so only rows with a total above -1 count as scored.
    const QString scored = all + QStringLiteral(" AND A.TotalNum > -1");
    // A Count query returns one row, so Value(0, 0) holds the count even when no student matches.
    const int scoredCount = session.Open(scored, params).Value(0, 0).toInt();
    const int allCount = session.Open(all, params).Value(0, 0).toInt();
    return QStringLiteral("已评分学生数 / 学生总数: ") + QString::number(scoredCount) + QStringLiteral(" / ")
           + QString::number(allCount);
}

QString TStuPub::ShowCountLine(TDM &session, const TTreeNode &node)
{
    // For example, a Class node gives "[2024] GradeName ClassName " followed by the scored and
    // total counts.
    QString line = QLatin1Char('[') + QString::number(session.ViewYear) + QLatin1Char(']');
    switch (node.Level) {
    case TTreeNode::Root: line += QStringLiteral(" 本校 "); break;
    case TTreeNode::Grade: line += QLatin1Char(' ') + node.GradeName + QLatin1Char(' '); break;
    case TTreeNode::Class: line += QLatin1Char(' ') + node.GradeName + QLatin1Char(' ') + node.ClassName + QLatin1Char(' '); break;
    }
    return line + ScoredCountText(session, node);
}
