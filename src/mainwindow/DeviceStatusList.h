#pragma once

#include <QList>

class MainWindowView;

// The conditions that concern the mouse and the program's links, each code at
// most once, in the order added: 0 normal, 1 no device, 2 the recorder could not
// open its input, 3 no network, 4 low battery, 5 power shortage, 6 charging.
// The last code that still holds is the window's tray status. Also keeps whether
// the network counts as available, which decides between 0 and 3.
class DeviceStatusList
{
public:
    explicit DeviceStatusList(MainWindowView *view);

    // A code already held keeps its place.
    void add(int status);
    void remove(int status);
    bool contains(int status) const { return mCodes.contains(status); }
    QList<int> codes() const { return mCodes; }

    bool isNetworkAvailable() const { return mIsNetworkAvailable; }
    // Marks the network and adds or removes code 3.
    void setNetworkAvailable(bool available);
    // What a battery that is fine again leaves in the list: 0, or 3 without network.
    void addLinkStatus() { add(mIsNetworkAvailable ? 0 : 3); }

private:
    MainWindowView *mView = nullptr;
    QList<int> mCodes;
    bool mIsNetworkAvailable = true;
};
