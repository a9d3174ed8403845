#pragma once

// Collects the text of every plug and unplug toast shown while it is installed
// on the application.

#include "dialogs/USBChangeMessageDialog.h"

#include <QEvent>
#include <QLabel>
#include <QObject>
#include <QStringList>

class ToastWatcher : public QObject
{
public:
    QStringList shown;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *toast = qobject_cast<USBChangeMessageDialog *>(watched))
                shown << toast->findChild<QLabel *>("label")->text();
        }
        return false;
    }
};
