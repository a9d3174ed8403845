#pragma once

#include <QDBusConnection>
#include <QObject>

// Turns the system's "about to sleep" and "woken up" into signals: logind's
// PrepareForSleep(bool) on the system bus. Without a reachable bus it simply
// never signals.
class SleepNotification : public QObject
{
    Q_OBJECT

public:
    SleepNotification();
    // Listens on the given bus instead of the system bus (tests use a private bus).
    explicit SleepNotification(const QDBusConnection &bus);
    ~SleepNotification() override;

    void sleep();
    void wake();

    bool isListening() const;

signals:
    void signalSleepApp();
    void signalWakeApp();

public slots:
    // logind's PrepareForSleep: true before sleeping, false after waking.
    void onPrepareForSleep(bool start);

private:
    void listen();

    QDBusConnection mBus;
    bool mListening = false;
};
