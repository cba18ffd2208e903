#pragma once
// The Excel import of students and results: a workbook laid out by one of three templates
// (primary school, middle school, university) is read row by row, every row is checked before
// anything is written (all or nothing), and the checked rows are stored in one transaction,
// existing students overwritten or kept as the user chooses.

#include <QString>
#include <QStringList>
#include <QVector>

#include <array>

class TDM;

struct TSheetData;

// Templates and ranges of an import.
enum TImportTemplate { itPrimary = 1, itMiddle = 2, itUniversity = 3 };
enum TImportRange { irAll = 1, irBasic = 2, irItems = 3 };

// One sheet row in the order of its 26 slots (see the slot constants).
struct TStuImportInfo {
    std::array<QString, 26> Fields;
    int SheetRow = 0;   // the row of the sheet it came from (1 = headings)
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

// What the import was asked to do: the template, the range, the keys whose cells are tested and
// the item keys that are stored (range 3), and the workbook.
struct TImportParams {
    int Template = itPrimary;
    int Range = irAll;
    QString CheckKeys;
    QString StoreKeys;
    QString FileName;

    // The keys of the setup window: ",1,4,6,7," and then, for range 2, every student column of
    // the template; for range 3 the item keys (Obj_1 ...) and a final ",". Store keys are the
    // check keys for range 3 and empty otherwise.
    static TImportParams Make(int templateKind, int range, const QStringList &itemKeys, const QString &fileName);
};

class TStuImport {
public:
    explicit TStuImport(const TImportParams &params);

    // Reads the first worksheet: from sheet row 2, every row with something in column 1, 2 or
    // 4 (blank rows are passed over). Throws EFileError for a file that cannot be read.
    void Read(const QString &fileName);
    void ReadSheet(const TSheetData &sheet);

    // Tests every row and the whole file; appends one line per complaint to errorList. True when
    // nothing was found. full switches on the history checks and the minutes-and-seconds values.
    bool Check(TDM &session, QString &errorList, bool full = true);

    // Writes the checked rows in one transaction: new students, existing ones overwritten or
    // kept as the user answers (asked before anything is written), or, for range 3, the chosen
    // items of existing students. A failure leaves the database as it was.
    void Store(TDM &session);

    const QVector<TStuImportInfo> &Rows() const { return FRows; }
    int RowCount() const { return int(FRows.size()); }
    int StoredCount() const { return FStored; }
    // Rows skipped without being errors (range 3: students not found), one line each.
    const QString &NotImported() const { return FNotImported; }

    bool Tested(const QString &key) const;
    bool Stored(const QString &key) const;

    // The headings of row 1 of a template, column by column.
    static QStringList TemplateHeadings(int templateKind);
    // Writes an empty template (headings, text and date formats) as an .xls workbook.
    static void WriteTemplate(int templateKind, const QString &path);

private:
    struct TRowCheck;
    void CheckRow(TDM &session, TStuImportInfo &row, TRowCheck &c);
    bool CheckDuplicates(QString &errorList) const;

    TImportParams FParams;
    QVector<TStuImportInfo> FRows;
    int FStored = 0;
    QString FNotImported;
};

// How an import run ended.
struct TImportOutcome {
    enum TKind { NoData, CheckFailed, Imported, Failed };
    TKind Kind = Failed;
    int Rows = 0;
    int Stored = 0;
    QString ErrorText;     // the check's lines
    QString NotImported;   // lines of rows skipped without being errors
    QString Message;       // the failure's text
};

// The import run from reading to the closing message: reads, checks and stores, shows the
// error list or the outcome through the installed dialogs and returns what happened. Every
// failure is caught and shown as "导入时发生异常。"; nothing is stored unless the whole file
// passed.
TImportOutcome RunStuImport(TDM &session, const TImportParams &params);
