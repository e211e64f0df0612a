// The objects window, so far only placed, painted with its collapse box and
// collapsed; the toolbox cells come with the side-window issue.
#include "panels/collapse_box.h"
#include "panels/panels.h"
#include "platform/gdi.h"
#include "shell/app.h"

LRESULT OBJECTWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            app.hwndObjects = hwnd;
            return 0;
        case WM_DESTROY:
            app.hwndObjects = HWND();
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
                PostMessage(app.hwndMain, WM_COMMAND, 1018, 0);
            }
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}
