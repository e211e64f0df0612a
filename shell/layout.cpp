// The frame's arrangement of the status window, the objects window and the
// area left to the view.
#include <algorithm>
#include <cstdint>

#include "shell/frame.h"
#include "state/app.h"
#include "view/view_transform.h"

namespace {

// The side of one toolbox button.
constexpr int kButtonSide = 32;

}  // namespace

// Runs on every size change and on UM_LAYOUT. Child windows that do not exist yet are skipped, so
// early calls are harmless and leave their space to the view.
void LayoutFrame() {
    const int W = app.clientWidth;
    const int H = app.clientHeight;
    const int box = app.smallBoxSize;

    int viewHeight = H;
    if (app.hwndStatus) {
        if (app.statusExpanded) {
            // With a height of 300 and lines of 16, the window starts at 252, where the view area
            // ends. Collapsed, it is a small box in the bottom left corner and takes no height
            // from the view.
            const int top = std::max(0, H - 3 * app.lineHeight);
            MoveWindow(app.hwndStatus, 0, top, W, 3 * app.lineHeight, TRUE);
            viewHeight = top;
        } else {
            MoveWindow(app.hwndStatus, 0, H - box, box, box, TRUE);
        }
    }

    int left = 0;
    if (app.hwndObjects) {
        const int b = kButtonSide;
        if (app.objectsExpanded) {
            // Two buttons of 32 and 3 extra make a width of 67, which is also where the view
            // begins.
            MoveWindow(app.hwndObjects, 0, 0, 2 * b + 3, 7 * b + box + 26, TRUE);
            left = 2 * b + 3;
        } else {
            MoveWindow(app.hwndObjects, 0, 0, box, box, TRUE);
            left = box;
        }
    }
    const int width = std::max(0, W - left);

    view.viewAreaLeft = static_cast<std::int16_t>(left);
    view.viewAreaTop = 0;
    // The scroll bars are the frame's children, so their thickness comes off the view's area.
    view.viewAreaWidth = static_cast<std::int16_t>(width - GetSystemMetrics(SM_CXVSCROLL));
    view.viewAreaHeight = static_cast<std::int16_t>(viewHeight - GetSystemMetrics(SM_CYHSCROLL));

    if (app.hwndView) {
        LayoutView(app.hwndView);
    }
}
