#include "platform/ForeignWindowErrorFilter.h"
#include "app/Logging.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xproto.h>

namespace {
bool isWindowOfThisProgram(quint32 window)
{
    const QWindowList windows = QGuiApplication::allWindows();
    for (const QWindow *w : windows) {
        // handle(): only windows that have a native window (winId() would make one).
        if (w->handle() && quint32(w->winId()) == window)
            return true;
    }
    return false;
}
} // namespace

ForeignWindowErrorFilter::ForeignWindowErrorFilter(IsOwnWindow isOwnWindow)
    : mIsOwnWindow(isOwnWindow ? std::move(isOwnWindow) : IsOwnWindow(isWindowOfThisProgram))
{
}

bool ForeignWindowErrorFilter::nativeEventFilter(const QByteArray &eventType, void *message, long *)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if (event->response_type != 0) // an error, not an event
        return false;
    const auto *error = static_cast<const xcb_generic_error_t *>(message);
    if (error->error_code != XCB_WINDOW || error->major_code != XCB_TRANSLATE_COORDINATES
        || mIsOwnWindow(error->resource_id))
        return false;
    qCDebug(lcPlatform) << "X: a window of another client went away during a pointer look-up";
    return true;
}

void ForeignWindowErrorFilter::install()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    static ForeignWindowErrorFilter filter;
    QCoreApplication::instance()->installNativeEventFilter(&filter);
}
