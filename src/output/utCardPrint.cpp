// The registration card run.
#include "utCardPrint.h"

#include "core/utClock.h"
#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utSQLDB.h"
#include "core/utStandard.h"
#include "core/utUserDialogs.h"
#include "utStuPrintClass.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>

namespace {

// Only these five items carry bonus points on the card, so only they get Add_ keys.
bool HasBonus(int itemCode)
{
    return itemCode == icRun800 || itemCode == icRun1000 || itemCode == icSitUps || itemCode == icPullUps ||
           itemCode == icRopeSkipping;
}

// The row a result prints in: a girl's 800 m shares the 1000 m row, and her sit-ups the pull-up
// row above grade 6.
int CardRowOf(int resultID, int sexCode, int gradeCode)
{
    // Any sex code other than 2 keeps its own row. With sexCode 2, icRun800 returns icRun1000;
    // sit-ups keep their own row at grade codes 13 to 16 and move to the pull-up row at any other
    // grade.
    if (sexCode != 2)
        return resultID;
    if (resultID == icRun800)
        return icRun1000;
    if (resultID == icSitUps && !(gradeCode >= 13 && gradeCode <= 16))
        return icPullUps;
    return resultID;
}

void FillColumn(TDM &session, const TCardLayout &layout, int column, int stuID, QHash<QString, QString> &values)
{
    // Keys are prefixed by the 1-based column number: column 0 writes C1_ and column 1 writes C2_.
    const QString prefix = QStringLiteral("C%1_").arg(column + 1);
    const int grade = layout.ColumnGrades.at(column);
    const TStuPrintInfo info(session, stuID, grade);
    // PrintDate and the personal fields carry no column prefix, so with several columns the last
    // column that inserts them wins.
    values.insert(QStringLiteral("PrintDate"), TClock::Today().toString(QStringLiteral("yyyy-MM-dd")));
    // A blank name leaves the personal fields untouched, which keeps whatever an earlier column
    // inserted.
    if (!info.StuName.trimmed().isEmpty()) {
        values.insert(QStringLiteral("Name"), info.StuName);
        values.insert(QStringLiteral("Sex"), info.Sex);
        values.insert(QStringLiteral("StuNo"), info.StuNo);
        values.insert(QStringLiteral("GroupName"), info.GroupName);
        values.insert(QStringLiteral("Nation"), info.Nation);
        values.insert(QStringLiteral("Birthday"), info.Birthday.toString(QStringLiteral("yyyy-MM-dd")));
    }
    if (info.Results.isEmpty())
        return;   // the column's fields stay empty
    double bonus = 0;
    for (const TResultRec &rec : info.Results) {
        const int code = CardRowOf(rec.Result_ID, info.SexCode, grade);
        // For example, column 0 with code 5 gives C1_5_V for the raw value, C1_5_N for the
        // ResultValue and C1_5_T for the result text.
        const QString key = prefix + QString::number(code) + QLatin1Char('_');
        values.insert(key + QLatin1Char('V'), CardValueText(rec.Result_ID, rec.ObjectValue));
        // A ResultValue of -1 prints as an empty number.
        values.insert(key + QLatin1Char('N'), rec.ResultValue == -1 ? QString() : CardNumberText(rec.ResultValue));
        values.insert(key + QLatin1Char('T'), rec.ResultText);
        if (HasBonus(rec.Result_ID)) {
            const QString bonusKey = prefix + QStringLiteral("Add_") + QString::number(code) + QLatin1Char('_');
            // A girl's two rows share one bonus row: a later row without bonus keeps an earlier one.
            if (rec.AddValue != 0) {
                values.insert(bonusKey + QLatin1Char('V'), CardNumberText(rec.AddValue));
                values.insert(bonusKey + QLatin1Char('N'), CardNumberText(rec.AddNum));
                // bonus adds up the bonus points of the records met so far, for use by the total
                // below.
                bonus += rec.AddNum;
            } else if (!values.contains(bonusKey + QLatin1Char('V'))) {
                values.insert(bonusKey + QLatin1Char('V'), QString());
                values.insert(bonusKey + QLatin1Char('N'), QString());
            }
        }
        // TmpTotal is the total minus the bonus points met before the total record in Results. For
        // example, a total of 85 with 5 bonus points read earlier prints 80.
        if (rec.Result_ID == rcTotal)
            values.insert(prefix + QStringLiteral("TmpTotal"), CardNumberText(rec.ResultValue - bonus));
    }
}

// "STUName Asc " and the like, as the student list gives it: only a known column of the class
// statement and a direction pass.
QString OrderClause(const QString &printOrder)
{
    // Only the seven listed column names followed by Asc or Desc, in any case, can reach the SQL
    // text; the captured words are used exactly as typed.
    static const QRegularExpression pattern(QStringLiteral("^\\s*(STUName|STUNO|GroupNo|GroupName|Sex|TotalNum|TotalText)\\s+(Asc|Desc)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(printOrder);
    if (!m.hasMatch())
        return QString();
    // For example, "  groupno DESC " gives " Order by groupno DESC ", while "Class_ID Asc" or an
    // empty text gives no clause.
    return QStringLiteral(" Order by ") + m.captured(1) + QLatin1Char(' ') + m.captured(2) + QLatin1Char(' ');
}

} // namespace

QVector<TCardPage> TCardRun::CardsOf(TDM &session, const QVector<int> &stuIDs)
{
    TSQLDB db(&session.ADOConn);
    QVector<TCardPage> cards;
    for (const int id : stuIDs) {
        // In the current year this reads Stu_Main and supplies CurYear as a literal StuYear; in an
        // older year it reads HIS_Year for that year, highest Class_ID first.
        const TDataSet rows = session.IsCurrentYear()
            ? db.Open(QStringLiteral("Select Stu_ID, Class_ID, ") + QString::number(session.CurYear) +
                          QStringLiteral(" as StuYear From Stu_Main WHere Stu_ID = :Stu_ID"),
                      TParams{{QStringLiteral("Stu_ID"), id}})
            : db.Open(QStringLiteral("Select Stu_ID, Class_ID, StuYear From HIS_Year Where Stu_ID = :Stu_ID AND StuYear = :StuYear "
                                     "Order by Class_ID Desc "),
                      TParams{{QStringLiteral("Stu_ID"), id}, {QStringLiteral("StuYear"), session.ViewYear}});
        // Every returned row whose grade maps to a nonzero card kind adds a card. A student with
        // two history rows in the year therefore gets two cards, and a student with none gets no
        // card.
        for (int row = 0; row < rows.RecordCount(); ++row) {
            const int kind = CardKindOfGrade(rows.Value(row, QStringLiteral("Class_ID")).toInt());
            if (kind != 0)
                cards.append({TCardKind(kind), id});
        }
    }
    return cards;
}

bool TCardRun::JobLandscape(const QVector<TCardPage> &cards)
{
    // An empty job counts as portrait.
    return !cards.isEmpty() && CardLayout(cards.last().Kind).Landscape;
}

QString TCardRun::CheckSelected(TDM &session, const QVector<int> &stuIDs)
{
    // Past years are not checked at all.
    if (!session.IsCurrentYear())
        return QString();
    TSQLDB db(&session.ADOConn);
    for (const int id : stuIDs) {
        const TDataSet row = db.Open(QStringLiteral("Select TotalNum From Stu_Main Where Stu_ID = :Stu_ID"),
                                     TParams{{QStringLiteral("Stu_ID"), id}});
        // The first student with a TotalNum of -1 refuses the whole selection; a student with no
        // Stu_Main row passes.
        if (!row.IsEmpty() && row.AsFloat(QStringLiteral("TotalNum")) == -1)
            return NotScoredMessage;
    }
    return QString();
}

QVector<int> TCardRun::ClassStudents(TDM &session, int gradeCode, const QString &groupName, const QString &printOrder,
                                     QString *refusal)
{
    TSQLDB db(&session.ADOConn);
    const bool current = session.IsCurrentYear();
    TParams params{{QStringLiteral("Class_ID"), gradeCode}, {QStringLiteral("GroupName"), groupName}};
    QString sql;
    if (current) {
        sql = QStringLiteral("Select STU_ID,TotalNum, StuNo From Stu_Main Where Class_ID = :Class_ID and GroupName = :GroupName ");
    } else {
        sql = QStringLiteral("Select B.STU_ID,B.TotalNum,A.StuNo From HIS_Main A, HIS_Year B Where A.Stu_ID = B.Stu_ID "
                             "and B.Class_ID = :Class_ID and B.GroupName = :GroupName and B.StuYear = :StuYear ");
        // StuYear is bound only for the history statement, which is the only one that names it.
        params.append({QStringLiteral("StuYear"), session.ViewYear});
    }
    const TDataSet rows = db.Open(sql + OrderClause(printOrder), params);
    QVector<int> ids;
    for (int row = 0; row < rows.RecordCount(); ++row) {
        // Only the current year checks scores. The first unscored student stops the loop, sets the
        // refusal with that student's StuNo and returns an empty list, dropping the IDs collected
        // so far.
        if (current && rows.Value(row, QStringLiteral("TotalNum")).toDouble() == -1) {
            if (refusal)
                *refusal = QStringLiteral("学籍号为 ") + rows.Value(row, QStringLiteral("StuNo")).toString() +
                           QStringLiteral(" 的学生在当前学年中未评分，不能打印。");
            return {};
        }
        ids.append(rows.Value(row, QStringLiteral("STU_ID")).toInt());
    }
    return ids;
}

QHash<QString, QString> TCardRun::FillCard(TDM &session, const TCardPage &card)
{
    const TCardLayout &layout = CardLayout(card.Kind);
    QHash<QString, QString> values;
    // The school name is shared by all columns; each column of the layout then adds its own
    // prefixed fields for the same student at that column's grade.
    values.insert(QStringLiteral("lbSchoolName"), session.SchoolName());
    for (int column = 0; column < layout.ColumnGrades.size(); ++column)
        FillColumn(session, layout, column, card.Stu_ID, values);
    // The graduation result is read only when the layout has an OverValue field.
    if (layout.Field(QStringLiteral("OverValue"))) {
        const QPair<QString, QString> over = GraduationResult(session, card.Stu_ID);
        values.insert(QStringLiteral("OverValue"), over.first);
        values.insert(QStringLiteral("OverText"), over.second);
    }
    return values;
}

void TCardRun::Render(TDM &session, QPagedPaintDevice &device, const QVector<TCardPage> &cards)
{
    TNullProgress progress;
    Render(session, device, cards, progress);
}

bool TCardRun::Render(TDM &session, QPagedPaintDevice &device, const QVector<TCardPage> &cards, TProgress &progress)
{
    const TPrintParams params = TPrintParams::Load(session);
    const auto layoutOf = [](bool landscape) {
        return QPageLayout(QPageSize(QPageSize::A4), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                           QMarginsF(CardMargin, CardMargin, CardMargin, CardMargin), QPageLayout::Millimeter);
    };
    // An empty job returns before the painter starts, so nothing is drawn and no page layout is
    // set.
    if (cards.isEmpty())
        return true;
    // The first page's layout has to be set before QPainter::begin. Later pages change the layout
    // before newPage, so each card keeps its own orientation.
    device.setPageLayout(layoutOf(CardLayout(cards.first().Kind).Landscape));
    QPainter painter;
    if (!painter.begin(&device))
        throw EFileError(QStringLiteral("不能开始打印。"));
    progress.Start(int(cards.size()));
    for (int i = 0; i < cards.size(); ++i) {
        // Cancellation is checked only before each card, so a card that has started is finished. A
        // cancel that comes after the last card still returns true.
        if (progress.Cancelled()) {
            painter.end();
            progress.Finish();
            return false;
        }
        const TCardLayout &layout = CardLayout(cards.at(i).Kind);
        if (i > 0) {
            device.setPageLayout(layoutOf(layout.Landscape));
            device.newPage();
        }
        DrawCardPage(painter, layout, FillCard(session, cards.at(i)), params);
        progress.Step();
    }
    painter.end();
    progress.Finish();
    return true;
}

void TCardRun::WritePdf(TDM &session, const QString &path, const QVector<TCardPage> &cards)
{
    TNullProgress progress;
    WritePdf(session, path, cards, progress);
}

void TCardRun::WritePdf(TDM &session, const QString &path, const QVector<TCardPage> &cards, TProgress &progress)
{
    // complete is captured by reference, so the result of Render inside the callback reaches the
    // check below.
    bool complete = true;
    WritePdfJob(path, QStringLiteral("国家学生体质健康标准登记卡"), [&](QPagedPaintDevice &device) {
        complete = Render(session, device, cards, progress);
        return !cards.isEmpty();
    });
    if (!complete) {
        // A stopped job leaves no half file behind.
        QFile::remove(path);
        throw EFileError(QStringLiteral("打印已取消。"));
    }
}
