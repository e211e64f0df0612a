// The Set Grids dialog: three rows of quick-fill radio buttons, each
// filling the row's edit, and OK storing every row into both axes.
#include "dialogs/grid_dialog.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "dialogs/dialog_messages.h"
#include "model/document.h"
#include "platform/windowing/dialog.h"
#include "resources/dialogs.h"

namespace {

struct GridRow {
    int edit;
    int firstRadio;
    float DocumentSettings::*x;
    float DocumentSettings::*y;
};

constexpr GridRow kRows[] = {
    {kGridsEdit, kGridsFirstRadio, &DocumentSettings::gridX, &DocumentSettings::gridY},
    {kLineGridsEdit, kLineGridsFirstRadio, &DocumentSettings::gridLineX,
     &DocumentSettings::gridLineY},
    {kSnapEdit, kSnapFirstRadio, &DocumentSettings::snapX, &DocumentSettings::snapY},
};

// 2, 1, 1/2, 1/4, 1/8 and 1/16 inch.
constexpr const char* kColumnTexts[kGridColumns] = {"2.0000", "1.0000", "0.5000",
                                                    "0.2500", "0.1250", "0.0625"};

// The edits take 10 characters; OK reads 9 of them.
constexpr int kEditLimit = 10;
constexpr int kReadLength = 9;

// "%#1.4f", always with a point whatever locale Qt has put the C library in.
void ShowInches(HWND dlg, int id, float inches) {
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text - 1, static_cast<double>(inches),
                                 std::chars_format::fixed, 4);
    *(r.ec == std::errc() ? r.ptr : text) = '\0';
    SetDlgItemText(dlg, id, text);
}

// The number the edit's text starts with, as a 32-bit float (what follows
// it, such as " in", is ignored); false for text that does not start with
// a number, or a spacing the view cannot use (0 or below, too large).
bool ReadSpacing(HWND dlg, int id, float* out) {
    char text[kReadLength + 1];
    GetDlgItemText(dlg, id, text, sizeof text);
    const char* p = text;
    const char* end = text + std::char_traits<char>::length(text);
    while (p < end && std::isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    if (p < end && *p == '+') {
        ++p;
    }
    double value = 0;
    const auto r = std::from_chars(p, end, value, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr == p) {
        return false;
    }
    if (!std::isfinite(value) || value > std::numeric_limits<float>::max()) {
        return false;
    }
    *out = static_cast<float>(value);
    return *out > 0.0f;
}

// Stores all three rows, or none when one of them is refused.
bool StoreSpacings(HWND dlg) {
    float values[std::size(kRows)];
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        if (!ReadSpacing(dlg, kRows[i].edit, &values[i])) {
            MessageBox(dlg, kMsgBadSpacing, kDialogErrorCaption, MB_OK | MB_ICONEXCLAMATION);
            const HWND edit = GetDlgItem(dlg, kRows[i].edit);
            SetFocus(edit);
            SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, -1));
            return false;
        }
    }
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        settings.*kRows[i].x = values[i];
        settings.*kRows[i].y = values[i];
    }
    return true;
}

}  // namespace

BOOL SETGRIDSDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            for (const GridRow& row : kRows) {
                SendDlgItemMessage(dlg, row.edit, EM_LIMITTEXT, kEditLimit, 0);
                ShowInches(dlg, row.edit, settings.*row.x);
            }
            return TRUE;
        case WM_COMMAND: {
            if (HIWORD(lParam) != BN_CLICKED) {
                return FALSE;
            }
            const int id = LOWORD(wParam);
            if (id == IDOK) {
                if (StoreSpacings(dlg)) {
                    EndDialog(dlg, IDOK);
                }
                return TRUE;
            }
            if (id == IDCANCEL) {
                EndDialog(dlg, IDCANCEL);
                return TRUE;
            }
            for (const GridRow& row : kRows) {
                if (id >= row.firstRadio && id < row.firstRadio + kGridColumns) {
                    SetDlgItemText(dlg, row.edit, kColumnTexts[id - row.firstRadio]);
                    return TRUE;
                }
            }
            return FALSE;
        }
        default:
            return FALSE;
    }
}
