// What the window module needs of the drawing surfaces.
#pragma once

#include <QColor>
#include <QImage>
#include <QRegion>

#include "platform/handles.h"

namespace platform::detail {

// A surface over a window's backing image, clipped to clip (client
// coordinates); null means the whole client area.
HDC CreateWindowDC(HWND hwnd, const QRegion* clip);
// Ends drawing on a window surface and shows what was drawn.
void ReleaseWindowDC(HDC hdc);
// The colour a solid brush paints with; false for a hollow or unknown brush.
bool SolidBrushColor(HBRUSH brush, QColor* color);

}  // namespace platform::detail

namespace platform::detail {
// The pixels of a bitmap object, for menus and presenting; false for a
// handle that is not a bitmap.
bool BitmapImage(HBITMAP bitmap, QImage* out);
}  // namespace platform::detail
