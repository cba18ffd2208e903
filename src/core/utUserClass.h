#pragma once
// Function rights of the logged-in user.

#include <QString>

inline const QString NoRightMessage = QStringLiteral("当前用户没有操作此功能的权限！");

class TUserClass {
public:
    // Whether the logged-in user holds the function right in the viewing year (the
    // administrator always does). Asks the database only; shows nothing.
    static bool HasRight(const QString &funcCode);
    // HasRight, and without the right MsgHint NoRightMessage and false.
    static bool CheckRight(const QString &funcCode);
    // How many current-year students lie in the classes the user holds rights on.
    static int StudentCountOfUser(int userID);
};
