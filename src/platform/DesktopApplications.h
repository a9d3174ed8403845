#pragma once

#include <QString>
#include <QStringList>

// The desktop applications that stand in for the system applications the
// voice commands name. Each is known by its macOS bundle name; the ids are
// freedesktop desktop-file ids of its counterparts on the common Linux
// desktops, tried in order. An application without a counterpart has none.
struct DesktopApplication
{
    QString name;            // bundle name, e.g. "Calculator"
    QStringList desktopIds;
    QString defaultFor;      // tried first: the desktop's default handler of this type
};

constexpr int kDesktopApplicationCount = 45;

extern const DesktopApplication desktop_applications[kDesktopApplicationCount];

// The application of a bundle name, or null when the table has none.
const DesktopApplication *desktopApplication(const QString &name);
