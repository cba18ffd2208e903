#pragma once
// Moving students to another class or grade of the current year. A move down deletes the history
// of the years the student will go through again; a move to another grade empties the student's
// values and results and creates the empty value rows of the new grade.

#include <QString>
#include <QVector>

class TDM;

class TStuClassChange {
public:
    // The first or second run of the move of one student (re-read from Stu_Main): the first
    // handles a move within the grade and a move down, the second a move up. Runs inside the
    // caller's transaction.
    static void ChangeStudentClass(TDM &session, int stuID, int targetGrade, const QString &groupName,
                                   const QString &groupNo, bool secondRun);
    // Resets the student to the grade and class: no bonus, no total, no values or results, and
    // the empty value rows of the grade for the student's sex.
    static void ResetToGrade(TDM &session, int stuID, int grade, const QString &groupNo, const QString &groupName,
                             const QString &sex);
    // Moves every listed student to the class of the grade (the class number is the one defined
    // for the name in the viewing year) in one transaction; both runs per student. Throws the
    // database's errors (nothing then changed).
    static void Run(TDM &session, const QVector<int> &stuIDs, int targetGrade, const QString &groupName);

    // How many of the students would move down (a grade below their present one): each of them
    // loses the history of the years ahead.
    static int MovingDown(TDM &session, const QVector<int> &stuIDs, int targetGrade);

    // How many grade codes lie in [low, high) in the grade dictionary.
    static int GradesBetween(TDM &session, int low, int high);
};
