#pragma once
// Reads a workbook back with an independent reader: python3-xlrd (Debian's, under /usr/bin/python3)
// through tests/sheets/xls_dump.py, which prints the sheets, cells, formats and merges as JSON.

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

inline QJsonObject XlrdDump(const QString &path)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(QUELLARY_XLS_DUMP), path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        qWarning() << python.readAllStandardError();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// The cell of the first sheet at (row, col), counted from 0 as xlrd does; empty when absent.
inline QJsonObject CellOf(const QJsonObject &dump, int row, int col)
{
    for (const QJsonValue &v : dump.value(QStringLiteral("sheet")).toObject().value(QStringLiteral("cells")).toArray()) {
        const QJsonObject c = v.toObject();
        if (c.value(QStringLiteral("row")).toInt() == row && c.value(QStringLiteral("col")).toInt() == col)
            return c;
    }
    return QJsonObject();
}
