// The per-user settings store: one INI file per vendor and application under the user's
// configuration folder, with [section] headers and entry=value lines.
#pragma once

#include "platform/afx/qt/internal.h"

#include <optional>
#include <string>

// The file that holds the settings of vendor and application.
std::string AfxProfilePath(const std::string& vendor, const std::string& app);
// The value of entry in section as the file holds it now; none when either is missing or
// the file cannot be read.
std::optional<std::string> AfxReadProfile(const std::string& path, const std::string& section,
                                          const std::string& entry);
// Sets entry in section, keeping every other line. The file is replaced in one step, so a
// failed write leaves it as it was; false then.
bool AfxWriteProfile(const std::string& path, const std::string& section, const std::string& entry,
                     const std::string& value);
