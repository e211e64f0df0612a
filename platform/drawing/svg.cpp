// A metafile recording as an SVG 1.1 document, for other programs (the
// clipboard offers it as image/svg+xml).
//
// Coordinates are worked out here with the recording's own mapping, the
// same integer rule the surfaces use, so the document's user units are the
// device pixels a surface of width by height would get. A recording that
// never sets a mapping mode is a picture: its window extent and origin map
// onto the width by height of the document, as when a picture is played
// into a frame; an explicit MM_TEXT is the identity.
//
// What SVG can only approximate:
// * Raster operations. Every operation on a pen or brush colour is, per
//   colour channel, a function of the destination; it is drawn exactly for
//   black and white destinations (what the program draws on) and linearly
//   in between: a constant colour, nothing (R2_NOP), or a multiply pass
//   followed by a screen or difference pass (R2_NOT is white with
//   difference). Without a backdrop below the document, the blends act on
//   transparency, so inversions show only over what the document itself
//   draws.
// * Within a primitive each pixel is painted once: under a blend the fill is
//   masked off where the outline goes. Edges are antialiased.
// * Opaque background: the gaps of styled pens are drawn in the background
//   colour, under the same raster operation; text cells get a background
//   rectangle. Pixel-exact end points of lines are not kept.
// * Block transfers are stretched as the surfaces stretch them and cut to
//   the document and its clip rectangles; a run of SRCAND transfers (text
//   tiles) becomes one image multiplied onto what lies below.
// * Text is set in the face, size and advances the surfaces realise for the
//   logical font, with DrawText laid out by the surfaces' rules; a renderer
//   without that face substitutes the generic family named after it.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/drawing/gdi.h"
#include "platform/drawing/internal/font_internal.h"
#include "platform/drawing/internal/gdi_internal.h"
#include "platform/drawing/internal/metafile_internal.h"
#include "platform/drawing/internal/metafile_store.h"
#include "platform/windowing/internal/window_internal.h"

namespace platform::detail {

namespace {

constexpr DWORD kPatCopy = 0x00F00021;
constexpr DWORD kPatInvert = 0x005A0049;
constexpr double kPi = 3.141592653589793;
constexpr std::int64_t kMaxStretchedPixels = 4 << 20;
constexpr std::int64_t kMaxMergedPixels = 16 << 20;
constexpr std::int64_t kFar = 1 << 28;

std::string Num(double v) {
    if (!std::isfinite(v)) {
        return "0";
    }
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    if (res.ec != std::errc()) {
        return "0";
    }
    std::string s(buf, res.ptr);
    while (!s.empty() && s.back() == '0') {
        s.pop_back();
    }
    if (!s.empty() && s.back() == '.') {
        s.pop_back();
    }
    return s == "-0" || s.empty() ? "0" : s;
}

// For attribute values and character data alike.
void AppendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
                break;
        }
    }
}

std::string Escaped(std::string_view text) {
    std::string out;
    AppendEscaped(out, text);
    return out;
}

// Characters XML cannot carry are left out; control characters draw
// nothing on a surface either.
std::string XmlText(const QString& text) {
    QString clean;
    clean.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || c.isSurrogate() || u == 0xFFFE || u == 0xFFFF) {
            continue;
        }
        clean.append(c);
    }
    return Escaped(clean.toStdString());
}

std::string Hex(int r, int g, int b) {
    static const char digits[] = "0123456789abcdef";
    std::string s = "#";
    for (int v : {r, g, b}) {
        v = std::clamp(v, 0, 255);
        s += digits[v >> 4];
        s += digits[v & 15];
    }
    return s;
}

std::string Hex(COLORREF c) {
    return Hex(GetRValue(c), GetGValue(c), GetBValue(c));
}

// ---- Raster operations ------------------------------------------------------

// The R2 code less one is the truth table: bit (2 P + D) is the result.
int RopChannel(int rop2, int pen, int dest) {
    const int table = rop2 >= R2_BLACK && rop2 <= R2_WHITE ? rop2 - 1 : R2_COPYPEN - 1;
    int out = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const int p = (pen >> bit) & 1;
        const int d = (dest >> bit) & 1;
        out |= ((table >> (p * 2 + d)) & 1) << bit;
    }
    return out;
}

struct Pass {
    std::string color;
    const char* blend = nullptr;  // a mix-blend-mode, or plain painting
};

std::vector<Pass> Passes(COLORREF color, int rop2) {
    const int channels[3] = {GetRValue(color), GetGValue(color), GetBValue(color)};
    int onBlack[3];
    int onWhite[3];
    bool identity = true;
    bool constant = true;
    bool rising = true;
    bool falling = true;
    for (int i = 0; i < 3; ++i) {
        onBlack[i] = RopChannel(rop2, channels[i], 0);
        onWhite[i] = RopChannel(rop2, channels[i], 255);
        identity = identity && onBlack[i] == 0 && onWhite[i] == 255;
        constant = constant && onBlack[i] == onWhite[i];
        rising = rising && onWhite[i] >= onBlack[i];
        falling = falling && onWhite[i] <= onBlack[i];
    }
    if (identity) {
        return {};
    }
    if (constant) {
        return {{Hex(onBlack[0], onBlack[1], onBlack[2])}};
    }
    std::vector<Pass> passes;
    int m[3];
    if (rising) {
        // a + (b - a) D: multiply by (b - a) / (1 - a), then screen with a.
        bool scales = false;
        bool lifts = false;
        for (int i = 0; i < 3; ++i) {
            m[i] = onBlack[i] == 255 ? 255 : (onWhite[i] - onBlack[i]) * 255 / (255 - onBlack[i]);
            scales = scales || m[i] != 255;
            lifts = lifts || onBlack[i] != 0;
        }
        if (scales) {
            passes.push_back({Hex(m[0], m[1], m[2]), "multiply"});
        }
        if (lifts) {
            passes.push_back({Hex(onBlack[0], onBlack[1], onBlack[2]), "screen"});
        }
        return passes;
    }
    if (falling) {
        // a - (a - b) D: multiply by (a - b), then the difference from a.
        bool scales = false;
        for (int i = 0; i < 3; ++i) {
            m[i] = onBlack[i] - onWhite[i];
            scales = scales || m[i] != 255;
        }
        if (scales) {
            passes.push_back({Hex(m[0], m[1], m[2]), "multiply"});
        }
        passes.push_back({Hex(onBlack[0], onBlack[1], onBlack[2]), "difference"});
        return passes;
    }
    return {{Hex((onBlack[0] + onWhite[0]) / 2, (onBlack[1] + onWhite[1]) / 2,
                 (onBlack[2] + onWhite[2]) / 2)}};
}

// Records that put something on the page.
bool Draws(MetaOp op) {
    switch (op) {
        case MetaOp::SelectPen:
        case MetaOp::SelectBrush:
        case MetaOp::SelectFont:
        case MetaOp::SetBkMode:
        case MetaOp::SetBkColor:
        case MetaOp::SetTextColor:
        case MetaOp::SetROP2:
        case MetaOp::SetPolyFillMode:
        case MetaOp::SetMapMode:
        case MetaOp::SetWindowExt:
        case MetaOp::SetWindowOrg:
        case MetaOp::SetViewportExt:
        case MetaOp::SetViewportOrg:
        case MetaOp::SetMapperFlags:
        case MetaOp::SetTextAlign:
        case MetaOp::SetStretchBltMode:
        case MetaOp::IntersectClipRect:
        case MetaOp::MoveTo:
            return false;
        default:
            return true;
    }
}

std::string BlendStyle(const char* blend) {
    return blend == nullptr ? std::string()
                            : std::string(" style=\"mix-blend-mode:") + blend + "\"";
}

// ---- Fonts -----------------------------------------------------------------

const char* GenericOf(const LOGFONT& lf) {
    if ((lf.lfPitchAndFamily & 3) == FIXED_PITCH) {
        return "monospace";
    }
    switch (lf.lfPitchAndFamily & 0xF0) {
        case FF_ROMAN:
            return "serif";
        case FF_MODERN:
            return "monospace";
        case FF_SCRIPT:
            return "cursive";
        case FF_DECORATIVE:
            return "fantasy";
        default:
            return "sans-serif";
    }
}

// Face names are kept to what CSS quoting allows.
std::string CleanFace(std::string_view face) {
    std::string s;
    for (char c : face) {
        const auto u = static_cast<unsigned char>(c);
        if (c != '\'' && c != '"' && c != '\\' && u >= 0x20 && u < 0x7F) {
            s += c;
        }
    }
    return s;
}

// A font as the surfaces realise it (same face, sizes and advances), so
// the document's text takes the room it takes when drawn.
struct Font {
    RealFont rf;
    std::string familyAttr;  // escaped font-family list
    int sizePx = 16;
};

// ---- The writer ------------------------------------------------------------

struct Piece {
    QString text;
    bool underline = false;
    int x = 0;  // from the line's start
};

struct TextLine {
    std::vector<Piece> pieces;
    int width = 0;  // to the end of the last word
};

class SvgWriter {
  public:
    SvgWriter(int width, int height) : clip_(0, 0, width, height) {
        windowExt_ = viewportExt_ = {width, height};
        pen_.lopnStyle = PS_SOLID;
        pen_.lopnColor = RGB(0, 0, 0);
        out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        out_ +=
            "<svg xmlns=\"http://www.w3.org/2000/svg\" "
            "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" width=\"" +
            std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
            std::to_string(width) + " " + std::to_string(height) + "\">\n";
    }

    void Play(const MetaRecord& r) {
        const std::vector<int>& a = r.args;
        auto has = [&](std::size_t n) { return a.size() >= n; };
        if (Draws(r.op) && !(r.op == MetaOp::StretchBlt && r.rop == SRCAND)) {
            Flush();  // drawn over the pending images
        }
        switch (r.op) {
            case MetaOp::SelectPen:
                SelectPen(r);
                break;
            case MetaOp::SelectBrush:
                BrushOf(r, &brushHollow_, &brushColor_);
                break;
            case MetaOp::SelectFont:
                SelectFont(r);
                break;
            case MetaOp::SetBkMode:
                if (has(1)) {
                    bkMode_ = a[0];
                }
                break;
            case MetaOp::SetBkColor:
                bkColor_ = r.color;
                break;
            case MetaOp::SetTextColor:
                textColor_ = r.color;
                break;
            case MetaOp::SetROP2:
                if (has(1)) {
                    rop2_ = a[0];
                }
                break;
            case MetaOp::SetPolyFillMode:
                if (has(1)) {
                    polyFill_ = a[0];
                }
                break;
            case MetaOp::SetMapMode:
                if (has(1)) {
                    textMode_ = a[0] == MM_TEXT;
                }
                break;
            case MetaOp::SetWindowExt:
                if (has(2) && a[0] != 0 && a[1] != 0) {
                    windowExt_ = {a[0], a[1]};
                }
                break;
            case MetaOp::SetViewportExt:
                if (has(2) && a[0] != 0 && a[1] != 0) {
                    viewportExt_ = {a[0], a[1]};
                }
                break;
            case MetaOp::SetWindowOrg:
                if (has(2)) {
                    windowOrg_ = {a[0], a[1]};
                }
                break;
            case MetaOp::SetViewportOrg:
                if (has(2)) {
                    viewportOrg_ = {a[0], a[1]};
                }
                break;
            case MetaOp::SetTextAlign:
                if (has(1)) {
                    textAlign_ = static_cast<UINT>(a[0]);
                }
                break;
            case MetaOp::SetMapperFlags:
                break;
            case MetaOp::SetStretchBltMode:
                if (has(1) && a[0] >= BLACKONWHITE && a[0] <= COLORONCOLOR) {
                    stretchMode_ = a[0];
                }
                break;
            case MetaOp::IntersectClipRect:
                if (has(4)) {
                    ClipTo(a);
                }
                break;
            case MetaOp::MoveTo:
                if (has(2)) {
                    position_ = {a[0], a[1]};
                }
                break;
            case MetaOp::LineTo:
                if (has(2)) {
                    Line(position_, {a[0], a[1]});
                    position_ = {a[0], a[1]};
                }
                break;
            case MetaOp::Polyline:
            case MetaOp::Polygon:
                Poly(r.points, r.op == MetaOp::Polygon);
                break;
            case MetaOp::Rectangle:
            case MetaOp::Ellipse:
                if (has(4)) {
                    Box(r.op, a[0], a[1], a[2], a[3], 0, 0);
                }
                break;
            case MetaOp::RoundRect:
                if (has(6)) {
                    Box(r.op, a[0], a[1], a[2], a[3], a[4], a[5]);
                }
                break;
            case MetaOp::Arc:
            case MetaOp::Pie:
            case MetaOp::Chord:
                if (has(8)) {
                    ArcShape(r.op, a);
                }
                break;
            case MetaOp::SetPixel:
                if (has(2)) {
                    const QPoint p = Map(a[0], a[1]);
                    body_ += "<rect x=\"" + Num(p.x()) + "\" y=\"" + Num(p.y()) +
                             "\" width=\"1\" height=\"1\" fill=\"" + Hex(r.color) + "\"/>\n";
                }
                break;
            case MetaOp::FillRect:
                if (has(4)) {
                    bool hollow = false;
                    COLORREF color = 0;
                    BrushOf(r, &hollow, &color);
                    if (!hollow) {
                        Block(a[0], a[1], a[2] - a[0], a[3] - a[1], {{Hex(color)}});
                    }
                }
                break;
            case MetaOp::PatBlt:
                if (has(4)) {
                    PatBlt(r);
                }
                break;
            case MetaOp::StretchBlt:
                if (has(8) && r.image.isNull()) {
                    PatBlt(r);  // an operation without a source
                } else if (has(8)) {
                    Image(r);
                }
                break;
            case MetaOp::TextOut:
                if (has(2)) {
                    TextOut(a[0], a[1], r.text);
                }
                break;
            case MetaOp::DrawText:
                if (has(5)) {
                    DrawText(a, r.text);
                }
                break;
        }
    }

    std::string Finish() {
        Flush();
        for (; clipGroups_ > 0; --clipGroups_) {
            body_ += "</g>\n";
        }
        return out_ + body_ + "</svg>\n";
    }

  private:
    // ---- Mapping ----

    static int MapAxis(int v, int windowOrg, int windowExt, int viewportExt, int viewportOrg) {
        const std::int64_t d =
            (static_cast<std::int64_t>(v) - windowOrg) * viewportExt / windowExt + viewportOrg;
        // Far beyond any picture, and differences of two stay in range.
        return static_cast<int>(std::clamp<std::int64_t>(d, -kFar, kFar));
    }

    QPoint Map(int x, int y) const {
        if (textMode_) {
            return {x, y};
        }
        return {MapAxis(x, windowOrg_.x, windowExt_.x, viewportExt_.x, viewportOrg_.x),
                MapAxis(y, windowOrg_.y, windowExt_.y, viewportExt_.y, viewportOrg_.y)};
    }

    double ScaleX() const {
        return textMode_ ? 1.0 : std::abs(static_cast<double>(viewportExt_.x) / windowExt_.x);
    }
    double ScaleY() const {
        return textMode_ ? 1.0 : std::abs(static_cast<double>(viewportExt_.y) / windowExt_.y);
    }

    // A pixel's centre, where a one pixel pen covers exactly that pixel.
    static std::string Pt(QPoint p) { return Num(p.x() + 0.5) + "," + Num(p.y() + 0.5); }

    // ---- Objects ----

    void SelectPen(const MetaRecord& r) {
        if (r.stockIndex == NULL_PEN) {
            pen_ = LOGPEN{};
            pen_.lopnStyle = PS_NULL;
        } else if (r.stockIndex == WHITE_PEN || r.stockIndex == BLACK_PEN) {
            pen_ = LOGPEN{};
            pen_.lopnColor = r.stockIndex == WHITE_PEN ? RGB(255, 255, 255) : RGB(0, 0, 0);
        } else {
            pen_ = r.pen;
        }
    }

    static void BrushOf(const MetaRecord& r, bool* hollow, COLORREF* color) {
        static constexpr int kGreys[] = {255, 192, 128, 64, 0};
        *hollow = false;
        if (r.stockIndex >= WHITE_BRUSH && r.stockIndex <= BLACK_BRUSH) {
            const int g = kGreys[r.stockIndex];
            *color = RGB(g, g, g);
        } else if (r.stockIndex >= 0) {
            QColor c;
            *hollow = !SolidBrushColor(GetStockObject(r.stockIndex), &c);
            *color = RGB(c.red(), c.green(), c.blue());
        } else if (r.hollow) {
            *hollow = true;
        } else {
            *color = r.color;
        }
    }

    void SelectFont(const MetaRecord& r) {
        font_ = r.font;
        fontStock_ = r.stockIndex >= 0 && GetStockObject(r.stockIndex) ? r.stockIndex : -1;
    }

    // ---- Painting ----

    bool Styled() const {
        const int style = static_cast<int>(pen_.lopnStyle);
        return style >= PS_DASH && style <= PS_DASHDOTDOT && StrokeWidth() <= 1;
    }

    int StrokeWidth() const { return std::max(1, static_cast<int>(pen_.lopnWidth.x * ScaleX())); }

    std::vector<int> Dashes() const {
        switch (pen_.lopnStyle) {
            case PS_DASH:
                return {18, 6};
            case PS_DOT:
                return {3, 3};
            case PS_DASHDOT:
                return {9, 6, 3, 6};
            case PS_DASHDOTDOT:
                return {9, 3, 3, 3, 3, 3};
            default:
                return {};
        }
    }

    static std::string DashAttr(const std::vector<int>& dashes, int offset) {
        std::string s = " stroke-dasharray=\"";
        for (std::size_t i = 0; i < dashes.size(); ++i) {
            s += (i ? "," : "") + std::to_string(dashes[i]);
        }
        s += "\"";
        if (offset != 0) {
            s += " stroke-dashoffset=\"" + std::to_string(offset) + "\"";
        }
        return s;
    }

    std::string StrokeAttrs(const std::string& color, bool gaps) const {
        const int width = StrokeWidth();
        std::string s = " stroke=\"" + color + "\" stroke-width=\"" + std::to_string(width) + "\"";
        if (width > 1) {
            s += " stroke-linecap=\"round\" stroke-linejoin=\"round\"";
        }
        if (Styled()) {
            std::vector<int> dashes = Dashes();
            int offset = 0;
            if (gaps) {
                // The same pattern shifted by its first dash: its dashes are
                // the gaps of the pen.
                offset = -dashes.front();
                std::rotate(dashes.begin(), dashes.begin() + 1, dashes.end());
            }
            // Square caps cover whole pixels from a path at pixel centres: each
            // dash one shorter, each gap one longer, covers the pen's pixels.
            for (std::size_t i = 0; i < dashes.size(); ++i) {
                dashes[i] += i % 2 == 0 ? -1 : 1;
            }
            s += " stroke-linecap=\"square\"" + DashAttr(dashes, offset);
        }
        return s;
    }

    // One primitive: geometry is the element with its geometry attributes
    // ("<rect x=..."), closed shapes are filled with the brush.
    void Shape(const std::string& geometry, bool fillable) {
        std::vector<Pass> fill;
        if (fillable && !brushHollow_) {
            fill = Passes(brushColor_, rop2_);
        }
        std::vector<Pass> stroke;
        std::vector<Pass> gaps;
        if (pen_.lopnStyle != PS_NULL) {
            stroke = Passes(pen_.lopnColor, rop2_);
            if (Styled() && bkMode_ == OPAQUE) {
                gaps = Passes(bkColor_, rop2_);
            }
        }
        const bool plain = fill.size() <= 1 && stroke.size() <= 1 && gaps.empty() &&
                           (fill.empty() || fill[0].blend == nullptr) &&
                           (stroke.empty() || stroke[0].blend == nullptr);
        if (plain) {
            if (fill.empty() && stroke.empty()) {
                return;
            }
            body_ += geometry + " fill=\"" + (fill.empty() ? "none" : fill[0].color) + "\"" +
                     (stroke.empty() ? " stroke=\"none\"" : StrokeAttrs(stroke[0].color, false)) +
                     "/>\n";
            return;
        }
        // The fill stops inside the outline, so that operations which are
        // not idempotent reach each pixel once.
        std::string mask;
        if (!fill.empty() && pen_.lopnStyle != PS_NULL) {
            const std::string id = "mask" + std::to_string(++maskCount_);
            body_ += "<mask id=\"" + id + "\">" + geometry +
                     " fill=\"white\" stroke=\"black\" stroke-width=\"" +
                     std::to_string(StrokeWidth()) + "\"/></mask>\n";
            mask = " mask=\"url(#" + id + ")\"";
        }
        for (const Pass& p : fill) {
            body_ += geometry + " fill=\"" + p.color + "\" stroke=\"none\"" + mask +
                     BlendStyle(p.blend) + "/>\n";
        }
        for (const Pass& p : gaps) {
            body_ += geometry + " fill=\"none\"" + StrokeAttrs(p.color, true) +
                     BlendStyle(p.blend) + "/>\n";
        }
        for (const Pass& p : stroke) {
            body_ += geometry + " fill=\"none\"" + StrokeAttrs(p.color, false) +
                     BlendStyle(p.blend) + "/>\n";
        }
    }

    // A filled block of device pixels, without pen (PatBlt, FillRect).
    void Block(int x, int y, int w, int h, const std::vector<Pass>& passes) {
        const QPoint p0 = Map(x, y);
        const QPoint p1 = Map(x + w, y + h);
        const int left = std::min(p0.x(), p1.x());
        const int top = std::min(p0.y(), p1.y());
        const int width = std::abs(p1.x() - p0.x());
        const int height = std::abs(p1.y() - p0.y());
        if (width == 0 || height == 0) {
            return;
        }
        for (const Pass& p : passes) {
            body_ += "<rect x=\"" + std::to_string(left) + "\" y=\"" + std::to_string(top) +
                     "\" width=\"" + std::to_string(width) + "\" height=\"" +
                     std::to_string(height) + "\" fill=\"" + p.color + "\"" + BlendStyle(p.blend) +
                     "/>\n";
        }
    }

    void Line(POINT from, POINT to) {
        const QPoint a = Map(from.x, from.y);
        const QPoint b = Map(to.x, to.y);
        double x1 = a.x() + 0.5;
        double y1 = a.y() + 0.5;
        double x2 = b.x() + 0.5;
        double y2 = b.y() + 0.5;
        // A line leaves out its last pixel. A thin pen's butt ends cover
        // half a pixel on either side of a centre, so both ends move back
        // by half a pixel; square caps (styled pens) reach half a pixel
        // past the end, so the end moves back by a whole one.
        const double dx = x2 - x1;
        const double dy = y2 - y1;
        const double length = std::hypot(dx, dy);
        if (length > 0 && StrokeWidth() == 1) {
            const double ux = dx / length;
            const double uy = dy / length;
            if (Styled()) {
                x2 -= ux;
                y2 -= uy;
            } else {
                x1 -= ux / 2;
                y1 -= uy / 2;
                x2 -= ux / 2;
                y2 -= uy / 2;
            }
        }
        Shape("<line x1=\"" + Num(x1) + "\" y1=\"" + Num(y1) + "\" x2=\"" + Num(x2) + "\" y2=\"" +
                  Num(y2) + "\"",
              false);
    }

    void Poly(const std::vector<POINT>& points, bool closed) {
        if (points.size() < 2) {
            return;
        }
        std::string list;
        for (const POINT& p : points) {
            list += (list.empty() ? "" : " ") + Pt(Map(p.x, p.y));
        }
        if (closed) {
            const char* rule = polyFill_ == WINDING ? "nonzero" : "evenodd";
            Shape("<polygon points=\"" + list + "\" fill-rule=\"" + rule + "\"", true);
        } else {
            Shape("<polyline points=\"" + list + "\"", false);
        }
    }

    struct DeviceBox {
        double left, top, right, bottom;  // the outline's path, at pixel centres
    };

    // The path of a shape of the rectangle (l, t, r, b), which covers
    // columns l .. r - 1 on a surface.
    DeviceBox BoxOf(int l, int t, int r, int b) const {
        const QPoint p0 = Map(l, t);
        const QPoint p1 = Map(r, b);
        const int left = std::min(p0.x(), p1.x());
        const int right = std::max(p0.x(), p1.x());
        const int top = std::min(p0.y(), p1.y());
        const int bottom = std::max(p0.y(), p1.y());
        if (pen_.lopnStyle == PS_NULL) {
            // Without an outline the fill covers every pixel of the shape.
            return {static_cast<double>(left), static_cast<double>(top), static_cast<double>(right),
                    static_cast<double>(bottom)};
        }
        return {left + 0.5, top + 0.5, std::max(left + 0.5, right - 0.5),
                std::max(top + 0.5, bottom - 0.5)};
    }

    void Box(MetaOp op, int l, int t, int r, int b, int cornerW, int cornerH) {
        const DeviceBox box = BoxOf(l, t, r, b);
        const double w = box.right - box.left;
        const double h = box.bottom - box.top;
        if (op == MetaOp::Ellipse) {
            Shape("<ellipse cx=\"" + Num((box.left + box.right) / 2) + "\" cy=\"" +
                      Num((box.top + box.bottom) / 2) + "\" rx=\"" + Num(w / 2) + "\" ry=\"" +
                      Num(h / 2) + "\"",
                  true);
            return;
        }
        std::string geometry = "<rect x=\"" + Num(box.left) + "\" y=\"" + Num(box.top) +
                               "\" width=\"" + Num(w) + "\" height=\"" + Num(h) + "\"";
        if (op == MetaOp::RoundRect) {
            const double rx = std::min(w / 2, std::abs(cornerW) * ScaleX() / 2);
            const double ry = std::min(h / 2, std::abs(cornerH) * ScaleY() / 2);
            geometry += " rx=\"" + Num(rx) + "\" ry=\"" + Num(ry) + "\"";
        }
        Shape(geometry, true);
    }

    // Counterclockwise on screen from the start direction to the end
    // direction; the whole ellipse when they coincide.
    void ArcShape(MetaOp op, const std::vector<int>& a) {
        const DeviceBox box = BoxOf(a[0], a[1], a[2], a[3]);
        const double cx = (box.left + box.right) / 2;
        const double cy = (box.top + box.bottom) / 2;
        const double rx = (box.right - box.left) / 2;
        const double ry = (box.bottom - box.top) / 2;
        if (rx <= 0 || ry <= 0) {
            return;
        }
        auto onEllipse = [&](int x, int y, double* angle) {
            const QPoint p = Map(x, y);
            double dx = p.x() + 0.5 - cx;
            double dy = p.y() + 0.5 - cy;
            if (dx == 0 && dy == 0) {
                dx = 1;
            }
            const double t = 1.0 / std::sqrt(dx * dx / (rx * rx) + dy * dy / (ry * ry));
            *angle = std::atan2(-dy / ry, dx / rx);
            return std::pair<double, double>(cx + dx * t, cy + dy * t);
        };
        double startAngle = 0;
        double endAngle = 0;
        const auto [sx, sy] = onEllipse(a[4], a[5], &startAngle);
        const auto [ex, ey] = onEllipse(a[6], a[7], &endAngle);
        double sweep = endAngle - startAngle;
        while (sweep <= 1e-9) {
            sweep += 2 * kPi;
        }
        const bool whole = sweep >= 2 * kPi - 1e-9;
        const std::string radii = Num(rx) + " " + Num(ry);
        std::string d;
        if (op == MetaOp::Pie) {
            d = "M" + Num(cx) + "," + Num(cy) + " L";
        } else {
            d = "M";
        }
        d += Num(sx) + "," + Num(sy);
        if (whole) {
            d += " A" + radii + " 0 0 0 " + Num(2 * cx - sx) + "," + Num(2 * cy - sy);
            d += " A" + radii + " 0 0 0 " + Num(sx) + "," + Num(sy);
        } else {
            d += " A" + radii + " 0 " + (sweep > kPi ? "1" : "0") + " 0 " + Num(ex) + "," + Num(ey);
        }
        if (op != MetaOp::Arc) {
            d += " Z";
        }
        Shape("<path d=\"" + d + "\"", op != MetaOp::Arc);
    }

    void PatBlt(const MetaRecord& r) {
        std::vector<Pass> passes;
        switch (r.rop) {
            case WHITENESS:
                passes = {{Hex(255, 255, 255)}};
                break;
            case BLACKNESS:
                passes = {{Hex(0, 0, 0)}};
                break;
            case DSTINVERT:
                passes = Passes(0, R2_NOT);
                break;
            case kPatCopy:
            case kPatInvert:
                if (!brushHollow_) {
                    passes = Passes(brushColor_, r.rop == kPatCopy ? R2_COPYPEN : R2_XORPEN);
                }
                break;
            default:
                break;
        }
        Block(r.args[0], r.args[1], r.args[2], r.args[3], passes);
    }

    // A transfer as device pixels of the document. Images whose pixels go
    // onto the page one for one are cut to what can be seen; runs of SRCAND
    // images (text tiles, bitmap objects) with nothing drawn in between
    // become one image, as multiplying is the same in any order.
    void Image(const MetaRecord& r) {
        const std::vector<int>& a = r.args;
        const int sw = a[6];
        const int sh = a[7];
        if (sw == 0 || sh == 0) {
            return;
        }
        const QPoint p0 = Map(a[0], a[1]);
        const QPoint p1 = Map(a[0] + a[2], a[1] + a[3]);
        const int dw = p1.x() - p0.x();
        const int dh = p1.y() - p0.y();
        if (dw == 0 || dh == 0) {
            return;
        }
        const QRect place(std::min(p0.x(), p1.x()), std::min(p0.y(), p1.y()), std::abs(dw),
                          std::abs(dh));
        // Outside the document or its clip: nothing of it shows.
        if (!place.intersects(clip_)) {
            return;
        }
        // The record keeps the whole source or only the source rectangle.
        const int left = std::min(a[4], a[4] + sw);
        const int top = std::min(a[5], a[5] + sh);
        QImage pixels = r.image;
        if (left >= 0 && top >= 0 && left + std::abs(sw) <= pixels.width() &&
            top + std::abs(sh) <= pixels.height()) {
            pixels = pixels.copy(left, top, std::abs(sw), std::abs(sh));
        }
        pixels = pixels.convertToFormat(QImage::Format_RGB32)
                     .mirrored((dw < 0) != (sw < 0), (dh < 0) != (sh < 0));
        const std::int64_t area = static_cast<std::int64_t>(place.width()) * place.height();
        // Stretched here as the surfaces stretch, merging what a reduction
        // drops by the stretching mode before the colours are applied, so
        // the pixels stay sharp in renderers that smooth images; very large
        // ones are left to the renderer.
        if (area <= kMaxStretchedPixels && pixels.size() != place.size()) {
            pixels = StretchImage(pixels, place.width(), place.height(), stretchMode_);
        }
        if (r.imageMono) {
            // 0 paints in the text colour and 1 in the background colour.
            const QRgb ink =
                qRgb(GetRValue(textColor_), GetGValue(textColor_), GetBValue(textColor_));
            const QRgb paper = qRgb(GetRValue(bkColor_), GetGValue(bkColor_), GetBValue(bkColor_));
            for (int y = 0; y < pixels.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(pixels.scanLine(y));
                for (int x = 0; x < pixels.width(); ++x) {
                    row[x] = qGray(row[x]) >= 128 ? paper : ink;
                }
            }
        }
        const char* blend = nullptr;
        switch (r.rop) {
            case NOTSRCCOPY:
                pixels.invertPixels();
                break;
            case SRCAND:
                blend = "multiply";
                break;
            case SRCPAINT:
                blend = "screen";
                break;
            case SRCINVERT:
                blend = "difference";
                break;
            default:
                break;
        }
        if (pixels.size() != place.size()) {
            Flush();
            EmitImage(place, pixels, blend);
            return;
        }
        const QRect seen = place.intersected(clip_);
        pixels = pixels.copy(seen.translated(-place.topLeft()));
        if (r.rop == SRCAND) {
            pending_.push_back({seen, pixels});
            return;
        }
        Flush();
        EmitImage(seen, pixels, blend);
    }

    // The pending SRCAND images as one, or one by one when their union
    // would be too large to hold.
    void Flush() {
        if (pending_.empty()) {
            return;
        }
        QRect all;
        for (const PendingImage& p : pending_) {
            all |= p.place;
        }
        if (pending_.size() == 1 ||
            static_cast<std::int64_t>(all.width()) * all.height() > kMaxMergedPixels) {
            for (const PendingImage& p : pending_) {
                EmitImage(p.place, p.pixels, "multiply");
            }
            pending_.clear();
            return;
        }
        QImage merged(all.size(), QImage::Format_RGB32);
        merged.fill(Qt::white);
        {
            QPainter painter(&merged);
            painter.setCompositionMode(QPainter::CompositionMode_Multiply);
            for (const PendingImage& p : pending_) {
                painter.drawImage(p.place.topLeft() - all.topLeft(), p.pixels);
            }
        }
        pending_.clear();
        EmitImage(all, merged, "multiply");
    }

    void EmitImage(const QRect& place, QImage pixels, const char* blend) {
        if (pixels.allGray()) {
            pixels = pixels.convertToFormat(QImage::Format_Grayscale8);
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!pixels.save(&buffer, "PNG")) {
            return;
        }
        // optimizeSpeed for renderers without pixelated; the last one known wins.
        std::string style = "image-rendering:optimizeSpeed;image-rendering:pixelated";
        if (blend != nullptr) {
            style += std::string(";mix-blend-mode:") + blend;
        }
        body_ += "<image x=\"" + std::to_string(place.x()) + "\" y=\"" + std::to_string(place.y()) +
                 "\" width=\"" + std::to_string(place.width()) + "\" height=\"" +
                 std::to_string(place.height()) + "\" preserveAspectRatio=\"none\" style=\"" +
                 style + "\" xlink:href=\"data:image/png;base64," + png.toBase64().toStdString() +
                 "\"/>\n";
    }

    // Later drawing is clipped to the rectangle as well.
    void ClipTo(const std::vector<int>& a) {
        Flush();
        const QPoint p0 = Map(a[0], a[1]);
        const QPoint p1 = Map(a[2], a[3]);
        const QRect r(QPoint(std::min(p0.x(), p1.x()), std::min(p0.y(), p1.y())),
                      QPoint(std::max(p0.x(), p1.x()) - 1, std::max(p0.y(), p1.y()) - 1));
        clip_ = clip_.intersected(r);
        const std::string id = "clip" + std::to_string(++clipCount_);
        body_ += "<clipPath id=\"" + id + "\"><rect x=\"" + std::to_string(clip_.x()) + "\" y=\"" +
                 std::to_string(clip_.y()) + "\" width=\"" + std::to_string(clip_.width()) +
                 "\" height=\"" + std::to_string(clip_.height()) +
                 "\"/></clipPath>\n<g clip-path=\"url(#" + id + ")\">\n";
        ++clipGroups_;
    }

    // ---- Text ----

    Font CurrentFont() const {
        // A surface of the document's mapping at the screen resolution that
        // stock fonts are sized for.
        DcState dc;
        dc.kind = DcKind::Info;
        dc.dpiX = dc.dpiY = 96;
        dc.mapMode = textMode_ ? MM_TEXT : MM_ANISOTROPIC;
        dc.windowExt = windowExt_;
        dc.windowOrg = windowOrg_;
        dc.viewportExt = viewportExt_;
        dc.viewportOrg = viewportOrg_;
        const bool made = fontStock_ < 0;
        dc.font = made ? CreateFontIndirect(&font_) : GetStockObject(fontStock_);
        Font f;
        f.rf = SelectedFont(dc);
        if (made) {
            DeleteObject(dc.font);
        }
        const int pixels = f.rf.font.pixelSize();
        f.sizePx = pixels > 0 ? pixels : std::max(1, f.rf.emSize);
        const LOGFONT& lf = f.rf.logFont;
        const std::string face = CleanFace(std::string_view(
            lf.lfFaceName, strnlen(lf.lfFaceName, static_cast<std::size_t>(LF_FACESIZE))));
        const std::string installed = CleanFace(QFontInfo(f.rf.font).family().toStdString());
        std::string list;
        if (!face.empty() && face != installed) {
            list += "'" + face + "', ";
        }
        if (!installed.empty()) {
            list += "'" + installed + "', ";
        }
        f.familyAttr = Escaped(list + GenericOf(lf));
        return f;
    }

    std::string TextAttrs(const Font& f) const {
        const LOGFONT& lf = f.rf.logFont;
        std::string s =
            " font-family=\"" + f.familyAttr + "\" font-size=\"" + std::to_string(f.sizePx) + "\"";
        if (lf.lfWeight >= 600) {
            s += " font-weight=\"bold\"";
        }
        if (lf.lfItalic != 0) {
            s += " font-style=\"italic\"";
        }
        if (lf.lfUnderline != 0 || lf.lfStrikeOut != 0) {
            std::string deco = lf.lfUnderline != 0 ? "underline" : "";
            if (lf.lfStrikeOut != 0) {
                deco += deco.empty() ? "line-through" : " line-through";
            }
            s += " text-decoration=\"" + deco + "\"";
        }
        return s + " fill=\"" + Hex(textColor_) + "\" xml:space=\"preserve\"";
    }

    void Background(int x, int top, int width, int height) {
        if (bkMode_ != OPAQUE || width <= 0 || height <= 0) {
            return;
        }
        body_ += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(top) +
                 "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
                 "\" fill=\"" + Hex(bkColor_) + "\"/>\n";
    }

    // One piece of text at its baseline; underlined pieces are the
    // characters after a prefix &.
    void Text(const Font& f, int x, int baseline, const QString& text, bool underline) {
        if (text.isEmpty()) {
            return;
        }
        std::string attrs = TextAttrs(f);
        if (underline && f.rf.logFont.lfUnderline == 0) {
            attrs += " text-decoration=\"underline\"";
        }
        body_ += "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(baseline) + "\"" +
                 attrs + ">" + XmlText(text) + "</text>\n";
    }

    void TextOut(int x, int y, const std::string& ansi) {
        const Font f = CurrentFont();
        const QString text = FromAnsi(ansi);
        const int width = f.rf.Width(text);
        const bool updateCp = (textAlign_ & TA_UPDATECP) != 0;
        const QPoint p = updateCp ? Map(position_.x, position_.y) : Map(x, y);
        int left = p.x();
        if ((textAlign_ & TA_CENTER) == TA_CENTER) {
            left -= width / 2;
        } else if ((textAlign_ & TA_RIGHT) != 0) {
            left -= width;
        }
        int top = p.y();
        if ((textAlign_ & TA_BASELINE) == TA_BASELINE) {
            top -= f.rf.ascent;
        } else if ((textAlign_ & TA_BOTTOM) != 0) {
            top -= f.rf.height;
        }
        Background(left, top, width, f.rf.height);
        Text(f, left, top + f.rf.ascent, text, false);
        if (updateCp && (textAlign_ & TA_CENTER) == TA_LEFT) {
            position_.x += static_cast<int>(width / ScaleX());
        }
    }

    // Lines of text: CR LF, CR and LF break (none with DT_SINGLELINE), a
    // break at the very end adds no line; the & prefix; word breaks before a
    // word that would cross the right edge; tabs to multiples of eight
    // average character widths. As the surfaces lay text out.
    static std::vector<TextLine> LayOut(const RealFont& rf, const QString& text, UINT format,
                                        int rectWidth) {
        const bool single = (format & DT_SINGLELINE) != 0;
        const bool wordBreak = (format & DT_WORDBREAK) != 0 && !single;
        const bool expandTabs = (format & DT_EXPANDTABS) != 0;
        const bool prefix = (format & DT_NOPREFIX) == 0;
        const int tabWidth = std::max(1, 8 * rf.aveCharWidth);

        std::vector<QString> sources(1);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c != u'\r' && c != u'\n') {
                sources.back().append(c);
                continue;
            }
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                ++i;
            }
            if (!single && i + 1 < text.size()) {
                sources.emplace_back();
            }
        }

        std::vector<TextLine> lines;
        for (const QString& source : sources) {
            struct G {
                QChar c;
                bool underline;
            };
            std::vector<G> g;
            for (qsizetype i = 0; i < source.size(); ++i) {
                if (prefix && source[i] == u'&') {
                    if (++i >= source.size()) {
                        break;
                    }
                    g.push_back({source[i], source[i] != u'&'});
                } else {
                    g.push_back({source[i], false});
                }
            }
            // Glyphs [from, to) at x as pieces of one underline state each.
            auto append = [&](std::size_t from, std::size_t to, int x, TextLine* line) {
                int width = 0;
                while (from < to) {
                    Piece piece;
                    piece.underline = g[from].underline;
                    piece.x = x + width;
                    while (from < to && g[from].underline == piece.underline) {
                        piece.text.append(g[from].c == u'\t' ? QChar(u' ') : g[from].c);
                        ++from;
                    }
                    width += rf.Width(piece.text);
                    line->pieces.push_back(std::move(piece));
                }
                return width;
            };
            TextLine line;
            int x = 0;
            bool hasWord = false;
            std::size_t i = 0;
            while (i < g.size()) {
                if (g[i].c == u'\t' && expandTabs) {
                    x = (x / tabWidth + 1) * tabWidth;
                    ++i;
                    continue;
                }
                auto isSpace = [](QChar c) { return c == u' ' || c == u'\t'; };
                const bool space = isSpace(g[i].c);
                std::size_t end = i;
                while (end < g.size() && isSpace(g[end].c) == space &&
                       !(g[end].c == u'\t' && expandTabs)) {
                    ++end;
                }
                if (space) {
                    x += append(i, end, x, &line);
                } else {
                    TextLine word;
                    const int w = append(i, end, 0, &word);
                    if (wordBreak && hasWord && x + w > rectWidth) {
                        lines.push_back(std::move(line));
                        line = TextLine();
                        x = 0;
                    }
                    for (Piece& piece : word.pieces) {
                        piece.x += x;
                        line.pieces.push_back(std::move(piece));
                    }
                    x += w;
                    line.width = x;
                    hasWord = true;
                }
                i = end;
            }
            lines.push_back(std::move(line));
        }
        return lines;
    }

    void DrawText(const std::vector<int>& a, const std::string& ansi) {
        const UINT format = static_cast<UINT>(a[4]);
        if ((format & DT_CALCRECT) != 0) {
            return;
        }
        const Font f = CurrentFont();
        const QPoint p0 = Map(a[0], a[1]);
        const QPoint p1 = Map(a[2], a[3]);
        const int left = std::min(p0.x(), p1.x());
        const int top = std::min(p0.y(), p1.y());
        const int right = std::max(p0.x(), p1.x());
        const int bottom = std::max(p0.y(), p1.y());
        const std::vector<TextLine> lines = LayOut(f.rf, FromAnsi(ansi), format, right - left);
        const int lineHeight =
            f.rf.height + ((format & DT_EXTERNALLEADING) != 0 ? f.rf.externalLeading : 0);
        const int textHeight = lineHeight * static_cast<int>(lines.size());
        int y = top;
        if ((format & DT_SINGLELINE) != 0) {
            if ((format & DT_BOTTOM) != 0) {
                y = bottom - textHeight;
            } else if ((format & DT_VCENTER) != 0) {
                y = top + (bottom - top - textHeight) / 2;
            }
        }
        const bool clip = (format & DT_NOCLIP) == 0;
        if (clip) {
            const std::string id = "clip" + std::to_string(++clipCount_);
            body_ += "<clipPath id=\"" + id + "\"><rect x=\"" + std::to_string(left) + "\" y=\"" +
                     std::to_string(top) + "\" width=\"" + std::to_string(right - left) +
                     "\" height=\"" + std::to_string(bottom - top) +
                     "\"/></clipPath>\n<g clip-path=\"url(#" + id + ")\">\n";
        }
        for (const TextLine& line : lines) {
            if (clip && y >= bottom) {
                break;
            }
            int x = left;
            if ((format & DT_CENTER) != 0) {
                x = left + (right - left - line.width) / 2;
            } else if ((format & DT_RIGHT) != 0) {
                x = right - line.width;
            }
            Background(x, y, line.width, lineHeight);
            for (const Piece& piece : line.pieces) {
                Text(f, x + piece.x, y + f.rf.ascent, piece.text, piece.underline);
            }
            y += lineHeight;
        }
        if (clip) {
            body_ += "</g>\n";
        }
    }

    struct PendingImage {
        QRect place;
        QImage pixels;
    };

    std::string out_;
    std::string body_;
    int clipCount_ = 0;
    int maskCount_ = 0;
    QRect clip_;  // what can be seen, in document units
    int clipGroups_ = 0;
    std::vector<PendingImage> pending_;
    int stretchMode_ = BLACKONWHITE;

    LOGPEN pen_;
    bool brushHollow_ = false;
    COLORREF brushColor_ = RGB(255, 255, 255);
    LOGFONT font_;
    int fontStock_ = SYSTEM_FONT;  // or -1 for font_
    int bkMode_ = OPAQUE;
    COLORREF bkColor_ = RGB(255, 255, 255);
    COLORREF textColor_ = RGB(0, 0, 0);
    int rop2_ = R2_COPYPEN;
    int polyFill_ = ALTERNATE;
    bool textMode_ = false;
    POINT windowOrg_{0, 0};
    POINT windowExt_{1, 1};
    POINT viewportOrg_{0, 0};
    POINT viewportExt_{1, 1};
    UINT textAlign_ = TA_TOP | TA_LEFT;
    POINT position_{0, 0};
};

}  // namespace

}  // namespace platform::detail

using namespace platform::detail;

std::string MetaFileToSvg(HMETAFILE metafile, int width, int height) {
    const std::shared_ptr<const std::vector<MetaRecord>> records = MetafileRecords(metafile);
    if (!records || width <= 0 || height <= 0) {
        return {};
    }
    SvgWriter writer(width, height);
    for (const MetaRecord& r : *records) {
        writer.Play(r);
    }
    return writer.Finish();
}
