// Every parser of the server's JSON answers (and of the translation and
// geolocation answers) on the same arbitrary body.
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
    return 0;
}
