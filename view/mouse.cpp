/*
 * Turns presses, pointer moves, releases and scrolls in the view into selecting, moving, resizing
 * and creating objects. A press decides what is grabbed and starts the drag through messages.
 * While it lasts, the drag works on the edit copy and on the offsets in tracking; the release
 * writes the copy back over the record at objects.lastCreatedOffset, or, for a selection window,
 * uses its frame to select. tracking.moving and tracking.resizing tell the handlers which drag is
 * running. Since a second drawing erases an outline, the old one must be drawn again before the
 * copy, the offsets or the scroll position change.
 */
#include "view/mouse.h"

#include <cstdint>
#include <cstdlib>

#include "model/document.h"
#include "model/object_buffer.h"
#include "model/object_record.h"
#include "model/pending_changes.h"
#include "model/selection.h"
#include "model/undo.h"
#include "model/units.h"
#include "panels/description.h"
#include "platform/system/memory.h"
#include "render/draw_object.h"
#include "state/app.h"
#include "view/create_object.h"
#include "view/handles.h"
#include "view/hittest.h"
#include "view/pointer.h"
#include "view/view_modes.h"
#include "view/view_transform.h"

namespace {

// Stands in until a real dialog is set; its 0 tells ViewEditText that there is nothing to repaint.
int NoTextDialog(HWND) {
    return 0;
}

// The outline of the edit copy, drawn or erased (drawing twice erases).
void Outline(HWND view, WORD frameFlag, std::int16_t dx, std::int16_t dy) {
    LockedBlock copy(objects.hEditCopy);
    if (copy.data() != nullptr && copy.size() >= rec::kMinLength) {
        DrawTrackingOutline(view, copy.data(), frameFlag, dx, dy);
    }
}

// The outline as it was drawn last: the move's shifted object and frame,
// or the resized copy.
void LastOutline(HWND view) {
    if (tracking.moving) {
        // The frame flag and offset must be those of the last drawing, or this would add a second
        // outline instead of erasing the first.
        Outline(view, static_cast<WORD>(tracking.moveOutlineShown), tracking.moveDX,
                tracking.moveDY);
    } else {
        Outline(view, 0, 0, 0);
    }
}

// Needed where no handle was hit: flags left from an earlier drag would make other corners follow
// the pointer too.
void ClearHandleFlags() {
    tracking.dragX1 = tracking.dragY1 = 0;
    tracking.dragX2 = tracking.dragY2 = 0;
    tracking.dragArcStartX = tracking.dragArcStartY = 0;
    tracking.dragArcEndX = tracking.dragArcEndY = 0;
}

// Only the second corner follows the pointer.
void TrackSecondCorner() {
    // A nonzero stage sends the release to EndTrack, which counts it down again; resizing sends
    // pointer moves to DragHandlesTo.
    tracking.trackStages = 1;
    ClearHandleFlags();
    tracking.dragX2 = tracking.dragY2 = 1;
    tracking.resizing = 1;
}

// A rectangle of frame inches in device units, truncated toward zero.
RECT FrameUnits(const BYTE* r) {
    // The corners keep the order they have in the record, so left may exceed right. At 100 units
    // to the inch, 1.259 becomes 125 and -1.259 becomes -125.
    const rec::FRect f = rec::GetRect(r, rec::kFrame);
    return RECT{TruncTo16(static_cast<double>(f.x1) * metrics.xScale),
                TruncTo16(static_cast<double>(f.y1) * metrics.yScale),
                TruncTo16(static_cast<double>(f.x2) * metrics.xScale),
                TruncTo16(static_cast<double>(f.y2) * metrics.yScale)};
}

void RepaintSelection(HWND view) {
    // Uses the rectangle as it stands at the call, so a change of selection needs one call before
    // it, for the old area, and one after the new summary.
    InvalidateUnitRect(view, selection.selectionRect, TRUE);
}

void ToolsChanged() {
    if (app.hwndObjects) {
        PostMessage(app.hwndObjects, UM_TOOLSCHANGED, 0, 0);
    }
}

// The edit copy as an empty selection window at the pointer.
void StartSelectionWindow(HWND view) {
    {
        LockedBlock copy(objects.hEditCopy);
        // Asks for kPlainLength, not kMinLength, because that many bytes are written below. On
        // failure no drag has begun, and the release finds nothing to end.
        if (copy.data() == nullptr || copy.size() < rec::kPlainLength) {
            return;
        }
        BYTE* r = copy.data();
        // The copy may still hold an earlier record, whose flags must not carry over.
        std::fill(r, r + rec::kPlainLength, BYTE{0});
        rec::SetByte(r, rec::kKind, OB_FRAME);
        rec::SetLength(r, rec::kPlainLength);
        // Pointer units become inches, the reverse of FrameUnits. Both corners start at the same
        // point, so the window is empty until the pointer moves.
        const float x = static_cast<float>(pointer.mouseX) / metrics.xScale;
        const float y = static_cast<float>(pointer.mouseY) / metrics.yScale;
        rec::SetRect(r, rec::kFrame, rec::FRect{x, y, x, y});
        rec::SetRect(r, rec::kBounds, rec::FRect{x, y, x, y});
        rec::SetWord(r, rec::kAngle, std::int16_t{0});
        rec::SetWord(r, rec::kSheet, current.currentSheet);
        rec::SetFloat(r, rec::kReserved33, 1.0f);
    }
    TrackSecondCorner();
    SendMessage(view, UM_DRAWTRACK, 0, 0);
}

// Release path A: the selection window ends and selects what it holds.
void EndSelectionWindow(HWND view) {
    // The mode and the drag state are cleared before anything can fail, so the early return below
    // leaves no drag behind.
    modes.selectBoxMode = 0;
    ToolsChanged();
    ReleaseCapture();
    KillTimer(view, kAutoScrollTimer);
    tracking.resizing = 0;
    tracking.trackStages = 0;

    // The old selection's area is invalidated while its rectangle is still known, before
    // SelectNone drops it.
    UpdateSelectionSummary();
    RepaintSelection(view);
    SetupUndo("SelectBox");
    SelectNone();

    RECT box{};
    {
        LockedBlock copy(objects.hEditCopy);
        if (copy.data() == nullptr || copy.size() < rec::kMinLength) {
            return;
        }
        DrawTrackingOutline(view, copy.data(), 0, 0, 0);
        // Taken out here so that the edit copy is unlocked again before the records are searched.
        box = FrameUnits(copy.data());
    }
    // A press and release at one point gives left equal to right, so a plain click just drops the
    // old selection.
    if (box.top != box.bottom && box.left != box.right) {
        SelectInRectangle(static_cast<std::int16_t>(box.left), static_cast<std::int16_t>(box.top),
                          static_cast<std::int16_t>(box.right),
                          static_cast<std::int16_t>(box.bottom),
                          static_cast<std::int16_t>(current.currentSheet));
    }
    UpdateSelectionSummary();
    RepaintSelection(view);
    // With something selected, select mode goes on, so the next press can grab an object.
    if (selection.selectedCount != 0) {
        modes.selectBoxMode = 0;
        modes.selectMode = 1;
        ToolsChanged();
    }
}

// The record at lastCreatedOffset, when it lies whole in the buffer.
BYTE* TrackedRecord(LockedBlock& block) {
    // The offset may be stale, so it is checked against the used length and the record's own
    // length. The pointer returned holds only as long as the caller keeps block locked.
    const std::uint32_t limit = ObjectRecordLimit(block.size());
    const std::uint32_t o = objects.lastCreatedOffset;
    if (block.data() == nullptr || o >= limit || NextRecordOffset(block.data(), limit, o) == 0) {
        return nullptr;
    }
    return block.data() + o;
}

// Whether the record at lastCreatedOffset is still the held one: a
// command during the drag (Clear from its key) may have removed it, and the
// offset then points at a record the copy must not overwrite.
bool TrackedRecordHeld() {
    LockedBlock block(objects.hObjects);
    const BYTE* r = TrackedRecord(block);
    return r != nullptr && rec::GetUWord(r, rec::kHeld) != 0;
}

// Release path B, step 2: the move ends; a drag under 3 units is a click.
void EndMove(HWND view, bool intact) {
    tracking.dragMarginLeft = tracking.dragMarginTop = 0;
    tracking.dragMarginRight = tracking.dragMarginBottom = 0;
    LastOutline(view);
    RepaintSelection(view);
    // An offset of (2, -2) is still a click, (3, 0) is a move. Both directions must stay under the
    // limit.
    const bool click = std::abs(tracking.moveDX) < 3 && std::abs(tracking.moveDY) < 3;
    if (click) {
        if (pointer.shiftDown) {
            // Shift-click takes the object out of the selection.
            LockedBlock copy(objects.hEditCopy);
            // The change goes into the edit copy, because copying that back below would overwrite
            // a flag set in the buffer.
            if (copy.data() != nullptr && copy.size() >= rec::kMinLength) {
                rec::SetWord(copy.data(), rec::kSelected, std::uint16_t{0});
            }
            if (selection.selectedCount > 0) {
                --selection.selectedCount;
            }
        } else {
            // A click on one of several selected objects leaves just that one selected. Its flag
            // is set in the copy, which replaces the record afterwards.
            SelectNone();
            LockedBlock copy(objects.hEditCopy);
            if (copy.data() != nullptr && copy.size() >= rec::kMinLength) {
                BYTE* c = copy.data();
                rec::SetWord(c, rec::kSelected, std::uint16_t{1});
                selection.selectionSheet = rec::GetWord(c, rec::kSheet);
                ++selection.selectedCount;
                if (rec::GetByte(c, rec::kKind) == OB_TEXT && modes.editTextOnSelect) {
                    tracking.editTextPending = 1;
                }
            }
        }
    }
    // The offset may now belong to another record, so neither the copy nor the text dialog may use
    // it.
    if (!intact) {
        tracking.editTextPending = 0;
        return;
    }
    // The copy was never shifted during the drag, only its outline. The record goes back first,
    // then the whole selection moves by one offset; for a click the unit or two of movement is
    // dropped.
    CopyFromEditCopy(objects.lastCreatedOffset);
    if (!click) {
        pending.pendingMoveX = tracking.moveDX;
        pending.pendingMoveY = tracking.moveDY;
        ApplyPendingChanges(true, "Move");
    }
}

// Release path B, step 3: the creation, resize or handle drag ends.
void EndTrack(HWND view, bool intact) {
    --tracking.trackStages;
    // The final pass comes before the copy is written back, so the buffer gets the normalised
    // frame, or a deleted record if the frame collapsed.
    UpdateTrackedGeometry(1);
    if (intact) {
        CopyFromEditCopy(objects.lastCreatedOffset);
    } else {
        tracking.editTextPending = 0;
    }
    LockedBlock copy(objects.hEditCopy);
    if (copy.data() == nullptr || copy.size() < rec::kMinLength) {
        return;
    }
    DrawTrackingOutline(view, copy.data(), 0, 0, 0);
    // An unselected object, such as a new one, is not covered by the selection repaint in
    // ViewButtonUp, so its own frame is invalidated here.
    if (rec::GetUWord(copy.data(), rec::kSelected) == 0) {
        RECT r = FrameUnits(copy.data());
        if (r.top > r.bottom) {
            std::swap(r.top, r.bottom);
        }
        // A RECT leaves out its right and bottom edges: a frame from 10 to 20 must reach 21 for
        // unit 20 to be repainted.
        ++r.right;
        ++r.bottom;
        InvalidateUnitRect(view, r, TRUE);
    }
}

}  // namespace

// Returns nonzero when the text's frame has to be repainted. It starts with a working default, so
// ViewEditText calls it without a null test.
int (*editTextDialog)(HWND owner) = NoTextDialog;

// Tries the possible meanings of a press in a fixed order: a drag still running, a selection
// window, a handle, an object, then a new object. Hits are tested at pointer.mouseX and mouseY,
// while moves and creations start from the snapped point s.
LRESULT ViewButtonDown(HWND view, WPARAM wParam, LPARAM lParam) {
    const POINT s = TakePointer(wParam, lParam);
    if (tracking.trackStages != 0) {
        // Its release was lost: the drag goes on.
        tracking.resizing = 1;
        SetCapture(view);
        return 0;
    }
    if (tracking.moving) {
        // A move whose release was lost (a message box took it) goes on
        // too, so that its release puts the held object back.
        SetCapture(view);
        return 0;
    }
    UpdateSelectionSummary();
    const auto x = static_cast<std::int16_t>(pointer.mouseX);
    const auto y = static_cast<std::int16_t>(pointer.mouseY);
    const auto sheet = static_cast<std::int16_t>(current.currentSheet);
    if (modes.selectBoxMode) {
        StartSelectionWindow(view);
        return 0;
    }
    // Handles go before objects, so a selected object's handle can be grabbed even where another
    // object covers it. A hit is the offset plus 1: 1 means the record at offset 0, and 0 means no
    // hit.
    if (const std::uint32_t hit = HitTestHandles(x, y, sheet); hit != 0) {
        objects.lastCreatedOffset = hit - 1;
        PostMessage(view, UM_HANDLEHIT, 0, 0);
        return 0;
    }
    if (modes.selectMode) {
        if (const std::uint32_t hit = HitTestObjects(x, y, sheet); hit != 0) {
            objects.lastCreatedOffset = hit - 1;
            PostMessage(view, UM_OBJECTHIT, 0, 0);
            // Setting these after the post is in time, because a posted message waits until this
            // handler has returned.
            tracking.moveStartX = static_cast<std::int16_t>(s.x);
            tracking.moveStartY = static_cast<std::int16_t>(s.y);
            return 0;
        }
    }
    if (modes.addMode) {
        RepaintSelection(view);
        SetupUndo("Add");
        // When no object could be made, no tracking starts and the press has no further effect.
        if (!CreateObjectAt(static_cast<std::uint16_t>(s.x), static_cast<std::uint16_t>(s.y))) {
            return 0;
        }
        // The flags must be set before the message, since updating the geometry may swap them
        // along with the corners.
        TrackSecondCorner();
        SendMessage(view, UM_BEGINTRACK, 0, 0);
    }
    return 0;
}

LRESULT ViewMouseMove(HWND view, WPARAM wParam, LPARAM lParam) {
    const POINT s = TakePointer(wParam, lParam);
    if (tracking.resizing) {
        // Erased while the copy still has the old geometry, then drawn again from the new one.
        Outline(view, 0, 0, 0);
        DragHandlesTo(static_cast<std::uint16_t>(s.x), static_cast<std::uint16_t>(s.y));
        Outline(view, 0, 0, 0);
        LockedBlock copy(objects.hEditCopy);
        if (copy.data() != nullptr) {
            DescribeObject(copy.data(), 0, 0, 0);
        }
    } else if (tracking.moving) {
        // Must come before the flag and offsets change, as it repeats the last drawing from them.
        LastOutline(view);
        tracking.moveOutlineShown = 1;
        // Measured from the start of the move rather than added up, so skipped pointer messages
        // cost nothing. The 64-bit difference cannot overflow: from -30000 to 30000 is 60000,
        // clamped to 32767.
        tracking.moveDX = Clamp16(std::int64_t{s.x} - tracking.moveStartX);
        tracking.moveDY = Clamp16(std::int64_t{s.y} - tracking.moveStartY);
        Outline(view, 1, tracking.moveDX, tracking.moveDY);
        LockedBlock copy(objects.hEditCopy);
        if (copy.data() != nullptr) {
            DescribeObject(copy.data(), 0, tracking.moveDX, tracking.moveDY);
        }
    }
    return 0;
}

LRESULT ViewButtonUp(HWND view, WPARAM wParam, LPARAM lParam) {
    TakePointer(wParam, lParam);
    if (modes.selectBoxMode && tracking.resizing) {
        EndSelectionWindow(view);
        return 0;
    }
    const bool tracked = tracking.moving || tracking.resizing;
    // Read before either ending step below changes the buffer.
    const bool intact = TrackedRecordHeld();
    if (tracked) {
        ReleaseCapture();
        KillTimer(view, kAutoScrollTimer);
    }
    if (tracking.moving) {
        EndMove(view, intact);
    }
    if (tracking.trackStages != 0) {
        EndTrack(view, intact);
    }
    if (tracked) {
        // Cleared only now, because LastOutline in EndMove still needs moving to choose the
        // shifted outline.
        tracking.moving = 0;
        tracking.resizing = 0;
        UpdateRotatedBounds();
        UpdateSelectionSummary();
        RepaintSelection(view);
        if (tracking.editTextPending) {
            // Posted, so the dialog opens after this release is fully handled.
            PostMessage(view, UM_EDITTEXT, 0, static_cast<LPARAM>(objects.lastCreatedOffset));
        }
    }
    return 0;
}

// A press on an unselected object only selects it; a press on one already selected starts a move.
// Shift adds to the selection here, and EndMove handles shift on a selected object.
LRESULT ViewObjectHit(HWND view) {
    UpdateSelectionSummary();
    bool selected = false;
    {
        LockedBlock block(objects.hObjects);
        selected = TrackedRecord(block) != nullptr &&
                   rec::GetUWord(TrackedRecord(block), rec::kSelected) != 0;
    }
    if (selected) {
        SetupUndo("Move");
        CopyToEditCopy(objects.lastCreatedOffset);
        tracking.moving = 1;
    } else {
        SetupUndo("Select");
        if (!pointer.shiftDown) {
            RepaintSelection(view);
            SelectNone();
        }
        LockedBlock block(objects.hObjects);
        if (BYTE* r = TrackedRecord(block); r != nullptr) {
            if (rec::GetByte(r, rec::kKind) == OB_TEXT && modes.editTextOnSelect) {
                // Posted rather than sent because the object buffer is locked here, and the dialog
                // must not run under that lock.
                PostMessage(view, UM_EDITTEXT, 0, static_cast<LPARAM>(objects.lastCreatedOffset));
            }
            rec::SetWord(r, rec::kSelected, std::uint16_t{1});
            selection.selectionSheet = rec::GetWord(r, rec::kSheet);
        }
    }
    UpdateSelectionSummary();
    RepaintSelection(view);
    // Pending painting is done before the move's outline appears. Painted later, it would wipe the
    // outline, and the next erase would draw it instead.
    UpdateWindow(view);
    if (tracking.moving) {
        SendMessage(view, UM_BEGINMOVE, 0, 0);
    }
    return 0;
}

LRESULT ViewBeginMove(HWND view) {
    // Matches the plain, unshifted outline drawn next, so the first pointer move erases exactly
    // that.
    tracking.moveOutlineShown = 0;
    Outline(view, 0, 0, 0);
    tracking.moveDX = tracking.moveDY = 0;
    const RECT& s = selection.selectionRect;
    // With the selection from 100 to 200 and the pointer at 130, the left margin is 30 and the
    // right one 70.
    tracking.dragMarginLeft = Clamp16(std::int64_t{pointer.mouseX} - s.left);
    tracking.dragMarginTop = Clamp16(std::int64_t{pointer.mouseY} - s.top);
    tracking.dragMarginRight = Clamp16(std::int64_t{s.right} - pointer.mouseX);
    tracking.dragMarginBottom = Clamp16(std::int64_t{s.bottom} - pointer.mouseY);
    SetTimer(view, kAutoScrollTimer, kAutoScrollInterval, nullptr);
    // Capture keeps moves and the release coming when the pointer leaves the view; the timer keeps
    // scrolling while it rests outside.
    SetCapture(view);
    return 0;
}

// The handle's flags were set by HitTestHandles at the press and must not be cleared here. That
// test also reset resizing, so it is set again.
LRESULT ViewHandleHit(HWND view) {
    SetupUndo("Re-Size");
    CopyToEditCopy(objects.lastCreatedOffset);
    tracking.trackStages = 1;
    tracking.resizing = 1;
    SendMessage(view, UM_BEGINTRACK, 0, 0);
    return 0;
}

LRESULT ViewBeginTrack(HWND view) {
    UpdateSelectionSummary();
    RepaintSelection(view);
    // The held record vanishes from the screen before its outline appears.
    UpdateWindow(view);
    return ViewDrawTrack(view);
}

LRESULT ViewDrawTrack(HWND view) {
    // Not the final pass: a selection window begins with an empty frame, which must not be taken
    // for a collapsed object.
    UpdateTrackedGeometry(0);
    Outline(view, 0, 0, 0);
    SetTimer(view, kAutoScrollTimer, kAutoScrollInterval, nullptr);
    SetCapture(view);
    return 0;
}

LRESULT ViewEditText(HWND view, LPARAM offset) {
    tracking.editTextPending = 0;
    tracking.editTextOffset = static_cast<std::uint32_t>(offset);
    {
        LockedBlock block(objects.hObjects);
        const std::uint32_t limit = ObjectRecordLimit(block.size());
        const std::uint32_t o = tracking.editTextOffset;
        // The message was posted, so the buffer may have changed since; an offset that no longer
        // leads to a whole text record is ignored.
        if (block.data() == nullptr || o >= limit ||
            NextRecordOffset(block.data(), limit, o) == 0 ||
            rec::GetByte(block.data() + o, rec::kKind) != OB_TEXT) {
            return 0;
        }
    }
    if (editTextDialog(view) != 0) {
        // The lock was given up for the dialog, which may have changed the buffer, so the block is
        // locked and the offset checked afresh.
        LockedBlock block(objects.hObjects);
        const std::uint32_t limit = ObjectRecordLimit(block.size());
        const std::uint32_t o = tracking.editTextOffset;
        if (block.data() != nullptr && o < limit && NextRecordOffset(block.data(), limit, o) != 0) {
            InvalidateUnitRect(view, FrameUnits(block.data() + o), TRUE);
        }
    }
    return 0;
}

// Two sides can be flagged at once, so a pointer beyond a corner scrolls both ways.
LRESULT ViewAutoScroll(HWND view) {
    if (pointer.outTop) {
        PostMessage(view, WM_VSCROLL, SB_LINEUP, 0);
    }
    if (pointer.outBottom) {
        PostMessage(view, WM_VSCROLL, SB_LINEDOWN, 0);
    }
    if (pointer.outLeft) {
        // SB_LINEUP and SB_LINEDOWN have the same values as SB_LINELEFT and SB_LINERIGHT.
        PostMessage(view, WM_HSCROLL, SB_LINEUP, 0);
    }
    if (pointer.outRight) {
        PostMessage(view, WM_HSCROLL, SB_LINEDOWN, 0);
    }
    if (pointer.outTop || pointer.outBottom || pointer.outLeft || pointer.outRight) {
        // The pointer may be at rest while the sheet moves under it. Repeating its last position
        // after the scroll messages makes the drag follow.
        PostMessage(view, WM_MOUSEMOVE, pointer.lastMouseKeys,
                    static_cast<LPARAM>(pointer.lastMousePos));
    }
    return 0;
}

LRESULT ViewScroll(HWND view, UINT msg, WPARAM wParam, LPARAM lParam) {
    const bool tracked = tracking.moving || tracking.resizing;
    if (tracked) {
        // Erased at the old scroll position, where it was drawn; after the scroll the same spot on
        // the screen shows another part of the sheet.
        LastOutline(view);
    }
    const auto position = static_cast<WORD>(static_cast<std::uintptr_t>(lParam) & 0xFFFF);
    if (msg == WM_HSCROLL) {
        ScrollViewX(view, wParam, position);
    } else {
        ScrollViewY(view, wParam, position);
    }
    // The uncovered strip is painted before the outline returns, so that no later paint wipes part
    // of it.
    UpdateWindow(view);
    if (tracked) {
        LastOutline(view);
    }
    return 0;
}
