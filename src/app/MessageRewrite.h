#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

class QMessageLogContext;

// While an instance lives, every message logged on the thread that made it,
// Qt's own included, goes through its rewrite before it is written: for calls
// into Qt whose warnings quote outside text (an address being opened, a
// picture's contents). Instances nest, the innermost rewriting first; messages
// of other threads pass as they are. GUI thread only.
class MessageRewrite
{
public:
    using Rewrite = std::function<QString(const QString &message)>;

    explicit MessageRewrite(Rewrite rewrite);
    ~MessageRewrite();
    MessageRewrite(const MessageRewrite &) = delete;
    MessageRewrite &operator=(const MessageRewrite &) = delete;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);

    Rewrite mRewrite;
    const MessageRewrite *mOuter = nullptr;
    // The handler in place before the outermost instance; null in inner ones.
    QtMessageHandler mPrevious = nullptr;
};
