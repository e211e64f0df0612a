// The one undo step: a copy of the object buffer taken just before an
// operation changes it. Undo exchanges the two states, so a second Undo
// redoes the operation.
#pragma once

#include <cstdint>
#include <string>

#include "platform/handles.h"

// The other state's bookkeeping; its records live in objects.hUndoBuffer.
struct UndoState {
    WORD undoAvailable = 0;
    std::uint32_t undoBytesUsed = 0;
    std::string undoName;   // shown in the Edit menu
    std::string undoTitle;  // "(Undo " + name + ")", the name after Undo
    // currentFileName of the other state, whole however long it is.
    std::string undoFileName;
    // currentFilePath of the other state, so Save after Undo writes where
    // that drawing came from.
    std::string undoFilePath;
    WORD undoDirty = 0;
};

extern UndoState undo;

inline constexpr UINT kUndoCommand = 200;

// Purges the deleted records and copies the buffer into the undo block
// under the operation's name. On running out of memory beeps, says so and
// returns false: the caller goes on without undo.
bool SetupUndo(const char* name);

// Exchanges the drawing, its file name and path, dirty flag and byte count
// with the snapshot's; false, doing nothing, when there is no snapshot.
bool SwapUndo();

// Command 200.
void UndoCommand();

// The Edit menu's Undo item: "&Undo <name>\tAlt+BkSp" while there is a
// snapshot, else "&Undo\tAlt+BkSp".
std::string UndoMenuText();
// Rewrites item 200 of the menu with that text, grayed without a snapshot.
void UpdateUndoMenuItem(HMENU menu);
