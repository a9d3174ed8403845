#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

// Receives the addresses that QDesktopServices::openUrl hands to the given
// schemes while it lives, so nothing reaches the desktop. An address of
// another scheme goes to the platform, which refuses it under offscreen.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    explicit UrlCatcher(const QStringList &schemes = {"http", "https", "file"})
        : mSchemes(schemes)
    {
        for (const QString &scheme : mSchemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~UrlCatcher() override
    {
        for (const QString &scheme : mSchemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    QList<QUrl> urls;

    // The caught addresses, fully encoded.
    QStringList addresses() const
    {
        QStringList out;
        for (const QUrl &url : urls)
            out << url.toString(QUrl::FullyEncoded);
        return out;
    }

public slots:
    void open(const QUrl &url) { urls << url; }

private:
    QStringList mSchemes;
};
