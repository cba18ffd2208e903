#pragma once
// Reading an outside file with a bound.

#include <QByteArray>
#include <QIODevice>

// The device's bytes up to maxSize, and one more when there are more, read in small steps: the
// caller refuses what is longer than maxSize, whatever size the device reports (a device such as
// /dev/zero reports none and never ends).
inline QByteArray ReadAtMost(QIODevice &device, qint64 maxSize)
{
    QByteArray data;
    char buffer[65536];
    while (data.size() <= maxSize) {
        const qint64 n = device.read(buffer, qMin<qint64>(qint64(sizeof buffer), maxSize + 1 - data.size()));
        if (n <= 0)
            break;
        data.append(buffer, qsizetype(n));
    }
    return data;
}
