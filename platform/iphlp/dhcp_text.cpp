/*
 * Converts dotted IPv4 text to and from a 32-bit address in network byte order, and parses text
 * that is wholly a decimal number.
 */
#include "platform/iphlp/dhcp_text.h"

#include <arpa/inet.h>

#include <charconv>

std::optional<std::uint32_t> ParseIPv4(std::string_view text)
{
    // Text this long cannot be a dotted address; the copy makes the NUL-ended string that
    // inet_pton needs.
    if (text.size() >= INET_ADDRSTRLEN)
        return std::nullopt;
    const std::string copy(text);
    in_addr address{};
    if (inet_pton(AF_INET, copy.c_str(), &address) != 1)
        return std::nullopt;
    return address.s_addr;
}

std::string FormatIPv4(std::uint32_t address)
{
    in_addr in{};
    in.s_addr = address;
    char text[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, &in, text, sizeof text) ? text : "";
}

std::optional<std::int64_t> ParseNumber(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "42" gives 42, while "42 " and "" give nullopt.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}
