#include "voice/OrderedOutput.h"

#include "app/Constants.h"
#include "app/Logging.h"
#include "server/BaiduTranslateMessage.h"
#include "server/HttpManager.h"

#include <QPointer>

#include <memory>
#include <utility>

OrderedOutput::OrderedOutput(HttpManager *httpManager, QObject *parent)
    : QObject(parent)
    , mHttpManager(httpManager)
{
}

void OrderedOutput::post(Step step)
{
    postWaiting([step = std::move(step)](const Step &done) {
        step();
        done();
    });
}

void OrderedOutput::postConversion(int ipId, const QString &from, const QString &text, Converted then)
{
    postWaiting([this, ipId, from, text, then = std::move(then)](const Step &done) {
        convert(ipId, from, text, then, done);
    });
}

void OrderedOutput::postWaiting(WaitingStep step)
{
    mSteps.enqueue(std::move(step));
    runSteps();
}

// A step that finishes at once, or posts further steps, returns here rather
// than starting a run of its own: the loop below keeps the order.
void OrderedOutput::runSteps()
{
    if (mRunning)
        return;
    mRunning = true;
    while (!mWaiting && !mSteps.isEmpty()) {
        const WaitingStep step = mSteps.dequeue();
        mWaiting = true;
        QPointer<OrderedOutput> self(this);
        auto finished = std::make_shared<bool>(false);
        step([self, finished] {
            if (!self || std::exchange(*finished, true))
                return;
            self->mWaiting = false;
            self->runSteps();
        });
        if (!self)
            return; // a step took its owner along
    }
    mRunning = false;
}

void OrderedOutput::convert(int ipId, const QString &from, const QString &text, const Converted &then,
                            const Step &done)
{
    QPointer<OrderedOutput> self(this);
    // A time-out is followed by the cancelled request's error: the first outcome counts.
    auto answered = std::make_shared<bool>(false);
    const auto finish = [self, answered, then, done](bool ok, const QString &converted) {
        if (!self || std::exchange(*answered, true))
            return;
        if (!ok || converted.isEmpty())
            qCWarning(lcVoice) << "traditional conversion failed, the text stays as it was";
        then(ok ? converted : QString());
        done();
    };
    mHttpManager->baiduTranslate(
        ipId, from, translate_languages[kTraditionalMandarinRow].code, text,
        [finish](bool ok, BaiduTranslateMessage message) { finish(ok, joinedDst(message)); },
        [finish](QString) { finish(false, QString()); },
        [finish](QString, QNetworkReply::NetworkError) { finish(false, QString()); });
}
