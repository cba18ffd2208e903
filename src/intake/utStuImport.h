#pragma once
// The Excel import of students and results: a workbook laid out by one of three templates
// (primary school, middle school, university), or any workbook whose columns are found by their
// headings, is read row by row, every row is checked before anything is written (all or
// nothing), and the checked rows are stored in one transaction, existing students overwritten or
// kept as the user chooses.

#include "core/utErrors.h"
#include "intake/utImportColumns.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>

class TDM;

struct TSheetData;
class TSQLDB;
class QDateTime;

// The store found under the write lock that what was checked no longer holds (another
// installation wrote in between, or the school year moved on): nothing was written.
class EImportRefused : public EQuellaryError {
public:
    using EQuellaryError::EQuellaryError;
};

// Templates and ranges of an import.
// itByHeadings: the columns are found by their headings (a file whose first row is exactly one of
// the three templates' is read as that template).
enum TImportTemplate { itByHeadings = 0, itPrimary = 1, itMiddle = 2, itUniversity = 3 };
enum TImportRange { irAll = 1, irBasic = 2, irItems = 3 };

// One sheet row in the order of its 26 slots (see the slot constants).
struct TStuImportInfo {
    std::array<QString, 26> Fields;
    int SheetRow = 0;   // the row of the sheet it came from (1 = headings)
    bool Existing = false;   // the check found the student in the current year
    QString &operator[](int slot) { return Fields[size_t(slot)]; }
    const QString &operator[](int slot) const { return Fields[size_t(slot)]; }
};

// Slots of TStuImportInfo.
enum TImportSlot {
    slGrade = 1, slStuNo = 2, slName = 3, slSex = 4, slBirthday = 5, slClassNo = 6, slClassName = 7,
    slNation = 8, slAddress = 9, slAreaCode = 10, slIDCard = 11, slHeight = 12, slWeight = 13, slLung = 14,
    slRun50 = 17, slSitReach = 18, slShuttle = 19, slRope = 20, slLongJump = 21, slSitUps = 22,
    slPullUps = 23, slRun1000 = 24, slRun800 = 25
};

using TSlotSet = QSet<TImportSlot>;

// What the import was asked to do: the template, the range, the slots whose cells are tested
// and the item slots that are stored (range 3), and the workbook.
struct TImportParams {
    int Template = itPrimary;
    int Range = irAll;
    TSlotSet CheckSlots;
    TSlotSet StoreSlots;
    QString FileName;
    // Matches set by hand: a heading (as NormalHeading gives it) and the field code it fills.
    QHash<QString, QString> ColumnMap;
    // Read and check only: nothing is stored and no dialog is shown.
    bool DryRun = false;

    // The slots of the setup window: grade, student number, name and sex; for range 2 every
    // student column of the template; for range 3 the items of the keys (Obj_1 ...). Store slots
    // are the items' for range 3 and empty otherwise. Throws ELogicError for an unknown key.
    static TImportParams Make(int templateKind, int range, const QStringList &itemKeys, const QString &fileName);
    // The slot of an item key ("Obj_10" -> slRun800); 0 for none.
    static int SlotOfItemKey(const QString &key);
};

// One refused cell or row: the sheet row, the slot (0 for the row as a whole) and the reason.
struct TImportRefusal {
    int SheetRow = 0;
    int Slot = 0;
    QString Text;
};

class TStuImport {
public:
    explicit TStuImport(const TImportParams &params);

    // Reads the workbook. With a template: the first worksheet, from sheet row 2, every row with
    // something in column 1, 2 or 4 (blank rows are passed over). By headings: see ReadSheets.
    // Throws EFileError for a file that cannot be read.
    void Read(const QString &fileName);
    void ReadSheet(const TSheetData &sheet);
    // By headings: the first sheet with a heading row among its first rows; the rows below it
    // down to the end or a footer after a blank row; every value read in the forms people write
    // (utImportValues). A cell that cannot be read is refused with its row and column.
    void ReadSheets(const QVector<TSheetData> &sheets);

    // Tests every row and the whole file; appends one line per complaint to errorList (at most
    // MaxErrorLines, then a count of the rest). True when nothing was found. full switches on the
    // history checks and the minutes-and-seconds values.
    bool Check(TDM &session, QString &errorList, bool full = true);
    static constexpr int MaxErrorLines = 200;

    // What the import will do, as the preview shows it: the columns matched, the students new,
    // existing and refused, every refused cell. Valid after Check.
    QJsonObject Preview() const;
    const TSheetLayout &Layout() const { return FLayout; }
    const QVector<TImportRefusal> &Refusals() const { return FRefusals; }
    // The template the file was read by (the chosen one, or the one its headings are exactly).
    int Template() const { return FParams.Template; }

    // Writes the checked rows in one transaction: new students, existing ones overwritten or
    // kept as the user answers (asked before anything is written), or, for range 3, the chosen
    // items of existing students. The look-up of existing students is made under the write
    // lock; throws EImportRefused when another installation wrote after Check began or the year
    // moved on. A failure leaves the database as it was.
    void Store(TDM &session);

    const QVector<TStuImportInfo> &Rows() const { return FRows; }
    int RowCount() const { return int(FRows.size()); }
    int StoredCount() const { return FStored; }
    // Rows skipped without being errors (range 3: students not found), one line each.
    const QString &NotImported() const { return FNotImported; }

    bool Tested(int slot) const;
    bool Stored(int slot) const;
    // The refusal's line: "第12行 D列 " before the text when read by headings, the text alone for
    // a template.
    QString RefusalLine(const TImportRefusal &refusal) const;

    // The headings of row 1 of a template, column by column.
    static QStringList TemplateHeadings(int templateKind);
    // Writes an empty template as an .xls workbook: the headings, the text and date formats of
    // whole columns, and a second sheet "填写示例" with an example student and how values are typed.
    static void WriteTemplate(int templateKind, const QString &path);

private:
    struct TRowCheck;
    struct TColumnRule;
    static const QVector<TColumnRule> &ColumnRules();
    void CheckRow(TStuImportInfo &row, TRowCheck &c);
    bool CheckDuplicates(QStringList &lines) const;
    bool IsUniversity(const TStuImportInfo &row) const;
    bool ByHeadings() const { return FByHeadings; }
    void ReadRow(const TSheetData &sheet, int sheetRow);
    QString CellLine(int sheetRow, int column, const QString &text) const;

    // Rules of CheckRow, in the order they run; false stops the row's checks.
    bool CheckGrade(TStuImportInfo &row, TRowCheck &c);
    bool CheckStuNo(TStuImportInfo &row, TRowCheck &c);
    bool CheckClassNo(TStuImportInfo &row, TRowCheck &c);
    bool CheckClassName(TStuImportInfo &row, TRowCheck &c);
    bool CheckClassRight(TStuImportInfo &row, TRowCheck &c);
    bool CheckCurrentYear(TStuImportInfo &row, TRowCheck &c);
    bool CheckHistory(TStuImportInfo &row, TRowCheck &c);
    bool CheckName(TStuImportInfo &row, TRowCheck &c);
    bool CheckNation(TStuImportInfo &row, TRowCheck &c);
    bool CheckSex(TStuImportInfo &row, TRowCheck &c);
    bool CheckBirthday(TStuImportInfo &row, TRowCheck &c);
    bool CheckAreaCode(TStuImportInfo &row, TRowCheck &c);
    bool CheckIDCard(TStuImportInfo &row, TRowCheck &c);
    bool CheckAddress(TStuImportInfo &row, TRowCheck &c);
    bool CheckItems(TStuImportInfo &row, TRowCheck &c);

    enum TAction { acNew, acOverwrite, acItems };
    struct TPlan {
        int Row;
        TAction Action;
        int StuID;
    };
    QHash<QString, bool> AskAboutExisting(const QHash<QString, int> &students) const;
    QVector<TPlan> PlanInsideTransaction(TDM &session, TSQLDB &db, const QHash<QString, bool> &answers) const;
    void WriteStudent(TSQLDB &db, const TPlan &step, int id, const QHash<int, int> &dataLens, const QDateTime &now) const;
    void WriteItems(TSQLDB &db, const TPlan &step, const QHash<int, int> &dataLens) const;

    TImportParams FParams;
    bool FByHeadings = false;
    bool FTimesInSeconds = false;   // run times were read into seconds (by headings)
    TSheetLayout FLayout;
    bool FSeveralSheets = false;
    QStringList FFileLines;         // complaints about the file as a whole
    QSet<QPair<int, int>> FUnreadCells;   // sheet row, slot: refused while reading
    QVector<TImportRefusal> FReadRefusals;   // cells refused while reading
    QVector<TImportRefusal> FRefusals;       // and those of the check
    QStringList FCheckLines;                 // the file's lines and the duplicate numbers' line
    QVector<TStuImportInfo> FRows;
    int FStored = 0;
    QString FNotImported;
    // The session of the run being checked (set by Check).
    TDM *FSession = nullptr;
    TDM &Session() const { return *FSession; }
    qint64 FCheckedVersion = -1;   // the database's data version when Check began
};

// How an import run ended.
struct TImportOutcome {
    enum TKind { NoData, CheckFailed, Imported, Refused, Failed, Checked };   // Checked: a dry run that passed
    TKind Kind = Failed;
    int Rows = 0;
    int Stored = 0;
    QString ErrorText;     // the check's lines
    QString NotImported;   // lines of rows skipped without being errors
    QString Message;       // the failure's or the refusal's text
    bool DatabaseFault = false;   // failed because the database is locked, full, read-only or unreadable
    QJsonObject Preview;   // TStuImport::Preview of the file read
};

// The import run from reading to the closing message: reads, checks and stores, shows the
// error list or the outcome through the installed dialogs and returns what happened. A refusal
// under the write lock is shown as its reason; every failure is caught and shown as
// "导入时发生异常。" with the reason in the user's words; nothing is stored unless the whole file
// passed. A dry run reads and checks, fills the preview and shows nothing.
TImportOutcome RunStuImport(TDM &session, const TImportParams &params);
