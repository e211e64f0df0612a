// The status window: the pointer position and the description of the
// object in hand, repainted field by field as they change.
#include "panels/status_window.h"

#include <cstdio>

#include "model/document.h"
#include "panels/collapse_box.h"
#include "panels/description.h"
#include "panels/panels.h"
#include "platform/drawing/gdi.h"
#include "state/app.h"

// Keeps a status bar in step with the pointer and the object description, repainting as little as
// it can. A notification compares the shared pointer or description globals with the copies held
// here, takes over what differs and invalidates that field. Painting reads the copies, not the
// globals, so a changed global shows up only after its notification. The rectangles are computed
// once, at window creation, so the metrics in app must be set before then.
StatusWindowState statusWindow;

// With S = 20, e = 16 and b = 8, a is 30 and the x value spans 54 to 110, the y value 142 to 198,
// and both lines start at 238.
StatusLayout ComputeStatusLayout() {
    const int S = app.smallBoxSize;
    const int e = app.lineHeight;
    const int b = app.aveCharWidth;
    const int a = S * 3 / 2;
    const int t1 = e / 4;
    const int t2 = e * 3 / 2;
    StatusLayout l;
    l.collapseBox = {0, 0, S, S};
    l.xLabel = {a, t1, a + 2 * b, t1 + e};
    l.xValue = {a + 3 * b, t1, a + 10 * b, t1 + e};
    l.yLabel = {a + 11 * b, t1, a + 13 * b, t1 + e};
    l.yValue = {a + 14 * b, t1, a + 21 * b, t1 + e};
    l.line1 = {a + 26 * b, t1, 800, t1 + e};
    l.line2 = {a + 26 * b, t2, 800, t2 + e};
    // Midway between the end of the y value and the start of the lines: (2 * 198 + 40) / 2 = 218
    // in the example above.
    l.separatorX = (2 * (a + 21 * b) + 5 * b) / 2;
    return l;
}

namespace {

bool Meets(const RECT& field, const RECT& update) {
    RECT common;
    return IntersectRect(&common, &field, &update) != 0;
}

// The rectangle comes by value because DrawText takes a pointer to a modifiable one.
void DrawField(HDC dc, const std::string& text, RECT field) {
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &field, DT_LEFT | DT_TOP);
}

// Inches from device units; the position counts as unsigned.
std::string InchText(std::int16_t units, int logPixels) {
    // A resolution of 0 or less becomes 1, which keeps the division defined; 144 units at 96 per
    // inch give 1.50.
    const double inches =
        static_cast<std::uint16_t>(units) / static_cast<double>(logPixels > 0 ? logPixels : 1);
    char text[64];
    std::snprintf(text, sizeof text, "%1.2f \"", inches);
    return text;
}

void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(hwnd, &ps);
    const StatusLayout& l = statusWindow.layout;
    // This is the bounding box of all pending invalid areas, so unchanged fields lying between two
    // changed ones may be drawn again.
    const RECT& update = ps.rcPaint;
    SetBkMode(dc, TRANSPARENT);
    const HGDIOBJ oldFont = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    if (Meets(l.xValue, update)) {
        DrawField(dc, InchText(statusWindow.shownX, metrics.logPixelsX), l.xValue);
    }
    if (Meets(l.yValue, update)) {
        DrawField(dc, InchText(statusWindow.shownY, metrics.logPixelsY), l.yValue);
    }
    if (Meets(l.line1, update)) {
        DrawField(dc, statusWindow.shownLine1, l.line1);
    }
    if (Meets(l.line2, update)) {
        DrawField(dc, statusWindow.shownLine2, l.line2);
    }
    RECT label = l.xLabel;
    DrawText(dc, "X:", -1, &label, DT_RIGHT);
    label = l.yLabel;
    DrawText(dc, "Y:", -1, &label, DT_RIGHT);
    // The old font goes back before EndPaint releases the device context.
    SelectObject(dc, oldFont);
    MoveTo(dc, l.separatorX, update.top);
    LineTo(dc, l.separatorX, update.bottom);
    DrawCollapseBox(dc);
    EndPaint(hwnd, &ps);
}

void TakeIfChanged(HWND hwnd, std::string* shown, const std::string& line, const RECT& field) {
    if (*shown != line) {
        *shown = line;
        // TRUE has the background erased first; the text is drawn transparently and would
        // otherwise land on top of the old text.
        InvalidateRect(hwnd, &field, TRUE);
    }
}

void TakeIfChanged(HWND hwnd, std::int16_t* shown, std::int16_t value, const RECT& field) {
    if (*shown != value) {
        *shown = value;
        InvalidateRect(hwnd, &field, TRUE);
    }
}

}  // namespace

LRESULT STATUSWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            statusWindow.layout = ComputeStatusLayout();
            app.hwndStatus = hwnd;
            return 0;
        case WM_DESTROY:
            app.hwndStatus = HWND();
            return 0;
        case WM_PAINT:
            Paint(hwnd);
            return 0;
        case WM_LBUTTONDOWN:
            if (InCollapseBox(lParam)) {
                // Posted rather than sent, so this handler returns before the command is carried
                // out.
                PostMessage(app.hwndMain, WM_COMMAND, 1017, 0);
            } else {
                MessageBeep(0);
            }
            return 0;
        case UM_POINTERMOVED:
            // Each coordinate is tested separately, so a purely horizontal move leaves the y field
            // alone.
            TakeIfChanged(hwnd, &statusWindow.shownX, pointer.pointerX, statusWindow.layout.xValue);
            TakeIfChanged(hwnd, &statusWindow.shownY, pointer.pointerY, statusWindow.layout.yValue);
            return 0;
        case UM_DESCRIPTIONCHANGED:
            TakeIfChanged(hwnd, &statusWindow.shownLine1, description.descriptionLine1,
                          statusWindow.layout.line1);
            TakeIfChanged(hwnd, &statusWindow.shownLine2, description.descriptionLine2,
                          statusWindow.layout.line2);
            return 0;
        case WM_CLOSE:
            DestroyWindow(hwnd);
            app.hwndStatus = HWND();
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}
