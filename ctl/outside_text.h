// Text that came from outside (a link's name, a scope or domain a DHCP server sent) made
// safe for a terminal and for JSON: no byte of it may steer a terminal or break a document.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Valid UTF-8 as it is, but C0 controls, DEL and C1 controls (U+0080-U+009F, which a VTE
// terminal acts on as CSI or OSC) written as "\x1b", "\x9b"; a byte that is not part of
// valid UTF-8 as "\xff". The result is valid UTF-8 with no control character.
std::string TerminalSafe(std::string_view text);

// Valid UTF-8 as it is; a byte that is not part of valid UTF-8 as the four characters
// "\xFF". Controls stay: the JSON writer escapes them.
std::string Utf8Safe(std::string_view text);

bool IsValidUtf8(std::string_view text);

// The bytes of a text, for a document that must give back what was not UTF-8.
std::vector<std::uint8_t> Bytes(std::string_view text);
