// The pixels of the drawing primitives: shapes of a bounding rectangle
// exclude its right and bottom edge, lines their end point, arcs run
// counterclockwise, every pixel of one primitive is combined once.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/drawing/gdi.h"
#include "tests/platform/pixel_surface.h"

namespace {

using pixeltest::Picture;
using pixeltest::Selected;
using pixeltest::Surface;

HGDIOBJ Stock(int index) {
    return GetStockObject(index);
}

// Black 1-pixel pen and light grey brush, so outline ('#') and fill ('+')
// tell apart.
struct Pens {
    Selected pen;
    Selected brush;
    Pens(HDC dc, HPEN p = Stock(BLACK_PEN), HBRUSH b = Stock(LTGRAY_BRUSH))
        : pen(dc, p, false), brush(dc, b, false) {}
};

TEST(RectanglePixels, OutlineAndFillExcludeRightAndBottom) {
    struct Case {
        const char* name;
        RECT rect;
        int penStyle;
        Picture want;
    };
    const Case cases[] = {
        {"outline on the first and last pixel",
         {1, 1, 6, 5},
         PS_SOLID,
         {
             "........",
             ".#####..",
             ".#+++#..",
             ".#+++#..",
             ".#####..",
             "........",
         }},
        {"corners given the other way round",
         {6, 5, 1, 1},
         PS_SOLID,
         {
             "........",
             ".#####..",
             ".#+++#..",
             ".#+++#..",
             ".#####..",
             "........",
         }},
        {"a null pen leaves the whole rectangle to the brush",
         {1, 1, 6, 5},
         PS_NULL,
         {
             "........",
             ".+++++..",
             ".+++++..",
             ".+++++..",
             ".+++++..",
             "........",
         }},
        {"one pixel wide is all outline",
         {1, 1, 2, 5},
         PS_SOLID,
         {
             "........",
             ".#......",
             ".#......",
             ".#......",
             ".#......",
             "........",
         }},
        {"no width draws nothing",
         {1, 1, 1, 5},
         PS_SOLID,
         {
             "........",
             "........",
             "........",
             "........",
             "........",
             "........",
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s(8, 6);
        Pens p(s.dc(), CreatePen(c.penStyle, 1, RGB(0, 0, 0)));
        EXPECT_TRUE(Rectangle(s.dc(), c.rect.left, c.rect.top, c.rect.right, c.rect.bottom));
        EXPECT_EQ(s.Pixels(), c.want);
        DeleteObject(SelectObject(s.dc(), Stock(BLACK_PEN)));
    }
}

TEST(RectanglePixels, WidePenIsCentredOnTheOutline) {
    // Outline path x = 2 and 8, y = 2 and 7; a 3-pixel pen covers one more
    // pixel on each side of it.
    Surface s(11, 10);
    Pens p(s.dc(), CreatePen(PS_SOLID, 3, RGB(0, 0, 0)));
    Rectangle(s.dc(), 2, 2, 9, 8);
    EXPECT_EQ(s.Pixels(), (Picture{
                              "...........",
                              ".#########.",
                              ".#########.",
                              ".#########.",
                              ".###+++###.",
                              ".###+++###.",
                              ".#########.",
                              ".#########.",
                              ".#########.",
                              "...........",
                          }));
    DeleteObject(SelectObject(s.dc(), Stock(BLACK_PEN)));
}

// Pixel centres inside the ellipse inscribed in the rectangle, in doubled
// coordinates: (2x + 1 - w)^2 h^2 + (2y + 1 - h)^2 w^2 <= w^2 h^2.
bool InEllipse(int w, int h, int x, int y) {
    if (x < 0 || y < 0 || x >= w || y >= h) {
        return false;
    }
    const std::int64_t dx = 2 * x + 1 - w;
    const std::int64_t dy = 2 * y + 1 - h;
    return dx * dx * h * h + dy * dy * w * w <= std::int64_t{w} * w * h * h;
}

TEST(EllipsePixels, SmallShapes) {
    struct Case {
        SIZE size;
        Picture want;
    };
    const Case cases[] = {
        {{10, 10},
         {
             "...####...",
             ".##++++##.",
             ".#++++++#.",
             "#++++++++#",
             "#++++++++#",
             "#++++++++#",
             "#++++++++#",
             ".#++++++#.",
             ".##++++##.",
             "...####...",
         }},
        {{5, 3},
         {
             ".###.",
             "#+++#",
             ".###.",
         }},
        {{3, 3},
         {
             "###",
             "#+#",
             "###",
         }},
        {{1, 1}, {"#"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.cx) + "x" + std::to_string(c.size.cy));
        Surface s(c.size.cx, c.size.cy);
        Pens p(s.dc());
        Ellipse(s.dc(), 0, 0, c.size.cx, c.size.cy);
        EXPECT_EQ(s.Pixels(), c.want);
    }
}

TEST(EllipsePixels, FillIsThePixelCentresInsideAndOutlineItsEdge) {
    for (int w = 1; w <= 13; ++w) {
        for (int h = 1; h <= 13; ++h) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
            Surface fill(w + 2, h + 2);
            {
                Pens p(fill.dc(), Stock(NULL_PEN), Stock(BLACK_BRUSH));
                Ellipse(fill.dc(), 1, 1, w + 1, h + 1);
            }
            Surface outline(w + 2, h + 2);
            {
                Pens p(outline.dc(), Stock(BLACK_PEN), Stock(NULL_BRUSH));
                Ellipse(outline.dc(), 1, 1, w + 1, h + 1);
            }
            for (int y = 0; y < h + 2; ++y) {
                for (int x = 0; x < w + 2; ++x) {
                    const bool in = InEllipse(w, h, x - 1, y - 1);
                    const bool edge =
                        in && (!InEllipse(w, h, x - 2, y - 1) || !InEllipse(w, h, x, y - 1) ||
                               !InEllipse(w, h, x - 1, y - 2) || !InEllipse(w, h, x - 1, y));
                    ASSERT_EQ(fill.At(x, y) == RGB(0, 0, 0), in) << x << "," << y;
                    ASSERT_EQ(outline.At(x, y) == RGB(0, 0, 0), edge) << x << "," << y;
                }
            }
        }
    }
}

TEST(RoundRectPixels, CornersAreQuarterEllipses) {
    struct Case {
        const char* name;
        SIZE corner;
        Picture want;
    };
    const Case cases[] = {
        {"4 by 4 corners",
         {4, 4},
         {
             ".########.",
             "#++++++++#",
             "#++++++++#",
             "#++++++++#",
             "#++++++++#",
             "#++++++++#",
             "#++++++++#",
             ".########.",
         }},
        {"no corners is a rectangle",
         {0, 0},
         {
             "##########",
             "#++++++++#",
             "#++++++++#",
             "#++++++++#",
             "#++++++++#",
             "#++++++++#",
             "#++++++++#",
             "##########",
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s(10, 8);
        Pens p(s.dc());
        RoundRect(s.dc(), 0, 0, 10, 8, c.corner.cx, c.corner.cy);
        EXPECT_EQ(s.Pixels(), c.want);
    }
    // Corners as large as the rectangle make the ellipse.
    Surface round(10, 8), ellipse(10, 8);
    {
        Pens p(round.dc());
        RoundRect(round.dc(), 0, 0, 10, 8, 50, 50);
    }
    {
        Pens p(ellipse.dc());
        Ellipse(ellipse.dc(), 0, 0, 10, 8);
    }
    EXPECT_EQ(round.Pixels(), ellipse.Pixels());
}

TEST(LinePixels, EndPointIsLeftOut) {
    struct Case {
        const char* name;
        POINT from, to;
        Picture want;
    };
    const Case cases[] = {
        {"right",
         {0, 0},
         {5, 0},
         {
             "#####...",
             "........",
             "........",
         }},
        {"left",
         {5, 0},
         {0, 0},
         {
             ".#####..",
             "........",
             "........",
         }},
        {"down",
         {1, 0},
         {1, 2},
         {
             ".#......",
             ".#......",
             "........",
         }},
        {"shallow: nearest pixel to the line",
         {0, 0},
         {7, 2},
         {
             "##......",
             "..####..",
             "......#.",
         }},
        {"a point draws nothing",
         {3, 1},
         {3, 1},
         {
             "........",
             "........",
             "........",
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s(8, 3);
        MoveTo(s.dc(), c.from.x, c.from.y);
        EXPECT_TRUE(LineTo(s.dc(), c.to.x, c.to.y));
        EXPECT_EQ(s.Pixels(), c.want);
    }
}

TEST(LinePixels, CurrentPositionMovesAndPolylinePaintsInnerVerticesOnce) {
    Surface s(5, 5);
    SetROP2(s.dc(), R2_NOT);  // a pixel painted twice would come back white
    EXPECT_EQ(MoveTo(s.dc(), 0, 0), static_cast<DWORD>(MAKELONG(0, 0)));
    LineTo(s.dc(), 3, 0);
    LineTo(s.dc(), 3, 3);
    EXPECT_EQ(MoveTo(s.dc(), 0, 0), static_cast<DWORD>(MAKELONG(3, 3)));
    const Picture lines = s.Pixels();
    EXPECT_EQ(lines, (Picture{
                         "####.",
                         "...#.",
                         "...#.",
                         ".....",
                         ".....",
                     }));

    Surface poly(5, 5);
    SetROP2(poly.dc(), R2_NOT);
    const POINT path[] = {{0, 0}, {3, 0}, {3, 3}};
    EXPECT_TRUE(Polyline(poly.dc(), path, 3));
    EXPECT_EQ(poly.Pixels(), lines);

    // A closed polyline: its first point is painted by the first segment
    // only.
    Surface ring(5, 5);
    SetROP2(ring.dc(), R2_NOT);
    const POINT square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
    Polyline(ring.dc(), square, 5);
    EXPECT_EQ(ring.Pixels(), (Picture{
                                 "#####",
                                 "#...#",
                                 "#...#",
                                 "#...#",
                                 "#####",
                             }));
}

TEST(PolygonPixels, EvenOddLeavesTheStarsCentreOpen) {
    const POINT star[] = {{10, 0}, {16, 20}, {0, 7}, {20, 7}, {4, 20}};
    struct Case {
        int mode;
        COLORREF centre;
    };
    for (const Case c : {Case{ALTERNATE, RGB(255, 255, 255)}, Case{WINDING, RGB(0, 0, 0)}}) {
        SCOPED_TRACE(c.mode);
        Surface s(21, 21);
        Pens p(s.dc(), Stock(NULL_PEN), Stock(BLACK_BRUSH));
        EXPECT_EQ(SetPolyFillMode(s.dc(), c.mode), ALTERNATE);
        EXPECT_TRUE(Polygon(s.dc(), star, 5));
        EXPECT_EQ(s.At(10, 10), c.centre);
        EXPECT_EQ(s.At(10, 3), RGB(0, 0, 0)) << "a point of the star";
        EXPECT_EQ(s.At(1, 1), RGB(255, 255, 255));
    }
}

TEST(PolygonPixels, ClosedOutlineThroughEveryVertex) {
    Surface s(6, 6);
    Pens p(s.dc(), Stock(BLACK_PEN), Stock(NULL_BRUSH));
    SetROP2(s.dc(), R2_NOT);
    const POINT square[] = {{1, 1}, {4, 1}, {4, 4}, {1, 4}};
    Polygon(s.dc(), square, 4);
    EXPECT_EQ(s.Pixels(), (Picture{
                              "......",
                              ".####.",
                              ".#..#.",
                              ".#..#.",
                              ".####.",
                              "......",
                          }));
}

// Quadrants of Ellipse(0, 0, 20, 20), centre point (10, 10): east (20, 10),
// north (10, 0), west (0, 10), south (10, 20). A quadrant arc keeps the
// outline pixels whose centres lie in it.
constexpr int kN = 20;
struct Quadrant {
    const char* name;
    POINT start, end;
    int x0, x1, y0, y1;  // the pixels of the quadrant
};
const Quadrant kQuadrants[] = {
    {"east to north", {20, 10}, {10, 0}, 10, 19, 0, 9},
    {"north to west", {10, 0}, {0, 10}, 0, 9, 0, 9},
    {"west to south", {0, 10}, {10, 20}, 0, 9, 10, 19},
    {"south to east", {10, 20}, {20, 10}, 10, 19, 10, 19},
};

bool OnCircleEdge(int x, int y) {
    return InEllipse(kN, kN, x, y) &&
           (!InEllipse(kN, kN, x - 1, y) || !InEllipse(kN, kN, x + 1, y) ||
            !InEllipse(kN, kN, x, y - 1) || !InEllipse(kN, kN, x, y + 1));
}

bool InQuadrant(const Quadrant& q, int x, int y) {
    return x >= q.x0 && x <= q.x1 && y >= q.y0 && y <= q.y1;
}

TEST(ArcPixels, QuadrantsRunCounterclockwise) {
    for (const Quadrant& q : kQuadrants) {
        SCOPED_TRACE(q.name);
        Surface s(kN, kN);
        EXPECT_TRUE(Arc(s.dc(), 0, 0, kN, kN, q.start.x, q.start.y, q.end.x, q.end.y));
        // The other way round is the other three quadrants.
        Surface rest(kN, kN);
        Arc(rest.dc(), 0, 0, kN, kN, q.end.x, q.end.y, q.start.x, q.start.y);
        for (int y = 0; y < kN; ++y) {
            for (int x = 0; x < kN; ++x) {
                const bool in = InQuadrant(q, x, y);
                ASSERT_EQ(s.At(x, y) == RGB(0, 0, 0), in && OnCircleEdge(x, y)) << x << "," << y;
                ASSERT_EQ(rest.At(x, y) == RGB(0, 0, 0), !in && OnCircleEdge(x, y))
                    << x << "," << y;
            }
        }
    }
}

TEST(ArcPixels, OneDirectionIsTheWholeEllipse) {
    Surface whole(10, 10), ellipse(10, 10);
    // Both points east of the centre, at different distances.
    Arc(whole.dc(), 0, 0, 10, 10, 7, 5, 30, 5);
    {
        Pens p(ellipse.dc(), Stock(BLACK_PEN), Stock(NULL_BRUSH));
        Ellipse(ellipse.dc(), 0, 0, 10, 10);
    }
    EXPECT_EQ(whole.Pixels(), ellipse.Pixels());
}

TEST(PiePixels, QuadrantPiesAndChordsFillTheirQuadrant) {
    for (const Quadrant& q : kQuadrants) {
        SCOPED_TRACE(q.name);
        Surface pie(kN, kN);
        {
            Pens p(pie.dc(), Stock(BLACK_PEN), Stock(GRAY_BRUSH));
            EXPECT_TRUE(Pie(pie.dc(), 0, 0, kN, kN, q.start.x, q.start.y, q.end.x, q.end.y));
        }
        Surface chord(kN, kN);
        {
            Pens p(chord.dc(), Stock(BLACK_PEN), Stock(GRAY_BRUSH));
            EXPECT_TRUE(Chord(chord.dc(), 0, 0, kN, kN, q.start.x, q.start.y, q.end.x, q.end.y));
        }
        // The pie's radii meet at the centre pixel (10, 10), one row and
        // column past the quadrant.
        const bool left = q.x0 == 0, top = q.y0 == 0;
        const int px0 = left ? 0 : 10, px1 = left ? 10 : 19;
        const int py0 = top ? 0 : 10, py1 = top ? 10 : 19;
        for (int y = 0; y < kN; ++y) {
            for (int x = 0; x < kN; ++x) {
                if (x < px0 || x > px1 || y < py0 || y > py1) {
                    ASSERT_EQ(pie.At(x, y), RGB(255, 255, 255)) << "pie " << x << "," << y;
                    ASSERT_EQ(chord.At(x, y), RGB(255, 255, 255)) << "chord " << x << "," << y;
                }
                if (InQuadrant(q, x, y) && OnCircleEdge(x, y)) {
                    ASSERT_EQ(pie.At(x, y), RGB(0, 0, 0)) << "pie arc " << x << "," << y;
                    ASSERT_EQ(chord.At(x, y), RGB(0, 0, 0)) << "chord arc " << x << "," << y;
                }
            }
        }
        EXPECT_EQ(pie.At(10, 10), RGB(0, 0, 0)) << "the radii meet at the centre";
        EXPECT_EQ(chord.At(10, 10), RGB(255, 255, 255)) << "the chord cuts the centre off";
        // Near the centre the pie is filled and the chord is not; near the
        // arc both are.
        const int cx = left ? 7 : 12, cy = top ? 7 : 12;
        EXPECT_EQ(pie.At(cx, cy), RGB(128, 128, 128));
        EXPECT_EQ(chord.At(cx, cy), RGB(255, 255, 255));
        const int ax = left ? 3 : 16, ay = top ? 3 : 16;
        EXPECT_EQ(pie.At(ax, ay), RGB(128, 128, 128));
        EXPECT_EQ(chord.At(ax, ay), RGB(128, 128, 128));
    }
}

TEST(StyledPens, DashesAndGapsAlongALine) {
    // Patterns: dash 18 on 6 off, dot 3 on 3 off, dash-dot 9 6 3 6,
    // dash-dot-dot 9 3 3 3 3 3; '#' pen, 'o' the gap.
    struct Case {
        int style;
        std::string row;
    };
    const Case cases[] = {
        {PS_DASH, "##################oooooo################"},
        {PS_DOT, "###ooo###ooo###ooo###ooo###ooo###ooo###o"},
        {PS_DASHDOT, "#########oooooo###oooooo#########oooooo#"},
        {PS_DASHDOTDOT, "#########ooo###ooo###ooo#########ooo###o"},
    };
    for (const Case& c : cases) {
        for (int mode : {TRANSPARENT, OPAQUE}) {
            SCOPED_TRACE(std::to_string(c.style) + (mode == OPAQUE ? " opaque" : " transparent"));
            // Grey underneath, so untouched gaps show; a grey background
            // colour, so painted gaps show the same way.
            Surface s(41, 1, false, mode == OPAQUE ? RGB(255, 255, 255) : RGB(128, 128, 128));
            Selected pen(s.dc(), CreatePen(c.style, 1, RGB(0, 0, 0)));
            SetBkMode(s.dc(), mode);
            SetBkColor(s.dc(), RGB(128, 128, 128));
            MoveTo(s.dc(), 0, 0);
            LineTo(s.dc(), 40, 0);
            const char last = mode == OPAQUE ? '.' : 'o';
            EXPECT_EQ(s.Pixels()[0], c.row + last);
        }
    }
}

TEST(StyledPens, WideStyledPensDrawSolid) {
    Surface s(30, 3);
    Selected pen(s.dc(), CreatePen(PS_DOT, 3, RGB(0, 0, 0)));
    MoveTo(s.dc(), 0, 1);
    LineTo(s.dc(), 30, 1);
    EXPECT_EQ(s.Pixels()[1], std::string(30, '#'));
}

// Each raster operation by its definition, bitwise on 0xRRGGBB.
struct Rop {
    int code;
    std::function<std::uint32_t(std::uint32_t, std::uint32_t)> f;
};
const Rop kRops[] = {
    {R2_BLACK, [](std::uint32_t, std::uint32_t) { return 0u; }},
    {R2_NOTMERGEPEN, [](std::uint32_t p, std::uint32_t d) { return ~(p | d); }},
    {R2_MASKNOTPEN, [](std::uint32_t p, std::uint32_t d) { return ~p & d; }},
    {R2_NOTCOPYPEN, [](std::uint32_t p, std::uint32_t) { return ~p; }},
    {R2_MASKPENNOT, [](std::uint32_t p, std::uint32_t d) { return p & ~d; }},
    {R2_NOT, [](std::uint32_t, std::uint32_t d) { return ~d; }},
    {R2_XORPEN, [](std::uint32_t p, std::uint32_t d) { return p ^ d; }},
    {R2_NOTMASKPEN, [](std::uint32_t p, std::uint32_t d) { return ~(p & d); }},
    {R2_MASKPEN, [](std::uint32_t p, std::uint32_t d) { return p & d; }},
    {R2_NOTXORPEN, [](std::uint32_t p, std::uint32_t d) { return ~(p ^ d); }},
    {R2_NOP, [](std::uint32_t, std::uint32_t d) { return d; }},
    {R2_MERGENOTPEN, [](std::uint32_t p, std::uint32_t d) { return ~p | d; }},
    {R2_COPYPEN, [](std::uint32_t p, std::uint32_t) { return p; }},
    {R2_MERGEPENNOT, [](std::uint32_t p, std::uint32_t d) { return p | ~d; }},
    {R2_MERGEPEN, [](std::uint32_t p, std::uint32_t d) { return p | d; }},
    {R2_WHITE, [](std::uint32_t, std::uint32_t) { return 0xFFFFFFu; }},
};

TEST(RasterOperations, EveryCodeOnOutlineAndFill) {
    const COLORREF destinations[] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(128, 128, 128)};
    constexpr std::uint32_t kNoFill = 0xFFFFFFFFu;
    const std::pair<int, std::uint32_t> brushes[] = {
        {WHITE_BRUSH, 0xFFFFFF},  {LTGRAY_BRUSH, 0xC0C0C0}, {GRAY_BRUSH, 0x808080},
        {DKGRAY_BRUSH, 0x404040}, {BLACK_BRUSH, 0x000000},  {NULL_BRUSH, kNoFill}};
    for (const Rop& rop : kRops) {
        for (COLORREF dest : destinations) {
            for (const auto& [brush, brushColor] : brushes) {
                SCOPED_TRACE("rop " + std::to_string(rop.code) + " dest " + std::to_string(dest) +
                             " brush " + std::to_string(brush));
                Surface s(4, 4, false, dest);
                Pens p(s.dc(), Stock(BLACK_PEN), Stock(brush));
                EXPECT_EQ(SetROP2(s.dc(), rop.code), R2_COPYPEN);
                EXPECT_EQ(GetROP2(s.dc()), rop.code);
                Rectangle(s.dc(), 0, 0, 4, 4);
                const std::uint32_t d = dest & 0xFFFFFF;  // greys read the same either way
                EXPECT_EQ(s.At(0, 0), rop.f(0, d) & 0xFFFFFF) << "outline";
                const std::uint32_t fill = brushColor == kNoFill ? d : rop.f(brushColor, d);
                EXPECT_EQ(s.At(1, 1), fill & 0xFFFFFF) << "fill";
            }
        }
    }
}

// Draws each primitive once with the given raster operation, black pen and
// brush, black background colour for the gaps of a dotted pen.
void DrawAll(HDC dc, int rop) {
    SetROP2(dc, rop);
    SetBkColor(dc, RGB(0, 0, 0));
    HGDIOBJ oldBrush = SelectObject(dc, Stock(BLACK_BRUSH));
    HPEN wide = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
    HPEN dotted = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, wide);
    Rectangle(dc, 2, 2, 12, 10);
    Ellipse(dc, 14, 2, 26, 12);
    RoundRect(dc, 28, 2, 40, 12, 6, 6);
    const POINT star[] = {{10, 14}, {16, 34}, {0, 21}, {20, 21}, {4, 34}};
    Polygon(dc, star, 5);
    Pie(dc, 22, 14, 36, 28, 36, 21, 29, 14);
    SelectObject(dc, dotted);
    Chord(dc, 24, 28, 40, 40, 24, 34, 40, 34);
    const POINT zigzag[] = {{0, 38}, {20, 36}, {2, 36}, {18, 39}};
    Polyline(dc, zigzag, 4);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(wide);
    DeleteObject(dotted);
}

TEST(RasterOperations, EachPixelOfAPrimitiveIsCombinedOnce) {
    // Inverting white paints black exactly where copying black does; a
    // pixel combined twice would come back white.
    Surface inverted(40, 40), copied(40, 40);
    DrawAll(inverted.dc(), R2_NOT);
    DrawAll(copied.dc(), R2_COPYPEN);
    EXPECT_GT(copied.Count(RGB(0, 0, 0)), 500);
    EXPECT_EQ(inverted.Pixels(), copied.Pixels());
}

TEST(RasterOperations, NotTwiceRestoresTheImage) {
    Surface s(40, 40);
    // Something other than one colour underneath.
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            SetPixel(s.dc(), x, y, RGB(x * 6, y * 6, (x * y) & 0xFF));
        }
    }
    const QImage before = s.Copy();
    DrawAll(s.dc(), R2_NOT);
    EXPECT_NE(s.Copy(), before);
    DrawAll(s.dc(), R2_NOT);
    EXPECT_EQ(s.Copy(), before);
}

TEST(Monochrome, GreyBrushesAreDitheredAndColoursThresholded) {
    struct Case {
        int brush;
        int minBlack, maxBlack;  // of 256 pixels
    };
    const Case cases[] = {
        {WHITE_BRUSH, 0, 0},      {LTGRAY_BRUSH, 1, 127},  {GRAY_BRUSH, 1, 255},
        {DKGRAY_BRUSH, 129, 255}, {BLACK_BRUSH, 256, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brush);
        Surface s(16, 16, true);
        const RECT r{0, 0, 16, 16};
        FillRect(s.dc(), &r, Stock(c.brush));
        const int black = s.Count(RGB(0, 0, 0));
        EXPECT_EQ(black + s.Count(RGB(255, 255, 255)), 256) << "black and white only";
        EXPECT_GE(black, c.minBlack);
        EXPECT_LE(black, c.maxBlack);
    }
    // The pattern is tied to the surface, not to the shape: two halves give
    // the same pixels as one fill.
    Surface whole(16, 16, true), halves(16, 16, true);
    const RECT all{0, 0, 16, 16}, left{0, 0, 5, 16}, right{5, 0, 16, 16};
    FillRect(whole.dc(), &all, Stock(GRAY_BRUSH));
    FillRect(halves.dc(), &left, Stock(GRAY_BRUSH));
    FillRect(halves.dc(), &right, Stock(GRAY_BRUSH));
    EXPECT_EQ(whole.Pixels(), halves.Pixels());

    // Pens and solid brushes of other colours become black or white.
    Surface s(8, 4, true);
    Selected light(s.dc(), CreatePen(PS_SOLID, 1, RGB(200, 200, 200)));
    Selected dark(s.dc(), CreateSolidBrush(RGB(100, 100, 100)));
    s.Fill(RGB(0, 0, 0));
    Rectangle(s.dc(), 0, 0, 8, 4);
    EXPECT_EQ(s.Pixels(), (Picture{
                              "........",
                              ".######.",
                              ".######.",
                              "........",
                          }));
}

TEST(Monochrome, GreyShapeOnAMonochromeBitmapLeavesBlackPixels) {
    for (int brush : {LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH}) {
        Surface s(12, 12, true);
        Pens p(s.dc(), Stock(NULL_PEN), Stock(brush));
        Ellipse(s.dc(), 0, 0, 12, 12);
        EXPECT_GT(s.Count(RGB(0, 0, 0)), 0) << brush;
    }
    Surface s(12, 12, true);
    Pens p(s.dc(), Stock(NULL_PEN), Stock(WHITE_BRUSH));
    Ellipse(s.dc(), 0, 0, 12, 12);
    EXPECT_EQ(s.Count(RGB(0, 0, 0)), 0);
}

TEST(BadInput, HugeAndDegenerateShapesStayOnTheSurface) {
    constexpr int kBig = 2'000'000'000;
    Surface s(16, 16);
    Pens p(s.dc(), Stock(BLACK_PEN), Stock(BLACK_BRUSH));
    // A huge ellipse around the surface fills it.
    EXPECT_TRUE(Ellipse(s.dc(), -kBig, -kBig, kBig, kBig));
    EXPECT_EQ(s.Count(RGB(0, 0, 0)), 256);
    s.Fill(RGB(255, 255, 255));
    MoveTo(s.dc(), -kBig, -kBig);
    EXPECT_TRUE(LineTo(s.dc(), kBig, kBig));
    EXPECT_GT(s.Count(RGB(0, 0, 0)), 0);
    // Huge pens and styled outlines of huge shapes.
    Selected wide(s.dc(), CreatePen(PS_SOLID, kBig, RGB(0, 0, 0)));
    EXPECT_TRUE(Rectangle(s.dc(), 4, 4, 8, 8));
    Selected dotted(s.dc(), CreatePen(PS_DOT, 1, RGB(0, 0, 0)));
    EXPECT_TRUE(Arc(s.dc(), -kBig, -kBig, kBig, kBig, 0, 0, 0, 0));
    EXPECT_TRUE(RoundRect(s.dc(), -kBig, 3, kBig, 9, kBig, -kBig));
    const POINT far[] = {{-kBig, 0}, {kBig, 8}, {0, kBig}};
    EXPECT_TRUE(Polygon(s.dc(), far, 3));
    EXPECT_TRUE(Pie(s.dc(), 0, 0, 0, 0, 1, 1, 1, 1));
    EXPECT_TRUE(Chord(s.dc(), 3, 3, 4, 4, 3, 3, 3, 3));

    // Counts and pointers that say nothing.
    const POINT one[] = {{1, 1}};
    EXPECT_FALSE(Polygon(s.dc(), one, 1));
    EXPECT_FALSE(Polygon(s.dc(), nullptr, 3));
    EXPECT_FALSE(Polyline(s.dc(), one, 0));
    EXPECT_FALSE(Polyline(s.dc(), one, -5));
    // Surfaces that are not there.
    EXPECT_FALSE(Rectangle(HDC(0xDEAD), 0, 0, 4, 4));
    EXPECT_FALSE(LineTo(HDC(), 4, 4));
    EXPECT_EQ(GetPixel(HDC(0xDEAD), 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(GetPixel(s.dc(), 16, 0), 0xFFFFFFFFu);
    EXPECT_EQ(SetPixel(s.dc(), -1, 0, RGB(0, 0, 0)), 0xFFFFFFFFu);
    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    EXPECT_FALSE(Ellipse(ic, 0, 0, 4, 4)) << "an information context has no pixels";
    DeleteDC(ic);
}

TEST(Pixels, SetPixelAndGetPixel) {
    Surface colour(4, 1);
    EXPECT_EQ(SetPixel(colour.dc(), 1, 0, RGB(10, 20, 30)), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(colour.dc(), 1, 0), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(colour.dc(), 0, 0), RGB(255, 255, 255));
    // A monochrome surface keeps the nearer of black and white.
    Surface mono(4, 1, true);
    EXPECT_EQ(SetPixel(mono.dc(), 0, 0, RGB(200, 200, 200)), RGB(255, 255, 255));
    EXPECT_EQ(SetPixel(mono.dc(), 1, 0, RGB(60, 60, 60)), RGB(0, 0, 0));
    EXPECT_EQ(mono.Pixels()[0], ".#..");
}

}  // namespace
