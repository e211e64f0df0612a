// Painting a full object buffer through the view window at several zooms,
// with grid lines and the grid-dot job, and a full buffer whose last length
// overruns the bytes in use.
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
#include "tests/view/full_drawing.h"
#include "tests/view/view_fixture.h"
#include "view/view_paint.h"
#include "view/view_transform.h"
#include "view/view_window.h"

namespace {

using viewtest::corruptReports;

constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr int kMaxMessages = 100000;

class FullDrawingPaintTest : public ::testing::Test {
  protected:
    void SetUp() override {
        harness::Start();
        viewtest::ResetViewState();
        metrics.maxSheetWidth = 32760.0f / metrics.xScale;
        metrics.maxSheetHeight = 32760.0f / metrics.yScale;
        ASSERT_TRUE(AllocateObjectBlocks());
        drawing_ = fulldrawing::Build(settings.sheetWidth, settings.sheetHeight);

        viewtest::CreateFrameAndView();
        viewtest::LayOutViewArea(600, 400);
        ASSERT_LT(harness::RunUntilIdle(kMaxMessages), kMaxMessages);
        FinishGridDots();
    }

    void TearDown() override {
        harness::Stop();
        FreeObjectBlocks();
        app = AppWindows{};
        view = ViewTransform{};
        gridDots = GridDotJob{};
    }

    // Ticks timer 2 until the job has drawn its last row.
    static void FinishGridDots() { ASSERT_TRUE(viewtest::FinishGridDots()); }

    // The whole view, as a zoom command leaves it, and then its dots.
    static harness::Image PaintAll() {
        InvalidateRect(app.hwndView, nullptr, TRUE);
        EXPECT_LT(harness::RunUntilIdle(kMaxMessages), kMaxMessages);
        FinishGridDots();
        return harness::WindowImage(app.hwndView);
    }

    // The pixel on which device unit u of the view lands.
    static int PixelX(int u) { return static_cast<int>((u - view.scrollX) * view.zoom); }
    static int PixelY(int u) { return static_cast<int>((u - view.scrollY) * view.zoom); }
    static int UnitsX(float inches) { return static_cast<int>(inches * metrics.xScale); }
    static int UnitsY(float inches) { return static_cast<int>(inches * metrics.yScale); }

    fulldrawing::Drawing drawing_;
};

// What the other cases rely on: the buffer at its limit, sound, with
// every kind, turned shapes and records of another sheet.
TEST_F(FullDrawingPaintTest, TheBufferIsFullOfEveryKind) {
    EXPECT_EQ(objects.objectBytesUsed + 2, kObjectBufferLimit);
    const BYTE* block = GlobalLock(objects.hObjects);
    EXPECT_EQ(CheckRecordChain(block, objects.objectBytesUsed), ChainFault::None);
    int kinds[256] = {};
    const std::uint32_t limit = ObjectRecordLimit(GlobalSize(objects.hObjects));
    for (std::uint32_t offset = 0; offset < limit && block[offset] != OB_END;) {
        ++kinds[block[offset]];
        const std::uint32_t next = NextRecordOffset(block, limit, offset);
        if (next == 0) {
            break;
        }
        offset = next;
    }
    GlobalUnlock(objects.hObjects);
    for (BYTE kind = OB_TEXT; kind <= OB_BITMAP; ++kind) {
        EXPECT_GT(kinds[kind], 10) << int{kind};
    }
    EXPECT_GT(drawing_.records, 600);
    EXPECT_GT(drawing_.rotated * 10, drawing_.records * 3);
    EXPECT_GT(drawing_.otherSheet, 5);
}

struct ZoomCase {
    const char* what;
    std::function<void()> zoom;
    float expected;
};

TEST_F(FullDrawingPaintTest, PaintsTheFullBufferCleanAtEveryZoom) {
    const ZoomCase cases[] = {
        {"1", [] { ClearZoom(); }, 1.0f},
        {"1/4",
         [] {
             ClearZoom();
             ZoomOut();
             ZoomOut();
         },
         0.25f},
        {"4",
         [] {
             ClearZoom();
             ZoomIn();
             ZoomIn();
         },
         4.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        corruptReports = 0;
        c.zoom();
        ASSERT_EQ(view.zoom, c.expected);
        const harness::Image img = PaintAll();
        EXPECT_EQ(corruptReports, 0);
        EXPECT_TRUE(harness::MessageBoxes().empty());
        ASSERT_GT(img.width, 0);

        std::size_t white = 0;
        for (std::uint32_t p : img.pixels) {
            white += p == kWhite ? 1 : 0;
        }
        // Drawn over much of the view, but not all of it.
        EXPECT_LT(white, img.pixels.size() * 4 / 5);
        EXPECT_GT(white, img.pixels.size() / 20);

        // The clear corner: the marker's middle and a grid dot at unit 18
        // (one pixel at any zoom, its neighbour white).
        const int mx = UnitsX((fulldrawing::kMarker.x1 + fulldrawing::kMarker.x2) / 2);
        const int my = UnitsY((fulldrawing::kMarker.y1 + fulldrawing::kMarker.y2) / 2);
        EXPECT_EQ(img.at(PixelX(mx), PixelY(my)), kBlack);
        EXPECT_EQ(img.at(PixelX(18), PixelY(18)), kBlack);
        EXPECT_EQ(img.at(PixelX(18) + 1, PixelY(18)), kWhite);
        EXPECT_EQ(img.at(PixelX(18), PixelY(18) + 1), kWhite);
    }
}

TEST_F(FullDrawingPaintTest, AtZoomFourTheMarkerLandsWhereTheMappingSays) {
    ClearZoom();
    ZoomIn();
    ZoomIn();
    ASSERT_EQ(view.zoom, 4.0f);
    const harness::Image img = PaintAll();
    // Units 37..75 (the right and bottom edge excluded), four pixels each,
    // from the scroll origin 1.
    const int left = PixelX(UnitsX(fulldrawing::kMarker.x1));
    const int top = PixelY(UnitsY(fulldrawing::kMarker.y1));
    const int right = PixelX(UnitsX(fulldrawing::kMarker.x2));
    const int bottom = PixelY(UnitsY(fulldrawing::kMarker.y2));
    ASSERT_EQ(left, 144);
    ASSERT_EQ(right, 296);
    // A row and a column without grid dots (dots lie on units 18, 37, 56...).
    const int row = (top + bottom) / 2 + 2;
    const int column = (left + right) / 2 + 2;
    EXPECT_EQ(img.at(left - 1, row), kWhite);
    EXPECT_EQ(img.at(left, row), kBlack);
    EXPECT_EQ(img.at(right - 1, row), kBlack);
    EXPECT_EQ(img.at(right, row), kWhite);
    EXPECT_EQ(img.at(column, top - 1), kWhite);
    EXPECT_EQ(img.at(column, top), kBlack);
    EXPECT_EQ(img.at(column, bottom - 1), kBlack);
    EXPECT_EQ(img.at(column, bottom), kWhite);
}

TEST_F(FullDrawingPaintTest, RepaintingAPartGivesTheFullPaintsPixels) {
    ClearZoom();
    // Dotted grid lines start their pattern (3 on, 3 off) at the paint
    // rectangle's top and left, so with them on only parts that start on
    // multiples of 6 pixels match; the objects and dots match for any part.
    const RECT aligned[] = {
        {180, 120, 420, 300},
        {0, 0, 96, 66},
        {504, 0, 600, 400},
        {6, 300, 600, 400},
    };
    const RECT unaligned[] = {
        {183, 121, 421, 301},
        {1, 1, 97, 67},
        {505, 7, 600, 400},
        {299, 149, 301, 151},
    };
    auto check = [](const harness::Image& full, const RECT& part) {
        SCOPED_TRACE(::testing::Message()
                     << part.left << "," << part.top << "," << part.right << "," << part.bottom);
        InvalidateRect(app.hwndView, &part, TRUE);
        EXPECT_LT(harness::RunUntilIdle(kMaxMessages), kMaxMessages);
        FinishGridDots();
        const harness::Image now = harness::WindowImage(app.hwndView);
        ASSERT_EQ(now.width, full.width);
        ASSERT_EQ(now.height, full.height);
        const harness::Difference d = harness::CompareImages(full, now, full.width, full.height);
        EXPECT_EQ(d.count, 0) << "first at " << d.firstX << "," << d.firstY;
    };

    const harness::Image withLines = PaintAll();
    for (const RECT& part : aligned) {
        check(withLines, part);
    }
    settings.showGridLines = 0;
    const harness::Image withoutLines = PaintAll();
    for (const RECT& part : aligned) {
        check(withoutLines, part);
    }
    for (const RECT& part : unaligned) {
        check(withoutLines, part);
    }
    EXPECT_EQ(corruptReports, 0);
}

struct OverrunCase {
    const char* what;
    // The marker's length, given its offset and the block's size.
    std::function<std::uint16_t(std::uint32_t offset, std::uint32_t size)> length;
    bool markerDrawn;
};

TEST_F(FullDrawingPaintTest, AFullBufferWhoseLastLengthOverrunsDrawsUpToThereAndReportsOnce) {
    ClearZoom();
    const harness::Image sound = PaintAll();
    ASSERT_EQ(corruptReports, 0);
    const OverrunCase cases[] = {
        // Still inside the block: the end byte and the spare one.
        {"by one byte", [](std::uint32_t, std::uint32_t) { return rec::kPlainLength + 1; }, true},
        {"to the block's end",
         [](std::uint32_t offset, std::uint32_t size) { return size - offset; }, true},
        {"past the block's end",
         [](std::uint32_t offset, std::uint32_t size) { return size - offset + 1; }, false},
        {"as far as a length goes", [](std::uint32_t, std::uint32_t) { return 0xFFFFu; }, false},
    };
    const std::uint32_t offset = drawing_.markerOffset;
    const int left = PixelX(UnitsX(fulldrawing::kMarker.x1));
    const int top = PixelY(UnitsY(fulldrawing::kMarker.y1));
    const int right = PixelX(UnitsX(fulldrawing::kMarker.x2));
    const int bottom = PixelY(UnitsY(fulldrawing::kMarker.y2));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BYTE* block = GlobalLock(objects.hObjects);
        const std::uint32_t size = GlobalSize(objects.hObjects);
        ASSERT_GE(size, objects.objectBytesUsed + 2);
        // Only the leading length word: the trailing one would lie beyond.
        rec::SetWord(block + offset, rec::kLength,
                     static_cast<std::uint16_t>(c.length(offset, size)));
        GlobalUnlock(objects.hObjects);
        corruptReports = 0;

        const harness::Image img = PaintAll();
        EXPECT_EQ(corruptReports, 1);
        // Every record before the marker as in the sound paint.
        int differences = 0;
        for (int y = 0; y < img.height; ++y) {
            for (int x = 0; x < img.width; ++x) {
                const bool inMarker = x >= left && x < right && y >= top && y < bottom;
                if (!inMarker && img.at(x, y) != sound.at(x, y)) {
                    ++differences;
                }
            }
        }
        EXPECT_EQ(differences, 0);
        const int mx = (left + right) / 2 + 1;
        const int my = (top + bottom) / 2 + 1;
        EXPECT_EQ(img.at(mx, my), c.markerDrawn ? kBlack : kWhite);
    }
}

}  // namespace
