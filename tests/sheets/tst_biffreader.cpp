// The Excel 97-2003 reader record by record: cell records of every kind (shared strings split
// across CONTINUE records, RK and MULRK numbers, dates by built-in and custom formats, formula
// results, booleans and errors, Excel 95 texts in their code page) read as Excel shows them, and
// damaged containers and records refused with the reason, never read past their bounds.

#include "core/utErrors.h"
#include "sheets/utBiff8Writer.h"
#include "sheets/utExcelReader.h"

#include <QtEndian>
#include <QtTest>

#include <cstring>

namespace {

// Every structural refusal begins with this text, and each damaged row appends its own reason in
// full-width parentheses, so the prefix and the detail are both checked.
const QString Damaged = QStringLiteral("文件已损坏或不是有效的 Excel 文件。");

// Little-endian record data.
class TData {
public:
    // Each builder appends to FData and returns *this, so a record body is written as one chain
    // such as TData().Cell(0, 0).U32(Rk(1)).
    TData &U8(int v) { FData.append(char(v)); return *this; }
    TData &U16(int v) { char b[2]; qToLittleEndian(quint16(v), b); FData.append(b, 2); return *this; }
    TData &U32(quint32 v) { char b[4]; qToLittleEndian(v, b); FData.append(b, 4); return *this; }
    // The double's bits are copied into a quint64 with memcpy and then stored little-endian, so
    // 1.5 is written as the same eight bytes Excel would write.
    TData &F64(double v) { quint64 bits; std::memcpy(&bits, &v, 8); char b[8]; qToLittleEndian(bits, b); FData.append(b, 8); return *this; }
    TData &Bytes(const QByteArray &b) { FData.append(b); return *this; }
    // Each UTF-16 code unit becomes two bytes. No count or flag byte is added, so callers write
    // those first, as the LABEL and CONTINUE data do.
    TData &Wide(const QString &s) { for (QChar c : s) U16(c.unicode()); return *this; }
    // A cell's row, column (both from 0) and cell format.
    TData &Cell(int row, int col, int xf = 15) { return U16(row).U16(col).U16(xf); }
    // The implicit conversion lets an unfinished chain be passed wherever a QByteArray is
    // expected, for example to Record or to operator+.
    operator QByteArray() const { return FData; }

private:
    // The bytes built so far, in the order the builder calls were made.
    QByteArray FData;
};

// Builds a record as a four-byte header (the type, then the data length as 16 bits) followed by
// the data, so a record always takes 4 + data.size() bytes.
QByteArray Record(quint16 type, const QByteArray &data = QByteArray())
{
    return TData().U16(type).U16(int(data.size())).Bytes(data);
}

// The kind field separates the substreams. Stream uses 0x0005 for the globals and 0x0010 for the
// sheet, and the chart row uses 0x0020 for a substream nested inside the sheet.
QByteArray Bof(int version, int kind)
{
    // Version and kind are followed by twelve zero bytes, so every BOF record takes 20 bytes.
    return Record(0x0809, TData().U16(version).U16(kind).U16(0).U16(0).U32(0).U32(0));
}

// A workbook stream of one sheet "S": the globals' own records, 21 cell formats (XF 0-15 general,
// 16 the built-in date format 14, 17 custom format 164, 18 the built-in time format 20, 19 format
// 165, 20 format 49), then the sheet's records.
QByteArray Stream(const QByteArray &globals, const QByteArray &cells, int version = 0x0600)
{
    // The globals come first: their BOF, then the caller's records (SST, formats, code page, the
    // date-system flag), then the XF list. This order lets those records take effect before any
    // cell is read.
    QByteArray head = Bof(version, 0x0005) + globals;
    for (int xf = 0; xf < 21; ++xf) {
        // Maps an XF index to the format number it carries. For example, xf 17 gets 164, and
        // Formats defines 164 as "yyyy/m/d".
        const int format = xf == 16 ? 14 : xf == 17 ? 164 : xf == 18 ? 20 : xf == 19 ? 165 : xf == 20 ? 49 : 0;
        head += Record(0x00E0, TData().U16(0).U16(format).U16(0).U16(0).U32(0).U32(0).U16(0));
    }
    // In BIFF8 (0x0600) the sheet name is a length byte, a flag byte of 0 for one-byte characters,
    // then "S". The Excel 95 layout has no flag byte, so the name takes 2 bytes there instead of
    // 3.
    const QByteArray name = version == 0x0600 ? QByteArray(TData().U8(1).U8(0).Bytes("S")) : QByteArray(TData().U8(1).Bytes("S"));
    // The sheet's BOF starts right after the BOUNDSHEET record (4-byte header, 6 bytes of offset
    // and flags, then the name) and the globals' four-byte EOF. For BIFF8 that puts it at
    // head.size() + 17.
    const int offset = int(head.size() + 4 + 6 + name.size() + 4);
    head += Record(0x0085, TData().U32(quint32(offset)).U8(0).U8(0).Bytes(name));
    head += Record(0x000A);
    // Checks that the offset just written is where the sheet's BOF really starts, so a layout
    // change cannot silently point BOUNDSHEET at the wrong byte.
    Q_ASSERT(head.size() == offset);
    return head + Bof(version, 0x0010) + cells + Record(0x000A);
}

QByteArray Xls(const QByteArray &stream, const QString &name = QStringLiteral("Workbook"))
{
    // Cell tests use the "Workbook" stream name. The Excel 95 test passes "Book" instead.
    return TBiff8Writer::CompoundFile(stream, name);
}

QByteArray Formats()
{
    // Each format record holds the format number, the character count, a flag byte of 0 for
    // one-byte text, then the text. The quoted "m" in 165 is literal text, so XF 19 (format 165)
    // shows 3.25 as a number, not a month.
    return Record(0x041E, TData().U16(164).U16(8).U8(0).Bytes("yyyy/m/d"))
           + Record(0x041E, TData().U16(165).U16(7).U8(0).Bytes("\"m\"0.00"));
}

// The filled cells as "row,col=text", or the message of a refusal.
QString Read(const QByteArray &file)
{
    TSheetData sheet;
    try {
        // Reading stops at the first refusal. Its message is returned instead of the cell list, so
        // a rows test shows the reason when a read fails.
        sheet = TExcelReader::ReadData(file, QStringLiteral("t.xls")).first();
    } catch (const EFileError &e) {
        return e.Message();
    }
    QStringList cells;
    // Rows and columns start from 1. Each row is walked only as far as it holds cells, and empty
    // texts are skipped, so only filled cells appear in the result.
    for (int r = 1; r <= sheet.RowCount(); ++r)
        for (int c = 1; c <= sheet.Rows.at(r - 1).size(); ++c)
            if (!sheet.Cell(r, c).isEmpty())
                cells.append(QStringLiteral("%1,%2=%3").arg(r).arg(c).arg(sheet.Cell(r, c)));
    return cells.join(QLatin1Char(' '));
}

QString Refusal(const QByteArray &file)
{
    try {
        // Passes -1 for the sheet count, which Read leaves at its default. If nothing is refused,
        // the result is "read", and the failing row prints that text.
        TExcelReader::ReadData(file, QStringLiteral("t.xls"), -1);
    } catch (const EFileError &e) {
        return e.Message();
    }
    return QStringLiteral("read");
}

// Shifts the integer up two bits and sets bit 1, marking an integer RK. Also setting bit 0 divides
// by 100: Rk(17250) | 1 reads as 172.5. Without bit 1, the value is the top 32 bits of a double,
// so 0x3FF80000 reads as 1.5.
quint32 Rk(int whole) { return (quint32(whole) << 2) | 2; }

} // namespace

class TBiffReaderTest : public QObject {
    Q_OBJECT

private slots:
    void cells_data()
    {
        QTest::addColumn<QByteArray>("globals");
        QTest::addColumn<QByteArray>("cells");
        QTest::addColumn<QString>("expected");

        QTest::newRow("RK whole, hundredths, double")
            << QByteArray() << QByteArray(Record(0x027E, TData().Cell(0, 0).U32(Rk(2024001)))
                                          + Record(0x027E, TData().Cell(0, 1).U32(Rk(17250) | 1))
                                          + Record(0x027E, TData().Cell(0, 2).U32(0x3FF80000)))
            << "1,1=2024001 1,2=172.5 1,3=1.5";
        // MULRK data is the row (1), the first column (2), then an (XF, RK) pair per cell, then
        // the last column (3). The cells land at 2,3 and 2,4, and Rk(-8) keeps its sign through
        // the shift.
        QTest::newRow("MULRK") << QByteArray()
                               << QByteArray(Record(0x00BD, TData().U16(1).U16(2).U16(15).U32(Rk(7)).U16(15).U32(Rk(-8)).U16(3)))
                               << "2,3=7 2,4=-8";
        // Serial 40909 shows as 2012-01-01 under built-in format 14 (XF 16). Under the custom date
        // format (XF 17), the .5 adds 12:00:00. Time format 20 (XF 18) turns 0.75 into 18:00:00.
        // Format 49 (XF 20) leaves 40909 as plain digits.
        QTest::newRow("dates and times by format")
            << Formats()
            << QByteArray(Record(0x0203, TData().Cell(0, 0, 16).F64(40909))
                          + Record(0x0203, TData().Cell(0, 1, 17).F64(40909.5))
                          + Record(0x0203, TData().Cell(0, 2, 18).F64(0.75))
                          + Record(0x0203, TData().Cell(0, 3, 19).F64(3.25))
                          + Record(0x0203, TData().Cell(0, 4, 20).F64(40909)))
            << "1,1=2012-01-01 1,2=2012-01-01 12:00:00 1,3=18:00:00 1,4=3.25 1,5=40909";
        // The one-valued record in the globals switches on the 1904 date system, so serial 0 reads
        // as its first day instead of a day in 1899/1900.
        QTest::newRow("1904 date system") << QByteArray(Record(0x0022, TData().U16(1)))
                                          << QByteArray(Record(0x0203, TData().Cell(0, 0, 16).F64(0)))
                                          << "1,1=1904-01-01";
        // LABEL holds a character count, then a flag byte: 0 means one-byte characters and 1 means
        // UTF-16. The count is in characters, so 2 covers four bytes of wide text.
        QTest::newRow("LABEL narrow and wide")
            << QByteArray() << QByteArray(Record(0x0204, TData().Cell(0, 0).U16(3).U8(0).Bytes("abc"))
                                          + Record(0x0204, TData().Cell(0, 1).U16(2).U8(1).Wide(QStringLiteral("张三"))))
            << "1,1=abc 1,2=张三";
        // BOOLERR holds a value byte, then a flag: 0 means a boolean (1 shows TRUE, 0 FALSE), and
        // 1 means an error code, where 0x07 shows as #DIV/0!.
        QTest::newRow("booleans and errors")
            << QByteArray() << QByteArray(Record(0x0205, TData().Cell(0, 0).U8(1).U8(0))
                                          + Record(0x0205, TData().Cell(0, 1).U8(0).U8(0))
                                          + Record(0x0205, TData().Cell(0, 2).U8(0x07).U8(1)))
            << "1,1=TRUE 1,2=FALSE 1,3=#DIV/0!";
        // The zeroed bytes that follow the eight-byte result in each FORMULA record of these rows.
        const QByteArray formulaTail = TData().U16(0).U32(0).U16(0);
        // If the result's top two bytes are 0xFFFF, its first byte picks the kind. Kind 0 is text
        // taken from the STRING record (0x0207) that follows. Kinds 1 and 2 hold a boolean or an
        // error code (0x2A shows #N/A) in the third byte. Kind 3 is an empty result, so no 1,5
        // appears.
        QTest::newRow("formula results")
            << QByteArray()
            << QByteArray(Record(0x0006, TData().Cell(0, 0).F64(12.5).Bytes(formulaTail))
                          + Record(0x0006, TData().Cell(0, 1).U8(0).U8(0).U32(0).U16(0xFFFF).Bytes(formulaTail))
                          + Record(0x0207, TData().U16(2).U8(1).Wide(QStringLiteral("李四")))
                          + Record(0x0006, TData().Cell(0, 2).U8(1).U8(0).U8(1).U8(0).U16(0).U16(0xFFFF).Bytes(formulaTail))
                          + Record(0x0006, TData().Cell(0, 3).U8(2).U8(0).U8(0x2A).U8(0).U16(0).U16(0xFFFF).Bytes(formulaTail))
                          + Record(0x0006, TData().Cell(0, 4).U8(3).U8(0).U32(0).U16(0xFFFF).Bytes(formulaTail)))
            << "1,1=12.5 1,2=李四 1,3=TRUE 1,4=#N/A";
        // The second string's characters change from one byte to two at the CONTINUE record; the
        // third carries formatting runs and a phonetic block that span it too.
        const QByteArray sst = Record(0x00FC, TData().U32(3).U32(3).U16(2).U8(0).Bytes("ab").U16(4).U8(0).Bytes("cd"))
                               + Record(0x003C, TData().U8(1).Wide(QStringLiteral("学号"))
                                                    .U16(1).U8(0x0D).U16(1).U32(6).Wide(QStringLiteral("名")).U32(0))
                               + Record(0x003C, TData().U32(0).U16(0).U32(0));
        // The table gives 3 strings, and LABELSST indices 0 to 2 pick them in order. "cd" declares
        // 4 characters but the SST record holds only two; the rest come after the CONTINUE's own
        // flag byte. The third string's runs and phonetic block must be skipped by their sizes to
        // leave "名" alone.
        QTest::newRow("shared strings across CONTINUE")
            << sst << QByteArray(Record(0x00FD, TData().Cell(0, 0).U32(0)) + Record(0x00FD, TData().Cell(0, 1).U32(1))
                                 + Record(0x00FD, TData().Cell(1, 0).U32(2)))
            << "1,1=ab 1,2=cd学号 2,1=名";
        // The BOF of kind 0x0020 opens a chart substream up to its own EOF. The RK inside it
        // (column 2) is dropped, and the cell after that EOF is still read, so the chart's EOF
        // does not end the sheet.
        QTest::newRow("embedded chart passed over")
            << QByteArray() << QByteArray(Record(0x027E, TData().Cell(0, 0).U32(Rk(1))) + Bof(0x0600, 0x0020)
                                          + Record(0x027E, TData().Cell(0, 1).U32(Rk(9))) + Record(0x000A)
                                          + Record(0x027E, TData().Cell(0, 2).U32(Rk(3))))
            << "1,1=1 1,3=3";
    }
    void cells()
    {
        QFETCH(QByteArray, globals);
        QFETCH(QByteArray, cells);
        // Each row is wrapped in the same globals, XF list and container, so only the row's own
        // records differ.
        QTEST(Read(Xls(Stream(globals, cells))), "expected");
    }

    void excel95TextInItsCodePage()
    {
        const QByteArray gbk = QByteArray::fromHex("D5C5C8FD");   // 张三
        // Version 0x0500 writes the Excel 95 layout: LABEL has no flag byte, and the code-page
        // record (936) in the globals decides how its bytes are decoded.
        const QByteArray stream = Stream(Record(0x0042, TData().U16(936)),
                                         Record(0x0204, TData().Cell(0, 0).U16(4).Bytes(gbk)), 0x0500);
        QCOMPARE(Read(Xls(stream, QStringLiteral("Book"))), QStringLiteral("1,1=张三"));
    }

    void damaged_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason");
        const QByteArray cell = Record(0x027E, TData().Cell(0, 0).U32(Rk(1)));
        // The unchanged file must read, so each damaged row fails because of its one change and
        // not because of the base stream.
        const QByteArray good = Xls(Stream(QByteArray(), cell));
        QCOMPARE(Read(good), QStringLiteral("1,1=1"));

        // LABELSST index 0 with no shared-string table at all.
        QTest::newRow("shared string index beyond the table")
            << Xls(Stream(QByteArray(), Record(0x00FD, TData().Cell(0, 0).U32(0)))) << Damaged + "（共享字符串编号不合法）";
        QByteArray longRecord = Stream(QByteArray(), cell);
        longRecord.chop(4);   // the sheet's EOF
        // The EOF is replaced by a header that claims 0xFFFF data bytes, but only four follow.
        longRecord += TData().U16(0x027E).U16(0xFFFF).U32(0);
        QTest::newRow("record beyond the stream") << Xls(longRecord) << Damaged + "（记录超出数据流）";
        // The LABELSST holds only its six cell bytes, without the four-byte string index.
        QTest::newRow("short cell record") << Xls(Stream(QByteArray(), Record(0x00FD, TData().Cell(0, 0))))
                                           << Damaged + "（记录长度不足）";
        // LABEL claims 65535 two-byte characters but holds two bytes.
        QTest::newRow("string beyond its record")
            << Xls(Stream(QByteArray(), Record(0x0204, TData().Cell(0, 0).U16(0xFFFF).U8(1).Bytes("ab"))))
            << Damaged + "（字符串超出记录）";
        QByteArray noEof = Stream(QByteArray(), cell);
        // Without the EOF, the sheet runs to the end of the stream.
        noEof.chop(4);
        QTest::newRow("sheet without end") << Xls(noEof) << Damaged + "（工作表数据不完整）";
        QByteArray farSheet = Stream(QByteArray(), cell);
        // Finds the BOUNDSHEET record by its type bytes; the +4 skips its header to the sheet's
        // offset, which is set far past the stream.
        qToLittleEndian<quint32>(0x7FFFFFF0, farSheet.data() + farSheet.indexOf(QByteArray::fromHex("8500")) + 4);
        QTest::newRow("sheet offset beyond the stream") << Xls(farSheet) << Damaged + "（工作表位置超出数据流）";
        // Only the globals, with no BOUNDSHEET.
        QTest::newRow("no sheet") << Xls(Bof(0x0600, 0x0005) + Record(0x000A)) << Damaged + "（没有工作表）";
        // An older BOF record at the start of the stream is refused as too old rather than as
        // damaged.
        QTest::newRow("Excel 4") << Xls(Record(0x0409, TData().U16(0).U16(0x0010))) << QStringLiteral("版本过旧");
        // Both counts of 0xFFFFFFFF are refused by the string limit named in the message, before
        // any table is built.
        QTest::newRow("too many shared strings")
            << Xls(Stream(Record(0x00FC, TData().U32(0xFFFFFFFF).U32(0xFFFFFFFF)), cell))
            << QStringLiteral("内容过大，无法读取（共享字符串超过 2000000 个）");

        // The container: the directory's sector chain runs in a loop; the FAT sector is beyond
        // the file; the directory has no root; a stream claims more than the file holds.
        const QByteArray stream = Stream(QByteArray(), cell);
        QByteArray loop = Xls(stream);
        // Sector n starts at 512 * (n + 1), so the 8 stream sectors are 0-7, the directory is
        // sector 8, and the FAT is sector 9. FAT entry 8 is the directory's next sector, and
        // setting it to 8 makes the chain point to itself.
        const int fatStart = 512 + 8 * 512 + 512;   // header, 8 stream sectors, directory
        qToLittleEndian<quint32>(8, loop.data() + fatStart + 4 * 8);
        QTest::newRow("sector chain loop") << loop << Damaged + "（扇区链循环）";
        QByteArray fatBeyond = good;
        // Header offset 0x4C holds the first FAT sector number. 0x00FFFFFF places that sector
        // gigabytes past the file's end.
        qToLittleEndian<quint32>(0x00FFFFFF, fatBeyond.data() + 0x4C);
        QTest::newRow("FAT sector beyond the file") << fatBeyond << Damaged + "（分配表超出文件）";
        QByteArray noRoot = good;
        // Byte 66 of the first directory entry is its object type. A value of 2 marks a stream, so
        // there is no root entry.
        noRoot[512 + 8 * 512 + 66] = 2;
        QTest::newRow("directory without root") << noRoot << Damaged + "（目录不合法）";
        QByteArray bigStream = good;
        // Directory entries take 128 bytes, and byte 120 of the second entry (the Workbook stream)
        // is its size, which is set to 0x7FFFFFFF.
        qToLittleEndian<quint32>(0x7FFFFFFF, bigStream.data() + 512 + 8 * 512 + 128 + 120);
        QTest::newRow("stream longer than the file") << bigStream << Damaged + "（数据流长度超出文件）";
    }
    void damaged()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        const QString message = Refusal(file);
        // The check is by containment, so the message's prefix and any extra text after the reason
        // do not matter. The whole message is printed on failure.
        QVERIFY2(message.contains(reason), qPrintable(message));
    }
};

// Runs the test class without a GUI application object.
QTEST_GUILESS_MAIN(TBiffReaderTest)
#include "tst_biffreader.moc"
