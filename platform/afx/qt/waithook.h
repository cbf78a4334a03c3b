// The window layer's side of the wait hook (platform/wait_hook): while the IP Helper layer
// waits, the application's thread serves its windows.
#pragma once
#include "platform/afx/qt/internal.h"

// Installs the hook; the process entry does so once the application object exists.
void AfxInstallWaitHook();
