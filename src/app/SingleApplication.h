#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>

class QLocalServer;
class QWidget;

// The application object, one running instance per user. At construction it probes the
// instance socket; when another instance answers, it hands over its last argument and
// isRunning() is true (the caller then ends with 0). Otherwise it listens on the socket
// and, when a later start connects, brings the activation window to the front.
class SingleApplication : public QApplication
{
    Q_OBJECT
public:
    SingleApplication(int &argc, char **argv);
    ~SingleApplication() override;

    bool isRunning();
    void newLocalServer();
    // The window raised when another start is detected (none by default).
    void setActivationWindow(QWidget *window);

    // The instance socket: "Velmora" in XDG_RUNTIME_DIR when set to a folder of
    // the user that others cannot write to, else in a private folder of the user
    // (in the temporary folder, or in the home when that one is taken); empty
    // when no such folder can be had.
    static QString serverName();

private slots:
    void newLocalConnection();

private:
    void initLocalConnection();
    void activateWindow();

    QPointer<QWidget> mActivationWindow;
    bool mIsRunning = false;
    QLocalServer *mLocalServer = nullptr;
    QString mServerName;
};
