#pragma once
// Shared by the dialog tests: a drag by mouse events, the log capture and a
// catcher of the addresses handed to the desktop.

#include <QApplication>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include "LogCapture.h"
#include "desktop/UrlCatcher.h"

// Presses at a point of the window, moves the pointer by delta in two steps and
// releases, as the window system would deliver it.
inline void dragWindowBy(QWidget *window, const QPoint &delta)
{
    const QPoint local(5, 5);
    QPoint global = window->mapToGlobal(local);
    auto send = [window, local](QEvent::Type type, const QPoint &globalPos, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(local), QPointF(globalPos), QPointF(globalPos),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(window, &event);
    };
    send(QEvent::MouseButtonPress, global, Qt::LeftButton);
    global += delta / 2;
    send(QEvent::MouseMove, global, Qt::LeftButton);
    global += delta - delta / 2;
    send(QEvent::MouseButtonRelease, global, Qt::NoButton);
}


