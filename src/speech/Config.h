#pragma once

#include <QString>

// Parameters of a request to Baidu's open speech recognition endpoint, rendered as
// the request address and as a JSON parameter text.
class Config
{
public:
    Config();

    void setCuid(const QString &cuid);
    void setFormat(const QString &format);
    void setApikey(const QString &apikey);
    void setSecretkey(const QString &secretkey);
    void setRequestId(const QString &requestId);
    void setTaskId(int taskId);
    void setAppid(int appid);

    int getTruncDataSize() const;
    // Percent-encoding of the UTF-8 bytes; only letters, digits and -._~ stay.
    static QString encode(const QString &text);
    QString getUrl() const;
    QString toParamJson() const;

private:
    QString cuid;
    int taskId;
    QString format;
    int appid;
    QString apikey;
    QString secretkey;
    QString requestId;
    int sampleRate;
    int truncSize;
    QString url;
};
