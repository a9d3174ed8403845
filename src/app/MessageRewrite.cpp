#include "app/MessageRewrite.h"

#include <QThread>

#include <atomic>
#include <utility>

namespace {

thread_local const MessageRewrite *tInnermost = nullptr;
// The handler to pass messages on to. Another thread may log in the instant
// between installing ours and storing it: it waits for the store.
std::atomic<QtMessageHandler> gOuterHandler{nullptr};

} // namespace

MessageRewrite::MessageRewrite(Rewrite rewrite)
    : mRewrite(std::move(rewrite))
    , mOuter(tInnermost)
{
    tInnermost = this;
    // Within another instance ours is in place already: taking it as the
    // handler to pass on to would loop, and putting it back at the end would
    // leave it installed.
    const QtMessageHandler previous = qInstallMessageHandler(&MessageRewrite::handle);
    if (previous != &MessageRewrite::handle) {
        mPrevious = previous;
        gOuterHandler.store(previous);
    }
}

MessageRewrite::~MessageRewrite()
{
    if (mPrevious)
        qInstallMessageHandler(mPrevious);
    tInnermost = mOuter;
}

void MessageRewrite::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QString text = message;
    for (const MessageRewrite *rewrite = tInnermost; rewrite; rewrite = rewrite->mOuter)
        text = rewrite->mRewrite(text);
    QtMessageHandler outer = gOuterHandler.load();
    while (!outer) {
        QThread::yieldCurrentThread();
        outer = gOuterHandler.load();
    }
    outer(type, context, text);
}
