#include "app/Clock.h"
#include "app/TestOverride.h"

namespace {
TestOverride<QDateTime> &source()
{
    static TestOverride<QDateTime> instance;
    return instance;
}
} // namespace

QDateTime Clock::currentDateTime()
{
    return source().value([] { return QDateTime::currentDateTime(); });
}

void Clock::setForTest(std::function<QDateTime()> source_)
{
    source().set(std::move(source_));
}
