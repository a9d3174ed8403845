#pragma once

// Events written one JSON object per line (by the peers, the preloaded mouse
// and the widget probe), read as they arrive. Lines that are no JSON object
// are kept in the raw text only.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

class JsonEvents
{
public:
    using Source = std::function<QByteArray()>;
    using Match = std::function<bool(const QJsonObject &)>;

    JsonEvents() = default;
    explicit JsonEvents(Source source) : mSource(std::move(source)) {}
    // A file that others append to.
    static JsonEvents followFile(const QString &path);

    // Reads what has arrived; every event so far, oldest first.
    const QList<QJsonObject> &events();
    // Index of the first event at or after `from` named `event` for which
    // `match` holds (every event when no match is given); -1 when none.
    int indexOf(const QString &event, const Match &match = Match(), int from = 0);
    QJsonObject find(const QString &event, const Match &match = Match(), int from = 0);
    int size() { return events().size(); }
    // Everything read, as text, for a failure report.
    QByteArray raw() const { return mRaw; }

private:
    Source mSource;
    QByteArray mPending;
    QByteArray mRaw;
    QList<QJsonObject> mEvents;
};

// Field tests for matches, e.g. JsonEvents::field("path", "/x").
namespace JsonMatch {
JsonEvents::Match field(const QString &key, const QJsonValue &value);
JsonEvents::Match pathEndsWith(const QString &tail);
} // namespace JsonMatch
