#pragma once

// A process that ends with the test: should the test itself be killed (a
// time-out of the test runner), the programs it started get SIGTERM instead of
// living on without it.

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>

class ChildProcess : public QProcess
{
public:
    // Asks it to end, and ends it when it has not within 5 s.
    void stop()
    {
        if (state() == QProcess::NotRunning)
            return;
        terminate();
        if (!waitForFinished(5000)) {
            kill();
            waitForFinished(5000);
        }
    }

protected:
    void setupChildProcess() override { prctl(PR_SET_PDEATHSIG, SIGTERM); }
};
