/*
 * Checks the layer's FormatMessageA and its table of texts: which language the locale variables
 * choose, that every error code the layer returns has a one-line text in English, Chinese and
 * German, and how a caller's fixed buffer is filled. Text() asks for an allocated buffer and frees
 * it with LocalFree. CLocaleEnvironment sets LC_ALL, LC_MESSAGES and LANG for one case and
 * restores them when it goes out of scope, so it must stay alive across the calls that read the
 * environment and cases cannot leak into one another. MessageLanguage takes LANGUAGE and the three
 * locale values as arguments, without the environment.
 */
#include "api/system_texts.h"
#include <iphlpapi.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace
{

// With FORMAT_MESSAGE_ALLOCATE_BUFFER the call stores a pointer to a new buffer through its buffer
// argument, which is why callers pass the address of a char pointer cast to LPSTR.
constexpr DWORD FLAGS =
    FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;

// Every code the layer's calls and its system mapping can answer with.
constexpr DWORD LAYER_CODES[] = {
    ERROR_FILE_NOT_FOUND,  ERROR_ACCESS_DENIED,       ERROR_NOT_ENOUGH_MEMORY,
    ERROR_GEN_FAILURE,     ERROR_NOT_SUPPORTED,       ERROR_INVALID_PARAMETER,
    ERROR_BUFFER_OVERFLOW, ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_NAME,
    ERROR_NO_DATA,         ERROR_NOT_FOUND,           ERROR_TIMEOUT,
    ERROR_INVALID_OWNER,   ERROR_SERVICE_NOT_ACTIVE};

// Returns a copy of the text and, when asked, the count FormatMessageA returned; a failed lookup
// leaves text null and gives an empty string.
std::string Text(DWORD code, DWORD* length = nullptr)
{
    char* text = nullptr;
    const DWORD n = FormatMessageA(FLAGS, nullptr, code, LANG_USER_DEFAULT,
                                   reinterpret_cast<LPSTR>(&text), 0, nullptr);
    if (length)
        *length = n;
    std::string copy = text ? std::string(text) : std::string();
    LocalFree(text);
    return copy;
}

// The locale variables as a case sets them (nullopt: unset), restored afterwards.
class CLocaleEnvironment
{
public:
    CLocaleEnvironment(std::optional<const char*> lcAll, std::optional<const char*> lcMessages,
                       std::optional<const char*> lang)
    {
        // Existing values are saved first; variables that were unset stay nullopt, so the
        // destructor unsets them again.
        for (int i = 0; i < 3; ++i)
            if (const char* old = std::getenv(NAMES[i]))
                m_saved[i] = old;
        Set(0, lcAll);
        Set(1, lcMessages);
        Set(2, lang);
    }
    ~CLocaleEnvironment()
    {
        for (int i = 0; i < 3; ++i)
            Set(i, m_saved[i] ? std::optional(m_saved[i]->c_str()) : std::nullopt);
    }
    CLocaleEnvironment(const CLocaleEnvironment&) = delete;
    CLocaleEnvironment& operator=(const CLocaleEnvironment&) = delete;

private:
    static constexpr const char* NAMES[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    static void Set(int i, std::optional<const char*> value)
    {
        if (value)
            ::setenv(NAMES[i], *value, 1);
        else
            ::unsetenv(NAMES[i]);
    }
    // Copies, not the getenv pointers, since setting the variable can invalidate the pointer
    // getenv returned.
    std::optional<std::string> m_saved[3];
};

bool IsAscii(const std::string& text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

TEST(FormatMessage, TheUsersLocaleForMessagesChoosesTheLanguage)
{
    constexpr auto unset = std::nullopt;
    const struct
    {
        const char* Name;
        std::optional<const char*> LcAll, LcMessages, Lang;
        ETextLanguage Expected;
    } cases[] = {
        {"zh_CN", unset, unset, "zh_CN.UTF-8", ETextLanguage::Chinese},
        {"zh_TW", unset, unset, "zh_TW.UTF-8", ETextLanguage::Chinese},
        {"zh_SG without a codeset", unset, unset, "zh_SG", ETextLanguage::Chinese},
        {"en_US", unset, unset, "en_US.UTF-8", ETextLanguage::English},
        {"C", unset, unset, "C", ETextLanguage::English},
        {"nothing set", unset, unset, unset, ETextLanguage::English},
        {"all empty", "", "", "", ETextLanguage::English},
        {"LC_ALL over LANG", "en_US.UTF-8", unset, "zh_CN.UTF-8", ETextLanguage::English},
        {"LC_ALL over LANG", "zh_CN.UTF-8", unset, "en_US.UTF-8", ETextLanguage::Chinese},
        {"LC_ALL C over LANG", "C", unset, "zh_CN.UTF-8", ETextLanguage::English},
        {"LC_ALL over LC_MESSAGES", "en_US.UTF-8", "zh_CN.UTF-8", unset, ETextLanguage::English},
        {"LC_MESSAGES over LANG", unset, "zh_CN.UTF-8", "en_US.UTF-8", ETextLanguage::Chinese},
        {"LC_MESSAGES over LANG", unset, "C", "zh_CN.UTF-8", ETextLanguage::English},
        {"an empty LC_ALL is passed over", "", "zh_TW.UTF-8", "C", ETextLanguage::Chinese},
        {"only a prefix of zh", unset, unset, "zhx_CN.UTF-8", ETextLanguage::English},
        {"Chinese text, other language", unset, unset, "en_CN.UTF-8", ETextLanguage::English},
    };
    // Precedence shown by the cases: LC_ALL over LC_MESSAGES over LANG, an empty value is passed
    // over, and only a language part of exactly zh chooses Chinese, so zhx_CN and en_CN stay
    // English while zh_SG without a codeset is Chinese.
    for (const auto& c : cases)
    {
        const CLocaleEnvironment environment(c.LcAll, c.LcMessages, c.Lang);
        EXPECT_EQ(UserMessageLanguage(), c.Expected) << c.Name;
        // What a failure box shows follows the same choice.
        EXPECT_EQ(Text(ERROR_NO_DATA), SystemText(ERROR_NO_DATA, c.Expected)) << c.Name;
        EXPECT_EQ(Text(ERROR_NO_DATA), c.Expected == ETextLanguage::Chinese
                                           ? "没有找到网卡。\n"
                                           : "No network adapter was found.\n")
            << c.Name;
    }
}

TEST(FormatMessage, GermanLocalesAndLanguageListsChooseAsTheDialogDoes)
{
    const char* const unset = nullptr;
    const struct
    {
        const char* Name;
        const char *Language, *LcAll, *LcMessages, *Lang;
        ETextLanguage Expected;
    } cases[] = {
        {"de_DE", unset, unset, unset, "de_DE.UTF-8", ETextLanguage::German},
        {"de_AT", unset, unset, unset, "de_AT.UTF-8", ETextLanguage::German},
        {"only a prefix of de", unset, unset, unset, "den_DK.UTF-8", ETextLanguage::English},
        {"LANGUAGE before the locale", "fr:de", unset, unset, "en_US.UTF-8", ETextLanguage::German},
        {"LANGUAGE's first known entry", "de:zh_CN", unset, unset, "en_US.UTF-8",
         ETextLanguage::German},
        {"LANGUAGE zh", "zh_TW:de", unset, unset, "de_DE.UTF-8", ETextLanguage::Chinese},
        {"LANGUAGE counts not under C", "de", unset, unset, "C.UTF-8", ETextLanguage::English},
        {"LANGUAGE counts not when nothing is set", "de", unset, unset, unset,
         ETextLanguage::English},
        {"LANGUAGE of no known language", "fr:it", unset, unset, "de_CH.UTF-8",
         ETextLanguage::German},
        {"LC_ALL over LANG", unset, "de_DE.UTF-8", unset, "zh_CN.UTF-8", ETextLanguage::German},
    };
    // LANGUAGE is read only when the locale is set and not C; its first known entry wins (fr:de
    // gives German), and a list with no known entry falls back to the locale, so fr:it with de_CH
    // gives German.
    for (const auto& c : cases)
        EXPECT_EQ(MessageLanguage(c.Language, c.LcAll, c.LcMessages, c.Lang), c.Expected) << c.Name;
    // After the direct calls, the same choice is checked through the real environment.
    const CLocaleEnvironment environment(std::nullopt, std::nullopt, "de_AT.UTF-8");
    EXPECT_EQ(Text(ERROR_NO_DATA), "Es wurde kein Netzwerkadapter gefunden.\n");
}

TEST(FormatMessage, EveryCodeTheLayerReturnsHasALineEndedTextInEachLanguage)
{
    for (const char* lang : {"en_US.UTF-8", "zh_CN.UTF-8", "de_DE.UTF-8"})
    {
        const CLocaleEnvironment environment(std::nullopt, std::nullopt, lang);
        for (DWORD code : LAYER_CODES)
        {
            DWORD length = 0;
            const std::string text = Text(code, &length);
            // Each text is longer than 10 characters, the returned count equals its length without
            // the terminating NUL, and its only newline is the last character.
            ASSERT_GT(text.size(), 10u) << lang << " " << code;
            EXPECT_EQ(length, text.size()) << lang << " " << code;
            EXPECT_EQ(text.back(), '\n') << lang << " " << code;
            EXPECT_EQ(text.find('\n'), text.size() - 1) << lang << " " << code;
        }
    }
    for (const SSystemText& text : SystemTexts())
    {
        ASSERT_TRUE(text.English && text.Chinese) << text.Code;
        const std::string english = text.English, chinese = text.Chinese;
        EXPECT_TRUE(IsAscii(english)) << english;
        // Not an English text copied over: the Chinese one is mostly Han characters.
        EXPECT_FALSE(IsAscii(chinese)) << text.Code;
        // If the Chinese text contained the first 12 characters of the English one, it would be an
        // English text copied over.
        EXPECT_EQ(chinese.find(english.substr(0, 12)), std::string::npos) << chinese;
        EXPECT_EQ(chinese.back(), '\n') << chinese;
        EXPECT_EQ(chinese.find('\n'), chinese.size() - 1) << chinese;
    }
    for (const SSystemText& text : SystemTexts())
    {
        ASSERT_TRUE(text.German) << text.Code;
        const std::string german = text.German;
        // A German entry equal to the English one would be an untranslated copy.
        EXPECT_NE(german, text.English) << german;
        EXPECT_EQ(german.back(), '\n') << german;
        EXPECT_EQ(german.find('\n'), german.size() - 1) << german;
    }
    // The table walk covers its own entries; this loop also proves each code in LAYER_CODES has an
    // entry in all three languages.
    for (DWORD code : LAYER_CODES)
        EXPECT_TRUE(SystemText(code, ETextLanguage::English) &&
                    SystemText(code, ETextLanguage::Chinese) &&
                    SystemText(code, ETextLanguage::German))
            << code;
}

TEST(FormatMessage, UnknownCodeHasNoText)
{
    for (const char* lang : {"C", "zh_CN.UTF-8"})
    {
        const CLocaleEnvironment environment(std::nullopt, std::nullopt, lang);
        char* text = reinterpret_cast<char*>(0x1);
        // An unknown code, here 1234, makes the call return 0.
        EXPECT_EQ(FormatMessageA(FLAGS, nullptr, 1234, LANG_USER_DEFAULT,
                                 reinterpret_cast<LPSTR>(&text), 0, nullptr),
                  0u);
        EXPECT_EQ(Text(1234), "");
    }
}

TEST(FormatMessage, AFixedBufferTooSmallForTheChineseTextGetsNothing)
{
    const CLocaleEnvironment environment(std::nullopt, std::nullopt, "zh_CN.UTF-8");
    const std::string whole = SystemText(ERROR_TIMEOUT, ETextLanguage::Chinese);
    char buffer[256];
    // Filling with 'x' means the final string comparison only passes if the call itself wrote the
    // terminating NUL.
    std::memset(buffer, 'x', sizeof buffer);
    // A buffer of exactly the text's length leaves no room for the NUL, so nothing is written and
    // 0 is returned; one byte more returns the length, e.g. N bytes of text need nSize N+1 to get
    // N back.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_TIMEOUT, LANG_USER_DEFAULT,
                             buffer, static_cast<DWORD>(whole.size()), nullptr),
              0u);
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_TIMEOUT, LANG_USER_DEFAULT,
                             buffer, static_cast<DWORD>(whole.size() + 1), nullptr),
              whole.size());
    EXPECT_EQ(std::string(buffer), whole);
}

} // namespace
