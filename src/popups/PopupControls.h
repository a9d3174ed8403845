#pragma once

#include <QIcon>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class PopupPresenter;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QStackedWidget;
class QTextEdit;

// Pieces of behaviour that the caret-following and the fixed popup share.
namespace PopupControls {

// The hint line for a translation status: 0 cleared, 1 "翻译中...", 2
// "翻译错误!" in red; any other status changes nothing.
void showTranslateStatus(QLabel *hint, int status);

// The check picture of a menu entry whose setting is on, else an empty icon.
QIcon checkIcon(bool on, const QString &checkPicture);

// White menu, 15px entries with a line under each; `selectedPicture` is the
// background of the entry under the pointer.
void styleSendModeMenu(QMenu *menu, const QString &selectedPicture);

// The three entries of a popup's send-mode menu, in menu order.
struct SendModeActions
{
    QAction *enter;
    QAction *space;
    QAction *autoSend;
};

// (Re)builds the send-mode menu of `button`: "按Enter键发送", "按空格键发送" and
// "自动发送模式", each marked when its setting is on. Choosing an entry turns
// its setting over through the presenter, marks the entry again and then runs
// `chosen` with it. The actions are kept, never deleted.
void buildSendModeMenu(QPushButton *button, QMenu *menu, const SendModeActions &actions, PopupPresenter *presenter,
                       const QString &checkPicture, const QString &selectedPicture,
                       const std::function<void(QAction *)> &chosen);

// What every way of sending does first: a reading is stopped, and what is
// sent is the translation of the source as it stands: an edit not yet handed
// to the presenter (`retranslate` still waits) and a text still in the
// presenter's quiet time are asked for at once. The caller then sets its send
// flag; the popup types the answer when it arrives.
void prepareSend(QTimer *retranslate, PopupPresenter *presenter, const QString &source);

// The lower panel's border for the hover look (state 1) or the normal look.
void hoverPanel(QLabel *panel, int state);

// Fills a popup's right-click menu ("去除标点符号", "支持单击模式" unless the
// mouse has a single voice key, "退出") or, withCopyEntries, its target-text
// menu (the same with "全选并复制" and "复制" before "退出"), styled as the
// send-mode menu with `selectedPicture` or as the target-text menu. The copy
// entries act on the target box itself: keys posted to the system would
// reach whichever window has the input focus.
void fillPopupMenu(QMenu *menu, PopupPresenter *presenter, const QString &checkPicture,
                   const QString &selectedPicture, bool withCopyEntries, QTextEdit *target,
                   const std::function<void()> &toHide);

// True when the menu is shown and the pointer is over it.
bool isPointerOnMenu(const QMenu *menu);

// A text as it is read aloud (a translation, or the selection): without line
// ends and the marks / \ * < > , ?, in pieces of at most 1024 UTF-16 units;
// empty when nothing readable is left.
QStringList readAloudPieces(const QString &text);
// One speech request per piece, voice 0, speed, pitch and volume 5.
void speakPieces(const QStringList &pieces);

// Switches the page while the page area is hidden; the area shows again
// 20 ms later, from the event loop (the call returns at once).
void switchPageBehindHiddenStack(QStackedWidget *stack, int page);

// Where the language-pair picker goes for a wanted top-left corner: pulled
// left to end at the screen's right edge, then right to its left edge; pulled
// up to end at its bottom; a y still above its top becomes `yWhenAboveScreen`.
QPoint pickerPosition(int x, int y, const QSize &picker, const QRect &screen, int yWhenAboveScreen);

} // namespace PopupControls
