#pragma once

#include <QString>

// One event sent by the speech relay on a recognition connection.
class SocketMessage
{
public:
    enum Type {
        ON_START_WORKING = 48,
        ON_START = 49,
        ON_END = 50,
        ON_FLUSH = 51,
        ON_FINISH = 52,
        ON_LONG_SPEECH_END = 53,
        ON_ERROR = 54,
        ON_CANCEL = 55,
        ON_PARAMS_ACK = 56,
        ON_END_ACK = 57,
    };

    int type = 0;
    int code = 0;
    QString data;
    int ack = 0;
};
