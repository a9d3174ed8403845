#pragma once

#include "voice/InputPresenter.h"
#include "voice/RecordingInputView.h"

#include <QString>

#include <memory>

class VoiceRig;

// An InputPresenter on the recording view, driven by a line of words applied
// in order, so that a test case reads as a timeline. Timers never run out by
// themselves: the words that name them fire them at that point.
//
//   preferences  single-key  key-type=N  click-mode  target=N  lang=N  ifly  autosend=N
//   device       unauth  ble  module  mouse=N (the mouse's volume)  wait=N (until it is reported)
//   view         barShown  foShown  noFoShown  foPage=N  noFoPage=N  overBar  awayBar  overFo  overNoFo
//                editFo  editNoFo  searchPicker  pairPicker  comboPicker  caret
//   keys         pN  rN (press, release of key N)  long1  long0  dbl1  dbl0  forceN (press of key N)
//   recogniser   begin  f:TEXT  r:TEXT  end  error  vN  vN*K (levels)  +1  -1 (gain advice)
//   timers       click  guard  single  delay  poll  sync  tick  anim (fire), ?NAME / !NAME (running / not),
//                watch (the bar starts the close-view poll)
//   checks       ?relay  !relay  ?ifly  !ifly;  | forgets the view's calls so far
class PresenterHarness
{
public:
    explicit PresenterHarness(VoiceRig *rig);
    ~PresenterHarness();

    // Builds the presenter on a fresh view; construction calls are forgotten.
    void make();
    // Applies the words; an empty text, or what went wrong.
    QString apply(const QString &words);

    RecordingInputView *view() const { return mView.get(); }
    InputPresenter *presenter() const { return mPresenter.get(); }

    // The view's actions without those that preference changes and the meter add.
    QStringList actions() const;
    // Messages of the microphone-volume command the mouse received: "get" or "set N".
    QStringList volumeMessages() const;

private:
    QString applyOne(const QString &word);

    VoiceRig *mRig;
    std::unique_ptr<RecordingInputView> mView;
    std::unique_ptr<InputPresenter> mPresenter;
};
