// Reading the streams of a compound file (the container of Excel 97-2003 workbooks) held in memory.
#include "utCompoundFile.h"

#include "utWorkbookParts.h"

#include <QtEndian>

#include <limits>

namespace {
// Sector numbers above MaxSectorNumber are markers rather than sectors. Chain ends a walk only at
// EndOfChain, and ReadFat rejects any DIFAT link above MaxSectorNumber.
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 MaxSectorNumber = 0xFFFFFFFA;
constexpr int HeaderSize = 512;
constexpr int MiniSectorSize = 64;
constexpr int EntrySize = 128;
// As many sectors as the chain has.
constexpr qsizetype WholeChain = std::numeric_limits<qsizetype>::max();

const QByteArray Signature = QByteArray::fromHex("D0CF11E0A1B11AE1");
} // namespace

// The header is validated and the sectors sized before the FAT is loaded. The FAT must come before
// the directory because the directory is itself read through a FAT chain; the mini FAT waits until
// a small stream is asked for.
TCompoundFile::TCompoundFile(const QByteArray &file) : FFile(file)
{
    if (FFile.size() < HeaderSize || !FFile.startsWith(Signature))
        WorkbookDamaged(QStringLiteral("文件头不完整"));
    const quint16 major = qFromLittleEndian<quint16>(FFile.constData() + 0x1A);
    const quint16 sectorShift = qFromLittleEndian<quint16>(FFile.constData() + 0x1E);
    const quint16 miniShift = qFromLittleEndian<quint16>(FFile.constData() + 0x20);
    // Only two layouts pass: version 3 with 512-byte sectors (shift 9) and version 4 with
    // 4096-byte sectors (shift 12). The mini sector shift must be 6, matching MiniSectorSize of
    // 64.
    if (qFromLittleEndian<quint16>(FFile.constData() + 0x1C) != 0xFFFE || miniShift != 6
        || !((major == 3 && sectorShift == 9) || (major == 4 && sectorShift == 12)))
        WorkbookDamaged(QStringLiteral("文件头不合法"));
    FSectorSize = 1 << sectorShift;
    FMiniCutoff = U32(0x38);
    // Sector n starts at (n + 1) * sector size; a last sector cut short is read as zeros.
    if (FFile.size() <= FSectorSize)
        WorkbookDamaged(QStringLiteral("文件不完整"));
    // Counts the sectors after the header slot, rounded up. With 512-byte sectors a 1512-byte file
    // gives (1512 - 512 + 511) / 512 = 2, the second only partly present.
    FSectorCount = quint32((FFile.size() - FSectorSize + FSectorSize - 1) / FSectorSize);
    ReadFat();
    ReadDirectory();
}

quint32 TCompoundFile::U32(qsizetype pos) const
{
    return qFromLittleEndian<quint32>(FFile.constData() + pos);
}

QByteArray TCompoundFile::Sector(quint32 sector) const
{
    const qsizetype pos = (qsizetype(sector) + 1) * FSectorSize;
    QByteArray data = FFile.mid(pos, FSectorSize);
    if (data.size() < FSectorSize)
        data.append(QByteArray(FSectorSize - data.size(), '\0'));
    return data;
}

QVector<quint32> TCompoundFile::Chain(quint32 start, const QVector<quint32> &table, quint32 limit,
                                      qsizetype wanted) const
{
    QVector<quint32> sectors;
    quint32 sector = start;
    // wanted caps the walk, so a stream's chain is read only as far as its size needs even when
    // the chain runs on.
    while (sectors.size() < wanted && sector != EndOfChain) {
        if (sector >= limit || sector >= quint32(table.size()))
            WorkbookDamaged(QStringLiteral("扇区链超出文件"));
        // A chain longer than the sectors there are runs in a loop.
        if (sectors.size() >= qsizetype(limit))
            WorkbookDamaged(QStringLiteral("扇区链循环"));
        sectors.append(sector);
        sector = table.at(sector);
    }
    return sectors;
}

QByteArray TCompoundFile::ChainData(quint32 start, qsizetype wanted) const
{
    QByteArray data;
    for (quint32 sector : Chain(start, FFat, FSectorCount, wanted))
        data.append(Sector(sector));
    return data;
}

void TCompoundFile::ReadFat()
{
    const quint32 fatSectors = U32(0x2C);
    const quint32 firstDifat = U32(0x44);
    const quint32 difatSectors = U32(0x48);
    if (fatSectors == 0 || fatSectors > FSectorCount || difatSectors > FSectorCount)
        WorkbookDamaged(QStringLiteral("分配表不合法"));
    QVector<quint32> fatList;
    // The header holds up to 109 FAT sector numbers; any further ones come from DIFAT sectors.
    for (quint32 i = 0; i < fatSectors && i < 109; ++i)
        fatList.append(U32(0x4C + 4 * qsizetype(i)));
    const int idsPerSector = FSectorSize / 4;
    quint32 difat = firstDifat;
    for (quint32 d = 0; d < difatSectors && quint32(fatList.size()) < fatSectors; ++d) {
        if (difat > MaxSectorNumber || difat >= FSectorCount)
            WorkbookDamaged(QStringLiteral("分配表不合法"));
        const QByteArray sector = Sector(difat);
        // Each DIFAT sector holds idsPerSector - 1 FAT sector numbers and, in its last slot, the
        // next DIFAT sector: with 512-byte sectors, 127 numbers and one link. The walk stops once
        // fatSectors numbers are collected, so a link after that is never followed.
        for (int i = 0; i < idsPerSector - 1 && quint32(fatList.size()) < fatSectors; ++i)
            fatList.append(qFromLittleEndian<quint32>(sector.constData() + 4 * i));
        difat = qFromLittleEndian<quint32>(sector.constData() + 4 * (idsPerSector - 1));
    }
    if (quint32(fatList.size()) < fatSectors)
        WorkbookDamaged(QStringLiteral("分配表不完整"));
    // The FAT is its sectors laid end to end, so entry n gives the sector after sector n; each
    // 512-byte sector contributes 128 entries.
    FFat.reserve(fatList.size() * idsPerSector);
    for (quint32 sector : fatList) {
        if (sector >= FSectorCount)
            WorkbookDamaged(QStringLiteral("分配表超出文件"));
        const QByteArray data = Sector(sector);
        for (int i = 0; i < idsPerSector; ++i)
            FFat.append(qFromLittleEndian<quint32>(data.constData() + 4 * i));
    }
}

void TCompoundFile::ReadDirectory()
{
    // The directory chain is read whole. The loop bound drops a trailing partial entry.
    const QByteArray dir = ChainData(U32(0x30), WholeChain);
    const bool version4 = FSectorSize == 4096;
    for (qsizetype pos = 0; pos + EntrySize <= dir.size(); pos += EntrySize) {
        const char *e = dir.constData() + pos;
        TEntry entry;
        entry.Type = quint8(e[66]);
        const int nameBytes = qFromLittleEndian<quint16>(e + 64);
        // Unused or malformed entries are kept as empty ones of type 0, which Find never matches.
        if (entry.Type == 0 || nameBytes < 2 || nameBytes > 64 || nameBytes % 2 != 0) {
            FEntries.append(TEntry());
            continue;
        }
        // The name length counts bytes including the terminating null, which the loop bound leaves
        // out: 18 bytes give 8 characters.
        for (int i = 0; i + 2 < nameBytes; i += 2)
            entry.Name.append(QChar(qFromLittleEndian<quint16>(e + i)));
        entry.Start = qFromLittleEndian<quint32>(e + 116);
        // Version 3 files use only the low 32 bits of the size field.
        entry.Size = version4 ? qFromLittleEndian<quint64>(e + 120) : qFromLittleEndian<quint32>(e + 120);
        if (entry.Size > quint64(FFile.size()))
            WorkbookDamaged(QStringLiteral("数据流长度超出文件"));
        FEntries.append(entry);
    }
    // The first entry must be the root (type 5); ReadMiniStream takes the mini stream's start and
    // size from it.
    if (FEntries.isEmpty() || FEntries.first().Type != 5)
        WorkbookDamaged(QStringLiteral("目录不合法"));
}

void TCompoundFile::ReadMiniStream()
{
    // Once filled, the mini stream and mini FAT are reused by later small streams.
    if (!FMiniStream.isEmpty())
        return;
    const TEntry &root = FEntries.first();
    // The mini stream lives in regular sectors. It is trimmed to root.Size so mini sector offsets
    // cannot reach sector padding.
    const qsizetype sectors = qsizetype((root.Size + FSectorSize - 1) / FSectorSize);
    FMiniStream = ChainData(root.Start, sectors);
    if (FMiniStream.size() < qsizetype(root.Size))
        WorkbookDamaged(QStringLiteral("小数据流不完整"));
    FMiniStream.truncate(qsizetype(root.Size));
    const quint32 miniFatSectors = U32(0x40);
    if (miniFatSectors > FSectorCount)
        WorkbookDamaged(QStringLiteral("分配表不合法"));
    // Each 4-byte mini FAT entry gives the mini sector that follows mini sector n.
    const QByteArray miniFat = ChainData(U32(0x3C), miniFatSectors);
    for (qsizetype i = 0; i + 4 <= miniFat.size(); i += 4)
        FMiniFat.append(qFromLittleEndian<quint32>(miniFat.constData() + i));
}

const TCompoundFile::TEntry *TCompoundFile::Find(const QString &name) const
{
    for (const TEntry &entry : FEntries)
        if (entry.Type == 2 && entry.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &entry;
    return nullptr;
}

bool TCompoundFile::HasStream(const QString &name) const
{
    return Find(name) != nullptr;
}

QByteArray TCompoundFile::Stream(const QString &name)
{
    const TEntry *entry = Find(name);
    if (!entry)
        WorkbookDamaged(QStringLiteral("缺少数据流 %1").arg(name));
    const qsizetype size = qsizetype(entry->Size);
    QByteArray data;
    // Streams below the cutoff live in the mini stream as 64-byte mini sectors chained by the mini
    // FAT. A 100-byte stream takes 2 mini sectors (128 bytes), trimmed to 100.
    if (entry->Size < FMiniCutoff) {
        ReadMiniStream();
        // The limit is the number of whole mini sectors present, so a chain cannot point past the
        // mini stream.
        const quint32 miniSectors = quint32(FMiniStream.size() / MiniSectorSize);
        for (quint32 sector : Chain(entry->Start, FMiniFat, miniSectors, (size + MiniSectorSize - 1) / MiniSectorSize))
            data.append(FMiniStream.mid(qsizetype(sector) * MiniSectorSize, MiniSectorSize));
    } else {
        data = ChainData(entry->Start, (size + FSectorSize - 1) / FSectorSize);
    }
    // A chain that ends early leaves the data short, which counts as damage. Otherwise the last
    // sector's padding is cut off.
    if (data.size() < size)
        WorkbookDamaged(QStringLiteral("数据流不完整"));
    data.truncate(size);
    return data;
}
