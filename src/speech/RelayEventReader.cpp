#include "RelayEventReader.h"
#include "app/Logging.h"

namespace {
bool isBlank(const char *begin, const char *end)
{
    for (const char *c = begin; c != end; ++c) {
        if (*c != ' ' && *c != '\t' && *c != '\r')
            return false;
    }
    return true;
}
} // namespace

QList<QByteArray> RelayEventReader::read(QByteArray bytes)
{
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    mPending += bytes;

    // One pass over the buffer and one removal at the end: a read of many short
    // lines costs no more than its length.
    QList<QByteArray> pieces;
    const char *data = mPending.constData();
    int from = 0;
    int lineEnd;
    while ((lineEnd = mPending.indexOf('\n', from)) >= 0) {
        if (!isBlank(data + from, data + lineEnd))
            pieces.append(mPending.mid(from, lineEnd - from));
        from = lineEnd + 1;
    }
    mPending.remove(0, from);

    if (!mPending.isEmpty() && isCompleteJson(mPending)) {
        pieces.append(mPending);
        mPending.clear();
    }
    if (mPending.size() > kMaxPendingBytes) {
        qCWarning(lcSpeech) << "speech relay: dropping an event of more than" << kMaxPendingBytes << "bytes";
        mPending.clear();
    }
    return pieces;
}

bool RelayEventReader::isCompleteJson(const QByteArray &text)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (depth == 0) {
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
                continue;
            if (c != '{' && c != '[')
                return true;
            depth = 1;
            continue;
        }
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return true;
        }
    }
    return false;
}
