// What the menu module shares with the harness. Not for the program.
#pragma once

#include <string>
#include <vector>

#include "platform/windowing/menu.h"

namespace platform::detail {

// An item as the Qt side shows it. Popups with column breaks or pictures
// are drawn by our own grid, whose cells are reported the same way.
struct QtMenuItem {
    std::string text;  // as shown, "&" and the "\t" key hint kept; "-" for a separator
    UINT id = 0;
    bool enabled = true;
    bool checked = false;
    bool separator = false;
    bool submenu = false;
    bool picture = false;
    int pictureWidth = 0;
    int pictureHeight = 0;
    int column = 0;
    // Place within the popup, in pixels.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The popups a user opens to reach the item with the command, from the
// outermost: each popup and its position in the menu above it. Empty when
// the command is not inside a popup of menu.
struct PopupStep {
    HMENU popup;
    int position = 0;
};
std::vector<PopupStep> PopupPathTo(HMENU menu, UINT id);

// Opens the popup at a position of the window's menu bar as a user would
// (WM_INITMENUPOPUP, then a rebuild). False when there is no popup there.
bool OpenBarPopup(HWND hwnd, int position);
// Clicks an item of the window's menu bar, opening the popups on the way.
bool ClickBarItem(HWND hwnd, UINT id);
// What the Qt side shows: the popup at a bar position, or the bar itself.
std::vector<QtMenuItem> ShownPopupItems(HWND hwnd, int position);
std::vector<QtMenuItem> ShownBarItems(HWND hwnd);
// The popup open on top, its items placed on the screen.
std::vector<QtMenuItem> ShownOpenPopupItems();

}  // namespace platform::detail
