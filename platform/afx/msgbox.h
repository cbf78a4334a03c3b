// Message boxes: modal, with an OK button and the application name as caption.
#pragma once

#include <functional>
#include <string>
#include "platform/afx/afxdefs.h"

struct AFX_MSGBOX_INFO
{
    std::string text;
    std::string caption;
    UINT nType;  // MB_* flags as shown, icon included
    HWND hOwner; // null for the application's own boxes without a window
};

// Shows a box owned by hOwner; a null caption is the application name.
int AfxShowMessageBox(HWND hOwner, LPCSTR lpszText, LPCSTR lpszCaption, UINT nType);
// The application's box: the warning icon unless the type names one.
int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = static_cast<UINT>(-1));

// Tests answer boxes through this hook instead of a window; it returns the button pressed.
using AfxMessageBoxHook = std::function<int(const AFX_MSGBOX_INFO&)>;
AfxMessageBoxHook AfxSetMessageBoxHook(AfxMessageBoxHook hook);
