// Builds a new installed database.
#include "utDatabaseBuilder.h"

#include "utClock.h"
#include "utDBConnection.h"
#include "utTransaction.h"
#include "utErrors.h"
#include "utPgConnection.h"
#include "utPubFunction.h"
#include "utSqlDialect.h"
#include "utStandard.h"
#include "utSQLDB.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

namespace {

// The fields of one CSV line; a field in double quotes may hold commas ("" for a quote).
QStringList SplitCsvLine(const QString &line)
{
    // Walks the line once, collecting characters into field and ending it at each comma outside
    // quotes. Example: a,"b,""c""",d gives a | b,"c" | d. An empty line gives one empty field, and
    // a trailing comma gives a trailing empty field.
    QStringList fields;
    QString field;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            // A doubled quote inside quotes adds one quote and skips the second; a single quote
            // closes the quoting.
            if (c == QLatin1Char('"') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"'))
                field += line.at(++i);
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                field += c;
        } else if (c == QLatin1Char('"')) {
            // A quote opens quoting wherever it stands, not only at the start of a field.
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            fields.append(field);
            field.clear();
        } else {
            field += c;
        }
    }
    fields.append(field);
    return fields;
}

// Rows of a shipped CSV file (header skipped); files are UTF-8.
QVector<QStringList> ReadCsv(const QString &name)
{
    QFile file(QStringLiteral(":/data/") + name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw EFileError(QStringLiteral("缺少安装数据文件：%1").arg(name));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVector<QStringList> rows;
    // Starts at 1 to skip the header line; trimmed drops a leftover carriage return, and lines
    // empty after trimming are skipped.
    for (int i = 1; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (!line.isEmpty())
            rows.append(SplitCsvLine(line));
    }
    return rows;
}

QString ReadText(const QString &name)
{
    QFile file(QStringLiteral(":/data/") + name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw EFileError(QStringLiteral("缺少安装数据文件：%1").arg(name));
    return QString::fromUtf8(file.readAll());
}

// Thresholds of these item codes are bound as the text read; the threshold of every other item is
// converted to a number.
const QVector<int> kMinuteSecondItems = {9, 10, 11};

void SeedDictionaries(TSQLDB &db)
{
    for (const QStringList &row : ReadCsv(QStringLiteral("grades.csv")))
        db.RunSQL(QStringLiteral("Insert Into Code01Dict(Code, Value) Values(:Param0, :Param1)"),
                  {row.at(0).toInt(), row.at(1)});
    for (const QStringList &row : ReadCsv(QStringLiteral("items.csv")))
        db.RunSQL(QStringLiteral("Insert Into Code03Dict(Code, Value, Field, DataLen, Unit, MinValue, MaxValue, ObjectType) "
                                 "Values(:Param0, :Param1, :Param2, :Param3, :Param4, :Param5, :Param6, :Param7)"),
                  {row.at(0).toInt(), row.at(1), row.at(2), row.at(3).toInt(), row.at(4), row.at(5).toDouble(),
                   row.at(6).toDouble(), row.at(7).toInt()});
    for (const QStringList &row : ReadCsv(QStringLiteral("nations.csv")))
        db.RunSQL(QStringLiteral("Insert Into Sys_Nation(Nation_ID, Nation) Values(:Param0, :Param1)"),
                  {row.at(0).toInt(), row.at(1)});
}

// The 28 scoring tables: one row per score, a threshold column per item the grade is tested
// in. Cells the standard leaves empty (pull-up counts that cannot fill every score step) take
// the threshold of the next higher score row, so that a count reaching it gets the higher score.
void SeedScoreTables(TSQLDB &db)
{
    // (grade, sex) -> score -> item -> threshold text, in the file's order (scores descending).
    QMap<QPair<int, int>, QMap<int, QMap<int, QString>>> cells;
    QMap<QPair<int, int>, QMap<int, QString>> levels;
    QMap<QPair<int, int>, QMap<int, QString>> carried;   // last threshold seen per item
    for (const QStringList &row : ReadCsv(QStringLiteral("scores.csv"))) {
        const QPair<int, int> key(row.at(0).toInt(), row.at(1).toInt());
        const int item = row.at(2).toInt();
        const int score = row.at(3).toInt();
        // value(5) rather than at(5), so a row without a sixth field counts as an empty cell.
        QString threshold = row.value(5).trimmed();
        if (threshold.isEmpty())
            threshold = carried[key].value(item);
        else
            carried[key][item] = threshold;
        cells[key][score][item] = threshold;
        // The level text of a score is taken from its last row.
        levels[key][score] = row.at(4);
    }
    for (int grade : ScoreTableGrades()) {
        for (int sex : {1, 2}) {
            const QString table = ScoreTableOf(grade, QString::number(sex));
            const auto &scores = cells.value({grade, sex});
            // A grade and sex without rows in the file stops the whole build.
            if (scores.isEmpty())
                throw EFileError(QStringLiteral("评分表数据缺少 %1").arg(table));
            // Inserts one row per score, in ascending score order because QMap sorts its keys;
            // each row names only the items that had a cell for that score.
            for (auto it = scores.constBegin(); it != scores.constEnd(); ++it) {
                QStringList columns{QStringLiteral("GradeNum"), QStringLiteral("GradeText")};
                QVariantList values{it.key(), levels.value({grade, sex}).value(it.key())};
                for (auto cell = it.value().constBegin(); cell != it.value().constEnd(); ++cell) {
                    columns.append(QStringLiteral("Obj_%1").arg(cell.key()));
                    if (kMinuteSecondItems.contains(cell.key()))
                        values.append(cell.value());
                    else
                        values.append(cell.value().toDouble());
                }
                // One positional placeholder per value: two fixed columns and three items give
                // :Param0 to :Param4.
                QStringList placeholders;
                for (int i = 0; i < values.size(); ++i)
                    placeholders.append(QStringLiteral(":Param%1").arg(i));
                db.RunSQL(QStringLiteral("Insert Into %1(%2) Values(%3)")
                              .arg(table, columns.join(QLatin1Char(',')), placeholders.join(QLatin1Char(','))),
                          values);
            }
        }
    }
}

// Height-for-weight bands per grade (41 for 大一/大二, 43 for 大三/大四), sex as "1"/"2".
void SeedHeftGrade(TSQLDB &db)
{
    // The CSV columns are bound out of order: the third column becomes GradeText and the sixth
    // GradeNum, while sex stays text.
    for (const QStringList &row : ReadCsv(QStringLiteral("bmi.csv")))
        db.RunSQL(QStringLiteral("Insert Into Sys_HeftGrade(ClassType, Sex, MinValue, MaxValue, GradeNum, GradeText) "
                                 "Values(:Param0, :Param1, :Param2, :Param3, :Param4, :Param5)"),
                  {row.at(0).toInt(), row.at(1), row.at(3).toDouble(), row.at(4).toDouble(), row.at(5).toDouble(),
                   row.at(2)});
}

// Bonus steps per grade group (the first grade of each group; every grade of a school stage has
// the same steps).
void SeedBonus(TSQLDB &db)
{
    for (const QStringList &row : ReadCsv(QStringLiteral("bonus.csv"))) {
        const int grade = row.at(2).toInt();
        // Rows of a grade that is not its own group code are skipped, so each group's steps are
        // stored once.
        if (GroupCodeOf(grade) != grade)
            continue;
        db.RunSQL(QStringLiteral("Insert Into Sys_AddNum(Object_ID, Class_ID, Sex, AddValue, AddNum) "
                                 "Values(:Param0, :Param1, :Param2, :Param3, :Param4)"),
                  {row.at(0).toInt(), grade, row.at(1).toInt(), row.at(4).toDouble(), row.at(3).toDouble()});
    }
}

// The item settings of every grade and sex with the standard's weights; grades 42 and 44 share
// the tables of 41 and 43.
void SeedObjInfo(TSQLDB &db, int year)
{
    QMap<int, QVector<QStringList>> byGrade;
    for (const QStringList &row : ReadCsv(QStringLiteral("weights.csv")))
        byGrade[row.at(0).toInt()].append(row);
    // These copies are made after the whole file is read and replace any rows the file has for 42
    // or 44; a missing 41 or 43 leaves them empty.
    byGrade[42] = byGrade.value(41);
    byGrade[44] = byGrade.value(43);
    // Keys run from 1 across all grades in ascending grade order, as QMap iterates; the file's sex
    // code "1" becomes 男 and any other code becomes 女.
    int key = 1;
    for (auto it = byGrade.constBegin(); it != byGrade.constEnd(); ++it)
        for (const QStringList &row : it.value())
            db.RunSQL(QStringLiteral("Insert Into Obj_Info(Obj_KeyID, StuYear, Class_ID, Sex, Object_ID, ObjectRatio) "
                                     "Values(:Param0, :Param1, :Param2, :Param3, :Param4, :Param5)"),
                      {key++, year, it.key(), row.at(1) == QStringLiteral("1") ? QStringLiteral("男") : QStringLiteral("女"),
                       row.at(2).toInt(), row.at(3).toDouble()});
}

void SeedSchool(TSQLDB &db, const TSchoolSetup &setup)
{
    // Inserts the school's single Info row, from which TDM::LoadSchoolYear reads CurYear.
    db.RunSQL(QStringLiteral("Insert Into Info(XName, cx, CurYear) Values(:Param0, :Param1, :Param2)"),
              {setup.SchoolName, setup.SchoolType, setup.CurYear});
    const QVector<QPair<QString, QString>> params = {
        {QStringLiteral("MAXID"), QStringLiteral("0")},      {QStringLiteral("PrintType"), QStringLiteral("0")},
        {QStringLiteral("PrintBaseInfo"), QStringLiteral("1")}, {QStringLiteral("PrintData"), QStringLiteral("1")},
        {QStringLiteral("PrintCode"), QString()},            {QStringLiteral("PrintOver"), QStringLiteral("0")}};
    for (const auto &param : params)
        db.RunSQL(QStringLiteral("Insert Into Sys_Param(ParamName, ParamValue) Values(:Param0, :Param1)"),
                  {param.first, param.second});
    // User 0 is created with an empty password string.
    db.RunSQL(QStringLiteral("Insert Into Sys_User(User_ID, UserName, UserPWD) Values(:Param0, :Param1, :Param2)"),
              {0, QStringLiteral("管理员"), QString()});
}

} // namespace

void TDatabaseBuilder::SeedPrescriptions(TSQLDB &db)
{
    for (const QStringList &row : ReadCsv(QStringLiteral("prescriptions.csv"))) {
        // A row with any other field count stops the whole build, so a malformed line cannot shift
        // values into the wrong columns.
        if (row.size() != 7)
            throw EFileError(QStringLiteral("安装数据文件格式不对：prescriptions.csv"));
        db.RunSQL(QStringLiteral("Insert Into Sys_CFDefine(CFType, CFKind, ResultCode, CFLevel, Sex, ClassList, CFText) "
                                 "Values(:Param0, :Param1, :Param2, :Param3, :Param4, :Param5, :Param6)"),
                  {row.at(0).toInt(), row.at(1).toInt(), row.at(2), row.at(3).toInt(), row.at(4).toInt(), row.at(5), row.at(6)});
    }
}

QString TDatabaseBuilder::SchemaScript()
{
    return ReadText(QStringLiteral("schema.sql"));
}

void TDatabaseBuilder::CheckSetup(const TSchoolSetup &setup)
{
    // An unknown school type shows up as GradesOfSchoolType returning no grades.
    if (GradesOfSchoolType(setup.SchoolType).isEmpty())
        throw EQuellaryError(QStringLiteral("学校类型必须是 01、02、03 或 04。"));
    if (setup.SchoolName.trimmed().isEmpty())
        throw EQuellaryError(QStringLiteral("学校名称必须填写。"));
    // Both bounds are inclusive. CheckSetup runs in Create and CreateOnServer before anything is
    // written to disk or to the server.
    if (setup.CurYear < 1900 || setup.CurYear > 2100)
        throw EQuellaryError(QStringLiteral("当前学年不合法。"));
}

void TDatabaseBuilder::Populate(TDBConnection &connection, const TSchoolSetup &setup, const TSeedHook &extraSeed)
{
    // The caller must already hold a write transaction; this is checked before any insert.
    RequireTransaction(connection);
    TSQLDB db(&connection);
    SeedDictionaries(db);
    SeedScoreTables(db);
    SeedHeftGrade(db);
    SeedBonus(db);
    SeedObjInfo(db, setup.CurYear);
    SeedPrescriptions(db);
    SeedSchool(db, setup);
    // The hook runs last, on the same connection and inside the same transaction, so its rows are
    // committed or lost together with the standard's data.
    if (extraSeed)
        extraSeed(connection);
}

void TDatabaseBuilder::CreateOnServer(const TServerAddress &address, const TSchoolSetup &setup, const TSeedHook &extraSeed)
{
    CheckSetup(setup);
    TDBConnection connection;
    OpenEmptyServerDatabase(connection, address);
    // Schema, views and the standard's data in one transaction: a failure leaves the database empty.
    TTransaction transaction(connection);
    BuildServerSchema(connection);
    Populate(connection, setup, extraSeed);
    transaction.Commit();
}

void TDatabaseBuilder::OpenEmptyServerDatabase(TDBConnection &connection, const TServerAddress &address)
{
    connection.OpenServer(address, TOpenMode::Create);
    // Create mode skips the check for this program's tables, so this refusal is what keeps the
    // build out of a server database that already holds any table.
    if (!connection.TableNames().isEmpty())
        throw EQuellaryError(QStringLiteral("数据库服务器 %1 上的数据库已有数据表，不能在其中建立新的数据库。").arg(address.Describe()));
}

void TDatabaseBuilder::BuildServerSchema(TDBConnection &connection)
{
    RequireTransaction(connection);
    // The support script runs before the schema converted by SqlDialect, which is the same
    // schema.sql that a file database gets.
    connection.ExecScript(SqlDialect::ServerSupportScript());
    connection.ExecScript(SqlDialect::SchemaToServer(SchemaScript()));
}

QString TDatabaseBuilder::Create(const QString &home, const TSchoolSetup &setup, const TSeedHook &extraSeed)
{
    CheckSetup(setup);
    const QString folder = QDir(home).filePath(QStringLiteral("DataBase"));
    const QString file = QDir(folder).filePath(QStringLiteral("Mydb.mdb"));
    if (QFileInfo::exists(file))
        throw EFileError(QStringLiteral("数据库文件已经存在，不能覆盖：%1").arg(QDir::toNativeSeparators(file)));
    if (!QDir().mkpath(folder))
        throw EFileError(QStringLiteral("不能创建文件夹：%1").arg(QDir::toNativeSeparators(folder)));

    // Built under a temporary name and renamed at the end, so that an interrupted build leaves
    // no half-built database behind that would then refuse to be overwritten.
    const QString building = file + QStringLiteral(".building");
    // Leftovers of an earlier interrupted build, the file and its journal, are removed first so
    // that Open starts from nothing.
    QFile::remove(building);
    QFile::remove(building + QStringLiteral("-journal"));
    try {
        TDBConnection connection;
        connection.Open(building, TOpenMode::Create);
        // The schema runs before the transaction; a failure there still ends in the catch below,
        // which deletes the partial file.
        connection.ExecScript(SchemaScript());
        {
            TTransaction transaction(connection);
            Populate(connection, setup, extraSeed);
            transaction.Commit();
        }
        // Closed before the rename so that the connection no longer holds the temporary file.
        connection.Close();
        // QFile::rename does not overwrite, so a file that appeared under the final name in the
        // meantime makes the build fail instead of being replaced.
        if (!QFile::rename(building, file))
            throw EFileError(QStringLiteral("不能建立数据库文件：%1").arg(QDir::toNativeSeparators(file)));
    } catch (...) {
        // The connection was declared inside the try block and is already destroyed here, so the
        // temporary file and its journal are no longer open when they are removed.
        QFile::remove(building);
        QFile::remove(building + QStringLiteral("-journal"));
        throw;
    }
    return file;
}
