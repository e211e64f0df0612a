#include "platform/system/memory.h"

#include <cstdint>
#include <map>
#include <new>
#include <stdexcept>
#include <vector>

#include "platform/system/internal/memory_internal.h"

namespace {

struct Block {
    std::vector<BYTE> bytes;
    int locks = 0;
    // What a block of size 0 locks to, so a lock only fails for bad handles.
    BYTE empty = 0;
};

struct Heap {
    // A node map: a block's record never moves while others come and go.
    std::map<std::uint32_t, Block> blocks;
    std::uint32_t lastHandle = 0;
    DWORD used = 0;
    int faultsPending = 0;
};

Heap& TheHeap() {
    static Heap heap;
    return heap;
}

Block* Find(HGLOBAL h) {
    auto& blocks = TheHeap().blocks;
    auto it = blocks.find(h.value);
    return it == blocks.end() ? nullptr : &it->second;
}

// Counts an allocation attempt against the injected faults.
bool InjectedFault() {
    Heap& heap = TheHeap();
    if (heap.faultsPending > 0) {
        --heap.faultsPending;
        return true;
    }
    return false;
}

DWORD Unused() {
    const Heap& heap = TheHeap();
    return kGlobalMemoryBudget - heap.used;
}

std::uint32_t NextHandle() {
    Heap& heap = TheHeap();
    // Skips 0 and, after a wrap, any value still in use.
    do {
        ++heap.lastHandle;
    } while (heap.lastHandle == 0 || heap.blocks.count(heap.lastHandle) != 0);
    return heap.lastHandle;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT /*flags*/, DWORD bytes) {
    if (InjectedFault() || bytes > Unused()) {
        return nullptr;
    }
    Block block;
    try {
        block.bytes.resize(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const std::length_error&) {
        return nullptr;
    }
    Heap& heap = TheHeap();
    const std::uint32_t value = NextHandle();
    heap.blocks.emplace(value, std::move(block));
    heap.used += bytes;
    return HGLOBAL(value);
}

HGLOBAL GlobalReAlloc(HGLOBAL h, DWORD bytes, UINT /*flags*/) {
    const bool fault = InjectedFault();
    Block* block = Find(h);
    if (block == nullptr || fault) {
        return nullptr;
    }
    const DWORD old = static_cast<DWORD>(block->bytes.size());
    if (bytes > old && bytes - old > Unused()) {
        return nullptr;
    }
    if (bytes < old) {
        block->bytes.resize(bytes);
        // Gives the memory back; a failure here only keeps it reserved.
        try {
            block->bytes.shrink_to_fit();
        } catch (const std::bad_alloc&) {
        }
    } else {
        // resize() either succeeds or leaves the vector as it was; new
        // bytes are value-initialised, so growth is zero-filled.
        try {
            block->bytes.resize(bytes);
        } catch (const std::bad_alloc&) {
            return nullptr;
        } catch (const std::length_error&) {
            return nullptr;
        }
    }
    TheHeap().used = TheHeap().used - old + bytes;
    return h;
}

BYTE* GlobalLock(HGLOBAL h) {
    Block* block = Find(h);
    if (block == nullptr) {
        return nullptr;
    }
    ++block->locks;
    return block->bytes.empty() ? &block->empty : block->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL h) {
    Block* block = Find(h);
    if (block == nullptr || block->locks == 0) {
        return FALSE;
    }
    --block->locks;
    return block->locks > 0 ? TRUE : FALSE;
}

DWORD GlobalSize(HGLOBAL h) {
    const Block* block = Find(h);
    return block == nullptr ? 0 : static_cast<DWORD>(block->bytes.size());
}

HGLOBAL GlobalFree(HGLOBAL h) {
    Heap& heap = TheHeap();
    auto it = heap.blocks.find(h.value);
    if (it == heap.blocks.end()) {
        return h;
    }
    heap.used -= static_cast<DWORD>(it->second.bytes.size());
    heap.blocks.erase(it);
    return nullptr;
}

DWORD GlobalCompact(DWORD /*minFree*/) {
    return Unused();
}

namespace platform::detail {

int& PendingAllocationFaults() {
    return TheHeap().faultsPending;
}

std::size_t LiveBlockCount() {
    return TheHeap().blocks.size();
}

}  // namespace platform::detail
