#pragma once
// The registration card run: which cards a list of students gives, the checks of the two print
// entries, the texts of each card's fields, and the joined job drawn onto a paged device (the
// print preview's printer or a PDF file), one card a page.

#include "utRptBase.h"

#include <QHash>
#include <QString>
#include <QVector>

class QPagedPaintDevice;
class TDM;
class TProgress;

inline const QString NoPrinterMessage = QStringLiteral("未找到打印机，请先安装打印机。");
inline const QString NotScoredMessage = QStringLiteral("学生当前学年未评分，不能打印。");

struct TCardPage {
    TCardKind Kind = ckPrimary12;
    int Stu_ID = 0;
};

class TCardRun {
public:
    // One card per student that has a grade row in the viewed year, in the order given; the
    // layout by that grade.
    static QVector<TCardPage> CardsOf(TDM &session, const QVector<int> &stuIDs);
    // The job's orientation: that of the last card (landscape for layouts 4 and 5).
    static bool JobLandscape(const QVector<TCardPage> &cards);

    // "打印选中学生": in the current year every student must be scored; the refusal message, or
    // empty.
    static QString CheckSelected(TDM &session, const QVector<int> &stuIDs);
    // "打印选中班级": the class's students in the list's print order (PrintOrderOf: a column of
    // the student list with " Asc " or " Desc "; the grade column and anything unknown give no
    // order). In the current year an unscored student refuses the whole class (refusal set).
    static QVector<int> ClassStudents(TDM &session, int gradeCode, const QString &groupName, const QString &printOrder,
                                      QString *refusal);

    // The texts of a card's fields, keyed by field name.
    static QHash<QString, QString> FillCard(TDM &session, const TCardPage &card);

    // Draws the job onto the device: one page per card, each with its own orientation and
    // 10 mm margins. The device must not have a painter yet.
    static void Render(TDM &session, QPagedPaintDevice &device, const QVector<TCardPage> &cards);
    // The same with progress, one step a card; stops between cards when the progress is
    // cancelled. True when every card was drawn.
    static bool Render(TDM &session, QPagedPaintDevice &device, const QVector<TCardPage> &cards, TProgress &progress);
    // The job as a PDF file (no printer needed). Throws EFileError when it cannot be written.
    static void WritePdf(TDM &session, const QString &path, const QVector<TCardPage> &cards);
    static void WritePdf(TDM &session, const QString &path, const QVector<TCardPage> &cards, TProgress &progress);
};
