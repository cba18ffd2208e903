#pragma once
// The prescription page "学生运动处方" (A4 portrait, one student a page) as a page design of
// named fields and ruling, drawn by the card pages' drawing function; the print run's checks; the
// joined job drawn onto a paged device (the print preview's printer or a PDF file).

#include "utRptBase.h"
#include "utStuCFInfo.h"

#include <QHash>
#include <QString>
#include <QVector>

class QPagedPaintDevice;
class TDM;

// The page design: base fields Name, Sex, Birthday, ClassName, GroupName, GroupNo, TotalNum,
// TotalText; section 1 Height, Heft; sections 2 to 4 ItemName2..4 and ItemValue2..4; every
// section ItemScore1..4, ItemLevel1..4 and the text box Advice1..4.
const TCardLayout &CFPageLayout();

class TCFPrintRun {
public:
    // "打印选中学生": every student must be scored in the year being viewed; the refusal message
    // of the first that is not, or empty.
    static QString CheckSelected(TDM &session, const QVector<int> &stuIDs);

    // The texts of a page's fields, keyed by field name.
    static QHash<QString, QString> FillPage(const TStuCFInfo &info);
    // The page design of a filled page: a text box holding the praise is shown larger and
    // centred.
    static TCardLayout PageLayout(const QHash<QString, QString> &values);

    // Draws one page per student onto the device. The device must not have a painter yet.
    static void Render(QPagedPaintDevice &device, const QVector<TStuCFInfo> &pages);
    // The job of the students (one page for each that has a row in the year being viewed) as a
    // PDF file (no printer needed); returns the number of pages. Throws EFileError when it cannot
    // be written.
    static int WritePdf(TDM &session, const QString &path, const QVector<int> &stuIDs);
};
