// Lease times as quorvelctl writes them.
#pragma once

#include <cstdint>
#include <string>

// Local time with its zone, as a person reads it: "2026-12-14 23:18:33 CET".
std::string LocalTimeText(std::int64_t seconds);

// ISO 8601 in local time with the offset from UTC: "2026-12-14T22:30:00+01:00".
std::string IsoTime(std::int64_t seconds);

// A span of time in its two largest units: "23 h 12 min", "2 d 3 h", "40 s".
std::string Duration(std::int64_t seconds);

// How long until a time, or since it: "in 23 h 12 min", "5 min ago", "in 2 d 3 h".
std::string TimeLeft(std::int64_t seconds, std::int64_t now);
