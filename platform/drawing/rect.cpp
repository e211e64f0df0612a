// Rectangle helpers. Right and bottom are exclusive; a rectangle with
// right <= left or bottom <= top is empty.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/drawing/gdi.h"

namespace {

// Sums are formed in 64 bits and clamped here, so a coordinate past the int range stops at the
// limit instead of wrapping to the other side.
int Saturate(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

bool Empty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

}  // namespace

BOOL SetRect(RECT* r, int left, int top, int right, int bottom) {
    if (r == nullptr) {
        return FALSE;
    }
    *r = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(RECT* r) {
    if (r == nullptr) {
        return FALSE;
    }
    *r = RECT{};
    return TRUE;
}

BOOL CopyRect(RECT* dest, const RECT* source) {
    if (dest == nullptr || source == nullptr) {
        return FALSE;
    }
    *dest = *source;
    return TRUE;
}

// A null pointer counts as empty.
BOOL IsRectEmpty(const RECT* r) {
    return r == nullptr || Empty(*r) ? TRUE : FALSE;
}

// The result is built in a local before dest is written, so dest may be the same rectangle as a or
// b.
BOOL IntersectRect(RECT* dest, const RECT* a, const RECT* b) {
    if (dest == nullptr) {
        return FALSE;
    }
    // Unlike UnionRect, which leaves dest untouched when a source is null, this clears it.
    if (a == nullptr || b == nullptr) {
        *dest = RECT{};
        return FALSE;
    }
    const RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                 std::min(a->bottom, b->bottom)};
    // Rectangles that only touch do not intersect: {0,0,10,10} and {10,0,20,10} give left 10 and
    // right 10, so dest is zeroed.
    if (Empty(r)) {
        *dest = RECT{};
        return FALSE;
    }
    *dest = r;
    return TRUE;
}

BOOL UnionRect(RECT* dest, const RECT* a, const RECT* b) {
    if (dest == nullptr || a == nullptr || b == nullptr) {
        return FALSE;
    }
    // An empty rectangle adds nothing.
    if (Empty(*a) && Empty(*b)) {
        *dest = RECT{};
        return FALSE;
    }
    // An empty rectangle still has coordinates, and {50,50,50,50} would stretch the bounds below
    // if it reached the min and max.
    if (Empty(*a)) {
        *dest = *b;
        return TRUE;
    }
    if (Empty(*b)) {
        *dest = *a;
        return TRUE;
    }
    *dest = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                 std::max(a->bottom, b->bottom)};
    return TRUE;
}

BOOL PtInRect(const RECT* r, POINT p) {
    return r != nullptr && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom
               ? TRUE
               : FALSE;
}

// Each edge saturates on its own, so a rectangle pushed against the int limit loses width or
// height and can become empty.
BOOL OffsetRect(RECT* r, int dx, int dy) {
    if (r == nullptr) {
        return FALSE;
    }
    *r = RECT{Saturate(std::int64_t{r->left} + dx), Saturate(std::int64_t{r->top} + dy),
              Saturate(std::int64_t{r->right} + dx), Saturate(std::int64_t{r->bottom} + dy)};
    return TRUE;
}

// Negative amounts shrink, and edges may cross: {0,0,10,10} with dx -6 gets left 6 and right 4,
// which counts as empty.
BOOL InflateRect(RECT* r, int dx, int dy) {
    if (r == nullptr) {
        return FALSE;
    }
    *r = RECT{Saturate(std::int64_t{r->left} - dx), Saturate(std::int64_t{r->top} - dy),
              Saturate(std::int64_t{r->right} + dx), Saturate(std::int64_t{r->bottom} + dy)};
    return TRUE;
}
