#pragma once

#include <QObject>
#include <QString>

// Start at login, as an XDG autostart entry (<config>/autostart/VelmoraV2.desktop).
// The answer is the entry's real state; a change that cannot be made answers false.
class AppAutoRunUtils : public QObject
{
    Q_OBJECT

public:
    static AppAutoRunUtils *getInstance();

    bool isAppAutoRun();
    bool setAppAutoRun(bool autoRun);

    static QString entryPath();
    // The Exec value for a program path, quoted and escaped for a desktop entry.
    static QString execValue(const QString &programPath);

signals:
    void signalChangeAutoRun(bool autoRun);

private:
    AppAutoRunUtils() = default;
};
