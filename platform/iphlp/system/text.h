// Small conversions shared by the readers of the clients' files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A dotted IPv4 address, in network order.
std::optional<std::uint32_t> ParseIPv4(std::string_view text);
std::string FormatIPv4(std::uint32_t address);
// A decimal number that fills the whole text.
std::optional<std::int64_t> ParseNumber(std::string_view text);
