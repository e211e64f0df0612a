// Clipping: the clip box in logical units and clip rectangles.
//
// A surface's clip lives in device pixels (DcState::clip); the clip box is
// worked out through the surface's own mapping, so that a logical rectangle
// meets the box exactly when its pixels meet what may be drawn.
#include <QRect>
#include <QRegion>
#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/drawing/gdi.h"
#include "platform/drawing/internal/gdi_internal.h"
#include "platform/drawing/internal/metafile_internal.h"

using namespace platform::detail;

namespace {

constexpr int kFar = 1 << 30;

// The device pixels a surface may draw on. A metafile knows only the clip
// rectangles set on it.
bool DevicePixels(DcState& dc, QRegion* out) {
    if (dc.kind == DcKind::Metafile) {
        if (!dc.clipped) {
            return false;
        }
        *out = dc.clip;
        return true;
    }
    *out = DrawableRegion(dc);
    return true;
}

int RegionType(const QRegion& r) {
    if (r.isEmpty()) {
        return NULLREGION;
    }
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The smallest v in [-kFar, kFar] with pred(v) for a predicate that turns
// true once and stays true; kFar + 1 when it never does.
template <typename Pred>
std::int64_t FirstTrue(Pred pred) {
    std::int64_t lo = -kFar;
    std::int64_t hi = std::int64_t{kFar} + 1;
    while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (pred(static_cast<int>(mid))) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

// The logical units [first, last) along one axis whose pixels meet the
// device pixels [lo, hi). Unit v covers the pixels from dev(v) up to
// dev(v + 1), in either order, as a one unit wide block transfer does.
template <typename Dev>
void UnitsMeeting(Dev dev, int lo, int hi, int* first, int* last) {
    const bool rising = dev(kFar) >= dev(-kFar);
    std::int64_t a = 0;
    std::int64_t b = 0;
    if (rising) {
        a = FirstTrue([&](int v) { return dev(v) > lo; }) - 1;
        b = FirstTrue([&](int v) { return dev(v) >= hi; });
    } else {
        a = FirstTrue([&](int v) { return dev(v) < hi; }) - 1;
        b = FirstTrue([&](int v) { return dev(v) <= lo; });
    }
    *first = static_cast<int>(a);
    *last = static_cast<int>(b);
}

}  // namespace

int GetClipBox(HDC hdc, RECT* rect) {
    DcState* dc = FindDc(hdc);
    QRegion pixels;
    if (dc == nullptr || rect == nullptr || !DevicePixels(*dc, &pixels)) {
        return ERROR;
    }
    *rect = RECT{0, 0, 0, 0};
    if (pixels.isEmpty()) {
        return NULLREGION;
    }
    const QRect box = pixels.boundingRect();
    UnitsMeeting([&](int v) { return ToDevice(*dc, v, 0).x(); }, box.left(), box.right() + 1,
                 &rect->left, &rect->right);
    UnitsMeeting([&](int v) { return ToDevice(*dc, 0, v).y(); }, box.top(), box.bottom() + 1,
                 &rect->top, &rect->bottom);
    return RegionType(pixels);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    DcState* dc = FindDc(hdc);
    if (dc == nullptr) {
        return ERROR;
    }
    MetaRecord r;
    r.op = MetaOp::IntersectClipRect;
    r.args = {left, top, right, bottom};
    Record(*dc, std::move(r));
    // The pixels [a, b) of each axis, whichever way the mapping runs.
    const QPoint a = ToDevice(*dc, left, top);
    const QPoint b = ToDevice(*dc, right, bottom);
    QRect pixels;
    if (a.x() != b.x() && a.y() != b.y()) {
        pixels = QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                       QPoint(std::max(a.x(), b.x()) - 1, std::max(a.y(), b.y()) - 1));
    }
    dc->clip = dc->clipped ? dc->clip.intersected(pixels) : QRegion(pixels);
    dc->clipped = true;
    QRegion now;
    DevicePixels(*dc, &now);
    return RegionType(now);
}
