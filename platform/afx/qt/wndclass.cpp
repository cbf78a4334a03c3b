/*
 * Keeps the process's registered window classes in one list, looked up by name without regard to
 * case. AfxRegisterClass adds to it, and CreateEx and GetClassInfoA read from it.
 */
#include "platform/afx/wndclass.h"

#include <list>
#include <string>
#include <strings.h>

#include "platform/afx/qt/windowcore.h"

// A std::list, so the WNDCLASS addresses that AfxFindClass hands out stay valid as more classes
// are added.
std::list<CRegisteredClass>& AfxRegisteredClasses()
{
    static std::list<CRegisteredClass> classes;
    return classes;
}

const WNDCLASS* AfxFindClass(LPCSTR lpClassName)
{
    if (lpClassName == nullptr)
        return nullptr;
    for (const CRegisteredClass& c : AfxRegisteredClasses())
        if (strcasecmp(c.name.c_str(), lpClassName) == 0)
            return &c.wc;
    return nullptr;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR lpClassName, WNDCLASS* lpWndClass)
{
    const WNDCLASS* wc = AfxFindClass(lpClassName);
    if (wc == nullptr)
        return FALSE;
    if (lpWndClass != nullptr)
        *lpWndClass = *wc;
    return TRUE;
}

BOOL AfxRegisterClass(WNDCLASS* lpWndClass)
{
    // Empty names are refused, and so are names already registered in any mix of case.
    if (lpWndClass == nullptr || lpWndClass->lpszClassName == nullptr ||
        *lpWndClass->lpszClassName == '\0' || AfxFindClass(lpWndClass->lpszClassName) != nullptr)
        return FALSE;
    CRegisteredClass& c = AfxRegisteredClasses().emplace_back(
        CRegisteredClass{*lpWndClass, lpWndClass->lpszClassName});
    // The copy's name pointer is moved to the string the list entry owns, so the caller's name
    // buffer may go away after registration.
    c.wc.lpszClassName = c.name.c_str();
    return TRUE;
}

LRESULT DefWindowProcA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return hWnd ? hWnd->Native(msg, wParam, lParam) : 0;
}

void AfxThrowResourceException()
{
    throw CResourceException();
}
