// Culling, drawing state and its restoration, raster operations, marks and
// the inverted tracking outline.
#include "render/draw_object.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "model/object_buffer.h"
#include "platform/system/memory.h"
#include "render/attributes.h"
#include "tests/render/render_fixture.h"

namespace {

using rendertest::kBlack;
using rendertest::kWhite;
using rendertest::Record;
using rendertest::RenderTest;
using rendertest::Surface;

// GoogleTest builds a new fixture object for each test, so a test may overwrite fields of record_
// in place without touching the next one. The tests change the record, draw it on a Surface
// through Draw, then read pixels or the device context's state back.
class DrawObjectTest : public RenderTest {
  protected:
    // A black rectangle 50..100 on sheet 1.
    std::vector<BYTE> record_ = Record(OB_RECTANGLE, 0.5f, 0.5f, 1.0f, 1.0f, 0, rec::kPlainLength);
    // Covers the whole 150 by 150 surface, so drawing with it as the clip culls nothing of the
    // black rectangle.
    RECT all_{0, 0, 150, 150};

    // The defaults are the case that draws: marks not suppressed, the record's own sheet, an
    // ordinary surface rather than a metafile. Hands back DrawObject's own result, the length that
    // the culling test checks.
    WORD Draw(const Surface& s, const RECT& clip, WORD suppress = 0, std::int16_t sheet = 1,
              WORD metafile = 0) {
        return DrawObject(s.dc(), record_.data(), clip, suppress, 1.0, 0, 0, sheet, metafile);
    }
};

// One culling case. Only the pixel depends on drawn; the returned length has to be the same in
// every case.
struct CullCase {
    const char* what;
    // Edits a freshly built record in place before it is drawn.
    std::function<void(std::vector<BYTE>&)> change;
    RECT clip;
    std::int16_t sheet;
    bool drawn;
};

// Changes only the box used for culling, not the frame, so the shape itself stays at 50..100 and
// (75, 75) remains a valid place to look whatever the bounds say.
void Bounds(std::vector<BYTE>& r, float left, float top, float right, float bottom) {
    rec::SetRect(r.data(), rec::kBounds, rec::FRect{left, top, right, bottom});
}

TEST_F(DrawObjectTest, CullsButAlwaysReturnsTheLength) {
    const auto same = [](std::vector<BYTE>&) {};
    // The right edge, 1.0 inch, is 100 units, and the box tested reaches one further: a clip
    // starting at 100 still meets it, one starting at 101 does not. Swapped top and bottom edges
    // still draw, while swapped left and right ones are culled. In the case with clip 100..150 the
    // pixel at 75 is still expected black, so the clip decides whether to draw and does not trim
    // the drawing.
    const CullCase cases[] = {
        {"plain", same, {0, 0, 150, 150}, 1, true},
        {"other sheet", same, {0, 0, 150, 150}, 2, false},
        {"held",
         [](auto& r) { rec::SetWord(r.data(), rec::kHeld, std::uint16_t{1}); },
         {0, 0, 150, 150},
         1,
         false},
        {"clip meets right + 1", same, {100, 0, 150, 150}, 1, true},
        {"clip past right + 1", same, {101, 0, 150, 150}, 1, false},
        {"clip past bottom + 1", same, {0, 101, 150, 150}, 1, false},
        {"top below bottom",
         [](auto& r) { Bounds(r, 0.5f, 1.0f, 1.0f, 0.5f); },
         {0, 0, 150, 150},
         1,
         true},
        {"left right of right",
         [](auto& r) { Bounds(r, 1.0f, 0.5f, 0.5f, 1.0f); },
         {0, 0, 150, 150},
         1,
         false},
        // Device units past 32 bits stop at its ends, so the box still meets.
        {"bounds out to 1e30 inches",
         [](auto& r) { Bounds(r, 0.5f, 0.5f, 1e30f, 1e30f); },
         {0, 0, 150, 150},
         1,
         true},
        {"bounds over all of float",
         [](auto& r) { Bounds(r, -3.4e38f, -3.4e38f, 3.4e38f, 3.4e38f); },
         {0, 0, 150, 150},
         1,
         true},
        {"bounds wholly past 32 bits",
         [](auto& r) { Bounds(r, 1e30f, 1e30f, 2e30f, 2e30f); },
         {0, 0, 150, 150},
         1,
         false},
    };
    for (const CullCase& c : cases) {
        // Built anew each time, because a change such as the held flag would otherwise carry over
        // into the following cases.
        record_ = Record(OB_RECTANGLE, 0.5f, 0.5f, 1.0f, 1.0f, 0, rec::kPlainLength);
        c.change(record_);
        Surface s(150, 150);
        // A culled record must still report its length, since zero is the answer for the end mark.
        EXPECT_EQ(Draw(s, c.clip, 0, c.sheet), rec::kPlainLength) << c.what;
        EXPECT_EQ(s.At(75, 75), c.drawn ? kBlack : kWhite) << c.what;
    }
}

TEST_F(DrawObjectTest, EndMarkReturnsZero) {
    // The array holds the kind byte alone, so DrawObject has to stop after reading it; any further
    // field would lie past the end.
    const BYTE end[1] = {OB_END};
    Surface s(10, 10);
    EXPECT_EQ(DrawObject(s.dc(), end, all_, 0, 1.0, 0, 0, 1, 0), 0);
}

TEST_F(DrawObjectTest, PutsTheSurfaceBackAsItFoundIt) {
    // The record asks for a background mode, raster operation and pen unlike those set on the
    // surface below, so a state that is not put back shows as a difference.
    rec::SetWord(record_.data(), rec::kBkMode, static_cast<std::uint16_t>(OPAQUE));
    rec::SetWord(record_.data(), rec::kRop2, static_cast<std::uint16_t>(R2_XORPEN));
    rec::SetWord(record_.data(), rec::kPenStyle, static_cast<std::uint16_t>(PS_DASH));
    Surface s(150, 150);
    HPEN mine = CreatePen(PS_SOLID, 3, 0);
    HGDIOBJ firstPen = SelectObject(s.dc(), mine);
    HGDIOBJ firstBrush = SelectObject(s.dc(), GetStockObject(GRAY_BRUSH));
    SetBkMode(s.dc(), TRANSPARENT);
    SetROP2(s.dc(), R2_MERGEPEN);
    Draw(s, all_);
    EXPECT_EQ(GetBkMode(s.dc()), TRANSPARENT);
    EXPECT_EQ(GetROP2(s.dc()), R2_MERGEPEN);
    // SelectObject returns the object it replaces, so these two checks read what DrawObject left
    // selected and at the same time put the surface's first brush and pen back.
    EXPECT_EQ(SelectObject(s.dc(), firstBrush), GetStockObject(GRAY_BRUSH));
    EXPECT_EQ(SelectObject(s.dc(), firstPen), mine);
    // Only now is the pen out of the device context; GDI objects must not be deleted while
    // selected.
    DeleteObject(mine);
}

TEST_F(DrawObjectTest, MetafileTargetLeavesTheRecordsState) {
    rec::SetWord(record_.data(), rec::kBkMode, static_cast<std::uint16_t>(OPAQUE));
    rec::SetWord(record_.data(), rec::kRop2, static_cast<std::uint16_t>(R2_XORPEN));
    Surface s(150, 150);
    SetBkMode(s.dc(), TRANSPARENT);
    SetROP2(s.dc(), R2_MERGEPEN);
    // The last argument marks the target as a metafile. There the record's background mode and
    // raster operation are expected to stay set, the opposite of the test above.
    Draw(s, all_, 0, 1, 1);
    EXPECT_EQ(GetBkMode(s.dc()), OPAQUE);
    EXPECT_EQ(GetROP2(s.dc()), R2_XORPEN);
    // A pen from the draw may still be selected, so a stock pen takes its place before
    // ReleaseMetafilePens runs.
    SelectObject(s.dc(), GetStockObject(BLACK_PEN));
    ReleaseMetafilePens();
}

TEST_F(DrawObjectTest, NopLeavesTheSurfaceAndNotInvertsIt) {
    // Neither operation uses the source colour, so a white and a black brush must give the same
    // result.
    for (std::uint16_t brush : {std::uint16_t{WHITE_BRUSH}, std::uint16_t{BLACK_BRUSH}}) {
        rec::SetWord(record_.data(), rec::kBrush, brush);
        rec::SetWord(record_.data(), rec::kRop2, static_cast<std::uint16_t>(R2_NOP));
        Surface nop(150, 150);
        // On gray, a stray white pixel and a stray black one would both show.
        nop.Fill(GRAY_BRUSH);
        const auto before = nop.Pixels();
        Draw(nop, all_);
        EXPECT_EQ(nop.Pixels(), before) << brush;

        rec::SetWord(record_.data(), rec::kRop2, static_cast<std::uint16_t>(R2_NOT));
        Surface inverted(150, 150);
        // The right edge is exclusive: columns 0..74 turn black and the rest stay white, so the
        // rectangle at 50..100 straddles both. Inverting makes 60 white and 90 black, while 40
        // lies outside and stays black. The outline at 50 must turn white as well, which it would
        // not if fill and pen both inverted it, since two inversions cancel out.
        RECT left{0, 0, 75, 150};
        FillRect(inverted.dc(), &left, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        Draw(inverted, all_);
        EXPECT_EQ(inverted.At(60, 75), kWhite) << brush;  // interior
        EXPECT_EQ(inverted.At(90, 75), kBlack) << brush;
        EXPECT_EQ(inverted.At(50, 75), kWhite) << brush;  // outline
        EXPECT_EQ(inverted.At(40, 75), kBlack) << brush;  // outside
    }
}

TEST_F(DrawObjectTest, NullPenAndNullBrushDrawNothing) {
    rec::SetWord(record_.data(), rec::kBrush, static_cast<std::uint16_t>(NULL_BRUSH));
    rec::SetWord(record_.data(), rec::kPenStyle, static_cast<std::uint16_t>(PS_NULL));
    Surface s(150, 150);
    const auto before = s.Pixels();
    Draw(s, all_);
    EXPECT_EQ(s.Pixels(), before);
}

struct MarkCase {
    std::uint16_t selected;
    WORD suppress;
    bool marks;
};

TEST_F(DrawObjectTest, MarksOnlyWhenSelectedAndNotSuppressed) {
    const MarkCase cases[] = {{1, 0, true}, {1, 1, false}, {0, 0, false}, {0, 1, false}};
    for (const MarkCase& c : cases) {
        // The loop overwrites this one field in every case, so the record needs no rebuilding.
        rec::SetWord(record_.data(), rec::kSelected, c.selected);
        Surface s(150, 150);
        Draw(s, all_, c.suppress);
        // (48, 48) lies just outside the rectangle's corner at (50, 50), so black there can come
        // only from a selection mark.
        EXPECT_EQ(s.At(48, 48), c.marks ? kBlack : kWhite) << c.selected << c.suppress;
    }
}

TEST(AttributeTablesTest, RasterOperationPositionsAndNames) {
    const struct {
        int position;
        WORD value;
        const char* name;
    } cases[] = {{0, 1, "Black"}, {3, 13, "CopyPen"},    {5, 11, "Nop"},
                 {10, 6, "Not"},  {8, 2, "NotMergePen"}, {15, 16, "White"}};
    // Checks both directions: from the raster operation's value to its table position, and from
    // that position to its name. The positions do not follow the values; 13 sits at position 3 and
    // 2 at position 8.
    for (const auto& c : cases) {
        EXPECT_EQ(Rop2Position(c.value), c.position);
        EXPECT_STREQ(kRop2s[c.position].name, c.name);
    }
    // The GDI codes run from 1 to 16, so 0 and 17 are the nearest values outside and must give -1.
    EXPECT_EQ(Rop2Position(0), -1);
    EXPECT_EQ(Rop2Position(17), -1);
    EXPECT_STREQ(FindBrush(1)->name, "Light Gray");
    EXPECT_STREQ(FindPenStyle(4)->name, "Dash-Dot-Dot");
    EXPECT_STREQ(FindBkMode(2)->name, "Opaque");
    EXPECT_EQ(FindBrush(6), nullptr);
}

LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint validates the window; without it WM_PAINT would keep coming back. The
        // background is erased with the class's white brush, which gives the outline tests a plain
        // white view.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// A white 200 by 200 child window, unscrolled and at zoom 1, so that 0.5 inch falls on window
// pixel 50. DrawTrackingOutline also reads the shared view, selection and objects state, which the
// tests set or inspect directly.
class TrackingTest : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        ASSERT_TRUE(AllocateObjectBlocks());
        WNDCLASS plain;
        plain.lpfnWndProc = PlainProc;
        plain.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        plain.lpszClassName = "RenderTestView";
        RegisterClass(&plain);
        // A child window is visible only while its parent is.
        ShowWindow(app.hwndMain, SW_SHOW);
        hwnd_ = CreateWindow("RenderTestView", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 200, 200,
                             app.hwndMain, nullptr, nullptr, nullptr);
        view.zoom = 1.0f;
        view.scrollX = view.scrollY = 0;
        // Lets the pending paints finish first; a late one would change the pixels between two
        // images being compared.
        harness::RunUntilIdle();
    }
    void TearDown() override {
        // Undoes SetUp in reverse order, the object blocks before the base fixture.
        FreeObjectBlocks();
        RenderTest::TearDown();
    }
    // The image keeps red in the high byte and a COLORREF keeps it in the low one, so 0xFF0000
    // becomes 0x0000FF. Needed before comparing with kWhite.
    static COLORREF Rgb(const harness::Image& image, int x, int y) {
        const std::uint32_t p = image.at(x, y);
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    HWND hwnd_;
};

TEST_F(TrackingTest, DrawnTwiceRestoresTheView) {
    selection.selectedCount = 2;
    selection.selectionRect = RECT{20, 20, 180, 180};
    const std::vector<BYTE> records[] = {
        Record(OB_ELLIPSE, 0.5f, 0.5f, 1.5f, 1.0f, 30, rec::kPlainLength),
        Record(OB_TEXT, 0.5f, 0.5f, 1.5f, 1.0f, 0, rec::kTextBaseLength),
        Record(OB_FRAME, 0.3f, 0.3f, 1.2f, 1.4f, 0, rec::kPlainLength),
    };
    for (const auto& r : records) {
        for (WORD frame : {WORD{0}, WORD{1}}) {
            const harness::Image before = harness::WindowImage(hwnd_);
            DrawTrackingOutline(hwnd_, r.data(), frame, 0, 0);
            // The first drawing has to change something, or the check after the second would pass
            // even if nothing were ever drawn.
            EXPECT_NE(harness::WindowImage(hwnd_).pixels, before.pixels) << int{r[0]};
            DrawTrackingOutline(hwnd_, r.data(), frame, 0, 0);
            // The outline inverts, so the same call again must bring back every pixel. The kind is
            // printed as an int because a BYTE would print as a character.
            EXPECT_EQ(harness::WindowImage(hwnd_).pixels, before.pixels) << int{r[0]};
        }
    }
    // The last record drawn was an OB_FRAME, yet the shared track record must hold a rectangle.
    BYTE* track = GlobalLock(objects.hTrackRecord);
    EXPECT_EQ(track[rec::kKind], OB_RECTANGLE);
    GlobalUnlock(objects.hTrackRecord);
}

TEST_F(TrackingTest, OneSelectedTextWithFrameOutlinesOnlyTheFrame) {
    selection.selectedCount = 1;
    selection.selectionRect = RECT{20, 20, 180, 180};
    const auto text = Record(OB_TEXT, 0.5f, 0.5f, 1.5f, 1.0f, 0, rec::kTextBaseLength);
    DrawTrackingOutline(hwnd_, text.data(), 1, 0, 0);
    const harness::Image image = harness::WindowImage(hwnd_);
    int textEdge = 0;
    int frameEdge = 0;
    // Row 50 is the top edge of the text's box and row 20 that of the selection rectangle; both
    // edges span columns 50..149, so the two counts compare like with like.
    for (int x = 50; x < 150; ++x) {
        textEdge += Rgb(image, x, 50) != kWhite;
        frameEdge += Rgb(image, x, 20) != kWhite;
    }
    EXPECT_EQ(textEdge, 0);
    // A solid edge would count 100; the low limit also admits a broken line.
    EXPECT_GT(frameEdge, 20);
}

}  // namespace
