#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariant>

// Writes single settings into "preferences.ini" on the thread it lives on.
class Worker : public QObject
{
    Q_OBJECT

public slots:
    void onUpdate(const QString &key, const QVariant &value);

private:
    QMutex mMutex;
};
