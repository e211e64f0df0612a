// "ValueDlgBox": one whole number under the caller's prompt.
#pragma once

#include <cstdint>
#include <string>

#include "platform/handles.h"

// The caller sets both before it opens the dialog and reads the value
// when the dialog returns 1.
struct ValueDialogState {
    std::string valuePrompt;
    std::int16_t valueDialogValue = 0;
};

extern ValueDialogState valueDialog;

// 1 for OK, 2 for Cancel (the value left as it was).
BOOL VALUEDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
