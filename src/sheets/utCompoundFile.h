#pragma once
// Reading the streams of a compound file (the container of Excel 97-2003 workbooks) held in
// memory. Every sector number, chain, length and offset is checked against the file: a chain may
// neither loop nor leave the file, and a stream is never longer than the file. Faults raise
// EWorkbookFault (utWorkbookParts.h).

#include <QByteArray>
#include <QString>
#include <QVector>

class TCompoundFile {
public:
    explicit TCompoundFile(const QByteArray &file);

    // Whether a stream of the name (case-insensitive) stands anywhere in the file.
    bool HasStream(const QString &name) const;
    // The stream's bytes; raises when it is absent or cut short.
    QByteArray Stream(const QString &name);

private:
    struct TEntry {
        QString Name;
        int Type = 0;   // 1 storage, 2 stream, 5 root
        quint32 Start = 0;
        quint64 Size = 0;
    };

    quint32 U32(qsizetype pos) const;
    QByteArray Sector(quint32 sector) const;
    // The sectors of a chain, at most `wanted` of them; raises when it leaves the table or runs
    // longer than the sectors there are (a loop).
    QVector<quint32> Chain(quint32 start, const QVector<quint32> &table, quint32 limit, qsizetype wanted) const;
    QByteArray ChainData(quint32 start, qsizetype wanted) const;
    void ReadFat();
    void ReadDirectory();
    void ReadMiniStream();
    const TEntry *Find(const QString &name) const;

    QByteArray FFile;
    int FSectorSize = 512;
    quint32 FSectorCount = 0;
    quint32 FMiniCutoff = 4096;
    QVector<quint32> FFat;
    QVector<quint32> FMiniFat;
    QVector<TEntry> FEntries;
    QByteArray FMiniStream;
};
