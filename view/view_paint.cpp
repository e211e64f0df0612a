#include "view/view_paint.h"

#include "platform/window.h"

void PaintView(HWND viewWindow) {
    // Drawing the sheet and its objects comes later; until then painting
    // only validates, so the window does not ask again.
    PAINTSTRUCT ps;
    BeginPaint(viewWindow, &ps);
    EndPaint(viewWindow, &ps);
}
