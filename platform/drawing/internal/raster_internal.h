// Pixel arithmetic shared by the drawing primitives and the block transfers.
// Not for the program.
#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <bit>
#include <cstdint>
#include <initializer_list>

#include "platform/drawing/internal/gdi_internal.h"
#include "platform/drawing/internal/metafile_internal.h"

namespace platform::detail {

// Pixels here are 0xRRGGBB, the order of QImage::Format_RGB32 without its
// alpha byte; COLORREF is 0x00BBGGRR.
inline constexpr std::uint32_t kWhitePixel = 0xFFFFFF;
inline constexpr std::uint32_t kOpaque = 0xFF000000u;

constexpr std::uint32_t PixelOf(COLORREF c) {
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
constexpr COLORREF ColorRefOf(std::uint32_t pixel) {
    return ((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) | ((pixel >> 16) & 0xFFu);
}

// Grey surfaces keep one byte per pixel, the r = g = b of a 32-bit one; the
// bitwise operations give the same byte on them. PixelBits<P> is what the
// pixel loops need of either kind.
constexpr bool IsGrey(std::uint32_t pixel) {
    pixel &= kWhitePixel;
    return pixel == (pixel & 0xFFu) * 0x010101u;
}
template <class P>
struct PixelBits;
template <>
struct PixelBits<std::uint32_t> {
    static constexpr std::uint32_t kOpaque = 0xFF000000u;
    static constexpr std::uint32_t kWhite = kWhitePixel;
    // A pixel of the other kind as one of these.
    static constexpr std::uint32_t Of(std::uint32_t pixel) { return pixel & kWhitePixel; }
};
template <>
struct PixelBits<std::uint8_t> {
    static constexpr std::uint32_t kOpaque = 0;
    static constexpr std::uint32_t kWhite = 0xFF;
    // Of a grey pixel only.
    static constexpr std::uint32_t Of(std::uint32_t pixel) { return pixel & 0xFFu; }
};

// Monochrome surfaces hold black and white only. A colour becomes white when
// its luminance (0.299 R + 0.587 G + 0.114 B) is at least 128, so light
// grey and mid grey turn white and dark grey turns black.
constexpr std::uint32_t MonoOf(std::uint32_t pixel) {
    const std::uint32_t r = (pixel >> 16) & 0xFF;
    const std::uint32_t g = (pixel >> 8) & 0xFF;
    const std::uint32_t b = pixel & 0xFF;
    return (299 * r + 587 * g + 114 * b) >= 128 * 1000 ? kWhitePixel : 0;
}

// The binary raster operations: code - 1 is a truth table indexed by
// pen * 2 + destination, applied bit by bit.
constexpr std::uint32_t Rop2(int rop, std::uint32_t p, std::uint32_t d) {
    switch (rop) {
        case R2_BLACK:
            return 0;
        case R2_NOTMERGEPEN:
            return ~(p | d) & kWhitePixel;
        case R2_MASKNOTPEN:
            return ~p & d & kWhitePixel;
        case R2_NOTCOPYPEN:
            return ~p & kWhitePixel;
        case R2_MASKPENNOT:
            return p & ~d & kWhitePixel;
        case R2_NOT:
            return ~d & kWhitePixel;
        case R2_XORPEN:
            return (p ^ d) & kWhitePixel;
        case R2_NOTMASKPEN:
            return ~(p & d) & kWhitePixel;
        case R2_MASKPEN:
            return p & d & kWhitePixel;
        case R2_NOTXORPEN:
            return ~(p ^ d) & kWhitePixel;
        case R2_NOP:
            return d & kWhitePixel;
        case R2_MERGENOTPEN:
            return (~p | d) & kWhitePixel;
        case R2_MERGEPENNOT:
            return (p | ~d) & kWhitePixel;
        case R2_MERGEPEN:
            return (p | d) & kWhitePixel;
        case R2_WHITE:
            return kWhitePixel;
        default:  // R2_COPYPEN
            return p & kWhitePixel;
    }
}

// The ternary raster operations of the block transfers: bits 16..23 are a
// truth table indexed by pattern * 4 + source * 2 + destination.
constexpr std::uint32_t Rop3(DWORD rop, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
    const std::uint32_t t = (rop >> 16) & 0xFF;
    switch (t) {
        case 0x00:
            return 0;
        case 0xFF:
            return kWhitePixel;
        case 0xCC:
            return s & kWhitePixel;
        case 0x33:
            return ~s & kWhitePixel;
        case 0x88:
            return s & d & kWhitePixel;
        case 0xEE:
            return (s | d) & kWhitePixel;
        case 0x66:
            return (s ^ d) & kWhitePixel;
        case 0x55:
            return ~d & kWhitePixel;
        case 0xF0:
            return p & kWhitePixel;
        case 0x5A:
            return (p ^ d) & kWhitePixel;
        default:
            break;
    }
    std::uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if ((t >> i) & 1) {
            r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        }
    }
    return r & kWhitePixel;
}

constexpr bool RopUsesSource(DWORD rop) {
    const std::uint32_t t = (rop >> 16) & 0xFF;
    return (t & 0x33) != ((t >> 2) & 0x33);
}
constexpr bool RopUsesPattern(DWORD rop) {
    const std::uint32_t t = (rop >> 16) & 0xFF;
    return (t & 0x0F) != ((t >> 4) & 0x0F);
}

// What a brush paints at a device pixel. On monochrome surfaces the grey
// stock brushes are 8 by 8 patterns aligned to the device origin.
struct BrushPaint {
    bool none = true;
    bool pattern = false;
    std::uint32_t solid = 0;
    std::uint8_t rows[8] = {};  // bit x of row y set: white
    std::uint32_t At(int x, int y) const {
        if (!pattern) {
            return solid;
        }
        return ((rows[y & 7] >> (x & 7)) & 1) ? kWhitePixel : 0;
    }
};
BrushPaint PaintOf(const GdiObject* brush, bool mono);

// A surface ready for one drawing call: its pixels, whether it is
// monochrome, and what may be drawn.
struct Target {
    DcState* dc = nullptr;
    QImage* image = nullptr;
    bool mono = false;
    bool grey = false;  // eight bits a pixel
};
// False when the surface has no pixels (information contexts, a printer
// between pages, a window gone).
bool OpenTarget(DcState& dc, Target* t);
// A grey surface about to be drawn on with colour becomes 32 bits first,
// which changes none of its pixels. The colours are 0xRRGGBB.
void KeepColours(Target& t, std::initializer_list<std::uint32_t> colours);

// Calls fn(rect) for each rectangle of area that may be drawn, the clip's
// bands from the top. Reads the clip in place: making a region would cost
// an allocation per call.
template <class Fn>
void ForEachDrawable(const Target& t, const QRect& area, Fn&& fn) {
    const QRect inside = area.intersected(t.image->rect());
    if (inside.isEmpty()) {
        return;
    }
    if (!t.dc->clipped) {
        fn(inside);
        return;
    }
    for (const QRect& r : t.dc->clip) {
        const QRect part = r.intersected(inside);
        if (!part.isEmpty()) {
            fn(part);
        }
    }
}

// The pen, brush and font a surface draws with; a deleted one falls back to
// the initial stock object.
const GdiObject* CurrentPen(const DcState& dc);
const GdiObject* CurrentBrush(const DcState& dc);
// A brush described for a recording, as SelectBrush and FillRect keep it.
MetaRecord BrushRecord(MetaOp op, HBRUSH brush);

// Bytes per row of a bitmap's bits: rows padded to 16 bits.
int BitmapRowBytes(const GdiObject& bitmap);

// Truncating division by a divisor fixed over many points. The view maps
// by a window extent of 256: by a positive power of two the quotient is a
// shift, rounded toward zero for negative numerators as / rounds them.
class ExtentDivisor {
  public:
    explicit ExtentDivisor(std::int64_t d)
        : d_(d),
          shift_(d > 0 && std::has_single_bit(static_cast<std::uint64_t>(d))
                     ? std::countr_zero(static_cast<std::uint64_t>(d))
                     : -1) {}
    std::int64_t Divide(std::int64_t n) const {
        if (shift_ < 0) {
            // What fits 32 bits divides in 32 bits, truncating the same way.
            if (n > INT32_MIN && n <= INT32_MAX && d_ > INT32_MIN && d_ <= INT32_MAX) {
                return static_cast<std::int32_t>(n) / static_cast<std::int32_t>(d_);
            }
            return n / d_;
        }
        // Only a negative numerator gets d - 1 added, so nothing overflows.
        return (n + ((n >> 63) & (d_ - 1))) >> shift_;
    }

  private:
    std::int64_t d_;
    int shift_;
};

}  // namespace platform::detail
