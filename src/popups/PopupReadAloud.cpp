/*
 * Drives a read-aloud button from the shared speech engine. A click either stops the current
 * reading or splits the target box's text into pieces and speaks them. The end of any playback
 * resets the playing flag and restores the idle look. The button shows one of two three-image
 * styles: the idle one given by the owner, or the shared reading style.
 */
#include "PopupReadAloud.h"

#include "PopupControls.h"
#include "speech/SpeechSynthesisUtils.h"

#include <QPushButton>
#include <QTextEdit>

namespace {
// Puts the name into all three image paths, so one name selects the 0001, 0002 and 0003 images for
// the normal, hover and pressed states.
QString gendu(const char *name)
{
    return QStringLiteral(
               "QPushButton{border:0px solid gray;background:url(:/zh_res/res_1080/TextTranslate/%10001.png);}"
               "QPushButton::hover{background:url(:/zh_res/res_1080/TextTranslate/%10002.png);}"
               "QPushButton::pressed{background:url(:/zh_res/res_1080/TextTranslate/%10003.png);}")
        .arg(QLatin1String(name));
}
} // namespace

const QString &PopupReadAloud::missingIdleStyle()
{
    // Built on the first call and shared after that by every caller.
    static const QString style = gendu("translation_gendu_l");
    return style;
}

const QString &PopupReadAloud::readingStyle()
{
    static const QString style = gendu("translation_gendu_d_l");
    return style;
}

PopupReadAloud::PopupReadAloud(QPushButton *button, QTextEdit *target, const QString &idleStyle,
                               std::function<void()> waitingHide, QObject *parent)
    : QObject(parent)
    , mButton(button)
    , mTarget(target)
    , mIdleStyle(idleStyle)
    , mWaitingHide(std::move(waitingHide))
{
    connect(mButton, &QPushButton::clicked, this, &PopupReadAloud::onClicked);
    connect(SpeechSynthesisUtils::getInstance(), &SpeechSynthesisUtils::speechSynthesisOver, this,
            &PopupReadAloud::onSpeechOver);
}

void PopupReadAloud::stop()
{
    mIsPlaying = false;
    SpeechSynthesisUtils::getInstance()->stop();
    mButton->setStyleSheet(mIdleStyle);
}

void PopupReadAloud::onClicked()
{
    // A click while reading acts as the stop button.
    if (mIsPlaying) {
        stop();
        return;
    }
    const QStringList pieces = PopupControls::readAloudPieces(mTarget->toPlainText());
    // When there is nothing to read, the flag and button stay as they are.
    if (pieces.isEmpty())
        return;
    SpeechSynthesisUtils *speech = SpeechSynthesisUtils::getInstance();
    // Another reading, such as one from another popup, is stopped first so that the two do not
    // overlap.
    if (speech->isPlaying())
        speech->stop();
    mIsPlaying = true;
    PopupControls::speakPieces(pieces);
    mButton->setStyleSheet(readingStyle());
}

void PopupReadAloud::onSpeechOver()
{
    mIsPlaying = false;
    if (mWaitingHide)
        mWaitingHide();
    mButton->setStyleSheet(mIdleStyle);
}
