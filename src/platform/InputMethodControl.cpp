#include "platform/InputMethodControl.h"

InputMethodControl::~InputMethodControl() = default;
