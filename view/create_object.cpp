/*
 * Appends a new object of the current kind to the object buffer, with zero size at the pressed
 * point. The fields particular to a kind are written first, then the ones all kinds share, taken
 * from the current attributes. The record counts as part of the document only when objectBytesUsed
 * grows, after it is complete. It is then copied to the edit copy, where the drag gives it its
 * size.
 */
#include "view/create_object.h"

#include <cstring>

#include "model/document.h"
#include "model/object_buffer.h"
#include "model/object_record.h"
#include "model/selection.h"
#include "panels/description.h"
#include "platform/system/memory.h"
#include "platform/windowing/window.h"
#include "state/app.h"
#include "view/mouse.h"

namespace {

// The length has to match what WriteTail writes for the same kind, so a new kind with extra fields
// needs a case in both.
std::uint16_t LengthOf(BYTE kind) {
    switch (kind) {
        case OB_TEXT:
            // strlen counts the 22 characters of kNewText but not the closing zero that WriteTail
            // also copies, so kTextBaseLength has to cover that byte.
            return static_cast<std::uint16_t>(rec::kTextBaseLength + std::strlen(kNewText));
        case OB_RRECTANGLE:
            return rec::kRRectLength;
        case OB_ARC:
        case OB_PIE:
        case OB_CHORD:
            return rec::kArcLength;
        default:
            return rec::kPlainLength;
    }
}

// Expects a record already cleared to zero; kinds without extra fields are left as they are.
void WriteTail(BYTE* r, BYTE kind) {
    switch (kind) {
        case OB_TEXT: {
            // The face up to its zero, never past its field.
            const std::size_t face =
                strnlen(current.curFaceName,
                        std::min<std::size_t>(sizeof current.curFaceName, rec::kFaceNameSize - 1));
            // Clearing the whole field and copying at most kFaceNameSize - 1 bytes guarantees a
            // closing zero.
            std::memset(r + rec::kFaceName, 0, rec::kFaceNameSize);
            std::memcpy(r + rec::kFaceName, current.curFaceName, face);
            rec::SetWord(r, rec::kPointSize8, current.curPointSize8);
            rec::SetWord(r, rec::kBold, current.curBold);
            rec::SetWord(r, rec::kItalic, current.curItalic);
            rec::SetWord(r, rec::kUnderline, current.curUnderline);
            rec::SetWord(r, rec::kStrikeout, current.curStrikeout);
            rec::SetWord(r, rec::kJustifyLeft, current.curJustifyLeft);
            rec::SetWord(r, rec::kJustifyCenter, current.curJustifyCenter);
            rec::SetWord(r, rec::kJustifyRight, current.curJustifyRight);
            rec::SetByte(r, rec::kCharSet, current.curCharSet);
            std::memcpy(r + rec::kText, kNewText, std::strlen(kNewText) + 1);
            break;
        }
        case OB_RRECTANGLE:
            rec::SetFloat(r, rec::kCornerWidth, 0.125f);
            rec::SetFloat(r, rec::kCornerHeight, 0.125f);
            break;
        case OB_ARC:
        case OB_PIE:
        case OB_CHORD:
            // 45 and -45 degrees; the drag's first geometry update derives
            // the two points from them.
            rec::SetFloat(r, rec::kStartAngle, 0.25f);
            // Angles are kept as multiples of pi, the form AngleOf returns, so a quarter stands
            // for 45 degrees.
            rec::SetFloat(r, rec::kEndAngle, -0.25f);
            break;
        default:
            break;
    }
}

}  // namespace

bool CreateObjectAt(std::uint16_t x, std::uint16_t y) {
    SelectNone();
    // This asks for a fixed amount of room; the exact length is checked against the locked block
    // below. The offset is read only afterwards.
    if (!EnsureObjectRoom(256)) {
        return false;
    }
    const BYTE kind = static_cast<BYTE>(current.currentKind);
    const std::uint16_t length = LengthOf(kind);
    const std::uint32_t offset = objects.objectBytesUsed;
    {
        LockedBlock block(objects.hObjects);
        // The extra byte is for the OB_END mark behind the record.
        if (block.data() == nullptr || offset + length + 1 > block.size()) {
            return false;
        }
        objects.lastCreatedOffset = offset;
        BYTE* r = block.data() + offset;
        std::memset(r, 0, length);
        WriteTail(r, kind);
        rec::SetByte(r, rec::kKind, kind);
        rec::SetLength(r, length);
        rec::SetWord(r, rec::kSelected, std::uint16_t{0});
        rec::SetWord(r, rec::kHeld, std::uint16_t{0});
        // Records hold inches: x = 300 at a scale of 96 is stored as 3.125.
        const float fx = static_cast<float>(x) / metrics.xScale;
        const float fy = static_cast<float>(y) / metrics.yScale;
        // Both corners start at the press. If the drag never separates them, the final
        // UpdateTrackedGeometry marks the object deleted.
        rec::SetRect(r, rec::kBounds, rec::FRect{fx, fy, fx, fy});
        rec::SetRect(r, rec::kFrame, rec::FRect{fx, fy, fx, fy});
        rec::SetWord(r, rec::kBrush, current.curBrush);
        rec::SetWord(r, rec::kPenStyle, current.curPenStyle);
        rec::SetWord(r, rec::kPenWidth, current.curPenWidth);
        rec::SetWord(r, rec::kBkMode, current.curBkMode);
        rec::SetWord(r, rec::kRop2, current.curRop2);
        rec::SetWord(r, rec::kAngle, std::int16_t{0});
        rec::SetWord(r, rec::kSheet, current.currentSheet);
        rec::SetFloat(r, rec::kReserved33, 1.0f);
        // The mark is not counted in objectBytesUsed, so the next object created starts on top of
        // it.
        block.data()[offset + length] = OB_END;
        DescribeObject(r, 0, 0, 0);
    }
    objects.objectBytesUsed += length;
    CopyToEditCopy(offset);
    objects.documentDirty = 1;
    // Sent once the block is unlocked and the record counted, so the view deals with a finished
    // object.
    if (kind == OB_TEXT) {
        SendMessage(app.hwndView, UM_EDITTEXTLATER, 0, 0);
    }
    return true;
}
