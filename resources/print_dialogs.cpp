// Templates of the Print dialog and the printing progress dialog, in dialog
// units.
#include "resources/print_dialogs.h"

#include "platform/windowing/dialog.h"

namespace {

// Both dialogs share this style. RegisterPrinting adds WS_VISIBLE to it and RegisterPrint does
// not.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
// ES_AUTOHSCROLL lets the text scroll sideways, so a number longer than the 26 to 30 unit wide
// boxes can still be typed.
constexpr DWORD kEditStyle = WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
// Plain buttons: the procedure keeps every check mark.
constexpr DWORD kCheckStyle = WS_TABSTOP | BS_CHECKBOX;
// Without the automatic style, a click does not clear the other choices, so the four under
// "Sheets" need their mark moved by hand.
constexpr DWORD kRadioStyle = WS_TABSTOP | BS_RADIOBUTTON;
// Device names, ports and file names may hold "&".
constexpr DWORD kValueStyle = SS_LEFT | SS_NOPREFIX;

// Height is fixed at 10 units. Under the default SS_LEFT an "&" underlines the next letter, so
// fields filled in at run time pass kValueStyle instead. Labels that nothing looks up share the
// identifier -1.
ControlTemplate Text(int id, const char* text, int x, int y, int cx, DWORD style = SS_LEFT) {
    return {ControlKind::Static, id, text, x, y, cx, 10, style};
}

ControlTemplate Check(int id, const char* text, int x, int y, int cx) {
    return {ControlKind::CheckBox, id, text, x, y, cx, 12, kCheckStyle};
}

ControlTemplate Radio(int id, const char* text, int x, int y, int cx) {
    return {ControlKind::RadioButton, id, text, x, y, cx, 12, kRadioStyle};
}

// The box starts empty; its first value has to be set through the identifier.
ControlTemplate Edit(int id, int x, int y, int cx) {
    return {ControlKind::Edit, id, "", x, y, cx, 12, kEditStyle};
}

// The caller picks the kind, so one button of a dialog can be the default that Enter presses.
ControlTemplate Button(ControlKind kind, int id, const char* text, int x, int y) {
    return {kind, id, text, x, y, 46, 14, WS_TABSTOP};
}

void RegisterPrint() {
    DialogTemplate t;
    t.caption = "Quillmar - Print...";
    t.x = 30;
    t.y = 16;
    t.cx = 256;
    t.cy = 204;
    t.style = kDialogStyle;
    // Two columns, 6 to 126 and 132 to 250, stand over a "Sizes" group from 6 to 250. Cancel ends
    // on the same edge, 204 + 46 = 250, and the buttons end at 186 + 14 = 200 of the 204 units of
    // height.
    t.controls = {
        Text(-1, "Copies:", 8, 10, 30),
        Edit(kPrintCopiesEdit, 40, 8, 30),
        Check(kPrintDraft, "Draft", 86, 8, 50),

        {ControlKind::GroupBox, -1, "Sheets", 6, 26, 120, 72, 0},
        Radio(kPrintAllSheets, "All", 12, 38, 100),
        Radio(kPrintCurrentSheet, "Current Sheet", 12, 50, 100),
        Radio(kPrintSelectedSheet, "Selected Sheet", 12, 62, 100),
        Radio(kPrintSheetRange, "From:", 12, 78, 34),
        Edit(kPrintFromEdit, 46, 78, 26),
        Text(-1, "To:", 78, 80, 14),
        Edit(kPrintToEdit, 94, 78, 26),

        {ControlKind::GroupBox, -1, "Additions", 132, 26, 118, 72, 0},
        Check(kPrintSheetBorders, "Sheet Borders", 138, 38, 106),
        Check(kPrintPageBorders, "Page Borders", 138, 50, 106),
        Check(kPrintSheetNumbers, "Sheet Numbers", 138, 62, 106),
        Check(kPrintPageNumbers, "Page Numbers", 138, 74, 106),

        {ControlKind::GroupBox, -1, "Sizes", 6, 102, 244, 64, 0},
        Check(kPrintUsePageMargins, "Use Page Margins", 12, 114, 120),
        Text(-1, "Sheet size (file):", 12, 128, 110),
        Text(kPrintSheetSizeField, "", 126, 128, 118, kValueStyle),
        Text(-1, "Current page size (printer):", 12, 140, 110),
        Text(kPrintPageSizeField, "", 126, 140, 118, kValueStyle),
        Text(-1, "Pages needed per sheet:", 12, 152, 110),
        Text(kPrintPagesField, "", 126, 152, 118, kValueStyle),

        Text(-1, "Printer:", 8, 172, 32),
        Text(kPrintPrinterField, "", 42, 172, 208, kValueStyle),

        Button(ControlKind::DefPushButton, IDOK, "&OK", 150, 186),
        Button(ControlKind::PushButton, IDCANCEL, "Cancel", 204, 186),
    };
    RegisterDialogResource("PrintDlgBox", std::move(t));
}

// The three empty lines are filled in by identifier while printing goes on. Only the file name
// takes SS_NOPREFIX, as it may hold "&". Cancel is centred: (160 - 46) / 2 = 57.
void RegisterPrinting() {
    DialogTemplate t;
    t.caption = "Quillmar - Printing";
    t.x = 60;
    t.y = 40;
    t.cx = 160;
    t.cy = 96;
    t.style = kDialogStyle | WS_VISIBLE;
    t.controls = {
        Text(-1, "Sending", 4, 6, 152, SS_CENTER),
        Text(kPrintingFileName, "", 4, 18, 152, SS_CENTER | SS_NOPREFIX),
        Text(kPrintingSheet, "", 4, 30, 152, SS_CENTER),
        Text(kPrintingPage, "", 4, 42, 152, SS_CENTER),
        Text(-1, "to printer.", 4, 54, 152, SS_CENTER),
        Button(ControlKind::DefPushButton, IDCANCEL, "Cancel", 57, 72),
    };
    RegisterDialogResource("PrintingDlgBox", std::move(t));
}

}  // namespace

// Has to run before either dialog is opened, since they are found by the names registered here.
void RegisterPrintDialogTemplates() {
    RegisterPrint();
    RegisterPrinting();
}
