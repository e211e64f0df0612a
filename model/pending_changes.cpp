/*
 * Writes property, position and angle changes straight into the selected records of the locked
 * object buffer; no record changes length, so offsets stay valid throughout. ApplyPendingChanges
 * turns the global pending values into edits during one walk, while UpdateRotatedBounds is a
 * second walk that refits bounds to the angle. The selection rectangle must be current beforehand,
 * because its middle is the centre of rotation. Both walks end by rebuilding the selection summary
 * and invalidating the resulting rectangle.
 */
#include "model/pending_changes.h"
#include "model/units.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/document.h"
#include "model/object_buffer.h"
#include "model/object_record.h"
#include "model/selection.h"
#include "model/undo.h"
#include "panels/description.h"
#include "platform/system/memory.h"
#include "render/shape_renderer.h"
#include "state/app.h"
#include "view/view_transform.h"

PendingChanges pending;

namespace {

constexpr double kPi = 3.141592654;
// Device units are held in signed 16-bit words, so these two limits are the ends of that range.
constexpr double kMinUnit = -32768.0;
constexpr double kMaxUnit = 32767.0;

// The largest inch value (toward zero) whose device unit is still limit.
float EdgeInches(double limit, float scale) {
    float f = static_cast<float>(limit / static_cast<double>(scale));
    // The float rounding of the quotient is off by a step or two at most.
    for (int i = 0;
         i < 8 && std::abs(std::trunc(static_cast<double>(f) * static_cast<double>(scale))) >
                      std::abs(limit);
         ++i) {
        // Stepping toward zero can only shrink the magnitude, for a positive and a negative limit
        // alike.
        f = std::nextafter(f, 0.0f);
    }
    return f;
}

// A coordinate after a change: unchanged while its device unit fits in 16
// bits, else pulled back to the edge of the range, so no later conversion
// wraps it to the other side of the sheet.
float Representable(float inches, float scale) {
    // Written as a negated test so that a NaN scale is caught along with zero and negative ones.
    if (!(scale > 0.0f)) {
        return inches;
    }
    // Truncation decides what fits: at 100 units per inch, 327.675 inches gives 32767 and is kept,
    // while 400 inches gives 40000 and comes back as about 327.67.
    const double t = std::trunc(static_cast<double>(inches) * static_cast<double>(scale));
    if (t > kMaxUnit) {
        return EdgeInches(kMaxUnit, scale);
    }
    if (t < kMinUnit) {
        return EdgeInches(kMinUnit, scale);
    }
    return inches;
}

// delta is in inches. Each coordinate is limited on its own: at scale 100, x values 300 and 320
// moved by 20 become 320 and about 327.67.
void AddTo(BYTE* r, std::uint32_t off, float delta, float scale) {
    rec::SetFloat(r, off, Representable(rec::GetFloat(r, off) + delta, scale));
}

// Adds (dx, dy) to the x and y values of a rectangle or a pair of points
// stored as x, y, x, y.
void Shift(BYTE* r, std::uint32_t off, float dx, float dy) {
    AddTo(r, off, dx, metrics.xScale);
    AddTo(r, off + 4, dy, metrics.yScale);
    AddTo(r, off + 8, dx, metrics.xScale);
    AddTo(r, off + 12, dy, metrics.yScale);
}

bool IsArcKind(BYTE kind) {
    return kind == OB_ARC || kind == OB_PIE || kind == OB_CHORD;
}

// Also used for plain word values such as the pen width. The cast picks the unsigned overload of
// SetWord; a bare int would be ambiguous between the two.
void SetFlag(BYTE* r, std::uint32_t off, WORD value) {
    rec::SetWord(r, off, static_cast<std::uint16_t>(value));
}

void ApplyTextChanges(BYTE* r) {
    // Exactly one justification word is left at 1. If several flags are set, the later block wins,
    // so right beats centre and centre beats left.
    if (pending.pendingJustifyLeft) {
        SetFlag(r, rec::kJustifyLeft, 1);
        SetFlag(r, rec::kJustifyCenter, 0);
        SetFlag(r, rec::kJustifyRight, 0);
    }
    if (pending.pendingJustifyCenter) {
        SetFlag(r, rec::kJustifyLeft, 0);
        SetFlag(r, rec::kJustifyCenter, 1);
        SetFlag(r, rec::kJustifyRight, 0);
    }
    if (pending.pendingJustifyRight) {
        SetFlag(r, rec::kJustifyLeft, 0);
        SetFlag(r, rec::kJustifyCenter, 0);
        SetFlag(r, rec::kJustifyRight, 1);
    }
    if (pending.pendingBold) {
        SetFlag(r, rec::kBold, current.curBold);
    }
    if (pending.pendingItalic) {
        SetFlag(r, rec::kItalic, current.curItalic);
    }
    if (pending.pendingUnderline) {
        SetFlag(r, rec::kUnderline, current.curUnderline);
    }
    if (pending.pendingStrikeout) {
        SetFlag(r, rec::kStrikeout, current.curStrikeout);
    }
    // Must follow the four single styles: with pendingBold and pendingNormal both set, the record
    // ends up not bold.
    if (pending.pendingNormal) {
        for (std::uint32_t off : {rec::kBold, rec::kItalic, rec::kUnderline, rec::kStrikeout}) {
            SetFlag(r, off, 0);
        }
    }
    if (pending.pendingFace) {
        // Always NUL-terminated, whatever the current name holds.
        char face[rec::kFaceNameSize] = {};
        // Copies at most 31 characters, then zeroes what follows the terminator, so leftovers of a
        // longer earlier name do not reach the record.
        std::memcpy(face, current.curFaceName,
                    std::min(sizeof current.curFaceName, sizeof face - 1));
        face[sizeof face - 1] = '\0';
        const std::size_t n = std::strlen(face);
        std::memset(face + n, 0, sizeof face - n);
        std::memcpy(r + rec::kFaceName, face, sizeof face);
        rec::SetByte(r, rec::kCharSet, current.curCharSet);
    }
    if (pending.pendingPointSize8 != 0) {
        SetFlag(r, rec::kPointSize8, pending.pendingPointSize8);
    }
}

// angle + turn; a sum past 16 bits is brought to the same direction in 0
// to 359 instead of wrapping to another one.
std::int16_t TurnedAngle(std::int16_t angle, std::int16_t turn) {
    // The sum is made in int, so it cannot overflow. 32767 + 90 = 32857 becomes 97, whereas
    // wrapping to 16 bits would give -32679, which is the direction 81.
    int a = angle + turn;
    if (a > INT16_MAX || a < INT16_MIN) {
        a = (a % 360 + 360) % 360;
    }
    return static_cast<std::int16_t>(a);
}

// The stored frame is never turned itself. Its first corner is carried around the centre and the
// whole record is shifted by the same distance; the turn lives in the angle word, which text and
// bitmaps leave alone. With centre (100, 100) and corner (50, 100), 180 degrees shifts everything
// 100 units right.
void Rotate(BYTE* r, BYTE kind, bool arcPoints, std::int16_t cx, std::int16_t cy, double radians) {
    const rec::FRect frame = rec::GetRect(r, rec::kFrame);
    const POINT p0{UnitsOf(frame.x1, metrics.xScale), UnitsOf(frame.y1, metrics.yScale)};
    if (kind != OB_TEXT && kind != OB_BITMAP) {
        rec::SetWord(r, rec::kAngle,
                     TurnedAngle(rec::GetWord(r, rec::kAngle), pending.pendingRotate));
    }
    POINT p = p0;
    RotatePoints(cx, cy, &p, 1, radians);
    const float ddx = static_cast<float>(p.x - p0.x) / metrics.xScale;
    const float ddy = static_cast<float>(p.y - p0.y) / metrics.yScale;
    Shift(r, rec::kFrame, ddx, ddy);
    Shift(r, rec::kBounds, ddx, ddy);
    if (arcPoints) {
        Shift(r, rec::kArcStart, ddx, ddy);
    }
}

// Calls f(record) for every selected record, bounded by the block and
// objectBytesUsed.
template <typename F>
void ForEachSelected(F f) {
    LockedBlock block(objects.hObjects);
    if (block.data() == nullptr) {
        return;
    }
    const std::uint32_t limit = ObjectRecordLimit(block.size());
    std::uint32_t offset = 0;
    while (offset < limit) {
        // The next offset is taken before f runs and limit is fixed for the walk, so f may rewrite
        // fields but must not resize the record or the block.
        const std::uint32_t next = NextRecordOffset(block.data(), limit, offset);
        if (next == 0) {
            break;
        }
        BYTE* r = block.data() + offset;
        if (rec::GetUWord(r, rec::kSelected) != 0) {
            f(r);
        }
        offset = next;
    }
}

}  // namespace

void ApplyPendingChanges(bool undoWanted, const char* name) {
    if (undoWanted) {
        // The snapshot has to come before the walk, which overwrites the records in place.
        SetupUndo(name != nullptr && name[0] != '\0' ? name : "Change");
    }
    // sr refers to the live rectangle, which UpdateSelectionSummary resets later, so the centre is
    // taken now, before any record moves.
    const RECT& sr = selection.selectionRect;
    const std::int16_t cx = static_cast<std::int16_t>((sr.left + sr.right) / 2);
    const std::int16_t cy = static_cast<std::int16_t>((sr.top + sr.bottom) / 2);
    // The summary deselects records whose sheet differs from selectionSheet; without this, moved
    // records would lose their selection.
    if (pending.pendingSheet != 0) {
        selection.selectionSheet = pending.pendingSheet;
    }
    const bool moving = pending.pendingMoveX != 0 || pending.pendingMoveY != 0;
    const float dx = static_cast<float>(pending.pendingMoveX) / metrics.xScale;
    const float dy = static_cast<float>(pending.pendingMoveY) / metrics.yScale;
    const double radians = pending.pendingRotate / 180.0 * kPi;

    ForEachSelected([&](BYTE* r) {
        // Set inside the walk, so a call with nothing selected does not mark the document as
        // changed.
        objects.documentDirty = 1;
        const BYTE kind = rec::GetByte(r, rec::kKind);
        const std::uint16_t length = rec::Length(r);
        // The length test keeps writes inside the record: the text fields lie beyond the 71 bytes
        // that the walk guarantees. The arc test below does the same for the arc points.
        if (kind == OB_TEXT && length >= rec::kTextBaseLength) {
            ApplyTextChanges(r);
        }
        const bool arc = IsArcKind(kind) && length >= rec::kArcLength;
        if (arc && moving) {
            Shift(r, rec::kArcStart, dx, dy);
        }
        if (pending.pendingSheet != 0) {
            rec::SetWord(r, rec::kSheet, pending.pendingSheet);
        }
        if (pending.pendingBkMode != 0) {
            SetFlag(r, rec::kBkMode, pending.pendingBkMode);
        }
        if (pending.pendingRop2 != 0) {
            SetFlag(r, rec::kRop2, pending.pendingRop2);
        }
        if (pending.pendingBrush) {
            SetFlag(r, rec::kBrush, current.curBrush);
        }
        if (pending.pendingPen) {
            SetFlag(r, rec::kPenStyle, current.curPenStyle);
            SetFlag(r, rec::kPenWidth, current.curPenWidth);
        }
        if (pending.pendingRotate != 0) {
            Rotate(r, kind, arc, cx, cy, radians);
        }
        // Frame and bounds move after the rotation, because Rotate measures its shift from the
        // frame's old place, to which the centre belongs. The arc points could move earlier since
        // both shifts simply add up.
        if (moving) {
            Shift(r, rec::kFrame, dx, dy);
            Shift(r, rec::kBounds, dx, dy);
        }
        // The status window is left with the last record changed.
        DescribeObject(r, 0, 0, 0);
    });

    UpdateSelectionSummary();
    InvalidateUnitRect(app.hwndView, selection.selectionRect, TRUE);
    // Cleared even when no record was selected, so old values cannot leak into the next call.
    pending = PendingChanges{};
}

void UpdateRotatedBounds() {
    ForEachSelected([](BYTE* r) {
        // C++ keeps the sign of a remainder, hence the second step: -90 becomes 270, and 450
        // becomes 90.
        int angle = rec::GetWord(r, rec::kAngle);
        angle = (angle % 360 + 360) % 360;
        rec::SetWord(r, rec::kAngle, static_cast<std::int16_t>(angle));

        const rec::FRect f = rec::GetRect(r, rec::kFrame);
        const std::int16_t x1 = UnitsOf(f.x1, metrics.xScale);
        const std::int16_t y1 = UnitsOf(f.y1, metrics.yScale);
        const std::int16_t x2 = UnitsOf(f.x2, metrics.xScale);
        const std::int16_t y2 = UnitsOf(f.y2, metrics.yScale);
        // The pivot is the frame's first corner, the same one Rotate carries around, so that
        // corner stays put here.
        POINT p[4] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
        RotatePoints(x1, y1, p, 4, angle / 180.0 * kPi);
        // Starting from a real corner rather than zero keeps the origin out of the box. A 100 by
        // 50 frame turned 90 degrees gives bounds 50 wide and 100 high.
        int left = p[0].x, top = p[0].y, right = p[0].x, bottom = p[0].y;
        for (const POINT& q : p) {
            left = std::min(left, q.x);
            top = std::min(top, q.y);
            right = std::max(right, q.x);
            bottom = std::max(bottom, q.y);
        }
        rec::SetRect(r, rec::kBounds,
                     rec::FRect{static_cast<float>(left) / metrics.xScale,
                                static_cast<float>(top) / metrics.yScale,
                                static_cast<float>(right) / metrics.xScale,
                                static_cast<float>(bottom) / metrics.yScale});
    });
    UpdateSelectionSummary();
    InvalidateUnitRect(app.hwndView, selection.selectionRect, TRUE);
}
