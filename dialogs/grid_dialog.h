// "SetGridsDlgBox": the spacings of the grid dots, the grid lines and the
// snap grid, in inches.
#pragma once

#include "platform/handles.h"

// 1 when OK stored the six spacings, 2 for Cancel.
BOOL SETGRIDSDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
