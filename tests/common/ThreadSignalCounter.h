#pragma once
// Counts a signal that is emitted on another thread (the HID read thread, a
// QThread's started). QSignalSpy records on the emitting thread without a lock,
// and a spy destroyed on the test's thread may still be in use there; here the
// count belongs to the slot, which Qt keeps while it runs, and the connection's
// context is the sender, which outlives it.

#include <QObject>

#include <atomic>
#include <memory>

class ThreadSignalCounter
{
public:
    template <typename Sender, typename Signal>
    ThreadSignalCounter(Sender *sender, Signal signal)
    {
        const std::shared_ptr<std::atomic<int>> count = mCount;
        mConnection = QObject::connect(sender, signal, sender, [count] { ++*count; }, Qt::DirectConnection);
    }
    ~ThreadSignalCounter() { QObject::disconnect(mConnection); }
    ThreadSignalCounter(const ThreadSignalCounter &) = delete;
    ThreadSignalCounter &operator=(const ThreadSignalCounter &) = delete;

    int count() const { return mCount->load(); }

private:
    std::shared_ptr<std::atomic<int>> mCount = std::make_shared<std::atomic<int>>(0);
    QMetaObject::Connection mConnection;
};
