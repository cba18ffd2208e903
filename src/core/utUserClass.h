#pragma once
// Function rights of the logged-in user.

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

class TDM;

inline const QString NoRightMessage = QStringLiteral("当前用户没有操作此功能的权限！");

class TUserClass {
public:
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
    // How many current-year students lie in the classes the user holds rights on.
    static int StudentCountOfUser(TDM &session, int userID);
};
