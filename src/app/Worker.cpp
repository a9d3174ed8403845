#include "app/Worker.h"

#include "app/PreferenceKey.h"
#include "app/PreferencesUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSettings>

void Worker::onUpdate(const QString &key, const QVariant &value)
{
    const QString path = PreferencesUtils::preferencesFilePath();
    // QSettings cannot write into a folder that does not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings settings(path, QSettings::IniFormat);
    {
        QMutexLocker locker(&mMutex);
        settings.beginGroup(PreferenceKey::Group);
        settings.setValue(key, value);
        settings.endGroup();
    }
}
