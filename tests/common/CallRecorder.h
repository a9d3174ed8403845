#pragma once

// Notes the calls a recording view receives, in order: the operation, its
// arguments and the thread each came on. Arguments stay QVariants, so a test
// can take a record back out of one; text() writes a call as "name(a, b)" for
// tests that compare timelines as text. Views may be called from any thread.

#include <QDebug>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariant>

class CallRecorder
{
public:
    struct Call {
        QString operation;
        QVariantList arguments;
        QThread *thread = nullptr;

        QString text() const { return CallRecorder::text(operation, arguments); }
    };

    template <typename... Args>
    void record(const QString &operation, const Args &...args)
    {
        Call call{operation, {variant(args)...}, QThread::currentThread()};
        QMutexLocker lock(&mMutex);
        mCalls.append(call);
    }

    QList<Call> calls() const
    {
        QMutexLocker lock(&mMutex);
        return mCalls;
    }

    // The arguments of every call of one operation, oldest first.
    QList<QVariantList> calls(const QString &operation) const
    {
        QList<QVariantList> found;
        for (const Call &call : calls()) {
            if (call.operation == operation)
                found.append(call.arguments);
        }
        return found;
    }

    int count(const QString &operation) const { return calls(operation).size(); }

    // The first argument of each call of one operation.
    QVariantList values(const QString &operation) const
    {
        QVariantList found;
        for (const QVariantList &arguments : calls(operation))
            found.append(arguments.value(0));
        return found;
    }

    QStringList operations() const
    {
        QStringList names;
        for (const Call &call : calls())
            names.append(call.operation);
        return names;
    }

    // Every call as text, oldest first.
    QStringList texts() const
    {
        QStringList written;
        for (const Call &call : calls())
            written.append(call.text());
        return written;
    }

    // Calls that came on another thread than the given one.
    QList<Call> callsOffThread(QThread *thread) const
    {
        QList<Call> found;
        for (const Call &call : calls()) {
            if (call.thread != thread)
                found.append(call);
        }
        return found;
    }

    void clear()
    {
        QMutexLocker lock(&mMutex);
        mCalls.clear();
    }

    // "name(a, b)", or the name alone for a call without arguments.
    static QString text(const QString &operation, const QVariantList &arguments)
    {
        if (arguments.isEmpty())
            return operation;
        QStringList written;
        for (const QVariant &argument : arguments)
            written.append(text(argument));
        return operation + QLatin1Char('(') + written.join(QStringLiteral(", ")) + QLatin1Char(')');
    }

    // Numbers, flags ("true") and texts as QVariant writes them; other types as QDebug does.
    static QString text(const QVariant &value)
    {
        if (value.canConvert<QString>())
            return value.toString();
        QString written;
        QDebug(&written).nospace().noquote() << value;
        return written;
    }

private:
    template <typename T>
    static QVariant variant(const T &value)
    {
        return QVariant::fromValue(value);
    }
    static QVariant variant(const char *value) { return QString::fromUtf8(value); }
    static QVariant variant(const QVariant &value) { return value; }

    mutable QMutex mMutex;
    QList<Call> mCalls;
};
