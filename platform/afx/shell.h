// The shell's "open": hands a text (a web address, a file) to the desktop's opener.
#pragma once

#include "platform/afx/afxdefs.h"

// Results of ShellExecuteA: a value above 32 means the opener was started.
constexpr INT_PTR SE_ERR_FNF = 2;
constexpr INT_PTR SE_ERR_ACCESSDENIED = 5;
constexpr INT_PTR SE_ERR_NOASSOC = 31;

// Starts the opener for lpFile with lpOperation ("open", or null for it) and returns at once.
// The opener gets the text as one argument of its own, never through a shell. A text that
// the opener would read as an option (a leading "-") is refused.
HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters,
                        LPCSTR lpDirectory, int nShowCmd);
