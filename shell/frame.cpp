// The frame window procedure and the command dispatcher.
#include "shell/frame.h"

#include "files/open_command.h"
#include "model/document.h"
#include "model/object_buffer.h"
#include "model/selection.h"
#include "platform/dialog.h"
#include "platform/help.h"
#include "platform/menu.h"
#include "resources/pictures.h"
#include "shell/app.h"
#include "view/view_transform.h"

namespace {

// Items whose choice the objects window also offers show its picture;
// column breaks of the resource stay.
void GivePicturesToMenu(HMENU menu) {
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        const UINT position = static_cast<UINT>(i);
        if (HMENU popup = GetSubMenu(menu, i)) {
            GivePicturesToMenu(popup);
            continue;
        }
        const UINT id = GetMenuItemID(menu, i);
        const char* name = PictureForCommand(id);
        if (name == nullptr) {
            continue;
        }
        const HBITMAP picture = ToolboxPicture(name);
        if (!picture) {
            continue;
        }
        const UINT breaks =
            GetMenuState(menu, position, MF_BYPOSITION) & (MF_MENUBARBREAK | MF_MENUBREAK);
        ModifyMenu(menu, position, MF_BYPOSITION | MF_BITMAP | breaks, id, picture);
    }
}

void CreateChildren(HWND frame) {
    const HWND viewWindow =
        CreateWindow("Quillmar20_View", "Quillmar View", WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER, 0,
                     0, 0, 0, frame, HMENU(1), app.hInstance, nullptr);
    ShowWindow(viewWindow, SW_SHOWNORMAL);
    // Each command toggles its flag, so clearing first leaves it expanded.
    app.statusExpanded = 0;
    SendMessage(frame, WM_COMMAND, 1017, 0);
    app.objectsExpanded = 0;
    SendMessage(frame, WM_COMMAND, 1018, 0);
    ShowWindow(viewWindow, SW_SHOWNORMAL);
}

void ToggleSideWindow(WORD* expanded, HWND existing, const char* className, const char* title) {
    *expanded = *expanded ? 0 : 1;
    if (!existing) {
        const HWND side = CreateWindow(className, title, WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER, 0,
                                       0, 0, 0, app.hwndMain, HMENU(), app.hInstance, nullptr);
        ShowWindow(side, SW_SHOWNORMAL);
    }
    PostMessage(app.hwndMain, UM_LAYOUT, 0, 0);
}

}  // namespace

LRESULT ExecuteCommand(HWND hwnd, UINT command) {
    switch (command) {
        case 107:
            PostMessage(hwnd, WM_CLOSE, 0, 0);
            return 0;
        case 1017:
            ToggleSideWindow(&app.statusExpanded, app.hwndStatus, "Quillmar20_Status",
                             "Quillmar Status");
            return 0;
        case 1018:
            ToggleSideWindow(&app.objectsExpanded, app.hwndObjects, "Quillmar20_Objects",
                             "Quillmar Objects");
            return 0;
        case 1035:
            WinHelp(hwnd, app.helpFilePath.c_str(), HELP_INDEX, 0);
            return 0;
        case 1036:
            WinHelp(hwnd, "WINHELP.HLP", HELP_INDEX, 0);
            return 0;
        default:
            // The other commands arrive with the issues that own them.
            return 0;
    }
}

LRESULT MAINWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            app.hwndMain = hwnd;
            app.fontsMenuBuilt = 1;
            PostMessage(hwnd, UM_INIT, 0, 0);
            return 0;
        case UM_INIT:
            app.fontsMenuBuilt = 0;
            GivePicturesToMenu(app.hMainMenu);
            GivePicturesToMenu(app.hSideMenu);
            UpdatePrinterMetrics();
            PostMessage(hwnd, UM_CREATECHILDREN, 0, 0);
            return 0;
        case UM_CREATECHILDREN:
            CreateChildren(hwnd);
            if (!app.commandLineFile.empty()) {
                PostMessage(hwnd, UM_OPENCOMMANDLINE, 0, 0);
            }
            return 0;
        case WM_SIZE:
            app.clientWidth = LOWORD(static_cast<DWORD>(lParam));
            app.clientHeight = HIWORD(static_cast<DWORD>(lParam));
            LayoutFrame();
            return 0;
        case UM_LAYOUT:
            LayoutFrame();
            return 0;
        case WM_CLOSE:
            // The unsaved-changes question comes with the file commands.
            DestroyWindow(hwnd);
            return 0;
        case WM_QUERYENDSESSION:
            return 1;
        case WM_DESTROY:
            WinHelp(hwnd, app.helpFilePath.c_str(), HELP_QUIT, 0);
            PostQuitMessage(0);
            return 0;
        case WM_COMMAND:
            return ExecuteCommand(hwnd, static_cast<UINT>(wParam));
        case WM_HSCROLL:
        case WM_VSCROLL:
            // The scroll bars are the frame's children; the view scrolls.
            PostMessage(app.hwndView, msg, wParam, lParam);
            return 0;
        case WM_LBUTTONDOWN:
            MessageBeep(0);
            return 0;
        case WM_KEYDOWN:
            return 0;
        case UM_REMEASURE:
            if (app.hwndView) {
                InvalidateRect(app.hwndView, nullptr, TRUE);
                LayoutView(app.hwndView);
            }
            return 0;
        case UM_FONTCHANGED:
            return 0;
        case UM_BUFFERCORRUPT:
            MessageBox(hwnd, "Object buffer is corrupt\nMust start from scratch.",
                       "Quillmar - ERROR", MB_OK);
            // Until the New command arrives with the file commands, the
            // buffer is emptied the way New empties it.
            EmptyObjectBuffer();
            selection.selectedCount = 0;
            InvalidateRect(app.hwndView, nullptr, TRUE);
            return 0;
        case UM_OPENCOMMANDLINE:
            if (!app.commandLineFile.empty()) {
                const std::string name = app.commandLineFile;
                app.commandLineFile.clear();
                OpenDrawingFile(name);
            }
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}
