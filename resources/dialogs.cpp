// Templates of the document setup, grid, value, text and about dialogs, in
// dialog units.
#include "resources/dialogs.h"

#include "platform/windowing/dialog.h"

namespace {

// Builds five dialogs as data and registers each under a string name. Each Register function fills
// a DialogTemplate with a caption, a place, a size and a list of controls, many of them made by
// the Text, Button and Edit helpers, and then moves it into RegisterDialogResource.
// RegisterDialogTemplates runs the five in turn; they share nothing but the helpers and styles, so
// none depends on another having run. A control and the procedure that looks it up must use the
// same constant from dialogs.h.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
// ES_AUTOHSCROLL lets an entry longer than its box scroll while it is typed; without it the width
// of the box would limit the input.
constexpr DWORD kEditStyle = WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;

// Plain labels share the id -1, so they can't be told apart by id; a text that has to be found
// later needs one of its own.
ControlTemplate Text(int id, const char* text, int x, int y, int cx, DWORD style = SS_LEFT) {
    return {ControlKind::Static, id, text, x, y, cx, 10, style};
}

// The control's kind decides what sort of button appears, as the style holds WS_TABSTOP alone.
// Check boxes pass their own cx and cy because their caption needs more room than the default 46
// by 14.
ControlTemplate Button(ControlKind kind, int id, const char* text, int x, int y, int cx = 46,
                       int cy = 14) {
    return {kind, id, text, x, y, cx, cy, WS_TABSTOP};
}

ControlTemplate Edit(int id, int x, int y, int cx = 50) {
    return {ControlKind::Edit, id, "", x, y, cx, 12, kEditStyle};
}

// The two group boxes stack without touching: the first runs from 36 to 90, the second from 96 to
// 170, and the buttons start at 176. A new row has to move everything below it and raise cy.
void RegisterSetupDocument() {
    DialogTemplate t;
    t.caption = "Quillmar - Setup Document...";
    t.x = 40;
    t.y = 20;
    t.cx = 240;
    t.cy = 196;
    t.style = kDialogStyle;
    // In a Windows dialog the order of this list is also the tab order, so Tab visits the margins
    // as top, left, right, bottom, which is not the order of their ids.
    t.controls = {
        Text(-1, "Sheets:", 8, 10, 36),
        Edit(kSheetsEdit, 46, 8, 40),
        // Plain check boxes: the procedure keeps their state.
        Button(ControlKind::CheckBox, kUsePrinterPageBox, "Use Printer Page Size", 110, 8, 124, 12),
        Text(kPrinterPageNote, "", 110, 22, 124),

        {ControlKind::GroupBox, -1, "Sheet Size", 6, 36, 228, 54, 0},
        Text(-1, "Maximum", 150, 46, 60),
        Text(-1, "Horizontal:", 14, 60, 52),
        Edit(kSheetWidthEdit, 70, 58, 60),
        Text(kMaxWidthText, "", 150, 60, 60),
        Text(-1, "Vertical:", 14, 74, 52),
        Edit(kSheetHeightEdit, 70, 72, 60),
        Text(kMaxHeightText, "", 150, 74, 60),

        // Each margin edit on its own side of the page.
        {ControlKind::GroupBox, -1, "Printer Page Margins", 6, 96, 228, 74, 0},
        Text(-1, "Top:", 70, 110, 28),
        Edit(kMarginTopEdit, 100, 108),
        Text(-1, "Left:", 14, 126, 26),
        Edit(kMarginLeftEdit, 42, 124),
        Text(-1, "Right:", 128, 126, 28),
        Edit(kMarginRightEdit, 158, 124),
        Text(-1, "Bottom:", 70, 142, 28),
        Edit(kMarginBottomEdit, 100, 140),
        Button(ControlKind::CheckBox, kUsePageMarginsBox, "Use Page Margins", 14, 154, 120, 12),

        Button(ControlKind::DefPushButton, IDOK, "&OK", 134, 176),
        Button(ControlKind::PushButton, IDCANCEL, "Cancel", 188, 176),
    };
    // The template is given away with its control list; t must not be read afterwards.
    RegisterDialogResource("SetDocDlgBox", std::move(t));
}

void RegisterSetGrids() {
    DialogTemplate t;
    t.caption = "Quillmar - Set Grids...";
    t.x = 40;
    t.y = 30;
    t.cx = 216;
    t.cy = 122;
    t.style = kDialogStyle;
    t.controls = {
        Text(-1, "Please enter the desired values:", 8, 6, 200),
        Text(-1, "NOTE: All values are in inches.", 8, 17, 200),
    };
    // Columns start at 56 and are 18 apart, so the last one (c = 5) spans 146 to 164 and ends just
    // before the edits at 166.
    constexpr int kColumnX = 56;
    constexpr int kColumnWidth = 18;
    const char* const headings[kGridColumns] = {"2", "1", "1/2", "1/4", "1/8", "1/16"};
    for (int c = 0; c < kGridColumns; ++c) {
        t.controls.push_back(
            Text(-1, headings[c], kColumnX + c * kColumnWidth, 32, kColumnWidth, SS_CENTER));
    }
    // firstRadio is the id of column 0 and the other columns count up from it, so a row needs
    // kGridColumns consecutive ids of its own.
    const struct {
        const char* label;
        int firstRadio;
        int edit;
    } rows[] = {
        {"Grids:", kGridsFirstRadio, kGridsEdit},
        {"Line Grids:", kLineGridsFirstRadio, kLineGridsEdit},
        {"Snap:", kSnapFirstRadio, kSnapEdit},
    };
    // The rows start at 44, 60 and 76; the last edit ends at 88, above the buttons at 100.
    int y = 44;
    for (const auto& row : rows) {
        t.controls.push_back(Text(-1, row.label, 8, y + 2, 46));
        for (int c = 0; c < kGridColumns; ++c) {
            // Plain radio buttons: quick-fill buttons that are never checked.
            t.controls.push_back({ControlKind::RadioButton, row.firstRadio + c, "",
                                  kColumnX + c * kColumnWidth + 5, y, 10, 12, BS_RADIOBUTTON});
        }
        t.controls.push_back({ControlKind::Edit, row.edit, "", 166, y, 42, 12, kEditStyle});
        y += 16;
    }
    t.controls.push_back(Button(ControlKind::DefPushButton, IDOK, "&OK", 108, 100));
    t.controls.push_back(Button(ControlKind::PushButton, IDCANCEL, "Cancel", 162, 100));
    RegisterDialogResource("SetGridsDlgBox", std::move(t));
}

// The prompt starts empty but has an id, and its height of 20 leaves room for two lines of text.
// SS_NOPREFIX shows an "&" in it as it is instead of underlining the next letter.
void RegisterValue() {
    DialogTemplate t;
    t.caption = "Quillmar - Enter value...";
    t.x = 60;
    t.y = 40;
    t.cx = 180;
    t.cy = 66;
    t.style = kDialogStyle;
    t.controls = {
        {ControlKind::Static, kValuePrompt, "", 8, 6, 164, 20, SS_LEFT | SS_NOPREFIX},
        {ControlKind::Edit, kValueEdit, "", 8, 28, 64, 12, kEditStyle},
        Button(ControlKind::DefPushButton, IDOK, "&OK", 72, 46),
        Button(ControlKind::PushButton, IDCANCEL, "Cancel", 126, 46),
    };
    RegisterDialogResource("ValueDlgBox", std::move(t));
}

// The edit spells out its own style instead of using kEditStyle: without ES_AUTOHSCROLL a
// multiline edit wraps long lines at its right edge.
void RegisterEditText() {
    DialogTemplate t;
    t.caption = "Quillmar - Edit Text...";
    t.x = 30;
    t.y = 20;
    t.cx = 248;
    t.cy = 148;
    t.style = kDialogStyle;
    t.controls = {
        Text(-1, "Enter/Modify the displayed text.", 8, 6, 180),
        Text(-1, "(use CTRL-RETURN for returns)", 8, 16, 180),
        // Without ES_WANTRETURN Enter presses OK and Ctrl+Enter breaks the line.
        {ControlKind::Edit, kTextEdit, "", 8, 30, 180, 90,
         WS_BORDER | WS_TABSTOP | WS_VSCROLL | ES_LEFT | ES_MULTILINE | ES_AUTOVSCROLL},
        {ControlKind::GroupBox, -1, "Edit", 196, 26, 44, 80, 0},
        Button(ControlKind::PushButton, kTextCut, "Cut", 202, 38, 32, 12),
        Button(ControlKind::PushButton, kTextCopy, "Copy", 202, 54, 32, 12),
        Button(ControlKind::PushButton, kTextPaste, "Paste", 202, 70, 32, 12),
        Button(ControlKind::PushButton, kTextClear, "Clear", 202, 86, 32, 12),
        Button(ControlKind::DefPushButton, IDOK, "&OK", 140, 128),
        Button(ControlKind::PushButton, IDCANCEL, "Cancel", 194, 128),
    };
    RegisterDialogResource("EditTextDlgBox", std::move(t));
}

void RegisterAbout() {
    DialogTemplate t;
    t.caption = "";
    t.x = 60;
    t.y = 30;
    t.cx = 160;
    t.cy = 104;
    t.style = kDialogStyle;
    t.controls = {
        {ControlKind::Icon, kAboutIcon, "AppIcon", 8, 6, 20, 20, 0},
        Text(kAboutName, "Q U I L L M A R", 32, 12, 96, SS_CENTER),
        Text(kAboutFirstLine, "Version 2.1 of August 30 1991", 8, 36, 144, SS_CENTER),
        Text(kAboutFirstLine + 1, "Text, lines, shapes and bitmaps", 8, 48, 144, SS_CENTER),
        Text(kAboutFirstLine + 2, "on as many sheets as you need", 8, 60, 144, SS_CENTER),
        Button(ControlKind::DefPushButton, IDOK, "&OK", 106, 82),
    };
    RegisterDialogResource("AboutDlgBox", std::move(t));
}

}  // namespace

// Keeps no guard against a second run; RegisterProgramResources, which calls it, has one.
void RegisterDialogTemplates() {
    RegisterSetupDocument();
    RegisterSetGrids();
    RegisterValue();
    RegisterEditText();
    RegisterAbout();
}
