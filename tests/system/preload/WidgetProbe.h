#pragma once

// The test's eyes inside the program: reads the widget tree on the GUI thread
// and reports through MouseEvents. It only looks; the test acts through the X
// server and the simulated mouse, as a user would.
//
//   "probe"   {id, name, found, class, visible, hidden, window, x, y, w, h, ratio, xid, props{...}}:
//             the first widget with that object name (top-level windows first),
//             whether it is on the screen (visible) or was hidden itself (hidden:
//             a widget on another page is neither), its geometry on the screen
//             (in Qt's units), the device pixel ratio it paints with, its
//             window's X id (a decimal string, 0 before it has one) and the
//             named Qt properties.
//   "shown"/"hidden" {class, name, x, y, w, h, ratio, xid}: a top-level window
//             was shown or hidden (from the moment the application object exists).

#include <QString>
#include <QStringList>

namespace WidgetProbe {

// May be called from any thread; the answer comes from the GUI thread.
void probe(const QString &id, const QString &objectName, const QStringList &properties);

// Called on the GUI thread as the application object is built.
void installWindowWatch();

} // namespace WidgetProbe
