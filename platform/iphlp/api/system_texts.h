// The texts FormatMessageA gives for the error numbers the layer returns, in English, Chinese
// and German, and the choice between them from the user's languages for messages.
#pragma once

#include <wintypes.h>

#include <span>

enum class ETextLanguage
{
    English,
    Chinese,
    German,
};

struct SSystemText
{
    DWORD Code;
    const char* English;
    const char* Chinese;
    const char* German;
};

// Every error number the layer returns, each with its three texts.
std::span<const SSystemText> SystemTexts();

// The language of messages as the C library would choose it: the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty; a zh locale (zh, zh_CN.UTF-8, zh_TW, ...)
// is Chinese, a de locale (de_DE.UTF-8, de_AT, ...) German, anything else (C, POSIX,
// en_US.UTF-8, nothing set) English. Null stands for
// unset.
ETextLanguage MessageLanguage(const char* lcAll, const char* lcMessages, const char* lang);
// The same after LANGUAGE (a colon list of languages, best first), which counts, as in the C
// library, only when that locale is not C or POSIX: its first entry with texts here (en, zh,
// de, C) decides, else the locale does; a locale of another language is English.
ETextLanguage MessageLanguage(const char* language, const char* lcAll, const char* lcMessages,
                              const char* lang);
// The same, from this process's environment now (LANGUAGE included).
ETextLanguage UserMessageLanguage();

// The code's text in that language, ending in a line end; nullptr for a code the layer
// never returns.
const char* SystemText(DWORD code, ETextLanguage language);
