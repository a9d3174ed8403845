#pragma once

#include <QLoggingCategory>

// One category per area, so QT_LOGGING_RULES can silence or select an area,
// e.g. QT_LOGGING_RULES="velmora.device.debug=false".
Q_DECLARE_LOGGING_CATEGORY(lcApp)        // velmora.app
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)   // velmora.platform
Q_DECLARE_LOGGING_CATEGORY(lcDevice)     // velmora.device
Q_DECLARE_LOGGING_CATEGORY(lcSpeech)     // velmora.speech
Q_DECLARE_LOGGING_CATEGORY(lcServer)     // velmora.server
Q_DECLARE_LOGGING_CATEGORY(lcVoice)      // velmora.voice
Q_DECLARE_LOGGING_CATEGORY(lcPopups)     // velmora.popups
Q_DECLARE_LOGGING_CATEGORY(lcMainWindow) // velmora.mainwindow
Q_DECLARE_LOGGING_CATEGORY(lcDialogs)    // velmora.dialogs
