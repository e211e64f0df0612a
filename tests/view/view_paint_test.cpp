// Painting the view: objects of the current sheet in buffer order, dotted
// grid lines, the grid-dot job and snapping.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "model/document.h"
#include "model/object_buffer.h"
#include "model/object_record.h"
#include "platform/drawing/gdi.h"
#include "platform/harness/harness.h"
#include "platform/system/memory.h"
#include "platform/windowing/window.h"
#include "state/app.h"
#include "tests/render/render_fixture.h"
#include "tests/view/view_fixture.h"
#include "view/view_paint.h"
#include "view/view_transform.h"
#include "view/view_window.h"

namespace {

using rendertest::Record;

using viewtest::corruptReports;

constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// Tests here run at 150 device units to the inch, so a coordinate in inches times 150 gives its
// device unit: 0.5 is unit 75. The expected pixels, the 18.75 dot spacing and the grid lines at
// 150 and 300 all rest on that scale and on a scroll origin of 1.
class ViewPaintTest : public ::testing::Test {
  protected:
    void SetUp() override {
        harness::Start();
        viewtest::ResetViewState();
        metrics.logPixelsX = metrics.logPixelsY = 150;
        metrics.xScale = metrics.yScale = 150.0f;
        // The limit is held in inches, so 32760 device units become 218.4 at this scale.
        metrics.maxSheetWidth = 32760.0f / metrics.xScale;
        metrics.maxSheetHeight = 32760.0f / metrics.yScale;
        ASSERT_TRUE(AllocateObjectBlocks());

        viewtest::CreateFrameAndView();
        viewtest::LayOutViewArea(600, 400);
        harness::RunUntilIdle();
        // Scroll origin 1: device unit u lies on pixel u - 1 at zoom 1.
        ASSERT_EQ(view.scrollX, 1);
        ASSERT_EQ(view.scrollY, 1);
    }

    void TearDown() override {
        harness::Stop();
        FreeObjectBlocks();
        // These globals outlive a test; resetting them keeps stale window handles, scroll state
        // and pending dots out of the next one.
        app = AppWindows{};
        view = ViewTransform{};
        gridDots = GridDotJob{};
    }

    // Marks the whole view for painting and runs the messages that follow. The clock does not
    // move, so dots that wait for the timer are still missing afterwards; a test that wants them
    // calls harness::Advance.
    static void Repaint() {
        InvalidateRect(app.hwndView, nullptr, TRUE);
        harness::RunUntilIdle();
    }

    // Takes device units, not pixels: Pixel(80, 80) reads image pixel (79, 79). Tests that index
    // the image directly must subtract the 1 themselves.
    static std::uint32_t Pixel(int unitX, int unitY) {
        return harness::WindowImage(app.hwndView).at(unitX - 1, unitY - 1);
    }

    // No job left from the first paint.
    static void Idle() {
        // The timer goes first, so it cannot fire for a job that is no longer there. With the job
        // cleared, the next UpdateGridDotJob starts afresh instead of merging.
        KillTimer(app.hwndView, kGridDotsTimer);
        gridDots = GridDotJob{};
    }

    // With dots and lines both off, a black pixel can come only from an object.
    static void NoGrids() {
        settings.showGrids = 0;
        settings.showGridLines = 0;
    }
};

// Coordinates are in inches. The record is exactly kPlainLength bytes long, which the overrun test
// relies on to find the second record at that offset.
std::vector<BYTE> Filled(float x1, float y1, float x2, float y2, int brush, WORD sheet = 1) {
    auto r = Record(OB_RECTANGLE, x1, y1, x2, y2, 0, rec::kPlainLength);
    rec::SetWord(r.data(), rec::kBrush, static_cast<std::uint16_t>(brush));
    rec::SetWord(r.data(), rec::kSheet, static_cast<std::uint16_t>(sheet));
    return r;
}

// A failed ASSERT leaves this helper only; the calling test records the failure and runs on.
void Append(const std::vector<BYTE>& r) {
    ASSERT_TRUE(AppendRecord(r.data(), static_cast<std::uint32_t>(r.size())));
}

// The first black rectangle covers units 75 to 150 and the white one 90 to 135 within it, so unit
// 80 shows the lower and 110 the upper. Unit 260 lies in the rectangle of sheet 2, which spans 225
// to 300, and must stay white until that sheet is current.
TEST_F(ViewPaintTest, DrawsTheCurrentSheetInBufferOrder) {
    NoGrids();
    Append(Filled(0.5f, 0.5f, 1.0f, 1.0f, BLACK_BRUSH));
    Append(Filled(1.5f, 0.5f, 2.0f, 1.0f, BLACK_BRUSH, 2));
    // Later covers earlier.
    Append(Filled(0.6f, 0.6f, 0.9f, 0.9f, WHITE_BRUSH));
    Repaint();

    EXPECT_EQ(Pixel(80, 80), kBlack);
    EXPECT_EQ(Pixel(110, 110), kWhite);
    EXPECT_EQ(Pixel(260, 110), kWhite);
    EXPECT_EQ(corruptReports, 0);

    current.currentSheet = 2;
    Repaint();
    EXPECT_EQ(Pixel(80, 80), kWhite);
    EXPECT_EQ(Pixel(260, 110), kBlack);
}

// Checks both starting states: with no capture held, none may be left behind by the paint, and a
// capture held by the main window must still be there afterwards.
TEST_F(ViewPaintTest, GivesTheCaptureBackAfterPainting) {
    NoGrids();
    app.hwndStatus = CreateWindow("PaintTestFrame", nullptr, WS_CHILD | WS_VISIBLE, 0, 500, 100, 20,
                                  app.hwndMain, nullptr, nullptr, nullptr);
    Repaint();
    EXPECT_FALSE(GetCapture());

    SetCapture(app.hwndMain);
    Repaint();
    EXPECT_EQ(GetCapture(), app.hwndMain);
    ReleaseCapture();
}

// The spoil function runs after three sound records are appended and damages the buffer in place;
// secondDrawn tells whether the record at the damage still appears.
struct CorruptCase {
    const char* what;
    std::function<void()> spoil;
    bool secondDrawn;
};

TEST_F(ViewPaintTest, OverrunningLengthsDrawUpToTheOverrunAndReport) {
    const CorruptCase cases[] = {
        // The running total passes the bytes in use within the second record.
        {"used ends inside the second", [] { objects.objectBytesUsed = rec::kPlainLength + 10; },
         true},
        // The second record's length runs past the block itself.
        {"length past the block",
         [] {
             BYTE* b = GlobalLock(objects.hObjects);
             // The second record starts right after the first, at offset kPlainLength, so this
             // overwrites its length word and leaves the first record intact.
             rec::SetWord(b + rec::kPlainLength, rec::kLength, std::uint16_t{0xFFF0});
             GlobalUnlock(objects.hObjects);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NoGrids();
        // Starts the case with no records, so neither those of the previous case nor its changed
        // byte count carries over.
        EmptyObjectBuffer();
        corruptReports = 0;
        Append(Filled(0.5f, 0.5f, 1.0f, 1.0f, BLACK_BRUSH));
        Append(Filled(1.5f, 0.5f, 2.0f, 1.0f, BLACK_BRUSH));
        Append(Filled(2.5f, 0.5f, 3.0f, 1.0f, BLACK_BRUSH));
        c.spoil();
        Repaint();

        // The first record lies before the damage and is drawn in both cases, the third lies
        // behind it and is drawn in neither. A single report for the paint shows that the walk
        // ends at the first bad record.
        EXPECT_EQ(Pixel(110, 110), kBlack);
        EXPECT_EQ(Pixel(260, 110), c.secondDrawn ? kBlack : kWhite);
        EXPECT_EQ(Pixel(410, 110), kWhite);
        EXPECT_EQ(corruptReports, 1);
    }
}

// Black pixels of one column or row of the view, in pixels.
int BlackInColumn(const harness::Image& img, int x) {
    int n = 0;
    for (int y = 0; y < img.height; ++y) {
        n += img.at(x, y) == kBlack ? 1 : 0;
    }
    return n;
}
int BlackInRow(const harness::Image& img, int y) {
    int n = 0;
    for (int x = 0; x < img.width; ++x) {
        n += img.at(x, y) == kBlack ? 1 : 0;
    }
    return n;
}

TEST_F(ViewPaintTest, GridLinesAreDottedAndLieOverObjects) {
    settings.showGrids = 0;
    // White, without outline, across the line at 150: drawn before it.
    auto white = Filled(0.5f, 0.5f, 1.5f, 1.5f, WHITE_BRUSH);
    // Without a pen the rectangle adds no black outline, so the black pixels counted below belong
    // to the grid lines.
    rec::SetWord(white.data(), rec::kPenStyle, static_cast<std::uint16_t>(PS_NULL));
    Append(white);
    Repaint();
    const auto img = harness::WindowImage(app.hwndView);
    // Lines at device units 150, 300, ... (pixels 149, 299, ...).
    for (int x : {149, 299}) {
        const int black = BlackInColumn(img, x);
        // More than a quarter black but not all of it is what tells a dotted line from a missing
        // or a solid one.
        EXPECT_GT(black, img.height / 4) << x;
        EXPECT_LT(black, img.height) << x;
    }
    const int row = BlackInRow(img, 149);
    EXPECT_GT(row, img.width / 4);
    EXPECT_LT(row, img.width);
    int overObject = 0;
    // Rows 80 to 219 lie inside the white rectangle, which spans units 75 to 225, so black found
    // here was drawn over it.
    for (int y = 80; y < 220; ++y) {
        overObject += img.at(149, y) == kBlack ? 1 : 0;
    }
    EXPECT_GT(overObject, 20);
    // Nothing between the lines.
    for (int y = 0; y < img.height; ++y) {
        // Column 148 is next to a vertical line but is still crossed by the horizontal ones at
        // rows 149, 299 and so on; those rows are left out.
        if (y % 150 != 149) {
            EXPECT_NE(img.at(148, y), kBlack) << y;
        }
    }
    for (int x = 0; x < img.width; ++x) {
        if (x % 150 != 149) {
            EXPECT_NE(img.at(x, 150), kBlack) << x;
        }
    }
}

TEST_F(ViewPaintTest, GridDotsComeFromTheTimerOnlyWhileNoMessageWaits) {
    settings.showGridLines = 0;
    Repaint();
    EXPECT_EQ(gridDots.gridDotsPending, 1);
    EXPECT_EQ(Pixel(18, 18), kWhite);

    // A waiting message stops the job before its first row.
    PostMessage(app.hwndMain, WM_USER + 99, 0, 0);
    // SendMessage calls the window procedure directly and leaves the posted message in the queue,
    // so the timer handler runs while input is waiting.
    SendMessage(app.hwndView, WM_TIMER, kGridDotsTimer, 0);
    EXPECT_EQ(Pixel(18, 18), kWhite);
    EXPECT_EQ(gridDots.gridDotsPending, 1);

    harness::Advance(kGridDotsInterval);
    EXPECT_EQ(gridDots.gridDotsPending, 0);
    // 18.75 apart, accumulated in floats and truncated: 0, 18, 37, 56, 75.
    for (int x : {18, 37, 56, 75}) {
        for (int y : {18, 37, 56, 75}) {
            EXPECT_EQ(Pixel(x, y), kBlack) << x << "," << y;
        }
    }
    // Neighbours of a dot stay white, so dots are single pixels. Unit 38 would be black if 37.5
    // were rounded up instead of truncated.
    EXPECT_EQ(Pixel(19, 18), kWhite);
    EXPECT_EQ(Pixel(38, 37), kWhite);
    EXPECT_EQ(Pixel(18, 19), kWhite);
}

TEST_F(ViewPaintTest, JobForARectangleAndTheMergeOfASecond) {
    Idle();
    // The start is the multiple of 18.75 at or below 100, which is 5 x 18.75 = 93.75. Six dots
    // reach 187.5 across, and four rows reach 150.
    ASSERT_TRUE(UpdateGridDotJob(RECT{100, 100, 200, 150}));
    EXPECT_EQ(gridDots.gridJobStepX, 18.75f);
    EXPECT_EQ(gridDots.gridJobX, 93.75f);
    EXPECT_EQ(gridDots.gridJobY, 93.75f);
    EXPECT_EQ(gridDots.gridJobDots, 6);
    EXPECT_EQ(gridDots.gridJobRows, 4);

    StartGridDots(app.hwndView);
    // Since a job is pending, the new rectangle is joined with the old one to 0..200 by 0..150:
    // eleven dots from 0 to 187.5 and nine rows from 0 to 150.
    ASSERT_TRUE(UpdateGridDotJob(RECT{0, 0, 50, 50}));
    EXPECT_EQ(gridDots.gridDotsPending, 1);
    EXPECT_EQ(gridDots.gridJobX, 0.0f);
    EXPECT_EQ(gridDots.gridJobY, 0.0f);
    EXPECT_EQ(gridDots.gridJobDots, 11);
    EXPECT_EQ(gridDots.gridJobRows, 9);
}

TEST_F(ViewPaintTest, AnotherDotSpacingDropsThePendingJob) {
    Idle();
    ASSERT_TRUE(UpdateGridDotJob(RECT{100, 100, 200, 150}));
    StartGridDots(app.hwndView);
    settings.gridX = settings.gridY = 0.25f;
    // The step is now 0.25 x 150 = 37.5, which a job counted in steps of 18.75 cannot take in. The
    // new job has dots at 0 and 37.5 only, as 75 is past the rectangle.
    ASSERT_TRUE(UpdateGridDotJob(RECT{0, 0, 50, 50}));
    EXPECT_EQ(gridDots.gridDotsPending, 0);
    EXPECT_EQ(gridDots.gridJobStepX, 37.5f);
    EXPECT_EQ(gridDots.gridJobX, 0.0f);
    EXPECT_EQ(gridDots.gridJobDots, 2);
    EXPECT_EQ(gridDots.gridJobRows, 2);

    // Only the newest rectangle's dots are drawn.
    SendMessage(app.hwndView, UM_GRIDDOTS, 0, 0);
    harness::Advance(kGridDotsInterval);
    EXPECT_EQ(Pixel(37, 37), kBlack);
    // 112.5 is also 3 x 37.5, so this point is on the new grid too; white shows that the job
    // stayed within its own rectangle.
    EXPECT_EQ(Pixel(112, 112), kWhite);  // 6 x 18.75 of the dropped job
}

struct SnapCase {
    float spacing;
    int in;
    int out;
};

TEST_F(ViewPaintTest, SnapPointRoundsToTheNearestMultiple) {
    const SnapCase cases[] = {
        {0.125f, 28, 18},  {0.125f, 29, 37},   {0.125f, 0, 0},
        {0.125f, 9, 0},    {0.125f, 10, 18},   {0.0f, 29, 29},
        {-0.125f, 29, 29}, {0.0f, -1, 0xFFFF}, {0.125f, 0x10000 + 29, 37},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.spacing << " " << c.in);
        settings.snapX = c.spacing;
        settings.snapY = c.spacing;
        EXPECT_EQ(SnapPoint(c.in, c.in), (POINT{c.out, c.out}));
    }
    // Each axis by its own spacing.
    settings.snapX = 0.125f;
    settings.snapY = 0.0f;
    EXPECT_EQ(SnapPoint(29, 29), (POINT{37, 29}));
}

// The flags tell which parts of the grid must still appear: vertical lines follow gridLineX,
// horizontal ones gridLineY.
struct SpacingCase {
    const char* what;
    std::function<void()> set;
    bool vertical;
    bool horizontal;
    bool dots;
};

TEST_F(ViewPaintTest, SpacingsOfZeroOrBelowSkipThatGrid) {
    const SpacingCase cases[] = {
        {"line x 0", [] { settings.gridLineX = 0.0f; }, false, true, true},
        {"line y negative", [] { settings.gridLineY = -1.0f; }, true, false, true},
        {"dot x 0", [] { settings.gridX = 0.0f; }, true, true, false},
        {"dot y negative", [] { settings.gridY = -0.125f; }, true, true, false},
        // Far below a device unit: one dot per unit, finite work.
        {"dot x tiny", [] { settings.gridX = settings.gridY = 1e-7f; }, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case changes one grid's spacing, so the defaults come back first, along with an
        // empty job that cannot merge with the last case's.
        settings = DocumentSettings{};
        gridDots = GridDotJob{};
        c.set();
        Repaint();
        harness::Advance(kGridDotsInterval);
        EXPECT_EQ(gridDots.gridDotsPending, 0);
        const auto img = harness::WindowImage(app.hwndView);
        // Column 149 also holds grid dots, since 150 is 8 x 18.75, but one in about 19 pixels
        // stays well below a quarter. Pixel 17 is device unit 18, the first dot away from the
        // origin.
        EXPECT_EQ(BlackInColumn(img, 149) > img.height / 4, c.vertical);
        EXPECT_EQ(BlackInRow(img, 149) > img.width / 4, c.horizontal);
        EXPECT_EQ(img.at(17, 17) == kBlack, c.dots);
    }
}

}  // namespace
