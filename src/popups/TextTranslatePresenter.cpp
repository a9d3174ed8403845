#include "popups/TextTranslatePresenter.h"

#include "app/Constants.h"
#include "app/Logging.h"
#include "app/PreferencesUtils.h"
#include "popups/TextTranslateView.h"
#include "server/HttpManager.h"

#include <QPointer>
#include <QTimer>

namespace {
// Owned by the presenter, so a presenter that goes (in tests) takes its timers along.
QTimer *singleShotTimer(const char *name, int interval, QObject *owner)
{
    auto *timer = new QTimer(owner);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(interval);
    timer->setSingleShot(true);
    return timer;
}
} // namespace

TextTranslatePresenter::TextTranslatePresenter(TextTranslateView *view)
    : mView(view)
{
    initData();
}

void TextTranslatePresenter::initData()
{
    mIpId = 0;
    // Made before the first preferences are applied: a view already shown
    // would have its text translated at once.
    const Intervals defaults;
    mTimerToTranslate = singleShotTimer("mTimerToTranslate", defaults.toTranslate, this);
    connect(mTimerToTranslate, &QTimer::timeout, this, [this] {
        const QString source = mView->getSourceText();
        if (!source.isEmpty())
            translate(source);
        else
            mView->setTranslateStatus(0); // emptied by the edit: the translating hint would stay for good
    });
    mTimerRecHint = singleShotTimer("mTimerRecHint", defaults.recHint, this);
    connect(mTimerRecHint, &QTimer::timeout, this, [this] {
        if (!mIsTranslateFinish)
            mView->setTranslateStatus(1);
    });
    mTimerTranslate = singleShotTimer("mTimerTranslate", defaults.translate, this);
    connect(mTimerTranslate, &QTimer::timeout, this, &TextTranslatePresenter::sendRequest);

    PreferencesUtils *preferences = PreferencesUtils::getInstance();
    mUserPreferences = preferences->getUserPreferences();
    qCDebug(lcPopups) << "TextTranslatePresenter->getUserPreferences";
    connect(preferences, &PreferencesUtils::signalPreferencesChange, this,
            &TextTranslatePresenter::onPreferencesChange);
    onPreferencesChange(mUserPreferences);
    mIsTranslateFinish = false;
}

void TextTranslatePresenter::setIntervals(const Intervals &intervals)
{
    mTimerTranslate->setInterval(intervals.translate);
    mTimerToTranslate->setInterval(intervals.toTranslate);
    mTimerRecHint->setInterval(intervals.recHint);
}

void TextTranslatePresenter::translate(QString text)
{
    if (text.isEmpty())
        return;
    mIsTranslateFinish = false;
    mText = text;
    mActingRequest = 0; // an answer still on its way is for an older text
    mTimerTranslate->start();
    qCDebug(lcPopups) << "======text length:" << text.size();
}

void TextTranslatePresenter::toTranslate()
{
    mTimerToTranslate->start();
}

void TextTranslatePresenter::showRecHint()
{
    if (!mTimerRecHint->isActive())
        mTimerRecHint->start();
}

bool TextTranslatePresenter::isTranslateFinish() const
{
    return mIsTranslateFinish;
}

bool TextTranslatePresenter::isSupportFollowSpeak() const
{
    const int row = mUserPreferences.textTranslateLanguage;
    return row >= 0 && row <= 5;
}

void TextTranslatePresenter::setCurrentIpId(int id)
{
    mIpId = id;
}

void TextTranslatePresenter::sendRequest()
{
    const quint64 request = ++mRequestCount;
    mActingRequest = request;
    const QString to = translateLanguageAt(mUserPreferences.textTranslateLanguage,
                                           PreferenceDefaults::textTranslateLanguage)
                           .code;
    QPointer<TextTranslatePresenter> self(this);
    HttpManager::getInstance()->baiduTranslate(
        mIpId, QStringLiteral("auto"), to, mText,
        [self, request](bool ok, BaiduTranslateMessage message) {
            if (self)
                self->onResult(request, ok, message);
        },
        [self, request](QString) {
            qCDebug(lcPopups) << "百度翻译请求超时!";
            if (self)
                self->onFailure(request);
        },
        [self, request](QString, QNetworkReply::NetworkError error) {
            qCDebug(lcPopups) << "百度翻译请求错误:" << error;
            if (self)
                self->onFailure(request);
        });
}

bool TextTranslatePresenter::takeAnswer(quint64 request)
{
    if (request == 0 || request != mActingRequest)
        return false;
    mActingRequest = 0;
    mIsTranslateFinish = true;
    return true;
}

void TextTranslatePresenter::onResult(quint64 request, bool ok, const BaiduTranslateMessage &message)
{
    if (!takeAnswer(request))
        return;
    const QString target = ok ? joinedDst(message) : QString();
    if (target.isEmpty())
        mView->setTranslateStatus(2);
    else
        mView->setTargetText(target);
}

void TextTranslatePresenter::onFailure(quint64 request)
{
    if (!takeAnswer(request))
        return;
    mView->setTranslateStatus(2);
}

void TextTranslatePresenter::onPreferencesChange(UserPreferences references)
{
    mUserPreferences = references;
    mView->setComboTextTranslateLanguage(mUserPreferences.textTranslateLanguage);
    if (mView->isHiddenView())
        return;
    // An empty source asks for nothing, so no translating hint either.
    const QString source = mView->getSourceText();
    if (source.isEmpty())
        return;
    translate(source);
    mView->setTranslateStatus(1);
}

void TextTranslatePresenter::onTextTranslateLanguageChange(int index)
{
    mUserPreferences.textTranslateLanguage = index;
    PreferencesUtils::getInstance()->setUserPreferences(mUserPreferences);
}
