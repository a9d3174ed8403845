#include "app/customMessageHandler.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QTextCodec>
#include <QTextStream>

QString customMessageLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QString level;
    switch (type) {
    case QtDebugMsg:
        level = QStringLiteral("Debug:");
        break;
    case QtWarningMsg:
        level = QStringLiteral("Warning:");
        break;
    case QtCriticalMsg:
        level = QStringLiteral("Critical:");
        break;
    case QtFatalMsg:
        level = QStringLiteral("Fatal:");
        break;
    case QtInfoMsg:
        break;
    }
    const QString location = QStringLiteral("File:(%1) Line:(%2)")
                                 .arg(QString::fromUtf8(context.file ? context.file : ""))
                                 .arg(context.line);
    return QStringLiteral("%1 %2 %3 %4")
        .arg(QTime::currentTime().toString("hh:mm:ss.zzz"), level, location, message);
}

void customMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    const QString line = customMessageLine(type, context, message);
    QFile file(QCoreApplication::applicationDirPath() + "/VelmoraLog.txt");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QTextStream stream(&file);
    stream.setCodec(QTextCodec::codecForName("UTF-8"));
    stream << line << "\r\n";
    stream.flush();
    file.close();
}
