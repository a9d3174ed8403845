#pragma once

#include "dialogs/WindowDragger.h"
#include "popups/TextTranslatePresenter.h"
#include "popups/TextTranslateView.h"
#include "popups/WidgetAnimation.h"

#include <QDialog>
#include <QList>

#include <functional>

class PopupReadAloud;
class QTimer;

namespace Ui {
class TextTranslateDialog;
}

// The window that translates text selected with the mouse: the selection in
// a source box, its translation into the user's text-translation language in
// a target box, a combo for that language, copying, editing the source (which
// is translated again) and reading the translation aloud. It opens where the
// selection toolbar was shown, grows with its text and follows a drag by any
// point.
class TextTranslateDialog : public QDialog, private TextTranslateView
{
    Q_OBJECT
public:
    static constexpr int CopyHintIntervalMs = 1000;
    // Text growth runs at this many milliseconds per pixel.
    static constexpr int MsPerPixel = 5;

    static TextTranslateDialog *getInstance(QWidget *parent = nullptr);

    explicit TextTranslateDialog(QWidget *parent = nullptr);
    ~TextTranslateDialog() override;

    // TextTranslateView, also called by the voice input bar.
    QString getSourceText() override;
    void setSourceTextIsOnlyRead(bool readOnly) override;
    void setSourceText(QString text) override;
    void setTargetText(QString text) override;
    void setComboTextTranslateLanguage(int row) override;
    int getComboTextTranslateLanguage() override;
    void setShowHint(QString text) override;
    void setTranslateStatus(int status) override;
    bool isHiddenView() override;
    void toShow() override;
    void setCurrentIpId(int id) override;

    void toHide();
    bool isPlaying() const;

    // Tests shorten the copy hint's tick and the presenter's delays here.
    void setIntervals(int copyHintMs, const TextTranslatePresenter::Intervals &presenter);

signals:
    void signalToTextTranslate(QString text);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    void onSelectAll();
    void onCopy();
    void onButtonEdit();
    void onButtonCopy();
    void onCloseLabel();
    void onTextChange();
    void onRightMenu(QPoint point);
    void onChangeLanguage(int index);

private:
    void initData();
    void setListener();
    void initView();
    void moveWindow();
    void startShowCopySuccess();
    void setNewTextTranslateView(int sourceHeight, int targetHeight);
    // Copies what `copy` puts on the clipboard; true when text got there.
    bool copied(const std::function<void()> &copy);

    Ui::TextTranslateDialog *ui;
    TextTranslatePresenter *mPresenter = nullptr;
    QTimer *mTimerCopyHint = nullptr;
    int mCopyHintCount = 2;
    PopupReadAloud *mReadAloud = nullptr;
    WindowDragger mDragger;
    bool mEditFocusRequest = false;
};
