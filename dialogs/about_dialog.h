// "AboutDlgBox": the program's about box.
#pragma once

#include "platform/handles.h"

// Only button 1 closes it, with 0.
BOOL ABOUTDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
