/*
 * Writes each event line to one shared stream under a mutex: the file open() appended to, or
 * standard error when no path was given or fopen failed.
 */
#include "MouseEvents.h"

#include "EventLine.h"

#include <QFile>

#include <cstdio>
#include <mutex>

namespace {
std::mutex gMutex;
FILE *gFile = nullptr;
} // namespace

namespace MouseEvents {

void open(const QString &path)
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (!path.isEmpty())
        gFile = std::fopen(QFile::encodeName(path).constData(), "a");
}

void emitEvent(const QString &event, const QJsonObject &fields)
{
    // Built before the lock, so only the write and flush are serialised between threads.
    const QByteArray line = eventLine(event, fields);
    std::lock_guard<std::mutex> lock(gMutex);
    FILE *out = gFile ? gFile : stderr;
    std::fwrite(line.constData(), 1, size_t(line.size()), out);
    std::fflush(out);
}

} // namespace MouseEvents
