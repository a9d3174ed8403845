#include "HookManager.h"
#include "app/Singleton.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <cstdlib>

namespace {
// A left-button release this far (in pixels, on either axis) from its press ends a drag.
constexpr qint64 kDragDistance = 9;
constexpr int kMaxKeyboardText = 128;

std::atomic<HookManager *> sInstance{nullptr};
} // namespace

HookManager *HookManager::getInstance()
{
    return lazySingleton(sInstance, [] { return new HookManager(); });
}

HookManager::HookManager() = default;

void HookManager::startHook()
{
    startMouseHook();
    startKeyboardHook();
}

void HookManager::stopHook()
{
    stopMouseHook();
    stopKeyboardHook();
}

// No global event tap exists here; the system works without one.
void HookManager::startMouseHook()
{
}

void HookManager::startKeyboardHook()
{
}

void HookManager::stopMouseHook()
{
}

void HookManager::stopKeyboardHook()
{
}

HookManager::HookEvent HookManager::OnMouseEvent(const HookEvent &event)
{
    getInstance()->mouseEvent(event);
    return event;
}

HookManager::HookEvent HookManager::OnKeyboardEvent(const HookEvent &event)
{
    // The typed text and the flags are read and nothing is reported; the text
    // is the user's and is neither kept nor logged.
    const QString text = event.text.left(kMaxKeyboardText);
    Q_UNUSED(text);
    return event;
}

void HookManager::mouseEvent(const HookEvent &event)
{
    switch (event.type) {
    case LeftMouseDown:
        emit signalMouseEvent(1, 1);
        mIsDrag = true;
        mPressX = qint64(event.location.x());
        mPressY = qint64(event.location.y());
        buildClickType(1, 1);
        break;
    case LeftMouseUp: {
        emit signalMouseEvent(1, 0);
        const qint64 dx = qint64(std::abs(double(mPressX) - event.location.x()));
        const qint64 dy = qint64(std::abs(double(mPressY) - event.location.y()));
        if (dx > kDragDistance || dy > kDragDistance) {
            emit signalPaddleWords(1);
            mIsDrag = true;
        } else {
            emit signalPaddleWords(0);
            mIsDrag = false;
        }
        buildClickType(1, 0);
        break;
    }
    case RightMouseDown:
        emit signalMouseEvent(2, 1);
        buildClickType(2, 1);
        break;
    case RightMouseUp:
        emit signalMouseEvent(2, 0);
        buildClickType(2, 0);
        break;
    default:
        break;
    }
}

void HookManager::buildClickType(int key, int status)
{
    // The end of a double click is not reported when it ended in a drag.
    ClickDetector::emitAll(this, status != 0 ? mKeyEvents.press(key) : mKeyEvents.release(key, !mIsDrag));
}

void HookManager::onKeyCheck()
{
    ClickDetector::emitAll(this, mKeyEvents.tick());
}
