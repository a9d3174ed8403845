#pragma once
// Test helper: every field of a record as a compact JSON object, so a test can
// compare a whole record with one expected text.

#include "server/JsonUtils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace recordjson {

inline QJsonObject of(const VersionInfo &r)
{
    return {{"id", r.id}, {"version", r.version}, {"description", r.description}, {"file", r.file},
            {"date", r.date}, {"enable", r.enable}, {"user", r.user}};
}

inline QJsonObject of(const DeviceInfo &r)
{
    return {{"id", r.id}, {"vid", r.vid}, {"pid", r.pid}, {"customerName", r.customerName},
            {"customerCode", r.customerCode}, {"homeImage", r.homeImage}, {"explainImage", r.explainImage},
            {"navImage", r.navImage}, {"url", r.url}, {"enable", r.enable}, {"isIFlySpeech", r.isIFlySpeech}};
}

inline QJsonObject of(const DirectUI &r)
{
    return {{"id", r.id}, {"softwareName", r.softwareName}, {"uiName", r.uiName}, {"edit", r.edit}};
}

inline QJsonObject of(const Device &r)
{
    return {{"id", r.id}, {"dongleFlashID", r.dongleFlashID}, {"remoteFlashID", r.remoteFlashID},
            {"customerCode", r.customerCode}, {"createDate", r.createDate}, {"online", r.online}};
}

inline QJsonObject of(const DeviceRecord &r)
{
    return {{"id", r.id}, {"device", r.device}, {"dongleFlashID", r.dongleFlashID},
            {"remoteFlashID", r.remoteFlashID}, {"ip", r.ip}, {"appVersion", r.appVersion},
            {"bootTime", r.bootTime}, {"shutdownTime", r.shutdownTime}, {"systemVersion", r.systemVersion}};
}

inline QJsonObject of(const DeviceOpenTime &r)
{
    return {{"id", r.id}, {"time", r.time}};
}

inline QJsonObject of(const IpInfo &r)
{
    return {{"id", r.id}, {"ip", r.ip}, {"country", r.country}, {"country_id", r.country_id},
            {"area", r.area}, {"area_id", r.area_id}, {"region", r.region}, {"region_id", r.region_id},
            {"city", r.city}, {"city_id", r.city_id}, {"county", r.county}, {"county_id", r.county_id},
            {"isp", r.isp}, {"isp_id", r.isp_id}};
}

inline QJsonObject of(const CalendarPhrases &r)
{
    return {{"id", r.id}, {"title", r.title}, {"content", r.content}, {"link", r.link}, {"level", r.level}};
}

inline QJsonObject of(const SemanticParsingResult &r)
{
    return {{"structure", r.structure}, {"serviceCategory", r.serviceCategory},
            {"serviceModel", r.serviceModel}, {"saveService", r.saveService}, {"isSearch", r.isSearch},
            {"enableUrl", r.enableUrl}, {"website", r.website}, {"searchUrl", r.searchUrl},
            {"searchWord", r.searchWord}, {"hintContent", r.hintContent}};
}

inline QJsonObject of(const AnalyzeResult &r)
{
    return {{"nounConcept", r.nounConcept}, {"category", r.category}, {"applyDst", r.applyDst},
            {"searchDst", r.searchDst}, {"keyword", r.keyword}, {"active", r.active},
            {"weight", r.weight}, {"serviceName", r.serviceName}};
}

inline QJsonObject of(const BaiduTranslateMessage &r)
{
    QJsonArray segments;
    for (const BaiduTranslateResult &s : r.trans_result)
        segments.append(QJsonObject{{"src", s.src}, {"dst", s.dst}});
    return {{"isError", r.isError}, {"error_code", r.error_code}, {"error_msg", r.error_msg},
            {"from", r.from}, {"to", r.to}, {"trans_result", segments}};
}

inline QJsonObject of(const HttpResult &r)
{
    return {{"code", r.code}, {"msg", r.msg}};
}

template <typename Record>
QJsonArray of(const QList<Record> &list)
{
    QJsonArray array;
    for (const Record &r : list)
        array.append(of(r));
    return array;
}

inline QByteArray text(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

inline QByteArray text(const QJsonArray &a)
{
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

// Parses a compact expectation written in a test table.
inline QJsonValue parse(const QByteArray &json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

} // namespace recordjson
