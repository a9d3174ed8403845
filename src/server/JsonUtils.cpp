#include "JsonUtils.h"
#include "app/Logging.h"
#include "app/TextUtils.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

enum class Envelope {
    Rejected, // not JSON, not an object, or a code other than 1
    NoData,   // code 1 without "data"
    Data,
};

// Opens the maker's envelope. A top-level array has no code and is rejected.
Envelope openEnvelope(const QByteArray &body, QJsonValue *data, QString *msg = nullptr)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return Envelope::Rejected;
    const QJsonObject object = doc.object();
    const int code = object.contains("code") ? object.value("code").toInt() : 0;
    if (msg && object.contains("msg"))
        *msg = object.value("msg").toString();
    if (code != 1)
        return Envelope::Rejected;
    if (!object.contains("data"))
        return Envelope::NoData;
    *data = object.value("data");
    return Envelope::Data;
}

void read(const QJsonObject &o, const char *key, int *field)
{
    if (o.contains(QLatin1String(key)))
        *field = o.value(QLatin1String(key)).toInt();
}

void read(const QJsonObject &o, const char *key, QString *field)
{
    if (o.contains(QLatin1String(key)))
        *field = o.value(QLatin1String(key)).toString();
}

// Only a JSON string counts; any other type leaves the field alone.
bool readString(const QJsonObject &o, const char *key, QString *field)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        return false;
    *field = v.toString();
    return true;
}

void fill(const QJsonObject &o, VersionInfo *r)
{
    read(o, "id", &r->id);
    read(o, "version", &r->version);
    read(o, "description", &r->description);
    read(o, "file", &r->file);
    read(o, "date", &r->date);
    read(o, "enable", &r->enable);
    read(o, "user", &r->user);
}

void fill(const QJsonObject &o, DeviceInfo *r)
{
    read(o, "id", &r->id);
    read(o, "vid", &r->vid);
    read(o, "pid", &r->pid);
    read(o, "customerName", &r->customerName);
    read(o, "customerCode", &r->customerCode);
    read(o, "homeImage", &r->homeImage);
    read(o, "explainImage", &r->explainImage);
    read(o, "navImage", &r->navImage);
    read(o, "url", &r->url);
    read(o, "enable", &r->enable);
    read(o, "isIFlySpeech", &r->isIFlySpeech);
}

void fill(const QJsonObject &o, DirectUI *r)
{
    read(o, "id", &r->id);
    read(o, "softwareName", &r->softwareName);
    read(o, "uiName", &r->uiName);
    read(o, "edit", &r->edit);
}

void fill(const QJsonObject &o, DeviceOpenTime *r)
{
    read(o, "id", &r->id);
    read(o, "time", &r->time);
}

void fill(const QJsonObject &o, Device *r)
{
    read(o, "id", &r->id);
    read(o, "dongleFlashID", &r->dongleFlashID);
    read(o, "remoteFlashID", &r->remoteFlashID);
    read(o, "customerCode", &r->customerCode);
}

void fill(const QJsonObject &o, DeviceRecord *r)
{
    read(o, "id", &r->id);
    read(o, "device", &r->device);
    read(o, "dongleFlashID", &r->dongleFlashID);
    read(o, "remoteFlashID", &r->remoteFlashID);
    read(o, "appVersion", &r->appVersion);
    read(o, "bootTime", &r->bootTime);
    read(o, "shutdownTime", &r->shutdownTime);
}

void fill(const QJsonObject &o, CalendarPhrases *r)
{
    read(o, "id", &r->id);
    read(o, "title", &r->title);
    read(o, "content", &r->content);
    read(o, "link", &r->link);
    read(o, "level", &r->level);
}

void fill(const QJsonObject &o, SemanticParsingResult *r)
{
    read(o, "structure", &r->structure);
    read(o, "serviceCategory", &r->serviceCategory);
    read(o, "serviceModel", &r->serviceModel);
    read(o, "saveService", &r->saveService);
    read(o, "isSearch", &r->isSearch);
    read(o, "enableUrl", &r->enableUrl);
    read(o, "website", &r->website);
    read(o, "searchUrl", &r->searchUrl);
    read(o, "searchWord", &r->searchWord);
    read(o, "hintContent", &r->hintContent);
}

void fill(const QJsonObject &o, AnalyzeResult *r)
{
    read(o, "nounConcept", &r->nounConcept);
    read(o, "category", &r->category);
    read(o, "applyDst", &r->applyDst);
    read(o, "searchDst", &r->searchDst);
    read(o, "keyword", &r->keyword);
    read(o, "active", &r->active);
    read(o, "weight", &r->weight);
    read(o, "serviceName", &r->serviceName);
}

void fill(const QJsonObject &o, IpInfo *r)
{
    read(o, "id", &r->id);
    read(o, "ip", &r->ip);
    read(o, "country", &r->country);
    read(o, "country_id", &r->country_id);
    read(o, "area", &r->area);
    read(o, "area_id", &r->area_id);
    read(o, "region", &r->region);
    read(o, "region_id", &r->region_id);
    read(o, "city", &r->city);
    read(o, "city_id", &r->city_id);
    read(o, "county", &r->county);
    read(o, "county_id", &r->county_id);
    read(o, "isp", &r->isp);
    read(o, "isp_id", &r->isp_id);
}

// An object record: only an answer with "data" fills it and counts as usable.
template <typename Record>
Envelope parseObject(const QByteArray &body, Record *record, QString *msg = nullptr)
{
    QJsonValue data;
    const Envelope envelope = openEnvelope(body, &data, msg);
    if (envelope == Envelope::Data)
        fill(data.toObject(), record);
    return envelope;
}

// A list record: code 1 without "data" is an empty list.
template <typename Record>
bool parseList(const QByteArray &body, QList<Record> *list)
{
    QJsonValue data; // left undefined (no items) unless the answer holds "data"
    const Envelope envelope = openEnvelope(body, &data);
    const QJsonArray array = data.toArray();
    for (const QJsonValue &element : array) {
        Record record;
        fill(element.toObject(), &record);
        list->append(record);
    }
    return envelope != Envelope::Rejected;
}

void readTranslation(const QJsonObject &o, BaiduTranslateMessage *message)
{
    if (readString(o, "error_code", &message->error_code))
        message->isError = true;
    if (readString(o, "error_msg", &message->error_msg))
        message->isError = true;
    readString(o, "from", &message->from);
    readString(o, "to", &message->to);
    const QJsonValue results = o.value("trans_result");
    if (!results.isArray())
        return;
    const QJsonArray array = results.toArray();
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            continue;
        BaiduTranslateResult segment;
        readString(element.toObject(), "src", &segment.src);
        readString(element.toObject(), "dst", &segment.dst);
        message->trans_result.append(segment);
    }
}

QByteArray indented(const QJsonObject &object)
{
    return QJsonDocument(object).toJson();
}

} // namespace

bool JsonUtils::getVersionInfo(const QByteArray &body, VersionInfo *info)
{
    // Without "data" there is no version: an empty one must not look newer.
    return parseObject(body, info) == Envelope::Data;
}

bool JsonUtils::getDeviceOpenTime(const QByteArray &body, DeviceOpenTime *openTime)
{
    qCDebug(lcServer).noquote() << "parseDeviceOpenTime:" << TextUtils::logExcerpt(body);
    // Without "data" there is no delay: it must not read as a delay of 0.
    return parseObject(body, openTime) == Envelope::Data;
}

bool JsonUtils::getDeviceInfoList(const QByteArray &body, QList<DeviceInfo> *list)
{
    return parseList(body, list);
}

bool JsonUtils::getDirectUIList(const QByteArray &body, QList<DirectUI> *list)
{
    qCDebug(lcServer).noquote() << "getDirectUIList:" << TextUtils::logExcerpt(body);
    return parseList(body, list);
}

bool JsonUtils::getDevice(const QByteArray &body, Device *device)
{
    QString msg;
    const Envelope envelope = parseObject(body, device, &msg);
    if (envelope == Envelope::NoData)
        qCDebug(lcServer).noquote() << "error:" << TextUtils::logExcerpt(msg) << "\n";
    return envelope == Envelope::Data;
}

bool JsonUtils::getDeviceRecord(const QByteArray &body, DeviceRecord *record)
{
    return parseObject(body, record) == Envelope::Data;
}

bool JsonUtils::getCalendarPhrases(const QByteArray &body, CalendarPhrases *phrases)
{
    return parseObject(body, phrases) == Envelope::Data;
}

bool JsonUtils::parseSemanticParsingResult(const QByteArray &body, SemanticParsingResult *result)
{
    result->serviceCategory = 0;
    result->serviceModel = 0;
    result->isSearch = 0;
    return parseObject(body, result) == Envelope::Data;
}

bool JsonUtils::getAnalyzeResult(const QByteArray &body, AnalyzeResult *result)
{
    result->nounConcept = 0;
    result->category = 0;
    result->active = 0;
    result->weight = 0;
    return parseObject(body, result) == Envelope::Data;
}

VersionInfo JsonUtils::parseVersionInfo(const QByteArray &body, int *unused)
{
    Q_UNUSED(unused)
    VersionInfo info;
    getVersionInfo(body, &info);
    return info;
}

bool JsonUtils::getIpInfo(const QByteArray &body, IpInfo *info)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return false;
    if (doc.isArray())
        return true;
    const QJsonObject object = doc.object();
    if (object.contains("data"))
        fill(object.value("data").toObject(), info);
    return true;
}

bool JsonUtils::getBaiduTranslateResult(const QByteArray &body, BaiduTranslateMessage *message)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return false;
    if (doc.isArray())
        return true;
    readTranslation(doc.object(), message);
    return true;
}

BaiduTranslateMessage JsonUtils::jsonParse(const QString &text)
{
    // The answer carries the user's text and its translation: only the size.
    qCDebug(lcServer) << "jsonParse:" << text.size() << "characters";
    BaiduTranslateMessage message;
    QJsonParseError error;
    // UTF-8, so that text outside Latin-1 survives.
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return message;
    readTranslation(doc.object(), &message);
    return message;
}

HttpResult JsonUtils::parseBaseMsg(const QByteArray &body)
{
    HttpResult result;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return result;
    const QJsonObject object = doc.object();
    read(object, "code", &result.code);
    qCDebug(lcServer).noquote() << "code:" << result.code << "\n";
    read(object, "msg", &result.msg);
    // The text-record upload answers with the user's text: only its length.
    qCDebug(lcServer).noquote() << "msg:" << result.msg.size() << "characters\n";
    return result;
}

QByteArray JsonUtils::toJson(const Device &device)
{
    QJsonObject o;
    o.insert("dongleFlashID", device.dongleFlashID);
    o.insert("remoteFlashID", device.remoteFlashID);
    o.insert("customerCode", device.customerCode);
    o.insert("createDate", device.createDate);
    o.insert("online", device.online);
    return indented(o);
}

QByteArray JsonUtils::toJson(const DeviceRecord &record)
{
    QJsonObject o;
    o.insert("device", record.device);
    o.insert("dongleFlashID", record.dongleFlashID);
    o.insert("remoteFlashID", record.remoteFlashID);
    o.insert("ip", record.ip);
    o.insert("appVersion", record.appVersion);
    o.insert("systemVersion", record.systemVersion);
    return indented(o);
}

QByteArray JsonUtils::toJson(const IpInfo &info)
{
    QJsonObject o;
    o.insert("ip", info.ip);
    o.insert("country", info.country);
    o.insert("country_id", info.country_id);
    o.insert("area", info.area);
    o.insert("area_id", info.area_id);
    o.insert("region", info.region);
    o.insert("region_id", info.region_id);
    o.insert("city", info.city);
    o.insert("city_id", info.city_id);
    o.insert("county", info.county);
    o.insert("county_id", info.county_id);
    o.insert("isp", info.isp);
    o.insert("isp_id", info.isp_id);
    return indented(o);
}

QByteArray JsonUtils::toJson(const TextRecord &record)
{
    QJsonObject o;
    o.insert("ip", record.ip);
    o.insert("from", record.from);
    o.insert("to", record.to);
    o.insert("src", record.src);
    o.insert("dst", record.dst);
    o.insert("type", record.type);
    return indented(o);
}
