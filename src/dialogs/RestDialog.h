#pragma once

#include <QDialog>
#include <QString>

class PointerWatch;

namespace Ui {
class RestDialog;
}

// The rest reminder: a panel that rises from the bottom right corner with the
// next of four backgrounds, and sinks again from its close button or after
// the pointer has stayed off it for fifty polls. It cannot be dragged.
class RestDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int PointerAwayTicks = 50;
    static constexpr int BackgroundCount = 4;

    static RestDialog *getInstance(QWidget *parent = nullptr);

    explicit RestDialog(QWidget *parent = nullptr);
    ~RestDialog() override;

    void showContent();
    void changeBackground();
    void animationShow();
    void animationHide();

    // The background picture the last showing asked for.
    QString currentBackground() const { return mCurrentBackground; }

private:
    void initData();
    void setListener();
    void placeAtTheBottom();

    Ui::RestDialog *ui;
    int mBackgroundIndex = 0;
    PointerWatch *mPointerWatch = nullptr;
    QString mCurrentBackground;
};
