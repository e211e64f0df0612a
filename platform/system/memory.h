// Movable memory blocks: byte vectors behind handles.
//
// All blocks come out of one fixed budget, kGlobalMemoryBudget bytes in total,
// so running out of memory is a real, repeatable condition: an allocation or
// resize that would take the live blocks past the budget fails and changes
// nothing. GlobalCompact reports what is left of the budget.
//
// A handle stays the same for the life of its block (GlobalReAlloc returns
// it again) and is never given to another block while it is live, so a freed
// handle is simply not found. The pointer from GlobalLock stays valid until
// the block is resized or freed; resizing a locked block may move its bytes,
// and the old pointer must not be used after that. Freeing a locked block is
// allowed and ends its pointer too.
//
// Main thread only.
#pragma once

#include <cstddef>

#include "platform/handles.h"

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// Total bytes all live blocks may hold together: 16 MiB.
inline constexpr DWORD kGlobalMemoryBudget = 16u * 1024u * 1024u;

// Null when the budget cannot hold the block. New bytes are always zero,
// with or without GMEM_ZEROINIT; every block behaves as movable.
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
// Returns the same handle with the block at its new size, or null on failure,
// leaving the block as it was. Bytes gained by growing are zero.
HGLOBAL GlobalReAlloc(HGLOBAL h, DWORD bytes, UINT flags);
// Null only for a handle that names no block; a block of size 0 locks to a
// valid pointer with no usable bytes. Each lock adds to the lock count.
BYTE* GlobalLock(HGLOBAL h);
// TRUE while the block is still locked after this unlock; FALSE when the
// count reached zero, the block was not locked, or the handle is unknown.
BOOL GlobalUnlock(HGLOBAL h);
// The block's size in bytes, 0 for an unknown handle.
DWORD GlobalSize(HGLOBAL h);
// Null on success; the handle itself when it names no block.
HGLOBAL GlobalFree(HGLOBAL h);
// The largest block that could be allocated now: the unused budget. Blocks
// never need compacting, so minFree changes nothing.
DWORD GlobalCompact(DWORD minFree);

// Holds a block locked for one operation and unlocks it on every way out;
// data() is null for a handle that names no block.
class LockedBlock {
  public:
    explicit LockedBlock(HGLOBAL h) : h_(h), p_(GlobalLock(h)), size_(p_ ? GlobalSize(h) : 0) {}
    ~LockedBlock() {
        if (p_ != nullptr) {
            GlobalUnlock(h_);
        }
    }
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;

    BYTE* data() const { return p_; }
    DWORD size() const { return size_; }

  private:
    HGLOBAL h_;
    BYTE* p_;
    DWORD size_;
};
