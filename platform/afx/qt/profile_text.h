// The settings file's text, read and edited as bytes: everything besides the one entry
// written (any encoding, CR LF line ends, a byte-order mark, a missing last line end) is
// written back exactly as it was, since other programs and people edit the file too.
#pragma once

#include "platform/afx/qt/internal.h"

#include <optional>
#include <string>
#include <string_view>

// The value of entry in section, without the blanks around it; none when either is missing.
std::optional<std::string> AfxProfileTextValue(std::string_view text, std::string_view section,
                                               std::string_view entry);
// The text with entry in section set to value: the entry's line replaced, or a line added
// after the section's last one, or the section added at the end. None when the names or the
// value could not be read back as given (a line end in any, "=" or a leading "[" in the
// entry, blanks around any).
std::optional<std::string> AfxProfileTextWithValue(std::string_view text, std::string_view section,
                                                   std::string_view entry, std::string_view value);
