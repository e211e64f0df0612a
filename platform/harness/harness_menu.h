// The test harness for menus: opening and choosing as a user would, and
// reading back what the Qt menu bar and popups show.
#pragma once

#include <string>
#include <vector>

#include "platform/handles.h"
#include "platform/windowing/internal/menu_internal.h"

namespace harness {

// What the user gets by opening the popup at a position of frame's menu
// bar: WM_INITMENUPOPUP to the window, then the Qt popup is rebuilt from
// the menu's items. Nothing is shown.
void OpenMenuPopup(HWND frame, int position);

// Opens the popups that lead to the item (as OpenMenuPopup does) and clicks
// it. True, and WM_COMMAND posted, only when the item is shown and enabled.
bool ChooseMenuItem(HWND frame, UINT id);

// A real click of the mouse on the title at a bar position, delivered as
// Qt delivers it (so the capture and a disabled window apply).
void ClickMenuBarTitle(HWND frame, int position);
// True while any popup menu is open on the Qt side.
bool PopupMenuOpen();

// An item as the Qt side shows it.
using QtMenuItem = platform::detail::QtMenuItem;

// The popup at a bar position as it was last built (empty when none).
std::vector<QtMenuItem> QtMenuItems(HWND frame, int position);
std::vector<std::string> QtMenuTexts(HWND frame, int position);
// The popup open on top (a tracked one or one of a bar), as QtMenuItems
// reports it but with x and y in screen pixels, for real pointer input.
// Empty while none is open.
std::vector<QtMenuItem> OpenPopupItemsOnScreen();
// The bar's own items.
std::vector<QtMenuItem> QtMenuBarItems(HWND frame);
std::vector<std::string> QtMenuBarTitles(HWND frame);

}  // namespace harness
