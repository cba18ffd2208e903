#pragma once
// The scoring engine: one student's raw values into item scores, levels, bonus points, a total
// and an overall level, by the standard's tables stored in the database.

#include "core/utStandard.h"

#include <QString>
#include <QVariant>
#include <QVector>

class TDM;

// One raw value.
struct TObjectRec {
    int Object_ID = 0;
    QVariant ObjectValue;    // Null, or the value rounded by the item's DataLen
    int ObjectType = 0;
    QString Field;           // the item's threshold column
    bool NotANumber = false; // the stored value is neither empty nor a number (ObjectValue is Null)
};

// One result.
struct TResultRec {
    int Result_ID = 0;
    double ResultValue = -1;   // -1: not scored
    QString ResultCode;
    QString ResultText;
    QVariant ObjectValue;      // the value that was scored; Null after a reset
    int ObjectType = 0;
    double AddValue = 0;
    double AddNum = 0;
};

using TResultSet = QVector<TResultRec>;

class TDataSet;
// A stored result row (STU_ResultData or HIS_ResultData) as a record. An empty score becomes
// emptyScore: the engine counts it as 0 points, a printed card as not scored (-1).
TResultRec ResultRecOfRow(const TDataSet &rows, int row, double emptyScore);

class TStuGrade {
public:
    // An engine for a student loaded elsewhere (TStuInfo loads one): grade, sex, the value rows
    // in item-type order, and the results stored so far. It reads the standard's tables and the
    // weights through the session.
    TStuGrade(TDM &session, int stuID, int classID, const QString &sex, const QVector<TObjectRec> &values,
              const TResultSet &storedResults);

    // -1 scores every item; another code only the value rows of that item (24: the
    // height-weight result). The total is recomputed either way and is the last record. Empty
    // when the student has no value rows.
    TResultSet Score(int code);

    int Stu_ID = 0;
    int GroupCode = 0;
    int Class_ID = 0;
    QString SexCode;
    QString Sex;
    QVector<TObjectRec> Objects;
    TResultSet Results;

private:
    // The index in Results of the entry with the result code, -1 when none.
    int ResultIndexOf(int resultID) const;
    const TObjectRec *ObjectOf(int objectID) const;
    // Item scoring of one value into its result entry; false when it cannot be scored.
    bool ScoreItem(const TObjectRec &object, TResultRec &result);
    // The height-weight result from height and weight; false when it cannot be scored.
    bool ScoreHeightWeight(const QVariant &height, const QVariant &weight, TResultRec &result);
    // Bonus points earned by the distance beyond the best threshold.
    double BonusOf(int objectID, double distance);
    void ResetResult(TResultRec &result);
    void ResetByType(int objectType);
    void ComputeTotal();

    TDM &FSession;
    QString FScoreTable;   // the scoring table of the student's grade and sex
};
