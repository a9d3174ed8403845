#pragma once

#include "app/CommandWord.h"

#include <QList>
#include <QMetaType>
#include <QSettings>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>

// One installed application: display name (or a command word's target), the
// command word's pro, and the folder it is installed in.
struct RegeditApp
{
    QString name;
    QString pro;
    QString path;
};

Q_DECLARE_METATYPE(RegeditApp)

// Lists installed applications from the system's uninstall registry. Only
// Windows has one; elsewhere the lists are empty. The registry is reached
// through a settings source that tests replace with a fixture.
class RegeditManager : public QThread
{
    Q_OBJECT

public:
    using SettingsSource = std::function<std::unique_ptr<QSettings>()>;

    static RegeditManager *getInstance();

    QList<RegeditApp> getRegeditApp();
    void loadRegeditApp(QList<CommandWord> commandWords);

    // Null restores the system's own source.
    void setSettingsSource(SettingsSource source);

signals:
    void signalBuildRegeditApps(QList<RegeditApp> datas);

protected:
    void run() override;

private:
    RegeditManager();
    std::unique_ptr<QSettings> openRegistry() const;
    static QString installFolder(const QSettings &settings);

    QList<CommandWord> mCommandWords;
    SettingsSource mSource;
};
