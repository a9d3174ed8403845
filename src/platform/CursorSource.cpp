#include "platform/CursorSource.h"
#include "app/TestOverride.h"

#include <QCursor>

namespace {
TestOverride<QPoint> &source()
{
    static TestOverride<QPoint> instance;
    return instance;
}
} // namespace

QPoint CursorSource::pos()
{
    return source().value([] { return QCursor::pos(); });
}

void CursorSource::setForTest(std::function<QPoint()> source_)
{
    source().set(std::move(source_));
}
