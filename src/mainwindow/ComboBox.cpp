#include "mainwindow/ComboBox.h"

ComboBox::ComboBox(QWidget *parent)
    : QComboBox(parent)
{
    installEventFilter(this);
}

void ComboBox::showPopup()
{
    mIsShowPopup = true;
    QComboBox::showPopup();
}

void ComboBox::hidePopup()
{
    mIsShowPopup = false;
    QComboBox::hidePopup();
}

bool ComboBox::isShowPopup() const
{
    return mIsShowPopup;
}
