#include "SDKServer.h"
