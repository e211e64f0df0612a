/*
 * Exercises the GlobalAlloc family of calls: contents across resizing, lock counting, stale
 * handles, a shared memory budget and injected allocation failures. The fixture counts live blocks
 * before each test and compares the count afterwards, so a test that forgets a GlobalFree fails.
 * Filled makes a block with a known byte pattern and Contents copies a block out, which lets a
 * test compare the bytes before and after a resize. Faults and budget are global state, so each
 * check depends on the calls made before it in the same test.
 */
#include "platform/system/memory.h"
#include "platform/harness/harness_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Every test starts without injected faults and must give back what it took.
class GlobalMemory : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::test::ResetMemoryFaults();
        // Taken as a baseline and not assumed to be zero, so blocks that were live before the test
        // do not count against it.
        liveBefore_ = platform::test::LiveGlobalBlocks();
    }
    void TearDown() override {
        platform::test::ResetMemoryFaults();
        EXPECT_EQ(platform::test::LiveGlobalBlocks(), liveBefore_);
    }

    // The bytes count up from first and wrap at 256, so Filled(64, 1) holds 1 to 64 and a shifted
    // copy shows up in a comparison. The caller must free the block.
    static HGLOBAL Filled(DWORD size, BYTE first) {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
        BYTE* p = GlobalLock(h);
        for (DWORD i = 0; i < size; ++i) {
            p[i] = static_cast<BYTE>(first + i);
        }
        GlobalUnlock(h);
        return h;
    }

    // Returns a copy, which stays valid after the block is resized or freed. The length comes from
    // GlobalSize, so comparing vectors checks the size as well.
    static std::vector<BYTE> Contents(HGLOBAL h) {
        const BYTE* p = GlobalLock(h);
        std::vector<BYTE> out(p, p + GlobalSize(h));
        GlobalUnlock(h);
        return out;
    }

  private:
    std::size_t liveBefore_ = 0;
};

TEST_F(GlobalMemory, NewBlocksAreZeroWithOrWithoutZeroInit) {
    for (UINT flags : {GMEM_FIXED, GMEM_MOVEABLE, GHND}) {
        HGLOBAL h = GlobalAlloc(flags, 300);
        ASSERT_TRUE(h);
        EXPECT_EQ(Contents(h), std::vector<BYTE>(300, 0)) << "flags " << flags;
        EXPECT_FALSE(GlobalFree(h));
    }
}

TEST_F(GlobalMemory, ResizeKeepsContentsAndHandle) {
    HGLOBAL h = Filled(64, 1);
    const std::vector<BYTE> original = Contents(h);

    // Both resizes must return h itself, so that a stored handle stays usable. Growing from 64 to
    // 5000 keeps the first 64 bytes and zeroes the other 4936.
    ASSERT_EQ(GlobalReAlloc(h, 5000, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
    ASSERT_EQ(GlobalSize(h), 5000u);
    std::vector<BYTE> grown = Contents(h);
    EXPECT_TRUE(std::equal(original.begin(), original.end(), grown.begin()));
    EXPECT_EQ(std::vector<BYTE>(grown.begin() + 64, grown.end()), std::vector<BYTE>(5000 - 64, 0));

    ASSERT_EQ(GlobalReAlloc(h, 10, GMEM_MOVEABLE), h);
    EXPECT_EQ(Contents(h), std::vector<BYTE>(original.begin(), original.begin() + 10));
    EXPECT_FALSE(GlobalFree(h));
}

// The tail dropped by shrinking must not come back when the block grows.
TEST_F(GlobalMemory, GrowingAfterShrinkingZeroFills) {
    HGLOBAL h = GlobalAlloc(GHND, 256);
    std::memset(GlobalLock(h), 0xAB, 256);
    GlobalUnlock(h);

    ASSERT_EQ(GlobalReAlloc(h, 8, GMEM_MOVEABLE), h);
    ASSERT_EQ(GlobalReAlloc(h, 256, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
    std::vector<BYTE> expected(256, 0);
    std::fill(expected.begin(), expected.begin() + 8, 0xAB);
    EXPECT_EQ(Contents(h), expected);
    EXPECT_FALSE(GlobalFree(h));
}

TEST_F(GlobalMemory, FailedResizeLeavesBlockUnchanged) {
    struct Case {
        const char* name;
        DWORD newSize;
        bool inject;
    };
    const Case cases[] = {
        {"grow, injected", 4096, true},
        {"shrink, injected", 4, true},
        {"grow past the budget", kGlobalMemoryBudget + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HGLOBAL h = Filled(100, 7);
        const std::vector<BYTE> before = Contents(h);
        // GlobalCompact(0) reports the unused budget; an equal value later shows that the failed
        // resize kept nothing reserved.
        const DWORD freeBefore = GlobalCompact(0);
        if (c.inject) {
            platform::test::FailNextAllocations(1);
        }
        EXPECT_FALSE(GlobalReAlloc(h, c.newSize, GHND));
        EXPECT_EQ(GlobalSize(h), 100u);
        EXPECT_EQ(Contents(h), before);
        EXPECT_EQ(GlobalCompact(0), freeBefore);
        // One injected fault is used up by one call.
        EXPECT_EQ(GlobalReAlloc(h, 200, GHND), h);
        EXPECT_FALSE(GlobalFree(h));
    }
}

TEST_F(GlobalMemory, InjectedFaultsCountAllocationsAndResizes) {
    HGLOBAL keep = GlobalAlloc(GHND, 16);
    // Two allocations and the resize between them use up the three faults, so both kinds of call
    // draw on one counter and the fourth call works.
    platform::test::FailNextAllocations(3);
    EXPECT_FALSE(GlobalAlloc(GHND, 16));
    EXPECT_FALSE(GlobalReAlloc(keep, 32, GHND));
    EXPECT_FALSE(GlobalAlloc(GHND, 16));
    HGLOBAL later = GlobalAlloc(GHND, 16);
    EXPECT_TRUE(later);

    platform::test::FailNextAllocations(5);
    platform::test::ResetMemoryFaults();
    EXPECT_EQ(GlobalReAlloc(keep, 32, GHND), keep);

    GlobalFree(later);
    GlobalFree(keep);
}

TEST_F(GlobalMemory, FreedHandleIsNotFoundAndNotReused) {
    HGLOBAL h = Filled(32, 0);
    EXPECT_NE(GlobalLock(h), nullptr);
    EXPECT_FALSE(GlobalFree(h));  // freeing a locked block is allowed

    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalUnlock(h), FALSE);
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_FALSE(GlobalReAlloc(h, 64, GHND));
    // GlobalFree returns the handle on failure and null on success, hence the opposite check to
    // the one above.
    EXPECT_EQ(GlobalFree(h), h);

    HGLOBAL next = GlobalAlloc(GHND, 32);
    EXPECT_NE(next, h);
    EXPECT_EQ(GlobalLock(h), nullptr);
    GlobalFree(next);
}

TEST_F(GlobalMemory, UnlockReportsWhetherStillLocked) {
    HGLOBAL h = GlobalAlloc(GHND, 8);
    BYTE* first = GlobalLock(h);
    EXPECT_EQ(GlobalLock(h), first);
    // Two locks need two unlocks: after the first, one lock remains and the result is TRUE.
    EXPECT_EQ(GlobalUnlock(h), TRUE);
    EXPECT_EQ(GlobalUnlock(h), FALSE);
    EXPECT_EQ(GlobalUnlock(h), FALSE);  // not locked any more
    GlobalFree(h);
}

TEST_F(GlobalMemory, EmptyBlockIsValid) {
    HGLOBAL h = GlobalAlloc(GHND, 0);
    ASSERT_TRUE(h);
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_NE(GlobalLock(h), nullptr);
    GlobalUnlock(h);
    ASSERT_EQ(GlobalReAlloc(h, 4, GHND), h);
    EXPECT_EQ(Contents(h), std::vector<BYTE>(4, 0));
    GlobalFree(h);
}

TEST_F(GlobalMemory, BudgetIsSharedAndGivenBack) {
    const DWORD unused = GlobalCompact(0);
    ASSERT_GT(unused, 1000u);
    EXPECT_FALSE(GlobalAlloc(GHND, unused + 1));
    // The largest DWORD would wrap a 32-bit sum of used and requested bytes and could then appear
    // to fit.
    EXPECT_FALSE(GlobalAlloc(GHND, 0xFFFFFFFFu));

    HGLOBAL small = GlobalAlloc(GHND, 1000);
    EXPECT_EQ(GlobalCompact(0), unused - 1000);
    // With unused - 1000 bytes left, this asks for exactly one byte too many.
    EXPECT_FALSE(GlobalAlloc(GHND, unused - 999));
    HGLOBAL rest = GlobalAlloc(GHND, unused - 1000);
    ASSERT_TRUE(rest);
    EXPECT_EQ(GlobalCompact(0), 0u);
    EXPECT_FALSE(GlobalAlloc(GHND, 1));
    EXPECT_FALSE(GlobalReAlloc(small, 1001, GHND));
    EXPECT_EQ(GlobalSize(small), 1000u);

    // Shrinking frees budget for others.
    ASSERT_EQ(GlobalReAlloc(small, 400, GHND), small);
    // The budget was at zero, so the whole 600 comes from cutting 1000 bytes to 400.
    EXPECT_EQ(GlobalCompact(0), 600u);
    GlobalFree(rest);
    GlobalFree(small);
    EXPECT_EQ(GlobalCompact(0), unused);
}

}  // namespace
