// Painting of the view window.
#pragma once

#include "platform/handles.h"

// Answers the view's WM_PAINT.
void PaintView(HWND viewWindow);
