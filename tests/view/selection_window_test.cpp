// The selection window against the plain algorithm: every record drawn into
// whole tiles from the window's corner. The fast path draws less and must
// select exactly the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/object_buffer.h"
#include "model/object_record.h"
#include "model/selection.h"
#include "panels/description.h"
#include "platform/drawing/gdi.h"
#include "platform/harness/harness.h"
#include "platform/harness/harness_system.h"
#include "platform/system/memory.h"
#include "render/draw_object.h"
#include "render/shape_renderer.h"
#include "state/app.h"
#include "view/handles.h"
#include "view/hittest.h"
#include "view/view_transform.h"

namespace {

using Bytes = std::vector<BYTE>;

// One scene for a test, from which Make builds a record. Frame values become drawing units when
// multiplied by 150, so the default frame runs from (150,150) to (450,300). A test sets just the
// fields it varies; the defaults give an unturned black rectangle with a solid one-wide pen in
// copy mode.
struct Spec {
    BYTE kind = OB_RECTANGLE;
    rec::FRect frame{1.0f, 1.0f, 3.0f, 2.0f};
    std::int16_t angle = 0;
    std::uint16_t brush = BLACK_BRUSH;
    std::uint16_t penStyle = PS_SOLID;
    std::uint16_t penWidth = 1;
    std::uint16_t rop = R2_COPYPEN;
    std::uint16_t bk = TRANSPARENT;
};

// Sizes the buffer Make fills, so the two must stay in step: the 4 added for text holds the three
// letters and the terminator that Make copies to rec::kText.
std::uint16_t LengthOf(BYTE kind) {
    switch (kind) {
        case OB_RRECTANGLE:
            return rec::kRRectLength;
        case OB_ARC:
        case OB_PIE:
        case OB_CHORD:
            return rec::kArcLength;
        case OB_TEXT:
            return rec::kTextBaseLength + 4;
        default:
            return rec::kPlainLength;
    }
}

// Builds a record straight from bytes. The buffer starts zeroed, so a field not set below reads as
// zero, and a new field that must not be zero has to be set here.
Bytes Make(const Spec& s) {
    const std::uint16_t length = LengthOf(s.kind);
    Bytes r(length, 0);
    r[rec::kKind] = s.kind;
    rec::SetLength(r.data(), length);
    rec::SetWord(r.data(), rec::kBrush, s.brush);
    rec::SetWord(r.data(), rec::kPenStyle, s.penStyle);
    rec::SetWord(r.data(), rec::kPenWidth, s.penWidth);
    rec::SetWord(r.data(), rec::kBkMode, s.bk);
    rec::SetWord(r.data(), rec::kRop2, s.rop);
    rec::SetWord(r.data(), rec::kAngle, s.angle);
    rec::SetWord(r.data(), rec::kSheet, std::int16_t{1});
    rec::SetFloat(r.data(), rec::kReserved33, 1.0f);
    rec::SetRect(r.data(), rec::kFrame, s.frame);
    // Bounds as the model computes them after a turn.
    const auto u = [](float v, float sc) {
        // Multiplying in double and then cutting toward zero decides which unit an edge falls in.
        // A quotient that float holds slightly low lands one unit lower, and rounding here instead
        // would give bounds that differ from the ones under test.
        return static_cast<std::int16_t>(static_cast<double>(v) * sc);
    };
    const std::int16_t x1 = u(s.frame.x1, 150), y1 = u(s.frame.y1, 150);
    const std::int16_t x2 = u(s.frame.x2, 150), y2 = u(s.frame.y2, 150);
    POINT p[4] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    // Degrees become radians, and the turn is about the frame's first corner, so the corners may
    // end up on either side of it.
    RotatePoints(x1, y1, p, 4, s.angle / 180.0 * 3.141592654);
    // The smallest and largest corner coordinates make an upright box, so left never exceeds right
    // and top never exceeds bottom, whatever the angle or the order of the frame's corners.
    int l = p[0].x, t = p[0].y, rr = p[0].x, b = p[0].y;
    for (const POINT& q : p) {
        l = std::min<int>(l, q.x);
        t = std::min<int>(t, q.y);
        rr = std::max<int>(rr, q.x);
        b = std::max<int>(b, q.y);
    }
    // Dividing by 150 back into float is lossy: whoever multiplies and truncates again may get one
    // unit less than l, t, rr or b.
    rec::SetRect(r.data(), rec::kBounds,
                 rec::FRect{static_cast<float>(l) / 150.0f, static_cast<float>(t) / 150.0f,
                            static_cast<float>(rr) / 150.0f, static_cast<float>(b) / 150.0f});
    if (s.kind == OB_RRECTANGLE) {
        rec::SetFloat(r.data(), rec::kCornerWidth, 0.125f);
        rec::SetFloat(r.data(), rec::kCornerHeight, 0.125f);
    }
    if (s.kind == OB_ARC || s.kind == OB_PIE || s.kind == OB_CHORD) {
        // The arc runs between the middle of the right edge and the middle of the top edge. For
        // the default frame (1,1)-(3,2) the start point is (3,1.5) and the end point is (2,1).
        const float cx = (s.frame.x1 + s.frame.x2) / 2;
        const float cy = (s.frame.y1 + s.frame.y2) / 2;
        rec::SetFloat(r.data(), rec::kArcStart, s.frame.x2);
        rec::SetFloat(r.data(), rec::kArcStart + 4, cy);
        rec::SetFloat(r.data(), rec::kArcEnd, cx);
        rec::SetFloat(r.data(), rec::kArcEnd + 4, s.frame.y1);
        rec::SetFloat(r.data(), rec::kStartAngle, 0.0f);
        rec::SetFloat(r.data(), rec::kEndAngle, 1.5f);
    }
    if (s.kind == OB_TEXT) {
        // Eight bytes are the seven letters and the terminating zero.
        std::memcpy(r.data() + rec::kFaceName, "Courier", 8);
        rec::SetWord(r.data(), rec::kPointSize8, std::uint16_t{200});
        rec::SetWord(r.data(), rec::kBold, std::uint16_t{1});
        rec::SetWord(r.data(), rec::kJustifyLeft, std::uint16_t{1});
        std::memcpy(r.data() + rec::kText, "abc", 4);
    }
    return r;
}

// The Part's algorithm for one record: whole tiles from the rectangle's
// corner, every candidate drawn into the whole tile.
bool ReferenceSelects(const Bytes& r, RECT area) {
    const int w = area.right - area.left, h = area.bottom - area.top;
    // A tile is never larger than the area or than 400 units a side. An area of 1000 by 600 gives
    // 400 by 400 tiles in three columns and two rows, and the last ones reach past the area's
    // edge; they are still drawn and examined whole.
    const int tw = std::min(w, 400), th = std::min(h, 400);
    {
        // Candidates are chosen by the unturned frame, not by the bounds. A turned object whose
        // ink reaches into the area is therefore refused here when its frame lies outside; RefHit
        // differs in exactly this.
        const rec::FRect f = rec::GetRect(r.data(), rec::kFrame);
        RECT fb{static_cast<int>(f.x1 * 150.0), static_cast<int>(f.y1 * 150.0),
                static_cast<int>(f.x2 * 150.0), static_cast<int>(f.y2 * 150.0)};
        if (fb.top > fb.bottom)
            std::swap(fb.top, fb.bottom);
        // IntersectRect takes right and bottom as exclusive and finds nothing in an empty
        // rectangle. Without the extra unit a frame of zero width or height, such as an upright
        // line, could never be a candidate.
        ++fb.right;
        ++fb.bottom;
        RECT c;
        if (!IntersectRect(&c, &fb, &area))
            return false;
    }
    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    HDC dc = CreateCompatibleDC(ic);
    DeleteDC(ic);
    // One bit per pixel, with no initial contents given.
    HBITMAP bm = CreateBitmap(tw, th, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    bool hit = false;
    for (int ty = area.top; ty < area.bottom && !hit; ty += th) {
        for (int tx = area.left; tx < area.right && !hit; tx += tw) {
            // The ground must be white before drawing: the new bitmap's bits are undefined, and
            // raster operations such as R2_NOT give a result that depends on what is already
            // there.
            PatBlt(dc, 0, 0, tw, th, WHITENESS);
            // The negative offsets bring the tile's corner to pixel (0,0) of the bitmap: for a
            // tile at (403,5), unit 403 lands in column 0. They are passed as 16-bit values, so
            // area coordinates must fit that range.
            DrawObject(dc, r.data(), area, 1, 1.0, static_cast<std::int16_t>(-tx),
                       static_cast<std::int16_t>(-ty), 1, 0);
            hit = !BitmapIsBlank(bm);
        }
    }
    // The bitmap has to leave the device context first, since GDI does not delete one that is
    // still selected.
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
    return hit;
}

// Runs the real selection and hit-test code on the program's global state, which is put back to
// known values before each test so that no test depends on the one before.
class SelectionWindowMatchesThePart : public ::testing::Test {
  protected:
    void SetUp() override {
        harness::Start();
        settings = DocumentSettings{};
        current = CurrentAttributes{};
        metrics = DeviceMetrics{};
        selection = SelectionSummary{};
        // Has to come before AllocateObjectBlocks: clearing this state afterwards would lose the
        // handles of the new blocks.
        objects = ObjectBufferState{};
        view = ViewTransform{};
        view.zoom = 1.0f;
        view.viewScaleX = view.viewScaleY = 1.0f;
        // The hit test's reference pick rectangle reaches 5 units each way to agree with this
        // tolerance; change both together.
        view.hitToleranceX = view.hitToleranceY = 5;
        view.handleHalfWidth = view.handleHalfHeight = 3;
        app = AppWindows{};
        tracking = TrackingState{};
        // Matches the sheet number Make writes into each record.
        current.currentSheet = 1;
        ASSERT_TRUE(AllocateObjectBlocks());
    }
    void TearDown() override {
        platform::test::ResetMemoryFaults();
        FreeObjectBlocks();
        harness::Stop();
    }
    // Runs the selection on a buffer holding just this record and returns its selected flag.
    // Emptying the buffer first drops the previous record along with its flag. EXPECT_TRUE is used
    // because the ASSERT forms need a function returning void.
    bool Selects(const Bytes& r, RECT area) {
        EmptyObjectBuffer();
        EXPECT_TRUE(AppendRecord(r.data(), static_cast<std::uint32_t>(r.size())));
        SelectInRectangle(static_cast<std::int16_t>(area.left), static_cast<std::int16_t>(area.top),
                          static_cast<std::int16_t>(area.right),
                          static_cast<std::int16_t>(area.bottom), 1);
        // The sole record begins at the start of the block, so its fields are read directly from
        // the locked pointer, before the unlock.
        BYTE* p = GlobalLock(objects.hObjects);
        const bool s = rec::GetUWord(p, rec::kSelected) != 0;
        GlobalUnlock(objects.hObjects);
        return s;
    }
};

// Prints a failing scene with the frame in units, the same scale as the area, so it can be rebuilt
// by hand.
std::string Describe(const Spec& s, RECT a) {
    char buf[300];
    std::snprintf(buf, sizeof buf,
                  "kind %d frame (%g,%g)-(%g,%g)u angle %d brush %d pen %d w%d rop %d bk %d "
                  "area (%ld,%ld,%ld,%ld)",
                  s.kind, s.frame.x1 * 150, s.frame.y1 * 150, s.frame.x2 * 150, s.frame.y2 * 150,
                  s.angle, s.brush, s.penStyle, s.penWidth, s.rop, s.bk, (long)a.left, (long)a.top,
                  (long)a.right, (long)a.bottom);
    return buf;
}

TEST_F(SelectionWindowMatchesThePart, RandomScenesMatchWholeTileDrawing) {
    // A fixed seed repeats the same scenes on each run with a given standard library. Adding,
    // removing or reordering a call to in() changes every scene after it.
    std::mt19937 rng(12345);
    auto in = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    // Zero is listed three times so that about three scenes in ten are unturned.
    const std::int16_t angles[] = {0, 0, 0, 30, 45, 90, 135, 180, 270, 300};
    int mismatches = 0;
    int shown = 0;
    for (int i = 0; i < 4000; ++i) {
        Spec s;
        s.kind = static_cast<BYTE>(in(OB_LINE, OB_CHORD));
        const int x1 = in(200, 400), y1 = in(200, 400);
        const int x2 = x1 + in(1, 150), y2 = y1 + in(1, 150);
        s.frame = rec::FRect{x1 / 150.0f, y1 / 150.0f, x2 / 150.0f, y2 / 150.0f};
        s.angle = angles[in(0, 9)];
        // Stock brushes 0 to 5 run from WHITE_BRUSH to NULL_BRUSH, and the pen styles below from
        // PS_SOLID to PS_NULL, so shapes with no fill, no outline or neither occur too.
        s.brush = static_cast<std::uint16_t>(in(0, 5));
        s.penStyle = static_cast<std::uint16_t>(in(0, 5));
        s.penWidth = static_cast<std::uint16_t>(in(1, 3));
        // Covers all sixteen binary raster operations, including those that leave white pixels
        // white.
        s.rop = static_cast<std::uint16_t>(in(1, 16));
        s.bk = static_cast<std::uint16_t>(in(1, 2));
        const Bytes r = Make(s);
        // A window about the edges of the bounds.
        const rec::FRect b = rec::GetRect(r.data(), rec::kBounds);
        const int bl = static_cast<int>(b.x1 * 150.0), bt = static_cast<int>(b.y1 * 150.0);
        const int br = static_cast<int>(b.x2 * 150.0), bb = static_cast<int>(b.y2 * 150.0);
        RECT a;
        // Starting up to 12 units before the bounds or 3 past them, with sides of 1 to 40, gives
        // windows that miss, graze or cover the object. Each is smaller than 400, so the reference
        // needs a single tile.
        a.left = in(bl - 12, br + 3);
        a.top = in(bt - 12, bb + 3);
        a.right = a.left + in(1, 40);
        a.bottom = a.top + in(1, 40);
        const bool want = ReferenceSelects(r, a);
        const bool got = Selects(r, a);
        if (want != got) {
            ++mismatches;
            // Only the first 12 mismatches are described, but all of them are counted for the
            // final check.
            if (shown++ < 12) {
                ADD_FAILURE() << "reference " << want << " got " << got << ": " << Describe(s, a);
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << "of 4000";
}

// Tiny filled shapes without an outline show black or not by where the
// brush's dither falls, which the tile's corner decides: whatever draws
// them first must put the pattern where the tile has it.
TEST_F(SelectionWindowMatchesThePart, TinyDitheredShapesMatchAtEveryPhase) {
    const RECT area{3, 5, 1003, 605};  // six tiles, the second column from 403
    int mismatches = 0;
    for (const BYTE kind : {OB_RECTANGLE, OB_ELLIPSE}) {
        for (const int brush : {LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH}) {
            for (int size = 1; size <= 3; ++size) {
                // Moves the shape through 8 by 8 positions, the size of a brush pattern: phase 10
                // gives x 405.25 and y 206.25.
                for (int phase = 0; phase < 64; ++phase) {
                    Spec s;
                    s.kind = kind;
                    s.brush = static_cast<std::uint16_t>(brush);
                    s.penStyle = PS_NULL;
                    // The quarter unit keeps the value clear of a whole number, so the small loss
                    // in dividing by 150 as float and multiplying back still truncates to 403 and
                    // not 402.
                    const float x = 403.25f + static_cast<float>(phase % 8);
                    const float y = 205.25f + static_cast<float>(phase / 8);
                    s.frame =
                        rec::FRect{x / 150.0f, y / 150.0f, (x + static_cast<float>(size)) / 150.0f,
                                   (y + static_cast<float>(size)) / 150.0f};
                    const Bytes r = Make(s);
                    const bool want = ReferenceSelects(r, area);
                    if (want != Selects(r, area)) {
                        ++mismatches;
                        ADD_FAILURE() << "reference " << want << ": " << Describe(s, area);
                    }
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Differs from the first random test in allowing frames of zero width or height, in using the copy
// pen for most scenes, and in aiming many windows at one edge of the bounds.
TEST_F(SelectionWindowMatchesThePart, RandomScenesFromTheFrame) {
    std::mt19937 rng(777);
    auto in = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    const std::int16_t angles[] = {0, 0, 30, 45, 90, 135, 180, 270, 300, 359};
    int mismatches = 0, shown = 0, selected = 0;
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
        Spec s;
        s.kind = static_cast<BYTE>(in(OB_LINE, OB_CHORD));
        const int x1 = in(200, 400), y1 = in(200, 400);
        const int x2 = x1 + in(0, 100), y2 = y1 + in(0, 100);
        s.frame = rec::FRect{x1 / 150.0f, y1 / 150.0f, x2 / 150.0f, y2 / 150.0f};
        s.angle = angles[in(0, 9)];
        s.brush = static_cast<std::uint16_t>(in(0, 5));
        s.penStyle = static_cast<std::uint16_t>(in(0, 5));
        s.penWidth = static_cast<std::uint16_t>(in(1, 3));
        // A random operation is drawn in about one scene in four; the rest use R2_COPYPEN.
        s.rop = static_cast<std::uint16_t>(in(0, 3) == 0 ? in(1, 16) : R2_COPYPEN);
        s.bk = static_cast<std::uint16_t>(in(1, 2));
        const Bytes r = Make(s);
        const rec::FRect b = rec::GetRect(r.data(), rec::kBounds);
        const int bl = static_cast<int>(b.x1 * 150.0), bt = static_cast<int>(b.y1 * 150.0);
        const int br = static_cast<int>(b.x2 * 150.0), bb = static_cast<int>(b.y2 * 150.0);
        RECT a;
        // Values 0 and 1 place the window at the right or left edge, 2 and 3 at the bottom or top,
        // and 4 leaves both directions free. With br at 300, edge 0 starts the window at 299 to
        // 302, where an error of one unit changes the answer.
        const int edge = in(0, 4);
        // Windows hugging one edge of the bounds, or anywhere about them.
        a.left = edge == 0 ? br + in(-1, 2) : edge == 1 ? bl - in(1, 20) : in(bl - 10, br + 2);
        a.top = edge == 2 ? bb + in(-1, 2) : edge == 3 ? bt - in(1, 20) : in(bt - 10, bb + 2);
        a.right = a.left + in(1, 30);
        a.bottom = a.top + in(1, 30);
        const bool want = ReferenceSelects(r, a);
        const bool got = Selects(r, a);
        // Counts what the reference selects, so a failure message shows how many scenes had
        // something to find.
        selected += want;
        if (want != got) {
            ++mismatches;
            if (shown++ < 12) {
                ADD_FAILURE() << "reference " << want << " got " << got << ": " << Describe(s, a);
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << n << ", " << selected << " selected by the reference";
}

// The plain answer for one record under a pick rectangle: draw it on a fresh white bitmap of the
// pick's size and look for a mark. Candidates are taken by the stored bounds, which already
// include the turn, where ReferenceSelects goes by the frame.
bool RefHit(const Bytes& r, RECT pick) {
    RECT b;
    {
        const rec::FRect f = rec::GetRect(r.data(), rec::kBounds);
        b = RECT{static_cast<int>(f.x1 * 150.0), static_cast<int>(f.y1 * 150.0),
                 static_cast<int>(f.x2 * 150.0), static_cast<int>(f.y2 * 150.0)};
        if (b.top > b.bottom)
            std::swap(b.top, b.bottom);
        ++b.right;
        ++b.bottom;
        RECT c;
        if (!IntersectRect(&c, &b, &pick))
            return false;
    }
    const int w = pick.right - pick.left, h = pick.bottom - pick.top;
    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    HDC dc = CreateCompatibleDC(ic);
    DeleteDC(ic);
    HBITMAP bm = CreateBitmap(w, h, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
    DrawObject(dc, r.data(), pick, 1, 1.0, static_cast<std::int16_t>(-pick.left),
               static_cast<std::int16_t>(-pick.top), 1, 0);
    const bool hit = !BitmapIsBlank(bm);
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
    return hit;
}

// Puts three records close together and expects the hit to be the last one appended that leaves a
// mark in the pick rectangle, since later records lie on top.
TEST_F(SelectionWindowMatchesThePart, HitTestObjectsMatchesFreshProbes) {
    std::mt19937 rng(99);
    auto in = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    const std::int16_t angles[] = {0, 0, 45, 90, 180, 300};
    int mismatches = 0, shown = 0, hits = 0;
    for (int i = 0; i < 5000; ++i) {
        Bytes recs[3];
        for (Bytes& r : recs) {
            Spec s;
            s.kind = static_cast<BYTE>(in(OB_LINE, OB_CHORD));
            const int x1 = in(200, 300), y1 = in(200, 300);
            // Braced initialisers are evaluated left to right, so the two draws for width and
            // height come in a fixed order.
            s.frame = rec::FRect{x1 / 150.0f, y1 / 150.0f, (x1 + in(0, 60)) / 150.0f,
                                 (y1 + in(0, 60)) / 150.0f};
            s.angle = angles[in(0, 5)];
            s.brush = static_cast<std::uint16_t>(in(0, 5));
            s.penStyle = static_cast<std::uint16_t>(in(0, 5));
            s.penWidth = static_cast<std::uint16_t>(in(1, 3));
            s.rop = static_cast<std::uint16_t>(in(0, 2) == 0 ? in(1, 16) : R2_COPYPEN);
            s.bk = static_cast<std::uint16_t>(in(1, 2));
            r = Make(s);
        }
        // The expected offsets are summed from zero, so the buffer must hold these three records
        // and nothing else.
        EmptyObjectBuffer();
        for (const Bytes& r : recs) {
            ASSERT_TRUE(AppendRecord(r.data(), static_cast<std::uint32_t>(r.size())));
        }
        const std::int16_t x = static_cast<std::int16_t>(in(190, 370));
        const std::int16_t y = static_cast<std::int16_t>(in(190, 370));
        const RECT pick{x - 5, y - 5, x + 5, y + 5};
        std::uint32_t want = 0;
        // This pass settles only whether any record is hit; the value it forms is replaced below
        // by the sum of the real lengths.
        for (int k = 2; k >= 0 && want == 0; --k) {
            if (RefHit(recs[k], pick))
                want = static_cast<std::uint32_t>(k * recs[0].size()) + 1;
        }
        // offsets: records have different lengths
        if (want != 0) {
            int k = 0;
            for (int j = 2; j >= 0; --j)
                if (RefHit(recs[j], pick)) {
                    k = j;
                    break;
                }
            // The result is the record's byte offset plus one, which leaves 0 free to mean no hit.
            // A hit on the first record gives 1; a hit on the third gives the lengths of the first
            // two plus 1.
            std::uint32_t o = 0;
            for (int j = 0; j < k; ++j)
                o += static_cast<std::uint32_t>(recs[j].size());
            want = o + 1;
        }
        const std::uint32_t got = HitTestObjects(x, y, 1);
        hits += want != 0;
        if (want != got) {
            ++mismatches;
            if (shown++ < 8)
                ADD_FAILURE() << "want " << want << " got " << got << " at " << x << "," << y;
        }
    }
    EXPECT_GT(hits, 0) << "the scenes must hold some hits to mean anything";
    EXPECT_EQ(mismatches, 0) << hits << " hits";
}

TEST_F(SelectionWindowMatchesThePart, TurnedRectangleWhoseBoundsLoseAUnit) {
    // Turned a quarter about (383, 369): its right edge stays in column 383,
    // but 383 / 150 as a float times 150 truncates to 382.
    Spec s;
    s.frame = rec::FRect{383 / 150.0f, 369 / 150.0f, 404 / 150.0f, 466 / 150.0f};
    s.angle = 90;
    // With a hollow brush only the outline can leave a mark. A filled rectangle would also blacken
    // the neighbouring columns and be selected even if the edge column were left out.
    s.brush = NULL_BRUSH;
    const Bytes r = Make(s);
    const RECT a{381, 383, 405, 401};
    // Requires the reference to select first, so the comparison below cannot pass by both sides
    // finding nothing.
    EXPECT_TRUE(ReferenceSelects(r, a));
    EXPECT_EQ(ReferenceSelects(r, a), Selects(r, a));
}

// Selecting several records also updates the current attributes. The brush must come from the
// rectangle, met last, while the font must survive from the text met before it.
TEST_F(SelectionWindowMatchesThePart, SelectionWindowKeepsTheFontOfATextMetBeforeTheLast) {
    Spec rect;
    rect.brush = WHITE_BRUSH;
    rect.frame = rec::FRect{1.0f, 1.0f, 1.5f, 1.5f};
    Bytes a = Make(rect);
    Spec text;
    text.kind = OB_TEXT;
    text.frame = rec::FRect{2.0f, 1.0f, 2.5f, 1.5f};
    Bytes t = Make(text);
    ASSERT_TRUE(AppendRecord(a.data(), static_cast<std::uint32_t>(a.size())));
    ASSERT_TRUE(AppendRecord(t.data(), static_cast<std::uint32_t>(t.size())));
    // These differ from the text's Courier, 200 and bold, so the checks at the end fail if the
    // selection leaves the font untouched.
    std::strcpy(current.curFaceName, "Helv");
    current.curPointSize8 = 96;
    current.curBold = 0;
    // Walked from the top: the text first (its font), then the rectangle.
    SelectInRectangle(0, 0, 1000, 600, 1);
    // The text keeps the default black brush, so white here shows that the rectangle was taken
    // after it.
    EXPECT_EQ(current.curBrush, WHITE_BRUSH);
    EXPECT_STREQ(current.curFaceName, "Courier");
    EXPECT_EQ(current.curPointSize8, 200);
    EXPECT_EQ(current.curBold, 1);
}

}  // namespace
