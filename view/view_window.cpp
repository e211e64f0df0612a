#include "view/view_window.h"

#include <cstdint>

#include "shell/app.h"
#include "view/view_paint.h"
#include "view/view_transform.h"

LRESULT VIEWWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            app.hwndView = hwnd;
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_SIZE:
            view.viewWidth = static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam)));
            view.viewHeight =
                static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(lParam)));
            LayoutView(hwnd);
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_PAINT:
            PaintView(hwnd);
            return 0;
        case WM_TIMER:
            if (wParam == kGridDotsTimer) {
                GridDotsTimer(hwnd);
                return 0;
            }
            return DefWindowProc(hwnd, msg, wParam, lParam);
        case UM_GRIDDOTS:
            StartGridDots(hwnd);
            return 0;
        case WM_KEYDOWN:
            ScrollKeys(hwnd, static_cast<UINT>(wParam));
            return 0;
        case WM_HSCROLL:
            ScrollViewX(hwnd, wParam, LOWORD(static_cast<std::uintptr_t>(lParam)));
            UpdateWindow(hwnd);
            return 0;
        case WM_VSCROLL:
            ScrollViewY(hwnd, wParam, LOWORD(static_cast<std::uintptr_t>(lParam)));
            UpdateWindow(hwnd);
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}
