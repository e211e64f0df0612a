/*
 * Turns a mouse message's raw parameters into a working point in sheet units. TakePointer converts
 * the pixel position, holds it to the visible part of the sheet, then to the drag margins through
 * KeepX and KeepY, and snaps it last. The results stay in the shared pointer state, so the scroll
 * origin, visible edges and margins must be current before the call.
 */
#include "view/pointer.h"

#include <algorithm>

#include "model/document.h"
#include "panels/status_window.h"
#include "platform/windowing/window.h"
#include "state/app.h"
#include "view/handles.h"
#include "view/view_paint.h"
#include "view/view_transform.h"

PointerState pointer;

namespace {

// Between the drag margins, which keep a moved selection on the sheet.
// Signed: a press within the pick tolerance just outside the selection
// gives a negative margin, which must not wrap to the far side.
std::uint16_t KeepX(int x) {
    const int low = tracking.dragMarginLeft + 1;
    const int high = settings.sheetWidthUnits - tracking.dragMarginRight + 1;
    // Not a plain clamp to low and high, because wide margins can push low above high; the upper
    // bound then wins. With a 1000-unit sheet and margins 50 and 30, x stays within 51 to 971.
    return static_cast<std::uint16_t>(std::clamp(std::min(std::max(x, low), high), 0, 0xFFFF));
}

std::uint16_t KeepY(int y) {
    const int low = tracking.dragMarginTop + 1;
    const int high = settings.sheetHeightUnits - tracking.dragMarginBottom + 1;
    return static_cast<std::uint16_t>(std::clamp(std::min(std::max(y, low), high), 0, 0xFFFF));
}

}  // namespace

POINT TakePointer(WPARAM wParam, LPARAM lParam) {
    pointer.lastMouseKeys = static_cast<std::uint16_t>(wParam & 0xFFFF);
    pointer.lastMousePos = static_cast<std::uint32_t>(lParam);
    pointer.shiftDown = static_cast<std::int16_t>(wParam & MK_SHIFT);

    // A captured pointer left of or above the window comes as a negative
    // 16-bit coordinate.
    const auto x = static_cast<std::uint16_t>(pointer.lastMousePos & 0xFFFF);
    const auto y = static_cast<std::uint16_t>(pointer.lastMousePos >> 16);
    if (x > 0x7FFF) {
        pointer.mouseX = static_cast<std::uint16_t>(view.scrollX);
        pointer.outLeft = 1;
    } else {
        pointer.mouseX = static_cast<std::uint16_t>(PixelsToUnitsX(static_cast<std::int16_t>(x)));
        pointer.outLeft = 0;
    }
    // A point exactly on the visible edge already counts as outside.
    if (static_cast<std::uint16_t>(view.visibleRight) > pointer.mouseX) {
        pointer.outRight = 0;
    } else {
        pointer.mouseX = static_cast<std::uint16_t>(view.visibleRight);
        pointer.outRight = 1;
    }
    if (y > 0x7FFF) {
        pointer.mouseY = static_cast<std::uint16_t>(view.scrollY);
        pointer.outTop = 1;
    } else {
        pointer.mouseY = static_cast<std::uint16_t>(PixelsToUnitsY(static_cast<std::int16_t>(y)));
        pointer.outTop = 0;
    }
    if (static_cast<std::uint16_t>(view.visibleBottom) > pointer.mouseY) {
        pointer.outBottom = 0;
    } else {
        pointer.mouseY = static_cast<std::uint16_t>(view.visibleBottom);
        pointer.outBottom = 1;
    }
    pointer.mouseX = KeepX(pointer.mouseX);
    pointer.mouseY = KeepY(pointer.mouseY);

    POINT working{pointer.mouseX, pointer.mouseY};
    // Snapping can jump past a margin, so the margins are applied again, even if that leaves the
    // point off the grid.
    if (settings.snapOn) {
        const POINT snapped = SnapPoint(working.x, working.y);
        working = POINT{KeepX(snapped.x), KeepY(snapped.y)};
    }
    pointer.pointerX = static_cast<std::int16_t>(working.x);
    pointer.pointerY = static_cast<std::int16_t>(working.y);
    // Posted rather than sent, so this call does not wait for the status window.
    if (app.hwndStatus) {
        PostMessage(app.hwndStatus, UM_POINTERMOVED, 0, 0);
    }
    return working;
}
