#include <iphlpapi.h>

#include <gtest/gtest.h>

#include <string>

namespace
{

constexpr DWORD FLAGS =
    FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;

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

TEST(FormatMessage, EveryCodeTheLayerReturnsHasALineEndedText)
{
    for (DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_NOT_ENOUGH_MEMORY,
                       ERROR_GEN_FAILURE, ERROR_NOT_SUPPORTED, ERROR_INVALID_PARAMETER,
                       ERROR_BUFFER_OVERFLOW, ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_NAME,
                       ERROR_NO_DATA, ERROR_NOT_FOUND, ERROR_TIMEOUT})
    {
        DWORD length = 0;
        const std::string text = Text(code, &length);
        ASSERT_GT(text.size(), 10u) << code;
        EXPECT_EQ(length, text.size()) << code;
        EXPECT_EQ(text.back(), '\n') << code;
        EXPECT_EQ(text.find('\n'), text.size() - 1) << code;
    }
}

TEST(FormatMessage, UnknownCodeHasNoText)
{
    char* text = reinterpret_cast<char*>(0x1);
    EXPECT_EQ(FormatMessageA(FLAGS, nullptr, 1234, LANG_USER_DEFAULT,
                             reinterpret_cast<LPSTR>(&text), 0, nullptr),
              0u);
    EXPECT_EQ(Text(1234), "");
}

} // namespace
