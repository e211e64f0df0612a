// The side windows of the frame: the status window along the bottom and the
// objects window (the toolbox) on the left.
#pragma once

#include "platform/windowing/window.h"

LRESULT STATUSWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT OBJECTWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
