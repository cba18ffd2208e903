#pragma once
// A scripted TUserDialogs for tests: records every message and window the core showed, and
// answers questions and choices from queues (Yes and the first row when the queues are empty).

#include "core/utSQLDB.h"
#include "core/utUserDialogs.h"

#include <QQueue>
#include <QStringList>

class TFakeDialogs : public TUserDialogs {
public:
    TFakeDialogs() { SetUserDialogs(this); }
    ~TFakeDialogs() override { SetUserDialogs(nullptr); }

    void Hint(const QString &text) override { Hints.append(text); }
    int Warning(const QString &text) override
    {
        Warnings.append(text);
        return mrOK;
    }
    bool Question(const QString &text) override
    {
        Questions.append(text);
        return Answers.isEmpty() ? true : Answers.dequeue();
    }
    void ShowErrorList(const QString &caption, const QString &hint, const QString &lines) override
    {
        ErrorLists.append({caption, hint, lines});
    }
    int ChooseRecord(const TDataSet &rows) override
    {
        ChooserRowCounts.append(rows.RecordCount());
        return Choices.isEmpty() ? (rows.IsEmpty() ? -1 : 0) : Choices.dequeue();
    }
    void ShowVersionHint(const QString &current, const QString &newest, const QString &address) override
    {
        VersionHints.append({current, newest, address});
    }

    int ExistingStudent(const QString &stuNo) override
    {
        ExistingAsked.append(stuNo);
        return ExistingAnswers.isEmpty() ? int(ecOverwrite) : ExistingAnswers.dequeue();
    }

    void Reset()
    {
        Hints.clear(); Warnings.clear(); Questions.clear(); ErrorLists.clear();
        ChooserRowCounts.clear(); VersionHints.clear(); Answers.clear(); Choices.clear();
        ExistingAsked.clear(); ExistingAnswers.clear();
    }

    QStringList Hints;
    QStringList Warnings;
    QStringList Questions;
    QList<QStringList> ErrorLists;      // caption, hint, lines
    QList<int> ChooserRowCounts;
    QList<QStringList> VersionHints;    // current, newest, address
    QQueue<bool> Answers;
    QQueue<int> Choices;
    QStringList ExistingAsked;          // student numbers of the existing-student questions
    QQueue<int> ExistingAnswers;        // TExistingChoice; "覆盖" when empty
};
