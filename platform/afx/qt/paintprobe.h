// Start-up timing from outside the program: with AFX_FIRST_PAINT_FD=N in the environment,
// the end of the first paint of a top-level window is written to descriptor N as one line
// "NANOSECONDS WIDTH HEIGHT" (CLOCK_MONOTONIC, the window's size), and the descriptor is
// closed. Without the variable nothing is installed.
#pragma once

#include "platform/afx/qt/internal.h"

// Call once the QApplication exists.
void AfxInstallFirstPaintProbe();
