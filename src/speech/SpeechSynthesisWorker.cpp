#include "SpeechSynthesisWorker.h"
#include "app/Logging.h"

#include "app/ServiceConfig.h"
#include "server/HttpRequest.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

bool configured()
{
    return ServiceConfig::getInstance().require(
        QStringLiteral("text-to-speech"),
        {ServiceConfig::TtsTokenUrl, ServiceConfig::TtsClipUrl, ServiceConfig::TtsApiKey,
         ServiceConfig::TtsSecretKey});
}

} // namespace

QString SpeechSynthesisWorker::urlEncode(QString text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString SpeechSynthesisWorker::parseToken(QByteArray answer)
{
    const QJsonDocument doc = QJsonDocument::fromJson(answer);
    if (!doc.isObject())
        return QString();
    return doc.object().value(QStringLiteral("access_token")).toString();
}

QString SpeechSynthesisWorker::getToken()
{
    const ServiceConfig &config = ServiceConfig::getInstance();
    // The credentials are letters and digits; encoding keeps any other
    // character from changing the query.
    const QString url = config.value(ServiceConfig::TtsTokenUrl)
                        + QStringLiteral("?grant_type=client_credentials&client_id=")
                        + urlEncode(config.value(ServiceConfig::TtsApiKey))
                        + QStringLiteral("&client_secret=")
                        + urlEncode(config.value(ServiceConfig::TtsSecretKey));
    QByteArray answer;
    HttpRequest::getInstance()->syncGet(url, &answer);
    return parseToken(answer);
}

void SpeechSynthesisWorker::onSpeechSynthesis(QString text, int per, int spd, int pit, int vol)
{
    mRequests.append({text, per, spd, pit, vol});
    if (mBusy)
        return;
    mBusy = true;
    while (!mRequests.isEmpty())
        fetch(mRequests.takeFirst());
    mBusy = false;
}

void SpeechSynthesisWorker::fetch(const Request &request)
{
    const QString &text = request.text;
    if (!configured()) {
        emit signalNoClip();
        return;
    }
    const QString token = getToken();
    const QString url = ServiceConfig::getInstance().value(ServiceConfig::TtsClipUrl)
                        + QStringLiteral("?tex=") + urlEncode(text)
                        + QStringLiteral("&lan=zh&cuid=yfgwrsypl&ctp=1&tok=") + urlEncode(token)
                        + QStringLiteral("&per=") + QString::number(request.per)
                        + QStringLiteral("&spd=") + QString::number(request.spd)
                        + QStringLiteral("&pit=") + QString::number(request.pit)
                        + QStringLiteral("&vol=") + QString::number(request.vol);
    QByteArray body;
    HttpRequest::getInstance()->syncGet(url, &body);
    if (body.isEmpty()) {
        qCDebug(lcSpeech) << "text2Audio2 : no clip for a text of length" << text.size();
        emit signalNoClip();
        return;
    }
    qCDebug(lcSpeech) << "text2Audio2 :" << body.size();
    emit signalResult(body);
}
