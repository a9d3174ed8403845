#include "voice/VoiceCommandRunner.h"

#include "app/Constants.h"
#include "app/Logging.h"
#include "app/PreferencesUtils.h"
#include "app/ServiceConfig.h"
#include "app/TextUtils.h"
#include "app/WebAddress.h"
#include "platform/DesktopApplications.h"
#include "platform/DesktopLauncher.h"
#include "platform/WinUtils.h"
#include "server/HttpManager.h"
#include "voice/BuiltinCommands.h"
#include "voice/InputView.h"
#include "voice/OrderedOutput.h"

#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

#include <memory>
#include <utility>

namespace {

constexpr int kDeviceSettingsPage = 3;
constexpr int kCategoryLocalFile = 19;
constexpr int kCategoryLocalFolder = 20;
constexpr int kCategoryHint = 21;
constexpr int kCategoryTickets = 23;
constexpr int kCategoryNotUnderstood = 0;
enum ServiceModel { GeneralSearch = 1, SwitchTheme = 2, KeepTheme = 3 };

const QString kPartSeparator = QStringLiteral("#,#");

// Words put into an address pattern of the server: encoded, so "&", "#" or
// "%" in them stay words and cannot change the request.
QString encodedWords(const QString &words)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(words));
}

// Addresses from the server and from habits stored from its answers.
bool openWebAddress(const QString &address)
{
    const QUrl url(address, QUrl::TolerantMode);
    if (address.isEmpty() || !isWebAddress(url)) {
        qCWarning(lcVoice) << "address refused, scheme" << TextUtils::logExcerpt(url.scheme()) << "length"
                           << address.size();
        return false;
    }
    return openAddress(url);
}

// A file or folder that the server's answer names is opened only when the
// answer came over https: over plain http anyone on the path could choose it.
bool serverReachedOverHttps()
{
    // Read as the HTTP layer reads it: an address without a scheme is http.
    return QUrl::fromUserInput(ServiceConfig::getInstance().serverUrl()).scheme() == QLatin1String("https");
}

bool openLocalPath(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        qCWarning(lcVoice) << "no such file or folder, path length" << path.size();
        return false;
    }
    return openAddress(QUrl::fromLocalFile(path));
}

} // namespace

VoiceCommandRunner::VoiceCommandRunner(InputView *view, const UserPreferences &preferences, SessionStatus &status,
                                       const quint64 &sessionSerial, OrderedOutput *output, QObject *parent)
    : QObject(parent)
    , mInputView(view)
    , mUserPreferences(preferences)
    , mStatus(status)
    , mSessionSerial(sessionSerial)
    , mOutput(output)
    , mHttpManager(HttpManager::getInstance())
    , mUserHabits(PreferencesUtils::getInstance()->getUserHabitList())
{
}

void VoiceCommandRunner::setCommandWords(const QList<CommandWord> &words)
{
    mCommandWords = words;
}

void VoiceCommandRunner::endCommand()
{
    mStatus.active = false;
    emit commandEnded();
}

void VoiceCommandRunner::showFailedRequest()
{
    mInputView->setContent(QString());
    mInputView->setVoiceSearchViewStyle(1);
    mInputView->showFace(1);
}

void VoiceCommandRunner::showOpened(bool opened, const QString &text)
{
    if (opened)
        mInputView->setContent(text);
    else
        showFailedRequest();
}

void VoiceCommandRunner::run(const QString &text, int ipId)
{
    if (text.size() < 2) {
        mInputView->setContent(QLatin1Char('"') + text + QStringLiteral("\" : 内容太短啦！"));
        mStatus.active = false;
        mInputView->toHide();
        return;
    }
    const QString stripped = TextUtils::withoutSpokenMarks(text);
    if (handleCommand(stripped)) {
        mStatus.handled = true;
        endCommand();
        return;
    }
    if (checkedSpeechLanguageRow(mUserPreferences.recognitionLanguage) != 0) {
        runWebSearch(text, ipId);
        return;
    }

    mStatus.analyzing = true;
    const quint64 session = mSessionSerial;
    QPointer<VoiceCommandRunner> self(this);
    // A time-out is followed by the cancelled request's error: the first outcome counts.
    auto answered = std::make_shared<bool>(false);
    mHttpManager->analyzeWord(
        stripped, mServiceCategory, ipId, APP_VERSION,
        [self, session, stripped, answered](bool ok, SemanticParsingResult result) {
            if (std::exchange(*answered, true))
                return;
            if (self)
                self->onAnalyzeWordResult(session, stripped, ok, result);
        },
        [self, session, answered](QString url) {
            if (std::exchange(*answered, true))
                return;
            qCWarning(lcVoice) << "semantic parsing timed out:" << HttpRequest::loggable(url);
            if (self)
                self->onAnalyzeWordFailure(session);
        },
        [self, session, answered](QString url, QNetworkReply::NetworkError error) {
            if (std::exchange(*answered, true))
                return;
            qCWarning(lcVoice) << "semantic parsing failed:" << error << HttpRequest::loggable(url);
            if (self)
                self->onAnalyzeWordFailure(session);
        });
}

// Other dictation languages than Mandarin: a web search of the words as recognised.
void VoiceCommandRunner::runWebSearch(const QString &words, int ipId)
{
    const TranslateLanguage &target = translateLanguageAt(mUserPreferences.voiceTranslateTargetLanguage,
                                                          PreferenceDefaults::voiceTranslateTargetLanguage);
    if (!target.name.contains(QStringLiteral("繁体"))) {
        openWebSearch(words);
        return;
    }
    // A failed conversion searches for the words as recognised.
    const quint64 session = mSessionSerial;
    const auto search = [this, session, words](const QString &converted) {
        if (session != mSessionSerial) {
            qCDebug(lcVoice) << "web search dropped: a new session started during the conversion";
            return;
        }
        openWebSearch(converted.isEmpty() ? words : converted);
    };
    mOutput->postConversion(ipId, translateSourceCode(mUserPreferences.voiceTranslateSourceLanguage), words, search);
}

void VoiceCommandRunner::openWebSearch(const QString &words)
{
    bool opened = false;
    const QString host = ServiceConfig::getInstance().value(ServiceConfig::SearchHost);
    if (ServiceConfig::getInstance().require(QStringLiteral("web search"), {ServiceConfig::SearchHost})) {
        QUrl url;
        url.setScheme(QStringLiteral("https"));
        url.setAuthority(host);
        url.setPath(QStringLiteral("/s"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("wd"), encodedWords(words));
        url.setQuery(query);
        opened = url.isValid() && openAddress(url);
        qCDebug(lcVoice) << "web search, words length" << words.size() << "opened" << opened;
    }
    if (!opened)
        showFailedRequest();
    endCommand();
}

void VoiceCommandRunner::onAnalyzeWordResult(quint64 session, const QString &text, bool ok,
                                         const SemanticParsingResult &result)
{
    if (session != mSessionSerial) {
        qCDebug(lcVoice) << "semantic answer of an earlier session dropped";
        return;
    }
    if (!ok) {
        mInputView->setContent(QLatin1Char('"') + text + QStringLiteral("\" : 没听懂您说的。"));
    } else if (mStatus.active && mStatus.analyzing) {
        handleIntent(result);
    } else {
        return;
    }
    mStatus.analyzing = false;
    endCommand();
}

void VoiceCommandRunner::onAnalyzeWordFailure(quint64 session)
{
    if (session != mSessionSerial) {
        qCDebug(lcVoice) << "semantic failure of an earlier session dropped";
        return;
    }
    showFailedRequest();
    mStatus.analyzing = false;
    endCommand();
}

bool VoiceCommandRunner::handleCommand(QString text)
{
    if (text.size() < 2) {
        showFailedRequest();
        return true;
    }
    const BuiltinCommand *command = findBuiltinCommand(text);
    if (!command)
        return checkLocalCommand(text);

    WinUtils *winUtils = WinUtils::getInstance();
    switch (command->action) {
    case BuiltinAction::BackDesktop:
        mInputView->setContent(command->barText);
        winUtils->backDesktop();
        break;
    case BuiltinAction::SelectAll:
        mInputView->setContent(command->barText);
        winUtils->selectAll();
        break;
    case BuiltinAction::Backspace:
        mInputView->setContent(command->barText);
        winUtils->backspace();
        break;
    case BuiltinAction::DeleteFile:
        mInputView->setContent(command->barText);
        winUtils->deleteFile();
        break;
    case BuiltinAction::ShowDeviceSettings:
        mInputView->showMainView(kDeviceSettingsPage);
        break;
    case BuiltinAction::ShowExplain:
        mInputView->showExplain();
        break;
    case BuiltinAction::OpenApplication: {
        const DesktopApplication *application = desktopApplication(command->application);
        showOpened(application && DesktopLauncher::launch(*application), QStringLiteral("正在打开") + text);
        break;
    }
    }
    return true;
}

bool VoiceCommandRunner::checkLocalCommand(QString text)
{
    for (const CommandWord &word : qAsConst(mCommandWords)) {
        if (word.keyword.compare(text, Qt::CaseInsensitive) != 0)
            continue;
        switch (word.type) {
        case 0: {
            const QUrl url(word.target, QUrl::TolerantMode);
            showOpened(!word.target.isEmpty() && url.isValid() && openAddress(url),
                       QStringLiteral("正在打开网站"));
            return true;
        }
        case 1:
            showOpened(openLocalPath(word.target), QStringLiteral("正在打开文件..."));
            return true;
        case 2:
            showOpened(openLocalPath(word.target), QStringLiteral("正在打开文件夹..."));
            return true;
        case 3:
            pressCommandKeys(word.pro);
            return true;
        default:
            break; // a type of a later edition: the next word may still match
        }
    }
    return false;
}

// Key-down of each code in order, then key-up in reverse; the modifiers are
// keys of their own. Parts that are no number are skipped: reading them as
// code 0 would type an "a" into the user's document.
void VoiceCommandRunner::pressCommandKeys(const QString &pro)
{
    QVector<quint16> codes;
    for (const QString &part : pro.split(kPartSeparator, Qt::KeepEmptyParts)) {
        bool ok = false;
        const int code = part.toInt(&ok, 10);
        if (ok)
            codes << quint16(code & 0xFFFF);
    }
    qCDebug(lcVoice) << "command word shortcut:" << codes.size() << "keys";
    WinUtils *winUtils = WinUtils::getInstance();
    for (const quint16 code : qAsConst(codes))
        winUtils->sendKeyboard(code, true);
    for (auto it = codes.crbegin(); it != codes.crend(); ++it)
        winUtils->sendKeyboard(*it, false);
}

void VoiceCommandRunner::handleIntent(SemanticParsingResult result)
{
    // The words are the user's: their lengths only. The addresses without
    // their query, on a line of their own that they share.
    qCDebug(lcVoice) << "handleIntent structure length:" << result.structure.size()
                     << "serviceCategory:" << result.serviceCategory << "serviceModel:" << result.serviceModel
                     << "saveService:" << result.saveService << "isSearch:" << result.isSearch
                     << "enableUrl:" << result.enableUrl << "searchWord length:" << result.searchWord.size()
                     << "hintContent length:" << result.hintContent.size();
    constexpr int share = TextUtils::kLogExcerptBytes / 2;
    qCDebug(lcVoice) << "handleIntent website:" << TextUtils::logExcerpt(HttpRequest::loggable(result.website), share)
                     << "searchUrl:" << TextUtils::logExcerpt(HttpRequest::loggable(result.searchUrl), share);

    if (result.saveService != 0 && !result.searchUrl.isEmpty())
        mUserHabits = PreferencesUtils::getInstance()->updateUserHabit(result.serviceCategory, result.website,
                                                                       result.searchUrl);

    switch (result.serviceCategory) {
    case kCategoryLocalFile:
    case kCategoryLocalFolder:
        if (!serverReachedOverHttps()) {
            qCWarning(lcVoice) << "local file or folder of the answer refused: the server is not reached over https";
            showFailedRequest();
            return;
        }
        showOpened(openLocalPath(result.website), QStringLiteral("正在打开..."));
        return;
    case kCategoryHint:
        mInputView->setContent(QStringLiteral("正在打开..."));
        return;
    case kCategoryTickets: {
        const QStringList parts = result.searchWord.split(kPartSeparator, Qt::KeepEmptyParts);
        const QString from = parts.value(0);
        const QString to = parts.value(1);
        bool opened = true;
        if (parts.size() == 3) {
            QString address = result.searchUrl;
            address.replace(QStringLiteral("*from*"), encodedWords(from));
            address.replace(QStringLiteral("*to*"), encodedWords(to));
            address.replace(QStringLiteral("*date*"), encodedWords(parts.at(2)));
            opened = openWebAddress(address);
        }
        showOpened(opened, QStringLiteral("正在查询：从%1到%2的票").arg(from, to));
        return;
    }
    case kCategoryNotUnderstood:
        mInputView->setContent(QString());
        mInputView->setVoiceSearchViewStyle(1);
        mInputView->showFace(0);
        return;
    default:
        handleIntentByModel(result);
        return;
    }
}

void VoiceCommandRunner::handleIntentByModel(const SemanticParsingResult &result)
{
    const bool hasHabit = mUserHabits.contains(result.serviceCategory);
    const UserHabit habit = mUserHabits.value(result.serviceCategory);
    const bool search = result.isSearch != 0;
    bool fill = search;

    // A search address is a pattern whose "*" take the words; a site is opened as it is.
    QString pattern;
    const char *label = nullptr;
    switch (result.serviceModel) {
    case GeneralSearch:
        if (search)
            pattern = hasHabit ? habit.searchUrl : result.searchUrl;
        else
            pattern = hasHabit ? habit.website : result.website;
        label = "通用搜索主题url:";
        break;
    case SwitchTheme:
        mServiceCategory = result.serviceCategory;
        if (search)
            pattern = result.enableUrl == 0 && hasHabit ? habit.searchUrl : result.searchUrl;
        else
            pattern = result.enableUrl == 0 && hasHabit ? habit.website : result.website;
        label = "切换对应主题url:";
        break;
    case KeepTheme:
        if (search && result.searchWord.isEmpty()) {
            pattern = result.website;
            fill = false;
        } else if (search) {
            pattern = hasHabit && !habit.searchUrl.isEmpty() ? habit.searchUrl : result.searchUrl;
        } else {
            pattern = hasHabit ? habit.website : result.website;
        }
        label = "保留当前主题url:";
        break;
    default:
        return;
    }
    // The pattern, not the filled address: the words are the user's.
    qCDebug(lcVoice) << label << TextUtils::logExcerpt(HttpRequest::loggable(pattern));
    const QString address =
        fill ? QString(pattern).replace(QLatin1Char('*'), encodedWords(result.searchWord)) : pattern;
    showOpened(openWebAddress(address), search ? QStringLiteral("正在搜索:") + result.searchWord
                                               : QStringLiteral("正在打开网站..."));
}
