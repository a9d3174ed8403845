#include "mainwindow/DeviceStatusList.h"

#include "mainwindow/MainWindowView.h"

DeviceStatusList::DeviceStatusList(MainWindowView *view)
    : mView(view)
{
}

void DeviceStatusList::add(int status)
{
    if (!mCodes.contains(status))
        mCodes.append(status);
    mView->updateSystemTray(mCodes.last());
}

void DeviceStatusList::remove(int status)
{
    mCodes.removeAll(status);
    mView->updateSystemTray(mCodes.isEmpty() ? 0 : mCodes.last());
}

void DeviceStatusList::setNetworkAvailable(bool available)
{
    mIsNetworkAvailable = available;
    if (available)
        remove(3);
    else
        add(3);
}
