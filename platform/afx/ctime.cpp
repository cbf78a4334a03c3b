/*
 * Converts the stored seconds to local-time text with strftime in a 128-byte buffer; on failure or
 * longer output it returns empty.
 */
#include "platform/afx/ctime.h"

#include <ctime>

CString CTime::Format(LPCTSTR pszFormat) const
{
    const std::time_t t = static_cast<std::time_t>(m_time);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr)
        return CString();
    char buf[128];
    const size_t n = std::strftime(buf, sizeof buf, pszFormat, &local);
    return n == 0 ? CString() : CString(buf, static_cast<int>(n));
}
