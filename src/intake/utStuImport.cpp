// The Excel import of students and results.
#include "utStuImport.h"

#include "core/utClock.h"
#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utPubFunction.h"
#include "core/utSQLDB.h"
#include "core/utTransaction.h"
#include "core/utUserClass.h"
#include "core/utUserDialogs.h"
#include "sheets/N16ExcelObj.h"
#include "sheets/utExcelReader.h"
#include "core/utObjInfoClass.h"
#include "students/utStuIdentity.h"
#include "students/utStuInfoClass.h"
#include "intake/utImportValues.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Each line of the error list and of the not-imported list ends with this break, so the lists read
// the same wherever they are shown.
const QString LineEnd = ErrorLineBreak;

// ---- Templates ----

// A sheet column and the slot it fills; a column whose slot depends on the sex cell names the
// boys' slot and the girls' slot.
struct TColumn {
    // The slot a column fills for a student whose sex cell reads "1", and for everyone when
    // GirlSlot is 0.
    int Slot;
    int GirlSlot;   // 0 when the slot is the same for everyone
    // The heading text (UTF-8) written into a template's first row and compared with a file's
    // first row when deciding which template it is.
    const char *Heading;
};

// The position in the returned list is the sheet column: index 0 is column A. Kinds other than
// itMiddle and itUniversity, including itPrimary, get the primary list. The lists are function
// statics, built once on the first call.
const QVector<TColumn> &ColumnsOf(int templateKind)
{
    // Every template begins with these eight columns, so grade is column 1, class number column 2,
    // student number column 4 and sex column 7 in all three; ReadSheet relies on those positions
    // for its blank-row test and for the sex cell.
    static const QVector<TColumn> common{
        {slGrade, 0, "年级编号"}, {slClassNo, 0, "班号"}, {slClassName, 0, "班级名称"}, {slStuNo, 0, "学籍号"},
        {slNation, 0, "民族代码"}, {slName, 0, "姓名"}, {slSex, 0, "性别"}, {slBirthday, 0, "出生日期"}};
    // The primary list has no sex-dependent column: every GirlSlot is 0.
    static const QVector<TColumn> primary = common + QVector<TColumn>{
        {slAddress, 0, "家庭住址"}, {slHeight, 0, "身高"}, {slWeight, 0, "体重"}, {slLung, 0, "肺活量"},
        {slSitReach, 0, "坐位体前屈"}, {slRun50, 0, "50米跑"}, {slShuttle, 0, "50米×8往返跑"},
        {slRope, 0, "1分钟跳绳"}, {slSitUps, 0, "1分钟仰卧起坐"}};
    // Two columns depend on sex: for a boy ("1") they fill slRun1000 and slPullUps; for anyone
    // else they fill slRun800 and slSitUps.
    static const QVector<TColumn> middle = common + QVector<TColumn>{
        {slAddress, 0, "家庭住址"}, {slHeight, 0, "身高"}, {slWeight, 0, "体重"}, {slLung, 0, "肺活量"},
        {slRun50, 0, "50米跑"}, {slRun1000, slRun800, "1000米跑（男）/800米跑（女）"},
        {slSitReach, 0, "坐位体前屈"}, {slLongJump, 0, "立定跳远"},
        {slPullUps, slSitUps, "引体向上（男）/1分钟仰卧起坐（女）"}};
    // The university list adds the source area and ID card columns before the address.
    static const QVector<TColumn> university = common + QVector<TColumn>{
        {slAreaCode, 0, "学生来源"}, {slIDCard, 0, "身份证号"}, {slAddress, 0, "家庭住址"},
        {slHeight, 0, "身高"}, {slWeight, 0, "体重"}, {slLung, 0, "肺活量"}, {slRun50, 0, "50米跑"},
        {slRun1000, slRun800, "1000米跑（男）/800米跑（女）"}, {slSitReach, 0, "坐位体前屈"},
        {slLongJump, 0, "立定跳远"}, {slPullUps, slSitUps, "引体向上（男）/1分钟仰卧起坐（女）"}};
    switch (templateKind) {
    case itMiddle: return middle;
    case itUniversity: return university;
    default: return primary;
    }
}

// ---- Grades and items ----

bool IsAcceptedGrade(int g)
{
    // The only grade codes the check accepts; CheckGrade refuses anything else, e.g. 17 or 20.
    return (g >= 11 && g <= 16) || (g >= 21 && g <= 23) || (g >= 31 && g <= 33) || (g >= 41 && g <= 44);
}

// Every accepted grade outside 11–16; the upper items (long jump, pull-ups, the long runs) apply
// only to these.
bool IsUpperGrade(int g)
{
    return (g >= 21 && g <= 23) || (g >= 31 && g <= 33) || (g >= 41 && g <= 44);
}

// Which students an item applies to, decided by grade code and sex code.
enum TApplies { apAll, apPrimary, apSitUps, apShuttle, apUpper, apUpperBoys, apUpperGirls };

// Sex is compared as the text "1" or "2". Example: a grade-14 student with sex "2" gets apSitUps
// (13–16) but not apShuttle (15–16 only); grade 21 with sex "1" gets apUpperBoys but not apSitUps.
// With any other sex text, every sex-dependent rule is false except apSitUps for grades 13–16.
bool Applies(TApplies rule, int grade, const QString &sex)
{
    switch (rule) {
    case apAll: return true;
    case apPrimary: return grade >= 11 && grade <= 16;
    case apSitUps: return (grade >= 13 && grade <= 16) || (IsUpperGrade(grade) && sex == QLatin1String("2"));
    case apShuttle: return grade >= 15 && grade <= 16;
    case apUpper: return IsUpperGrade(grade);
    case apUpperBoys: return IsUpperGrade(grade) && sex == QLatin1String("1");
    case apUpperGirls: return IsUpperGrade(grade) && sex == QLatin1String("2");
    }
    // Reached only for a value outside the enumeration.
    return false;
}

// An item of the import, in the order the items are tested and written.
struct TImportItem {
    // The key a caller names in the item list given to TImportParams::Make.
    const char *Key;
    int Slot;
    const char *Label;
    TApplies Rule;
    bool MinSec;      // timed in minutes and seconds
    // Key into the ranges loaded from Code03Dict; it differs from ObjectID only for the 50 m run
    // (17 against 5).
    int RangeCode;    // Code03Dict row of its plausible range
    // The Object_ID written to STU_ObjectData, and the key under which StoredValue looks up the
    // item's DataLen.
    int ObjectID;
    int ObjectType;
};

// The order of this table is the order in which CheckItems tests the items and WriteStudent
// inserts their rows. Several slots (sit-ups, the runs) are chosen here by grade and sex through
// Rule.
const TImportItem Items[] = {
    {"Obj_1", slHeight, "身高", apAll, false, 1, 1, 1},
    {"Obj_2", slWeight, "体重", apAll, false, 2, 2, 2},
    {"Obj_4", slLung, "肺活量", apAll, false, 4, 4, 3},
    {"Obj_5", slRun50, "50米跑", apAll, false, 17, 5, 8},
    {"Obj_7", slSitReach, "坐位体前屈", apAll, false, 7, 7, 9},
    {"Obj_18", slRope, "1分钟跳绳", apPrimary, false, 18, 18, 10},
    {"Obj_12", slSitUps, "1分钟仰卧起坐", apSitUps, false, 12, 12, 11},
    {"Obj_9", slShuttle, "50米×8往返跑", apShuttle, true, 9, 9, 12},
    {"Obj_6", slLongJump, "立定跳远", apUpper, false, 6, 6, 13},
    {"Obj_14", slPullUps, "引体向上", apUpperBoys, false, 14, 14, 14},
    {"Obj_11", slRun1000, "1000米跑", apUpperBoys, true, 11, 11, 15},
    {"Obj_10", slRun800, "800米跑", apUpperGirls, true, 10, 10, 16},
};

// ---- Conversions ----

// A run time m′ss as seconds; none when the text holds no "′" or the seconds exceed 59.
std::optional<double> MinSecValue(const QString &text)
{
    // The single mark the pattern below expects between minutes and seconds.
    const QChar prime(0x2032);
    QString s = text;
    // Apostrophes and curly single quotes become the prime, so 3'25 and 3’25 are read alike.
    for (QChar c : {QChar(u'\''), QChar(0x2019), QChar(0x2018)})
        s.replace(c, prime);
    // Every kind of double mark is removed, so a trailing seconds mark as in 3′25″ leaves 3′25.
    for (QChar c : {QChar(u'"'), QChar(0x201C), QChar(0x201D), QChar(0x2033), QChar(0x301E)})
        s.remove(c);
    // Digits, the prime, digits, with whitespace only at the ends; "3:25" or "205" does not match.
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d*)\\x{2032}(\\d*)\\s*$"));
    const QRegularExpressionMatch m = form.match(s);
    // A prime with digits on neither side, "′" alone, is refused.
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty()))
        return std::nullopt;
    // The digits after the mark are hundredths of the minute number: 3′5 is 3 minutes 50 s.
    QString secs = m.captured(2);
    // Only the first two digits count as seconds for the range test: "3′5" pads to "50" and
    // passes, "3′599" tests as 59.
    while (secs.size() < 2)
        secs.append(QLatin1Char('0'));
    // Example: "3′60" is refused here, while "3′59" goes on to the conversion.
    if (secs.left(2).toInt() > 59)
        return std::nullopt;
    // The conversion itself is MinuteSecondToSeconds on the normalised text, read as a double.
    return MinuteSecondToSeconds(s, true).toDouble();
}

// Accepts year-month-day with "-" or "/" (mixed separators too, as "2014/9-1"), optionally
// followed by a time. No match gives a null date, and so does an impossible day such as
// 2014-02-30, since the QDate is then invalid.
QDate BirthdayOf(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})(\\s+\\d{1,2}:\\d{2}(:\\d{2})?)?$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return QDate();
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

// Renders a range bound for a message: null gives an empty text, anything that converts to a
// number goes through NumberText, anything else is shown as text.
QString ValueText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    bool ok = false;
    const double x = v.toDouble(&ok);
    return ok ? NumberText(x) : v.toString();
}

// One Code03Dict row; a null Min or Max means no bound on that side.
struct TRange {
    QVariant Min, Max;
    QString Unit;
    int DataLen = 0;
};

// Keyed by the Code column; a later row with the same code replaces an earlier one. The bounds and
// unit are read only when the result has a MinValue column, so a query without range columns fills
// DataLen alone.
QHash<int, TRange> LoadItemDict(TDM &session, const QString &sql)
{
    QHash<int, TRange> dict;
    const TDataSet rows = session.Open(sql);
    const bool ranges = rows.HasField(QStringLiteral("MinValue"));
    for (int r = 0; r < rows.RecordCount(); ++r) {
        TRange range;
        range.DataLen = rows.Value(r, QStringLiteral("DataLen")).toInt();
        if (ranges) {
            range.Min = rows.Value(r, QStringLiteral("MinValue"));
            range.Max = rows.Value(r, QStringLiteral("MaxValue"));
            range.Unit = rows.Value(r, QStringLiteral("Unit")).toString();
        }
        dict.insert(rows.Value(r, QStringLiteral("Code")).toInt(), range);
    }
    return dict;
}

// The session's item list is refreshed first so the answer reflects the database now. When it is
// empty, Check passes without testing rows and Store writes nothing.
bool ItemSettingsEmpty(TDM &session)
{
    session.RefreshObjInfoList();
    return session.ObjInfoList->ObjInfos().isEmpty();
}

} // namespace

// ---- Parameters ----

int TImportParams::SlotOfItemKey(const QString &key)
{
    // Exact match on the key; 0 for an unknown key, which Make turns into an error.
    for (const TImportItem &item : Items)
        if (key == QLatin1String(item.Key))
            return item.Slot;
    return 0;
}

// CheckSlots always holds grade, number, name and sex. irBasic adds the basic fields (plus area
// code and ID card for the university template); irItems adds the chosen item slots, which are
// also the only ones stored. For irAll the sets stay at the four, because Tested and Stored then
// ignore them.
TImportParams TImportParams::Make(int templateKind, int range, const QStringList &itemKeys, const QString &fileName)
{
    TImportParams p;
    p.Template = templateKind;
    p.Range = range;
    p.FileName = fileName;
    p.CheckSlots = {slGrade, slStuNo, slName, slSex};
    if (range == irBasic) {
        p.CheckSlots += {slClassNo, slClassName, slNation, slBirthday, slAddress};
        if (templateKind == itUniversity)
            p.CheckSlots += {slAreaCode, slIDCard};
    }
    if (range == irItems) {
        for (const QString &key : itemKeys) {
            const int slot = SlotOfItemKey(key.trimmed());
            // Keys are trimmed first, so " Obj_1 " is accepted; any key not in the item table ends
            // the whole import with an error naming it.
            if (slot == 0)
                throw ELogicError(QStringLiteral("未知的项目：") + key);
            p.StoreSlots.insert(TImportSlot(slot));
        }
        p.CheckSlots += p.StoreSlots;
    }
    return p;
}

// ---- Reading ----

TStuImport::TStuImport(const TImportParams &params)
    : FParams(params)
{
    // The tests rely on the template and range codes being consecutive, from itByHeadings to
    // itUniversity and from irAll to irItems.
    if (params.Template < itByHeadings || params.Template > itUniversity || params.Range < irAll || params.Range > irItems)
        throw ELogicError(QStringLiteral("导入模板或导入范围不正确。"));
}

bool TStuImport::Tested(int slot) const
{
    // By headings, a field without a column is not tested (the missing required columns were
    // reported for the file as a whole).
    if (FByHeadings && FLayout.ColumnOf(slot) == 0)
        return false;
    // Under irAll every slot is tested; otherwise only the slots Make placed in CheckSlots.
    return FParams.Range == irAll || FParams.CheckSlots.contains(TImportSlot(slot));
}

// irBasic stores no item values (WriteStudent then writes an empty row for each applicable item);
// irItems stores only the chosen items.
bool TStuImport::Stored(int slot) const
{
    if (FParams.Range == irAll)
        return true;
    if (FParams.Range == irBasic)
        return false;
    return FParams.StoreSlots.contains(TImportSlot(slot));
}

// For a template read the chosen template decides for every row; by headings each row decides by
// its own grade, 41 to 44.
bool TStuImport::IsUniversity(const TStuImportInfo &row) const
{
    if (!FByHeadings)
        return FParams.Template == itUniversity;
    const int grade = row[slGrade].toInt();
    return grade >= 41 && grade <= 44;
}

void TStuImport::Read(const QString &fileName)
{
    // By headings every sheet is read (-1) so the heading row can be searched for; a template is
    // read from the first sheet only, by column position.
    if (FParams.Template == itByHeadings)
        ReadSheets(TExcelReader::Read(fileName, -1));
    else
        ReadSheet(TExcelReader::ReadFirstSheet(fileName));
}

namespace {

// The trimmed cells of a 1-based row, with trailing empty cells removed so that formatted but
// empty columns do not spoil the comparison with a template. A row outside the sheet gives an
// empty list.
QStringList HeadingRow(const TSheetData &sheet, int row)
{
    QStringList cells;
    if (row >= 1 && row <= sheet.RowCount())
        for (const QString &cell : sheet.Rows.at(row - 1))
            cells.append(cell.trimmed());
    while (!cells.isEmpty() && cells.last().isEmpty())
        cells.removeLast();
    return cells;
}

// The template whose headings the row is, column by column; 0 for none.
int TemplateOfHeadings(const QStringList &cells)
{
    // Both the sheet's cells and each template's headings pass through NormalHeading, and whole
    // lists are compared: the count and the order must agree, so a row with one extra column
    // matches no template.
    QStringList normal;
    for (const QString &cell : cells)
        normal.append(ImportColumns::NormalHeading(cell));
    // Tried from itPrimary to itUniversity; the first template that matches wins.
    for (int kind = itPrimary; kind <= itUniversity; ++kind) {
        QStringList headings;
        for (const QString &heading : TStuImport::TemplateHeadings(kind))
            headings.append(ImportColumns::NormalHeading(heading));
        if (headings == normal)
            return kind;
    }
    return 0;
}

QString TemplateName(int kind)
{
    // Indexed by kind − 1, so kind must be one of the three template codes starting at 1.
    static const char *Names[] = {"小学模板", "中学模板", "大学模板"};
    return QString::fromUtf8(Names[kind - 1]);
}

// The columns of a template as its heading row matches them.
TSheetLayout TemplateLayout(const TSheetData &sheet, int templateKind)
{
    // The layout describes the template, not the sheet: columns are matched from the template's
    // own headings at row 1 of sheet 0. It lets ColumnOf serve Tested, RefusalLine and Preview for
    // template reads as for heading reads.
    TSheetLayout layout;
    layout.SheetIndex = 0;
    layout.SheetName = sheet.Name;
    layout.HeadingRow = 1;
    layout.Columns = ImportColumns::MatchRow(TStuImport::TemplateHeadings(templateKind), {});
    return layout;
}

// A footer below the data: "填表人：…", "制表人", "审核人" and the like.
bool IsFooter(const TSheetData &sheet, int row)
{
    // A person word (fill-in, compiled, checked…) followed by 人, 教师 or 老师, or a date label
    // followed by a colon. Only the first non-empty cell of the row is tested; if that one does
    // not match, the row is no footer.
    static const QRegularExpression footer(QStringLiteral("^(填表|制表|审核|负责|统计|测试)(人|教师|老师)|^(日期|填表日期)[:：]"));
    for (const QString &cell : sheet.Rows.at(row - 1))
        if (!cell.trimmed().isEmpty())
            return footer.match(cell.trimmed()).hasMatch();
    return false;
}

const TImportItem *ItemOfSlot(int slot)
{
    // The first item with the slot; nullptr for a slot that belongs to no item, such as the name.
    for (const TImportItem &item : Items)
        if (item.Slot == slot)
            return &item;
    return nullptr;
}

} // namespace

void TStuImport::ReadSheet(const TSheetData &sheet)
{
    // Earlier rows and file lines are cleared, so a second read replaces the first.
    FRows.clear();
    FFileLines.clear();
    FLayout = TemplateLayout(sheet, FParams.Template);
    // A file laid out exactly as another template would fail in every row; one line says why.
    const int fits = TemplateOfHeadings(HeadingRow(sheet, 1));
    if (fits != 0 && fits != FParams.Template) {
        FFileLines.append(QStringLiteral("导入文件的列与所选的") + TemplateName(FParams.Template) + QStringLiteral("不符，它是")
                          + TemplateName(fits) + QStringLiteral("的格式，请选择") + TemplateName(fits) + QStringLiteral("。"));
        return;
    }
    const QVector<TColumn> &columns = ColumnsOf(FParams.Template);
    // Data starts at row 2. A row whose grade, class number and student number cells (columns 1, 2
    // and 4) are all empty is dropped, even if it holds a name or results.
    for (int r = 2; r <= sheet.RowCount(); ++r) {
        if (sheet.Cell(r, 1).trimmed().isEmpty() && sheet.Cell(r, 2).trimmed().isEmpty()
            && sheet.Cell(r, 4).trimmed().isEmpty())
            continue;
        TStuImportInfo row;
        row.SheetRow = r;
        // The raw sex cell decides the gendered columns: anything but "1", including "男" or an
        // empty cell, sends them to the girls' slot.
        const QString sex = sheet.Cell(r, 7).trimmed();
        for (int c = 0; c < columns.size(); ++c) {
            const TColumn &column = columns.at(c);
            const int slot = column.GirlSlot && sex != QLatin1String("1") ? column.GirlSlot : column.Slot;
            row[slot] = sheet.Cell(r, c + 1).trimmed();
        }
        // Student numbers are upper-cased for the primary and middle templates; university numbers
        // keep their case.
        if (FParams.Template != itUniversity)
            row[slStuNo] = row[slStuNo].toUpper();
        FRows.append(row);
    }
}

void TStuImport::ReadSheets(const QVector<TSheetData> &sheets)
{
    // ColumnMap names a field for a heading. An unknown field name throws before anything is read;
    // the headings are normalised so they compare like the ones found in the sheet.
    QHash<QString, const TImportField *> overrides;
    for (auto it = FParams.ColumnMap.constBegin(); it != FParams.ColumnMap.constEnd(); ++it) {
        const TImportField *field = ImportColumns::FieldNamed(it.value());
        if (!field)
            throw ELogicError(QStringLiteral("未知的字段：") + it.value());
        overrides.insert(ImportColumns::NormalHeading(it.key()), field);
    }
    FRows.clear();
    FFileLines.clear();
    FUnreadCells.clear();
    FReadRefusals.clear();
    // With more than one sheet, CellLine puts the sheet's name in front of every line.
    FSeveralSheets = sheets.size() > 1;
    FLayout = ImportColumns::FindLayout(sheets, overrides);
    if (!FLayout.Found()) {
        // FByHeadings is set even on failure so that the lines are formatted with sheet and row
        // positions.
        FByHeadings = true;
        FFileLines.append(QStringLiteral("未找到列标题：工作表前") + QString::number(ImportColumns::HeadingSearchRows)
                          + QStringLiteral("行中没有含“学籍号”等列标题的行。"));
        return;
    }
    const TSheetData &sheet = sheets.at(FLayout.SheetIndex);
    // The three templates, exactly, are read as today.
    const int kind = overrides.isEmpty() && FLayout.HeadingRow == 1 ? TemplateOfHeadings(HeadingRow(sheet, 1)) : 0;
    if (kind != 0) {
        FParams.Template = kind;
        ReadSheet(sheet);
        return;
    }
    FByHeadings = true;
    // ReadRow turns every run into seconds already, so CheckItems reads the timed items as plain
    // numbers.
    FTimesInSeconds = true;
    QStringList missing;
    // The item range needs only the four identity columns; the other ranges also need the class
    // columns, the nation and the birthday. The address is never required by headings.
    const TSlotSet required = FParams.Range == irItems ? TSlotSet{slGrade, slStuNo, slName, slSex}
                                                       : TSlotSet{slGrade, slClassNo, slClassName, slStuNo, slNation, slName, slSex, slBirthday};
    for (const TImportField &field : ImportColumns::Fields())
        if (required.contains(TImportSlot(field.Slot)) && FLayout.ColumnOf(field.Slot) == 0)
            missing.append(QString::fromUtf8(field.Label));
    // Every chosen item without a column is listed as well, by its item label.
    for (const int slot : FParams.StoreSlots)
        if (FLayout.ColumnOf(slot) == 0)
            missing.append(QString::fromUtf8(ItemOfSlot(slot)->Label));
    // One line names all the missing columns, and no row is read.
    if (!missing.isEmpty()) {
        FFileLines.append(QStringLiteral("导入文件中缺少列：") + missing.join(QStringLiteral("、")) + QStringLiteral("。"));
        return;
    }
    const int stuNoColumn = FLayout.ColumnOf(slStuNo);
    const int nameColumn = FLayout.ColumnOf(slName);
    bool blankSeen = false;
    // A row counts as blank when every cell under a matched, slotted column is empty; cells under
    // unmatched columns do not count.
    for (int r = FLayout.HeadingRow + 1; r <= sheet.RowCount(); ++r) {
        bool blank = true;
        for (const TColumnMatch &c : FLayout.Columns)
            if (c.Field && c.Field->Slot && !sheet.Cell(r, c.Column).trimmed().isEmpty())
                blank = false;
        if (blank) {
            blankSeen = true;
            continue;
        }
        // A footer has no student number: after a blank row no name either, or it reads "填表人：…".
        const bool noNumber = sheet.Cell(r, stuNoColumn).trimmed().isEmpty();
        // Reading ends at the first footer: a row without a student number that, after a blank
        // row, also has no name, or whose first filled cell looks like a signature line. A row
        // without a number but with a name before any blank row is read, and refused later.
        if (noNumber && ((blankSeen && sheet.Cell(r, nameColumn).trimmed().isEmpty()) || IsFooter(sheet, r)))
            break;
        ReadRow(sheet, r);
    }
}

// Example: with several sheets, row 5 and column 3 give "工作表“名单” 第5行 C列 " before the text. The
// sheet part appears only with several sheets, the column part only for a column above 0.
QString TStuImport::CellLine(int sheetRow, int column, const QString &text) const
{
    QString line;
    if (FSeveralSheets)
        line += QStringLiteral("工作表“") + FLayout.SheetName + QStringLiteral("” ");
    line += QStringLiteral("第") + QString::number(sheetRow) + QStringLiteral("行 ");
    if (column > 0)
        line += ImportColumns::ColumnLetter(column) + QStringLiteral("列 ");
    return line + text;
}

// Each matched cell is converted into the text form the check expects. A cell that cannot be
// converted goes to FReadRefusals and FUnreadCells and stays empty, so its column rule does not
// report it a second time.
void TStuImport::ReadRow(const TSheetData &sheet, int sheetRow)
{
    TStuImportInfo row;
    row.SheetRow = sheetRow;
    // The sex is parsed first because the gendered columns need it; a sex that cannot be parsed
    // sends them to the girls' slot, since it does not equal "1".
    const std::optional<QString> sex = ImportValues::SexCode(sheet.Cell(sheetRow, FLayout.ColumnOf(slSex)));
    for (const TColumnMatch &column : FLayout.Columns) {
        // Columns matched to no field, repeated headings and fields without a slot are passed
        // over.
        if (!column.Field || column.Duplicate || column.Field->Slot == 0)
            continue;
        const TImportField &field = *column.Field;
        const int slot = field.GirlSlot && sex != QStringLiteral("1") ? field.GirlSlot : field.Slot;
        const QString raw = sheet.Cell(sheetRow, column.Column).trimmed();
        // An empty cell leaves its slot empty; whether that is refused is left to the check.
        if (raw.isEmpty())
            continue;
        auto refuse = [&](const QString &why) {
            // For a gendered column the label is the item of the chosen slot, e.g. 800米跑 for a
            // girl, not the column's combined label.
            const QString label = QString::fromUtf8(field.GirlSlot ? ItemOfSlot(slot)->Label : field.Label);
            FReadRefusals.append({sheetRow, slot, label + QLatin1Char(' ') + raw + QLatin1Char(' ') + why});
            FUnreadCells.insert({sheetRow, slot});
        };
        QString &value = row[slot];
        const TImportItem *item = ItemOfSlot(slot);
        if (slot == slSex) {
            if (sex)
                value = *sex;
            else
                refuse(QStringLiteral("不是有效的性别（男、女、1 或 2）"));
        } else if (slot == slBirthday) {
            const QDate date = ImportValues::DateOf(raw);
            if (date.isValid())
                value = date.toString(QStringLiteral("yyyy-MM-dd"));
            else
                refuse(QStringLiteral("不是日期"));
        } else if (slot == slStuNo || slot == slIDCard) {
            // A number Excel turned into scientific notation has lost digits, so it is refused
            // rather than stored.
            if (ImportValues::IsScientific(raw))
                refuse(QStringLiteral("已被 Excel 改成科学计数法"));
            else
                value = ImportValues::Plain(raw);
        } else if (slot == slGrade) {
            const std::optional<double> x = ImportValues::Number(raw);
            // A whole-number grade loses its fraction: "21.0" becomes "21". "21.5" is kept as text
            // and refused later by CheckGrade.
            value = x && *x == std::floor(*x) ? QString::number(qint64(*x)) : ImportValues::Plain(raw);
        } else if (item && item->MinSec) {
            // Our export writes runs in seconds; everyone else writes minutes and seconds.
            std::optional<double> seconds = FLayout.ExportLayout ? ImportValues::Number(raw) : std::nullopt;
            if (!seconds)
                seconds = ImportValues::MinuteSeconds(raw);
            if (seconds)
                value = NumberText(*seconds);
            else
                refuse(QStringLiteral("不是有效的分秒（如 3'25\"、3分25秒、3.25）"));
        } else {
            // Other numbers (full-width digits folded) are tested by the check, as a template's.
            value = ImportValues::Plain(raw);
        }
    }
    // University rows keep the case of their student number, as in the template read.
    if (!IsUniversity(row))
        row[slStuNo] = row[slStuNo].toUpper();
    FRows.append(row);
}

// ---- Checking ----

struct TStuImport::TRowCheck {
    // Points at FRefusals, set by Check before the rows are checked.
    QVector<TImportRefusal> *Refusals = nullptr;
    // The full argument of Check. When false, CheckHistory is skipped and the timed items are read
    // as plain numbers instead of minutes and seconds.
    bool Full = true;
    // Plausible ranges keyed by Code03Dict code, matched against TImportItem::RangeCode.
    QHash<int, TRange> Ranges;
    QHash<int, QString> Nations;
    int SheetRow = 0;
    QString Prefix;   // "学籍号为 <number>"
    // The grade text as an integer, 0 when it is no number; later rules use it.
    int Grade = 0;

    // A line about the row as a whole or about one of its cells.
    void Line(int slot, const QString &text) { Refusals->append({SheetRow, slot, text}); }
    // Each suffix begins with or without a space as written at its call, so it is appended
    // exactly.
    void Fail(int slot, const QString &suffix) { Line(slot, Prefix + suffix); }
    void TypeLine(int slot, const QString &label, const QString &suffix)
    {
        Fail(slot, QStringLiteral(" 的学生数据中") + label + suffix);
    }
};

// A rule of the row check: the cell it tests (0: the row) and the test.
struct TStuImport::TColumnRule {
    // 0 marks a rule about the row as a whole; such a rule is never skipped because of a refused
    // cell.
    int Slot;
    // A false result ends the checks of the row.
    bool (TStuImport::*Check)(TStuImportInfo &row, TRowCheck &c);
};

const QVector<TStuImport::TColumnRule> &TStuImport::ColumnRules()
{
    // The order matters: the grade comes first because later rules use c.Grade; the class cells
    // are checked before CheckClassRight uses them; the current-year and history look-ups follow
    // the identity checks; the items come last because they depend on grade and sex. Example: an
    // empty grade ends the row, so no other line is written for it.
    static const QVector<TColumnRule> rules{
        {slGrade, &TStuImport::CheckGrade},         {slStuNo, &TStuImport::CheckStuNo},
        {slClassNo, &TStuImport::CheckClassNo},     {slClassName, &TStuImport::CheckClassName},
        {0, &TStuImport::CheckClassRight},          {0, &TStuImport::CheckCurrentYear},
        {0, &TStuImport::CheckHistory},             {slName, &TStuImport::CheckName},
        {slNation, &TStuImport::CheckNation},       {slSex, &TStuImport::CheckSex},
        {slBirthday, &TStuImport::CheckBirthday},   {slAreaCode, &TStuImport::CheckAreaCode},
        {slIDCard, &TStuImport::CheckIDCard},       {slAddress, &TStuImport::CheckAddress},
        {0, &TStuImport::CheckItems}};
    return rules;
}

// CheckRow sets the per-row context, runs the rules in order until one returns false, and steps
// the progress once per row.
void TStuImport::CheckRow(TStuImportInfo &row, TRowCheck &c)
{
    c.SheetRow = row.SheetRow;
    c.Prefix = QStringLiteral("学籍号为 ") + row[slStuNo];
    c.Grade = row[slGrade].toInt();
    for (const TColumnRule &rule : ColumnRules()) {
        // A cell refused while reading has been reported; its rule would only repeat it.
        if (rule.Slot != 0 && FUnreadCells.contains({row.SheetRow, rule.Slot}))
            continue;
        if (!(this->*rule.Check)(row, c))
            break;
    }
    Progress().Step();
}

bool TStuImport::CheckGrade(TStuImportInfo &row, TRowCheck &c)
{
    if (!Tested(slGrade))
        return true;
    if (row[slGrade].isEmpty()) {
        c.Fail(slGrade, QStringLiteral(" 的学生数据中年级编号列有空值，数据不合法。"));
        return false;
    }
    // A grade that is no whole number is refused like one outside the list.
    bool gradeOk = false;
    // A grade such as "21.5" does not convert and is refused with the same line as one outside the
    // list.
    row[slGrade].toInt(&gradeOk);
    if (!gradeOk || !IsAcceptedGrade(c.Grade)) {
        c.Fail(slGrade, QStringLiteral(" 的学生数据中年级编号数据不合法。"));
        return false;
    }
    return true;
}

bool TStuImport::CheckStuNo(TStuImportInfo &row, TRowCheck &c)
{
    if (!Tested(slStuNo))
        return true;
    const QString sheetRow = QString::number(row.SheetRow);
    if (row[slStuNo].isEmpty()) {
        // The line names the row instead of the prefix, which would carry an empty number;
        // RefusalLine strips this row text for heading reads.
        c.Line(slStuNo, QStringLiteral("第") + sheetRow + QStringLiteral("行 的学生数据中学籍号列有空值，数据不合法。"));
        return false;
    }
    // A number with other characters is reported, but the row goes on to the structural checks.
    if (!TStuIdentity::IsAlphaNumeric(row[slStuNo]))
        c.Line(slStuNo, QStringLiteral("第") + sheetRow + QStringLiteral("行 的学生数据中学籍号只能是字母和数字的组合，数据不合法。"));
    row[slStuNo] = row[slStuNo].toUpper();
    // Every fault StuNoFaults finds is reported, and the row continues, since the rule returns
    // true.
    for (const TIdentityFault fault : TStuIdentity::StuNoFaults(row[slStuNo], c.Grade, TRuleSet::Import)) {
        auto fail = [&](const char *suffix) { c.Fail(slStuNo, QString::fromUtf8(suffix)); };
        switch (fault) {
        case fkStuNoLength: fail("学生数据中学籍号数据长度必须为19位。"); break;
        case fkStuNoPrefix: fail(" 的学生数据中学籍号数据不合法, 必须是G、J、L开头。"); break;
        case fkStuNoDate: fail("的学生数据中日期部分(8至15位)不合法。"); break;
        case fkStuNoDateRange: fail("的学生数据中学籍号日期部分(8至15位)超出合理区间。"); break;
        case fkStuNoHex2to7: fail("的学生数据中学籍号2至7位数据不合法, 必须是字母(A..F)或数字(0..9)的组合。"); break;
        case fkStuNoDigits8to15: fail("的学生数据中学籍号8至15位数据不合法, 必须是数字(0..9)的组合。"); break;
        case fkStuNoHex16to18: fail("的学生数据中学籍号16至18位数据不合法, 必须是字母(A..F)或数字(0..9)的组合。"); break;
        case fkStuNoLastChar: fail("的学生数据中学籍号最后一位数据不合法, 必须是字母X或数字(0..9)。"); break;
        case fkStuNoUniversityLength: fail(" 的学生数据中,学籍号超长(20位)。"); break;
        default: break;
        }
    }
    return true;
}

bool TStuImport::CheckClassNo(TStuImportInfo &row, TRowCheck &c)
{
    if (!Tested(slClassNo))
        return true;
    if (row[slClassNo].isEmpty()) {
        c.Fail(slClassNo, QStringLiteral(" 的学生数据中班号列有空值，数据不合法。"));
        return false;
    }
    // More than 18 characters ends the row; a shorter text that is no integer is reported and the
    // row continues.
    if (row[slClassNo].size() > 18) {
        c.Fail(slClassNo, QStringLiteral(" 的学生数据中班号列超过限定长度，数据不合法。"));
        return false;
    }
    bool ok = false;
    row[slClassNo].toLongLong(&ok);
    if (!ok)
        c.TypeLine(slClassNo, QStringLiteral("班号"), QStringLiteral("列的值不是有效的整数。"));
    return true;
}

bool TStuImport::CheckClassName(TStuImportInfo &row, TRowCheck &c)
{
    if (Tested(slClassName) && row[slClassName].isEmpty()) {
        c.Fail(slClassName, QStringLiteral(" 的学生数据中班级列有空值，数据不合法。"));
        return false;
    }
    return true;
}

bool TStuImport::CheckClassRight(TStuImportInfo &row, TRowCheck &c)
{
    // Runs only when the class number is tested, which the item range does not do.
    if (!Tested(slClassNo))
        return true;
    // The grade, class number and class name must together name a class the user holds in the
    // session's ViewYear; otherwise the row ends.
    if (!TUserClass::HoldsClass(Session(), c.Grade, row[slClassNo], row[slClassName], Session().ViewYear)) {
        c.Fail(0, QStringLiteral(" 的学生，其年级、班级号和班级名不存在、或不在当前用户的管理权限内。"));
        return false;
    }
    return true;
}

bool TStuImport::CheckCurrentYear(TStuImportInfo &row, TRowCheck &c)
{
    if (!Tested(slStuNo))
        return true;
    const QString &stuNo = row[slStuNo];
    // Outside the item range, a number already in Stu_Main marks the row Existing (for the
    // overwrite question and the preview). Its stored Class_ID, the grade code, and GroupNo must
    // equal the file's, or the row ends.
    if (FParams.Range != irItems) {
        const TDataSet current = Session().Open(QStringLiteral("Select Stu_ID, Class_ID, GroupNo From Stu_Main Where StuNO = :Param0 "),
                                           QVariantList{stuNo});
        row.Existing = !current.IsEmpty();
        if (!current.IsEmpty()
            && (current.AsInteger(QStringLiteral("Class_ID")) != c.Grade
                || current.AsString(QStringLiteral("GroupNo")) != row[slClassNo])) {
            c.Fail(0, QStringLiteral(" 的学生在当前年中已存在，并且Excel中的年级或班级编号与实际编号不符。"));
            return false;
        }
        return true;
    }
    // The item range writes results of existing students only.
    const TDataSet current = Session().Open(QStringLiteral("Select Stu_ID, Class_ID From Stu_Main Where StuNO = :StuNO "),
                                       TParams{{QStringLiteral("StuNO"), stuNo}});
    if (current.IsEmpty()) {
        // A student not found is listed in FNotImported, not refused, so the check can still pass
        // and the file's other rows be stored.
        FNotImported += c.Prefix + QStringLiteral(" 的学生未找到，测试结果未导入。") + LineEnd;
        return false;
    }
    row.Existing = true;
    // A grade mismatch is reported, and the rule returns true, so the items are still checked.
    if (current.AsInteger(QStringLiteral("Class_ID")) != c.Grade)
        c.Fail(slGrade, QStringLiteral(" 的学生数据中, 其Excel中的年级编号与实际年级编号不符。"));
    return true;
}

bool TStuImport::CheckHistory(TStuImportInfo &row, TRowCheck &c)
{
    // Runs only when adding or replacing students in a full check.
    if (FParams.Range == irItems || !c.Full)
        return true;
    const QString &stuNo = row[slStuNo];
    const TDataSet years = Session().Open(QStringLiteral("Select A.Stu_ID, B.Class_ID From His_Main A, His_Year B Where A.Stu_ID = B.Stu_ID and A.StuNo = :StuNO"),
                                     TParams{{QStringLiteral("StuNO"), stuNo}});
    // Any history year at the same or a higher grade ends the row: history at grade 22 refuses a
    // file grade of 21.
    for (int r = 0; r < years.RecordCount(); ++r)
        if (years.Value(r, QStringLiteral("Class_ID")).toInt() >= c.Grade) {
            c.Fail(slGrade, QStringLiteral(" 的学生的年级编号与其历史数据中的年级存在冲突。"));
            return false;
        }
    const TDataSet names = Session().Open(QStringLiteral("Select A.Stu_ID, A.StuName From His_Main A Where A.StuNo = :StuNO"),
                                     TParams{{QStringLiteral("StuNO"), stuNo}});
    // The name must equal every history name of the number exactly; one differing row ends the
    // row's checks.
    for (int r = 0; r < names.RecordCount(); ++r)
        if (names.Value(r, QStringLiteral("StuName")).toString() != row[slName]) {
            c.Line(slName, QStringLiteral("学籍号重复。学籍号为 ") + stuNo + QStringLiteral(" 的学生的姓名与其历史数据中的姓名不同。"));
            return false;
        }
    return true;
}

bool TStuImport::CheckName(TStuImportInfo &row, TRowCheck &c)
{
    if (!Tested(slName))
        return true;
    // Both faults are reported and the row continues.
    if (row[slName].isEmpty())
        c.Fail(slName, QStringLiteral(" 的学生数据中姓名列有空值，数据不合法。"));
    else if (!TStuIdentity::IsValidName(row[slName]))
        c.Fail(slName, QStringLiteral(" 的学生数据中姓名列只能是汉字或字母，数据不合法。"));
    return true;
}

bool TStuImport::CheckNation(TStuImportInfo &row, TRowCheck &c)
{
    // An empty cell is reported once, not also as no whole number.
    if (!Tested(slNation))
        return true;
    // A valid code is rewritten as a plain integer ("01" becomes "1") and must be a Nation_ID of
    // Sys_Nation.
    bool ok = false;
    const int nation = row[slNation].toInt(&ok);
    if (row[slNation].isEmpty()) {
        c.Fail(slNation, QStringLiteral(" 的学生数据中民族代码列有空值，数据不合法。"));
    } else if (!ok) {
        c.TypeLine(slNation, QStringLiteral("民族代码"), QStringLiteral("列的值不是有效的整数。"));
    } else {
        row[slNation] = QString::number(nation);
        if (!c.Nations.contains(nation))
            c.Fail(slNation, QStringLiteral(" 的学生民族代码不合法。"));
    }
    return true;
}

bool TStuImport::CheckSex(TStuImportInfo &row, TRowCheck &c)
{
    if (!Tested(slSex))
        return true;
    // An empty sex is reported and the row continues; any other value but 1 or 2 ends the row, so
    // no item is checked under an unknown sex.
    if (row[slSex].isEmpty()) {
        c.Fail(slSex, QStringLiteral(" 的学生数据中性别列有空值，数据不合法。"));
    } else if (row[slSex] != QLatin1String("1") && row[slSex] != QLatin1String("2")) {
        c.TypeLine(slSex, QStringLiteral("性别"), QStringLiteral("列的值不是有效的性别编号(有效值为1或2)。"));
        return false;
    }
    return true;
}

bool TStuImport::CheckBirthday(TStuImportInfo &row, TRowCheck &c)
{
    if (!Tested(slBirthday))
        return true;
    // A valid birthday is rewritten as yyyy-MM-dd and must be plausible for the row's grade.
    const QDate birthday = BirthdayOf(row[slBirthday]);
    if (row[slBirthday].isEmpty()) {
        c.Fail(slBirthday, QStringLiteral(" 的学生数据中出生日期列有空值，数据不合法。"));
    } else if (!birthday.isValid()) {
        c.TypeLine(slBirthday, QStringLiteral("出生日期"), QStringLiteral("列的值不正确。"));
    } else {
        row[slBirthday] = birthday.toString(QStringLiteral("yyyy-MM-dd"));
        if (!TStuIdentity::BirthYearPlausible(birthday, c.Grade))
            c.Fail(slBirthday, QStringLiteral(" 的学生数据中,出生日期超出正常逻辑值范围。"));
    }
    return true;
}

bool TStuImport::CheckAreaCode(TStuImportInfo &row, TRowCheck &c)
{
    // Only university rows, decided per IsUniversity.
    if (!IsUniversity(row) || !Tested(slAreaCode))
        return true;
    const QString &area = row[slAreaCode];
    // Wrong length and unknown code are reported separately. Only when both pass is the value
    // rewritten as an integer, which drops any leading zeros.
    const bool lengthOk = area.size() == 6;
    const bool codeOk = TStuIdentity::IsProvinceCode(area);
    if (!lengthOk)
        c.Fail(slAreaCode, QStringLiteral(" 的学生数据中,学生来源代码必须是6位。"));
    if (!codeOk)
        c.Fail(slAreaCode, QStringLiteral(" 的学生数据中,学生来源代码不合法。"));
    bool ok = false;
    const int code = area.toInt(&ok);
    if (lengthOk && codeOk) {
        if (!ok)
            c.TypeLine(slAreaCode, QStringLiteral("学生来源"), QStringLiteral("列的值不是有效的整数。"));
        else
            row[slAreaCode] = QString::number(code);
    }
    return true;
}

bool TStuImport::CheckIDCard(TStuImportInfo &row, TRowCheck &c)
{
    if (!IsUniversity(row) || !Tested(slIDCard))
        return true;
    const QString &card = row[slIDCard];
    // An empty ID card is reported alone, without the other tests.
    if (card.isEmpty()) {
        c.Fail(slIDCard, QStringLiteral(" 的学生数据中身份证号列有空值，数据不合法。"));
        return true;
    }
    // Outside the item range the card must not belong to another student number in the database.
    if (FParams.Range != irItems && !TStuIdentity::IDCardIsFree(Session(), row[slStuNo], card))
        c.Fail(slIDCard, QStringLiteral(" 的学生数据中身份证号有重复，数据不合法。"));
    // Each fault IDCardFaults finds is reported against the card's column.
    for (const TIdentityFault fault : TStuIdentity::IDCardFaults(card, TRuleSet::Import)) {
        auto fail = [&](const char *suffix) { c.TypeLine(slIDCard, QStringLiteral("身份证号"), QString::fromUtf8(suffix)); };
        switch (fault) {
        case fkIDCardLength: fail("列的值长度不合法。"); break;
        case fkIDCardProvince: fail("列的值,省份代码不正确。"); break;
        case fkIDCardCheckChar: fail("列的值,校验码不合法。"); break;
        case fkIDCardDate: fail("列的值,日期部分不合法。"); break;
        default: break;
        }
    }
    return true;
}

bool TStuImport::CheckAddress(TStuImportInfo &row, TRowCheck &c)
{
    // By headings an empty address is no value, as every empty optional cell.
    if (Tested(slAddress) && row[slAddress].isEmpty() && !FByHeadings)
        c.Fail(slAddress, QStringLiteral(" 的学生数据中家庭地址列有空值，数据不合法。"));
    return true;
}

bool TStuImport::CheckItems(TStuImportInfo &row, TRowCheck &c)
{
    // A value that fails its number or minutes-and-seconds test is not range-compared.
    for (const TImportItem &item : Items) {
        // An item is checked only when it is tested, applies to the row's grade and sex, and its
        // cell was not refused while reading.
        if (!Tested(item.Slot) || !Applies(item.Rule, c.Grade, row[slSex]) || FUnreadCells.contains({row.SheetRow, item.Slot}))
            continue;
        const QString label = QString::fromUtf8(item.Label);
        QString &value = row[item.Slot];
        // An empty result is refused in template reads only.
        if (value.isEmpty()) {
            // By headings an empty cell is no value.
            if (!FByHeadings)
                c.TypeLine(item.Slot, label, QStringLiteral("列有空值，数据不合法。"));
            continue;
        }
        double x = 0;
        // In a full template check a timed item must read as m′ss; in any other case every item,
        // timed ones included, must be a finite real number.
        if (item.MinSec && c.Full && !FTimesInSeconds) {
            const std::optional<double> seconds = MinSecValue(value);
            if (!seconds) {
                c.Fail(item.Slot, QStringLiteral(" 的学生数据中,") + label
                                      + QStringLiteral("列的值不是有效的分秒(如：1′33〞, 秒范围：0-59)。"));
                continue;
            }
            x = *seconds;
        } else {
            bool ok = false;
            x = value.toDouble(&ok);
            if (!ok || !std::isfinite(x)) {
                c.TypeLine(item.Slot, label, QStringLiteral("列的值不是有效的实数。"));
                continue;
            }
        }
        // The value is normalised before the range test, so even an out-of-range value is left in
        // NumberText form.
        value = NumberText(x);
        // An item without a Code03Dict row is not range-compared. Example: a 50 m run of 4.9
        // against a stored range of 5 to 20 is below Min and gets one line with both bounds and
        // the unit.
        const auto range = c.Ranges.constFind(item.RangeCode);
        if (range == c.Ranges.constEnd())
            continue;
        const bool low = !range->Min.isNull() && x < range->Min.toDouble();
        const bool high = !range->Max.isNull() && x > range->Max.toDouble();
        if (low || high)
            c.Fail(item.Slot, QStringLiteral(" 的学生数据中,") + label + QStringLiteral("超出标准值范围。") + QStringLiteral("标准值范围：")
                                  + ValueText(range->Min) + QStringLiteral(" - ") + ValueText(range->Max) + QLatin1Char(' ') + range->Unit);
    }
    return true;
}

// Only the first repeated student number in the file is reported, and the check stops there; then
// the same for ID cards, among university rows only. The numbers compare as the read stored them,
// upper-cased where the read did so.
bool TStuImport::CheckDuplicates(QStringList &lines) const
{
    // Rows without a grade or a number have been reported already and are passed over.
    auto usable = [](const TStuImportInfo &r) { return !r[slGrade].isEmpty() && !r[slStuNo].isEmpty(); };
    // Each number maps to the index of its first row, so the line can name both students.
    QHash<QString, int> numbers;
    for (int i = 0; i < FRows.size(); ++i) {
        const TStuImportInfo &row = FRows.at(i);
        if (!usable(row))
            continue;
        const auto it = numbers.constFind(row[slStuNo]);
        if (it != numbers.constEnd()) {
            const TStuImportInfo &first = FRows.at(it.value());
            lines.append(QStringLiteral("学生 ") + first[slName] + QStringLiteral(" 与学生 ") + row[slName]
                         + QStringLiteral(" 的学籍号重复，同是 ") + row[slStuNo] + QStringLiteral(" 。"));
            return false;
        }
        numbers.insert(row[slStuNo], i);
    }
    QHash<QString, int> cards;
    for (int i = 0; i < FRows.size(); ++i) {
        const TStuImportInfo &row = FRows.at(i);
        if (!usable(row) || !IsUniversity(row) || row[slIDCard].isEmpty())
            continue;
        const auto it = cards.constFind(row[slIDCard]);
        if (it != cards.constEnd()) {
            const TStuImportInfo &first = FRows.at(it.value());
            lines.append(QStringLiteral("导入文件中，学生 ") + first[slName] + QStringLiteral(" 与学生 ") + row[slName]
                         + QStringLiteral(" 的身份证号重复，同是 ") + row[slIDCard] + QStringLiteral(" 。"));
            return false;
        }
        cards.insert(row[slIDCard], i);
    }
    return true;
}

QString TStuImport::RefusalLine(const TImportRefusal &refusal) const
{
    // Template reads show the refusal text as the check wrote it.
    if (!FByHeadings)
        return refusal.Text;
    // The student number's own lines begin with their row already.
    QString text = refusal.Text;
    // Example: "第5行 学籍号…" becomes "学籍号…", and CellLine then adds the sheet, "第5行" and the column
    // letter of the refusal's slot.
    const QString rowText = QStringLiteral("第") + QString::number(refusal.SheetRow) + QStringLiteral("行 ");
    if (text.startsWith(rowText))
        text = text.mid(rowText.size());
    return CellLine(refusal.SheetRow, FLayout.ColumnOf(refusal.Slot), text);
}

bool TStuImport::Check(TDM &session, QString &errorList, bool full)
{
    // The session is kept for the check rules, which reach it through Session().
    FSession = &session;
    FNotImported.clear();
    // Storing refuses when another installation has written since this point.
    FCheckedVersion = session.ADOConn.DataVersion();
    // The read refusals are copied in first so that they are listed and counted like the check's
    // own.
    FRefusals = FReadRefusals;
    FCheckLines = FFileLines;
    // A file-level problem (wrong template, no headings, missing columns) fails the check before
    // any row is tested.
    if (!FFileLines.isEmpty()) {
        errorList += FFileLines.join(LineEnd) + LineEnd;
        return false;
    }
    // With no item settings the check passes without testing rows, and Store then returns without
    // writing.
    if (ItemSettingsEmpty(session))
        return true;
    TRowCheck c;
    c.Refusals = &FRefusals;
    c.Full = full;
    // The query selects every column, so the MinValue, MaxValue and Unit columns are present and
    // the ranges are loaded with their bounds.
    c.Ranges = LoadItemDict(session, QStringLiteral("Select * from Code03Dict "));
    const TDataSet nations = session.Open(QStringLiteral("Select * from Sys_Nation "));
    for (int r = 0; r < nations.RecordCount(); ++r)
        c.Nations.insert(nations.Value(r, QStringLiteral("Nation_ID")).toInt(),
                         nations.Value(r, QStringLiteral("Nation")).toString());
    Progress().Start(int(FRows.size()));
    for (TStuImportInfo &row : FRows)
        CheckRow(row, c);
    // The stable sort orders the lines by row while keeping each row's lines in rule order.
    std::stable_sort(FRefusals.begin(), FRefusals.end(),
                     [](const TImportRefusal &a, const TImportRefusal &b) { return a.SheetRow < b.SheetRow; });
    // At most MaxErrorLines are listed, followed by a count of the rest.
    const int shown = std::min(int(FRefusals.size()), MaxErrorLines);
    for (int i = 0; i < shown; ++i)
        errorList += RefusalLine(FRefusals.at(i)) + LineEnd;
    if (FRefusals.size() > shown)
        errorList += QStringLiteral("……另有 ") + QString::number(FRefusals.size() - shown) + QStringLiteral(" 条未列出。") + LineEnd;
    const bool unique = CheckDuplicates(FCheckLines);
    // CheckDuplicates has appended its single line to FCheckLines, so the last line is that one.
    if (!unique)
        errorList += FCheckLines.last() + LineEnd;
    // Lines in FNotImported do not make the check fail.
    return unique && FRefusals.isEmpty();
}

// A JSON summary of the read and the check: the column matches, the refusals, and the counts of
// new and existing students among rows that drew no refusal.
QJsonObject TStuImport::Preview() const
{
    QJsonArray columns;
    for (const TColumnMatch &c : FLayout.Columns) {
        QJsonObject column{{QStringLiteral("column"), ImportColumns::ColumnLetter(c.Column)},
                           {QStringLiteral("heading"), c.Heading}};
        if (c.Field && !c.Duplicate) {
            column.insert(QStringLiteral("field"), QLatin1String(c.Field->Code));
            column.insert(QStringLiteral("label"), QString::fromUtf8(c.Field->Label));
        }
        columns.append(column);
    }
    QSet<int> refusedRows;
    QJsonArray refused;
    for (const TImportRefusal &r : FRefusals) {
        refusedRows.insert(r.SheetRow);
        const int column = FLayout.ColumnOf(r.Slot);
        QJsonObject cell{{QStringLiteral("row"), r.SheetRow}, {QStringLiteral("text"), RefusalLine(r)}};
        if (column > 0)
            cell.insert(QStringLiteral("column"), ImportColumns::ColumnLetter(column));
        refused.append(cell);
    }
    int existing = 0;
    int fresh = 0;
    for (const TStuImportInfo &row : FRows)
        if (!refusedRows.contains(row.SheetRow))
            ++(row.Existing ? existing : fresh);
    return QJsonObject{{QStringLiteral("sheet"), FLayout.SheetName},
                       {QStringLiteral("headingRow"), FLayout.HeadingRow},
                       {QStringLiteral("template"), FByHeadings ? 0 : FParams.Template},
                       {QStringLiteral("columns"), columns},
                       {QStringLiteral("unknownColumns"), QJsonArray::fromStringList(FLayout.UnknownHeadings())},
                       {QStringLiteral("rows"), int(FRows.size())},
                       {QStringLiteral("new"), FParams.Range == irItems ? 0 : fresh},
                       {QStringLiteral("existing"), existing},
                       {QStringLiteral("refusedRows"), int(refusedRows.size())},
                       {QStringLiteral("refused"), refused},
                       {QStringLiteral("fileErrors"), QJsonArray::fromStringList(FCheckLines)}};
}


// ---- Storing ----

namespace {

// The students of the current year by their trimmed, upper-cased number.
QHash<QString, int> CurrentStudents(TSQLDB &db)
{
    // Keys are trimmed and upper-cased so they compare with the file's numbers; if two rows share
    // a key, the later row read replaces the earlier.
    QHash<QString, int> students;
    const TDataSet current = db.Open(QStringLiteral("Select STU_ID, STUNO From STU_Main Order by STUNO "));
    for (int r = 0; r < current.RecordCount(); ++r)
        students.insert(current.Value(r, 1).toString().trimmed().toUpper(), current.Value(r, 0).toInt());
    return students;
}

// The IDs of history students by their upper-cased number, read once for the whole file; where
// two history rows share a number the smaller ID, as the look-up by the number's index gives.
QHash<QString, int> HistoryIDs(TSQLDB &db)
{
    // Read in Stu_ID order and only the first ID of a number kept, which gives the smallest.
    QHash<QString, int> ids;
    const TDataSet history = db.Open(QStringLiteral("Select Stu_ID, StuNo From HIS_Main Order by Stu_ID "));
    for (int r = 0; r < history.RecordCount(); ++r) {
        const QString number = history.Value(r, 1).toString().toUpper();
        if (!ids.contains(number))
            ids.insert(number, history.Value(r, 0).toInt());
    }
    return ids;
}

// A block of count new student IDs, the counter stepped once inside the writing transaction; the
// first of them. A block that holds the ID of a student of this year or of history is passed over.
int AllocStudentIDBlock(TSQLDB &db, int count)
{
    // The counter is stepped by count and read back as the last ID of the block. Example: MAXID
    // 1000 and count 3 make it 1003 and the block 1001–1003. If any of those IDs is already a
    // current or history student, the counter is stepped again for the next block, up to 99 times,
    // then the import fails.
    const TParams counter{{QStringLiteral("ParamName"), QStringLiteral("MAXID")}};
    for (int attempt = 1; attempt <= 99; ++attempt) {
        db.Exec(QStringLiteral("Update Sys_Param Set ParamValue = Str(Val(ParamValue) + :IDCount) Where ParamName = :ParamName "),
                TParams{{QStringLiteral("IDCount"), count}, {QStringLiteral("ParamName"), QStringLiteral("MAXID")}});
        const TDataSet param = db.Open(QStringLiteral("Select * from Sys_Param Where ParamName = :ParamName "), counter);
        // Without the MAXID row no ID can be given, so the import fails.
        if (param.IsEmpty())
            throw EDatabaseError(QStringLiteral("数据库中没有学生编号计数器（Sys_Param 的 MAXID）。"));
        const int last = param.AsInteger(QStringLiteral("ParamValue"));
        const TParams block{{QStringLiteral("First"), last - count + 1}, {QStringLiteral("Last"), last}};
        const int taken = db.Open(QStringLiteral("Select (Select Count(*) From Stu_Main Where Stu_ID Between :First and :Last) + "
                                                 "(Select Count(*) From HIS_Main Where Stu_ID Between :First and :Last)"),
                                  block)
                              .Value(0, 0)
                              .toInt();
        if (taken == 0)
            return last - count + 1;
    }
    throw EDatabaseError(QStringLiteral("无法分配新的学生编号。"));
}

// An empty text is stored as null; a number is rounded by the DataLen of the item's ObjectID when
// Code03Dict has one, otherwise stored as read.
QVariant StoredValue(const QHash<int, int> &dataLens, const TImportItem &item, const QString &text)
{
    if (text.isEmpty())
        return QVariant();
    const double x = text.toDouble();
    const auto dataLen = dataLens.constFind(item.ObjectID);
    return dataLen == dataLens.constEnd() ? QVariant(x) : RoundByDataLen(dataLen.value(), x);
}

// The four values are bound in order: student ID, Object_ID, value, ObjectType.
const QString InsertValueSql = QStringLiteral("Insert Into STU_ObjectData(STU_ID, Object_ID, ObjectValue, ObjectType) Values(:Param0,:Param1,:Param2,:Param3)");

} // namespace

// The user's answer for every file student that exists this year, asked before the write
// transaction so that no answer is awaited while other installations are locked out: true to
// overwrite, false to keep.
QHash<QString, bool> TStuImport::AskAboutExisting(const QHash<QString, int> &students) const
{
    QHash<QString, bool> answers;
    // Starting at overwrite makes the first existing student ask. After an answer for all, no
    // further dialog appears and that answer applies to every later student; an answer outside the
    // known choices is taken as a skip.
    int choice = ecOverwrite;
    for (const TStuImportInfo &row : FRows) {
        const QString number = row[slStuNo].trimmed().toUpper();
        if (!students.contains(number))
            continue;
        if (choice == ecOverwrite || choice == ecSkip) {
            choice = UserDialogs().ExistingStudent(row[slStuNo]);
            if (choice < ecOverwrite || choice > ecSkipAll)
                choice = ecSkip;
        }
        // Keys are trimmed and upper-cased like those of CurrentStudents, so PlanInsideTransaction
        // can compare them.
        answers.insert(number, choice == ecOverwrite || choice == ecOverwriteAll);
    }
    return answers;
}

// Inside the write transaction: what the run checked still holds. The school year is the
// session's (no rollover came between), no other installation wrote since the check began, and
// the students found now are those the user was asked about.
QVector<TStuImport::TPlan> TStuImport::PlanInsideTransaction(TDM &session, TSQLDB &db, const QHash<QString, bool> &answers) const
{
    // The school year stored in Info must still be the session's, or the whole import is refused.
    if (db.Open(QStringLiteral("Select CurYear From Info")).Value(0, 0).toInt() != session.CurYear)
        throw EImportRefused(QStringLiteral("其他用户已进行了学年升级，当前学年已改变，数据未导入。请重新登录后再导入。"));
    // A file is written by one installation at a time, so any write since the check may have
    // changed what it found. A server's installations write side by side (grading other classes,
    // say): there the students found are checked again below, and the server's keys refuse a
    // student number taken meanwhile.
    if (session.ADOConn.Engine() == TEngine::SQLite && session.ADOConn.DataVersion() != FCheckedVersion)
        throw EImportRefused(QStringLiteral("检查数据之后，其他用户修改了数据库，数据未导入。请重新导入。"));
    // The current students are read again under the transaction and lock.
    const QHash<QString, int> students = CurrentStudents(db);
    QVector<TPlan> plan;
    for (int i = 0; i < FRows.size(); ++i) {
        const QString number = FRows.at(i)[slStuNo].trimmed().toUpper();
        const auto found = students.constFind(number);
        // In the item range a student no longer found is left out without a line; a found one gets
        // an item step under its ID.
        if (FParams.Range == irItems) {
            if (found != students.constEnd())
                plan.append({i, acItems, found.value()});
            continue;
        }
        // The students found now must be exactly those asked about: a student added or removed
        // since the question refuses the whole import.
        if ((found != students.constEnd()) != answers.contains(number))
            throw EImportRefused(QStringLiteral("学籍号为 %1 的学生已被其他用户添加或删除，数据未导入。请重新导入。").arg(FRows.at(i)[slStuNo]));
        // A new student gets a step with ID 0; an existing one with the answer to overwrite gets
        // its own ID; one the user chose to keep gets no step.
        if (found == students.constEnd())
            plan.append({i, acNew, 0});
        else if (answers.value(number))
            plan.append({i, acOverwrite, found.value()});
    }
    return plan;
}

// Writes one student of ranges 1 and 2 under the ID with the current date and time as its
// import date. An overwritten student is removed first and written anew.
void TStuImport::WriteStudent(TSQLDB &db, const TPlan &step, int id, const QHash<int, int> &dataLens, const QDateTime &now) const
{
    // An overwritten student keeps his ID: his main row, item values and results are deleted, then
    // written again from the file.
    const TStuImportInfo &row = FRows.at(step.Row);
    const TParams key{{QStringLiteral("Param0"), id}};
    if (step.Action == acOverwrite) {
        db.Exec(QStringLiteral("Delete From STU_Main Where STU_ID = :Param0"), key);
        db.Exec(QStringLiteral("Delete From STU_ObjectData Where STU_ID = :Param0"), key);
        db.Exec(QStringLiteral("Delete From STU_ResultData Where STU_ID = :Param0"), key);
    }
    const int grade = row[slGrade].toInt();
    const QDate birthday = BirthdayOf(row[slBirthday]);
    // The sex is stored as 男 for "1" and 女 otherwise; an invalid birthday is stored as null. The
    // totals start at -1 and empty texts, as WriteItems resets them.
    db.RunSQL(QStringLiteral("Insert Into STU_Main (Stu_ID,STUName,Class_ID,GroupNo,GroupName,Sex,Birthday,Nation_ID,StuNO,Address, AreaCode, IDCardNo, CreateDate,TotalNum,Totaltext,TotalCode) Values(:Param0,:Param1,:Param2,:Param3,:Param4,:Param5,:Param6,:Param7,:Param8,:Param9,:Param10,:param11,:Param12,-1, '', '')"),
              {id, row[slName], grade, row[slClassNo], row[slClassName],
               row[slSex] == QLatin1String("1") ? QStringLiteral("男") : QStringLiteral("女"),
               birthday.isValid() ? QVariant(birthday) : QVariant(), row[slNation].toInt(), row[slStuNo], row[slAddress],
               row[slAreaCode], row[slIDCard], now});
    // Each item applying to the grade and sex gets a row: the file's value when stored, an empty
    // value under irBasic.
    for (const TImportItem &item : Items) {
        if (!Applies(item.Rule, grade, row[slSex]))
            continue;
        if (Stored(item.Slot))
            db.RunSQL(InsertValueSql, {id, item.ObjectID, StoredValue(dataLens, item, row[item.Slot]), item.ObjectType});
        else if (FParams.Range == irBasic)
            db.RunSQL(InsertValueSql, {id, item.ObjectID, QVariant(), item.ObjectType});
    }
}

// Range 3: the chosen items of an existing student, its results removed and its total reset.
void TStuImport::WriteItems(TSQLDB &db, const TPlan &step, const QHash<int, int> &dataLens) const
{
    // Only the chosen items that apply are written; other stored items stay. An empty cell writes
    // a null value over the stored one.
    const TStuImportInfo &row = FRows.at(step.Row);
    const int grade = row[slGrade].toInt();
    // The student's results are deleted and his totals reset, so that they are no longer shown
    // against the changed values.
    db.RunSQL(QStringLiteral("Delete From STU_ResultData Where STU_ID = :Param0"), {step.StuID});
    QSet<int> existing;
    const TDataSet had = db.Open(QStringLiteral("Select Object_ID From Stu_ObjectData Where Stu_ID = :Param0 "), QVariantList{step.StuID});
    for (int r = 0; r < had.RecordCount(); ++r)
        existing.insert(had.Value(r, 0).toInt());
    db.RunSQL(QStringLiteral("Update STU_Main Set TotalNum = -1, TotalText = '', TotalCode = '' Where Stu_ID = :Param0 "), {step.StuID});
    for (const TImportItem &item : Items) {
        if (!Applies(item.Rule, grade, row[slSex]) || !Stored(item.Slot))
            continue;
        const QVariant value = StoredValue(dataLens, item, row[item.Slot]);
        // An item the student already has is updated in place; otherwise a row is inserted.
        if (existing.contains(item.ObjectID))
            db.RunSQL(QStringLiteral("Update STU_ObjectData Set ObjectValue = :Param2, ObjectType = :Param3 Where Stu_ID = :Param0 and Object_ID = :Param1 "),
                      {step.StuID, item.ObjectID, value, item.ObjectType});
        else
            db.RunSQL(InsertValueSql, {step.StuID, item.ObjectID, value, item.ObjectType});
    }
}

void TStuImport::Store(TDM &session)
{
    // StoredCount reads 0 if the store ends early.
    FStored = 0;
    // A negative version is taken as no check having run on this import.
    if (FCheckedVersion < 0)
        throw ELogicError(QStringLiteral("导入的数据尚未检查。"));
    // Only the current school year can be written.
    if (!session.IsCurrentYear())
        throw ELogicError(QStringLiteral("只能向当前学年导入数据。"));
    TSQLDB db(&session.ADOConn);
    QHash<int, int> dataLens;
    const TDataSet codes = db.Open(QStringLiteral("Select Code, DataLen From Code03Dict "));
    for (int r = 0; r < codes.RecordCount(); ++r)
        dataLens.insert(codes.Value(r, 0).toInt(), codes.Value(r, 1).toInt());
    session.RefreshObjInfoList();
    // As in Check, empty item settings end the run without writing.
    if (session.ObjInfoList->ObjInfos().isEmpty())
        return;
    // The overwrite questions are asked before the transaction; the item range asks nothing.
    const QHash<QString, bool> answers = FParams.Range == irItems ? QHash<QString, bool>() : AskAboutExisting(CurrentStudents(db));

    // The look-up of existing students and every check of the run are made again under the
    // write lock, so that two installations importing at once, or a rollover between the check
    // and the store, cannot store a student twice or into a class of another year.
    TTransaction transaction(session.ADOConn);
    // On a server two imports of new students run side by side: the second waits here, at the
    // student counter, until the first has ended, and its look-up then finds what the first stored.
    if (FParams.Range != irItems)
        session.ADOConn.LockRow(QStringLiteral("Sys_Param"), QStringLiteral("ParamName"), QStringLiteral("MAXID"));
    const QVector<TPlan> plan = PlanInsideTransaction(session, db, answers);
    // The block is sized by the count of new students in the plan.
    const int newStudents = int(std::count_if(plan.cbegin(), plan.cend(), [](const TPlan &p) { return p.Action == acNew; }));
    // History IDs are read only when some student is new.
    const QHash<QString, int> history = newStudents > 0 ? HistoryIDs(db) : QHash<QString, int>();
    int nextID = newStudents > 0 ? AllocStudentIDBlock(db, newStudents) : 0;
    const QDateTime now = TClock::Now();
    Progress().Start(int(plan.size()));
    for (const TPlan &step : plan) {
        if (step.Action == acItems) {
            WriteItems(db, step, dataLens);
        } else {
            int id = step.StuID;
            if (step.Action == acNew) {
                // A student of earlier years keeps the ID of his history; the block's ID is then unused.
                id = history.value(FRows.at(step.Row)[slStuNo].toUpper(), nextID);
                // nextID advances for every new student, even one that keeps a history ID, so no
                // block ID is given twice and the block stays as large as its use.
                ++nextID;
            }
            WriteStudent(db, step, id, dataLens, now);
        }
        Progress().Step();
    }
    transaction.Commit();
    // The count includes every step: new, overwritten and item-only students.
    FStored = int(plan.size());
}

// ---- Templates for users ----

QStringList TStuImport::TemplateHeadings(int templateKind)
{
    // The headings in the order of ColumnsOf, which is the template's column order.
    QStringList headings;
    for (const TColumn &column : ColumnsOf(templateKind))
        headings.append(QString::fromUtf8(column.Heading));
    return headings;
}

namespace {

// The example student of a template, slot by slot: the form each value is typed in.
QString ExampleValue(int templateKind, int slot)
{
    // The middle template is the one that is neither primary nor university; an example value
    // depends on the kind only where the school levels differ.
    const bool primary = templateKind == itPrimary, university = templateKind == itUniversity;
    switch (slot) {
    case slGrade: return primary ? QStringLiteral("15") : (university ? QStringLiteral("41") : QStringLiteral("21"));
    case slClassNo: return primary ? QStringLiteral("1501") : (university ? QStringLiteral("4101") : QStringLiteral("2101"));
    case slClassName: return QStringLiteral("1班");
    case slStuNo: return university ? QStringLiteral("2025000001") : QStringLiteral("G110101201409010012");
    case slNation: return QStringLiteral("01");
    case slName: return QStringLiteral("张三");
    case slSex: return QStringLiteral("1");
    case slBirthday: return primary ? QStringLiteral("2014-09-01") : (university ? QStringLiteral("2006-09-01") : QStringLiteral("2012-09-01"));
    case slAddress: return QStringLiteral("北京市东城区示例路1号");
    case slAreaCode: return QStringLiteral("110000");
    case slIDCard: {
        // The check character is computed from the 17 digits, so the example card passes the ID
        // check.
        const QString first17 = QStringLiteral("11010120060901001");
        return first17 + TStuIdentity::IDCardCheckChar(first17);
    }
    case slHeight: return primary ? QStringLiteral("140.5") : QStringLiteral("170.2");
    case slWeight: return primary ? QStringLiteral("32.6") : QStringLiteral("58.4");
    case slLung: return primary ? QStringLiteral("1800") : QStringLiteral("3500");
    case slSitReach: return QStringLiteral("8.5");
    case slRun50: return primary ? QStringLiteral("9.8") : QStringLiteral("7.6");
    case slShuttle: return QStringLiteral("1'52\"");
    case slRope: return QStringLiteral("120");
    case slSitUps: return QStringLiteral("35");
    case slRun1000: return QStringLiteral("3'25\"");
    case slLongJump: return QStringLiteral("205");
    case slPullUps: return QStringLiteral("6");
    }
    // A slot without an example gives an empty cell.
    return QString();
}

const QString TemplateNote = QStringLiteral(
    "说明：性别填 1（男）或 2（女）；出生日期填 年-月-日，如 2014-09-01；计时项目中分钟以上的填 分'秒\"，如 3'25\"，"
    "其余填秒数，如 9.8；学籍号、身份证号、班号按文字填写，前面的 0 不会丢失。");

// Writes the headings into row 1, formats them with a text number format, and sets the row height
// to 30.
void WriteHeadingRow(TExcelObj &sheet, const QStringList &headings)
{
    for (int c = 1; c <= headings.size(); ++c)
        sheet.SetCellValue(1, c, headings.at(c - 1));
    sheet.FormatRange(1, 1, 1, int(headings.size()), xlCenter, xlCenter, true, false, QStringLiteral("宋体"), 11, true, false,
                      NumberFormatText);
    sheet.SetRowHeight(1, 30);
}

} // namespace

void TStuImport::WriteTemplate(int templateKind, const QString &path)
{
    // Only the three templates can be written; by-headings has no template.
    if (templateKind < itPrimary || templateKind > itUniversity)
        throw ELogicError(QStringLiteral("导入模板不正确。"));
    static const char *SheetNames[] = {"小学模板", "中学模板", "大学模板"};
    // Two sheets: the empty template and an example sheet with the same headings.
    TExcelObj x(QString::fromUtf8(SheetNames[templateKind - 1]));
    TExcelObj example(QStringLiteral("填写示例"));
    const QStringList headings = TemplateHeadings(templateKind);
    const QVector<TColumn> &columns = ColumnsOf(templateKind);
    const int last = int(headings.size());
    for (int c = 1; c <= last; ++c) {
        const int slot = columns.at(c - 1).Slot;
        // Numbers typed as text keep their leading zeros and every digit: the whole column is
        // text, however many rows are filled in.
        const bool text = slot == slClassNo || slot == slStuNo || slot == slAreaCode || slot == slIDCard;
        // The text format applies to the whole column, so the rows a user adds later also keep
        // their leading zeros; the birthday column gets a date format.
        if (text || slot == slBirthday)
            x.SetColumnFormat(c, text ? NumberFormatText : NumberFormatDate);
        // The number and ID card columns are 22 wide, the address 24, all others 12, on both
        // sheets.
        const double width = slot == slStuNo || slot == slIDCard ? 22 : (slot == slAddress ? 24 : 12);
        x.SetColumnWidth(c, width);
        example.SetColumnWidth(c, width);
        // The example's values are texts as typed, the times with their marks.
        example.FormatRange(2, c, 2, c, -1, -1, false, false, QStringLiteral("-1"), 0, false, false, NumberFormatText);
        example.SetCellValue(2, c, ExampleValue(templateKind, slot));
    }
    WriteHeadingRow(x, headings);
    WriteHeadingRow(example, headings);
    // The note sits at row 4, column A, of the example sheet, below the example row.
    example.SetCellValue(4, 1, TemplateNote);
    SaveWorkbook(path, {&x, &example});
}

// ---- The run ----

TImportOutcome RunStuImport(TDM &session, const TImportParams &params)
{
    // The run goes read, check, preview, then stops on no data, a failed check or a dry run, and
    // otherwise stores. Dialogs for check failures appear only when it is not a dry run.
    TImportOutcome outcome;
    const bool dialogs = !params.DryRun;
    try {
        TStuImport import(params);
        import.Read(params.FileName);
        outcome.Rows = import.RowCount();
        const bool passed = import.Check(session, outcome.ErrorText, true);
        outcome.Preview = import.Preview();
        // A file that passed but has no rows ends as NoData with its own line.
        if (import.RowCount() == 0 && passed) {
            outcome.Kind = TImportOutcome::NoData;
            outcome.ErrorText = QStringLiteral("EXCEL中无可导入的数据。") + LineEnd;
            if (dialogs)
                ShowErrorList(QStringLiteral("导入过程未完成！"), QString(), outcome.ErrorText);
            return outcome;
        }
        if (!passed) {
            outcome.Kind = TImportOutcome::CheckFailed;
            if (dialogs)
                ShowErrorList(QStringLiteral("导入过程未完成！"), QString(), outcome.ErrorText);
            return outcome;
        }
        // A dry run ends after the check with the not-imported list and stores nothing.
        if (params.DryRun) {
            outcome.Kind = TImportOutcome::Checked;
            outcome.NotImported = import.NotImported();
            return outcome;
        }
        import.Store(session);
        outcome.Kind = TImportOutcome::Imported;
        outcome.Stored = import.StoredCount();
        outcome.NotImported = import.NotImported();
        const QString count = QString::number(outcome.Stored);
        // Students left out (not found in the item range) are listed with the count stored.
        if (!outcome.NotImported.isEmpty()) {
            ShowErrorList(QStringLiteral("导入成功！"),
                          QStringLiteral("共导入学生 ") + count + QStringLiteral(" 名.") + LineEnd + QStringLiteral("但下列学生未导入："),
                          outcome.NotImported);
            Progress().SetPercent(100);
        } else {
            MsgHint(QStringLiteral("导入成功。共导入学生 ") + count + QStringLiteral(" 名."));
        }
    } catch (const EImportRefused &e) {
        // A refusal from planning keeps its message as given and is shown as a hint.
        outcome.Kind = TImportOutcome::Refused;
        outcome.Message = e.Message();
        MsgHint(e.Message());
    } catch (const EQuellaryError &e) {
        outcome.Kind = TImportOutcome::Failed;
        outcome.Message = ErrorReason(e);
        const auto *database = dynamic_cast<const EDatabaseError *>(&e);
        // DatabaseFault is true only for a database error that reports itself as environmental.
        outcome.DatabaseFault = database && database->IsEnvironmental();
        MsgHint(QStringLiteral("导入时发生异常。") + LineEnd + QStringLiteral("错误信息：") + outcome.Message);
    } catch (const std::exception &e) {
        outcome.Kind = TImportOutcome::Failed;
        outcome.Message = QString::fromLocal8Bit(e.what());
        MsgHint(QStringLiteral("导入时发生异常。") + LineEnd + QStringLiteral("错误信息：") + outcome.Message);
    }
    Progress().Finish();
    return outcome;
}
