// The view's layout, zoom limits, scrolling, keyboard scrolling,
// invalidation in device units and the view mapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "model/document.h"
#include "platform/drawing/gdi.h"
#include "platform/harness/harness.h"
#include "platform/windowing/dialog.h"
#include "platform/windowing/window.h"
#include "state/app.h"
#include "tests/view/view_fixture.h"
#include "view/view_transform.h"
#include "view/view_window.h"

namespace {

int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}

// Gives screen coordinates of the whole window, border included, so rectangles of different
// windows can be compared directly. A view laid out 600 wide measures 600 here although its client
// area is narrower.
RECT WindowRect(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    return r;
}

// Copies the texts in the order the harness holds them. Comparing the whole vector with an
// expected list checks the count and the order of the messages as well as their wording.
std::vector<std::string> MessageTexts() {
    std::vector<std::string> texts;
    for (const auto& box : harness::MessageBoxes()) {
        texts.push_back(box.text);
    }
    return texts;
}

// Gives each test a running harness, start-up state at 150 units per inch and a real view inside a
// real frame. The code under test works on the globals view, settings, metrics and app, so a test
// sets those and then lays out or sends messages.
class ViewGeometryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        harness::Start();
        // The reset also clears metrics, so the resolution has to be set after it and before the
        // windows exist. The messages of window creation are then run, and message boxes recorded
        // so far are dropped, so that a test counts just its own.
        viewtest::ResetViewState();
        SetResolution(150);

        viewtest::CreateFrameAndView(WS_CHILD | WS_VISIBLE | WS_BORDER);
        harness::RunUntilIdle();
        harness::ClearMessageBoxes();
    }

    void TearDown() override {
        harness::Stop();
        // These globals outlive the test and hold its window handles, among them the scroll bars
        // in view. Clearing them keeps stale handles from reaching the next test.
        app = AppWindows{};
        view = ViewTransform{};
    }

    // What UpdatePrinterMetrics leaves for a device of this resolution.
    static void SetResolution(int dotsPerInch) {
        metrics.logPixelsX = metrics.logPixelsY = static_cast<std::int16_t>(dotsPerInch);
        metrics.xScale = metrics.yScale = static_cast<float>(dotsPerInch);
        // The largest sheet is the one whose size in units reaches 32760, which keeps unit
        // coordinates within 16 bits: 32760 / 150 gives 218.4 inches, and at 300 dots per inch it
        // is 109.2.
        metrics.maxSheetWidth = 32760.0f / metrics.xScale;
        metrics.maxSheetHeight = 32760.0f / metrics.yScale;
    }

    // Sets the area the view may use and lays it out at the zoom already in view.zoom. The zoom
    // and scroll origin carry over from an earlier call, so a test that wants another zoom sets it
    // first, and the layout may still correct it.
    static void Layout(int width, int height, int left = 0) {
        view.viewAreaLeft = static_cast<std::int16_t>(left);
        view.viewAreaWidth = static_cast<std::int16_t>(width);
        view.viewAreaHeight = static_cast<std::int16_t>(height);
        LayoutView(app.hwndView);
    }
};

TEST_F(ViewGeometryTest, StartUpSheetInA600By400AreaHasBothScrollBars) {
    Layout(600, 400, 40);

    EXPECT_EQ(settings.sheetWidthUnits, 1050);
    EXPECT_EQ(settings.sheetHeightUnits, 1500);
    EXPECT_EQ(view.visibleWidthUnits, 600);
    EXPECT_EQ(view.visibleHeightUnits, 400);
    ASSERT_TRUE(IsWindow(view.hwndHScroll));
    ASSERT_TRUE(IsWindow(view.hwndVScroll));
    EXPECT_EQ(view.hScrollOn, 1);
    EXPECT_EQ(view.vScrollOn, 1);
    // Scroll origins count from 1, and the upper end is the sheet less the visible part: 1050 -
    // 600 = 450 across and 1500 - 400 = 1100 down.
    int lo = 0;
    int hi = 0;
    GetScrollRange(view.hwndHScroll, SB_CTL, &lo, &hi);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 450);
    GetScrollRange(view.hwndVScroll, SB_CTL, &lo, &hi);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 1100);
    EXPECT_EQ(GetScrollPos(view.hwndHScroll, SB_CTL), 1);
    // The visible edge is the scroll origin plus the visible units, here 1 + 600 and 1 + 400. It
    // stops at the sheet's edge when the sheet ends sooner.
    EXPECT_EQ(view.visibleRight, 601);
    EXPECT_EQ(view.visibleBottom, 401);
    EXPECT_TRUE(harness::MessageBoxes().empty());

    // The bars belong to the frame and sit below and right of the view.
    EXPECT_EQ(GetParent(view.hwndHScroll), app.hwndMain);
    EXPECT_EQ(GetParent(view.hwndVScroll), app.hwndMain);
    EXPECT_EQ(GetDlgCtrlID(view.hwndHScroll), 1001);
    EXPECT_EQ(GetDlgCtrlID(view.hwndVScroll), 1000);
    const RECT v = WindowRect(app.hwndView);
    const RECT h = WindowRect(view.hwndHScroll);
    const RECT s = WindowRect(view.hwndVScroll);
    POINT frameOrigin{0, 0};
    // Turns the frame's client origin into screen coordinates, so that subtracting it from a
    // window rectangle gives the position inside the frame, such as the left offset of 40.
    ClientToScreen(app.hwndMain, &frameOrigin);
    EXPECT_EQ(Width(v), 600);
    EXPECT_EQ(Height(v), 400);
    EXPECT_EQ(v.left - frameOrigin.x, 40);
    EXPECT_EQ(v.top - frameOrigin.y, 0);
    EXPECT_EQ(h.left, v.left);
    EXPECT_EQ(h.top, v.bottom);
    EXPECT_EQ(Width(h), 600);
    EXPECT_EQ(Height(h), GetSystemMetrics(SM_CYHSCROLL));
    EXPECT_EQ(s.left, v.right);
    EXPECT_EQ(s.top, v.top);
    EXPECT_EQ(Width(s), GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(Height(s), 400);
}

// At zoom 0.5 the sheet is 525 by 750 pixels, still too tall for 400; at 0.25 it is about 262 by
// 375 and fits both ways, so the zoom ends there.
TEST_F(ViewGeometryTest, ZoomToSheetShrinksTheViewToTheSheetAndDropsTheBars) {
    Layout(600, 400);
    // Kept because the view clears its own handle: only the old value can show that the bar's
    // window was destroyed and not just forgotten.
    const HWND oldBar = view.hwndHScroll;
    // An origin well inside the sheet, so the later checks for 1 prove that it is put back once
    // the whole sheet fits.
    view.scrollX = 300;
    view.scrollY = 900;

    ZoomToSheet();

    EXPECT_EQ(view.zoom, 0.25f);
    EXPECT_EQ(view.viewScaleX, 0.25f);
    EXPECT_EQ(view.viewScaleY, 0.25f);
    EXPECT_EQ(view.visibleWidthUnits, 2400);
    EXPECT_EQ(view.visibleHeightUnits, 1600);
    const RECT v = WindowRect(app.hwndView);
    // With the origin at 1, (1050 - 1) * 0.25 truncates to 262 and (1500 - 1) * 0.25 to 374. The
    // window is two pixels larger each way, and the fixture creates it with WS_BORDER.
    EXPECT_EQ(Width(v), 264);
    EXPECT_EQ(Height(v), 376);
    EXPECT_FALSE(view.hwndHScroll);
    EXPECT_FALSE(view.hwndVScroll);
    EXPECT_FALSE(IsWindow(oldBar));
    EXPECT_EQ(view.hScrollOn, 0);
    EXPECT_EQ(view.vScrollOn, 0);
    EXPECT_EQ(view.scrollX, 1);
    EXPECT_EQ(view.scrollY, 1);
    // Here 1 + 2400 and 1 + 1600 would pass the sheet's edges, so both values are capped at the
    // sheet's size.
    EXPECT_EQ(view.visibleRight, 1050);
    EXPECT_EQ(view.visibleBottom, 1500);
    EXPECT_TRUE(harness::MessageBoxes().empty());

    // Back at zoom 1 the bars come back.
    ClearZoom();
    EXPECT_EQ(view.zoom, 1.0f);
    EXPECT_TRUE(IsWindow(view.hwndHScroll));
    EXPECT_TRUE(IsWindow(view.hwndVScroll));
    // Shrinking the window to the sheet must leave the view area itself at 600 by 400, or the view
    // could not grow back to its full width here.
    EXPECT_EQ(Width(WindowRect(app.hwndView)), 600);
}

// At 0.125 the sheet is about 131 by 187 pixels, under half of 600 and under half of 400, so the
// zoom goes back to 0.25. There the width of 262 is still under 300, but the height of 375 passes
// 200: one axis that fills half is enough.
TEST_F(ViewGeometryTest, ZoomingOutBelowHalfTheAreaDoublesBack) {
    Layout(600, 400);
    ZoomToSheet();

    ZoomOut();

    EXPECT_EQ(view.zoom, 0.25f);
    EXPECT_EQ(view.visibleWidthUnits, 2400);
    EXPECT_EQ(view.visibleHeightUnits, 1600);
    ASSERT_EQ(harness::MessageBoxes().size(), 1u);
    const auto& box = harness::MessageBoxes()[0];
    EXPECT_EQ(box.text, "No need to zoom so small.");
    EXPECT_EQ(box.caption, "Quillmar");
    EXPECT_EQ(box.type, MB_ICONINFORMATION);
    EXPECT_EQ(box.owner, app.hwndView);
}

TEST_F(ViewGeometryTest, ASmallSheetIsZoomedUpUntilItFillsHalfTheArea) {
    // 1 by 0.5 inches: 150 by 75 units; doubling stops at zoom 2.
    settings.sheetWidth = 1.0f;
    settings.sheetHeight = 0.5f;
    Layout(600, 400);

    // At zoom 2 the sheet is 300 by 150 pixels. Its width is exactly half of 600, which already
    // counts as filled, although its height is still under half of 400.
    EXPECT_EQ(view.zoom, 2.0f);
    EXPECT_EQ(view.visibleWidthUnits, 300);
    EXPECT_EQ(view.visibleHeightUnits, 200);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"No need to zoom so small."});
}

// A file may bring a sheet of no size or a negative one: no zoom makes it
// fill half the area, so the doublings end once nothing is visible.
TEST_F(ViewGeometryTest, ASheetOfNoSizeStopsZoomingWhenNothingIsVisible) {
    struct Case {
        float inches;
        float zoom;
    };
    // 600 by 400 pixels: at 512 one unit is visible across, at 1024 none.
    for (const Case c : {Case{0.0f, 512.0f}, Case{-5.0f, 1024.0f}, Case{-1e30f, 1024.0f}}) {
        SCOPED_TRACE(c.inches);
        harness::ClearMessageBoxes();
        // The previous case leaves its raised zoom behind, so each case has to start again from 1.
        // However many doublings follow, one message is expected.
        view.zoom = 1.0f;
        settings.sheetWidth = settings.sheetHeight = c.inches;
        Layout(600, 400);
        EXPECT_EQ(view.zoom, c.zoom);
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{"No need to zoom so small."});
    }
}

TEST_F(ViewGeometryTest, ZoomingTooCloseHalvesOnce) {
    Layout(600, 400);

    ZoomIn();
    EXPECT_EQ(view.zoom, 2.0f);
    EXPECT_TRUE(harness::MessageBoxes().empty());

    // 1500 x 128 and 1500 x 64 both exceed 32760: halved once only.
    view.zoom = 128.0f;
    LayoutView(app.hwndView);
    EXPECT_EQ(view.zoom, 64.0f);
    EXPECT_EQ(view.viewScaleX, 64.0f);
    // The visible size is truncated to whole units: 600 / 64 is 9.375 and 400 / 64 is 6.25.
    EXPECT_EQ(view.visibleWidthUnits, 9);
    EXPECT_EQ(view.visibleHeightUnits, 6);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Can't zoom that close."});
}

TEST_F(ViewGeometryTest, ZoomOutStopsAtOneIn256) {
    // Wider and taller than 16380 units, so the lower zoom limit never applies.
    settings.sheetWidth = settings.sheetHeight = 200.0f;
    // At 150 units per inch, 200 inches make 30000 units, below the limit of 218.4 inches, so the
    // sheet is not cut and no message about its size gets in the way.
    Layout(600, 400);
    view.zoom = 1.0f / 256.0f;

    ZoomOut();

    EXPECT_EQ(view.zoom, 1.0f / 256.0f);
    EXPECT_TRUE(harness::MessageBoxes().empty());
}

// No sheet fits an area of 0 by 0, so halving until it fits would never end by itself. The floor
// of 1/256 has to stop it.
TEST_F(ViewGeometryTest, ZoomToSheetEndsWithAnEmptyViewArea) {
    Layout(0, 0);
    ZoomToSheet();
    EXPECT_EQ(view.zoom, 1.0f / 256.0f);
}

struct TooLargeCase {
    float width;
    float height;
    std::vector<std::string> messages;
    std::int16_t widthUnits;
    std::int16_t heightUnits;
};
// GoogleTest finds this by the parameter's type and uses it to name the case in a failure. It has
// to stay in the same namespace as the type to be found.
void PrintTo(const TooLargeCase& c, std::ostream* os) {
    *os << c.width << " by " << c.height << " inches";
}

class SheetTooLargeTest : public ViewGeometryTest,
                          public ::testing::WithParamInterface<TooLargeCase> {};

// At 300 units per inch the limit is 109.2 inches. The float nearest 109.2 lies slightly below it,
// so times 300 it is just under 32760 and truncates to 32759 units. A sheet of exactly the limit
// passes without a message, and when both axes are too large the horizontal message comes first.
TEST_P(SheetTooLargeTest, IsCutToTheLargestSheetWithItsMessage) {
    const TooLargeCase& c = GetParam();
    SetResolution(300);
    settings.sheetWidth = c.width;
    settings.sheetHeight = c.height;

    Layout(600, 400);

    EXPECT_EQ(MessageTexts(), c.messages);
    EXPECT_EQ(settings.sheetWidth, std::min(c.width, 109.2f));
    EXPECT_EQ(settings.sheetHeight, std::min(c.height, 109.2f));
    EXPECT_EQ(settings.sheetWidthUnits, c.widthUnits);
    EXPECT_EQ(settings.sheetHeightUnits, c.heightUnits);
    for (const auto& box : harness::MessageBoxes()) {
        EXPECT_EQ(box.caption, "Quillmar");
        EXPECT_EQ(box.type, MB_ICONINFORMATION);
        EXPECT_EQ(box.owner, app.hwndView);
    }
}

const char kWide[] = "The sheet size is too large, horizontally.";
const char kTall[] = "The sheet size is too large, vertically.";

INSTANTIATE_TEST_SUITE_P(Cases, SheetTooLargeTest,
                         ::testing::Values(TooLargeCase{120.0f, 10.0f, {kWide}, 32759, 3000},
                                           TooLargeCase{7.0f, 120.0f, {kTall}, 2100, 32759},
                                           TooLargeCase{
                                               120.0f, 120.0f, {kWide, kTall}, 32759, 32759},
                                           TooLargeCase{109.2f, 10.0f, {}, 32759, 3000}));

// One scroll message and its effect. The position matters only to the thumb codes, and expected is
// the origin after clamping to the scroll range.
struct ScrollCase {
    const char* name;
    UINT message;
    int start;  // scroll origin before the code
    WPARAM code;
    int position;
    int expected;
};
void PrintTo(const ScrollCase& c, std::ostream* os) {
    *os << c.name;
}

class ScrollCodeTest : public ViewGeometryTest, public ::testing::WithParamInterface<ScrollCase> {};

// At 150 units per inch in a 600 by 400 area: ranges 1..450 and 1..1100.
TEST_P(ScrollCodeTest, MovesTheOriginAndTheThumb) {
    const ScrollCase& c = GetParam();
    Layout(600, 400);
    const bool horizontal = c.message == WM_HSCROLL;
    // The starting origin is reached through the view's own message, so the thumb moves along with
    // it. The assertion stops a case whose start was clamped and would test something else.
    SendMessage(app.hwndView, c.message, SB_THUMBPOSITION, MAKELPARAM(c.start, 0));
    ASSERT_EQ(horizontal ? view.scrollX : view.scrollY, c.start);

    SendMessage(app.hwndView, c.message, c.code, MAKELPARAM(c.position, 0));

    const int scroll = horizontal ? view.scrollX : view.scrollY;
    EXPECT_EQ(scroll, c.expected);
    // The other axis must not move. Its origin is still 1 from the layout.
    EXPECT_EQ(horizontal ? view.scrollY : view.scrollX, 1);
    EXPECT_EQ(GetScrollPos(horizontal ? view.hwndHScroll : view.hwndVScroll, SB_CTL), scroll);
    if (horizontal) {
        EXPECT_EQ(view.visibleRight, std::min(scroll + 600, 1050));
    } else {
        EXPECT_EQ(view.visibleBottom, std::min(scroll + 400, 1500));
    }
}

// A line is 150 / 8 = 18 units after truncation, so 1 goes to 19, and 440 + 18 is clamped to 450.
// A page is one unit less than the visible size, so down the sheet 1 + 399 gives 400 and 1000 -
// 399 gives 601. Thumb tracking and the end of scrolling leave the origin alone.
INSTANTIATE_TEST_SUITE_P(
    Codes, ScrollCodeTest,
    ::testing::Values(ScrollCase{"LineDown", WM_HSCROLL, 1, SB_LINEDOWN, 0, 19},
                      ScrollCase{"LineDownAtEnd", WM_HSCROLL, 440, SB_LINEDOWN, 0, 450},
                      ScrollCase{"LineUp", WM_HSCROLL, 100, SB_LINEUP, 0, 82},
                      ScrollCase{"LineUpAtStart", WM_HSCROLL, 10, SB_LINEUP, 0, 1},
                      ScrollCase{"PageUpFrom5", WM_HSCROLL, 5, SB_PAGEUP, 0, 1},
                      ScrollCase{"PageDownClamped", WM_HSCROLL, 1, SB_PAGEDOWN, 0, 450},
                      ScrollCase{"ThumbPosition", WM_HSCROLL, 1, SB_THUMBPOSITION, 300, 300},
                      ScrollCase{"ThumbPositionPastEnd", WM_HSCROLL, 1, SB_THUMBPOSITION, 9999,
                                 450},
                      ScrollCase{"ThumbTrack", WM_HSCROLL, 100, SB_THUMBTRACK, 300, 100},
                      ScrollCase{"Top", WM_HSCROLL, 200, SB_TOP, 0, 1},
                      ScrollCase{"Bottom", WM_HSCROLL, 1, SB_BOTTOM, 0, 450},
                      ScrollCase{"EndScroll", WM_HSCROLL, 100, SB_ENDSCROLL, 0, 100},
                      ScrollCase{"VLineDown", WM_VSCROLL, 1, SB_LINEDOWN, 0, 19},
                      ScrollCase{"VPageDown", WM_VSCROLL, 1, SB_PAGEDOWN, 0, 400},
                      ScrollCase{"VPageUp", WM_VSCROLL, 1000, SB_PAGEUP, 0, 601},
                      ScrollCase{"VPageDownClamped", WM_VSCROLL, 1000, SB_PAGEDOWN, 0, 1100},
                      ScrollCase{"VThumbPosition", WM_VSCROLL, 1, SB_THUMBPOSITION, 777, 777},
                      ScrollCase{"VThumbTrack", WM_VSCROLL, 100, SB_THUMBTRACK, 300, 100},
                      ScrollCase{"VTop", WM_VSCROLL, 500, SB_TOP, 0, 1},
                      ScrollCase{"VBottom", WM_VSCROLL, 1, SB_BOTTOM, 0, 1100},
                      ScrollCase{"VEndScroll", WM_VSCROLL, 100, SB_ENDSCROLL, 0, 100}),
    [](const ::testing::TestParamInfo<ScrollCase>& info) { return std::string(info.param.name); });

TEST_F(ViewGeometryTest, ALineIsAnEighthInchOnEachAxis) {
    // Set by hand because SetResolution gives both axes one value. With 300 and 200 units per inch
    // a line is 37 units across (37.5 truncated) and 25 down, so mixing up the axes would show.
    metrics.logPixelsX = 300;
    metrics.logPixelsY = 200;
    metrics.xScale = 300.0f;
    metrics.yScale = 200.0f;
    metrics.maxSheetWidth = 32760.0f / 300.0f;
    metrics.maxSheetHeight = 32760.0f / 200.0f;
    Layout(600, 400);
    ScrollViewX(app.hwndView, SB_LINEDOWN, 0);
    ScrollViewY(app.hwndView, SB_LINEDOWN, 0);
    EXPECT_EQ(view.scrollX, 1 + 37);
    EXPECT_EQ(view.scrollY, 1 + 25);
}

TEST_F(ViewGeometryTest, ScrollingUncoversAStripOfTheScaledWidth) {
    view.zoom = 2.0f;
    Layout(600, 400);
    // Paints what the layout invalidated. Otherwise the update rectangle read below would cover
    // more than the strip uncovered by scrolling; the same holds for the calls between the
    // scrolls.
    harness::RunUntilIdle();
    RECT client;
    GetClientRect(app.hwndView, &client);

    ScrollViewX(app.hwndView, SB_LINEDOWN, 0);
    RECT update;
    ASSERT_TRUE(GetUpdateRect(app.hwndView, &update, FALSE));
    // One line of 18 units at zoom 2 is 36 pixels. The strip is measured from the client area,
    // which the border makes smaller than 600 by 400.
    EXPECT_EQ(update, (RECT{client.right - 36, 0, client.right, client.bottom}));
    harness::RunUntilIdle();

    ScrollViewY(app.hwndView, SB_LINEDOWN, 0);
    ASSERT_TRUE(GetUpdateRect(app.hwndView, &update, FALSE));
    EXPECT_EQ(update, (RECT{0, client.bottom - 36, client.right, client.bottom}));
    harness::RunUntilIdle();

    ScrollViewY(app.hwndView, SB_LINEUP, 0);
    ASSERT_TRUE(GetUpdateRect(app.hwndView, &update, FALSE));
    EXPECT_EQ(update, (RECT{0, 0, client.right, 36}));
}

// The new sheet is 450 by 300 units: small enough to fit the area at zoom 1, yet over half of it,
// so the layout does not zoom in. The origins of 200 set before must fall back to 1.
TEST_F(ViewGeometryTest, ASheetThatFitsDoesNotScroll) {
    Layout(600, 400);
    SendMessage(app.hwndView, WM_HSCROLL, SB_THUMBPOSITION, MAKELPARAM(200, 0));
    SendMessage(app.hwndView, WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(200, 0));
    settings.sheetWidth = 3.0f;
    settings.sheetHeight = 2.0f;
    LayoutView(app.hwndView);
    ASSERT_EQ(view.zoom, 1.0f);
    EXPECT_EQ(view.scrollX, 1);
    EXPECT_EQ(view.scrollY, 1);
    EXPECT_FALSE(view.hwndHScroll);
    EXPECT_FALSE(view.hwndVScroll);
    harness::RunUntilIdle();

    // The scroll codes are consecutive, so this runs through the whole set. The bars no longer
    // exist at this point, and the messages must neither move the origin nor invalidate anything.
    for (WPARAM code = SB_LINEUP; code <= SB_ENDSCROLL; ++code) {
        SendMessage(app.hwndView, WM_HSCROLL, code, MAKELPARAM(100, 0));
        SendMessage(app.hwndView, WM_VSCROLL, code, MAKELPARAM(100, 0));
        EXPECT_EQ(view.scrollX, 1) << code;
        EXPECT_EQ(view.scrollY, 1) << code;
    }
    EXPECT_FALSE(GetUpdateRect(app.hwndView, nullptr, FALSE));
}

TEST_F(ViewGeometryTest, AWiderAreaClampsTheScrollOrigin) {
    Layout(600, 400);
    SendMessage(app.hwndView, WM_HSCROLL, SB_BOTTOM, 0);
    ASSERT_EQ(view.scrollX, 450);

    Layout(800, 400);

    // The range shrinks to 1050 - 800 = 250, so an origin of 450 would show space beyond the
    // sheet's right edge.
    EXPECT_EQ(view.scrollX, 250);
    EXPECT_EQ(GetScrollPos(view.hwndHScroll, SB_CTL), 250);
    EXPECT_EQ(view.visibleRight, 1050);
}

struct Posted {
    UINT message;
    WPARAM code;
    friend bool operator==(const Posted&, const Posted&) = default;
};

// Removes the waiting scroll messages in the order they were posted. WM_HSCROLL and WM_VSCROLL are
// adjacent numbers, so the filter lets nothing else through. The check inside is an EXPECT because
// an ASSERT cannot be used in a function that returns a value.
std::vector<Posted> TakePostedScrolls(HWND hwnd) {
    std::vector<Posted> posted;
    MSG msg;
    while (PeekMessage(&msg, hwnd, WM_HSCROLL, WM_VSCROLL, PM_REMOVE)) {
        EXPECT_EQ(msg.lParam, 0);
        posted.push_back({msg.message, msg.wParam});
    }
    return posted;
}

struct KeyCase {
    UINT key;
    std::vector<Posted> posted;
};
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << "key " << c.key;
}

class ScrollKeyTest : public ViewGeometryTest, public ::testing::WithParamInterface<KeyCase> {};

// SendMessage handles the key at once, while the scroll messages it posts stay queued because no
// message loop runs before they are taken. Home and End post the vertical message first, and keys
// without a scroll meaning post nothing.
TEST_P(ScrollKeyTest, PostsItsScrollMessagesToTheView) {
    Layout(600, 400);
    SendMessage(app.hwndView, WM_KEYDOWN, GetParam().key, 0);
    EXPECT_EQ(TakePostedScrolls(app.hwndView), GetParam().posted);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ScrollKeyTest,
    ::testing::Values(
        KeyCase{VK_HOME, {{WM_VSCROLL, SB_TOP}, {WM_HSCROLL, SB_TOP}}},
        KeyCase{VK_END, {{WM_VSCROLL, SB_BOTTOM}, {WM_HSCROLL, SB_BOTTOM}}},
        KeyCase{VK_PRIOR, {{WM_VSCROLL, SB_PAGEUP}}}, KeyCase{VK_NEXT, {{WM_VSCROLL, SB_PAGEDOWN}}},
        KeyCase{VK_UP, {{WM_VSCROLL, SB_LINEUP}}}, KeyCase{VK_DOWN, {{WM_VSCROLL, SB_LINEDOWN}}},
        KeyCase{VK_LEFT, {{WM_HSCROLL, SB_LINEUP}}}, KeyCase{VK_RIGHT, {{WM_HSCROLL, SB_LINEDOWN}}},
        KeyCase{VK_F1, {}}, KeyCase{VK_RETURN, {}}));

TEST_F(ViewGeometryTest, HomeAndEndScrollBothAxes) {
    Layout(600, 400);
    SendMessage(app.hwndView, WM_KEYDOWN, VK_END, 0);
    // The key only posts its scroll messages; the origins change when the queue is run.
    harness::RunUntilIdle();
    EXPECT_EQ(view.scrollX, 450);
    EXPECT_EQ(view.scrollY, 1100);

    SendMessage(app.hwndView, WM_KEYDOWN, VK_HOME, 0);
    harness::RunUntilIdle();
    EXPECT_EQ(view.scrollX, 1);
    EXPECT_EQ(view.scrollY, 1);
}

struct InvalidateCase {
    float zoom;
    int scroll;
    RECT units;
    RECT pixels;
};
void PrintTo(const InvalidateCase& c, std::ostream* os) {
    *os << "zoom " << c.zoom << " scroll " << c.scroll;
}

class InvalidateUnitRectTest : public ViewGeometryTest,
                               public ::testing::WithParamInterface<InvalidateCase> {};

// The expected pixels match the rectangle grown by the handle half size plus 2 units at the left
// and top and plus 1 at the right and bottom, less the origin and times the zoom. At zoom 2 with
// half size 2, the left edge is (100 - 4 - 1) * 2 = 190 and the right edge (200 + 3 - 1) * 2 =
// 404.
TEST_P(InvalidateUnitRectTest, CoversTheRectangleAndItsHandles) {
    const InvalidateCase& c = GetParam();
    view.zoom = c.zoom;
    Layout(600, 400);
    SendMessage(app.hwndView, WM_HSCROLL, SB_THUMBPOSITION, MAKELPARAM(c.scroll, 0));
    SendMessage(app.hwndView, WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(c.scroll, 0));
    // Lets the pending paints finish, so the update rectangle afterwards comes from
    // InvalidateUnitRect alone.
    harness::RunUntilIdle();

    InvalidateUnitRect(app.hwndView, c.units, TRUE);

    RECT update;
    ASSERT_TRUE(GetUpdateRect(app.hwndView, &update, FALSE));
    EXPECT_EQ(update, c.pixels);
}

// Handle half size 3 at zoom 1, 2 at zoom 2, 6 at zoom 0.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidateUnitRectTest,
    ::testing::Values(InvalidateCase{1.0f, 1, {100, 100, 200, 150}, {94, 94, 203, 153}},
                      InvalidateCase{1.0f, 51, {100, 100, 200, 150}, {44, 44, 153, 103}},
                      InvalidateCase{2.0f, 1, {100, 100, 200, 150}, {190, 190, 404, 304}},
                      InvalidateCase{0.5f, 1, {100, 100, 200, 150}, {45, 45, 103, 78}}));

struct HandleCase {
    float zoom;
    std::int16_t handle;
    std::int16_t tolerance;
};
void PrintTo(const HandleCase& c, std::ostream* os) {
    *os << "zoom " << c.zoom;
}

class HandleSizeTest : public ViewGeometryTest, public ::testing::WithParamInterface<HandleCase> {};

// Sizes are kept in units and so shrink as the zoom grows. The half size is 3 / zoom but at least
// 2: 12 at 0.25, and 2 at zoom 2, where 1.5 would be too small. The tolerance is 5 / zoom
// truncated: 20 at 0.25, 2 at zoom 2 and 1 at zoom 4.
TEST_P(HandleSizeTest, IsAFixedNumberOfPixelsWithAFloor) {
    view.zoom = GetParam().zoom;
    Layout(600, 400);
    // The layout may correct the zoom, and the sizes would then belong to another one.
    ASSERT_EQ(view.zoom, GetParam().zoom);
    EXPECT_EQ(view.handleHalfWidth, GetParam().handle);
    EXPECT_EQ(view.handleHalfHeight, GetParam().handle);
    EXPECT_EQ(view.hitToleranceX, GetParam().tolerance);
    EXPECT_EQ(view.hitToleranceY, GetParam().tolerance);
}

INSTANTIATE_TEST_SUITE_P(Zooms, HandleSizeTest,
                         ::testing::Values(HandleCase{1.0f, 3, 5}, HandleCase{4.0f, 2, 1},
                                           HandleCase{0.25f, 12, 20}, HandleCase{2.0f, 2, 2},
                                           HandleCase{0.5f, 6, 10}));

TEST_F(ViewGeometryTest, ConversionsTruncateTowardZeroIn16Bits) {
    view.scrollX = 37;
    view.scrollY = 11;
    view.viewScaleX = view.viewScaleY = 0.25f;
    // An offset of 7 units at 0.25 is 1.75 pixels and becomes 1, and -7 becomes -1. Rounding down
    // would give -2, so the negative cases tell the two apart.
    EXPECT_EQ(UnitsToPixelsX(37 + 7), 1);
    EXPECT_EQ(UnitsToPixelsX(37 - 7), -1);
    EXPECT_EQ(UnitsToPixelsY(11 - 7), -1);
    view.viewScaleX = view.viewScaleY = 4.0f;
    EXPECT_EQ(PixelsToUnitsX(7), 37 + 1);
    EXPECT_EQ(PixelsToUnitsX(-7), 37 - 1);
    EXPECT_EQ(PixelsToUnitsY(-6), 11 - 1);
    // The subtraction wraps in 16 bits before the scaling.
    view.scrollX = 1;
    view.viewScaleX = 1.0f;
    // -32768 - 1 is -32769, which wraps to 32767 in 16 bits.
    EXPECT_EQ(UnitsToPixelsX(-32768), 32767);
}

// What is drawn through the device context and what the conversion functions compute must land on
// the same pixel, or the two would drift apart. The zooms are the powers of two from 1/256 to 256,
// which a float holds exactly.
TEST_F(ViewGeometryTest, TheViewMappingAgreesWithTheConversions) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(dc);
    view.scrollX = 37;
    view.scrollY = 11;
    for (int step = -8; step <= 8; ++step) {
        const float zoom =
            step < 0 ? 1.0f / static_cast<float>(1 << -step) : static_cast<float>(1 << step);
        view.zoom = view.viewScaleX = view.viewScaleY = zoom;
        SetViewMapping(dc);
        for (int offset : {-1000, -127, -3, 0, 1, 5, 127, 1000, 3001, 30000}) {
            // Skips points that would come close to leaving the 16-bit pixel range, where the
            // conversions would wrap: 30000 is tested at zoom 1 but not at 2, where it would be
            // 60000.
            if (std::abs(offset * static_cast<double>(zoom)) > 32000.0) {
                continue;
            }
            POINT pt{37 + offset, 11 + offset};
            ASSERT_TRUE(LPtoDP(dc, &pt, 1));
            // The largest unit value is 30037, so this narrowing loses nothing.
            const auto u = static_cast<std::int16_t>(37 + offset);
            const auto w = static_cast<std::int16_t>(11 + offset);
            EXPECT_EQ(pt.x, UnitsToPixelsX(u)) << "zoom " << zoom << " offset " << offset;
            EXPECT_EQ(pt.y, UnitsToPixelsY(w)) << "zoom " << zoom << " offset " << offset;
        }
    }
    DeleteDC(dc);
}

TEST_F(ViewGeometryTest, TheViewRecordsItsSizeAndClaimsItsHandle) {
    // The fixture clears app and ignores the handle CreateWindow returns for the view, so a valid
    // handle here must have been stored by the view window itself.
    EXPECT_TRUE(IsWindow(app.hwndView));
    Layout(600, 400);
    RECT client;
    GetClientRect(app.hwndView, &client);
    EXPECT_EQ(view.viewWidth, client.right);
    EXPECT_EQ(view.viewHeight, client.bottom);
}

}  // namespace
