#pragma once

// Waits for the program's hot-plug watcher (HidManager's, on its own thread) to
// report receivers plugged in and pulled out on the fake hidapi. The watcher
// logs only just before it reports, so once the report of a test's last plug
// or unplug has arrived, it has nothing left to write: the test may end without
// a late line reaching a test log that is already gone.

class SimulatedMouse;

namespace HotPlugWatch {

// Makes the watcher and waits for its first listing, after which every change
// is reported (what that listing finds never is). Only before anything else
// has made HidManager: otherwise nothing may list again.
bool start(int timeoutMs = 20000);

// Pulls the mouse's receiver out and waits for the watcher's report of it.
bool unplug(SimulatedMouse &mouse, int timeoutMs = 20000);

// Plugs a receiver of ids that no test uses in, then out, waiting for the
// report of each: every change made before has then been reported, or found
// to change nothing, and the watcher knows the interfaces as they are.
bool catchUp(int timeoutMs = 20000);

} // namespace HotPlugWatch
