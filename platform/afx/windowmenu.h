// The window menu that the layer keeps for a dialog, shown where a user looks for it.
#pragma once

#include <QPoint>
#include "platform/afx/afxdefs.h"

// Pops the window's menu up at globalPos and sends the item chosen to the window as a
// system command. FALSE when the window has no menu.
BOOL AfxTrackSystemMenu(HWND hWnd, const QPoint& globalPos);
