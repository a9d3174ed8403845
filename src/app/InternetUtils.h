#pragma once

#include <QObject>

class QTimer;

// Holds the computer's network availability and announces its changes.
class InternetUtils : public QObject
{
    Q_OBJECT
public:
    static InternetUtils *getInstance();
    ~InternetUtils() override;

    // 0 when the second flag is set, otherwise 1 when the first is set, else -1.
    int status();

signals:
    void signalInternetStateChange(bool available);

private:
    InternetUtils();

    QTimer *mTimer = nullptr;
    bool mIsConnected = false;
    bool mIsChecking = false;
};
