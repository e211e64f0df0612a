/*
 * Draws one record on a surface, the marks of selected objects and the inverted tracking outline.
 * DrawObject drops records that are outside the clip, on another sheet or held, sets the record's
 * attributes, leaves the shape to RenderShape and, except on a metafile, puts the surface's state
 * back. RenderShape in turn calls the handle routines here, which borrow the surface's state
 * through MarkState. Pens have two lives: those for ordinary surfaces stay in a small cache, those
 * for metafiles wait in metafilePens until ReleaseMetafilePens.
 */
#include "render/draw_object.h"

#include <climits>
#include <cstdint>
#include <vector>

#include "model/document.h"
#include "model/object_buffer.h"
#include "model/object_record.h"
#include "model/selection.h"
#include "model/units.h"
#include "platform/drawing/gdi.h"
#include "platform/system/memory.h"
#include "render/shape_renderer.h"
#include "view/view_transform.h"

namespace {

std::vector<HPEN> metafilePens;

// The far edges are exclusive; one already at the end of int stays there.
int PastEdge(int v) {
    return v == INT_MAX ? v : v + 1;
}

int Scaled(const BYTE* r, std::uint32_t off, float scale) {
    return TruncToInt(static_cast<double>(rec::GetFloat(r, off)) * static_cast<double>(scale));
}

HPEN BlackPen(int style) {
    return CreatePen(style, 1, RGB(0, 0, 0));
}

// The state every mark routine sets and puts back.
class MarkState {
  public:
    explicit MarkState(HDC canvas) : canvas_(canvas) {
        oldBrush_ = SelectObject(canvas, GetStockObject(BLACK_BRUSH));
        pen_ = BlackPen(PS_SOLID);
        oldPen_ = SelectObject(canvas, pen_);
        oldBkMode_ = SetBkMode(canvas, TRANSPARENT);
        oldRop2_ = SetROP2(canvas, R2_BLACK);
    }
    // The old pen goes back first, because a pen still selected must not be deleted.
    ~MarkState() {
        SelectObject(canvas_, oldPen_);
        DeleteObject(pen_);
        SelectObject(canvas_, oldBrush_);
        SetBkMode(canvas_, oldBkMode_);
        SetROP2(canvas_, oldRop2_);
    }
    MarkState(const MarkState&) = delete;
    MarkState& operator=(const MarkState&) = delete;

    // Takes over pen, which the destructor later deletes; oldPen_ stays the surface's own, so the
    // restoring is unaffected.
    void ReplacePen(HPEN pen) {
        SelectObject(canvas_, pen);
        DeleteObject(pen_);
        pen_ = pen;
    }

  private:
    HDC canvas_;
    HGDIOBJ oldBrush_;
    HGDIOBJ oldPen_;
    HPEN pen_;
    int oldBkMode_;
    int oldRop2_;
};

void HandleSquare(HDC canvas, POINT p) {
    Rectangle(canvas, p.x - view.handleHalfWidth, p.y - view.handleHalfHeight,
              p.x + view.handleHalfWidth, p.y + view.handleHalfHeight);
}

POINT Midpoint(POINT a, POINT b) {
    const auto half = [](int u, int v) {
        return static_cast<std::int16_t>(static_cast<std::int16_t>(u + v) / 2);
    };
    return POINT{half(a.x, b.x), half(a.y, b.y)};
}

// The black pens records draw with, kept for the next record with the same
// style and width: drawing a page or probing a point asks for the same few
// over and over. None stays selected once its record is drawn.
HPEN RecordPen(UINT style, int width) {
    struct Entry {
        UINT style = 0;
        int width = 0;
        HPEN pen;
    };
    static Entry cache[16];
    static int next = 0;
    // An unused slot has style 0 and width 0, which is PS_SOLID at width 0; without the test of
    // e.pen it would be handed out as a null pen.
    for (const Entry& e : cache) {
        if (e.pen && e.style == style && e.width == width) {
            return e.pen;
        }
    }
    LOGPEN description;
    description.lopnStyle = style;
    description.lopnWidth.x = width;
    description.lopnColor = RGB(0, 0, 0);
    const HPEN pen = CreatePenIndirect(&description);
    if (!pen) {
        return pen;
    }
    // Slots are reused in turn, 15 being followed by 0, so the pen made longest ago is the one
    // deleted.
    Entry& e = cache[next];
    next = (next + 1) % 16;
    if (e.pen) {
        DeleteObject(e.pen);
    }
    e = Entry{style, width, pen};
    return pen;
}

}  // namespace

void DrawHandle(HDC canvas, POINT point) {
    MarkState state(canvas);
    HandleSquare(canvas, point);
}

void DrawFrameHandles(HDC canvas, POINT* points, WORD outline) {
    MarkState state(canvas);
    points[4] = Midpoint(points[0], points[1]);
    points[5] = Midpoint(points[1], points[2]);
    points[6] = Midpoint(points[2], points[3]);
    points[7] = Midpoint(points[3], points[0]);
    for (int i = 0; i < 8; ++i) {
        HandleSquare(canvas, points[i]);
    }
    // The outline comes after the squares, since it changes the raster operation they need; the
    // count of 4 keeps the midpoints out of the polygon.
    if (outline) {
        SetROP2(canvas, R2_NOT);
        SelectObject(canvas, GetStockObject(NULL_BRUSH));
        state.ReplacePen(BlackPen(PS_DOT));
        Polygon(canvas, points, 4);
    }
}

void DrawArcHandles(HDC canvas, POINT start, POINT end) {
    MarkState state(canvas);
    HandleSquare(canvas, start);
    HandleSquare(canvas, end);
}

WORD DrawObject(HDC canvas, const BYTE* record, const RECT& clip, WORD suppressMarks,
                double textScale, std::int16_t originX, std::int16_t originY, std::int16_t sheet,
                WORD metafileTarget) {
    // The end mark is tested before the length is read. The later returns give the length even for
    // a skipped record, so that a caller can step to the next one.
    if (rec::GetByte(record, rec::kKind) == OB_END) {
        return 0;
    }
    const WORD length = rec::Length(record);
    const WORD selected = rec::GetUWord(record, rec::kSelected);

    RECT box;
    box.left = Scaled(record, rec::kBounds, metrics.xScale);
    box.top = Scaled(record, rec::kBounds + 4, metrics.yScale);
    box.right = Scaled(record, rec::kBounds + 8, metrics.xScale);
    box.bottom = Scaled(record, rec::kBounds + 12, metrics.yScale);
    // A line may run upwards; IntersectRect would take the inverted box for an empty one.
    if (box.top > box.bottom) {
        const int top = box.top;
        box.top = box.bottom;
        box.bottom = top;
    }
    // A level line from 100 to 100 would be an empty box and be skipped; 100 to 101 is not.
    box.right = PastEdge(box.right);
    box.bottom = PastEdge(box.bottom);
    RECT common;
    if (!IntersectRect(&common, &box, &clip)) {
        return length;
    }
    if (rec::GetWord(record, rec::kSheet) != sheet) {
        return length;
    }
    if (rec::GetUWord(record, rec::kHeld) != 0) {
        return length;
    }

    int oldBkMode = 0;
    int oldRop2 = 0;
    // A metafile surface records calls and has no current state to ask for, so nothing is saved or
    // put back.
    if (!metafileTarget) {
        oldBkMode = GetBkMode(canvas);
        oldRop2 = GetROP2(canvas);
    }
    SetBkMode(canvas, rec::GetUWord(record, rec::kBkMode));
    SetROP2(canvas, rec::GetUWord(record, rec::kRop2));
    HGDIOBJ oldBrush = SelectObject(canvas, GetStockObject(rec::GetUWord(record, rec::kBrush)));
    const UINT penStyle = rec::GetUWord(record, rec::kPenStyle);
    const int penWidth = rec::GetWord(record, rec::kPenWidth);
    HPEN pen;
    // The cache may delete a pen to make room, even one a recording still uses, so a metafile gets
    // pens of its own.
    if (metafileTarget) {
        LOGPEN description;
        description.lopnStyle = penStyle;
        description.lopnWidth.x = penWidth;
        description.lopnColor = RGB(0, 0, 0);
        pen = CreatePenIndirect(&description);
    } else {
        pen = RecordPen(penStyle, penWidth);
    }
    HGDIOBJ oldPen = SelectObject(canvas, pen);

    RenderShape(canvas, record, (selected != 0 && suppressMarks == 0) ? 1 : 0, originX, originY,
                textScale, metafileTarget);

    if (!metafileTarget) {
        SelectObject(canvas, oldPen);
        SelectObject(canvas, oldBrush);
        SetBkMode(canvas, oldBkMode);
        SetROP2(canvas, oldRop2);
    } else {
        metafilePens.push_back(pen);
    }
    return length;
}

void ReleaseMetafilePens() {
    for (HPEN pen : metafilePens) {
        DeleteObject(pen);
    }
    metafilePens.clear();
}

void DrawTrackingOutline(HWND viewWindow, const BYTE* record, WORD frameFlag, std::int16_t originX,
                         std::int16_t originY) {
    BYTE* track = GlobalLock(objects.hTrackRecord);
    if (!track) {
        return;
    }
    HDC canvas = GetDC(viewWindow);
    SetViewMapping(canvas);

    const int oldBkMode = GetBkMode(canvas);
    const int oldRop2 = GetROP2(canvas);
    HGDIOBJ oldBrush = SelectObject(canvas, GetStockObject(NULL_BRUSH));
    HPEN pen = BlackPen(PS_SOLID);
    HGDIOBJ oldPen = SelectObject(canvas, pen);
    SetBkMode(canvas, TRANSPARENT);
    SetROP2(canvas, R2_NOT);
    const auto replacePen = [&](HPEN next) {
        SelectObject(canvas, next);
        DeleteObject(pen);
        pen = next;
    };

    // The track record takes the frame and angle of the record, to stand in for a text or bitmap
    // as a plain outline.
    rec::SetWord(track, rec::kAngle, rec::GetUWord(record, rec::kAngle));
    rec::SetRect(track, rec::kFrame, rec::GetRect(record, rec::kFrame));

    const BYTE kind = rec::GetByte(record, rec::kKind);
    // Other kinds are outlined by their own shape. A lone text or bitmap is left to the
    // selection's rectangle below, as two inverted outlines on the same pixels would cancel out.
    if (kind != OB_TEXT && kind != OB_BITMAP) {
        RenderShape(canvas, record, 0, originX, originY, view.zoom, 0);
    } else if (!(selection.selectedCount == 1 && frameFlag)) {
        replacePen(BlackPen(PS_DOT));
        RenderShape(canvas, track, 0, originX, originY, view.zoom, 0);
    }

    if (frameFlag) {
        const RECT& s = selection.selectionRect;
        // RenderShape multiplies by the scales, so they are divided out here: 200 at a scale of
        // 100 is stored as 2.0 and comes back as 200.
        rec::SetRect(track, rec::kFrame,
                     rec::FRect{static_cast<float>(s.left) / metrics.xScale,
                                static_cast<float>(s.top) / metrics.yScale,
                                static_cast<float>(s.right) / metrics.xScale,
                                static_cast<float>(s.bottom) / metrics.yScale});
        // The selection's rectangle is upright, whatever the angle copied above.
        rec::SetWord(track, rec::kAngle, static_cast<std::uint16_t>(0));
        replacePen(BlackPen(PS_DOT));
        RenderShape(canvas, track, 0, originX, originY, view.zoom, 0);
    }

    SelectObject(canvas, oldPen);
    DeleteObject(pen);
    SelectObject(canvas, oldBrush);
    SetBkMode(canvas, oldBkMode);
    SetROP2(canvas, oldRop2);
    ReleaseDC(viewWindow, canvas);
    // The track record is left as a rectangle, the kind the next call will draw unless it is
    // changed in between.
    rec::SetByte(track, rec::kKind, OB_RECTANGLE);
    GlobalUnlock(objects.hTrackRecord);
}
