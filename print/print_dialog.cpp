/*
 * Runs the modal Print dialog and works out how many pages one sheet takes. RunPrintDialog hands
 * control to PRINTDLGPROC, which fills the controls through Open and then writes clicks straight
 * into the shared printOptions and settings, so Cancel does not undo them. The copies and the
 * range bounds are the exception: Confirm reads them from the edits on OK. ShowSizes refreshes
 * tiling through ComputePageCounts, and the print job later reads both printOptions and tiling.
 */
#include "print/print_dialog.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/document.h"
#include "model/units.h"
#include "platform/windowing/dialog.h"
#include "print/print_messages.h"
#include "print/printer.h"
#include "resources/print_dialogs.h"
#include "state/app.h"

PrintOptions printOptions;
PrintTiling tiling;

namespace {

// The edits take 10 characters; OK reads 9 of them.
constexpr int kEditLimit = 10;
constexpr int kReadLength = 9;

// "%1.2f", with a point whatever locale the C library is in.
std::string TwoDecimals(double value) {
    char text[48];
    // to_chars writes no terminator, so the string is built up to r.ptr. A value too long for the
    // buffer gives "?".
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    return r.ec == std::errc() ? std::string(text, r.ptr) : std::string("?");
}

std::string Pair(double a, double b) {
    return "(" + TwoDecimals(a) + ", " + TwoDecimals(b) + ")";
}

// A precision of 2 pads with zeros but never cuts: 3 shows as "03", 120 as "120".
void SetTwoDigits(HWND dlg, int id, long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%1.2ld", value);
    SetDlgItemText(dlg, id, text);
}

// Tiles of size area that cover units, rounded up, in 16-bit arithmetic.
std::int16_t TilesFor(std::int16_t units, std::int16_t area) {
    if (area <= 0) {
        return 0;
    }
    // Taking one off first keeps an exact fit from costing an extra tile: with an area of 800,
    // 1600 units give 1599 / 800 + 1 = 2 tiles and 1601 give 3.
    return static_cast<std::int16_t>((units - 1) / area + 1);
}

void ShowSizes(HWND dlg) {
    SetDlgItemText(dlg, kPrintSheetSizeField,
                   Pair(settings.sheetWidth, settings.sheetHeight).c_str());
    std::string page =
        Pair(metrics.pageAreaWidth / metrics.xScale, metrics.pageAreaHeight / metrics.yScale);
    if (!settings.usePageMargins) {
        page += " max";
    }
    SetDlgItemText(dlg, kPrintPageSizeField, page.c_str());
    // The tiling must be fresh before its product is shown: 3 across and 2 down appear as "06".
    ComputePageCounts();
    SetTwoDigits(dlg, kPrintPagesField, long{tiling.pagesAcross} * tiling.pagesDown);
}

void ShowPrinter(HWND dlg) {
    const PrinterEntry e = ReadPrinterEntry();
    if (e.complete) {
        SetDlgItemFileName(dlg, kPrintPrinterField, e.device + " on " + e.port);
    } else {
        SetDlgItemText(dlg, kPrintPrinterField, "None");
    }
}

// Sets one range flag and clears the other three, then moves the radio mark to match.
// CheckRadioButton works on a run of ids, so the four range ids must lie between kPrintAllSheets
// and kPrintSheetRange.
void ChooseRange(HWND dlg, int id) {
    printOptions.printAllSheets = id == kPrintAllSheets ? 1 : 0;
    printOptions.printCurrentSheet = id == kPrintCurrentSheet ? 1 : 0;
    printOptions.printSelectedSheet = id == kPrintSelectedSheet ? 1 : 0;
    printOptions.printSheetRange = id == kPrintSheetRange ? 1 : 0;
    CheckRadioButton(dlg, kPrintAllSheets, kPrintSheetRange, id);
}

int CheckedRange() {
    if (printOptions.printCurrentSheet) {
        return kPrintCurrentSheet;
    }
    if (printOptions.printSelectedSheet) {
        return kPrintSelectedSheet;
    }
    if (printOptions.printSheetRange) {
        return kPrintSheetRange;
    }
    return kPrintAllSheets;
}

void Open(HWND dlg) {
    if (!metrics.printerAvailable) {
        MessageBox(app.hwndMain, kMsgNoPrinter, kPrintCaption, MB_OK | MB_ICONEXCLAMATION);
        // The cancel is posted, not carried out here, so the box closes once that message is read;
        // until then Open goes on and fills the controls.
        PostMessage(dlg, WM_COMMAND, IDCANCEL, 0);
    }
    printOptions.copies = 1;
    printOptions.fromSheet = 1;
    printOptions.toSheet = settings.sheetCount;
    printOptions.printAllSheets = 1;
    printOptions.printCurrentSheet = 0;
    printOptions.printSelectedSheet = 0;
    printOptions.printSheetRange = 0;
    printOptions.draftMode = 0;

    SetTwoDigits(dlg, kPrintCopiesEdit, 1);
    SetTwoDigits(dlg, kPrintFromEdit, printOptions.fromSheet);
    SetTwoDigits(dlg, kPrintToEdit, printOptions.toSheet);

    CheckDlgButton(dlg, kPrintDraft, printOptions.draftMode);
    CheckRadioButton(dlg, kPrintAllSheets, kPrintSheetRange, CheckedRange());
    CheckDlgButton(dlg, kPrintSheetBorders, printOptions.sheetBorders);
    CheckDlgButton(dlg, kPrintPageBorders, printOptions.pageBorders);
    CheckDlgButton(dlg, kPrintSheetNumbers, printOptions.sheetNumbers);
    CheckDlgButton(dlg, kPrintPageNumbers, printOptions.pageNumbers);
    CheckDlgButton(dlg, kPrintUsePageMargins, settings.usePageMargins ? 1 : 0);

    ShowPrinter(dlg);
    ShowSizes(dlg);

    for (int id : {kPrintCopiesEdit, kPrintToEdit, kPrintFromEdit}) {
        SendDlgItemMessage(dlg, id, EM_LIMITTEXT, kEditLimit, 0);
    }
}

// Reads the leading number of an edit: "12a" gives 12, empty text or plain letters give 0. A minus
// sign is accepted, so the result can be negative.
int ReadNumber(HWND dlg, int id) {
    char text[kReadLength + 1];
    GetDlgItemText(dlg, id, text, sizeof text);
    // Nine characters hold at most nine digits: no overflow.
    return static_cast<int>(std::strtol(text, nullptr, 10));
}

// The flag is the master and the check mark follows it; the control's own state is not read.
void Toggle(HWND dlg, int id, WORD* flag) {
    *flag = *flag ? 0 : 1;
    CheckDlgButton(dlg, id, *flag);
}

// True when the job may start.
bool Confirm(HWND dlg) {
    // Tested before the edits are read: a refusal leaves the options as they were and the box
    // open, so that the margins can still be switched.
    if (const char* refusal = PageAreaRefusal()) {
        MessageBox(app.hwndMain, refusal, kPrintCaption, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // Nothing is range-checked here; ChooseSheets in the print job passes over bounds that lie
    // outside the document.
    printOptions.copies = ReadNumber(dlg, kPrintCopiesEdit);
    printOptions.fromSheet = ReadNumber(dlg, kPrintFromEdit);
    printOptions.toSheet = ReadNumber(dlg, kPrintToEdit);
    return true;
}

}  // namespace

// Depends on settings and metrics, so it must run again after either changes, as ShowSizes and
// PrintCommand do.
void ComputePageCounts() {
    tiling.pagesAcross =
        TilesFor(UnitsOf(settings.sheetWidth, metrics.xScale), metrics.pageAreaWidth);
    tiling.pagesDown =
        TilesFor(UnitsOf(settings.sheetHeight, metrics.yScale), metrics.pageAreaHeight);
}

const char* PageAreaRefusal() {
    if (metrics.pageAreaWidth > 0 && metrics.pageAreaHeight > 0) {
        return nullptr;
    }
    return settings.usePageMargins ? kMsgMarginsLeaveNoRoom : kMsgPageHasNoRoom;
}

BOOL PRINTDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        Open(dlg);
        return TRUE;
    }
    if (msg != WM_COMMAND) {
        return FALSE;
    }
    const int id = LOWORD(wParam);
    const WORD notification = HIWORD(lParam);
    if (id == kPrintFromEdit || id == kPrintToEdit) {
        // A click into either edit means the range typed there.
        if (notification == EN_SETFOCUS) {
            ChooseRange(dlg, kPrintSheetRange);
            return TRUE;
        }
        return FALSE;
    }
    // OK and Cancel pass whatever the notification word holds; the other controls act on a click
    // alone.
    if (id != IDOK && id != IDCANCEL && notification != BN_CLICKED) {
        return FALSE;
    }
    switch (id) {
        case IDOK:
            if (Confirm(dlg)) {
                EndDialog(dlg, IDOK);
            }
            return TRUE;
        case IDCANCEL:
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        case kPrintPageBorders:
            Toggle(dlg, id, &printOptions.pageBorders);
            return TRUE;
        case kPrintSheetBorders:
            Toggle(dlg, id, &printOptions.sheetBorders);
            return TRUE;
        case kPrintDraft:
            Toggle(dlg, id, &printOptions.draftMode);
            return TRUE;
        case kPrintSheetNumbers:
            Toggle(dlg, id, &printOptions.sheetNumbers);
            return TRUE;
        case kPrintPageNumbers:
            Toggle(dlg, id, &printOptions.pageNumbers);
            return TRUE;
        case kPrintUsePageMargins:
            Toggle(dlg, id, &settings.usePageMargins);
            // Called after the flag has changed and before ShowSizes, because the fit may change
            // the sheet whose size and page count are shown.
            FitSheetToPrinter();
            ShowSizes(dlg);
            return TRUE;
        case kPrintAllSheets:
        case kPrintCurrentSheet:
        case kPrintSelectedSheet:
        case kPrintSheetRange:
            ChooseRange(dlg, id);
            return TRUE;
        default:
            return FALSE;
    }
}

int RunPrintDialog(HWND owner) {
    return DialogBox(app.hInstance, "PrintDlgBox", owner, PRINTDLGPROC);
}
