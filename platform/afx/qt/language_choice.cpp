/*
 * Turns the user's locale variables into an ordered, duplicate-free list of language module names.
 * AfxLanguageCandidates takes the message locale from LC_ALL, LC_MESSAGES or LANG, puts the
 * colon-separated entries of LANGUAGE ahead of it, and then reduces each entry to a language and
 * region. Each name that has the right shape is added first with its region and then without it.
 * AfxUserLanguageCandidates supplies these values from the environment.
 */
#include "platform/afx/qt/language_choice.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace
{
bool IsSet(const char* value)
{
    return value != nullptr && *value != '\0';
}

// "de_AT.UTF-8@euro" without its codeset and modifier.
std::string_view LanguageAndRegion(std::string_view locale)
{
    // With neither "." nor "@" present, find_first_of returns npos and the whole string is kept.
    return locale.substr(0, locale.find_first_of(".@"));
}

bool IsPlainC(std::string_view locale)
{
    const std::string_view name = LanguageAndRegion(locale);
    return name == "C" || name == "POSIX";
}

bool IsChinese(std::string_view locale)
{
    const std::string_view name = LanguageAndRegion(locale);
    // "zh" and "zh_TW" match, but a three-letter code starting "zh" does not.
    return name.substr(0, 2) == "zh" && (name.size() == 2 || name[2] == '_');
}

bool IsLower(char c)
{
    return c >= 'a' && c <= 'z';
}
bool IsUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

// Only "ll", "lll", "ll_CC" or "lll_CC" name a module: a name never reaches the file system
// with a "/" or "." in it.
bool IsLanguageName(std::string_view name)
{
    // For "de_AT" the language is "de" and the region "AT"; "de_at" and "de_AT_x" fail the region
    // test.
    const std::string_view language = name.substr(0, name.find('_'));
    if (language.size() < 2 || language.size() > 3 ||
        !std::all_of(language.begin(), language.end(), IsLower))
        return false;
    if (language.size() == name.size())
        return true;
    const std::string_view region = name.substr(language.size() + 1);
    return region.size() == 2 && std::all_of(region.begin(), region.end(), IsUpper);
}

void Add(std::vector<std::string>& names, std::string_view name)
{
    // Because the first occurrence keeps its place, a name that a later entry repeats stays where
    // the more preferred entry put it.
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.emplace_back(name);
}
} // namespace

std::vector<std::string> AfxLanguageCandidates(const char* language, const char* lcAll,
                                               const char* lcMessages, const char* lang)
{
    // A variable set to an empty string counts as unset, and the next one is tried.
    const char* locale = IsSet(lcAll) ? lcAll : IsSet(lcMessages) ? lcMessages : lang;
    if (!IsSet(locale) || IsPlainC(locale))
        return {};

    std::vector<std::string_view> wanted;
    if (IsSet(language))
    {
        std::string_view rest = language;
        while (!rest.empty())
        {
            const size_t colon = rest.find(':');
            // Empty entries are skipped: "de::fr" yields "de" and then "fr".
            if (colon != 0)
                wanted.push_back(rest.substr(0, colon));
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    wanted.push_back(locale);

    std::vector<std::string> names;
    for (std::string_view entry : wanted)
    {
        // This breaks rather than continues, so entries after a C, POSIX or Chinese one are never
        // tried.
        if (IsPlainC(entry) || IsChinese(entry))
            break;
        const std::string_view name = LanguageAndRegion(entry);
        if (!IsLanguageName(name))
            continue;
        Add(names, name);
        // For "de_AT.UTF-8" this adds "de_AT" and then "de".
        Add(names, name.substr(0, name.find('_')));
    }
    return names;
}

std::vector<std::string> AfxUserLanguageCandidates()
{
    return AfxLanguageCandidates(std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                                 std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}
