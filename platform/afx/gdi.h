// Drawing: device contexts, brushes, bitmaps and fonts with the old drawing rules the
// program relies on (one-pixel lines include their start and exclude their end pixel).
#pragma once

#include <memory>
#include "platform/afx/cstring.h"

class CWnd;

struct LOGFONT
{
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[32];
};
using LOGFONTA = LOGFONT;
constexpr BYTE ANSI_CHARSET = 0;

// The colour of a system colour index, read from the current palette at each call.
COLORREF GetSysColor(int nIndex);

class CGdiObject
{
public:
    virtual ~CGdiObject() = default;
};

struct HBRUSH__
{
    COLORREF color;
};

class CBrush : public CGdiObject
{
public:
    CBrush() = default;
    explicit CBrush(COLORREF crColor);
    BOOL CreateSolidBrush(COLORREF crColor);
    operator HBRUSH() const { return m_bValid ? const_cast<HBRUSH__*>(&m_brush) : nullptr; }
    static COLORREF ColorOf(HBRUSH hbr) { return hbr->color; }

private:
    HBRUSH__ m_brush{0};
    bool m_bValid = false;
};

class CDC;
struct CBitmapData;

class CBitmap : public CGdiObject
{
public:
    CBitmap();
    ~CBitmap() override;
    BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
    BOOL DeleteObject();
    CBitmapData* Data() const { return m_pData.get(); }

private:
    std::unique_ptr<CBitmapData> m_pData;
};

struct CFontData;

class CFont : public CGdiObject
{
public:
    CFont();
    ~CFont() override;
    BOOL CreateFontIndirect(const LOGFONT* lpLogFont);
    BOOL CreateFontIndirectA(const LOGFONT* lpLogFont) { return CreateFontIndirect(lpLogFont); }
    BOOL DeleteObject();
    HGDIOBJ GetSafeHandle() const { return m_pData.get(); }
    CFontData* Data() const { return m_pData.get(); }

private:
    std::unique_ptr<CFontData> m_pData;
};

struct HDC__;

class CDC
{
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = nullptr;
    HDC GetSafeHdc() const { return m_hDC; }

    // A memory context; drawing lands in the bitmap selected into it.
    BOOL CreateCompatibleDC(CDC* pDC);
    BOOL DeleteDC();
    CBitmap* SelectObject(CBitmap* pBitmap);
    CFont* SelectObject(CFont* pFont);

    void FillRect(LPCRECT lpRect, CBrush* pBrush);
    void FillSolidRect(LPCRECT lpRect, COLORREF clr);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
    void Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight);
    CPoint MoveTo(int x, int y);
    BOOL LineTo(int x, int y);
    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                DWORD dwRop);
    BOOL DrawIcon(int x, int y, HICON hIcon);
    COLORREF SetTextColor(COLORREF crColor);
    COLORREF SetBkColor(COLORREF crColor);
    int SetBkMode(int nBkMode);
    int DrawText(const CString& str, LPRECT lpRect, UINT nFormat);
    COLORREF GetPixel(int x, int y) const;

protected:
    std::unique_ptr<HDC__> m_pImpl;
};

class CPaintDC : public CDC
{
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;
};

// The pixels of a one-pixel line from (x0, y0) to (x1, y1): start included, end excluded;
// where a line passes exactly halfway between two pixels the left (or upper) one is taken.
template <class F> void AfxLinePixels(int x0, int y0, int x1, int y1, F plot);

namespace afx_detail
{
// Rounds n/d (d > 0) to the nearest integer, halves going down.
inline int RoundHalfDown(long long n, long long d)
{
    const long long a = 2 * n - d, b = 2 * d;
    return static_cast<int>(a >= 0 ? (a + b - 1) / b : -((-a) / b));
}
} // namespace afx_detail

template <class F> void AfxLinePixels(int x0, int y0, int x1, int y1, F plot)
{
    const int dx = x1 - x0, dy = y1 - y0;
    const int adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    if (adx >= ady)
    {
        const int sx = dx < 0 ? -1 : 1;
        for (int k = 0; k < adx; ++k)
            plot(x0 + sx * k, y0 + afx_detail::RoundHalfDown(1LL * dy * k, adx));
    }
    else
    {
        const int sy = dy < 0 ? -1 : 1;
        for (int k = 0; k < ady; ++k)
            plot(x0 + afx_detail::RoundHalfDown(1LL * dx * k, ady), y0 + sy * k);
    }
}
