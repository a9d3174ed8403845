#pragma once

// Registers the compiled-in image tree (":/res/..."). It lives in a static
// library, so the linker keeps it only when something calls this; safe to call
// more than once.
void initResources();
