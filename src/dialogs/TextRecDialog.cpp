#include "dialogs/TextRecDialog.h"
#include "ui_TextRecDialog.h"

#include "app/Logging.h"
#include "dialogs/OutOfTaskbar.h"
#include "dialogs/WindowPlaceKeeper.h"
#include "platform/CursorSource.h"
#include "platform/WinUtils.h"

#include <QMenu>

TextRecDialog::TextRecDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::TextRecDialog)
{
    ui->setupUi(this);
    // Does not take the focus, so the keys its menu sends reach the
    // application the user was working in, not this box.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    new WindowPlaceKeeper(this);
    new OutOfTaskbar(this);
    setWindowTitle(QStringLiteral("Velmora"));
    mHideTimer.setInterval(100);
    connect(&mHideTimer, &QTimer::timeout, this, &TextRecDialog::onHide);
}

TextRecDialog::~TextRecDialog()
{
    delete ui;
}

void TextRecDialog::setHideTickInterval(int ms)
{
    mHideTimer.setInterval(ms);
}

void TextRecDialog::setText(QString text)
{
    ui->textBrowser->setText(text);
    // The count goes on: a text during a countdown adds no time.
    mHideTimer.start();
    show();
    move(CursorSource::pos());
}

QString TextRecDialog::text() const
{
    return ui->textBrowser->toPlainText();
}

void TextRecDialog::onHide()
{
    ++mCount;
    if (mHover) {
        if (mCount >= kHoverHoldTicks)
            mCount = kHoverHoldTicks;
        return;
    }
    if (mCount >= kHideTicks) {
        hide();
        mHideTimer.stop();
        mCount = 0;
    }
}

void TextRecDialog::enterEvent(QEvent *event)
{
    qCDebug(lcDialogs) << "enterEvent";
    mHover = true;
    QDialog::enterEvent(event);
}

void TextRecDialog::leaveEvent(QEvent *event)
{
    qCDebug(lcDialogs) << "leaveEvent";
    mHover = false;
    QDialog::leaveEvent(event);
}

void TextRecDialog::contextMenuEvent(QContextMenuEvent *)
{
    QMenu menu;
    menu.addAction(QStringLiteral("全选并复制"), this, &TextRecDialog::onSelectAllAndCopy);
    menu.addAction(QStringLiteral("全选"), this, &TextRecDialog::onSelectAll);
    menu.addAction(QStringLiteral("复制"), this, &TextRecDialog::onCopyContent);
    menu.setStyleSheet(QStringLiteral(
        "QMenu{background-color:#FFFFFF;border:1px solid #FFFFFF;}"
        "QMenu::item{background-color:transparent;padding:8px 32px;margin:0px 8px;"
        "border-bottom:1px solid #DBDBDB;}"
        "QMenu::item:selected{background-color:#2dabf9;}"));
    menu.exec(CursorSource::pos());
}

void TextRecDialog::onSelectAllAndCopy()
{
    WinUtils::getInstance()->selectAll();
    WinUtils::getInstance()->copyContent();
}

void TextRecDialog::onSelectAll()
{
    WinUtils::getInstance()->selectAll();
}

void TextRecDialog::onCopyContent()
{
    WinUtils::getInstance()->copyContent();
}

void TextRecDialog::onCutContent()
{
    WinUtils::getInstance()->cutContent();
}
