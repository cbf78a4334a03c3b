// The system's text for an error number, as FormatMessageA gives it in the user's language.
#pragma once

#include <iphlpapi.h>

#include <string>

// Empty when the system has no text for the code. Trailing line breaks are kept: the
// dialog shows the text as the system wrote it; a one-line caller trims them.
std::string SystemMessageText(DWORD error);
