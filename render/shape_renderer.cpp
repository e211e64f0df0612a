/*
 * Turns a record into drawing calls, and tells beforehand whether drawing it could mark a white
 * area. ComputeShapeGeometry scales the frame to device units, clamped to 16 bits; RenderShape
 * draws the marks from it first, then the shape: unturned by the matching GDI call, turned as a
 * list of points from RotatedShapePoints. Turning is about the frame's first corner, not its
 * centre. LeavesAreaWhite repeats this geometry at origin 0 with a margin for its errors, so a
 * change to how shapes are placed must be carried over to it. Sines and cosines are kept in static
 * caches between calls.
 */
#include "render/shape_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "model/document.h"
#include "model/object_record.h"
#include "model/units.h"
#include "platform/drawing/gdi.h"
#include "platform/windowing/window.h"
#include "render/draw_object.h"
#include "render/text_renderer.h"
#include "state/app.h"

namespace {

constexpr double kPi = 3.141592654;

// The sum is taken in 64 bits and then clamped: an origin of 100 and 2.5 inches at a scale of 300
// give 850.
std::int16_t Device(std::int16_t origin, float inches, float scale) {
    return Clamp16(std::int64_t{origin} +
                   TruncToInt(static_cast<double>(inches) * static_cast<double>(scale)));
}

POINT Pt(std::int16_t x, std::int16_t y) {
    return POINT{x, y};
}

// Writes 20 points for each corner, going round from the left side at the top left corner; the
// straight sides come from joining one corner's last point to the next one's first. Half the
// corner size is the arc's radius: 0.5 inch at a scale of 100 reaches 25 units in from the frame.
int RoundRectPoints(const BYTE* r, const ShapeGeometry& g, POINT* p) {
    const double cw = rec::GetFloat(r, rec::kCornerWidth);
    const double ch = rec::GetFloat(r, rec::kCornerHeight);
    const double xs = metrics.xScale;
    const double ys = metrics.yScale;
    struct Corner {
        double cos[20];
        double sin[20];
    };
    // A quarter turn in 19 steps: i = 0 gives angle 0, i = 19 half of pi. It does not depend on
    // the record, so it is computed once.
    static const Corner corner = [] {
        Corner c;
        for (int i = 0; i < 20; ++i) {
            const double t = i / 2.0 * kPi / 19.0;
            c.cos[i] = std::cos(t);
            c.sin[i] = std::sin(t);
        }
        return c;
    }();
    std::int64_t dx[20];
    std::int64_t dy[20];
    for (int i = 0; i < 20; ++i) {
        dx[i] = TruncToInt(cw * (1.0 - corner.cos[i]) * xs / 2.0);
        dy[i] = TruncToInt(ch * (1.0 - corner.sin[i]) * ys / 2.0);
    }
    for (int i = 0; i < 20; ++i) {
        // j runs backwards, as the second and fourth corners are passed from the horizontal side
        // to the vertical one; with i the path would jump back and forth.
        const int j = 19 - i;
        p[i] = Pt(Clamp16(g.x1 + dx[i]), Clamp16(g.y1 + dy[i]));
        p[20 + i] = Pt(Clamp16(g.x2 - dx[j]), Clamp16(g.y1 + dy[j]));
        p[40 + i] = Pt(Clamp16(g.x2 - dx[i]), Clamp16(g.y2 - dy[i]));
        p[60 + i] = Pt(Clamp16(g.x1 + dx[j]), Clamp16(g.y2 - dy[j]));
    }
    return 80;
}

// The 179 steps cover the full turn, so the last direction comes back to the first and closes the
// curve by itself.
int EllipsePoints(const ShapeGeometry& g, POINT* p) {
    struct Turn {
        double cos[180];
        double sin[180];
    };
    static const Turn turn = [] {
        Turn u;
        for (int i = 0; i < 180; ++i) {
            const double t = i * 6.283185308 / 179.0;
            u.cos[i] = std::cos(t);
            u.sin[i] = std::sin(t);
        }
        return u;
    }();
    for (int i = 0; i < 180; ++i) {
        p[i] = Pt(Clamp16(g.cx + TruncToInt(g.rx * turn.cos[i])),
                  Clamp16(g.cy + TruncToInt(g.ry * turn.sin[i])));
    }
    return 180;
}

// The directions of an arc's points, kept for the last few pairs of
// angles: drawings repeat the same arcs.
struct ArcTurn {
    double startAngle = 0;
    double endAngle = 0;
    bool valid = false;
    double cos[100];
    double sin[100];
};

// Returns a reference into the cache, which holds until eight more misses have reused the slot, so
// the result is for immediate use.
const ArcTurn& ArcDirections(double startAngle, double endAngle) {
    static ArcTurn cache[8];
    static int next = 0;
    for (const ArcTurn& a : cache) {
        if (a.valid && a.startAngle == startAngle && a.endAngle == endAngle) {
            return a;
        }
    }
    ArcTurn& a = cache[next];
    next = (next + 1) % 8;
    // A negative span is brought up by a full turn, 2.0: start 0.5 and end 1.5 give -1.0, then
    // 1.0, so the points run from 1.5 to 2.5 times pi. Equal angles give 100 equal points.
    double span = startAngle - endAngle;
    if (span < 0.0) {
        span += 2.0;
    }
    const double t0 = endAngle * kPi;
    for (int i = 0; i < 100; ++i) {
        const double t = i / 99.0 * span * kPi + t0;
        a.cos[i] = std::cos(t);
        a.sin[i] = std::sin(t);
    }
    a.startAngle = startAngle;
    a.endAngle = endAngle;
    a.valid = true;
    return a;
}

// From the end angle clockwise on the screen to the start angle.
int ArcPoints(const BYTE* r, const ShapeGeometry& g, POINT* p) {
    const ArcTurn& turn =
        ArcDirections(rec::GetFloat(r, rec::kStartAngle), rec::GetFloat(r, rec::kEndAngle));
    for (int i = 0; i < 100; ++i) {
        p[i] = Pt(Clamp16(g.cx + TruncToInt(g.rx * turn.cos[i])),
                  Clamp16(g.cy + TruncToInt(g.ry * turn.sin[i])));
    }
    return 100;
}

void DrawBitmap(HDC canvas, const BYTE* r, const ShapeGeometry& g, WORD metafileTarget) {
    const int width = rec::GetWord(r, rec::kBmWidth);
    const int height = rec::GetWord(r, rec::kBmHeight);
    // A record holds monochrome bits only: any other format would have
    // CreateBitmap read bits the record does not hold.
    if (width <= 0 || height <= 0 || rec::GetByte(r, rec::kBmPlanes) != 1 ||
        rec::GetByte(r, rec::kBmBitsPixel) != 1) {
        return;
    }
    // Rows are padded to 16 bits: a width of 16 takes 2 bytes, 17 takes 4.
    const long long rowBytes = (static_cast<long long>(width) + 15) / 16 * 2;
    if (static_cast<long long>(rec::kBits) + rowBytes * height > rec::Length(r)) {
        return;
    }
    HDC memory;
    // A metafile surface cannot serve as the pattern for a memory surface, so the display does.
    if (metafileTarget) {
        HDC info = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        memory = CreateCompatibleDC(info);
        DeleteDC(info);
    } else {
        memory = CreateCompatibleDC(canvas);
    }
    HBITMAP bitmap = CreateBitmap(width, height, 1, 1, r + rec::kBits);
    SelectObject(memory, bitmap);
    StretchBlt(canvas, g.x1, g.y1, g.x2 - g.x1, g.y2 - g.y1, memory, 0, 0, width, height, SRCAND);
    // The bitmap is still selected into memory, so that goes first; only then can the bitmap be
    // deleted.
    DeleteDC(memory);
    DeleteObject(bitmap);
}

void DrawDottedFrame(HDC canvas, const ShapeGeometry& g) {
    HPEN dotted = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    HGDIOBJ previous = SelectObject(canvas, dotted);
    Rectangle(canvas, g.x1, g.y1, g.x2, g.y2);
    SelectObject(canvas, previous);
    DeleteObject(dotted);
}

// g is not const because DrawFrameHandles writes the edge midpoints into the frame array it is
// given. Text and bitmaps get their marks on the unturned frame, the other marked kinds on turned
// points.
void DrawMarks(HDC canvas, BYTE kind, ShapeGeometry& g) {
    switch (kind) {
        case OB_TEXT:
            DrawFrameHandles(canvas, g.frame, 1);
            break;
        case OB_LINE: {
            POINT ends[2] = {Pt(g.x1, g.y1), Pt(g.x2, g.y2)};
            RotatePoints(g.x1, g.y1, ends, 2, g.radians);
            DrawHandle(canvas, ends[0]);
            DrawHandle(canvas, ends[1]);
            break;
        }
        case OB_RECTANGLE:
        case OB_RRECTANGLE:
            DrawFrameHandles(canvas, g.rotatedFrame, 0);
            break;
        case OB_ELLIPSE:
            DrawFrameHandles(canvas, g.rotatedFrame, 1);
            break;
        case OB_ARC:
        case OB_PIE:
        case OB_CHORD: {
            POINT ends[2] = {Pt(g.sx, g.sy), Pt(g.ex, g.ey)};
            RotatePoints(g.x1, g.y1, ends, 2, g.radians);
            DrawArcHandles(canvas, ends[0], ends[1]);
            DrawFrameHandles(canvas, g.rotatedFrame, 1);
            break;
        }
        case OB_BITMAP:
            DrawFrameHandles(canvas, g.frame, 0);
            break;
        default:
            break;
    }
}

}  // namespace

// Turns the points in place about (cx, cy). At 90 degrees an offset of (10, 0) becomes (0, 10),
// which is clockwise where y grows downwards.
void RotatePoints(std::int16_t cx, std::int16_t cy, POINT* points, std::int16_t count,
                  double radians) {
    if (count <= 0) {
        return;
    }
    if (radians == 0.0) {
        // Unturned: offsets come back as they went, so only the clamping is left.
        for (int i = 0; i < count; ++i) {
            points[i].x = Clamp16(points[i].x);
            points[i].y = Clamp16(points[i].y);
        }
        return;
    }
    // Objects turn by whole degrees, so the same few angles come back.
    static double lastRadians = 0.0;
    static double s = 0.0;
    static double c = 1.0;
    if (radians != lastRadians) {
        s = std::sin(radians);
        c = std::cos(radians);
        lastRadians = radians;
    }
    if (std::isfinite(s) && std::isfinite(c)) {
        // Offsets of 17 bits turned by a finite angle stay well inside int:
        // Trunc reduces to the plain conversion.
        for (int i = 0; i < count; ++i) {
            const int dx = Clamp16(points[i].x) - cx;
            const int dy = Clamp16(points[i].y) - cy;
            const double fx = dx;
            const double fy = dy;
            points[i].x = Clamp16(cx + static_cast<int>(fx * c - fy * s));
            points[i].y = Clamp16(cy + static_cast<int>(fy * c + fx * s));
        }
        return;
    }
    // Only reached when the sine or cosine is not finite; the result then goes through TruncToInt,
    // as a plain cast of such a value to int is undefined.
    for (int i = 0; i < count; ++i) {
        // The offsets from the centre may need 17 bits; a wrapped one would
        // throw the point to the far side of the sheet.
        const std::int64_t dx = std::int64_t{Clamp16(points[i].x)} - cx;
        const std::int64_t dy = std::int64_t{Clamp16(points[i].y)} - cy;
        const double fx = static_cast<double>(dx);
        const double fy = static_cast<double>(dy);
        points[i].x = Clamp16(cx + std::int64_t{TruncToInt(fx * c - fy * s)});
        points[i].y = Clamp16(cy + std::int64_t{TruncToInt(fy * c + fx * s)});
    }
}

ShapeGeometry ComputeShapeGeometry(const BYTE* r, std::int16_t originX, std::int16_t originY) {
    ShapeGeometry g;
    const rec::FRect f = rec::GetRect(r, rec::kFrame);
    g.x1 = Device(originX, f.x1, metrics.xScale);
    g.y1 = Device(originY, f.y1, metrics.yScale);
    g.x2 = Device(originX, f.x2, metrics.xScale);
    g.y2 = Device(originY, f.y2, metrics.yScale);
    // Sums past 16 bits must not put the centre on the other side.
    g.cx = Clamp16((std::int64_t{g.x1} + g.x2) / 2);
    g.cy = Clamp16((std::int64_t{g.y1} + g.y2) / 2);
    g.rx = Clamp16((std::int64_t{g.x2} - g.x1) / 2);
    g.ry = Clamp16((std::int64_t{g.y2} - g.y1) / 2);
    // An angle of 0 gives exactly 0.0, which is what RotatePoints tests for to skip the turning.
    g.radians = rec::GetWord(r, rec::kAngle) / 180.0 * kPi;
    g.frame[0] = Pt(g.x1, g.y1);
    g.frame[1] = Pt(g.x2, g.y1);
    g.frame[2] = Pt(g.x2, g.y2);
    g.frame[3] = Pt(g.x1, g.y2);
    for (int i = 0; i < 4; ++i) {
        g.rotatedFrame[i] = g.frame[i];
    }
    RotatePoints(g.x1, g.y1, g.rotatedFrame, 4, g.radians);
    const BYTE kind = rec::GetByte(r, rec::kKind);
    // A record too short for its arc fields is not read past its end; the four coordinates then
    // stay as ShapeGeometry starts them.
    if ((kind == OB_ARC || kind == OB_PIE || kind == OB_CHORD) &&
        rec::Length(r) >= rec::kEndAngle + 4) {
        g.sx = Device(originX, rec::GetFloat(r, rec::kArcStart), metrics.xScale);
        g.sy = Device(originY, rec::GetFloat(r, rec::kArcStart + 4), metrics.yScale);
        g.ex = Device(originX, rec::GetFloat(r, rec::kArcEnd), metrics.xScale);
        g.ey = Device(originY, rec::GetFloat(r, rec::kArcEnd + 4), metrics.yScale);
    }
    return g;
}

// Writes the outline to p and returns how many points it has, 0 when the kind has no outline here
// or the record is too short. p needs room for 180, the ellipse's count and the largest here.
int RotatedShapePoints(const BYTE* r, const ShapeGeometry& g, POINT* p) {
    int count = 0;
    switch (rec::GetByte(r, rec::kKind)) {
        case OB_LINE:
            p[0] = Pt(g.x1, g.y1);
            p[1] = Pt(g.x2, g.y2);
            count = 2;
            break;
        case OB_RECTANGLE:
            for (int i = 0; i < 4; ++i) {
                p[i] = g.frame[i];
            }
            count = 4;
            break;
        case OB_RRECTANGLE:
            if (rec::Length(r) < rec::kCornerHeight + 4) {
                return 0;
            }
            count = RoundRectPoints(r, g, p);
            break;
        case OB_ELLIPSE:
            count = EllipsePoints(g, p);
            break;
        case OB_ARC:
        case OB_CHORD:
        case OB_PIE:
            if (rec::Length(r) < rec::kEndAngle + 4) {
                return 0;
            }
            count = ArcPoints(r, g, p);
            if (rec::GetByte(r, rec::kKind) == OB_PIE) {
                // The centre as the 101st point gives the pie its two straight edges once Polygon
                // closes it; a chord is closed straight from its last point to its first.
                p[count++] = Pt(g.cx, g.cy);
            }
            break;
        default:
            return 0;
    }
    RotatePoints(g.x1, g.y1, p, static_cast<std::int16_t>(count), g.radians);
    return count;
}

void RenderShape(HDC canvas, const BYTE* record, WORD drawMarks, std::int16_t originX,
                 std::int16_t originY, double textScale, WORD metafileTarget) {
    ShapeGeometry g = ComputeShapeGeometry(record, originX, originY);
    const BYTE kind = rec::GetByte(record, rec::kKind);
    // Marks go down before the shape, so the shape's own pen, brush and raster operation are
    // applied over them.
    if (drawMarks && kind >= OB_TEXT && kind <= OB_BITMAP) {
        DrawMarks(canvas, kind, g);
    }
    SetPolyFillMode(canvas, ALTERNATE);

    // The GDI calls for ellipses, rectangles and the like cannot turn a shape, so they serve only
    // an angle of 0.
    const bool native = rec::GetWord(record, rec::kAngle) == 0;
    POINT points[kMaxShapePoints];
    switch (kind) {
        case OB_DELETED:
            return;
        case OB_TEXT:
            RenderText(canvas, record, g.x1, g.y1, g.x2, g.y2, textScale, metafileTarget);
            return;
        case OB_BITMAP:
            DrawBitmap(canvas, record, g, metafileTarget);
            return;
        case OB_FRAME:
            DrawDottedFrame(canvas, g);
            return;
        case OB_LINE:
        case OB_RECTANGLE:
        case OB_RRECTANGLE:
        case OB_ELLIPSE:
        case OB_ARC:
        case OB_PIE:
        case OB_CHORD:
            break;
        default:
            // An unknown kind draws nothing; the message is posted, not sent, so the drawing under
            // way does not wait for it to be handled.
            PostMessage(app.hwndMain, UM_BUFFERCORRUPT, 0, 0);
            return;
    }

    if (!native) {
        const int count = RotatedShapePoints(record, g, points);
        if (count == 0) {
            return;
        }
        // A line and an arc stay open; Polygon would close and fill them.
        if (kind == OB_LINE || kind == OB_ARC) {
            Polyline(canvas, points, count);
        } else {
            Polygon(canvas, points, count);
        }
        return;
    }
    switch (kind) {
        case OB_LINE:
            MoveTo(canvas, g.x1, g.y1);
            LineTo(canvas, g.x2, g.y2);
            break;
        case OB_RECTANGLE:
            Rectangle(canvas, g.x1, g.y1, g.x2, g.y2);
            break;
        case OB_RRECTANGLE:
            if (rec::Length(record) >= rec::kCornerHeight + 4) {
                // RoundRect takes the full width and height of the corner ellipse, so nothing is
                // halved as it is in RoundRectPoints.
                RoundRect(canvas, g.x1, g.y1, g.x2, g.y2,
                          Clamp16(TruncToInt(
                              static_cast<double>(rec::GetFloat(record, rec::kCornerWidth)) *
                              metrics.xScale)),
                          Clamp16(TruncToInt(
                              static_cast<double>(rec::GetFloat(record, rec::kCornerHeight)) *
                              metrics.yScale)));
            }
            break;
        case OB_ELLIPSE:
            Ellipse(canvas, g.x1, g.y1, g.x2, g.y2);
            break;
        case OB_ARC:
            // Unturned arcs go by the stored start and end points, turned ones by the stored
            // angles, so a record has to keep the two in agreement.
            Arc(canvas, g.x1, g.y1, g.x2, g.y2, g.sx, g.sy, g.ex, g.ey);
            break;
        case OB_PIE:
            Pie(canvas, g.x1, g.y1, g.x2, g.y2, g.sx, g.sy, g.ex, g.ey);
            break;
        case OB_CHORD:
            Chord(canvas, g.x1, g.y1, g.x2, g.y2, g.sx, g.sy, g.ex, g.ey);
            break;
        default:
            break;
    }
}

namespace {

struct Vec {
    double x = 0;
    double y = 0;
};

// Projects q on the segment and holds the foot between the ends: for (0, 0) to (10, 0), the point
// (5, 3) is 3 away and (13, 4) is 5 away. A segment of no length counts as its first point.
double SegmentDistance(Vec q, Vec a, Vec b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    const double t =
        length2 > 0 ? std::clamp(((q.x - a.x) * dx + (q.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
    const double ex = q.x - (a.x + t * dx);
    const double ey = q.y - (a.y + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// From q to the nearest point of the box's edge, from inside or outside;
// negative inside when inset is more than the way to the edge.
double EdgeDistance(Vec q, double l, double t, double r, double b, double inset) {
    const double ox = std::max({l - q.x, 0.0, q.x - r});
    const double oy = std::max({t - q.y, 0.0, q.y - b});
    if (ox > 0 || oy > 0) {
        return std::sqrt(ox * ox + oy * oy);
    }
    return std::min({q.x - l, r - q.x, q.y - t, b - q.y}) - inset;
}

// A coordinate at either limit may have been clamped there, so the shape's true place is not
// known.
bool AtLimit(int v) {
    return v <= INT16_MIN || v >= INT16_MAX;
}

}  // namespace

// Takes the area as white, in device units at origin 0. True means the record was shown to leave
// it so; false means only that this could not be shown, and a doubtful case has to end there.
bool LeavesAreaWhite(const BYTE* r, const RECT& area) {
    const BYTE kind = rec::GetByte(r, rec::kKind);
    if (kind < OB_LINE || kind > OB_CHORD) {
        return false;
    }
    // Bit 1 of rop - 1 is what a black pixel of pen or brush makes of white,
    // bit 3 what a white one makes of it.
    const int rop = rec::GetUWord(r, rec::kRop2);
    if (rop < R2_BLACK || rop > R2_WHITE) {
        return false;
    }
    // R2_MERGEPEN, 15, gives 14 with both bits set, so white stays white; R2_COPYPEN, 13, gives 12
    // with bit 1 clear, so a black pen would show.
    if (((rop - 1) & 0xA) == 0xA) {
        return true;
    }
    const bool fills = kind != OB_LINE && kind != OB_ARC;
    // A brush other than the null one settles it here, since the tests below look at the outline
    // only.
    if (fills && rec::GetUWord(r, rec::kBrush) != NULL_BRUSH) {
        return false;
    }
    const int style = rec::GetUWord(r, rec::kPenStyle);
    if (style > PS_NULL) {
        return false;
    }
    if (style == PS_NULL) {
        return true;
    }
    const double w = area.right - area.left;
    const double h = area.bottom - area.top;
    if (w <= 0 || h <= 0) {
        return true;
    }

    // The frame as ComputeShapeGeometry has it at origin 0; the rest only
    // where needed.
    ShapeGeometry g;
    const rec::FRect f = rec::GetRect(r, rec::kFrame);
    g.x1 = Device(0, f.x1, metrics.xScale);
    g.y1 = Device(0, f.y1, metrics.yScale);
    g.x2 = Device(0, f.x2, metrics.xScale);
    g.y2 = Device(0, f.y2, metrics.yScale);
    if (AtLimit(g.x1) || AtLimit(g.y1) || AtLimit(g.x2) || AtLimit(g.y2)) {
        return false;
    }
    // No clamping is needed: with the limits excluded the widest difference is 65533, and half of
    // it, 32766, fits.
    g.cx = static_cast<std::int16_t>((g.x1 + g.x2) / 2);
    g.cy = static_cast<std::int16_t>((g.y1 + g.y2) / 2);
    g.rx = static_cast<std::int16_t>((g.x2 - g.x1) / 2);
    g.ry = static_cast<std::int16_t>((g.y2 - g.y1) / 2);
    const std::int16_t angle = rec::GetWord(r, rec::kAngle);
    const bool turned = angle != 0;
    const double a = std::abs(g.x2 - g.x1) / 2.0;
    const double b = std::abs(g.y2 - g.y1) / 2.0;
    // A disc round the area, grown by more than the pen covers beyond the
    // outline and the rasteriser's pixel; a turned outline adds points
    // truncated twice and curves of straight pieces.
    double reach = std::max(std::abs(int{rec::GetWord(r, rec::kPenWidth)}), 1) + 3.0 +
                   std::sqrt(w * w + h * h) / 2;
    // The area is judged by its centre: an outline at least reach away cannot touch it. An area of
    // 6 by 8 with a pen of 1 gives 1 + 3 + 5 = 9.
    Vec q{(area.left + area.right) / 2.0, (area.top + area.bottom) / 2.0};
    if (turned) {
        // Turned about the first corner, no point goes farther from it than
        // the far corner: then none was clamped.
        const double diagonal = 2 * std::sqrt(a * a + b * b);
        if (std::abs(g.x1) + diagonal >= INT16_MAX || std::abs(g.y1) + diagonal >= INT16_MAX) {
            return false;
        }
        // A full turn in 99 pieces strays from the true curve by about 0.0005 of the radius at
        // most, which the factor of 0.001 covers.
        reach += 4.0 + std::max(a, b) * 1e-3;
        // The area's centre turned back, into the frame's own axes.
        static std::int16_t lastAngle = 0;
        static double s = 0.0;
        static double c = 1.0;
        if (angle != lastAngle) {
            const double radians = angle / 180.0 * kPi;
            s = std::sin(radians);
            c = std::cos(radians);
            lastAngle = angle;
        }
        const double dx = q.x - g.x1;
        const double dy = q.y - g.y1;
        // The reverse of RotatePoints: at 90 degrees, an offset of (0, 10) goes back to (10, 0).
        // The tests below can then use the unturned frame.
        q = Vec{g.x1 + dx * c + dy * s, g.y1 + dy * c - dx * s};
    }
    const double l = std::min(g.x1, g.x2);
    const double t = std::min(g.y1, g.y2);
    const double rt = std::max(g.x1, g.x2);
    const double bt = std::max(g.y1, g.y2);

    switch (kind) {
        case OB_LINE:
            return SegmentDistance(q, Vec{static_cast<double>(g.x1), static_cast<double>(g.y1)},
                                   Vec{static_cast<double>(g.x2), static_cast<double>(g.y2)}) >=
                   reach;
        case OB_RECTANGLE:
            return EdgeDistance(q, l, t, rt, bt, 0) >= reach;
        case OB_RRECTANGLE: {
            if (rec::Length(r) < rec::kCornerHeight + 4) {
                return false;
            }
            // Each corner's points lie within the corner size of its frame
            // corner, either way: corners larger than the frame (or of
            // negative size) reach out past it.
            const double corner =
                std::max(std::abs(rec::GetFloat(r, rec::kCornerWidth) * metrics.xScale / 2.0),
                         std::abs(rec::GetFloat(r, rec::kCornerHeight) * metrics.yScale / 2.0));
            // Written with ! so that a corner that is not a number is refused too. A turned frame
            // must also stay clear of the 16-bit limit with its corners reaching out, or points
            // could have been clamped.
            if (!(corner < 65536.0) ||
                (turned && std::max(std::abs(g.x1), std::abs(g.y1)) + 2 * std::sqrt(a * a + b * b) +
                                   2 * corner >=
                               INT16_MAX)) {
                return false;
            }
            if (q.x < l || q.x > rt || q.y < t || q.y > bt) {
                const double ox = std::max({l - corner - q.x, 0.0, q.x - rt - corner});
                const double oy = std::max({t - corner - q.y, 0.0, q.y - bt - corner});
                return ox * ox + oy * oy >= reach * reach;
            }
            // Inside, the rounding may bring the outline in by as much as corner: 40 from the edge
            // with a corner of 25 leaves 15.
            return EdgeDistance(q, l, t, rt, bt, corner) >= reach;
        }
        default:
            break;
    }

    // a and b are divisors below, so a flat frame is left undecided.
    if (a < 1 || b < 1) {
        return false;
    }
    const Vec centre{(g.x1 + g.x2) / 2.0, (g.y1 + g.y2) / 2.0};
    // The ellipse scaled by 1 - m holds only points at least m times its
    // smaller half-axis inside it, scaled by 1 + m only points as far out.
    const double ux = (q.x - centre.x) / a;
    const double uy = (q.y - centre.y) / b;
    // u is 0 at the centre and 1 on the ellipse. With half-axes of 100 and 50 and a reach of 10, m
    // is 0.2: from 1.2 outwards the area is clear, up to 0.8 it lies inside, and between them the
    // answer is false.
    const double u = std::sqrt(ux * ux + uy * uy);
    const double m = reach / std::min(a, b);
    if (u >= 1 + m) {
        return true;
    }
    if (u > 1 - m) {
        return false;
    }
    if (kind == OB_ELLIPSE || kind == OB_ARC) {
        return true;
    }
    // Inside a chord or a pie with nothing filled: clear of the straight
    // edges too.
    if (rec::Length(r) < rec::kEndAngle + 4) {
        return false;
    }
    Vec start;
    Vec end;
    if (!turned) {
        g.sx = Device(0, rec::GetFloat(r, rec::kArcStart), metrics.xScale);
        g.sy = Device(0, rec::GetFloat(r, rec::kArcStart + 4), metrics.yScale);
        g.ex = Device(0, rec::GetFloat(r, rec::kArcEnd), metrics.xScale);
        g.ey = Device(0, rec::GetFloat(r, rec::kArcEnd + 4), metrics.yScale);
        // Where the rays from the centre through the two points leave the
        // ellipse.
        const auto leave = [&](double px, double py) {
            double vx = px - centre.x;
            double vy = py - centre.y;
            // A point on the centre has no direction; taking (1, 0) avoids a division by zero
            // below.
            if (vx == 0 && vy == 0) {
                vx = 1;
            }
            // k stretches the ray to where the ellipse's equation holds: with a = 100 and the ray
            // (10, 0), k is 10 and the end lies 100 from the centre.
            const double k = 1.0 / std::sqrt(vx * vx / (a * a) + vy * vy / (b * b));
            return Vec{centre.x + k * vx, centre.y + k * vy};
        };
        start = leave(g.sx, g.sy);
        end = leave(g.ex, g.ey);
    } else {
        // The first and last of the turned path's points.
        const double startAngle = rec::GetFloat(r, rec::kStartAngle);
        const double endAngle = rec::GetFloat(r, rec::kEndAngle);
        if (!std::isfinite(startAngle) || !std::isfinite(endAngle) || std::abs(startAngle) > 1e6 ||
            std::abs(endAngle) > 1e6) {
            return false;
        }
        // The same sum as in ArcDirections; the two must agree, or the edges tested are not those
        // drawn.
        double span = startAngle - endAngle;
        if (span < 0.0) {
            span += 2.0;
        }
        const double t0 = endAngle * kPi;
        const double t1 = span * kPi + t0;
        end = Vec{g.cx + g.rx * std::cos(t0), g.cy + g.ry * std::sin(t0)};
        start = Vec{g.cx + g.rx * std::cos(t1), g.cy + g.ry * std::sin(t1)};
    }
    if (kind == OB_CHORD) {
        return SegmentDistance(q, start, end) >= reach;
    }
    // A pie has two straight edges, both from the centre, where the chord has the one between the
    // curve's ends.
    return SegmentDistance(q, centre, start) >= reach && SegmentDistance(q, centre, end) >= reach;
}
