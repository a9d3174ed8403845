#pragma once

#include <QByteArray>
#include <QList>

// Splits what the relay's recognition connection delivers into event texts: one
// per line, and a last event that is complete without its line feed. A piece that
// is not complete yet waits for the next read, up to kMaxPendingBytes.
class RelayEventReader
{
public:
    // A line longer than this without its end is dropped.
    static constexpr int kMaxPendingBytes = 64 * 1024;

    // The events completed by one read, in order; blank lines are skipped. The
    // read counts up to its first zero byte.
    QList<QByteArray> read(QByteArray bytes);
    void clear() { mPending.clear(); }
    int pendingSize() const { return mPending.size(); }

    // True when text holds one whole JSON value: its first bracket has closed
    // again, or it starts with something that is no bracket (it will not parse
    // anyway, so waiting for more would not help).
    static bool isCompleteJson(const QByteArray &text);

private:
    QByteArray mPending;
};
