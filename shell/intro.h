// The welcome window shown on top of the frame at start-up.
#pragma once

#include "platform/windowing/window.h"

LRESULT INTROWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
