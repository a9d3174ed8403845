#include "app/ServerPicture.h"
#include "app/MessageRewrite.h"
#include "app/TextUtils.h"

#include <QPixmap>
#include <QString>

QPixmap readServerPicture(const QString &path)
{
    const MessageRewrite escaped([](const QString &message) { return TextUtils::logExcerpt(message).text; });
    return QPixmap(path);
}
