// Finding an import's columns by their headings.
#include "utImportColumns.h"

#include "core/utErrors.h"
#include "intake/utStuImport.h"
#include "sheets/utExcelReader.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

namespace {

// Recognised columns that are not read: our export's scores and levels, and columns the user
// set aside.
const TImportField ResultField{"result", 0, 0, "分数或等级"};
// Like ResultField its slot is 0, so a column mapped to it is never read, never counted toward a
// heading row and never marked duplicate.
const TImportField IgnoreField{"ignore", 0, 0, "不导入"};

// The dictionary: normalised heading -> field.
const QHash<QString, const TImportField *> &Dictionary()
{
    // The dictionary is built on the first call and kept for the life of the program. A missing
    // resource or an unknown field code throws ELogicError from that first call.
    static const QHash<QString, const TImportField *> dictionary = [] {
        QHash<QString, const TImportField *> d;
        QFile file(QStringLiteral(":/data/headings.csv"));
        if (!file.open(QIODevice::ReadOnly))
            throw ELogicError(QStringLiteral("列标题词典缺失。"));
        QTextStream in(&file);
        in.readLine();   // field,heading
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            const qsizetype comma = line.indexOf(QLatin1Char(','));
            // A line with no comma, or one that starts with a comma, is skipped. Everything after
            // the first comma is the heading, so a heading may itself hold commas.
            if (comma <= 0)
                continue;
            const QString code = line.left(comma);
            // Besides the result code, only codes of Fields are accepted; any other code, "ignore"
            // included, throws. Headings are stored normalised, so lookups through NormalHeading
            // match, and a heading listed twice keeps its last field.
            const TImportField *field = code == QLatin1String(ResultField.Code) ? &ResultField : nullptr;
            for (const TImportField &f : ImportColumns::Fields())
                if (code == QLatin1String(f.Code))
                    field = &f;
            if (!field)
                throw ELogicError(QStringLiteral("列标题词典中有未知的字段：") + code);
            d.insert(ImportColumns::NormalHeading(line.mid(comma + 1)), field);
        }
        return d;
    }();
    return dictionary;
}

// Our export writes a score and a level column after each value column ("身高体重分数",
// "肺活量体重等级"); its primary sit-up group ends in "成绩", which elsewhere is a value column,
// so "成绩" counts as a result only beside a "分数" column of the same item.
bool IsResultHeading(const QString &normal, const QStringList &rowNormals)
{
    // The size test keeps a bare two-character heading such as "分数" from counting as a result.
    if (normal.endsWith(QStringLiteral("分数")) || normal.endsWith(QStringLiteral("等级")))
        return normal.size() > 2;
    if (normal.endsWith(QStringLiteral("成绩")))
        return rowNormals.contains(normal.chopped(2) + QStringLiteral("分数"));
    return false;
}

int KnownCount(const QVector<TColumnMatch> &columns, bool *hasStuNo)
{
    int known = 0;
    *hasStuNo = false;
    for (const TColumnMatch &c : columns) {
        // Only fields that are read count: unknown columns, duplicate columns and slot-0 columns
        // (result or ignore) are left out.
        if (!c.Field || c.Duplicate || c.Field->Slot == 0)
            continue;
        ++known;
        if (c.Field->Slot == slStuNo)
            *hasStuNo = true;
    }
    return known;
}

} // namespace

int TSheetLayout::ColumnOf(int slot) const
{
    // The first non-duplicate column whose field has the slot as its boys' or girls' slot wins.
    // Slot 0 never matches, so result and ignore columns cannot be asked for.
    for (const TColumnMatch &c : Columns)
        if (c.Field && !c.Duplicate && slot != 0 && (c.Field->Slot == slot || c.Field->GirlSlot == slot))
            return c.Column;
    return 0;
}

QStringList TSheetLayout::Headings() const
{
    QStringList headings;
    for (const TColumnMatch &c : Columns)
        headings.append(c.Heading);
    return headings;
}

QStringList TSheetLayout::UnknownHeadings() const
{
    QStringList headings;
    for (const TColumnMatch &c : Columns)
        if (!c.Field || c.Duplicate)
            headings.append(c.Heading);
    return headings;
}

namespace ImportColumns {

QString NormalHeading(const QString &heading)
{
    // Folding and lower case come first, so "Ｘ" and "X" reach the times pattern as "x". Example:
    // "50米 X 8往返跑" becomes "50米×8往返跑".
    QString s = heading.normalized(QString::NormalizationForm_KC).toLower();
    s.remove(QRegularExpression(QStringLiteral("\\s+")));
    s.replace(QStringLiteral("一分钟"), QStringLiteral("1分钟"));
    static const QRegularExpression times(QStringLiteral("([\\d米])[x*](\\d)"));
    s.replace(times, QStringLiteral("\\1×\\2"));
    return s;
}

const QVector<TImportField> &Fields()
{
    static const QVector<TImportField> fields{
        {"grade", slGrade, 0, "年级编号"},
        {"classno", slClassNo, 0, "班号"},
        {"classname", slClassName, 0, "班级名称"},
        {"stuno", slStuNo, 0, "学籍号"},
        {"nation", slNation, 0, "民族代码"},
        {"name", slName, 0, "姓名"},
        {"sex", slSex, 0, "性别"},
        {"birthday", slBirthday, 0, "出生日期"},
        {"areacode", slAreaCode, 0, "学生来源"},
        {"idcard", slIDCard, 0, "身份证号"},
        {"address", slAddress, 0, "家庭住址"},
        {"height", slHeight, 0, "身高"},
        {"weight", slWeight, 0, "体重"},
        {"lung", slLung, 0, "肺活量"},
        {"run50", slRun50, 0, "50米跑"},
        {"sitreach", slSitReach, 0, "坐位体前屈"},
        {"rope", slRope, 0, "1分钟跳绳"},
        {"situps", slSitUps, 0, "1分钟仰卧起坐"},
        {"shuttle", slShuttle, 0, "50米×8往返跑"},
        {"longjump", slLongJump, 0, "立定跳远"},
        {"pullups", slPullUps, 0, "引体向上"},
        {"run1000", slRun1000, 0, "1000米跑"},
        {"run800", slRun800, 0, "800米跑"},
        {"run1000/run800", slRun1000, slRun800, "1000米跑（男）/800米跑（女）"},
        {"pullups/situps", slPullUps, slSitUps, "引体向上（男）/1分钟仰卧起坐（女）"},
    };
    return fields;
}

const TImportField *FieldNamed(const QString &codeOrHeading)
{
    const QString code = codeOrHeading.trimmed();
    if (code == QLatin1String(ResultField.Code))
        return &ResultField;
    if (code == QLatin1String(IgnoreField.Code))
        return &IgnoreField;
    for (const TImportField &f : Fields())
        if (code == QLatin1String(f.Code))
            return &f;
    // The trimmed text is tried as a code first, so a heading that equals a code is read as that
    // code.
    return FieldOfHeading(code);
}

const TImportField *FieldOfHeading(const QString &heading)
{
    return Dictionary().value(NormalHeading(heading), nullptr);
}

QString ColumnLetter(int column)
{
    QString name;
    // Bijective base 26, with no zero digit. For 27: (27−1) % 26 = 0 gives A, then (27−1) / 26 = 1
    // gives another A, so the result is AA. 26 gives Z, and 0 or less gives an empty text.
    for (; column > 0; column = (column - 1) / 26)
        name.prepend(QChar(u'A' + (column - 1) % 26));
    return name;
}

QVector<TColumnMatch> MatchRow(const QStringList &cells, const QHash<QString, const TImportField *> &overrides)
{
    QStringList normals;
    for (const QString &cell : cells)
        normals.append(NormalHeading(cell));
    QVector<TColumnMatch> columns;
    QSet<const TImportField *> taken;
    for (int c = 0; c < cells.size(); ++c) {
        // Blank cells get no entry, so Columns skips them, while Column keeps each cell's 1-based
        // position.
        if (normals.at(c).isEmpty())
            continue;
        TColumnMatch match;
        match.Column = c + 1;
        match.Heading = cells.at(c).trimmed();
        // Precedence is a user override first, then the result rule, then the dictionary, so an
        // override can claim a heading that the result rule would otherwise take.
        const auto chosen = overrides.constFind(normals.at(c));
        if (chosen != overrides.constEnd())
            match.Field = chosen.value();
        else if (IsResultHeading(normals.at(c), normals))
            match.Field = &ResultField;
        else
            match.Field = Dictionary().value(normals.at(c), nullptr);
        // The first column of a field takes it, and later columns of that field are marked
        // Duplicate. Slot-0 fields are never duplicates, so any number of score columns can
        // coexist.
        if (match.Field && match.Field->Slot != 0) {
            match.Duplicate = taken.contains(match.Field);
            taken.insert(match.Field);
        }
        columns.append(match);
    }
    return columns;
}

TSheetLayout FindLayout(const QVector<TSheetData> &sheets, const QHash<QString, const TImportField *> &overrides)
{
    for (int s = 0; s < sheets.size(); ++s) {
        const TSheetData &sheet = sheets.at(s);
        TSheetLayout best;
        int bestKnown = 0;
        // A row must have strictly more known headings to replace the best row, so on a tie the
        // upper row stays.
        for (int r = 1; r <= std::min(sheet.RowCount(), HeadingSearchRows); ++r) {
            const QVector<TColumnMatch> columns = MatchRow(sheet.Rows.at(r - 1), overrides);
            bool hasStuNo = false;
            const int known = KnownCount(columns, &hasStuNo);
            // A row qualifies only with the student number and at least three read fields in all.
            if (!hasStuNo || known < 3 || known <= bestKnown)
                continue;
            bestKnown = known;
            best.SheetIndex = s;
            best.SheetName = sheet.Name;
            best.HeadingRow = r;
            best.Columns = columns;
            // Our export follows each value column with its score ("…分数").
            best.ExportLayout = std::any_of(columns.begin(), columns.end(), [](const TColumnMatch &c) {
                return c.Field == &ResultField && NormalHeading(c.Heading).endsWith(QStringLiteral("分数"));
            });
        }
        // The first sheet with a qualifying row is returned without looking at later sheets, even
        // if one of them has more known headings.
        if (best.Found())
            return best;
    }
    return TSheetLayout();
}

} // namespace ImportColumns
