#pragma once
// Class-level operations on students that several units share.

#include "utSQLDB.h"
#include "utUserClass.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <optional>

class TDM;

// A node of the grade tree: the school (root), a grade, or a class of a grade. A class is known
// by its grade and its name.
struct TTreeNode {
    enum TLevel { Root = 0, Grade = 1, Class = 2 };
    TLevel Level = Root;
    int GradeCode = -1;
    QString GradeName;
    QString ClassName;

    static TTreeNode School() { return {}; }
    static TTreeNode OfGrade(int grade, const QString &gradeName) { return {Grade, grade, gradeName, QString()}; }
    static TTreeNode OfClass(int grade, const QString &gradeName, const QString &className)
    {
        return {Class, grade, gradeName, className};
    }
};

// A grade of the tree with the classes the user holds rights on, in the order stored.
struct TGradeBranch {
    int GradeCode = 0;
    QString GradeName;
    QStringList ClassNames;
};

// One row of the student list.
struct TStudentRow {
    int StuID = 0;
    QString ClassName;   // grade name
    QString StuName;
    QString StuNo;
    QString GroupNo;
    QString GroupName;
    QString Sex;
    double AddNum = 0;
    double TotalNum = -1;
    QString TotalText;
    QDate CreateDate;
    int ClassID = 0;

    bool Scored() const { return TotalNum > -1; }
};

// One row of the value list: the item code, "01 身高 (厘米)", the value as shown, ObjectType.
struct TValueRow {
    int ItemCode = 0;
    QString ItemText;
    QString ValueText;
    int ObjectType = 0;
};

// One row of the result list: the result code and the texts of its columns.
struct TResultRow {
    int ResultCode = 0;
    QString Name;
    QString Score;
    QString Level;
    QString AddValue;
    QString AddNum;
    bool Spacer = false;   // the empty row of the student editor's list after result 24
};

// An earlier record of a student number, as the student editor takes it over.
struct THistoryRecord {
    int StuID = 0;
    QString StuName;
    QString StuNo;
    int GradeCode = 0;
    QString Nation;      // the ethnic group's name
    QString ClassName;
    QString ClassNo;
    QString Sex;
    QDate Birthday;      // invalid when none is stored
    QString Address;
    QString AreaCode;    // the student's source code
};

class TStuPub {
public:
    // The list fillers of the main window, the student editor and the searches. They read for
    // the session's user and return rows; the windows show them.

    // The grades of the school type with the classes the user holds rights on in the viewed
    // year; a grade without such classes is left out.
    static QVector<TGradeBranch> ClassTree(TDM &session);
    // The start of a statement for rows of the student list: the visible students (A) with
    // their grade's name as ClassName; conditions follow with " and ...".
    static QString StudentListSelect(const TVisibleStudents &visible);
    // The students of a tree node (or the one student stuID when it is not -1) in the year,
    // through the user's class rights, ordered by grade and student number.
    static QVector<TStudentRow> StudentRows(TDM &session, const TTreeNode &node, int stuID, int year);
    // Quick search: student numbers and names containing the parts (an empty part matches
    // everything), through the user's class rights in the viewed year, by student number.
    static QVector<TStudentRow> QuickSearch(TDM &session, const QString &noPart, const QString &namePart, int year);
    // The rows an advanced search statement finds with the values of its placeholders.
    static QVector<TStudentRow> StudentRowsOfStatement(TDM &session, const QString &sql, const TParams &params);
    // The student's raw values in the year, by ObjectType.
    static QVector<TValueRow> ShowTestValues(TDM &session, int stuID, int year);
    // The student's results in the year, by ObjectType, the last row named "总分"; the student
    // editor's list (editorList) gets an empty row after result 24.
    static QVector<TResultRow> ShowResults(TDM &session, int stuID, int year, bool editorList = false);
    // "已评分学生数 / 学生总数: S / N" for the node in the viewed year.
    static QString ScoredCountText(TDM &session, const TTreeNode &node);
    // The count line of the node: "[year] 本校 ...", "[year] grade ...", "[year] grade class ...".
    static QString ShowCountLine(TDM &session, const TTreeNode &node);
    // "0.##": a score or value with at most two decimals.
    static QString ScoreText(double value);

    // Whether the student has a total in the viewed year; false only when a row says
    // TotalNum -1 (a student not found counts as scored).
    static bool IsScored(TDM &session, int stuID);
    // The school year in which the student was in the grade (current or history); -1 if never.
    static int YearInGrade(TDM &session, int stuID, int grade);
    // Whether history holds the student ID / student number.
    static bool InHistoryByID(TDM &session, int stuID);
    static bool InHistoryByNo(TDM &session, const QString &stuNo);

    // Lets the user pick an earlier record (history years before the viewed one, and the current
    // year) of the student number. Nothing found: a hint and no result. Cancelled: no result.
    static std::optional<THistoryRecord> ChooseHistoryRecord(TDM &session, const QString &stuNo);

    // The statement ChooseHistoryRecord opens, with the current year written into it.
    static QString HistoryRecordSQL(int curYear);
};
