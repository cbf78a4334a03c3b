// System error numbers for what Linux reports.
#pragma once

#include <wintypes.h>

#include <cerrno>

inline DWORD ErrorFromErrno(int error)
{
    switch (error)
    {
    case EPERM:
    case EACCES:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
    case ENOBUFS:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ETIMEDOUT:
        return ERROR_TIMEOUT;
    default:
        return ERROR_GEN_FAILURE;
    }
}
