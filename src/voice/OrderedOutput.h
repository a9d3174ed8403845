#pragma once

#include <QObject>
#include <QQueue>
#include <QString>

#include <functional>

class HttpManager;

// The voice input's outputs (typed text, texts shown, uploads), run one after
// another in the order they were posted. A conversion into traditional script
// answers asynchronously; what is posted after it waits for its answer, so
// sentences are typed in the order they were recognised and the end of a
// dictation cannot overtake them. With nothing waiting, a step runs at once.
class OrderedOutput : public QObject
{
    Q_OBJECT
public:
    using Step = std::function<void()>;
    // Gets the converted text; empty when the conversion failed.
    using Converted = std::function<void(const QString &converted)>;

    OrderedOutput(HttpManager *httpManager, QObject *parent);

    void post(Step step);
    // Converts the text from the language `from` (a translation code) into
    // traditional Chinese, one conversion at a time.
    void postConversion(int ipId, const QString &from, const QString &text, Converted then);

private:
    // A step that calls `done` when it has finished, maybe later.
    using WaitingStep = std::function<void(const Step &done)>;

    void postWaiting(WaitingStep step);
    void runSteps();
    void convert(int ipId, const QString &from, const QString &text, const Converted &then, const Step &done);

    HttpManager *mHttpManager = nullptr;
    QQueue<WaitingStep> mSteps;
    bool mWaiting = false;
    bool mRunning = false;
};
