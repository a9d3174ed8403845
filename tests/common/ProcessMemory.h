#pragma once
// How much memory the test process holds, from /proc/self/status: a test
// resets the peak, does what could grow without bound, and reads how far the
// peak rose.

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

class ProcessMemory
{
public:
    // Starts measuring from the current size.
    ProcessMemory()
        : mPeakReset(resetPeak())
        , mStart(kiB(field()))
    {
    }

    // How far the peak (or, where the kernel does not let the peak be reset,
    // the resident size) rose since the start, in KiB.
    qint64 grownKiB() const { return kiB(field()) - mStart; }

private:
    const char *field() const { return mPeakReset ? "VmHWM" : "VmRSS"; }

    // A field of /proc/self/status in KiB.
    static qint64 kiB(const char *name)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith(QByteArray(name) + ':'))
                return line.mid(qstrlen(name) + 1).trimmed().split(' ').first().toLongLong();
        }
        return 0;
    }
    // Starts VmHWM again from the current size; false where the kernel does not allow it.
    static bool resetPeak()
    {
        QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
        return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
    }

    bool mPeakReset;
    qint64 mStart;
};
