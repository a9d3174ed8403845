#include "app/WebAddress.h"
#include "app/Logging.h"
#include "app/ServiceConfig.h"
#include "app/TextUtils.h"

#include <QDesktopServices>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <atomic>

namespace {

// The address being opened on this thread, and what Qt's messages say instead.
// A URL handler may open another address meanwhile: the inner one links to it.
struct OpeningAddress {
    QStringList fullForms;
    QString loggable;
    const OpeningAddress *outer = nullptr;
};
thread_local const OpeningAddress *tOpening = nullptr;
// The handler to pass messages on to. Another thread may log in the instant
// between installing ours and storing it: it waits for the store.
std::atomic<QtMessageHandler> gOuterHandler{nullptr};

// Qt's platform layer names the whole address when it finds nothing to open it
// with ("Unable to detect a web browser to launch '...'"); its query may hold
// the user's search words.
void withoutFullAddress(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QString text = message;
    for (const OpeningAddress *opening = tOpening; opening; opening = opening->outer) {
        for (const QString &form : opening->fullForms)
            text.replace(form, opening->loggable);
    }
    QtMessageHandler outer = gOuterHandler.load();
    while (!outer) {
        QThread::yieldCurrentThread();
        outer = gOuterHandler.load();
    }
    outer(type, context, text);
}

// What the log shows of an address being opened: its scheme and host. A
// search pattern may put the user's words anywhere else, the path included.
QString schemeAndHost(const QUrl &url)
{
    if (url.isLocalFile())
        return loggableAddress(url);
    return TextUtils::logExcerpt(url.toString(QUrl::RemoveUserInfo | QUrl::RemovePort | QUrl::RemovePath
                                              | QUrl::RemoveQuery | QUrl::RemoveFragment))
        .text;
}

} // namespace

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString loggableAddress(const QUrl &url)
{
    if (url.isLocalFile())
        return QStringLiteral("a local path of %1 characters").arg(url.toLocalFile().size());
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
}

bool openAddress(const QUrl &url)
{
    OpeningAddress opening;
    opening.loggable = schemeAndHost(url);
    // Longest first, so a shorter form never cuts into a longer one.
    for (const QString &form : {url.toString(QUrl::FullyEncoded), url.toString(), url.toDisplayString()}) {
        if (!form.isEmpty() && !opening.fullForms.contains(form))
            opening.fullForms << form;
    }
    std::sort(opening.fullForms.begin(), opening.fullForms.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });

    opening.outer = tOpening;
    tOpening = &opening;
    // Within an open ours is in place already: taking it as the handler to pass
    // on to would loop, and putting it back at the end would leave it installed.
    const QtMessageHandler previous = qInstallMessageHandler(withoutFullAddress);
    const bool installedHere = previous != withoutFullAddress;
    if (installedHere)
        gOuterHandler.store(previous);
    const bool opened = QDesktopServices::openUrl(url);
    if (installedHere)
        qInstallMessageHandler(previous);
    tOpening = opening.outer;

    if (!opened)
        qCWarning(lcApp).noquote() << "could not open" << opening.loggable;
    return opened;
}

void openMakerWebsite()
{
    ServiceConfig &config = ServiceConfig::getInstance();
    if (!config.require(QStringLiteral("Web site"), {ServiceConfig::WebsiteUrl}))
        return;
    openAddress(QUrl::fromUserInput(config.value(ServiceConfig::WebsiteUrl)));
}
