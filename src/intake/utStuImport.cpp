#include "utStuImport.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utPubFunction.h"
#include "core/utSQLDB.h"
#include "core/utTransaction.h"
#include "core/utUserDialogs.h"
#include "sheets/N16ExcelObj.h"
#include "sheets/utExcelReader.h"
#include "core/utObjInfoClass.h"
#include "students/utStuIdentity.h"
#include "students/utStuInfoClass.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <optional>

namespace {

const QString LineEnd = ErrorLineBreak;

// ---- Templates ----

// A sheet column and the slot it fills; a column whose slot depends on the sex cell names the
// boys' slot and the girls' slot.
struct TColumn {
    int Slot;
    int GirlSlot;   // 0 when the slot is the same for everyone
    const char *Heading;
};

const QVector<TColumn> &ColumnsOf(int templateKind)
{
    static const QVector<TColumn> common{
        {slGrade, 0, "年级编号"}, {slClassNo, 0, "班号"}, {slClassName, 0, "班级名称"}, {slStuNo, 0, "学籍号"},
        {slNation, 0, "民族代码"}, {slName, 0, "姓名"}, {slSex, 0, "性别"}, {slBirthday, 0, "出生日期"}};
    static const QVector<TColumn> primary = common + QVector<TColumn>{
        {slAddress, 0, "家庭住址"}, {slHeight, 0, "身高"}, {slWeight, 0, "体重"}, {slLung, 0, "肺活量"},
        {slSitReach, 0, "坐位体前屈"}, {slRun50, 0, "50米跑"}, {slShuttle, 0, "50米×8往返跑"},
        {slRope, 0, "1分钟跳绳"}, {slSitUps, 0, "1分钟仰卧起坐"}};
    static const QVector<TColumn> middle = common + QVector<TColumn>{
        {slAddress, 0, "家庭住址"}, {slHeight, 0, "身高"}, {slWeight, 0, "体重"}, {slLung, 0, "肺活量"},
        {slRun50, 0, "50米跑"}, {slRun1000, slRun800, "1000米跑（男）/800米跑（女）"},
        {slSitReach, 0, "坐位体前屈"}, {slLongJump, 0, "立定跳远"},
        {slPullUps, slSitUps, "引体向上（男）/1分钟仰卧起坐（女）"}};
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
    return (g >= 11 && g <= 16) || (g >= 21 && g <= 23) || (g >= 31 && g <= 33) || (g >= 41 && g <= 44);
}

bool IsUpperGrade(int g)
{
    return (g >= 21 && g <= 23) || (g >= 31 && g <= 33) || (g >= 41 && g <= 44);
}

enum TApplies { apAll, apPrimary, apSitUps, apShuttle, apUpper, apUpperBoys, apUpperGirls };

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
    return false;
}

// An item of the import, in the order the items are tested and written.
struct TImportItem {
    const char *Key;
    int Slot;
    const char *Label;
    TApplies Rule;
    bool MinSec;      // timed in minutes and seconds
    int RangeCode;    // Code03Dict row of its plausible range
    int ObjectID;
    int ObjectType;
};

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
    const QChar prime(0x2032);
    QString s = text;
    for (QChar c : {QChar(u'\''), QChar(0x2019), QChar(0x2018)})
        s.replace(c, prime);
    for (QChar c : {QChar(u'"'), QChar(0x201C), QChar(0x201D), QChar(0x2033), QChar(0x301E)})
        s.remove(c);
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d*)\\x{2032}(\\d*)\\s*$"));
    const QRegularExpressionMatch m = form.match(s);
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty()))
        return std::nullopt;
    // The digits after the mark are hundredths of the minute number: 3′5 is 3 minutes 50 s.
    QString secs = m.captured(2);
    while (secs.size() < 2)
        secs.append(QLatin1Char('0'));
    if (secs.left(2).toInt() > 59)
        return std::nullopt;
    return MinuteSecondToSeconds(s, true).toDouble();
}

QDate BirthdayOf(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})(\\s+\\d{1,2}:\\d{2}(:\\d{2})?)?$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return QDate();
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

QString ValueText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    bool ok = false;
    const double x = v.toDouble(&ok);
    return ok ? NumberText(x) : v.toString();
}

struct TRange {
    QVariant Min, Max;
    QString Unit;
    int DataLen = 0;
};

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

bool ItemSettingsEmpty(TDM &session)
{
    session.RefreshObjInfoList();
    return session.ObjInfoList->ObjInfos().isEmpty();
}

} // namespace

// ---- Parameters ----

TImportParams TImportParams::Make(int templateKind, int range, const QStringList &itemKeys, const QString &fileName)
{
    TImportParams p;
    p.Template = templateKind;
    p.Range = range;
    p.FileName = fileName;
    p.CheckKeys = QStringLiteral(",1,4,6,7,");
    if (range == irBasic)
        p.CheckKeys += templateKind == itUniversity ? QStringLiteral(",1,2,3,4,5,6,7,8,9,10,11,")
                                                    : QStringLiteral(",1,2,3,4,5,6,7,8,9,");
    if (range == irItems) {
        for (const QString &key : itemKeys)
            p.CheckKeys += QLatin1Char(',') + key;
        p.CheckKeys += QLatin1Char(',');
        p.StoreKeys = p.CheckKeys;
    }
    return p;
}

// ---- Reading ----

TStuImport::TStuImport(const TImportParams &params)
    : FParams(params)
{
    if (params.Template < itPrimary || params.Template > itUniversity || params.Range < irAll || params.Range > irItems)
        throw ELogicError(QStringLiteral("导入模板或导入范围不正确。"));
}

bool TStuImport::Tested(const QString &key) const
{
    return FParams.Range == irAll || FParams.CheckKeys.contains(QLatin1Char(',') + key + QLatin1Char(','));
}

bool TStuImport::Stored(const QString &key) const
{
    if (FParams.Range == irAll)
        return true;
    if (FParams.Range == irBasic)
        return false;
    return FParams.StoreKeys.contains(QLatin1Char(',') + key + QLatin1Char(','));
}

void TStuImport::Read(const QString &fileName)
{
    ReadSheet(TExcelReader::ReadFirstSheet(fileName));
}

void TStuImport::ReadSheet(const TSheetData &sheet)
{
    FRows.clear();
    const QVector<TColumn> &columns = ColumnsOf(FParams.Template);
    for (int r = 2; r <= sheet.RowCount(); ++r) {
        if (sheet.Cell(r, 1).trimmed().isEmpty() && sheet.Cell(r, 2).trimmed().isEmpty()
            && sheet.Cell(r, 4).trimmed().isEmpty())
            continue;
        TStuImportInfo row;
        row.SheetRow = r;
        const QString sex = sheet.Cell(r, 7).trimmed();
        for (int c = 0; c < columns.size(); ++c) {
            const TColumn &column = columns.at(c);
            const int slot = column.GirlSlot && sex != QLatin1String("1") ? column.GirlSlot : column.Slot;
            row[slot] = sheet.Cell(r, c + 1).trimmed();
        }
        if (FParams.Template != itUniversity)
            row[slStuNo] = row[slStuNo].toUpper();
        FRows.append(row);
    }
}

// ---- Checking ----

struct TStuImport::TRowCheck {
    QString *Errors = nullptr;
    bool Full = true;
    QHash<int, TRange> Ranges;
    QHash<int, QString> Nations;
};

void TStuImport::CheckRow(TDM &session, TStuImportInfo &row, TRowCheck &c)
{
    const QString prefix = QStringLiteral("学籍号为 ") + row[slStuNo];
    auto line = [&](const QString &text) { *c.Errors += text + LineEnd; };
    auto fail = [&](const QString &suffix) { line(prefix + suffix); };
    auto typeLine = [&](const QString &label, const QString &suffix) {
        fail(QStringLiteral(" 的学生数据中") + label + suffix);
    };

    // 1. Grade.
    bool gradeOk = false;
    const int grade = row[slGrade].toInt(&gradeOk);
    if (Tested(QStringLiteral("1"))) {
        if (row[slGrade].isEmpty()) {
            fail(QStringLiteral(" 的学生数据中年级编号列有空值，数据不合法。"));
            return;
        }
        // A grade that is no whole number is refused like one outside the list.
        if (!gradeOk || !IsAcceptedGrade(grade)) {
            fail(QStringLiteral(" 的学生数据中年级编号数据不合法。"));
            return;
        }
    }

    // 2. Student number.
    if (Tested(QStringLiteral("4"))) {
        const QString sheetRow = QString::number(row.SheetRow);
        if (row[slStuNo].isEmpty()) {
            line(QStringLiteral("第") + sheetRow + QStringLiteral("行 的学生数据中学籍号列有空值，数据不合法。"));
            return;
        }
        if (!TStuIdentity::IsAlphaNumeric(row[slStuNo]))
            line(QStringLiteral("第") + sheetRow + QStringLiteral("行 的学生数据中学籍号只能是字母和数字的组合，数据不合法。"));
        row[slStuNo] = row[slStuNo].toUpper();
        for (const TIdentityFault fault : TStuIdentity::StuNoFaults(row[slStuNo], grade, TRuleSet::Import)) {
            switch (fault) {
            case fkStuNoLength: fail(QStringLiteral("学生数据中学籍号数据长度必须为19位。")); break;
            case fkStuNoPrefix: fail(QStringLiteral(" 的学生数据中学籍号数据不合法, 必须是G、J、L开头。")); break;
            case fkStuNoDate: fail(QStringLiteral("的学生数据中日期部分(8至15位)不合法。")); break;
            case fkStuNoDateRange: fail(QStringLiteral("的学生数据中学籍号日期部分(8至15位)超出合理区间。")); break;
            case fkStuNoHex2to7: fail(QStringLiteral("的学生数据中学籍号2至7位数据不合法, 必须是字母(A..F)或数字(0..9)的组合。")); break;
            case fkStuNoDigits8to15: fail(QStringLiteral("的学生数据中学籍号8至15位数据不合法, 必须是数字(0..9)的组合。")); break;
            case fkStuNoHex16to18: fail(QStringLiteral("的学生数据中学籍号16至18位数据不合法, 必须是字母(A..F)或数字(0..9)的组合。")); break;
            case fkStuNoLastChar: fail(QStringLiteral("的学生数据中学籍号最后一位数据不合法, 必须是字母X或数字(0..9)。")); break;
            case fkStuNoUniversityLength: fail(QStringLiteral(" 的学生数据中,学籍号超长(20位)。")); break;
            default: break;
            }
        }
    }
    const QString &stuNo = row[slStuNo];

    // 3, 4. Class number and class name.
    if (Tested(QStringLiteral("2"))) {
        if (row[slClassNo].isEmpty()) {
            fail(QStringLiteral(" 的学生数据中班号列有空值，数据不合法。"));
            return;
        }
        if (row[slClassNo].size() > 18) {
            fail(QStringLiteral(" 的学生数据中班号列超过限定长度，数据不合法。"));
            return;
        }
        bool ok = false;
        row[slClassNo].toLongLong(&ok);
        if (!ok)
            typeLine(QStringLiteral("班号"), QStringLiteral("列的值不是有效的整数。"));
    }
    if (Tested(QStringLiteral("3")) && row[slClassName].isEmpty()) {
        fail(QStringLiteral(" 的学生数据中班级列有空值，数据不合法。"));
        return;
    }
    // 5. The user's class right.
    if (Tested(QStringLiteral("2"))) {
        const TDataSet right = session.Open(
            QStringLiteral("Select A.* From Sys_UserGroupDefine A, Sys_GroupDefine B Where A.Class_ID = B.Class_ID and A.GroupNo = B.GroupNo and A.StuYear = B.StuYear   and A.User_ID = :User_ID and A.StuYear = :StuYear and A.Class_ID = :Class_ID and A.GroupNo = :GroupNo and B.GroupName = :GroupName "),
            TParams{{QStringLiteral("User_ID"), session.UserID}, {QStringLiteral("StuYear"), session.ViewYear},
                    {QStringLiteral("Class_ID"), grade}, {QStringLiteral("GroupNo"), row[slClassNo]},
                    {QStringLiteral("GroupName"), row[slClassName]}});
        if (right.IsEmpty()) {
            fail(QStringLiteral(" 的学生，其年级、班级号和班级名不存在、或不在当前用户的管理权限内。"));
            return;
        }
    }

    // 6. The student in the current year.
    if (Tested(QStringLiteral("4"))) {
        if (FParams.Range != irItems) {
            const TDataSet current = session.Open(QStringLiteral("Select Stu_ID, Class_ID, GroupNo From Stu_Main Where StuNO = :Param0 "),
                                               QVariantList{stuNo});
            if (!current.IsEmpty()
                && (current.AsInteger(QStringLiteral("Class_ID")) != grade
                    || current.AsString(QStringLiteral("GroupNo")) != row[slClassNo])) {
                fail(QStringLiteral(" 的学生在当前年中已存在，并且Excel中的年级或班级编号与实际编号不符。"));
                return;
            }
        } else {
            const TDataSet current = session.Open(QStringLiteral("Select Stu_ID, Class_ID From Stu_Main Where StuNO = :StuNO "),
                                               TParams{{QStringLiteral("StuNO"), stuNo}});
            if (current.IsEmpty()) {
                FNotImported += prefix + QStringLiteral(" 的学生未找到，测试结果未导入。") + LineEnd;
                return;
            }
            if (current.AsInteger(QStringLiteral("Class_ID")) != grade)
                fail(QStringLiteral(" 的学生数据中, 其Excel中的年级编号与实际年级编号不符。"));
        }
    }

    // 7. History.
    if (FParams.Range != irItems && c.Full) {
        const TDataSet years = session.Open(QStringLiteral("Select A.Stu_ID, B.Class_ID From His_Main A, His_Year B Where A.Stu_ID = B.Stu_ID and A.StuNo = :StuNO"),
                                         TParams{{QStringLiteral("StuNO"), stuNo}});
        for (int r = 0; r < years.RecordCount(); ++r)
            if (years.Value(r, QStringLiteral("Class_ID")).toInt() >= grade) {
                fail(QStringLiteral(" 的学生的年级编号与其历史数据中的年级存在冲突。"));
                return;
            }
        const TDataSet names = session.Open(QStringLiteral("Select A.Stu_ID, A.StuName From His_Main A Where A.StuNo = :StuNO"),
                                         TParams{{QStringLiteral("StuNO"), stuNo}});
        for (int r = 0; r < names.RecordCount(); ++r)
            if (names.Value(r, QStringLiteral("StuName")).toString() != row[slName]) {
                line(QStringLiteral("学籍号重复。学籍号为 ") + stuNo + QStringLiteral(" 的学生的姓名与其历史数据中的姓名不同。"));
                return;
            }
    }

    // 8. Name.
    if (Tested(QStringLiteral("6"))) {
        if (row[slName].isEmpty())
            fail(QStringLiteral(" 的学生数据中姓名列有空值，数据不合法。"));
        else if (!TStuIdentity::IsValidName(row[slName]))
            fail(QStringLiteral(" 的学生数据中姓名列只能是汉字或字母，数据不合法。"));
    }
    // 9. Nation (an empty cell is reported once, not also as no whole number).
    if (Tested(QStringLiteral("5"))) {
        bool ok = false;
        const int nation = row[slNation].toInt(&ok);
        if (row[slNation].isEmpty()) {
            fail(QStringLiteral(" 的学生数据中民族代码列有空值，数据不合法。"));
        } else if (!ok) {
            typeLine(QStringLiteral("民族代码"), QStringLiteral("列的值不是有效的整数。"));
        } else {
            row[slNation] = QString::number(nation);
            if (!c.Nations.contains(nation))
                fail(QStringLiteral(" 的学生民族代码不合法。"));
        }
    }
    // 10. Sex.
    if (Tested(QStringLiteral("7"))) {
        if (row[slSex].isEmpty()) {
            fail(QStringLiteral(" 的学生数据中性别列有空值，数据不合法。"));
        } else if (row[slSex] != QLatin1String("1") && row[slSex] != QLatin1String("2")) {
            typeLine(QStringLiteral("性别"), QStringLiteral("列的值不是有效的性别编号(有效值为1或2)。"));
            return;
        }
    }
    // 11. Birthday.
    if (Tested(QStringLiteral("8"))) {
        const QDate birthday = BirthdayOf(row[slBirthday]);
        if (row[slBirthday].isEmpty()) {
            fail(QStringLiteral(" 的学生数据中出生日期列有空值，数据不合法。"));
        } else if (!birthday.isValid()) {
            typeLine(QStringLiteral("出生日期"), QStringLiteral("列的值不正确。"));
        } else {
            row[slBirthday] = birthday.toString(QStringLiteral("yyyy-MM-dd"));
            if (!TStuIdentity::BirthYearPlausible(birthday, grade))
                fail(QStringLiteral(" 的学生数据中,出生日期超出正常逻辑值范围。"));
        }
    }
    // 12, 13. Student source and identity card (university template).
    if (FParams.Template == itUniversity && Tested(QStringLiteral("9"))) {
        const QString &area = row[slAreaCode];
        const bool lengthOk = area.size() == 6;
        const bool codeOk = TStuIdentity::IsProvinceCode(area);
        if (!lengthOk)
            fail(QStringLiteral(" 的学生数据中,学生来源代码必须是6位。"));
        if (!codeOk)
            fail(QStringLiteral(" 的学生数据中,学生来源代码不合法。"));
        bool ok = false;
        const int code = area.toInt(&ok);
        if (lengthOk && codeOk) {
            if (!ok)
                typeLine(QStringLiteral("学生来源"), QStringLiteral("列的值不是有效的整数。"));
            else
                row[slAreaCode] = QString::number(code);
        }
    }
    if (FParams.Template == itUniversity && Tested(QStringLiteral("10"))) {
        const QString &card = row[slIDCard];
        if (card.isEmpty()) {
            fail(QStringLiteral(" 的学生数据中身份证号列有空值，数据不合法。"));
        } else {
            if (FParams.Range != irItems && !TStuIdentity::IDCardIsFree(session, stuNo, card))
                fail(QStringLiteral(" 的学生数据中身份证号有重复，数据不合法。"));
            for (const TIdentityFault fault : TStuIdentity::IDCardFaults(card, TRuleSet::Import)) {
                switch (fault) {
                case fkIDCardLength: typeLine(QStringLiteral("身份证号"), QStringLiteral("列的值长度不合法。")); break;
                case fkIDCardProvince: typeLine(QStringLiteral("身份证号"), QStringLiteral("列的值,省份代码不正确。")); break;
                case fkIDCardCheckChar: typeLine(QStringLiteral("身份证号"), QStringLiteral("列的值,校验码不合法。")); break;
                case fkIDCardDate: typeLine(QStringLiteral("身份证号"), QStringLiteral("列的值,日期部分不合法。")); break;
                default: break;
                }
            }
        }
    }
    // 14. Address.
    if (Tested(FParams.Template == itUniversity ? QStringLiteral("11") : QStringLiteral("9")) && row[slAddress].isEmpty())
        fail(QStringLiteral(" 的学生数据中家庭地址列有空值，数据不合法。"));

    // 15. Items. A value that fails its number or minutes-and-seconds test is not range-compared.
    for (const TImportItem &item : Items) {
        const QString key = QLatin1String(item.Key);
        if (!Tested(key) || !Applies(item.Rule, grade, row[slSex]))
            continue;
        const QString label = QString::fromUtf8(item.Label);
        QString &value = row[item.Slot];
        if (value.isEmpty()) {
            typeLine(label, QStringLiteral("列有空值，数据不合法。"));
            continue;
        }
        double x = 0;
        if (item.MinSec && c.Full) {
            const std::optional<double> seconds = MinSecValue(value);
            if (!seconds) {
                fail(QStringLiteral(" 的学生数据中,") + label
                     + QStringLiteral("列的值不是有效的分秒(如：1′33〞, 秒范围：0-59)。"));
                continue;
            }
            x = *seconds;
        } else {
            bool ok = false;
            x = value.toDouble(&ok);
            if (!ok || !std::isfinite(x)) {
                typeLine(label, QStringLiteral("列的值不是有效的实数。"));
                continue;
            }
        }
        value = NumberText(x);
        const auto range = c.Ranges.constFind(item.RangeCode);
        if (range == c.Ranges.constEnd())
            continue;
        const bool low = !range->Min.isNull() && x < range->Min.toDouble();
        const bool high = !range->Max.isNull() && x > range->Max.toDouble();
        if (low || high)
            fail(QStringLiteral(" 的学生数据中,") + label + QStringLiteral("超出标准值范围。") + QStringLiteral("标准值范围：")
                 + ValueText(range->Min) + QStringLiteral(" - ") + ValueText(range->Max) + QLatin1Char(' ') + range->Unit);
    }
    Progress().Step();
}

bool TStuImport::CheckDuplicates(QString &errorList) const
{
    // Rows without a grade or a number have been reported already and are passed over.
    auto usable = [](const TStuImportInfo &r) { return !r[slGrade].isEmpty() && !r[slStuNo].isEmpty(); };
    QHash<QString, int> numbers;
    for (int i = 0; i < FRows.size(); ++i) {
        const TStuImportInfo &row = FRows.at(i);
        if (!usable(row))
            continue;
        const auto it = numbers.constFind(row[slStuNo]);
        if (it != numbers.constEnd()) {
            const TStuImportInfo &first = FRows.at(it.value());
            errorList += QStringLiteral("学生 ") + first[slName] + QStringLiteral(" 与学生 ") + row[slName]
                         + QStringLiteral(" 的学籍号重复，同是 ") + row[slStuNo] + QStringLiteral(" 。") + LineEnd;
            return false;
        }
        numbers.insert(row[slStuNo], i);
    }
    if (FParams.Template != itUniversity)
        return true;
    QHash<QString, int> cards;
    for (int i = 0; i < FRows.size(); ++i) {
        const TStuImportInfo &row = FRows.at(i);
        if (!usable(row) || row[slIDCard].isEmpty())
            continue;
        const auto it = cards.constFind(row[slIDCard]);
        if (it != cards.constEnd()) {
            const TStuImportInfo &first = FRows.at(it.value());
            errorList += QStringLiteral("导入文件中，学生 ") + first[slName] + QStringLiteral(" 与学生 ") + row[slName]
                         + QStringLiteral(" 的身份证号重复，同是 ") + row[slIDCard] + QStringLiteral(" 。") + LineEnd;
            return false;
        }
        cards.insert(row[slIDCard], i);
    }
    return true;
}

bool TStuImport::Check(TDM &session, QString &errorList, bool full)
{
    FNotImported.clear();
    if (ItemSettingsEmpty(session))
        return true;
    TRowCheck c;
    c.Errors = &errorList;
    c.Full = full;
    c.Ranges = LoadItemDict(session, QStringLiteral("Select * from Code03Dict "));
    const TDataSet nations = session.Open(QStringLiteral("Select * from Sys_Nation "));
    for (int r = 0; r < nations.RecordCount(); ++r)
        c.Nations.insert(nations.Value(r, QStringLiteral("Nation_ID")).toInt(),
                         nations.Value(r, QStringLiteral("Nation")).toString());
    const int linesBefore = int(errorList.size());
    Progress().Start(int(FRows.size()));
    for (TStuImportInfo &row : FRows)
        CheckRow(session, row, c);
    if (!CheckDuplicates(errorList))
        return false;
    return errorList.size() == linesBefore;
}

// ---- Storing ----

void TStuImport::Store(TDM &session)
{
    FStored = 0;
    if (!session.IsCurrentYear())
        throw ELogicError(QStringLiteral("只能向当前学年导入数据。"));
    const QHash<int, TRange> dataLens = LoadItemDict(session, QStringLiteral("Select Code, DataLen From Code03Dict "));
    QHash<QString, int> students;
    const TDataSet current = session.Open(QStringLiteral("Select STU_ID, STUNO From STU_Main Order by STUNO "));
    for (int r = 0; r < current.RecordCount(); ++r)
        students.insert(current.Value(r, 1).toString().trimmed().toUpper(), current.Value(r, 0).toInt());
    if (ItemSettingsEmpty(session))
        return;
    QHash<int, QString> nationNames;
    const TDataSet nations = session.Open(QStringLiteral("Select * from Sys_Nation "));
    for (int r = 0; r < nations.RecordCount(); ++r)
        nationNames.insert(nations.Value(r, QStringLiteral("Nation_ID")).toInt(),
                           nations.Value(r, QStringLiteral("Nation")).toString());

    // Every question is asked before the transaction begins, so that no answer is awaited while
    // the database is locked for other installations.
    enum TAction { acNone, acNew, acOverwrite, acItems };
    struct TPlan {
        int Row;
        TAction Action;
        int StuID;
    };
    QVector<TPlan> plan;
    int choice = ecOverwrite;
    for (int i = 0; i < FRows.size(); ++i) {
        const TStuImportInfo &row = FRows.at(i);
        const auto found = students.constFind(row[slStuNo].trimmed().toUpper());
        if (FParams.Range == irItems) {
            if (found != students.constEnd())
                plan.append({i, acItems, found.value()});
            continue;
        }
        if (found == students.constEnd()) {
            plan.append({i, acNew, 0});
            continue;
        }
        if (choice == ecOverwrite || choice == ecSkip) {
            choice = UserDialogs().ExistingStudent(row[slStuNo]);
            if (choice < ecOverwrite || choice > ecSkipAll)
                choice = ecSkip;
        }
        if (choice == ecOverwrite || choice == ecOverwriteAll)
            plan.append({i, acOverwrite, found.value()});
    }

    TTransaction transaction(session.ADOConn);
    Progress().Start(int(plan.size()));
    int stored = 0;
    for (const TPlan &step : plan) {
        const TStuImportInfo &row = FRows.at(step.Row);
        const int grade = row[slGrade].toInt();
        ++stored;
        if (step.Action == acItems) {
            session.Exec(QStringLiteral("Delete From STU_ResultData Where STU_ID = :Param0"), QVariantList{step.StuID});
            QSet<int> existing;
            const TDataSet had = session.Open(QStringLiteral("Select Object_ID From Stu_ObjectData Where Stu_ID = :Param0 "),
                                           QVariantList{step.StuID});
            for (int r = 0; r < had.RecordCount(); ++r)
                existing.insert(had.Value(r, 0).toInt());
            session.Exec(QStringLiteral("Update STU_Main Set TotalNum = -1, TotalText = '', TotalCode = '' Where Stu_ID = :Param0 "),
                    QVariantList{step.StuID});
            for (const TImportItem &item : Items) {
                if (!Applies(item.Rule, grade, row[slSex]) || !Stored(QLatin1String(item.Key)))
                    continue;
                QVariant value;
                if (!row[item.Slot].isEmpty()) {
                    const double x = row[item.Slot].toDouble();
                    const auto dict = dataLens.constFind(item.ObjectID);
                    value = dict == dataLens.constEnd() ? x : RoundByDataLen(dict->DataLen, x);
                }
                if (existing.contains(item.ObjectID))
                    session.Exec(QStringLiteral("Update STU_ObjectData Set ObjectValue = :Param2, ObjectType = :Param3 Where Stu_ID = :Param0 and Object_ID = :Param1 "),
                            QVariantList{step.StuID, item.ObjectID, value, item.ObjectType});
                else
                    session.Exec(QStringLiteral("Insert Into STU_ObjectData(STU_ID, Object_ID, ObjectValue, ObjectType) Values(:Param0,:Param1,:Param2,:Param3)"),
                            QVariantList{step.StuID, item.ObjectID, value, item.ObjectType});
            }
        } else {
            TStudentEdit student;
            student.Fields.Class_ID = grade;
            student.Fields.StuName = row[slName];
            student.Fields.StuNo = row[slStuNo];
            student.Fields.Nation = nationNames.value(row[slNation].toInt());
            student.Fields.Birthday = BirthdayOf(row[slBirthday]);
            student.Fields.GroupName = row[slClassName];
            student.Fields.GroupNo = row[slClassNo];
            student.Fields.Sex = row[slSex] == QLatin1String("1") ? QStringLiteral("男") : QStringLiteral("女");
            student.Fields.Areacode = row[slAreaCode];
            student.Fields.IDCardNo = row[slIDCard];
            student.Fields.Address = row[slAddress];
            for (const TImportItem &item : Items) {
                if (!Applies(item.Rule, grade, row[slSex]))
                    continue;
                if (Stored(QLatin1String(item.Key)))
                    student.Values.append({item.ObjectID, item.ObjectType, row[item.Slot]});
                else if (FParams.Range == irBasic)
                    student.Values.append({item.ObjectID, item.ObjectType, QVariant()});
            }
            if (step.Action == acOverwrite) {
                student.Stu_ID = step.StuID;
                SaveExistingStudent(session, student);
            } else {
                // A student of earlier years keeps the ID of his history.
                const TDataSet history = session.Open(QStringLiteral("Select Stu_ID From HIS_Main Where StuNO = :Param0 "),
                                                   QVariantList{row[slStuNo]});
                student.Stu_ID = history.IsEmpty() ? AllocStudentID(session, 1) : history.Value(0, 0).toInt();
                student.FromHistory = true;
                SaveNewStudent(session, student);
            }
        }
        Progress().Step();
    }
    transaction.Commit();
    FStored = stored;
}

// ---- Templates for users ----

QStringList TStuImport::TemplateHeadings(int templateKind)
{
    QStringList headings;
    for (const TColumn &column : ColumnsOf(templateKind))
        headings.append(QString::fromUtf8(column.Heading));
    return headings;
}

void TStuImport::WriteTemplate(int templateKind, const QString &path)
{
    if (templateKind < itPrimary || templateKind > itUniversity)
        throw ELogicError(QStringLiteral("导入模板不正确。"));
    static const char *SheetNames[] = {"小学模板", "中学模板", "大学模板"};
    TExcelObj x(QString::fromUtf8(SheetNames[templateKind - 1]));
    const QStringList headings = TemplateHeadings(templateKind);
    const QVector<TColumn> &columns = ColumnsOf(templateKind);
    const int last = int(headings.size());
    for (int c = 1; c <= last; ++c) {
        x.SetCellValue(1, c, headings.at(c - 1));
        const int slot = columns.at(c - 1).Slot;
        // Numbers typed as text keep their leading zeros and every digit.
        const bool text = slot == slClassNo || slot == slStuNo || slot == slAreaCode || slot == slIDCard;
        if (text || slot == slBirthday)
            x.FormatRange(2, c, 1000, c, -1, -1, false, false, QStringLiteral("-1"), 0, false, false,
                          text ? NumberFormatText : NumberFormatDate);
        x.SetColumnWidth(c, slot == slStuNo || slot == slIDCard ? 22 : (slot == slAddress ? 24 : 12));
    }
    x.FormatRange(1, 1, 1, last, xlCenter, xlCenter, true, false, QStringLiteral("宋体"), 11, true, false, NumberFormatText);
    x.SetRowHeight(1, 30);
    x.SaveAs(path, xlExcel8);
}

// ---- The run ----

TImportOutcome RunStuImport(TDM &session, const TImportParams &params)
{
    TImportOutcome outcome;
    try {
        TStuImport import(params);
        import.Read(params.FileName);
        outcome.Rows = import.RowCount();
        if (import.RowCount() == 0) {
            outcome.Kind = TImportOutcome::NoData;
            outcome.ErrorText = QStringLiteral("EXCEL中无可导入的数据。") + LineEnd;
            ShowErrorList(QStringLiteral("导入过程未完成！"), QString(), outcome.ErrorText);
            return outcome;
        }
        if (!import.Check(session, outcome.ErrorText, true)) {
            outcome.Kind = TImportOutcome::CheckFailed;
            ShowErrorList(QStringLiteral("导入过程未完成！"), QString(), outcome.ErrorText);
            return outcome;
        }
        import.Store(session);
        outcome.Kind = TImportOutcome::Imported;
        outcome.Stored = import.StoredCount();
        outcome.NotImported = import.NotImported();
        const QString count = QString::number(outcome.Stored);
        if (!outcome.NotImported.isEmpty()) {
            ShowErrorList(QStringLiteral("导入成功！"),
                          QStringLiteral("共导入学生 ") + count + QStringLiteral(" 名.") + LineEnd + QStringLiteral("但下列学生未导入："),
                          outcome.NotImported);
            Progress().SetPercent(100);
        } else {
            MsgHint(QStringLiteral("导入成功。共导入学生 ") + count + QStringLiteral(" 名."));
        }
    } catch (const EQuellaryError &e) {
        outcome.Kind = TImportOutcome::Failed;
        outcome.Message = e.Message();
        MsgHint(QStringLiteral("导入时发生异常。") + LineEnd + QStringLiteral("错误信息：") + e.Message());
    } catch (const std::exception &e) {
        outcome.Kind = TImportOutcome::Failed;
        outcome.Message = QString::fromLocal8Bit(e.what());
        MsgHint(QStringLiteral("导入时发生异常。") + LineEnd + QStringLiteral("错误信息：") + outcome.Message);
    }
    Progress().Finish();
    return outcome;
}
