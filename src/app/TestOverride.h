#pragma once

#include <QMutex>
#include <QMutexLocker>

#include <functional>

// A value the system normally answers (the clock, the pointer) that a test may
// answer instead. Safe to read from any thread.
template <typename T>
class TestOverride
{
public:
    template <typename Real>
    T value(Real real)
    {
        QMutexLocker lock(&mMutex);
        return mSource ? mSource() : real();
    }
    void set(std::function<T()> source)
    {
        QMutexLocker lock(&mMutex);
        mSource = std::move(source);
    }

private:
    QMutex mMutex;
    std::function<T()> mSource;
};
