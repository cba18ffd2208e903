#pragma once
// The statements of the advanced search: students of the viewed year found by grade, class and
// a test item's level, tested or scored state, or by ranges of total and item score. Every
// value in a statement is a number the program checked or a class name quoted with its quotes
// doubled, so no typed text changes what a statement does.

#include <QString>

// Page "按测试项目查询".
struct TItemSearch {
    enum TCondition { Level, Tested, Scored };
    int Year = 0;
    int GradeCode = 0;        // 0: every grade
    QString GroupName;        // empty: every class
    int ObjectID = 0;         // 0: no item (the conditions then use the total)
    int ResultID = 0;
    TCondition Condition = Level;
    QString LevelCode;        // "01".."04"; empty for "全部"
    bool Yes = true;          // "是" of the tested and scored lists
};

// Page "按分数查询". Range texts are typed by the user; empty means no bound.
struct TScoreSearch {
    int Year = 0;
    int GradeCode = 0;
    QString GroupName;
    QString TotalFrom, TotalTo;
    int ItemCode = 0;         // 0: no item
    QString ScoreFrom, ScoreTo;
};

class TSearchCon {
public:
    // The statement for the user (class rights of the year) and the current year; curYear tells
    // the current tables from the history tables.
    static QString ItemStatement(const TItemSearch &search, int userID, int curYear);
    // The statement, or empty with the message in *error when a range text is not a number.
    static QString ScoreStatement(const TScoreSearch &search, int userID, int curYear, QString *error);
    // A text as an SQL string literal: in single quotes, its quotes doubled.
    static QString Quoted(const QString &text);
    // The result code an item is scored into on the score page: 24 for 1, 25 for 4.
    static int ResultOfItem(int itemCode);
};
