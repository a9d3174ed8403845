#include "mainwindow/LineEdit.h"
#include "app/Constants.h"
#include "app/Logging.h"

#include <QKeyEvent>

namespace {
constexpr int kResetInterval = 3000;
constexpr int kOptionKey = 0x010000E1; // the key table's "Option" row
} // namespace

LineEdit::LineEdit(QWidget *parent)
    : QLineEdit(parent)
    , mResetTimer(this)
{
    installEventFilter(this);
    // Key presses must arrive as plain key events, also from an input method's keyboard.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    mResetTimer.setObjectName(QStringLiteral("resetTimer"));
    mResetTimer.setSingleShot(true);
    mResetTimer.setInterval(kResetInterval);
    connect(&mResetTimer, &QTimer::timeout, this, &LineEdit::reset);
}

void LineEdit::setShortcutMode(bool shortcutMode)
{
    mShortcutMode = shortcutMode;
}

bool LineEdit::isShortcutMode() const
{
    return mShortcutMode;
}

QString LineEdit::getKeyName(int key)
{
    return keyNameForQtKey(key);
}

int LineEdit::recordedKey(int key)
{
    return key == Qt::Key_Alt ? kOptionKey : key;
}

bool LineEdit::checkFinish() const
{
    for (int state : mKeyStates) {
        if (state == 1)
            return false;
    }
    return true;
}

void LineEdit::removeInvalidKey()
{
    for (auto it = mKeyStates.begin(); it != mKeyStates.end();) {
        if (it.value() == 0) {
            mKeyOrder.removeOne(it.key());
            it = mKeyStates.erase(it);
        } else {
            ++it;
        }
    }
}

void LineEdit::keyPressEvent(QKeyEvent *event)
{
    if (!mShortcutMode) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const int key = recordedKey(event->key());
    removeInvalidKey();
    mResetTimer.start();
    mKeyStates[key] = 1;
    if (!mKeyOrder.contains(key))
        mKeyOrder.append(key);
    QString content;
    for (int held : qAsConst(mKeyOrder)) {
        if (!content.isEmpty())
            content += QLatin1Char('+');
        content += getKeyName(held);
    }
    // The keys of a shortcut are the user's own: their number only.
    qCDebug(lcMainWindow) << "shortcut field:" << mKeyOrder.size() << "keys";
    setText(content);
}

void LineEdit::keyReleaseEvent(QKeyEvent *event)
{
    if (!mShortcutMode) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    const int key = recordedKey(event->key());
    mKeyStates[key] = 0;
    if (checkFinish()) {
        const QList<int> events = mKeyOrder;
        qCDebug(lcMainWindow) << "shortcut recorded:" << events.size() << "keys";
        mKeyStates.clear();
        mKeyOrder.clear();
        emit signalShortcut(events);
    }
}

void LineEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QLineEdit::contextMenuEvent(event);
}

void LineEdit::reset()
{
    mKeyStates.clear();
    mKeyOrder.clear();
    clear();
    mResetTimer.stop();
}
