#pragma once

#include <QDialog>
#include <QPoint>

class PointerWatch;
class QAction;
class QMenu;

namespace Ui {
class PaddleWordsDialog;
}

// The selection toolbar, shown just above the pointer after the user selected
// text: translate, read aloud (a toggle) and the reading voice. It only emits
// signals; the voice input presenter takes the selection and acts. It hides
// once the pointer has stayed away for 25 polls, but not while it reads aloud.
class PaddleWordsDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int PointerAwayTicks = 25;
    // The toolbar's top edge sits this far above the pointer.
    static constexpr int AbovePointer = 65;

    static PaddleWordsDialog *getInstance(QWidget *parent = nullptr);

    explicit PaddleWordsDialog(QWidget *parent = nullptr);
    ~PaddleWordsDialog() override;

    // Shows the toolbar above the pointer and starts the pointer watch.
    void startShow();
    void toHide();
    // The pointer position of the last startShow; the text translation window opens there.
    QPoint getPaddleWordViewPoint() const;
    bool isFollowSpeakPlaying() const;
    void stopPlayStatus();
    void createPronPersonMenu();

    // For tests: the watch that hides the toolbar, and the voice in use.
    PointerWatch *pointerWatch() const { return mTimerHide; }
    int pronPerson() const { return mPronPerson; }

signals:
    void signalTranslateButtonPress();
    void signalTranslateButtonRelease();
    void signalTranslateButtonMouseEnter();
    void signalTranslateButtonMouseLeave();
    void signalReadingButtonPress(int pronPerson);
    void signalReadingButtonRelease();
    void signalReadingButtonMouseEnter();
    void signalReadingButtonMouseLeave();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void initDatas();
    void onTranslateClicked();
    void onReadingClicked();
    void startReading();
    void onPronPerson(int pronPerson);
    void onSpeechOver();
    void setReadingLook(bool playing);
    QAction *pronAction(int pronPerson) const;

    Ui::PaddleWordsDialog *ui;
    PointerWatch *mTimerHide = nullptr;
    QPoint mPoint;
    bool mIsFollowSpeakPlaying = false;
    int mPronPerson = 0;
    QMenu *mMenuPronPerson = nullptr;
    QAction *mActionPron0 = nullptr;
    QAction *mActionPron1 = nullptr;
    QAction *mActionPron3 = nullptr;
    QAction *mActionPron4 = nullptr;
};
