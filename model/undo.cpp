#include "model/undo.h"

#include <utility>

#include "files/document_name.h"
#include "files/frame_title.h"
#include "model/object_buffer.h"
#include "model/selection.h"
#include "panels/description.h"
#include "platform/system/memory.h"
#include "platform/windowing/dialog.h"
#include "platform/windowing/menu.h"
#include "platform/windowing/window.h"
#include "state/app.h"

UndoState undo;

namespace {

constexpr const char* kNoUndoMemory = "Running low on Memory,\nUnable to Setup Undo.";
constexpr const char* kErrorCaption = "Quillmar - ERROR";

// Copies the buffer's records one by one to the start of the undo block
// and ends them with the end byte; returns the bytes copied. The walk is
// bounded by both blocks, so a broken length stops it instead of overrunning.
std::uint32_t CopyRecordsToUndo() {
    LockedBlock from(objects.hObjects);
    LockedBlock to(objects.hUndoBuffer);
    if (from.data() == nullptr || to.data() == nullptr || to.size() == 0) {
        return 0;
    }
    const std::uint32_t limit = ObjectRecordLimit(from.size());
    std::uint32_t offset = 0;
    while (offset < limit) {
        const std::uint32_t next = NextRecordOffset(from.data(), limit, offset);
        if (next == 0 || next >= to.size()) {
            break;
        }
        CopyRecord(to.data() + offset, from.data() + offset);
        offset = next;
    }
    to.data()[offset] = OB_END;
    return offset;
}

}  // namespace

bool SetupUndo(const char* name) {
    undo.undoAvailable = 0;
    RemoveRecords(false);
    // The whole allocated block, so the swapped-in buffer has the same room.
    HGLOBAL h = GlobalReAlloc(objects.hUndoBuffer, GlobalSize(objects.hObjects), GMEM_MOVEABLE);
    if (!h) {
        MessageBeep(0);
        MessageBox(app.hwndMain, kNoUndoMemory, kErrorCaption, MB_OK);
        return false;
    }
    objects.hUndoBuffer = h;
    // Equal to objectBytesUsed for a sound buffer; never more than was copied.
    undo.undoBytesUsed = CopyRecordsToUndo();
    undo.undoAvailable = 1;
    undo.undoName = name != nullptr ? name : "";
    undo.undoFileName = currentFileName;
    undo.undoFilePath = currentFilePath;
    undo.undoDirty = objects.documentDirty;
    undo.undoTitle = "(Undo " + undo.undoName + ")";
    return true;
}

bool SwapUndo() {
    if (undo.undoAvailable == 0) {
        return false;
    }
    std::swap(objects.hObjects, objects.hUndoBuffer);
    std::swap(currentFileName, undo.undoFileName);
    std::swap(currentFilePath, undo.undoFilePath);
    // The title becomes the name Undo offers next, and the old name waits
    // to come back after the next Undo.
    std::swap(undo.undoName, undo.undoTitle);
    std::swap(objects.documentDirty, undo.undoDirty);
    std::swap(objects.objectBytesUsed, undo.undoBytesUsed);
    return true;
}

void UndoCommand() {
    SwapUndo();
    UpdateFrameTitle();
    UpdateSelectionSummary();
    InvalidateRect(app.hwndView, nullptr, TRUE);
    ClearDescription();
}

std::string UndoMenuText() {
    if (undo.undoAvailable != 0) {
        return "&Undo " + undo.undoName + "\tAlt+BkSp";
    }
    return "&Undo\tAlt+BkSp";
}

void UpdateUndoMenuItem(HMENU menu) {
    const UINT state = undo.undoAvailable != 0 ? MF_ENABLED : MF_GRAYED;
    ModifyMenu(menu, kUndoCommand, MF_BYCOMMAND | MF_STRING | state, kUndoCommand,
               UndoMenuText().c_str());
}
