// Message boxes: modal, with an OK button and the application name as caption.
#pragma once

#include "platform/afx/afxdefs.h"

// Shows a box owned by hOwner; a null caption is the application name.
int AfxShowMessageBox(HWND hOwner, LPCSTR lpszText, LPCSTR lpszCaption, UINT nType);
// The application's box: the warning icon unless the type names one.
int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = static_cast<UINT>(-1));
