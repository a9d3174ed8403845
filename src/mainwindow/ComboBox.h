#pragma once

#include <QComboBox>

// A combo box that tells whether its list is open, so a window can tell the
// pointer leaving for its own open list from the pointer really leaving.
class ComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit ComboBox(QWidget *parent = nullptr);

    void showPopup() override;
    void hidePopup() override;
    bool isShowPopup() const;

private:
    bool mIsShowPopup = false;
};
