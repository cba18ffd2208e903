// Demonstration classes and students for a new database.
#include "utDemoData.h"

#include "core/utClock.h"
#include "core/utDBConnection.h"
#include "core/utPubFunction.h"
#include "core/utStandard.h"
#include "core/utSQLDB.h"
#include "utStuIdentity.h"

#include <QDate>
#include <cmath>

namespace {

// Name parts and six-digit area codes for Pick, which needs each list to be non-empty.
const QStringList kSurnames = {
    QStringLiteral("王"), QStringLiteral("李"), QStringLiteral("张"), QStringLiteral("刘"), QStringLiteral("陈"),
    QStringLiteral("杨"), QStringLiteral("黄"), QStringLiteral("赵"), QStringLiteral("吴"), QStringLiteral("周"),
    QStringLiteral("徐"), QStringLiteral("孙"), QStringLiteral("马"), QStringLiteral("朱"), QStringLiteral("胡"),
    QStringLiteral("郭"), QStringLiteral("何"), QStringLiteral("高"), QStringLiteral("林"), QStringLiteral("罗")};
const QStringList kGivenBoy = {
    QStringLiteral("伟"), QStringLiteral("强"), QStringLiteral("磊"), QStringLiteral("军"), QStringLiteral("洋"),
    QStringLiteral("勇"), QStringLiteral("杰"), QStringLiteral("涛"), QStringLiteral("明"), QStringLiteral("超"),
    QStringLiteral("浩"), QStringLiteral("宇"), QStringLiteral("晨"), QStringLiteral("博"), QStringLiteral("文")};
const QStringList kGivenGirl = {
    QStringLiteral("芳"), QStringLiteral("娜"), QStringLiteral("敏"), QStringLiteral("静"), QStringLiteral("丽"),
    QStringLiteral("艳"), QStringLiteral("娟"), QStringLiteral("秀"), QStringLiteral("霞"), QStringLiteral("欣"),
    QStringLiteral("怡"), QStringLiteral("婷"), QStringLiteral("雪"), QStringLiteral("琳"), QStringLiteral("悦")};
const QStringList kProvinces = {QStringLiteral("110000"), QStringLiteral("310000"), QStringLiteral("320000"),
                                QStringLiteral("330000"), QStringLiteral("440000"), QStringLiteral("510000")};

// Minute-second cells hold text and are converted to seconds; other cells are read as plain
// numbers.
double ThresholdNumber(int item, const QVariant &cell)
{
    if (IsMinuteSecondItem(item))
        return MinuteSecondToSeconds(cell.toString(), true).toDouble();
    return cell.toDouble();
}

} // namespace

// Every random draw comes from FRandom seeded by setup.Seed, so the data depends only on the seed
// and the order of calls.
TDemoData::TDemoData(TDBConnection *connection, const TSchoolSetup &setup)
    : FConnection(connection), FSetup(setup), FRandom(setup.Seed)
{
}

double TDemoData::Uniform(double low, double high)
{
    return std::uniform_real_distribution<double>(low, high)(FRandom);
}

QString TDemoData::Pick(const QStringList &list)
{
    return list.at(std::uniform_int_distribution<int>(0, list.size() - 1)(FRandom));
}

// Caches DataLen, MinValue and MaxValue by item code; Generate calls it first because ItemValue
// and CreateValues read FItems.
void TDemoData::LoadItems()
{
    const TDataSet items = TSQLDB(FConnection).Open(QStringLiteral("Select * From Code03Dict"));
    for (int row = 0; row < items.RecordCount(); ++row)
        FItems.insert(items.Value(row, QStringLiteral("Code")).toInt(),
                      {items.Value(row, QStringLiteral("DataLen")).toInt(),
                       items.Value(row, QStringLiteral("MinValue")).toDouble(),
                       items.Value(row, QStringLiteral("MaxValue")).toDouble()});
}

void TDemoData::Generate()
{
    LoadItems();
    const QVector<TClassDef> classes = CreateClasses();
    for (int i = 0; i < FSetup.DemoStudents; ++i)
        CreateStudent(i + 1, classes.at(i % classes.size()));
    // Ids run from 1 to DemoStudents, so MAXID becomes the highest id used.
    TSQLDB(FConnection).RunSQL(QStringLiteral("Update Sys_Param Set ParamValue = :Param0 Where ParamName = 'MAXID'"),
                               {QString::number(FSetup.DemoStudents)});
}

QVector<TDemoData::TClassDef> TDemoData::CreateClasses()
{
    TSQLDB db(FConnection);
    QVector<TClassDef> classes;
    for (int grade : GradesOfSchoolType(FSetup.SchoolType)) {
        // Class_ID is the grade itself and GroupNo adds k in two digits: a grade of 11 gives 1101
        // and 1102, named 1班 and 2班.
        for (int k = 1; k <= 2; ++k) {
            // The name holds no grade: the class keeps it when the rollover moves it up a grade.
            const TClassDef klass{grade, QStringLiteral("%1%2").arg(grade).arg(k, 2, 10, QLatin1Char('0')),
                                  QStringLiteral("%1班").arg(k)};
            db.RunSQL(QStringLiteral("Insert Into Sys_GroupDefine(Class_ID, GroupNo, GroupName, StuYear) "
                                     "Values(:Param0, :Param1, :Param2, :Param3)"),
                      {klass.Grade, klass.GroupNo, klass.GroupName, FSetup.CurYear});
            db.RunSQL(QStringLiteral("Insert Into Sys_UserGroupDefine(User_ID,Class_ID,GroupNo,StuYear) "
                                     "Values(:Param0,:Param1,:Param2,:Param3)"),
                      {0, klass.Grade, klass.GroupNo, FSetup.CurYear});
            classes.append(klass);
        }
    }
    return classes;
}

void TDemoData::CreateStudent(int stuID, const TClassDef &klass)
{
    const bool boy = std::bernoulli_distribution(0.5)(FRandom);
    const QString sex = boy ? QStringLiteral("男") : QStringLiteral("女");
    // One given character always, a second with chance 0.6, both from the list of the drawn sex.
    const QString name = Pick(kSurnames) + Pick(boy ? kGivenBoy : kGivenGirl)
                         + (std::bernoulli_distribution(0.6)(FRandom) ? Pick(boy ? kGivenBoy : kGivenGirl) : QString());
    const int age = NominalAgeOfGrade(klass.Grade);
    // 1 January of CurYear minus the nominal age, moved by -120 to +240 days, so some birthdays
    // fall in the year before.
    const QDate birthday = QDate(FSetup.CurYear - age, 1, 1).addDays(std::uniform_int_distribution<int>(-120, 240)(FRandom));
    // Only grades 41 and up get an area code and an ID card number; the others store both empty.
    const bool university = klass.Grade >= 41;
    QString stuNo;
    QString areaCode;
    QString idCard;
    if (university) {
        // Id 7 gives CurYear followed by 00000007.
        stuNo = QStringLiteral("%1%2").arg(FSetup.CurYear).arg(stuID, 8, 10, QLatin1Char('0'));
        areaCode = Pick(kProvinces);
        // Six fixed digits, yyyyMMdd and the id modulo 1000 in three digits make 17 characters (id
        // 1234 ends in 234); IDCardCheckChar adds the eighteenth.
        const QString first17 = QStringLiteral("110101") + birthday.toString(QStringLiteral("yyyyMMdd"))
                                + QStringLiteral("%1").arg(stuID % 1000, 3, 10, QLatin1Char('0'));
        idCard = first17 + TStuIdentity::IDCardCheckChar(first17);
    } else {
        // G, the six-digit id, the eight-digit birthday and a random four-digit number: 19
        // characters while ids stay below one million.
        stuNo = QStringLiteral("G%1%2%3")
                    .arg(stuID, 6, 10, QLatin1Char('0'))
                    .arg(birthday.toString(QStringLiteral("yyyyMMdd")))
                    .arg(std::uniform_int_distribution<int>(0, 9999)(FRandom), 4, 10, QLatin1Char('0'));
    }
    // Nation_ID is 1 nine times in ten, else 2 to 56; the totals are written as -1 and empty
    // texts, and nothing here computes them.
    TSQLDB(FConnection).RunSQL(
        QStringLiteral("Insert Into STU_Main (Stu_ID,STUName,Class_ID,GroupNo,GroupName,Sex,Birthday,Nation_ID,StuNO,Address, "
                       "AreaCode, IDCardNo, CreateDate,TotalNum,Totaltext,TotalCode,AddNum) Values(:Param0,:Param1,:Param2,"
                       ":Param3,:Param4,:Param5,:Param6,:Param7,:Param8,:Param9,:Param10,:param11,:Param12,-1, '', '', 0)"),
        {stuID, name, klass.Grade, klass.GroupNo, klass.GroupName, sex, birthday,
         std::bernoulli_distribution(0.9)(FRandom) ? 1 : std::uniform_int_distribution<int>(2, 56)(FRandom), stuNo,
         QStringLiteral("示例市示例路%1号").arg(stuID), areaCode, idCard, TClock::Now()});
    CreateValues(stuID, klass.Grade, sex, age);
}

void TDemoData::CreateValues(int stuID, int grade, const QString &sex, int age)
{
    TSQLDB db(FConnection);
    // Items set in Obj_Info for this grade and sex; Class_ID is matched against the grade, as the
    // demo classes use the grade as their Class_ID.
    const TDataSet settings = db.Open(
        QStringLiteral("Select A.Object_ID, B.ObjectType From Obj_Info A, Code03Dict B Where A.Object_ID = B.Code "
                       "and A.Class_ID = :Class_ID and A.Sex = :Sex Order by B.ObjectType"),
        TParams{{QStringLiteral("Class_ID"), grade}, {QStringLiteral("Sex"), sex}});
    const auto insert = [&](int item, const QVariant &value, int type) {
        db.RunSQL(QStringLiteral("Insert Into STU_ObjectData(STU_ID, Object_ID, ObjectValue, ObjectType) "
                                 "Values(:Param0,:Param1,:Param2,:Param3)"),
                  {stuID, item, value, type});
    };
    for (int row = 0; row < settings.RecordCount(); ++row) {
        const int item = settings.Value(row, 0).toInt();
        // The BMI item stores no value of its own: a height and a weight are drawn and stored as
        // item types 1 and 2.
        if (item == rcBMI) {
            const bool boy = sex == QStringLiteral("男");
            // Grows 6.2 per year from 110 at age 6, ±8, clamped to 100..188 for boys or 100..176
            // for girls: age 12 gives 139.2 to 155.2.
            const double height = std::clamp(110.0 + 6.2 * (age - 6) + Uniform(-8, 8), 100.0, boy ? 188.0 : 176.0);
            // 14 to 19 plus 0.35 per year over 10, and 5 more for about 15%: at age 12 that is
            // 14.7 to 19.7, or 19.7 to 24.7.
            const double bmi = Uniform(14.0, 19.0) + 0.35 * std::max(0, age - 10) + (Uniform(0, 1) < 0.15 ? 5 : 0);
            // Height in metres squared: BMI 17 at 150 gives 38.25 before rounding.
            const double weight = bmi * (height / 100) * (height / 100);
            insert(icHeight, RoundByDataLen(FItems.value(icHeight).DataLen, height), 1);
            insert(icWeight, RoundByDataLen(FItems.value(icWeight).DataLen, weight), 2);
        } else if (item == rcVitalCapacity) {
            insert(icVitalCapacity, ItemValue(icVitalCapacity, grade, sex), 3);
        } else {
            insert(item, ItemValue(item, grade, sex), settings.Value(row, 1).toInt());
        }
    }
}

QVariant TDemoData::ItemValue(int item, int grade, const QString &sex)
{
    // Thresholds are cached per score table and item in FRanges, so each column is read once.
    const QString table = ScoreTableOf(grade, SexCodeOf(sex));
    const QString key = table + QLatin1Char('/') + QString::number(item);
    if (!FRanges.contains(key)) {
        const QString column = QStringLiteral("Obj_%1").arg(item);
        const TDataSet rows = TSQLDB(FConnection).Open(
            QStringLiteral("Select GradeNum, %1 From %2 Where %1 IS NOT Null Order by GradeNum ").arg(column, table));
        // With no thresholds the value is an empty QVariant and nothing is cached, so the query
        // repeats for the next student.
        if (rows.IsEmpty())
            return QVariant();
        // The lowest GradeNum row gives lowest and the last row gives best; the interpolation
        // below works whichever of the two is larger.
        FRanges.insert(key, {ThresholdNumber(item, rows.Value(0, 1)), ThresholdNumber(item, rows.Value(rows.RecordCount() - 1, 1))});
    }
    const auto [lowest, best] = FRanges.value(key);
    // Most students land between the 10- and 100-point thresholds; a few fall short or go beyond.
    const double position = std::clamp(std::normal_distribution<double>(0.62, 0.3)(FRandom), -0.15, 1.25);
    const TItemDef def = FItems.value(item);
    // Lowest 10, best 20 and position 0.62 give 16.2, which is then clamped to the item's
    // MinValue..MaxValue and rounded to DataLen.
    const double value = std::clamp(lowest + position * (best - lowest), def.MinValue, def.MaxValue);
    return RoundByDataLen(def.DataLen, value);
}

TSeedHook TDemoData::Seed(const TSchoolSetup &setup)
{
    // No demo students gives an empty hook, so the builder seeds nothing.
    if (setup.DemoStudents <= 0)
        return {};
    // The hook holds a reference to setup, so it may only run while the caller's setup is alive.
    return [&setup](TDBConnection &connection) { TDemoData(&connection, setup).Generate(); };
}

// Passes the hook from Seed, so demo students are added only when DemoStudents is positive.
QString TDemoData::CreateSchool(const QString &home, const TSchoolSetup &setup)
{
    return TDatabaseBuilder::Create(home, setup, Seed(setup));
}

void TDemoData::CreateSchoolOnServer(const TServerAddress &address, const TSchoolSetup &setup)
{
    TDatabaseBuilder::CreateOnServer(address, setup, Seed(setup));
}
