#include "MouseDriver.h"

#include "MouseEvents.h"
#include "WidgetProbe.h"
#include "hidapi/FakeHidapi.h"
#include "mouse/SimulatedMouse.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonObject>

#include <chrono>
#include <thread>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {
constexpr int kPollMs = 50;
constexpr int kDefaultWaitMs = 20000;
// Between lines the driver sleeps until the script grows or the fake hidapi
// changes; this bounds a sleep should a change go unnoticed.
constexpr int kIdleWaitMs = 30000;

QString hex(int value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0'));
}

bool parseIds(const QString &text, int *vid, int *pid)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return false;
    bool okVid = false;
    bool okPid = false;
    *vid = parts.at(0).toInt(&okVid, 16);
    *pid = parts.at(1).toInt(&okPid, 16);
    return okVid && okPid && *vid > 0 && *vid <= 0xFFFF && *pid > 0 && *pid <= 0xFFFF;
}
} // namespace

MouseDriver::MouseDriver(const QString &scriptPath)
    : mScriptPath(scriptPath)
{
}

MouseDriver::~MouseDriver() = default;

void MouseDriver::start()
{
    std::thread([this] { run(); }).detach();
}

void MouseDriver::run()
{
    // Watched rather than read on a clock, so the program's idle costs are its own.
    mScriptWatch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (mScriptWatch >= 0
        && inotify_add_watch(mScriptWatch, QFile::encodeName(mScriptPath).constData(), IN_MODIFY | IN_CLOSE_WRITE) < 0) {
        ::close(mScriptWatch);
        mScriptWatch = -1;
    }
    QString line;
    for (;;) {
        if (nextLine(&line))
            execute(line);
    }
}

bool MouseDriver::nextLine(QString *line)
{
    for (;;) {
        const int end = mPending.indexOf('\n');
        if (end >= 0) {
            *line = QString::fromUtf8(mPending.left(end)).trimmed();
            mPending.remove(0, end + 1);
            ++mLineNumber;
            return true;
        }
        observe();
        QFile file(mScriptPath);
        if (file.open(QIODevice::ReadOnly) && file.size() > mOffset && file.seek(mOffset)) {
            const QByteArray more = file.readAll();
            mOffset += more.size();
            mPending += more;
            continue;
        }
        waitForChange();
    }
}

void MouseDriver::waitForChange()
{
    if (mScriptWatch < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        return;
    }
    pollfd watched[2] = {{mScriptWatch, POLLIN, 0}, {FakeHid::changeFd(), POLLIN, 0}};
    if (::poll(watched, 2, kIdleWaitMs) <= 0)
        return;
    // Both only say that something changed: empty them and look.
    char drain[4096];
    while (::read(mScriptWatch, drain, sizeof drain) > 0) {
    }
    while (::read(watched[1].fd, drain, sizeof(quint64)) > 0) {
    }
}

void MouseDriver::fail(const QString &line, const QString &why)
{
    MouseEvents::emitEvent(QStringLiteral("error"),
                           {{"line", mLineNumber}, {"text", line}, {"why", why}});
}

void MouseDriver::execute(const QString &line)
{
    const QString command = line.section(QLatin1Char('#'), 0, 0).trimmed();
    if (command.isEmpty())
        return;
    const QStringList words = command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString verb = words.first();
    const QString arg1 = words.value(1);
    const QString arg2 = words.value(2);
    bool ok = true;
    const int number = arg1.toInt(&ok);

    if (verb == QLatin1String("plug")) {
        int vid = 0x248A;
        int pid = 0x8266;
        int keyType = -1;
        for (const QString &word : words.mid(1)) {
            if (word.startsWith(QLatin1String("keytype="))) {
                keyType = word.mid(8).toInt(&ok);
                if (!ok || (keyType != 0 && keyType != 1))
                    return fail(line, QStringLiteral("keytype is 0 or 1"));
            } else if (!parseIds(word, &vid, &pid)) {
                return fail(line, QStringLiteral("ids are VID:PID in hexadecimal"));
            }
        }
        if (mMouse && (mMouse->vid() != vid || mMouse->pid() != pid)) {
            mMouse->unplug();
            mMouse.reset();
        }
        if (!mMouse) {
            mMouse = std::make_unique<SimulatedMouse>(vid, pid);
            mSeenReceived = 0;
            mSeenChallenges = 0;
        }
        // Before the receiver is listed, so no answer of the program's races with it.
        if (keyType >= 0)
            mMouse->keyType = keyType;
        // Opens made before this plug belong to the earlier receiver.
        mSeenOpens = FakeHid::openCount(mMouse->path());
        mChallengesAtPlug = mMouse->challenges().size();
        mMouse->plugIn();
        MouseEvents::emitEvent(QStringLiteral("plugged"), {{"vid", hex(vid)}, {"pid", hex(pid)}});
        return;
    }
    if (verb == QLatin1String("sleep")) {
        if (!ok || number < 0)
            return fail(line, QStringLiteral("sleep takes milliseconds"));
        std::this_thread::sleep_for(std::chrono::milliseconds(number));
        return;
    }
    if (verb == QLatin1String("probe")) {
        if (words.size() < 3)
            return fail(line, QStringLiteral("probe takes an id and an object name"));
        WidgetProbe::probe(arg1, arg2, words.value(3).split(QLatin1Char(','), Qt::SkipEmptyParts));
        return;
    }
    if (!mMouse)
        return fail(line, QStringLiteral("no mouse yet: plug it first"));

    if (verb == QLatin1String("unplug")) {
        mMouse->unplug();
        MouseEvents::emitEvent(QStringLiteral("unplugged"));
    } else if (verb == QLatin1String("key")) {
        if (!ok || (arg2 != QLatin1String("down") && arg2 != QLatin1String("up")))
            return fail(line, QStringLiteral("key takes a number and down or up"));
        const int status = arg2 == QLatin1String("down") ? 1 : 0;
        mMouse->sendKey(number, status);
        MouseEvents::emitEvent(QStringLiteral("sent"), {{"what", "key"}, {"key", number}, {"status", status}});
    } else if (verb == QLatin1String("battery")) {
        if (!ok)
            return fail(line, QStringLiteral("battery takes millivolts"));
        mMouse->sendBattery(number);
        MouseEvents::emitEvent(QStringLiteral("sent"), {{"what", "battery"}, {"millivolts", number}});
    } else if (verb == QLatin1String("charger")) {
        mMouse->sendCharger(arg1 == QLatin1String("on"));
        MouseEvents::emitEvent(QStringLiteral("sent"), {{"what", "charger"}, {"plugged", arg1 == QLatin1String("on")}});
    } else if (verb == QLatin1String("lowbat")) {
        if (!ok)
            return fail(line, QStringLiteral("lowbat takes a level"));
        const bool shuttingDown = arg2 == QLatin1String("shutdown");
        mMouse->sendLowBattery(number, shuttingDown);
        MouseEvents::emitEvent(QStringLiteral("sent"),
                               {{"what", "lowbat"}, {"level", number}, {"shutdown", shuttingDown}});
    } else if (verb == QLatin1String("wait")) {
        const int timeoutMs = arg2.isEmpty() ? kDefaultWaitMs : arg2.toInt();
        const bool reached = waitFor(arg1, timeoutMs);
        MouseEvents::emitEvent(QStringLiteral("wait"), {{"what", arg1}, {"reached", reached}});
    } else {
        fail(line, QStringLiteral("unknown command"));
    }
}

bool MouseDriver::waitFor(const QString &what, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        observe();
        const QString path = mMouse->path();
        bool reached = false;
        if (what == QLatin1String("opened"))
            reached = FakeHid::openHandles(path) > 0;
        else if (what == QLatin1String("closed"))
            reached = FakeHid::openHandles(path) == 0;
        else if (what == QLatin1String("authenticated"))
            reached = mMouse->challenges().size() > mChallengesAtPlug;
        if (reached)
            return true;
        if (deadline.hasExpired())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
}

void MouseDriver::observe()
{
    if (!mMouse)
        return;
    const QString path = mMouse->path();
    const int opens = FakeHid::openCount(path);
    const int handles = FakeHid::openHandles(path);
    if (opens > mSeenOpens)
        MouseEvents::emitEvent(QStringLiteral("opened"), {{"opens", opens}, {"handles", handles}});
    else if (handles == 0 && mSeenHandles > 0)
        MouseEvents::emitEvent(QStringLiteral("closed"));
    mSeenOpens = opens;
    mSeenHandles = handles;

    const QList<quint32> challenges = mMouse->challenges();
    for (int i = mSeenChallenges; i < challenges.size(); ++i)
        MouseEvents::emitEvent(QStringLiteral("challenge"), {{"number", i + 1}});
    mSeenChallenges = challenges.size();

    const QList<QByteArray> received = mMouse->received();
    for (int i = mSeenReceived; i < received.size(); ++i) {
        const QByteArray &msg = received.at(i);
        MouseEvents::emitEvent(QStringLiteral("recv"),
                               {{"class", quint8(msg.at(0)) & 0x1F},
                                {"group", quint8(msg.at(5)) & 0x0F},
                                {"command", quint8(msg.at(6))},
                                {"query", bool(quint8(msg.at(7)) & 0x01)},
                                {"value", quint8(msg.at(8))}});
    }
    mSeenReceived = received.size();
}
