// The exercise prescription workbook "学生体质健康标准运动处方".
#include "utCFExport.h"

#include "utExport.h"

#include "sheets/N16ExcelObj.h"
#include "core/utUserDialogs.h"

namespace {

// Sixteen columns, each set to width 4.25 in Write; every merged range below is counted in these
// columns.
constexpr int Columns = 16;
const QString Font = QStringLiteral("Times New Roman");

const char *const AreaHeadings[4] = {"身高标准体重处方：", "耐力类测试项目处方：", "柔韧、力量测试项目处方：", "速度灵巧项目处方："};

// Cells of one sheet row: a label (bold, centred) or a value (plain, left), merged over columns.
class TRowWriter {
public:
    // Each writer sets its row's height once, when it is created: 18 for a plain row, 21.75 for
    // the title and 108 for a text row.
    TRowWriter(TExcelObj &excel, int row, double height = 18) : FExcel(excel), FRow(row)
    {
        FExcel.SetRowHeight(row, height);
    }
    TRowWriter &Label(int c1, int c2, const QString &text) { return Put(c1, c2, text, true, xlCenter); }
    TRowWriter &Value(int c1, int c2, const QString &text) { return Put(c1, c2, text, false, xlLeft); }
    TRowWriter &Put(int c1, int c2, const QString &text, bool bold, int align, int size = 12, bool wrap = false)
    {
        // Cells are merged only when the range spans more than one column (c2 > c1). The range is
        // formatted as text before it gets its value, and an empty text leaves the cell blank but
        // formatted.
        FExcel.FormatRange(FRow, c1, FRow, c2, align, xlCenter, wrap, c2 > c1, Font, size, bold, false, NumberFormatText);
        if (!text.isEmpty())
            FExcel.SetCellValue(FRow, c1, text);
        return *this;
    }

private:
    TExcelObj &FExcel;
    int FRow;
};

void WriteStudent(TExcelObj &excel, int row, const TStuCFInfo &s)
{
    TRowWriter(excel, row)
        .Label(1, 2, QStringLiteral("姓名:")).Value(3, 5, s.StuName)
        .Label(6, 7, QStringLiteral("性别:")).Value(8, 10, s.Sex)
        .Label(11, 12, QStringLiteral("出生日期:")).Value(13, 16, s.Birthday.toString(QStringLiteral("yyyy/MM/dd")));
    TRowWriter(excel, row + 1)
        .Label(1, 2, QStringLiteral("年级:")).Value(3, 5, s.ClassName)
        .Label(6, 7, QStringLiteral("班级:")).Value(8, 10, s.GroupName)
        .Label(11, 12, QStringLiteral("班号:")).Value(13, 16, s.GroupNo);
    TRowWriter(excel, row + 2)
        .Label(1, 2, QStringLiteral("总分:")).Value(3, 7, s.TotalNum)
        .Label(8, 10, QStringLiteral("评价等级:")).Value(11, 16, s.TotalText);
    // The three base rows come first, so the areas start at row + 3 and take three rows each
    // (heading, data, text): 3 + 4 × 3 = 15 = RowsPerStudent.
    row += 3;
    for (int area = cfHeightWeight; area <= cfSpeedAgility; ++area, row += 3) {
        const TCFSection &section = s.Section(area);
        TRowWriter(excel, row).Put(1, Columns, QString::fromUtf8(AreaHeadings[area - 1]), true, xlLeft);
        TRowWriter data(excel, row + 1);
        // Height and weight have no item name; every other area shows its item name in columns 1-4
        // and its stored value in columns 5-8.
        if (area == cfHeightWeight)
            data.Label(1, 2, QStringLiteral("身高:")).Value(3, 4, s.StoredHeight).Label(5, 6, QStringLiteral("体重:")).Value(7, 8, s.StoredHeft);
        else
            data.Put(1, 4, section.ItemName, true, xlLeft).Put(5, 8, section.StoredValue, true, xlLeft);
        data.Label(9, 10, QStringLiteral("成绩:")).Value(11, 12, section.Score).Label(13, 14, QStringLiteral("等级:")).Value(15, 16, section.Level);
        // The prescription text goes into one wrapped cell across all 16 columns.
        TRowWriter(excel, row + 2, 108).Put(1, Columns, PrepareCFText(section.Text), false, xlLeft, 11, true);
    }
}

} // namespace

void TCFExport::Write(const QVector<TStuCFInfo> &students, const QString &path, TProgress *progress)
{
    TExcelObj excel(QStringLiteral("Sheet1"));
    ApplyExportPageSetup(excel);
    for (int col = 1; col <= Columns; ++col)
        excel.SetColumnWidth(col, 4.25);
    TRowWriter(excel, 1, 21.75).Put(1, Columns, QStringLiteral("学生体质健康标准运动处方"), true, xlCenter, 14, true);
    int row = 2;
    for (const TStuCFInfo &student : students) {
        WriteStudent(excel, row, student);
        // Students follow the title row, 15 rows each: the first starts at row 2, the second at
        // 17. After two students row is 32, so the borders cover rows 2 to 31.
        row += RowsPerStudent;
        if (progress)
            progress->Step();
    }
    // Thin borders over every cell below the title.
    if (row > 2)
        excel.DrawBorders(2, 1, row - 1, Columns, xlAllLines, true, 2, 1);
    excel.SelectCell(1, 1);
    excel.SaveAs(path, xlExcel8);
}

int TCFExport::Run(TDM &session, const QVector<int> &stuIDs, const QString &path, TProgress *progress)
{
    // The progress total is the number of students loaded, not stuIDs.size(), so it matches the
    // one step that Write makes per student.
    const QVector<TStuCFInfo> students = TStuCFInfo::Load(session, stuIDs);
    if (progress)
        progress->Start(students.size());
    Write(students, path, progress);
    if (progress)
        progress->Finish();
    return students.size();
}
