#pragma once

#include <QMutex>
#include <QMutexLocker>

#include <atomic>

// A process-wide object: made by `make` on first use, under a lock with a test
// before and after taking it, and kept until the process ends. Call it from the
// class's own getInstance() so `make` may use a private constructor.
template <typename T, typename Make>
T *lazySingleton(std::atomic<T *> &instance, Make make)
{
    static QMutex mutex; // one per call site: every lambda has its own type
    T *current = instance.load(std::memory_order_acquire);
    if (current)
        return current;
    QMutexLocker lock(&mutex);
    current = instance.load(std::memory_order_acquire);
    if (!current) {
        current = make();
        instance.store(current, std::memory_order_release);
    }
    return current;
}
