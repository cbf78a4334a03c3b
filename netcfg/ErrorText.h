// The system's text for an error number.
#pragma once

#include "platform/afx/afxwin.h"

// Empty when the system has no text for the code.
CString SystemErrorText(DWORD dwError);
