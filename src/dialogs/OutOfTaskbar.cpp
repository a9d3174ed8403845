#include "dialogs/OutOfTaskbar.h"

#include "platform/WinUtils.h"

#include <QEvent>
#include <QWidget>

OutOfTaskbar::OutOfTaskbar(QWidget *window)
    : QObject(window)
    , mWindow(window)
{
    mWindow->installEventFilter(this);
}

bool OutOfTaskbar::eventFilter(QObject *, QEvent *event)
{
    // The show event comes before Qt maps the window; a spontaneous one comes
    // from the window system for a window already mapped.
    if (event->type() == QEvent::Show && !event->spontaneous())
        WinUtils::getInstance()->skipTaskbarAndPager(mWindow->winId());
    return false;
}
