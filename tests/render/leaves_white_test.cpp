// The hit tests skip drawing a record only when its geometry proves the
// probe stays white; every such proof is checked here against the pixels
// the record really draws there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <vector>

#include "render/draw_object.h"
#include "render/shape_renderer.h"
#include "tests/render/render_fixture.h"

namespace {

using rendertest::Record;
using rendertest::RenderTest;

// A monochrome raster standing for area, as the probe has it.
bool DrawsBlackIn(const std::vector<BYTE>& record, const RECT& area) {
    const int w = area.right - area.left;
    const int h = area.bottom - area.top;
    // Serves only to create the memory device context, which does not depend on it afterwards.
    HDC screen = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    HDC dc = CreateCompatibleDC(screen);
    DeleteDC(screen);
    HBITMAP bitmap = CreateBitmap(w, h, 1, 1, nullptr);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    // A bitmap created without bits has undefined contents, so it must be whitened before any
    // black pixel can be blamed on the record.
    PatBlt(dc, 0, 0, w, h, WHITENESS);
    // The offsets move the area's corner to pixel (0, 0): with an area starting at (295, 295), the
    // point (300, 300) lands on (5, 5). Passing 1 for suppress keeps selection marks out of the
    // result.
    DrawObject(dc, record.data(), area, 1, 1.0, static_cast<std::int16_t>(-area.left),
               static_cast<std::int16_t>(-area.top), 1, 0);
    bool black = false;
    for (int y = 0; y < h && !black; ++y) {
        for (int x = 0; x < w && !black; ++x) {
            // Compares the colour bits alone. Both loops stop at the first black pixel, as one is
            // enough.
            black = (GetPixel(dc, x, y) & 0xFFFFFF) == 0;
        }
    }
    // The bitmap has to leave the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return black;
}

// Builds a record with no fill, so that any black comes from its outline. Angles are in degrees;
// the pen is solid black width 1 unless the caller says otherwise through penWidth and rop.
std::vector<BYTE> Hollow(BYTE kind, float x1, float y1, float x2, float y2, std::int16_t angle,
                         int penWidth = 1, int rop = R2_COPYPEN) {
    // Rounded rectangles need room for their corner fields and arcs for their points and angles;
    // lines, rectangles and ellipses simply get the arc length too.
    std::vector<BYTE> r = Record(kind, x1, y1, x2, y2, angle,
                                 kind == OB_RRECTANGLE ? rec::kRRectLength : rec::kArcLength);
    rec::SetWord(r.data(), rec::kBrush, static_cast<std::uint16_t>(NULL_BRUSH));
    rec::SetWord(r.data(), rec::kPenWidth, static_cast<std::int16_t>(penWidth));
    rec::SetWord(r.data(), rec::kRop2, static_cast<std::uint16_t>(rop));
    // Much wider than the shapes used here, so that DrawObject does not cull a record on bounds
    // tighter than its outline.
    rec::SetRect(r.data(), rec::kBounds, rec::FRect{0.0f, 0.0f, 20.0f, 20.0f});
    if (kind == OB_RRECTANGLE) {
        rec::SetFloat(r.data(), rec::kCornerWidth, 0.4f);
        rec::SetFloat(r.data(), rec::kCornerHeight, 0.3f);
    }
    if (kind == OB_ARC || kind == OB_PIE || kind == OB_CHORD) {
        // From straight right of the centre to straight below it.
        const float cx = (x1 + x2) / 2;
        const float cy = (y1 + y2) / 2;
        // Each point is an x float followed four bytes later by its y. For the box 2..4 in both
        // directions the centre is (3, 3), the start point (4, 3) and the end point (3, 4).
        rec::SetFloat(r.data(), rec::kArcStart, x2);
        rec::SetFloat(r.data(), rec::kArcStart + 4, cy);
        rec::SetFloat(r.data(), rec::kArcEnd, cx);
        rec::SetFloat(r.data(), rec::kArcEnd + 4, y2);
        rec::SetFloat(r.data(), rec::kStartAngle, 0.0f);
        rec::SetFloat(r.data(), rec::kEndAngle, 0.5f);
    }
    return r;
}

class LeavesAreaWhiteTest : public RenderTest {};

// proven is the answer expected of LeavesAreaWhite. Where it is false, the record must also really
// blacken the area.
struct ProofCase {
    const char* what;
    std::vector<BYTE> record;
    RECT area;
    bool proven;
};

// What the proof must see (so that a press inside hollow shapes costs no
// drawing) and what it must leave to the pixels.
TEST_F(LeavesAreaWhiteTest, ProvesTheInsideOfHollowShapesAndNothingNearTheirOutlines) {
    const RECT centre{295, 295, 305, 305};  // (3, 3) inches at 100 units
    // Turned shapes pivot on their first corner, so a 4..6 box turned by 180 degrees lands on
    // 2..4, round the centre. A pen 40 wide reaches 20 to each side: from an edge at 200 it stops
    // at 220, but from 280 it gets to 300, inside the area. The pie's radius runs along y = 350
    // from its centre at x = 300, through the area about (400, 350). R2_MERGEPEN ors the pen into
    // the surface, so white stays white, while R2_NOT turns it black.
    const ProofCase cases[] = {
        {"hollow rectangle round it", Hollow(OB_RECTANGLE, 1, 1, 5, 5, 0), centre, true},
        {"hollow rectangle turned half round", Hollow(OB_RECTANGLE, 4, 4, 6, 6, 180), centre, true},
        {"hollow rounded rectangle", Hollow(OB_RRECTANGLE, 2, 2, 4, 4, 0), centre, true},
        {"hollow ellipse", Hollow(OB_ELLIPSE, 2, 2.5f, 4, 3.5f, 0), centre, true},
        {"turned hollow ellipse", Hollow(OB_ELLIPSE, 2, 2, 4, 4, 30), centre, true},
        {"arc round it", Hollow(OB_ARC, 2, 2, 4, 4, 0), centre, true},
        {"chord whose edge is far", Hollow(OB_CHORD, 2, 2, 4, 4, 0), centre, true},
        {"turned chord", Hollow(OB_CHORD, 4, 4, 6, 6, 180), centre, true},
        {"line far away", Hollow(OB_LINE, 1, 1, 5, 1, 0), centre, true},
        {"wide pen still far", Hollow(OB_RECTANGLE, 2, 2, 4, 4, 0, 40), centre, true},
        {"pen that never blackens white", Hollow(OB_LINE, 2, 3, 4, 3, 0, 1, R2_MERGEPEN), centre,
         true},
        {"pie with a radius through it", Hollow(OB_PIE, 1, 3, 5, 4, 0), RECT{395, 345, 405, 355},
         false},
        {"line through it", Hollow(OB_LINE, 2, 3, 4, 3, 0), centre, false},
        {"rectangle edge through it", Hollow(OB_RECTANGLE, 3, 1, 5, 5, 0), centre, false},
        {"wide pen reaching it", Hollow(OB_RECTANGLE, 2.8f, 2.8f, 4, 4, 0, 40), centre, false},
        {"inverting pen", Hollow(OB_LINE, 2, 3, 4, 3, 0, 1, R2_NOT), centre, false},
    };
    for (const ProofCase& c : cases) {
        EXPECT_EQ(LeavesAreaWhite(c.record.data(), c.area), c.proven) << c.what;
        if (!c.proven) {
            // Shows that the refusal was needed; otherwise a proof that refused far too much would
            // pass unnoticed.
            EXPECT_TRUE(DrawsBlackIn(c.record, c.area)) << c.what;
        }
    }
    // Filled, or with a brush the surface cannot stand for: drawn to find out.
    std::vector<BYTE> filled = Hollow(OB_ELLIPSE, 2, 2, 4, 4, 0);
    // False means only that the pixels must decide, not that the area turns black: a white fill
    // leaves it white and is still refused.
    rec::SetWord(filled.data(), rec::kBrush, static_cast<std::uint16_t>(WHITE_BRUSH));
    EXPECT_FALSE(LeavesAreaWhite(filled.data(), centre));
    rec::SetWord(filled.data(), rec::kBrush, std::uint16_t{77});
    EXPECT_FALSE(LeavesAreaWhite(filled.data(), centre));
}

// Every proof the geometry gives over a spread of records and areas, drawn.
TEST_F(LeavesAreaWhiteTest, NoProvenAreaHoldsABlackPixel) {
    struct Scale {
        float x, y;
    };
    // The second scale differs between x and y, so a mix-up of the two axes, or a circle in inches
    // taken for a circle in pixels, comes to light.
    for (const Scale scale : {Scale{100.0f, 100.0f}, Scale{72.0f, 150.0f}}) {
        metrics.xScale = scale.x;
        metrics.yScale = scale.y;
        // The fixed seed makes a failing case repeatable. It restarts for each scale, so both go
        // through the same sequence of draws.
        std::mt19937 rnd(1234);
        const auto between = [&](float lo, float hi) {
            return std::uniform_real_distribution<float>(lo, hi)(rnd);
        };
        const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rnd); };
        // Repeated entries are weights: three in ten shapes are unturned, and width 1 comes up
        // twice as often as the others. Zero and negative widths belong to the spread as well.
        static const std::int16_t angles[] = {0, 0, 0, 1, 30, 90, 180, -45, 271, 359};
        static const int widths[] = {0, 1, 1, 2, 3, 7, 15, -4};
        static const int sizes[] = {1, 3, 10, 11, 24, 60};
        int proven = 0;
        for (int i = 0; i < 3000; ++i) {
            // Covers the kinds from OB_LINE to OB_CHORD inclusive, which relies on their values
            // being consecutive.
            const BYTE kind = static_cast<BYTE>(OB_LINE + below(OB_CHORD - OB_LINE + 1));
            // The corners are drawn independently, so the second may lie left of or above the
            // first. The last argument spans all raster operations, 1 to 16.
            std::vector<BYTE> r =
                Hollow(kind, between(0.5f, 4.5f), between(0.5f, 4.5f), between(0.5f, 4.5f),
                       between(0.5f, 4.5f), angles[below(10)], widths[below(8)], 1 + below(16));
            // Pen styles 0 to 5 run from solid through the dashed ones to PS_NULL; background
            // modes 1 and 2 decide whether the gaps of a dashed line are painted.
            rec::SetWord(r.data(), rec::kPenStyle, static_cast<std::uint16_t>(below(6)));
            rec::SetWord(r.data(), rec::kBkMode, static_cast<std::uint16_t>(1 + below(2)));
            // About one record in four trades its null brush for a value from 0 to 6. That
            // includes the null brush again, 5, and 6, which FindBrush does not know.
            if (below(4) == 0) {
                rec::SetWord(r.data(), rec::kBrush, static_cast<std::uint16_t>(below(7)));
            }
            if (kind == OB_RRECTANGLE) {
                // Up to 2 inches, so corners can be larger than the box they round.
                rec::SetFloat(r.data(), rec::kCornerWidth, between(0.0f, 2.0f));
                rec::SetFloat(r.data(), rec::kCornerHeight, between(0.0f, 2.0f));
            }
            if (kind == OB_ARC || kind == OB_PIE || kind == OB_CHORD) {
                // The points need not lie on the ellipse, nor agree with the angles set below.
                rec::SetFloat(r.data(), rec::kArcStart, between(0.0f, 5.0f));
                rec::SetFloat(r.data(), rec::kArcStart + 4, between(0.0f, 5.0f));
                rec::SetFloat(r.data(), rec::kArcEnd, between(0.0f, 5.0f));
                rec::SetFloat(r.data(), rec::kArcEnd + 4, between(0.0f, 5.0f));
                rec::SetFloat(r.data(), rec::kStartAngle, between(-1.0f, 1.0f));
                rec::SetFloat(r.data(), rec::kEndAngle, between(-1.0f, 1.0f));
            }
            const int size = sizes[below(6)];
            // A third anywhere, the rest just off the first corner (where
            // lines start and turned shapes pivot) or the middle of the
            // left edge (where unturned ellipses pass).
            const rec::FRect f = rec::GetRect(r.data(), rec::kFrame);
            const int near = below(3);
            const int nearX = static_cast<int>(f.x1 * scale.x);
            // With near at 1 the target is the first corner, with 2 the middle of the left edge. A
            // box from (2, 1) to (4, 3) at 100 units gives (200, 100) and (200, 200).
            const int nearY = static_cast<int>((near == 1 ? f.y1 : (f.y1 + f.y2) / 2) * scale.y);
            // Anywhere means -100 to 599. Otherwise the area is centred within 30 units of the
            // target: for nearX 200 and size 10, left runs from 165 to 225.
            const int left = near == 0 ? below(700) - 100 : nearX + below(61) - 30 - size / 2;
            const int top = near == 0 ? below(700) - 100 : nearY + below(61) - 30 - size / 2;
            // Up to two rows taller than wide, so width and height are not always interchangeable.
            const RECT area{left, top, left + size, top + size + below(3)};
            // A refusal claims nothing about the pixels, so there is nothing to check against
            // them.
            if (!LeavesAreaWhite(r.data(), area)) {
                continue;
            }
            // Counted per scale; more than 300 of the 3000 records must be proven, or the pixel
            // check below would have had too little to work on.
            ++proven;
            std::ostringstream what;
            what << "case " << i << " kind " << int{kind} << " angle "
                 << rec::GetWord(r.data(), rec::kAngle) << " area " << left << "," << top;
            EXPECT_FALSE(DrawsBlackIn(r, area)) << what.str();
        }
        // The spread is meant to exercise the proofs, not only their refusals.
        EXPECT_GT(proven, 300);
    }
}

}  // namespace
