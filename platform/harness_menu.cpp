// The test harness for menus.
#include "platform/harness_menu.h"

#include "platform/internal/menu_internal.h"

namespace harness {

namespace {

// Keeps the order of the items, so an index means the same in both lists.
std::vector<std::string> TextsOf(const std::vector<QtMenuItem>& items) {
    std::vector<std::string> out;
    out.reserve(items.size());
    for (const QtMenuItem& item : items) {
        out.push_back(item.text);
    }
    return out;
}

}  // namespace

// The result of OpenBarPopup is dropped; a position without a popup is not reported.
void OpenMenuPopup(HWND frame, int position) {
    platform::detail::OpenBarPopup(frame, position);
}

// ClickBarItem opens the popups on the way, so OpenMenuPopup need not be called first.
bool ChooseMenuItem(HWND frame, UINT id) {
    return platform::detail::ClickBarItem(frame, id);
}

// Reads without opening; call OpenMenuPopup first when the popup must reflect recent menu changes.
std::vector<QtMenuItem> QtMenuItems(HWND frame, int position) {
    return platform::detail::ShownPopupItems(frame, position);
}

std::vector<std::string> QtMenuTexts(HWND frame, int position) {
    return TextsOf(QtMenuItems(frame, position));
}

std::vector<QtMenuItem> QtMenuBarItems(HWND frame) {
    return platform::detail::ShownBarItems(frame);
}

std::vector<std::string> QtMenuBarTitles(HWND frame) {
    return TextsOf(QtMenuBarItems(frame));
}

}  // namespace harness
