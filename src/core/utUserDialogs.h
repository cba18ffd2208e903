#pragma once
// What the core asks of the user in the middle of a run goes through this interface: the
// GUI answers with real boxes and windows, the command line with flags and stderr, tests with
// a scripted fake that records what was shown.

#include <QString>
#include <QStringList>
#include <QVector>

class TDataSet;
class EQuellaryError;

// The answers to the Excel import's existing-student question.
enum TExistingChoice {
    ecOverwrite = 1,      // "覆盖": this student, ask again for the next
    ecSkip = 2,           // "忽略" (or the dialog closed otherwise)
    ecOverwriteAll = 3,   // "全部覆盖": this and every later existing student
    ecSkipAll = 4         // "全部忽略"
};

class TUserDialogs {
public:
    virtual ~TUserDialogs() = default;
    // Caption "提示", information icon, OK.
    virtual void Hint(const QString &text) = 0;
    // Caption "警告", warning icon, OK. Returns the button pressed (always OK).
    virtual int Warning(const QString &text) = 0;
    // Caption "提示", question icon, Yes and No; true on Yes.
    virtual bool Question(const QString &text) = 0;
    // Caption "提示", information icon, Yes and No; true on Yes. Answered as Question unless
    // the implementation shows its own box.
    virtual bool InfoQuestion(const QString &text) { return Question(text); }
    // The error list window, modal.
    virtual void ShowErrorList(const QString &caption, const QString &hint, const QString &lines) = 0;
    // The student chooser over earlier records of a student number; the chosen row or -1.
    virtual int ChooseRecord(const TDataSet &rows) = 0;
    // The version hint window, modal.
    virtual void ShowVersionHint(const QString &currentVersion, const QString &newestVersion,
                                 const QString &downloadAddress) = 0;
    // The import's question about a student whose number is already stored; a TExistingChoice.
    virtual int ExistingStudent(const QString &stuNo) = 0;
};

// Progress of a long run: Start with the number of parts, Step after each, Finish at the end.
// Step lets pending window messages run in the GUI.
class TProgress {
public:
    virtual ~TProgress() = default;
    virtual void Start(int parts) = 0;
    virtual void Step() = 0;
    virtual void SetPercent(int percent) = 0;
    virtual void Finish() = 0;
    // True once the user asked to stop a run that can stop between its parts (a print job).
    virtual bool Cancelled() const { return false; }
};

// Answers on standard error and standard output, for the command line and unattended use:
// hints and warnings are written, questions answered with a fixed answer.
class TConsoleDialogs : public TUserDialogs {
public:
    explicit TConsoleDialogs(bool answerYes = false) : FAnswerYes(answerYes) {}
    void Hint(const QString &text) override;
    int Warning(const QString &text) override;
    bool Question(const QString &text) override;
    void ShowErrorList(const QString &caption, const QString &hint, const QString &lines) override;
    int ChooseRecord(const TDataSet &rows) override;
    void ShowVersionHint(const QString &currentVersion, const QString &newestVersion,
                         const QString &downloadAddress) override;
    // Writes the question and answers "全部覆盖" when answering yes, otherwise "全部忽略".
    int ExistingStudent(const QString &stuNo) override;

private:
    bool FAnswerYes;
};

class TNullProgress : public TProgress {
public:
    void Start(int) override {}
    void Step() override {}
    void SetPercent(int) override {}
    void Finish() override {}
};

// A message or error list for a terminal: its "\r" line breaks (the boxes' convention, which on
// a terminal would write each line over the one before) as "\n", without trailing breaks.
QString ConsoleLines(const QString &text);

// The installed implementations (console and null progress until the program installs its own).
void SetUserDialogs(TUserDialogs *dialogs);
TUserDialogs &UserDialogs();
void SetProgress(TProgress *progress);
TProgress &Progress();

enum TModalResult { mrNone = 0, mrOK = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

void MsgHint(const QString &text);
int MsgWarning(const QString &text);
// True only on Yes.
bool MsgQuestion(const QString &text);
void ShowErrorList(const QString &caption, const QString &hint, const QString &lines);
// Tells the user why an action failed: MsgWarning with the error's reason (a database error in
// the user's words where its code says it).
void MsgFailure(const EQuellaryError &error);
