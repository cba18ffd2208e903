#pragma once
// The advanced search: its pages' choices as a list of conditions, and the one statement with
// bound values that finds the students of a year the user may see under those conditions.

#include "core/utSQLDB.h"

#include <QString>
#include <QVariant>
#include <QVector>

#include <optional>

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

// One condition on a student of the searched year: a field compared by an operator with a value,
// joined to the conditions before it by and or or (and binds closer, as in SQL).
struct TSearchCondition {
    enum TField {
        Grade,       // the grade code
        ClassName,   // the class name
        TotalLevel,  // the level code of the total ("01".."04")
        TotalScore,  // the total score; Present: scored (not -1)
        ItemLevel,   // the level code of result Item
        ItemScore,   // the score of result Item; Present: scored, Absent: no score (or no row)
        ItemValue,   // the tested value of test item Item; Present: tested, Absent: row without value
    };
    enum TOperator { Equal, AtLeast, AtMost, Present, Absent };
    enum TJoin { And, Or };
    TSearchCondition(TField field, TOperator op, const QVariant &value = QVariant(), int item = 0, TJoin join = And)
        : Field(field), Operator(op), Value(value), Item(item), Join(join)
    {
    }

    TField Field;
    TOperator Operator;
    QVariant Value;           // compared with; none for Present and Absent
    int Item;                 // the result or test item code of the Item fields
    TJoin Join;               // ignored on the first condition
};

// A statement and the values of its placeholders.
struct TSearchStatement {
    QString Sql;
    TParams Params;
    bool IsEmpty() const { return Sql.isEmpty(); }
};

class TSearchCon {
public:
    // The students of year that user may see (curYear tells the current year's tables from the
    // history tables) and that meet the conditions; every value is bound, none is in the text.
    static TSearchStatement Statement(int userID, int year, int curYear, const QVector<TSearchCondition> &conditions);

    // The conditions of each page; none for the score page when a range text is not a number,
    // with the message in *error.
    static QVector<TSearchCondition> ItemConditions(const TItemSearch &search);
    static std::optional<QVector<TSearchCondition>> ScoreConditions(const TScoreSearch &search, QString *error);

    // The statement of each page; the score page's is empty when *error says why.
    static TSearchStatement ItemStatement(const TItemSearch &search, int userID, int curYear);
    static TSearchStatement ScoreStatement(const TScoreSearch &search, int userID, int curYear, QString *error);

    // The result code an item is scored into on the score page: 24 for 1, 25 for 4.
    static int ResultOfItem(int itemCode);
};
