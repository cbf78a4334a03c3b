// Seconds since 1970 shown in local time.
#pragma once

#include "platform/afx/cstring.h"

class CTime
{
public:
    explicit CTime(__int64 time) : m_time(time) {}
    // strftime-style text in local time; empty when the time cannot be converted or formatted.
    CString Format(LPCTSTR pszFormat) const;

private:
    __int64 m_time;
};
