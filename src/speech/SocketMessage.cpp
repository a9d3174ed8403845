#include "SocketMessage.h"
