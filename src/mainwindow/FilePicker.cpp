#include "mainwindow/FilePicker.h"

#include <QFileDialog>
#include <QMutex>
#include <QMutexLocker>

namespace {

struct Override {
    QMutex mutex;
    std::function<QString(const FilePicker::Request &)> answer;
};

Override &testOverride()
{
    static Override instance;
    return instance;
}

// The test's answer, or nothing when the dialog is to be asked.
bool answeredForTest(const FilePicker::Request &request, QString *path)
{
    Override &o = testOverride();
    QMutexLocker lock(&o.mutex);
    if (!o.answer)
        return false;
    *path = o.answer(request);
    return true;
}

} // namespace

QString FilePicker::openFile(const QString &caption, const QString &startFolder, const QString &filter)
{
    QString path;
    if (answeredForTest({false, caption, startFolder, filter}, &path))
        return path;
    return QFileDialog::getOpenFileName(nullptr, caption, startFolder, filter);
}

QString FilePicker::existingDirectory(const QString &caption, const QString &startFolder)
{
    QString path;
    if (answeredForTest({true, caption, startFolder, QString()}, &path))
        return path;
    return QFileDialog::getExistingDirectory(nullptr, caption, startFolder, QFileDialog::ShowDirsOnly);
}

void FilePicker::setForTest(std::function<QString(const Request &)> answer)
{
    Override &o = testOverride();
    QMutexLocker lock(&o.mutex);
    o.answer = std::move(answer);
}
