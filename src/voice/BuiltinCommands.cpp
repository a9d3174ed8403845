#include "voice/BuiltinCommands.h"

namespace {
BuiltinCommand key(QStringList texts, BuiltinAction action, QString barText)
{
    return {std::move(texts), action, std::move(barText), {}};
}

BuiltinCommand view(QStringList texts, BuiltinAction action)
{
    return {std::move(texts), action, {}, {}};
}

BuiltinCommand app(QStringList texts, QString application)
{
    return {std::move(texts), BuiltinAction::OpenApplication, {}, std::move(application)};
}
} // namespace

// Walked in this order, each entry's texts in order; the first equal text wins.
const BuiltinCommand builtin_commands[kBuiltinCommandCount] = {
    key({QStringLiteral("桌面"), QStringLiteral("回到桌面"), QStringLiteral("返回桌面")}, BuiltinAction::BackDesktop,
        QStringLiteral("正在返回桌面...")),
    key({QStringLiteral("全选"), QStringLiteral("全选文字"), QStringLiteral("选择所有文字")}, BuiltinAction::SelectAll,
        QStringLiteral("正在全选...")),
    key({QStringLiteral("删除"), QStringLiteral("删除文字"), QStringLiteral("删除所选文字"), QStringLiteral("删除所有文字"),
         QStringLiteral("删除选择文字")},
        BuiltinAction::Backspace, QStringLiteral("正在删除...")),
    key({QStringLiteral("删除文件")}, BuiltinAction::DeleteFile, QStringLiteral("正在删除文件...")),
    view({QStringLiteral("鼠标分辨率"), QStringLiteral("设置鼠标分辨率")}, BuiltinAction::ShowDeviceSettings),
    view({QStringLiteral("鼠标说明书"), QStringLiteral("设备说明书")}, BuiltinAction::ShowExplain),
    // Applications, named as in platform/DesktopApplications.
    app({QStringLiteral("计算器"), QStringLiteral("打开计算器")}, QStringLiteral("Calculator")),
    app({QStringLiteral("日历"), QStringLiteral("打开日历"), QStringLiteral("Calendar")},
        QStringLiteral("Calendar")),
    app({QStringLiteral("自动操作"), QStringLiteral("打开自动操作"), QStringLiteral("Automator")},
        QStringLiteral("Automator")),
    app({QStringLiteral("应用商店"), QStringLiteral("打开应用商店"), QStringLiteral("App Store"),
         QStringLiteral("AppStore")},
        QStringLiteral("App Store")),
    app({QStringLiteral("通讯录"), QStringLiteral("打开通讯录"), QStringLiteral("联系人"), QStringLiteral("打开联系人"),
         QStringLiteral("Contacts")},
        QStringLiteral("Contacts")),
    app({QStringLiteral("仪表盘"), QStringLiteral("打开仪表盘"), QStringLiteral("Dashboard")},
        QStringLiteral("Dashboard")),
    app({QStringLiteral("词典"), QStringLiteral("打开词典"), QStringLiteral("Dictionary")},
        QStringLiteral("Dictionary")),
    app({QStringLiteral("DVD播放程序"), QStringLiteral("打开DVD播放程序"), QStringLiteral("DVD Player")},
        QStringLiteral("DVD Player")),
    app({QStringLiteral("视频通话"), QStringLiteral("打开视频通话"), QStringLiteral("打开FaceTime通话"),
         QStringLiteral("打开FaceTime"), QStringLiteral("FaceTime"), QStringLiteral("FaceTime 通话"),
         QStringLiteral("FaceTime通话")},
        QStringLiteral("FaceTime")),
    app({QStringLiteral("字体册"), QStringLiteral("打开字体册")}, QStringLiteral("Font Book")),
    app({QStringLiteral("iBooks"), QStringLiteral("打开iBooks"), QStringLiteral("打开阅读器"), QStringLiteral("阅读器"),
         QStringLiteral("读书阅读器")},
        QStringLiteral("iBooks")),
    app({QStringLiteral("图像捕捉"), QStringLiteral("打开图像捕捉")}, QStringLiteral("Image Capture")),
    app({QStringLiteral("iTunes"), QStringLiteral("打开iTunes")}, QStringLiteral("iTunes")),
    app({QStringLiteral("启动台"), QStringLiteral("打开启动台")}, QStringLiteral("Launchpad")),
    app({QStringLiteral("邮件"), QStringLiteral("打开邮件")}, QStringLiteral("Mail")),
    app({QStringLiteral("地图"), QStringLiteral("打开地图")}, QStringLiteral("Maps")),
    app({QStringLiteral("信息"), QStringLiteral("打开信息")}, QStringLiteral("Messages")),
    app({QStringLiteral("调度中心"), QStringLiteral("打开调度中心")}, QStringLiteral("Mission Control")),
    app({QStringLiteral("备忘录"), QStringLiteral("打开备忘录")}, QStringLiteral("Notes")),
    app({QStringLiteral("Photo Booth"), QStringLiteral("打开Photo Booth")}, QStringLiteral("Photo Booth")),
    app({QStringLiteral("照片"), QStringLiteral("打开照片"), QStringLiteral("Photos")}, QStringLiteral("Photos")),
    app({QStringLiteral("QuickTimePlayer"), QStringLiteral("打开QuickTimePlayer")},
        QStringLiteral("QuickTime Player")),
    app({QStringLiteral("提醒事项"), QStringLiteral("打开提醒事项"), QStringLiteral("Reminders")},
        QStringLiteral("Reminders")),
    app({QStringLiteral("浏览器"), QStringLiteral("打开浏览器"), QStringLiteral("Safari")}, QStringLiteral("Safari")),
    app({QStringLiteral("便笺"), QStringLiteral("打开便笺"), QStringLiteral("Stickies"), QStringLiteral("便条纸"),
         QStringLiteral("便签")},
        QStringLiteral("Stickies")),
    app({QStringLiteral("系统设置"), QStringLiteral("打开系统设置"), QStringLiteral("打开系统偏好设置"),
         QStringLiteral("系统偏好设置"), QStringLiteral("System Preferences")},
        QStringLiteral("System Preferences")),
    app({QStringLiteral("文本编辑"), QStringLiteral("打开文本编辑"), QStringLiteral("TextEdit")},
        QStringLiteral("TextEdit")),
    app({QStringLiteral("时间机器"), QStringLiteral("打开时间机器"), QStringLiteral("Time Machine")},
        QStringLiteral("Time Machine")),
    app({QStringLiteral("活动监视器"), QStringLiteral("打开活动监视器"), QStringLiteral("Activity Monitor")},
        QStringLiteral("Activity Monitor")),
    app({QStringLiteral("AirPort实用工具"), QStringLiteral("打开AirPort实用工具"), QStringLiteral("AirPort Utility")},
        QStringLiteral("AirPort Utility")),
    app({QStringLiteral("音频MIDI设置"), QStringLiteral("打开音频MIDI设置"), QStringLiteral("Audio MIDI Setup")},
        QStringLiteral("Audio MIDI Setup")),
    app({QStringLiteral("蓝牙文件交换"), QStringLiteral("打开蓝牙文件交换"), QStringLiteral("Bluetooth File Exchange")},
        QStringLiteral("Bluetooth File Exchange")),
    app({QStringLiteral("启动转换助理"), QStringLiteral("Boot Camp Assistant")},
        QStringLiteral("Boot Camp Assistant")),
    app({QStringLiteral("色彩同步实用工具"), QStringLiteral("打开色彩同步实用工具"), QStringLiteral("ColorSync Utility")},
        QStringLiteral("ColorSync Utility")),
    app({QStringLiteral("控制台"), QStringLiteral("打开控制台"), QStringLiteral("Console")},
        QStringLiteral("Console")),
    app({QStringLiteral("数码测色计"), QStringLiteral("打开数码测色计"), QStringLiteral("Digital Color Meter")},
        QStringLiteral("Digital Color Meter")),
    app({QStringLiteral("磁盘工具"), QStringLiteral("打开磁盘工具"), QStringLiteral("Disk Utility")},
        QStringLiteral("Disk Utility")),
    app({QStringLiteral("抓图"), QStringLiteral("打开抓图"), QStringLiteral("Grab")}, QStringLiteral("Grab")),
    app({QStringLiteral("Grapher"), QStringLiteral("打开Grapher")}, QStringLiteral("Grapher")),
    app({QStringLiteral("钥匙串访问"), QStringLiteral("打开钥匙串访问"), QStringLiteral("Keychain Access")},
        QStringLiteral("Keychain Access")),
    app({QStringLiteral("迁移助理"), QStringLiteral("打开迁移助理"), QStringLiteral("Migration Assistant")},
        QStringLiteral("Migration Assistant")),
    app({QStringLiteral("脚本编辑器"), QStringLiteral("打开脚本编辑器"), QStringLiteral("Script Editor")},
        QStringLiteral("Script Editor")),
    app({QStringLiteral("系统信息"), QStringLiteral("打开系统信息"), QStringLiteral("System Information")},
        QStringLiteral("System Information")),
    app({QStringLiteral("终端"), QStringLiteral("打开终端"), QStringLiteral("Terminal")},
        QStringLiteral("Terminal")),
    app({QStringLiteral("旁白实用工具"), QStringLiteral("打开旁白实用工具"), QStringLiteral("VoiceOver Utility")},
        QStringLiteral("VoiceOver Utility")),
};

const BuiltinCommand *findBuiltinCommand(const QString &text)
{
    for (const BuiltinCommand &command : builtin_commands) {
        if (command.texts.contains(text, Qt::CaseSensitive))
            return &command;
    }
    return nullptr;
}
