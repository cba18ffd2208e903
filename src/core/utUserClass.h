#pragma once
// Function rights of the logged-in user.

#include <QString>

class TUserClass {
public:
    // Whether the logged-in user may start the function (the administrator always may).
    // Without the right: MsgHint "当前用户没有操作此功能的权限！" and false.
    static bool CheckRight(const QString &funcCode);
    // How many current-year students lie in the classes the user holds rights on.
    static int StudentCountOfUser(int userID);
};
