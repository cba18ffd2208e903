#pragma once
// The error list: the lines a check or a run collected, with "另存为" to keep them as a text file.

#include "utEditBase.h"

#include <functional>

class QLabel;
class QPlainTextEdit;

class TfmHintInfo final : public TfmEditBase {
    Q_OBJECT

public:
    explicit TfmHintInfo(QWidget *parent = nullptr);

    // An empty hint keeps the standing text "发现数据中存在下列错误：".
    void SetHint(const QString &hint);
    void SetLines(const QString &lines);

    // Shows the window modally with the caption, hint and lines.
    static void Execute(const QString &caption, const QString &hint, const QString &lines,
                        QWidget *parent = nullptr);

    // Asks for the file to save to; an empty name means the user cancelled. Tests replace it;
    // an empty function restores the save dialog.
    using TSaveFileNameHook = std::function<QString(QWidget *parent)>;
    static void SetSaveFileNameHook(TSaveFileNameHook hook);
    // The text file to save to, from the hook or the save dialog (filter "文本文件|*.txt");
    // empty when the user cancelled.
    static QString AskTextFileName(QWidget *parent);

    // Writes the lines of Memo to the file (UTF-8, one line per line), replacing it. False with
    // the reason when the file cannot be written; an existing file is then left as it was.
    bool SaveLines(const QString &fileName, QString *error = nullptr) const;

    QLabel *LbHint = nullptr;
    QPlainTextEdit *Memo = nullptr;

protected Q_SLOTS:
    // "另存为": asks for a file and writes the lines to it; the window stays open.
    void btnOKClick() override;
};
