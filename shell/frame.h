// The frame window: its window procedure, the command dispatcher and the
// arrangement of its child windows.
#pragma once

#include "platform/window.h"

LRESULT MAINWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Returns 0, or for Save and Save As the result of the save.
LRESULT ExecuteCommand(HWND hwnd, UINT command);

// Places the status and objects windows and the view area for the last
// client size of the frame.
void LayoutFrame();

// "Quillmar - <file name>", or "(untitled)" without a name.
void UpdateFrameTitle();
