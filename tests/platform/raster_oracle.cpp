// The mask rasteriser the span rasteriser replaced, kept as the oracle of
// the differential test: every primitive builds a byte mask of its box and
// combines each marked pixel once. Slow and simple on purpose.
//
// Each primitive builds a mask over the device pixels it may touch: outline
// pixels (pen, or the gaps of a styled pen) and fill pixels (the interior
// minus the outline), and then combines every marked pixel exactly once with
// the raster operation. Geometry, in device pixels:
//
// * Pixel (x, y) covers [x, x + 1) x [y, y + 1); a shape of the rectangle
//   (l, t, r, b) is the set of pixels whose centres lie inside it (on the
//   boundary counts as inside), so it covers columns l .. r - 1.
// * Its 1-pixel outline is the set of its pixels with a 4-neighbour outside.
// * A line from a to b paints, for each step i along the longer axis
//   (excluding b), the pixel nearest to the exact line, ties toward +y/+x.
// * Arcs keep the outline pixels whose centre, seen from the centre of the
//   rectangle, lies counterclockwise (on the screen) between the two
//   directions.
// * A pen w > 1 pixels wide is a disc of diameter w stamped on every pixel
//   of the 1-pixel outline.
// * Styled pens are 1 pixel wide and follow a pattern of on and off runs
//   along the outline: dash 18 on 6 off, dot 3 on 3 off, dash-dot 9 6 3 6,
//   dash-dot-dot 9 3 3 3 3 3. Lines and polygons count the pattern from their
//   first point, rectangles from the top-left corner to the right; curved
//   outlines from their start direction (closed ones from the right),
//   counterclockwise, over the part that lies on the surface.
// * With a null pen the fill covers the whole shape.
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include "tests/platform/raster_oracle.h"

#include "platform/drawing/gdi.h"
#include "platform/drawing/internal/gdi_internal.h"
#include "platform/drawing/internal/raster_internal.h"

using namespace platform::detail;

namespace rasteroracle {
namespace {

__extension__ typedef __int128 Int128;

// Device coordinates are clamped to this, which keeps every product below
// in range and costs nothing for shapes of any sensible size.
constexpr int kLimit = 1 << 26;

int Lim(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, -kLimit, kLimit));
}

std::int64_t FloorDiv(std::int64_t n, std::int64_t d) {
    std::int64_t q = n / d;
    if ((n % d != 0) && ((n < 0) != (d < 0))) {
        --q;
    }
    return q;
}

std::int64_t CeilDiv(std::int64_t n, std::int64_t d) {
    return -FloorDiv(-n, d);
}

std::uint64_t ISqrt(std::uint64_t v) {
    auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<long double>(v)));
    while (r > 0 && static_cast<Int128>(r) * r > static_cast<Int128>(v)) {
        --r;
    }
    while (static_cast<Int128>(r + 1) * (r + 1) <= static_cast<Int128>(v)) {
        ++r;
    }
    return r;
}

constexpr double kTwoPi = 6.283185307179586;

// ---- Masks -------------------------------------------------------------------

enum Cover : std::uint8_t {
    kNone = 0,
    kFill = 1,
    kSkip = 2,  // a gap of a styled pen in transparent mode: left alone
    kGap = 3,   // a gap in opaque mode: background colour
    kPen = 4,
};

// One primitive is drawn at a time; its mask, path and counts reuse these
// buffers instead of allocating their own.
std::vector<std::uint8_t>& MaskStore() {
    static std::vector<std::uint8_t> store;
    return store;
}

class Mask {
  public:
    explicit Mask(const QRect& area)
        : area_(area), w_(area.isEmpty() ? 0 : area.width()), v_(MaskStore()) {
        v_.assign(area.isEmpty() ? 0
                                 : static_cast<std::size_t>(area.width()) *
                                       static_cast<std::size_t>(area.height()),
                  kNone);
    }
    Mask(const Mask&) = delete;
    Mask& operator=(const Mask&) = delete;

    const QRect& area() const { return area_; }
    bool Empty() const { return v_.empty(); }

    void Mark(int x, int y, std::uint8_t c) {
        if (!area_.contains(x, y)) {
            return;
        }
        std::uint8_t& m = v_[Index(x, y)];
        m = std::max(m, c);
        Touch(y, y);
    }

    // Rows top .. bottom may hold marks; no other row does.
    void Touch(int top, int bottom) {
        markedTop_ = std::min(markedTop_, top);
        markedBottom_ = std::max(markedBottom_, bottom);
    }
    int MarkedTop() const { return markedTop_; }
    int MarkedBottom() const { return markedBottom_; }

    void MarkSpan(int y, std::int64_t x0, std::int64_t x1, std::uint8_t c) {
        if (y < area_.top() || y > area_.bottom()) {
            return;
        }
        x0 = std::max<std::int64_t>(x0, area_.left());
        x1 = std::min<std::int64_t>(x1, area_.right());
        if (x0 > x1) {
            return;
        }
        std::uint8_t* row = &v_[Index(static_cast<int>(x0), y)];
        for (std::int64_t i = 0; i <= x1 - x0; ++i) {
            row[i] = std::max(row[i], c);
        }
        Touch(y, y);
    }

    const std::uint8_t* Row(int y) const { return &v_[Index(area_.left(), y)]; }
    std::uint8_t* MutableRow(int y) { return &v_[Index(area_.left(), y)]; }

  private:
    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y - area_.top()) * static_cast<std::size_t>(w_) +
               static_cast<std::size_t>(x - area_.left());
    }

    QRect area_;
    int w_;
    std::vector<std::uint8_t>& v_;
    int markedTop_ = std::numeric_limits<int>::max();
    int markedBottom_ = std::numeric_limits<int>::min();
};

// ---- Pens --------------------------------------------------------------------

struct Pen {
    bool none = true;
    int width = 1;
    UINT style = PS_SOLID;
    std::uint32_t color = 0;
};

// The mask rasteriser's target: the drawable region made once per call.
struct RegionTarget : Target {
    QRegion drawable;
    QRect bounds;  // of drawable
};
bool OpenRegionTarget(DcState& dc, RegionTarget* t) {
    if (!OpenTarget(dc, t)) {
        return false;
    }
    t->drawable = DrawableRegion(dc);
    t->bounds = t->drawable.boundingRect();
    return true;
}

Pen PenOf(const Target& t) {
    Pen p;
    const GdiObject* o = CurrentPen(*t.dc);
    if (o == nullptr || o->pen.lopnStyle == static_cast<UINT>(PS_NULL)) {
        return p;
    }
    p.none = false;
    // Wider than the surface is as wide as it gets.
    const int most = 2 * (t.image->width() + t.image->height()) + 2;
    p.width = std::min(DeviceWidth(*t.dc, o->pen.lopnWidth.x), most);
    p.style = p.width > 1 ? static_cast<UINT>(PS_SOLID) : o->pen.lopnStyle;
    p.color = PixelOf(o->pen.lopnColor);
    if (t.mono) {
        p.color = MonoOf(p.color);
    }
    return p;
}

// Half the pen beyond the outline, plus one for rounding.
int Margin(const Pen& pen) {
    return pen.none ? 0 : pen.width / 2 + 1;
}

bool PatternOn(UINT style, std::int64_t index) {
    static constexpr int kDash[] = {18, 6};
    static constexpr int kDot[] = {3, 3};
    static constexpr int kDashDot[] = {9, 6, 3, 6};
    static constexpr int kDashDotDot[] = {9, 3, 3, 3, 3, 3};
    const int* runs = nullptr;
    int n = 0;
    switch (style) {
        case PS_DASH:
            runs = kDash;
            n = 2;
            break;
        case PS_DOT:
            runs = kDot;
            n = 2;
            break;
        case PS_DASHDOT:
            runs = kDashDot;
            n = 4;
            break;
        case PS_DASHDOTDOT:
            runs = kDashDotDot;
            n = 6;
            break;
        default:
            return true;
    }
    int cycle = 0;
    for (int i = 0; i < n; ++i) {
        cycle += runs[i];
    }
    std::int64_t pos = index % cycle;
    if (pos < 0) {
        pos += cycle;
    }
    for (int i = 0; i < n; ++i) {
        if (pos < runs[i]) {
            return i % 2 == 0;
        }
        pos -= runs[i];
    }
    return true;
}

struct PathPixel {
    int x = 0;
    int y = 0;
    std::int64_t index = 0;
};
using Path = std::vector<PathPixel>;

// Pens up to this wide mark their discs directly.
constexpr int kDirectPen = 16;

// Marks the outline: styled 1-pixel pens by their pattern, wide pens as a
// disc stamped on every path pixel (through per-row coverage counts, so the
// cost grows with the pen's width, not its area).
void Stroke(Mask& m, const Path& path, const Pen& pen, bool opaque) {
    if (pen.none || m.Empty()) {
        return;
    }
    if (pen.width <= 1) {
        for (const PathPixel& p : path) {
            const bool on =
                pen.style == static_cast<UINT>(PS_SOLID) || PatternOn(pen.style, p.index);
            m.Mark(p.x, p.y, on ? kPen : (opaque ? kGap : kSkip));
        }
        return;
    }
    const int w = pen.width;
    const bool even = w % 2 == 0;
    const int lo = even ? -(w / 2) : -((w - 1) / 2);
    const int hi = even ? w / 2 - 1 : (w - 1) / 2;
    // The disc's extent in x for each row offset.
    static std::vector<std::pair<int, int>> disc;
    disc.clear();
    const std::int64_t ww = std::int64_t{w} * w;
    for (int dy = lo; dy <= hi; ++dy) {
        const std::int64_t ey = even ? 2 * dy + 1 : 2 * dy;
        const std::int64_t rest = ww - ey * ey;
        if (rest < 0) {
            disc.emplace_back(1, 0);
            continue;
        }
        const auto s = static_cast<std::int64_t>(ISqrt(static_cast<std::uint64_t>(rest)));
        // even: (2dx + 1)^2 <= rest; odd: (2dx)^2 <= rest.
        const std::int64_t a = even ? CeilDiv(-s - 1, 2) : CeilDiv(-s, 2);
        const std::int64_t b = even ? FloorDiv(s - 1, 2) : FloorDiv(s, 2);
        disc.emplace_back(static_cast<int>(a), static_cast<int>(b));
    }
    const QRect& area = m.area();
    const int aw = area.width();
    if (w <= kDirectPen) {
        // A narrow disc is cheaper to mark straight away, run by run, than
        // to count over every pixel of the area: the same union of runs.
        for (const PathPixel& p : path) {
            for (int i = 0; i < static_cast<int>(disc.size()); ++i) {
                const std::int64_t y = std::int64_t{p.y} + lo + i;
                if (y < area.top() || y > area.bottom() || disc[i].first > disc[i].second) {
                    continue;
                }
                const std::int64_t x0 = std::max<std::int64_t>(p.x + disc[i].first, area.left());
                const std::int64_t x1 = std::min<std::int64_t>(p.x + disc[i].second, area.right());
                if (x0 > x1) {
                    continue;
                }
                std::uint8_t* marks = m.MutableRow(static_cast<int>(y));
                std::memset(marks + (x0 - area.left()), kPen,
                            static_cast<std::size_t>(x1 - x0 + 1));
                m.Touch(static_cast<int>(y), static_cast<int>(y));
            }
        }
        return;
    }
    static std::vector<std::int32_t> count;
    count.assign(static_cast<std::size_t>(aw + 1) * static_cast<std::size_t>(area.height()), 0);
    for (const PathPixel& p : path) {
        for (int i = 0; i < static_cast<int>(disc.size()); ++i) {
            const std::int64_t y = std::int64_t{p.y} + lo + i;
            if (y < area.top() || y > area.bottom() || disc[i].first > disc[i].second) {
                continue;
            }
            const std::int64_t x0 = std::max<std::int64_t>(p.x + disc[i].first, area.left());
            const std::int64_t x1 = std::min<std::int64_t>(p.x + disc[i].second, area.right());
            if (x0 > x1) {
                continue;
            }
            std::int32_t* row =
                &count[static_cast<std::size_t>(y - area.top()) * static_cast<std::size_t>(aw + 1)];
            ++row[x0 - area.left()];
            --row[x1 - area.left() + 1];
        }
    }
    for (int y = 0; y < area.height(); ++y) {
        const std::int32_t* row =
            &count[static_cast<std::size_t>(y) * static_cast<std::size_t>(aw + 1)];
        std::uint8_t* marks = m.MutableRow(area.top() + y);
        std::int32_t run = 0;
        bool any = false;
        for (int x = 0; x < aw;) {
            // Outside the pen whole stretches hold no count: skip them.
            if (run == 0 && x + 8 <= aw &&
                (row[x] | row[x + 1] | row[x + 2] | row[x + 3] | row[x + 4] | row[x + 5] |
                 row[x + 6] | row[x + 7]) == 0) {
                x += 8;
                continue;
            }
            run += row[x];
            if (run > 0) {
                marks[x] = kPen;  // the highest mark there is
                any = true;
            }
            ++x;
        }
        if (any) {
            m.Touch(area.top() + y, area.top() + y);
        }
    }
}

// ---- Lines -------------------------------------------------------------------

// Nearest integer to n / d (d > 0), halves rounded up.
std::int64_t RoundDiv(std::int64_t n, std::int64_t d) {
    return FloorDiv(2 * n + d, 2 * d);
}

// The pixels from a toward b, excluding b, that lie in win; index counts
// from base along the line.
void LinePixels(QPoint a, QPoint b, const QRect& win, std::int64_t base, Path* out) {
    const std::int64_t dx = std::int64_t{b.x()} - a.x();
    const std::int64_t dy = std::int64_t{b.y()} - a.y();
    const std::int64_t adx = dx < 0 ? -dx : dx;
    const std::int64_t ady = dy < 0 ? -dy : dy;
    if (adx == 0 && ady == 0) {
        return;
    }
    const bool xMajor = adx >= ady;
    const std::int64_t n = xMajor ? adx : ady;
    const std::int64_t major0 = xMajor ? a.x() : a.y();
    const std::int64_t minor0 = xMajor ? a.y() : a.x();
    const std::int64_t minorD = xMajor ? dy : dx;
    const int step = (xMajor ? dx : dy) > 0 ? 1 : -1;
    const std::int64_t lo = xMajor ? win.left() : win.top();
    const std::int64_t hi = xMajor ? win.right() : win.bottom();
    const std::int64_t minorLo = xMajor ? win.top() : win.left();
    const std::int64_t minorHi = xMajor ? win.bottom() : win.right();
    std::int64_t i0 = step > 0 ? lo - major0 : major0 - hi;
    std::int64_t i1 = step > 0 ? hi - major0 : major0 - lo;
    i0 = std::max<std::int64_t>(i0, 0);
    i1 = std::min<std::int64_t>(i1, n - 1);
    for (std::int64_t i = i0; i <= i1; ++i) {
        const std::int64_t major = major0 + step * i;
        const std::int64_t minor = minor0 + RoundDiv(i * minorD, n);
        if (minor < minorLo || minor > minorHi) {
            continue;
        }
        PathPixel p;
        p.x = static_cast<int>(xMajor ? major : minor);
        p.y = static_cast<int>(xMajor ? minor : major);
        p.index = base + i;
        out->push_back(p);
    }
}

std::int64_t LineLength(QPoint a, QPoint b) {
    return std::max(std::abs(std::int64_t{b.x()} - a.x()), std::abs(std::int64_t{b.y()} - a.y()));
}

// Connected segments through points; closed adds the segment back to the
// first point. Only the last point of an open path is left out.
void PolyPath(const std::vector<QPoint>& pts, bool closed, const QRect& win, Path* out) {
    std::int64_t base = 0;
    const std::size_t n = pts.size();
    const std::size_t segments = closed ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        const QPoint a = pts[i];
        const QPoint b = pts[(i + 1) % n];
        // Every pixel of a segment lies within the box of its two ends.
        const bool meets =
            std::max(a.x(), b.x()) >= win.left() && std::min(a.x(), b.x()) <= win.right() &&
            std::max(a.y(), b.y()) >= win.top() && std::min(a.y(), b.y()) <= win.bottom();
        if (meets) {
            LinePixels(a, b, win, base, out);
        }
        base += LineLength(a, b);
    }
}

// ---- Shapes of a bounding rectangle -----------------------------------------

struct Box {
    std::int64_t l = 0, t = 0, r = 0, b = 0;
    std::int64_t W() const { return r - l; }
    std::int64_t H() const { return b - t; }
};

struct Span {
    std::int64_t l = 1, r = 0;  // l > r: empty
    bool Empty() const { return l > r; }
};

// Row y of the ellipse inscribed in box: pixel centres with
// (dx / A)^2 + (dy / B)^2 <= 1, all in doubled coordinates.
Span EllipseSpan(const Box& box, std::int64_t y) {
    Span s;
    const std::int64_t a2 = box.W();
    const std::int64_t b2 = box.H();
    if (a2 <= 0 || b2 <= 0 || y < box.t || y >= box.b) {
        return s;
    }
    const std::int64_t dy2 = 2 * y + 1 - (box.t + box.b);
    const Int128 k = static_cast<Int128>(a2) * a2 *
                     (static_cast<Int128>(b2) * b2 - static_cast<Int128>(dy2) * dy2);
    if (k < 0) {
        return s;
    }
    const auto q = static_cast<std::uint64_t>(k / (static_cast<Int128>(b2) * b2));
    const auto m = static_cast<std::int64_t>(ISqrt(q));
    const std::int64_t c2 = box.l + box.r;
    s.l = CeilDiv(c2 - 1 - m, 2);
    s.r = FloorDiv(c2 - 1 + m, 2);
    return s;
}

enum class ShapeKind { Rectangle, RoundRect, Ellipse };

struct Shape {
    ShapeKind kind = ShapeKind::Rectangle;
    Box box;
    std::int64_t cornerW = 0;  // round rectangles
    std::int64_t cornerH = 0;

    Span Row(std::int64_t y) const {
        Span s;
        if (y < box.t || y >= box.b || box.W() <= 0) {
            return s;
        }
        if (kind == ShapeKind::Ellipse) {
            return EllipseSpan(box, y);
        }
        s = Span{box.l, box.r - 1};
        if (kind == ShapeKind::Rectangle || cornerW <= 0 || cornerH <= 0) {
            return s;
        }
        const std::int64_t py2 = 2 * y + 1;
        Box left, right;
        if (py2 < 2 * box.t + cornerH) {
            left = Box{box.l, box.t, box.l + cornerW, box.t + cornerH};
            right = Box{box.r - cornerW, box.t, box.r, box.t + cornerH};
        } else if (py2 > 2 * box.b - cornerH) {
            left = Box{box.l, box.b - cornerH, box.l + cornerW, box.b};
            right = Box{box.r - cornerW, box.b - cornerH, box.r, box.b};
        } else {
            return s;
        }
        // Outside the corner ellipses only the straight part of the edge is
        // left.
        const Span el = EllipseSpan(left, y);
        const Span er = EllipseSpan(right, y);
        s.l = el.Empty() ? CeilDiv(2 * box.l + cornerW - 1, 2) : el.l;
        s.r = er.Empty() ? FloorDiv(2 * box.r - cornerW - 1, 2) : er.r;
        return s;
    }
};

// The pixels of the shape with a 4-neighbour outside it, in rows y0..y1 and
// columns x0..x1.
void Boundary(const Shape& shape, const QRect& win, Path* out) {
    const std::int64_t y0 = std::max<std::int64_t>(win.top(), shape.box.t);
    const std::int64_t y1 = std::min<std::int64_t>(win.bottom(), shape.box.b - 1);
    if (y0 > y1) {
        return;
    }
    Span up = shape.Row(y0 - 1);
    Span cur = shape.Row(y0);
    for (std::int64_t y = y0; y <= y1; ++y) {
        const Span down = shape.Row(y + 1);
        if (!cur.Empty()) {
            // Runs of the row not covered by the row above or below, and its
            // two ends.
            std::pair<std::int64_t, std::int64_t> runs[6];
            int n = 0;
            runs[n++] = {cur.l, cur.l};
            runs[n++] = {cur.r, cur.r};
            for (const Span& o : {up, down}) {
                if (o.Empty() || o.r < cur.l || o.l > cur.r) {
                    runs[n++] = {cur.l, cur.r};
                    continue;
                }
                if (o.l > cur.l) {
                    runs[n++] = {cur.l, o.l - 1};
                }
                if (o.r < cur.r) {
                    runs[n++] = {o.r + 1, cur.r};
                }
            }
            // At most six: an insertion sort.
            for (int i = 1; i < n; ++i) {
                for (int j = i; j > 0 && runs[j] < runs[j - 1]; --j) {
                    std::swap(runs[j], runs[j - 1]);
                }
            }
            std::int64_t next = std::numeric_limits<std::int64_t>::min();
            for (int k = 0; k < n; ++k) {
                auto [a, b] = runs[k];
                a = std::max({a, next, std::int64_t{win.left()}});
                b = std::min<std::int64_t>(b, win.right());
                for (std::int64_t x = a; x <= b; ++x) {
                    out->push_back(PathPixel{static_cast<int>(x), static_cast<int>(y), 0});
                }
                next = std::max(next, b + 1);
            }
        }
        up = cur;
        cur = down;
    }
}

// Directions are measured on the screen, counterclockwise from the right,
// in doubled coordinates about the centre of the box.
struct Direction {
    std::int64_t x = 1, y = 0;
};

Direction PixelDirection(const Box& box, std::int64_t x, std::int64_t y) {
    return Direction{2 * x + 1 - (box.l + box.r), (box.t + box.b) - (2 * y + 1)};
}

Direction PointDirection(const Box& box, std::int64_t x, std::int64_t y) {
    Direction d{2 * x - (box.l + box.r), (box.t + box.b) - 2 * y};
    if (d.x == 0 && d.y == 0) {
        d = Direction{1, 0};
    }
    return d;
}

double AngleOf(Direction d) {
    double a = std::atan2(static_cast<double>(d.y), static_cast<double>(d.x));
    return a < 0 ? a + kTwoPi : a;
}

// The counterclockwise range from one direction to another; the whole turn
// when both point the same way.
struct Sweep {
    bool whole = true;
    double start = 0;
    double span = kTwoPi;

    double From(Direction d) const {
        double a = AngleOf(d) - start;
        return a < 0 ? a + kTwoPi : a;
    }
    bool Contains(Direction d) const { return whole || From(d) <= span; }
};

Sweep SweepOf(Direction s, Direction e) {
    Sweep w;
    w.start = AngleOf(s);
    const Int128 cross = static_cast<Int128>(s.x) * e.y - static_cast<Int128>(s.y) * e.x;
    const Int128 dot = static_cast<Int128>(s.x) * e.x + static_cast<Int128>(s.y) * e.y;
    if (cross == 0 && dot > 0) {
        return w;
    }
    w.whole = false;
    w.span = w.From(e);
    return w;
}

// Orders an outline along the curve from the sweep's start and numbers it.
void OrderAlong(const Box& box, const Sweep& sweep, Path* path) {
    struct Keyed {
        double angle;
        std::int64_t dist;
        PathPixel p;
    };
    static std::vector<Keyed> keyed;
    keyed.clear();
    keyed.reserve(path->size());
    for (const PathPixel& p : *path) {
        const Direction d = PixelDirection(box, p.x, p.y);
        keyed.push_back(Keyed{sweep.From(d), d.x * d.x + d.y * d.y, p});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.angle != b.angle) {
            return a.angle < b.angle;
        }
        if (a.dist != b.dist) {
            return a.dist < b.dist;
        }
        return std::pair(a.p.y, a.p.x) < std::pair(b.p.y, b.p.x);
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        (*path)[i] = keyed[i].p;
        (*path)[i].index = static_cast<std::int64_t>(i);
    }
}

// The pixel where the ray from the centre in direction d leaves the
// ellipse, taken half a pixel inside.
QPoint RayEnd(const Box& box, Direction d) {
    const double a = static_cast<double>(box.W()) / 2;
    const double b = static_cast<double>(box.H()) / 2;
    const double cx = static_cast<double>(box.l + box.r) / 2;
    const double cy = static_cast<double>(box.t + box.b) / 2;
    const double vx = static_cast<double>(d.x);
    const double vy = -static_cast<double>(d.y);  // y down
    const double len = std::hypot(vx, vy);
    const double t = 1.0 / std::sqrt((vx * vx) / (a * a) + (vy * vy) / (b * b));
    const double px = cx + t * vx - 0.5 * vx / len;
    const double py = cy + t * vy - 0.5 * vy / len;
    const auto x =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(px)), box.l, box.r - 1);
    const auto y =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(py)), box.t, box.b - 1);
    return QPoint(static_cast<int>(x), static_cast<int>(y));
}

QPoint CentrePixel(const Box& box) {
    return QPoint(static_cast<int>(std::clamp(FloorDiv(box.l + box.r, 2), box.l, box.r - 1)),
                  static_cast<int>(std::clamp(FloorDiv(box.t + box.b, 2), box.t, box.b - 1)));
}

// ---- Combining ---------------------------------------------------------------

// One row of marked pixels with raster operation R; src holds the colour
// of each mark, the brush's own pattern taking over for fills.
template <int R>
void CombineRow(std::uint32_t* px, const std::uint8_t* m, int x0, int n, int y,
                const std::uint32_t* src, const BrushPaint& brush) {
    for (int i = 0; i < n; ++i) {
        const std::uint8_t c = m[i];
        if (c == kNone || c == kSkip) {
            continue;
        }
        const std::uint32_t s = (c == kFill && brush.pattern) ? brush.At(x0 + i, y) : src[c];
        px[i] = kOpaque | Rop2(R, s, px[i] & kWhitePixel);
    }
}

using RowFn = void (*)(std::uint32_t*, const std::uint8_t*, int, int, int, const std::uint32_t*,
                       const BrushPaint&);

template <int... R>
constexpr std::array<RowFn, sizeof...(R)> RowTable(std::integer_sequence<int, R...>) {
    return {&CombineRow<R>...};
}

void Apply(RegionTarget& t, const Mask& m, const Pen& pen, const BrushPaint& brush) {
    if (m.Empty()) {
        return;
    }
    static constexpr auto kRows = RowTable(std::make_integer_sequence<int, R2_WHITE + 1>{});
    const int rop = std::clamp(t.dc->rop2, R2_BLACK, R2_WHITE);
    std::uint32_t bk = PixelOf(t.dc->bkColor);
    if (t.mono) {
        bk = MonoOf(bk);
    }
    std::uint32_t src[kPen + 1] = {};
    src[kFill] = brush.solid;
    src[kGap] = bk;
    src[kPen] = pen.color;
    QRect changed;
    for (const QRect& r : t.drawable.intersected(m.area())) {
        // Rows without a mark are left as they are.
        const int top = std::max(r.top(), m.MarkedTop());
        const int bottom = std::min(r.bottom(), m.MarkedBottom());
        for (int y = top; y <= bottom; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(t.image->scanLine(y)) + r.left();
            kRows[static_cast<std::size_t>(rop)](row, m.Row(y) + (r.left() - m.area().left()),
                                                 r.left(), r.width(), y, src, brush);
        }
        changed |= r;
    }
    SurfaceChanged(*t.dc, changed);
}

QRect Grow(const Box& box, int margin) {
    const std::int64_t l = box.l - margin;
    const std::int64_t t = box.t - margin;
    const std::int64_t r = box.r - 1 + margin;
    const std::int64_t b = box.b - 1 + margin;
    return QRect(QPoint(static_cast<int>(l), static_cast<int>(t)),
                 QPoint(static_cast<int>(r), static_cast<int>(b)));
}

// The mapped, ordered rectangle of two logical corners.
Box DeviceBox(const DcState& dc, int left, int top, int right, int bottom) {
    const QPoint a = ToDevice(dc, left, top);
    const QPoint b = ToDevice(dc, right, bottom);
    Box box{Lim(a.x()), Lim(a.y()), Lim(b.x()), Lim(b.y())};
    if (box.l > box.r) {
        std::swap(box.l, box.r);
    }
    if (box.t > box.b) {
        std::swap(box.t, box.b);
    }
    return box;
}

enum class Part { Closed, Arc, Pie, Chord };

// Rectangle, RoundRect, Ellipse, Arc, Pie and Chord.
BOOL DrawShape(HDC hdc, const Shape& logicalShape, Part part, const int* directions) {
    DcState* dc = FindDc(hdc);
    RegionTarget t;
    if (dc == nullptr || !OpenRegionTarget(*dc, &t)) {
        return FALSE;
    }
    Shape shape = logicalShape;
    if (shape.box.W() <= 0 || shape.box.H() <= 0) {
        return TRUE;  // nothing to draw
    }
    const Pen pen = PenOf(t);
    const BrushPaint brush = part == Part::Arc ? BrushPaint{} : PaintOf(CurrentBrush(*dc), t.mono);
    const int margin = Margin(pen);
    const QRect area = Grow(shape.box, margin).intersected(t.bounds);
    if (area.isEmpty()) {
        return TRUE;
    }
    Mask m(area);
    const bool styled = !pen.none && pen.width == 1 && pen.style != static_cast<UINT>(PS_SOLID);
    // Styled outlines are numbered over all of the shape that is on the
    // surface, so a clip does not move the pattern.
    const QRect win = styled ? Grow(shape.box, 0).intersected(t.image->rect())
                             : area.adjusted(-margin, -margin, margin, margin);

    Sweep sweep;
    Direction sd, ed;
    if (part != Part::Closed) {
        sd = PointDirection(shape.box, Lim(directions[0]), Lim(directions[1]));
        ed = PointDirection(shape.box, Lim(directions[2]), Lim(directions[3]));
        sweep = SweepOf(sd, ed);
    }

    if (!pen.none) {
        static Path store;
        Path& path = store;
        path.clear();
        if (shape.kind == ShapeKind::Rectangle) {
            const QPoint tl(static_cast<int>(shape.box.l), static_cast<int>(shape.box.t));
            const QPoint br(static_cast<int>(shape.box.r - 1), static_cast<int>(shape.box.b - 1));
            if (tl.x() == br.x() || tl.y() == br.y()) {
                PolyPath({tl, br}, false, win, &path);
                if (win.contains(br)) {
                    path.push_back(PathPixel{br.x(), br.y(), LineLength(tl, br)});
                }
            } else {
                PolyPath({tl, QPoint(br.x(), tl.y()), br, QPoint(tl.x(), br.y())}, true, win,
                         &path);
            }
        } else {
            Boundary(shape, win, &path);
            if (part != Part::Closed && !sweep.whole) {
                path.erase(
                    std::remove_if(path.begin(), path.end(),
                                   [&](const PathPixel& p) {
                                       return !sweep.Contains(PixelDirection(shape.box, p.x, p.y));
                                   }),
                    path.end());
            }
            if (styled) {
                OrderAlong(shape.box, sweep, &path);
            }
            std::int64_t base = static_cast<std::int64_t>(path.size());
            auto line = [&](QPoint a, QPoint b) {
                LinePixels(a, b, win, base, &path);
                if (win.contains(b)) {
                    path.push_back(PathPixel{b.x(), b.y(), base + LineLength(a, b)});
                }
                base += LineLength(a, b) + 1;
            };
            if (part == Part::Pie) {
                const QPoint c = CentrePixel(shape.box);
                line(RayEnd(shape.box, ed), c);
                if (!sweep.whole) {
                    line(c, RayEnd(shape.box, sd));
                }
            } else if (part == Part::Chord && !sweep.whole) {
                line(RayEnd(shape.box, ed), RayEnd(shape.box, sd));
            }
        }
        Stroke(m, path, pen, dc->bkMode == OPAQUE);
    }

    if (!brush.none) {
        // The chord's straight edge, through the two points where the rays
        // leave the ellipse: the fill lies on the side of the arc.
        const Box& b = shape.box;
        const double cx = static_cast<double>(b.l + b.r) / 2;
        const double cy = static_cast<double>(b.t + b.b) / 2;
        auto onEllipse = [&](Direction d) {
            const double a = static_cast<double>(b.W()) / 2;
            const double bb = static_cast<double>(b.H()) / 2;
            const double vx = static_cast<double>(d.x);
            const double vy = -static_cast<double>(d.y);
            const double k = 1.0 / std::sqrt((vx * vx) / (a * a) + (vy * vy) / (bb * bb));
            return std::pair(cx + k * vx, cy + k * vy);
        };
        const auto [sx, sy] = onEllipse(sd);
        const auto [ex, ey] = onEllipse(ed);
        const bool partial = part != Part::Closed && !sweep.whole;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const Span s = shape.Row(y);
            if (s.Empty()) {
                continue;
            }
            if (!partial) {
                m.MarkSpan(y, s.l, s.r, kFill);
                continue;
            }
            const std::int64_t x0 = std::max<std::int64_t>(s.l, area.left());
            const std::int64_t x1 = std::min<std::int64_t>(s.r, area.right());
            for (std::int64_t x = x0; x <= x1; ++x) {
                bool in;
                if (part == Part::Pie) {
                    in = sweep.Contains(PixelDirection(b, x, y));
                } else {
                    const double px = static_cast<double>(x) + 0.5 - sx;
                    const double py = static_cast<double>(y) + 0.5 - sy;
                    in = (ex - sx) * py - (ey - sy) * px >= 0;
                }
                if (in) {
                    m.Mark(static_cast<int>(x), y, kFill);
                }
            }
        }
    }
    Apply(t, m, pen, brush);
    return TRUE;
}

// Polyline and Polygon on device points.
BOOL DrawPoly(DcState& dc, const std::vector<QPoint>& pts, bool closed) {
    RegionTarget t;
    if (!OpenRegionTarget(dc, &t)) {
        return FALSE;
    }
    const Pen pen = PenOf(t);
    const BrushPaint brush = closed ? PaintOf(CurrentBrush(dc), t.mono) : BrushPaint{};
    const int margin = Margin(pen);
    int l = pts[0].x(), r = l, top = pts[0].y(), b = top;
    for (const QPoint& p : pts) {
        l = std::min(l, p.x());
        r = std::max(r, p.x());
        top = std::min(top, p.y());
        b = std::max(b, p.y());
    }
    const QRect area = QRect(QPoint(l - margin, top - margin), QPoint(r + margin, b + margin))
                           .intersected(t.bounds);
    if (area.isEmpty()) {
        return TRUE;
    }
    Mask m(area);
    if (!pen.none) {
        static Path store;
        Path& path = store;
        path.clear();
        PolyPath(pts, closed, area.adjusted(-margin, -margin, margin, margin), &path);
        Stroke(m, path, pen, dc.bkMode == OPAQUE);
    }
    if (!brush.none && pts.size() >= 3) {
        // Scan lines through pixel centres; each edge spans the rows whose
        // centre lies between its ends.
        struct Edge {
            std::int64_t x0, y0, x1, y1;
            int dir;
        };
        static std::vector<Edge> edges;
        edges.clear();
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const QPoint a = pts[i];
            const QPoint c = pts[(i + 1) % pts.size()];
            if (a.y() == c.y()) {
                continue;
            }
            if (a.y() < c.y()) {
                edges.push_back(Edge{a.x(), a.y(), c.x(), c.y(), 1});
            } else {
                edges.push_back(Edge{c.x(), c.y(), a.x(), a.y(), -1});
            }
        }
        std::sort(edges.begin(), edges.end(),
                  [](const Edge& a, const Edge& c) { return a.y0 < c.y0; });
        static std::vector<const Edge*> active;
        static std::vector<std::pair<std::int64_t, int>> xs;
        active.clear();
        std::size_t next = 0;
        const bool winding = dc.polyFillMode == WINDING;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            while (next < edges.size() && edges[next].y0 <= y) {
                active.push_back(&edges[next++]);
            }
            active.erase(std::remove_if(active.begin(), active.end(),
                                        [&](const Edge* e) { return e->y1 <= y; }),
                         active.end());
            xs.clear();
            for (const Edge* e : active) {
                // The first pixel whose centre is at or right of the crossing.
                const std::int64_t dy = e->y1 - e->y0;
                const std::int64_t num =
                    2 * e->x0 * dy + (2 * y + 1 - 2 * e->y0) * (e->x1 - e->x0) - dy;
                xs.emplace_back(CeilDiv(num, 2 * dy), e->dir);
            }
            std::sort(xs.begin(), xs.end());
            int wind = 0;
            for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
                wind = winding ? wind + xs[i].second : (wind ^ 1);
                if (wind != 0) {
                    m.MarkSpan(y, xs[i].first, xs[i + 1].first - 1, kFill);
                }
            }
        }
    }
    Apply(t, m, pen, brush);
    return TRUE;
}

// Valid until the next call.
const std::vector<QPoint>& DevicePoints(const DcState& dc, const POINT* points, int count) {
    static std::vector<QPoint> pts;
    pts.clear();
    pts.reserve(static_cast<std::size_t>(count));
    if (dc.mapMode != MM_ANISOTROPIC) {
        // Only the origins move a point: what ToDevice gives, within Lim.
        const std::int64_t dx = std::int64_t{dc.viewportOrg.x} - dc.windowOrg.x;
        const std::int64_t dy = std::int64_t{dc.viewportOrg.y} - dc.windowOrg.y;
        for (int i = 0; i < count; ++i) {
            pts.emplace_back(Lim(points[i].x + dx), Lim(points[i].y + dy));
        }
        return pts;
    }
    for (int i = 0; i < count; ++i) {
        const QPoint p = ToDevice(dc, points[i].x, points[i].y);
        pts.emplace_back(Lim(p.x()), Lim(p.y()));
    }
    return pts;
}

BOOL BoxShape(HDC hdc, ShapeKind kind, Part part, std::initializer_list<int> list) {
    DcState* dc = FindDc(hdc);
    if (dc == nullptr) {
        return FALSE;
    }
    const int* args = list.begin();
    Shape s;
    s.kind = kind;
    s.box = DeviceBox(*dc, args[0], args[1], args[2], args[3]);
    if (kind == ShapeKind::RoundRect) {
        // Corner sizes are lengths: scaled, not moved.
        const QPoint o = ToDevice(*dc, 0, 0);
        const QPoint c = ToDevice(*dc, args[4], args[5]);
        s.cornerW = std::min<std::int64_t>(std::abs(std::int64_t{c.x()} - o.x()), s.box.W());
        s.cornerH = std::min<std::int64_t>(std::abs(std::int64_t{c.y()} - o.y()), s.box.H());
    }
    int dirs[4] = {};
    if (part != Part::Closed) {
        const QPoint a = ToDevice(*dc, args[4], args[5]);
        const QPoint b = ToDevice(*dc, args[6], args[7]);
        dirs[0] = a.x();
        dirs[1] = a.y();
        dirs[2] = b.x();
        dirs[3] = b.y();
    }
    return DrawShape(hdc, s, part, dirs);
}

}  // namespace

BOOL Line(HDC hdc, int x0, int y0, int x1, int y1) {
    DcState* dc = FindDc(hdc);
    if (dc == nullptr) {
        return FALSE;
    }
    const POINT pts[2] = {POINT{x0, y0}, POINT{x1, y1}};
    return DrawPoly(*dc, DevicePoints(*dc, pts, 2), false);
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
    DcState* dc = FindDc(hdc);
    if (dc == nullptr || points == nullptr || count < 2) {
        return FALSE;
    }
    return DrawPoly(*dc, DevicePoints(*dc, points, count), false);
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
    DcState* dc = FindDc(hdc);
    if (dc == nullptr || points == nullptr || count < 2) {
        return FALSE;
    }
    return DrawPoly(*dc, DevicePoints(*dc, points, count), true);
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    return BoxShape(hdc, ShapeKind::Rectangle, Part::Closed, {left, top, right, bottom});
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
    return BoxShape(hdc, ShapeKind::RoundRect, Part::Closed,
                    {left, top, right, bottom, width, height});
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    return BoxShape(hdc, ShapeKind::Ellipse, Part::Closed, {left, top, right, bottom});
}

BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int x3, int y3, int x4, int y4) {
    return BoxShape(hdc, ShapeKind::Ellipse, Part::Arc, {left, top, right, bottom, x3, y3, x4, y4});
}

BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int x3, int y3, int x4, int y4) {
    return BoxShape(hdc, ShapeKind::Ellipse, Part::Pie, {left, top, right, bottom, x3, y3, x4, y4});
}

BOOL Chord(HDC hdc, int left, int top, int right, int bottom, int x3, int y3, int x4, int y4) {
    return BoxShape(hdc, ShapeKind::Ellipse, Part::Chord,
                    {left, top, right, bottom, x3, y3, x4, y4});
}

}  // namespace rasteroracle
