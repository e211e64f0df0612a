// What the menu module shares with the harness. Not for the program.
#pragma once

#include <vector>

#include "platform/harness_menu.h"
#include "platform/menu.h"

namespace platform::detail {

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
std::vector<harness::QtMenuItem> ShownPopupItems(HWND hwnd, int position);
std::vector<harness::QtMenuItem> ShownBarItems(HWND hwnd);
// The popup open on top, its items placed on the screen.
std::vector<harness::QtMenuItem> ShownOpenPopupItems();

}  // namespace platform::detail
