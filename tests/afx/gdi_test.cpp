// Drawing rules the program relies on.
#include <QApplication>
#include <QPalette>
#include <gtest/gtest.h>
#include <set>
#include <utility>

#include "platform/afx/afxwin.h"
#include "afx_testing.h"

namespace
{
// Collects every reported pixel into a set, so order and repeats do not count.
std::set<std::pair<int, int>> Line(int x0, int y0, int x1, int y1)
{
    std::set<std::pair<int, int>> pixels;
    AfxLinePixels(x0, y0, x1, y1, [&](int x, int y) { pixels.insert({x, y}); });
    return pixels;
}
} // namespace

TEST(Lines, StartIncludedEndExcludedAndSteepTiesGoLeft)
{
    // A 45-degree line from (1,11) over six steps: six pixels, from x 1 to 6, with the end point
    // left out.
    const auto down = Line(1, 11, 7, 17);
    EXPECT_EQ(down.size(), 6u);
    EXPECT_TRUE(down.count({1, 11}));
    EXPECT_FALSE(down.count({7, 17}));

    // Steep: dx is 10 and dy is -16, so one pixel per row, 16 in all. At y 13, four rows up, x is
    // 7 + 40/16 = 9.5, and the tie goes to 9; at y 5, x is 7 + 120/16 = 14.5, which gives 14.
    const auto up = Line(7, 17, 17, 1);
    EXPECT_EQ(up.size(), 16u);
    EXPECT_TRUE(up.count({7, 17}));
    EXPECT_FALSE(up.count({17, 1}));
    EXPECT_TRUE(up.count({9, 13})) << "halfway between 9 and 10: the left pixel";
    EXPECT_TRUE(up.count({14, 5}));
    EXPECT_FALSE(up.count({10, 13}));

    // Start equal to end draws nothing; a leftward line gives x 5 down to 1.
    EXPECT_TRUE(Line(3, 3, 3, 3).empty());
    EXPECT_EQ(Line(5, 2, 0, 2),
              (std::set<std::pair<int, int>>{{5, 2}, {4, 2}, {3, 2}, {2, 2}, {1, 2}}));
}

TEST(Drawing, Draw3dRectFillRectAndBitBltInAMemoryContext)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    ASSERT_TRUE(bmp.CreateCompatibleBitmap(&dc, 5, 4));
    CBitmap* old = dc.SelectObject(&bmp);
    const COLORREF tl = RGB(10, 20, 30), br = RGB(200, 210, 220), face = RGB(1, 2, 3);
    const CRect all(0, 0, 5, 4);
    // Top and left edges take tl; right and bottom edges take br, including the corners (4,0) and
    // (0,3).
    dc.Draw3dRect(&all, tl, br);
    CRect inside = all;
    // (1,1,4,3): the fill covers x 1 to 3, y 1 to 2.
    inside.DeflateRect(1, 1);
    CBrush brush(face);
    dc.FillRect(&inside, &brush);

    EXPECT_EQ(dc.GetPixel(0, 0), tl);
    EXPECT_EQ(dc.GetPixel(3, 0), tl);
    EXPECT_EQ(dc.GetPixel(4, 0), br) << "top-right corner";
    EXPECT_EQ(dc.GetPixel(0, 3), br) << "bottom-left corner";
    EXPECT_EQ(dc.GetPixel(0, 2), tl);
    EXPECT_EQ(dc.GetPixel(4, 3), br);
    EXPECT_EQ(dc.GetPixel(1, 1), face);
    EXPECT_EQ(dc.GetPixel(3, 2), face);

    CDC dst;
    dst.CreateCompatibleDC(nullptr);
    CBitmap target;
    target.CreateCompatibleBitmap(&dst, 5, 4);
    dst.SelectObject(&target);
    // All 20 pixels must copy exactly.
    EXPECT_TRUE(dst.BitBlt(0, 0, 5, 4, &dc, 0, 0, SRCCOPY));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(dst.GetPixel(x, y), dc.GetPixel(x, y));
    // Puts the original bitmap back before bmp is destroyed; bmp is declared after dc, so it goes
    // first.
    dc.SelectObject(old);
}

// Window maps to COLOR_BTNFACE, Dark to COLOR_BTNSHADOW, Light to COLOR_BTNHIGHLIGHT and Highlight
// to COLOR_HIGHLIGHT; the palette is read at each call, so a change shows with no other step.
TEST(Drawing, SystemColoursFollowThePaletteAtEachCall)
{
    const QPalette saved = QApplication::palette();
    QPalette pal = saved;
    pal.setColor(QPalette::Window, QColor(1, 2, 3));
    pal.setColor(QPalette::Dark, QColor(4, 5, 6));
    pal.setColor(QPalette::Light, QColor(7, 8, 9));
    pal.setColor(QPalette::Highlight, QColor(10, 11, 12));
    QApplication::setPalette(pal);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(1, 2, 3));
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), RGB(4, 5, 6));
    EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), RGB(7, 8, 9));
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(10, 11, 12));
    // The saved palette goes back so later tests see the usual colours.
    QApplication::setPalette(saved);
}
