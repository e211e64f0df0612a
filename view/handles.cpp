/*
 * Finds the handle under a press and reshapes the object while that handle is dragged.
 * HitTestHandles records in tracking which coordinates the handle controls. DragHandlesTo then
 * writes the pointer position into those coordinates of the edit copy, and UpdateTrackedGeometry
 * puts the corners in order and brings arc points and bounds into line. Records hold inches, while
 * hits and comparisons use device units. An object is turned about the first corner of its frame,
 * so moving that corner also moves the centre of turning.
 */
#include "view/handles.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "model/document.h"
#include "model/object_buffer.h"
#include "model/object_record.h"
#include "model/units.h"
#include "platform/drawing/gdi.h"
#include "platform/system/memory.h"
#include "render/shape_renderer.h"
#include "view/hittest.h"
#include "view/view_transform.h"

// Shared by the whole drag: cleared and set by HitTestHandles, read on each move, and changed by
// UpdateTrackedGeometry when corners trade places.
TrackingState tracking;

namespace {

constexpr double kPi = 3.141592654;

std::int16_t UnitsX(float inches) {
    return TruncTo16(static_cast<double>(inches) * static_cast<double>(metrics.xScale));
}
std::int16_t UnitsY(float inches) {
    return TruncTo16(static_cast<double>(inches) * static_cast<double>(metrics.yScale));
}

// X1 + (X2 - X1) / 2 with the difference as an unsigned 16-bit value.
std::int16_t Middle(std::int16_t a, std::int16_t b) {
    // The unsigned difference holds spans too wide for a signed 16-bit value: from -20000 to 20000
    // it is 40000, half is 20000, and the middle comes out as 0. Odd spans round down, so 10 and
    // 21 give 15.
    const std::uint16_t d = static_cast<std::uint16_t>(b - a);
    return Clamp16(std::int64_t{a} + (d >> 1));
}

// The record keeps its angle in whole degrees; 90 becomes half of pi.
double Radians(const BYTE* r) {
    return rec::GetWord(r, rec::kAngle) / 180.0 * kPi;
}

// A handle's place on the unturned frame and the tracking flags it sets: two for a corner or arc
// point, one for the middle of a side.
struct GrabPoint {
    POINT point;
    std::int16_t TrackingState::*flags[2];
};

constexpr auto kNone = static_cast<std::int16_t TrackingState::*>(nullptr);

// The record's handles in the order a press tries them.
int HandlesOf(const BYTE* r, GrabPoint* out) {
    const BYTE kind = rec::GetByte(r, rec::kKind);
    const rec::FRect f = rec::GetRect(r, rec::kFrame);
    const std::int16_t x1 = UnitsX(f.x1), y1 = UnitsY(f.y1);
    const std::int16_t x2 = UnitsX(f.x2), y2 = UnitsY(f.y2);
    int n = 0;
    const auto add = [&](int x, int y, std::int16_t TrackingState::*a,
                         std::int16_t TrackingState::*b) {
        out[n++] = GrabPoint{POINT{x, y}, {a, b}};
    };
    // Arc points come first, so they win where they lie on top of a frame handle.
    if (kind == OB_ARC || kind == OB_PIE || kind == OB_CHORD) {
        add(UnitsX(rec::GetFloat(r, rec::kArcStart)), UnitsY(rec::GetFloat(r, rec::kArcStart + 4)),
            &TrackingState::dragArcStartX, &TrackingState::dragArcStartY);
        add(UnitsX(rec::GetFloat(r, rec::kArcEnd)), UnitsY(rec::GetFloat(r, rec::kArcEnd + 4)),
            &TrackingState::dragArcEndX, &TrackingState::dragArcEndY);
    }
    // A line has only its two ends, other kinds have eight handles, and arcs, pies and chords have
    // ten. The caller's array must hold ten.
    if (kind != OB_LINE) {
        const std::int16_t mx = Middle(x1, x2);
        const std::int16_t my = Middle(y1, y2);
        add(x1, y2, &TrackingState::dragX1, &TrackingState::dragY2);
        add(x2, y1, &TrackingState::dragX2, &TrackingState::dragY1);
        add(mx, y1, &TrackingState::dragY1, kNone);
        add(mx, y2, &TrackingState::dragY2, kNone);
        add(x1, my, &TrackingState::dragX1, kNone);
        add(x2, my, &TrackingState::dragX2, kNone);
    }
    add(x1, y1, &TrackingState::dragX1, &TrackingState::dragY1);
    add(x2, y2, &TrackingState::dragX2, &TrackingState::dragY2);
    return n;
}

// The box is centred on the press and p is the handle. PtInRect leaves out the right and bottom
// edges, so a tolerance of 3 accepts handles from x - 3 to x + 2.
bool InTolerance(POINT p, int x, int y) {
    const RECT t{x - view.hitToleranceX, y - view.hitToleranceY, x + view.hitToleranceX,
                 y + view.hitToleranceY};
    return PtInRect(&t, p) != 0;
}

}  // namespace

// Returns the record's offset plus one, because offset 0 is a valid first record and 0 has to mean
// no hit. The old tracking flags are cleared even when nothing is hit.
std::uint32_t HitTestHandles(std::int16_t x, std::int16_t y, std::int16_t sheet) {
    tracking = TrackingState{};
    LockedBlock block(objects.hObjects);
    if (block.data() == nullptr) {
        return 0;
    }
    const BYTE* p = block.data();
    const std::uint32_t limit = ObjectRecordLimit(block.size());
    std::uint32_t end = objects.objectBytesUsed < limit ? objects.objectBytesUsed : limit;
    // Walks from the last record to the first. Later records are drawn over earlier ones, so the
    // topmost object is tried first.
    while (end > 0) {
        const std::uint32_t o = PreviousRecordOffset(p, end);
        // The step back is checked by stepping forward again; if the two disagree, the walk ends
        // instead of reading from a wrong offset.
        if (o == UINT32_MAX || NextRecordOffset(p, limit, o) != end) {
            break;
        }
        end = o;
        const BYTE* r = p + o;
        // Only selected objects on the given sheet offer handles.
        if (rec::GetUWord(r, rec::kSelected) == 0 || rec::GetWord(r, rec::kSheet) != sheet) {
            continue;
        }
        const BYTE kind = rec::GetByte(r, rec::kKind);
        if (kind < OB_TEXT || kind > OB_BITMAP) {
            continue;
        }
        // Text and bitmaps keep angle 0, so their grab points stay on the
        // unturned frame where their marks are.
        const double a = Radians(r);
        const std::int16_t cx = UnitsX(rec::GetFloat(r, rec::kFrame));
        const std::int16_t cy = UnitsY(rec::GetFloat(r, rec::kFrame + 4));
        GrabPoint handles[10];
        const int n = HandlesOf(r, handles);
        for (int i = 0; i < n; ++i) {
            POINT pt = handles[i].point;
            // The handle is turned to where it appears on the screen, so the press can be compared
            // with it directly.
            RotatePoints(cx, cy, &pt, 1, a);
            if (!InTolerance(pt, x, y)) {
                continue;
            }
            for (auto flag : handles[i].flags) {
                if (flag != kNone) {
                    tracking.*flag = 1;
                }
            }
            NoteObjectHit(r);
            return o + 1;
        }
    }
    return 0;
}

// Gives the direction of (u, v) as a multiple of pi. The axes are answered without atan2, and (0,
// 0) gives 1. Straight along negative v the result is 1.5, while other directions with negative v
// come out between -1 and 0; sine and cosine treat both forms alike.
float AngleOf(std::int32_t u, std::int32_t v) {
    if (v == 0) {
        return u > 0 ? 0.0f : 1.0f;
    }
    if (u == 0) {
        return v > 0 ? 0.5f : 1.5f;
    }
    return static_cast<float>(std::atan2(static_cast<double>(v), static_cast<double>(u)) / kPi);
}

// Works on the edit copy alone. Moves during a drag pass 0; a nonzero final also lets an object
// without size be marked deleted.
void UpdateTrackedGeometry(WORD final) {
    LockedBlock copy(objects.hEditCopy);
    if (copy.data() == nullptr || copy.size() < rec::kMinLength) {
        return;
    }
    BYTE* r = copy.data();
    rec::FRect f = rec::GetRect(r, rec::kFrame);
    BYTE kind = rec::GetByte(r, rec::kKind);

    // The corners change places as a pair, so a line keeps its direction.
    if (UnitsX(f.x1) > UnitsX(f.x2)) {
        std::swap(f.x1, f.x2);
        std::swap(f.y1, f.y2);
        // The flags follow their corners, so the pointer keeps hold of the same one. If x1 is
        // dragged from 2 to 5 past x2 = 3, the frame becomes 3 to 5 and the next move writes x2.
        std::swap(tracking.dragX1, tracking.dragX2);
        std::swap(tracking.dragY1, tracking.dragY2);
    }
    // Other kinds need y1 above y2 as well, which also undoes a pair swap that upset it:
    // (5,1)-(3,4) becomes (3,4)-(5,1) and then (3,1)-(5,4).
    if (kind != OB_LINE && UnitsY(f.y1) > UnitsY(f.y2)) {
        std::swap(f.y1, f.y2);
        std::swap(tracking.dragY1, tracking.dragY2);
    }
    // Both sides must be zero in device units, so a level or upright line survives. The changed
    // kind also skips the arc step below.
    if (final != 0 && UnitsY(f.y1) == UnitsY(f.y2) && UnitsX(f.x1) == UnitsX(f.x2)) {
        kind = OB_DELETED;
        rec::SetByte(r, rec::kKind, kind);
    }
    rec::SetRect(r, rec::kFrame, f);

    if ((kind == OB_ARC || kind == OB_PIE || kind == OB_CHORD) && copy.size() >= rec::kArcLength) {
        const bool startMoved = tracking.dragArcStartX != 0 || tracking.dragArcStartY != 0;
        const bool endMoved = tracking.dragArcEndX != 0 || tracking.dragArcEndY != 0;
        const bool frameMoved = tracking.dragX1 != 0 || tracking.dragY1 != 0 ||
                                tracking.dragX2 != 0 || tracking.dragY2 != 0;
        const double xs = metrics.xScale;
        const double ys = metrics.yScale;
        // Half-axes and centre are in whole device units, the same units the dragged point is
        // converted to.
        const std::int16_t hw = static_cast<std::int16_t>(UnitsX(f.x2 - f.x1) / 2);
        const std::int16_t hh = static_cast<std::int16_t>(UnitsY(f.y2 - f.y1) / 2);
        const std::int16_t cx = Clamp16(std::int64_t{UnitsX(f.x1)} + hw);
        const std::int16_t cy = Clamp16(std::int64_t{UnitsY(f.y1)} + hh);

        // The point's offset scaled by the other half-axis: its parametric
        // angle on the ellipse inscribed in the frame.
        const auto angleOf = [&](std::uint32_t at) {
            // With half-axes 200 and 100, a point 100 across and 50 down gives u = 100 * 100 and v
            // = 50 * 200. They are equal, so the angle is 0.25, or 45 degrees.
            const std::int32_t u = TruncToInt((rec::GetFloat(r, at) * xs - cx) * hh);
            const std::int32_t v = TruncToInt((rec::GetFloat(r, at + 4) * ys - cy) * hw);
            return AngleOf(u, v);
        };
        // The angle must be read from the dragged point before the code below replaces that point
        // with the one on the ellipse.
        if (startMoved) {
            rec::SetFloat(r, rec::kStartAngle, angleOf(rec::kArcStart));
        }
        if (endMoved) {
            rec::SetFloat(r, rec::kEndAngle, angleOf(rec::kArcEnd));
        }
        // When only the frame moved, the stored angle stays and the point is worked out again on
        // the new ellipse. This is also how a new arc gets its first points.
        if (startMoved || frameMoved) {
            const double t = rec::GetFloat(r, rec::kStartAngle) * kPi;
            const std::int16_t kx = Clamp16(std::int64_t{cx} + TruncTo16(hw * std::cos(t)));
            const std::int16_t ky = Clamp16(std::int64_t{cy} + TruncTo16(hh * std::sin(t)));
            rec::SetFloat(r, rec::kArcStart, static_cast<float>(kx / xs));
            rec::SetFloat(r, rec::kArcStart + 4, static_cast<float>(ky / ys));
        }
        if (endMoved || frameMoved) {
            const double t = rec::GetFloat(r, rec::kEndAngle) * kPi;
            rec::SetFloat(r, rec::kArcEnd, static_cast<float>((cx + hw * std::cos(t)) / xs));
            rec::SetFloat(r, rec::kArcEnd + 4, static_cast<float>((cy + hh * std::sin(t)) / ys));
        }
    }
    rec::SetRect(r, rec::kBounds, f);
}

// Turns (px, py) in place by a radians. Both differences are taken before px is overwritten, since
// py needs the old one. A quarter turn about (0,0) takes (1,0) to (0,1).
void RotatePointAbout(double cx, double cy, double& px, double& py, double a) {
    const double sine = std::sin(a);
    const double cosine = std::cos(a);
    const double dx = px - cx;
    const double dy = py - cy;
    px = dx * cosine - dy * sine + cx;
    py = dy * cosine + dx * sine + cy;
}

// Takes the pointer in device units, moves the flagged coordinates there, and then corrects the
// frame for a centre of turning that may have moved.
void DragHandlesTo(std::uint16_t x, std::uint16_t y) {
    double pivotX = 0;
    double pivotY = 0;
    double a = 0;
    {
        LockedBlock copy(objects.hEditCopy);
        if (copy.data() == nullptr || copy.size() < rec::kMinLength) {
            return;
        }
        BYTE* r = copy.data();
        // The centre is saved before any corner changes, because the correction below needs the
        // old one.
        pivotX = rec::GetFloat(r, rec::kFrame);
        pivotY = rec::GetFloat(r, rec::kFrame + 4);
        a = Radians(r);
        // The pointer in the object's unturned frame.
        double px = x / static_cast<double>(metrics.xScale);
        double py = y / static_cast<double>(metrics.yScale);
        // Turning back by -a lets the pointer be written straight into the unturned frame.
        RotatePointAbout(pivotX, pivotY, px, py, -a);
        const float fx = static_cast<float>(px);
        const float fy = static_cast<float>(py);
        // Guards writes to the arc fields by size alone. Other kinds can be long enough too, but
        // HandlesOf never gives them arc flags.
        const bool arc = copy.size() >= rec::kArcLength;
        if (tracking.dragX1)
            rec::SetFloat(r, rec::kFrame, fx);
        if (tracking.dragX2)
            rec::SetFloat(r, rec::kFrame + 8, fx);
        if (tracking.dragArcStartX && arc)
            rec::SetFloat(r, rec::kArcStart, fx);
        if (tracking.dragArcEndX && arc)
            rec::SetFloat(r, rec::kArcEnd, fx);
        if (tracking.dragY1)
            rec::SetFloat(r, rec::kFrame + 4, fy);
        if (tracking.dragY2)
            rec::SetFloat(r, rec::kFrame + 12, fy);
        if (tracking.dragArcStartY && arc)
            rec::SetFloat(r, rec::kArcStart + 4, fy);
        if (tracking.dragArcEndY && arc)
            rec::SetFloat(r, rec::kArcEnd + 4, fy);
    }
    // The lock above is released first, since this call locks the same copy. Afterwards the first
    // corner is the one the object will turn about, even if corners were swapped.
    UpdateTrackedGeometry(0);
    {
        // The centre of turning moved with the first corner: shift the
        // frame so that what the drag left alone stays on the screen.
        LockedBlock copy(objects.hEditCopy);
        BYTE* r = copy.data();
        rec::FRect f = rec::GetRect(r, rec::kFrame);
        double qx = f.x1;
        double qy = f.y1;
        // With a quarter turn about (0,0) and the first corner dragged to (1,0), q is (0,1) and
        // the shift is (-1,1). A second corner at (4,2) moves to (3,3), and turned about (0,1) it
        // still appears at (-2,4), as before. Without a turn the shift is zero.
        RotatePointAbout(pivotX, pivotY, qx, qy, a);
        const float dx = static_cast<float>(qx - f.x1);
        const float dy = static_cast<float>(qy - f.y1);
        f.x1 += dx;
        f.x2 += dx;
        f.y1 += dy;
        f.y2 += dy;
        rec::SetRect(r, rec::kFrame, f);
    }
    // The shift moved the frame, so the bounds and any arc points have to be worked out once more.
    UpdateTrackedGeometry(0);
}
