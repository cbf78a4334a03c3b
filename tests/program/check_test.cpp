// The check indicator: registered once, drawn pixel for pixel, repainted only on change,
// and deaf to input.
#include <QApplication>
#include <QMouseEvent>
#include <QPalette>
#include <gtest/gtest.h>

#include "controls/Check.h"
#include "tests/program/harness.h"

namespace
{
// The three system colours the fixture installs, all different from black, so Ascii can tell every
// pixel apart.
constexpr QRgb kFace = qRgb(0xC0, 0xC0, 0xC0), kShadow = qRgb(0x80, 0x80, 0x80),
               kLight = qRgb(0xFF, 0xFF, 0xFF);

// Paints a check indicator inside a test window whose palette is pinned to kFace, kShadow and
// kLight for the fixture's lifetime.
struct CheckFixture : ::testing::Test
{
    CPaletteScope colours{
        {QPalette::Window, kFace}, {QPalette::Dark, kShadow}, {QPalette::Light, kLight}};
    CAfxTestWindow parentHost;
    CWnd parent;
    CCheck check;

    // The plain CWnd is attached to the host window here so it can serve as the indicator's
    // parent.
    void SetUp() override { parent.SubclassWindow(parentHost.Handle()); }

    // Creates the indicator on the first call only, with id 1023, then resizes it to w by h and
    // grabs what it draws.
    QImage Paint(int w, int h)
    {
        if (check.m_hWnd == nullptr)
        {
            EXPECT_TRUE(check.CreateIndicator(CRect(0, 0, w, h), &parent, 1023));
        }
        WidgetOf(&check)->resize(w, h);
        return WidgetOf(&check)->grab().toImage();
    }

    // '#' black, '.' face, 's' shadow, 'h' highlight.
    static std::string Ascii(const QImage& img)
    {
        std::string out;
        for (int y = 0; y < img.height(); ++y)
        {
            for (int x = 0; x < img.width(); ++x)
            {
                // Alpha is masked off so a colour compares equal whatever opacity the grab gives
                // it.
                const QRgb c = img.pixel(x, y) & 0xFFFFFF;
                out += c == 0                      ? '#'
                       : c == (kFace & 0xFFFFFF)   ? '.'
                       : c == (kShadow & 0xFFFFFF) ? 's'
                       : c == (kLight & 0xFFFFFF)  ? 'h'
                                                   : '?';
            }
            out += '\n';
        }
        return out;
    }
};
} // namespace

// A sunken frame: shadow on the top and left edges, highlight on the bottom and right, with the
// highlight taking the top-right and bottom-left corners.
TEST_F(CheckFixture, OffShowsSunkenFrameAndFaceOnly)
{
    EXPECT_EQ(Ascii(Paint(6, 5)), "sssssh\n"
                                  "s....h\n"
                                  "s....h\n"
                                  "s....h\n"
                                  "hhhhhh\n");
}

TEST_F(CheckFixture, EighteenByEighteenWorkedExample)
{
    check.CreateIndicator(CRect(0, 0, 18, 18), &parent, 1023);
    check.SetCheck(true);
    // Strokes (1,11) -> (7-i,17) -> (17-i,1) for i = 0..3: starts and lower vertices drawn,
    // upper ends not; steep halfway points go to the left pixel.
    EXPECT_EQ(Ascii(Paint(18, 18)), "sssssssssssssssssh\n"
                                    "s................h\n"
                                    "s............####h\n"
                                    "s............####h\n"
                                    "s...........####.h\n"
                                    "s..........####..h\n"
                                    "s..........####..h\n"
                                    "s.........####...h\n"
                                    "s.........####...h\n"
                                    "s........####....h\n"
                                    "s.......####.....h\n"
                                    "s#......####.....h\n"
                                    "s##....####......h\n"
                                    "s.##..####.......h\n"
                                    "s.###.####.......h\n"
                                    "s..######........h\n"
                                    "s..######........h\n"
                                    "hhhh####hhhhhhhhhh\n");
}

TEST_F(CheckFixture, SmallerSizesTruncateTheirThirdsAndFifths)
{
    check.CreateIndicator(CRect(0, 0, 12, 12), &parent, 1023);
    check.SetCheck(true);
    const QImage twelve = Paint(12, 12);
    // a = 6, b = 4: strokes from (1,7) through (5-i,11) to (11-i,1).
    EXPECT_EQ(twelve.pixel(1, 7) & 0xFFFFFF, 0u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(twelve.pixel(5 - i, 11) & 0xFFFFFF, 0u) << "lower vertex of stroke " << i;
    EXPECT_NE(twelve.pixel(11, 1) & 0xFFFFFF, 0u) << "end points are not drawn";
    // The pixel just above the stroke's start stays face-coloured, so the start is at (1,7) and no
    // higher.
    EXPECT_EQ(twelve.pixel(1, 6), kFace);

    // An 11 x 11 interior: a = 2 * (11 / 3) = 6, b = 2 * (11 / 5) = 4.
    const QImage thirteen = Paint(13, 13);
    EXPECT_EQ(thirteen.pixel(1, 7) & 0xFFFFFF, 0u);
    EXPECT_EQ(thirteen.pixel(1, 6), kFace);
    // The lower vertex lies on the bottom frame row, where the mark is painted over the highlight,
    // as in the 18 by 18 example.
    EXPECT_EQ(thirteen.pixel(5, 12) & 0xFFFFFF, 0u) << "lower vertex at (L + b, B)";
}

TEST_F(CheckFixture, RepaintsOnlyWhenTheStateChanges)
{
    check.CreateIndicator(CRect(0, 0, 18, 18), &parent, 1023);
    // Shown and processed first so the initial paint is out of the way before paints are counted.
    parentHost.Widget()->show();
    QApplication::processEvents();
    const auto paintsAfterSetCheck = [&](bool bChecked)
    {
        return AfxPaintsDuring(check.m_hWnd,
                               [&]
                               {
                                   check.SetCheck(bChecked);
                                   QApplication::processEvents();
                               });
    };
    // The indicator starts unchecked, so setting false again must cause no paint, while the first
    // switch to true causes exactly one.
    EXPECT_EQ(paintsAfterSetCheck(false), 0) << "same state: no repaint";
    EXPECT_EQ(paintsAfterSetCheck(true), 1);
    EXPECT_EQ(paintsAfterSetCheck(true), 0);
    parentHost.Widget()->hide();
}

TEST_F(CheckFixture, ColourSchemeChangeShowsAtTheNextPaintAndTheMarkStaysBlack)
{
    check.CreateIndicator(CRect(0, 0, 18, 18), &parent, 1023);
    check.SetCheck(true);
    QPalette pal = QApplication::palette();
    pal.setColor(QPalette::Window, QColor(10, 90, 10));
    // The face colour changes after creation; the next paint must use it, while the mark at (1,11)
    // stays black rather than following the palette.
    QApplication::setPalette(pal);
    const QImage img = Paint(18, 18);
    EXPECT_EQ(img.pixel(5, 3), qRgb(10, 90, 10));
    EXPECT_EQ(img.pixel(1, 11) & 0xFFFFFF, 0u);
}

TEST_F(CheckFixture, ClicksAndKeysChangeNothing)
{
    check.CreateIndicator(CRect(0, 0, 18, 18), &parent, 1023);
    QWidget* w = WidgetOf(&check);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(w, &space);
    // A mouse press and a space key are sent straight to the widget, and neither may toggle the
    // state.
    EXPECT_FALSE(check.GetAccessibleChecked());
}

TEST(CheckClass, RegisteredOnceWithTheClassAttributes)
{
    CCheck first;
    // The count is taken after the first indicator exists, so the next two must add no
    // registration.
    const int after = AfxClassRegistrationCount();
    CCheck second, third;
    EXPECT_EQ(AfxClassRegistrationCount(), after);
    WNDCLASS wc{};
    ASSERT_TRUE(GetClassInfoA(AfxGetInstanceHandle(), "Quorvel:Check", &wc));
    EXPECT_EQ(wc.style, UINT(CS_DBLCLKS));
    EXPECT_EQ(wc.hCursor, nullptr);
    // The background is given as COLOR_BTNFACE plus one, the class-brush form of a system colour;
    // the class sets no cursor and only the CS_DBLCLKS style.
    EXPECT_EQ(reinterpret_cast<UINT_PTR>(wc.hbrBackground), UINT_PTR(COLOR_BTNFACE + 1));
}
