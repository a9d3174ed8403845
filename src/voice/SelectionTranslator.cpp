#include "voice/SelectionTranslator.h"

#include "app/Constants.h"
#include "app/Logging.h"
#include "app/TextUtils.h"
#include "app/UserPreferences.h"
#include "server/BaiduTranslateMessage.h"
#include "server/HttpManager.h"
#include "server/JsonUtils.h"
#include "speech/BaiduTranslate.h"
#include "voice/InputView.h"
#include "voice/OrderedOutput.h"
#include "voice/SelectionReader.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <utility>

namespace {
constexpr int kCantoneseTraditionalRow = 3; // translate_languages "粤语繁体"
} // namespace

SelectionTranslator::SelectionTranslator(InputView *view, const UserPreferences &preferences,
                                         const SelectionReader *selection, OrderedOutput *output, QObject *parent)
    : QObject(parent)
    , mInputView(view)
    , mUserPreferences(preferences)
    , mSelection(selection)
    , mOutput(output)
{
}

void SelectionTranslator::translate(const QString &text, int ipId, int waitMs)
{
    const QString to = translateLanguageAt(mUserPreferences.textTranslateLanguage,
                                           PreferenceDefaults::textTranslateLanguage)
                           .code;
    mTextRecord.from = QStringLiteral("auto");
    mTextRecord.to = to;
    mTextRecord.src = text;
    mTextRecord.ip = ipId;
    mTextRecord.type = 2;
    const auto afterWait = [this, waitMs](std::function<void()> then) {
        if (waitMs > 0)
            QTimer::singleShot(waitMs, this, std::move(then));
        else
            then();
    };
    afterWait([this, afterWait, to, text] {
        const QString url = BaiduTranslate::getInstance()->buildUrl(QStringLiteral("auto"), to, text);
        afterWait([this, url] { sendRequest(url); });
    });
}

void SelectionTranslator::sendRequest(const QString &url)
{
    if (url.isEmpty())
        return; // the translation service is not configured; buildUrl has said so
    auto *manager = new QNetworkAccessManager(this);
    connect(manager, &QNetworkAccessManager::finished, this, &SelectionTranslator::onTranslateFinished);
    manager->get(QNetworkRequest(QUrl(url)));
}

void SelectionTranslator::onTranslateFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    reply->manager()->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        qCWarning(lcVoice) << "翻译错误:" << reply->error() << HttpRequest::loggable(reply->url());
        return;
    }
    const BaiduTranslateMessage message = JsonUtils::jsonParse(QString::fromUtf8(reply->readAll()));
    if (message.isError) {
        constexpr int share = TextUtils::kLogExcerptBytes / 2;
        qCWarning(lcVoice).nospace() << "翻译错误: error_code:" << TextUtils::logExcerpt(message.error_code, share)
                                     << ", error_msg:" << TextUtils::logExcerpt(message.error_msg, share);
        return;
    }
    QString target;
    for (const BaiduTranslateResult &pair : message.trans_result)
        target += pair.dst + QLatin1Char('\n');
    mInputView->setTextTranslateSourceText(mSelection->selectedText());
    if (mUserPreferences.textTranslateLanguage != kCantoneseTraditionalRow) {
        showTranslation(target);
        return;
    }
    // A failed conversion shows the translation unconverted.
    mOutput->postConversion(mTextRecord.ip, translateSourceCode(mUserPreferences.voiceTranslateSourceLanguage),
                            target, [this, target](const QString &converted) {
                                showTranslation(converted.isEmpty() ? target : converted);
                            });
}

void SelectionTranslator::showTranslation(const QString &target)
{
    mInputView->setTextTranslateTargetText(target);
    mTextRecord.dst = target;
    uploadTextRecord(mTextRecord);
}

void SelectionTranslator::uploadTextRecord(const TextRecord &record)
{
    const QString address = HttpManager::serverAddress(QStringLiteral("textrecord/upload"));
    if (address.isEmpty())
        return;
    QNetworkRequest request{QUrl(address)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    auto *manager = new QNetworkAccessManager(this);
    connect(manager, &QNetworkAccessManager::finished, this, &SelectionTranslator::onUploadFinished);
    manager->post(request, JsonUtils::toJson(record));
}

void SelectionTranslator::onUploadFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    reply->manager()->deleteLater();
    const HttpResult result = JsonUtils::parseBaseMsg(reply->readAll());
    if (reply->error() == QNetworkReply::NoError && result.code == 1)
        qCDebug(lcVoice) << "上传成功";
    else
        qCWarning(lcVoice) << "上传失败";
}
