#pragma once
// The logged-in user's rights: function rights, and the grades, classes and students of the
// classes the user holds rights on.

#include "utSQLDB.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

class TDM;

inline const QString NoRightMessage = QStringLiteral("当前用户没有操作此功能的权限！");

// The students a user may see in a year: those in the classes the user holds a right on in that
// year. From is the rights view as alias A: the current year's students (Stu_MainRights) or the
// year's history rows (His_MainRights, His_Main's columns with the year's class and totals); both
// carry Stu_ID, StuNo, StuName, Class_ID, GroupNo, GroupName, TotalNum, TotalCode and StuYear.
// Where is the condition on A, Params its values. A statement adds its own conditions after it:
//   visible.Select(QStringLiteral("A.Stu_ID")) + QStringLiteral(" and A.Class_ID = :Class_ID")
struct TVisibleStudents {
    QString From;
    QString Where;
    TParams Params;

    // "Select <columns> From <From> Where <Where>".
    QString Select(const QString &columns) const;
};

class TUserClass {
public:
    // The students user may see by the rights of year: the current year's students
    // (currentYear) or the history rows of that year.
    static TVisibleStudents VisibleStudents(int userID, int year, bool currentYear);
    // Those the logged-in user may see in year (the current year's students when it is the
    // current year).
    static TVisibleStudents VisibleStudents(const TDM &session, int year);
    // The current year's students the logged-in user may see by the rights of the viewed year:
    // those the runs that change students work on.
    static TVisibleStudents CurrentStudents(const TDM &session);
    // Whether the logged-in user holds the function right in the viewing year (the
    // administrator always does). Asks the database only; shows nothing.
    static bool HasRight(TDM &session, const QString &funcCode);
    // HasRight, and without the right MsgHint NoRightMessage and false.
    static bool CheckRight(TDM &session, const QString &funcCode);
    // The grades (code, name) in which the logged-in user holds class rights in the year, in
    // grade order, and their names alone.
    static QVector<QPair<int, QString>> GradesOfUser(TDM &session, int year);
    static QStringList GradeNamesOfUser(TDM &session, int year);
    // The trimmed names of the classes of a grade the logged-in user holds rights on in the
    // year, in the order stored.
    static QStringList ClassNamesOfUser(TDM &session, int gradeCode, int year);
    // Whether the logged-in user holds a right in the year on the class of the grade with that
    // number and name.
    static bool HoldsClass(TDM &session, int gradeCode, const QString &groupNo, const QString &groupName, int year);
    // How many current-year students lie in the classes the user holds rights on.
    static int StudentCountOfUser(TDM &session, int userID);
};
