#pragma once

#include "PopupHideState.h"

#include <QString>

// What FocusFollowPresenter and the voice input bar ask of the caret-following
// popup. Page indexes: 0 dictation, 1 translation result, 2 translation start,
// 3 microphone only. Translation status: 0 translated, 1 translating, 2 failed.
class FocusFollowView
{
public:
    virtual void toShow() = 0;
    virtual void toHide() = 0;
    virtual void toWaitingHide() = 0;
    virtual bool IsHidden() = 0;
    virtual void setCurrentStackedWidgetIndex(int index) = 0;
    virtual int getCurrentViewStatus() = 0;
    virtual void onUpdateVolume() = 0;
    virtual void moveWindow() = 0;
    virtual void setDictationTextLanguageName(QString name) = 0;
    virtual void setTranslateTextSourceLanguageName(QString name) = 0;
    virtual void setTranslateTextTargetLanguageName(QString name) = 0;
    virtual void setInitTranslateSrcLanguage(QString text) = 0;
    virtual void setInitTranslateDstLanguage(QString text) = 0;
    virtual int getVolumeSample() = 0;
    virtual void setVoiceTranslateSourceText(QString text) = 0;
    virtual void setVoiceTranslateTargetText(QString text) = 0;
    virtual bool isVoiceTranslateTextNull() = 0;
    virtual void clearText() = 0;
    virtual void setInitDictationView() = 0;
    virtual void startDictationAnimation() = 0;
    virtual void setInitTranslateView() = 0;
    virtual void startTranslateAnimation() = 0;
    virtual void setMicStatus(bool on) = 0;
    virtual void setTranslateStatus(int status) = 0;
    virtual void changeMenuEnterStatus(int on) = 0;
    virtual void changeMenuSpaceStatus(int on) = 0;
    virtual void changeMenuAutoSendStatus(int on) = 0;
    virtual void setCurrentIpId(int id) = 0;
    virtual void showMicView(bool translation) = 0;

    // For the hide rule, which PopupPresenter holds: the popup's state, and
    // the two steps of a hide that only the window can take.
    virtual PopupHideState hideState() = 0;
    virtual void hideWindow() = 0;
    virtual void leaveEditing() = 0;
};
