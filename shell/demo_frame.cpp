// A small frame that exercises the windowing layer until the real frame
// window takes its place: a menu bar, accelerators, painting, a message box
// and the help window.
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/help.h"
#include "platform/menu.h"
#include "platform/window.h"
#include "shell/entry.h"

namespace {

// Commands from the menu and from the accelerators both arrive as WM_COMMAND. Messages not handled
// here must reach DefWindowProc, which also turns WM_CLOSE into the destruction of the window.
LRESULT DemoFrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_COMMAND:
            switch (wParam) {
                case 107:
                    PostMessage(hwnd, WM_CLOSE, 0, 0);
                    return 0;
                case 1035:
                    WinHelp(hwnd, "qhelp21.hlp", HELP_INDEX, 0);
                    return 0;
                case 1034:
                    MessageBox(hwnd, "Quillmar 2.1\nA vector drawing program.", "Quillmar",
                               MB_OK | MB_ICONINFORMATION);
                    return 0;
                default:
                    MessageBeep(0);
                    return 0;
            }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // BeginPaint also clears the update region; without it WM_PAINT would keep coming.
            // EndPaint has to follow on the same window.
            HDC dc = BeginPaint(hwnd, &ps);
            RECT client;
            GetClientRect(hwnd, &client);
            // Leaves a margin of 20 on each side: a client area of 400 by 300 gives a sheet from
            // (20, 20) to (380, 280).
            RECT sheet{20, 20, client.right - 20, client.bottom - 20};
            FillRect(dc, &sheet, GetStockObject(WHITE_BRUSH));
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_DESTROY:
            WinHelp(hwnd, "qhelp21.hlp", HELP_QUIT, 0);
            // Ends the message loop in QuillmarMain, with 0 as the exit code.
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

int QuillmarMain(HINSTANCE instance, HINSTANCE previous, const char*, int show) {
    // A later instance finds the class already registered by the first.
    if (!previous) {
        WNDCLASS wc;
        // The sheet's size follows the client area, so any change of size must repaint all of it.
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = DemoFrameProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
        wc.hbrBackground = SysColorBrush(COLOR_APPWORKSPACE);
        wc.lpszClassName = "Quillmar20";
        if (!RegisterClass(&wc)) {
            return 0;
        }
    }
    HMENU menu = LoadMenu(instance, "DemoMenu");
    HWND frame =
        CreateWindow("Quillmar20", "Quillmar - (untitled)", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, HWND(), menu, instance, nullptr);
    if (!frame) {
        return 0;
    }
    ShowWindow(frame, show);
    UpdateWindow(frame);
    HACCEL accel = LoadAccelerators(instance, "DemoAccelerators");
    MSG msg;
    // GetMessage returns 0 on WM_QUIT. A key press taken as an accelerator has already become a
    // command and must not be dispatched again.
    while (GetMessage(&msg, HWND(), 0, 0)) {
        if (!TranslateAccelerator(frame, accel, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    // The last message is WM_QUIT, whose wParam holds the code given to PostQuitMessage.
    return static_cast<int>(msg.wParam);
}
