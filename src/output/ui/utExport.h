#pragma once
// The export window "导出": the note of what is exported, the template, a progress bar, "开始".

#include "core/ui/utEditBase.h"
#include "output/utExport.h"

#include <functional>

class TDM;

class QLabel;
class QProgressBar;
class QRadioButton;

class TfmExport final : public TfmEditBase {
    Q_OBJECT

    TDM &FSession;

public:
    TfmExport(TDM &session, const TExportSelection &selection, QWidget *parent = nullptr);

    QLabel *lbNote;
    QRadioButton *rbTemplate1, *rbTemplate2, *rbTemplate3;
    QProgressBar *ProgressBar;
    // The save dialog's answer (empty: cancelled); tests replace it.
    std::function<QString(QWidget *)> ChooseFile;

    // The note: "导出全部学生", "导出年级：" + grade, "导出年级/班级：" + grade + " " + class, or
    // "导出列表中的学生".
    static QString NoteOf(TDM &session, const TExportSelection &selection);

protected:
    void btnOKClick() override;

private:
    TExportSelection FSelection;
};

// The main window's entries "导出选中年级、班级中学生信息" (the tree's selection: All, Grade or
// Class) and "导出列表中学生信息" (List with the listed students' IDs), after its check of the
// right utExport: the window, modal.
void RunExport(TDM &session, QWidget *parent, const TExportSelection &selection);
