// The hyperlink: its class and font, how it draws its text, and what a press hands the shell.
#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPalette>
#include <memory>
#include <gtest/gtest.h>

#include "controls/Hyperlink.h"
#include "tests/program/harness.h"

namespace
{
// kFace is installed as the window colour, so Ink treats every pixel of any other colour as drawn
// ink.
constexpr QRgb kFace = qRgb(0xC0, 0xC0, 0xC0), kHighlight = qRgb(0x00, 0x00, 0x80);
const char kAddress[] = "http://www.example.org/quorvel/";

class CProbeLink : public CHyperlink
{
public:
    using CHyperlink::m_font;
};

struct LinkFixture : ::testing::Test
{
    // The palette scope is declared first, so it is destroyed last, after the link and its parent
    // are gone.
    CPaletteScope colours{{QPalette::Window, kFace}, {QPalette::Highlight, kHighlight}};
    CAfxTestWindow parentHost;
    CWnd parent;
    CProbeLink link;
    std::vector<AFX_SHELLEXECUTE_INFO> opened;
    AfxShellExecuteHook oldHook;
    CBoxRecorder boxes;

    void SetUp() override
    {
        // The parent CWnd is attached to the test window's handle so the link has a real parent to
        // be created in.
        parent.SubclassWindow(parentHost.Handle());
        parentHost.Widget()->resize(300, 60);
        // The press and screen-reader tests expect kAddress, not the first argument, to be the
        // link's text.
        ASSERT_TRUE(link.Create("ignored", kAddress, WS_CHILD | WS_VISIBLE, CRect(10, 10, 280, 30),
                                &parent, IDC_HYPERLINK));
        // Each shell call is recorded. The hook returns 42, a value above 32, which the
        // ShellExecute convention treats as success.
        oldHook = AfxSetShellExecuteHook(
            [this](const AFX_SHELLEXECUTE_INFO& info)
            {
                opened.push_back(info);
                return INT_PTR(42);
            });
    }
    // This restores the saved hook even when a test installed another one without saving it.
    void TearDown() override { AfxSetShellExecuteHook(oldHook); }

    QWidget* Widget() { return WidgetOf(&link); }
    QImage Paint() { return Widget()->grab().toImage(); }

    void Mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
    {
        // A release reports no buttons held. sendEvent delivers the event synchronously, so the
        // hook has been called by the time Mouse returns.
        QMouseEvent e(type, QPointF(pos), Widget()->mapToGlobal(QPointF(pos)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
        QApplication::sendEvent(Widget(), &e);
    }
    void Press(QPoint pos)
    {
        Mouse(QEvent::MouseButtonPress, pos);
        Mouse(QEvent::MouseButtonRelease, pos);
    }

    std::vector<std::string> OpenedFiles() const
    {
        std::vector<std::string> files;
        for (const auto& o : opened)
            files.push_back(o.file);
        return files;
    }
};

// The box around every pixel that is not the button face.
QRect Ink(const QImage& img)
{
    // The box is the union of one-pixel rectangles. It stays empty when every pixel is the face
    // colour.
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != kFace)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The longest run of exact highlight pixels in one row: the underline.
int LongestHighlightRun(const QImage& img, QRgb highlight)
{
    int best = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0, run = 0; x < img.width(); ++x)
            best = std::max(best, run = img.pixel(x, y) == highlight ? run + 1 : 0);
    return best;
}
} // namespace

TEST(HyperlinkClass, RegisteredOnceWithTheHandCursorAndEachInstanceHasItsOwnFont)
{
    // first is built before the counters are read, so the class is already registered. second must
    // not register it again, but must create one more font.
    auto first = std::make_unique<CProbeLink>();
    const int registrations = AfxClassRegistrationCount();
    const int fonts = AfxFontCreationCount();
    {
        CProbeLink second;
        EXPECT_EQ(AfxClassRegistrationCount(), registrations);
        EXPECT_EQ(AfxFontCreationCount(), fonts + 1);
        EXPECT_NE(second.m_font.GetSafeHandle(), first->m_font.GetSafeHandle());
    }
    // After second is destroyed, first must still hold a handle, so destroying one instance does
    // not free the other's font.
    EXPECT_NE(first->m_font.GetSafeHandle(), nullptr) << "the other's font outlives it";

    WNDCLASS wc{};
    ASSERT_TRUE(GetClassInfoA(AfxGetInstanceHandle(), "Hyperlink", &wc));
    EXPECT_EQ(wc.style, UINT(CS_DBLCLKS));
    EXPECT_EQ(wc.lpfnWndProc, &DefWindowProcA);
    // The background brush is the system colour index plus one, the Win32 way of naming a system
    // colour as a class brush.
    EXPECT_EQ(reinterpret_cast<UINT_PTR>(wc.hbrBackground), UINT_PTR(COLOR_BTNFACE + 1));
    ASSERT_EQ(wc.hCursor, LoadCursorA(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDC_LINK_HAND)));
    EXPECT_EQ(AfxCursorOf(wc.hCursor).hotSpot(), QPoint(1, 1));
    EXPECT_EQ(AfxCursorOf(wc.hCursor).pixmap().size(), QSize(32, 32));
}

TEST(HyperlinkClass, KnowsItsKindButCannotBeMadeByName)
{
    CHyperlink link;
    const CWnd& wnd = link;
    // The runtime class chain runs CHyperlink, then CWnd, then CObject. A plain CWnd is not a
    // CHyperlink.
    EXPECT_STREQ(wnd.GetRuntimeClass()->m_lpszClassName, "CHyperlink");
    EXPECT_EQ(wnd.GetRuntimeClass()->m_pBaseClass, RUNTIME_CLASS(CWnd));
    EXPECT_TRUE(wnd.IsKindOf(RUNTIME_CLASS(CHyperlink)));
    EXPECT_TRUE(wnd.IsKindOf(RUNTIME_CLASS(CWnd)));
    EXPECT_TRUE(wnd.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(wnd.IsKindOf(RUNTIME_CLASS(CDialog)));
    EXPECT_FALSE(CWnd().IsKindOf(RUNTIME_CLASS(CHyperlink)));
}

TEST_F(LinkFixture, FontIsFourteenPixelLiberationSansUnderlined)
{
    ASSERT_NE(link.m_font.GetSafeHandle(), nullptr);
    const QFont font = AfxQFontOf(link.m_font);
    EXPECT_EQ(QFontInfo(font).family().toStdString(), "Liberation Sans");
    EXPECT_TRUE(font.underline());
    EXPECT_EQ(QFontMetrics(font).height(), 14) << "a positive height is the character cell";
}

TEST_F(LinkFixture, CreateUsesItsOwnClassWhateverItIsGiven)
{
    EXPECT_EQ(AfxClassNameOf(link.m_hWnd), "Hyperlink");
    EXPECT_EQ(Widget()->cursor().shape(), Qt::BitmapCursor) << "the hand over the whole control";
    CHyperlink second;
    // Even when asked for the "Static" class, the window is created with the Hyperlink class.
    ASSERT_TRUE(second.CreateEx(0, "Static", "x", WS_CHILD, CRect(0, 0, 50, 14), &parent, 7));
    EXPECT_EQ(AfxClassNameOf(second.m_hWnd), "Hyperlink");
}

TEST_F(LinkFixture, DrawsTheTextCentredAtTheTopInTheHighlightColourUnderlined)
{
    // A large serif font on the parent would push the ink past the 14-pixel cell if the link
    // inherited it.
    parentHost.Widget()->setFont(
        QFont("Liberation Serif", 30)); // the dialog's font is not the link's
    const QImage img = Paint();
    const QRect ink = Ink(img);
    ASSERT_FALSE(ink.isEmpty());
    // A tolerance of one pixel covers rounding when the ink width and the control width differ in
    // parity.
    EXPECT_LE(std::abs(ink.center().x() - img.width() / 2), 1) << "centred";
    EXPECT_LE(ink.top(), 3) << "first line at the top";
    EXPECT_LE(ink.bottom(), 14) << "within one 14-pixel cell";
    // The underline may stop up to two pixels short of the ink's extent, to allow for glyph
    // overhang at the ends.
    EXPECT_GE(LongestHighlightRun(img, kHighlight), ink.width() - 2) << "underlined";
    // The bottom row lies below the text cell, so it must show the background. This proves the
    // background is painted.
    for (int x = 0; x < img.width(); ++x)
        EXPECT_EQ(img.pixel(x, img.height() - 1), kFace) << "background at x " << x;
}

TEST_F(LinkFixture, FollowsTheColourSchemeAtEachPaint)
{
    QPalette pal = QApplication::palette();
    pal.setColor(QPalette::Highlight, QColor(200, 0, 0));
    // The palette is changed after the fixture's scope was set up; the scope restores the saved
    // colours at the end.
    QApplication::setPalette(pal);
    const QImage img = Paint();
    EXPECT_GE(LongestHighlightRun(img, qRgb(200, 0, 0)), Ink(img).width() - 2);
    EXPECT_EQ(LongestHighlightRun(img, kHighlight), 0);
}

TEST_F(LinkFixture, AnAmpersandMarksAMnemonicAndIsNotDrawn)
{
    // "W&W" must draw as wide as "WW" because the single ampersand is hidden. "W&&W" draws one
    // ampersand, so it is wider.
    link.SetWindowText("WW");
    const int plain = Ink(Paint()).width();
    link.SetWindowText("W&W");
    EXPECT_EQ(Ink(Paint()).width(), plain);
    link.SetWindowText("W&&W");
    EXPECT_GT(Ink(Paint()).width(), plain) << "a doubled ampersand is drawn";
}

TEST_F(LinkFixture, AnEmptyTextDrawsNothing)
{
    link.SetWindowText("");
    EXPECT_TRUE(Ink(Paint()).isEmpty());
}

TEST_F(LinkFixture, ScreenReadersHearALinkNamedByItsText)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(Widget());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Link);
    EXPECT_EQ(a->text(QAccessible::Name).toStdString(), kAddress);
}

namespace
{
struct CPressCase
{
    const char* name;
    const char* textBefore; // null: the template's text
    // act drives the mouse; opened is the exact list of files expected to reach the shell hook.
    void (*act)(LinkFixture&);
    std::vector<std::string> opened;
};
// Clicks away from the drawn text still open, since the whole control reacts. After a text change
// the new text opens. A press, a double-click and a release open once. An empty text opens an
// empty file name. A right press opens nothing.
const CPressCase kPressCases[] = {
    {"OnTheText",
     nullptr,
     [](LinkFixture& f) { f.Press(f.Widget()->rect().center()); },
     {kAddress}},
    {"OutsideTheDrawnText", nullptr, [](LinkFixture& f) { f.Press(QPoint(1, 18)); }, {kAddress}},
    {"AfterTheTextChanged",
     "http://other.example/",
     [](LinkFixture& f) { f.Press(QPoint(5, 5)); },
     {"http://other.example/"}},
    {"DoubleClickOpensOnce",
     nullptr,
     [](LinkFixture& f)
     {
         f.Press(QPoint(5, 5));
         f.Mouse(QEvent::MouseButtonDblClick, QPoint(5, 5));
         f.Mouse(QEvent::MouseButtonRelease, QPoint(5, 5));
     },
     {kAddress}},
    {"EmptyText", "", [](LinkFixture& f) { f.Press(QPoint(5, 5)); }, {""}},
    {"RightButtonOpensNothing",
     nullptr,
     [](LinkFixture& f) { f.Mouse(QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton); },
     {}},
};
class LinkPress : public LinkFixture, public ::testing::WithParamInterface<CPressCase>
{
};
} // namespace

TEST_P(LinkPress, HandsTheShellTheTextOfTheMoment)
{
    const CPressCase& c = GetParam();
    // A null textBefore keeps kAddress, the text the link was created with.
    if (c.textBefore != nullptr)
        link.SetWindowText(c.textBefore);
    c.act(*this);
    EXPECT_EQ(OpenedFiles(), c.opened);
    // Every recorded call must use the verb "open", an empty non-null parameter string, the
    // desktop window as owner, and normal show.
    for (const auto& o : opened)
    {
        EXPECT_EQ(o.verb, "open");
        EXPECT_EQ(o.params, "");
        EXPECT_FALSE(o.bNullParams) << "an empty string, not a null pointer";
        EXPECT_EQ(o.hwnd, GetDesktopWindow()->m_hWnd);
        EXPECT_EQ(o.nShowCmd, SW_SHOWNORMAL);
    }
    EXPECT_TRUE(boxes.boxes.empty()) << "nothing is reported";
}

INSTANTIATE_TEST_SUITE_P(Hyperlink, LinkPress, ::testing::ValuesIn(kPressCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkFixture, AShellThatCannotOpenIsNotReported)
{
    // SE_ERR_NOASSOC is below 32, so the shell call fails. No box may appear and the link window
    // must survive.
    AfxSetShellExecuteHook([](const AFX_SHELLEXECUTE_INFO&) { return SE_ERR_NOASSOC; });
    Press(QPoint(5, 5));
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_NE(link.m_hWnd, nullptr);
}
