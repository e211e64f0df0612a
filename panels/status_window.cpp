// The status window, so far only placed, painted with its collapse box and
// collapsed; the position and the object description come with the
// side-window issue.
#include "panels/collapse_box.h"
#include "panels/panels.h"
#include "platform/gdi.h"
#include "shell/app.h"

LRESULT STATUSWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            app.hwndStatus = hwnd;
            return 0;
        case WM_DESTROY:
            app.hwndStatus = HWND();
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC dc = BeginPaint(hwnd, &ps);
            DrawCollapseBox(dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_LBUTTONDOWN:
            if (InCollapseBox(lParam)) {
                PostMessage(app.hwndMain, WM_COMMAND, 1017, 0);
            }
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}
