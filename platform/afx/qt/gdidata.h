// Layer-internal parts of the drawing objects.
#pragma once

#include "platform/afx/qt/internal.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <memory>

#include "platform/afx/gdi.h"

struct CBitmapData
{
    QImage image;
};

struct CFontData
{
    QFont font;
};

struct HDC__
{
    QWidget* pWidget = nullptr;         // a paint context: the window being painted
    std::unique_ptr<QPainter> pPainter; // active while painting a window
    CBitmap* pBitmap = nullptr;         // a memory context: the selected bitmap
    CBitmap stockBitmap;                // what a new memory context holds (nothing)
    CFont* pFont = nullptr;
    bool bMemory = false;
    QPoint pos;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
};

QColor AfxQColor(COLORREF c);
// The colour of a class background brush (a system colour index plus one, or a brush).
QColor AfxBrushColor(HBRUSH hbr);
// A font for a LOGFONT, with the old face names mapped to installed faces.
QFont AfxFontFromLogFont(const LOGFONT& lf);
