// Every parser of the server's JSON answers (and of the translation and
// geolocation answers) on the same arbitrary body, and the excerpt of it that a
// log line shows.
#include "app/TextUtils.h"
#include "server/JsonUtils.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), int(size));

    VersionInfo version;
    JsonUtils::getVersionInfo(body, &version);
    JsonUtils::parseVersionInfo(body, nullptr);
    DeviceOpenTime openTime;
    JsonUtils::getDeviceOpenTime(body, &openTime);
    QList<DeviceInfo> devices;
    const bool devicesOk = JsonUtils::getDeviceInfoList(body, &devices);
    QList<DirectUI> directUIs;
    JsonUtils::getDirectUIList(body, &directUIs);
    Device device;
    JsonUtils::getDevice(body, &device);
    DeviceRecord record;
    JsonUtils::getDeviceRecord(body, &record);
    CalendarPhrases phrases;
    JsonUtils::getCalendarPhrases(body, &phrases);
    SemanticParsingResult semantic;
    JsonUtils::parseSemanticParsingResult(body, &semantic);
    AnalyzeResult analyze;
    JsonUtils::getAnalyzeResult(body, &analyze);
    IpInfo ipInfo;
    JsonUtils::getIpInfo(body, &ipInfo);
    BaiduTranslateMessage translation;
    JsonUtils::getBaiduTranslateResult(body, &translation);
    JsonUtils::jsonParse(QString::fromUtf8(body));
    JsonUtils::parseBaseMsg(body);

    // A refused answer adds no entry to a list.
    if (!devicesOk && !devices.isEmpty())
        std::abort();

    // The log shows it escaped, within its budget (the quotes and the length aside).
    for (const int budget : {TextUtils::kLogExcerptBytes, 7}) {
        for (const QString &shown : {TextUtils::logExcerpt(body, budget).text,
                                     TextUtils::logExcerpt(QString::fromUtf8(body), budget).text}) {
            if (shown.toUtf8().size() > budget + 32)
                std::abort();
            for (const uint c : shown.toUcs4()) {
                const QChar::Category category = QChar::category(c);
                if (!QChar::isPrint(c) || category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
                    std::abort();
            }
        }
    }
    return 0;
}
