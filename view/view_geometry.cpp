// Conversions between device units and view pixels, the view's layout,
// zooming and scrolling.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "model/document.h"
#include "model/units.h"
#include "platform/drawing/gdi.h"
#include "platform/windowing/dialog.h"
#include "platform/windowing/window.h"
#include "state/app.h"
#include "view/view_transform.h"

namespace {

const char kCaption[] = "Quillmar";
const char kTooWideText[] = "The sheet size is too large, horizontally.";
const char kTooTallText[] = "The sheet size is too large, vertically.";
const char kTooSmallText[] = "No need to zoom so small.";
const char kTooCloseText[] = "Can't zoom that close.";

// Just under the 16-bit signed maximum of 32767, since unit and pixel coordinates are held in 16
// bits.
constexpr double kMaxUnits = 32760.0;
// Below this the view mapping's viewport extent trunc(zoom x 256) is 0.
constexpr float kMinZoom = 1.0f / 256.0f;

// Child window ids, passed through CreateWindow's menu parameter.
constexpr int kVScrollId = 1000;
constexpr int kHScrollId = 1001;

// Step 8's margin in pixels; for any sheet of a size it is at most half
// the area, which only a zoom raised over a negative sheet could pass.
int Margin(int units, float scale, int areaPixels) {
    return std::clamp(TruncToInt(units * static_cast<double>(scale)), 0,
                      std::max(areaPixels / 2, 0));
}

// Units that fit in the given pixels, capped so that the result fits 16 bits: 800 pixels at zoom
// 0.5 show 1600 units, while at 1/256 the quotient 204800 becomes 32760.
std::int16_t VisibleUnits(int areaPixels, float scale) {
    const double q = static_cast<double>(areaPixels) / static_cast<double>(scale);
    return q < kMaxUnits ? TruncTo16(q) : static_cast<std::int16_t>(kMaxUnits);
}

// Takes the scale as a parameter because LayoutView tries new zooms before it copies them to the
// view scales.
void RecomputeVisible(float scale) {
    view.visibleWidthUnits = VisibleUnits(view.viewAreaWidth, scale);
    view.visibleHeightUnits = VisibleUnits(view.viewAreaHeight, scale);
}

void Inform(HWND owner, const char* text) {
    MessageBox(owner, text, kCaption, MB_ICONINFORMATION);
}

struct BarPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Does nothing for a bar that does not exist; UpdateBar creates a missing one directly at its
// place.
void MoveBar(HWND bar, const BarPlace& p) {
    if (!bar) {
        return;
    }
    MoveWindow(bar, p.x, p.y, p.width, p.height, TRUE);
    const RECT r{p.x, p.y, p.x + p.width, p.y + p.height};
    InvalidateRect(app.hwndMain, &r, FALSE);
}

// Steps 12 and 13: one scroll bar, created when the sheet outgrows the
// visible extent and destroyed when it fits again.
void UpdateBar(HWND* bar, std::int16_t* on, std::int16_t* scroll, int visibleUnits, int sheetUnits,
               DWORD orientation, int id, const BarPlace& p) {
    // An exact fit needs no bar either. The scroll origin goes back to 1, its lowest value, so a
    // sheet that fits is shown from its start.
    if (visibleUnits >= sheetUnits) {
        if (*bar) {
            DestroyWindow(*bar);
            *bar = nullptr;
        }
        *on = 0;
        *scroll = 1;
        return;
    }
    if (!*bar) {
        *bar = CreateWindow("Scrollbar", nullptr, WS_CHILD | WS_VISIBLE | orientation, p.x, p.y,
                            p.width, p.height, app.hwndMain, HMENU(static_cast<std::uint32_t>(id)),
                            app.hInstance, nullptr);
    }
    ShowWindow(*bar, SW_SHOW);
    *on = 1;
    // The range ends where the sheet's far edge meets the view's: a 3000-unit sheet with 1000
    // units visible scrolls from 1 to 2000.
    SetScrollRange(*bar, SB_CTL, 1, sheetUnits - visibleUnits, FALSE);
    SetScrollPos(*bar, SB_CTL, *scroll, TRUE);
}

// The change of the scroll origin one scroll code asks for; false when the
// code does nothing.
bool WantedChange(WPARAM code, WORD position, int scroll, int visibleUnits, int sheetUnits,
                  int logPixels, int* d) {
    // Horizontal and vertical messages share these code values, so one switch serves both axes. A
    // line is an eighth of a logical inch, 12 units at 96 per inch, and a page leaves one unit of
    // overlap.
    switch (code) {
        case SB_LINEUP:
            *d = -(logPixels / 8);
            return true;
        case SB_LINEDOWN:
            *d = logPixels / 8;
            return true;
        case SB_PAGEUP:
            *d = 1 - visibleUnits;
            return true;
        case SB_PAGEDOWN:
            *d = visibleUnits - 1;
            return true;
        // The thumb gives an absolute position, turned here into a change like the other codes.
        case SB_THUMBPOSITION:
            *d = static_cast<int>(position) - scroll;
            return true;
        case SB_TOP:
            *d = 1 - scroll;
            return true;
        case SB_BOTTOM:
            *d = sheetUnits - visibleUnits - scroll;
            return true;
        default:  // SB_THUMBTRACK, SB_ENDSCROLL and anything else
            return false;
    }
}

// Applies a wanted change clamped to the scroll range; returns the change
// made.
int ClampedChange(int d, int scroll, int visibleUnits, int sheetUnits) {
    // With 3000 units, 1000 visible and the origin at 1990, a page down asks for 999 and gets 10,
    // which ends at 2000.
    d = std::max(d, 1 - scroll);
    d = std::min(d, sheetUnits - visibleUnits - scroll);
    return d;
}

// One key and the scroll message it stands for.
struct ScrollKey {
    UINT key;
    UINT message;
    WPARAM code;
};

// Home and End have a row for each axis, so they move to a corner of the sheet; the other keys
// move along one axis.
constexpr ScrollKey scrollKeyTable[] = {
    {VK_HOME, WM_VSCROLL, SB_TOP},     {VK_HOME, WM_HSCROLL, SB_TOP},
    {VK_END, WM_VSCROLL, SB_BOTTOM},   {VK_END, WM_HSCROLL, SB_BOTTOM},
    {VK_PRIOR, WM_VSCROLL, SB_PAGEUP}, {VK_NEXT, WM_VSCROLL, SB_PAGEDOWN},
    {VK_UP, WM_VSCROLL, SB_LINEUP},    {VK_DOWN, WM_VSCROLL, SB_LINEDOWN},
    {VK_LEFT, WM_HSCROLL, SB_LINEUP},  {VK_RIGHT, WM_HSCROLL, SB_LINEDOWN},
};

}  // namespace

// Takes the scroll origin off before scaling, so the unit at the origin lands on pixel 0. With the
// origin at 100 and zoom 0.5, unit 150 gives pixel 25.
std::int16_t UnitsToPixelsX(std::int16_t u) {
    const auto d = static_cast<std::int16_t>(u - view.scrollX);
    return TruncTo16(d * static_cast<double>(view.viewScaleX));
}

std::int16_t UnitsToPixelsY(std::int16_t u) {
    const auto d = static_cast<std::int16_t>(u - view.scrollY);
    return TruncTo16(d * static_cast<double>(view.viewScaleY));
}

// Reverses UnitsToPixelsX, but not exactly when zoomed out: at zoom 0.5 with the origin at 100,
// units 150 and 151 both lie on pixel 25, which converts back to 150.
std::int16_t PixelsToUnitsX(std::int16_t p) {
    return static_cast<std::int16_t>(TruncTo16(p / static_cast<double>(view.viewScaleX)) +
                                     view.scrollX);
}

std::int16_t PixelsToUnitsY(std::int16_t p) {
    return static_cast<std::int16_t>(TruncTo16(p / static_cast<double>(view.viewScaleY)) +
                                     view.scrollY);
}

// Lets GDI calls take sheet units directly, with the scroll origin at the window's top left. The
// zoom becomes a fraction of 256, so 1.5 gives 384/256. The anisotropic mode has to come first,
// because GDI ignores extents set in the fixed mapping modes.
void SetViewMapping(HDC hdc) {
    const int v = TruncToInt(static_cast<double>(view.zoom) * 256.0);
    SetMapMode(hdc, MM_ANISOTROPIC);
    SetWindowExt(hdc, 256, 256);
    SetViewportExt(hdc, v, v);
    SetViewportOrg(hdc, 0, 0);
    SetWindowOrg(hdc, view.scrollX, view.scrollY);
}

// Rebuilds everything that depends on the zoom, the sheet size or the view area: unit sizes,
// visible extent, window and bar places, scroll origin and hit sizes. Callers set the zoom and
// then call this. The steps build on each other, so their order matters; it may also correct the
// zoom or sheet size and tell the user.
void LayoutView(HWND viewWindow) {
    // 1
    view.viewScaleX = view.viewScaleY = view.zoom;

    // 2
    if (settings.sheetWidth > metrics.maxSheetWidth) {
        // Limited before the conversion to units below, which has to fit 16 bits.
        settings.sheetWidth = metrics.maxSheetWidth;
        Inform(viewWindow, kTooWideText);
    }
    if (settings.sheetHeight > metrics.maxSheetHeight) {
        settings.sheetHeight = metrics.maxSheetHeight;
        Inform(viewWindow, kTooTallText);
    }

    // 3: in double, so that 109.2 inches at 300 per inch stays below 32760.
    settings.sheetHeightUnits =
        TruncTo16(static_cast<double>(settings.sheetHeight) * static_cast<double>(metrics.yScale));
    settings.sheetWidthUnits =
        TruncTo16(static_cast<double>(settings.sheetWidth) * static_cast<double>(metrics.xScale));
    const int sheetW = settings.sheetWidthUnits;
    const int sheetH = settings.sheetHeightUnits;

    // 4
    RecomputeVisible(view.viewScaleX);

    // 5
    // A negative sheet from a file stays smaller than any view: once
    // nothing is visible, doubling changes nothing.
    auto tooSmall = [&] {
        // True while the sheet takes less than half the view both ways. An 800 by 600 area at zoom
        // 0.125 shows 6400 by 4800 units; for a 1000 by 1000 sheet the zoom doubles to 0.25 and
        // then 0.5, where 2000 is no longer below 1200.
        return (view.visibleWidthUnits > 0 || view.visibleHeightUnits > 0) &&
               2 * sheetH < view.visibleHeightUnits && 2 * sheetW < view.visibleWidthUnits;
    };
    if (tooSmall()) {
        do {
            view.zoom = 2.0f * view.zoom;
            RecomputeVisible(view.zoom);
        } while (tooSmall());
        // After the loop, so the user sees one message however many doublings it took.
        Inform(viewWindow, kTooSmallText);
    }

    // 6
    if (sheetH * static_cast<double>(view.zoom) > kMaxUnits ||
        sheetW * static_cast<double>(view.zoom) > kMaxUnits) {
        // Takes back one ZoomIn step: a 10000-unit sheet at zoom 4 would need 40000 pixels, so the
        // zoom returns to 2.
        view.zoom = view.zoom / 2.0f;
        RecomputeVisible(view.zoom);
        Inform(viewWindow, kTooCloseText);
    }

    // 7
    view.viewScaleX = view.viewScaleY = view.zoom;

    // 8
    const int hx = std::max(view.visibleWidthUnits - sheetW, 0) / 2;
    const int mx = Margin(hx, view.viewScaleX, view.viewAreaWidth);
    const int hy = std::max(view.visibleHeightUnits - sheetH, 0) / 2;
    const int my = Margin(hy, view.viewScaleY, view.viewAreaHeight);

    // 9
    const int w = view.viewAreaWidth - 2 * mx;
    const int h = view.viewAreaHeight - 2 * my;
    // The bars lie just outside the view window, along its lower and right edges. The window keeps
    // the area's top left corner, so spare room falls to the right and below.
    const BarPlace hBar{view.viewAreaLeft, view.viewAreaTop + h, w, GetSystemMetrics(SM_CYHSCROLL)};
    const BarPlace vBar{view.viewAreaLeft + w, view.viewAreaTop, GetSystemMetrics(SM_CXVSCROLL), h};

    // 10: the WM_SIZE this sends calls LayoutView again, which finds the
    // sizes equal and stops.
    if (w != view.viewWidth || h != view.viewHeight) {
        MoveWindow(viewWindow, view.viewAreaLeft, view.viewAreaTop, w, h, TRUE);
        MoveBar(view.hwndHScroll, hBar);
        MoveBar(view.hwndVScroll, vBar);
    }

    // 11
    view.scrollX = static_cast<std::int16_t>(
        std::min<int>(view.scrollX, settings.sheetWidthUnits - view.visibleWidthUnits));
    // For a sheet that fits, the origin can drop to 0 or below here; UpdateBar then puts it back
    // to 1.
    view.scrollY = static_cast<std::int16_t>(
        std::min<int>(view.scrollY, settings.sheetHeightUnits - view.visibleHeightUnits));

    // 12, 13
    UpdateBar(&view.hwndHScroll, &view.hScrollOn, &view.scrollX, view.visibleWidthUnits,
              settings.sheetWidthUnits, SBS_HORZ, kHScrollId, hBar);
    UpdateBar(&view.hwndVScroll, &view.vScrollOn, &view.scrollY, view.visibleHeightUnits,
              settings.sheetHeightUnits, SBS_VERT, kVScrollId, vBar);

    // 14
    view.visibleRight = static_cast<std::int16_t>(
        std::min<int>(view.scrollX + view.visibleWidthUnits, settings.sheetWidthUnits));
    // Uses the origin as steps 11 to 13 left it, so it has to follow them.
    view.visibleBottom = static_cast<std::int16_t>(
        std::min<int>(view.scrollY + view.visibleHeightUnits, settings.sheetHeightUnits));

    // 15
    const double handle = 3.0 / static_cast<double>(view.viewScaleX);
    view.handleHalfWidth = view.handleHalfHeight = TruncTo16(handle > 2.0 ? handle : 2.0);
    const double tolerance = 5.0 / static_cast<double>(view.viewScaleX);
    view.hitToleranceX = view.hitToleranceY = TruncTo16(tolerance > 1.0 ? tolerance : 1.0);
}

// Sets no upper limit itself; LayoutView halves the zoom again when the sheet would grow too
// large.
void ZoomIn() {
    view.zoom = view.zoom * 2.0f;
    LayoutView(app.hwndView);
}

void ZoomOut() {
    view.zoom = std::max(view.zoom / 2.0f, kMinZoom);
    LayoutView(app.hwndView);
}

void ClearZoom() {
    view.zoom = 1.0f;
    LayoutView(app.hwndView);
}

// Starts at zoom 1 and halves until the whole sheet fits. For a 3000 by 2000 sheet in an 800 by
// 600 area it stops at 0.25, where 3200 by 2400 units are visible.
void ZoomToSheet() {
    view.zoom = 1.0f;
    // At zoom 1 a pixel is a unit, so the area's size serves as the visible extent.
    view.visibleWidthUnits = view.viewAreaWidth;
    view.visibleHeightUnits = view.viewAreaHeight;
    // The floor also ends the loop for a view area of no size.
    while ((settings.sheetHeightUnits > view.visibleHeightUnits ||
            settings.sheetWidthUnits > view.visibleWidthUnits) &&
           view.zoom > kMinZoom) {
        view.zoom = view.zoom / 2.0f;
        RecomputeVisible(view.zoom);
    }
    LayoutView(app.hwndView);
}

// Moves the origin and the window's pixels together, so only the uncovered strip needs painting.
// The code is a scroll bar code, and position matters only for SB_THUMBPOSITION.
void ScrollViewX(HWND viewWindow, WPARAM code, WORD position) {
    if (!view.hScrollOn) {
        return;
    }
    int d = 0;
    if (WantedChange(code, position, view.scrollX, view.visibleWidthUnits, settings.sheetWidthUnits,
                     metrics.logPixelsX, &d)) {
        d = ClampedChange(d, view.scrollX, view.visibleWidthUnits, settings.sheetWidthUnits);
        if (d != 0) {
            view.scrollX = static_cast<std::int16_t>(view.scrollX + d);
            // The contents move against the origin: 12 units to the right at zoom 2 shift the
            // pixels 24 to the left.
            ScrollWindow(viewWindow, TruncToInt(-d * static_cast<double>(view.viewScaleX)), 0,
                         nullptr, nullptr);
            SetScrollPos(view.hwndHScroll, SB_CTL, view.scrollX, TRUE);
        }
    }
    // TakePointer and drawing limits rely on this edge, so it follows the origin.
    view.visibleRight = static_cast<std::int16_t>(
        std::min<int>(view.scrollX + view.visibleWidthUnits, settings.sheetWidthUnits));
}

void ScrollViewY(HWND viewWindow, WPARAM code, WORD position) {
    if (!view.vScrollOn) {
        return;
    }
    int d = 0;
    if (WantedChange(code, position, view.scrollY, view.visibleHeightUnits,
                     settings.sheetHeightUnits, metrics.logPixelsY, &d)) {
        d = ClampedChange(d, view.scrollY, view.visibleHeightUnits, settings.sheetHeightUnits);
        if (d != 0) {
            view.scrollY = static_cast<std::int16_t>(view.scrollY + d);
            ScrollWindow(viewWindow, 0, TruncToInt(-d * static_cast<double>(view.viewScaleY)),
                         nullptr, nullptr);
            SetScrollPos(view.hwndVScroll, SB_CTL, view.scrollY, TRUE);
        }
    }
    view.visibleBottom = static_cast<std::int16_t>(
        std::min<int>(view.scrollY + view.visibleHeightUnits, settings.sheetHeightUnits));
}

// Posts the scroll messages, so the scrolling happens after this call returns; a key without a row
// does nothing.
void ScrollKeys(HWND viewWindow, UINT virtualKey) {
    for (const ScrollKey& row : scrollKeyTable) {
        if (row.key == virtualKey) {
            PostMessage(viewWindow, row.message, row.code, 0);
        }
    }
}

// Takes a rectangle in units and widens it by half a handle and a little more, so that handles on
// its edges are repainted too and truncation to pixels cuts nothing off.
void InvalidateUnitRect(HWND window, const RECT& units, BOOL erase) {
    auto unit = [](int v) { return static_cast<std::int16_t>(v); };
    const RECT pixels{
        UnitsToPixelsX(unit(units.left - view.handleHalfWidth - 2)),
        UnitsToPixelsY(unit(units.top - view.handleHalfHeight - 2)),
        UnitsToPixelsX(unit(units.right + view.handleHalfWidth + 1)),
        UnitsToPixelsY(unit(units.bottom + view.handleHalfHeight + 1)),
    };
    InvalidateRect(window, &pixels, erase);
}
