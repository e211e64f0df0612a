// The welcome window: closing on the first key or click anywhere in the
// program, and its painting.
#include "platform/drawing/gdi.h"
#include "platform/harness/harness_menu.h"
#include "shell_fixture.h"

namespace {

class IntroTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        RunProgram();
        intro = GetCapture();
        ASSERT_TRUE(IsWindow(intro));
        ASSERT_EQ(GetWindowTextString(intro), "Welcome to Quillmar");
    }
    HWND intro;
};

TEST_F(IntroTest, AClickOnTheFrameClosesItAndDoesNothingElse) {
    const int beeps = harness::Beeps();
    harness::Click(app.hwndMain, 300, 200);
    harness::RunUntilIdle();
    EXPECT_FALSE(IsWindow(intro));
    EXPECT_FALSE(GetCapture());
    EXPECT_EQ(harness::Beeps(), beeps);

    // Afterwards the frame has its own clicks again.
    harness::Click(app.hwndMain, 300, 200);
    harness::RunUntilIdle();
    EXPECT_EQ(harness::Beeps(), beeps + 1);
}

TEST_F(IntroTest, AKeyClosesIt) {
    // At the focused window, as a user's key arrives.
    harness::Key('A');
    harness::RunUntilIdle();
    EXPECT_FALSE(IsWindow(intro));
    EXPECT_FALSE(GetCapture());
}

TEST_F(IntroTest, AClickOnTheMenuBarClosesItAndOpensNoMenu) {
    harness::ClickMenuBarTitle(app.hwndMain, 0);  // "&File"
    EXPECT_FALSE(harness::PopupMenuOpen());
    harness::RunUntilIdle();
    EXPECT_FALSE(IsWindow(intro));
    EXPECT_FALSE(harness::PopupMenuOpen());
}

TEST_F(IntroTest, AClickOnAScrollBarClosesItAndScrollsNothing) {
    ASSERT_TRUE(view.vScrollOn);
    const auto before = view.scrollY;
    RECT bar;
    GetClientRect(view.hwndVScroll, &bar);
    // Low on the bar's track: a page down without the capture.
    harness::Click(view.hwndVScroll, bar.right / 2, bar.bottom - bar.right - 4);
    harness::RunUntilIdle();
    EXPECT_FALSE(IsWindow(intro));
    EXPECT_EQ(view.scrollY, before);
}

// After the welcome window the view has the keys at once: no click, which
// in add mode would make an object, is needed first.
TEST_F(IntroTest, OnceClosedTheViewTakesTheKeys) {
    ASSERT_TRUE(view.vScrollOn);
    harness::Click(app.hwndMain, 300, 200);
    harness::RunUntilIdle();
    ASSERT_FALSE(IsWindow(intro));
    EXPECT_EQ(GetFocus(), app.hwndView);
    const auto before = view.scrollY;
    harness::Key(VK_NEXT);
    harness::RunUntilIdle();
    EXPECT_GT(view.scrollY, before);
}

class IntroKeyTest : public IntroTest, public ::testing::WithParamInterface<UINT> {};

TEST_P(IntroKeyTest, AnyKeyClosesIt) {
    harness::Key(GetParam());
    harness::RunUntilIdle();
    EXPECT_FALSE(IsWindow(intro));
    EXPECT_EQ(GetFocus(), app.hwndView);
}

INSTANTIATE_TEST_SUITE_P(Keys, IntroKeyTest,
                         ::testing::Values(VK_OEM_COMMA, VK_OEM_MINUS, VK_OEM_PERIOD, VK_OEM_2,
                                           VK_ADD, VK_NUMPAD0 + 5, VK_ESCAPE, VK_CAPITAL));

bool Dark(std::uint32_t pixel) {
    return (pixel & 0xFF) < 0x80;
}

// Columns holding ink between rows top and bottom.
void InkColumns(const harness::Image& image, int top, int bottom, int* first, int* last) {
    *first = image.width;
    *last = -1;
    for (int y = top; y < bottom && y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (Dark(image.at(x, y))) {
                *first = std::min(*first, x);
                *last = std::max(*last, x);
            }
        }
    }
}

TEST_F(IntroTest, PaintsThePromptAtTheTopLeftAndCentresTheTitleInTheLargeFont) {
    harness::RunUntilIdle();
    const harness::Image image = harness::WindowImage(intro);
    ASSERT_GT(image.width, 0);

    const HDC dc = GetDC(intro);
    SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    const int line = HIWORD(GetTextExtent(dc, "Welcome to", 10));
    ReleaseDC(intro, dc);

    // "Press any key to start..." starts at x = 5 in the first line's band.
    int first;
    int last;
    InkColumns(image, 5, 5 + line, &first, &last);
    EXPECT_GE(first, 5);
    EXPECT_LE(first, 8);

    // The title line lies below "Welcome to" (which starts one line down)
    // and is about twice as tall; its ink is centred.
    const int titleTop = 2 * line;
    InkColumns(image, titleTop, titleTop + 2 * line, &first, &last);
    ASSERT_LT(first, last);
    const int leftMargin = first;
    const int rightMargin = image.width - 1 - last;
    EXPECT_LE(std::abs(leftMargin - rightMargin), 4) << leftMargin << " " << rightMargin;
    // Wider than a line of the stock font would make it.
    const HDC measure = GetDC(intro);
    SelectObject(measure, GetStockObject(ANSI_VAR_FONT));
    const int stockWidth = LOWORD(GetTextExtent(measure, "Q U I L L M A R", 15));
    ReleaseDC(intro, measure);
    EXPECT_GT(last - first, stockWidth * 3 / 2);
}

}  // namespace
