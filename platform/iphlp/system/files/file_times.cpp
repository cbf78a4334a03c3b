/*
 * Tells whether a file was modified after a recorded moment, comparing its modification time in
 * nanoseconds with a coarse clock reading and with the time the file had then.
 */
#include "system/files/file_times.h"

#include <sys/stat.h>

#include <ctime>

std::optional<std::int64_t> ModifiedNanoseconds(const std::string& path)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    // For example, tv_sec 2 and tv_nsec 5 give 2000000005.
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

std::int64_t NowNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

SFileBefore FileBefore(const std::string& path)
{
    SFileBefore before;
    before.Since = NowNanoseconds();
    before.Stamp = ModifiedNanoseconds(path);
    return before;
}

bool WrittenSince(const std::string& path, const SFileBefore& before)
{
    const auto written = ModifiedNanoseconds(path);
    // True only when the file exists now, its time is not before Since, and it differs from the
    // time recorded. A file that was absent before counts once it appears with a recent time.
    return written && *written >= before.Since && written != before.Stamp;
}
