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

#include <QPointer>
#include <QTimer>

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
    const QPointer<SelectionTranslator> self(this);
    HttpManager::getInstance()->getTranslation(
        url,
        [self](const QByteArray &body) {
            if (self)
                self->onTranslateAnswer(body);
        },
        [](QString address) { qCWarning(lcVoice) << "翻译超时:" << address; },
        // Also after a time-out, which ends the request with OperationCanceledError.
        [self](QString address, QNetworkReply::NetworkError error) {
            qCWarning(lcVoice) << "翻译错误:" << error << address;
            if (self)
                self->onTranslateFailed();
        });
}

void SelectionTranslator::onTranslateAnswer(const QByteArray &body)
{
    const BaiduTranslateMessage message = JsonUtils::jsonParse(QString::fromUtf8(body));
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

void SelectionTranslator::onTranslateFailed()
{
    // As an answer without a translation: the source, an empty target, and the record.
    mInputView->setTextTranslateSourceText(mSelection->selectedText());
    showTranslation(QString());
}

void SelectionTranslator::showTranslation(const QString &target)
{
    mInputView->setTextTranslateTargetText(target);
    mTextRecord.dst = target;
    uploadTextRecord(mTextRecord);
}

void SelectionTranslator::uploadTextRecord(const TextRecord &record)
{
    // A failure is reported once: a time-out is followed by its error.
    HttpManager::getInstance()->uploadRecoed(
        record, [](bool ok) { onUploadFinished(ok); }, [](QString) {},
        [](QString, QNetworkReply::NetworkError) { onUploadFinished(false); });
}

void SelectionTranslator::onUploadFinished(bool ok)
{
    if (ok)
        qCDebug(lcVoice) << "上传成功";
    else
        qCWarning(lcVoice) << "上传失败";
}
