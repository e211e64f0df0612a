// Start-up: the window classes, InitInstance in its order, and Shutdown.
#include "shell/init.h"

#include <string>

#include "clipboard/clipboard.h"
#include "dialogs/dialogs.h"
#include "files/file_commands.h"
#include "files/frame_title.h"
#include "model/object_buffer.h"
#include "panels/panels.h"
#include "platform/drawing/gdi.h"
#include "platform/system/clipboard.h"
#include "platform/windowing/dialog.h"
#include "platform/windowing/menu.h"
#include "print/printer.h"
#include "resources/pictures.h"
#include "shell/font_menus.h"
#include "shell/frame.h"
#include "shell/intro.h"
#include "state/app.h"
#include "view/view_window.h"

namespace {

// What differs between the window classes; style, cursor and instance are the same for all of them
// and are set in the loop.
struct ClassEntry {
    const char* name;
    WNDPROC proc;
    bool appIcon;
    HBRUSH background;
};

}  // namespace

bool RegisterWindowClasses(HINSTANCE instance) {
    const HBRUSH white = GetStockObject(WHITE_BRUSH);
    const HBRUSH workspace = SysColorBrush(COLOR_APPWORKSPACE);
    const ClassEntry classes[] = {
        {"Quillmar20", MAINWNDPROC, true, workspace},
        {"Quillmar20_Intro", INTROWNDPROC, false, white},
        {"Quillmar20_View", VIEWWNDPROC, false, white},
        {"Quillmar20_Status", STATUSWNDPROC, false, white},
        {"Quillmar20_Objects", OBJECTWNDPROC, false, workspace},
    };
    // Registration stops at the first failure, and classes already registered by then stay
    // registered.
    for (const ClassEntry& c : classes) {
        WNDCLASS wc;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = c.proc;
        wc.hInstance = instance;
        wc.hIcon = c.appIcon ? LoadIcon(instance, "AppIcon") : HICON();
        wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
        wc.hbrBackground = c.background;
        wc.lpszClassName = c.name;
        if (!RegisterClass(&wc)) {
            return false;
        }
    }
    return true;
}

// The order matters. The install calls must precede the frame, because even its WM_CREATE ends in
// a call through refreshFontMenus. The pictures must exist before UM_INIT puts them into the
// menus, and the text measures must be ready before UM_CREATECHILDREN lays out the child windows.
// Posted messages wait for the message loop, which leaves time for the steps after CreateWindow.
bool InitInstance(HINSTANCE instance, int show) {
    app.hInstance = instance;
    InstallDialogs();
    InstallFileCommands();
    InstallClipboardCommands();
    InstallPrinting();
    InstallFontMenus();
    if (!CreateToolboxPictures()) {
        return false;
    }

    app.hMainMenu = LoadMenu(instance, "MainMenu");
    // Loaded for its popups only, and kept apart from the frame's own menu bar.
    app.hSideMenu = LoadMenu(instance, "SideMenu");

    // WM_CREATE stores hwndMain and posts UM_INIT.
    const HWND frame =
        CreateWindow("Quillmar20", "Quillmar", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                     CW_USEDEFAULT, CW_USEDEFAULT, HWND(), app.hMainMenu, instance, nullptr);
    if (!frame) {
        return false;
    }

    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    const HDC dc = GetDC(frame);
    // The measures belong to the font selected at this moment, so it has to be chosen before
    // GetTextMetrics.
    SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    ReleaseDC(frame, dc);
    app.lineHeight = tm.tmHeight + tm.tmExternalLeading;
    // One and a half lines, rounded down: a line height of 13 gives a box of 19.
    app.smallBoxSize = app.lineHeight * 3 / 2;
    app.maxCharWidth = tm.tmMaxCharWidth;
    app.aveCharWidth = tm.tmAveCharWidth;

    // Our layer has no class-specific style bits: caption and border say
    // the same.
    const int w = 50 * app.maxCharWidth;
    const int h = 20 * app.lineHeight;
    const HWND intro = CreateWindow(
        "Quillmar20_Intro", "Welcome to Quillmar", WS_OVERLAPPED | WS_CAPTION | WS_BORDER,
        (screenWidth - w) / 2, (screenHeight - h) / 2, w, h, frame, HMENU(), instance, nullptr);
    if (!intro) {
        return false;
    }

    // Needs app.hwndMain, which WM_CREATE has stored by now.
    UpdateFrameTitle();

    // Allocated before the windows are shown, so that a failure ends start-up with a message
    // instead of a half-working frame.
    if (!AllocateObjectBlocks()) {
        MessageBox(frame, "Out of Memory,\nUnable to Run Quillmar.", "Quillmar - ERROR", MB_OK);
        return false;
    }

    ShowWindow(frame, show);
    ShowWindow(intro, SW_SHOW);
    // UpdateWindow paints at once instead of waiting for the message loop, and the welcome window
    // comes first.
    UpdateWindow(intro);
    UpdateWindow(frame);

    app.privateClipboardFormat = RegisterClipboardFormat(kPrivateClipboardFormatName);
    app.hAccel = LoadAccelerators(instance, "MainAccelerators");

    std::string directory;
    ProgramDirectory(&directory);
    // The parts are joined without a separator, so the directory has to end with one.
    app.helpFilePath = directory + "qhelp21.hlp";
    return true;
}

void Shutdown() {
    // Releases in the reverse order of InitInstance, which made the pictures before the blocks.
    FreeObjectBlocks();
    // The menu items show these same pictures.
    DeleteToolboxPictures();
}
