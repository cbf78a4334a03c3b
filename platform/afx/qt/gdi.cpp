/*
 * Implements the drawing objects over Qt. Brushes keep a colour, fonts a QFont and bitmaps a
 * QImage, while a CDC wraps an HDC__ that draws either on the window being painted, through the
 * QPainter a CPaintDC opens, or on the bitmap selected into a memory context. Every drawing call
 * goes through WithPainter, so a context with no surface accepts the call and draws nothing. Text
 * and background colours, the background mode, the selected font and the current position live in
 * the HDC__ and are read at each draw.
 */
#include "platform/afx/gdi.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

#include "platform/afx/qt/fonts.h"
#include "platform/afx/qt/gdidata.h"
#include "platform/afx/qt/imagecache.h"
#include "platform/afx/qt/testhooks.h"
#include "platform/afx/qt/windowcore.h"
#include "platform/afx/wnd.h"

QColor AfxQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

namespace
{
// The palette role that stands for each system colour the program asks for; any other
// index reads as the window background.
struct CSysColorRole
{
    int nIndex;
    QPalette::ColorRole role;
};
// Indices not listed here fall back to QPalette::Window in GetSysColor.
constexpr CSysColorRole kSysColorRoles[] = {
    {COLOR_BTNFACE, QPalette::Window},     {COLOR_BTNSHADOW, QPalette::Dark},
    {COLOR_BTNHIGHLIGHT, QPalette::Light}, {COLOR_HIGHLIGHT, QPalette::Highlight},
    {COLOR_WINDOW, QPalette::Base},        {COLOR_WINDOWTEXT, QPalette::WindowText},
    {COLOR_BTNTEXT, QPalette::ButtonText},
};
} // namespace

COLORREF GetSysColor(int nIndex)
{
    QPalette::ColorRole role = QPalette::Window;
    // The scan keeps the last matching entry; each index appears once, so at most one matches.
    for (const CSysColorRole& r : kSysColorRoles)
        if (r.nIndex == nIndex)
            role = r.role;
    const QColor c = QGuiApplication::palette().color(QPalette::Active, role);
    return RGB(BYTE(c.red()), BYTE(c.green()), BYTE(c.blue()));
}

QColor AfxBrushColor(HBRUSH hbr)
{
    const auto v = reinterpret_cast<UINT_PTR>(hbr);
    if (v == 0)
        return QColor();
    // Values 1 to 64 are a system colour index plus one: 6 reads GetSysColor(5); larger values are
    // real brush handles.
    if (v <= 64)
        return AfxQColor(GetSysColor(static_cast<int>(v) - 1));
    return AfxQColor(CBrush::ColorOf(hbr));
}

CBrush::CBrush(COLORREF crColor)
{
    CreateSolidBrush(crColor);
}

BOOL CBrush::CreateSolidBrush(COLORREF crColor)
{
    m_brush.color = crColor;
    m_bValid = true;
    return TRUE;
}

CBitmap::CBitmap() = default;
CBitmap::~CBitmap() = default;

// The context argument is ignored: every bitmap is 32-bit RGB, cleared to black.
BOOL CBitmap::CreateCompatibleBitmap(CDC*, int nWidth, int nHeight)
{
    if (nWidth <= 0 || nHeight <= 0)
        return FALSE;
    auto data = std::make_unique<CBitmapData>();
    data->image = QImage(nWidth, nHeight, QImage::Format_RGB32);
    // A null image means the allocation failed; the bitmap then keeps whatever data it had.
    if (data->image.isNull())
        return FALSE;
    data->image.fill(Qt::black);
    m_pData = std::move(data);
    return TRUE;
}

BOOL CBitmap::DeleteObject()
{
    // TRUE only when there was data to release, so a second call returns FALSE.
    const bool had = m_pData != nullptr;
    m_pData.reset();
    return had;
}

CFont::CFont() = default;
CFont::~CFont() = default;

BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont)
{
    if (lpLogFont == nullptr)
        return FALSE;
    m_pData = std::make_unique<CFontData>(CFontData{AfxFontFromLogFont(*lpLogFont)});
    if (AfxTestingFontCreated != nullptr)
        AfxTestingFontCreated();
    return TRUE;
}

BOOL CFont::DeleteObject()
{
    const bool had = m_pData != nullptr;
    m_pData.reset();
    return had;
}

CDC::CDC() : m_pImpl(std::make_unique<HDC__>())
{
    // m_hDC points into m_pImpl, so it stays valid for the life of this CDC.
    m_hDC = m_pImpl.get();
}
CDC::~CDC() = default;

namespace
{
// Runs fn with a painter on the context's surface: the window being painted, or the
// bitmap selected into a memory context. Does nothing when there is no surface.
template <class F> void WithPainter(HDC__& dc, F fn)
{
    // A paint context wins; otherwise a memory context paints into its bitmap with a painter that
    // ends when this call returns.
    if (dc.pPainter)
    {
        fn(*dc.pPainter);
        return;
    }
    if (dc.bMemory && dc.pBitmap != nullptr && dc.pBitmap->Data() != nullptr)
    {
        QPainter p(&dc.pBitmap->Data()->image);
        fn(p);
    }
}
} // namespace

BOOL CDC::CreateCompatibleDC(CDC*)
{
    m_pImpl->bMemory = true;
    // The stock bitmap has no data, so drawing does nothing until the caller selects a bitmap of
    // its own.
    m_pImpl->pBitmap = &m_pImpl->stockBitmap;
    return TRUE;
}

BOOL CDC::DeleteDC()
{
    m_pImpl->pBitmap = nullptr;
    m_pImpl->bMemory = false;
    return TRUE;
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap)
{
    // The previous bitmap is returned so the caller can select it back, as with the stock bitmap
    // before DeleteDC.
    CBitmap* old = m_pImpl->pBitmap;
    m_pImpl->pBitmap = pBitmap;
    return old;
}

CFont* CDC::SelectObject(CFont* pFont)
{
    CFont* old = m_pImpl->pFont;
    m_pImpl->pFont = pFont;
    return old;
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr)
{
    // The end corner is exclusive: x=10, cx=5 gives pixels 10 to 14. A negative extent is flipped
    // by normalized, and a zero extent leaves an empty rectangle that paints nothing.
    const QRect r = QRect(QPoint(x, y), QPoint(x + cx, y + cy)).normalized().adjusted(0, 0, -1, -1);
    WithPainter(*m_pImpl, [&](QPainter& p) { p.fillRect(r, AfxQColor(clr)); });
}

void CDC::FillSolidRect(LPCRECT r, COLORREF clr)
{
    FillSolidRect(r->left, r->top, r->right - r->left, r->bottom - r->top, clr);
}

void CDC::FillRect(LPCRECT r, CBrush* pBrush)
{
    if (pBrush != nullptr && static_cast<HBRUSH>(*pBrush) != nullptr)
        FillSolidRect(r, CBrush::ColorOf(*pBrush));
}

void CDC::Draw3dRect(LPCRECT r, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    const int x = r->left, y = r->top, cx = r->right - r->left, cy = r->bottom - r->top;
    // Top and left edges stop one pixel short, so the bottom-right colour owns the top-right and
    // bottom-left corners: a 10 by 4 rectangle gets a 9-pixel top and a 3-pixel left edge.
    FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
    FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, clrBottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, clrBottomRight);
}

CPoint CDC::MoveTo(int x, int y)
{
    const QPoint old = m_pImpl->pos;
    m_pImpl->pos = QPoint(x, y);
    return CPoint(old.x(), old.y());
}

BOOL CDC::LineTo(int x, int y)
{
    // The line starts at the position MoveTo or the previous LineTo left.
    const QPoint from = m_pImpl->pos;
    // The default pen: solid, one pixel, black.
    WithPainter(*m_pImpl,
                [&](QPainter& p)
                {
                    AfxLinePixels(from.x(), from.y(), x, y,
                                  [&](int px, int py) { p.fillRect(px, py, 1, 1, Qt::black); });
                });
    // The position moves even when there was no surface to draw on.
    m_pImpl->pos = QPoint(x, y);
    return TRUE;
}

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD)
{
    HDC__& src = *pSrcDC->m_pImpl;
    // Only a memory context holding bitmap data can be a source; the raster operation is ignored.
    if (!src.bMemory || src.pBitmap == nullptr || src.pBitmap->Data() == nullptr)
        return FALSE;
    const QImage& img = src.pBitmap->Data()->image;
    WithPainter(*m_pImpl,
                [&](QPainter& p)
                {
                    p.save();
                    // Source mode copies the pixels as they are instead of blending them over the
                    // destination.
                    p.setCompositionMode(QPainter::CompositionMode_Source);
                    p.drawImage(QRect(x, y, nWidth, nHeight), img,
                                QRect(xSrc, ySrc, nWidth, nHeight));
                    p.restore();
                });
    // TRUE even when the destination has no surface and nothing was drawn.
    return TRUE;
}

BOOL CDC::DrawIcon(int x, int y, HICON hIcon)
{
    if (hIcon == nullptr)
        return FALSE;
    WithPainter(*m_pImpl, [&](QPainter& p) { p.drawPixmap(x, y, hIcon->pixmap); });
    return TRUE;
}

COLORREF CDC::SetTextColor(COLORREF c)
{
    return std::exchange(m_pImpl->textColor, c);
}
COLORREF CDC::SetBkColor(COLORREF c)
{
    return std::exchange(m_pImpl->bkColor, c);
}
int CDC::SetBkMode(int m)
{
    return std::exchange(m_pImpl->bkMode, m);
}

int CDC::DrawText(const CString& str, LPRECT lpRect, UINT nFormat)
{
    // RECT's right and bottom are exclusive, QRect's corners inclusive, hence the minus one.
    const QRect r(QPoint(lpRect->left, lpRect->top), QPoint(lpRect->right - 1, lpRect->bottom - 1));
    int flags = Qt::AlignTop | Qt::TextExpandTabs;
    // Text is always top-aligned; DT_CENTER takes precedence over DT_RIGHT.
    flags |= (nFormat & DT_CENTER)  ? Qt::AlignHCenter
             : (nFormat & DT_RIGHT) ? Qt::AlignRight
                                    : Qt::AlignLeft;
    flags |= (nFormat & DT_SINGLELINE) ? Qt::TextSingleLine : 0;
    // "&" marks a mnemonic: hidden, and the next character underlined.
    flags |= (nFormat & DT_NOPREFIX) ? 0 : Qt::TextShowMnemonic;
    const QString text = QString::fromStdString(str.str());
    int height = 0;
    WithPainter(*m_pImpl,
                [&](QPainter& p)
                {
                    p.save();
                    p.setClipRect(r);
                    // Without a selected font that has data, the painter's own font is used.
                    if (m_pImpl->pFont != nullptr && m_pImpl->pFont->Data() != nullptr)
                        p.setFont(m_pImpl->pFont->Data()->font);
                    const QRect bound = p.boundingRect(r, flags, text);
                    // In OPAQUE mode only the text's bounding box is filled, not the whole
                    // rectangle.
                    if (m_pImpl->bkMode == OPAQUE && !text.isEmpty())
                        p.fillRect(bound, AfxQColor(m_pImpl->bkColor));
                    p.setPen(AfxQColor(m_pImpl->textColor));
                    p.drawText(r, flags, text);
                    height = bound.height();
                    p.restore();
                });
    // The height of the laid-out text; zero when there was no surface.
    return height;
}

COLORREF CDC::GetPixel(int x, int y) const
{
    const HDC__& dc = *m_pImpl;
    // Only a memory context with bitmap data has pixels to read; otherwise, as off the image,
    // 0xFFFFFFFF is returned.
    if (!dc.bMemory || dc.pBitmap == nullptr || dc.pBitmap->Data() == nullptr)
        return 0xFFFFFFFF;
    const QImage& img = dc.pBitmap->Data()->image;
    if (!img.valid(x, y))
        return 0xFFFFFFFF;
    const QRgb c = img.pixel(x, y);
    return RGB(BYTE(qRed(c)), BYTE(qGreen(c)), BYTE(qBlue(c)));
}

CPaintDC::CPaintDC(CWnd* pWnd)
{
    // Without a window handle no painter is opened, and every call on this context draws nothing.
    if (pWnd != nullptr && pWnd->m_hWnd != nullptr)
    {
        m_pImpl->pWidget = pWnd->m_hWnd->m_pWidget;
        m_pImpl->pPainter = std::make_unique<QPainter>(m_pImpl->pWidget);
    }
}

CPaintDC::~CPaintDC()
{
    // Ends painting before the HDC__ and its painter are destroyed.
    if (m_pImpl->pPainter)
        m_pImpl->pPainter->end();
}
