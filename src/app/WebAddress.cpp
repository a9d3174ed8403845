#include "app/WebAddress.h"
#include "app/ServiceConfig.h"

#include <QDesktopServices>
#include <QUrl>

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void openMakerWebsite()
{
    ServiceConfig &config = ServiceConfig::getInstance();
    if (!config.require(QStringLiteral("Web site"), {ServiceConfig::WebsiteUrl}))
        return;
    QDesktopServices::openUrl(QUrl::fromUserInput(config.value(ServiceConfig::WebsiteUrl)));
}
