// Small helpers the benchmark programs share: a monotonic clock and a repeat count.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench
{

inline double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// "--repeat N" as the first two arguments, else fallback; 0 for a malformed count.
inline long RepeatCount(int& argc, char**& argv, long fallback)
{
    if (argc < 3 || std::strcmp(argv[1], "--repeat") != 0)
        return fallback;
    char* end = nullptr;
    const long n = std::strtol(argv[2], &end, 10);
    argc -= 2;
    argv += 2;
    return *end == '\0' && n > 0 ? n : 0;
}

// One line per run: the runner takes medians over every line a program prints.
inline void PrintSample(const char* label, double milliseconds)
{
    std::printf("%s %.3f\n", label, milliseconds);
}

} // namespace bench
