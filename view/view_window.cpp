/*
 * Routes the view window's messages to the layout, painting, scrolling and mouse code. The new
 * client size passes through the shared view object, while the window handle is published in app.
 * Messages and timer ids without a case of their own go to DefWindowProc.
 */
#include "view/view_window.h"

#include <cstdint>

#include "state/app.h"
#include "view/handles.h"
#include "view/mouse.h"
#include "view/view_paint.h"
#include "view/view_transform.h"

LRESULT VIEWWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            // WM_CREATE arrives before the window creation call returns, so the handle is
            // available from here on.
            app.hwndView = hwnd;
            return 0;
        case WM_DESTROY:
            // Posts WM_QUIT, so destroying this window ends the thread's message loop.
            PostQuitMessage(0);
            return 0;
        case WM_SIZE:
            // The low word is the width, the high word the height: 0x01E00280 gives 640 by 480.
            // Both are stored before LayoutView runs.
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
            if (wParam == kAutoScrollTimer) {
                return ViewAutoScroll(hwnd);
            }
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
        case WM_VSCROLL:
            return ViewScroll(hwnd, msg, wParam, lParam);
        case WM_LBUTTONDOWN:
            return ViewButtonDown(hwnd, wParam, lParam);
        case WM_MOUSEMOVE:
            return ViewMouseMove(hwnd, wParam, lParam);
        case WM_LBUTTONUP:
            return ViewButtonUp(hwnd, wParam, lParam);
        case UM_OBJECTHIT:
            return ViewObjectHit(hwnd);
        case UM_HANDLEHIT:
            return ViewHandleHit(hwnd);
        case UM_EDITTEXT:
            return ViewEditText(hwnd, lParam);
        case UM_EDITTEXTLATER:
            // Only records the request; no editing starts while this message is handled.
            tracking.editTextPending = 1;
            return 0;
        case UM_BEGINMOVE:
            return ViewBeginMove(hwnd);
        case UM_BEGINTRACK:
            return ViewBeginTrack(hwnd);
        case UM_DRAWTRACK:
            return ViewDrawTrack(hwnd);
        case UM_VIEWRESERVED:
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}
