#include "dialogs/ToastAnimation.h"

#include "app/Resources.h"
#include "dialogs/OutOfTaskbar.h"
#include "dialogs/TranslucentWindowMask.h"
#include "dialogs/WindowPlaceKeeper.h"
#include "platform/WinUtils.h"

#include <QDialog>
#include <QPropertyAnimation>
#include <QTimer>

QTimer *ToastAnimation::setUp(QDialog *toast)
{
    initResources();
    toast->setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowDoesNotAcceptFocus
                          | Qt::WindowStaysOnTopHint);
    new WindowPlaceKeeper(toast);
    new OutOfTaskbar(toast);
    toast->setAttribute(Qt::WA_MacAlwaysShowToolWindow);
    toast->setAttribute(Qt::WA_TranslucentBackground);
    new TranslucentWindowMask(toast);
    // Nothing keeps a reference to a toast: it goes away when it closes.
    toast->setAttribute(Qt::WA_DeleteOnClose);
    toast->setFocusPolicy(Qt::NoFocus);
    toast->setWindowTitle(QStringLiteral("Velmora"));

    const QRect screen = WinUtils::getInstance()->getScreen();
    toast->resize(0, toast->height());
    toast->move(screen.right() + 1, screen.top());

    auto *hideTimer = new QTimer;
    hideTimer->setInterval(StayMs);
    hideTimer->setSingleShot(true);
    return hideTimer;
}

void ToastAnimation::slideIn(QDialog *toast, QTimer *hideTimer)
{
    toast->showNormal();
    auto *animation = new QPropertyAnimation(toast, "geometry", toast);
    animation->setDuration(DurationMs);
    const QRect from = WindowPlaceKeeper::placedGeometry(toast);
    animation->setStartValue(from);
    animation->setEndValue(from.adjusted(-Width, 0, 0, 0));
    QObject::connect(animation, &QPropertyAnimation::finished, hideTimer, [hideTimer] { hideTimer->start(); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ToastAnimation::slideOut(QDialog *toast)
{
    auto *animation = new QPropertyAnimation(toast, "geometry", toast);
    animation->setDuration(DurationMs);
    const QRect from = WindowPlaceKeeper::placedGeometry(toast);
    animation->setStartValue(from);
    animation->setEndValue(from.translated(from.width(), 0));
    QObject::connect(animation, &QPropertyAnimation::finished, toast, &QDialog::close);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ToastAnimation::release(QTimer *hideTimer)
{
    hideTimer->stop();
    hideTimer->deleteLater();
}
