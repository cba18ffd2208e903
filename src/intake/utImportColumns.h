#pragma once
// Finding an import's columns by their headings. The heading dictionary (data/headings.csv,
// built into the program) names every heading in use for each field: the three templates, the
// national platform's results layout, our own export and the usual variants. Headings compare
// after NormalHeading: full-width forms, blanks, "一分钟" and the "x" of "50米x8" do not matter.

#include <QHash>
#include <QString>
#include <QVector>

struct TSheetData;

// A field a column can fill: the slot of TStuImportInfo, and for a column whose meaning depends
// on the sex (1000 m for boys, 800 m for girls in one column) the girls' slot.
struct TImportField {
    const char *Code;   // as in the dictionary and on the command line (--map 'heading=code')
    int Slot;           // 0 for the recognised columns that are not read (scores, levels)
    int GirlSlot;       // 0 when everyone's value goes to Slot
    const char *Label;
};

// A heading cell of the heading row and what it fills.
struct TColumnMatch {
    int Column = 0;                        // 1-based
    QString Heading;                       // as written in the sheet
    const TImportField *Field = nullptr;   // null: unknown, listed and ignored
    bool Duplicate = false;                // a second column of a field already matched: ignored
};

// Where the data of a workbook is and how its columns were matched.
struct TSheetLayout {
    int SheetIndex = -1;   // -1: no sheet holds a heading row
    QString SheetName;
    int HeadingRow = 0;
    QVector<TColumnMatch> Columns;   // every non-empty cell of the heading row
    bool ExportLayout = false;       // our export's layout (score and level columns): runs in seconds

    bool Found() const { return SheetIndex >= 0; }
    // The column whose field fills the slot (boys' or girls' slot alike), 0 when none.
    int ColumnOf(int slot) const;
    QStringList Headings() const;
    QStringList UnknownHeadings() const;
};

namespace ImportColumns {

// The heading with full-width forms folded, blanks removed, "一分钟" as "1分钟", "x"/"X"/"*"
// after a digit or "米" and before a digit as "×" (50米x8), and Latin letters in lower case.
QString NormalHeading(const QString &heading);

// Every field, in template order.
const QVector<TImportField> &Fields();
// The field of a code ("run800") or of any heading of the dictionary ("800米跑（女）"); null if none.
const TImportField *FieldNamed(const QString &codeOrHeading);
// The field the dictionary gives a heading; null if none.
const TImportField *FieldOfHeading(const QString &heading);

// Sheet column letters: 1 -> A, 27 -> AA.
QString ColumnLetter(int column);

// Rows searched for the heading row, from the top of each sheet.
constexpr int HeadingSearchRows = 10;

// The first sheet with a heading row (a row among the first HeadingSearchRows that holds the
// student number's heading and at least two more known headings; the row with the most known
// headings wins). overrides map a heading (normalised) to a field and win over the dictionary.
TSheetLayout FindLayout(const QVector<TSheetData> &sheets, const QHash<QString, const TImportField *> &overrides = {});

// Matches the heading cells of one row.
QVector<TColumnMatch> MatchRow(const QStringList &cells, const QHash<QString, const TImportField *> &overrides);

} // namespace ImportColumns
