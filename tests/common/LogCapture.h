#pragma once
// Collects every message the program logs while it lives, from any thread, and
// passes each on to the handler installed before (so QTest still prints and
// still matches ignoreMessage). The destructor puts that handler back, also
// when a failed check leaves the test function early.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

class LogCapture
{
public:
    struct Message {
        QtMsgType type;
        QByteArray category;
        QString text;
    };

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

    QList<Message> messages() const
    {
        QMutexLocker locker(&lock());
        return mMessages;
    }
    QStringList lines() const
    {
        QStringList texts;
        for (const Message &message : messages())
            texts << message.text;
        return texts;
    }
    QStringList lines(QtMsgType type) const
    {
        QStringList of;
        for (const Message &message : messages()) {
            if (message.type == type)
                of << message.text;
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
        mMessages.clear();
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
            const Message message{type, QByteArray(context.category ? context.category : ""), text};
            for (LogCapture *capture = current(); capture; capture = capture->mOuter) {
                capture->mMessages << message;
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
    QList<Message> mMessages;
};
