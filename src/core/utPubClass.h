#pragma once
// Class-level operations on students that several units share.

#include <QString>
#include <QVariantList>

#include <optional>

class TStuPub {
public:
    // Whether the student has a total in the viewed year; false only when a row says
    // TotalNum -1 (a student not found counts as scored).
    static bool IsScored(int stuID);
    // The school year in which the student was in the grade (current or history); -1 if never.
    static int YearInGrade(int stuID, int grade);
    // Whether history holds the student ID / student number.
    static bool InHistoryByID(int stuID);
    static bool InHistoryByNo(const QString &stuNo);

    // Lets the user pick an earlier record (history years before the viewed one, and the current
    // year) of the student number. Nothing found: a hint and no result. Chosen: twelve values of
    // the row: 0 student ID, 1 name, 2 student number, 3 grade code, 4 ethnic-group name,
    // 5 class name, 6 class number, 7 sex, 8 birth date (QDate), 9 address, 10 source code,
    // 11 ethnic-group name. Cancelled: no result.
    static std::optional<QVariantList> ChooseHistoryRecord(const QString &stuNo);

    // The statement ChooseHistoryRecord opens, with the current year written into it.
    static QString HistoryRecordSQL(int curYear);
};
