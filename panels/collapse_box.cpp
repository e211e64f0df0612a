/*
 * Draws the nested squares of the collapse box and hit-tests the area they fill, both sized by
 * app.smallBoxSize.
 */
#include "panels/collapse_box.h"

#include "platform/drawing/gdi.h"
#include "state/app.h"

void DrawCollapseBox(HDC dc) {
    int x = 0;
    int y = 0;
    int w = app.smallBoxSize - 1;
    int h = app.smallBoxSize - 1;
    // With smallBoxSize 16 the sides run 15, 11, 7, 3; then -1 ends the loop.
    while (w > 0 && h > 0) {
        Rectangle(dc, x, y, x + w, y + h);
        x += 2;
        y += 2;
        w -= 4;
        h -= 4;
    }
}

bool InCollapseBox(LPARAM mousePoint) {
    // Through short, so that points left of or above the window stay negative.
    const int x = static_cast<short>(LOWORD(static_cast<DWORD>(mousePoint)));
    const int y = static_cast<short>(HIWORD(static_cast<DWORD>(mousePoint)));
    return x >= 0 && x < app.smallBoxSize && y >= 0 && y < app.smallBoxSize;
}
