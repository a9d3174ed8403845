#include "PopupControls.h"

#include "PopupPresenter.h"
#include "platform/CursorSource.h"
#include "speech/SpeechSynthesisUtils.h"

#include <QAction>
#include <QPushButton>
#include <QTimer>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTextEdit>

namespace PopupControls {

namespace {
constexpr int kSpeechPiece = 1024;
constexpr int kPageSwitchPauseMs = 20;
} // namespace

void showTranslateStatus(QLabel *hint, int status)
{
    switch (status) {
    case 0:
        hint->setStyleSheet(QStringLiteral("QLabel#mLabelShowHint{font: 13px;color:#339933;}"));
        hint->setText(QString());
        break;
    case 1:
        hint->setStyleSheet(QStringLiteral("QLabel#mLabelShowHint{font: 13px;color:#339933;}"));
        hint->setText(QStringLiteral("翻译中..."));
        break;
    case 2:
        hint->setStyleSheet(QStringLiteral("QLabel#mLabelShowHint{font: 13px;color:#D80000;}"));
        hint->setText(QStringLiteral("翻译错误!"));
        break;
    default:
        break;
    }
}

QIcon checkIcon(bool on, const QString &checkPicture)
{
    return on ? QIcon(checkPicture) : QIcon();
}

void styleSendModeMenu(QMenu *menu, const QString &selectedPicture)
{
    menu->setStyleSheet(QStringLiteral(
        "QMenu{background-color:#FFFFFF;border:0px solid #96D9F2;}"
        "QMenu::item{background-color:transparent;font:15px \"Noto Sans S Chinese DemiLight\";color:#73898C;"
        "padding:8px 32px;margin:0px 5px;border-bottom:1px solid #DBDBDB;}"
        "QMenu::item:selected{background-image:url(%1);}").arg(selectedPicture));
}

void buildSendModeMenu(QPushButton *button, QMenu *menu, const SendModeActions &actions, PopupPresenter *presenter,
                       const QString &checkPicture, const QString &selectedPicture,
                       const std::function<void(QAction *)> &chosen)
{
    // Removed, not cleared: clear() would delete the actions the menu owns.
    for (QAction *action : menu->actions())
        menu->removeAction(action);
    const struct {
        QAction *action;
        const char *text;
        bool (PopupPresenter::*test)() const;
        void (PopupPresenter::*setter)(int);
    } entries[] = {
        {actions.enter, "按Enter键发送", &PopupPresenter::isEnterKeySend, &PopupPresenter::setEnterMode},
        {actions.space, "按空格键发送", &PopupPresenter::isSpaceKeySend, &PopupPresenter::setSpaceMode},
        {actions.autoSend, "自动发送模式", &PopupPresenter::isAutoSendMode, &PopupPresenter::setAutoSendMode},
    };
    for (const auto &entry : entries) {
        QAction *action = entry.action;
        action->setIcon(checkIcon((presenter->*entry.test)(), checkPicture));
        action->setText(QString::fromUtf8(entry.text));
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        const auto test = entry.test;
        const auto setter = entry.setter;
        QObject::connect(action, &QAction::triggered, menu, [=] {
            const bool on = !(presenter->*test)();
            (presenter->*setter)(on ? 1 : 0);
            action->setIcon(checkIcon(on, checkPicture));
            chosen(action);
        });
        menu->addAction(action);
    }
    styleSendModeMenu(menu, selectedPicture);
    button->setMenu(menu);
}

void prepareSend(QTimer *retranslate, PopupPresenter *presenter, const QString &source)
{
    if (SpeechSynthesisUtils::getInstance()->isPlaying())
        SpeechSynthesisUtils::getInstance()->stop();
    if (retranslate->isActive()) {
        retranslate->stop();
        presenter->translate(source);
    }
    presenter->translateNow();
}

void hoverPanel(QLabel *panel, int state)
{
    panel->setStyleSheet(QStringLiteral("QLabel#%1{background:#F6FCFE;border-style:solid;border-width:0px 1px 1px 1px;"
                                        "border-color:#ffffff %2 %2 %2;border-bottom-left-radius:5px;"
                                        "border-bottom-right-radius:5px;}")
                             .arg(panel->objectName(), state == 1 ? QStringLiteral("#34AEDC") : QStringLiteral("#96D9F2")));
}

namespace {
void styleTargetMenu(QMenu *menu)
{
    menu->setStyleSheet(QStringLiteral(
        "QMenu{background-color:#FFFFFF;border:1px solid #FFFFFF;}"
        "QMenu::item{background-color:transparent;font:16px \"Noto Sans S Chinese DemiLight\";"
        "padding:8px 32px;margin:0px;border-bottom:1px solid #DBDBDB;}"
        "QMenu::item:selected{background-image:url(:/zh_res/res_1080/FocusFollow/Translate/"
        "voice_translation_to_word_frame_hover.png);}"));
}
} // namespace

void fillPopupMenu(QMenu *menu, PopupPresenter *presenter, const QString &checkPicture,
                   const QString &selectedPicture, bool withCopyEntries, QTextEdit *target,
                   const std::function<void()> &toHide)
{
    menu->clear(); // also deletes the entries of the last opening, which the menu owns

    auto *delSign = new QAction(checkIcon(presenter->isDelSign(), checkPicture), QStringLiteral("去除标点符号"), menu);
    QObject::connect(delSign, &QAction::triggered, menu, [presenter, delSign, checkPicture, target] {
        const bool on = !presenter->isDelSign();
        presenter->setDelSign(on ? 1 : 0);
        delSign->setIcon(checkIcon(on, checkPicture));
        target->setFocus();
    });
    auto *singleClick = new QAction(checkIcon(presenter->isSupSingleClick(), checkPicture),
                                    QStringLiteral("支持单击模式"), menu);
    QObject::connect(singleClick, &QAction::triggered, menu, [presenter, singleClick, checkPicture, target, toHide] {
        const bool on = !presenter->isSupSingleClick();
        presenter->setSupSingleClick(on ? 1 : 0);
        singleClick->setIcon(checkIcon(on, checkPicture));
        target->setFocus();
        toHide();
    });
    auto *exit = new QAction(QStringLiteral("退出"), menu);
    QObject::connect(exit, &QAction::triggered, menu, [toHide] { toHide(); });

    menu->addAction(delSign);
    if (!presenter->isSingleKeyMouse())
        menu->addAction(singleClick);
    if (withCopyEntries) {
        auto *selectAllAndCopy = new QAction(QStringLiteral("全选并复制"), menu);
        QObject::connect(selectAllAndCopy, &QAction::triggered, menu, [target] {
            target->selectAll();
            target->copy();
            target->setFocus();
        });
        auto *copy = new QAction(QStringLiteral("复制"), menu);
        QObject::connect(copy, &QAction::triggered, menu, [target] {
            target->copy();
            target->setFocus();
        });
        menu->addAction(selectAllAndCopy);
        menu->addAction(copy);
        styleTargetMenu(menu);
    } else {
        styleSendModeMenu(menu, selectedPicture);
    }
    menu->addAction(exit);
}

bool isPointerOnMenu(const QMenu *menu)
{
    return !menu->isHidden() && menu->geometry().contains(CursorSource::pos());
}

QStringList readAloudPieces(const QString &readText)
{
    QString text = readText;
    for (const char *mark : {"\n", "/", "\\", "*", "<", ">", ",", "?"})
        text.remove(QLatin1String(mark));
    QStringList pieces;
    for (int from = 0; from < text.size(); from += kSpeechPiece)
        pieces << text.mid(from, kSpeechPiece);
    return pieces;
}

void speakPieces(const QStringList &pieces)
{
    SpeechSynthesisUtils *speech = SpeechSynthesisUtils::getInstance();
    for (const QString &piece : pieces)
        emit speech->speechSynthesis(piece, 0, 5, 5, 5);
}

void switchPageBehindHiddenStack(QStackedWidget *stack, int page)
{
    stack->hide();
    stack->setCurrentIndex(page);
    // One pause per page area: a newer switch starts it again.
    auto *pause = stack->findChild<QTimer *>(QStringLiteral("pageSwitchPause"), Qt::FindDirectChildrenOnly);
    if (!pause) {
        pause = new QTimer(stack);
        pause->setObjectName(QStringLiteral("pageSwitchPause"));
        pause->setSingleShot(true);
        QObject::connect(pause, &QTimer::timeout, stack, &QWidget::show);
    }
    pause->start(kPageSwitchPauseMs);
}

QPoint pickerPosition(int x, int y, const QSize &picker, const QRect &screen, int yWhenAboveScreen)
{
    if (x + picker.width() > screen.right() + 1)
        x = screen.right() + 1 - picker.width();
    if (x < screen.left())
        x = screen.left();
    if (y + picker.height() > screen.bottom() + 1)
        y = screen.bottom() + 1 - picker.height();
    if (y < screen.top())
        y = yWhenAboveScreen;
    return QPoint(x, y);
}

} // namespace PopupControls
