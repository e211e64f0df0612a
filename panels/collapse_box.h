// The box in the top-left corner of the status and objects windows.
#pragma once

#include "platform/handles.h"

// Concentric squares two pixels apart, with the context's pen and brush.
void DrawCollapseBox(HDC dc);

// The box's area, (0, 0, smallBoxSize, smallBoxSize).
bool InCollapseBox(LPARAM mousePoint);
