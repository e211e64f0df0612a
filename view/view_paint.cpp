/*
 * Paints the view and snaps points to the snap grid. PaintView turns the update rectangle into
 * sheet units, draws the object records, then the grid lines over them, and leaves the grid dots
 * to a job that runs on a timer. That job lives in the shared gridDots: UpdateGridDotJob sets or
 * widens its area, StartGridDots starts the timer, and GridDotsTimer draws row by row while no
 * message waits. The area must be set before the timer draws from it.
 */
#include "view/view_paint.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "model/document.h"
#include "model/object_buffer.h"
#include "model/object_record.h"
#include "platform/drawing/gdi.h"
#include "platform/system/memory.h"
#include "render/draw_object.h"
#include "state/app.h"
#include "view/view_transform.h"

GridDotJob gridDots;

namespace {

// A grid spacing in device units, or 0 when the grid must be skipped (the
// grid dialog lets 0 and negative values through). Spacings below one
// device unit are raised to one: every unit already gets its line or dot
// then, and the loops stay bounded by the rectangle's size in units.
float DeviceSpacing(float inches, float scale) {
    // At 96 units per inch, 0.1 inch gives 9.6, while 0.005 inch gives 0.48 and is raised to 1.
    const float g = inches * scale;
    if (!std::isfinite(g) || g <= 0.0f) {
        return 0.0f;
    }
    return std::max(g, 1.0f);
}

// The index of the grid line at or before v for positive v; the first line may thus lie just
// outside the rectangle, which does no harm.
int TruncDiv(int v, float g) {
    return static_cast<int>(std::trunc(static_cast<float>(v) / g));
}

std::int16_t ClampCount(long long n) {
    return static_cast<std::int16_t>(std::clamp<long long>(n, 0, INT16_MAX));
}

// Walks the records from the start of the block, each one's length leading to the next. Overruns
// are reported by a posted message, so it is handled only after the block is unlocked.
void DrawObjects(HDC hdc, const RECT& paint) {
    BYTE* block = GlobalLock(objects.hObjects);
    if (block == nullptr) {
        return;
    }
    const std::uint32_t size = GlobalSize(objects.hObjects);
    std::uint32_t offset = 0;
    std::uint32_t total = 0;
    for (;;) {
        // Never hand DrawObject bytes beyond the block; a record that does
        // not fit counts as the overrun.
        if (offset >= size) {
            PostMessage(app.hwndMain, UM_BUFFERCORRUPT, 0, 0);
            break;
        }
        const BYTE* record = block + offset;
        // The end record is exempt from the length check. The three-byte test comes before Length,
        // so a record cut off at the block's end is not asked for its length.
        if (rec::Kind(record) != OB_END &&
            (size - offset < 3 || rec::Length(record) > size - offset)) {
            PostMessage(app.hwndMain, UM_BUFFERCORRUPT, 0, 0);
            break;
        }
        const WORD length = DrawObject(hdc, record, paint, 0, static_cast<double>(view.zoom), 0, 0,
                                       static_cast<std::int16_t>(current.currentSheet), 0);
        // Also keeps the loop from standing still, since a zero length would never move the
        // offset.
        if (length == 0) {
            break;
        }
        offset += length;
        total += length;
        // The block may be larger than the bytes in use, so the walk is checked against that count
        // as well.
        if (total > objects.objectBytesUsed) {
            PostMessage(app.hwndMain, UM_BUFFERCORRUPT, 0, 0);
            break;
        }
    }
    GlobalUnlock(objects.hObjects);
}

// Each axis is drawn on its own, so one with an unusable spacing does not stop the other.
void DrawGridLines(HDC hdc, const RECT& paint) {
    const float gx = DeviceSpacing(settings.gridLineX, metrics.xScale);
    const float gy = DeviceSpacing(settings.gridLineY, metrics.yScale);
    if (gx == 0.0f && gy == 0.0f) {
        return;
    }
    HPEN pen = CreatePen(PS_DOT, 0, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(hdc, pen);
    const int oldMode = SetBkMode(hdc, TRANSPARENT);
    if (gx != 0.0f) {
        // With spacing 9.6 and a rectangle from 25 to 45, the indices run from 2 to 4 and the
        // lines fall on 19, 28 and 38. The running position keeps its fraction; only the drawn
        // coordinate is truncated.
        const int first = TruncDiv(paint.left, gx);
        const int last = TruncDiv(paint.right, gx);
        float x = static_cast<float>(first) * gx;
        for (int i = first; i <= last; ++i) {
            const int xi = static_cast<int>(std::trunc(x));
            MoveTo(hdc, xi, paint.top);
            LineTo(hdc, xi, paint.bottom);
            x += gx;
        }
    }
    if (gy != 0.0f) {
        const int first = TruncDiv(paint.top, gy);
        const int last = TruncDiv(paint.bottom, gy);
        float y = static_cast<float>(first) * gy;
        for (int j = first; j <= last; ++j) {
            const int yj = static_cast<int>(std::trunc(y));
            MoveTo(hdc, paint.left, yj);
            LineTo(hdc, paint.right, yj);
            y += gy;
        }
    }
    // The pen must be out of the device context before it is deleted.
    SelectObject(hdc, oldPen);
    DeleteObject(pen);
    SetBkMode(hdc, oldMode);
}

// Snaps one axis; the coordinate is taken as an unsigned 16-bit value.
int SnapAxis(int v, float inches, float scale) {
    const float s = inches * scale;
    const int u = v & 0xFFFF;
    if (!std::isfinite(s) || s <= 0.0f) {
        return u;
    }
    // Adding a half rounds to the nearest grid line: 25 at spacing 9.6 gives 3.1, so index 3 and
    // position 28.
    const float k = std::trunc(static_cast<float>(u) / s + 0.5f);
    const float snapped = std::trunc(k * s);
    // A tiny spacing gives back about the input; keep it in range.
    return static_cast<int>(std::clamp(snapped, 0.0f, 65535.0f));
}

// bench/startup.sh sets QUILLMAR_TRACE_FIRST_PAINT and compares this wall
// clock time (seconds.microseconds, as bash's EPOCHREALTIME) with its own at
// exec: the first paint that drew objects is when the drawing shows.
void TraceFirstPaint() {
    static bool traced = false;
    if (traced || objects.objectBytesUsed == 0) {
        return;
    }
    // Set before the environment is read, so later paints return at once whether tracing is on or
    // not.
    traced = true;
    if (std::getenv("QUILLMAR_TRACE_FIRST_PAINT") == nullptr) {
        return;
    }
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    std::fprintf(stderr, "quillmar: first paint %lld.%06lld\n",
                 static_cast<long long>(us / 1000000), static_cast<long long>(us % 1000000));
    std::fflush(stderr);
}

}  // namespace

// Makes the job cover the dots in the painted rectangle, given in units. Returns false when there
// is nothing to draw; a dot needs both spacings, so one bad axis is enough for that.
bool UpdateGridDotJob(const RECT& paint) {
    const float gx = DeviceSpacing(settings.gridX, metrics.xScale);
    const float gy = DeviceSpacing(settings.gridY, metrics.yScale);
    if (gx == 0.0f || gy == 0.0f) {
        // Dots of an earlier spacing would be stale now.
        gridDots.gridDotsPending = 0;
        return false;
    }
    const int iFirst = TruncDiv(paint.left, gx);
    const int iLast = TruncDiv(paint.right, gx);
    const int jFirst = TruncDiv(paint.top, gy);
    const int jLast = TruncDiv(paint.bottom, gy);
    const float x0 = static_cast<float>(iFirst) * gx;
    const float y0 = static_cast<float>(jFirst) * gy;
    long long n = iLast - iFirst + 1;
    long long m = jLast - jFirst + 1;

    // Rows left over from another spacing cannot be merged with the new ones, so the job starts
    // afresh.
    if (gx != gridDots.gridJobStepX || gy != gridDots.gridJobStepY) {
        gridDots.gridJobStepY = gy;
        gridDots.gridJobStepX = gx;
        gridDots.gridDotsPending = 0;
    }
    // A job still running is widened to cover both areas. With step 10, a job of 5 dots from 100
    // and a new area of 4 dots from 70, the start moves to 70 and the old count grows by 3 to 8,
    // reaching 140 as before. When the new area starts further right, its own count grows instead.
    if (gridDots.gridDotsPending != 0) {
        long long dots = gridDots.gridJobDots;
        long long rows = gridDots.gridJobRows;
        if (x0 < gridDots.gridJobX) {
            dots += static_cast<long long>(
                std::trunc((gridDots.gridJobX - x0) / gridDots.gridJobStepX));
            gridDots.gridJobX = x0;
        } else {
            n += static_cast<long long>(
                std::trunc((x0 - gridDots.gridJobX) / gridDots.gridJobStepX));
        }
        if (y0 < gridDots.gridJobY) {
            rows += static_cast<long long>(
                std::trunc((gridDots.gridJobY - y0) / gridDots.gridJobStepY));
            gridDots.gridJobY = y0;
        } else {
            m += static_cast<long long>(
                std::trunc((y0 - gridDots.gridJobY) / gridDots.gridJobStepY));
        }
        gridDots.gridJobDots = ClampCount(std::max(n, dots));
        gridDots.gridJobRows = ClampCount(std::max(m, rows));
    } else {
        gridDots.gridJobX = x0;
        gridDots.gridJobY = y0;
        gridDots.gridJobDots = ClampCount(n);
        gridDots.gridJobRows = ClampCount(m);
    }
    return true;
}

// Leaves a running timer alone: setting it again would restart its interval, and frequent paints
// could keep putting the dots off.
void StartGridDots(HWND viewWindow) {
    if (gridDots.gridDotsPending == 0) {
        gridDots.gridDotsPending = 1;
        SetTimer(viewWindow, kGridDotsTimer, kGridDotsInterval, nullptr);
    }
}

// Draws as many rows as it can before a message arrives. The timer stays on while rows remain, so
// the next tick goes on from there.
void GridDotsTimer(HWND viewWindow) {
    if (settings.showGrids == 0) {
        gridDots.gridDotsPending = 0;
    }
    // A job that has nothing left (rows clamped to 0) ends here too.
    if (gridDots.gridJobRows <= 0) {
        gridDots.gridDotsPending = 0;
    }
    MSG waiting;
    // Looks without removing, so the waiting message is left for the message loop.
    while (gridDots.gridDotsPending != 0 &&
           PeekMessage(&waiting, nullptr, 0, 0, PM_NOREMOVE) == FALSE) {
        HDC hdc = GetDC(viewWindow);
        SetViewMapping(hdc);
        float x = gridDots.gridJobX;
        const int y = static_cast<int>(std::trunc(gridDots.gridJobY));
        for (int i = 0; i < gridDots.gridJobDots; ++i) {
            SetPixel(hdc, static_cast<int>(std::trunc(x)), y, RGB(0, 0, 0));
            x += gridDots.gridJobStepX;
        }
        // Start and row count move on after each row, so that both a later tick and
        // UpdateGridDotJob see just the rows still to be drawn.
        gridDots.gridJobY += gridDots.gridJobStepY;
        --gridDots.gridJobRows;
        if (gridDots.gridJobRows <= 0) {
            gridDots.gridDotsPending = 0;
        }
        ReleaseDC(viewWindow, hdc);
    }
    // Reached by every way the job can end, including grids switched off.
    if (gridDots.gridDotsPending == 0) {
        KillTimer(viewWindow, kGridDotsTimer);
    }
}

// Snaps each axis by itself; an axis without a usable spacing keeps its coordinate.
POINT SnapPoint(int x, int y) {
    return POINT{SnapAxis(x, settings.snapX, metrics.xScale),
                 SnapAxis(y, settings.snapY, metrics.yScale)};
}

void PaintView(HWND viewWindow) {
    // 1: no mouse input reaches the view's handling while it paints.
    const HCURSOR oldCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    const HWND oldCapture = GetCapture();
    // The capture is lent to the status window, which then gets the mouse input instead.
    if (app.hwndStatus) {
        SetCapture(app.hwndStatus);
    }

    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(viewWindow, &ps);
    RECT paint;
    // Converted with the view's own scale and origin, as the update rectangle comes in pixels.
    // DrawObjects and the grids need units.
    paint.left = PixelsToUnitsX(static_cast<std::int16_t>(ps.rcPaint.left));
    paint.right = PixelsToUnitsX(static_cast<std::int16_t>(ps.rcPaint.right));
    paint.top = PixelsToUnitsY(static_cast<std::int16_t>(ps.rcPaint.top));
    paint.bottom = PixelsToUnitsY(static_cast<std::int16_t>(ps.rcPaint.bottom));
    SetViewMapping(hdc);

    DrawObjects(hdc, paint);
    if (settings.showGridLines != 0) {
        DrawGridLines(hdc, paint);
    }
    if (settings.showGrids != 0) {
        if (UpdateGridDotJob(paint)) {
            // Sent, not posted, so it is handled before the painting ends.
            SendMessage(viewWindow, UM_GRIDDOTS, 0, 0);
        }
    }

    EndPaint(viewWindow, &ps);
    TraceFirstPaint();
    SetCursor(oldCursor);
    // Gives the capture back to its former owner, so a drag in progress goes on; with none before,
    // the status window must not keep it.
    if (oldCapture) {
        SetCapture(oldCapture);
    } else {
        ReleaseCapture();
    }
}
