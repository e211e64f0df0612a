// The value dialog: one whole number under the caller's prompt.
#include "dialogs/value_dialog.h"

#include <cctype>
#include <cstdio>

#include "platform/windowing/dialog.h"
#include "resources/dialogs.h"

ValueDialogState valueDialog;

namespace {

constexpr int kEditLimit = 10;
constexpr int kReadLength = 9;

// The standard decimal-to-integer conversion: spaces, a sign and digits,
// 0 without digits; a number beyond 16 bits is held at the nearest end
// instead of wrapping round to another value.
std::int16_t ReadValue(HWND dlg) {
    char text[kReadLength + 1];
    GetDlgItemText(dlg, kValueEdit, text, sizeof text);
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    long value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        // Nine characters hold at most 9 digits: no overflow here.
        value = value * 10 + (*p - '0');
    }
    if (negative) {
        value = -value;
    }
    if (value > INT16_MAX) {
        return INT16_MAX;
    }
    if (value < INT16_MIN) {
        return INT16_MIN;
    }
    return static_cast<std::int16_t>(value);
}

}  // namespace

BOOL VALUEDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG: {
            SetDlgItemText(dlg, kValuePrompt, valueDialog.valuePrompt.c_str());
            SendDlgItemMessage(dlg, kValueEdit, EM_LIMITTEXT, kEditLimit, 0);
            char text[16];
            std::snprintf(text, sizeof text, "%1.1hd", valueDialog.valueDialogValue);
            SetDlgItemText(dlg, kValueEdit, text);
            return TRUE;
        }
        case WM_COMMAND:
            if (HIWORD(lParam) != BN_CLICKED) {
                return FALSE;
            }
            if (LOWORD(wParam) == IDOK) {
                valueDialog.valueDialogValue = ReadValue(dlg);
                EndDialog(dlg, IDOK);
                return TRUE;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                EndDialog(dlg, IDCANCEL);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}
