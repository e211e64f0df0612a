// The selection summary: recomputed from the records' selected words.
#pragma once

#include <cstdint>

#include "platform/handles.h"

struct SelectionSummary {
    std::uint16_t selectedCount = 0;
    std::uint32_t selectedBytes = 0;
    RECT selectionRect;  // device units, right and bottom exclusive
    std::uint16_t maxRecordLength = 0;
    std::int16_t selectionSheet = 1;
};

extern SelectionSummary selection;

// Recounts the selection, deselects records off selectionSheet and grows
// the sheet by half inches past any object that reaches beyond it (then
// tells the user and lays the view out again).
void UpdateSelectionSummary();

// Every record unselected and not held; does not run the summary.
void SelectNone();
// Selects every record of the current sheet.
void SelectAll();
// Inverts every record's selection, then runs the summary.
void SwitchSelect();

// Stable, in-place moves of the selected records to the end (drawn last)
// or the start of the buffer. False, with nothing moved, when the
// temporary block cannot be allocated.
bool BringToFront();
bool SendToBack();
