#pragma once

class QUrl;

// Whether an address that came from outside (the server, a stored habit, the
// configuration) may be handed to the desktop: a web page with a host, never a
// local file or another program's scheme.
bool isWebAddress(const QUrl &url);

// Opens the maker's web site (website_url); without one, the log says so once.
void openMakerWebsite();
