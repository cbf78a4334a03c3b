/*
 * Text helpers for the layer's parsers: IPv4 addresses to and from dotted text, whole-string
 * decimal numbers, lines and blank-separated words as views into the caller's text, and UTF-8 to
 * UTF-16 with replacement of bad bytes. The split and trim results point into their input, which
 * must outlive them.
 */
#include "system/text.h"

#include <arpa/inet.h>

#include <charconv>

std::optional<std::uint32_t> ParseIPv4(std::string_view text)
{
    if (text.size() >= INET_ADDRSTRLEN)
        return std::nullopt;
    // inet_pton needs a NUL-terminated string, which a view need not be.
    const std::string copy(text);
    in_addr address{};
    if (inet_pton(AF_INET, copy.c_str(), &address) != 1)
        return std::nullopt;
    return address.s_addr;
}

// Called for every address and mask of every link: glibc's inet_ntop goes through sprintf,
// some twenty times the work of this.
std::string FormatIPv4(std::uint32_t address)
{
    const auto* octets = reinterpret_cast<const unsigned char*>(&address);
    char text[INET_ADDRSTRLEN];
    char* end = text;
    for (int i = 0; i < 4; ++i)
    {
        if (i > 0)
            *end++ = '.';
        end = std::to_chars(end, text + sizeof text, octets[i]).ptr;
    }
    return std::string(text, end);
}

std::optional<std::int64_t> ParseNumber(std::string_view text)
{
    std::int64_t value = 0;
    // Empty text, a sign other than a leading minus, spaces or a value past the int64 range all
    // fail here, and trailing characters fail the end check.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    // "a\r\n\nb\n" gives "a", "" and "b": an empty line inside is kept, but a final newline adds
    // no empty last line.
    while (!text.empty())
    {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

namespace
{
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
} // namespace

std::vector<std::string_view> SplitWords(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size())
    {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        std::size_t start = i;
        while (i < text.size() && !IsBlank(text[i]))
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::u16string Utf16FromUtf8(std::string_view text)
{
    std::u16string wide;
    std::size_t i = 0;
    while (i < text.size())
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        // A continuation byte (10xxxxxx) or a lead from 0xF8 up gets length 0 and is treated as
        // invalid below.
        const int length = lead < 0x80         ? 1
                           : (lead >> 5) == 6  ? 2
                           : (lead >> 4) == 14 ? 3
                           : (lead >> 3) == 30 ? 4
                                               : 0;
        char32_t code = length == 1   ? lead
                        : length == 2 ? lead & 0x1F
                        : length == 3 ? lead & 0x0F
                                      : lead & 0x07;
        bool valid = length > 0 && i + length <= text.size();
        for (int k = 1; valid && k < length; ++k)
        {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next >> 6) == 2;
            code = code << 6 | (next & 0x3F);
        }
        // Indexed by length, this rejects overlong forms: C0 80 decodes to 0, below the 0x80 that
        // two bytes require.
        constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        valid = valid && code >= smallest[length] && code <= 0x10FFFF &&
                !(code >= 0xD800 && code <= 0xDFFF);
        // Only the lead byte is replaced and skipped, so the bytes after it are read again as
        // possible leads.
        if (!valid)
        {
            wide += u'\uFFFD';
            ++i;
            continue;
        }
        // Beyond the 16-bit range a surrogate pair is written: U+1F600 minus 0x10000 is 0xF600,
        // giving 0xD83D and 0xDE00.
        if (code >= 0x10000)
        {
            code -= 0x10000;
            wide += static_cast<char16_t>(0xD800 + (code >> 10));
            wide += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        }
        else
            wide += static_cast<char16_t>(code);
        i += static_cast<std::size_t>(length);
    }
    return wide;
}
