#pragma once

class QPixmap;
class QString;

// A picture of the maker's server (a device model's home, manual or navigation
// picture), read from its cache file. Qt and its image libraries quote what
// they read in their warnings (an SVG's names, a PNG profile's name): while
// the picture is read, each message is written escaped and cut, as any text of
// the server is. GUI thread only.
QPixmap readServerPicture(const QString &path);
