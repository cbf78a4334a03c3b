#include "system/text.h"

#include <arpa/inet.h>

#include <charconv>

std::optional<std::uint32_t> ParseIPv4(std::string_view text)
{
    if (text.size() >= INET_ADDRSTRLEN)
        return std::nullopt;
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
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}
