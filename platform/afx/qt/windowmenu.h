// The window menu that the layer keeps for a dialog, shown where a user looks for it.
#pragma once

#include "platform/afx/qt/internal.h"

#include <QPoint>
#include "platform/afx/menu.h"

// Pops the window's menu up at globalPos and sends the item chosen to the window as a
// system command. FALSE when the window has no menu.
BOOL AfxTrackSystemMenu(HWND hWnd, const QPoint& globalPos);
// The window menu of a window that has one (WS_SYSMENU), else null. bRevert restores the
// menu to the layer's own items.
CMenu* AfxGetSystemMenu(HWND hWnd, BOOL bRevert);
