#include "platform/DesktopEntry.h"
#include "app/Logging.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {
QString unescapeString(const QString &value)
{
    // Only the string escapes; any other backslash stays for the quoting rule.
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(i + 1);
        switch (next.unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        default: out += c; out += next; break;
        }
        ++i;
    }
    return out;
}

bool isFieldCode(QChar c)
{
    // Current and deprecated codes alike: all are dropped.
    return QStringLiteral("fFuUdDnNickvm").contains(c);
}
} // namespace

bool DesktopEntry::readGroup(const QString &path, const QString &group, QHash<QString, QString> *values)
{
    values->clear();
    // A FIFO or device under that name would block the read or never end it.
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Read on the GUI thread: a huge file is not taken in, whatever size it reports.
    const QByteArray content = file.size() > kMaxFileBytes ? QByteArray() : file.read(kMaxFileBytes + 1);
    if (file.size() > kMaxFileBytes || content.size() > kMaxFileBytes) {
        qCWarning(lcPlatform) << "desktop file skipped, larger than" << kMaxFileBytes << "bytes:"
                              << QFileInfo(path).fileName();
        return false;
    }
    QTextStream in(content);
    in.setCodec("UTF-8");
    const QString header = QLatin1Char('[') + group + QLatin1Char(']');
    bool inGroup = false;
    bool found = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == header;
            found = found || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        if (key.contains(QLatin1Char('[')) || values->contains(key))
            continue;
        values->insert(key, unescapeString(line.mid(equals + 1).trimmed()));
    }
    return found;
}

bool DesktopEntry::read(const QString &path, DesktopEntry *entry)
{
    QHash<QString, QString> values;
    if (!readGroup(path, QStringLiteral("Desktop Entry"), &values))
        return false;
    entry->type = values.value(QStringLiteral("Type"));
    entry->exec = values.value(QStringLiteral("Exec"));
    entry->tryExec = values.value(QStringLiteral("TryExec"));
    entry->hidden = values.value(QStringLiteral("Hidden")) == QLatin1String("true");
    return true;
}

bool DesktopEntry::splitExec(const QString &exec, QStringList *arguments)
{
    QStringList args;
    QString current;
    bool inToken = false;
    bool inQuotes = false;
    bool quotedToken = false;

    const auto finishToken = [&] {
        // A token made only of field codes goes; "" stays an empty argument.
        if (inToken && (!current.isEmpty() || quotedToken))
            args << current;
        current.clear();
        inToken = false;
        quotedToken = false;
    };

    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                current += exec.at(++i);
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else {
                current += c;
            }
            continue;
        }
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            finishToken();
            continue;
        }
        inToken = true;
        if (c == QLatin1Char('"')) {
            inQuotes = true;
            quotedToken = true;
        } else if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
            current += exec.at(++i);
        } else if (c == QLatin1Char('%')) {
            if (i + 1 == exec.size())
                return false;
            const QChar code = exec.at(++i);
            if (code == QLatin1Char('%'))
                current += QLatin1Char('%');
            else if (!isFieldCode(code))
                return false;
        } else {
            current += c;
        }
    }
    if (inQuotes)
        return false;
    finishToken();
    if (args.isEmpty() || args.first().isEmpty())
        return false;
    *arguments = args;
    return true;
}
