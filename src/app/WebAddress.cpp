#include "app/WebAddress.h"
#include "app/Logging.h"
#include "app/MessageRewrite.h"
#include "app/ServiceConfig.h"
#include "app/TextUtils.h"

#include <QDesktopServices>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace {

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
    const QString loggable = schemeAndHost(url);
    QStringList fullForms;
    for (const QString &form : {url.toString(QUrl::FullyEncoded), url.toString(), url.toDisplayString()}) {
        if (!form.isEmpty() && !fullForms.contains(form))
            fullForms << form;
    }
    // Longest first, so a shorter form never cuts into a longer one.
    std::sort(fullForms.begin(), fullForms.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });

    bool opened = false;
    {
        // Qt's platform layer names the whole address when it finds nothing to
        // open it with ("Unable to detect a web browser to launch '...'"); its
        // query may hold the user's search words.
        const MessageRewrite withoutFullAddress([&fullForms, &loggable](QString text) {
            for (const QString &form : fullForms)
                text.replace(form, loggable);
            return text;
        });
        opened = QDesktopServices::openUrl(url);
    }
    if (!opened)
        qCWarning(lcApp).noquote() << "could not open" << loggable;
    return opened;
}

void openMakerWebsite()
{
    ServiceConfig &config = ServiceConfig::getInstance();
    if (!config.require(QStringLiteral("Web site"), {ServiceConfig::WebsiteUrl}))
        return;
    openAddress(QUrl::fromUserInput(config.value(ServiceConfig::WebsiteUrl)));
}
