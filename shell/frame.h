// The frame window: its window procedure and the arrangement of its child
// windows. The command dispatcher is in shell/commands.h.
#pragma once

#include "platform/windowing/window.h"

LRESULT MAINWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Places the status and objects windows and the view area for the last
// client size of the frame.
void LayoutFrame();

// The frame's timer that builds the font menus once start-up has shown the
// drawing: a timer comes after every posted message and every paint.
inline constexpr UINT kFontMenusTimer = 1;
