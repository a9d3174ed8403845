/*
 * Turns text that arrives in pieces into JSON events, one object per line. Each call to events()
 * pulls whatever the source has, keeps all of it in the raw text, and parses only finished lines,
 * holding a cut-off last line until its newline comes. indexOf and find go through events(), so
 * each search first reads anything new.
 */
#include "JsonEvents.h"

#include <QFile>
#include <QJsonDocument>

#include <memory>

JsonEvents JsonEvents::followFile(const QString &path)
{
    // Shared so that the lambda, which cannot change its own captures, can move it forward between
    // calls.
    auto offset = std::make_shared<qint64>(0);
    return JsonEvents([path, offset]() {
        QFile file(path);
        // A missing file, or one no longer than what was already read, yields nothing new.
        if (!file.open(QIODevice::ReadOnly) || file.size() <= *offset || !file.seek(*offset))
            return QByteArray();
        const QByteArray more = file.readAll();
        *offset += more.size();
        return more;
    });
}

const QList<QJsonObject> &JsonEvents::events()
{
    if (!mSource)
        return mEvents;
    const QByteArray more = mSource();
    mRaw += more;
    mPending += more;
    int end;
    // For example, pending `{"a":1}\n{"b"` gives one event and keeps `{"b"` for the next read.
    while ((end = mPending.indexOf('\n')) >= 0) {
        const QJsonDocument doc = QJsonDocument::fromJson(mPending.left(end));
        mPending.remove(0, end + 1);
        if (doc.isObject())
            mEvents.append(doc.object());
    }
    return mEvents;
}

int JsonEvents::indexOf(const QString &event, const Match &match, int from)
{
    const QList<QJsonObject> &all = events();
    for (int i = qMax(0, from); i < all.size(); ++i) {
        if (all.at(i).value(QStringLiteral("event")).toString() == event && (!match || match(all.at(i))))
            return i;
    }
    return -1;
}

QJsonObject JsonEvents::find(const QString &event, const Match &match, int from)
{
    const int i = indexOf(event, match, from);
    return i < 0 ? QJsonObject() : mEvents.at(i);
}

namespace JsonMatch {

JsonEvents::Match field(const QString &key, const QJsonValue &value)
{
    return [key, value](const QJsonObject &object) { return object.value(key) == value; };
}

JsonEvents::Match pathEndsWith(const QString &tail)
{
    return [tail](const QJsonObject &object) {
        return object.value(QStringLiteral("path")).toString().endsWith(tail);
    };
}

} // namespace JsonMatch
