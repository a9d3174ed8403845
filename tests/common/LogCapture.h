#pragma once
// Collects every message the program logs while it lives, from any thread, and
// passes each on to the handler installed before (so QTest still prints and
// still matches ignoreMessage). The destructor puts that handler back, also
// when a failed check leaves the test function early.

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

class LogCapture
{
public:
    LogCapture()
    {
        QMutexLocker locker(&lock());
        mOuter = current();
        current() = this;
        mPrevious = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        QMutexLocker locker(&lock());
        qInstallMessageHandler(mPrevious);
        current() = mOuter;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const
    {
        QMutexLocker locker(&lock());
        return mLines;
    }
    QStringList lines(QtMsgType type) const
    {
        QMutexLocker locker(&lock());
        QStringList of;
        for (int i = 0; i < mLines.size(); ++i) {
            if (mTypes.at(i) == type)
                of << mLines.at(i);
        }
        return of;
    }
    // How many lines hold this text.
    int count(const QString &part) const { return lines().filter(part).size(); }
    int longestLine() const
    {
        int longest = 0;
        for (const QString &line : lines())
            longest = qMax(longest, line.size());
        return longest;
    }
    QString all() const { return lines().join(QLatin1Char('\n')); }
    void clear()
    {
        QMutexLocker locker(&lock());
        mLines.clear();
        mTypes.clear();
    }

private:
    static QMutex &lock()
    {
        static QMutex mutex;
        return mutex;
    }
    static LogCapture *&current()
    {
        static LogCapture *capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        QtMessageHandler next = nullptr;
        {
            QMutexLocker locker(&lock());
            // Nested captures each get the line; then the handler from before them all.
            for (LogCapture *capture = current(); capture; capture = capture->mOuter) {
                capture->mLines << text;
                capture->mTypes << type;
                if (capture->mPrevious != &LogCapture::handle) {
                    next = capture->mPrevious;
                    break;
                }
            }
        }
        if (next)
            next(type, context, text);
    }

    LogCapture *mOuter = nullptr;
    QtMessageHandler mPrevious = nullptr;
    QStringList mLines;
    QList<QtMsgType> mTypes;
};
