/*
 * Stands in for either popup interface, chosen by the template parameter View. Each overridden
 * call appends a readable entry to calls, and take() hands those entries over in order so a test
 * can check one step at a time. hideWindow() and leaveEditing() also update hidden and state,
 * which IsHidden() and hideState() report back, so a presenter sees the popup react as a real one
 * would. toHide() and toWaitingHide() pass control back to the presenter through the hide and
 * waitingHide callbacks, once a test has set them.
 */
#pragma once
// A popup view that records every call the presenter makes, as text such as
// "setTranslateStatus(1)", for either popup interface.

#include "popups/FocusFollowView.h"
#include "popups/NoFocusFollowView.h"

#include <QStringList>

#include <functional>

template <typename View>
class RecordingPopupView : public View
{
public:
    QStringList calls;
    bool hidden = false;
    // What hideState() answers; hideWindow() and leaveEditing() change it as the popup would.
    PopupHideState state;
    // A popup's toHide and toWaitingHide hand over to its presenter's hideView and waitingHide.
    std::function<void()> hide;
    std::function<void()> waitingHide;

    // Returns everything recorded since the last take() and empties the list, so the next take()
    // holds only calls made after this one; count() reads the list without draining it.
    QStringList take()
    {
        const QStringList taken = calls;
        calls.clear();
        return taken;
    }
    // Counts exact entries only, so "setMicStatus(1)" and "setMicStatus(0)" are counted apart.
    int count(const QString &call) const { return calls.count(call); }

    // Both interfaces.
    void toHide() override
    {
        calls << "toHide";
        // The entry is appended before the callback runs, so any call the callback makes back on
        // this view is recorded after "toHide".
        if (hide)
            hide();
    }
    void toWaitingHide() override
    {
        calls << "toWaitingHide";
        // Recorded first for the same reason as toHide: calls the presenter makes from waitingHide
        // come after this entry.
        if (waitingHide)
            waitingHide();
    }
    // Returns the stored state unchanged; only leaveEditing() alters it, so a test sets state
    // beforehand to put the popup in another hide state.
    PopupHideState hideState() override { return state; }
    void hideWindow() override
    {
        calls << "hideWindow";
        // Nothing in this class clears hidden again, so IsHidden() stays true after the first
        // hideWindow() unless the test resets the field.
        hidden = true;
    }
    void leaveEditing() override
    {
        calls << "leaveEditing";
        state.editing = false;
    }
    bool IsHidden() override { return hidden; }
    // Always 1, whatever page calls have been recorded.
    int getCurrentViewStatus() override { return 1; }
    void onUpdateVolume() override { calls << "onUpdateVolume"; }
    void setDictationTextLanguageName(QString name) override { calls << "setDictationTextLanguageName(" + name + ")"; }
    void setTranslateTextSourceLanguageName(QString name) override
    {
        calls << "setTranslateTextSourceLanguageName(" + name + ")";
    }
    void setTranslateTextTargetLanguageName(QString name) override
    {
        calls << "setTranslateTextTargetLanguageName(" + name + ")";
    }
    void setInitTranslateSrcLanguage(QString text) override { calls << "setInitTranslateSrcLanguage(" + text + ")"; }
    void setInitTranslateDstLanguage(QString text) override { calls << "setInitTranslateDstLanguage(" + text + ")"; }
    int getVolumeSample() override
    {
        calls << "getVolumeSample";
        // Every poll is recorded and gets the same sample, 40, so a presenter reading the level
        // always sees one fixed value.
        return 40;
    }
    void setVoiceTranslateSourceText(QString text) override { calls << "setVoiceTranslateSourceText(" + text + ")"; }
    void setVoiceTranslateTargetText(QString text) override { calls << "setVoiceTranslateTargetText(" + text + ")"; }
    // Always reports text present, whatever setVoiceTranslateSourceText or clearText recorded.
    bool isVoiceTranslateTextNull() override { return false; }
    void clearText() override { calls << "clearText"; }
    void setInitDictationView() override { calls << "setInitDictationView"; }
    void startDictationAnimation() override { calls << "startDictationAnimation"; }
    void startTranslateAnimation() override { calls << "startTranslateAnimation"; }
    void setMicStatus(bool on) override { calls << QString("setMicStatus(%1)").arg(on); }
    void setTranslateStatus(int status) override { calls << QString("setTranslateStatus(%1)").arg(status); }
    void changeMenuEnterStatus(int on) override { calls << QString("changeMenuEnterStatus(%1)").arg(on); }
    void changeMenuSpaceStatus(int on) override { calls << QString("changeMenuSpaceStatus(%1)").arg(on); }
    void changeMenuAutoSendStatus(int on) override { calls << QString("changeMenuAutoSendStatus(%1)").arg(on); }
    void setCurrentIpId(int id) override { calls << QString("setCurrentIpId(%1)").arg(id); }
    void showMicView(bool translation) override { calls << QString("showMicView(%1)").arg(translation); }

    // FocusFollowView only.
    void toShow() { calls << "toShow"; }
    // These carry no override, so each one serves whichever interface declares it, and the class
    // still compiles against the other.
    void setCurrentStackedWidgetIndex(int index) { calls << QString("setCurrentStackedWidgetIndex(%1)").arg(index); }
    void moveWindow() { calls << "moveWindow"; }
    // This form records plain "setInitTranslateView". The bool overload below writes its argument
    // in parentheses, so the entry shows which interface's call arrived.
    void setInitTranslateView() { calls << "setInitTranslateView"; }

    // NoFocusFollowView only.
    void setInitTranslateView(bool resultPage) { calls << QString("setInitTranslateView(%1)").arg(resultPage); }
    void changeView(int page) { calls << QString("changeView(%1)").arg(page); }
    void hideMainWindows() { calls << "hideMainWindows"; }
};
