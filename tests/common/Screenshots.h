#pragma once
// Window pictures for people to look at: <build>/screenshots/<window>-<page>.png.

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QWidget>

namespace velmora_test {

inline QString screenshotDir()
{
    // VELMORA_TEST_BIN_DIR is <build>/tests.
    const QString bin = qEnvironmentVariable("VELMORA_TEST_BIN_DIR", QCoreApplication::applicationDirPath());
    const QString dir = QDir(bin).absoluteFilePath(QStringLiteral("../screenshots"));
    QDir().mkpath(dir);
    return QDir::cleanPath(dir);
}

// Renders the window as it is now and saves it; false when the file cannot be written.
inline bool saveScreenshot(QWidget *window, const QString &name)
{
    return window->grab().save(screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace velmora_test
