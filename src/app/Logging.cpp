#include "app/Logging.h"

Q_LOGGING_CATEGORY(lcApp, "velmora.app")
Q_LOGGING_CATEGORY(lcPlatform, "velmora.platform")
Q_LOGGING_CATEGORY(lcDevice, "velmora.device")
Q_LOGGING_CATEGORY(lcSpeech, "velmora.speech")
Q_LOGGING_CATEGORY(lcServer, "velmora.server")
Q_LOGGING_CATEGORY(lcVoice, "velmora.voice")
Q_LOGGING_CATEGORY(lcPopups, "velmora.popups")
Q_LOGGING_CATEGORY(lcMainWindow, "velmora.mainwindow")
Q_LOGGING_CATEGORY(lcDialogs, "velmora.dialogs")
