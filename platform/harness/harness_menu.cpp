// The test harness for menus.
#include "platform/harness/harness_menu.h"

#include <QApplication>
#include <QMouseEvent>

#include "platform/windowing/internal/menu_internal.h"
#include "platform/windowing/internal/window_internal.h"

namespace harness {

namespace {

std::vector<std::string> TextsOf(const std::vector<QtMenuItem>& items) {
    std::vector<std::string> out;
    out.reserve(items.size());
    for (const QtMenuItem& item : items) {
        out.push_back(item.text);
    }
    return out;
}

}  // namespace

// The result of OpenBarPopup is dropped, so a position without a popup is not reported to the
// test.
void OpenMenuPopup(HWND frame, int position) {
    platform::detail::OpenBarPopup(frame, position);
}

bool ChooseMenuItem(HWND frame, UINT id) {
    return platform::detail::ClickBarItem(frame, id);
}

// The position is an index into the bar's shown items, and the item's rectangle gives the point to
// click. An unknown window, a window without a bar or a position outside the list does nothing.
void ClickMenuBarTitle(HWND frame, int position) {
    const platform::detail::WindowRec* w = platform::detail::FindWindowRec(frame);
    const std::vector<QtMenuItem> items = QtMenuBarItems(frame);
    if (w == nullptr || w->menuBar.isNull() || position < 0 ||
        static_cast<std::size_t>(position) >= items.size()) {
        return;
    }
    const QtMenuItem& item = items[static_cast<std::size_t>(position)];
    QWidget* bar = w->menuBar.data();
    // The middle of the title in the bar's own coordinates: x 40 with width 30 is clicked at x 55.
    const QPointF local(item.x + item.width / 2, item.y + item.height / 2);
    const QPointF global = bar->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent returns after the press has been handled, so whatever the press opens is there
    // before the release goes out.
    QApplication::sendEvent(bar, &press);
    // The button set is the state after the event, hence LeftButton for the press and NoButton
    // here.
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(bar, &release);
}

// Qt's answer covers the whole application, not one frame.
bool PopupMenuOpen() {
    return QApplication::activePopupWidget() != nullptr;
}

std::vector<QtMenuItem> QtMenuItems(HWND frame, int position) {
    return platform::detail::ShownPopupItems(frame, position);
}

std::vector<std::string> QtMenuTexts(HWND frame, int position) {
    return TextsOf(QtMenuItems(frame, position));
}

std::vector<QtMenuItem> OpenPopupItemsOnScreen() {
    return platform::detail::ShownOpenPopupItems();
}

std::vector<QtMenuItem> QtMenuBarItems(HWND frame) {
    return platform::detail::ShownBarItems(frame);
}

std::vector<std::string> QtMenuBarTitles(HWND frame) {
    return TextsOf(QtMenuBarItems(frame));
}

}  // namespace harness
