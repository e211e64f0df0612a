// Bitmaps and the block transfers.
//
// Bits of a bitmap, row after row, each row padded to 16 bits: monochrome
// 1 bit per pixel, most significant bit first, 1 white and 0 black; 24-bit
// colour as blue, green, red bytes; every other colour format as 32 bits
// (blue, green, red, 0).
//
// StretchBlt: destination pixel i of a w pixels wide transfer takes source
// pixel floor(i * sw / w) (counted from the source's left edge, or from its
// right edge when exactly one of the two widths is negative), and likewise
// for rows. Enlarging repeats pixels. Reducing, the surface's stretching mode
// decides what becomes of the source pixels up to the next destination
// pixel's: BLACKONWHITE (the default) ANDs them into it, so black lines on
// white survive; WHITEONBLACK ORs them; COLORONCOLOR drops them. The merge is
// on the source's own pixels, before any conversion to the destination.
//
// Between formats: a monochrome source paints 0 in the destination's text
// colour and 1 in its background colour; a colour source on a monochrome
// destination gives white for its own background colour and otherwise by
// the luminance threshold of MonoOf, so light greys stay light.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/drawing/gdi.h"
#include "platform/drawing/internal/gdi_internal.h"
#include "platform/drawing/internal/metafile_internal.h"
#include "platform/drawing/internal/raster_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::detail {

int BitmapRowBytes(const GdiObject& bitmap) {
    const int w = bitmap.image.width();
    if (bitmap.mono) {
        return (w + 15) / 16 * 2;
    }
    if (bitmap.bitsPixel == 24) {
        return (w * 3 + 1) / 2 * 2;
    }
    return w * 4;
}

StretchSpan StretchSource(std::int64_t i, std::int64_t s, std::int64_t d, bool mirror, int mode) {
    StretchSpan span;
    span.first = i * s / d;
    span.last = span.first;
    if (s > d && mode != COLORONCOLOR) {
        span.last = (i + 1) * s / d - 1;
    }
    if (mirror) {
        span = StretchSpan{s - 1 - span.last, s - 1 - span.first};
    }
    return span;
}

std::uint32_t MergeStretched(int mode, std::uint32_t a, std::uint32_t b) {
    switch (mode) {
        case BLACKONWHITE:
            return a & b;
        case WHITEONBLACK:
            return a | b;
        default:
            return a;
    }
}

QImage StretchImage(const QImage& source, int width, int height, int mode) {
    const QImage in = source.convertToFormat(QImage::Format_RGB32);
    QImage out(width, height, QImage::Format_RGB32);
    if (in.isNull() || out.isNull()) {
        return QImage();
    }
    std::vector<std::uint32_t> merged(static_cast<std::size_t>(in.width()));
    for (int y = 0; y < height; ++y) {
        const StretchSpan rows = StretchSource(y, in.height(), height, false, mode);
        for (int x = 0; x < in.width(); ++x) {
            std::uint32_t c = reinterpret_cast<const std::uint32_t*>(
                in.constScanLine(static_cast<int>(rows.first)))[x];
            for (std::int64_t line = rows.first + 1; line <= rows.last; ++line) {
                c = MergeStretched(mode, c,
                                   reinterpret_cast<const std::uint32_t*>(
                                       in.constScanLine(static_cast<int>(line)))[x]);
            }
            merged[static_cast<std::size_t>(x)] = c;
        }
        auto* row = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const StretchSpan cols = StretchSource(x, in.width(), width, false, mode);
            std::uint32_t c = merged[static_cast<std::size_t>(cols.first)];
            for (std::int64_t k = cols.first + 1; k <= cols.last; ++k) {
                c = MergeStretched(mode, c, merged[static_cast<std::size_t>(k)]);
            }
            row[x] = c;
        }
    }
    return out;
}

}  // namespace platform::detail

using namespace platform::detail;

namespace {

// Bitmaps beyond this many pixels are refused rather than half allocated.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;

GdiObject* FindBitmap(HBITMAP bitmap) {
    GdiObject* o = FindGdiObject(bitmap);
    return o != nullptr && o->kind == GdiKind::Bitmap ? o : nullptr;
}

// Eight pixels to a byte, the first in the high bit; the bits past the
// last pixel are 0.
void PackMonoRow(const std::uint32_t* px, int w, std::uint8_t* row) {
    int x = 0;
#if defined(__SSE2__)
    // Reverses the bits of a byte: the mask has pixel 0 in its low bit.
    static const auto kReversed = [] {
        std::array<std::uint8_t, 256> t{};
        for (int v = 0; v < 256; ++v) {
            int r = 0;
            for (int k = 0; k < 8; ++k) {
                r |= ((v >> k) & 1) << (7 - k);
            }
            t[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(r);
        }
        return t;
    }();
    const __m128i colour = _mm_set1_epi32(static_cast<int>(kWhitePixel));
    const __m128i zero = _mm_setzero_si128();
    for (; x + 8 <= w; x += 8) {
        const __m128i a =
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(px + x)), colour);
        const __m128i b =
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(px + x + 4)), colour);
        // All ones where a pixel is black.
        const __m128i black = _mm_packs_epi16(
            _mm_packs_epi32(_mm_cmpeq_epi32(a, zero), _mm_cmpeq_epi32(b, zero)), zero);
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(black)) & 0xFFu;
        row[x / 8] = static_cast<std::uint8_t>(~kReversed[mask]);
    }
#endif
    for (; x + 8 <= w; x += 8) {
        unsigned byte = 0;
        for (int k = 0; k < 8; ++k) {
            byte = (byte << 1) | ((px[x + k] & kWhitePixel) != 0 ? 1u : 0u);
        }
        row[x / 8] = static_cast<std::uint8_t>(byte);
    }
    if (x < w) {
        unsigned byte = 0;
        for (int k = 0; k < w - x; ++k) {
            byte |= ((px[x + k] & kWhitePixel) != 0 ? 1u : 0u) << (7 - k);
        }
        row[x / 8] = static_cast<std::uint8_t>(byte);
    }
}

std::vector<std::uint8_t> BitsOf(const GdiObject& o) {
    const int rowBytes = BitmapRowBytes(o);
    const int w = o.image.width();
    const QImage image = RepackPixels(o.image, QImage::Format_RGB32);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(rowBytes) *
                                  static_cast<std::size_t>(o.image.height()));
    for (int y = 0; y < o.image.height(); ++y) {
        const auto* px = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        std::uint8_t* row = &out[static_cast<std::size_t>(y) * static_cast<std::size_t>(rowBytes)];
        if (o.mono) {
            PackMonoRow(px, w, row);
            continue;
        }
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = px[x];
            if (o.bitsPixel == 24) {
                row[3 * x] = static_cast<std::uint8_t>(c);
                row[3 * x + 1] = static_cast<std::uint8_t>(c >> 8);
                row[3 * x + 2] = static_cast<std::uint8_t>(c >> 16);
            } else {
                row[4 * x] = static_cast<std::uint8_t>(c);
                row[4 * x + 1] = static_cast<std::uint8_t>(c >> 8);
                row[4 * x + 2] = static_cast<std::uint8_t>(c >> 16);
            }
        }
    }
    return out;
}

void SetBitsOf(GdiObject& o, const std::uint8_t* bits, std::size_t count) {
    const auto rowBytes = static_cast<std::size_t>(BitmapRowBytes(o));
    const int w = o.image.width();
    for (int y = 0; y < o.image.height(); ++y) {
        const std::size_t start = static_cast<std::size_t>(y) * rowBytes;
        if (start >= count) {
            return;
        }
        const std::uint8_t* row = bits + start;
        const std::size_t have = std::min(rowBytes, count - start);
        auto* px = reinterpret_cast<std::uint32_t*>(o.image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const auto ux = static_cast<std::size_t>(x);
            if (o.mono) {
                if (ux / 8 >= have) {
                    break;
                }
                px[x] = kOpaque | (((row[ux / 8] << (ux % 8)) & 0x80) ? kWhitePixel : 0);
            } else {
                const std::size_t n = o.bitsPixel == 24 ? 3 : 4;
                if (n * ux + 2 >= have) {
                    break;
                }
                px[x] = kOpaque | (std::uint32_t{row[n * ux + 2]} << 16) |
                        (std::uint32_t{row[n * ux + 1]} << 8) | row[n * ux];
            }
        }
    }
}

HBITMAP NewBitmap(int width, int height, bool mono, int planes, int bitsPixel) {
    if (width < 0 || height < 0) {
        return HBITMAP();
    }
    if (width == 0 || height == 0) {
        // As the platform does: an empty bitmap is a 1 by 1 monochrome one.
        width = height = 1;
        mono = true;
    }
    if (std::int64_t{width} * height > kMaxPixels) {
        return HBITMAP();
    }
    GdiObject o;
    o.kind = GdiKind::Bitmap;
    o.image = QImage(width, height, QImage::Format_RGB32);
    if (o.image.isNull()) {
        return HBITMAP();
    }
    o.image.fill(kOpaque);
    o.mono = mono;
    o.planes = mono ? 1 : planes;
    o.bitsPixel = mono ? 1 : bitsPixel;
    return AddGdiObject(std::move(o));
}

// Device rectangle of a logical one; widths keep their sign.
struct DeviceRect {
    std::int64_t x = 0, y = 0, w = 0, h = 0;
};

DeviceRect MapRect(const DcState& dc, int x, int y, int w, int h) {
    auto sat = [](std::int64_t v) {
        return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                         std::numeric_limits<int>::max()));
    };
    const QPoint a = ToDevice(dc, x, y);
    const QPoint b = ToDevice(dc, sat(std::int64_t{x} + w), sat(std::int64_t{y} + h));
    return DeviceRect{a.x(), a.y(), std::int64_t{b.x()} - a.x(), std::int64_t{b.y()} - a.y()};
}

// The pixels [x, x + w) of a rectangle of either sign.
QRect Normalised(const DeviceRect& r) {
    const std::int64_t l = r.w < 0 ? r.x + r.w : r.x;
    const std::int64_t t = r.h < 0 ? r.y + r.h : r.y;
    const std::int64_t w = r.w < 0 ? -r.w : r.w;
    const std::int64_t h = r.h < 0 ? -r.h : r.h;
    auto c = [](std::int64_t v) {
        return static_cast<int>(std::clamp<std::int64_t>(v, -(1 << 30), 1 << 30));
    };
    return QRect(QPoint(c(l), c(t)), QPoint(c(l + w - 1), c(t + h - 1)));
}

// The pattern operations as masks: with pattern p, a destination bit d
// becomes (d & ones) | (~d & zeros), bit by bit as Rop3 with no source.
struct PatternOp {
    std::uint32_t ones = 0;   // where a 1 in the destination gives 1
    std::uint32_t zeros = 0;  // where a 0 in the destination gives 1
};
PatternOp PatternOpOf(DWORD rop, std::uint32_t p) {
    const DWORD code = (rop >> 16) & 0xFF;
    auto all = [](DWORD bit) { return bit != 0 ? ~std::uint32_t{0} : 0; };
    return PatternOp{(p & all(code & 0x20)) | (~p & all(code & 0x02)),
                     (p & all(code & 0x10)) | (~p & all(code & 0x01))};
}

// Repeats the first period pixels of a row over its n pixels.
template <class P>
void RepeatRow(P* row, int n, int period) {
    for (int have = period; have < n; have *= 2) {
        std::memcpy(row + have, row,
                    static_cast<std::size_t>(std::min(have, n - have)) * sizeof(P));
    }
}

// Fills a device rectangle with a pattern operation, row by row: the
// brush's 8 pixels of a row (one when solid) decide the whole row.
template <class P>
void PatternFillOn(Target& t, const QRect& rect, const BrushPaint& brush, DWORD rop) {
    using B = PixelBits<P>;
    const int period = brush.pattern ? 8 : 1;
    QRect changed;
    ForEachDrawable(t, rect, [&](const QRect& r) {
        const int n = r.width();
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* row = reinterpret_cast<P*>(t.image->scanLine(y)) + r.left();
            std::array<PatternOp, 8> ops{};
            bool constant = true;
            for (int k = 0; k < period; ++k) {
                const std::uint32_t p = brush.none ? 0 : B::Of(brush.At(r.left() + k, y));
                ops[static_cast<std::size_t>(k)] = PatternOpOf(rop, p);
                constant = constant && ((ops[static_cast<std::size_t>(k)].ones ^
                                         ops[static_cast<std::size_t>(k)].zeros) &
                                        B::kWhite) == 0;
            }
            if (constant) {
                // The destination does not matter: whole rows of the pattern.
                const int first = std::min(period, n);
                for (int k = 0; k < first; ++k) {
                    row[k] = static_cast<P>(B::kOpaque |
                                            (ops[static_cast<std::size_t>(k)].ones & B::kWhite));
                }
                if (period == 1 && row[0] == static_cast<P>(~P{0})) {
                    // White is all ones, byte for byte.
                    std::memset(row, 0xFF, static_cast<std::size_t>(n) * sizeof(P));
                } else if (period == 1) {
                    std::fill_n(row, n, row[0]);
                } else {
                    RepeatRow(row, n, first);
                }
                continue;
            }
            if (period == 1) {
                const PatternOp op = ops[0];
                for (int x = 0; x < n; ++x) {
                    const std::uint32_t d = row[x];
                    row[x] = static_cast<P>(B::kOpaque |
                                            (((d & op.ones) | (~d & op.zeros)) & B::kWhite));
                }
                continue;
            }
            for (int x = 0; x < n; ++x) {
                const PatternOp op = ops[static_cast<std::size_t>(x & 7)];
                const std::uint32_t d = row[x];
                row[x] =
                    static_cast<P>(B::kOpaque | (((d & op.ones) | (~d & op.zeros)) & B::kWhite));
            }
        }
        changed |= r;
    });
    SurfaceChanged(*t.dc, changed);
}

void PatternFill(Target& t, const QRect& rect, const BrushPaint& brush, DWORD rop) {
    if (!brush.none && !brush.pattern) {
        KeepColours(t, {brush.solid});
    }
    if (t.grey) {
        PatternFillOn<std::uint8_t>(t, rect, brush, rop);
    } else {
        PatternFillOn<std::uint32_t>(t, rect, brush, rop);
    }
}

// The stretching modes' merge over whole rows and spans, the mode
// decided once per row rather than per pixel. Rows go a vector at a time:
// a shrunk text tile merges several rows for each one it makes, and the
// compiler leaves this loop scalar by itself.
template <class P>
void MergeRow(int mode, P* out, const P* more, std::int64_t n) {
    [[maybe_unused]] constexpr std::int64_t kLanes = 16 / sizeof(P);
    std::int64_t k = 0;
    if (mode == BLACKONWHITE) {
#if defined(__SSE2__)
        for (; k + kLanes <= n; k += kLanes) {
            auto* o = reinterpret_cast<__m128i*>(out + k);
            const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(more + k));
            _mm_storeu_si128(o, _mm_and_si128(_mm_loadu_si128(o), m));
        }
#endif
        for (; k < n; ++k) {
            out[k] &= more[k];
        }
    } else if (mode == WHITEONBLACK) {
#if defined(__SSE2__)
        for (; k + kLanes <= n; k += kLanes) {
            auto* o = reinterpret_cast<__m128i*>(out + k);
            const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(more + k));
            _mm_storeu_si128(o, _mm_or_si128(_mm_loadu_si128(o), m));
        }
#endif
        for (; k < n; ++k) {
            out[k] |= more[k];
        }
    }
}
template <int Mode, class P>
std::uint32_t MergeSpanIn(const P* row, StretchSpan span) {
    P c = row[span.first];
    for (std::int64_t k = span.first + 1; k <= span.last; ++k) {
        if constexpr (Mode == BLACKONWHITE) {
            c &= row[k];
        } else if constexpr (Mode == WHITEONBLACK) {
            c |= row[k];
        }
    }
    return c;
}
template <class P>
std::uint32_t MergeSpan(int mode, const P* row, StretchSpan span) {
    switch (mode) {
        case BLACKONWHITE:
            return MergeSpanIn<BLACKONWHITE>(row, span);
        case WHITEONBLACK:
            return MergeSpanIn<WHITEONBLACK>(row, span);
        default:
            return row[span.first];
    }
}
template <int Mode, class P>
void GatherRowIn(const StretchSpan* spans, int n, const P* row, P* out) {
    for (int i = 0; i < n; ++i) {
        out[i] = static_cast<P>(MergeSpanIn<Mode>(row, spans[i]));
    }
}
// The merged source pixel of each of n destination columns.
template <class P>
void GatherRow(int mode, const StretchSpan* spans, int n, const P* row, P* out) {
    switch (mode) {
        case BLACKONWHITE:
            GatherRowIn<BLACKONWHITE>(spans, n, row, out);
            return;
        case WHITEONBLACK:
            GatherRowIn<WHITEONBLACK>(spans, n, row, out);
            return;
        default:
            for (int i = 0; i < n; ++i) {
                out[i] = row[spans[i].first];
            }
            return;
    }
}

// How a source pixel becomes a destination one between formats.
enum class Convert { None, FromMono, ToMono };
struct ConvertColours {
    std::uint32_t text = 0;     // the destination's, for a monochrome source's 0
    std::uint32_t back = 0;     // the destination's, for its 1
    std::uint32_t srcBack = 0;  // the source's, white on a monochrome destination
};
// The colours in P's bits; a source background that is not grey matches no
// grey pixel.
template <class P>
ConvertColours ColoursIn(const ConvertColours& k) {
    if constexpr (sizeof(P) == 1) {
        using B = PixelBits<P>;
        return ConvertColours{B::Of(k.text), B::Of(k.back),
                              IsGrey(k.srcBack) ? B::Of(k.srcBack) : 0x100u};
    }
    return k;
}
template <class P>
inline std::uint32_t ConvertPixel(Convert how, const ConvertColours& k, std::uint32_t c) {
    using B = PixelBits<P>;
    c &= B::kWhite;
    switch (how) {
        case Convert::FromMono:
            return c != 0 ? k.back : k.text;
        case Convert::ToMono:
            if constexpr (sizeof(P) == 1) {
                return c == k.srcBack || c >= 128 ? B::kWhite : 0;  // MonoOf of a grey
            } else {
                return c == k.srcBack ? kWhitePixel : MonoOf(c);
            }
        default:
            return c;
    }
}

// One unstretched row of a source operation without pattern, the
// operation and conversion fixed at compile time.
template <class P>
using RowBlend = void (*)(P*, const P*, int, const ConvertColours&);
template <DWORD Code, Convert How, class P>
void BlendRow(P* drow, const P* srow, int n, const ConvertColours& k) {
    using B = PixelBits<P>;
    for (int i = 0; i < n; ++i) {
        const std::uint32_t sp = ConvertPixel<P>(How, k, srow[i]);
        drow[i] =
            static_cast<P>(B::kOpaque | (Rop3(Code << 16, 0, sp, drow[i] & B::kWhite) & B::kWhite));
    }
}
template <DWORD Code, class P>
RowBlend<P> BlendOf(Convert how) {
    switch (how) {
        case Convert::FromMono:
            return &BlendRow<Code, Convert::FromMono, P>;
        case Convert::ToMono:
            return &BlendRow<Code, Convert::ToMono, P>;
        default:
            return &BlendRow<Code, Convert::None, P>;
    }
}
// Null for the operations the general loop handles.
template <class P>
RowBlend<P> BlendFor(DWORD rop, Convert how) {
    switch ((rop >> 16) & 0xFF) {
        case 0x88:  // SRCAND, the text tiles
            return BlendOf<0x88, P>(how);
        case 0xCC:
            return BlendOf<0xCC, P>(how);
        case 0xEE:
            return BlendOf<0xEE, P>(how);
        case 0x66:
            return BlendOf<0x66, P>(how);
        default:
            return nullptr;
    }
}

MetaRecord Rec(MetaOp op, std::vector<int> args) {
    MetaRecord r;
    r.op = op;
    r.args = std::move(args);
    return r;
}

// The source rectangle's pixels for a recording, white where it leaves the
// source surface; null when it is absurdly large.
QImage SourcePixels(const QImage& src, const QRect& rect) {
    if (rect.isEmpty() || std::int64_t{rect.width()} * rect.height() > kMaxPixels / 4) {
        return QImage();
    }
    if (src.format() != QImage::Format_RGB32) {
        return SourcePixels(RepackPixels(src, QImage::Format_RGB32), rect);
    }
    QImage out(rect.size(), QImage::Format_RGB32);
    if (out.isNull()) {
        return out;
    }
    out.fill(kOpaque | kWhitePixel);
    const QRect inside = rect.intersected(src.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        std::memcpy(out.scanLine(y - rect.top()) + 4 * (inside.left() - rect.left()),
                    src.constScanLine(y) + 4 * inside.left(),
                    static_cast<std::size_t>(inside.width()) * 4);
    }
    return out;
}

}  // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    const std::uint64_t depth = std::uint64_t{planes} * bitsPerPixel;
    if (depth == 0) {
        return HBITMAP();
    }
    const bool mono = depth == 1;
    const HBITMAP h = NewBitmap(width, height, mono, 1, depth == 24 ? 24 : 32);
    GdiObject* o = FindBitmap(h);
    if (o != nullptr && bits != nullptr && width > 0 && height > 0) {
        SetBitsOf(*o, static_cast<const std::uint8_t*>(bits),
                  static_cast<std::size_t>(BitmapRowBytes(*o)) *
                      static_cast<std::size_t>(o->image.height()));
    }
    return h;
}

HBITMAP CreateGreyBitmap(int width, int height, BOOL mono) {
    const HBITMAP h = NewBitmap(width, height, mono != FALSE, 1, 32);
    GdiObject* o = FindBitmap(h);
    if (o == nullptr) {
        return h;
    }
    // Black, as every new bitmap starts.
    QImage grey(o->image.size(), QImage::Format_Grayscale8);
    if (grey.isNull()) {
        DeleteObject(h);
        return HBITMAP();
    }
    grey.fill(0);
    o->image = std::move(grey);
    return h;
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    const DcState* dc = FindDc(hdc);
    if (dc == nullptr) {
        return HBITMAP();
    }
    const bool mono = SurfaceIsMono(*dc) || dc->monoDisplay;
    return NewBitmap(width, height, mono, 1, 32);
}

LONG GetBitmapBits(HBITMAP bitmap, LONG count, void* bits) {
    const GdiObject* o = FindBitmap(bitmap);
    if (o == nullptr || bits == nullptr || count <= 0) {
        return 0;
    }
    const auto rowBytes = static_cast<std::size_t>(BitmapRowBytes(*o));
    const std::size_t total = rowBytes * static_cast<std::size_t>(o->image.height());
    if (o->mono && static_cast<std::size_t>(count) >= total &&
        o->image.format() == QImage::Format_RGB32) {
        // Straight into the caller's buffer: probes read theirs back per shape.
        auto* out = static_cast<std::uint8_t*>(bits);
        const int w = o->image.width();
        for (int y = 0; y < o->image.height(); ++y) {
            std::uint8_t* row = out + static_cast<std::size_t>(y) * rowBytes;
            row[rowBytes - 1] = 0;  // the padding of an odd byte count
            PackMonoRow(reinterpret_cast<const std::uint32_t*>(o->image.constScanLine(y)), w, row);
        }
        return static_cast<LONG>(total);
    }
    const std::vector<std::uint8_t> all = BitsOf(*o);
    const std::size_t n = std::min(all.size(), static_cast<std::size_t>(count));
    std::memcpy(bits, all.data(), n);
    return static_cast<LONG>(n);
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD count, const void* bits) {
    GdiObject* o = FindBitmap(bitmap);
    if (o == nullptr || bits == nullptr || count == 0) {
        return 0;
    }
    const std::size_t total =
        static_cast<std::size_t>(BitmapRowBytes(*o)) * static_cast<std::size_t>(o->image.height());
    const std::size_t n = std::min(total, static_cast<std::size_t>(count));
    o->image = RepackPixels(o->image, QImage::Format_RGB32);
    SetBitsOf(*o, static_cast<const std::uint8_t*>(bits), n);
    if (o->selectedInto) {
        if (DcState* dc = FindDc(o->selectedInto)) {
            SurfaceChanged(*dc, o->image.rect());
        }
    }
    return static_cast<LONG>(n);
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    DcState* dc = FindDc(hdc);
    if (dc == nullptr || rect == nullptr || FindGdiObject(brush) == nullptr) {
        return 0;
    }
    if (dc->kind == DcKind::Metafile) {
        MetaRecord r = BrushRecord(MetaOp::FillRect, brush);
        r.args = {rect->left, rect->top, rect->right, rect->bottom};
        Record(*dc, std::move(r));
        return 1;
    }
    Target t;
    if (!OpenTarget(*dc, &t)) {
        return 0;
    }
    const QPoint a = ToDevice(*dc, rect->left, rect->top);
    const QPoint b = ToDevice(*dc, rect->right, rect->bottom);
    const BrushPaint paint = PaintOf(FindGdiObject(brush), t.mono);
    if (b.x() <= a.x() || b.y() <= a.y() || paint.none) {
        return 1;
    }
    PatternFill(t, QRect(a, QPoint(b.x() - 1, b.y() - 1)), paint, 0x00F00021);  // pattern copy
    return 1;
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    DcState* dc = FindDc(hdc);
    if (dc == nullptr || RopUsesSource(rop)) {
        return FALSE;
    }
    if (dc->kind == DcKind::Metafile) {
        MetaRecord r = Rec(MetaOp::PatBlt, {x, y, width, height});
        r.rop = rop;
        Record(*dc, std::move(r));
        return TRUE;
    }
    Target t;
    if (!OpenTarget(*dc, &t)) {
        return FALSE;
    }
    const DeviceRect d = MapRect(*dc, x, y, width, height);
    const BrushPaint paint = PaintOf(CurrentBrush(*dc), t.mono);
    if (d.w == 0 || d.h == 0 || (paint.none && RopUsesPattern(rop))) {
        return TRUE;
    }
    PatternFill(t, Normalised(d), paint, rop);
    return TRUE;
}

namespace {
template <class P>
BOOL StretchOnto(Target& t, DcState* d, DcState* s, QImage* srcImage, int x, int y, int width,
                 int height, int sx, int sy, int sourceWidth, int sourceHeight, DWORD rop);
}  // namespace

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
    return StretchBlt(dest, x, y, width, height, source, sx, sy, width, height, rop);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy,
                int sourceWidth, int sourceHeight, DWORD rop) {
    DcState* d = FindDc(dest);
    if (d == nullptr) {
        return FALSE;
    }
    const bool usesSource = RopUsesSource(rop);
    DcState* s = usesSource ? FindDc(source) : nullptr;
    QImage* srcImage = s != nullptr ? SurfaceImage(*s, true) : nullptr;
    if (usesSource && srcImage == nullptr) {
        return FALSE;
    }
    const DeviceRect sr =
        usesSource ? MapRect(*s, sx, sy, sourceWidth, sourceHeight) : DeviceRect{};
    const bool srcMono = usesSource && SurfaceIsMono(*s);

    if (d->kind == DcKind::Metafile) {
        // The recording keeps the source rectangle's pixels in the source's
        // own orientation; the signs of the widths stay in args.
        MetaRecord r =
            Rec(MetaOp::StretchBlt, {x, y, width, height, sx, sy, sourceWidth, sourceHeight});
        r.rop = rop;
        if (usesSource) {
            r.image = SourcePixels(*srcImage, Normalised(sr));
            r.imageMono = srcMono;
        }
        Record(*d, std::move(r));
        return TRUE;
    }

    Target t;
    if (!OpenTarget(*d, &t)) {
        return FALSE;
    }
    if (t.grey) {
        // A colour source, or colours a monochrome source or the brush
        // bring, need 32 bits.
        const bool fromMono = usesSource && srcMono && !t.mono;
        const bool colourSource =
            usesSource && !srcMono && srcImage->format() != QImage::Format_Grayscale8;
        const BrushPaint paint =
            RopUsesPattern(rop) ? PaintOf(CurrentBrush(*d), t.mono) : BrushPaint{};
        constexpr std::uint32_t kSomeColour = 0xFF0000u;  // stands for the source's pixels
        KeepColours(t, {colourSource ? kSomeColour : 0, fromMono ? PixelOf(d->textColor) : 0,
                        fromMono ? PixelOf(d->bkColor) : 0, paint.solid});
    }
    // Unless that made it 32 bits.
    if (t.grey) {
        return StretchOnto<std::uint8_t>(t, d, s, srcImage, x, y, width, height, sx, sy,
                                         sourceWidth, sourceHeight, rop);
    }
    return StretchOnto<std::uint32_t>(t, d, s, srcImage, x, y, width, height, sx, sy, sourceWidth,
                                      sourceHeight, rop);
}

namespace {

template <class P>
BOOL StretchOnto(Target& t, DcState* d, DcState* s, QImage* srcImage, int x, int y, int width,
                 int height, int sx, int sy, int sourceWidth, int sourceHeight, DWORD rop) {
    using B = PixelBits<P>;
    const bool usesSource = RopUsesSource(rop);
    const DeviceRect sr =
        usesSource ? MapRect(*s, sx, sy, sourceWidth, sourceHeight) : DeviceRect{};
    const bool srcMono = usesSource && SurfaceIsMono(*s);
    const DeviceRect dr = MapRect(*d, x, y, width, height);
    if (dr.w == 0 || dr.h == 0 || (usesSource && (sr.w == 0 || sr.h == 0))) {
        return TRUE;
    }
    const QRect dRect = Normalised(dr);
    const QRect sRect = usesSource ? Normalised(sr) : QRect();
    const std::int64_t dw = dRect.width(), dh = dRect.height();
    const std::int64_t sw = usesSource ? sRect.width() : 1;
    const std::int64_t sh = usesSource ? sRect.height() : 1;
    const bool mirrorX = usesSource && ((dr.w < 0) != (sr.w < 0));
    const bool mirrorY = usesSource && ((dr.h < 0) != (sr.h < 0));

    // The source pixels are read in place, and copied only when a surface
    // is copied onto itself.
    QImage copy;
    const uchar* srcBits = nullptr;
    std::size_t srcStride = 0;
    QRect have;
    if (usesSource) {
        have = sRect.intersected(srcImage->rect());
        if (have.isEmpty()) {
            return TRUE;
        }
        if (srcImage == t.image || srcImage->format() != t.image->format()) {
            // Onto itself, or grey and 32-bit pixels meeting: a copy in the
            // destination's pixels.
            copy = RepackPixels(srcImage->copy(have), t.image->format());
            if (copy.isNull()) {
                return FALSE;
            }
            srcBits = copy.constBits();
            srcStride = static_cast<std::size_t>(copy.bytesPerLine());
        } else {
            srcStride = static_cast<std::size_t>(srcImage->bytesPerLine());
            srcBits = srcImage->constBits() + static_cast<std::size_t>(have.top()) * srcStride +
                      static_cast<std::size_t>(have.left()) * sizeof(P);
        }
    }
    auto srcLine = [&](std::int64_t line) {
        return reinterpret_cast<const P*>(srcBits + static_cast<std::size_t>(line) * srcStride);
    };
    const BrushPaint paint = RopUsesPattern(rop) ? PaintOf(CurrentBrush(*d), t.mono) : BrushPaint{};
    const std::uint32_t text = PixelOf(d->textColor);
    const std::uint32_t back = PixelOf(d->bkColor);
    const std::uint32_t srcBack = s != nullptr ? PixelOf(s->bkColor) : kWhitePixel;
    const Convert conversion = !usesSource || srcMono == t.mono
                                   ? Convert::None
                                   : (srcMono ? Convert::FromMono : Convert::ToMono);
    const ConvertColours colours = ColoursIn<P>(ConvertColours{text, back, srcBack});
    auto convert = [&](std::uint32_t c) { return ConvertPixel<P>(conversion, colours, c); };

    // Source columns and lines of each destination pixel, within the
    // pixels the source has; first > last where it has none.
    const int mode = d->stretchMode;
    auto within = [](StretchSpan span, std::int64_t offset, int lo, int hi) {
        span.first = std::max<std::int64_t>(span.first + offset, lo) - lo;
        span.last = std::min<std::int64_t>(span.last + offset, hi) - lo;
        return span;
    };
    // Unstretched columns map one to one: no table, and a tight row loop.
    const bool sameColumns = usesSource && sw == dw && !mirrorX;
    const RowBlend<P> blend =
        usesSource && !RopUsesPattern(rop) ? BlendFor<P>(rop, conversion) : nullptr;
    // Kept between calls: text comes through here tile by tile.
    thread_local std::vector<StretchSpan> columns;
    thread_local std::vector<P> merged;
    thread_local std::vector<P> gathered;
    QRect changed;
    ForEachDrawable(t, dRect, [&](const QRect& r) {
        changed |= r;
        // Source column of destination column x is x + shift when unstretched.
        const std::int64_t shift = std::int64_t{sRect.left()} - dRect.left() - have.left();
        int xa = r.left(), xb = r.right();
        std::int64_t used = 0;  // source columns [0, used) of src are read
        // Stretched, the columns with source pixels [ga, gb] when they are
        // all of one piece: gathered a row at a time for the blend.
        int ga = r.right() + 1, gb = r.left() - 1, valid = 0;
        if (sameColumns) {
            xa = static_cast<int>(std::max<std::int64_t>(xa, -shift));
            xb = static_cast<int>(std::min<std::int64_t>(xb, have.width() - 1 - shift));
            if (xa > xb) {
                return;
            }
            used = xb + shift + 1;
        } else {
            columns.assign(static_cast<std::size_t>(r.width()), StretchSpan{0, 0});
            if (usesSource) {
                for (int x0 = r.left(); x0 <= r.right(); ++x0) {
                    const StretchSpan span =
                        within(StretchSource(x0 - dRect.left(), sw, dw, mirrorX, mode),
                               sRect.left(), have.left(), have.right());
                    columns[static_cast<std::size_t>(x0 - r.left())] = span;
                    used = std::max(used, span.last + 1);
                    if (span.first <= span.last) {
                        ga = std::min(ga, x0);
                        gb = std::max(gb, x0);
                        ++valid;
                    }
                }
            }
        }
        const bool gather = !sameColumns && blend != nullptr && valid > 0 && valid == gb - ga + 1;
        if (gather) {
            gathered.resize(static_cast<std::size_t>(valid));
        }
        merged.resize(static_cast<std::size_t>(used));
        for (int y0 = r.top(); y0 <= r.bottom(); ++y0) {
            const P* srow = nullptr;
            if (usesSource) {
                const StretchSpan lines =
                    within(StretchSource(y0 - dRect.top(), sh, dh, mirrorY, mode), sRect.top(),
                           have.top(), have.bottom());
                if (lines.first > lines.last) {
                    continue;
                }
                srow = srcLine(lines.first);
                if (lines.last > lines.first) {
                    P* out = merged.data();
                    std::copy(srow, srow + used, out);
                    for (std::int64_t line = lines.first + 1; line <= lines.last; ++line) {
                        MergeRow(mode, out, srcLine(line), used);
                    }
                    srow = out;
                }
            }
            auto* drow = reinterpret_cast<P*>(t.image->scanLine(y0));
            if (sameColumns && blend != nullptr) {
                blend(drow + xa, srow + (xa + shift), xb - xa + 1, colours);
                continue;
            }
            if (gather) {
                GatherRow(mode, columns.data() + (ga - r.left()), valid, srow, gathered.data());
                blend(drow + ga, gathered.data(), valid, colours);
                continue;
            }
            for (int x0 = xa; x0 <= xb; ++x0) {
                std::uint32_t sp = 0;
                if (srow != nullptr) {
                    std::uint32_t c = 0;
                    if (sameColumns) {
                        c = srow[x0 + shift];
                    } else {
                        const StretchSpan span = columns[static_cast<std::size_t>(x0 - r.left())];
                        if (span.first > span.last) {
                            continue;
                        }
                        c = MergeSpan(mode, srow, span);
                    }
                    sp = convert(c);
                }
                const std::uint32_t pp = paint.none ? 0 : B::Of(paint.At(x0, y0));
                drow[x0] = static_cast<P>(B::kOpaque |
                                          (Rop3(rop, pp, sp, drow[x0] & B::kWhite) & B::kWhite));
            }
        }
    });
    SurfaceChanged(*d, changed);
    return TRUE;
}

}  // namespace

int SetStretchBltMode(HDC hdc, int mode) {
    DcState* dc = FindDc(hdc);
    if (dc == nullptr || mode < BLACKONWHITE || mode > COLORONCOLOR) {
        return 0;
    }
    const int old = dc->stretchMode;
    dc->stretchMode = mode;
    Record(*dc, Rec(MetaOp::SetStretchBltMode, {mode}));
    return old;
}

int GetStretchBltMode(HDC hdc) {
    const DcState* dc = FindDc(hdc);
    return dc != nullptr ? dc->stretchMode : 0;
}
