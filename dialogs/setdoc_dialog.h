// "SetDocDlgBox": the number of sheets, the sheet size and the printer page
// margins, in inches.
#pragma once

#include "platform/handles.h"

// 1 when OK stored the new values, 2 for Cancel (nothing stored, the check
// boxes included).
BOOL SETDOCDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);

// Runs the dialog owned by owner and returns its result.
int RunSetupDocumentDialog(HWND owner);
