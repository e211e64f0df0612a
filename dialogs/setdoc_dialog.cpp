// The Setup Document dialog: the sheet part of the document settings, all
// in inches, stored only when OK finds every value usable.
#include "dialogs/setdoc_dialog.h"

#include <locale.h>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "dialogs/dialog_messages.h"
#include "model/document.h"
#include "model/units.h"
#include "platform/windowing/dialog.h"
#include "resources/dialogs.h"
#include "state/app.h"

namespace {

// The edits take 10 characters; OK reads 9 of them.
constexpr int kEditLimit = 10;
constexpr int kReadLength = 9;

// The toolbox's sheet counter shows two digits.
constexpr long kMostSheets = 99;

constexpr int kLimitedEdits[] = {kSheetWidthEdit,  kSheetHeightEdit, kMarginTopEdit,
                                 kMarginRightEdit, kMarginLeftEdit,  kMarginBottomEdit,
                                 kSheetsEdit};

// The check boxes as the dialog shows them; the settings take them on OK.
struct CheckBoxCopies {
    WORD usePrinterPageSize = 0;
    WORD usePageMargins = 0;
};
CheckBoxCopies copies;

// "%1.2f in.", with a point whatever locale Qt has put the C library in.
void ShowInches(HWND dlg, int id, float inches) {
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text - 8, static_cast<double>(inches),
                                 std::chars_format::fixed, 2);
    char* end = r.ec == std::errc() ? r.ptr : text;
    std::snprintf(end, 8, " in.");
    SetDlgItemText(dlg, id, text);
}

void ShowWholeInches(HWND dlg, int id, float inches) {
    char text[32];
    std::snprintf(text, sizeof text, "%1.2d in.", TruncToInt(inches));
    SetDlgItemText(dlg, id, text);
}

locale_t CNumbers() {
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t());
    return c;
}

// The leading number of the edit, the rest ignored ("12 in." is 12); 0 when
// there is none. Not a number reads as none, and a number beyond a float
// as an infinity, so that the checks below see every value as it is.
float ReadInches(HWND dlg, int id) {
    char text[kReadLength + 1];
    GetDlgItemText(dlg, id, text, sizeof text);
    const locale_t c = CNumbers();
    const double value = c ? strtod_l(text, nullptr, c) : std::strtod(text, nullptr);
    if (std::isnan(value)) {
        return 0.0f;
    }
    if (std::fabs(value) > std::numeric_limits<float>::max()) {
        const float infinity = std::numeric_limits<float>::infinity();
        return value > 0 ? infinity : -infinity;
    }
    return static_cast<float>(value);
}

long ReadWhole(HWND dlg, int id) {
    char text[kReadLength + 1];
    GetDlgItemText(dlg, id, text, sizeof text);
    // Nine characters hold at most nine digits: no overflow.
    return std::strtol(text, nullptr, 10);
}

struct TypedValues {
    float width;
    float height;
    float top;
    float left;
    float right;
    float bottom;
    long sheets;
};

TypedValues ReadFields(HWND dlg) {
    return {ReadInches(dlg, kSheetWidthEdit),  ReadInches(dlg, kSheetHeightEdit),
            ReadInches(dlg, kMarginTopEdit),   ReadInches(dlg, kMarginLeftEdit),
            ReadInches(dlg, kMarginRightEdit), ReadInches(dlg, kMarginBottomEdit),
            ReadWhole(dlg, kSheetsEdit)};
}

// What a page keeps across (or down) once the margins are taken off, in
// device units, as FitSheetToPrinter works it out.
int PageLeft(int page, float margin1, float margin2, float scale) {
    return page - TruncTo16((margin1 + margin2) * scale);
}

// The message and the field to mend, or null when the values can be stored.
struct Refusal {
    const char* text = nullptr;
    int field = 0;
};

Refusal Check(const TypedValues& v) {
    if (v.width > metrics.maxSheetWidth) {
        return {kMsgWidthTooHigh, kSheetWidthEdit};
    }
    if (v.height > metrics.maxSheetHeight) {
        return {kMsgHeightTooHigh, kSheetHeightEdit};
    }
    // A sheet narrower than one device unit has no width at all.
    if (UnitsOf(v.width, metrics.xScale) < 1) {
        return {kMsgWidthTooSmall, kSheetWidthEdit};
    }
    if (UnitsOf(v.height, metrics.yScale) < 1) {
        return {kMsgHeightTooSmall, kSheetHeightEdit};
    }
    if (v.sheets < 1 || v.sheets > kMostSheets) {
        return {kMsgBadSheetCount, kSheetsEdit};
    }
    const struct {
        float value;
        int field;
    } margins[] = {{v.top, kMarginTopEdit},
                   {v.left, kMarginLeftEdit},
                   {v.right, kMarginRightEdit},
                   {v.bottom, kMarginBottomEdit}};
    for (const auto& m : margins) {
        if (m.value < 0.0f) {
            return {kMsgNegativeMargin, m.field};
        }
    }
    // The page area divides the sheet into printer pages, margins in force
    // or not: the Print dialog can put them in force later.
    if (PageLeft(metrics.physPageWidth, v.left, v.right, metrics.xScale) < 1) {
        return {kMsgNoPageArea, kMarginLeftEdit};
    }
    if (PageLeft(metrics.physPageHeight, v.top, v.bottom, metrics.yScale) < 1) {
        return {kMsgNoPageArea, kMarginTopEdit};
    }
    return {};
}

void Store(const TypedValues& v) {
    settings.sheetWidth = v.width;
    settings.sheetHeight = v.height;
    settings.marginTop = v.top;
    settings.marginLeft = v.left;
    settings.marginRight = v.right;
    settings.marginBottom = v.bottom;
    settings.usePrinterPageSize = copies.usePrinterPageSize;
    settings.usePageMargins = copies.usePageMargins;
    settings.sheetCount = static_cast<WORD>(v.sheets);
    RecomputeSheetUnits();
}

void Open(HWND dlg) {
    for (int id : kLimitedEdits) {
        SendDlgItemMessage(dlg, id, EM_LIMITTEXT, kEditLimit, 0);
    }
    char sheets[16];
    std::snprintf(sheets, sizeof sheets, "%1.2d", static_cast<int>(settings.sheetCount));
    SetDlgItemText(dlg, kSheetsEdit, sheets);
    SetDlgItemText(dlg, kPrinterPageNote, "");
    ShowInches(dlg, kSheetWidthEdit, settings.sheetWidth);
    ShowInches(dlg, kSheetHeightEdit, settings.sheetHeight);
    ShowWholeInches(dlg, kMaxWidthText, metrics.maxSheetWidth);
    ShowWholeInches(dlg, kMaxHeightText, metrics.maxSheetHeight);
    ShowInches(dlg, kMarginTopEdit, settings.marginTop);
    ShowInches(dlg, kMarginLeftEdit, settings.marginLeft);
    ShowInches(dlg, kMarginRightEdit, settings.marginRight);
    ShowInches(dlg, kMarginBottomEdit, settings.marginBottom);

    copies.usePrinterPageSize = settings.usePrinterPageSize ? 1 : 0;
    copies.usePageMargins = settings.usePageMargins ? 1 : 0;
    CheckDlgButton(dlg, kUsePrinterPageBox, copies.usePrinterPageSize);
    CheckDlgButton(dlg, kUsePageMarginsBox, copies.usePageMargins);
}

void Toggle(HWND dlg, int box, WORD* copy) {
    *copy = *copy ? 0 : 1;
    CheckDlgButton(dlg, box, *copy);
}

// True when the values were stored; otherwise the dialog stays open with
// every field as typed and the one to mend selected.
bool Confirm(HWND dlg) {
    const TypedValues typed = ReadFields(dlg);
    const Refusal refusal = Check(typed);
    if (refusal.text) {
        MessageBox(app.hwndMain, refusal.text, kDialogErrorCaption, MB_OK);
        const HWND edit = GetDlgItem(dlg, refusal.field);
        SetFocus(edit);
        SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, -1));
        return false;
    }
    Store(typed);
    return true;
}

}  // namespace

BOOL SETDOCDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            Open(dlg);
            return TRUE;
        case WM_COMMAND:
            if (HIWORD(lParam) != BN_CLICKED) {
                return FALSE;
            }
            switch (LOWORD(wParam)) {
                case IDOK:
                    if (Confirm(dlg)) {
                        EndDialog(dlg, IDOK);
                    }
                    return TRUE;
                case IDCANCEL:
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case kUsePrinterPageBox:
                    Toggle(dlg, kUsePrinterPageBox, &copies.usePrinterPageSize);
                    return TRUE;
                case kUsePageMarginsBox:
                    Toggle(dlg, kUsePageMarginsBox, &copies.usePageMargins);
                    return TRUE;
                default:
                    return FALSE;
            }
        default:
            return FALSE;
    }
}

int RunSetupDocumentDialog(HWND owner) {
    return DialogBox(app.hInstance, "SetDocDlgBox", owner, SETDOCDLGPROC);
}
