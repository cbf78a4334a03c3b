// The layer's text helpers: numbers, addresses, lines and words, and the one conversion
// from UTF-8 to UTF-16.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A dotted IPv4 address, in network order.
std::optional<std::uint32_t> ParseIPv4(std::string_view text);
std::string FormatIPv4(std::uint32_t address);
// A decimal number that fills the whole text.
std::optional<std::int64_t> ParseNumber(std::string_view text);

// The lines of a text, each without its line end.
std::vector<std::string_view> SplitLines(std::string_view text);
// Words separated by blanks.
std::vector<std::string_view> SplitWords(std::string_view text);
std::string_view Trim(std::string_view text);

// Bytes, mostly UTF-8 (an interface name), as UTF-16; bytes that are no UTF-8 become U+FFFD.
std::u16string Utf16FromUtf8(std::string_view text);
