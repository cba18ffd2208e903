// The Excel import: reading the three templates, every row check with its message, the
// whole-file checks, storing with the existing-student answers in one transaction, and the run's
// closing messages.

#include "support/TTestHome.h"
#include "support/TXlrd.h"

#include "core/utClock.h"
#include "core/utDBConnection.h"
#include "core/utErrors.h"
#include "core/utSQLDB.h"
#include "intake/utStuImport.h"
#include "sheets/N16ExcelObj.h"
#include "sheets/utExcelReader.h"

#include <QtTest>

#include <QScopeGuard>

#include <memory>

namespace {

// Tests the student import from Excel, from reading rows to storing them, on a TTestHome for year
// 2025 with four classes, each defined and granted to User_ID 0. Rows are built as string lists by
// MiddleBoy, PrimaryGirl and UniversityGirl. They reach TStuImport either directly through Sheet
// and ReadSheet, or as a written .xls given to RunStuImport, which runs the read, check and store
// steps and reports through the fake dialogs. Those dialogs record error lists, hints and
// existing-student questions, and answer those questions from a queue. Each test starts with no
// students, values, results or history.
const QString Fixtures = QStringLiteral(QUELLARY_FIXTURES);

// A valid middle-school row of template 2 (grade 21, boy), column by column.
QStringList MiddleBoy(const QString &stuNo = QStringLiteral("G110101201201010011"),
                      const QString &name = QStringLiteral("张三"))
{
    // Template 2 columns in order: grade, class number, class name, student number, nation code,
    // name, sex (1), birthday, address. Columns 10 to 17 hold height, weight and test values.
    // row[12] is the 50 m run, row[13] the 1000 m time in minute′second form, and column 17
    // pull-ups.
    return {"21", "2101", "初一(1)班", stuNo, "1", name, "1", "2012-03-04", "北京市", "160.5", "50", "3000",
            "8.1", "3′50", "10.2", "190", "5"};
}

// A valid primary year-5 row of template 1 (grade 15, girl).
QStringList PrimaryGirl(const QString &stuNo = QStringLiteral("G110101201501010021"))
{
    // Same first nine columns, with sex 2 and grade 15. Its later columns follow the primary
    // layout, whose slots differ from template 2's, as readsTemplates_data lists.
    return {"15", "1501", "五年级(1)班", stuNo, "1", "李梅", "2", "2015-05-06", "上海市", "140", "32", "1800",
            "12.3", "9.5", "1′50", "120", "35"};
}

// A valid university row of template 3 (grade 41, girl).
QStringList UniversityGirl(const QString &stuNo = QStringLiteral("2025000001"),
                           const QString &idCard = QStringLiteral("110105200601010028"))
{
    // Template 3 has 19 columns: a six-digit source code and an ID card come after the birthday,
    // then the address. The default card passes every card check, and duplicateIdentityCards
    // reuses it for a second student.
    return {"41", "4101", "大一(1)班", stuNo, "1", "王芳", "2", "2006-01-01", "110000", idCard, "北京市",
            "165", "52", "3100", "8.9", "3′40", "15", "180", "40"};
}

// Returns the sheet in the form ReadSheet takes. The first row is a heading whose only cell is
// '年级编号', so the first data row is sheet row 2.
TSheetData Sheet(const QVector<QStringList> &rows)
{
    TSheetData sheet;
    sheet.Name = QStringLiteral("Sheet1");
    sheet.Rows.append(QStringList{QStringLiteral("年级编号")});
    for (const QStringList &r : rows)
        sheet.Rows.append(r);
    return sheet;
}

// Writes the rows into a real .xls from row 2 and column 1, with cells numbered from 1. Only the
// first heading cell is set, which is enough for RunStuImport to read the data below.
QString WriteXls(const QString &path, const QVector<QStringList> &rows)
{
    TExcelObj x;
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c)
            x.SetCellValue(r + 2, c + 1, rows.at(r).at(c));
    x.SetCellValue(1, 1, QStringLiteral("年级编号"));
    x.SaveAs(path);
    return path;
}

// Returns the first column of the first row as an int. Tests use it for counts, but also for a
// single ID or a sum of IDs.
int Count(TDM &session, const QString &sql, const QVariantList &params = {})
{
    return session.Open(sql, params).Value(0, 0).toInt();
}

// Joins Stu_Main to STU_ObjectData to get one item value of a student by number. It returns the
// text 'none' when no row exists, so a missing row can be told apart from a stored NULL.
QVariant ValueOf(TDM &session, const QString &stuNo, int item)
{
    const TDataSet rows = session.Open(QStringLiteral("Select B.ObjectValue From Stu_Main A, STU_ObjectData B Where A.Stu_ID = B.Stu_ID and A.StuNo = :Param0 and B.Object_ID = :Param1"),
                                    QVariantList{stuNo, item});
    return rows.IsEmpty() ? QVariant(QStringLiteral("none")) : rows.Value(0, 0);
}

} // namespace

class TStuImportTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void readsTemplates_data();
    void readsTemplates();
    void readsLibreOfficeWorkbooks_data();
    void readsLibreOfficeWorkbooks();
    void keysOfTheSetup_data();
    void keysOfTheSetup();

    void rowChecks_data();
    void rowChecks();
    void universityChecks_data();
    void universityChecks();
    void minuteSeconds_data();
    void minuteSeconds();
    void run50RangeFromItem17();
    void historyChecks();
    void duplicateNumbersFailWholeFile();
    void duplicateIdentityCards();

    void noDataRows();
    void rowWithOnlyColumn4();
    void range3UnknownStudent();
    void storesNewStudents();
    void newStudentKeepsHistoryID();
    void basicRangeWritesNullValues();
    void itemRangeWritesChosenItems();
    void existingStudentAnswers_data();
    void existingStudentAnswers();
    void corruptWorkbook();
    void failureInStoreLeavesDatabase();
    void overwriteGivesANewImportDate();
    void storeRefusedWhenTheDatabaseChanged_data();
    void storeRefusedWhenTheDatabaseChanged();
    void storeRefusedWhenAStudentCameWhileAsked();
    void templatesReadBack_data();
    void templatesReadBack();

private:
    void AddClass(int grade, const QString &no, const QString &name);
    QString Checked(int templateKind, int range, const QVector<QStringList> &rows, bool *passed = nullptr,
                    const QStringList &items = {});
    void Import(int templateKind, int range, const QVector<QStringList> &rows, const QStringList &items = {});

    std::unique_ptr<TTestHome> FHome;
};

// The clock is pinned before the home is built, so the import date of every stored student is
// 2025-09-01 08:00 unless a test moves it.
void TStuImportTest::initTestCase()
{
    TClock::SetNow([] { return QDateTime(QDate(2025, 9, 1), QTime(8, 0)); });
    FHome = std::make_unique<TTestHome>(0, QStringLiteral("04"), 2025);
    AddClass(11, QStringLiteral("1101"), QStringLiteral("一年级(1)班"));
    AddClass(15, QStringLiteral("1501"), QStringLiteral("五年级(1)班"));
    AddClass(21, QStringLiteral("2101"), QStringLiteral("初一(1)班"));
    AddClass(41, QStringLiteral("4101"), QStringLiteral("大一(1)班"));
}

void TStuImportTest::cleanupTestCase()
{
    FHome.reset();
    TClock::SetNow({});
}

// Every test starts from a year without students and history.
void TStuImportTest::init()
{
    for (const char *table : {"Stu_Main", "STU_ObjectData", "STU_ResultData", "HIS_Main", "HIS_Year"})
        FHome->Dm.Exec(QStringLiteral("Delete From ") + QLatin1String(table));
    // Code03Dict item 17 is removed, so the 50 m range test stays off until run50RangeFromItem17
    // adds the item.
    FHome->Dm.Exec(QStringLiteral("Delete From Code03Dict Where Code = 17"));
    // This lifts a refusal that failureInStoreLeavesDatabase may have left, and clears what the
    // dialogs recorded and any queued answers.
    FHome->AllowWrites(QStringLiteral("FailImport"), QStringLiteral("Stu_Main"));
    FHome->Dialogs.Reset();
}

// Each class is written both to Sys_GroupDefine and to Sys_UserGroupDefine for User_ID 0. The row
// check looks for the grade, class number and class name among the classes the user may manage.
void TStuImportTest::AddClass(int grade, const QString &no, const QString &name)
{
    FHome->Dm.Exec(QStringLiteral("Insert Into Sys_GroupDefine(Class_ID, GroupNo, GroupName, StuYear) Values(:Param0, :Param1, :Param2, 2025)"),
            QVariantList{grade, no, name});
    FHome->Dm.Exec(QStringLiteral("Insert Into Sys_UserGroupDefine(User_ID, Class_ID, GroupNo, StuYear) Values(0, :Param0, :Param1, 2025)"),
            QVariantList{grade, no});
}

// Runs only the check: ReadSheet on the built sheet, then Check with true. It returns the error
// text, one line per fault joined by CRLF. If passed is given, it receives Check's result.
QString TStuImportTest::Checked(int templateKind, int range, const QVector<QStringList> &rows, bool *passed,
                                const QStringList &items)
{
    TStuImport import(TImportParams::Make(templateKind, range, items, QString()));
    import.ReadSheet(Sheet(rows));
    QString errors;
    const bool ok = import.Check(FHome->Dm, errors, true);
    if (passed)
        *passed = ok;
    return errors;
}

// Like Checked, but a failed check fails the test with the errors as its message, and a passing
// one is stored. Tests use it to put students in place before the case under test.
void TStuImportTest::Import(int templateKind, int range, const QVector<QStringList> &rows, const QStringList &items)
{
    TStuImport import(TImportParams::Make(templateKind, range, items, QString()));
    import.ReadSheet(Sheet(rows));
    QString errors;
    QVERIFY2(import.Check(FHome->Dm, errors, true), qPrintable(errors));
    import.Store(FHome->Dm);
}

// slotList gives, for each column of the row, the info slot it must land in. Boys and girls of
// template 2 differ at columns 14 and 17, so the time column and the last column go to different
// slots by sex. Template 3 sends its columns 9 to 11 to slots 10, 11 and 9.
void TStuImportTest::readsTemplates_data()
{
    QTest::addColumn<int>("templateKind");
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QList<int>>("slotList");   // slot of each column
    QTest::newRow("primary") << int(itPrimary) << PrimaryGirl()
                             << QList<int>{1, 6, 7, 2, 8, 3, 4, 5, 9, 12, 13, 14, 18, 17, 19, 20, 22};
    QTest::newRow("middle boy") << int(itMiddle) << MiddleBoy()
                                << QList<int>{1, 6, 7, 2, 8, 3, 4, 5, 9, 12, 13, 14, 17, 24, 18, 21, 23};
    QStringList girl = MiddleBoy();
    girl[6] = QStringLiteral("2");
    QTest::newRow("middle girl") << int(itMiddle) << girl
                                 << QList<int>{1, 6, 7, 2, 8, 3, 4, 5, 9, 12, 13, 14, 17, 25, 18, 21, 22};
    QTest::newRow("university girl") << int(itUniversity) << UniversityGirl()
                                     << QList<int>{1, 6, 7, 2, 8, 3, 4, 5, 10, 11, 9, 12, 13, 14, 17, 25, 18, 21, 22};
}

// Column 4 is padded with spaces and lower-cased. The read must trim it, and for templates 1 and 2
// upper-case it again, because the expected value is the original. Template 3 keeps the lower
// case. SheetRow is 2 because of the heading row, and slots 0 and 15 stay empty in these layouts.
void TStuImportTest::readsTemplates()
{
    QFETCH(int, templateKind);
    QFETCH(QStringList, row);
    QFETCH(QList<int>, slotList);
    TStuImport import(TImportParams::Make(templateKind, irAll, {}, QString()));
    QStringList padded = row;
    padded[3] = QStringLiteral(" ") + padded[3].toLower() + QStringLiteral(" ");
    import.ReadSheet(Sheet({padded}));
    QCOMPARE(import.RowCount(), 1);
    const TStuImportInfo &info = import.Rows().first();
    QCOMPARE(info.SheetRow, 2);
    for (int c = 0; c < slotList.size(); ++c)
        QCOMPARE(info[slotList.at(c)], c == 3 && templateKind == itUniversity ? row.at(c).toLower() : row.at(c));
    QCOMPARE(info[0], QString());
    QCOMPARE(info[15], QString());
}

void TStuImportTest::readsLibreOfficeWorkbooks_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xls") << QStringLiteral("roster.xls");
    QTest::newRow("xlsx") << QStringLiteral("roster.xlsx");
}

void TStuImportTest::readsLibreOfficeWorkbooks()
{
    // Two students with an empty row between them and a trailing row holding a blank; the
    // second student's number was typed as a number.
    QFETCH(QString, file);
    // The item range, with Obj_1 and Obj_11 chosen, is used here. Read opens the fixture workbook
    // from disk instead of a built sheet.
    TStuImport import(TImportParams::Make(itMiddle, irItems, {QStringLiteral("Obj_1"), QStringLiteral("Obj_11")}, QString()));
    import.Read(Fixtures + QLatin1Char('/') + file);
    QCOMPARE(import.RowCount(), 2);
    QCOMPARE(import.Rows().at(0).SheetRow, 2);
    // Empty rows are skipped, but SheetRow keeps the sheet's own numbering, so the second student
    // is row 4.
    QCOMPARE(import.Rows().at(1).SheetRow, 4);
    QCOMPARE(import.Rows().at(0)[slStuNo], QStringLiteral("G110101201201010011"));
    QCOMPARE(import.Rows().at(0)[slBirthday], QStringLiteral("2012-01-01"));
    QCOMPARE(import.Rows().at(0)[slRun1000], QStringLiteral("3′25"));
    // A number typed as a number reads back as plain digits, with no decimal part.
    QCOMPARE(import.Rows().at(1)[slStuNo], QStringLiteral("2024001"));
    QCOMPARE(import.Rows().at(1)[slRun800], QStringLiteral("4′05"));

    // Stored for students that exist: the run becomes seconds, the height one decimal.
    FHome->Dm.Exec(QStringLiteral("Insert Into Stu_Main(STU_ID, StuName, Class_ID, GroupNo, GroupName, Sex, StuNo, TotalNum) Values(1, '张三', 21, '1', '初一(1)班', '男', 'G110101201201010011', 50)"));
    FHome->Dm.Exec(QStringLiteral("Insert Into Stu_Main(STU_ID, StuName, Class_ID, GroupNo, GroupName, Sex, StuNo, TotalNum) Values(2, '李四', 41, '2', '大一(2)班', '女', '2024001', 50)"));
    QString errors;
    QVERIFY2(import.Check(FHome->Dm, errors, true), qPrintable(errors));
    import.Store(FHome->Dm);
    // Both students exist, so the item range stores values for both. Item 1 holds the height and
    // item 11 the 1000 m run, as the values show.
    QCOMPARE(import.StoredCount(), 2);
    QCOMPARE(ValueOf(FHome->Dm, QStringLiteral("G110101201201010011"), 1).toDouble(), 172.5);
    QCOMPARE(ValueOf(FHome->Dm, QStringLiteral("G110101201201010011"), 11).toDouble(), 205.0);
    QCOMPARE(ValueOf(FHome->Dm, QStringLiteral("2024001"), 1).toDouble(), 160.0);
    // A girl has no 1000 m run; the 800 m box was not ticked.
    QCOMPARE(ValueOf(FHome->Dm, QStringLiteral("2024001"), 10).toString(), QStringLiteral("none"));
}

// TImportParams::Make derives the checked and stored slots from template and range. Range 1 checks
// grade, number, name and sex and stores no slot. Range 2 adds the class, nation, birthday and
// address, and for template 3 also source and card. Range 3 checks the base plus the chosen items'
// slots and stores exactly those; here Obj_1, Obj_11 and Obj_10 give height and the two runs.
void TStuImportTest::keysOfTheSetup_data()
{
    QTest::addColumn<int>("templateKind");
    QTest::addColumn<int>("range");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QList<int>>("checkSlots");
    QTest::addColumn<QList<int>>("storeSlots");
    const QList<int> base{slGrade, slStuNo, slName, slSex};
    const QList<int> basic = base + QList<int>{slClassNo, slClassName, slNation, slBirthday, slAddress};
    QTest::newRow("all") << 1 << 1 << QStringList() << base << QList<int>();
    QTest::newRow("basic primary") << 1 << 2 << QStringList() << basic << QList<int>();
    QTest::newRow("basic university") << 3 << 2 << QStringList() << basic + QList<int>{slAreaCode, slIDCard} << QList<int>();
    QTest::newRow("items") << 2 << 3 << QStringList{"Obj_1", "Obj_11", "Obj_10"}
                           << base + QList<int>{slHeight, slRun1000, slRun800} << QList<int>{slHeight, slRun1000, slRun800};
}

void TStuImportTest::keysOfTheSetup()
{
    QFETCH(int, templateKind);
    QFETCH(int, range);
    QFETCH(QStringList, items);
    QFETCH(QList<int>, checkSlots);
    QFETCH(QList<int>, storeSlots);
    const TImportParams p = TImportParams::Make(templateKind, range, items, QStringLiteral("a.xls"));
    // TSlotSet is filled from plain ints so the table can use literal lists.
    auto slotSet = [](const QList<int> &list) {
        TSlotSet set;
        for (const int slot : list)
            set.insert(TImportSlot(slot));
        return set;
    };
    QCOMPARE(p.CheckSlots, slotSet(checkSlots));
    QCOMPARE(p.StoreSlots, slotSet(storeSlots));
    QCOMPARE(p.FileName, QStringLiteral("a.xls"));
    // An item the template does not offer, Obj_3 here, makes Make throw ELogicError, for each
    // template kind in the table.
    QVERIFY_THROWS_EXCEPTION(ELogicError, TImportParams::Make(templateKind, irItems, {QStringLiteral("Obj_3")}, QString()));
}

// Each row changes one column of MiddleBoy and lists the exact lines expected. A number with bad
// characters is named by sheet row instead of by number. A number must be 19 long, start with G, J
// or L, and hold a valid date in characters 8 to 15; lower case passes. A class number that is not
// a number also fails the class lookup, so it gives two lines.
void TStuImportTest::rowChecks_data()
{
    QTest::addColumn<int>("column");   // 1-based column of template 2 to change; 0 for none
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("lines");
    const QString p = QStringLiteral("学籍号为 G110101201201010011");
    QTest::newRow("valid") << 0 << QString() << QStringList();
    QTest::newRow("grade empty") << 1 << "" << QStringList{p + " 的学生数据中年级编号列有空值，数据不合法。"};
    QTest::newRow("grade outside") << 1 << "17" << QStringList{p + " 的学生数据中年级编号数据不合法。"};
    QTest::newRow("grade no number") << 1 << "初一" << QStringList{p + " 的学生数据中年级编号数据不合法。"};
    QTest::newRow("number chars") << 4 << "G1101012012010100-1"
                                  << QStringList{"第2行 的学生数据中学籍号只能是字母和数字的组合，数据不合法。"};
    QTest::newRow("number length") << 4 << "G11010120120101001"
                                   << QStringList{"学籍号为 G11010120120101001学生数据中学籍号数据长度必须为19位。"};
    QTest::newRow("number prefix") << 4 << "X110101201201010011"
                                   << QStringList{"学籍号为 X110101201201010011 的学生数据中学籍号数据不合法, 必须是G、J、L开头。"};
    QTest::newRow("number date") << 4 << "G110101201213010011"
                                 << QStringList{"学籍号为 G110101201213010011的学生数据中日期部分(8至15位)不合法。"};
    QTest::newRow("number lower case") << 4 << "g110101201201010011" << QStringList();
    QTest::newRow("class number empty") << 2 << "" << QStringList{p + " 的学生数据中班号列有空值，数据不合法。"};
    QTest::newRow("class number long") << 2 << "1234567890123456789" << QStringList{p + " 的学生数据中班号列超过限定长度，数据不合法。"};
    QTest::newRow("class number no number") << 2 << "21a"
                                            << QStringList{p + " 的学生数据中班号列的值不是有效的整数。",
                                                           p + " 的学生，其年级、班级号和班级名不存在、或不在当前用户的管理权限内。"};
    QTest::newRow("class name empty") << 3 << "" << QStringList{p + " 的学生数据中班级列有空值，数据不合法。"};
    QTest::newRow("no class right") << 3 << "初一(2)班" << QStringList{p + " 的学生，其年级、班级号和班级名不存在、或不在当前用户的管理权限内。"};
    QTest::newRow("name empty") << 6 << "" << QStringList{p + " 的学生数据中姓名列有空值，数据不合法。"};
    QTest::newRow("name invalid") << 6 << "张3" << QStringList{p + " 的学生数据中姓名列只能是汉字或字母，数据不合法。"};
    QTest::newRow("nation empty") << 5 << "" << QStringList{p + " 的学生数据中民族代码列有空值，数据不合法。"};
    QTest::newRow("nation no number") << 5 << "汉" << QStringList{p + " 的学生数据中民族代码列的值不是有效的整数。"};
    QTest::newRow("nation unknown") << 5 << "99" << QStringList{p + " 的学生民族代码不合法。"};
    QTest::newRow("nation with zero") << 5 << "01" << QStringList();
    QTest::newRow("sex empty") << 7 << "" << QStringList{p + " 的学生数据中性别列有空值，数据不合法。"};
    QTest::newRow("sex wrong") << 7 << "男" << QStringList{p + " 的学生数据中性别列的值不是有效的性别编号(有效值为1或2)。"};
    QTest::newRow("birthday empty") << 8 << "" << QStringList{p + " 的学生数据中出生日期列有空值，数据不合法。"};
    QTest::newRow("birthday wrong") << 8 << "2012-13-01" << QStringList{p + " 的学生数据中出生日期列的值不正确。"};
    // Slashes and missing leading zeros are accepted in the birthday, like the leading zero in
    // nation code '01'.
    QTest::newRow("birthday slashes") << 8 << "2012/3/4" << QStringList();
    QTest::newRow("birthday implausible") << 8 << "1990-01-01" << QStringList{p + " 的学生数据中,出生日期超出正常逻辑值范围。"};
    QTest::newRow("address empty") << 9 << "" << QStringList{p + " 的学生数据中家庭地址列有空值，数据不合法。"};
    QTest::newRow("height empty") << 10 << "" << QStringList{p + " 的学生数据中身高列有空值，数据不合法。"};
    QTest::newRow("height no number") << 10 << "高" << QStringList{p + " 的学生数据中身高列的值不是有效的实数。"};
    QTest::newRow("height out of range") << 10 << "250"
                                         << QStringList{p + " 的学生数据中,身高超出标准值范围。标准值范围：80 - 220 厘米"};
    QTest::newRow("pull-ups empty") << 17 << "" << QStringList{p + " 的学生数据中引体向上列有空值，数据不合法。"};
}

// Errors are split on CRLF, and passed must be false exactly when lines are expected.
void TStuImportTest::rowChecks()
{
    QFETCH(int, column);
    QFETCH(QString, value);
    QFETCH(QStringList, lines);
    QStringList row = MiddleBoy();
    if (column)
        row[column - 1] = value;
    bool passed = false;
    const QString errors = Checked(itMiddle, irAll, {row}, &passed);
    QCOMPARE(errors.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts), lines);
    QCOMPARE(passed, lines.isEmpty());
}

// Template 3 has its own number rule: 21 characters is too long. The source code must be six
// digits and also known, so a five-digit one gives both lines. The card is checked for length,
// province, date and check character, and one bad card can give several lines in that order. A
// time written with a colon is rejected.
void TStuImportTest::universityChecks_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("lines");
    const QString p = QStringLiteral("学籍号为 2025000001");
    QTest::newRow("valid") << 0 << QString() << QStringList();
    QTest::newRow("number too long") << 4 << "202500000100000000001"
                                     << QStringList{"学籍号为 202500000100000000001 的学生数据中,学籍号超长(20位)。"};
    QTest::newRow("source short") << 9 << "11000" << QStringList{p + " 的学生数据中,学生来源代码必须是6位。", p + " 的学生数据中,学生来源代码不合法。"};
    QTest::newRow("source unknown") << 9 << "990000" << QStringList{p + " 的学生数据中,学生来源代码不合法。"};
    QTest::newRow("card empty") << 10 << "" << QStringList{p + " 的学生数据中身份证号列有空值，数据不合法。"};
    QTest::newRow("card check char") << 10 << "110105200601010021"
                                     << QStringList{p + " 的学生数据中身份证号列的值,校验码不合法。"};
    QTest::newRow("card province and length") << 10 << "99010520060101002"
                                              << QStringList{p + " 的学生数据中身份证号列的值长度不合法。",
                                                             p + " 的学生数据中身份证号列的值,省份代码不正确。",
                                                             p + " 的学生数据中身份证号列的值,校验码不合法。"};
    QTest::newRow("card letter") << 10 << "1101052006A101002X"
                                 << QStringList{p + " 的学生数据中身份证号列的值,日期部分不合法。"};
    QTest::newRow("address empty") << 11 << "" << QStringList{p + " 的学生数据中家庭地址列有空值，数据不合法。"};
    QTest::newRow("800 m no minutes") << 16 << "3:40"
                                      << QStringList{p + " 的学生数据中,800米跑列的值不是有效的分秒(如：1′33〞, 秒范围：0-59)。"};
}

void TStuImportTest::universityChecks()
{
    QFETCH(int, column);
    QFETCH(QString, value);
    QFETCH(QStringList, lines);
    QStringList row = UniversityGirl();
    if (column)
        row[column - 1] = value;
    QCOMPARE(Checked(itUniversity, irAll, {row}).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts), lines);
}

// stored is the slot value after a passing check, in whole seconds: 3′25 gives 3×60+25 = 205.
// ASCII and curly quote marks serve as minute and second marks. A single digit after the mark
// counts as tens, so 3′5 gives 3×60+50 = 230. Sixty seconds, a colon, and bare seconds all fail.
void TStuImportTest::minuteSeconds_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("stored");   // the row's value after the check; empty when it failed
    QTest::newRow("3′25") << QStringLiteral("3′25") << QStringLiteral("205");
    QTest::newRow("ascii marks") << QStringLiteral("3'25\"") << QStringLiteral("205");
    QTest::newRow("curly marks") << QStringLiteral("3’25”") << QStringLiteral("205");
    QTest::newRow("one digit is tens") << QStringLiteral("3′5") << QStringLiteral("230");
    QTest::newRow("with seconds mark") << QStringLiteral("3′25〞") << QStringLiteral("205");
    QTest::newRow("3′60") << QStringLiteral("3′60") << QString();
    QTest::newRow("3:25") << QStringLiteral("3:25") << QString();
    QTest::newRow("seconds only") << QStringLiteral("205") << QString();
}

void TStuImportTest::minuteSeconds()
{
    QFETCH(QString, value);
    QFETCH(QString, stored);
    QStringList row = MiddleBoy();
    row[13] = value;
    TStuImport import(TImportParams::Make(itMiddle, irAll, {}, QString()));
    import.ReadSheet(Sheet({row}));
    QString errors;
    // Check rewrites the slot in place, so the converted value is read from Rows() afterwards.
    const bool passed = import.Check(FHome->Dm, errors, true);
    QCOMPARE(passed, !stored.isEmpty());
    if (stored.isEmpty())
        QCOMPARE(errors, QStringLiteral("学籍号为 G110101201201010011 的学生数据中,1000米跑列的值不是有效的分秒(如：1′33〞, 秒范围：0-59)。\r\n"));
    else
        QCOMPARE(import.Rows().first()[slRun1000], stored);
}

void TStuImportTest::run50RangeFromItem17()
{
    QStringList row = MiddleBoy();
    row[12] = QStringLiteral("25");
    // The installed dictionary has no row 17: no range test.
    QCOMPARE(Checked(itMiddle, irAll, {row}), QString());
    // With item 17 defined from 5 to 20 seconds, a 50 m time of 25 is out of range. The message
    // quotes those bounds and the item's unit.
    FHome->Dm.Exec(QStringLiteral("Insert Into Code03Dict(Code, Value, Field, DataLen, Unit, MinValue, MaxValue, ObjectType) Values(17, '50米跑', 'Obj_17', 1, '秒', 5, 20, 8)"));
    QCOMPARE(Checked(itMiddle, irAll, {row}),
             QStringLiteral("学籍号为 G110101201201010011 的学生数据中,50米跑超出标准值范围。标准值范围：5 - 20 秒\r\n"));
}

void TStuImportTest::historyChecks()
{
    // History student 700 has the same number and name, with 2024 grade 16. That passes; grade 21
    // in 2024 is reported as a grade conflict.
    FHome->Dm.Exec(QStringLiteral("Insert Into HIS_Main(Stu_ID, StuName, Sex, StuNo) Values(700, '张三', '男', 'G110101201201010011')"));
    FHome->Dm.Exec(QStringLiteral("Insert Into HIS_Year(Stu_ID, StuYear, Class_ID, GroupNo, GroupName, TotalNum) Values(700, 2024, 16, '1601', '六年级(1)班', -1)"));
    QCOMPARE(Checked(itMiddle, irAll, {MiddleBoy()}), QString());
    FHome->Dm.Exec(QStringLiteral("Update HIS_Year Set Class_ID = 21"));
    QCOMPARE(Checked(itMiddle, irAll, {MiddleBoy()}),
             QStringLiteral("学籍号为 G110101201201010011 的学生的年级编号与其历史数据中的年级存在冲突。\r\n"));
    FHome->Dm.Exec(QStringLiteral("Update HIS_Year Set Class_ID = 16"));
    // A name differing from history is rejected, and the message begins with the duplicate-number
    // text.
    FHome->Dm.Exec(QStringLiteral("Update HIS_Main Set StuName = '张叁'"));
    QCOMPARE(Checked(itMiddle, irAll, {MiddleBoy()}),
             QStringLiteral("学籍号重复。学籍号为 G110101201201010011 的学生的姓名与其历史数据中的姓名不同。\r\n"));
    // The student of this year in another class.
    FHome->Dm.Exec(QStringLiteral("Delete From HIS_Main"));
    FHome->Dm.Exec(QStringLiteral("Insert Into Stu_Main(STU_ID, StuName, Class_ID, GroupNo, GroupName, Sex, StuNo, TotalNum) Values(5, '张三', 21, '2102', '初一(2)班', '男', 'G110101201201010011', -1)"));
    QCOMPARE(Checked(itMiddle, irAll, {MiddleBoy()}),
             QStringLiteral("学籍号为 G110101201201010011 的学生在当前年中已存在，并且Excel中的年级或班级编号与实际编号不符。\r\n"));
}

// Two rows with one number fail the whole file with a single line that names both students.
// Neither row gets a row-level line of its own.
void TStuImportTest::duplicateNumbersFailWholeFile()
{
    bool passed = true;
    const QString errors = Checked(itMiddle, irAll, {MiddleBoy(), MiddleBoy(QStringLiteral("G110101201201010011"), QStringLiteral("李四"))}, &passed);
    QVERIFY(!passed);
    QCOMPARE(errors, QStringLiteral("学生 张三 与学生 李四 的学籍号重复，同是 G110101201201010011 。\r\n"));
}

// Identity cards must be unique within the file even when the numbers differ. The line names both
// students, here with the same name.
void TStuImportTest::duplicateIdentityCards()
{
    bool passed = true;
    const QString errors = Checked(itUniversity, irAll, {UniversityGirl(), UniversityGirl(QStringLiteral("2025000002"))}, &passed);
    QVERIFY(!passed);
    QCOMPARE(errors, QStringLiteral("导入文件中，学生 王芳 与学生 王芳 的身份证号重复，同是 110105200601010028 。\r\n"));
}

// A row holding only a name counts as no data. RunStuImport returns NoData and shows one error
// list: the unfinished title, an empty line and the no-data text.
void TStuImportTest::noDataRows()
{
    const QString file = WriteXls(FHome->FDir.filePath(QStringLiteral("empty.xls")), {QStringList{"", "", "", "", "", "张三"}});
    const TImportOutcome outcome = RunStuImport(FHome->Dm, TImportParams::Make(itMiddle, irAll, {}, file));
    QCOMPARE(outcome.Kind, TImportOutcome::NoData);
    QCOMPARE(FHome->Dialogs.ErrorLists.size(), 1);
    QCOMPARE(FHome->Dialogs.ErrorLists.first(),
             (QStringList{"导入过程未完成！", "", "EXCEL中无可导入的数据。\r\n"}));
}

// A number alone does make a data row. That row then fails at the first check, the empty grade,
// and the run ends as CheckFailed with the same title.
void TStuImportTest::rowWithOnlyColumn4()
{
    const QString file = WriteXls(FHome->FDir.filePath(QStringLiteral("col4.xls")), {QStringList{"", "", "", "G110101201201010011"}});
    const TImportOutcome outcome = RunStuImport(FHome->Dm, TImportParams::Make(itMiddle, irAll, {}, file));
    QCOMPARE(outcome.Kind, TImportOutcome::CheckFailed);
    QCOMPARE(outcome.ErrorText, QStringLiteral("学籍号为 G110101201201010011 的学生数据中年级编号列有空值，数据不合法。\r\n"));
    QCOMPARE(FHome->Dialogs.ErrorLists.first().at(0), QStringLiteral("导入过程未完成！"));
}

// Under range 3 an unknown student is not a check error. Known rows are stored, unknown ones are
// listed in NotImported, and the last error list shows the success title, the count and those
// lines.
void TStuImportTest::range3UnknownStudent()
{
    Import(itMiddle, irAll, {MiddleBoy()});
    QStringList known = MiddleBoy();
    known[9] = QStringLiteral("170");
    const QStringList unknown = MiddleBoy(QStringLiteral("G110101201201010022"), QStringLiteral("李四"));
    const QString file = WriteXls(FHome->FDir.filePath(QStringLiteral("r3.xls")), {known, unknown});
    const TImportOutcome outcome = RunStuImport(FHome->Dm, TImportParams::Make(itMiddle, irItems, {QStringLiteral("Obj_1")}, file));
    QCOMPARE(outcome.Kind, TImportOutcome::Imported);
    QCOMPARE(outcome.Stored, 1);
    const QString line = QStringLiteral("学籍号为 G110101201201010022 的学生未找到，测试结果未导入。\r\n");
    QCOMPARE(outcome.NotImported, line);
    QCOMPARE(FHome->Dialogs.ErrorLists.last(),
             (QStringList{"导入成功！", "共导入学生 1 名.\r\n但下列学生未导入：", line}));
    QCOMPARE(ValueOf(FHome->Dm, QStringLiteral("G110101201201010011"), 1).toDouble(), 170.0);
}

// The grade-15 row does not fit the middle-school layout, so the mixed file fails the check. The
// boy alone is then stored: sex 1 as '男', nation '1' as 1, TotalNum as -1, height 172.46 as 172.5,
// and 3′50 as 230 seconds.
void TStuImportTest::storesNewStudents()
{
    QStringList boy = MiddleBoy();
    boy[9] = QStringLiteral("172.46");
    const QString file = WriteXls(FHome->FDir.filePath(QStringLiteral("new.xls")), {boy, PrimaryGirl()});
    const TImportOutcome middle = RunStuImport(FHome->Dm, TImportParams::Make(itMiddle, irAll, {}, file));
    QCOMPARE(middle.Kind, TImportOutcome::CheckFailed);   // a grade-15 row in the middle-school layout
    const QString boyFile = WriteXls(FHome->FDir.filePath(QStringLiteral("boy.xls")), {boy});
    const TImportOutcome outcome = RunStuImport(FHome->Dm, TImportParams::Make(itMiddle, irAll, {}, boyFile));
    QCOMPARE(outcome.Kind, TImportOutcome::Imported);
    QCOMPARE(FHome->Dialogs.Hints.last(), QStringLiteral("导入成功。共导入学生 1 名."));
    const TDataSet s = FHome->Dm.Open(QStringLiteral("Select * From Stu_Main"));
    QCOMPARE(s.RecordCount(), 1);
    QCOMPARE(s.AsString(QStringLiteral("StuName")), QStringLiteral("张三"));
    QCOMPARE(s.AsInteger(QStringLiteral("Class_ID")), 21);
    QCOMPARE(s.AsString(QStringLiteral("GroupNo")), QStringLiteral("2101"));
    QCOMPARE(s.AsString(QStringLiteral("Sex")), QStringLiteral("男"));
    QCOMPARE(s.FieldByName(QStringLiteral("Birthday")).toDate(), QDate(2012, 3, 4));
    QCOMPARE(s.AsInteger(QStringLiteral("Nation_ID")), 1);
    QCOMPARE(s.AsFloat(QStringLiteral("TotalNum")), -1.0);
    // 172.46 with one decimal; the run in seconds.
    QCOMPARE(ValueOf(FHome->Dm, QStringLiteral("G110101201201010011"), 1).toDouble(), 172.5);
    QCOMPARE(ValueOf(FHome->Dm, QStringLiteral("G110101201201010011"), 11).toDouble(), 230.0);
    // Eight item rows are written for one template-2 student, under the item IDs listed.
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From STU_ObjectData")), 8);   // 1 2 4 5 7 6 14 11
}

void TStuImportTest::newStudentKeepsHistoryID()
{
    // HIS_Main holds the first number with Stu_ID 777. The new student of that number takes that
    // ID, and a student without history gets another.
    FHome->Dm.Exec(QStringLiteral("Insert Into HIS_Main(Stu_ID, StuName, Sex, StuNo) Values(777, '张三', '男', 'G110101201201010011')"));
    Import(itMiddle, irAll, {MiddleBoy(), MiddleBoy(QStringLiteral("G110101201201010022"), QStringLiteral("李四"))});
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select STU_ID From Stu_Main Where StuNo = 'G110101201201010011'")), 777);
    QVERIFY(Count(FHome->Dm, QStringLiteral("Select STU_ID From Stu_Main Where StuNo = 'G110101201201010022'")) != 777);
}

// Range 2 writes one item row per item of the primary layout, each with a NULL value: items 1, 2,
// 4, 5, 7, 9, 12 and 18.
void TStuImportTest::basicRangeWritesNullValues()
{
    Import(itPrimary, irBasic, {PrimaryGirl()});
    const TDataSet values = FHome->Dm.Open(QStringLiteral("Select Object_ID, ObjectValue From STU_ObjectData Order by Object_ID"));
    QList<int> items;
    for (int r = 0; r < values.RecordCount(); ++r) {
        items.append(values.Value(r, 0).toInt());
        QVERIFY(values.Value(r, 1).isNull());
    }
    QCOMPARE(items, (QList<int>{1, 2, 4, 5, 7, 9, 12, 18}));
}

// Range 3 with Obj_1 changes only the height of an existing student: the weight keeps 50 although
// the sheet says 60. The student's result rows are deleted and TotalNum goes back to -1.
void TStuImportTest::itemRangeWritesChosenItems()
{
    Import(itMiddle, irAll, {MiddleBoy()});
    const int id = Count(FHome->Dm, QStringLiteral("Select STU_ID From Stu_Main"));
    FHome->Dm.Exec(QStringLiteral("Update Stu_Main Set TotalNum = 80, TotalText = '良好', TotalCode = '02'"));
    FHome->Dm.Exec(QStringLiteral("Insert Into STU_ResultData(STU_ID, Result_ID, ResultValue) Values(:Param0, 1, 100)"), QVariantList{id});
    QStringList row = MiddleBoy();
    row[9] = QStringLiteral("175");
    row[10] = QStringLiteral("60");
    Import(itMiddle, irItems, {row}, {QStringLiteral("Obj_1")});
    QCOMPARE(ValueOf(FHome->Dm, QStringLiteral("G110101201201010011"), 1).toDouble(), 175.0);
    QCOMPARE(ValueOf(FHome->Dm, QStringLiteral("G110101201201010011"), 2).toDouble(), 50.0);
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From STU_ResultData")), 0);
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select TotalNum From Stu_Main")), -1);
}

// Three students exist and the file brings them again under new names. asked counts the questions.
// An 'all' answer ends the questioning, so one answer covers every student, while per-student
// answers ask three times. names gives the names stored afterwards, in number order.
void TStuImportTest::existingStudentAnswers_data()
{
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QStringList>("names");   // names stored afterwards, by number order
    QTest::newRow("skip all") << QList<int>{ecSkipAll} << 1 << 0 << QStringList{"张三", "李四", "王五"};
    QTest::newRow("overwrite all") << QList<int>{ecOverwriteAll} << 1 << 3 << QStringList{"新甲", "新乙", "新丙"};
    QTest::newRow("overwrite, skip, overwrite") << QList<int>{ecOverwrite, ecSkip, ecOverwrite} << 3 << 2
                                                << QStringList{"新甲", "李四", "新丙"};
    QTest::newRow("skip, then overwrite all") << QList<int>{ecSkip, ecOverwriteAll} << 2 << 2
                                              << QStringList{"张三", "新乙", "新丙"};
}

void TStuImportTest::existingStudentAnswers()
{
    QFETCH(QList<int>, answers);
    QFETCH(int, asked);
    QFETCH(int, stored);
    QFETCH(QStringList, names);
    const QStringList numbers{"G110101201201010011", "G110101201201010022", "G110101201201010033"};
    Import(itMiddle, irAll, {MiddleBoy(numbers[0], "张三"), MiddleBoy(numbers[1], "李四"), MiddleBoy(numbers[2], "王五")});
    const QString file = WriteXls(FHome->FDir.filePath(QStringLiteral("again.xls")),
                                  {MiddleBoy(numbers[0], "新甲"), MiddleBoy(numbers[1], "新乙"), MiddleBoy(numbers[2], "新丙")});
    FHome->Dialogs.Reset();
    for (int a : answers)
        FHome->Dialogs.ExistingAnswers.enqueue(a);
    // HIS_Main is emptied before the second run; historyChecks shows that a name differing from
    // history is rejected.
    FHome->Dm.Exec(QStringLiteral("Delete From HIS_Main"));
    const TImportOutcome outcome = RunStuImport(FHome->Dm, TImportParams::Make(itMiddle, irAll, {}, file));
    QCOMPARE(outcome.Kind, TImportOutcome::Imported);
    QCOMPARE(FHome->Dialogs.ExistingAsked.size(), asked);
    // The first question is always about the first number of the file.
    QCOMPARE(FHome->Dialogs.ExistingAsked.first(), numbers[0]);
    QCOMPARE(outcome.Stored, stored);
    QCOMPARE(FHome->Dialogs.Hints.last(), QStringLiteral("导入成功。共导入学生 %1 名.").arg(stored));
    QStringList got;
    const TDataSet rows = FHome->Dm.Open(QStringLiteral("Select StuName From Stu_Main Order by StuNo"));
    for (int r = 0; r < rows.RecordCount(); ++r)
        got.append(rows.Value(r, 0).toString());
    QCOMPARE(got, names);
    // 24 item rows whatever the answers: eight for each of the three students.
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From STU_ObjectData")), 24);
}

// A valid .xls is truncated to its first third and saved as bad.xls.
void TStuImportTest::corruptWorkbook()
{
    const QString good = WriteXls(FHome->FDir.filePath(QStringLiteral("good.xls")), {MiddleBoy()});
    QFile in(good);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    const QString bad = FHome->FDir.filePath(QStringLiteral("bad.xls"));
    QFile out(bad);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes.left(bytes.size() / 3));
    out.close();
    const TImportOutcome outcome = RunStuImport(FHome->Dm, TImportParams::Make(itMiddle, irAll, {}, bad));
    // The run ends as Failed with a single hint that names the file, and no student is stored.
    QCOMPARE(outcome.Kind, TImportOutcome::Failed);
    QCOMPARE(FHome->Dialogs.Hints.size(), 1);
    QVERIFY2(FHome->Dialogs.Hints.first().startsWith(QStringLiteral("导入时发生异常。\r\n错误信息：Excel文件“bad.xls”无法读取：文件已损坏或不是有效的 Excel 文件。")),
             qPrintable(FHome->Dialogs.Hints.first()));
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Stu_Main")), 0);
}

// Two students exist. A refusal conditioned on the name '坏' makes the third row's insert fail
// during an overwrite-all run. The assertions after the run show that the whole store was rolled
// back: the original two students, their IDs, 16 item rows and no open transaction.
void TStuImportTest::failureInStoreLeavesDatabase()
{
    const QStringList numbers{"G110101201201010011", "G110101201201010022", "G110101201201010033"};
    Import(itMiddle, irAll, {MiddleBoy(numbers[0], "张三"), MiddleBoy(numbers[1], "李四")});
    const int idBefore = Count(FHome->Dm, QStringLiteral("Select Sum(STU_ID) From Stu_Main"));
    // The third row's insert fails after the first two were overwritten.
    FHome->RefuseWrites(QStringLiteral("FailImport"), QStringLiteral("Stu_Main"), QStringLiteral("Insert"), QStringLiteral("写入失败"),
                        QStringLiteral("NEW.StuName = '坏'"));
    const QString file = WriteXls(FHome->FDir.filePath(QStringLiteral("fail.xls")),
                                  {MiddleBoy(numbers[0], "新甲"), MiddleBoy(numbers[1], "新乙"), MiddleBoy(numbers[2], "坏")});
    FHome->Dialogs.ExistingAnswers.enqueue(ecOverwriteAll);
    const TImportOutcome outcome = RunStuImport(FHome->Dm, TImportParams::Make(itMiddle, irAll, {}, file));
    QCOMPARE(outcome.Kind, TImportOutcome::Failed);
    QVERIFY(FHome->Dialogs.Hints.last().contains(QStringLiteral("写入失败")));
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Stu_Main")), 2);
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Sum(STU_ID) From Stu_Main")), idBefore);
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Stu_Main Where StuName in ('张三', '李四')")), 2);
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From STU_ObjectData")), 16);
    QVERIFY(!FHome->Dm.ADOConn.InTransaction());
}

void TStuImportTest::overwriteGivesANewImportDate()
{
    // An overwritten student is removed and written anew: its import date is the second run's.
    const QStringList numbers{"G110101201201010011", "G110101201201010022"};
    Import(itMiddle, irAll, {MiddleBoy(numbers[0], "张三"), MiddleBoy(numbers[1], "李四")});
    const int ids = Count(FHome->Dm, QStringLiteral("Select Sum(STU_ID) From Stu_Main"));
    // The clock moves to 2025-10-08 for the second run and back afterwards. The answers overwrite
    // the first student and skip the second.
    TClock::SetNow([] { return QDateTime(QDate(2025, 10, 8), QTime(9, 30)); });
    FHome->Dialogs.ExistingAnswers.enqueue(ecOverwrite);
    FHome->Dialogs.ExistingAnswers.enqueue(ecSkip);
    Import(itMiddle, irAll, {MiddleBoy(numbers[0], "新甲"), MiddleBoy(numbers[1], "新乙")});
    TClock::SetNow([] { return QDateTime(QDate(2025, 9, 1), QTime(8, 0)); });
    const TDataSet rows = FHome->Dm.Open(QStringLiteral("Select StuName, CreateDate From Stu_Main Order by StuNo"));
    QCOMPARE(rows.Value(0, 0).toString(), QStringLiteral("新甲"));
    QCOMPARE(rows.Value(0, 1).toDateTime(), QDateTime(QDate(2025, 10, 8), QTime(9, 30)));
    QCOMPARE(rows.Value(1, 0).toString(), QStringLiteral("李四"));
    QCOMPARE(rows.Value(1, 1).toDateTime(), QDateTime(QDate(2025, 9, 1), QTime(8, 0)));
    // The overwritten student keeps its Stu_ID, so the sum of IDs is unchanged.
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Sum(STU_ID) From Stu_Main")), ids);   // same IDs
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From STU_ObjectData")), 16);
}

void TStuImportTest::storeRefusedWhenTheDatabaseChanged_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("reason");
    // Installations on a server write side by side all the time: there a write elsewhere does
    // not refuse the import (empty: stored); the store asks about the students it finds then
    // (serverAsked) and stores as answered ("覆盖").
    QTest::addColumn<QString>("serverReason");
    QTest::addColumn<QStringList>("serverAsked");
    const QString changed = QStringLiteral("检查数据之后，其他用户修改了数据库，数据未导入。请重新导入。");
    // A write to any table between check and store refuses the import outside a server.
    QTest::newRow("another installation wrote") << "Insert Into Sys_Param(ParamName, ParamValue) Values('Probe', '1')"
                                                << changed << QString() << QStringList();
    // On a server the other installation's student becomes an existing-student question during the
    // store, and is stored as answered.
    QTest::newRow("another installation imported the student") << "Insert Into Stu_Main(STU_ID, StuName, Class_ID, GroupNo, GroupName, Sex, StuNo, TotalNum) Values(900, '张三', 21, '2101', '初一(1)班', '男', 'G110101201201010022', -1)"
                                                               << changed << QString()
                                                               << QStringList{QStringLiteral("G110101201201010022")};
    const QString rollover = QStringLiteral("其他用户已进行了学年升级，当前学年已改变，数据未导入。请重新登录后再导入。");
    // A year rollover by another user refuses the import on every kind of installation, with its
    // own message.
    QTest::newRow("the year moved on") << "Update Info Set CurYear = CurYear + 1" << rollover << rollover << QStringList();
}

void TStuImportTest::storeRefusedWhenTheDatabaseChanged()
{
    QFETCH(QString, change);
    QFETCH(QString, reason);
    QFETCH(QString, serverReason);
    QFETCH(QStringList, serverAsked);
    if (FHome->OnServer())
        reason = serverReason;
    // The MAXID counter is read first, to show that a refused store hands out no IDs.
    const int counter = Count(FHome->Dm, QStringLiteral("Select Val(ParamValue) From Sys_Param Where ParamName = 'MAXID'"));
    TStuImport import(TImportParams::Make(itMiddle, irAll, {}, QString()));
    import.ReadSheet(Sheet({MiddleBoy(QStringLiteral("G110101201201010011")), MiddleBoy(QStringLiteral("G110101201201010022"), QStringLiteral("李四"))}));
    QString errors;
    QVERIFY2(import.Check(FHome->Dm, errors, true), qPrintable(errors));
    {
        // Another installation commits between the check and the store.
        TDBConnection other;
        FHome->Connect(other);
        TSQLDB(&other).Exec(change);
    }
    // The guard undoes the year change and the probe row however the test ends, since init does
    // not clear Info or Sys_Param.
    const auto restore = qScopeGuard([this] {
        FHome->Dm.Exec(QStringLiteral("Update Info Set CurYear = 2025"));
        FHome->Dm.Exec(QStringLiteral("Delete From Sys_Param Where ParamName = 'Probe'"));
    });
    // An empty reason means the store must go ahead. With nothing refused, both students end up
    // stored with one '李四'.
    if (reason.isEmpty()) {
        import.Store(FHome->Dm);
        QCOMPARE(FHome->Dialogs.ExistingAsked, serverAsked);
        QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Stu_Main")), 2);
        QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Stu_Main Where StuName = '李四'")), 1);
        return;
    }
    try {
        import.Store(FHome->Dm);
        QFAIL("stored");
    } catch (const EImportRefused &e) {
        QCOMPARE(e.Message(), reason);
    }
    // After a refusal: no open transaction, none of this store's students, and the ID counter as
    // it was. Only the other connection's student 900 may remain.
    QVERIFY(!FHome->Dm.ADOConn.InTransaction());
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Stu_Main Where STU_ID <> 900")), 0);
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Val(ParamValue) From Sys_Param Where ParamName = 'MAXID'")), counter);
}

// The user is asked about existing students before the store's transaction begins: a student
// another installation adds meanwhile is found inside it, and nothing is stored.
void TStuImportTest::storeRefusedWhenAStudentCameWhileAsked()
{
    const QStringList numbers{QStringLiteral("G110101201201010011"), QStringLiteral("G110101201201010022")};
    Import(itMiddle, irAll, {MiddleBoy(numbers[0], QStringLiteral("张三"))});
    TStuImport import(TImportParams::Make(itMiddle, irAll, {}, QString()));
    import.ReadSheet(Sheet({MiddleBoy(numbers[0], QStringLiteral("新甲")), MiddleBoy(numbers[1], QStringLiteral("李四"))}));
    QString errors;
    QVERIFY2(import.Check(FHome->Dm, errors, true), qPrintable(errors));
    // While the question is open another installation imports the second student. The home's
    // dialogs come back when these go.
    const auto restore = qScopeGuard([this] { SetUserDialogs(&FHome->Dialogs); });
    // The derived fake runs Meanwhile before giving its answer. The other connection's insert
    // therefore lands while the question about the first student is still open.
    struct TDialogsMeanwhile : TFakeDialogs {
        std::function<void()> Meanwhile;
        int ExistingStudent(const QString &stuNo) override
        {
            Meanwhile();
            return TFakeDialogs::ExistingStudent(stuNo);
        }
    } dialogs;
    // The second student is inserted through a connection of its own, with its number bound as a
    // parameter.
    dialogs.Meanwhile = [this, number = numbers[1]] {
        TDBConnection other;
        FHome->Connect(other);
        TSQLDB(&other).Exec(QStringLiteral("Insert Into Stu_Main(STU_ID, StuName, Class_ID, GroupNo, GroupName, Sex, StuNo, TotalNum) "
                                           "Values(900, '王五', 21, '2101', '初一(1)班', '男', :Param0, -1)"),
                            QVariantList{number});
    };
    try {
        import.Store(FHome->Dm);
        QFAIL("stored");
    } catch (const EImportRefused &e) {
        // A file's store refuses after any write since the check; a server's finds the student.
        QCOMPARE(e.Message(), FHome->OnServer()
                                  ? QStringLiteral("学籍号为 G110101201201010022 的学生已被其他用户添加或删除，数据未导入。请重新导入。")
                                  : QStringLiteral("检查数据之后，其他用户修改了数据库，数据未导入。请重新导入。"));
    }
    // Only the first student was asked about.
    QCOMPARE(dialogs.ExistingAsked, QStringList{numbers[0]});
    QVERIFY(!FHome->Dm.ADOConn.InTransaction());
    // What remains is the first import's 张三 and the other connection's 王五: nothing of the refused
    // store.
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Stu_Main")), 2);
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Stu_Main Where StuName In ('张三', '王五')")), 2);
}

// For each template: the column count, the headings whose columns must be text-formatted, and the
// time column's heading with the example value it must show.
void TStuImportTest::templatesReadBack_data()
{
    QTest::addColumn<int>("templateKind");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("textHeadings");
    QTest::addColumn<QString>("timeHeading");
    QTest::addColumn<QString>("timeExample");
    const QStringList schoolText{QStringLiteral("班号"), QStringLiteral("学籍号")};
    QTest::newRow("primary") << 1 << 17 << schoolText << QStringLiteral("50米×8往返跑") << QStringLiteral("1'52\"");
    QTest::newRow("middle") << 2 << 17 << schoolText << QStringLiteral("1000米跑（男）/800米跑（女）") << QStringLiteral("3'25\"");
    QTest::newRow("university") << 3 << 19 << schoolText + QStringList{QStringLiteral("学生来源"), QStringLiteral("身份证号")}
                                << QStringLiteral("1000米跑（男）/800米跑（女）") << QStringLiteral("3'25\"");
}

void TStuImportTest::templatesReadBack()
{
    QFETCH(int, templateKind);
    QFETCH(int, columns);
    const QString path = FHome->FDir.filePath(QStringLiteral("template.xls"));
    // WriteTemplate's file is read back by the program's own reader. Its first row must equal
    // TemplateHeadings, and cell (1, 4) must be the student-number heading.
    TStuImport::WriteTemplate(templateKind, path);
    const TSheetData sheet = TExcelReader::ReadFirstSheet(path);
    QCOMPARE(sheet.Rows.first(), TStuImport::TemplateHeadings(templateKind));
    QCOMPARE(sheet.Rows.first().size(), columns);
    QCOMPARE(sheet.Cell(1, 4), QStringLiteral("学籍号"));
    // An empty template holds no data rows.
    TStuImport import(TImportParams::Make(templateKind, irAll, {}, path));
    import.Read(path);
    QCOMPARE(import.RowCount(), 0);

    // Read by another reader: the columns of numbers kept as text are text down the whole column
    // (the column's own format, not a range of rows), the birth date a date; the second sheet
    // shows an example student with the forms of the values.
    QFETCH(QStringList, textHeadings);
    QFETCH(QString, timeHeading);
    QFETCH(QString, timeExample);
    // XlrdDump reads the file with an outside reader into JSON. The expected column format is '@'
    // for the text headings, NumberFormatDate for the birth date, and General for every other
    // column.
    const QJsonObject dump = XlrdDump(path);
    QCOMPARE(dump.value(QStringLiteral("sheets")).toArray().size(), 2);
    const QJsonObject columnFormats = dump.value(QStringLiteral("sheet")).toObject().value(QStringLiteral("colformats")).toObject();
    const QStringList headings = TStuImport::TemplateHeadings(templateKind);
    for (int c = 1; c <= headings.size(); ++c) {
        const QString expected = textHeadings.contains(headings.at(c - 1)) ? QStringLiteral("@")
                                 : headings.at(c - 1) == QStringLiteral("出生日期") ? NumberFormatDate
                                                                                    : QStringLiteral("General");
        QCOMPARE(columnFormats.value(QString::number(c)).toString(), expected);
    }
    // On the example sheet, row 2 holds one value under each heading, and the cells of the rows
    // below are joined into one note.
    const QJsonObject example = dump.value(QStringLiteral("others")).toArray().first().toObject();
    QCOMPARE(example.value(QStringLiteral("name")).toString(), QStringLiteral("填写示例"));
    QHash<QString, QString> exampleOf;   // heading -> example value
    QString note;
    for (const QJsonValue &v : example.value(QStringLiteral("cells")).toArray()) {
        const QJsonObject cell = v.toObject();
        const int col = cell.value(QStringLiteral("col")).toInt();
        if (cell.value(QStringLiteral("row")).toInt() == 2)
            exampleOf.insert(headings.at(col - 1), cell.value(QStringLiteral("value")).toString());
        else if (cell.value(QStringLiteral("row")).toInt() > 2)
            note += cell.value(QStringLiteral("value")).toString();
    }
    // Every column has an example, sex is given as the code 1, and the time column shows its form
    // with ASCII marks.
    QCOMPARE(exampleOf.size(), columns);
    QCOMPARE(exampleOf.value(QStringLiteral("性别")), QStringLiteral("1"));
    QCOMPARE(exampleOf.value(timeHeading), timeExample);
    QVERIFY(exampleOf.value(QStringLiteral("学籍号")).size() >= 10);
    // The note must explain the sex codes and show the minute-second form.
    QVERIFY(note.contains(QStringLiteral("1（男）或 2（女）")));
    QVERIFY(note.contains(QStringLiteral("3'25\"")));
}

QTEST_GUILESS_MAIN(TStuImportTest)
#include "tst_stuimport.moc"
