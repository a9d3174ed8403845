#include "ClickDetector.h"

ClickDetector::Emissions ClickDetector::press(int key)
{
    Emissions out;
    auto it = mKeys.find(key);
    if (it == mKeys.end()) {
        KeyEvent event;
        event.key = key;
        event.presses = 1;
        mKeys.insert(key, event);
    } else if (it->ticks < kDoubleClickWindow) {
        it->status = 3;
        ++it->presses;
        out.push_back({Emission::DoubleClick, key, 1, it->ticks});
    }
    return out;
}

ClickDetector::Emissions ClickDetector::release(int key, bool reportDoubleEnd)
{
    Emissions out;
    auto it = mKeys.find(key);
    if (it == mKeys.end())
        return out;
    if (it->status == 2) {
        out.push_back({Emission::LongClick, key, 0, it->ticks});
        mKeys.erase(it);
    } else if (it->status == 3) {
        if (reportDoubleEnd)
            out.push_back({Emission::DoubleClick, key, 0, it->ticks});
        mKeys.erase(it);
    } else {
        ++it->releases;
    }
    return out;
}

ClickDetector::Emissions ClickDetector::tick()
{
    Emissions out;
    // Removals go through the iteration itself.
    for (auto it = mKeys.begin(); it != mKeys.end();) {
        ++it->ticks;
        if (it->presses == 1 && it->releases == 1) {
            if (it->ticks > kClickDelay) {
                out.push_back({Emission::Click, it->key, 0, it->ticks});
                it = mKeys.erase(it);
                continue;
            }
        } else if (it->presses == 1) {
            if (it->ticks == kLongClickStart) {
                it->status = 2;
                out.push_back({Emission::LongClick, it->key, 1, it->ticks});
            }
        }
        ++it;
    }
    return out;
}

ClickDetector::Emissions ClickDetector::reset()
{
    Emissions out;
    for (const KeyEvent &event : qAsConst(mKeys)) {
        if (event.status == 2)
            out.push_back({Emission::LongClick, event.key, 0, event.ticks});
        else if (event.status == 3)
            out.push_back({Emission::DoubleClick, event.key, 0, event.ticks});
    }
    mKeys.clear();
    return out;
}
