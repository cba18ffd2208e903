#pragma once
// Shared free routines: new IDs, dictionary look-ups, counts and the conversions of test values.

#include <QString>
#include <QVariant>
#include <QVector>

class TDM;

// A new ID for field of table (TDBConnection::NextID: on a file the column's largest plus one,
// on a server the column's counter; 0 in an empty table). Field and table are names the program
// itself passes, never typed text. Runs inside the caller's write transaction.
int GetNewID(TDM &session, const QString &field, const QString &table);
// Hands out a new student ID from the parameter "MAXID". Runs inside the caller's write
// transaction.
int AllocStudentID(TDM &session, int count = 1);

int GradeCodeOf(TDM &session, const QString &gradeName);
QString GradeNameOf(TDM &session, int gradeCode);
int ItemCodeOf(TDM &session, const QString &itemName);
int GetNationID(TDM &session, const QString &nationName);
QString ClassNoOf(TDM &session, int gradeCode, const QString &className);
double RoundForItem(TDM &session, int itemCode, double x);

int StudentCountOfGrade(TDM &session, int gradeCode);
// A class as a teacher reads it: the grade's name before the class's ("一年级 1班"); a class name
// that already holds the grade's name stands alone.
QString ClassCaption(const QString &gradeName, const QString &className);
// The current year's students without a total, for a refusal: "有 N 名学生未评分：一年级 1班 张三，…"
// naming the first ten (by grade, class and student number) and "等" after them; empty when every
// student is scored.
QString UnscoredStudentsText(TDM &session);
int StudentCountOfClass(TDM &session, int gradeCode, const QString &classNo);

// The sex code of a sex text: "1" for "男", "2" for anything else.
QString SexCodeOf(const QString &sex);

// Levels of a total: 90, 80 and 60 points belong to the higher level.
QString LevelCodeOf(double score);
QString LevelTextOf(double score);
// The text of an item's level code: "01" 优秀, "02" 良好, "03" 及格, anything else 不及格.
QString LevelTextOfCode(const QString &code);

// 0: cut toward zero; 1 and 2: rounded to that many decimals, halves away from zero, on the
// number as written with 15 significant digits (12.35 gives 12.4); anything else gives 0.
double RoundByDataLen(int dataLen, double x);
QString TwoDigits(int n);
bool IsBlank(const QVariant &v);
int YearOfText(const QString &text);
// Makes the quote marks of a minute-second time uniform: "'", "’" and "‘" become "′"; the
// ASCII double quote, "“", "”" and "″" become "〞".
QString NormalizeMinuteSecondMarks(const QString &text);
// Makes quote and minute-second marks uniform and turns a minute-second time into seconds
// (toSeconds) or into minutes with the seconds as decimals; "0" for text it cannot read.
QString MinuteSecondToSeconds(const QString &text, bool toSeconds);
QString SecondsToMinSec(double seconds);
// A list of IDs as one JSON array text ("[3,5]"), bound as one value and read in a statement
// with "Select value From json_each(:IDs)", so that no ID list is ever part of a statement's text.
QString IdListText(const QVector<int> &ids);
// A number in its shortest form (205, 3.25).
QString NumberText(double x);

// Writes the text to the file (UTF-8, one line per line, a final line break adding no empty
// line), replacing it. Written beside the file and renamed over it, so a failed write leaves the
// old file as it was; false with the reason then.
bool SaveTextLines(const QString &fileName, const QString &text, QString *error = nullptr);
