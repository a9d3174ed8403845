#include "platform/InputBackend.h"

InputBackend::~InputBackend() = default;
