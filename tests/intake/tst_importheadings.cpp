// The import by headings: the heading dictionary and the value forms, the platform's results
// layout, shuffled columns with a title row and a footer on a second sheet, refused cells with
// their row and column, the templates read exactly as before, the capped error list, hand-set
// matches, and export -> import as the identity.

#include "support/TTestHome.h"

#include "core/utClock.h"
#include "core/utSQLDB.h"
#include "intake/utImportColumns.h"
#include "intake/utImportValues.h"
#include "intake/utStuImport.h"
#include "output/utExport.h"
#include "report/utReportPackage.h"
#include "sheets/N16ExcelObj.h"
#include "sheets/utExcelReader.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

namespace {

const QString Fixtures = QStringLiteral(QUELLARY_FIXTURES);

// Runs the query and returns the first column of its first row as an int, so it suits only queries
// that yield one row, such as the Count(*) checks below.
int Count(TDM &session, const QString &sql)
{
    return session.Open(sql).Value(0, 0).toInt();
}

// Every student of the current year with his values: "学籍号|姓名|性别|..." -> item -> value.
QMap<QString, QMap<int, QVariant>> Snapshot(TDM &session)
{
    QMap<QString, QMap<int, QVariant>> students;
    // The left join keeps a student who has no value rows; he still gets an entry, with an empty
    // map, so a missing student and a student without values are told apart.
    const TDataSet rows = session.Open(QStringLiteral(
        "Select A.StuNo, A.StuName, A.Sex, A.Class_ID, A.GroupNo, A.GroupName, A.Nation_ID, A.Birthday, A.Address, B.Object_ID, B.ObjectValue "
        "From Stu_Main A Left Join STU_ObjectData B On A.Stu_ID = B.Stu_ID Order by A.StuNo"));
    for (int r = 0; r < rows.RecordCount(); ++r) {
        QStringList key;
        // The key joins the nine columns StuNo through Address. Two snapshots are equal only when
        // every student matches on all these fields and on every value.
        for (int c = 0; c < 9; ++c)
            key.append(rows.Value(r, c).toString());
        // Taking the map by reference creates the student's entry on his first row; his later
        // joined rows add to the same map.
        QMap<int, QVariant> &values = students[key.join(QLatin1Char('|'))];
        // A student with no value rows gets nulls in columns 9 and 10 from the join. Skipping them
        // keeps his map empty instead of adding a stray item 0. Values are stored as doubles, so
        // an int 50 and a double 50.0 compare equal.
        if (!rows.Value(r, 9).isNull() && !rows.Value(r, 10).isNull())
            values.insert(rows.Value(r, 9).toInt(), rows.Value(r, 10).toDouble());
    }
    return students;
}

QVariant ValueOf(TDM &session, const QString &stuNo, int item)
{
    // Both parameters are bound by position, :Param0 to the student number and :Param1 to the
    // item.
    const TDataSet rows = session.Open(QStringLiteral("Select B.ObjectValue From Stu_Main A, STU_ObjectData B Where A.Stu_ID = B.Stu_ID and A.StuNo = :Param0 and B.Object_ID = :Param1"),
                                    QVariantList{stuNo, item});
    // No row and a null value both give an invalid QVariant, and any other value becomes a double.
    // The tests therefore compare against QVariant() for "no value" and against a double
    // otherwise, for example 50.0.
    return rows.IsEmpty() || rows.Value(0, 0).isNull() ? QVariant() : QVariant(rows.Value(0, 0).toDouble());
}

// Reads and checks a workbook by headings; the error text through errors.
std::unique_ptr<TStuImport> Checked(TDM &session, const QString &file, QString *errors, bool *passed = nullptr,
                                    const QHash<QString, QString> &map = {})
{
    // Asks for the by-headings template with the irAll range. ColumnMap then carries any hand-set
    // heading-to-field matches, as used in handSetMatch.
    TImportParams params = TImportParams::Make(itByHeadings, irAll, {}, file);
    params.ColumnMap = map;
    auto import = std::make_unique<TStuImport>(params);
    import->Read(file);
    // The import is returned even when the check fails, so the caller can still look at Layout,
    // Preview, Rows or Refusals.
    const bool ok = import->Check(session, *errors, true);
    if (passed)
        *passed = ok;
    return import;
}

void ImportFile(TDM &session, const QString &file, const QHash<QString, QString> &map = {})
{
    QString errors;
    bool passed = false;
    const auto import = Checked(session, file, &errors, &passed, map);
    QVERIFY2(passed, qPrintable(errors));
    import->Store(session);
}

void AddClass(TDM &session, int grade, const QString &no, const QString &name)
{
    // The class row and its grant to user 0 both carry StuYear 2025, the year passed to TTestHome
    // in initTestCase.
    session.Exec(QStringLiteral("Insert Into Sys_GroupDefine(Class_ID, GroupNo, GroupName, StuYear) Values(:Param0, :Param1, :Param2, 2025)"),
            QVariantList{grade, no, name});
    session.Exec(QStringLiteral("Insert Into Sys_UserGroupDefine(User_ID, Class_ID, GroupNo, StuYear) Values(0, :Param0, :Param1, 2025)"),
            QVariantList{grade, no});
}

void ClearYear(TDM &session)
{
    // Deletes every row of these five tables, whatever the year, so each case starts without
    // students, values or history.
    for (const char *table : {"Stu_Main", "STU_ObjectData", "STU_ResultData", "HIS_Main", "HIS_Year"})
        session.Exec(QStringLiteral("Delete From ") + QLatin1String(table));
}

} // namespace

class TImportHeadingsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void headingDictionary_data();
    void headingDictionary();
    void valueForms_data();
    void valueForms();
    void dates_data();
    void dates();

    void platformLayout_data();
    void platformLayout();
    void shuffledEqualsOrdered_data();
    void shuffledEqualsOrdered();
    void refusedCellsNameRowAndColumn();
    void templateFileReadAsToday();
    void otherTemplateInOneLine();
    void errorListCapped();
    void handSetMatch();
    void unknownColumnsListed();

private:
    // One test home is shared by every case of this class. It is built in initTestCase and
    // released in cleanupTestCase.
    std::unique_ptr<TTestHome> FHome;
};

void TImportHeadingsTest::initTestCase()
{
    // The clock is fixed before the test home is built, so anything that reads TClock sees the
    // same instant in every run.
    TClock::SetNow([] { return QDateTime(QDate(2025, 9, 1), QTime(8, 0)); });
    // The home is built only once; init empties the student tables between cases instead of
    // rebuilding it.
    FHome = std::make_unique<TTestHome>(0, QStringLiteral("04"), 2025);
    // The sheets built in the cases below name grade 21 and class 2101.
    AddClass(FHome->Dm, 15, QStringLiteral("1501"), QStringLiteral("五年级(1)班"));
    AddClass(FHome->Dm, 21, QStringLiteral("2101"), QStringLiteral("初一(1)班"));
}

void TImportHeadingsTest::cleanupTestCase()
{
    // The home is released while the fixed clock is still set, and only then is the clock
    // restored.
    FHome.reset();
    TClock::SetNow({});
}

void TImportHeadingsTest::init()
{
    // Runs before each case: the student tables are emptied and recorded dialog hints cleared, so
    // the counts and Hints checks start from nothing.
    ClearYear(FHome->Dm);
    FHome->Dialogs.Reset();
}


void TImportHeadingsTest::headingDictionary_data()
{
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("field");   // empty: not in the dictionary
    // The rows cover half-width and full-width brackets, digit and Chinese numerals, x and ×,
    // blanks inside a heading, short synonyms, and combined columns that map to a slash-joined
    // pair of codes.
    QTest::newRow("800 half-width") << "800米跑(女)" << "run800";
    QTest::newRow("800 full-width") << "800米跑（女）" << "run800";
    QTest::newRow("1000 boys") << "1000米跑(男)" << "run1000";
    QTest::newRow("pull-ups boys") << "引体向上(男)" << "pullups";
    QTest::newRow("一分钟") << "一分钟跳绳" << "rope";
    QTest::newRow("1分钟") << "1分钟跳绳" << "rope";
    QTest::newRow("50x8") << "50米x8往返跑" << "shuttle";
    QTest::newRow("50×8") << "50米×8往返跑" << "shuttle";
    QTest::newRow("blanks") << " 学 籍 号 " << "stuno";
    QTest::newRow("学号") << "学号" << "stuno";
    QTest::newRow("班级") << "班级" << "classname";
    QTest::newRow("template run column") << "1000米跑（男）/800米跑（女）" << "run1000/run800";
    QTest::newRow("export run column") << "1000或800米跑" << "run1000/run800";
    QTest::newRow("export pull-up column") << "引体向上或一分钟仰卧起坐" << "pullups/situps";
    QTest::newRow("total") << "测试总分" << "result";
    QTest::newRow("unknown") << "备注" << "";
}

void TImportHeadingsTest::headingDictionary()
{
    QFETCH(QString, heading);
    QFETCH(QString, field);
    const TImportField *found = ImportColumns::FieldOfHeading(heading);
    // Code is a Latin-1 char string. A heading that is not found yields an empty QString, which
    // matches the "unknown" row.
    QCOMPARE(found ? QString::fromLatin1(found->Code) : QString(), field);
    // FieldNamed must return the very same entry for the code, so each code names exactly one
    // dictionary entry.
    if (found)
        QCOMPARE(ImportColumns::FieldNamed(QString::fromLatin1(found->Code)), found);
}

void TImportHeadingsTest::valueForms_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");   // empty: refused
    QTest::newRow("sex 男") << "sex" << "男" << "1";
    QTest::newRow("sex 女") << "sex" << " 女 " << "2";
    QTest::newRow("sex 1") << "sex" << "1" << "1";
    QTest::newRow("sex 2 full-width") << "sex" << "２" << "2";
    QTest::newRow("sex other") << "sex" << "男生" << "";
    // Minutes and seconds become seconds: 3'25" gives 3 × 60 + 25 = 205. The variants below differ
    // only in their marks.
    QTest::newRow("run ascii marks") << "run" << "3'25\"" << "205";
    QTest::newRow("run primes") << "run" << "3′25″" << "205";
    QTest::newRow("run quotes") << "run" << "3’25”" << "205";
    QTest::newRow("run 分秒") << "run" << "3分25秒" << "205";
    QTest::newRow("run colon") << "run" << "3:25" << "205";
    // With a dot, the part before it is minutes and the part after is seconds: 3.25 gives 205.
    QTest::newRow("run 分.秒") << "run" << "3.25" << "205";
    // A single digit after the dot counts as tens of seconds: 3.5 gives 3 × 60 + 50 = 230.
    QTest::newRow("run 分.秒 one digit") << "run" << "3.5" << "230";
    // Minutes alone count as whole minutes: 4′ gives 240.
    QTest::newRow("run minutes only") << "run" << "4′" << "240";
    // Sixty seconds is refused, so the seconds part must stay below 60.
    QTest::newRow("run 60 seconds") << "run" << "3'60\"" << "";
    QTest::newRow("run words") << "run" << "三分" << "";
    QTest::newRow("number") << "number" << "165.5" << "165.5";
    QTest::newRow("number full-width") << "number" << "１６５．５" << "165.5";
    QTest::newRow("number with blanks") << "number" << " 165 " << "165";
    QTest::newRow("number with unit") << "number" << "165cm" << "";
    // Both upper and lower case exponents count as scientific notation. A plain run of digits, or
    // a number led by a letter, does not.
    QTest::newRow("scientific") << "scientific" << "1.10101E+18" << "yes";
    QTest::newRow("scientific lower") << "scientific" << "1.1e+18" << "yes";
    QTest::newRow("long digits") << "scientific" << "1101012012010100011" << "";
    QTest::newRow("student number") << "scientific" << "G110101201201010011" << "";
}

void TImportHeadingsTest::valueForms()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, value);
    QString got;
    if (kind == QLatin1String("sex")) {
        // SexCode yields an empty optional for refused text; value_or maps that to an empty
        // string, matching the refused rows.
        got = ImportValues::SexCode(text).value_or(QString());
    } else if (kind == QLatin1String("run")) {
        const std::optional<double> x = ImportValues::MinuteSeconds(text);
        // QString::number prints 205 rather than 205.0 and keeps 165.5, which is why the expected
        // values are written in that form.
        got = x ? QString::number(*x) : QString();
    } else if (kind == QLatin1String("number")) {
        const std::optional<double> x = ImportValues::Number(text);
        got = x ? QString::number(*x) : QString();
    } else {
        got = ImportValues::IsScientific(text) ? QStringLiteral("yes") : QString();
    }
    QCOMPARE(got, value);
}

void TImportHeadingsTest::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::newRow("iso") << "2012-03-04" << QDate(2012, 3, 4);
    QTest::newRow("slashes") << "2012/3/4" << QDate(2012, 3, 4);
    QTest::newRow("dots") << "2012.3.4" << QDate(2012, 3, 4);
    QTest::newRow("年月日") << "2012年3月4日" << QDate(2012, 3, 4);
    QTest::newRow("compact") << "20120304" << QDate(2012, 3, 4);
    QTest::newRow("with time") << "2012-03-04 00:00:00" << QDate(2012, 3, 4);
    // Month 13 and day 45 make the text refused.
    QTest::newRow("no day") << "2012-13-45" << QDate();
    QTest::newRow("words") << "三月四日" << QDate();
}

void TImportHeadingsTest::dates()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    // A refused text gives an invalid QDate, and that compares equal to the QDate() in the refused
    // rows.
    QCOMPARE(ImportValues::DateOf(text), date);
}

void TImportHeadingsTest::platformLayout_data()
{
    QTest::addColumn<QString>("file");
    // Both files must yield the same 21 columns, the six students and the values checked below.
    QTest::newRow("xlsx by openpyxl") << QStringLiteral("platform.xlsx");
    QTest::newRow("xls by LibreOffice") << QStringLiteral("platform.xls");
}

void TImportHeadingsTest::platformLayout()
{
    QFETCH(QString, file);
    QString errors;
    bool passed = false;
    const auto import = Checked(FHome->Dm, Fixtures + QLatin1Char('/') + file, &errors, &passed);
    QVERIFY2(passed, qPrintable(errors));
    // A workbook that does not match a fixed template stays with itByHeadings;
    // templateFileReadAsToday shows the opposite case.
    QCOMPARE(import->Template(), int(itByHeadings));
    QCOMPARE(import->Layout().Columns.size(), 21);
    QVERIFY(import->Layout().UnknownHeadings().isEmpty());
    const QJsonObject preview = import->Preview();
    // All six students are new because init emptied Stu_Main, and no row is refused.
    QCOMPARE(preview.value(QStringLiteral("new")).toInt(), 6);
    QCOMPARE(preview.value(QStringLiteral("existing")).toInt(), 0);
    QCOMPARE(preview.value(QStringLiteral("refusedRows")).toInt(), 0);
    import->Store(FHome->Dm);
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Stu_Main")), 6);

    // Boys: 1000 m and pull-ups; girls: 800 m and sit-ups; every value as in its cell.
    struct TExpect {
        const char *StuNo;
        int Item;
        QVariant Value;
    };
    const TExpect expected[] = {
        {"G110101201201010011", 1, 160.5}, {"G110101201201010011", 2, 50.0}, {"G110101201201010011", 4, 3000.0},
        {"G110101201201010011", 5, 8.1},   {"G110101201201010011", 7, 10.2}, {"G110101201201010011", 6, 190.0},
        {"G110101201201010011", 14, 5.0},  {"G110101201201010011", 11, 205.0}, {"G110101201201010011", 10, QVariant()},
        {"G110101201201010011", 12, QVariant()},
        {"G110101201202020022", 1, 155.0}, {"G110101201202020022", 2, 45.5}, {"G110101201202020022", 12, 35.0},
        {"G110101201202020022", 10, 220.0}, {"G110101201202020022", 11, QVariant()}, {"G110101201202020022", 14, QVariant()},
        {"G110101201203030033", 11, 230.0}, {"G110101201203030033", 14, 8.0},
        {"G110101201204040044", 10, 235.0}, {"G110101201204040044", 12, 40.0}, {"G110101201204040044", 7, 16.5},
        {"G110101201505050055", 18, 120.0}, {"G110101201505050055", 12, 35.0}, {"G110101201505050055", 9, 110.0},
        {"G110101201506060066", 18, 130.0}, {"G110101201506060066", 12, 38.0}, {"G110101201506060066", 9, 105.0},
    };
    // On failure, the message names the student, the item and the value actually found; ValueOf is
    // queried again only to build that message.
    for (const TExpect &e : expected)
        QVERIFY2(ValueOf(FHome->Dm, QLatin1String(e.StuNo), e.Item) == e.Value,
                 qPrintable(QStringLiteral("%1 item %2: %3").arg(QLatin1String(e.StuNo)).arg(e.Item)
                                .arg(ValueOf(FHome->Dm, QLatin1String(e.StuNo), e.Item).toString())));
    // One student's base fields are checked as stored: sex as the text 女, birthday as a date,
    // nation as its code, and the address.
    const TDataSet girl = FHome->Dm.Open(QStringLiteral("Select Sex, Birthday, Nation_ID, Address From Stu_Main Where StuNo = 'G110101201204040044'"));
    QCOMPARE(girl.Value(0, 0).toString(), QStringLiteral("女"));
    QCOMPARE(girl.Value(0, 1).toDate(), QDate(2012, 4, 4));
    QCOMPARE(girl.Value(0, 2).toInt(), 1);
    QCOMPARE(girl.Value(0, 3).toString(), QStringLiteral("天津市"));
}

void TImportHeadingsTest::shuffledEqualsOrdered_data()
{
    QTest::addColumn<QString>("ordered");
    QTest::addColumn<QString>("shuffled");
    QTest::newRow("xlsx") << QStringLiteral("platform.xlsx") << QStringLiteral("shuffled.xlsx");
    QTest::newRow("xls") << QStringLiteral("platform.xls") << QStringLiteral("shuffled.xls");
}

void TImportHeadingsTest::shuffledEqualsOrdered()
{
    QFETCH(QString, ordered);
    QFETCH(QString, shuffled);
    // The ordered file is imported first to record the expected snapshot. The year is then
    // emptied, so the shuffled file lands in the same empty database.
    ImportFile(FHome->Dm, Fixtures + QLatin1Char('/') + ordered);
    const auto expected = Snapshot(FHome->Dm);
    QCOMPARE(expected.size(), 6);
    ClearYear(FHome->Dm);

    // The first sheet holds a note; the second a title row, the headings and a footer.
    QString errors;
    // No passed flag is requested here, so the check's success is read from an empty error text
    // instead.
    const auto import = Checked(FHome->Dm, Fixtures + QLatin1Char('/') + shuffled, &errors);
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    QCOMPARE(import->Layout().SheetName, QStringLiteral("成绩"));
    // HeadingRow 2 means the title row above it is skipped. RowCount 6 means the footer is not
    // taken for a student.
    QCOMPARE(import->Layout().HeadingRow, 2);
    QCOMPARE(import->RowCount(), 6);
    import->Store(FHome->Dm);
    // Equal snapshots show that column order, the extra sheet, the title row and the footer change
    // no stored field or value.
    QCOMPARE(Snapshot(FHome->Dm), expected);
}

void TImportHeadingsTest::refusedCellsNameRowAndColumn()
{
    QString errors;
    // passed starts true, so the assertion below proves the check set it false.
    bool passed = true;
    const auto import = Checked(FHome->Dm, Fixtures + QStringLiteral("/refused.xlsx"), &errors, &passed);
    QVERIFY(!passed);
    // Splits on any run of CR and LF and drops empty parts, so the line-ending style does not
    // matter.
    const QStringList lines = errors.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    // Each line gives the sheet row, the column letter, the heading, the cell text and the reason.
    // The lines run in row order, and two refusals in row 5 come in column order.
    const QStringList expected{
        "第2行 D列 学籍号 1.10101E+18 已被 Excel 改成科学计数法",
        "第3行 H列 出生日期 2012-13-45 不是日期",
        "第4行 J列 学籍号为 G110101201203030033 的学生数据中,身高超出标准值范围。标准值范围：80 - 220 厘米",
        "第5行 G列 性别 男生 不是有效的性别（男、女、1 或 2）",
        "第5行 U列 800米跑 三分 不是有效的分秒（如 3'25\"、3分25秒、3.25）",
    };
    QCOMPARE(lines, expected);
    // The preview's refused array has one entry per error line, with the row as a number and the
    // column as a letter.
    const QJsonArray refused = import->Preview().value(QStringLiteral("refused")).toArray();
    QCOMPARE(refused.size(), expected.size());
    QCOMPARE(refused.at(0).toObject().value(QStringLiteral("row")).toInt(), 2);
    QCOMPARE(refused.at(0).toObject().value(QStringLiteral("column")).toString(), QStringLiteral("D"));
    QCOMPARE(refused.at(4).toObject().value(QStringLiteral("column")).toString(), QStringLiteral("U"));
}

void TImportHeadingsTest::templateFileReadAsToday()
{
    // A workbook whose headings are exactly the middle-school template's reads by the template:
    // the combined run column goes by the sex cell, the check speaks as for the template.
    const QString path = FHome->FDir.filePath(QStringLiteral("middle.xls"));
    TExcelObj x;
    const QStringList headings = TStuImport::TemplateHeadings(itMiddle);
    for (int c = 0; c < headings.size(); ++c)
        x.SetCellValue(1, c + 1, headings.at(c));
    // The sex cell is 1, and the run cell 3′50 has no seconds mark. The trailing empty cell leads
    // to the empty-value error checked below.
    const QStringList row{"21", "2101", "初一(1)班", "G110101201201010011", "1", "张三", "1", "2012-03-04", "北京市",
                          "160.5", "50", "3000", "8.1", "3′50", "10.2", "190", ""};
    for (int c = 0; c < row.size(); ++c)
        x.SetCellValue(2, c + 1, row.at(c));
    x.SaveAs(path);
    QString errors;
    bool passed = true;
    const auto import = Checked(FHome->Dm, path, &errors, &passed);
    // Although by-headings was asked for, headings equal to the template switch the import to
    // itMiddle.
    QCOMPARE(import->Template(), int(itMiddle));
    QVERIFY(!passed);
    QCOMPARE(errors.trimmed(), QStringLiteral("学籍号为 G110101201201010011 的学生数据中引体向上列有空值，数据不合法。"));
    // The combined run cell goes to slRun1000 because the sex cell is 1, and 3′50 is read as 3 ×
    // 60 + 50 = 230 seconds.
    QCOMPARE(import->Rows().first()[slRun1000], QStringLiteral("230"));
}

void TImportHeadingsTest::otherTemplateInOneLine()
{
    const QString path = FHome->FDir.filePath(QStringLiteral("primary.xls"));
    TExcelObj x;
    const QStringList headings = TStuImport::TemplateHeadings(itPrimary);
    for (int c = 0; c < headings.size(); ++c)
        x.SetCellValue(1, c + 1, headings.at(c));
    // Rows 2 to 29, 28 rows in all, get only a grade cell, so the file carries data under the
    // primary headings.
    for (int r = 2; r < 30; ++r)
        x.SetCellValue(r, 1, QStringLiteral("15"));
    x.SaveAs(path);
    // The middle template is chosen on purpose for a primary-shaped file.
    TStuImport import(TImportParams::Make(itMiddle, irAll, {}, path));
    import.Read(path);
    QString errors;
    QVERIFY(!import.Check(FHome->Dm, errors, true));
    // The mismatch is reported in one line naming the template the file does match, not as one
    // error per cell.
    QCOMPARE(errors.trimmed(), QStringLiteral("导入文件的列与所选的中学模板不符，它是小学模板的格式，请选择小学模板。"));
}

void TImportHeadingsTest::errorListCapped()
{
    TSheetData sheet;
    sheet.Name = QStringLiteral("Sheet1");
    sheet.Rows.append({"年级编号", "班级编号", "班级名称", "学籍号", "民族代码", "姓名", "性别", "出生日期"});
    // The student number takes i % 10 and then i / 10 % 10, so only 100 numbers occur. For
    // example, i = 23, 123 and 223 all give a number ending in 32, so every number repeats two or
    // three times.
    for (int i = 0; i < 250; ++i)
        sheet.Rows.append({"21", "2101", "初一(1)班", QStringLiteral("G1101012012010100%1").arg(i % 10) + QString::number(i / 10 % 10),
                           "1", "张3", "男", "2012-01-01"});
    TStuImport import(TImportParams::Make(itByHeadings, irAll, {}, QString()));
    import.ReadSheets({sheet});
    QString errors;
    QVERIFY(!import.Check(FHome->Dm, errors, true));
    // All 250 rows are refused, while the error text is cut to MaxErrorLines.
    QCOMPARE(import.Refusals().size(), 250);
    const QStringList lines = errors.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), TStuImport::MaxErrorLines + 2);   // the first 200, the count, the duplicate numbers
    // left(10) takes exactly the row, the column and the heading of the first line.
    QCOMPARE(lines.at(0).left(10), QStringLiteral("第2行 F列 学籍号"));
    // The count line gives 250 − 200 = 50 unlisted refusals.
    QCOMPARE(lines.at(TStuImport::MaxErrorLines), QStringLiteral("……另有 50 条未列出。"));
}

void TImportHeadingsTest::handSetMatch()
{
    // A heading the dictionary does not know is matched by hand.
    TSheetData sheet;
    sheet.Name = QStringLiteral("Sheet1");
    // 身高cm is not in the dictionary; the other eight headings are.
    sheet.Rows.append({"年级编号", "班级编号", "班级名称", "学籍号", "民族代码", "姓名", "性别", "出生日期", "身高cm"});
    sheet.Rows.append({"21", "2101", "初一(1)班", "G110101201201010011", "1", "张三", "男", "2012-01-01", "161"});
    TImportParams params = TImportParams::Make(itByHeadings, irAll, {}, QString());
    {
        TStuImport import(params);
        import.ReadSheets({sheet});
        QCOMPARE(import.Layout().UnknownHeadings(), QStringList{QStringLiteral("身高cm")});
    }
    // The key is the heading as written in the sheet, and the value is the name of a dictionary
    // field.
    params.ColumnMap.insert(QStringLiteral("身高cm"), QStringLiteral("身高"));
    TStuImport import(params);
    import.ReadSheets({sheet});
    QVERIFY(import.Layout().UnknownHeadings().isEmpty());
    QString errors;
    QVERIFY2(import.Check(FHome->Dm, errors, true), qPrintable(errors));
    import.Store(FHome->Dm);
    // The hand-matched column is stored as a value of item 1.
    QCOMPARE(ValueOf(FHome->Dm, QStringLiteral("G110101201201010011"), 1), QVariant(161.0));
}

void TImportHeadingsTest::unknownColumnsListed()
{
    TSheetData sheet;
    sheet.Name = QStringLiteral("Sheet1");
    sheet.Rows.append({"序号", "学籍号", "姓名", "性别", "备注"});
    TStuImport import(TImportParams::Make(itByHeadings, irAll, {}, QString()));
    import.ReadSheets({sheet});
    // Unknown headings are listed in sheet order.
    QCOMPARE(import.Layout().UnknownHeadings(), (QStringList{QStringLiteral("序号"), QStringLiteral("备注")}));
    QString errors;
    QVERIFY(!import.Check(FHome->Dm, errors, true));
    // The missing columns are listed, while 学籍号, 姓名 and 性别 are present. The unknown 序号 and 备注 add
    // no error of their own.
    QCOMPARE(errors.trimmed(), QStringLiteral("导入文件中缺少列：年级编号、班号、班级名称、民族代码、出生日期。"));
}

// A core application without widgets is enough, since no window is shown.
QTEST_GUILESS_MAIN(TImportHeadingsTest)
#include "tst_importheadings.moc"
