// The objects window: shows the tool and attributes as pictures and turns
// clicks into commands or popups for the frame; all the work is done there.
#include "panels/objects_window.h"

#include <cstdio>
#include <string>
#include <utility>

#include "model/document.h"
#include "panels/collapse_box.h"
#include "panels/description.h"
#include "panels/panels.h"
#include "platform/drawing/gdi.h"
#include "platform/windowing/menu.h"
#include "resources/pictures.h"
#include "state/app.h"
#include "view/view_modes.h"
#include "view/view_transform.h"

ObjectsWindowState objectsWindow;

// Places seven rows of two 32-pixel cells below the collapse box, 36 pixels from one row to the
// next. Even indexes are the left column and odd ones the right. With smallBoxSize 16, row 2
// starts at 16 + 72 = 88, so cells[5] is (33, 88, 65, 120).
ObjectsLayout ComputeObjectsLayout(int smallBoxSize) {
    const int S = smallBoxSize;
    ObjectsLayout l;
    l.collapseBox = {0, 0, S, S};
    for (int row = 0; row < 7; ++row) {
        const int top = S + row * 36;
        const int bottom = top + 32;
        l.cells[2 * row] = {0, top, 32, bottom};
        l.cells[2 * row + 1] = {33, top, 65, bottom};
    }
    // These split the lower half of a cell into two 16-pixel squares. For the cell (33, 88, 65,
    // 120) they are (33, 104, 49, 120) and (49, 104, 65, 120), the places where CreateCounter puts
    // its arrows.
    auto lowerLeft = [](const RECT& c) { return RECT{c.left, c.top + 16, c.right - 16, c.bottom}; };
    auto lowerRight = [](const RECT& c) {
        return RECT{c.left + 16, c.top + 16, c.right, c.bottom};
    };
    l.sheetUp = lowerLeft(l.cells[5]);
    l.sheetDown = lowerRight(l.cells[5]);
    l.zoomUp = lowerLeft(l.cells[7]);
    l.zoomDown = lowerRight(l.cells[7]);
    return l;
}

namespace {

// The menu item that shows the same choice carries the same picture, so
// the commands name the pictures; a value outside its range has none.
HBITMAP PictureOfCommand(UINT command) {
    const char* name = PictureForCommand(command);
    return name != nullptr ? ToolboxPicture(name) : HBITMAP();
}

// Kinds 13 to 20 map to commands 313 to 320.
HBITMAP ToolPicture() {
    const WORD kind = current.currentKind;
    return kind >= 13 && kind <= 20 ? PictureOfCommand(kind + 300u) : HBITMAP();
}

// Follows the same precedence as curPenCommand: a nonzero style hides the width. Styles 1 to 5
// give 711 to 715, widths 1 to 3 give 701 to 703.
HBITMAP PenPicture() {
    if (current.curPenStyle != 0) {
        const WORD style = current.curPenStyle;
        return style <= 5 ? PictureOfCommand(710u + style) : HBITMAP();
    }
    const WORD width = current.curPenWidth;
    return width >= 1 && width <= 3 ? PictureOfCommand(700u + width) : HBITMAP();
}

HBITMAP BrushPicture() {
    // The brush value is unsigned, so the upper bound alone limits it to commands 800 to 805.
    return current.curBrush <= 5 ? PictureOfCommand(800u + current.curBrush) : HBITMAP();
}

HBITMAP Rop2Picture() {
    const WORD rop2 = current.curRop2;
    return rop2 >= 1 && rop2 <= 16 ? PictureOfCommand(900u + rop2) : HBITMAP();
}

// The order must match ComputeObjectsLayout: the left cell of a row names the group, the right one
// shows its present value. Cells 5 and 7 show the window's own counter bitmaps, whose numbers
// Paint must have redrawn before it copies them.
void ChoosePictures(HBITMAP pictures[kToolboxCells]) {
    pictures[0] = ToolboxPicture("cm_select");
    pictures[1] = ToolboxPicture(modes.selectBoxMode ? "sel_window" : "sel_object");
    pictures[2] = ToolboxPicture("cm_add");
    pictures[3] = ToolPicture();
    pictures[4] = ToolboxPicture("cm_sheet");
    pictures[5] = objectsWindow.sheetCounter;
    pictures[6] = ToolboxPicture("cm_zoom");
    pictures[7] = objectsWindow.zoomCounter;
    pictures[8] = ToolboxPicture("cm_pen");
    pictures[9] = PenPicture();
    pictures[10] = ToolboxPicture("cm_brush");
    pictures[11] = BrushPicture();
    pictures[12] = ToolboxPicture("cm_rop2");
    pictures[13] = Rop2Picture();
}

// Shared by Paint and Click, so that the inverted tool cell and the command it sends agree.
bool AddModeShown() {
    return modes.addMode != 0 && modes.selectBoxMode == 0;
}

std::string SheetText() {
    char text[16];
    // The precision pads with zeros to two digits: sheet 3 reads "03".
    std::snprintf(text, sizeof text, "%1.2d", static_cast<int>(current.currentSheet));
    return text;
}

// Truncates to whole percent and pads to three digits: a zoom of 0.5 gives "050%".
std::string ZoomText() {
    double percent = static_cast<double>(view.zoom) * 100.0;
    // Keeps the conversion defined for any zoom; real zooms are far inside.
    if (!(percent > -1e9 && percent < 1e9)) {
        // Written as a negated range test, the condition also catches a zoom that is not a number,
        // for which both comparisons are false.
        percent = 0.0;
    }
    char text[24];
    std::snprintf(text, sizeof text, "%1.3d", static_cast<int>(percent));
    return std::string(text) + "%";
}

HDC CreateDisplayMemoryDC() {
    // An information context is enough to make a compatible memory context, and it can be deleted
    // as soon as that exists.
    const HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    const HDC mem = CreateCompatibleDC(ic);
    if (ic) {
        DeleteDC(ic);
    }
    return mem;
}

// A memory surface that remembers the bitmap it was made with, to put it
// back before it is deleted.
class MemorySurface {
  public:
    MemorySurface() : dc_(CreateDisplayMemoryDC()) {}
    ~MemorySurface() {
        if (dc_) {
            if (original_) {
                SelectObject(dc_, original_);
            }
            DeleteDC(dc_);
        }
    }
    // A copy would delete the same device context a second time.
    MemorySurface(const MemorySurface&) = delete;
    MemorySurface& operator=(const MemorySurface&) = delete;

    HDC dc() const { return dc_; }
    void Select(HBITMAP bitmap) {
        const HGDIOBJ old = SelectObject(dc_, bitmap);
        if (!original_) {
            original_ = old;
        }
    }

  private:
    HDC dc_;
    HGDIOBJ original_;
};

// The arrows and the two lines stay; every paint redraws the number above.
HBITMAP CreateCounter() {
    const HBITMAP counter = CreateBitmap(32, 32, 1, 1, nullptr);
    // Two surfaces, because BitBlt copies between contexts: the counter stays selected in one
    // while the arrow pictures pass through the other.
    MemorySurface dc;
    MemorySurface source;
    if (!counter || !dc.dc() || !source.dc()) {
        return counter;
    }
    dc.Select(counter);
    PatBlt(dc.dc(), 0, 0, 32, 32, WHITENESS);
    const std::pair<const char*, int> arrows[] = {{"cm_up", 0}, {"cm_down", 16}};
    for (const auto& arrow : arrows) {
        if (const HBITMAP picture = ToolboxPicture(arrow.first)) {
            source.Select(picture);
            BitBlt(dc.dc(), arrow.second, 16, 16, 16, source.dc(), 0, 0, SRCCOPY);
        }
    }
    MoveTo(dc.dc(), 0, 16);
    LineTo(dc.dc(), 32, 16);
    // Drawn upward from just below the bitmap, so the last visible row is covered; LineTo leaves
    // out its end point, which the horizontal line has already set.
    MoveTo(dc.dc(), 16, 32);
    LineTo(dc.dc(), 16, 16);
    return counter;
}

// Resetting each handle makes a second call harmless, which matters because closing the window
// runs this from both WM_CLOSE and WM_DESTROY.
void DeleteCounters() {
    for (HBITMAP* counter : {&objectsWindow.sheetCounter, &objectsWindow.zoomCounter}) {
        if (*counter) {
            DeleteObject(*counter);
            *counter = HBITMAP();
        }
    }
}

// Into the counter selected in mem.
void DrawCounterNumber(HDC mem, const std::string& text) {
    // Clears the upper half only, to leave the arrows and lines below it intact.
    PatBlt(mem, 0, 0, 32, 16, WHITENESS);
    RECT r{0, 1, 31, 15};
    DrawText(mem, text.c_str(), static_cast<int>(text.size()), &r, DT_CENTER);
}

// Redraws the whole window from the current state: first the numbers into the two counter bitmaps,
// then the cells, and last the collapse box.
void Paint(HWND hwnd) {
    ObjectsWindowState& s = objectsWindow;
    HBITMAP pictures[kToolboxCells];
    ChoosePictures(pictures);
    for (bool& inverted : s.inverted) {
        inverted = false;
    }
    s.inverted[1] = modes.selectMode != 0 || modes.selectBoxMode != 0;
    s.inverted[3] = AddModeShown();

    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(hwnd, &ps);
    {
        MemorySurface mem;
        if (mem.dc()) {
            // The font belongs to the context, not to the bitmap, so one selection serves both
            // counters.
            const HGDIOBJ oldFont = SelectObject(mem.dc(), GetStockObject(ANSI_VAR_FONT));
            const std::pair<HBITMAP, std::string> counters[] = {{s.sheetCounter, SheetText()},
                                                                {s.zoomCounter, ZoomText()}};
            for (const auto& counter : counters) {
                if (counter.first) {
                    mem.Select(counter.first);
                    DrawCounterNumber(mem.dc(), counter.second);
                }
            }
            SelectObject(mem.dc(), oldFont);
        }
        // With the null brush, Rectangle draws only the frame and leaves the inside for the
        // picture.
        const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        for (int i = 0; i < kToolboxCells; ++i) {
            const RECT& c = s.layout.cells[i];
            // The frame lies one pixel outside the cell. Column 32 thus serves as the right edge
            // of the left cell and the left edge of the right one.
            Rectangle(dc, c.left - 1, c.top - 1, c.right + 1, c.bottom + 1);
            if (mem.dc() && pictures[i]) {
                mem.Select(pictures[i]);
                // NOTSRCCOPY shows the picture in reverse to mark an active select or add mode.
                BitBlt(dc, c.left, c.top, 32, 32, mem.dc(), 0, 0,
                       s.inverted[i] ? NOTSRCCOPY : SRCCOPY);
            }
        }
        SelectObject(dc, oldBrush);
    }
    DrawCollapseBox(dc);
    EndPaint(hwnd, &ps);
}

// Check marks show the state of the moment the popup opens.
void MoveCheckMarks() {
    UINT* checked = objectsWindow.checkedCommands;
    for (int i = 0; i < 4; ++i) {
        // The commands checked last time are remembered, so their marks can be removed before the
        // new values overwrite them.
        CheckMenuItem(app.hSideMenu, checked[i], MF_BYCOMMAND | MF_UNCHECKED);
    }
    checked[0] = current.currentKind + 300u;
    checked[1] = current.curPenCommand;
    checked[2] = current.curBrush + 800u;
    checked[3] = current.curRop2 + 900u;
    // The tool is checked only in add mode, but its command is stored either way; unchecking an
    // unmarked item next time does no harm.
    if (modes.addMode) {
        CheckMenuItem(app.hSideMenu, checked[0], MF_BYCOMMAND | MF_CHECKED);
    }
    for (int i = 1; i < 4; ++i) {
        CheckMenuItem(app.hSideMenu, checked[i], MF_BYCOMMAND | MF_CHECKED);
    }
}

// Opens the submenu whose index equals the row, at the middle of the row's left cell. The frame is
// the menu's owner, so the chosen command goes there and not to this window.
void PopUpRow(HWND hwnd, int row) {
    MoveCheckMarks();
    POINT at{16, objectsWindow.layout.cells[2 * row].top + 16};
    ClientToScreen(hwnd, &at);
    TrackPopupMenu(GetSubMenu(app.hSideMenu, row), TPM_LEFTALIGN | TPM_LEFTBUTTON, at.x, at.y, 0,
                   app.hwndMain, nullptr);
}

void Click(HWND hwnd, LPARAM lParam) {
    const ObjectsLayout& l = objectsWindow.layout;
    const POINT p{static_cast<short>(LOWORD(static_cast<DWORD>(lParam))),
                  static_cast<short>(HIWORD(static_cast<DWORD>(lParam)))};
    // While add mode is shown, a click on the tool cell sends 211; otherwise it sends the current
    // tool's own command, such as 314 for kind 14.
    const UINT toolCommand = AddModeShown() ? 211u : current.currentKind + 300u;
    // These areas are tested before the rows because most of them lie inside cells. The upper half
    // of a counter matches none of them and falls through to its row's popup, while cells 1 and 3
    // send a command over their full area.
    const struct {
        const RECT* area;
        UINT command;
    } buttons[] = {
        {&l.zoomUp, 1002},          {&l.zoomDown, 1003},    {&l.sheetUp, 1020},
        {&l.sheetDown, 1021},       {&l.collapseBox, 1018}, {&l.cells[1], 210},
        {&l.cells[3], toolCommand},
    };
    UINT command = 0;
    for (const auto& button : buttons) {
        if (PtInRect(button.area, p)) {
            command = button.command;
            break;
        }
    }
    bool hit = command != 0;
    if (!hit) {
        for (int row = 0; row < 7; ++row) {
            // PtInRect excludes the right and bottom edges, so column 32 and the four pixels
            // between rows belong to no cell and end in the beep.
            if (PtInRect(&l.cells[2 * row], p) || PtInRect(&l.cells[2 * row + 1], p)) {
                hit = true;
                PopUpRow(hwnd, row);
                break;
            }
        }
    }
    if (command != 0) {
        // Posted, so the frame acts on it after this click has been handled.
        PostMessage(app.hwndMain, WM_COMMAND, command, 0);
    }
    PostMessage(hwnd, UM_TOOLSCHANGED, 0, 0);
    if (!hit) {
        MessageBeep(0);
    }
}

}  // namespace

LRESULT OBJECTWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            app.hwndObjects = hwnd;
            objectsWindow = ObjectsWindowState{};
            // The layout is computed once, here; painting and hit-testing both read it afterwards.
            objectsWindow.layout = ComputeObjectsLayout(app.smallBoxSize);
            objectsWindow.sheetCounter = CreateCounter();
            objectsWindow.zoomCounter = CreateCounter();
            return 0;
        case WM_PAINT:
            Paint(hwnd);
            return 0;
        case WM_LBUTTONDOWN:
            Click(hwnd, lParam);
            return 0;
        case UM_TOOLSCHANGED:
            // No background erase is requested, as Paint draws the pictures over the old ones.
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_CLOSE:
            DeleteCounters();
            // DestroyWindow sends WM_DESTROY before it returns, so the case below runs in between
            // and finds the counters already reset.
            DestroyWindow(hwnd);
            app.hwndObjects = HWND();
            return 0;
        case WM_DESTROY:
            // Destroyed with the frame, without WM_CLOSE: the counters live
            // only as long as the window.
            DeleteCounters();
            // Cleared only if the handle still names this window.
            if (app.hwndObjects == hwnd) {
                app.hwndObjects = HWND();
            }
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}
