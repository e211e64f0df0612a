// The span rasteriser against the mask rasteriser it replaced: random
// primitives of every kind, with every pen, brush, raster operation,
// background mode, mapping and clip, drawn on both and compared pixel for
// pixel. The seed is fixed, so a failure names a case that reproduces.
//
// QUILLMAR_RASTER_CASES=n runs n cases per group instead of the default.
#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/drawing/gdi.h"
#include "platform/drawing/internal/gdi_internal.h"
#include "tests/platform/pixel_surface.h"
#include "tests/platform/raster_oracle.h"

namespace {

using pixeltest::Surface;

enum class Kind { Line, Polyline, Polygon, Rectangle, RoundRect, Ellipse, Arc, Pie, Chord };
constexpr const char* kKindNames[] = {"Line",    "Polyline", "Polygon", "Rectangle", "RoundRect",
                                      "Ellipse", "Arc",      "Pie",     "Chord"};

struct Case {
    Kind kind = Kind::Line;
    bool mono = false;
    int penStyle = PS_SOLID;
    int penWidth = 1;
    COLORREF penColor = 0;
    int brush = -1;  // a stock brush, or -1 for a solid colour
    COLORREF brushColor = 0;
    int rop = R2_COPYPEN;
    int bkMode = OPAQUE;
    COLORREF bkColor = 0;
    int fillMode = ALTERNATE;
    bool scaled = false;  // anisotropic mapping
    int winExtX = 1, winExtY = 1, vpExtX = 1, vpExtY = 1, winOrgX = 0, winOrgY = 0;
    int vpOrgX = 0, vpOrgY = 0;
    std::vector<QRect> clip;  // device rectangles; empty: not clipped
    std::vector<POINT> pts;   // corners, directions or points
    std::uint32_t backdrop = 0;
};

std::string Describe(const Case& c, std::uint32_t seed, int index) {
    std::ostringstream o;
    o << "seed " << seed << " case " << index << ": " << kKindNames[static_cast<int>(c.kind)]
      << (c.mono ? " mono" : " colour") << " pen style " << c.penStyle << " width " << c.penWidth
      << " colour " << std::hex << c.penColor << std::dec << " brush " << c.brush << " colour "
      << std::hex << c.brushColor << std::dec << " rop " << c.rop << " bk "
      << (c.bkMode == OPAQUE ? "opaque " : "transparent ") << std::hex << c.bkColor << std::dec
      << " fill " << (c.fillMode == WINDING ? "winding" : "alternate");
    if (c.scaled) {
        o << " window ext " << c.winExtX << "," << c.winExtY << " org " << c.winOrgX << ","
          << c.winOrgY << " viewport ext " << c.vpExtX << "," << c.vpExtY << " org " << c.vpOrgX
          << "," << c.vpOrgY;
    }
    for (const QRect& r : c.clip) {
        o << " clip " << r.left() << "," << r.top() << " " << r.width() << "x" << r.height();
    }
    o << " points";
    for (const POINT& p : c.pts) {
        o << " (" << p.x << "," << p.y << ")";
    }
    return o.str();
}

constexpr int kW = 72;
constexpr int kH = 56;

class Random {
  public:
    explicit Random(std::uint32_t seed) : gen_(seed) {}
    // In [lo, hi].
    int In(int lo, int hi) {
        return lo + static_cast<int>(gen_() % static_cast<std::uint32_t>(hi - lo + 1));
    }
    bool Chance(int percent) { return In(0, 99) < percent; }
    std::uint32_t Bits() { return gen_(); }

  private:
    std::mt19937 gen_;
};

COLORREF AnyColour(Random& r) {
    static constexpr COLORREF kGreys[] = {RGB(0, 0, 0), RGB(64, 64, 64), RGB(128, 128, 128),
                                          RGB(192, 192, 192), RGB(255, 255, 255)};
    if (r.Chance(70)) {
        return kGreys[r.In(0, 4)];
    }
    return RGB(r.In(0, 255), r.In(0, 255), r.In(0, 255));
}

// Mostly within the surface, sometimes far out, sometimes degenerate.
int Coord(Random& r, int size) {
    if (r.Chance(8)) {
        return r.In(-3 * size, 4 * size);
    }
    return r.In(-6, size + 6);
}

Case MakeCase(Random& r, Kind kind) {
    Case c;
    c.kind = kind;
    c.mono = r.Chance(25);
    static constexpr int kStyles[] = {PS_SOLID,   PS_DASH,       PS_DOT,
                                      PS_DASHDOT, PS_DASHDOTDOT, PS_NULL};
    c.penStyle = kStyles[r.In(0, 5)];
    const int w = r.In(0, 9);
    c.penWidth = w <= 3 ? w : (w <= 7 ? r.In(1, 3) : r.In(4, 24));
    c.penColor = AnyColour(r);
    c.brush = r.Chance(60) ? r.In(0, 5) : -1;  // WHITE .. NULL_BRUSH
    c.brushColor = AnyColour(r);
    c.rop = r.Chance(40) ? R2_COPYPEN : r.In(R2_BLACK, R2_WHITE);
    c.bkMode = r.Chance(50) ? OPAQUE : TRANSPARENT;
    c.bkColor = AnyColour(r);
    c.fillMode = r.Chance(50) ? ALTERNATE : WINDING;
    c.scaled = r.Chance(20);
    if (c.scaled) {
        c.winExtX = r.In(1, 8) * (r.Chance(15) ? -1 : 1);
        c.winExtY = r.In(1, 8) * (r.Chance(15) ? -1 : 1);
        c.vpExtX = r.In(1, 8);
        c.vpExtY = r.In(1, 8);
        c.winOrgX = r.In(-10, 10);
        c.winOrgY = r.In(-10, 10);
        c.vpOrgX = r.In(-10, 10);
        c.vpOrgY = r.In(-10, 10);
    }
    if (r.Chance(35)) {
        const int n = r.In(1, 3);
        for (int i = 0; i < n; ++i) {
            const int x = r.In(-4, kW - 4);
            const int y = r.In(-4, kH - 4);
            c.clip.emplace_back(x, y, r.In(0, kW / 2), r.In(0, kH / 2));
        }
    }
    auto pt = [&]() { return POINT{Coord(r, kW), Coord(r, kH)}; };
    switch (kind) {
        case Kind::Line:
            c.pts = {pt(), pt()};
            break;
        case Kind::Polyline:
        case Kind::Polygon: {
            const int n = r.In(2, 9);
            for (int i = 0; i < n; ++i) {
                c.pts.push_back(pt());
            }
            if (r.Chance(30)) {
                // A rotated rectangle, as the program draws turned shapes.
                const double cx = r.In(0, kW), cy = r.In(0, kH);
                const double hw = r.In(1, kW / 2), hh = r.In(1, kH / 2);
                const double a = r.In(0, 359) * 3.14159265358979 / 180;
                const double ca = std::cos(a), sa = std::sin(a);
                c.pts.clear();
                for (const auto& [sx, sy] : {std::pair(-1, -1), {1, -1}, {1, 1}, {-1, 1}}) {
                    const double x = sx * hw, y = sy * hh;
                    c.pts.push_back(POINT{static_cast<int>(std::lround(cx + x * ca - y * sa)),
                                          static_cast<int>(std::lround(cy + x * sa + y * ca))});
                }
            }
            break;
        }
        case Kind::Rectangle:
        case Kind::Ellipse:
            c.pts = {pt(), pt()};
            break;
        case Kind::RoundRect:
            c.pts = {pt(), pt(), POINT{r.In(-4, kW), r.In(-4, kH)}};
            break;
        case Kind::Arc:
        case Kind::Pie:
        case Kind::Chord:
            c.pts = {pt(), pt(), pt(), pt()};
            if (r.Chance(10)) {
                c.pts[3] = c.pts[2];  // the whole turn
            }
            break;
    }
    c.backdrop = r.Bits();
    return c;
}

// Backdrop, state and primitive on one surface, through either rasteriser.
// An 8-bit grey surface, as the pictures the program makes are drawn on.
class GreySurface {
  public:
    GreySurface(int width, int height, bool mono) {
        HDC display = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        dc_ = CreateCompatibleDC(display);
        DeleteDC(display);
        bitmap_ = CreateGreyBitmap(width, height, mono ? TRUE : FALSE);
        old_ = SelectObject(dc_, bitmap_);
    }
    ~GreySurface() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    GreySurface(const GreySurface&) = delete;
    GreySurface& operator=(const GreySurface&) = delete;
    HDC dc() const { return dc_; }
    QImage* Image() const { return &platform::detail::FindGdiObject(bitmap_)->image; }

  private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

template <class S>
QImage RenderOn(S& s, const Case& c, bool oracle);

// The span side may draw on a grey surface: its pixels must be the same.
QImage Render(const Case& c, bool oracle, bool grey = false) {
    if (grey) {
        GreySurface s(kW, kH, c.mono);
        return RenderOn(s, c, oracle);
    }
    Surface s(kW, kH, c.mono);
    return RenderOn(s, c, oracle);
}

template <class S>
QImage RenderOn(S& s, const Case& c, bool oracle) {
    QImage* img = s.Image();
    std::mt19937 noise(c.backdrop);
    const bool greyImage = img->format() == QImage::Format_Grayscale8;
    for (int y = 0; y < kH; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(img->scanLine(y));
        for (int x = 0; x < kW; ++x) {
            static constexpr std::uint32_t kGreys[] = {0xFF000000u, 0xFF404040u, 0xFF808080u,
                                                       0xFFC0C0C0u, 0xFFFFFFFFu};
            const std::uint32_t v = noise();
            const std::uint32_t p = c.mono ? ((v & 1) ? 0xFFFFFFFFu : 0xFF000000u) : kGreys[v % 5];
            if (greyImage) {
                img->scanLine(y)[x] = static_cast<uchar>(p);
            } else {
                row[x] = p;
            }
        }
    }
    const HDC dc = s.dc();
    const HPEN pen = CreatePen(c.penStyle, c.penWidth, c.penColor);
    const HBRUSH brush = c.brush >= 0 ? static_cast<HBRUSH>(GetStockObject(c.brush))
                                      : CreateSolidBrush(c.brushColor);
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    const HGDIOBJ oldBrush = SelectObject(dc, brush);
    SetROP2(dc, c.rop);
    SetBkMode(dc, c.bkMode);
    SetBkColor(dc, c.bkColor);
    SetPolyFillMode(dc, c.fillMode);
    if (c.scaled) {
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExt(dc, c.winExtX, c.winExtY);
        SetViewportExt(dc, c.vpExtX, c.vpExtY);
        SetWindowOrg(dc, c.winOrgX, c.winOrgY);
        SetViewportOrg(dc, c.vpOrgX, c.vpOrgY);
    }
    if (!c.clip.empty()) {
        platform::detail::DcState* state = platform::detail::FindDc(dc);
        QRegion region;
        for (const QRect& r : c.clip) {
            region += r;
        }
        state->clipped = true;
        state->clip = region;
    }
    const POINT* p = c.pts.data();
    const int n = static_cast<int>(c.pts.size());
    switch (c.kind) {
        case Kind::Line:
            if (oracle) {
                rasteroracle::Line(dc, p[0].x, p[0].y, p[1].x, p[1].y);
            } else {
                MoveTo(dc, p[0].x, p[0].y);
                LineTo(dc, p[1].x, p[1].y);
            }
            break;
        case Kind::Polyline:
            oracle ? rasteroracle::Polyline(dc, p, n) : Polyline(dc, p, n);
            break;
        case Kind::Polygon:
            oracle ? rasteroracle::Polygon(dc, p, n) : Polygon(dc, p, n);
            break;
        case Kind::Rectangle:
            oracle ? rasteroracle::Rectangle(dc, p[0].x, p[0].y, p[1].x, p[1].y)
                   : Rectangle(dc, p[0].x, p[0].y, p[1].x, p[1].y);
            break;
        case Kind::RoundRect:
            oracle ? rasteroracle::RoundRect(dc, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y)
                   : RoundRect(dc, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
            break;
        case Kind::Ellipse:
            oracle ? rasteroracle::Ellipse(dc, p[0].x, p[0].y, p[1].x, p[1].y)
                   : Ellipse(dc, p[0].x, p[0].y, p[1].x, p[1].y);
            break;
        case Kind::Arc:
            oracle ? rasteroracle::Arc(dc, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x,
                                       p[3].y)
                   : Arc(dc, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
            break;
        case Kind::Pie:
            oracle ? rasteroracle::Pie(dc, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x,
                                       p[3].y)
                   : Pie(dc, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
            break;
        case Kind::Chord:
            oracle ? rasteroracle::Chord(dc, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x,
                                         p[3].y)
                   : Chord(dc, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
            break;
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    if (c.brush < 0) {
        DeleteObject(brush);
    }
    return img->copy();
}

// Where the two pictures first differ, or an empty string.
std::string FirstDifference(const QImage& want, const QImage& got) {
    for (int y = 0; y < want.height(); ++y) {
        for (int x = 0; x < want.width(); ++x) {
            if (want.pixel(x, y) != got.pixel(x, y)) {
                std::ostringstream o;
                o << "pixel (" << x << "," << y << ") oracle " << std::hex
                  << (want.pixel(x, y) & 0xFFFFFF) << " span " << (got.pixel(x, y) & 0xFFFFFF);
                return o.str();
            }
        }
    }
    return {};
}

int CasesPerKind() {
    if (const char* n = std::getenv("QUILLMAR_RASTER_CASES")) {
        const int v = std::atoi(n);
        if (v > 0) {
            return v;
        }
    }
    return 400;
}

class RasterDifferential : public ::testing::TestWithParam<Kind> {};

TEST_P(RasterDifferential, SpanRasteriserMatchesMaskOracle) {
    const Kind kind = GetParam();
    const std::uint32_t seed = 0x5EED0000u + static_cast<std::uint32_t>(kind);
    Random r(seed);
    const int n = CasesPerKind();
    int failures = 0;
    for (int i = 0; i < n && failures < 5; ++i) {
        const Case c = MakeCase(r, kind);
        const QImage want = Render(c, true);
        // Every other case on a grey surface.
        const bool grey = i % 2 == 1;
        const QImage got = Render(c, false, grey);
        const std::string diff = FirstDifference(want, got);
        if (!diff.empty()) {
            ADD_FAILURE() << Describe(c, seed, i) << (grey ? " (grey)" : "") << ": " << diff;
            ++failures;
        }
    }
}

// Shapes far larger than the surface, whose outline crosses it: directions
// from the centre beyond what is ordered without the arc tangent, corners
// past the 64-bit row arithmetic, and both sides of each bound.
TEST(RasterDifferentialLarge, HugeShapesCrossingTheSurface) {
    struct Big {
        Kind kind;
        int half;  // half the box's width and height
        int penStyle;
        int bkMode;
    };
    static constexpr Big kBig[] = {
        {Kind::Ellipse, 16383, PS_DASH, OPAQUE},         {Kind::Ellipse, 16384, PS_DOT, OPAQUE},
        {Kind::Ellipse, 40000, PS_DASHDOT, TRANSPARENT}, {Kind::Ellipse, 2097000, PS_DOT, OPAQUE},
        {Kind::Ellipse, 2098000, PS_DOT, OPAQUE},        {Kind::Ellipse, 6000000, PS_DASH, OPAQUE},
        {Kind::Arc, 2000000, PS_DASHDOTDOT, OPAQUE},     {Kind::Arc, 5000000, PS_DOT, TRANSPARENT},
        {Kind::Pie, 1500000, PS_DASH, OPAQUE},           {Kind::Pie, 30000000, PS_DOT, OPAQUE},
        {Kind::Chord, 3000000, PS_DASHDOT, OPAQUE},      {Kind::RoundRect, 20000, PS_DOT, OPAQUE},
    };
    for (const Big& b : kBig) {
        // The left end of the box on the surface, its top and bottom far
        // beyond; and one with the top of the outline crossing it instead.
        for (const bool top : {false, true}) {
            Case c;
            c.kind = b.kind;
            c.penStyle = b.penStyle;
            c.bkMode = b.bkMode;
            c.bkColor = RGB(128, 128, 128);
            c.brush = GRAY_BRUSH;
            const int l = top ? kW / 2 - b.half : 9;
            const int t = top ? 7 : kH / 2 - b.half;
            c.pts = {POINT{l, t}, POINT{l + 2 * b.half, t + 2 * b.half}};
            if (b.kind == Kind::RoundRect) {
                c.pts.push_back(POINT{b.half, b.half});
            } else if (b.kind != Kind::Ellipse) {
                // Round the part on the surface: from just above the
                // left end to just below it, or from the right to the left.
                if (top) {
                    c.pts.push_back(POINT{l + 2 * b.half, t + b.half});
                    c.pts.push_back(POINT{l, t + b.half});
                } else {
                    c.pts.push_back(POINT{l + b.half - 5, t + b.half - 3});
                    c.pts.push_back(POINT{l, t + b.half + 3});
                }
            }
            const QImage want = Render(c, true);
            const QImage got = Render(c, false);
            EXPECT_EQ(FirstDifference(want, got), "") << Describe(c, 0, b.half);
            // The outline does cross the surface.
            Case fillOnly = c;
            fillOnly.penStyle = PS_NULL;
            EXPECT_NE(FirstDifference(Render(fillOnly, false), got), "") << Describe(c, 0, b.half);
        }
    }
}

// Curves of many points shrunk to a few pixels, as a turned ellipse is
// drawn when zoomed out: most points repeat the one before, and a closed
// one may end on its first point. Styled pens number the pixels along the
// whole path, so a dropped or doubled segment shows.
TEST(RasterDifferentialCurves, RepeatedPointsDrawAsTheOracleDoes) {
    struct Curve {
        Kind kind;
        double rx, ry;
        int penStyle;
        int penWidth;
        bool closeOnFirst;  // the last point repeats the first
        bool clipped;
    };
    static constexpr Curve kCurves[] = {
        {Kind::Polygon, 6, 4, PS_DOT, 1, false, false},
        {Kind::Polygon, 6, 4, PS_DASHDOT, 1, true, false},
        {Kind::Polygon, 2, 1, PS_SOLID, 1, true, false},
        {Kind::Polygon, 0.4, 0.4, PS_DOT, 1, true, false},  // every point the same
        {Kind::Polygon, 11, 3, PS_DASHDOTDOT, 1, false, true},
        {Kind::Polygon, 9, 7, PS_SOLID, 3, true, true},
        {Kind::Polyline, 6, 4, PS_DOT, 1, true, false},
        {Kind::Polyline, 10, 2, PS_DASH, 1, false, true},
        {Kind::Polyline, 0.4, 0.4, PS_SOLID, 1, false, false},
    };
    for (const Curve& k : kCurves) {
        for (const int mode : {TRANSPARENT, OPAQUE}) {
            Case c;
            c.kind = k.kind;
            c.penStyle = k.penStyle;
            c.penWidth = k.penWidth;
            c.bkMode = mode;
            c.bkColor = RGB(128, 128, 128);
            c.brush = LTGRAY_BRUSH;
            c.rop = R2_XORPEN;
            c.penColor = RGB(255, 255, 255);
            c.backdrop = 0xFF404040u;
            if (k.clipped) {
                c.clip = {QRect(0, 0, kW, kH / 2 + 1), QRect(kW / 2, kH / 2 + 1, kW, kH)};
            }
            const double turn = 0.6;
            for (int i = 0; i < 180; ++i) {
                const double t = i * 6.283185308 / 179.0;
                const double x = k.rx * std::cos(t);
                const double y = k.ry * std::sin(t);
                c.pts.push_back(
                    POINT{kW / 2 + static_cast<int>(x * std::cos(turn) - y * std::sin(turn)),
                          kH / 2 + static_cast<int>(y * std::cos(turn) + x * std::sin(turn))});
            }
            if (k.closeOnFirst) {
                c.pts.push_back(c.pts.front());
            }
            EXPECT_EQ(FirstDifference(Render(c, true), Render(c, false)), "")
                << Describe(c, 0, static_cast<int>(&k - kCurves));
        }
    }
}

// Thin solid outlines, drawn without the general stroke: with XOR a pixel
// drawn twice or left out shows. Boxes down to two pixels, where the top
// and bottom rows touch; lines in every octant, leaving and crossing one
// clip rectangle.
TEST(RasterDifferentialThin, SolidOutlinesDrawEachPixelOnce) {
    struct Thin {
        Kind kind;
        POINT a, b;
    };
    static constexpr Thin kThin[] = {
        {Kind::Rectangle, {5, 5}, {7, 7}},     {Kind::Rectangle, {5, 5}, {7, 8}},
        {Kind::Rectangle, {5, 5}, {8, 7}},     {Kind::Rectangle, {2, 3}, {40, 30}},
        {Kind::Rectangle, {-9, -9}, {70, 60}}, {Kind::Ellipse, {5, 5}, {7, 7}},
        {Kind::Ellipse, {5, 5}, {8, 6}},       {Kind::Ellipse, {3, 2}, {41, 19}},
        {Kind::Ellipse, {-20, 4}, {50, 90}},   {Kind::RoundRect, {3, 4}, {30, 25}},
        {Kind::Line, {10, 10}, {30, 14}},      {Kind::Line, {30, 14}, {10, 10}},
        {Kind::Line, {10, 10}, {14, 30}},      {Kind::Line, {14, 30}, {10, 10}},
        {Kind::Line, {10, 30}, {30, 26}},      {Kind::Line, {26, 10}, {10, 30}},
        {Kind::Line, {-15, 20}, {90, 21}},     {Kind::Line, {20, -15}, {21, 90}},
        {Kind::Line, {-30, -20}, {90, 70}},    {Kind::Line, {12, 12}, {13, 13}},
    };
    for (const Thin& k : kThin) {
        for (const bool clipped : {false, true}) {
            Case c;
            c.kind = k.kind;
            c.pts = {k.a, k.b};
            if (k.kind == Kind::RoundRect) {
                c.pts.push_back(POINT{9, 7});
            }
            c.brush = LTGRAY_BRUSH;
            c.rop = R2_XORPEN;
            c.penColor = RGB(255, 255, 255);
            c.backdrop = 0xFF404040u;
            if (clipped) {
                c.clip = {QRect(8, 6, 17, 13)};
            }
            EXPECT_EQ(FirstDifference(Render(c, true), Render(c, false)), "")
                << Describe(c, 0, static_cast<int>(&k - kThin));
        }
    }
}

// Styled curves of every small size, where many pixels share a ray from the
// centre or an angle with the start: the order along the outline, and so the
// pattern, shows in each pixel. Ends on the axes and diagonals and one step
// off them, and ends so close to the centre that they round onto it.
TEST(RasterDifferentialSmallCurves, StyledOutlinesFollowTheCurve) {
    static constexpr POINT kEnds[] = {
        {1000, 0},   {1000, 1},      {1000, -1}, {1000, 1000},  {1000, 999},   {999, 1000},
        {0, 1000},   {-1, 1000},     {1, 1000},  {-1000, 1000}, {-1000, 999},  {-1000, 0},
        {-1000, -1}, {-1000, -1000}, {0, -1000}, {1, -1000},    {1000, -1000}, {1000, -999},
        {1, 0},      {0, -1},        {-1, 1},    {0, 0},
    };
    static constexpr int kStyles[] = {PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
    constexpr int kEndCount = static_cast<int>(std::size(kEnds));
    int index = 0;
    for (int w = 1; w <= 40; ++w) {
        for (const int h : {w, w + 1, 2 + w / 6}) {
            const int l = 5 + w % 3;
            const int t = 4 + h % 2;
            const int cx = l + w / 2;
            const int cy = t + h / 2;
            for (const Kind kind : {Kind::Ellipse, Kind::Arc, Kind::Pie, Kind::Chord}) {
                const int starts = kind == Kind::Ellipse ? 1 : kEndCount;
                for (int s = 0; s < starts; ++s) {
                    // The next end round the table, the one half a table on,
                    // and the start itself: a whole turn.
                    for (const int step : {1, kEndCount / 2, 0}) {
                        const POINT a = kEnds[s];
                        const POINT b = kEnds[(s + step) % kEndCount];
                        Case c;
                        c.kind = kind;
                        c.penStyle = kStyles[index % 4];
                        c.bkMode = (index / 4) % 2 == 0 ? OPAQUE : TRANSPARENT;
                        c.bkColor = RGB(128, 128, 128);
                        c.brush = NULL_BRUSH;
                        c.rop = R2_XORPEN;
                        c.penColor = RGB(255, 255, 255);
                        c.backdrop = 0xFF404040u;
                        c.pts = {POINT{l, t}, POINT{l + w, t + h}};
                        if (kind != Kind::Ellipse) {
                            c.pts.push_back(POINT{cx + a.x, cy - a.y});
                            c.pts.push_back(POINT{cx + b.x, cy - b.y});
                        }
                        EXPECT_EQ(FirstDifference(Render(c, true), Render(c, false)), "")
                            << Describe(c, 0, index);
                        ++index;
                        if (kind == Kind::Ellipse) {
                            break;
                        }
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, RasterDifferential,
                         ::testing::Values(Kind::Line, Kind::Polyline, Kind::Polygon,
                                           Kind::Rectangle, Kind::RoundRect, Kind::Ellipse,
                                           Kind::Arc, Kind::Pie, Kind::Chord),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             return std::string(kKindNames[static_cast<int>(info.param)]);
                         });

}  // namespace
