// The about box. Only its OK button closes it: Escape and the close box
// are left alone.
#include "dialogs/about_dialog.h"

#include "platform/windowing/dialog.h"

BOOL ABOUTDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK && HIWORD(lParam) == BN_CLICKED) {
                EndDialog(dlg, 0);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}
