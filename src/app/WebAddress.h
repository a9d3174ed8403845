#pragma once

class QString;
class QUrl;

// Whether an address that came from outside (the server, a stored habit, the
// configuration) may be handed to the desktop: a web page with a host, never a
// local file or another program's scheme.
bool isWebAddress(const QUrl &url);

// An address as a log line may show it: without its query (search words,
// signatures, keys), user info and fragment; a local file by its length only.
QString loggableAddress(const QUrl &url);

// Hands an address to the desktop (QDesktopServices); false when nothing took
// it. A failure logs the address's scheme and host only (a local file by its
// length), and Qt's own warning, which names the whole address, carries that
// form too. GUI thread only.
bool openAddress(const QUrl &url);

// Opens the maker's web site (website_url); without one, the log says so once.
void openMakerWebsite();
