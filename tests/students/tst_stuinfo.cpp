// The student record: loading in the current and a history year, the check before scoring, the
// storing of a result set, and the statements that save a student from the editor.

#include "core/utClock.h"
#include "core/utErrors.h"
#include "core/utPubFunction.h"
#include "core/utSQLDB.h"
#include "core/utTransaction.h"
#include "students/utStuInfoClass.h"
#include "support/TTestHome.h"

#include <QtTest>

#include <memory>

namespace {

// Stored in upper case; checkForGrading also uses its lower-case form to show that history numbers
// match without regard to letter case.
const QString PupilNo = QStringLiteral("G110105201801011234");

// Writes one Stu_Main row. Grade, nation, number and name vary; the rest is fixed, including a
// girl, group 0901, AddNum 2, total 85.5 and code 02. The loading tests compare against these
// fixed values.
void AddCurrentStudent(TDM &session, int id, int grade, int nationID, const QString &stuNo = PupilNo,
                       const QString &name = QStringLiteral("张三"))
{
    session.Exec(QStringLiteral("Insert Into Stu_Main (Stu_ID, StuName, Class_ID, GroupNo, GroupName, Sex, Birthday, Nation_ID, StuNo, "
                           "Address, AreaCode, IDCardNo, AddNum, TotalNum, TotalText, TotalCode) "
                           "Values (:Param0, :Param1, :Param2, '0901', '九一班', '女', :Param3, :Param4, :Param5, '北京市', "
                           "'110000', '110101200001010010', 2, 85.5, '良好', '02')"),
            QVariantList{id, name, grade, QDate(2018, 3, 1), nationID, stuNo});
}

// One STU_ObjectData row; a null QVariant stores a null value.
void AddValue(TDM &session, int id, int item, const QVariant &value, int type)
{
    session.Exec(QStringLiteral("Insert Into STU_ObjectData(STU_ID, Object_ID, ObjectValue, ObjectType) Values(:Param0,:Param1,:Param2,:Param3)"),
            QVariantList{id, item, value, type});
}

// One result row with score 80, code 02 and a fixed text, for tests that check whether results are
// deleted or kept.
void AddResult(TDM &session, int id, int resultID)
{
    session.Exec(QStringLiteral("Insert Into STU_ResultData(STU_ID, Result_ID, ResultValue, ResultCode, ResultText) Values(:Param0, :Param1, 80, '02', '良好')"),
            QVariantList{id, resultID});
}

// A His_Main person row for a boy born 2016-07-08, in Shanghai with area 310000.
void AddHistoryMain(TDM &session, int id, const QString &stuNo, const QString &name, int nationID = 1)
{
    session.Exec(QStringLiteral("Insert Into His_Main (Stu_ID, StuName, Sex, Birthday, Nation_ID, StuNo, Address, AreaCode, IDCardNo) "
                           "Values (:Param0, :Param1, '男', :Param2, :Param3, :Param4, '上海市', '310000', '')"),
            QVariantList{id, name, QDate(2016, 7, 8), nationID, stuNo});
}

// A His_Year row for one year. The group is fixed at 3, AddNum at 1, and the total defaults to -1.
void AddHistoryYear(TDM &session, int id, int year, int grade, double total = -1)
{
    session.Exec(QStringLiteral("Insert Into His_Year (Stu_ID, StuYear, Class_ID, GroupNo, GroupName, AddNum, TotalNum, TotalText, TotalCode) "
                           "Values (:Param0, :Param1, :Param2, '3', '三班', 1, :Param3, '及格', '03')"),
            QVariantList{id, year, grade, total});
}

// Every loaded field of two records of the same student.
void CompareLoaded(const TStuInfo &many, const TStuInfo &one)
{
    QCOMPARE(many.Found(), one.Found());
    QCOMPARE(many.Stu_ID, one.Stu_ID);
    QCOMPARE(many.Class_ID, one.Class_ID);
    QCOMPARE(many.ClassName, one.ClassName);
    QCOMPARE(many.StuNo, one.StuNo);
    QCOMPARE(many.StuName, one.StuName);
    QCOMPARE(many.SexCode, one.SexCode);
    QCOMPARE(many.Sex, one.Sex);
    QCOMPARE(many.Birthday, one.Birthday);
    QCOMPARE(many.GroupNo, one.GroupNo);
    QCOMPARE(many.GroupName, one.GroupName);
    QCOMPARE(many.Nation_ID, one.Nation_ID);
    QCOMPARE(many.Nation, one.Nation);
    QCOMPARE(many.Address, one.Address);
    QCOMPARE(many.Areacode, one.Areacode);
    QCOMPARE(many.AddNum, one.AddNum);
    QCOMPARE(many.TotalNum, one.TotalNum);
    QCOMPARE(many.TotalText, one.TotalText);
    QCOMPARE(many.IDCardNo, one.IDCardNo);
    QCOMPARE(many.TotalCode, one.TotalCode);
    QCOMPARE(many.Values.size(), one.Values.size());
    for (int i = 0; i < one.Values.size(); ++i) {
        QCOMPARE(many.Values.at(i).Object_ID, one.Values.at(i).Object_ID);
        QCOMPARE(many.Values.at(i).ObjectValue, one.Values.at(i).ObjectValue);
        QCOMPARE(many.Values.at(i).ObjectType, one.Values.at(i).ObjectType);
        QCOMPARE(many.Values.at(i).Field, one.Values.at(i).Field);
        QCOMPARE(many.Values.at(i).NotANumber, one.Values.at(i).NotANumber);
    }
}

// Returns a null QVariant when the query gives no rows, so Count on an empty result reads as 0.
QVariant One(TDM &session, const QString &sql, const QVariantList &params)
{
    const TDataSet rows = session.Open(sql, params);
    return rows.IsEmpty() ? QVariant() : rows.Field(0);
}

int Count(TDM &session, const QString &sql, const QVariantList &params)
{
    return One(session, sql, params).toInt();
}

// A result row as the engine returns it: Result_ID, score, code, text, value, type, bonus value, bonus.
TResultRec ResultRow(int id, double score, const QString &code, const QString &text, const QVariant &value,
                     int type, double addValue = 0, double addNum = 0)
{
    return TResultRec{id, score, code, text, value, type, addValue, addNum};
}

// The editor's save runs in a transaction of its own here.
int SaveNew(TDM &session, const TStudentEdit &student)
{
    // Both save calls need an open transaction, as storeOneItemKeepsStudentTotals shows for result
    // storing; Commit is only reached when the save returns.
    TTransaction transaction(session.ADOConn);
    const int id = SaveNewStudent(session, student);
    transaction.Commit();
    return id;
}

int SaveExisting(TDM &session, const TStudentEdit &student)
{
    TTransaction transaction(session.ADOConn);
    const int id = SaveExistingStudent(session, student);
    transaction.Commit();
    return id;
}

// Stores a result set as a grading run does, in a transaction of its own.
void StoreGrade(TDM &session, int id, const TResultSet &result, bool oneItem = false)
{
    // oneItem picks SaveObjectGradeResult, which replaces the stored results but leaves the
    // student's totals alone; otherwise SaveGradeResult also copies the total row into them.
    TTransaction transaction(session.ADOConn);
    if (oneItem)
        TStuInfo::SaveObjectGradeResult(session, id, result);
    else
        TStuInfo::SaveGradeResult(session, id, result);
    transaction.Commit();
}

// Text fields are padded with blanks so the save tests can check that the stored values are
// trimmed.
TStudentEdit NewPupil()
{
    TStudentEdit s;
    s.Fields.Class_ID = 11;
    s.Fields.StuName = QStringLiteral(" 张三 ");
    s.Fields.StuNo = QStringLiteral(" G110105201801011234 ");
    s.Fields.Nation = QStringLiteral("汉族");
    s.Fields.Birthday = QDate(2018, 3, 1);
    s.Fields.GroupName = QStringLiteral(" 一班 ");
    s.Fields.GroupNo = QStringLiteral(" 0101 ");
    s.Fields.Sex = QStringLiteral("男");
    s.Fields.Areacode = QStringLiteral(" 110000 ");
    s.Fields.IDCardNo = QStringLiteral(" 110101200001010010 ");
    s.Fields.Address = QStringLiteral(" 北京市海淀区 ");
    return s;
}

} // namespace

class TestStuInfo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The seconds are set so saveNewStudent can check that CreateDate keeps the full time.
        TClock::SetNow([] { return QDateTime(QDate(2025, 9, 15), QTime(10, 30, 5)); });
        FHome = std::make_unique<TTestHome>();
        // The Han nation id; students saved with Nation "汉族" must get it as Nation_ID.
        FHan = GetNationID(FHome->Dm, QStringLiteral("汉族"));
        QVERIFY(FHan > 0);
        // Known dictionary rows, so that the tests do not depend on the shipped values.
        FHome->Dm.Exec(QStringLiteral("Update Code03Dict Set DataLen = 1, MinValue = 80, MaxValue = 220, Unit = '厘米' Where Code = 1"));
        FHome->Dm.Exec(QStringLiteral("Update Code03Dict Set DataLen = 1, MinValue = 10, MaxValue = 160, Unit = '千克' Where Code = 2"));
        FHome->Dm.Exec(QStringLiteral("Update Code03Dict Set DataLen = 0, MinValue = 300, MaxValue = 8000, Unit = '毫升' Where Code = 4"));
        FHome->Dm.Exec(QStringLiteral("Update Code03Dict Set DataLen = 1 Where Code = 5"));
        FHome->Dm.Exec(QStringLiteral("Update Code03Dict Set DataLen = 2 Where Code = 7"));
        FHome->Dm.Exec(QStringLiteral("Update Code03Dict Set DataLen = 1, MinValue = 0.5, MaxValue = 5.3, Unit = '' Where Code = 30"));
        // Item names are read after the updates and used to build the expected range messages.
        FHeight = ItemName(1);
        FWeight = ItemName(2);
    }
    void cleanupTestCase()
    {
        FHome.reset();
        TClock::SetNow({});
    }
    void init()
    {
        // The same reset as the editor test: both current and history student data go before each
        // test, while the dictionary changes from initTestCase stay.
        for (const char *table : {"Stu_Main", "STU_ObjectData", "STU_ResultData", "His_Main", "His_Year",
                                  "HIS_ObjectData", "HIS_ResultData"})
            FHome->Dm.Exec(QStringLiteral("Delete From ") + QLatin1String(table));
        // Several tests move ViewYear to a history year; this puts it back.
        FHome->Dm.ViewYear = FHome->Dm.CurYear;
    }

    // ---- loading ----

    void loadCurrentYear()
    {
        AddCurrentStudent(FHome->Dm, 10, 11, FHan);
        AddValue(FHome->Dm, 10, 4, 3456.7, 3);   // DataLen 0: cut to 3456
        AddValue(FHome->Dm, 10, 2, QVariant(), 2);
        AddValue(FHome->Dm, 10, 1, 170.55, 1);   // DataLen 1: 170.6
        // This row belongs to student 11 and must not appear in student 10's values.
        AddValue(FHome->Dm, 11, 1, 150.0, 1);    // another student's

        // Loading goes by ViewYear; here that is the current year, so Stu_Main and STU_ObjectData
        // are read.
        const TStuInfo s(FHome->Dm, 10);
        QCOMPARE(s.Stu_ID, 10);
        QCOMPARE(s.Class_ID, 11);
        QCOMPARE(s.ClassName, GradeNameOf(FHome->Dm, 11));
        QVERIFY(!s.ClassName.isEmpty());
        QCOMPARE(s.StuNo, PupilNo);
        QCOMPARE(s.StuName, QStringLiteral("张三"));
        QCOMPARE(s.Sex, QStringLiteral("女"));
        // Sex "女" loads as SexCode 2; loadMaleSexCode checks that "男" gives 1.
        QCOMPARE(s.SexCode, 2);
        QCOMPARE(s.Birthday, QDate(2018, 3, 1));
        QCOMPARE(s.GroupNo, QStringLiteral("0901"));
        QCOMPARE(s.GroupName, QStringLiteral("九一班"));
        QCOMPARE(s.Nation_ID, FHan);
        QCOMPARE(s.Nation, QStringLiteral("汉族"));
        QCOMPARE(s.Address, QStringLiteral("北京市"));
        QCOMPARE(s.Areacode, QStringLiteral("110000"));
        QCOMPARE(s.AddNum, 2.0);
        QCOMPARE(s.TotalNum, 85.5);
        QCOMPARE(s.TotalText, QStringLiteral("良好"));
        QCOMPARE(s.IDCardNo, QStringLiteral("110101200001010010"));
        QCOMPARE(s.TotalCode, QStringLiteral("02"));
        // No STU_ResultData rows were added, so the stored results are empty.
        QVERIFY(s.StoredResults().isEmpty());

        // Values come back in Object_ID order (1, 2, 4), though they were inserted as 4, 2, 1.
        // Each one is rounded by its item's DataLen and given a field name "Obj_" plus its id.
        QCOMPARE(s.Values.size(), 3);
        QCOMPARE(s.Values.at(0).Object_ID, 1);
        QCOMPARE(s.Values.at(0).ObjectValue.toDouble(), 170.6);
        QCOMPARE(s.Values.at(0).ObjectType, 1);
        QCOMPARE(s.Values.at(0).Field, QStringLiteral("Obj_1"));
        QCOMPARE(s.Values.at(1).Object_ID, 2);
        QVERIFY(s.Values.at(1).ObjectValue.isNull());
        QCOMPARE(s.Values.at(2).Object_ID, 4);
        QCOMPARE(s.Values.at(2).ObjectValue.toDouble(), 3456.0);
    }

    void loadMaleSexCode()
    {
        AddCurrentStudent(FHome->Dm, 10, 11, FHan);
        FHome->Dm.Exec(QStringLiteral("Update Stu_Main Set Sex = '男' Where Stu_ID = 10"));
        const TStuInfo s(FHome->Dm, 10);
        QCOMPARE(s.SexCode, 1);
    }

    void loadHistoryYear()
    {
        // Two history years for one student; the viewed year (CurYear - 1) must give grade 12,
        // total 75.5 and value 140.04 shown as 140.0, not the older year's grade 11 and 130.
        const int year = FHome->Dm.CurYear - 1;
        AddHistoryMain(FHome->Dm, 20, PupilNo, QStringLiteral("李雷"), FHan);
        AddHistoryYear(FHome->Dm, 20, year - 1, 11, 70);
        AddHistoryYear(FHome->Dm, 20, year, 12, 75.5);
        FHome->Dm.Exec(QStringLiteral("Insert Into HIS_ObjectData(Stu_ID, StuYear, Object_ID, ObjectValue, ObjectType) Values (20, :Param0, 1, 140.04, 1)"),
                QVariantList{year});
        FHome->Dm.Exec(QStringLiteral("Insert Into HIS_ObjectData(Stu_ID, StuYear, Object_ID, ObjectValue, ObjectType) Values (20, :Param0, 1, 130, 1)"),
                QVariantList{year - 1});
        // A current-year row of the same id must not be read while a history year is viewed.
        AddCurrentStudent(FHome->Dm, 20, 13, FHan, QStringLiteral("X"), QStringLiteral("X"));

        FHome->Dm.ViewYear = year;
        const TStuInfo s(FHome->Dm, 20);
        QCOMPARE(s.Class_ID, 12);
        QCOMPARE(s.ClassName, GradeNameOf(FHome->Dm, 12));
        QCOMPARE(s.StuName, QStringLiteral("李雷"));
        QCOMPARE(s.StuNo, PupilNo);
        QCOMPARE(s.Sex, QStringLiteral("男"));
        QCOMPARE(s.SexCode, 1);
        QCOMPARE(s.Birthday, QDate(2016, 7, 8));
        QCOMPARE(s.GroupNo, QStringLiteral("3"));
        QCOMPARE(s.GroupName, QStringLiteral("三班"));
        QCOMPARE(s.Nation, QStringLiteral("汉族"));
        QCOMPARE(s.Address, QStringLiteral("上海市"));
        QCOMPARE(s.Areacode, QStringLiteral("310000"));
        QCOMPARE(s.AddNum, 1.0);
        QCOMPARE(s.TotalNum, 75.5);
        QCOMPARE(s.TotalText, QStringLiteral("及格"));
        QCOMPARE(s.Values.size(), 1);
        QCOMPARE(s.Values.at(0).ObjectValue.toDouble(), 140.0);
    }

    void missingNationLoadsEmpty()
    {
        AddCurrentStudent(FHome->Dm, 30, 11, 9999);
        AddValue(FHome->Dm, 30, 1, 160.0, 1);
        // An ethnic group the dictionary does not know leaves only its name empty: the student,
        // his number and his values load, so a check can name him.
        const TStuInfo s(FHome->Dm, 30);
        QVERIFY(s.Found());
        QCOMPARE(s.Stu_ID, 30);
        QCOMPARE(s.Class_ID, 11);
        QCOMPARE(s.StuNo, PupilNo);
        QCOMPARE(s.StuName, QStringLiteral("张三"));
        QCOMPARE(s.Nation_ID, 9999);
        QVERIFY(s.Nation.isEmpty());
        QCOMPARE(s.TotalNum, 85.5);
        QCOMPARE(s.Birthday, QDate(2018, 3, 1));
        QCOMPARE(s.Values.size(), 1);
    }

    void missingStudentLoadsEmpty()
    {
        // An unknown id keeps the id asked for, leaves Class_ID at 0 and loads no number and no
        // values.
        const TStuInfo s(FHome->Dm, 4242);
        QCOMPARE(s.Stu_ID, 4242);
        QCOMPARE(s.Class_ID, 0);
        QVERIFY(s.StuNo.isEmpty());
        QVERIFY(s.Values.isEmpty());
    }

    // Reading many students at once gives each the record loading it alone gives, in the order
    // of the IDs, an ID listed twice in both places and an unknown one not found.
    void loadManyAsOneByOne_data()
    {
        QTest::addColumn<bool>("historyYear");
        QTest::newRow("current year") << false;
        QTest::newRow("history year") << true;
    }
    void loadManyAsOneByOne()
    {
        QFETCH(bool, historyYear);
        const int year = FHome->Dm.CurYear - 1;
        AddCurrentStudent(FHome->Dm, 10, 11, FHan);
        // Student 10 mirrors loadCurrentYear. Student 11 has an unknown nation (9999), and its
        // history year keeps the default total -1.
        AddValue(FHome->Dm, 10, 4, 3456.7, 3);
        AddValue(FHome->Dm, 10, 2, QVariant(), 2);
        AddValue(FHome->Dm, 10, 1, 170.55, 1);
        AddCurrentStudent(FHome->Dm, 11, 12, 9999, QStringLiteral("N2"), QStringLiteral("李四"));
        // A file written by an older program may hold text in a number column; a server's
        // number column holds numbers only.
        AddValue(FHome->Dm, 11, 1, FHome->OnServer() ? QVariant(171.5) : QVariant(QStringLiteral("abc")), 1);
        AddHistoryMain(FHome->Dm, 10, PupilNo, QStringLiteral("张三"), FHan);
        AddHistoryYear(FHome->Dm, 10, year, 12, 75.5);
        AddHistoryMain(FHome->Dm, 11, QStringLiteral("N2"), QStringLiteral("李四"), 9999);
        AddHistoryYear(FHome->Dm, 11, year, 13);
        // Both students get a history value for item 2 in the year, which only the history-year
        // row reads.
        for (int id : {10, 11})
            FHome->Dm.Exec(QStringLiteral("Insert Into HIS_ObjectData(Stu_ID, StuYear, Object_ID, ObjectValue, ObjectType) Values (:Param0, :Param1, 2, 40.26, 2)"),
                           QVariantList{id, year});
        if (historyYear)
            FHome->Dm.ViewYear = year;

        // Student 11 is listed twice and 4242 does not exist. The result must have one record per
        // position, in the same order.
        const QVector<int> ids{11, 4242, 10, 11};
        const std::vector<TStuInfo> many = TStuInfo::LoadMany(FHome->Dm, ids);
        QCOMPARE(int(many.size()), ids.size());
        for (int i = 0; i < ids.size(); ++i) {
            CompareLoaded(many.at(i), TStuInfo(FHome->Dm, ids.at(i)));
            // A QCOMPARE failing inside CompareLoaded returns only from that helper, so the
            // failure is checked here and the student is named.
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("student %1").arg(ids.at(i))));
        }
        QVERIFY(!many.at(1).Found());
        QVERIFY(many.at(0).Found());
        QVERIFY(!many.at(0).Values.isEmpty());
        // An empty id list loads nothing.
        QVERIFY(TStuInfo::LoadMany(FHome->Dm, {}).empty());
    }

    // ---- the check before scoring ----

    void checkForGrading_data()
    {
        QTest::addColumn<int>("historyGrade");      // 0: no history student
        QTest::addColumn<QString>("historyName");
        QTest::addColumn<QString>("values");        // "item=value;..."
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("historyNo");
        // The expected lines: the grade conflict, the name conflict, and a builder for a range
        // line naming the item and its bounds.
        const QString grade = QStringLiteral("学籍号为 ") + PupilNo + QStringLiteral(" 的学生的年级编号与其历史数据中的年级存在冲突。");
        const QString name = QStringLiteral("学籍号重复。学籍号为 ") + PupilNo + QStringLiteral(" 的学生的姓名与其历史数据中的姓名不同。");
        auto range = [](const QString &item, const QString &bounds) {
            return QStringLiteral("学籍号为 ") + PupilNo + QStringLiteral(" 的学生数据中,") + item +
                   QStringLiteral("数据超出标准值范围。标准值范围：") + bounds;
        };
        QTest::newRow("clean") << 0 << QString() << "1=170;2=50;4=3000" << QStringList() << PupilNo;
        // The current grade is 12. A history grade of 11 passes, while 12 or 13 conflicts, so the
        // history grade must be strictly lower.
        QTest::newRow("history grade lower") << 11 << QStringLiteral("张三") << "" << QStringList() << PupilNo;
        QTest::newRow("history grade equal") << 12 << QStringLiteral("张三") << "" << QStringList{grade} << PupilNo;
        QTest::newRow("history grade higher") << 13 << QStringLiteral("张三") << "" << QStringList{grade} << PupilNo;
        QTest::newRow("history name differs") << 11 << QStringLiteral("张四") << "" << QStringList{name} << PupilNo;
        // The bounds themselves are accepted: 220 and 10 and 8000 pass, while 220.1 and 79.9 fail.
        QTest::newRow("bounds are allowed") << 0 << QString() << "1=220;2=10;4=8000" << QStringList() << PupilNo;
        QTest::newRow("height above") << 0 << QString() << "1=220.1" << QStringList{range(FHeight, QStringLiteral("80 - 220 厘米"))} << PupilNo;
        QTest::newRow("height below") << 0 << QString() << "1=79.9" << QStringList{range(FHeight, QStringLiteral("80 - 220 厘米"))} << PupilNo;
        // Weight is stored first here, with ObjectType 1; the expected lines put its message
        // before the height's.
        QTest::newRow("two values in row order")
            << 0 << QString() << "2=5;1=300"
            << QStringList{range(FWeight, QStringLiteral("10 - 160 千克")), range(FHeight, QStringLiteral("80 - 220 厘米"))} << PupilNo;
        // The bounds print as 0.5 and 5.3, and the empty unit leaves a trailing blank after them.
        QTest::newRow("decimal bounds in shortest form")
            << 0 << QString() << "30=6" << QStringList{range(ItemName(30), QStringLiteral("0.5 - 5.3 "))} << PupilNo;
        QTest::newRow("empty value not checked") << 0 << QString() << "1=" << QStringList() << PupilNo;
        // A wrong grade, a wrong name and a bad value are all reported, in that order; the check
        // does not stop at the first failure.
        QTest::newRow("every check runs")
            << 14 << QStringLiteral("韩梅梅") << "1=20"
            << QStringList{grade, name, range(FHeight, QStringLiteral("80 - 220 厘米"))} << PupilNo;
        QTest::newRow("history number in other letter case")
            << 13 << QStringLiteral("张三") << "" << QStringList{grade} << PupilNo.toLower();
    }
    void checkForGrading()
    {
        QFETCH(int, historyGrade);
        QFETCH(QString, historyName);
        QFETCH(QString, values);
        QFETCH(QStringList, lines);
        QFETCH(QString, historyNo);
        AddCurrentStudent(FHome->Dm, 40, 12, FHan);
        FHome->Dm.Exec(QStringLiteral("Update Stu_Main Set StuName = '张三' Where Stu_ID = 40"));
        // The older history year is always grade 11. Rows with a higher last year still conflict,
        // so that older year does not clear the check.
        if (historyGrade) {
            AddHistoryMain(FHome->Dm, 41, historyNo, historyName);
            AddHistoryYear(FHome->Dm, 41, FHome->Dm.CurYear - 2, 11);
            AddHistoryYear(FHome->Dm, 41, FHome->Dm.CurYear - 1, historyGrade);
        }
        // Each value gets the next ObjectType, starting at 1.
        int type = 0;
        for (const QString &pair : values.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList parts = pair.split(QLatin1Char('='));
            AddValue(FHome->Dm, 40, parts.at(0).toInt(), parts.at(1).isEmpty() ? QVariant() : QVariant(parts.at(1).toDouble()), ++type);
        }

        const TStuInfo s(FHome->Dm, 40);
        // The text already holds an earlier student's error. CheckForGrading must append its
        // lines, each ending in CR LF, and return true only when it adds none.
        const QString before = QStringLiteral("前一个学生的错误。\r\n");
        QString text = before;
        QCOMPARE(s.CheckForGrading(text), lines.isEmpty());
        QString expected = before;
        for (const QString &line : lines)
            expected += line + QStringLiteral("\r\n");
        QCOMPARE(text, expected);

        // The same when the student was read with others (the history of the numbers read at once).
        AddCurrentStudent(FHome->Dm, 42, 12, FHan, QStringLiteral("其他"));
        // Student 40 is second in the list, so its history has to be matched among the numbers
        // loaded together.
        const std::vector<TStuInfo> many = TStuInfo::LoadMany(FHome->Dm, {42, 40});
        QString manyText = before;
        QCOMPARE(many.at(1).CheckForGrading(manyText), lines.isEmpty());
        QCOMPARE(manyText, expected);
    }

    void checkIgnoresEmptyBound()
    {
        // A null MaxValue for weight means no upper bound: 500 must pass.
        FHome->Dm.Exec(QStringLiteral("Update Code03Dict Set MaxValue = Null Where Code = 2"));
        AddCurrentStudent(FHome->Dm, 40, 12, FHan);
        AddValue(FHome->Dm, 40, 2, 500.0, 2);
        QString text;
        const bool ok = TStuInfo(FHome->Dm, 40).CheckForGrading(text);
        // The dictionary is restored before the assertion, because a failing QVERIFY2 returns at
        // once and would leave the null bound for later tests.
        FHome->Dm.Exec(QStringLiteral("Update Code03Dict Set MaxValue = 160 Where Code = 2"));
        QVERIFY2(ok, qPrintable(text));
    }

    // ---- saving from the editor ----

    void storedValue_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("stored");
        // Null, empty and blank input store null. Text is trimmed before conversion. Rounding is
        // half up by DataLen (12.35 gives 12.4), DataLen 0 cuts (12.99 gives 12), and 0 stays a
        // value rather than null.
        QTest::newRow("null") << 5 << QVariant() << QVariant();
        QTest::newRow("empty text") << 5 << QVariant(QString()) << QVariant();
        QTest::newRow("blanks") << 5 << QVariant(QStringLiteral("   ")) << QVariant();
        QTest::newRow("DataLen 1") << 5 << QVariant(12.345) << QVariant(12.3);
        QTest::newRow("DataLen 1 text") << 5 << QVariant(QStringLiteral(" 12.345 ")) << QVariant(12.3);
        QTest::newRow("DataLen 1 half up") << 5 << QVariant(12.35) << QVariant(12.4);
        QTest::newRow("DataLen 0") << 4 << QVariant(12.345) << QVariant(12.0);
        QTest::newRow("DataLen 0 cuts") << 4 << QVariant(12.99) << QVariant(12.0);
        QTest::newRow("DataLen 2") << 7 << QVariant(-3.456) << QVariant(-3.46);
        QTest::newRow("zero is a value") << 5 << QVariant(0.0) << QVariant(0.0);
    }
    void storedValue()
    {
        QFETCH(int, item);
        QFETCH(QVariant, value);
        QFETCH(QVariant, stored);
        const QVariant result = StoredObjectValue(FHome->Dm, item, value);
        // Nullness is compared first, and the numbers only when a value is expected.
        QCOMPARE(result.isNull(), stored.isNull());
        if (!stored.isNull())
            QCOMPARE(result.toDouble(), stored.toDouble());
    }

    void storedValueRefusesText()
    {
        // Text that is not a number throws EConvertError rather than storing null.
        QVERIFY_THROWS_EXCEPTION(EConvertError, StoredObjectValue(FHome->Dm, 5, QStringLiteral("abc")));
    }

    void saveNewStudent()
    {
        TStudentEdit s = NewPupil();
        // Each value is {Object_ID, ObjectType, value}. The blank text for item 2 must store null,
        // and item 5 keeps its given type 8.
        s.Values = {{1, 1, QVariant(170.55)}, {2, 2, QVariant(QStringLiteral("  "))}, {5, 8, QVariant(12.345)},
                    {4, 3, QVariant(12.345)}};
        // A new student takes MAXID + 1 from Sys_Param.
        const int maxBefore = One(FHome->Dm, QStringLiteral("Select ParamValue From Sys_Param Where ParamName = :Param0"),
                                  {QStringLiteral("MAXID")}).toString().trimmed().toInt();
        const int id = SaveNew(FHome->Dm, s);
        QCOMPARE(id, maxBefore + 1);

        const TDataSet row = FHome->Dm.Open(QStringLiteral("Select * From Stu_Main Where Stu_ID = :Param0"), QVariantList{id});
        QCOMPARE(row.RecordCount(), 1);
        // Every text field comes back without the padding that NewPupil added.
        QCOMPARE(row.AsString(QStringLiteral("StuName")), QStringLiteral("张三"));
        QCOMPARE(row.AsInteger(QStringLiteral("Class_ID")), 11);
        QCOMPARE(row.AsString(QStringLiteral("GroupNo")), QStringLiteral("0101"));
        QCOMPARE(row.AsString(QStringLiteral("GroupName")), QStringLiteral("一班"));
        QCOMPARE(row.AsString(QStringLiteral("Sex")), QStringLiteral("男"));
        QCOMPARE(row.FieldByName(QStringLiteral("Birthday")).toDateTime().date(), QDate(2018, 3, 1));
        QCOMPARE(row.AsInteger(QStringLiteral("Nation_ID")), FHan);
        QCOMPARE(row.AsString(QStringLiteral("StuNo")), PupilNo);
        QCOMPARE(row.AsString(QStringLiteral("Address")), QStringLiteral("北京市海淀区"));
        QCOMPARE(row.AsString(QStringLiteral("AreaCode")), QStringLiteral("110000"));
        QCOMPARE(row.AsString(QStringLiteral("IDCardNo")), QStringLiteral("110101200001010010"));
        // CreateDate takes the fixed clock's time, seconds included.
        QCOMPARE(row.FieldByName(QStringLiteral("CreateDate")).toDateTime(), QDateTime(QDate(2025, 9, 15), QTime(10, 30, 5)));
        // A new student starts unscored: TotalNum -1 and empty texts.
        QCOMPARE(row.AsFloat(QStringLiteral("TotalNum")), -1.0);
        QCOMPARE(row.AsString(QStringLiteral("TotalText")), QString());
        QCOMPARE(row.AsString(QStringLiteral("TotalCode")), QString());

        const TDataSet values = FHome->Dm.Open(QStringLiteral("Select Object_ID, ObjectValue, ObjectType From STU_ObjectData Where STU_ID = :Param0 Order by Object_ID"),
                                          QVariantList{id});
        QCOMPARE(values.RecordCount(), 4);
        QCOMPARE(values.Value(0, 1).toDouble(), 170.6);
        QVERIFY(values.Value(1, 1).isNull());
        // Rows are ordered by Object_ID (1, 2, 4, 5), so row 2 is item 4, cut to 12, and row 3 is
        // item 5, rounded to 12.3.
        QCOMPARE(values.Value(2, 1).toDouble(), 12.0);   // item 4, DataLen 0
        QCOMPARE(values.Value(3, 1).toDouble(), 12.3);   // item 5, DataLen 1
        QCOMPARE(values.Value(3, 2).toInt(), 8);

        // A second new student gets another id.
        TStudentEdit other = NewPupil();
        other.Fields.StuNo = QStringLiteral("G110105201801019999");
        QVERIFY(SaveNew(FHome->Dm, other) != id);
    }

    void saveNewStudentWithoutValues()
    {
        const int id = SaveNew(FHome->Dm, NewPupil());
        // With no values given, the save writes no value rows at all.
        QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From STU_ObjectData Where STU_ID = :Param0"), {id}), 0);
        QCOMPARE(TStuInfo(FHome->Dm, id).TotalNum, -1.0);
    }

    void saveNewStudentFromHistoryKeepsItsID()
    {
        TStudentEdit s = NewPupil();
        // A student taken over from history keeps its given id (777) instead of drawing one from
        // MAXID; its null value is still written as a row.
        s.FromHistory = true;
        s.Stu_ID = 777;
        s.Values = {{1, 1, QVariant()}};
        QCOMPARE(SaveNew(FHome->Dm, s), 777);
        QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Stu_Main Where Stu_ID = :Param0"), {777}), 1);
        QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From STU_ObjectData Where STU_ID = :Param0 and ObjectValue IS Null"), {777}), 1);
    }

    void saveExistingStudentDeletesResults()
    {
        AddCurrentStudent(FHome->Dm, 50, 11, FHan);
        AddValue(FHome->Dm, 50, 1, 150.0, 1);
        // Item 4 is not in the edited values, and afterwards only two rows remain, so the save
        // replaces the student's values wholly.
        AddValue(FHome->Dm, 50, 4, 2000.0, 3);
        AddResult(FHome->Dm, 50, 1);
        AddResult(FHome->Dm, 50, 99);
        AddCurrentStudent(FHome->Dm, 51, 11, FHan, QStringLiteral("G110105201801015555"));
        // Student 51's result must survive: only the edited student's results are deleted.
        AddResult(FHome->Dm, 51, 99);

        TStudentEdit s = NewPupil();
        s.Stu_ID = 50;
        s.Fields.Class_ID = 12;
        s.Values = {{1, 1, QVariant(151.26)}, {2, 2, QVariant()}};
        QCOMPARE(SaveExisting(FHome->Dm, s), 50);

        const TDataSet row = FHome->Dm.Open(QStringLiteral("Select * From Stu_Main Where Stu_ID = 50"));
        QCOMPARE(row.AsInteger(QStringLiteral("Class_ID")), 12);
        QCOMPARE(row.AsString(QStringLiteral("StuName")), QStringLiteral("张三"));
        QCOMPARE(row.AsString(QStringLiteral("Sex")), QStringLiteral("男"));
        QCOMPARE(row.AsString(QStringLiteral("GroupNo")), QStringLiteral("0101"));
        // An edit clears the totals back to unscored, ready for rescoring.
        QCOMPARE(row.AsFloat(QStringLiteral("TotalNum")), -1.0);
        QCOMPARE(row.AsString(QStringLiteral("TotalText")), QString());
        QCOMPARE(row.AsString(QStringLiteral("TotalCode")), QString());
        QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From STU_ResultData Where STU_ID = :Param0"), {50}), 0);
        QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From STU_ResultData Where STU_ID = :Param0"), {51}), 1);
        const TDataSet values = FHome->Dm.Open(QStringLiteral("Select Object_ID, ObjectValue From STU_ObjectData Where STU_ID = 50 Order by Object_ID"));
        QCOMPARE(values.RecordCount(), 2);
        // 151.26 is stored as 151.3, by item 1's one decimal.
        QCOMPARE(values.Value(0, 1).toDouble(), 151.3);
        QVERIFY(values.Value(1, 1).isNull());
    }

    void saveInHistoryYear()
    {
        const int year = FHome->Dm.CurYear - 1;
        // With a history year viewed, a save writes His_Main, His_Year and HIS_ObjectData, and
        // Stu_Main stays empty.
        FHome->Dm.ViewYear = year;

        // A new student: person and year rows.
        TStudentEdit s = NewPupil();
        s.Values = {{1, 1, QVariant(140.04)}};
        const int id = SaveNew(FHome->Dm, s);
        QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From His_Main Where Stu_ID = :Param0"), {id}), 1);
        QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Stu_Main"), {}), 0);
        const TDataSet yearRow = FHome->Dm.Open(QStringLiteral("Select * From His_Year Where Stu_ID = :Param0"), QVariantList{id});
        QCOMPARE(yearRow.RecordCount(), 1);
        QCOMPARE(yearRow.AsInteger(QStringLiteral("StuYear")), year);
        QCOMPARE(yearRow.AsInteger(QStringLiteral("Class_ID")), 11);
        QCOMPARE(yearRow.AsString(QStringLiteral("GroupNo")), QStringLiteral("0101"));
        QCOMPARE(yearRow.AsFloat(QStringLiteral("TotalNum")), -1.0);
        // The value is rounded as in the current tables: 140.04 is stored as 140.
        QCOMPARE(One(FHome->Dm, QStringLiteral("Select ObjectValue From HIS_ObjectData Where Stu_ID = :Param0 and StuYear = :Param1"), {id, year}).toDouble(), 140.0);

        // Taken over from history: the person row is not written twice.
        AddHistoryMain(FHome->Dm, 90, PupilNo, QStringLiteral("李雷"));
        AddHistoryYear(FHome->Dm, 90, year - 1, 11, 66);
        TStudentEdit taken = NewPupil();
        taken.FromHistory = true;
        taken.Stu_ID = 90;
        QCOMPARE(SaveNew(FHome->Dm, taken), 90);
        QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From His_Main Where Stu_ID = 90"), {}), 1);
        // The takeover keeps the stored person row, so the name saved earlier stays although
        // NewPupil gives another.
        QCOMPARE(One(FHome->Dm, QStringLiteral("Select StuName From His_Main Where Stu_ID = 90"), {}).toString(), QStringLiteral("李雷"));
        // The older year's row plus the viewed year's new row.
        QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From His_Year Where Stu_ID = 90"), {}), 2);

        // Editing: the person, the viewed year's row, values and results; the other year stays.
        FHome->Dm.Exec(QStringLiteral("Insert Into HIS_ResultData(Stu_ID, StuYear, Result_ID, ResultValue) Values (90, :Param0, 99, 70)"), QVariantList{year});
        FHome->Dm.Exec(QStringLiteral("Insert Into HIS_ResultData(Stu_ID, StuYear, Result_ID, ResultValue) Values (90, :Param0, 99, 66)"), QVariantList{year - 1});
        FHome->Dm.Exec(QStringLiteral("Update His_Year Set TotalNum = 70 Where Stu_ID = 90 and StuYear = :Param0"), QVariantList{year});
        TStudentEdit edit = NewPupil();
        edit.Stu_ID = 90;
        edit.Fields.StuName = QStringLiteral("李磊");
        edit.Fields.Class_ID = 12;
        edit.Values = {{2, 2, QVariant(40.0)}};
        QCOMPARE(SaveExisting(FHome->Dm, edit), 90);
        QCOMPARE(One(FHome->Dm, QStringLiteral("Select StuName From His_Main Where Stu_ID = 90"), {}).toString(), QStringLiteral("李磊"));
        QCOMPARE(One(FHome->Dm, QStringLiteral("Select Class_ID From His_Year Where Stu_ID = 90 and StuYear = :Param0"), {year}).toInt(), 12);
        // The viewed year's total goes back to -1 and its results are deleted; the older year
        // keeps 66 and its one result.
        QCOMPARE(One(FHome->Dm, QStringLiteral("Select TotalNum From His_Year Where Stu_ID = 90 and StuYear = :Param0"), {year}).toDouble(), -1.0);
        QCOMPARE(One(FHome->Dm, QStringLiteral("Select TotalNum From His_Year Where Stu_ID = 90 and StuYear = :Param0"), {year - 1}).toDouble(), 66.0);
        QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From HIS_ResultData Where Stu_ID = 90 and StuYear = :Param0"), {year}), 0);
        QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From HIS_ResultData Where Stu_ID = 90 and StuYear = :Param0"), {year - 1}), 1);
        QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From HIS_ObjectData Where Stu_ID = 90 and StuYear = :Param0 and Object_ID = 2"), {year}), 1);
    }

    // ---- storing a result set ----

    void storeNoResultSetKeepsTotals()
    {
        AddCurrentStudent(FHome->Dm, 60, 11, FHan);
        AddResult(FHome->Dm, 60, 1);
        AddResult(FHome->Dm, 60, 99);
        // An empty result set deletes the stored results but has no total row (99) to copy, so the
        // student's totals stay as they were.
        StoreGrade(FHome->Dm, 60, TResultSet());
        QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From STU_ResultData Where STU_ID = 60"), {}), 0);
        const TStuInfo s(FHome->Dm, 60);
        QCOMPARE(s.TotalNum, 85.5);
        QCOMPARE(s.TotalText, QStringLiteral("良好"));
        QCOMPARE(s.TotalCode, QStringLiteral("02"));
        QCOMPARE(s.AddNum, 2.0);
    }

    void storeResultSetWritesTotals()
    {
        AddCurrentStudent(FHome->Dm, 60, 11, FHan);
        AddResult(FHome->Dm, 60, 5);   // an old result of an item no longer scored
        // Rows are given out of Result_ID order. Row 30 is unscored (-1), row 12 carries a bonus
        // value 62 and bonus 2, and row 99 is the total.
        const TResultSet result{
            ResultRow(1, 100, QStringLiteral("01"), QStringLiteral("正常"), 170.5, 1),
            ResultRow(30, -1, QString(), QString(), 4.8, 30),
            ResultRow(12, 100, QStringLiteral("01"), QStringLiteral("优秀"), 60, 11, 62, 2),
            ResultRow(99, 91.5, QStringLiteral("01"), QStringLiteral("优秀"), QVariant(), 99, 0, 2),
        };
        StoreGrade(FHome->Dm, 60, result);
        const TDataSet rows = FHome->Dm.Open(QStringLiteral("Select Result_ID, ResultValue, ResultCode, ResultText, ObjectValue, ObjectType, AddValue, AddNum "
                                                       "From STU_ResultData Where STU_ID = 60 Order by Result_ID"));
        // One stored row per result in the set; the old result 5 is gone.
        QCOMPARE(rows.RecordCount(), 4);
        QCOMPARE(rows.Value(0, 0).toInt(), 1);
        QCOMPARE(rows.Value(1, 0).toInt(), 12);
        QCOMPARE(rows.Value(1, 6).toDouble(), 62.0);
        QCOMPARE(rows.Value(1, 7).toDouble(), 2.0);
        QCOMPARE(rows.Value(2, 0).toInt(), 30);
        QCOMPARE(rows.Value(2, 1).toDouble(), -1.0);
        QCOMPARE(rows.Value(3, 0).toInt(), 99);
        // The total row stores no object value.
        QVERIFY(rows.Value(3, 4).isNull());
        const TStuInfo s(FHome->Dm, 60);
        // The student's totals are copied from row 99: score 91.5, code, text and bonus 2.
        QCOMPARE(s.TotalNum, 91.5);
        QCOMPARE(s.TotalCode, QStringLiteral("01"));
        QCOMPARE(s.TotalText, QStringLiteral("优秀"));
        QCOMPARE(s.AddNum, 2.0);

        // Not fully scored: the total row carries -1 and empty texts, and so does the student.
        StoreGrade(FHome->Dm, 60, TResultSet{ResultRow(99, -1, QString(), QString(), QVariant(), 99)});
        const TStuInfo t(FHome->Dm, 60);
        QCOMPARE(t.TotalNum, -1.0);
        QCOMPARE(t.TotalCode, QString());
        // The new total row has bonus 0, so AddNum drops from 2 to 0.
        QCOMPARE(t.AddNum, 0.0);
    }

    void storeResultSetInHistoryYear()
    {
        const int year = FHome->Dm.CurYear - 1;
        AddHistoryMain(FHome->Dm, 70, PupilNo, QStringLiteral("张三"), FHan);
        AddHistoryYear(FHome->Dm, 70, year, 11, 50);
        AddHistoryYear(FHome->Dm, 70, year - 1, 11, 40);
        FHome->Dm.Exec(QStringLiteral("Insert Into HIS_ResultData(Stu_ID, StuYear, Result_ID, ResultValue) Values (70, :Param0, 99, 40)"), QVariantList{year - 1});
        FHome->Dm.Exec(QStringLiteral("Insert Into HIS_ResultData(Stu_ID, StuYear, Result_ID, ResultValue) Values (70, :Param0, 4, 10)"), QVariantList{year});
        FHome->Dm.ViewYear = year;
        // In a history year, the viewed year's results are replaced, including its old result 4,
        // and its totals come from row 99: 81, text, bonus 1.5.
        StoreGrade(FHome->Dm, 70, TResultSet{ResultRow(1, 100, QStringLiteral("01"), QStringLiteral("正常"), 150.0, 1),
                                                    ResultRow(99, 81, QStringLiteral("02"), QStringLiteral("良好"), QVariant(), 99, 0, 1.5)});
        QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From HIS_ResultData Where Stu_ID = 70 and StuYear = :Param0"), {year}), 2);
        QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From HIS_ResultData Where Stu_ID = 70 and StuYear = :Param0 and Result_ID = 4"), {year}), 0);
        QCOMPARE(One(FHome->Dm, QStringLiteral("Select ResultText From HIS_ResultData Where Stu_ID = 70 and StuYear = :Param0 and Result_ID = 1"), {year}).toString(),
                 QStringLiteral("正常"));
        QCOMPARE(One(FHome->Dm, QStringLiteral("Select ResultCode From HIS_ResultData Where Stu_ID = 70 and StuYear = :Param0 and Result_ID = 1"), {year}).toString(),
                 QStringLiteral("01"));
        const TStuInfo s(FHome->Dm, 70);
        QCOMPARE(s.TotalNum, 81.0);
        QCOMPARE(s.TotalText, QStringLiteral("良好"));
        QCOMPARE(s.AddNum, 1.5);
        // The other year is untouched.
        QCOMPARE(One(FHome->Dm, QStringLiteral("Select TotalNum From His_Year Where Stu_ID = 70 and StuYear = :Param0"), {year - 1}).toDouble(), 40.0);
        QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From HIS_ResultData Where Stu_ID = 70 and StuYear = :Param0"), {year - 1}), 1);
    }

    void storeOneItemKeepsStudentTotals()
    {
        AddCurrentStudent(FHome->Dm, 80, 11, FHan);
        AddResult(FHome->Dm, 80, 1);
        AddResult(FHome->Dm, 80, 4);
        // The one-item store replaces results 1 and 4 with the two given rows and stores 72 for
        // row 99, but leaves the student's totals at 85.5 and 02.
        StoreGrade(FHome->Dm, 80, TResultSet{ResultRow(4, 78, QStringLiteral("03"), QStringLiteral("及格"), 2500, 3),
                                                          ResultRow(99, 72, QStringLiteral("03"), QStringLiteral("及格"), QVariant(), 99)}, true);
        QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From STU_ResultData Where STU_ID = 80"), {}), 2);
        QCOMPARE(One(FHome->Dm, QStringLiteral("Select ResultValue From STU_ResultData Where STU_ID = 80 and Result_ID = 99"), {}).toDouble(), 72.0);
        const TStuInfo s(FHome->Dm, 80);
        QCOMPARE(s.TotalNum, 85.5);
        QCOMPARE(s.TotalCode, QStringLiteral("02"));

        // An empty set deletes every result of the student here as well.
        StoreGrade(FHome->Dm, 80, TResultSet(), true);
        QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From STU_ResultData Where STU_ID = 80"), {}), 0);

        // Storing is part of a run: outside a transaction it is refused and writes nothing.
        AddResult(FHome->Dm, 80, 1);
        // Called outside a transaction, SaveGradeResult throws ELogicError, and the result added
        // just before is still there.
        QVERIFY_THROWS_EXCEPTION(ELogicError, TStuInfo::SaveGradeResult(FHome->Dm, 80, TResultSet()));
        QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From STU_ResultData Where STU_ID = 80"), {}), 1);
    }

private:
    // Reads an item's name from the dictionary's Value column, to build the expected range
    // messages.
    QString ItemName(int code)
    {
        return One(FHome->Dm, QStringLiteral("Select Value From Code03Dict Where Code = :Param0"), {code}).toString();
    }

    std::unique_ptr<TTestHome> FHome;
    int FHan = 0;
    QString FHeight;
    QString FWeight;
};

// These tests build no widgets, so the GUI-less test main is enough.
QTEST_GUILESS_MAIN(TestStuInfo)
#include "tst_stuinfo.moc"
