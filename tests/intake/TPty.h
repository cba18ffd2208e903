#pragma once
// A pseudo-terminal pair for serial-line tests: the master end plays the instrument, the slave
// end is the port the program opens.

#include <QByteArray>
#include <QString>

#include <pty.h>
#include <unistd.h>

struct TPty {
    int Master = -1;
    int Slave = -1;
    QString SlaveName;   // empty when no pair could be opened

    TPty()
    {
        char name[256] = {};
        if (openpty(&Master, &Slave, name, nullptr, nullptr) == 0)
            SlaveName = QString::fromLocal8Bit(name);
    }
    ~TPty()
    {
        CloseMaster();
        if (Slave >= 0)
            ::close(Slave);
    }
    TPty(const TPty &) = delete;
    TPty &operator=(const TPty &) = delete;

    bool Write(const QByteArray &bytes) const
    {
        return ::write(Master, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
    }
    // The instrument goes away: the port sees the line hang up.
    void CloseMaster()
    {
        if (Master >= 0)
            ::close(Master);
        Master = -1;
    }
};
