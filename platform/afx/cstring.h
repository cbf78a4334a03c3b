// The framework's narrow string: UTF-8 text on Linux.
#pragma once

#include <string>
#include "platform/afx/afxdefs.h"

// Every constructor and operator that takes LPCTSTR treats a null pointer as the empty string,
// except the (pointer, length) constructor, which passes both straight to std::string.
class CString
{
public:
    CString() = default;
    CString(LPCTSTR psz) : m_str(psz ? psz : "") {}
    CString(const std::string& s) : m_str(s) {}
    CString(LPCTSTR p, int nLength) : m_str(p, static_cast<size_t>(nLength)) {}

    // Length in bytes of the UTF-8 text, not in characters: "é" gives 2.
    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    // The pointer stays valid only until the string is next changed or destroyed, as with
    // std::string::c_str.
    operator LPCTSTR() const { return m_str.c_str(); }
    const std::string& str() const { return m_str; }

    CString& operator=(LPCTSTR psz)
    {
        m_str = psz ? psz : "";
        return *this;
    }
    CString& operator+=(const CString& s)
    {
        m_str += s.m_str;
        return *this;
    }
    CString& operator+=(LPCTSTR psz)
    {
        m_str += psz ? psz : "";
        return *this;
    }
    CString& operator+=(char ch)
    {
        m_str += ch;
        return *this;
    }
    friend CString operator+(const CString& a, const CString& b)
    {
        return CString(a.m_str + b.m_str);
    }
    // Both mixed forms build a temporary CString, so a null pointer adds nothing.
    friend CString operator+(const CString& a, LPCTSTR b) { return a + CString(b); }
    friend CString operator+(LPCTSTR a, const CString& b) { return CString(a) + b; }
    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    // Compares by content; a null pointer equals an empty CString.
    friend bool operator==(const CString& a, LPCTSTR b) { return a.m_str == (b ? b : ""); }

    // Loads string nID of the module's string table; FALSE (and empty) when it has none.
    BOOL LoadString(UINT nID);
    // printf-style formatting into the string.
    void Format(LPCTSTR pszFormat, ...) __attribute__((format(printf, 2, 3)));

private:
    std::string m_str;
};
