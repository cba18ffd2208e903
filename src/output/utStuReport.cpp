// The five registration card designs (一二年级, 三四年级, 五六年级, 初中/高中, 大学).
#include "utStuReport.h"

#include <QMap>

#include <algorithm>
#include <array>

namespace {

// Field lefts of one grade column.
struct TColumnPlan {
    // Lefts of one grade column's data fields: V, N and T for each item row's value, score and
    // level; TmpTotal for the standard score; BonusV and BonusN for the bonus value and score;
    // Total is shared by the year total ("99_N") and its level ("99_T"), which differ only in
    // their tops.
    double V, N, T, TmpTotal, BonusV, BonusN, Total;
};

// One row of the result table: Code goes into the data field names, Caption is printed in the
// caption column, and Top is the top of the row's data fields.
struct TRowPlan {
    int Code;
    QString Caption;
    double Top;
};

// A named base field box; its height is chosen in BaseFields from the name.
struct TPlacePlan {
    const char *Name;
    double Left, Top, Width;
};

// The whole geometry of one card kind. Grades, Headings and Columns run in parallel, so index c is
// the same grade in all three. The Width fields are shared by every column.
struct TLayoutPlan {
    TCardKind Kind;
    bool Landscape;
    QString Title;
    QVector<int> Grades;
    QStringList Headings;
    QVector<TColumnPlan> Columns;
    double WidthVN, WidthT, WidthTmpTotal, WidthBonus, WidthTotal;
    QVector<TRowPlan> Items;
    double TmpTotalTop;
    QVector<TRowPlan> Bonus;
    double TotalNTop, TotalTTop;
    QVector<TPlacePlan> Base;   // base fields, then OverValue, OverText when the card has them
    bool CaptionPerColumn;      // the primary cards repeat the row captions before each column
};

// Shared by all three primary card kinds.
const QString Primary = QStringLiteral("国家学生体质健康标准登记卡(小学)");

// Pairs the first tops.size() rows with the given tops, so tops may hold at most seven entries.
// With five tops, the rows end at 一分钟跳绳.
QVector<TRowPlan> PrimaryItems(const QVector<double> &tops)
{
    const QVector<QPair<int, QString>> rows = {
        {24, QStringLiteral("体重指数(BMI)\n(单位:千克 /平方米)")}, {25, QStringLiteral("肺活量\n(单位:毫升)")},
        {5, QStringLiteral("50米跑\n(单位:秒)")},                    {7, QStringLiteral("坐位体前屈\n(单位:厘米)")},
        {18, QStringLiteral("一分钟跳绳\n(单位:次)")},                {12, QStringLiteral("一分钟仰卧起坐\n(单位:次)")},
        {9, QStringLiteral("50米×8往返跑\n(单位:分'秒)")}};
    QVector<TRowPlan> items;
    for (int i = 0; i < tops.size(); ++i)
        items.append({rows.at(i).first, rows.at(i).second, tops.at(i)});
    return items;
}

// Same pairing as PrimaryItems, over the seven secondary and university items.
QVector<TRowPlan> MiddleItems(const QVector<double> &tops)
{
    const QVector<QPair<int, QString>> rows = {
        {24, QStringLiteral("体重指数(BMI)(单位:千克 /平方米)")}, {25, QStringLiteral("肺活量(单位:毫升)")},
        {5, QStringLiteral("50米跑(单位:秒)")},                    {7, QStringLiteral("坐位体前屈(单位:厘米)")},
        {6, QStringLiteral("立定跳远(单位:厘米)")},                {14, QStringLiteral("引体向上(男)/仰卧起坐(女)(次)")},
        {11, QStringLiteral("1000米(男)800米(女)(分'秒)")}};
    QVector<TRowPlan> items;
    for (int i = 0; i < tops.size(); ++i)
        items.append({rows.at(i).first, rows.at(i).second, tops.at(i)});
    return items;
}

// Items 14 and 11 appear a second time as the two bonus rows, at their own tops.
QVector<TRowPlan> MiddleBonus(double top14, double top11)
{
    return {{14, QStringLiteral("引体向上(男)/仰卧起坐(女)(次)"), top14},
            {11, QStringLiteral("1000米(男)800米(女)(分'秒)"), top11}};
}

// Has no OverValue or OverText, so the 一二年级 and 三四年级 cards get no graduation block; only 五六年级 adds
// them through WithOver.
const QVector<TPlacePlan> PrimaryBase = {
    {"lbSchoolName", 120.2, 12.5, 66.5}, {"StuNo", 151.6, 22.9, 33.9},    {"Name", 29.2, 23.3, 33.9},
    {"Sex", 89.1, 23.3, 33.9},           {"Nation", 89.3, 31.5, 33.9},    {"GroupName", 29.2, 31.8, 33.9},
    {"Birthday", 151.3, 31.8, 33.9},     {"PrintDate", 148.4, 251.4, 38.1}};

// Takes the base by value and appends value then text, which keeps the "base fields, then
// OverValue, OverText" order of TLayoutPlan::Base.
QVector<TPlacePlan> WithOver(QVector<TPlacePlan> base, const TPlacePlan &value, const TPlacePlan &text)
{
    base.append(value);
    base.append(text);
    return base;
}

// Each return is an aggregate initialiser that follows the field order of TLayoutPlan: kind,
// landscape, title, grades, headings, columns, the five widths, items, TmpTotalTop, bonus,
// TotalNTop, TotalTTop, base, CaptionPerColumn.
TLayoutPlan PlanOf(TCardKind kind)
{
    // Column lefts shared by the 一二年级 and 三四年级 cards.
    const TColumnPlan primaryC1{37.6, 57.7, 77.0, 53.4, 42.6, 70.9, 53.2};
    const TColumnPlan primaryC2{128.9, 149.2, 168.5, 144.7, 133.9, 162.5, 144.5};
    const QVector<TPlacePlan> middleBase = {
        {"lbSchoolName", 204.9, 9.1, 66.5}, {"StuNo", 212.5, 16.3, 46.6},   {"Name", 29.2, 16.7, 46.6},
        {"Sex", 122.3, 16.7, 46.6},         {"Nation", 122.6, 24.1, 46.6},  {"GroupName", 29.2, 24.3, 46.6},
        {"Birthday", 212.3, 24.3, 46.6},    {"PrintDate", 231.2, 182.6, 38.1}, {"OverValue", 243.7, 119.1, 9.0},
        {"OverText", 257.2, 119.3, 14.3}};
    switch (kind) {
    case ckPrimary12:
        return {kind, false, Primary, {11, 12}, {QStringLiteral("一年级"), QStringLiteral("二年级")},
                {primaryC1, primaryC2}, 17.5, 16.9, 25.7, 17.5, 25.7,
                PrimaryItems({65.9, 78.1, 89.4, 101.6, 112.7}), 124.1,
                {{18, QStringLiteral("一分钟跳绳\n(单位:次)"), 148.7}}, 163.0, 178.3, PrimaryBase, true};
    case ckPrimary34:
        return {kind, false, Primary, {13, 14}, {QStringLiteral("三年级"), QStringLiteral("四年级")},
                {primaryC1, primaryC2}, 17.5, 16.9, 25.7, 17.5, 25.7,
                PrimaryItems({65.9, 78.1, 89.4, 101.6, 112.7, 123.8}), 134.7,
                {{18, QStringLiteral("一分钟跳绳\n(单位:次)"), 156.1}}, 167.5, 179.4, PrimaryBase, true};
    case ckPrimary56:
        return {kind, false, Primary, {15, 16}, {QStringLiteral("五年级"), QStringLiteral("六年级")},
                {{36.0, 51.6, 67.2, 45.0, 38.6, 62.2, 44.7}, {115.1, 130.7, 146.6, 125.7, 117.2, 141.0, 125.7}},
                13.8, 13.8, 25.7, 17.5, 25.7, PrimaryItems({65.9, 78.1, 89.4, 101.6, 112.7, 123.8, 134.9}), 145.5,
                {{18, QStringLiteral("一分钟跳绳\n(单位:次)"), 165.9}}, 177.5, 189.2,
                WithOver(PrimaryBase, {"OverValue", 162.5, 128.6, 9.0}, {"OverText", 172.5, 128.6, 14.3}), true};
    case ckJunior:
    case ckSenior: {
        // Junior and senior cards share all geometry and differ only in title, grade codes and
        // headings.
        const bool senior = kind == ckSenior;
        return {kind, true,
                senior ? QStringLiteral("国家学生体质健康标准登记卡(高中)") : QStringLiteral("国家学生体质健康标准登记卡(初中)"),
                senior ? QVector<int>{31, 32, 33} : QVector<int>{21, 22, 23},
                senior ? QStringList{QStringLiteral("高一"), QStringLiteral("高二"), QStringLiteral("高三")}
                       : QStringList{QStringLiteral("初一"), QStringLiteral("初二"), QStringLiteral("初三")},
                {{60.9, 81.8, 102.7, 77.0, 61.4, 92.9, 76.7},
                 {124.1, 144.5, 165.9, 139.2, 123.3, 155.0, 139.2},
                 {184.7, 203.7, 222.2, 198.4, 185.7, 213.8, 198.4}},
                16.9, 16.9, 25.7, 25.4, 25.7, MiddleItems({48.2, 55.8, 63.5, 72.2, 81.8, 90.5, 99.7}), 109.0,
                MiddleBonus(125.1, 133.9), 143.4, 151.1, middleBase, false};
    }
    case ckUniversity:
        return {kind, true, QStringLiteral("国家学生体质健康标准登记卡(大学)"), {41, 42, 43, 44},
                {QStringLiteral("大一"), QStringLiteral("大二"), QStringLiteral("大三"), QStringLiteral("大四")},
                {{59.8, 73.6, 87.0, 68.5, 61.4, 82.8, 70.1},
                 {103.7, 118.0, 132.8, 112.2, 104.8, 127.0, 113.8},
                 {147.4, 161.4, 175.4, 156.1, 148.7, 169.9, 156.1},
                 {190.8, 207.7, 224.1, 201.9, 194.2, 217.5, 201.9}},
                11.6, 14.8, 25.7, 16.9, 21.2, MiddleItems({45.2, 54.5, 64.0, 73.3, 83.1, 92.6, 102.4}), 111.4,
                MiddleBonus(127.5, 136.3), 144.5, 152.1,
                {{"lbSchoolName", 212.2, 5.6, 59.8}, {"StuNo", 212.5, 12.4, 46.6}, {"Name", 29.1, 12.7, 46.6},
                 {"Sex", 122.2, 12.7, 46.6}, {"Nation", 122.5, 20.1, 46.6}, {"GroupName", 29.1, 20.4, 46.6},
                 {"Birthday", 212.2, 20.4, 46.6}, {"OverValue", 243.7, 115.1, 9.0}, {"OverText", 257.2, 115.4, 14.3},
                 {"PrintDate", 231.2, 183.1, 38.1}},
                false};
    }
    // Reached only for a kind outside the switch. The empty plan has no rows or places, while the
    // builder needs at least two item rows, one bonus row and the named base places.
    return {};
}

// Height of every data field and of the graduation fields.
constexpr double DataHeight = 4.5;
constexpr double BaseHeight = 4.2;
constexpr double SchoolHeight = 4.7;
constexpr double ThinLine = 0.2;
constexpr double FrameLine = 0.5;
const QString CaptionFace = QStringLiteral("SimSun");

// Builds the fields and the ruling of one layout.
class TLayoutBuilder {
public:
    // S is a reference, so the plan must outlive the builder. In BuildCardLayout the temporary
    // plan lives until Build returns. Landscape cards are 277 wide, portrait cards 190.
    explicit TLayoutBuilder(const TLayoutPlan &plan) : S(plan)
    {
        L.Kind = plan.Kind;
        L.Landscape = plan.Landscape;
        L.ColumnGrades = plan.Grades;
        Width = plan.Landscape ? 277.0 : 190.0;
    }

    // Appends data fields, then base fields, then the fixed texts and lines. A second call would
    // append everything again onto L.
    TCardLayout Build()
    {
        DataFields();
        BaseFields();
        Ruling();
        return L;
    }

private:
    const TLayoutPlan &S;
    TCardLayout L;
    double Width;

    // A linear search by name that returns nullptr when the name is absent. Ruling dereferences
    // Name, Sex, StuNo, GroupName, lbSchoolName and PrintDate without a check, so every plan needs
    // them. Only OverValue and OverText may be missing.
    const TPlacePlan *Place(const char *name) const
    {
        for (const TPlacePlan &p : S.Base)
            if (qstrcmp(p.Name, name) == 0)
                return &p;
        return nullptr;
    }

    // A centred data field of height DataHeight. The tag says which grade's results fill it.
    void Data(const QString &name, int tag, double left, double top, double width)
    {
        TCardField f;
        f.Name = name;
        f.Tag = tag;
        f.Rect = QRectF(left, top, width, DataHeight);
        f.Align = Qt::AlignCenter;
        L.Fields.append(f);
    }

    // The box is inset by 0.6 at the sides and 0.3 at top and bottom so the text keeps off the
    // ruling. Shrink is set so long captions can still fit the cell.
    void Fixed(const QString &name, const QString &text, const QRectF &box, int align = Qt::AlignCenter,
               double size = 10, bool bold = false)
    {
        TCardField f;
        f.Name = name;
        f.Tag = ctFixed;
        f.Text = text;
        f.Rect = box.adjusted(0.6, 0.3, -0.6, -0.3);
        f.Family = CaptionFace;
        f.PointSize = size;
        f.Bold = bold;
        f.Align = align;
        f.Shrink = true;
        L.Fields.append(f);
    }

    void HLine(double x1, double x2, double y, double width = ThinLine) { L.Lines.append({QLineF(x1, y, x2, y), width}); }
    void VLine(double x, double y1, double y2, double width = ThinLine) { L.Lines.append({QLineF(x, y1, x, y2), width}); }

    // Field names are "C<column>_<item>_<V|N|T>", for example "C1_24_V". Senior tags drop by 10,
    // so grade 31 is tagged 21. The level field sits 0.3 lower than the value and score fields.
    void DataFields()
    {
        for (int c = 0; c < S.Columns.size(); ++c) {
            const TColumnPlan &col = S.Columns.at(c);
            const QString prefix = QStringLiteral("C%1_").arg(c + 1);
            const int tag = S.Grades.at(c) - (S.Kind == ckSenior ? 10 : 0);
            for (const TRowPlan &row : S.Items) {
                const QString key = prefix + QString::number(row.Code) + QLatin1Char('_');
                Data(key + QLatin1Char('V'), tag, col.V, row.Top, S.WidthVN);
                Data(key + QLatin1Char('N'), tag, col.N, row.Top, S.WidthVN);
                Data(key + QLatin1Char('T'), tag, col.T, row.Top + 0.3, S.WidthT);
            }
            Data(prefix + QStringLiteral("TmpTotal"), tag, col.TmpTotal, S.TmpTotalTop, S.WidthTmpTotal);
            for (const TRowPlan &row : S.Bonus) {
                // Bonus fields are named like "C2_Add_14_V", so they do not clash with the item
                // fields of the same code.
                const QString key = prefix + QStringLiteral("Add_") + QString::number(row.Code) + QLatin1Char('_');
                Data(key + QLatin1Char('V'), tag, col.BonusV, row.Top, S.WidthBonus);
                Data(key + QLatin1Char('N'), tag, col.BonusN, row.Top, S.WidthBonus);
            }
            Data(prefix + QStringLiteral("99_N"), tag, col.Total, S.TotalNTop, S.WidthTotal);
            Data(prefix + QStringLiteral("99_T"), tag, col.Total, S.TotalTTop, S.WidthTotal);
        }
    }

    // Names beginning with "Over" become graduation fields, centred and DataHeight tall. The
    // school line is SchoolHeight tall, and every other base field is BaseHeight tall,
    // left-aligned, at 9 points.
    void BaseFields()
    {
        for (const TPlacePlan &p : S.Base) {
            TCardField f;
            f.Name = QString::fromLatin1(p.Name);
            const bool over = f.Name.startsWith(QStringLiteral("Over"));
            f.Tag = over ? ctGraduation : ctBaseInfo;
            const bool school = f.Name == QStringLiteral("lbSchoolName");
            f.Rect = QRectF(p.Left, p.Top, p.Width, over ? DataHeight : (school ? SchoolHeight : BaseHeight));
            f.PointSize = over || school ? 10 : 9;
            f.Align = over ? int(Qt::AlignCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
            L.Fields.append(f);
        }
    }

    // Column boundaries of one grade column: left edge, V|N, N|T, right edge, bonus V|N.
    struct TEdges {
        double Left, VN, NT, Right, Bonus;
    };
    // Inner boundaries lie midway between neighbouring fields, and the outer edges mirror the
    // nearest gap. For primaryC1 (WidthVN 17.5, WidthT 16.9, WidthBonus 17.5): vRight is 55.1, so
    // Left = 37.6 − 1.3 = 36.3 and VN = 56.4. nRight is 75.2, so NT = 76.1. Right = 93.9 + 0.9 =
    // 94.8, and Bonus = (42.6 + 17.5 + 70.9) / 2 = 65.5.
    TEdges EdgesOf(const TColumnPlan &c) const
    {
        const double vRight = c.V + S.WidthVN, nRight = c.N + S.WidthVN, tRight = c.T + S.WidthT;
        return {c.V - (c.N - vRight) / 2, (vRight + c.N) / 2, (nRight + c.T) / 2, tRight + (c.T - nRight) / 2,
                (c.BonusV + S.WidthBonus + c.BonusN) / 2};
    }

    void Ruling()
    {
        const TPlacePlan *name = Place("Name");
        const TPlacePlan *sex = Place("Sex");
        const TPlacePlan *stuNo = Place("StuNo");
        const TPlacePlan *group = Place("GroupName");
        const TPlacePlan *school = Place("lbSchoolName");
        const TPlacePlan *date = Place("PrintDate");
        const TPlacePlan *overValue = Place("OverValue");
        const TPlacePlan *overText = Place("OverText");

        // Title and school.
        // The title stands above the school line (on the university card partly in the top margin).
        Fixed(QStringLiteral("lbTitle"), S.Title, QRectF(0, qMin(0.0, school->Top - 9.5), Width, 9.5), Qt::AlignCenter, 16, true);
        // The school caption is 24 wide and right-aligned against the left of the school field.
        // The school field is underlined 0.3 below its box.
        Fixed(QStringLiteral("lbSchool"), QStringLiteral("学      校:"), QRectF(school->Left - 24, school->Top, 24, SchoolHeight),
              Qt::AlignRight | Qt::AlignVCenter, 10);
        HLine(school->Left, school->Left + school->Width, school->Top + SchoolHeight + 0.3);

        // Header: two rows of caption and value cells.
        const double c1 = name->Top + BaseHeight / 2, c2 = group->Top + BaseHeight / 2;
        // The header's two rows are centred on the Name and GroupName fields. For the primary
        // base, c1 = 25.4 and c2 = 33.9, so rowHeight is 8.5 and the header runs from 21.15
        // through 29.65 to 38.15.
        const double rowHeight = c2 - c1;
        const double headTop = c1 - rowHeight / 2, headMid = c1 + rowHeight / 2, headBottom = c2 + rowHeight / 2;
        // Six cells per header row: caption, value, caption, value, caption, value. Caption cell i
        // spans xs[2i] to xs[2i+1], and the value cells are left for the base fields. The lower
        // row reuses these cells, so GroupName, Nation and Birthday must line up under Name, Sex
        // and StuNo.
        const std::array<double, 7> xs = {0,
                                          name->Left - 1.5,
                                          name->Left + name->Width + 1.5,
                                          sex->Left - 1.5,
                                          sex->Left + sex->Width + 1.5,
                                          stuNo->Left - 1.5,
                                          Width};
        const QStringList captions = {QStringLiteral("姓    名"), QStringLiteral("性    别"), QStringLiteral("学    号"),
                                      QStringLiteral("班    级"), QStringLiteral("民    族"), QStringLiteral("出生日期")};
        // lbHead1 to lbHead3 fill the upper row and lbHead4 to lbHead6 the lower row.
        for (int i = 0; i < 3; ++i) {
            Fixed(QStringLiteral("lbHead%1").arg(i + 1), captions.at(i), QRectF(xs[2 * i], headTop, xs[2 * i + 1] - xs[2 * i], rowHeight));
            Fixed(QStringLiteral("lbHead%1").arg(i + 4), captions.at(i + 3),
                  QRectF(xs[2 * i], headMid, xs[2 * i + 1] - xs[2 * i], rowHeight));
        }
        // Only the inner cell borders are drawn here; the outer edges come from the frame.
        for (int i = 1; i < 6; ++i)
            VLine(xs[i], headTop, headBottom);
        HLine(0, Width, headMid);

        // Rows of the result table, by their centres.
        const double spacing = S.Items.at(1).Top - S.Items.at(0).Top;
        // Spacing comes from the first two item rows, so every plan needs at least two items. It
        // also sets the graduation block's row height and caps the signature rows.
        QVector<double> centres;
        QVector<int> kinds;   // 0 item, 1 standard score, 2 bonus heading, 3 bonus, 4 total, 5 level
        for (const TRowPlan &row : S.Items) {
            centres.append(row.Top + DataHeight / 2);
            kinds.append(0);
        }
        centres.append(S.TmpTotalTop + DataHeight / 2);
        kinds.append(1);
        // The bonus heading row is centred halfway between the standard score row and the first
        // bonus row. For 一二年级: (124.1 + 148.7) / 2 + 2.25 = 138.65. This needs at least one bonus
        // row.
        centres.append((S.TmpTotalTop + S.Bonus.first().Top) / 2 + DataHeight / 2);
        kinds.append(2);
        for (const TRowPlan &row : S.Bonus) {
            centres.append(row.Top + DataHeight / 2);
            kinds.append(3);
        }
        centres.append(S.TotalNTop + DataHeight / 2);
        kinds.append(4);
        centres.append(S.TotalTTop + DataHeight / 2);
        kinds.append(5);
        // The edges outnumber the centres by one. Inner edges lie midway between neighbouring
        // centres, the first sits half a spacing above the first centre, and the last mirrors the
        // final gap. For 一二年级 the last two centres are 165.25 and 180.55, so the table ends at
        // 188.2.
        QVector<double> edges{centres.first() - spacing / 2};
        for (int i = 1; i < centres.size(); ++i)
            edges.append((centres.at(i - 1) + centres.at(i)) / 2);
        edges.append(centres.last() + (centres.last() - centres.at(centres.size() - 2)) / 2);
        const double tableTop = headBottom;
        // Splits the space between the header and the first row into the grade heading and the
        // 成绩/得分/等级 subheadings.
        const double headingMid = (tableTop + edges.first()) / 2;
        const double tableBottom = edges.last();
        // Three signature rows must fit between the table and 3 above the print date, each no
        // taller than the item spacing. For 一二年级: (251.4 − 3 − 188.2) / 3 ≈ 20.07 against a
        // spacing of 12.2, so 12.2 is used and the page bottom is 224.8.
        const double signatureHeight = qMin(spacing, (date->Top - 3 - tableBottom) / 3);
        const double pageBottom = tableBottom + 3 * signatureHeight;

        // Columns: edges of each grade column; captions before the first (or before each, on
        // the primary cards); the graduation block after the last.
        QVector<TEdges> columns;
        for (const TColumnPlan &c : S.Columns)
            columns.append(EdgesOf(c));
        // Without per-column captions, neighbouring columns share one border midway between the
        // left column's level field and the right column's value field, which closes the gap the
        // mirrored edges would leave.
        for (int i = 1; i < columns.size() && !S.CaptionPerColumn; ++i) {
            const double border = (S.Columns.at(i - 1).T + S.WidthT + S.Columns.at(i).V) / 2;
            columns[i - 1].Right = border;
            columns[i].Left = border;
        }
        // With a graduation block, the last column keeps its own right edge and the block fills
        // the rest; without one, the last column stretches to the page width.
        const double lastRight = overValue ? columns.last().Right : Width;
        columns.last().Right = lastRight;
        // The first caption column runs from 0 to the first grade column. On primary cards each
        // later one runs from the previous column's right edge to this column's left edge.
        QVector<QPair<double, double>> captionColumns;
        for (int i = 0; i < columns.size(); ++i)
            if (i == 0 || S.CaptionPerColumn)
                captionColumns.append({i == 0 ? 0.0 : columns.at(i - 1).Right, columns.at(i).Left});

        const QStringList subHeadings = {QStringLiteral("成绩"), QStringLiteral("得分"), QStringLiteral("等级")};
        // Indexed by kind − 1. The empty entry for kind 3 is never used, because bonus rows take
        // their captions from Bonus.
        const QStringList fixedRows = {QStringLiteral("标准分"), QStringLiteral("加分指标"), QString(), QStringLiteral("学年总分"),
                                       QStringLiteral("等级评定")};
        const QStringList signatures = {QStringLiteral("体育教师签字"), QStringLiteral("班主任签字"), QStringLiteral("家长签字")};
        int captionNo = 0;
        for (const auto &cap : captionColumns) {
            const double x1 = cap.first, x2 = cap.second;
            const QString n = QStringLiteral("lbCap%1_").arg(++captionNo);
            Fixed(n + QStringLiteral("Head"), QStringLiteral("项    目"), QRectF(x1, tableTop, x2 - x1, edges.first() - tableTop),
                  Qt::AlignCenter, 10.5, true);
            // Kinds are listed with items first and bonus rows in order, so these counters walk
            // Items and Bonus in step with r.
            int bonusRow = 0, itemRow = 0;
            for (int r = 0; r < kinds.size(); ++r) {
                const QRectF box(x1, edges.at(r), x2 - x1, edges.at(r + 1) - edges.at(r));
                QString text;
                if (kinds.at(r) == 0)
                    text = S.Items.at(itemRow++).Caption;
                else if (kinds.at(r) == 3)
                    text = S.Bonus.at(bonusRow++).Caption;
                else
                    text = fixedRows.at(kinds.at(r) - 1);
                Fixed(n + QString::number(r), text, box, Qt::AlignCenter, 9);
                // Each row draws only its top edge. The bottom of the last row is the first
                // signature line (s = 0 at tableBottom).
                HLine(x1, x2, edges.at(r));
            }
            for (int s = 0; s < 3; ++s) {
                const double y = tableBottom + s * signatureHeight;
                Fixed(n + QStringLiteral("Sign%1").arg(s), signatures.at(s), QRectF(x1, y, x2 - x1, signatureHeight), Qt::AlignCenter, 9);
                HLine(x1, x2, y);
            }
            // The right border of this caption column runs through the signature rows down to the
            // page bottom.
            VLine(x2, tableTop, pageBottom);
        }

        for (int c = 0; c < columns.size(); ++c) {
            const TEdges &e = columns.at(c);
            const QString n = QStringLiteral("lbCol%1_").arg(c + 1);
            Fixed(n + QStringLiteral("Grade"), S.Headings.at(c), QRectF(e.Left, tableTop, e.Right - e.Left, headingMid - tableTop),
                  Qt::AlignCenter, 10.5, true);
            HLine(e.Left, e.Right, headingMid);
            const std::array<double, 4> sub = {e.Left, e.VN, e.NT, e.Right};
            for (int i = 0; i < 3; ++i)
                Fixed(n + QStringLiteral("Sub%1").arg(i), subHeadings.at(i), QRectF(sub[i], headingMid, sub[i + 1] - sub[i], edges.first() - headingMid));
            // The V|N and N|T dividers run only through the item rows. edges.at(Items.size()) is
            // the top of the standard score row, and the rows below it span the column or are
            // split at e.Bonus.
            VLine(e.VN, headingMid, edges.at(S.Items.size()));
            VLine(e.NT, headingMid, edges.at(S.Items.size()));
            for (int r = 0; r < kinds.size(); ++r) {
                HLine(e.Left, e.Right, edges.at(r));
                // The bonus heading row carries its own sub-captions, split at the bonus V|N
                // boundary; that boundary also divides each bonus row below.
                if (kinds.at(r) == 2) {
                    Fixed(n + QStringLiteral("BonusV"), QStringLiteral("成绩"), QRectF(e.Left, edges.at(r), e.Bonus - e.Left, edges.at(r + 1) - edges.at(r)));
                    Fixed(n + QStringLiteral("BonusN"), QStringLiteral("附加分"), QRectF(e.Bonus, edges.at(r), e.Right - e.Bonus, edges.at(r + 1) - edges.at(r)));
                }
                if (kinds.at(r) == 2 || kinds.at(r) == 3)
                    VLine(e.Bonus, edges.at(r), edges.at(r + 1));
            }
            for (int s = 0; s < 3; ++s)
                HLine(e.Left, e.Right, tableBottom + s * signatureHeight);
            VLine(e.Right, tableTop, pageBottom);
        }

        // The graduation block: heading, "得分" and "等级", the two values.
        if (overValue && overText) {
            const double x1 = lastRight, x2 = Width;
            // The 得分|等级 divider lies midway between OverValue's right edge and OverText's left
            // edge.
            const double mid = (overValue->Left + overValue->Width + overText->Left) / 2;
            const double centre = overValue->Top + DataHeight / 2;
            // The value row is one spacing tall and centred on the OverValue field, with the
            // sub-caption row directly above it. For a junior card: centre 121.35 and spacing 7.6,
            // so valueTop is 117.55 and subTop is 109.95.
            const double valueTop = centre - spacing / 2, subTop = valueTop - spacing;
            Fixed(QStringLiteral("lbOver"), QStringLiteral("毕业成绩"), QRectF(x1, tableTop, x2 - x1, subTop - tableTop), Qt::AlignCenter, 10.5, true);
            Fixed(QStringLiteral("lbOverN"), QStringLiteral("得分"), QRectF(x1, subTop, mid - x1, spacing));
            Fixed(QStringLiteral("lbOverT"), QStringLiteral("等级"), QRectF(mid, subTop, x2 - mid, spacing));
            HLine(x1, x2, subTop);
            HLine(x1, x2, valueTop);
            HLine(x1, x2, valueTop + spacing);
            // Closes the block's empty lower part at the table bottom, above the signature rows.
            HLine(x1, x2, tableBottom);
            VLine(mid, subTop, valueTop + spacing);
        }

        // Frame, and the foot of the card.
        HLine(0, Width, headBottom, 0.35);
        // The outer frame is drawn thicker (FrameLine) than the inner ruling, and the header's
        // lower border sits at 0.35 between the two.
        HLine(0, Width, pageBottom, FrameLine);
        HLine(0, Width, headTop, FrameLine);
        VLine(0, headTop, pageBottom, FrameLine);
        VLine(Width, headTop, pageBottom, FrameLine);
        // The seal caption sits 62 to the left of the print date, with the same top inset as the
        // fixed texts.
        Fixed(QStringLiteral("lbSeal"), QStringLiteral("学校盖章："), QRectF(date->Left - 62, date->Top - 0.3, 30, BaseHeight + 0.6),
              Qt::AlignLeft | Qt::AlignVCenter, 10);
    }
};

} // namespace

// PlanOf's temporary result lives until the end of this full expression, so the builder's
// reference to it stays valid through Build.
TCardLayout BuildCardLayout(TCardKind kind)
{
    return TLayoutBuilder(PlanOf(kind)).Build();
}

// All six layouts are built once, on the first call, by the initialiser of a function-local
// static, and the returned reference stays valid for the rest of the program. kind must be one of
// the six, because the result of find is dereferenced unchecked.
const TCardLayout &CardLayout(TCardKind kind)
{
    static const QMap<int, TCardLayout> layouts = [] {
        QMap<int, TCardLayout> all;
        for (TCardKind k : {ckPrimary12, ckPrimary34, ckPrimary56, ckJunior, ckSenior, ckUniversity})
            all.insert(k, BuildCardLayout(k));
        return all;
    }();
    return *layouts.find(kind);
}
