/*
 * Keeps the drawing's objects as a chain of variable-length records in one movable block, closed
 * by an end byte, with objectBytesUsed counting the bytes before that end byte. A record carries
 * its length at both ends, so the chain can be walked forwards and backwards, and a wrong length
 * word breaks the walk. Code that adds or removes records keeps the block, the end byte and the
 * count in step. Resizing may move the block, so it is done while no lock is held, and pointers
 * taken earlier must not be used afterwards. CheckRecordChain tests a whole chain without touching
 * the shared state.
 */
#include "model/object_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/selection.h"
#include "platform/system/memory.h"

ObjectBufferState objects;

namespace {

HGLOBAL AllocateEmpty(std::uint32_t size, BYTE first) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    if (h) {
        LockedBlock block(h);
        if (block.size() > 0) {
            block.data()[0] = first;
        }
    }
    return h;
}

// Takes the handle by reference and clears it, so freeing the same field twice does no harm.
void FreeBlock(HGLOBAL& h) {
    if (h) {
        GlobalFree(h);
    }
    h = nullptr;
}

// A record, not the end byte, that lies wholly below ObjectRecordLimit.
bool RecordFits(const LockedBlock& block, std::uint32_t offset) {
    if (block.data() == nullptr) {
        return false;
    }
    const std::uint32_t limit = ObjectRecordLimit(block.size());
    return NextRecordOffset(block.data(), limit, offset) != 0;
}

}  // namespace

std::uint32_t ObjectRecordLimit(std::uint32_t blockSize) {
    // The end byte must stay inside the block whatever objectBytesUsed says.
    const std::uint32_t lastByte = blockSize > 0 ? blockSize - 1 : 0;
    // With 500 bytes used, a block of 1000 bytes gives 500 and a block of 400 gives 399; an empty
    // block gives 0.
    return std::min(objects.objectBytesUsed, lastByte);
}

// An allocation is tried only if the one before it succeeded, so testing the last handle covers
// all five. Handles already held are overwritten without being freed; call FreeObjectBlocks before
// calling this again.
bool AllocateObjectBlocks() {
    objects.hObjects = AllocateEmpty(kInitialObjectBufferSize, OB_END);
    // The edit copy is filled before it is ever read.
    objects.hEditCopy = objects.hObjects ? GlobalAlloc(GMEM_MOVEABLE, kEditCopySize) : nullptr;
    objects.hTrackRecord =
        objects.hEditCopy ? AllocateEmpty(kTrackRecordSize, OB_RECTANGLE) : nullptr;
    objects.hClipboardData =
        objects.hTrackRecord ? AllocateEmpty(kInitialClipboardDataSize, OB_END) : nullptr;
    objects.hUndoBuffer =
        objects.hClipboardData ? AllocateEmpty(kInitialUndoBufferSize, OB_END) : nullptr;
    if (!objects.hUndoBuffer) {
        FreeObjectBlocks();
        return false;
    }
    objects.objectBytesUsed = 0;
    objects.lastCreatedOffset = 0;
    return true;
}

void FreeObjectBlocks() {
    FreeBlock(objects.hObjects);
    FreeBlock(objects.hEditCopy);
    FreeBlock(objects.hTrackRecord);
    FreeBlock(objects.hClipboardData);
    FreeBlock(objects.hUndoBuffer);
    objects.objectBytesUsed = 0;
}

void EmptyObjectBuffer() {
    {
        // The inner scope ends the lock before the block is resized below.
        LockedBlock block(objects.hObjects);
        if (block.data() != nullptr && block.size() > 0) {
            block.data()[0] = OB_END;
        }
    }
    objects.objectBytesUsed = 0;
    // A failed shrink keeps the larger block, which is just as empty.
    if (HGLOBAL h = GlobalReAlloc(objects.hObjects, kInitialObjectBufferSize, GMEM_MOVEABLE)) {
        objects.hObjects = h;
    }
}

// Makes the block hold the used bytes, n more and two spare, and also shrinks a block that has
// grown far too large. On false the handle and the contents stay as they were.
bool EnsureObjectRoom(std::uint32_t n) {
    // Summed wider than 32 bits so a huge n cannot wrap round to a small need.
    const std::uint64_t wide = std::uint64_t{objects.objectBytesUsed} + n + 2;
    if (wide > kObjectBufferLimit) {
        return false;
    }
    const auto need = static_cast<std::uint32_t>(wide);
    const std::uint32_t size = GlobalSize(objects.hObjects);
    // With 1000 bytes used and n = 200 the need is 1202, so a block of 1202 to 5298 bytes is kept.
    // The slack saves a resize at small changes.
    if (size >= need && size <= need + 4096) {
        return true;
    }
    // The extra 1024 bytes let further small appends go without a resize. The cap cannot cut below
    // the need, which was checked against the same limit.
    const std::uint32_t newSize = std::min(need + 1024, kObjectBufferLimit);
    HGLOBAL h = GlobalReAlloc(objects.hObjects, newSize, GMEM_MOVEABLE);
    if (!h) {
        return false;
    }
    objects.hObjects = h;
    return true;
}

// The record must not lie in the object block itself, because making room may move that block
// before the copy. A room larger than the record reserves space beyond it; a smaller one is raised
// to the record's length.
bool AppendRecord(const BYTE* record, std::uint32_t room) {
    const std::uint32_t length = rec::Length(record);
    if (length < rec::kMinLength) {
        return false;
    }
    if (!EnsureObjectRoom(std::max(room, length))) {
        return false;
    }
    LockedBlock block(objects.hObjects);
    const std::uint32_t at = objects.objectBytesUsed;
    // The one byte added is for the end byte written after the record.
    if (block.data() == nullptr || std::uint64_t{at} + length + 1 > block.size()) {
        return false;
    }
    std::memcpy(block.data() + at, record, length);
    block.data()[at + length] = OB_END;
    objects.objectBytesUsed = at + length;
    objects.documentDirty = 1;
    return true;
}

void CopyRecord(BYTE* destination, const BYTE* source) {
    // An end byte has no length word after it, so there is nothing to measure or copy.
    if (rec::Kind(source) == OB_END) {
        return;
    }
    std::memmove(destination, source, rec::Length(source));
}

// Closes the gaps in place: records marked deleted go in either case, selected ones when asked.
bool RemoveRecords(bool removeSelected) {
    {
        LockedBlock block(objects.hObjects);
        if (block.data() != nullptr) {
            BYTE* p = block.data();
            std::uint32_t limit = ObjectRecordLimit(block.size());
            std::uint32_t offset = 0;
            while (offset < limit && p[offset] != OB_END) {
                const std::uint32_t next = NextRecordOffset(p, limit, offset);
                if (next == 0) {
                    break;  // a broken length: leave the rest alone
                }
                const bool remove = p[offset] == OB_DELETED ||
                                    (removeSelected && rec::GetWord(p + offset, rec::kSelected));
                if (!remove) {
                    offset = next;
                    continue;
                }
                const std::uint32_t length = next - offset;
                // The record a press found stays the one it points at.
                if (objects.lastCreatedOffset >= next) {
                    // If the record from 300 to 500 goes, an offset of 500 becomes 300; offsets
                    // before the gap stay.
                    objects.lastCreatedOffset -= length;
                }
                // Everything after the record, the end byte included.
                std::memmove(p + offset, p + next, limit + 1 - next);
                // The offset is not advanced, since the following record has just slid into this
                // place and must be tested too.
                limit -= length;
                objects.objectBytesUsed -= length;
            }
        }
    }
    // The lock has ended, so the block may now shrink to fit. The result can be ignored because on
    // failure the old block still holds the records.
    EnsureObjectRoom(0);
    selection.selectedCount = 0;
    objects.documentDirty = 1;
    return true;
}

// Measures the chain from the block alone, without objectBytesUsed, so it can serve a block that
// was just loaded. A broken record ends the count, which then covers the whole records before it.
std::uint32_t CountObjectBytes(HGLOBAL h) {
    LockedBlock block(h);
    if (block.data() == nullptr || block.size() == 0) {
        return 0;
    }
    // The records and the end byte after them must lie within the block.
    const std::uint32_t limit = block.size() - 1;
    std::uint32_t offset = 0;
    while (offset < limit && block.data()[offset] != OB_END) {
        const std::uint32_t next = NextRecordOffset(block.data(), limit, offset);
        if (next == 0) {
            break;
        }
        offset = next;
    }
    return offset;
}

std::uint32_t NextRecordOffset(const BYTE* block, std::uint32_t limit, std::uint32_t offset) {
    // Three bytes are the least that hold the kind and the length word. Testing offset against
    // limit first keeps the unsigned subtraction from wrapping.
    if (offset >= limit || limit - offset < 3 || block[offset] == OB_END) {
        return 0;
    }
    const std::uint32_t length = rec::GetUWord(block + offset, rec::kLength);
    // The minimum also stops a zero length from holding a walk in place. With limit 500, a record
    // at 300 of length 200 gives 500, while 201 gives 0, which means no record.
    if (length < rec::kMinLength || length > limit - offset) {
        return 0;
    }
    return offset + length;
}

// Steps back by the length word that ends the preceding record. Failure is UINT32_MAX, because 0
// is a valid answer: the first record.
std::uint32_t PreviousRecordOffset(const BYTE* block, std::uint32_t offset) {
    if (offset < rec::kMinLength) {
        return UINT32_MAX;
    }
    const std::uint32_t length = rec::GetUWord(block, offset - 2);
    if (length < rec::kMinLength || length > offset) {
        return UINT32_MAX;
    }
    const std::uint32_t start = offset - length;
    // The length at the front must agree with the one at the back. From offset 500 a trailing 200
    // leads to 300, and the record there must also say 200.
    if (block[start] == OB_END || rec::GetUWord(block + start, rec::kLength) != length) {
        return UINT32_MAX;
    }
    return start;
}

void CopyToEditCopy(std::uint32_t offset) {
    LockedBlock buffer(objects.hObjects);
    LockedBlock copy(objects.hEditCopy);
    if (!RecordFits(buffer, offset) || copy.data() == nullptr) {
        return;
    }
    BYTE* record = buffer.data() + offset;
    // A record longer than the edit copy is saved only in its first part.
    const std::uint32_t count =
        std::min({std::uint32_t{rec::Length(record)}, kEditCopyBytes, copy.size()});
    std::memcpy(copy.data(), record, count);
    // Set after the copy, so the edit copy keeps the earlier value of this word.
    rec::SetWord(record, rec::kHeld, std::uint16_t{1});
}

void CopyFromEditCopy(std::uint32_t offset) {
    LockedBlock buffer(objects.hObjects);
    LockedBlock copy(objects.hEditCopy);
    if (!RecordFits(buffer, offset) || copy.data() == nullptr || copy.size() < rec::kMinLength) {
        return;
    }
    BYTE* record = buffer.data() + offset;
    // A copy of another length would break the chain of length words.
    if (rec::Length(copy.data()) != rec::Length(record)) {
        return;
    }
    // Whatever lies beyond the copied part keeps the buffer's own bytes.
    const std::uint32_t count =
        std::min({std::uint32_t{rec::Length(record)}, kEditCopyBytes, copy.size()});
    std::memcpy(record, copy.data(), count);
    // This marks the edit copy, not the record, which has just taken the copy's earlier value.
    rec::SetWord(copy.data(), rec::kHeld, std::uint16_t{1});
}

namespace {

// Whatever a kind reads from its tail lies inside the record, and a text
// ends with its zero byte before the trailing length.
bool TailFits(const BYTE* r, std::uint32_t length) {
    switch (rec::Kind(r)) {
        case OB_RRECTANGLE:
            return length >= rec::kRRectLength;
        case OB_ARC:
        case OB_PIE:
        case OB_CHORD:
            return length >= rec::kArcLength;
        // The search leaves out the last two bytes, so a zero in the trailing length cannot pass
        // for the end of the text.
        case OB_TEXT:
            return length >= rec::kTextBaseLength &&
                   std::memchr(r + rec::kText, 0, length - 2 - rec::kText) != nullptr;
        case OB_BITMAP: {
            if (length < rec::kBitmapBaseLength) {
                return false;
            }
            // Sized as one plane of one bit per pixel; other formats are
            // refused on their own (BitmapFormat).
            const std::uint64_t width = rec::GetUWord(r, rec::kBmWidth);
            const std::uint64_t height = rec::GetUWord(r, rec::kBmHeight);
            // Rows are padded to whole 16-bit words: a width of 20 takes 4 bytes, so 10 rows need
            // 40 bytes beyond the base length.
            const std::uint64_t rowBytes = (width + 15) / 16 * 2;
            return rec::kBitmapBaseLength + rowBytes * height <= length;
        }
        default:
            return true;
    }
}

// A record only ever holds monochrome bits; anything else would make the
// bitmap read more bytes than the record holds.
bool BitmapFormatFits(const BYTE* r) {
    return rec::Kind(r) != OB_BITMAP ||
           (rec::GetByte(r, rec::kBmPlanes) == 1 && rec::GetByte(r, rec::kBmBitsPixel) == 1);
}

bool FiniteFloats(const BYTE* r, std::uint32_t from, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!std::isfinite(rec::GetFloat(r, from + 4 * i))) {
            return false;
        }
    }
    return true;
}

// bounds, frame and the floats of the kind's tail; TailFits has made sure
// the tail is there.
bool GeometryFinite(const BYTE* r) {
    // Eight floats in one run take in both bounds and frame.
    if (!FiniteFloats(r, rec::kBounds, 8)) {
        return false;
    }
    switch (rec::Kind(r)) {
        case OB_RRECTANGLE:
            return FiniteFloats(r, rec::kCornerWidth, 2);
        case OB_ARC:
        case OB_PIE:
        case OB_CHORD:
            return FiniteFloats(r, rec::kArcStart, 6);
        default:
            return true;
    }
}

}  // namespace

// Reports the first fault met, or None when the records fill size exactly; size leaves out the end
// byte, and an empty chain passes.
ChainFault CheckRecordChain(const BYTE* records, std::uint32_t size) {
    // The same two spare bytes that EnsureObjectRoom adds, so an accepted chain is within the
    // limit of an empty buffer.
    if (std::uint64_t{size} + 2 > kObjectBufferLimit) {
        return ChainFault::TooLarge;
    }
    std::uint32_t offset = 0;
    while (offset < size) {
        if (size - offset < 3) {
            return ChainFault::PastEnd;
        }
        const BYTE* r = records + offset;
        const std::uint32_t length = rec::Length(r);
        if (length < rec::kMinLength) {
            return ChainFault::ShortRecord;
        }
        if (length > size - offset) {
            return ChainFault::PastEnd;
        }
        // The trailing word can be read only now that the record is known to end within size.
        // PreviousRecordOffset depends on the two lengths matching.
        if (rec::TrailingLength(r) != length) {
            return ChainFault::TrailingMismatch;
        }
        if (!IsRecordKind(rec::Kind(r))) {
            return ChainFault::BadKind;
        }
        // Must come before the next two checks, which read fields from the tail.
        if (!TailFits(r, length)) {
            return ChainFault::TailCut;
        }
        if (!BitmapFormatFits(r)) {
            return ChainFault::BitmapFormat;
        }
        if (!GeometryFinite(r)) {
            return ChainFault::NotFinite;
        }
        offset += length;
    }
    return ChainFault::None;
}
