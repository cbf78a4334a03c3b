// The texts FormatMessageA gives for the error numbers the layer returns, in English and in
// Chinese, and the choice between them from the user's locale for messages.
#pragma once

#include <wintypes.h>

#include <span>

enum class ETextLanguage
{
    English,
    Chinese,
};

struct SSystemText
{
    DWORD Code;
    const char* English;
    const char* Chinese;
};

// Every error number the layer returns, each with both texts.
std::span<const SSystemText> SystemTexts();

// The language of messages as the C library would choose it: the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty; a zh locale (zh, zh_CN.UTF-8, zh_TW, ...)
// is Chinese, anything else (C, POSIX, en_US.UTF-8, nothing set) English. Null stands for
// unset.
ETextLanguage MessageLanguage(const char* lcAll, const char* lcMessages, const char* lang);
// The same, from this process's environment now.
ETextLanguage UserMessageLanguage();

// The code's text in that language, ending in a line end; nullptr for a code the layer
// never returns.
const char* SystemText(DWORD code, ETextLanguage language);
