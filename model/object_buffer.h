// The object buffer: every record of the document back to back in drawing
// order in one movable block, ended by a 0 byte, and the other blocks that
// hold records in the same layout.
#pragma once

#include <cstdint>

#include "model/object_record.h"
#include "platform/handles.h"

// objectBytesUsed + 2 never passes this.
inline constexpr std::uint32_t kObjectBufferLimit = 65280;
// Sizes of the blocks at start-up and after New.
inline constexpr std::uint32_t kInitialObjectBufferSize = 1024;
inline constexpr std::uint32_t kEditCopySize = 256;
// Bytes of a record that travel through the edit copy.
inline constexpr std::uint32_t kEditCopyBytes = 255;
inline constexpr std::uint32_t kTrackRecordSize = 71;
inline constexpr std::uint32_t kInitialClipboardDataSize = 3;
inline constexpr std::uint32_t kInitialUndoBufferSize = 1024;

struct ObjectBufferState {
    HGLOBAL hObjects;
    std::uint32_t objectBytesUsed = 0;  // the end byte lies at this offset
    WORD documentDirty = 0;
    std::uint32_t lastCreatedOffset = 0;
    HGLOBAL hEditCopy;
    HGLOBAL hTrackRecord;
    HGLOBAL hClipboardData;
    HGLOBAL hUndoBuffer;
};

extern ObjectBufferState objects;

// Allocates the five blocks in the order object buffer, edit copy, tracking
// record, clipboard data, undo buffer, with their end bytes (and the
// tracking record's kind 15). On failure frees what it got and returns
// false.
bool AllocateObjectBlocks();
void FreeObjectBlocks();

// Empties the buffer as New does: the end byte at offset 0, nothing used,
// the block back to its start-up size.
void EmptyObjectBuffer();

// Makes room for n more bytes (with the end byte and one spare); grows the
// block, or trims one with more than 4096 bytes of slack. False when the
// limit would be passed or the resize failed; the block is then unchanged.
bool EnsureObjectRoom(std::uint32_t n);

// Appends a record of its own length after calling EnsureObjectRoom(room)
// (room at least that length); sets documentDirty. False, and nothing
// changed, when there is no room.
bool AppendRecord(const BYTE* record, std::uint32_t room);

// Copies the source record's length bytes; nothing for an end byte.
void CopyRecord(BYTE* destination, const BYTE* source);

// Removes records marked OB_DELETED and, with removeSelected, the selected
// ones; trims the block, clears the selection count, sets documentDirty.
// lastCreatedOffset follows its record down when records before it go.
bool RemoveRecords(bool removeSelected);

// The sum of the record lengths of a block from offset 0 to its end byte.
// The walk stops at a record that does not fit in the block.
std::uint32_t CountObjectBytes(HGLOBAL block);

// Where the records of an object buffer block of blockSize bytes must end:
// objectBytesUsed, but never past the block's last byte (the end byte).
// The limit for walking hObjects with NextRecordOffset.
std::uint32_t ObjectRecordLimit(std::uint32_t blockSize);

// Walking. The next record's offset after the one at offset, or 0 when the
// record at offset is the end byte or does not fit below limit (its length
// under rec::kMinLength or past limit): a walk can neither loop nor overrun.
std::uint32_t NextRecordOffset(const BYTE* block, std::uint32_t limit, std::uint32_t offset);
// The record before the boundary at offset (> 0), by its trailing length;
// UINT32_MAX when that length does not lead to a record boundary.
std::uint32_t PreviousRecordOffset(const BYTE* block, std::uint32_t offset);

// The edit copy: the first min(length, 255) bytes of the record at offset
// go into hEditCopy and the record is marked held; writing back puts the
// same number of bytes over the record (held 0) and marks the copy held.
void CopyToEditCopy(std::uint32_t offset);
void CopyFromEditCopy(std::uint32_t offset);

// What can be wrong with records from outside (a file, the clipboard).
enum class ChainFault {
    None,
    ShortRecord,       // a length below rec::kMinLength
    PastEnd,           // a record reaching past the data
    TrailingMismatch,  // the trailing length disagrees
    BadKind,           // not a record kind
    TailCut,           // too short for what its kind holds (text, bitmap bits...)
    BitmapFormat,      // a bitmap of other than one plane of one bit per pixel
    NotFinite,         // a coordinate or angle that is infinite or not a number
    TooLarge,          // more than the buffer may hold
};
// Checks that size bytes hold whole records back to back, ending exactly
// at size, each sound, and that they fit in the object buffer.
ChainFault CheckRecordChain(const BYTE* records, std::uint32_t size);
