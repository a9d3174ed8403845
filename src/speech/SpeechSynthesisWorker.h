#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

// Fetches spoken clips on the text-to-speech thread: a token, then the MP3
// audio of one text, each through a blocking GET.
class SpeechSynthesisWorker : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // A new access token; empty when the request fails or the answer has none.
    QString getToken();
    static QString parseToken(QByteArray answer);
    // Percent-encoding of the UTF-8 bytes; only letters, digits and "-._~" stay.
    static QString urlEncode(QString text);

public slots:
    void onSpeechSynthesis(QString text, int per, int spd, int pit, int vol);

signals:
    void signalResult(QByteArray data);
    // The request brought no clip (no answer, an empty one, or no configuration).
    void signalNoClip();

private:
    struct Request {
        QString text;
        int per, spd, pit, vol;
    };
    void fetch(const Request &request);

    // The blocking requests wait in a local event loop, which also delivers
    // the next request; it waits here so clips keep the order of the texts.
    QList<Request> mRequests;
    bool mBusy = false;
};
