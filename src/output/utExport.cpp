// The Excel export of students with their raw values.
#include "utExport.h"

#include "sheets/N16ExcelObj.h"
#include "core/utDM.h"
#include "core/utPubFunction.h"
#include "core/utSQLDB.h"
#include "core/utUserClass.h"
#include "core/utUserDialogs.h"

#include <QDate>
#include <QHash>

namespace {

// Rows are formatted, bordered and padded to this many columns. A non-university row fills 34 of
// them (10 fixed, 7 body, 15 item and 2 total cells), which leaves two empty; the university
// template pads to one more.
const int ExportColumns = 36;

// One group of columns: a value of a raw-value type (0: none), then the score and level of a
// result type; or (types for male and female) when the sexes differ.
struct TGroup {
    int MaleType;
    int FemaleType;
    bool WithValue;
};

QStringList FixedHeaders(int templateKind)
{
    QStringList h = {QStringLiteral("年级编号"), QStringLiteral("班号"), QStringLiteral("班级"), QStringLiteral("学籍号"),
                     QStringLiteral("民族代码"), QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("出生日期")};
    if (templateKind == etUniversity)
        h << QStringLiteral("学生来源");
    h << QStringLiteral("身份证号") << QStringLiteral("家庭住址");
    return h;
}

QVector<TGroup> Groups(int templateKind)
{
    // In the non-primary list the second and fifth groups name different types for the two sexes;
    // every primary group uses one type for both.
    if (templateKind == etPrimary)
        return {{9, 9, true}, {8, 8, true}, {12, 12, true}, {10, 10, true}, {11, 11, true}};
    return {{8, 8, true}, {15, 16, true}, {9, 9, true}, {13, 13, true}, {14, 11, true}};
}

struct TRowValues {
    QHash<int, QVariant> Values;                     // ObjectType -> rounded value
    QHash<int, QPair<QVariant, QString>> Results;   // ObjectType -> score, level text
};

QString Text(const QVariant &v)
{
    // Null gives an empty cell; integer and double values go through NumberText, and anything else
    // goes through toString.
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
        return NumberText(v.toDouble());
    return v.toString();
}

} // namespace

QStringList TExport::Headers(int templateKind)
{
    QStringList h = FixedHeaders(templateKind);
    h << QStringLiteral("身高") << QStringLiteral("体重") << QStringLiteral("身高体重分数") << QStringLiteral("身高体重等级")
      << QStringLiteral("肺活量") << QStringLiteral("肺活量体重分数") << QStringLiteral("肺活量体重等级");
    const QStringList names = templateKind == etPrimary
        ? QStringList{QStringLiteral("坐位体前屈"), QStringLiteral("50米跑"), QStringLiteral("50米×8往返跑"), QStringLiteral("一分钟跳绳"),
                      QStringLiteral("一分钟仰卧起坐")}
        : QStringList{QStringLiteral("50米跑"), QStringLiteral("1000或800米跑"), QStringLiteral("坐位体前屈"), QStringLiteral("立定跳远"),
                      QStringLiteral("引体向上或一分钟仰卧起坐")};
    for (const QString &name : names) {
        // Each item adds three headers: its name, the name plus 分数, and then the name plus 等级, or
        // 成绩 for the last primary item.
        h << name << name + QStringLiteral("分数");
        // The primary sit-up group's last header reads "成绩", as on the school's own sheets.
        h << name + (templateKind == etPrimary && name == names.last() ? QStringLiteral("成绩") : QStringLiteral("等级"));
    }
    h << QStringLiteral("测试总分") << QStringLiteral("总分等级");
    return h;
}

QVector<QVariantList> TExport::Gather(TDM &session, int templateKind, const TExportSelection &selection, TProgress *progress)
{
    TSQLDB db(&session.ADOConn);
    const bool current = session.IsCurrentYear();
    const TVisibleStudents visible = TUserClass::VisibleStudents(session, session.ViewYear);
    TParams params = visible.Params;
    QString condition;
    if (selection.Kind == TExportSelection::List) {
        QStringList ids;
        for (const int id : selection.Ids)
            ids.append(QString::number(id));
        // The IDs are written into the statement as numbers; an empty list writes -1 so that the
        // IN clause keeps valid syntax.
        condition = QStringLiteral(" and A.Stu_ID in (") + (ids.isEmpty() ? QStringLiteral("-1") : ids.join(QLatin1Char(','))) +
                    QStringLiteral(") ");
    } else if (selection.Kind != TExportSelection::All) {
        // Grade and Class selections both filter by grade; only Class also filters by group name.
        condition = QStringLiteral(" and A.Class_ID = :Class_ID ");
        params.append({QStringLiteral("Class_ID"), selection.GradeCode});
        if (selection.Kind == TExportSelection::Class) {
            condition += QStringLiteral(" and A.GroupName = :GName ");
            params.append({QStringLiteral("GName"), selection.GroupName});
        }
    }
    // This one student statement is reused as a subquery below, so values and results are fetched
    // for exactly the same students.
    const QString students = visible.Select(QStringLiteral("A.*")) + condition;
    const TDataSet rows = db.Open(students + QStringLiteral(" Order by A.Class_ID, A.GroupName, A.StuNo "),
                                  params);

    // The values and results of all these students, one statement each.
    const QString ids = QStringLiteral("Select A.Stu_ID From (") + students + QStringLiteral(") A");
    const TDataSet values = db.Open(
        current ? QStringLiteral("Select V.Stu_ID, V.ObjectType, V.ObjectValue, B.DataLen from STU_ObjectData V, Code03Dict B "
                                 "Where V.Object_ID = B.Code and V.Stu_ID in (") + ids + QStringLiteral(") Order by V.ObjectType ")
                : QStringLiteral("Select V.Stu_ID, V.ObjectType, V.ObjectValue, B.DataLen from HIS_ObjectData V, Code03Dict B "
                                 "Where V.Object_ID = B.Code and V.StuYear = :StuYear and V.Stu_ID in (") + ids +
                      QStringLiteral(") Order by V.ObjectType "),
        params);
    const TDataSet results = db.Open(
        current ? QStringLiteral("Select R.Stu_ID, R.ObjectType, R.ResultValue, R.ResultText from STU_ResultData R Where R.Stu_ID in (") +
                      ids + QStringLiteral(") ")
                : QStringLiteral("Select R.Stu_ID, R.ObjectType, R.ResultValue, R.ResultText from HIS_ResultData R "
                                 "Where R.StuYear = :StuYear and R.Stu_ID in (") + ids + QStringLiteral(") "),
        params);
    QHash<int, TRowValues> byStudent;
    for (int r = 0; r < values.RecordCount(); ++r) {
        TRowValues &row = byStudent[values.Value(r, 0).toInt()];
        const int type = values.Value(r, 1).toInt();
        const QVariant value = values.Value(r, 2);
        // Rows come ordered by ObjectType, and only the first value for each student and type is
        // kept. A blank value becomes null; any other value is rounded by the item's DataLen.
        if (!row.Values.contains(type))
            row.Values.insert(type, IsBlank(value) ? QVariant() : QVariant(RoundByDataLen(values.Value(r, 3).toInt(), value.toDouble())));
    }
    for (int r = 0; r < results.RecordCount(); ++r) {
        TRowValues &row = byStudent[results.Value(r, 0).toInt()];
        const int type = results.Value(r, 1).toInt();
        const QVariant score = results.Value(r, 2);
        // A null or -1 score becomes null, so an unscored result exports an empty score but keeps
        // its level text.
        if (!row.Results.contains(type))
            row.Results.insert(type, {score.isNull() || score.toDouble() == -1 ? QVariant() : score, results.Value(r, 3).toString()});
    }

    // For example, a university row gets width 37, one more than the other templates, to hold the
    // source column.
    const int width = ExportColumns + (templateKind == etUniversity ? 1 : 0);
    QVector<QVariantList> out;
    out.reserve(rows.RecordCount());
    const QVector<TGroup> groups = Groups(templateKind);
    for (int r = 0; r < rows.RecordCount(); ++r) {
        const auto field = [&rows, r](const char *name) { return rows.Value(r, QString::fromLatin1(name)); };
        QVariantList cells;
        // Sex prints as 1 for 男 and as 2 for anything else; the same test picks the female group
        // types below.
        cells << Text(field("Class_ID")) << Text(field("GroupNo")) << Text(field("GroupName")) << Text(field("StuNo"))
              << Text(field("Nation_ID")) << Text(field("StuName"))
              << (field("Sex").toString() == QStringLiteral("男") ? QStringLiteral("1") : QStringLiteral("2"))
              << QDate::fromString(field("Birthday").toString().left(10), Qt::ISODate).toString(QStringLiteral("yyyy-MM-dd"));
        if (templateKind == etUniversity)
            cells << Text(field("AreaCode"));
        cells << Text(field("IDCardNo")) << Text(field("AddRess"));
        const bool female = field("Sex").toString() != QStringLiteral("男");
        // A student with no values or results gets an empty TRowValues, so all of that student's
        // value and result cells are empty.
        const TRowValues row = byStudent.value(field("Stu_ID").toInt());
        const auto result = [&row, &cells](int type) {
            const auto res = row.Results.value(type);
            cells << Text(res.first) << res.second;
        };
        // This cell order has to match Headers: two values and a result, then one value and a
        // result, then three cells per group, and finally the two cells of result 99.
        cells << Text(row.Values.value(1)) << Text(row.Values.value(2));
        result(1);
        cells << Text(row.Values.value(3));
        result(3);
        for (const TGroup &g : groups) {
            const int type = female ? g.FemaleType : g.MaleType;
            cells << Text(row.Values.value(type));
            result(type);
        }
        result(99);
        // Padding brings every row to the same width, whatever the template.
        while (cells.size() < width)
            cells << QVariant();
        out.append(cells);
        if (progress)
            progress->Step();
    }
    return out;
}

void ApplyExportPageSetup(TExcelObj &excel)
{
    excel.ShowGridlines(true);
    excel.PageSetup().Orientation = xlPortrait;
    excel.SetMargins(2.5, 2.5, 1.9, 1.9, 1.3, 1.3, 28.35);
    // &P and &N are Excel's codes for the page number and the page count.
    excel.PageSetup().CenterFooter = QStringLiteral("&P of &N");
    excel.PageSetup().DisplayAutomaticPageBreaks = false;
}

void TExport::Write(const QVector<QVariantList> &rows, int templateKind, const QString &path, TProgress *progress)
{
    TExcelObj excel(QStringLiteral("Sheet1"));
    ApplyExportPageSetup(excel);
    for (int col = 1; col <= ExportColumns; ++col)
        excel.SetColumnWidth(col, 10.38);
    const QStringList headers = Headers(templateKind);
    for (int col = 0; col < headers.size(); ++col)
        excel.SetCellValue(1, col + 1, headers.at(col));
    // The header row is formatted bold, centred and wrapped across all 36 columns.
    excel.FormatRange(1, 1, 1, ExportColumns, xlCenter, xlCenter, true, false, QStringLiteral("Times New Roman"), 10, true, false,
                      QStringLiteral("-1"));
    // last is the sheet row of the last student. Data starts at row 2, so 50 students end at row
    // 51; with no students last is 1, and only the header gets borders.
    const int last = rows.size() + 1;
    if (!rows.isEmpty())
        excel.FormatRange(2, 1, last, ExportColumns, xlLeft, xlCenter, false, false, QStringLiteral("Times New Roman"), 10, false,
                          false, NumberFormatText);
    for (int r = 0; r < rows.size(); ++r) {
        const QVariantList &cells = rows.at(r);
        // Null and empty cells are not written, so they stay blank but text-formatted.
        for (int c = 0; c < cells.size(); ++c)
            if (!cells.at(c).isNull() && !cells.at(c).toString().isEmpty())
                excel.SetCellValue(r + 2, c + 1, cells.at(c).toString());
        if (progress)
            progress->Step();
    }
    excel.DrawBorders(1, 1, last, ExportColumns, xlAllLines, true, 2, 1);
    excel.SaveAs(path, xlExcel8);
}

int TExport::Run(TDM &session, int templateKind, const TExportSelection &selection, const QString &path, TProgress *progress)
{
    // Gathering runs without progress. The bar is then sized at twice the row count: the first
    // half is stepped at once and the second half by Write. For example, 50 rows give Start(100),
    // 50 immediate steps and 50 more during writing.
    const QVector<QVariantList> rows = Gather(session, templateKind, selection, nullptr);
    if (progress)
        progress->Start(rows.size() * 2);
    for (int i = 0; progress && i < rows.size(); ++i)
        progress->Step();
    Write(rows, templateKind, path, progress);
    if (progress)
        progress->Finish();
    return rows.size();
}

QString TExport::FileNameOf(const QString &chosen)
{
    // The extension test ignores case: "a.XLS" stays as it is, and "a" becomes "a.xls".
    return chosen.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive) ? chosen : chosen + QStringLiteral(".xls");
}
