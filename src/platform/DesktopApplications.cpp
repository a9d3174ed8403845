#include "platform/DesktopApplications.h"

namespace {
QStringList ids(std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *name : names)
        list << QString::fromLatin1(name) + QStringLiteral(".desktop");
    return list;
}
} // namespace

// Per application: GNOME first, then KDE, Xfce, MATE, Cinnamon, LXQt/LXDE and
// the common stand-alone programs; older ids follow the current ones.
const DesktopApplication desktop_applications[kDesktopApplicationCount] = {
    {QStringLiteral("Calculator"),
     ids({"org.gnome.Calculator", "gnome-calculator", "org.kde.kcalc", "galculator", "mate-calc",
          "qalculate-gtk"}),
     {}},
    {QStringLiteral("Calendar"), ids({"org.gnome.Calendar", "org.kde.korganizer"}), {}},
    {QStringLiteral("Automator"), {}, {}},
    {QStringLiteral("App Store"), ids({"org.gnome.Software", "org.kde.discover"}), {}},
    {QStringLiteral("Contacts"), ids({"org.gnome.Contacts", "org.kde.kaddressbook"}), {}},
    {QStringLiteral("Dashboard"), {}, {}},
    {QStringLiteral("Dictionary"), ids({"org.gnome.Dictionary", "mate-dictionary"}), {}},
    {QStringLiteral("DVD Player"),
     ids({"org.gnome.Totem", "org.kde.dragonplayer", "org.xfce.Parole", "parole", "vlc"}), {}},
    {QStringLiteral("FaceTime"), {}, {}},
    {QStringLiteral("Font Book"), ids({"org.gnome.font-viewer", "gnome-font-viewer", "org.kde.kfontview"}), {}},
    {QStringLiteral("iBooks"), ids({"org.gnome.Evince", "org.kde.okular", "atril", "xreader"}), {}},
    {QStringLiteral("Image Capture"),
     ids({"org.gnome.SimpleScan", "simple-scan", "org.kde.skanlite", "org.kde.skanpage", "xsane"}), {}},
    {QStringLiteral("iTunes"),
     ids({"org.gnome.Music", "org.gnome.Rhythmbox3", "rhythmbox", "org.kde.elisa", "audacious"}), {}},
    {QStringLiteral("Launchpad"), {}, {}},
    {QStringLiteral("Mail"),
     ids({"org.gnome.Evolution", "org.gnome.Geary", "org.kde.kmail2", "thunderbird", "org.mozilla.Thunderbird"}),
     {}},
    {QStringLiteral("Maps"), ids({"org.gnome.Maps", "org.kde.marble"}), {}},
    {QStringLiteral("Messages"), {}, {}},
    {QStringLiteral("Mission Control"), {}, {}},
    {QStringLiteral("Notes"), ids({"org.gnome.Notes", "org.kde.knotes", "xpad"}), {}},
    {QStringLiteral("Photo Booth"), ids({"org.gnome.Snapshot", "org.gnome.Cheese", "org.kde.kamoso"}), {}},
    {QStringLiteral("Photos"),
     ids({"org.gnome.Photos", "org.gnome.Shotwell", "shotwell", "org.kde.digikam", "org.gnome.eog",
          "org.kde.gwenview", "org.xfce.ristretto"}),
     {}},
    {QStringLiteral("QuickTime Player"),
     ids({"org.gnome.Totem", "org.kde.dragonplayer", "org.kde.haruna", "org.xfce.Parole", "parole", "vlc", "mpv"}),
     {}},
    {QStringLiteral("Reminders"), ids({"org.gnome.Todo", "org.kde.korganizer"}), {}},
    {QStringLiteral("Safari"),
     ids({"firefox-esr", "firefox", "chromium", "google-chrome", "org.gnome.Epiphany", "org.kde.falkon"}),
     QStringLiteral("x-scheme-handler/https")},
    {QStringLiteral("Stickies"), ids({"org.kde.knotes", "xpad"}), {}},
    {QStringLiteral("System Preferences"),
     ids({"org.gnome.Settings", "gnome-control-center", "systemsettings", "org.kde.systemsettings",
          "xfce-settings-manager", "matecc", "cinnamon-settings", "lxqt-config"}),
     {}},
    {QStringLiteral("TextEdit"),
     ids({"org.gnome.TextEditor", "org.gnome.gedit", "org.kde.kwrite", "org.kde.kate", "org.xfce.mousepad",
          "pluma", "xed", "featherpad"}),
     {}},
    {QStringLiteral("Time Machine"), ids({"org.gnome.DejaDup", "timeshift-gtk"}), {}},
    {QStringLiteral("Activity Monitor"),
     ids({"org.gnome.SystemMonitor", "gnome-system-monitor", "org.kde.plasma-systemmonitor", "org.kde.ksysguard",
          "org.xfce.taskmanager", "xfce4-taskmanager", "mate-system-monitor", "qps"}),
     {}},
    {QStringLiteral("AirPort Utility"), {}, {}},
    {QStringLiteral("Audio MIDI Setup"),
     ids({"org.pulseaudio.pavucontrol", "pavucontrol", "pavucontrol-qt"}), {}},
    {QStringLiteral("Bluetooth File Exchange"), ids({"bluetooth-sendto", "blueman-sendto", "blueman-manager"}), {}},
    {QStringLiteral("Boot Camp Assistant"), {}, {}},
    {QStringLiteral("ColorSync Utility"), ids({"org.gnome.ColorProfileViewer", "gcm-viewer"}), {}},
    {QStringLiteral("Console"), ids({"org.gnome.Logs", "gnome-logs", "org.kde.ksystemlog"}), {}},
    {QStringLiteral("Digital Color Meter"),
     ids({"nl.hjdskes.gcolor3", "org.kde.kcolorchooser"}), {}},
    {QStringLiteral("Disk Utility"),
     ids({"org.gnome.DiskUtility", "gnome-disk-utility", "org.kde.partitionmanager", "gparted"}), {}},
    {QStringLiteral("Grab"),
     ids({"org.gnome.Screenshot", "gnome-screenshot", "org.kde.spectacle", "org.xfce.screenshooter",
          "xfce4-screenshooter", "mate-screenshot"}),
     {}},
    {QStringLiteral("Grapher"), ids({"org.kde.kmplot", "org.kde.kalgebra"}), {}},
    {QStringLiteral("Keychain Access"),
     ids({"org.gnome.seahorse.Application", "seahorse", "org.kde.kwalletmanager5"}), {}},
    {QStringLiteral("Migration Assistant"), {}, {}},
    {QStringLiteral("Script Editor"), {}, {}},
    {QStringLiteral("System Information"), ids({"org.kde.kinfocenter", "hardinfo"}), {}},
    {QStringLiteral("Terminal"),
     ids({"org.gnome.Terminal", "org.gnome.Console", "org.kde.konsole", "xfce4-terminal", "mate-terminal",
          "org.gnome.Terminator", "terminator", "qterminal", "lxterminal", "debian-xterm"}),
     {}},
    {QStringLiteral("VoiceOver Utility"), ids({"orca", "org.gnome.Orca"}), {}},
};

const DesktopApplication *desktopApplication(const QString &name)
{
    for (const DesktopApplication &application : desktop_applications) {
        if (application.name == name)
            return &application;
    }
    return nullptr;
}
