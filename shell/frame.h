// The frame window: its window procedure and the arrangement of its child
// windows. The command dispatcher is in shell/commands.h.
#pragma once

#include "platform/window.h"

LRESULT MAINWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Places the status and objects windows and the view area for the last
// client size of the frame.
void LayoutFrame();

// "Quillmar - <file name>", or "(untitled)" without a name.
void UpdateFrameTitle();
