// The program's entry routine: start-up, the message loop, the end.
#include "shell/entry.h"

#include "platform/menu.h"
#include "shell/app.h"
#include "shell/init.h"

int QuillmarMain(HINSTANCE instance, HINSTANCE previous, const char*, int show) {
    // A second instance uses the classes of the first.
    if (!previous && !RegisterWindowClasses(instance)) {
        return 0;
    }
    if (!InitInstance(instance, show)) {
        return 0;
    }
    MSG msg;
    while (GetMessage(&msg, HWND(), 0, 0)) {
        if (!TranslateAccelerator(app.hwndMain, app.hAccel, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    Shutdown();
    return static_cast<int>(msg.wParam);
}
