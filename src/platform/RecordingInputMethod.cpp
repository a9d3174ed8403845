#include "platform/RecordingInputMethod.h"

#include <QMutexLocker>

QString RecordingInputMethod::name() const
{
    return QStringLiteral("recording");
}

bool RecordingInputMethod::composes()
{
    record(QStringLiteral("composes"));
    return mComposing;
}

bool RecordingInputMethod::suspend()
{
    record(QStringLiteral("suspend"));
    if (mSwitching)
        mSuspended = true;
    return mSwitching;
}

void RecordingInputMethod::resume()
{
    record(QStringLiteral("resume"));
    mSuspended = false;
}

QStringList RecordingInputMethod::calls() const
{
    QMutexLocker lock(&mMutex);
    return mCalls;
}

void RecordingInputMethod::record(const QString &call)
{
    QMutexLocker lock(&mMutex);
    mCalls << call;
}
