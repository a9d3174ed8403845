#pragma once

// Records every signal of an object, in order, through queued connections, so
// signals emitted on the HID read thread are recorded on the test's thread as
// the presenters would receive them.

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QMetaMethod>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QVariant>

class DeviceSignalLog : public QObject
{
public:
    using Entry = QPair<QByteArray, QVariantList>;

    // Signals named in ignored are not recorded (the hot-plug watcher's reports,
    // which arrive whenever a test changes the fake receivers).
    explicit DeviceSignalLog(QObject *source, const QList<QByteArray> &ignored = {"signalUSBChange"})
    {
        const QMetaObject *mo = source->metaObject();
        for (int i = QObject::staticMetaObject.methodCount(); i < mo->methodCount(); ++i) {
            const QMetaMethod m = mo->method(i);
            if (m.methodType() != QMetaMethod::Signal || ignored.contains(m.name()))
                continue;
            mSignals.append(m);
            QMetaObject::connect(source, i, this, QObject::staticMetaObject.methodCount() + mSignals.size() - 1,
                                 Qt::QueuedConnection);
        }
    }

    int qt_metacall(QMetaObject::Call call, int id, void **args) override
    {
        id = QObject::qt_metacall(call, id, args);
        if (id < 0 || call != QMetaObject::InvokeMetaMethod)
            return id;
        if (id < mSignals.size()) {
            const QMetaMethod &m = mSignals.at(id);
            QVariantList values;
            for (int p = 0; p < m.parameterCount(); ++p)
                values << QVariant(m.parameterType(p), args[p + 1]);
            mEntries.append({m.name(), values});
        }
        return -1;
    }

    QList<Entry> entries() const { return mEntries; }
    void clear() { mEntries.clear(); }
    void remove(const QByteArray &name, const QVariantList &args) { mEntries.removeAll(Entry(name, args)); }
    bool isEmpty() const { return mEntries.isEmpty(); }
    int count(const QByteArray &name) const
    {
        int n = 0;
        for (const Entry &e : mEntries)
            n += e.first == name ? 1 : 0;
        return n;
    }
    bool has(const QByteArray &name, const QVariantList &args) const
    {
        return mEntries.contains(Entry(name, args));
    }
    // "signalDpi(3)" style lines, for comparisons and failure messages.
    QStringList lines() const
    {
        QStringList out;
        for (const Entry &e : mEntries) {
            QStringList a;
            for (const QVariant &v : e.second)
                a << v.toString();
            out << QString::fromLatin1(e.first) + "(" + a.join(",") + ")";
        }
        return out;
    }

private:
    QList<QMetaMethod> mSignals;
    QList<Entry> mEntries;
};
