#pragma once
// The classes of the current school year: the grade tree of the class management window, adding,
// editing and deleting a class with its rules, and granting every new class to the administrator.

#include <QString>
#include <QVector>

class TDM;

struct TClassDef {
    int Class_ID = 0;
    QString GroupNo;     // class number
    QString GroupName;   // class name
};

// One grade of the grade dictionary with its classes of the current year, by class number.
struct TGradeClasses {
    int Class_ID = 0;
    QString ClassName;   // the grade's name
    QVector<TClassDef> Classes;
};

// Why a class action was refused; the texts are the window's messages.
enum class TClassRefusal {
    None,
    DuplicateNo,      // "班级号不能重复！"
    DuplicateName,    // "班级名称不能重复！"
    HasStudentsEdit,  // "当班级下没有学生时，该班级才能编辑！"
    HasStudentsDelete // "当班级下没有学生时，该班级才能删除！"
};
QString RefusalMessage(TClassRefusal refusal);

// Message of a failed class action.
inline const QString ClassSaveFailedMessage = QStringLiteral("数据保存失败！");

class TGroupDefine {
public:
    // Every grade of "Select * from Code01Dict where 1=1 " with its classes of the current year.
    static QVector<TGradeClasses> GradeTree(TDM &session);
    // The class has students in the current year.
    static bool ClassHasStudents(TDM &session, int grade, const QString &groupNo);

    // The rules of a new or changed class against the classes of the year: the number unique
    // across all grades, the name unique within the grade. The class being edited (its old
    // number) is left out of both comparisons.
    static TClassRefusal CheckClass(TDM &session, int grade, const QString &groupNo, const QString &groupName,
                                    const QString &oldGroupNo = QString());

    // Each action checks its rules and, when they pass, writes in one transaction of its own.
    // Database failures are thrown (the transaction rolled back).
    static TClassRefusal AddClass(TDM &session, int grade, const QString &groupNo, const QString &groupName);
    static TClassRefusal EditClass(TDM &session, int grade, const QString &oldNo, const QString &oldName,
                                   const QString &newNo, const QString &newName);
    static TClassRefusal DeleteClass(TDM &session, int grade, const QString &groupNo);
};

// The class dialog's check of its two texts (already trimmed): both present, the number a
// 64-bit integer. Empty when they pass, else the message.
QString CheckClassTexts(const QString &groupNo, const QString &groupName);
