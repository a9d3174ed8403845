/*
 * Lets one presenter drive either popup through a single virtual interface. PopupPresenterView
 * lists the view calls the presenter makes. PopupViewAdapter<View> implements each of them by
 * calling the member of the same name on a View pointer, so binding happens by name at compile
 * time. A View that lacks any of these members, or has an incompatible signature, fails to
 * compile. The adapter keeps no state beyond that pointer and adds no logic of its own, so the
 * order of calls and their effects are those of the view.
 */
#pragma once

#include "PopupHideState.h"

#include <QString>

// The view operations that the shared popup presenter logic calls. Both
// popups' interfaces have them under these names, in different slot orders,
// so each presenter reaches its own interface through PopupViewAdapter.
class PopupPresenterView
{
public:
    // Virtual, so an adapter deleted through a PopupPresenterView pointer runs its own destructor.
    virtual ~PopupPresenterView() = default;
    virtual void setTranslateStatus(int status) = 0;
    virtual void setVoiceTranslateTargetText(QString text) = 0;
    virtual void toHide() = 0;
    virtual void toWaitingHide() = 0;
    virtual bool IsHidden() = 0;
    virtual void clearText() = 0;
    virtual void onUpdateVolume() = 0;
    virtual int getVolumeSample() = 0;
    virtual void setDictationTextLanguageName(QString name) = 0;
    virtual void setTranslateTextSourceLanguageName(QString name) = 0;
    virtual void setTranslateTextTargetLanguageName(QString name) = 0;
    virtual void setInitTranslateSrcLanguage(QString text) = 0;
    virtual void setInitTranslateDstLanguage(QString text) = 0;
    virtual void changeMenuEnterStatus(int on) = 0;
    virtual void changeMenuSpaceStatus(int on) = 0;
    virtual void changeMenuAutoSendStatus(int on) = 0;
    virtual PopupHideState hideState() = 0;
    virtual void hideWindow() = 0;
    virtual void leaveEditing() = 0;
};

// View needs nothing in common with the interface except members of the same names. QString and
// int arguments are passed on as they are, and results are returned unchanged.
template <typename View>
class PopupViewAdapter final : public PopupPresenterView
{
public:
    // The pointer is not checked. Every forwarded call dereferences it, so the view must outlive
    // the adapter.
    explicit PopupViewAdapter(View *view)
        : mView(view)
    {
    }

    void setTranslateStatus(int status) override { mView->setTranslateStatus(status); }
    void setVoiceTranslateTargetText(QString text) override { mView->setVoiceTranslateTargetText(text); }
    void toHide() override { mView->toHide(); }
    void toWaitingHide() override { mView->toWaitingHide(); }
    bool IsHidden() override { return mView->IsHidden(); }
    void clearText() override { mView->clearText(); }
    void onUpdateVolume() override { mView->onUpdateVolume(); }
    int getVolumeSample() override { return mView->getVolumeSample(); }
    void setDictationTextLanguageName(QString name) override { mView->setDictationTextLanguageName(name); }
    void setTranslateTextSourceLanguageName(QString name) override { mView->setTranslateTextSourceLanguageName(name); }
    void setTranslateTextTargetLanguageName(QString name) override { mView->setTranslateTextTargetLanguageName(name); }
    void setInitTranslateSrcLanguage(QString text) override { mView->setInitTranslateSrcLanguage(text); }
    void setInitTranslateDstLanguage(QString text) override { mView->setInitTranslateDstLanguage(text); }
    void changeMenuEnterStatus(int on) override { mView->changeMenuEnterStatus(on); }
    void changeMenuSpaceStatus(int on) override { mView->changeMenuSpaceStatus(on); }
    void changeMenuAutoSendStatus(int on) override { mView->changeMenuAutoSendStatus(on); }
    PopupHideState hideState() override { return mView->hideState(); }
    void hideWindow() override { mView->hideWindow(); }
    void leaveEditing() override { mView->leaveEditing(); }

private:
    View *mView; // not owned
};
