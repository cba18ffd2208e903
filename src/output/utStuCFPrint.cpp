// The prescription page "学生运动处方".
#include "utStuCFPrint.h"

#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utSQLDB.h"
#include "utCardPrint.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>

namespace {

// Printable area: A4 portrait less the 10 mm margins.
constexpr double PageWidth = 190;
// The layout is built on a 190 mm page width from these values. Each section is laid out as
// follows: a 7 mm heading at top, the item row from top+8 to top+16, and a text box from top+18
// that is 35 mm tall. The frame closes at top+53, leaving 4.5 mm before the next section. Section
// 4 starts at 46+3×57.5 = 218.5 and ends at 271.5.
constexpr double RowHeight = 8;
constexpr double BaseTop = 16;
constexpr double SectionTop = 46;
constexpr double SectionHeight = 57.5;
constexpr double MemoTop = 18;          // within a section
constexpr double MemoHeight = 37;

// These are indexed by area minus 1.
const char *const SectionHeadings[4] = {"身高标准体重处方", "耐力项目处方", "柔韧力量项目处方", "速度灵巧项目处方"};

QString MemoName(int area)
{
    // FillPage and PageLayout find the text boxes by this name. PageLayout tests the "Advice"
    // prefix, so the two must stay in step.
    return QStringLiteral("Advice%1").arg(area);
}

void AddText(TCardLayout &layout, const QString &name, int tag, const QRectF &rect, const QString &text, double size = 10.5,
             bool bold = false, int align = Qt::AlignCenter)
{
    TCardField f;
    f.Name = name;
    f.Tag = tag;
    f.Rect = rect;
    f.Text = text;
    f.PointSize = size;
    f.Bold = bold;
    f.Align = align;
    layout.Fields.append(f);
}

void AddCaption(TCardLayout &layout, const QRectF &rect, const QString &text)
{
    AddText(layout, QString(), ctFixed, rect, text, 10.5, true);
}

void AddData(TCardLayout &layout, const QString &name, const QRectF &rect)
{
    // Data fields are inset 1 mm on each side inside their ruled cell. They start without text;
    // the page's values fill them by name.
    AddText(layout, name, ctBaseInfo, rect.adjusted(1, 0, -1, 0), QString());
}

void AddLine(TCardLayout &layout, double x1, double y1, double x2, double y2)
{
    layout.Lines.append({QLineF(x1, y1, x2, y2), 0.25});
}

// A ruled row of cells: each cell (left edge, caption or field name); the last reaches x2.
struct TCell {
    double Left;
    const char *Caption;
    QString Field;
};
// The cells must be in increasing Left order, and there must be at least one, because the frame
// starts at the first cell's left edge.
void AddRow(TCardLayout &layout, double top, const QVector<TCell> &cells, double right = PageWidth)
{
    for (int i = 0; i < cells.size(); ++i) {
        const double left = cells.at(i).Left;
        // Each cell ends where the next one begins. For example, "姓名" at 0 is followed by 22, so
        // it is 22 mm wide. The last cell reaches right.
        const double width = (i + 1 < cells.size() ? cells.at(i + 1).Left : right) - left;
        const QRectF rect(left, top, width, RowHeight);
        if (cells.at(i).Caption)
            AddCaption(layout, rect, QString::fromUtf8(cells.at(i).Caption));
        else
            AddData(layout, cells.at(i).Field, rect);
        // Every cell's left edge is ruled, and the row's right edge is ruled once after the loop,
        // so cells share their dividing lines.
        AddLine(layout, left, top, left, top + RowHeight);
    }
    AddLine(layout, right, top, right, top + RowHeight);
    AddLine(layout, cells.first().Left, top, right, top);
    AddLine(layout, cells.first().Left, top + RowHeight, right, top + RowHeight);
}

TCardLayout BuildLayout()
{
    TCardLayout layout;
    layout.Landscape = false;
    TCardField title;
    title.Text = QStringLiteral("学生运动处方");
    // The title is 12 mm tall, so it ends before the first base row at BaseTop 16.
    title.Rect = QRectF(0, 0, PageWidth, 12);
    title.Family = QStringLiteral("SimSun");
    title.PointSize = 18;
    title.Bold = true;
    title.Align = Qt::AlignCenter;
    layout.Fields.append(title);

    AddRow(layout, BaseTop,
           {{0, "姓名", {}}, {22, nullptr, QStringLiteral("Name")}, {63, "性别", {}}, {85, nullptr, QStringLiteral("Sex")},
            {126, "出生日期", {}}, {150, nullptr, QStringLiteral("Birthday")}});
    AddRow(layout, BaseTop + RowHeight,
           {{0, "年级", {}}, {22, nullptr, QStringLiteral("ClassName")}, {63, "班级", {}}, {85, nullptr, QStringLiteral("GroupName")},
            {126, "班号", {}}, {150, nullptr, QStringLiteral("GroupNo")}});
    AddRow(layout, BaseTop + 2 * RowHeight,
           {{0, "总分", {}}, {22, nullptr, QStringLiteral("TotalNum")}, {63, "评价等级", {}}, {85, nullptr, QStringLiteral("TotalText")}});

    for (int area = 1; area <= 4; ++area) {
        const double top = SectionTop + (area - 1) * SectionHeight;
        AddText(layout, QString(), ctFixed, QRectF(0, top, PageWidth, 7), QString::fromUtf8(SectionHeadings[area - 1]), 12, true,
                Qt::AlignLeft | Qt::AlignVCenter);
        const QString n = QString::number(area);
        const QVector<TCell> tail = {{120, "成绩", {}}, {135, nullptr, QStringLiteral("ItemScore") + n}, {158, "等级", {}},
                                     {173, nullptr, QStringLiteral("ItemLevel") + n}};
        // Only area 1 swaps the first four cells for height and weight. The score and level tail
        // at 120 to 190 is the same in all four sections.
        QVector<TCell> cells = area == cfHeightWeight
            ? QVector<TCell>{{0, "身高", {}}, {22, nullptr, QStringLiteral("Height")}, {60, "体重", {}}, {82, nullptr, QStringLiteral("Heft")}}
            : QVector<TCell>{{0, "测试项目", {}}, {22, nullptr, QStringLiteral("ItemName") + n}, {60, "测试成绩", {}},
                             {82, nullptr, QStringLiteral("ItemValue") + n}};
        cells += tail;
        AddRow(layout, top + RowHeight, cells);
        // The text box spans the page width, word-wrapped and left-aligned, in a frame.
        TCardField memo;
        memo.Name = MemoName(area);
        memo.Tag = ctBaseInfo;
        memo.Rect = QRectF(2, top + MemoTop, PageWidth - 4, MemoHeight - 2);
        memo.PointSize = 10.5;
        memo.Align = Qt::AlignLeft | Qt::AlignTop;
        memo.Shrink = true;
        layout.Fields.append(memo);
        // The frame bottom is top+53. The side lines start at the bottom of the item row (top+16),
        // because that row rules its own sides.
        const double bottom = top + MemoTop - 2 + MemoHeight;
        AddLine(layout, 0, bottom, PageWidth, bottom);
        AddLine(layout, 0, top + 2 * RowHeight, 0, bottom);
        AddLine(layout, PageWidth, top + 2 * RowHeight, PageWidth, bottom);
    }
    return layout;
}

} // namespace

const TCardLayout &CFPageLayout()
{
    // The layout is built once and shared. Callers that change it, like PageLayout, must work on a
    // copy.
    static const TCardLayout layout = BuildLayout();
    return layout;
}

QString TCFPrintRun::CheckSelected(TDM &session, const QVector<int> &stuIDs)
{
    TSQLDB db(&session.ADOConn);
    for (const int id : stuIDs) {
        // There is one query per student. A student with no row in the viewed year passes the
        // check.
        const TDataSet row = session.IsCurrentYear()
            ? db.Open(QStringLiteral("Select TotalNum From Stu_Main Where Stu_ID = :Stu_ID"), TParams{{QStringLiteral("Stu_ID"), id}})
            : db.Open(QStringLiteral("Select TotalNum From HIS_Year Where Stu_ID = :Stu_ID and StuYear = :StuYear"),
                      TParams{{QStringLiteral("Stu_ID"), id}, {QStringLiteral("StuYear"), session.ViewYear}});
        // A TotalNum of -1 marks an unscored year. The check stops at the first such student.
        if (!row.IsEmpty() && row.AsFloat(QStringLiteral("TotalNum")) == -1)
            return NotScoredMessage;
    }
    return QString();
}

QHash<QString, QString> TCFPrintRun::FillPage(const TStuCFInfo &info)
{
    QHash<QString, QString> v;
    v.insert(QStringLiteral("Name"), info.StuName);
    v.insert(QStringLiteral("Sex"), info.Sex);
    v.insert(QStringLiteral("Birthday"), info.Birthday.toString(QStringLiteral("yyyy-MM-dd")));
    v.insert(QStringLiteral("ClassName"), info.ClassName);
    v.insert(QStringLiteral("GroupName"), info.GroupName);
    v.insert(QStringLiteral("GroupNo"), info.GroupNo);
    v.insert(QStringLiteral("TotalNum"), info.TotalNum);
    v.insert(QStringLiteral("TotalText"), info.TotalText);
    v.insert(QStringLiteral("Height"), info.Height);
    v.insert(QStringLiteral("Heft"), info.Heft);
    for (int area = cfHeightWeight; area <= cfSpeedAgility; ++area) {
        const TCFSection &s = info.Section(area);
        const QString n = QString::number(area);
        // Grades 11 to 14 are not tested in endurance: the section stays empty.
        if (area == cfEndurance && CFEnduranceNotTested(info.Class_ID))
            continue;
        // Area 1 has no item fields; its row shows the Height and Heft filled above.
        if (area != cfHeightWeight) {
            v.insert(QStringLiteral("ItemName") + n, s.ItemName);
            v.insert(QStringLiteral("ItemValue") + n, s.ValueText);
        }
        v.insert(QStringLiteral("ItemScore") + n, s.Score);
        v.insert(QStringLiteral("ItemLevel") + n, s.Level);
        // The text is converted here, so PageLayout sees line breaks instead of "|".
        v.insert(MemoName(area), PrepareCFText(s.Text));
    }
    return v;
}

TCardLayout TCFPrintRun::PageLayout(const QHash<QString, QString> &values)
{
    // The layout is copied from the shared design, so enlarging one page's praise does not carry
    // over to the next page.
    TCardLayout layout = CFPageLayout();
    for (TCardField &field : layout.Fields) {
        if (!field.Name.startsWith(QStringLiteral("Advice")))
            continue;
        // Only a box whose first line is exactly the praise text is restyled. Other texts keep the
        // default box.
        if (values.value(field.Name).section(QLatin1Char('\n'), 0, 0) != CFPraiseText)
            continue;
        field.PointSize = 14;
        field.Align = Qt::AlignHCenter | Qt::AlignTop;
        // The praise box moves down 14 mm and shrinks to 9 mm tall, so the larger text sits in the
        // middle of the box's frame.
        field.Rect = QRectF(field.Rect.left(), field.Rect.top() + 14, field.Rect.width(), 9);
    }
    return layout;
}

void TCFPrintRun::Render(QPagedPaintDevice &device, const QVector<TStuCFInfo> &infos)
{
    // An empty list returns before the page setup and before a painter is started, so nothing is
    // drawn on the device.
    if (infos.isEmpty())
        return;
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(CardMargin, CardMargin, CardMargin, CardMargin), QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&device))
        throw EFileError(QStringLiteral("不能开始打印。"));
    const TPrintParams blankPaper;   // every text and line prints
    for (int i = 0; i < infos.size(); ++i) {
        // Pages are added between students, never before the first, so the page count equals the
        // number of students.
        if (i > 0)
            device.newPage();
        const QHash<QString, QString> values = FillPage(infos.at(i));
        // Each page builds its own values and its own layout from them, because the praise styling
        // depends on the student's texts.
        DrawCardPage(painter, PageLayout(values), values, blankPaper);
    }
    painter.end();
}

int TCFPrintRun::WritePdf(TDM &session, const QString &path, const QVector<int> &stuIDs)
{
    const QVector<TStuCFInfo> infos = TStuCFInfo::Load(session, stuIDs);
    // The lambda returns false when no student had a row in the viewed year, meaning there was
    // nothing to draw.
    WritePdfJob(path, QStringLiteral("学生运动处方"), [&infos](QPagedPaintDevice &device) {
        Render(device, infos);
        return !infos.isEmpty();
    });
    return infos.size();
}
