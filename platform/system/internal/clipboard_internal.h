// What the window module tells the clipboard. Not for the program.
#pragma once

#include "platform/handles.h"

namespace platform::detail {

// Called as a window starts to be destroyed: when it owns the clipboard it
// renders everything (WM_RENDERALLFORMATS), and the rendered data stays on
// the desktop's clipboard without the window behind it.
void ClipboardOwnerDestroying(HWND hwnd);
// Back to a fresh process for the next test: nothing on the clipboard, not
// open, no owner. Registered names stay.
void ResetClipboardState();
// WM_RENDERFORMAT requests sent for a format since the last reset.
int ClipboardRenderRequests(UINT format);

}  // namespace platform::detail
