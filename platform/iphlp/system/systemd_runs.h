// Whether systemd runs the system, as sd_booted(3) tells: it makes this folder when it starts
// the system, and reads units made for this boot alone from it.
#pragma once

#include <string_view>

inline constexpr std::string_view SYSTEMD_RUNTIME_UNITS = "/run/systemd/system";
