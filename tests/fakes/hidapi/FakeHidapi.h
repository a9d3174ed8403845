#pragma once

// Control side of the fake hidapi library that tests link in place of the real
// one. The C API of <hidapi/hidapi.h> is served from an in-memory list of
// interfaces; tests add and remove interfaces, queue input reports and read
// back what the program wrote. Everything here is thread-safe.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace FakeHid {

// Drops every interface, queued report, recorded write, hook and failure switch
// (silently: no udev event), and resets the udev side (FakeUdev::reset).
void reset();

// Adds an interface to the enumeration (at its end). Adding the same path again
// lists it twice, as a confused platform layer might. Announced as a udev "add"
// of a hidraw node (FakeUdev.h).
void addInterface(const QString &path, unsigned short vid, unsigned short pid, unsigned short usagePage);
// Removes every listing of the path; open handles on it fail from then on.
// Announced as a udev "remove".
void removeInterface(const QString &path);

// hid_init answers -1 while set.
void setInitFails(bool fails);

// One input report for the next read on the path (at most 64 bytes are kept).
void queueInput(const QString &path, const QByteArray &report);
// Every buffer hid_write received for the path, oldest first.
QList<QByteArray> writes(const QString &path);
QList<QByteArray> takeWrites(const QString &path);

// Called on the writer's thread after a write to an open interface is recorded.
using WriteHook = std::function<void(const QString &path, const QByteArray &report)>;
void setWriteHook(WriteHook hook);

// An eventfd that counts up whenever handles are opened or closed, a write
// has been taken (and the write hook has run), or interfaces or input changed:
// a watcher polls it instead of looking on a clock.
int changeFd();

// Number of hid_enumerate calls so far; handles currently open on the path;
// hid_open_path calls that succeeded on it.
int enumerateCount();
int openHandles(const QString &path);
// Handles open on any path.
int openHandlesOnAllPaths();
int openCount(const QString &path);
// Each hid_write holds on this long, so writes that are not serialised overlap.
void setWriteDelayMicroseconds(int us);
// hid_write calls that ran while another one on the same interface was running.
int overlappingWrites();
// Handles closed while a read on them was still running (must stay 0).
int closesDuringRead();
// Reads that a signal cut short (they answered -1, as the hidraw back end does).
int interruptedReads();
// The time-out the latest read was given (-1: none).
int lastReadTimeoutMs();

} // namespace FakeHid
