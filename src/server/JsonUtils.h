#pragma once

#include "AnalyzeResult.h"
#include "BaiduTranslateMessage.h"
#include "CalendarPhrases.h"
#include "Device.h"
#include "DeviceInfo.h"
#include "DeviceOpenTime.h"
#include "DeviceRecord.h"
#include "DirectUI.h"
#include "HttpResult.h"
#include "IpInfo.h"
#include "SemanticParsingResult.h"
#include "TextRecord.h"
#include "VersionInfo.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Turns answer bodies into records, and records into request bodies.
// Parsers fill only what the answer holds; true means the answer is usable.
class JsonUtils
{
public:
    JsonUtils() = default;

    // Envelope answers of the maker's server ({"code", "msg", "data"}).
    static bool getVersionInfo(const QByteArray &body, VersionInfo *info);
    static bool getDeviceOpenTime(const QByteArray &body, DeviceOpenTime *openTime);
    // The list parsers append; they never clear the list first.
    static bool getDeviceInfoList(const QByteArray &body, QList<DeviceInfo> *list);
    static bool getDirectUIList(const QByteArray &body, QList<DirectUI> *list);
    static bool getDevice(const QByteArray &body, Device *device);
    static bool getDeviceRecord(const QByteArray &body, DeviceRecord *record);
    static bool getCalendarPhrases(const QByteArray &body, CalendarPhrases *phrases);
    static bool parseSemanticParsingResult(const QByteArray &body, SemanticParsingResult *result);
    static bool getAnalyzeResult(const QByteArray &body, AnalyzeResult *result);
    static VersionInfo parseVersionInfo(const QByteArray &body, int *unused);

    // The geolocation answer: its code is not the maker's and is not tested.
    static bool getIpInfo(const QByteArray &body, IpInfo *info);

    // The translation service's answer.
    static bool getBaiduTranslateResult(const QByteArray &body, BaiduTranslateMessage *message);
    static BaiduTranslateMessage jsonParse(const QString &text);

    // The short answer of a text-record upload; success is code 1.
    static HttpResult parseBaseMsg(const QByteArray &body);

    // Request bodies: the sent fields as indented JSON.
    static QByteArray toJson(const Device &device);
    static QByteArray toJson(const DeviceRecord &record);
    static QByteArray toJson(const IpInfo &info);
    static QByteArray toJson(const TextRecord &record);
};
