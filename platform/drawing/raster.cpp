// The drawing primitives: lines, polygons and the shapes of a bounding
// rectangle, rasterised by our own rules into spans per row.
//
// Each primitive collects, per row, the spans of its outline (pen, or the
// gaps of a styled pen) and of its fill (the interior minus the outline),
// and then combines every covered pixel exactly once with the raster
// operation, run by run. Geometry, in device pixels:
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
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/drawing/gdi.h"
#include "platform/drawing/internal/gdi_internal.h"
#include "platform/drawing/internal/metafile_internal.h"
#include "platform/drawing/internal/raster_internal.h"

namespace platform::detail {

BrushPaint PaintOf(const GdiObject* brush, bool mono) {
    BrushPaint p;
    if (brush == nullptr || brush->kind != GdiKind::Brush || brush->hollow) {
        return p;
    }
    p.none = false;
    const std::uint32_t c = PixelOf(brush->color);
    if (!mono) {
        p.solid = c;
        return p;
    }
    // Light grey leaves one pixel in four black, grey every other one, dark
    // grey one in four white.
    auto fill = [&](std::uint8_t even, std::uint8_t odd) {
        p.pattern = true;
        for (int y = 0; y < 8; ++y) {
            p.rows[y] = (y % 2 == 0) ? even : odd;
        }
    };
    switch (brush->stockIndex) {
        case LTGRAY_BRUSH:
            fill(0xAA, 0xFF);
            return p;
        case GRAY_BRUSH:
            fill(0xAA, 0x55);
            return p;
        case DKGRAY_BRUSH:
            fill(0x00, 0x55);
            return p;
        default:
            p.solid = MonoOf(c);
            return p;
    }
}

bool OpenTarget(DcState& dc, Target* t) {
    QImage* img = SurfaceImage(dc, true);
    if (img == nullptr) {
        return false;
    }
    t->dc = &dc;
    t->image = img;
    t->mono = SurfaceIsMono(dc);
    t->grey = img->format() == QImage::Format_Grayscale8;
    return true;
}

void KeepColours(Target& t, std::initializer_list<std::uint32_t> colours) {
    if (!t.grey) {
        return;
    }
    for (const std::uint32_t c : colours) {
        if (!IsGrey(c)) {
            QImage colour = RepackPixels(*t.image, QImage::Format_RGB32);
            // Out of memory the colour is drawn as the grey of its low byte.
            if (!colour.isNull()) {
                *t.image = std::move(colour);
                t.grey = false;
            }
            return;
        }
    }
}

}  // namespace platform::detail

using namespace platform::detail;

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

// ---- Spans -------------------------------------------------------------------

enum Cover : std::uint8_t {
    kNone = 0,
    kFill = 1,
    kSkip = 2,  // a gap of a styled pen in transparent mode: left alone
    kGap = 3,   // a gap in opaque mode: background colour
    kPen = 4,
};

struct Run {
    int x0, x1;
    std::uint8_t cover;
    std::int32_t next;  // the row's next run of the same layer; -1 at the end
};

// What one primitive covers, as runs per row in two layers: the outline
// (pen, gaps of a styled pen), where the highest cover wins, and the fill,
// which is left where the outline lies. A mark that continues the row's
// newest run of the same cover extends it, so a stroke yields a few runs
// per row, not one per pixel. One primitive is drawn at a time; the
// buffers are reused, not allocated.
class Spans {
  public:
    explicit Spans(const QRect& area) : area_(area), s_(Buffers()) {
        s_.runs.clear();
        const std::size_t h = area.isEmpty() ? 0 : static_cast<std::size_t>(area.height());
        s_.rows.assign(h, Row{});
    }
    Spans(const Spans&) = delete;
    Spans& operator=(const Spans&) = delete;

    const QRect& area() const { return area_; }
    bool Empty() const { return s_.rows.empty(); }

    void Mark(int x, int y, std::uint8_t c) { MarkSpan(y, x, x, c); }

    void MarkSpan(int y, std::int64_t x0, std::int64_t x1, std::uint8_t c) {
        if (y < area_.top() || y > area_.bottom()) {
            return;
        }
        x0 = std::max<std::int64_t>(x0, area_.left());
        x1 = std::min<std::int64_t>(x1, area_.right());
        if (x0 > x1) {
            return;
        }
        const int a = static_cast<int>(x0);
        const int b = static_cast<int>(x1);
        Row& row = s_.rows[static_cast<std::size_t>(y - area_.top())];
        if (c == kFill) {
            // Fills come left to right; a row that does not is resolved the
            // slow way.
            if (row.fillLast >= 0) {
                Run& o = s_.runs[static_cast<std::size_t>(row.fillLast)];
                if (a <= o.x1 + 1 && b + 1 >= o.x0) {
                    o.x0 = std::min(o.x0, a);
                    o.x1 = std::max(o.x1, b);
                    return;
                }
                row.fillSorted = row.fillSorted && a > o.x1;
            }
            s_.runs.push_back(Run{a, b, c, -1});
            const auto k = static_cast<std::int32_t>(s_.runs.size() - 1);
            if (row.fillLast >= 0) {
                s_.runs[static_cast<std::size_t>(row.fillLast)].next = k;
            } else {
                row.fillFirst = k;
            }
            row.fillLast = k;
            return;
        }
        if (row.outlineRecent >= 0) {
            Run& o = s_.runs[static_cast<std::size_t>(row.outlineRecent)];
            if (o.cover == c && a <= o.x1 + 1 && b + 1 >= o.x0) {
                // Grown to either side it may reach its neighbour.
                row.outlineSorted = row.outlineSorted &&
                                    (a >= o.x0 || row.outlineRecent == row.outlineFirst) &&
                                    (b <= o.x1 || row.outlineRecent == row.outlineLast);
                o.x0 = std::min(o.x0, a);
                o.x1 = std::max(o.x1, b);
                return;
            }
        }
        s_.runs.push_back(Run{a, b, c, -1});
        const auto k = static_cast<std::int32_t>(s_.runs.size() - 1);
        row.outlineRecent = k;
        if (row.outlineLast < 0) {
            row.outlineFirst = row.outlineLast = k;
            return;
        }
        Run& head = s_.runs[static_cast<std::size_t>(row.outlineFirst)];
        if (row.outlineSorted && b < head.x0) {
            // A closed outline comes back along the row's other side, from
            // the right: put in front, the row stays in order.
            s_.runs[static_cast<std::size_t>(k)].next = row.outlineFirst;
            row.outlineFirst = k;
            return;
        }
        Run& tail = s_.runs[static_cast<std::size_t>(row.outlineLast)];
        row.outlineSorted = row.outlineSorted && a > tail.x1;
        tail.next = k;
        row.outlineLast = k;
    }

    // Calls f(y, x0, x1, cover) for disjoint runs, row by row from the top,
    // each covered pixel once.
    template <typename F>
    void Resolve(F&& f) {
        for (std::size_t i = 0; i < s_.rows.size(); ++i) {
            const Row& row = s_.rows[i];
            const int y = area_.top() + static_cast<int>(i);
            if (row.outlineFirst < 0) {
                for (std::int32_t k = row.fillFirst; k >= 0;) {
                    const Run& r = s_.runs[static_cast<std::size_t>(k)];
                    f(y, r.x0, r.x1, r.cover);
                    k = r.next;
                }
                continue;
            }
            if (!row.fillSorted) {
                ResolveMixed(y, row, f);
                continue;
            }
            if (row.outlineSorted) {
                // Disjoint and in order as they came: the fill between
                // them, walking both lists.
                std::int32_t o = row.outlineFirst;
                for (std::int32_t k = o; k >= 0;) {
                    const Run& r = s_.runs[static_cast<std::size_t>(k)];
                    f(y, r.x0, r.x1, r.cover);
                    k = r.next;
                }
                for (std::int32_t k = row.fillFirst; k >= 0;) {
                    const Run& r = s_.runs[static_cast<std::size_t>(k)];
                    int x = r.x0;
                    while (o >= 0 && s_.runs[static_cast<std::size_t>(o)].x1 < x) {
                        o = s_.runs[static_cast<std::size_t>(o)].next;
                    }
                    for (std::int32_t q = o; q >= 0 && x <= r.x1;) {
                        const Run& p = s_.runs[static_cast<std::size_t>(q)];
                        if (p.x0 > r.x1) {
                            break;
                        }
                        if (p.x0 > x) {
                            f(y, x, p.x0 - 1, kFill);
                        }
                        x = std::max(x, p.x1 + 1);
                        q = p.next;
                    }
                    if (x <= r.x1) {
                        f(y, x, r.x1, kFill);
                    }
                    k = r.next;
                }
                continue;
            }
            // The outline's runs in order and merged; then the fill between
            // them. Different covers overlap only where a styled outline
            // comes back to a pixel: that row is resolved the slow way.
            std::vector<Run>& out = s_.outline;
            out.clear();
            for (std::int32_t k = row.outlineFirst; k >= 0;) {
                const Run& r = s_.runs[static_cast<std::size_t>(k)];
                out.push_back(r);
                k = r.next;
            }
            SortByStart(out);
            std::size_t n = 0;
            bool overlap = false;
            for (std::size_t k = 1; k < out.size(); ++k) {
                if (out[k].cover == out[n].cover && out[k].x0 <= out[n].x1 + 1) {
                    out[n].x1 = std::max(out[n].x1, out[k].x1);
                } else if (out[k].x0 <= out[n].x1) {
                    overlap = true;
                    break;
                } else {
                    out[++n] = out[k];
                }
            }
            if (overlap) {
                ResolveMixed(y, row, f);
                continue;
            }
            out.resize(n + 1);
            for (const Run& r : out) {
                f(y, r.x0, r.x1, r.cover);
            }
            std::size_t p = 0;
            for (std::int32_t k = row.fillFirst; k >= 0;) {
                const Run& r = s_.runs[static_cast<std::size_t>(k)];
                int x = r.x0;
                while (p < out.size() && out[p].x1 < x) {
                    ++p;
                }
                for (std::size_t q = p; q < out.size() && out[q].x0 <= r.x1 && x <= r.x1; ++q) {
                    if (out[q].x0 > x) {
                        f(y, x, out[q].x0 - 1, kFill);
                    }
                    x = std::max(x, out[q].x1 + 1);
                }
                if (x <= r.x1) {
                    f(y, x, r.x1, kFill);
                }
                k = r.next;
            }
        }
    }

  private:
    struct Row {
        std::int32_t outlineFirst = -1;
        std::int32_t outlineLast = -1;
        std::int32_t outlineRecent = -1;  // the run marked last, which may grow
        std::int32_t fillFirst = -1;
        std::int32_t fillLast = -1;
        bool outlineSorted = true;  // each run starts past the one before
        bool fillSorted = true;
    };
    struct Event {
        int x;  // the cover starts at x, or ends before it
        int delta;
        std::uint8_t cover;
    };
    struct Store {
        std::vector<Run> runs, outline;
        std::vector<Row> rows;
        std::vector<Event> events;
    };
    static Store& Buffers() {
        static Store store;
        return store;
    }

    // Rows mostly hold a handful of runs: an insertion sort for those.
    template <typename T>
    static void SortByStart(std::vector<T>& v) {
        auto key = [](const T& t) {
            if constexpr (std::is_same_v<T, Run>) {
                return t.x0;
            } else {
                return t.x;
            }
        };
        if (v.size() > 32) {
            std::sort(v.begin(), v.end(), [&](const T& a, const T& b) { return key(a) < key(b); });
            return;
        }
        for (std::size_t i = 1; i < v.size(); ++i) {
            const T e = v[i];
            std::size_t j = i;
            for (; j > 0 && key(v[j - 1]) > key(e); --j) {
                v[j] = v[j - 1];
            }
            v[j] = e;
        }
    }

    // Any overlaps of any covers: a sweep over where runs start and end.
    template <typename F>
    void ResolveMixed(int y, const Row& row, F& f) {
        std::vector<Event>& ev = s_.events;
        ev.clear();
        for (std::int32_t k = row.outlineFirst; k >= 0;) {
            const Run& q = s_.runs[static_cast<std::size_t>(k)];
            ev.push_back(Event{q.x0, 1, q.cover});
            ev.push_back(Event{q.x1 + 1, -1, q.cover});
            k = q.next;
        }
        for (std::int32_t k = row.fillFirst; k >= 0;) {
            const Run& q = s_.runs[static_cast<std::size_t>(k)];
            ev.push_back(Event{q.x0, 1, q.cover});
            ev.push_back(Event{q.x1 + 1, -1, q.cover});
            k = q.next;
        }
        SortByStart(ev);
        int count[kPen + 1] = {};
        std::size_t k = 0;
        while (k < ev.size()) {
            const int x = ev[k].x;
            while (k < ev.size() && ev[k].x == x) {
                count[ev[k].cover] += ev[k].delta;
                ++k;
            }
            if (k == ev.size()) {
                break;
            }
            std::uint8_t top = kNone;
            for (int c = kPen; c > kNone; --c) {
                if (count[c] > 0) {
                    top = static_cast<std::uint8_t>(c);
                    break;
                }
            }
            if (top != kNone) {
                f(y, x, ev[k].x - 1, top);
            }
        }
    }

    QRect area_;
    Store& s_;
};

// ---- Pens --------------------------------------------------------------------

struct Pen {
    bool none = true;
    int width = 1;
    UINT style = PS_SOLID;
    std::uint32_t color = 0;
};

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

// A pen style's on and off runs as one bit per step of its cycle (every
// cycle is 6 or 24 steps), so that the pattern costs no division by a
// variable per pixel.
struct Pattern {
    bool solid = true;
    bool shortCycle = false;  // 6 steps, else 24
    std::uint32_t on = 0;     // bit k: step k of the cycle is on

    explicit Pattern(UINT style) {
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
                shortCycle = true;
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
                return;
        }
        solid = false;
        int k = 0;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < runs[i]; ++j, ++k) {
                if (i % 2 == 0) {
                    on |= std::uint32_t{1} << k;
                }
            }
        }
    }

    bool On(std::int64_t index) const {
        if (solid) {
            return true;
        }
        std::int64_t pos = shortCycle ? index % 6 : index % 24;
        if (pos < 0) {
            pos += shortCycle ? 6 : 24;
        }
        return (on >> pos) & 1;
    }
};

struct PathPixel {
    int x = 0;
    int y = 0;
    std::int64_t index = 0;
};
using Path = std::vector<PathPixel>;

// Marks the outline: styled 1-pixel pens by their pattern, wide pens as a
// disc stamped on every path pixel, row by row of the disc.
void Stroke(Spans& m, const Path& path, const Pen& pen, bool opaque) {
    if (pen.none || m.Empty()) {
        return;
    }
    if (pen.width <= 1) {
        const Pattern pattern(pen.style);
        const std::uint8_t gap = opaque ? std::uint8_t{kGap} : std::uint8_t{kSkip};
        // Neighbours along a row join before they reach the spans.
        int y = 0, x0 = 1, x1 = 0;
        std::uint8_t cover = kNone;
        for (const PathPixel& p : path) {
            const std::uint8_t c = pattern.On(p.index) ? std::uint8_t{kPen} : gap;
            if (c == cover && p.y == y && p.x >= x0 - 1 && p.x <= x1 + 1) {
                x0 = std::min(x0, p.x);
                x1 = std::max(x1, p.x);
                continue;
            }
            if (cover != kNone) {
                m.MarkSpan(y, x0, x1, cover);
            }
            y = p.y;
            x0 = x1 = p.x;
            cover = c;
        }
        if (cover != kNone) {
            m.MarkSpan(y, x0, x1, cover);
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
    // Each row of the surface the disc reaches keeps the run it is painting,
    // in a ring of slots by row, so that a stroke along a row is one run,
    // and one down a column one run per row, not one per disc row and path
    // pixel.
    struct Pending {
        std::int64_t y = 0, x0 = 1, x1 = 0;  // x0 > x1: none
    };
    std::size_t ring = 4;
    while (ring < 2 * disc.size()) {
        ring *= 2;
    }
    const std::size_t mask = ring - 1;
    static std::vector<Pending> pending;
    pending.assign(ring, Pending{});
    const QRect& area = m.area();
    for (const PathPixel& p : path) {
        // Only the disc's rows on the area.
        const int first = std::max(0, static_cast<int>(area.top() - (std::int64_t{p.y} + lo)));
        const int last = std::min(static_cast<int>(disc.size()) - 1,
                                  static_cast<int>(area.bottom() - (std::int64_t{p.y} + lo)));
        for (int i = first; i <= last; ++i) {
            if (disc[i].first > disc[i].second) {
                continue;
            }
            const std::int64_t y = std::int64_t{p.y} + lo + i;
            const std::int64_t a = std::int64_t{p.x} + disc[i].first;
            const std::int64_t b = std::int64_t{p.x} + disc[i].second;
            Pending& q = pending[static_cast<std::size_t>(y) & mask];
            if (q.x0 <= q.x1 && q.y == y && a <= q.x1 + 1 && b + 1 >= q.x0) {
                q.x0 = std::min(q.x0, a);
                q.x1 = std::max(q.x1, b);
                continue;
            }
            if (q.x0 <= q.x1) {
                m.MarkSpan(static_cast<int>(q.y), q.x0, q.x1, kPen);
            }
            q = Pending{y, a, b};
        }
    }
    for (const Pending& q : pending) {
        if (q.x0 <= q.x1) {
            m.MarkSpan(static_cast<int>(q.y), q.x0, q.x1, kPen);
        }
    }
}

// ---- Lines -------------------------------------------------------------------

// The pixels from a toward b, excluding b, that lie in win; index counts
// from base along the line.
void LinePixels(QPoint a, QPoint b, const QRect& win, std::int64_t base, Path* out) {
    const std::int64_t dx = std::int64_t{b.x()} - a.x();
    const std::int64_t dy = std::int64_t{b.y()} - a.y();
    const std::int64_t adx = dx < 0 ? -dx : dx;
    const std::int64_t ady = dy < 0 ? -dy : dy;
    if (adx <= 1 && ady <= 1) {
        // One step: only a itself.
        if ((adx | ady) != 0 && win.contains(a)) {
            out->push_back(PathPixel{a.x(), a.y(), base});
        }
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
    if (i0 > i1) {
        return;
    }
    // The minor offset is i * minorD / n to the nearest, halves up: the
    // floor q of (2 i minorD + n) / 2n, kept step by step with its
    // remainder r, which moves q by at most one as |minorD| <= n.
    const std::int64_t twoN = 2 * n;
    const std::int64_t num = 2 * i0 * minorD + n;
    std::int64_t q = FloorDiv(num, twoN);
    std::int64_t r = num - q * twoN;
    const std::int64_t dr = 2 * minorD;
    // Grown only by what the segment may add, never cleared first: the
    // short pieces of curves come by the hundred.
    if (out->capacity() - out->size() < static_cast<std::size_t>(i1 - i0 + 1)) {
        out->reserve(
            std::max(2 * out->capacity(), out->size() + static_cast<std::size_t>(i1 - i0 + 1)));
    }
    std::int64_t major = major0 + step * i0;
    for (std::int64_t i = i0; i <= i1; ++i) {
        const std::int64_t minor = minor0 + q;
        if (minor >= minorLo && minor <= minorHi) {
            out->push_back(PathPixel{static_cast<int>(xMajor ? major : minor),
                                     static_cast<int>(xMajor ? minor : major), base + i});
        }
        major += step;
        r += dr;
        if (r >= twoN) {
            r -= twoN;
            ++q;
        } else if (r < 0) {
            r += twoN;
            --q;
        }
    }
}

std::int64_t LineLength(QPoint a, QPoint b) {
    return std::max(std::abs(std::int64_t{b.x()} - a.x()), std::abs(std::int64_t{b.y()} - a.y()));
}

// Connected segments through points; closed adds the segment back to the
// first point. Only the last point of an open path is left out.
void PolyPath(std::span<const QPoint> pts, bool closed, const QRect& win, Path* out) {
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
    const std::int64_t c2 = box.l + box.r;
    if (a2 < (1 << 15) && b2 < (1 << 15)) {
        // Small enough for 64 bits and for a double's square root.
        const auto bb = static_cast<std::uint64_t>(b2 * b2);
        const auto dd = static_cast<std::uint64_t>(dy2 * dy2);
        if (dd > bb) {
            return s;
        }
        const std::uint64_t q = static_cast<std::uint64_t>(a2 * a2) * (bb - dd) / bb;
        auto m = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(q)));
        while (m * m > q) {
            --m;
        }
        while ((m + 1) * (m + 1) <= q) {
            ++m;
        }
        s.l = CeilDiv(c2 - 1 - static_cast<std::int64_t>(m), 2);
        s.r = FloorDiv(c2 - 1 + static_cast<std::int64_t>(m), 2);
        return s;
    }
    const Int128 k = static_cast<Int128>(a2) * a2 *
                     (static_cast<Int128>(b2) * b2 - static_cast<Int128>(dy2) * dy2);
    if (k < 0) {
        return s;
    }
    const auto q = static_cast<std::uint64_t>(k / (static_cast<Int128>(b2) * b2));
    const auto m = static_cast<std::int64_t>(ISqrt(q));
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

// A shape's rows from y0 to y1 worked out once: the outline and the fill
// ask for the same ones, and an ellipse row costs a square root.
class ShapeRows {
  public:
    ShapeRows(const Shape& shape, std::int64_t y0, std::int64_t y1)
        : shape_(shape), y0_(std::max(y0, shape.box.t)), rows_(Store()) {
        y1 = std::min(y1, shape.box.b - 1);
        rows_.clear();
        if (y0_ > y1) {
            y0_ = 0;  // none kept, and y - y0_ stays in range
            return;
        }
        for (std::int64_t y = y0_; y <= y1; ++y) {
            rows_.push_back(shape.Row(y));
        }
    }
    ShapeRows(const ShapeRows&) = delete;
    ShapeRows& operator=(const ShapeRows&) = delete;

    const Box& box() const { return shape_.box; }
    Span Row(std::int64_t y) const {
        const std::int64_t i = y - y0_;
        if (i >= 0 && i < static_cast<std::int64_t>(rows_.size())) {
            return rows_[static_cast<std::size_t>(i)];
        }
        return shape_.Row(y);
    }

  private:
    static std::vector<Span>& Store() {
        static std::vector<Span> store;
        return store;
    }
    const Shape& shape_;
    std::int64_t y0_;
    std::vector<Span>& rows_;
};

// The pixels of the shape with a 4-neighbour outside it, within win, as
// out(y, x0, x1) runs along each row.
template <class Emit>
void Boundary(const ShapeRows& shape, const QRect& win, Emit&& out) {
    const std::int64_t y0 = std::max<std::int64_t>(win.top(), shape.box().t);
    const std::int64_t y1 = std::min<std::int64_t>(win.bottom(), shape.box().b - 1);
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
                if (a <= b) {
                    out(y, a, b);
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

std::int64_t Cross(Direction a, Direction b) {
    return a.x * b.y - a.y * b.x;
}
std::int64_t Dot(Direction a, Direction b) {
    return a.x * b.x + a.y * b.y;
}

// Within a hair of direction a: the angles' rounding could tell d either
// way, so only the exact angle decides.
bool NearlyAlong(Direction a, Direction d) {
    constexpr double kHair = 1e-9;
    if (Dot(a, d) <= 0) {
        return false;
    }
    const auto la = static_cast<double>(Dot(a, a));
    const auto ld = static_cast<double>(Dot(d, d));
    const auto c = static_cast<double>(Cross(a, d));
    return c * c <= kHair * kHair * la * ld;
}

// The counterclockwise range from one direction to another; the whole turn
// when both point the same way.
struct Sweep {
    bool whole = true;
    double start = 0;
    double span = kTwoPi;
    Direction s, e;
    bool eUpper = true;  // e within half a turn counterclockwise of s

    double From(Direction d) const {
        double a = AngleOf(d) - start;
        return a < 0 ? a + kTwoPi : a;
    }
    bool ByAngle(Direction d) const { return From(d) <= span; }
    // Decided by cross products; by the angles as they are computed only near
    // the two edges (and at the centre, where the angle is that of 0, 0).
    bool Contains(Direction d) const {
        if (whole) {
            return true;
        }
        if ((d.x == 0 && d.y == 0) || NearlyAlong(s, d) || NearlyAlong(e, d)) {
            return ByAngle(d);
        }
        const std::int64_t cs = Cross(s, d);
        const bool dUpper = cs > 0 || (cs == 0 && Dot(s, d) > 0);
        if (dUpper != eUpper) {
            return dUpper;
        }
        return Cross(d, e) > 0;
    }
};

Sweep SweepOf(Direction s, Direction e) {
    Sweep w;
    w.start = AngleOf(s);
    w.s = s;
    w.e = e;
    const Int128 cross = static_cast<Int128>(s.x) * e.y - static_cast<Int128>(s.y) * e.x;
    const Int128 dot = static_cast<Int128>(s.x) * e.x + static_cast<Int128>(s.y) * e.y;
    if (cross == 0 && dot > 0) {
        return w;
    }
    w.whole = false;
    w.span = w.From(e);
    w.eUpper = cross > 0 || (cross == 0 && dot > 0);
    return w;
}

// Orders directions counterclockwise from the right as their angle does,
// in [0, 4): a quarter turn per unit, from ratios of the coordinates. A
// correctly rounded division gives equal ratios equal keys, and distinct
// directions within kOrderLimit differ by far more than the rounding.
double TurnKey(Direction d) {
    const auto x = static_cast<double>(d.x);
    const auto y = static_cast<double>(d.y);
    if (d.y >= 0) {
        if (d.x > 0) {
            return y / (x + y);
        }
        if (d.x == 0 && d.y == 0) {
            return 0;  // the centre itself, at angle 0 as atan2 has it
        }
        return 1 + -x / (y - x);
    }
    if (d.x <= 0) {
        return 2 + -y / (-x - y);
    }
    return 3 + x / (x - y);
}

// Directions up to this: two distinct ones differ by more than 2^-46 in
// TurnKey and in angle, far above the rounding of either.
constexpr std::int64_t kOrderLimit = std::int64_t{1} << 22;

// Orders an outline along the curve from the sweep's start and numbers it:
// by angle, then distance from the centre, then row and column.
void OrderAlong(const Box& box, const Sweep& sweep, Path* path) {
    // Small entries sort faster; the tie-breakers are looked up.
    struct Keyed {
        double angle;
        std::uint32_t at;      // index into the path
        std::uint32_t bucket;  // computed once, used to count and to place
    };
    static std::vector<Keyed> keyed;
    static std::vector<std::int64_t> dist;
    static Path sorted;
    const std::size_t n = path->size();
    keyed.resize(n);
    dist.resize(n);
    auto within = [](Direction d) { return std::max(std::abs(d.x), std::abs(d.y)) <= kOrderLimit; };
    bool exact = within(sweep.s);
    const double start = TurnKey(sweep.s);
    double lo = std::numeric_limits<double>::max();
    double hi = std::numeric_limits<double>::lowest();
    for (std::size_t i = 0; i < n; ++i) {
        const PathPixel& p = (*path)[i];
        const Direction d = PixelDirection(box, p.x, p.y);
        exact = exact && within(d);
        double k = TurnKey(d) - start;
        if (k < 0) {
            k += 4;
        } else if (k == 0) {
            // Along the start: atan2 may put it a hair after the start, or
            // a hair before, which is the end of the turn.
            const double f = sweep.From(d);
            k = f < 3 ? f : 4 + f;
        }
        lo = std::min(lo, k);
        hi = std::max(hi, k);
        keyed[i] = Keyed{k, static_cast<std::uint32_t>(i), 0};
        dist[i] = d.x * d.x + d.y * d.y;
    }
    if (!exact) {
        lo = std::numeric_limits<double>::max();
        hi = std::numeric_limits<double>::lowest();
        for (Keyed& k : keyed) {
            const PathPixel& p = (*path)[k.at];
            k.angle = sweep.From(PixelDirection(box, p.x, p.y));
            lo = std::min(lo, k.angle);
            hi = std::max(hi, k.angle);
        }
    }
    auto before = [&](const Keyed& a, const Keyed& b) {
        if (a.angle != b.angle) {
            return a.angle < b.angle;
        }
        if (dist[a.at] != dist[b.at]) {
            return dist[a.at] < dist[b.at];
        }
        const PathPixel& pa = (*path)[a.at];
        const PathPixel& pb = (*path)[b.at];
        return std::pair(pa.y, pa.x) < std::pair(pb.y, pb.x);
    };
    // The keys spread evenly round the turn: into as many buckets as there
    // are pixels by key, each bucket sorted on its own. Equal keys share a
    // bucket, so the order is the one a single sort gives, and so do the
    // runs of equal keys below.
    static std::vector<std::uint32_t> starts;
    static std::vector<Keyed> spread;
    const std::size_t buckets = std::max<std::size_t>(n, 1);
    const double scale = hi > lo ? static_cast<double>(buckets) / (hi - lo) : 0.0;
    starts.assign(buckets + 1, 0);
    for (Keyed& k : keyed) {
        const auto b = std::min(static_cast<std::size_t>((k.angle - lo) * scale), buckets - 1);
        k.bucket = static_cast<std::uint32_t>(b);
        ++starts[b + 1];
    }
    for (std::size_t b = 0; b < buckets; ++b) {
        starts[b + 1] += starts[b];
    }
    spread.resize(n);
    for (const Keyed& k : keyed) {
        spread[starts[k.bucket]++] = k;
    }
    keyed.swap(spread);
    // starts[b] is now the end of bucket b.
    std::size_t begin = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
        const std::size_t end = starts[b];
        if (end - begin < 2) {
            begin = end;
            continue;
        }
        if (end - begin > 24) {
            std::sort(keyed.begin() + static_cast<std::ptrdiff_t>(begin),
                      keyed.begin() + static_cast<std::ptrdiff_t>(end), before);
        } else {
            for (std::size_t i = begin + 1; i < end; ++i) {
                const Keyed e = keyed[i];
                std::size_t j = i;
                for (; j > begin && before(e, keyed[j - 1]); --j) {
                    keyed[j] = keyed[j - 1];
                }
                keyed[j] = e;
            }
        }
        if (exact) {
            // Pixels on one ray from the centre: the angle as atan2 rounds
            // it decides first, as it does for any other direction.
            for (std::size_t i = begin; i < end;) {
                std::size_t j = i + 1;
                while (j < end && keyed[j].angle == keyed[i].angle) {
                    ++j;
                }
                if (j - i > 1) {
                    for (std::size_t k = i; k < j; ++k) {
                        const PathPixel& p = (*path)[keyed[k].at];
                        keyed[k].angle = sweep.From(PixelDirection(box, p.x, p.y));
                    }
                    std::sort(keyed.begin() + static_cast<std::ptrdiff_t>(i),
                              keyed.begin() + static_cast<std::ptrdiff_t>(j), before);
                }
                i = j;
            }
        }
        begin = end;
    }
    sorted.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        sorted[i] = (*path)[keyed[i].at];
        sorted[i].index = static_cast<std::int64_t>(i);
    }
    path->swap(sorted);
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

// One run of a solid colour with raster operation R, on 32-bit or grey
// pixels P (s in P's bits).
template <int R, class P>
void SolidRow(P* px, int n, std::uint32_t s, std::uint8_t) {
    using B = PixelBits<P>;
    if constexpr (R == R2_NOP) {
        for (int i = 0; i < n; ++i) {
            px[i] = static_cast<P>(px[i] | B::kOpaque);
        }
    } else if constexpr (R == R2_BLACK || R == R2_WHITE || R == R2_COPYPEN || R == R2_NOTCOPYPEN) {
        // The destination does not matter: one colour for the whole run.
        std::fill_n(px, n, static_cast<P>(B::kOpaque | (Rop2(R, s, 0) & B::kWhite)));
    } else {
        for (int i = 0; i < n; ++i) {
            px[i] = static_cast<P>(B::kOpaque | (Rop2(R, s, px[i] & B::kWhite) & B::kWhite));
        }
    }
}

// One run of a brush pattern row (bit x & 7 set: white), starting at
// device column x0 (passed as s).
template <int R, class P>
void PatternRow(P* px, int n, std::uint32_t x0, std::uint8_t bits) {
    using B = PixelBits<P>;
    for (int i = 0; i < n; ++i) {
        const std::uint32_t s =
            ((bits >> ((x0 + static_cast<std::uint32_t>(i)) & 7)) & 1) ? B::kWhite : 0;
        px[i] = static_cast<P>(B::kOpaque | (Rop2(R, s, px[i] & B::kWhite) & B::kWhite));
    }
}

template <class P>
using RowFn = void (*)(P*, int, std::uint32_t, std::uint8_t);

template <class P, int... R>
constexpr std::array<RowFn<P>, sizeof...(R)> SolidTable(std::integer_sequence<int, R...>) {
    return {&SolidRow<R, P>...};
}
template <class P, int... R>
constexpr std::array<RowFn<P>, sizeof...(R)> PatternTable(std::integer_sequence<int, R...>) {
    return {&PatternRow<R, P>...};
}

// What may be drawn: the surface, narrowed by the clip when there is one.
// Reads the clip's rectangles in place instead of making a region.
struct Clip {
    QRect image;
    const QRect* begin = nullptr;
    const QRect* end = nullptr;
    QRect bounds;

    explicit Clip(const Target& t) : image(t.image->rect()) {
        if (!t.dc->clipped) {
            begin = &image;
            end = begin + 1;
            bounds = image;
            return;
        }
        begin = t.dc->clip.begin();
        end = t.dc->clip.end();
        for (const QRect* r = begin; r != end; ++r) {
            bounds |= r->intersected(image);
        }
    }
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;

    // Whether anything of area may be drawn.
    bool Meets(const QRect& area) const {
        for (const QRect* r = begin; r != end; ++r) {
            if (r->intersects(area)) {
                return true;
            }
        }
        return false;
    }
};

// Whether pixel p may be drawn, without making the region.
bool Drawable(const Target& t, QPoint p) {
    return t.image->rect().contains(p) && (!t.dc->clipped || t.dc->clip.contains(p));
}

template <class P>
void ApplyOn(Target& t, const Clip& clip, Spans& m, const Pen& pen, const BrushPaint& brush,
             std::uint32_t bk) {
    using B = PixelBits<P>;
    static constexpr auto kSolid = SolidTable<P>(std::make_integer_sequence<int, R2_WHITE + 1>{});
    static constexpr auto kPattern =
        PatternTable<P>(std::make_integer_sequence<int, R2_WHITE + 1>{});
    const auto rop = static_cast<std::size_t>(std::clamp(t.dc->rop2, R2_BLACK, R2_WHITE));
    const RowFn<P> solid = kSolid[rop];
    const RowFn<P> pattern = kPattern[rop];
    uchar* const bits = t.image->bits();
    const auto stride = static_cast<std::size_t>(t.image->bytesPerLine());
    std::uint32_t colour[kPen + 1] = {};
    colour[kFill] = B::Of(brush.solid);
    colour[kGap] = B::Of(bk);
    colour[kPen] = B::Of(pen.color);
    int left = std::numeric_limits<int>::max(), right = std::numeric_limits<int>::min();
    int top = std::numeric_limits<int>::max(), bottom = std::numeric_limits<int>::min();
    auto run = [&](P* row, int y, int a, int b, std::uint8_t cover) {
        if (cover == kFill && brush.pattern) {
            pattern(row + a, b - a + 1, static_cast<std::uint32_t>(a), brush.rows[y & 7]);
        } else {
            solid(row + a, b - a + 1, colour[cover], 0);
        }
        left = std::min(left, a);
        right = std::max(right, b);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    };
    if (clip.end - clip.begin == 1) {
        // The spans lie within the area, and the area within the one
        // rectangle that may be drawn.
        m.Resolve([&](int y, int x0, int x1, std::uint8_t cover) {
            if (cover != kSkip) {
                run(reinterpret_cast<P*>(bits + static_cast<std::size_t>(y) * stride), y, x0, x1,
                    cover);
            }
        });
    } else {
        // The clip's rectangles come in bands from the top; rows only go down.
        const QRect* band = clip.begin;
        m.Resolve([&](int y, int x0, int x1, std::uint8_t cover) {
            if (cover == kSkip) {
                return;
            }
            while (band != clip.end && band->bottom() < y) {
                ++band;
            }
            auto* row = reinterpret_cast<P*>(bits + static_cast<std::size_t>(y) * stride);
            for (const QRect* r = band; r != clip.end && r->top() <= y; ++r) {
                if (r->bottom() < y) {
                    continue;
                }
                const int a = std::max({x0, r->left(), clip.image.left()});
                const int b = std::min({x1, r->right(), clip.image.right()});
                if (a > b || y < clip.image.top() || y > clip.image.bottom()) {
                    continue;
                }
                run(row, y, a, b, cover);
            }
        });
    }
    if (left <= right) {
        SurfaceChanged(*t.dc, QRect(QPoint(left, top), QPoint(right, bottom)));
    }
}

void Apply(Target& t, const Clip& clip, Spans& m, const Pen& pen, const BrushPaint& brush) {
    std::uint32_t bk = PixelOf(t.dc->bkColor);
    if (t.mono) {
        bk = MonoOf(bk);
    }
    KeepColours(t, {pen.color, brush.solid, bk});
    if (t.grey) {
        ApplyOn<std::uint8_t>(t, clip, m, pen, brush, bk);
    } else {
        ApplyOn<std::uint32_t>(t, clip, m, pen, brush, bk);
    }
}

// The pixels of a path, none twice, in the pen's colour, all of them
// drawable: what Apply makes of them, without the spans.
template <class P>
void ApplyPathOn(Target& t, const Path& path, std::uint32_t colour) {
    static constexpr auto kSolid = SolidTable<P>(std::make_integer_sequence<int, R2_WHITE + 1>{});
    const RowFn<P> solid =
        kSolid[static_cast<std::size_t>(std::clamp(t.dc->rop2, R2_BLACK, R2_WHITE))];
    uchar* const bits = t.image->bits();
    const auto stride = static_cast<std::size_t>(t.image->bytesPerLine());
    const std::uint32_t c = PixelBits<P>::Of(colour);
    int left = std::numeric_limits<int>::max(), right = std::numeric_limits<int>::min();
    int top = std::numeric_limits<int>::max(), bottom = std::numeric_limits<int>::min();
    auto flush = [&](int y, int a, int b) {
        solid(reinterpret_cast<P*>(bits + static_cast<std::size_t>(y) * stride) + a, b - a + 1, c,
              0);
        left = std::min(left, a);
        right = std::max(right, b);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    };
    // Neighbours along a row make one run.
    int y = 0, x0 = 1, x1 = 0;
    for (const PathPixel& p : path) {
        if (p.y == y && (p.x == x1 + 1 || p.x == x0 - 1)) {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            continue;
        }
        if (x0 <= x1) {
            flush(y, x0, x1);
        }
        y = p.y;
        x0 = x1 = p.x;
    }
    if (x0 <= x1) {
        flush(y, x0, x1);
    }
    if (left <= right) {
        SurfaceChanged(*t.dc, QRect(QPoint(left, top), QPoint(right, bottom)));
    }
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
    Target t;
    if (dc == nullptr || !OpenTarget(*dc, &t)) {
        return FALSE;
    }
    Shape shape = logicalShape;
    if (shape.box.W() <= 0 || shape.box.H() <= 0) {
        return TRUE;  // nothing to draw
    }
    const Pen pen = PenOf(t);
    const BrushPaint brush = part == Part::Arc ? BrushPaint{} : PaintOf(CurrentBrush(*dc), t.mono);
    const int margin = Margin(pen);
    const Clip clip(t);
    const QRect area = Grow(shape.box, margin).intersected(clip.bounds);
    if (area.isEmpty() || !clip.Meets(area)) {
        return TRUE;  // nothing of it may be drawn
    }
    Spans m(area);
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

    const bool outlineRows = !pen.none && shape.kind != ShapeKind::Rectangle;
    std::int64_t rowsTop = brush.none ? std::numeric_limits<std::int64_t>::max() : area.top();
    std::int64_t rowsBottom = brush.none ? std::numeric_limits<std::int64_t>::min() : area.bottom();
    if (outlineRows) {
        rowsTop = std::min<std::int64_t>(rowsTop, std::int64_t{win.top()} - 1);
        rowsBottom = std::max<std::int64_t>(rowsBottom, std::int64_t{win.bottom()} + 1);
    }
    const ShapeRows rows(shape, rowsTop, rowsBottom);

    const bool thinSolid = !pen.none && pen.width <= 1 && Pattern(pen.style).solid;
    const Box& bx = shape.box;
    if (outlineRows && part == Part::Closed && thinSolid) {
        // A solid thin outline is its boundary runs as they are.
        Boundary(rows, win, [&](std::int64_t y, std::int64_t a, std::int64_t b) {
            m.MarkSpan(static_cast<int>(y), a, b, kPen);
        });
    } else if (thinSolid && shape.kind == ShapeKind::Rectangle && bx.W() > 1 && bx.H() > 1) {
        // The four sides' pixels: the top and bottom rows whole, the two
        // columns between them.
        m.MarkSpan(static_cast<int>(bx.t), bx.l, bx.r - 1, kPen);
        m.MarkSpan(static_cast<int>(bx.b - 1), bx.l, bx.r - 1, kPen);
        const std::int64_t y0 = std::max<std::int64_t>(bx.t + 1, area.top());
        const std::int64_t y1 = std::min<std::int64_t>(bx.b - 2, area.bottom());
        for (std::int64_t y = y0; y <= y1; ++y) {
            m.MarkSpan(static_cast<int>(y), bx.l, bx.l, kPen);
            m.MarkSpan(static_cast<int>(y), bx.r - 1, bx.r - 1, kPen);
        }
    } else if (!pen.none) {
        static Path store;
        Path& path = store;
        path.clear();
        if (shape.kind == ShapeKind::Rectangle) {
            const QPoint tl(static_cast<int>(shape.box.l), static_cast<int>(shape.box.t));
            const QPoint br(static_cast<int>(shape.box.r - 1), static_cast<int>(shape.box.b - 1));
            if (tl.x() == br.x() || tl.y() == br.y()) {
                const QPoint ends[] = {tl, br};
                PolyPath(ends, false, win, &path);
                if (win.contains(br)) {
                    path.push_back(PathPixel{br.x(), br.y(), LineLength(tl, br)});
                }
            } else {
                const QPoint corners[] = {tl, QPoint(br.x(), tl.y()), br, QPoint(tl.x(), br.y())};
                PolyPath(corners, true, win, &path);
            }
        } else {
            Boundary(rows, win, [&](std::int64_t y, std::int64_t a, std::int64_t b) {
                for (std::int64_t x = a; x <= b; ++x) {
                    path.push_back(PathPixel{static_cast<int>(x), static_cast<int>(y), 0});
                }
            });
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
            const Span s = rows.Row(y);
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
    Apply(t, clip, m, pen, brush);
    return TRUE;
}

// Polyline and Polygon on device points; given is the number of points
// the caller passed.
BOOL DrawPoly(DcState& dc, const std::vector<QPoint>& pts, bool closed, int given) {
    Target t;
    if (!OpenTarget(dc, &t)) {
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
    const Clip clip(t);
    const QRect area = QRect(QPoint(l - margin, top - margin), QPoint(r + margin, b + margin))
                           .intersected(clip.bounds);
    if (area.isEmpty() || !clip.Meets(area)) {
        return TRUE;  // nothing of it may be drawn
    }
    if (pts.size() == 2 && !closed && !pen.none && pen.width <= 1 && Pattern(pen.style).solid &&
        clip.end - clip.begin == 1) {
        // One thin solid segment, the commonest record: its pixels are
        // distinct and, within the area, all drawable.
        static Path line;
        line.clear();
        LinePixels(pts[0], pts[1], area, 0, &line);
        std::uint32_t bk = PixelOf(dc.bkColor);
        if (t.mono) {
            bk = MonoOf(bk);
        }
        KeepColours(t, {pen.color, brush.solid, bk});
        if (t.grey) {
            ApplyPathOn<std::uint8_t>(t, line, pen.color);
        } else {
            ApplyPathOn<std::uint32_t>(t, line, pen.color);
        }
        return TRUE;
    }
    Spans m(area);
    if (!pen.none) {
        static Path store;
        Path& path = store;
        path.clear();
        PolyPath(pts, closed, area.adjusted(-margin, -margin, margin, margin), &path);
        Stroke(m, path, pen, dc.bkMode == OPAQUE);
    }
    if (!brush.none && given >= 3) {
        // Scan lines through pixel centres; each edge spans the rows whose
        // centre lies between its ends.
        // Each edge keeps the crossing of the current row as a quotient and
        // remainder, stepped from row to row without a division.
        struct Edge {
            std::int64_t x0, y0, x1, y1;
            int dir;
            std::int64_t x = 0, r = 0;    // crossing: x + r / (2 dy), 0 <= r < 2 dy
            std::int64_t sx = 0, sr = 0;  // the same per row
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
        // Edges in the order of the row they join at, counted into one bucket
        // per row of the area (those starting above it join at its top); the
        // order within a row does not matter, as each row's crossings are
        // sorted by value.
        const int top = area.top();
        const auto rows = static_cast<std::size_t>(area.height());
        static std::vector<std::uint32_t> firstOfRow;
        static std::vector<std::uint32_t> byTop;
        firstOfRow.assign(rows + 1, 0);
        auto bucketOf = [&](const Edge& e) {
            return static_cast<std::size_t>(std::max<std::int64_t>(e.y0, top) - top);
        };
        for (const Edge& e : edges) {
            if (e.y0 <= area.bottom()) {
                ++firstOfRow[bucketOf(e) + 1];
            }
        }
        for (std::size_t b = 1; b <= rows; ++b) {
            firstOfRow[b] += firstOfRow[b - 1];
        }
        byTop.resize(firstOfRow[rows]);
        {
            static std::vector<std::uint32_t> fill;
            fill.assign(firstOfRow.begin(), firstOfRow.end() - 1);
            for (std::size_t i = 0; i < edges.size(); ++i) {
                if (edges[i].y0 <= area.bottom()) {
                    byTop[fill[bucketOf(edges[i])]++] = static_cast<std::uint32_t>(i);
                }
            }
        }
        static std::vector<Edge*> active;
        static std::vector<std::pair<std::int64_t, int>> xs;
        active.clear();
        const bool winding = dc.polyFillMode == WINDING;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const auto row = static_cast<std::size_t>(y - top);
            for (std::uint32_t k = firstOfRow[row]; k < firstOfRow[row + 1]; ++k) {
                // The first pixel whose centre is at or right of the
                // crossing: the ceiling of num / 2dy.
                Edge& e = edges[byTop[k]];
                const std::int64_t dy = e.y1 - e.y0;
                const std::int64_t num =
                    2 * e.x0 * dy + (2 * std::int64_t{y} + 1 - 2 * e.y0) * (e.x1 - e.x0) - dy;
                e.x = CeilDiv(num, 2 * dy);
                e.r = num - (e.x - 1) * 2 * dy - 1;  // num - 1 - 2dy (x - 1) in [0, 2dy)
                const std::int64_t step = 2 * (e.x1 - e.x0);
                e.sx = FloorDiv(step, 2 * dy);
                e.sr = step - e.sx * 2 * dy;
                active.push_back(&e);
            }
            active.erase(std::remove_if(active.begin(), active.end(),
                                        [&](const Edge* e) { return e->y1 <= y; }),
                         active.end());
            xs.clear();
            for (Edge* e : active) {
                xs.emplace_back(e->x, e->dir);
                const std::int64_t d = 2 * (e->y1 - e->y0);
                e->x += e->sx;
                e->r += e->sr;
                if (e->r >= d) {
                    e->r -= d;
                    ++e->x;
                }
            }
            // A row crosses a handful of edges.
            if (xs.size() > 16) {
                std::sort(xs.begin(), xs.end());
            } else {
                for (std::size_t i = 1; i < xs.size(); ++i) {
                    const auto e = xs[i];
                    std::size_t j = i;
                    for (; j > 0 && e < xs[j - 1]; --j) {
                        xs[j] = xs[j - 1];
                    }
                    xs[j] = e;
                }
            }
            int wind = 0;
            for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
                wind = winding ? wind + xs[i].second : (wind ^ 1);
                if (wind != 0) {
                    m.MarkSpan(y, xs[i].first, xs[i + 1].first - 1, kFill);
                }
            }
        }
    }
    Apply(t, clip, m, pen, brush);
    return TRUE;
}

// Valid until the next call. A point equal to the one before adds no
// segment and no edge, and a closed path's last point equal to its first
// only a closing segment of no length: curves shrunk to a few pixels repeat
// most of their points, so those are left out.
const std::vector<QPoint>& DevicePoints(const DcState& dc, const POINT* points, int count,
                                        bool closed) {
    static std::vector<QPoint> pts;
    pts.clear();
    pts.reserve(static_cast<std::size_t>(count));
    auto add = [&](int x, int y) {
        if (pts.empty() || pts.back().x() != x || pts.back().y() != y) {
            pts.emplace_back(x, y);
        }
    };
    if (dc.mapMode != MM_ANISOTROPIC) {
        // Only the origins move a point: what ToDevice gives, within Lim.
        const std::int64_t dx = std::int64_t{dc.viewportOrg.x} - dc.windowOrg.x;
        const std::int64_t dy = std::int64_t{dc.viewportOrg.y} - dc.windowOrg.y;
        for (int i = 0; i < count; ++i) {
            add(Lim(points[i].x + dx), Lim(points[i].y + dy));
        }
    } else {
        // ToDevice per axis, inline: the turned curves map 180 points each.
        // A numerator that fits 32 bits divides in 32 bits, truncating the
        // same way.
        struct Axis {
            std::int64_t from, fromExt, toExt, to;
            ExtentDivisor div;
            Axis(std::int64_t f, std::int64_t fe, std::int64_t te, std::int64_t t)
                : from(f), fromExt(fe), toExt(te), to(t), div(fe) {}
            int Map(int v) const {
                if (fromExt == 0) {
                    return Lim(to);
                }
                const std::int64_t n = (v - from) * toExt;
                if (fromExt == toExt) {
                    return Lim(v - from + to);
                }
                return Lim(div.Divide(n) + to);
            }
        };
        const Axis ax(dc.windowOrg.x, dc.windowExt.x, dc.viewportExt.x, dc.viewportOrg.x);
        const Axis ay(dc.windowOrg.y, dc.windowExt.y, dc.viewportExt.y, dc.viewportOrg.y);
        for (int i = 0; i < count; ++i) {
            add(ax.Map(points[i].x), ay.Map(points[i].y));
        }
    }
    if (closed && pts.size() > 1 && pts.back() == pts.front()) {
        pts.pop_back();
    }
    return pts;
}

MetaRecord Rec(MetaOp op, std::vector<int> args) {
    MetaRecord r;
    r.op = op;
    r.args = std::move(args);
    return r;
}

BOOL BoxShape(HDC hdc, MetaOp op, ShapeKind kind, Part part, std::initializer_list<int> list) {
    DcState* dc = FindDc(hdc);
    if (dc == nullptr) {
        return FALSE;
    }
    if (dc->kind == DcKind::Metafile) {
        Record(*dc, Rec(op, std::vector<int>(list)));
        return TRUE;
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

DWORD MoveTo(HDC hdc, int x, int y) {
    DcState* dc = FindDc(hdc);
    if (dc == nullptr) {
        return 0;
    }
    const POINT old = dc->position;
    dc->position = POINT{x, y};
    if (dc->kind == DcKind::Metafile) {
        Record(*dc, Rec(MetaOp::MoveTo, {x, y}));
    }
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(old.x), static_cast<WORD>(old.y)));
}

BOOL LineTo(HDC hdc, int x, int y) {
    DcState* dc = FindDc(hdc);
    if (dc == nullptr) {
        return FALSE;
    }
    const POINT from = dc->position;
    dc->position = POINT{x, y};
    if (dc->kind == DcKind::Metafile && Record(*dc, Rec(MetaOp::LineTo, {x, y}))) {
        return TRUE;
    }
    const POINT pts[2] = {from, POINT{x, y}};
    return DrawPoly(*dc, DevicePoints(*dc, pts, 2, false), false, 2);
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
    DcState* dc = FindDc(hdc);
    if (dc == nullptr || points == nullptr || count < 2) {
        return FALSE;
    }
    if (dc->kind == DcKind::Metafile) {
        MetaRecord r = Rec(MetaOp::Polyline, {});
        r.points.assign(points, points + count);
        Record(*dc, std::move(r));
        return TRUE;
    }
    return DrawPoly(*dc, DevicePoints(*dc, points, count, false), false, count);
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
    DcState* dc = FindDc(hdc);
    if (dc == nullptr || points == nullptr || count < 2) {
        return FALSE;
    }
    if (dc->kind == DcKind::Metafile) {
        MetaRecord r = Rec(MetaOp::Polygon, {});
        r.points.assign(points, points + count);
        Record(*dc, std::move(r));
        return TRUE;
    }
    return DrawPoly(*dc, DevicePoints(*dc, points, count, true), true, count);
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    return BoxShape(hdc, MetaOp::Rectangle, ShapeKind::Rectangle, Part::Closed,
                    {left, top, right, bottom});
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
    return BoxShape(hdc, MetaOp::RoundRect, ShapeKind::RoundRect, Part::Closed,
                    {left, top, right, bottom, width, height});
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    return BoxShape(hdc, MetaOp::Ellipse, ShapeKind::Ellipse, Part::Closed,
                    {left, top, right, bottom});
}

BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int x3, int y3, int x4, int y4) {
    return BoxShape(hdc, MetaOp::Arc, ShapeKind::Ellipse, Part::Arc,
                    {left, top, right, bottom, x3, y3, x4, y4});
}

BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int x3, int y3, int x4, int y4) {
    return BoxShape(hdc, MetaOp::Pie, ShapeKind::Ellipse, Part::Pie,
                    {left, top, right, bottom, x3, y3, x4, y4});
}

BOOL Chord(HDC hdc, int left, int top, int right, int bottom, int x3, int y3, int x4, int y4) {
    return BoxShape(hdc, MetaOp::Chord, ShapeKind::Ellipse, Part::Chord,
                    {left, top, right, bottom, x3, y3, x4, y4});
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    constexpr COLORREF kInvalid = 0xFFFFFFFFu;
    DcState* dc = FindDc(hdc);
    if (dc == nullptr) {
        return kInvalid;
    }
    if (dc->kind == DcKind::Metafile) {
        // Only a recording makes a record: the grid dots come one call each.
        MetaRecord r = Rec(MetaOp::SetPixel, {x, y});
        r.color = color & 0xFFFFFF;
        Record(*dc, std::move(r));
        return color & 0xFFFFFF;
    }
    Target t;
    const QPoint p = ToDevice(*dc, x, y);
    if (!OpenTarget(*dc, &t) || !Drawable(t, p)) {
        return kInvalid;
    }
    std::uint32_t c = PixelOf(color);
    if (t.mono) {
        c = MonoOf(c);
    }
    KeepColours(t, {c});
    if (t.grey) {
        t.image->scanLine(p.y())[p.x()] = static_cast<std::uint8_t>(c);
    } else {
        reinterpret_cast<std::uint32_t*>(t.image->scanLine(p.y()))[p.x()] = kOpaque | c;
    }
    SurfaceChanged(*dc, QRect(p, p));
    return ColorRefOf(c);
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    constexpr COLORREF kInvalid = 0xFFFFFFFFu;
    DcState* dc = FindDc(hdc);
    Target t;
    if (dc == nullptr || !OpenTarget(*dc, &t)) {
        return kInvalid;
    }
    const QPoint p = ToDevice(*dc, x, y);
    if (!Drawable(t, p)) {
        return kInvalid;
    }
    if (t.grey) {
        return ColorRefOf(t.image->constScanLine(p.y())[p.x()] * 0x010101u);
    }
    return ColorRefOf(reinterpret_cast<const std::uint32_t*>(t.image->constScanLine(p.y()))[p.x()] &
                      kWhitePixel);
}
