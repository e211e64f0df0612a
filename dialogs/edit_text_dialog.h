// "EditTextDlgBox": the text of one text record, edited in place in the
// object buffer.
#pragma once

#include "platform/handles.h"

// Edits the record at tracking.editTextOffset; 1 when OK changed it, 0 for
// Cancel, no memory, or a record that is not a whole text record.
BOOL EDITTEXTDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);

// Runs the dialog owned by owner; its result, 0 when it could not run.
int RunEditTextDialog(HWND owner);
