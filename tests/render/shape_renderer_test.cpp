// Shape geometry, the native and rotated paths, bitmaps, the dotted frame,
// the marks and the corrupt-kind report.
#include "render/shape_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "render/draw_object.h"
#include "tests/render/render_fixture.h"

namespace {

using rendertest::kBlack;
using rendertest::kWhite;
using rendertest::Record;
using rendertest::RenderTest;
using rendertest::Surface;

// Degrees to radians with the short constant that the other angles in these tests use. Results are
// truncated to whole units, so a different last digit of pi could move a point by one.
constexpr double kDegree = 3.141592654 / 180.0;

// A centre, a point, the turn in degrees and where the point must land.
struct RotateCase {
    int cx, cy;
    POINT in;
    int degrees;
    POINT out;
};

// The offset from the centre is truncated before the centre is added. In the first case the x
// offset is 10 x cos(A), a hair below 0 because the constant is slightly larger than pi; it
// becomes 0 and x stays 10, whereas truncating the sum would give 9.
TEST(RotatePointsTest, TurnsClockwiseAndTruncatesTowardZero) {
    const RotateCase cases[] = {
        {10, 10, {20, 10}, 90, {10, 20}},      // clockwise with y down
        {0, 0, {10, 0}, 45, {7, 7}},           // 7.07 truncated
        {0, 0, {-10, 0}, 45, {-7, -7}},        // toward zero, not down
        {0, 0, {0, 10}, 180, {0, -10}},        // half a turn
        {5, 5, {5, 5}, 30, {5, 5}},            // the centre stays
        {100, 100, {300, 200}, 90, {0, 299}},  // 200 + 100 x cos(A) just below 200
    };
    for (const RotateCase& c : cases) {
        POINT p = c.in;
        // The function takes radians and changes the points in place, so a copy of the input is
        // passed.
        RotatePoints(static_cast<std::int16_t>(c.cx), static_cast<std::int16_t>(c.cy), &p, 1,
                     c.degrees / 180.0 * 3.141592654);
        EXPECT_EQ(p, c.out) << c.in.x << "," << c.in.y << " by " << c.degrees;
    }
}

// A turn of one radian would visibly move (20, 10), so an unchanged point shows that the loop did
// not run. The count is signed, and -1 must not be read as a large number.
TEST(RotatePointsTest, CountOfZeroOrLessChangesNothing) {
    for (std::int16_t count : {std::int16_t{0}, std::int16_t{-1}}) {
        POINT p{20, 10};
        RotatePoints(0, 0, &p, count, 1.0);
        EXPECT_EQ(p, (POINT{20, 10}));
    }
}

class ShapeTest : public RenderTest {};

// The corners run clockwise from the first, which is the pivot. The third, (300, 200), has an
// offset of (200, 100), which turns to (-100, 200); its y comes out just below 200 and truncates
// to 199, hence 299.
TEST_F(ShapeTest, RectangleAt90KeepsFirstCornerAndTurnsClockwise) {
    auto r = Record(OB_RECTANGLE, 1.0f, 1.0f, 3.0f, 2.0f, 90);
    const ShapeGeometry g = ComputeShapeGeometry(r.data(), 0, 0);
    EXPECT_EQ(g.rotatedFrame[0], (POINT{100, 100}));
    EXPECT_EQ(g.rotatedFrame[1], (POINT{100, 300}));
    EXPECT_EQ(g.rotatedFrame[2], (POINT{0, 299}));
    EXPECT_EQ(g.rotatedFrame[3], (POINT{0, 100}));
    // The unrotated copy stays.
    EXPECT_EQ(g.frame[2], (POINT{300, 200}));
}

// The second x lies left of the first, and the corners are not put in order: the radius is half of
// x2 - x1 and stays negative. All the halves drop the fraction toward zero, so -29 / 2 is -14 and
// not -15.
TEST_F(ShapeTest, GeometryAddsOriginAndHalvesTowardZero) {
    auto r = Record(OB_ELLIPSE, 0.015f, 0.5f, -0.5f, 0.555f);
    const ShapeGeometry g = ComputeShapeGeometry(r.data(), 10, -20);
    EXPECT_EQ(g.x1, 11);  // 1.5 truncated
    EXPECT_EQ(g.y1, 30);
    EXPECT_EQ(g.x2, -40);
    EXPECT_EQ(g.y2, 35);   // 55.5 truncated
    EXPECT_EQ(g.cx, -14);  // -29 / 2
    EXPECT_EQ(g.rx, -25);  // -51 / 2
    EXPECT_EQ(g.cy, 32);
    EXPECT_EQ(g.ry, 2);
}

// A shape whose centre lies past 16383 units: the sum of its edges leaves
// 16 bits, and the centre must not land on the other side of the sheet.
TEST_F(ShapeTest, CentresPastHalfTheUnitsStayOnTheirSide) {
    // The metrics are global, so the values changed for this test are put back at its end.
    const DeviceMetrics saved = metrics;
    metrics.xScale = metrics.yScale = 300.0f;
    auto r = Record(OB_ELLIPSE, 60.0f, 1.0f, 61.0f, 2.0f, 30);
    const ShapeGeometry g = ComputeShapeGeometry(r.data(), 0, 0);
    // The edges are 18000 and 18300 units. Their sum, 36300, does not fit a signed 16-bit number,
    // while the half of it, 18150, does.
    EXPECT_EQ(g.cx, 18150);
    EXPECT_EQ(g.rx, 150);
    EXPECT_EQ(g.cy, 450);
    POINT points[kMaxShapePoints];
    const int n = RotatedShapePoints(r.data(), g, points);
    ASSERT_EQ(n, 180);
    // Turned by 30 degrees about (18000, 300), the centre moves to x of about 18054 with a radius
    // of 150. The limits leave room for that, but not for a centre that wrapped to a negative
    // value.
    for (int i = 0; i < n; ++i) {
        EXPECT_GT(points[i].x, 17500) << i;
        EXPECT_LT(points[i].x, 18800) << i;
    }
    metrics = saved;
}

// A kind and the number of points its rotated outline must have.
struct CountCase {
    BYTE kind;
    int count;
};

TEST_F(ShapeTest, RotatedPathsHaveFixedPointCounts) {
    const CountCase cases[] = {
        {OB_LINE, 2},  {OB_RECTANGLE, 4}, {OB_RRECTANGLE, 80}, {OB_ELLIPSE, 180},
        {OB_ARC, 100}, {OB_PIE, 101},     {OB_CHORD, 100},
    };
    // The two sizes show that the count depends on the kind alone. A rounded rectangle has 20
    // points for each corner, and a pie has the 100 of its arc plus the centre.
    for (const CountCase& c : cases) {
        for (float size : {0.1f, 2.0f}) {
            auto r = Record(c.kind, 0.5f, 0.5f, 0.5f + size, 0.5f + size / 2, 30);
            rec::SetFloat(r.data(), rec::kStartAngle, 0.5f);
            const ShapeGeometry g = ComputeShapeGeometry(r.data(), 0, 0);
            // The callee fills the caller's array, so kMaxShapePoints must be at least the largest
            // count, the ellipse's 180.
            POINT points[kMaxShapePoints];
            EXPECT_EQ(RotatedShapePoints(r.data(), g, points), c.count) << int{c.kind};
        }
    }
}

// The last point repeats the first, so the outline is already closed. The comparison with point
// 90, about half way round, keeps a list of identical points from passing.
TEST_F(ShapeTest, RotatedEllipseStartsAndEndsOnOnePoint) {
    auto r = Record(OB_ELLIPSE, 0.5f, 0.5f, 2.5f, 1.5f, 30);
    const ShapeGeometry g = ComputeShapeGeometry(r.data(), 0, 0);
    POINT points[kMaxShapePoints];
    ASSERT_EQ(RotatedShapePoints(r.data(), g, points), 180);
    EXPECT_EQ(points[0], points[179]);
    EXPECT_NE(points[0], points[90]);
}

// Equal start and end angles mean a span of zero and not a full circle: the 100 arc points all
// fall on one spot.
TEST_F(ShapeTest, RotatedPieEndsAtTheTurnedCentreAndEqualAnglesCollapse) {
    auto r = Record(OB_PIE, 0.5f, 0.5f, 2.5f, 1.5f, 30);
    rec::SetFloat(r.data(), rec::kStartAngle, 0.25f);
    rec::SetFloat(r.data(), rec::kEndAngle, 0.25f);
    const ShapeGeometry g = ComputeShapeGeometry(r.data(), 0, 0);
    POINT points[kMaxShapePoints];
    ASSERT_EQ(RotatedShapePoints(r.data(), g, points), 101);
    // The expected centre is turned about the frame's first corner, the same pivot as for the
    // outline, and truncated the same way.
    POINT centre{g.cx, g.cy};
    RotatePoints(g.x1, g.y1, &centre, 1, 30 * kDegree);
    EXPECT_EQ(points[100], centre);
    for (int i = 1; i < 100; ++i) {
        EXPECT_EQ(points[i], points[0]) << i;
    }
}

TEST_F(ShapeTest, ArcRunsFromEndAngleToStartAngle) {
    // Start a quarter turn below the end: the span wraps to 1.5 half-turns.
    auto r = Record(OB_ARC, 0.0f, 0.0f, 2.0f, 2.0f, 360);
    // In half turns the span is 0 - 0.5 = -0.5, which is brought up to 1.5 by adding a full turn
    // of 2.
    rec::SetFloat(r.data(), rec::kStartAngle, 0.0f);
    rec::SetFloat(r.data(), rec::kEndAngle, 0.5f);
    const ShapeGeometry g = ComputeShapeGeometry(r.data(), 0, 0);
    POINT points[kMaxShapePoints];
    ASSERT_EQ(RotatedShapePoints(r.data(), g, points), 100);
    // End angle straight down (100, 200), start angle right (200, 100); the
    // turn by 360 degrees with the short constant takes one unit off x.
    EXPECT_EQ(points[0], (POINT{99, 200}));
    // The angle is slightly past a full turn, so x is 200 x cos(A) - 100 x sin(A), just under 200,
    // which truncates to 199. The tiny addition to y is dropped.
    EXPECT_EQ(points[99], (POINT{199, 100}));
}

// With no corner size, each run of 20 points has nothing to curve around and lies on its own
// turned corner. The count stays at 80, so no separate case for sharp corners is needed.
TEST_F(ShapeTest, ZeroCornerRoundRectCollapsesOntoCorners) {
    auto r = Record(OB_RRECTANGLE, 1.0f, 1.0f, 2.0f, 2.0f, 45);
    rec::SetFloat(r.data(), rec::kCornerWidth, 0.0f);
    rec::SetFloat(r.data(), rec::kCornerHeight, 0.0f);
    ShapeGeometry g = ComputeShapeGeometry(r.data(), 0, 0);
    POINT points[kMaxShapePoints];
    ASSERT_EQ(RotatedShapePoints(r.data(), g, points), 80);
    for (int corner = 0; corner < 4; ++corner) {
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(points[corner * 20 + i], g.rotatedFrame[corner]) << corner << " " << i;
        }
    }
}

// Corner sizes are full widths and heights: 20 by 40 units here, so each curve reaches 10 along x
// and 20 along y. The runs go clockwise from the top left, and each pair of neighbouring runs is
// joined by a straight edge.
TEST_F(ShapeTest, RoundRectCornerRunsMeetTheEdges) {
    // At angle 0 the turn leaves the points as built.
    auto r = Record(OB_RRECTANGLE, 1.0f, 1.0f, 2.0f, 2.0f);
    rec::SetFloat(r.data(), rec::kCornerWidth, 0.2f);
    rec::SetFloat(r.data(), rec::kCornerHeight, 0.4f);
    ShapeGeometry g = ComputeShapeGeometry(r.data(), 0, 0);
    POINT points[kMaxShapePoints];
    ASSERT_EQ(RotatedShapePoints(r.data(), g, points), 80);
    EXPECT_EQ(points[0], (POINT{100, 120}));   // left edge, corner height / 2 down
    EXPECT_EQ(points[19], (POINT{110, 100}));  // top edge
    EXPECT_EQ(points[20], (POINT{190, 100}));
    EXPECT_EQ(points[39], (POINT{200, 120}));
    EXPECT_EQ(points[40], (POINT{200, 180}));
    EXPECT_EQ(points[59], (POINT{190, 200}));
    EXPECT_EQ(points[60], (POINT{110, 200}));
    EXPECT_EQ(points[79], (POINT{100, 180}));
}

// Draws the record with a grey brush and a solid black pen.
void Render(const Surface& s, const std::vector<BYTE>& r, WORD marks = 0) {
    // RenderShape draws with the pen and brush that are selected in the context, so the tests
    // choose them here. The pen is selected out again before it is deleted.
    HGDIOBJ brush = SelectObject(s.dc(), GetStockObject(GRAY_BRUSH));
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    HGDIOBJ oldPen = SelectObject(s.dc(), pen);
    RenderShape(s.dc(), r.data(), marks, 0, 0, 1.0, 0);
    SelectObject(s.dc(), oldPen);
    DeleteObject(pen);
    SelectObject(s.dc(), brush);
}

// The same pen and brush, drawing the rotated point list.
void RenderPoints(const Surface& s, const std::vector<BYTE>& r, bool polyline) {
    // Must stay the same pen and brush as in Render, since the two results are compared pixel by
    // pixel.
    HGDIOBJ brush = SelectObject(s.dc(), GetStockObject(GRAY_BRUSH));
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    HGDIOBJ oldPen = SelectObject(s.dc(), pen);
    const ShapeGeometry g = ComputeShapeGeometry(r.data(), 0, 0);
    POINT points[kMaxShapePoints];
    const int n = RotatedShapePoints(r.data(), g, points);
    // A line and an arc are open and unfilled, so their points are drawn as a polyline; the other
    // kinds are closed and filled.
    if (polyline) {
        Polyline(s.dc(), points, n);
    } else {
        Polygon(s.dc(), points, n);
    }
    SelectObject(s.dc(), oldPen);
    DeleteObject(pen);
    SelectObject(s.dc(), brush);
}

// One record that suits every shape kind. The fields after the frame mean different things by
// kind: the corner size of a rounded rectangle shares its place with the arc's start point. The
// arc points serve the native calls and the angles the rotated outline.
std::vector<BYTE> ArcLike(BYTE kind, std::int16_t angle) {
    auto r = Record(kind, 0.2f, 0.3f, 1.6f, 1.2f, angle);
    rec::SetFloat(r.data(), rec::kCornerWidth, 0.3f);  // rounded corners; arc start x
    rec::SetFloat(r.data(), rec::kCornerHeight, 0.3f);
    rec::SetFloat(r.data(), rec::kArcEnd, 0.2f);
    rec::SetFloat(r.data(), rec::kArcEnd + 4, 1.2f);
    rec::SetFloat(r.data(), rec::kStartAngle, 0.25f);
    rec::SetFloat(r.data(), rec::kEndAngle, 1.75f);
    return r;
}

// A full turn is not reduced to zero: 360 and -360 degrees must give the same pixels as the point
// list drawn directly, just as 30 does.
TEST_F(ShapeTest, NonzeroAnglesIncluding360TakeThePolygonPath) {
    const BYTE kinds[] = {OB_LINE, OB_RECTANGLE, OB_RRECTANGLE, OB_ELLIPSE,
                          OB_ARC,  OB_PIE,       OB_CHORD};
    for (BYTE kind : kinds) {
        for (std::int16_t angle : {std::int16_t{30}, std::int16_t{360}, std::int16_t{-360}}) {
            auto r = ArcLike(kind, angle);
            Surface drawn(200, 200);
            Surface expected(200, 200);
            Render(drawn, r);
            RenderPoints(expected, r, kind == OB_LINE || kind == OB_ARC);
            EXPECT_EQ(drawn.Pixels(), expected.Pixels()) << int{kind} << " at " << angle;
        }
    }
}

// The counterpart of the test above: at angle 0 the ellipse must match GDI's own. The last check
// shows that the two paths can be told apart at all, without which the first would prove little.
TEST_F(ShapeTest, AngleZeroUsesTheNativePrimitive) {
    // At 360 the approximated ellipse differs from the native one.
    auto zero = ArcLike(OB_ELLIPSE, 0);
    Surface drawn(200, 200);
    Surface native(200, 200);
    Surface approximated(200, 200);
    Render(drawn, zero);
    HGDIOBJ brush = SelectObject(native.dc(), GetStockObject(GRAY_BRUSH));
    // The frame of ArcLike, 0.2 to 1.6 by 0.3 to 1.2 inches, in units. No pen is selected here
    // because the context's default is already black and one unit wide, like the one in Render.
    Ellipse(native.dc(), 20, 30, 160, 120);
    SelectObject(native.dc(), brush);
    RenderPoints(approximated, ArcLike(OB_ELLIPSE, 360), false);
    EXPECT_EQ(drawn.Pixels(), native.Pixels());
    EXPECT_NE(drawn.Pixels(), approximated.Pixels());
}

TEST_F(ShapeTest, BadKindsPostBufferCorruptAndDrawNothing) {
    // At 30 units per inch the shape covers 6 to 48 by 9 to 36 and so still fits the 50 by 40
    // surface.
    metrics.xScale = metrics.yScale = 30.0f;  // small surfaces for 255 kinds
    for (int kind = 1; kind <= 255; ++kind) {
        // The accepted kinds are 10 and 13 to 22. A new kind in the renderer needs this condition
        // changed.
        const bool bad = kind < 10 || kind == 11 || kind == 12 || kind >= 23;
        // Text and bitmap records need contents that ArcLike does not fill in, so they are left to
        // their own tests.
        if (!bad && (kind == OB_TEXT || kind == OB_BITMAP)) {
            continue;
        }
        auto r = ArcLike(static_cast<BYTE>(kind), 0);
        Surface s(50, 40);
        const auto before = s.Pixels();
        // Marks are switched on, so an unchanged surface shows that a bad kind does not get its
        // marks drawn either.
        Render(s, r, 1);
        // Taking the posts empties the queue, so each kind is counted on its own: one post for a
        // bad kind and none for an accepted one, a deleted record included.
        EXPECT_EQ(TakeCorruptPosts(), bad ? 1 : 0) << kind;
        if (bad || kind == OB_DELETED) {
            EXPECT_EQ(s.Pixels(), before) << kind;
        }
    }
}

TEST_F(ShapeTest, BitmapIsStretchedWithSrcAnd) {
    // 16 by 2: the left 8 pixels black, the right 8 white, in both rows.
    const std::uint16_t length = rec::kBitmapBaseLength + 4;
    // At 100 units per inch the frame is 32 by 4 units, twice the bitmap in both directions. The
    // angle of 45 must have no effect, since the pixels are expected in the unturned frame.
    auto r = Record(OB_BITMAP, 0.1f, 0.1f, 0.42f, 0.14f, 45, length);
    rec::SetWord(r.data(), rec::kBmWidth, static_cast<std::uint16_t>(16));
    rec::SetWord(r.data(), rec::kBmHeight, static_cast<std::uint16_t>(2));
    rec::SetByte(r.data(), rec::kBmPlanes, 1);
    rec::SetByte(r.data(), rec::kBmBitsPixel, 1);
    // Each row is two bytes. Clear bits are black and set bits white, so the first byte gives the
    // black half and the second the white one.
    const BYTE bits[] = {0x00, 0xFF, 0x00, 0xFF};
    for (int i = 0; i < 4; ++i) {
        r[rec::kBits + static_cast<std::uint32_t>(i)] = bits[i];
    }
    // The metafile path builds its memory surface from the display.
    for (WORD metafile : {WORD{0}, WORD{1}}) {
        Surface s(60, 30);
        s.Fill(LTGRAY_BRUSH);
        // Read back from the surface, so the checks do not depend on which value the light grey
        // brush has.
        const COLORREF grey = s.At(0, 0);
        // Combining with AND turns the surface black under black pixels and leaves it as it was
        // under white ones, which is why the right half must still be grey.
        RenderShape(s.dc(), r.data(), 0, 0, 0, 1.0, metafile);
        // Frame 10..42 by 10..14: each bitmap pixel two wide, two high.
        EXPECT_EQ(s.At(10, 10), kBlack) << metafile;
        EXPECT_EQ(s.At(25, 13), kBlack) << metafile;
        EXPECT_EQ(s.At(26, 10), grey) << metafile;  // white leaves the surface
        EXPECT_EQ(s.At(41, 13), grey) << metafile;
        EXPECT_EQ(s.At(9, 10), grey) << metafile;
        EXPECT_EQ(s.At(10, 14), grey) << metafile;
    }
    EXPECT_EQ(TakeCorruptPosts(), 0);
}

// 200 rows of 2 bytes need 400 bytes, but the record ends where its bits would begin. It must be
// left out before anything reads past its end.
TEST_F(ShapeTest, BitmapWhoseBitsOverrunTheRecordDrawsNothing) {
    auto r = Record(OB_BITMAP, 0.1f, 0.1f, 0.42f, 0.14f, 0, rec::kBitmapBaseLength);
    rec::SetWord(r.data(), rec::kBmWidth, static_cast<std::uint16_t>(16));
    rec::SetWord(r.data(), rec::kBmHeight, static_cast<std::uint16_t>(200));
    rec::SetByte(r.data(), rec::kBmPlanes, 1);
    rec::SetByte(r.data(), rec::kBmBitsPixel, 1);
    Surface s(60, 30);
    const auto before = s.Pixels();
    RenderShape(s.dc(), r.data(), 0, 0, 0, 1.0, 0);
    EXPECT_EQ(s.Pixels(), before);
}

// A record holds one plane of one bit per pixel. Any other format, even
// with all the bytes it would need, is not handed to CreateBitmap.
TEST_F(ShapeTest, BitmapOfAnotherFormatDrawsNothing) {
    struct Format {
        int planes;
        int bitsPixel;
    };
    for (const Format f : {Format{1, 8}, Format{1, 4}, Format{1, 32}, Format{2, 1}, Format{0, 1}}) {
        SCOPED_TRACE(std::to_string(f.planes) + " planes of " + std::to_string(f.bitsPixel));
        const int width = 16;
        const int height = 4;
        // Room for rows padded to 16 bits: 8 bits per pixel give (128 + 15) / 16 * 2 = 16 bytes a
        // row, 64 in all. Counting zero planes as one keeps the length sufficient there too, so
        // the format is the reason for refusal and not a short record.
        const int bytes = (width * f.bitsPixel + 15) / 16 * 2 * height * std::max(f.planes, 1);
        // All bits 0, which would be black.
        auto r = Record(OB_BITMAP, 0.1f, 0.1f, 0.42f, 0.14f, 0,
                        static_cast<std::uint16_t>(rec::kBitmapBaseLength + bytes));
        rec::SetWord(r.data(), rec::kBmWidth, static_cast<std::uint16_t>(width));
        rec::SetWord(r.data(), rec::kBmHeight, static_cast<std::uint16_t>(height));
        rec::SetByte(r.data(), rec::kBmPlanes, static_cast<BYTE>(f.planes));
        rec::SetByte(r.data(), rec::kBmBitsPixel, static_cast<BYTE>(f.bitsPixel));
        // The surface and the metafile path create their bitmaps differently, so both must refuse
        // the format.
        for (WORD metafile : {WORD{0}, WORD{1}}) {
            Surface s(60, 30);
            const auto before = s.Pixels();
            RenderShape(s.dc(), r.data(), 0, 0, 0, 1.0, metafile);
            EXPECT_EQ(s.Pixels(), before) << metafile;
        }
    }
}

// Coordinates whose device units leave 32 bits, with origins at both ends
// of 16 bits: every kind at angle 0 and turned, on a surface and into a
// metafile, must draw (or leave out) without overflow. The sanitizer build
// turns any overflow into a failure.
TEST_F(ShapeTest, ExtremeCoordinatesDrawWithoutOverflow) {
    // At 100 units per inch, 2.2e7 gives 2.2e9, just past the largest signed 32-bit number. 3.4e38
    // is near the limit of a float, and the scale takes it beyond that.
    const float values[] = {1e30f, -1e30f, 3.4e38f, -3.4e38f, 2.2e7f, -2.2e7f};
    // Adding an origin is a second place to overflow: a coordinate limited to the edge of its
    // range can still leave it by the origin.
    const std::int16_t origins[] = {0, 32767, -32768};
    const BYTE kinds[] = {OB_TEXT, OB_LINE, OB_RECTANGLE, OB_RRECTANGLE, OB_ELLIPSE,
                          OB_ARC,  OB_PIE,  OB_CHORD,     OB_BITMAP,     OB_FRAME};
    const RECT all{-32768, -32768, 32767, 32767};
    Surface s(40, 40);
    for (const BYTE kind : kinds) {
        for (const std::int16_t angle : {std::int16_t{0}, std::int16_t{30}}) {
            for (const float v : values) {
                SCOPED_TRACE(std::to_string(kind) + " at " + std::to_string(angle) + ", " +
                             std::to_string(v));
                // The value in every float a kind reads but one corner.
                auto r = Record(kind, 0.1f, v, v, v, angle, 255);
                // Overwrites whatever the kind keeps after its frame, so the text and bitmap
                // fields below have to be set after this loop. The bound keeps each 4-byte write
                // within the part an arc uses.
                for (std::uint32_t off = rec::kTail; off + 4 <= rec::kArcLength - 2; off += 4) {
                    rec::SetFloat(r.data(), off, v);
                }
                if (kind == OB_TEXT) {
                    // The fifth byte ends the name; without it the name would run on into the
                    // floats written above.
                    std::memcpy(r.data() + rec::kFaceName, "Helv\0", 5);
                    rec::SetWord(r.data(), rec::kPointSize8, std::int16_t{96});
                    std::memset(r.data() + rec::kText, 'x', 20);
                    // Ends the 20 characters, since the text area is not zero after the loop
                    // above.
                    r[rec::kText + 20] = 0;
                } else if (kind == OB_BITMAP) {
                    // Gives the bitmap a format the renderer draws, so the extreme frame is really
                    // reached instead of the record being refused for its header.
                    rec::SetWord(r.data(), rec::kBmWidth, std::int16_t{16});
                    rec::SetWord(r.data(), rec::kBmHeight, std::int16_t{4});
                    rec::SetByte(r.data(), rec::kBmPlanes, 1);
                    rec::SetByte(r.data(), rec::kBmBitsPixel, 1);
                }
                // Selected, so that the marks are placed at the extreme coordinates too; the
                // metafile call below suppresses them.
                rec::SetWord(r.data(), rec::kSelected, std::uint16_t{1});
                // Bounds that meet every clip, so that each record is drawn.
                rec::SetRect(r.data(), rec::kBounds,
                             rec::FRect{-3.4e38f, -3.4e38f, 3.4e38f, 3.4e38f});
                for (const std::int16_t origin : origins) {
                    for (const double textScale : {1.0, 4.0}) {
                        // The expected 255 is the length given to Record above. The pixels are not
                        // examined: the test is that the call completes.
                        EXPECT_EQ(
                            DrawObject(s.dc(), r.data(), all, 0, textScale, origin, origin, 1, 0),
                            255);
                    }
                    // Text recorded unclipped is tiled over its whole box: the
                    // surface above has drawn it already.
                    if (kind != OB_TEXT) {
                        HDC recording = CreateMetaFile(nullptr);
                        DrawObject(recording, r.data(), all, 1, 1.0, origin, origin, 1, 1);
                        // CloseMetaFile ends the recording and returns the handle that is then
                        // deleted, so the loop keeps none of the many metafiles it makes.
                        DeleteMetaFile(CloseMetaFile(recording));
                        ReleaseMetafilePens();
                    }
                }
            }
        }
    }
    // Extreme coordinates are no sign of a damaged record, so none of these calls may have posted
    // a report.
    EXPECT_EQ(TakeCorruptPosts(), 0);
}

// The frame ignores both the record's angle of 30 and the solid pen selected here, and draws with
// a dotted pen of its own.
TEST_F(ShapeTest, FrameIsDottedAndPutsThePenBack) {
    auto r = Record(OB_FRAME, 0.1f, 0.1f, 1.1f, 0.5f, 30, rec::kPlainLength);
    Surface s(150, 80);
    HGDIOBJ brush = SelectObject(s.dc(), GetStockObject(NULL_BRUSH));
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    HGDIOBJ oldPen = SelectObject(s.dc(), pen);
    RenderShape(s.dc(), r.data(), 0, 0, 0, 1.0, 0);
    // SelectObject returns what was selected until now, so getting this pen back shows that
    // RenderShape reselected it.
    EXPECT_EQ(SelectObject(s.dc(), oldPen), pen);
    DeleteObject(pen);
    SelectObject(s.dc(), brush);
    int black = 0;
    int white = 0;
    // Counts along the 100 units of the top edge. Both colours must appear more than 20 times,
    // which a solid line, a missing one or a turned one would not give; the exact pattern of dots
    // is left open.
    for (int x = 10; x < 110; ++x) {
        (s.At(x, 10) == kBlack ? black : white) += 1;
    }
    EXPECT_GT(black, 20);  // unrotated, along the top edge
    EXPECT_GT(white, 20);  // with gaps
    // A point well inside the frame stays white, as the null brush fills nothing.
    EXPECT_EQ(s.At(50, 30), kWhite);
}

// The order shows at a corner: the handle reaches from 48 to 51 around (50, 50), and its lower
// right part must have the fill's colour. Marks drawn after the shape would leave it black.
TEST_F(ShapeTest, MarksAreDrawnBeforeTheShape) {
    // Gray rectangle 50..100: corner handles 48..52; the inner part is painted over.
    auto r = Record(OB_RECTANGLE, 0.5f, 0.5f, 1.0f, 1.0f);
    Surface s(150, 150);
    Render(s, r, 1);
    EXPECT_EQ(s.At(48, 48), kBlack);
    EXPECT_EQ(s.At(99, 51), kBlack);  // the outline
    const COLORREF fill = s.At(75, 75);
    EXPECT_NE(fill, kBlack);
    EXPECT_EQ(s.At(51, 51), fill);    // handle covered by the fill
    // The middle of the top edge is at (75, 50), so its handle begins at (73, 48); this pixel lies
    // above the rectangle and is not painted over.
    EXPECT_EQ(s.At(74, 48), kBlack);  // edge midpoint
    EXPECT_EQ(s.At(48, 74), kBlack);
    // The same record without marks, to show that the black at (48, 48) came from the handle and
    // not from the shape.
    Surface none(150, 150);
    Render(none, r, 0);
    EXPECT_EQ(none.At(48, 48), kWhite);
}

// A line's handles follow its turned end and not the stored frame. The second end moves from (100,
// 50) to (50, 100), so its handle covers (48, 99), while the place where it would be without the
// turn stays white.
TEST_F(ShapeTest, LineMarksTurnWithTheLine) {
    auto r = Record(OB_LINE, 0.5f, 0.5f, 1.0f, 0.5f, 90);
    Surface s(150, 150);
    Render(s, r, 1);
    EXPECT_EQ(s.At(48, 48), kBlack);
    EXPECT_EQ(s.At(48, 99), kBlack);  // (100, 50) turned to (50, 100)
    EXPECT_EQ(s.At(98, 48), kWhite);
}

}  // namespace
