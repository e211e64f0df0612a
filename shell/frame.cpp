// The frame window procedure.
#include "shell/frame.h"

#include <cstdint>
#include <string>

#include "files/document_name.h"
#include "files/open_command.h"
#include "model/document.h"
#include "model/object_buffer.h"
#include "platform/drawing/printer.h"
#include "platform/system/help.h"
#include "platform/windowing/dialog.h"
#include "platform/windowing/menu.h"
#include "resources/pictures.h"
#include "shell/commands.h"
#include "state/app.h"
#include "view/view_transform.h"

namespace {

// Items whose choice the objects window also offers show its picture;
// column breaks of the resource stay.
void GivePicturesToMenu(HMENU menu) {
    // Walks the menu by position and calls itself for each popup, so nested menus are covered.
    // Popup entries keep their own text, and only the commands inside them can get a picture.
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        const UINT position = static_cast<UINT>(i);
        if (HMENU popup = GetSubMenu(menu, i)) {
            GivePicturesToMenu(popup);
            continue;
        }
        const UINT id = GetMenuItemID(menu, i);
        // An item with no picture name, or whose picture cannot be found, keeps its text.
        const char* name = PictureForCommand(id);
        if (name == nullptr) {
            continue;
        }
        const HBITMAP picture = ToolboxPicture(name);
        if (!picture) {
            continue;
        }
        // ModifyMenu replaces the item's flags as a whole, so the break bits are read first and
        // passed back in. The command number is also passed again, which keeps the item working as
        // before.
        const UINT breaks =
            GetMenuState(menu, position, MF_BYPOSITION) & (MF_MENUBARBREAK | MF_MENUBREAK);
        ModifyMenu(menu, position, MF_BYPOSITION | MF_BITMAP | breaks, id, picture);
    }
}

void CreateChildren(HWND frame) {
    // The view starts with no size; the LayoutFrame calls that follow give it its place once
    // app.hwndView is set.
    const HWND viewWindow =
        CreateWindow("Quillmar20_View", "Quillmar View", WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER, 0,
                     0, 0, 0, frame, HMENU(1), app.hInstance, nullptr);
    ShowWindow(viewWindow, SW_SHOWNORMAL);
    // Each command toggles its flag, so clearing first leaves it expanded.
    app.statusExpanded = 0;
    // Sent rather than posted, so the toggle has finished before the next statement runs.
    SendMessage(frame, WM_COMMAND, 1017, 0);
    app.objectsExpanded = 0;
    SendMessage(frame, WM_COMMAND, 1018, 0);
    ShowWindow(viewWindow, SW_SHOWNORMAL);
}

}  // namespace

// Leaving the switch with break leads to refreshFontMenus and a result of 0, while a return skips
// both, so each new case has to choose its exit deliberately. Start-up is a chain of posted
// messages: WM_CREATE posts UM_INIT, which posts UM_CREATECHILDREN, which posts UM_OPENCOMMANDLINE
// if a file was named and starts the font-menus timer.
LRESULT MAINWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            app.hwndMain = hwnd;
            app.fontsMenuBuilt = 1;
            // While this is set, RefreshFontMenus returns at once, so the refresh at the end of
            // this and the following messages does not enumerate the printer's fonts.
            app.fontMenusDeferred = 1;
            PostMessage(hwnd, UM_INIT, 0, 0);
            break;
        case UM_INIT:
            // Marks the Fonts menu as out of date; the build itself waits for the end of the
            // deferral.
            app.fontsMenuBuilt = 0;
            GivePicturesToMenu(app.hMainMenu);
            GivePicturesToMenu(app.hSideMenu);
            UpdatePrinterMetrics();
            // The Sizes menu of WM_CREATE was worked out before the
            // printer's resolution was known.
            forgetSizesMenuFace();
            PostMessage(hwnd, UM_CREATECHILDREN, 0, 0);
            break;
        case UM_CREATECHILDREN:
            CreateChildren(hwnd);
            if (!app.commandLineFile.empty()) {
                PostMessage(hwnd, UM_OPENCOMMANDLINE, 0, 0);
            }
            SetTimer(hwnd, kFontMenusTimer, 0, nullptr);
            break;
        case WM_TIMER:
            // Timers with another number are not the frame's and go to the default handling,
            // without a refresh.
            if (wParam != kFontMenusTimer) {
                return DefWindowProc(hwnd, msg, wParam, lParam);
            }
            // Start-up's messages and paints are done, the drawing is on
            // screen; the refresh below builds both menus.
            KillTimer(hwnd, kFontMenusTimer);
            app.fontMenusDeferred = 0;
            break;
        case WM_SIZE:
            app.clientWidth = LOWORD(static_cast<DWORD>(lParam));
            app.clientHeight = HIWORD(static_cast<DWORD>(lParam));
            LayoutFrame();
            break;
        case UM_LAYOUT:
            LayoutFrame();
            break;
        case WM_CLOSE:
            // A document without changes closes without a question. Cancel leaves the window
            // standing; any other answer goes on to destroy it.
            if (objects.documentDirty && askSaveChanges(hwnd, currentFileName) == IDCANCEL) {
                break;
            }
            DestroyWindow(hwnd);
            break;
        case WM_QUERYENDSESSION:
            if (objects.documentDirty && askSaveChanges(hwnd, currentFileName) == IDCANCEL) {
                break;  // refused: 0
            }
            // Returns directly, since the shared exit would answer 0 and so refuse to end the
            // session.
            return 1;
        case WM_DESTROY:
            // Tells the help program that this window no longer needs it, before the quit message
            // ends the message loop.
            WinHelp(hwnd, app.helpFilePath.c_str(), HELP_QUIT, 0);
            PostQuitMessage(0);
            break;
        case WM_WININICHANGE:
        case WM_DEVMODECHANGE:
            // The printer entry is renewed before the metrics that depend on the printer. Clearing
            // the face and the built flag then makes the refresh below the switch rebuild both
            // menus, unless they are still deferred.
            RefreshDefaultPrinterEntry();
            UpdatePrinterMetrics();
            forgetSizesMenuFace();
            app.fontsMenuBuilt = 0;
            break;
        case WM_FONTCHANGE:
            forgetSizesMenuFace();
            app.fontsMenuBuilt = 0;
            break;
        case WM_COMMAND: {
            const UINT command = LOWORD(wParam);
            // The range 400 to 590 holds the face, Any Size and size commands. Other commands
            // return the dispatcher's own result and skip the refresh.
            if (command < 400 || command > 590) {
                return ExecuteCommand(hwnd, command);
            }
            // Faces and sizes change what the font menus show.
            ExecuteCommand(hwnd, command);
            break;
        }
        case WM_HSCROLL:
        case WM_VSCROLL:
            // The scroll bars are the frame's children; the view scrolls.
            PostMessage(app.hwndView, msg, wParam, lParam);
            break;
        case WM_INITMENUPOPUP:
            // The high word is nonzero for the window's system menu, which has no program items to
            // update. The low word is the popup's position, which FontMenuCheckMarks needs.
            if (HIWORD(static_cast<DWORD>(lParam)) == 0) {
                UpdateMenuState(HMENU(static_cast<std::uint32_t>(wParam)),
                                LOWORD(static_cast<DWORD>(lParam)));
            }
            break;
        case WM_LBUTTONDOWN:
            MessageBeep(0);
            break;
        case WM_KEYDOWN:
            break;
        case WM_RENDERFORMAT:
            renderClipboardFormat(hwnd, static_cast<UINT>(wParam));
            break;
        case WM_RENDERALLFORMATS:
            renderAllClipboardFormats(hwnd);
            break;
        case WM_DESTROYCLIPBOARD:
            clipboardDestroyed(hwnd);
            break;
        case UM_REMEASURE:
            if (app.hwndView) {
                InvalidateRect(app.hwndView, nullptr, TRUE);
                LayoutView(app.hwndView);
            }
            break;
        case UM_FONTCHANGED:
            break;
        case UM_BUFFERCORRUPT:
            if (app.bufferCorruptReported) {
                break;
            }
            // Set before the box opens, because the box lets paints through and each could report
            // the same corruption again.
            app.bufferCorruptReported = 1;
            MessageBox(hwnd, "Object buffer is corrupt\nMust start from scratch.",
                       "Quillmar - ERROR", MB_OK);
            PostMessage(hwnd, WM_COMMAND, 100, 0);
            break;
        case UM_OPENCOMMANDLINE:
            if (!app.commandLineFile.empty()) {
                // The name is copied and cleared before the file is opened, so a repeated message
                // finds nothing left to open.
                const std::string name = app.commandLineFile;
                app.commandLineFile.clear();
                OpenDrawingFile(name);
            }
            break;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    // Anything the frame handled itself may have changed the printer or the
    // current face.
    refreshFontMenus(hwnd);
    return 0;
}
