// A frame and the real view window for the view's tests and benchmark.
#pragma once

#include "model/document.h"
#include "platform/drawing/gdi.h"
#include "platform/harness/harness.h"
#include "platform/windowing/window.h"
#include "state/app.h"
#include "view/view_paint.h"
#include "view/view_transform.h"
#include "view/view_window.h"

namespace viewtest {

// Reports of a corrupt buffer that reached the frame.
inline int corruptReports = 0;

// Paints nothing of its own, hands the scroll bars' messages to the view
// as the frame does, and counts corrupt-buffer reports.
inline LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_HSCROLL:
        case WM_VSCROLL:
            return SendMessage(app.hwndView, msg, wParam, lParam);
        case UM_BUFFERCORRUPT:
            ++corruptReports;
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// The start-up values of everything the view reads.
inline void ResetViewState() {
    view = ViewTransform{};
    settings = DocumentSettings{};
    metrics = DeviceMetrics{};
    current = CurrentAttributes{};
    gridDots = GridDotJob{};
    app = AppWindows{};
    corruptReports = 0;
}

// A shown 1000 by 800 frame with the view window as its child.
inline void CreateFrameAndView(DWORD viewStyle = WS_CHILD | WS_VISIBLE) {
    WNDCLASS frame;
    frame.lpfnWndProc = FrameProc;
    frame.lpszClassName = "ViewTestFrame";
    RegisterClass(&frame);
    WNDCLASS viewClass;
    viewClass.style = CS_HREDRAW | CS_VREDRAW;
    viewClass.lpfnWndProc = VIEWWNDPROC;
    viewClass.hbrBackground = GetStockObject(WHITE_BRUSH);
    viewClass.lpszClassName = "Quillmar20_View";
    RegisterClass(&viewClass);
    app.hwndMain = CreateWindow("ViewTestFrame", "Quillmar", WS_OVERLAPPEDWINDOW, 0, 0, 1000, 800,
                                nullptr, nullptr, nullptr, nullptr);
    ShowWindow(app.hwndMain, SW_SHOW);
    CreateWindow("Quillmar20_View", nullptr, viewStyle, 0, 0, 0, 0, app.hwndMain, nullptr, nullptr,
                 nullptr);
}

// Gives the view an area of its own and lays it out there.
inline void LayOutViewArea(int width, int height) {
    view.viewAreaWidth = static_cast<std::int16_t>(width);
    view.viewAreaHeight = static_cast<std::int16_t>(height);
    LayoutView(app.hwndView);
}

// Ticks timer 2 until the grid-dot job has drawn its last row (one tick
// draws every row while nothing waits); false if it never ends.
inline bool FinishGridDots() {
    for (int tick = 0; tick < 20 && gridDots.gridDotsPending != 0; ++tick) {
        harness::Advance(kGridDotsInterval);
    }
    return gridDots.gridDotsPending == 0;
}

}  // namespace viewtest
