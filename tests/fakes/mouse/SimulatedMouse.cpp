#include "SimulatedMouse.h"

#include "app/ServiceConfig.h"
#include "hidapi/FakeHidapi.h"

#include <QMutexLocker>
#include <QVector>

namespace {
quint32 word32(const QByteArray &msg, int at)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v |= quint32(quint8(msg.at(at + i))) << (8 * i);
    return v;
}

void putWord32(QByteArray *msg, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        (*msg)[at + i] = char(quint8(v >> (8 * i)));
}

void putWord16(QByteArray *msg, int at, int v)
{
    (*msg)[at] = char(quint8(v & 0xFF));
    (*msg)[at + 1] = char(quint8((v >> 8) & 0xFF));
}
} // namespace

SimulatedMouse::SimulatedMouse(int vid, int pid, const QString &path)
    : mVid(vid)
    , mPid(pid)
    , mPath(path)
{
    FakeHid::setWriteHook([this](const QString &p, const QByteArray &report) {
        if (p == mPath)
            onWrite(report);
    });
}

SimulatedMouse::~SimulatedMouse()
{
    FakeHid::setWriteHook(nullptr);
}

void SimulatedMouse::plugIn()
{
    FakeHid::addInterface(mPath + QStringLiteral("-kbd"), quint16(mVid), quint16(mPid), 0x0001);
    FakeHid::addInterface(mPath, quint16(mVid), quint16(mPid), kUsagePage);
}

void SimulatedMouse::unplug()
{
    FakeHid::removeInterface(mPath + QStringLiteral("-kbd"));
    FakeHid::removeInterface(mPath);
}

void SimulatedMouse::setAuthMode(AuthMode mode)
{
    QMutexLocker locker(&mMutex);
    mAuthMode = mode;
}

void SimulatedMouse::setAuthIndex(int index)
{
    QMutexLocker locker(&mMutex);
    mAuthIndex = index;
}

QList<quint32> SimulatedMouse::challenges() const
{
    QMutexLocker locker(&mMutex);
    return mChallenges;
}

QList<quint8> SimulatedMouse::challengeBytes() const
{
    QMutexLocker locker(&mMutex);
    return mChallengeBytes;
}

QList<QByteArray> SimulatedMouse::received() const
{
    QMutexLocker locker(&mMutex);
    return mReceived;
}

void SimulatedMouse::clearReceived()
{
    QMutexLocker locker(&mMutex);
    mReceived.clear();
}

QByteArray SimulatedMouse::message(int msgClass, int group, int command, bool valid)
{
    QByteArray msg(32, '\0');
    msg[0] = char(msgClass);
    msg[5] = char(group);
    msg[6] = char(command);
    msg[7] = char(valid ? 0x10 : 0x00);
    return msg;
}

void SimulatedMouse::answerAuth(quint32 challenge, bool wrong, int index)
{
    int useIndex = index;
    if (useIndex < 0) {
        QMutexLocker locker(&mMutex);
        useIndex = mAuthIndex;
    }
    QVector<quint32> table;
    quint32 modulus = 0;
    quint32 response = 0;
    if (ServiceConfig::getInstance().deviceAuth(&table, &modulus) && useIndex >= 0 && useIndex < 16)
        response = table.at(useIndex) ^ challenge;
    if (wrong)
        response ^= 0x00010000;
    QByteArray msg = message(6, 2, 5, false);
    msg[8] = char(quint8(useIndex));
    putWord32(&msg, 9, response);
    sendRaw(msg);
}

void SimulatedMouse::onWrite(const QByteArray &report)
{
    // Report id 0 and message bytes 0 to 30: byte 31 never reaches the mouse.
    if (report.size() != 32 || report.at(0) != 0)
        return;
    const QByteArray msg = report.mid(1) + QByteArray(1, '\0');
    AuthMode authMode;
    {
        QMutexLocker locker(&mMutex);
        mReceived.append(msg);
        authMode = mAuthMode;
    }
    const int msgClass = quint8(msg.at(0)) & 0x1F;
    const int group = quint8(msg.at(5)) & 0x0F;
    const int command = quint8(msg.at(6));
    if (msgClass == 6 && group == 2 && command == 5) {
        const quint32 challenge = word32(msg, 9);
        {
            QMutexLocker locker(&mMutex);
            mChallenges.append(challenge);
            mChallengeBytes.append(quint8(msg.at(8)));
        }
        switch (authMode) {
        case AuthMode::Correct: answerAuth(challenge); break;
        case AuthMode::Wrong: answerAuth(challenge, true); break;
        case AuthMode::BadIndex: answerAuth(challenge, false, 16); break;
        case AuthMode::Silent: break;
        }
        return;
    }
    QByteArray answer;
    {
        QMutexLocker locker(&mMutex);
        answer = answerFor(msg);
    }
    if (!answer.isEmpty())
        sendRaw(answer);
}

QByteArray SimulatedMouse::answerFor(const QByteArray &msg)
{
    const int msgClass = quint8(msg.at(0)) & 0x1F;
    const int group = quint8(msg.at(5)) & 0x0F;
    const int command = quint8(msg.at(6));
    const bool query = quint8(msg.at(7)) & 0x01;
    const quint8 b8 = quint8(msg.at(8));
    QByteArray a = message(msgClass, group, command, true);

    if (msgClass == 1 && group == 3 && command == 24) {
        if (!query)
            volume = b8;
        a[8] = char(volume);
    } else if (msgClass == 1 && group == 4 && command == 10) {
        a.replace(8, 3, customerCode.left(3));
        a[11] = char(moduleBits);
        a[12] = char(keyType);
        a[13] = char(volumeMin);
        a[14] = char(volumeMax);
    } else if (msgClass == 1 && group == 4 && command == 11) {
        a.replace(8, 8, flashId.left(8));
    } else if (msgClass == 1 && group == 6) {
        switch (command) {
        case 2:
            if (!query)
                dpi = b8;
            a[8] = char(dpi);
            break;
        case 3:
            if (!query)
                lowbatReport = b8 & 1;
            a[8] = char(lowbatReport ? 1 : 0);
            break;
        case 4:
            if (!query)
                shakeBit = b8 & 1;
            a[8] = char(shakeBit);
            break;
        case 5:
            if (!query)
                lamplightBit = b8 & 1;
            a[8] = char(lamplightBit);
            break;
        case 6:
            if (!query)
                soundEffectBit = b8 & 1;
            a[8] = char(soundEffectBit);
            break;
        case 9:
            if (!query)
                cpi = quint8(msg.at(8)) | (quint8(msg.at(9)) << 8);
            putWord16(&a, 8, cpi);
            break;
        case 10:
            if (!dpiLevels) {
                a[7] = 0;
            } else {
                putWord16(&a, 8, 1000);
                putWord16(&a, 10, 1200);
                putWord16(&a, 12, 1600);
            }
            break;
        case 11:
            if (!query)
                packetMode = (b8 >> 1) & 1;
            a[8] = char(packetMode ? 0x03 : 0x01);
            break;
        default:
            return QByteArray(); // acknowledgements and unknown commands: no answer
        }
    } else if (msgClass == 6 && group == 2 && command == 11) {
        a.replace(8, 8, dongleFlashId.left(8));
    } else if (msgClass == 6 && group == 3 && command == 10) {
        a[7] = 0;
        a[8] = 1;
    } else if (msgClass == 6 && group == 8 && command == 6) {
        a[8] = char(b8 & 1);
    } else {
        return QByteArray();
    }
    return a;
}

void SimulatedMouse::sendNotice(int type, quint8 b5, quint8 b6, quint8 b7)
{
    QByteArray msg(32, '\0');
    msg[0] = 11;
    msg[4] = char(type);
    msg[5] = char(b5);
    msg[6] = char(b6);
    msg[7] = char(b7);
    sendRaw(msg);
}

void SimulatedMouse::sendKey(int key, int status)
{
    sendNotice(16, quint8(key), quint8(status));
}

void SimulatedMouse::sendBattery(int millivolts)
{
    sendNotice(123, quint8(millivolts & 0xFF), quint8((millivolts >> 8) & 0xFF));
}

void SimulatedMouse::sendCharger(bool plugged)
{
    sendNotice(111, 0, 0, plugged ? 0x08 : 0x00);
}

void SimulatedMouse::sendSettingsKey(int subType, int value)
{
    sendNotice(120, quint8(subType), quint8(value));
}

void SimulatedMouse::sendActive(bool active)
{
    sendNotice(11, active ? 1 : 0);
}

void SimulatedMouse::sendLowBattery(int level, bool shuttingDown)
{
    sendNotice(124, quint8(level & 0xFF), quint8((level >> 8) & 0xFF), shuttingDown ? 0x04 : 0x00);
}

void SimulatedMouse::sendRaw(const QByteArray &report)
{
    FakeHid::queueInput(mPath, report);
}
