/*
 * Fills a CString from the string table or from printf-style formatting.
 */
#include "platform/afx/cstring.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/afx/resources.h"

BOOL CString::LoadString(UINT nID)
{
    const char* text = AfxFindString(nID);
    m_str = text ? text : "";
    return text != nullptr && !m_str.empty();
}

void CString::Format(LPCTSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    va_list copy;
    va_copy(copy, args);
    // A va_list can be read only once, so the copy measures the text and args writes it. An
    // encoding error (n < 0) leaves the string empty.
    const int n = std::vsnprintf(nullptr, 0, pszFormat, copy);
    va_end(copy);
    if (n < 0)
    {
        m_str.clear();
    }
    else
    {
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), pszFormat, args);
        m_str.assign(buf.data(), static_cast<size_t>(n));
    }
    va_end(args);
}
