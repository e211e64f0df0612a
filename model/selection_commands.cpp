/*
 * Runs the Edit commands that act on the whole selection. A command that goes ahead takes its undo
 * snapshot before its own edit, and repaints through selection.selectionRect, so the summary must
 * be current by then.
 */
#include "model/selection_commands.h"

#include "model/object_buffer.h"
#include "model/selection.h"
#include "model/undo.h"
#include "panels/description.h"
#include "state/app.h"
#include "view/view_modes.h"
#include "view/view_transform.h"

namespace {

void InvalidateSelection() {
    InvalidateUnitRect(app.hwndView, selection.selectionRect, TRUE);
}

// Something is selected: the next press should pick, not drag a window.
void EnterSelectMode() {
    modes.selectBoxMode = 0;
    modes.selectMode = 1;
    PostMessage(app.hwndObjects, UM_TOOLSCHANGED, 0, 0);
}

}  // namespace

void ClearCommand() {
    SetupUndo("Clear");
    UpdateSelectionSummary();
    // Invalidated while the rectangle still covers the records about to go; a recount after the
    // removal would lose that area.
    InvalidateSelection();
    RemoveRecords(true);
    objects.documentDirty = 1;
    ClearDescription();
}

void SelectAllCommand() {
    SetupUndo("Select-All");
    SelectAll();
    InvalidateSelection();
    if (selection.selectedCount > 0) {
        EnterSelectMode();
    }
}

void UnselectAllCommand() {
    UpdateSelectionSummary();
    // Leaving before SetupUndo keeps the earlier undo step when there is nothing to unselect.
    if (selection.selectedCount == 0) {
        return;
    }
    SetupUndo("UnSelect-All");
    InvalidateSelection();
    SelectNone();
    ClearDescription();
}

void SwitchSelectCommand() {
    SetupUndo("Switch-Select");
    UpdateSelectionSummary();
    InvalidateSelection();
    SwitchSelect();
    // SwitchSelect has rerun the summary, so this covers the new selection as the call before
    // covered the old.
    InvalidateSelection();
    if (selection.selectedCount > 0) {
        EnterSelectMode();
    }
}

void PutInFrontCommand() {
    SetupUndo("MoveToFront");
    BringToFront();
    UpdateSelectionSummary();
    InvalidateSelection();
}

void PutInBackCommand() {
    SetupUndo("MoveToBack");
    SendToBack();
    UpdateSelectionSummary();
    InvalidateSelection();
}
