// Changes applied to every selected object at once: a caller sets the
// pending values it wants, then ApplyPendingChanges applies them all in one
// walk and clears them.
#pragma once

#include <cstdint>

#include "platform/handles.h"

// 0 means no change for each value.
struct PendingChanges {
    WORD pendingRop2 = 0;
    WORD pendingBkMode = 0;
    WORD pendingBrush = 0;  // flag: brush = curBrush
    WORD pendingPen = 0;    // flag: pen style and width from the current ones
    std::int16_t pendingSheet = 0;
    std::int16_t pendingMoveX = 0;  // device units
    std::int16_t pendingMoveY = 0;
    std::int16_t pendingRotate = 0;  // degrees, about the selection's centre
    // Text only.
    WORD pendingJustifyLeft = 0;
    WORD pendingJustifyCenter = 0;
    WORD pendingJustifyRight = 0;
    WORD pendingBold = 0;  // flags: copy the current style word
    WORD pendingItalic = 0;
    WORD pendingUnderline = 0;
    WORD pendingStrikeout = 0;
    WORD pendingNormal = 0;  // flag: clears all four styles, after the single ones
    WORD pendingFace = 0;    // flag: curFaceName and curCharSet
    WORD pendingPointSize8 = 0;
};

extern PendingChanges pending;

// Takes the undo snapshot under name ("Change" when empty) if undo is
// wanted, applies every pending value to every selected record, describes
// each changed record, refreshes the summary and the view, and clears the
// pending values.
void ApplyPendingChanges(bool undoWanted, const char* name);

// Brings the selected records' angles into 0 to 359 and recomputes their
// bounds from the turned frame; then refreshes the summary and the view.
void UpdateRotatedBounds();
