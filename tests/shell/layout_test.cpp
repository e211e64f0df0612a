// The frame's arrangement of the side windows and the view area, and the
// collapse boxes that switch a side window between its two sizes.
#include <algorithm>
#include <string>

#include "shell/frame.h"
#include "shell_fixture.h"

namespace {

// Checks where the frame puts the status, objects and view windows, and how a click in a collapse
// box changes that. The fixture runs the program first, so that real windows exist, and keeps the
// measures from which the expected positions are computed. Some tests write a size and flags into
// app and call LayoutFrame directly; others go through a window move or a click. Positions are
// read back in the frame's client coordinates, and turned into text where whole rectangles are
// compared.
RECT InFrame(HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    POINT tl{r.left, r.top};
    POINT br{r.right, r.bottom};
    ScreenToClient(app.hwndMain, &tl);
    ScreenToClient(app.hwndMain, &br);
    return {tl.x, tl.y, br.x, br.y};
}

std::string Text(const RECT& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

class LayoutTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The windows and the measures read below come from this run; the base set-up has just
        // cleared app.
        RunProgram();
        ASSERT_TRUE(app.hwndStatus && app.hwndObjects && app.hwndView);
        lh = app.lineHeight;
        box = app.smallBoxSize;
        ASSERT_GT(lh, 0);
        barWidth = GetSystemMetrics(SM_CXVSCROLL);
        barHeight = GetSystemMetrics(SM_CYHSCROLL);
    }
    int lh = 0;
    int box = 0;
    int barWidth = 0;
    int barHeight = 0;
};

// Expected values as the layout rules give them, in lines (lh), collapse
// boxes (box) and pixels.
struct Case {
    const char* name;
    int width, height;
    bool statusExpanded, objectsExpanded;
};

TEST_F(LayoutTest, PlacesSideWindowsAndTheViewAreaForEveryCombination) {
    const Case cases[] = {
        {"both expanded", 800, 600, true, true},
        {"both collapsed", 800, 600, false, false},
        {"status only expanded", 640, 480, true, false},
        {"objects only expanded", 640, 480, false, true},
        {"lower than three lines", 500, 20, true, true},
        {"narrower than the toolbox", 40, 400, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.clientWidth = c.width;
        app.clientHeight = c.height;
        app.statusExpanded = c.statusExpanded;
        app.objectsExpanded = c.objectsExpanded;
        // The frame window itself is not resized, so the layout has to come from the fields set
        // above.
        LayoutFrame();

        // Expanded, the status window is three lines high at the bottom, with its top held at 0:
        // if lh were 16, a height of 600 would give 552, and a height of 20 would give 0 instead
        // of -28.
        const int statusTop = c.statusExpanded ? std::max(0, c.height - 3 * lh) : c.height - box;
        const RECT status = c.statusExpanded ? RECT{0, statusTop, c.width, statusTop + 3 * lh}
                                             : RECT{0, statusTop, box, statusTop + box};
        const RECT objects =
            c.objectsExpanded ? RECT{0, 0, 67, 7 * 32 + box + 26} : RECT{0, 0, box, box};
        const int left = c.objectsExpanded ? 67 : box;
        // A collapsed status window takes nothing from the view's height, while a collapsed
        // objects window still takes its box from the width.
        const int areaHeight = c.statusExpanded ? statusTop : c.height;

        EXPECT_EQ(Text(InFrame(app.hwndStatus)), Text(status));
        EXPECT_EQ(Text(InFrame(app.hwndObjects)), Text(objects));
        EXPECT_EQ(view.viewAreaLeft, left);
        EXPECT_EQ(view.viewAreaTop, 0);
        // The clamp comes before the scroll bar is taken off, so the result can be negative: width
        // 40 less 67 is held at 0, which leaves -barWidth.
        EXPECT_EQ(view.viewAreaWidth, std::max(0, c.width - left) - barWidth);
        EXPECT_EQ(view.viewAreaHeight, areaHeight - barHeight);
        EXPECT_EQ(InFrame(app.hwndView).left, left);
    }
}

TEST_F(LayoutTest, AClientAreaLowerThanThreeLinesLeavesTheViewNoHeight) {
    app.clientWidth = 500;
    // Two lines less the three of the status window is negative, so its top stops at 0 and nothing
    // is left above it.
    app.clientHeight = 2 * lh;
    app.statusExpanded = 1;
    app.objectsExpanded = 1;
    LayoutFrame();
    EXPECT_EQ(InFrame(app.hwndStatus).top, 0);
    const RECT v = InFrame(app.hwndView);
    EXPECT_EQ(v.bottom - v.top, 0) << Text(v);
}

TEST_F(LayoutTest, ResizingTheFrameLaysTheChildrenOutAgain) {
    MoveWindow(app.hwndMain, 0, 0, 900, 700, TRUE);
    harness::RunUntilIdle();
    RECT client;
    // Borders and caption take part of the 900 by 700, so the expected size is asked for.
    GetClientRect(app.hwndMain, &client);
    EXPECT_EQ(app.clientWidth, client.right);
    EXPECT_EQ(app.clientHeight, client.bottom);
    const RECT status = InFrame(app.hwndStatus);
    EXPECT_EQ(status.bottom, client.bottom);
    EXPECT_EQ(status.right, client.right);
}

// Each side window's collapse box sends its command; the frame toggles and
// lays out again.
struct Toggle {
    const char* name;
    // Pointers to members, applied to app at each use, so the loop sees the current handle and
    // flag.
    HWND AppWindows::*window;
    WORD AppWindows::*flag;
};

TEST_F(LayoutTest, TheCollapseBoxShrinksASideWindowToASquareAndBack) {
    const Toggle toggles[] = {
        {"status", &AppWindows::hwndStatus, &AppWindows::statusExpanded},
        {"objects", &AppWindows::hwndObjects, &AppWindows::objectsExpanded},
    };
    // The welcome window holds the capture until the first click.
    harness::Key(VK_SPACE, false, false, false, GetCapture());
    harness::RunUntilIdle();
    ASSERT_FALSE(GetCapture());

    for (const Toggle& t : toggles) {
        SCOPED_TRACE(t.name);
        const HWND side = app.*t.window;
        const RECT expanded = InFrame(side);
        // The point (1, 1) lies in the box at both sizes, so the same click collapses and expands.
        harness::Click(side, 1, 1);
        harness::RunUntilIdle();
        EXPECT_EQ(app.*t.flag, 0);
        const RECT collapsed = InFrame(side);
        EXPECT_EQ(collapsed.right - collapsed.left, box);
        EXPECT_EQ(collapsed.bottom - collapsed.top, box);

        harness::Click(side, 1, 1);
        harness::RunUntilIdle();
        EXPECT_EQ(app.*t.flag, 1);
        EXPECT_EQ(Text(InFrame(side)), Text(expanded));
        EXPECT_EQ(app.*t.window, side);  // toggled, never created twice
    }
}

TEST_F(LayoutTest, AClickOutsideTheCollapseBoxChangesNothing) {
    harness::Key(VK_SPACE, false, false, false, GetCapture());
    harness::RunUntilIdle();
    harness::Click(app.hwndObjects, box + 5, box + 5);
    harness::RunUntilIdle();
    EXPECT_EQ(app.objectsExpanded, 1);
}

}  // namespace
