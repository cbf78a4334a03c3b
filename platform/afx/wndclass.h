// Window classes registered by name, as custom controls expect to find them.
#pragma once

#include <stdexcept>
#include "platform/afx/afxdefs.h"

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASS
{
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground; // a brush, or a system colour index plus one
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};
using WNDCLASSA = WNDCLASS;

BOOL GetClassInfoA(HINSTANCE hInstance, LPCSTR lpClassName, WNDCLASS* lpWndClass);
BOOL AfxRegisterClass(WNDCLASS* lpWndClass);
LRESULT DefWindowProcA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
inline LRESULT DefWindowProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    return DefWindowProcA(h, m, w, l);
}

// The framework's exception for a resource that could not be had.
class CResourceException : public std::runtime_error
{
public:
    CResourceException() : std::runtime_error("resource not available") {}
};
[[noreturn]] void AfxThrowResourceException();
