// System error numbers for what Linux reports.
#pragma once

#include <wintypes.h>

#include <cerrno>

struct SErrnoRow
{
    int Errno;
    DWORD Error;
};

inline constexpr SErrnoRow ERRNO_ERRORS[] = {
    {EPERM, ERROR_ACCESS_DENIED},      {EACCES, ERROR_ACCESS_DENIED},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY}, {ENOBUFS, ERROR_NOT_ENOUGH_MEMORY},
    {ENOENT, ERROR_FILE_NOT_FOUND},    {ETIMEDOUT, ERROR_TIMEOUT},
};

// Anything not in the table is a general failure.
inline DWORD ErrorFromErrno(int error)
{
    for (const SErrnoRow& row : ERRNO_ERRORS)
        if (row.Errno == error)
            return row.Error;
    return ERROR_GEN_FAILURE;
}
