#include "voice/SessionRecogniser.h"

#include "app/Constants.h"
#include "app/UserPreferences.h"
#include "speech/BaiduSpeech.h"
#include "speech/IFlyWebSpeech.h"

SessionRecogniser::SessionRecogniser(BaiduSpeech *relay, IFlyWebSpeech *ifly, const UserPreferences &preferences)
    : mBaiduSpeech(relay)
    , mIFlyWebSpeech(ifly)
    , mUserPreferences(preferences)
{
}

SessionRecogniser::Recogniser SessionRecogniser::selected() const
{
    const int row = mUserPreferences.recognitionLanguage;
    return (row == 0 || row == 3) && mUserPreferences.useIFlySpeech ? Recogniser::IFly : Recogniser::Relay;
}

SessionRecogniser::Recogniser SessionRecogniser::current() const
{
    return mSessionRecogniser.value_or(selected());
}

void SessionRecogniser::startIFly(bool translate)
{
    const IFlyLanguage &language = iflyLanguageAt(mUserPreferences.voiceTranslateSourceLanguage);
    const int rlang = !translate && mUserPreferences.voiceTranslateTargetLanguage == kTraditionalMandarinRow ? 2 : 0;
    mIFlyWebSpeech->start(language.language, language.accent, rlang);
}

void SessionRecogniser::startForCommand(bool translate)
{
    if (selected() == Recogniser::IFly) {
        startIFly(translate);
    } else {
        mBaiduSpeech->stop();
        mBaiduSpeech->start(speechLanguageAt(mUserPreferences.recognitionLanguage).languageId);
    }
    mSessionRecogniser = selected();
}

void SessionRecogniser::startForInput(bool translate)
{
    if (selected() == Recogniser::IFly)
        startIFly(translate);
    else
        mBaiduSpeech->start(speechLanguageAt(mUserPreferences.voiceTranslateSourceLanguage).languageId);
    mSessionRecogniser = selected();
}

void SessionRecogniser::startRelayForInput()
{
    mBaiduSpeech->start(speechLanguageAt(mUserPreferences.voiceTranslateSourceLanguage).languageId);
    mSessionRecogniser = Recogniser::Relay;
}

void SessionRecogniser::stop()
{
    if (current() == Recogniser::IFly)
        mIFlyWebSpeech->stop();
    else
        mBaiduSpeech->stop();
}

bool SessionRecogniser::isRunning() const
{
    return current() == Recogniser::IFly ? mIFlyWebSpeech->isRunning() : mBaiduSpeech->isRunning();
}
