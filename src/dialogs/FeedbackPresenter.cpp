#include "dialogs/FeedbackPresenter.h"

#include "app/Logging.h"
#include "app/ServiceConfig.h"
#include "app/TextUtils.h"
#include "app/WebAddress.h"
#include "dialogs/FeedbackView.h"

#include <QPointer>

namespace {
const QString kMustNotBeEmpty = QStringLiteral("不能为空!");
const QString kThanks = QStringLiteral("感谢您的建议, 我们将尽快处理, 此界面%1秒后退出");
const QString kGroupPagePath = QStringLiteral("/wpa/qunwpa");
} // namespace

FeedbackPresenter::FeedbackPresenter(FeedbackView *view)
    : mView(view)
{
    initDatas();
}

void FeedbackPresenter::initDatas()
{
    mHttpManager = HttpManager::getInstance();
    mTimer.setInterval(mIntervals.countdownTickMs);
    connect(&mTimer, &QTimer::timeout, this, &FeedbackPresenter::onFeekbackResult);
}

void FeedbackPresenter::setIntervals(const Intervals &intervals)
{
    mIntervals = intervals;
    mTimer.setInterval(mIntervals.countdownTickMs);
}

bool FeedbackPresenter::isHidden()
{
    return mView->isHidden();
}

void FeedbackPresenter::toShow()
{
    mView->toShow();
}

void FeedbackPresenter::cancel()
{
    mView->toClose();
}

void FeedbackPresenter::submit()
{
    const QString title = mView->getFeedbackEditTitleText();
    if (TextUtils::isEmpty(title)) {
        mView->setFeedbackEditTitlePlaceholderText(kMustNotBeEmpty);
        return;
    }
    const QString content = mView->getFeedbackEditContentPlainText();
    if (TextUtils::isEmpty(content)) {
        mView->setFeedbackEditContentPlaceholderText(kMustNotBeEmpty);
        return;
    }
    mView->setFeedbackEditTitlePlaceholderText(QString());
    mView->setFeedbackEditContentPlaceholderText(QString());

    const quint64 serial = ++mRequestSerial;
    mSending = true;
    qCDebug(lcDialogs) << "feedback: sending title of" << title.size() << "and text of" << content.size()
                       << "characters";
    QPointer<FeedbackPresenter> self(this);
    mHttpManager->feedback(
        title, content, mIntervals.serverTimeoutMs,
        [self, serial](bool ok) {
            if (self)
                self->onAnswer(serial, ok);
        },
        // The address carries the user's words: it is not logged. The error
        // callback follows a time-out and handles the failure.
        [](QString) { qCWarning(lcDialogs) << "feedback: no answer in time"; },
        [self, serial](QString, QNetworkReply::NetworkError error) {
            qCWarning(lcDialogs) << "feedback: request failed" << error;
            if (self)
                self->onFailed(serial);
        });
}

void FeedbackPresenter::onAnswer(quint64 serial, bool ok)
{
    if (!ok) {
        qCWarning(lcDialogs) << "数据异常";
        onFailed(serial);
        return;
    }
    qCDebug(lcDialogs) << "反馈成功";
    if (serial != mRequestSerial)
        return; // a newer submit is still waiting for its own answer
    mSending = false;
    mCountdown = 3;
    showCountdown();
    mView->showMessage();
    mTimer.start();
}

void FeedbackPresenter::onFailed(quint64 serial)
{
    if (serial != mRequestSerial)
        return;
    mSending = false;
    // The newest words did not arrive: a countdown left from an earlier
    // submit must not clear them.
    if (mTimer.isActive()) {
        mTimer.stop();
        mView->closeMessage();
    }
}

void FeedbackPresenter::onFeekbackResult()
{
    --mCountdown;
    showCountdown();
    if (mCountdown <= 0) {
        mTimer.stop();
        mView->closeMessage();
        // A newer submit is still on its way: its answer decides whether the
        // words it carries may be cleared.
        if (mSending)
            return;
        mView->clearText();
        mView->toClose();
    }
}

void FeedbackPresenter::showCountdown()
{
    mView->setMessageText(kThanks.arg(mCountdown));
}

QUrl FeedbackPresenter::groupPageUrl()
{
    ServiceConfig &config = ServiceConfig::getInstance();
    if (!config.require(QStringLiteral("Group invitation page"),
                        {ServiceConfig::GroupHost, ServiceConfig::GroupKey}))
        return QUrl();
    // The host may carry a port, nothing more: a path, query or user part in it
    // would change which page opens.
    const QUrl url(QStringLiteral("https://") + config.value(ServiceConfig::GroupHost) + kGroupPagePath,
                   QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.path() != kGroupPagePath || url.hasQuery()
        || url.hasFragment() || !url.userInfo().isEmpty()) {
        qCWarning(lcDialogs) << "group_host does not name a host";
        return QUrl();
    }
    QUrl page = url;
    page.setQuery(QStringLiteral("idkey=")
                      + QString::fromLatin1(QUrl::toPercentEncoding(config.value(ServiceConfig::GroupKey))),
                  QUrl::StrictMode);
    return page;
}

void FeedbackPresenter::openGroupPage()
{
    const QUrl page = groupPageUrl();
    if (page.isEmpty())
        return;
    qCDebug(lcDialogs).noquote() << "open group page" << loggableAddress(page);
    openAddress(page);
}
