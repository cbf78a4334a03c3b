// Where a test stands in for the desktop: the message box and the shell's opener each ask a
// hook first. The layer's own sources declare the hooks from here, and tests set them through
// afx_testing.h, which includes this; neither the program nor its headers see it (the folder
// is on no program's include path).
#pragma once

#include <functional>
#include <string>

#include "platform/afx/afxwin.h"

// A message box as it would have been shown.
struct AFX_MSGBOX_INFO
{
    std::string text;
    std::string caption;
    UINT nType;  // MB_* flags as shown, icon included
    HWND hOwner; // null for the application's own boxes without a window
};
// Boxes are answered by this hook instead of a window; it returns the button pressed.
using AfxMessageBoxHook = std::function<int(const AFX_MSGBOX_INFO&)>;
AfxMessageBoxHook AfxSetMessageBoxHook(AfxMessageBoxHook hook);

// A request to the shell's opener.
struct AFX_SHELLEXECUTE_INFO
{
    HWND hwnd;
    std::string verb; // empty for a null operation
    std::string file;
    std::string params;
    bool bNullParams;
    int nShowCmd;
};
// Each request goes to this hook instead of starting anything; it returns the result
// ShellExecuteA gives.
using AfxShellExecuteHook = std::function<INT_PTR(const AFX_SHELLEXECUTE_INFO&)>;
AfxShellExecuteHook AfxSetShellExecuteHook(AfxShellExecuteHook hook);
// The program that opens texts; /usr/bin/xdg-open unless a test names another.
std::string AfxSetShellOpener(std::string path);
