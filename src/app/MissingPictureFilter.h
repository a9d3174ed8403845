#pragma once

#include <QString>
#include <QtGlobal>

class QMessageLogContext;

// Qt warns each time a style sheet or an icon names a picture it cannot load.
// The compiled-in resource tree is fixed when the program is built, and the
// forms name on purpose pictures it does not hold (every ":/zh_res/" picture
// and a few ":/res/" ones), which show no image. Warnings about those say
// nothing at run time and bury the ones that do, so the program drops Qt's
// load warnings for resource paths the tree lacks and hands every other
// message on. Pictures on disk and resources that exist but do not decode are
// still reported.

// Installs the filter in front of the message handler in place.
void installMissingPictureFilter();

// Whether this is Qt's warning that a resource picture (":/...") that the
// resource tree does not hold could not be loaded.
bool isMissingResourcePicture(QtMsgType type, const QMessageLogContext &context, const QString &message);
