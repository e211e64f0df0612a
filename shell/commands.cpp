// The command dispatcher and the menu state.
#include "shell/commands.h"

#include <cstdint>

#include "dialogs/about_dialog.h"
#include "dialogs/grid_dialog.h"
#include "dialogs/value_dialog.h"
#include "model/document.h"
#include "model/object_buffer.h"
#include "model/pending_changes.h"
#include "model/selection.h"
#include "model/selection_commands.h"
#include "model/undo.h"
#include "panels/description.h"
#include "platform/system/help.h"
#include "platform/windowing/dialog.h"
#include "platform/windowing/menu.h"
#include "state/app.h"
#include "view/view_modes.h"
#include "view/view_transform.h"

namespace {

constexpr const char* kErrorCaption = "Quillmar - ERROR";

// Edit items that work on the selection and are greyed without one.
constexpr UINT kSelectionItems[] = {201, 202, 204, 207, 225, 226, 220, 228};

// Posted, not sent, so the toolbox handles it from the message loop, after the state changes of
// the running command. Without a toolbox window there is nothing to tell.
void RefreshObjectsWindow() {
    if (app.hwndObjects) {
        PostMessage(app.hwndObjects, UM_TOOLSCHANGED, 0, 0);
    }
}

// Marks the whole client area, background included. Painting follows later with WM_PAINT, so
// repeated calls within one command merge into one repaint.
void InvalidateView() {
    if (app.hwndView) {
        InvalidateRect(app.hwndView, nullptr, TRUE);
    }
}

// Uses selectionRect as it stands, so UpdateSelectionSummary has to run first whenever the
// selection or its bounds may have changed.
void InvalidateSelection() {
    if (app.hwndView) {
        InvalidateUnitRect(app.hwndView, selection.selectionRect, TRUE);
    }
}

// Whatever non-zero value was stored, the result is exactly 0 or 1.
void ToggleWord(WORD* flag) {
    *flag = *flag ? 0 : 1;
}

// The zoom has changed: the view and the toolbox's zoom counter show it.
void ZoomShown() {
    InvalidateView();
    RefreshObjectsWindow();
}

// Does no range check: callers pass a sheet from 1 to settings.sheetCount. Commands 1020 and 1021
// test the limit first and beep instead of calling it.
void ShowSheet(WORD sheet) {
    current.currentSheet = sheet;
    InvalidateView();
    RefreshObjectsWindow();
}

// The window is created on the first use that finds no handle; later calls just flip the flag. The
// new window stores its own handle, so the copy passed in as existing is not updated here.
void ToggleSideWindow(WORD* expanded, HWND existing, const char* className, const char* title) {
    ToggleWord(expanded);
    if (!existing) {
        const HWND side = CreateWindow(className, title, WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER, 0,
                                       0, 0, 0, app.hwndMain, HMENU(), app.hInstance, nullptr);
        ShowWindow(side, SW_SHOWNORMAL);
    }
    // Needed in both cases: a new window starts with zero size, and an existing one has just had
    // its expanded flag changed.
    PostMessage(app.hwndMain, UM_LAYOUT, 0, 0);
}

// The value dialog with its prompt and start value; true on OK, with the
// number typed in valueDialog.valueDialogValue.
bool AskValue(HWND owner, const char* prompt, std::int16_t start) {
    valueDialog.valuePrompt = prompt;
    valueDialog.valueDialogValue = start;
    // A result other than 1 counts as a cancel. Both callers then return before they touch any
    // state.
    return DialogBox(app.hInstance, "ValueDlgBox", owner, VALUEDLGPROC) == 1;
}

// Repaints the selection twice, before and after the turn, because the rotated objects can cover a
// different area than the old ones did.
void RotateCommand(HWND owner) {
    if (!AskValue(owner, "Enter the angle to rotate:", 0)) {
        return;
    }
    // Brings selectionRect up to date, so that the area the objects are about to leave is marked.
    // Without this, parts of the old picture could stay on screen.
    UpdateSelectionSummary();
    InvalidateSelection();
    // The angle has to be in place before ApplyPendingChanges, which takes its work from the
    // pending fields.
    pending.pendingRotate = valueDialog.valueDialogValue;
    ApplyPendingChanges(true, "Rotate");
    // The bounds come first, then the summary built on them, then the repaint. In another order
    // the second repaint would use the rectangle from before the turn.
    UpdateRotatedBounds();
    UpdateSelectionSummary();
    InvalidateSelection();
}

// Checks the typed number completely before it changes anything, so a refused number leaves the
// sheet on view and the selection as they were.
void MoveToSheetCommand(HWND owner) {
    if (!AskValue(owner, "Enter the sheet to move to.",
                  static_cast<std::int16_t>(current.currentSheet))) {
        return;
    }
    int v = valueDialog.valueDialogValue;
    // Moving to the sheet on view is no move at all.
    if (v == current.currentSheet) {
        // Zero lies below the valid range, so this case ends in the same message as a bad number.
        // With five sheets and sheet 2 on view, 2 becomes 0 and is refused, 6 is refused, and 4
        // goes through.
        v = 0;
    }
    if (v < 1 || v > settings.sheetCount) {
        MessageBox(app.hwndMain, "Invalid sheet number.", kErrorCaption, MB_OK);
        return;
    }
    // The view follows the objects: the target becomes the sheet on view before the change is
    // applied.
    current.currentSheet = static_cast<WORD>(v);
    RefreshObjectsWindow();
    pending.pendingSheet = static_cast<std::int16_t>(v);
    ApplyPendingChanges(true, "Move-To-Sheet");
    InvalidateView();
}

void SetupDocumentCommand(HWND owner) {
    if (setupDocumentDialog(owner) != 1) {
        return;
    }
    // OK counts as a change to the document, even when the settings were left as they were.
    objects.documentDirty = 1;
    PostMessage(app.hwndMain, UM_LAYOUT, 0, 0);
    InvalidateView();
    // The document may now have fewer sheets than the number on view. With sheet 5 on view and the
    // count cut to 3, command 1024 shows sheet 3. It is posted, so it runs after this function has
    // finished.
    if (current.currentSheet > settings.sheetCount) {
        PostMessage(app.hwndMain, WM_COMMAND, 1024, 0);
    }
    FitSheetToPrinter();
}

// A tool from the "Object" menu: the next press on empty space draws it.
void ChooseTool(UINT command) {
    // Posted, so the unselect runs after the tool and the modes below are set.
    PostMessage(app.hwndMain, WM_COMMAND, 206, 0);
    // Commands 313 to 320 become kinds 13 to 20.
    current.currentKind = static_cast<WORD>(command - 300);
    modes.addMode = 1;
    modes.selectBoxMode = 0;
    RefreshObjectsWindow();
}

// Leaving box selection ends in select mode, whatever selectMode held before: box 1 and select 0
// become box 0 and select 1. Without box selection the command is a plain switch, and turning
// select mode off also drops the selection through command 206.
void SelectModeCommand() {
    if (modes.selectBoxMode) {
        modes.selectBoxMode = 0;
        modes.selectMode = 1;
    } else {
        ToggleWord(&modes.selectMode);
    }
    if (!modes.selectMode) {
        PostMessage(app.hwndMain, WM_COMMAND, 206, 0);
    }
    RefreshObjectsWindow();
}

// With select mode off, the flag may still be 1 from earlier, so both are set rather than toggled.
// A toggle would then turn text editing off just when the user asks for it.
void EditSelectedTextCommand() {
    if (modes.selectMode) {
        ToggleWord(&modes.editTextOnSelect);
    } else {
        modes.editTextOnSelect = 1;
        modes.selectMode = 1;
    }
    RefreshObjectsWindow();
}

// The attribute commands: the new value is current for new objects and,
// in one undoable step, goes to the selected ones.
void ApplyNamed(const char* name) {
    // The pending fields must be filled in before this call, so each command sets its own first.
    ApplyPendingChanges(true, name);
}

// The pending flag is 1 whether the style goes on or off: it marks which attribute changed, while
// the new value stands in current. Bold pressed twice sets curBold to 1, then 0, with pendingBold
// set to 1 each time.
void StyleCommand(UINT command) {
    switch (command) {
        case 600:
            // Normal is no style of its own but the absence of the other four, which is also how
            // UpdateMenuState decides its check mark.
            current.curBold = current.curItalic = current.curUnderline = current.curStrikeout = 0;
            pending.pendingNormal = 1;
            ApplyNamed("Normal");
            break;
        case 601:
            ToggleWord(&current.curBold);
            pending.pendingBold = 1;
            ApplyNamed("Bold");
            break;
        case 602:
            ToggleWord(&current.curItalic);
            pending.pendingItalic = 1;
            ApplyNamed("Italic");
            break;
        case 603:
            ToggleWord(&current.curUnderline);
            pending.pendingUnderline = 1;
            ApplyNamed("Underline");
            break;
        case 604:
            ToggleWord(&current.curStrikeout);
            pending.pendingStrikeout = 1;
            ApplyNamed("Strikeout");
            break;
        default:
            break;
    }
}

// For 606 to 608 exactly one of the three flags ends up set, so the choices exclude each other.
// Command 607 gives left 0, center 1, right 0, and the same values go to the pending fields.
void JustifyCommand(UINT command) {
    current.curJustifyLeft = command == 606 ? 1 : 0;
    current.curJustifyCenter = command == 607 ? 1 : 0;
    current.curJustifyRight = command == 608 ? 1 : 0;
    pending.pendingJustifyLeft = current.curJustifyLeft;
    pending.pendingJustifyCenter = current.curJustifyCenter;
    pending.pendingJustifyRight = current.curJustifyRight;
    ApplyNamed(command == 606 ? "Left" : command == 607 ? "Center" : "Right");
}

// The mode is 1 or 2, from commands 611 and 612; UpdateMenuState compares with the same two
// numbers.
void BkModeCommand(WORD mode) {
    current.curBkMode = mode;
    pending.pendingBkMode = mode;
    ApplyNamed("BkMode");
}

// 701 to 703 solid pens one to three wide; 711 to 715 the styled ones.
void PenCommand(UINT command) {
    current.curPenCommand = static_cast<WORD>(command);
    // Command 702 gives style 0 and width 2; 713 gives style 3 and width 1. The numbers 704 to 710
    // must not get here: 704 would give -6, which wraps to 65530 in a WORD. ExecuteCommand keeps
    // them out.
    if (command <= 703) {
        current.curPenStyle = 0;
        current.curPenWidth = static_cast<WORD>(command - 700);
    } else {
        current.curPenStyle = static_cast<WORD>(command - 710);
        current.curPenWidth = 1;
    }
    pending.pendingPen = 1;
    ApplyNamed("Pen");
    // The toolbox's pen cell shows the new pen.
    RefreshObjectsWindow();
}

void BrushCommand(UINT command) {
    // Commands 800 to 805 become brushes 0 to 5. Since 0 is a real choice, the pending field holds
    // a mark and not the brush number.
    current.curBrush = static_cast<WORD>(command - 800);
    pending.pendingBrush = 1;
    ApplyNamed("Brush");
    RefreshObjectsWindow();
}

void Rop2Command(UINT command) {
    // Commands 901 to 916 become 1 to 16, the range of the GDI drawing modes. Zero does not occur,
    // so the pending field can carry the mode itself.
    current.curRop2 = static_cast<WORD>(command - 900);
    pending.pendingRop2 = current.curRop2;
    ApplyNamed("ROP2");
    RefreshObjectsWindow();
}

void SetGridsCommand() {
    if (DialogBox(app.hInstance, "SetGridsDlgBox", app.hwndMain, SETGRIDSDLGPROC) == 1) {
        InvalidateView();
    }
}

// MF_BYCOMMAND finds an item by its number at any depth, which is why UpdateMenuState can pass the
// menu bar instead of the popup. Any non-zero flag counts as on.
UINT Check(bool on) {
    return MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED);
}

UINT Enable(bool on) {
    return MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED);
}

}  // namespace

// Ranges of related commands are tested first and handed to one function each; the switch takes
// the single numbers. A number in a gap, such as 605, falls through to the default and does
// nothing. The ranges must stay clear of the switch cases, because a range would win.
LRESULT ExecuteCommand(HWND hwnd, UINT command) {
    if (command >= 313 && command <= 320) {
        ChooseTool(command);
        return 0;
    }
    if (command >= 400 && command <= 590) {
        fontMenuCommand(hwnd, command);
        return 0;
    }
    if (command >= 600 && command <= 604) {
        StyleCommand(command);
        return 0;
    }
    if (command >= 606 && command <= 608) {
        JustifyCommand(command);
        return 0;
    }
    // Two ranges, because PenCommand has no meaning for 704 to 710.
    if ((command >= 701 && command <= 703) || (command >= 711 && command <= 715)) {
        PenCommand(command);
        return 0;
    }
    if (command >= 800 && command <= 805) {
        BrushCommand(command);
        return 0;
    }
    if (command >= 901 && command <= 916) {
        Rop2Command(command);
        return 0;
    }
    switch (command) {
        case 100:
            // Cleared before newCommand runs, whatever that call then does.
            app.bufferCorruptReported = 0;
            newCommand(hwnd);
            return 0;
        case 101:
            openCommand(hwnd);
            return 0;
        case 102:
            return saveCommand(hwnd);
        case 103:
            return saveAsCommand(hwnd);
        case 104:
            printCommand(hwnd);
            return 0;
        case 105:
            SetupDocumentCommand(hwnd);
            return 0;
        case 106:
            setupPrinterCommand(hwnd);
            return 0;
        case 107:
            // Exit goes through WM_CLOSE, the same way as closing the window itself.
            PostMessage(app.hwndMain, WM_CLOSE, 0, 0);
            return 0;
        case 200:
            UndoCommand();
            return 0;
        case 201:
            // Sent, so the copy is taken before the clear removes it.
            SendMessage(app.hwndMain, WM_COMMAND, 202, 0);
            SendMessage(app.hwndMain, WM_COMMAND, 204, 0);
            ClearDescription();
            return 0;
        case 202:
            copyCommand(hwnd);
            return 0;
        case 203:
            pasteCommand(hwnd);
            return 0;
        case 204:
            ClearCommand();
            return 0;
        case 205:
            SelectAllCommand();
            return 0;
        case 206:
            UnselectAllCommand();
            return 0;
        case 207:
            SwitchSelectCommand();
            return 0;
        case 208:
            ToggleWord(&modes.selectBoxMode);
            RefreshObjectsWindow();
            return 0;
        case 210:
            SelectModeCommand();
            return 0;
        case 211:
            ToggleWord(&modes.addMode);
            RefreshObjectsWindow();
            return 0;
        case 212:
            EditSelectedTextCommand();
            return 0;
        case 220:
            RotateCommand(hwnd);
            return 0;
        case 225:
            PutInFrontCommand();
            return 0;
        case 226:
            PutInBackCommand();
            return 0;
        case 228:
            MoveToSheetCommand(hwnd);
            return 0;
        case 235:
            clearClipboardCommand(hwnd);
            return 0;
        case 611:
            BkModeCommand(1);
            return 0;
        case 612:
            BkModeCommand(2);
            return 0;
        case 1002:
            ZoomIn();
            ZoomShown();
            return 0;
        case 1003:
            ZoomOut();
            ZoomShown();
            return 0;
        case 1004:
            ClearZoom();
            ZoomShown();
            return 0;
        case 1006:
            ZoomToSheet();
            ZoomShown();
            return 0;
        case 1010:
            SetGridsCommand();
            return 0;
        case 1011:
            ToggleWord(&settings.showGrids);
            InvalidateView();
            return 0;
        case 1012:
            ToggleWord(&settings.showGridLines);
            InvalidateView();
            return 0;
        case 1013:
            // Snapping changes nothing that is drawn, so unlike the two grid switches above it
            // needs no repaint.
            ToggleWord(&settings.snapOn);
            return 0;
        case 1014:
            // The repaint is the whole command: no state changes.
            InvalidateView();
            return 0;
        case 1017:
            ToggleSideWindow(&app.statusExpanded, app.hwndStatus, "Quillmar20_Status",
                             "Quillmar Status");
            return 0;
        case 1018:
            ToggleSideWindow(&app.objectsExpanded, app.hwndObjects, "Quillmar20_Objects",
                             "Quillmar Objects");
            return 0;
        case 1020:
            // With three sheets, sheet 2 moves on to 3, and sheet 3 beeps and stays; there is no
            // wrapping round.
            if (current.currentSheet < settings.sheetCount) {
                ShowSheet(static_cast<WORD>(current.currentSheet + 1));
            } else {
                MessageBeep(0);
            }
            return 0;
        case 1021:
            if (current.currentSheet > 1) {
                ShowSheet(static_cast<WORD>(current.currentSheet - 1));
            } else {
                MessageBeep(0);
            }
            return 0;
        case 1023:
            ShowSheet(1);
            return 0;
        case 1024:
            ShowSheet(settings.sheetCount);
            return 0;
        case 1034:
            DialogBox(app.hInstance, "AboutDlgBox", app.hwndMain, ABOUTDLGPROC);
            return 0;
        case 1035:
            WinHelp(app.hwndMain, app.helpFilePath.c_str(), HELP_INDEX, 0);
            return 0;
        case 1036:
            WinHelp(app.hwndMain, "WINHELP.HLP", HELP_INDEX, 0);
            return 0;
        default:
            return 0;
    }
}

// Works out the marks afresh from the program's state each time a popup opens, so commands that
// change a flag need not touch the menu.
void UpdateMenuState(HMENU popup, int position) {
    const HMENU bar = app.hMainMenu;
    // The side menus pop up with the frame as owner too; they have no state
    // of their own here.
    if (!bar || !popup || GetSubMenu(bar, position) != popup) {
        return;
    }
    switch (position) {
        case 0: {
            const bool printer = metrics.printerAvailable != 0;
            // Print and printer setup are greyed while no printer is available.
            EnableMenuItem(bar, 104, Enable(printer));
            EnableMenuItem(bar, 106, Enable(printer));
            break;
        }
        case 1: {
            UpdateUndoMenuItem(bar);
            // Must come before the loop below, which greys the items by selectedCount; an old
            // count would leave them in the wrong state.
            UpdateSelectionSummary();
            EnableMenuItem(bar, 203, Enable(clipboardHasPastable()));
            for (UINT id : kSelectionItems) {
                EnableMenuItem(bar, id, Enable(selection.selectedCount != 0));
            }
            // Both flags are needed, as editTextOnSelect can stay 1 after select mode has been
            // turned off.
            CheckMenuItem(bar, 212, Check(modes.editTextOnSelect && modes.selectMode));
            break;
        }
        case 2:
        case 3:
            fontMenuCheckMarks(popup, position);
            break;
        case 4:
            CheckMenuItem(bar, 600,
                          Check(!current.curBold && !current.curItalic && !current.curUnderline &&
                                !current.curStrikeout));
            CheckMenuItem(bar, 601, Check(current.curBold));
            CheckMenuItem(bar, 602, Check(current.curItalic));
            CheckMenuItem(bar, 603, Check(current.curUnderline));
            CheckMenuItem(bar, 604, Check(current.curStrikeout));
            CheckMenuItem(bar, 606, Check(current.curJustifyLeft));
            CheckMenuItem(bar, 607, Check(current.curJustifyCenter));
            CheckMenuItem(bar, 608, Check(current.curJustifyRight));
            // Any mode other than 1 or 2 leaves both items unmarked.
            CheckMenuItem(bar, 612, Check(current.curBkMode == 2));
            CheckMenuItem(bar, 611, Check(current.curBkMode == 1));
            break;
        case 5:
            CheckMenuItem(bar, 1011, Check(settings.showGrids));
            CheckMenuItem(bar, 1012, Check(settings.showGridLines));
            CheckMenuItem(bar, 1013, Check(settings.snapOn));
            break;
        default:
            break;
    }
}
