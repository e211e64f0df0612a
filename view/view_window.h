// The view window, in which the user draws.
#pragma once

#include "platform/windowing/window.h"

LRESULT VIEWWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
