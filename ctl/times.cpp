/*
 * Turns epoch seconds into text: local time for people, ISO 8601 with the UTC offset, and spans in
 * their two largest units. LocalTime and Formatted serve the first two; Span serves Duration and
 * TimeLeft.
 */
#include "times.h"

#include <cstdio>
#include <ctime>

namespace
{

std::tm LocalTime(std::int64_t seconds)
{
    const auto t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

std::string Formatted(const std::tm& local, const char* format)
{
    char text[96];
    // strftime returns 0 when the result does not fit, and the text is then empty.
    const std::size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

// The two largest units, so a glance tells whether it is minutes or days.
std::string Span(std::int64_t seconds)
{
    constexpr std::int64_t MINUTE = 60, HOUR = 60 * MINUTE, DAY = 24 * HOUR;
    // 90061 s gives "1 d 1 h", 3700 s gives "1 h 1 min" and 59 s gives "59 s".
    const std::int64_t days = seconds / DAY, hours = seconds % DAY / HOUR,
                       minutes = seconds % HOUR / MINUTE;
    char text[64];
    if (days > 0)
        std::snprintf(text, sizeof text, "%lld d %lld h", static_cast<long long>(days),
                      static_cast<long long>(hours));
    else if (hours > 0)
        std::snprintf(text, sizeof text, "%lld h %lld min", static_cast<long long>(hours),
                      static_cast<long long>(minutes));
    else if (minutes > 0)
        std::snprintf(text, sizeof text, "%lld min", static_cast<long long>(minutes));
    else
        std::snprintf(text, sizeof text, "%lld s", static_cast<long long>(seconds));
    return text;
}

} // namespace

std::string LocalTimeText(std::int64_t seconds)
{
    return Formatted(LocalTime(seconds), "%Y-%m-%d %H:%M:%S %Z");
}

std::string IsoTime(std::int64_t seconds)
{
    const std::tm local = LocalTime(seconds);
    // tm_gmtoff counts seconds east of UTC: -19800 gives 330 minutes, written as "-05:30".
    const long offset = local.tm_gmtoff;
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    char zone[48];
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return Formatted(local, "%Y-%m-%dT%H:%M:%S") + zone;
}

std::string Duration(std::int64_t seconds)
{
    // Negative lifetimes are clamped, so they print as "0 s".
    return Span(seconds < 0 ? 0 : seconds);
}

std::string TimeLeft(std::int64_t seconds, std::int64_t now)
{
    // An expiry equal to now prints as "in 0 s".
    if (seconds >= now)
        return "in " + Span(seconds - now);
    return Span(now - seconds) + " ago";
}
