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

#include <QPointer>
#include <QTimer>

#include <functional>
#include <utility>

namespace {
constexpr int kCantoneseTraditionalRow = 3; // translate_languages "粤语繁体"
} // namespace

SelectionTranslator::SelectionTranslator(InputView *view, const UserPreferences &preferences, OrderedOutput *output,
                                         QObject *parent)
    : QObject(parent)
    , mInputView(view)
    , mUserPreferences(preferences)
    , mOutput(output)
{
}

void SelectionTranslator::translate(const QString &text, int ipId, int waitMs)
{
    mTextRecord = TextRecord();
    mTextRecord.from = QStringLiteral("auto");
    mTextRecord.to = translateLanguageAt(mUserPreferences.textTranslateLanguage,
                                         PreferenceDefaults::textTranslateLanguage)
                         .code;
    mTextRecord.src = text;
    mTextRecord.ip = ipId;
    mTextRecord.type = 2;
    const int request = ++mRequest;
    const TextRecord record = mTextRecord;
    const auto afterWait = [this, waitMs](std::function<void()> then) {
        if (waitMs > 0)
            QTimer::singleShot(waitMs, this, std::move(then));
        else
            then();
    };
    afterWait([this, afterWait, request, record] {
        const QString url = BaiduTranslate::getInstance()->buildUrl(record.from, record.to, record.src);
        afterWait([this, url, request, record] { send(url, request, record); });
    });
}

void SelectionTranslator::sendRequest(const QString &url)
{
    send(url, ++mRequest, mTextRecord);
}

void SelectionTranslator::send(const QString &url, int request, const TextRecord &record)
{
    if (url.isEmpty())
        return; // the translation service is not configured; buildUrl has said so
    const QPointer<SelectionTranslator> self(this);
    HttpManager::getInstance()->getTranslation(
        url,
        [self, request, record](const QByteArray &body) {
            if (self)
                self->answer(request, record, body);
        },
        [](QString address) { qCWarning(lcVoice) << "翻译超时:" << address; },
        // Also after a time-out, which ends the request with OperationCanceledError.
        [self, request, record](QString address, QNetworkReply::NetworkError error) {
            qCWarning(lcVoice) << "翻译错误:" << error << address;
            if (self)
                self->fail(request, record);
        });
}

void SelectionTranslator::onTranslateAnswer(const QByteArray &body)
{
    answer(mRequest, mTextRecord, body);
}

void SelectionTranslator::onTranslateFailed()
{
    fail(mRequest, mTextRecord);
}

bool SelectionTranslator::isNewest(int request, const char *outcome) const
{
    if (request == mRequest)
        return true;
    qCDebug(lcVoice) << "translation: the" << outcome << "of an earlier request dropped";
    return false;
}

void SelectionTranslator::answer(int request, const TextRecord &record, const QByteArray &body)
{
    if (!isNewest(request, "answer"))
        return;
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
    if (mUserPreferences.textTranslateLanguage != kCantoneseTraditionalRow) {
        showTranslation(record, target);
        return;
    }
    // A failed conversion shows the translation unconverted. It answers
    // later: a newer request may have come meanwhile.
    mOutput->postConversion(record.ip, translateSourceCode(mUserPreferences.voiceTranslateSourceLanguage), target,
                            [this, request, record, target](const QString &converted) {
                                if (isNewest(request, "conversion"))
                                    showTranslation(record, converted.isEmpty() ? target : converted);
                            });
}

void SelectionTranslator::fail(int request, const TextRecord &record)
{
    // As an answer without a translation: the text, an empty target, and the record.
    if (isNewest(request, "failure"))
        showTranslation(record, QString());
}

void SelectionTranslator::showTranslation(TextRecord record, const QString &target)
{
    mInputView->setTextTranslateSourceText(record.src);
    mInputView->setTextTranslateTargetText(target);
    record.dst = target;
    uploadTextRecord(record);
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
