// The object buffer: its blocks, room rule, appending, purging, the edit
// copy, and walks that stay inside the block whatever the bytes say.
#include "model/object_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/selection.h"
#include "platform/harness/harness_system.h"
#include "platform/system/memory.h"

namespace {

using Bytes = std::vector<BYTE>;

// A record of the given kind and length with a sound header; the sheet word
// carries a tag so that tests can tell records apart after moves.
Bytes Record(BYTE kind, std::uint16_t length, std::int16_t tag = 1, bool selected = false) {
    // The zero fill matters: it supplies the NUL bytes after a face name or a text, the cleared
    // held word and finite zero coordinates, so callers set just what differs.
    Bytes r(length, 0);
    r[rec::kKind] = kind;
    // The length is stored twice, in the header and in the last two bytes of the record. Forward
    // walks read the first and backward walks the second, so both have to agree.
    rec::SetLength(r.data(), length);
    rec::SetWord(r.data(), rec::kSelected, static_cast<std::uint16_t>(selected ? 1 : 0));
    rec::SetWord(r.data(), rec::kSheet, tag);
    rec::SetFloat(r.data(), rec::kReserved33, 1.0f);
    return r;
}

// The base length of 121 already covers an empty text, its NUL and the trailing length, so each
// character adds one byte: "hello" makes 126. Neither the face name nor the text is copied with a
// NUL; the zero fill of Record ends both.
Bytes Text(const std::string& text, std::int16_t tag = 1) {
    const auto length = static_cast<std::uint16_t>(rec::kTextBaseLength + text.size());
    Bytes r = Record(OB_TEXT, length, tag);
    std::memcpy(r.data() + rec::kFaceName, "System", 6);
    rec::SetWord(r.data(), rec::kPointSize8, std::int16_t{96});
    std::memcpy(r.data() + rec::kText, text.data(), text.size());
    return r;
}

// Builds a one-plane, one-bit bitmap whose rows are padded to 16 bits. For 40 by 30 pixels a row
// takes (40 + 15) / 16 * 2 = 6 bytes, so the bits take 180 and the record 78 + 180 = 258 bytes.
Bytes Bitmap(int width, int height) {
    const int bytesPerRow = (width + 15) / 16 * 2;
    const auto bits = static_cast<std::uint32_t>(bytesPerRow * height);
    Bytes r = Record(OB_BITMAP, static_cast<std::uint16_t>(rec::kBitmapBaseLength + bits));
    rec::SetWord(r.data(), rec::kBmWidth, static_cast<std::int16_t>(width));
    rec::SetWord(r.data(), rec::kBmHeight, static_cast<std::int16_t>(height));
    r[rec::kBmPlanes] = 1;
    r[rec::kBmBitsPixel] = 1;
    for (std::uint32_t i = 0; i < bits; ++i) {
        // Neighbouring bytes differ, so bits that were copied from the wrong place show up in a
        // comparison.
        r[rec::kBits + i] = static_cast<BYTE>(0xA5 ^ i);
    }
    return r;
}

Bytes Concat(const std::vector<Bytes>& records) {
    Bytes out;
    for (const Bytes& r : records) {
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

// Sound text records adding up to exactly total bytes (0 or at least 121).
Bytes RecordsOfTotal(std::uint32_t total) {
    // Takes records of 255 bytes while what is left can still hold a text record of at least 121.
    // For a total of 300 a full record would leave 45, so the first is cut to 179 and the second
    // gets exactly 121. For 376 the split is 255 and 121.
    std::vector<Bytes> records;
    std::int16_t tag = 1;
    while (total > 0) {
        std::uint32_t length = 255;
        if (total <= 255) {
            length = total;
        } else if (total - 255 < rec::kTextBaseLength) {
            length = total - rec::kTextBaseLength;
        }
        records.push_back(Text(std::string(length - rec::kTextBaseLength, 'x'), tag++));
        total -= length;
    }
    return Concat(records);
}

// Collects the offsets of the records that fit. A record is listed after NextRecordOffset has
// accepted it, so a broken one ends the walk without appearing. 0 can mean failure because a
// following record cannot start at offset 0.
std::vector<std::uint32_t> WalkForward(const BYTE* block, std::uint32_t limit) {
    std::vector<std::uint32_t> visited;
    std::uint32_t offset = 0;
    while (offset < limit && block[offset] != OB_END) {
        const std::uint32_t next = NextRecordOffset(block, limit, offset);
        if (next == 0) {
            break;
        }
        visited.push_back(offset);
        offset = next;
    }
    return visited;
}

// Starts from the end of the last record and steps back by trailing lengths. Failure is UINT32_MAX
// here and not 0, since 0 is the valid offset of the first record.
std::vector<std::uint32_t> WalkBackward(const BYTE* block, std::uint32_t end) {
    std::vector<std::uint32_t> visited;
    std::uint32_t offset = end;
    while (offset > 0) {
        const std::uint32_t previous = PreviousRecordOffset(block, offset);
        if (previous == UINT32_MAX) {
            break;
        }
        visited.push_back(previous);
        offset = previous;
    }
    return visited;
}

class ObjectBufferTest : public ::testing::Test {
  protected:
    // Pending allocation failures are cleared first, or one left over could hit the start-up
    // blocks. The live count has to be taken before AllocateObjectBlocks so that TearDown can
    // compare against a state without them.
    void SetUp() override {
        platform::test::ResetMemoryFaults();
        liveBefore_ = platform::test::LiveGlobalBlocks();
        ASSERT_TRUE(AllocateObjectBlocks());
        objects.documentDirty = 0;
        selection.selectedCount = 7;
    }
    // Frees the start-up blocks and then expects the count from before SetUp, so every test also
    // checks that no global block leaked, including those a test allocated itself.
    void TearDown() override {
        platform::test::ResetMemoryFaults();
        FreeObjectBlocks();
        EXPECT_EQ(platform::test::LiveGlobalBlocks(), liveBefore_);
    }

    // Puts raw bytes into the buffer as if they had been built there, with
    // the end byte after them, without going through AppendRecord.
    static void Load(const Bytes& records) {
        // The used count leaves out the end byte, so the block needs used + 1 bytes. It grows with
        // 1024 to spare up to the limit: 60000 used gives 61024, while 65278 used gives 65280. The
        // outer max keeps room for the end byte even where the cap would cut it off.
        const auto used = static_cast<std::uint32_t>(records.size());
        if (GlobalSize(objects.hObjects) < used + 1) {
            const std::uint32_t size =
                std::max(used + 1, std::min(used + 1024, kObjectBufferLimit));
            ASSERT_TRUE(GlobalReAlloc(objects.hObjects, size, GMEM_MOVEABLE));
        }
        BYTE* p = GlobalLock(objects.hObjects);
        if (!records.empty()) {
            std::memcpy(p, records.data(), records.size());
        }
        p[used] = OB_END;
        GlobalUnlock(objects.hObjects);
        objects.objectBytesUsed = used;
    }

    // Copies the whole block, slack included, so comparing two copies also catches writes beyond
    // the used part. The copy stays valid after the unlock and after later calls that move the
    // block.
    static Bytes Contents(HGLOBAL h) {
        const BYTE* p = GlobalLock(h);
        Bytes out(p, p + GlobalSize(h));
        GlobalUnlock(h);
        return out;
    }
    static Bytes Used() {
        Bytes all = Contents(objects.hObjects);
        all.resize(objects.objectBytesUsed);
        return all;
    }
    // Walks a copy of exactly the block's size. ObjectRecordLimit bounds the walk by
    // objectBytesUsed and by the block, keeping the last byte for the end byte.
    static std::vector<std::uint32_t> WalkBuffer() {
        Bytes all = Contents(objects.hObjects);
        return WalkForward(all.data(), ObjectRecordLimit(static_cast<std::uint32_t>(all.size())));
    }
    // The sheet words in buffer order. They show which records survived and in what order,
    // whatever offsets they have moved to.
    static std::vector<std::int16_t> Tags() {
        Bytes all = Contents(objects.hObjects);
        std::vector<std::int16_t> tags;
        for (std::uint32_t off : WalkBuffer()) {
            tags.push_back(rec::GetWord(all.data() + off, rec::kSheet));
        }
        return tags;
    }
    // The buffer's own invariants: records end exactly at objectBytesUsed,
    // each sound, and the end byte follows.
    static void ExpectSound() {
        Bytes all = Contents(objects.hObjects);
        // Has to be an assertion that stops, because the next line reads at this index. It also
        // states the rule that the end byte lies inside the block and so the used count stays
        // below its size.
        ASSERT_LT(objects.objectBytesUsed, all.size());
        EXPECT_EQ(all[objects.objectBytesUsed], OB_END);
        EXPECT_EQ(CheckRecordChain(all.data(), objects.objectBytesUsed), ChainFault::None);
    }

  private:
    std::size_t liveBefore_ = 0;
};

// --- Start-up blocks --------------------------------------------------------

TEST_F(ObjectBufferTest, NewDocumentIsEmptyAndWalkVisitsNothing) {
    EXPECT_EQ(objects.objectBytesUsed, 0u);
    EXPECT_EQ(GlobalSize(objects.hObjects), 1024u);
    EXPECT_EQ(Contents(objects.hObjects)[0], OB_END);
    EXPECT_TRUE(WalkBuffer().empty());
    EXPECT_EQ(CountObjectBytes(objects.hObjects), 0u);

    EXPECT_EQ(GlobalSize(objects.hEditCopy), 256u);
    // The track record is a complete rectangle of 71 bytes, the shortest length a record may have,
    // and not a block that starts with an end byte as the clipboard and undo blocks do.
    const Bytes track = Contents(objects.hTrackRecord);
    ASSERT_EQ(track.size(), 71u);
    EXPECT_EQ(track[0], OB_RECTANGLE);
    for (HGLOBAL h : {objects.hClipboardData, objects.hUndoBuffer}) {
        const Bytes b = Contents(h);
        ASSERT_FALSE(b.empty());
        EXPECT_EQ(b[0], OB_END);
    }
    EXPECT_EQ(GlobalSize(objects.hClipboardData), 3u);
    EXPECT_EQ(GlobalSize(objects.hUndoBuffer), 1024u);
}

// Uses up the memory budget so that exactly the first `granted` of the
// five blocks can be had; whichever one fails, nothing is kept.
TEST_F(ObjectBufferTest, AllocationFailureAtAnyBlockKeepsNothing) {
    // The blocks from SetUp go first, so that all five are asked for again within the limited
    // memory and the live count is a true base.
    FreeObjectBlocks();
    const std::size_t live = platform::test::LiveGlobalBlocks();
    // The sizes stand in the order in which the blocks are obtained, since room is the sum of the
    // first ones. With two granted it is 1024 + 256 = 1280, so the request for 71 bytes is the
    // first to fail.
    const std::uint32_t sizes[] = {1024, 256, 71, 3, 1024};
    for (int granted = 0; granted < 5; ++granted) {
        std::uint32_t room = 0;
        for (int i = 0; i < granted; ++i) {
            room += sizes[i];
        }
        // The filler takes all memory except the room for the granted blocks.
        HGLOBAL filler = GlobalAlloc(GMEM_MOVEABLE, GlobalCompact(0) - room);
        ASSERT_TRUE(filler);
        EXPECT_FALSE(AllocateObjectBlocks()) << "granted " << granted;
        EXPECT_FALSE(objects.hObjects);
        EXPECT_FALSE(objects.hUndoBuffer);
        // The filler is itself a live block, so it has to go before the count is compared.
        GlobalFree(filler);
        EXPECT_EQ(platform::test::LiveGlobalBlocks(), live) << "granted " << granted;
    }
    // Gives the fixture its blocks back, so that TearDown frees a normal set.
    ASSERT_TRUE(AllocateObjectBlocks());
}

// --- EnsureObjectRoom -------------------------------------------------------

TEST_F(ObjectBufferTest, EnsureObjectRoomGrowsAndTrimsByTheRule) {
    struct Case {
        std::uint32_t blockSize;
        std::uint32_t used;
        std::uint32_t n;
        bool ok;
        std::uint32_t sizeAfter;
    };
    // The need is used + n + 2. A block that is too small grows to need + 1024, capped at 65280;
    // one with more than 4096 bytes over the need is cut to need + 1024. For 10000 with 3000 used
    // the need is 3002 and the slack 6998, so 4026 remain. With 5901 used the slack is 4097 and
    // the size becomes 6927; with 5902 it is 4096 and nothing changes.
    const Case cases[] = {
        {1024, 0, 0, true, 1024},              // 2 needed, 1022 spare: fine
        {1024, 1022, 0, true, 1024},           // exactly full
        {1024, 1023, 0, true, 2049},           // one short: need + 1024
        {1024, 0, 65278, true, 65280},         // need == limit
        {1024, 0, 65279, false, 1024},         // need == limit + 1
        {1024, 60000, 5278, true, 65280},      // need == limit
        {1024, 60000, 5279, false, 1024},      // need == limit + 1
        {1024, 64000, 0, true, 65026},         // need + 1024 below the limit
        {1024, 64500, 0, true, 65280},         // need + 1024 capped
        {10000, 3000, 0, true, 4026},          // more than 4096 slack: trimmed
        {10000, 6000, 0, true, 10000},         // within the slack: kept
        {10000, 5902, 0, true, 10000},         // slack exactly 4096
        {10000, 5901, 0, true, 6927},          // slack 4097
        {1024, 10, 0xFFFFFFFFu, false, 1024},  // must not wrap to a small need
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(GlobalReAlloc(objects.hObjects, c.blockSize, GMEM_MOVEABLE));
        // Just the count is set and no records are loaded, so some rows claim more bytes than the
        // block holds. That works because the decision rests on the sizes alone.
        objects.objectBytesUsed = c.used;
        const HGLOBAL before = objects.hObjects;
        EXPECT_EQ(EnsureObjectRoom(c.n), c.ok) << c.blockSize << "/" << c.used << "+" << c.n;
        EXPECT_EQ(GlobalSize(objects.hObjects), c.sizeAfter)
            << c.blockSize << "/" << c.used << "+" << c.n;
        EXPECT_EQ(objects.objectBytesUsed, c.used);
        if (!c.ok) {
            // A refused request must leave the handle as it was, because the document is still in
            // that block.
            EXPECT_EQ(objects.hObjects, before);
        }
    }
    objects.objectBytesUsed = 0;
}

TEST_F(ObjectBufferTest, FailedResizeLeavesBlockAsItWas) {
    Load(RecordsOfTotal(900));
    const Bytes before = Contents(objects.hObjects);
    const HGLOBAL handle = objects.hObjects;

    // Armed after Load, so that the setup does not use up the failure. 900 + 500 + 2 = 1402 is
    // more than the 1024 in the block, which forces the resize that then fails.
    platform::test::FailNextAllocations(1);
    EXPECT_FALSE(EnsureObjectRoom(500));
    EXPECT_EQ(objects.hObjects, handle);
    EXPECT_EQ(Contents(objects.hObjects), before);
    EXPECT_EQ(objects.objectBytesUsed, 900u);

    // The same for a trim that cannot be had.
    ASSERT_TRUE(GlobalReAlloc(objects.hObjects, 20000, GMEM_MOVEABLE));
    const Bytes large = Contents(objects.hObjects);
    platform::test::FailNextAllocations(1);
    // The 20000 bytes are far more than the 902 needed, yet a failed trim is reported as false
    // too. Callers see a failure even though the room was there, and the contents stay complete.
    EXPECT_FALSE(EnsureObjectRoom(0));
    EXPECT_EQ(Contents(objects.hObjects), large);
}

// --- AppendRecord -----------------------------------------------------------

TEST_F(ObjectBufferTest, AppendWritesAtTheEndWithEndByteAndMarksDirty) {
    const Bytes line = Record(OB_LINE, 71, 1);
    const Bytes text = Text("hello", 2);
    const Bytes bitmap = Bitmap(40, 30);
    for (const Bytes* r : {&line, &text, &bitmap}) {
        // The bitmap is 258 bytes long, more than the 256 asked for, so the call must reserve by
        // the record's own length when that is larger.
        ASSERT_TRUE(AppendRecord(r->data(), 256));
    }
    EXPECT_EQ(objects.documentDirty, 1);
    EXPECT_EQ(Used(), Concat({line, text, bitmap}));
    EXPECT_EQ(WalkBuffer(), (std::vector<std::uint32_t>{0, 71, 71 + 126}));
    ExpectSound();
}

TEST_F(ObjectBufferTest, AppendNeedsRoomForTheRecordAndWhatTheCallerAsked) {
    const Bytes text = Text(std::string(100, 'y'));  // 221 bytes
    struct Case {
        std::uint32_t used;
        std::uint32_t room;
        bool ok;
    };
    // What has to fit is the larger of the record and the requested room, plus 2. With 65057 used,
    // 256 more would need 65315 and are refused, while the record's own 221 need exactly 65280 and
    // go in. Asking for 0 does not get a record past the limit.
    const Case cases[] = {
        {65280 - 2 - 221, 256, false},  // the caller's 256 do not fit
        {65280 - 2 - 256, 256, true},
        {65280 - 2 - 221, 221, true},  // exactly the record
        {65280 - 2 - 220, 0, false},   // a smaller room still reserves the record
    };
    for (const Case& c : cases) {
        Load(RecordsOfTotal(c.used));
        objects.documentDirty = 0;
        const Bytes before = Used();
        EXPECT_EQ(AppendRecord(text.data(), c.room), c.ok) << c.used << " room " << c.room;
        if (c.ok) {
            EXPECT_EQ(objects.objectBytesUsed, c.used + 221);
            ExpectSound();
        } else {
            EXPECT_EQ(objects.objectBytesUsed, c.used);
            // A refusal must be complete: the same count, the same bytes and no dirty mark, so the
            // caller can give up without undoing anything.
            EXPECT_EQ(Used(), before);
            EXPECT_EQ(objects.documentDirty, 0);
        }
    }
}

TEST_F(ObjectBufferTest, AppendWithoutMemoryChangesNothing) {
    Load(RecordsOfTotal(1000));
    const Bytes before = Contents(objects.hObjects);
    const Bytes line = Record(OB_LINE, 71);
    // 1000 used plus 256 and 2 is 1258, more than the 1024 in the block, so the append has to
    // resize and meets the failure before it has written anything.
    platform::test::FailNextAllocations(1);
    EXPECT_FALSE(AppendRecord(line.data(), 256));
    EXPECT_EQ(Contents(objects.hObjects), before);
    EXPECT_EQ(objects.objectBytesUsed, 1000u);
    EXPECT_EQ(objects.documentDirty, 0);
}

TEST_F(ObjectBufferTest, CopyRecordCopiesItsLengthAndIgnoresTheEndByte) {
    const Bytes arc = Record(OB_ARC, 95, 9);
    // The destination is longer than the arc and filled with 0xEE, so a copy that ran past its 95
    // bytes would change the byte checked below.
    Bytes destination(120, 0xEE);
    CopyRecord(destination.data(), arc.data());
    EXPECT_TRUE(std::equal(arc.begin(), arc.end(), destination.begin()));
    EXPECT_EQ(destination[95], 0xEE);

    Bytes end(120, 0);
    end[1] = 95;  // a length after an end byte means nothing
    Bytes untouched(120, 0xEE);
    CopyRecord(untouched.data(), end.data());
    EXPECT_EQ(untouched, Bytes(120, 0xEE));
}

// --- RemoveRecords ----------------------------------------------------------

TEST_F(ObjectBufferTest, RemoveRecordsPurgesDeletedAndOptionallySelected) {
    // Records of different lengths, so every move must use the right one.
    const auto line = [](std::int16_t tag, bool sel = false) {
        return Record(OB_LINE, 71, tag, sel);
    };
    const auto arc = [](std::int16_t tag, bool sel = false) {
        return Record(OB_ARC, 95, tag, sel);
    };
    const auto deleted = [](std::int16_t tag, std::uint16_t length = 79) {
        return Record(OB_DELETED, length, tag);
    };
    const auto text = [](std::int16_t tag, bool sel = false) {
        // Text has no parameter for the selection, so the selected word is set afterwards. It lies
        // in the header and does not affect the length.
        Bytes r = Text("abcdefghij", tag);
        rec::SetWord(r.data(), rec::kSelected, static_cast<std::uint16_t>(sel ? 1 : 0));
        return r;
    };
    struct Case {
        const char* name;
        std::vector<Bytes> records;
        bool removeSelected;
        std::vector<std::int16_t> kept;
    };
    const std::vector<Case> cases = {
        {"two adjacent selected", {line(1), arc(2, true), text(3, true), line(4)}, true, {1, 4}},
        {"selected kept when not asked", {line(1), arc(2, true), text(3, true)}, false, {1, 2, 3}},
        {"trailing deleted", {line(1), text(2), deleted(3)}, false, {1, 2}},
        {"leading deleted run", {deleted(1), deleted(2, 200), arc(3, true)}, false, {3}},
        {"everything goes", {deleted(1), arc(2, true), text(3, true)}, true, {}},
        {"deleted between selected", {arc(1, true), deleted(2), line(3, true), text(4)}, true, {4}},
        {"nothing to remove", {line(1), arc(2)}, true, {1, 2}},
        {"empty", {}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(Concat(c.records));
        objects.documentDirty = 0;
        // Both values start away from what is expected, so the checks at the end show that the
        // call set them, even in the cases where no record was removed.
        selection.selectedCount = 3;

        EXPECT_TRUE(RemoveRecords(c.removeSelected));

        EXPECT_EQ(Tags(), c.kept);
        // Rebuilds the expected bytes from the original records, using tags that are unique within
        // a case. Comparing whole records shows that the move kept each one intact and in order,
        // which the tags alone would not.
        std::vector<Bytes> expected;
        for (const Bytes& r : c.records) {
            for (std::int16_t tag : c.kept) {
                if (rec::GetWord(r.data(), rec::kSheet) == tag) {
                    expected.push_back(r);
                }
            }
        }
        EXPECT_EQ(Used(), Concat(expected));
        ExpectSound();
        EXPECT_EQ(selection.selectedCount, 0);
        EXPECT_EQ(objects.documentDirty, 1);
    }
}

TEST_F(ObjectBufferTest, RemoveRecordsTrimsTheBlockAfterwards) {
    std::vector<Bytes> records;
    for (std::int16_t i = 0; i < 100; ++i) {
        // All records are selected except number 50, so one record from the middle has to travel
        // to the front past 50 removed ones.
        records.push_back(Record(OB_RECTANGLE, 71, i, i != 50));
    }
    Load(Concat(records));
    ASSERT_GT(GlobalSize(objects.hObjects), 7100u);

    ASSERT_TRUE(RemoveRecords(true));
    EXPECT_EQ(Tags(), std::vector<std::int16_t>{50});
    // One record of 71 bytes is left, so the need is 73 and the slack is well above 4096. The
    // block is cut to 73 + 1024 = 1097 bytes.
    EXPECT_EQ(GlobalSize(objects.hObjects), 71u + 1026u);
}

// --- The edit copy ----------------------------------------------------------

TEST_F(ObjectBufferTest, EditCopyOfAWholeRecordTravelsBothWays) {
    const Bytes first = Record(OB_ELLIPSE, 71, 1);
    // 255 is the greatest length that fits into the edit copy as a whole, so this record travels
    // complete, its trailing length included.
    const Bytes text = Text(std::string(134, 't'), 2);
    ASSERT_EQ(text.size(), 255u);
    Load(Concat({first, text}));

    // The copy is taken first and the record in the buffer is marked held afterwards. That is why
    // the copy carries 0 while the buffer shows 1, and the neighbouring record stays unmarked.
    CopyToEditCopy(71);
    Bytes copy = Contents(objects.hEditCopy);
    EXPECT_TRUE(std::equal(text.begin(), text.end(), copy.begin()));  // held 0 in the copy
    Bytes buffer = Used();
    EXPECT_EQ(rec::GetWord(buffer.data() + 71, rec::kHeld), 1);
    EXPECT_EQ(rec::GetWord(buffer.data(), rec::kHeld), 0);

    // The view moves the copy; the write-back brings it in with held 0.
    BYTE* p = GlobalLock(objects.hEditCopy);
    rec::SetRect(p, rec::kFrame, {1.0f, 2.0f, 3.0f, 4.0f});
    GlobalUnlock(objects.hEditCopy);
    // Read again before the write-back, because CopyFromEditCopy sets the held word in the copy. A
    // later snapshot would differ from what went into the buffer.
    copy = Contents(objects.hEditCopy);
    CopyFromEditCopy(71);

    buffer = Used();
    EXPECT_TRUE(std::equal(copy.begin(), copy.begin() + 255, buffer.begin() + 71));
    EXPECT_EQ(rec::GetWord(buffer.data() + 71, rec::kHeld), 0);
    EXPECT_EQ(rec::GetRect(buffer.data() + 71, rec::kFrame), (rec::FRect{1.0f, 2.0f, 3.0f, 4.0f}));
    // The held mark changes sides: after the write-back it stands in the copy and no longer in the
    // buffer.
    EXPECT_EQ(rec::GetWord(Contents(objects.hEditCopy).data(), rec::kHeld), 1);
    ExpectSound();
}

TEST_F(ObjectBufferTest, EditCopyOfALongRecordCarriesOnlyItsFirst255Bytes) {
    const Bytes text = Text(std::string(200, 'a'), 5);  // 321 bytes
    Load(Concat({Record(OB_LINE, 71), text}));
    BYTE* c = GlobalLock(objects.hEditCopy);
    c[255] = 0xAB;  // the copy block's last byte is never part of a copy
    GlobalUnlock(objects.hEditCopy);

    CopyToEditCopy(71);
    Bytes copy = Contents(objects.hEditCopy);
    EXPECT_TRUE(std::equal(text.begin(), text.begin() + 255, copy.begin()));
    EXPECT_EQ(copy[255], 0xAB);

    // Scribble over the whole copy; only 255 bytes may go back.
    c = GlobalLock(objects.hEditCopy);
    // The scribble starts at the text, so kind and length in the copy stay sound. It also covers
    // the byte at 255, which must not travel back.
    std::memset(c + rec::kText, 'Z', 256 - rec::kText);
    GlobalUnlock(objects.hEditCopy);
    CopyFromEditCopy(71);

    const Bytes buffer = Used();
    const BYTE* r = buffer.data() + 71;
    for (std::uint32_t i = rec::kText; i < 255; ++i) {
        ASSERT_EQ(r[i], 'Z') << i;
    }
    // The last 321 - 255 = 66 bytes come from the original record. They include the trailing
    // length at offset 319, so leaving them alone keeps the chain sound.
    EXPECT_TRUE(std::equal(text.begin() + 255, text.end(), r + 255));  // tail untouched
    EXPECT_EQ(rec::GetWord(r, rec::kHeld), 0);
    EXPECT_EQ(rec::GetWord(Contents(objects.hEditCopy).data(), rec::kHeld), 1);
    ExpectSound();
}

TEST_F(ObjectBufferTest, EditCopyIgnoresOffsetsThatAreNoRecord) {
    Load(Concat({Record(OB_LINE, 71), Record(OB_ARC, 95)}));
    const Bytes before = Contents(objects.hObjects);
    const Bytes copyBefore = Contents(objects.hEditCopy);
    // 166 is 71 + 95, where the end byte stands; 5000 lies past the block; the last is UINT32_MAX,
    // the value PreviousRecordOffset returns for no record. Neither direction of the copy may act
    // on them.
    for (std::uint32_t offset : {166u, 5000u, 0xFFFFFFFFu}) {
        CopyToEditCopy(offset);
        CopyFromEditCopy(offset);
    }
    EXPECT_EQ(Contents(objects.hObjects), before);
    EXPECT_EQ(Contents(objects.hEditCopy), copyBefore);
}

// --- Walks ------------------------------------------------------------------

TEST_F(ObjectBufferTest, WalksMeetEveryRecordBothWays) {
    const std::vector<Bytes> records = {Record(OB_LINE, 71), Text("abc"), Record(OB_PIE, 95),
                                        Bitmap(16, 16), Record(OB_RRECTANGLE, 79)};
    const Bytes all = Concat(records);
    Load(all);
    // Sums of the lengths 71, 124, 95, 110 and 79. The last record ends at 479, which is both the
    // start of the backward walk and the number of bytes counted.
    const std::vector<std::uint32_t> forward = {0, 71, 195, 290, 400};
    EXPECT_EQ(WalkBuffer(), forward);
    EXPECT_EQ(WalkBackward(all.data(), static_cast<std::uint32_t>(all.size())),
              std::vector<std::uint32_t>(forward.rbegin(), forward.rend()));
    EXPECT_EQ(CountObjectBytes(objects.hObjects), 479u);
}

TEST_F(ObjectBufferTest, PreviousRecordOffsetRefusesLengthsThatLeadNowhere) {
    const Bytes a = Record(OB_LINE, 71);
    const Bytes b = Record(OB_ARC, 95);
    struct Case {
        const char* name;
        Bytes block;
        std::uint32_t offset;
        std::uint32_t expected;
    };
    Bytes zeroTrailing = Concat({a, b});
    // The arc starts at 71 and its trailing length is the last word before 166, the word a
    // backward step from 166 reads. The leading length stays at 95 in all three damaged blocks.
    rec::SetWord(zeroTrailing.data(), 71 + 93, std::uint16_t{0});
    Bytes tooLong = Concat({a, b});
    rec::SetWord(tooLong.data(), 71 + 93, std::uint16_t{500});
    Bytes misaligned = Concat({a, b});
    // A length of 71 leads from 166 to 95, a place within the block but inside the arc. The range
    // alone would allow it, so the step must also check that a record of that length starts there.
    rec::SetWord(misaligned.data(), 71 + 93, std::uint16_t{71});  // lands inside b
    const std::vector<Case> cases = {
        {"sound", Concat({a, b}), 166, 71},
        {"first record", Concat({a, b}), 71, 0},
        {"before any record", Concat({a, b}), 70, UINT32_MAX},
        {"at the start", Concat({a, b}), 0, UINT32_MAX},
        {"trailing 0", zeroTrailing, 166, UINT32_MAX},
        {"trailing past the start", tooLong, 166, UINT32_MAX},
        {"trailing into the middle", misaligned, 166, UINT32_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PreviousRecordOffset(c.block.data(), c.offset), c.expected) << c.name;
    }
}

// Corrupt bytes in the buffer: the forward walk, the count and the purge
// stop at the first record that does not fit, and touch nothing after it.
TEST_F(ObjectBufferTest, CorruptLengthsNeitherLoopNorOverrun) {
    const Bytes a = Record(OB_LINE, 71, 1, true);
    const Bytes b = Record(OB_ARC, 95, 2, true);
    struct Case {
        const char* name;
        std::uint16_t badLength;
        std::vector<std::uint32_t> visited;
        std::uint32_t counted;  // the count knows only the block, not objectBytesUsed
    };
    // The damaged record starts at 71 and the records end at 237. A length of 167 reaches 238, one
    // too far for the walk, but still inside the block, so CountObjectBytes takes it and arrives
    // at 238.
    const Case cases[] = {
        {"length 0", 0, {0}, 71},
        {"length 1", 1, {0}, 71},
        {"length below a header", 70, {0}, 71},
        {"length past the block", 60000, {0}, 71},
        {"length one past objectBytesUsed", 167, {0}, 71 + 167},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The unselected record stands before the damaged one and the selected ones from it
        // onwards. A purge that went on past the damage would therefore change the bytes.
        Bytes bytes = Concat({Record(OB_LINE, 71, 9), b, a});
        rec::SetWord(bytes.data() + 71, rec::kLength, c.badLength);
        Load(bytes);
        EXPECT_EQ(WalkBuffer(), c.visited);
        EXPECT_EQ(CountObjectBytes(objects.hObjects), c.counted);

        const Bytes before = Used();
        // Stopping at a broken record still counts as success, and the used count keeps the unread
        // rest in the document.
        EXPECT_TRUE(RemoveRecords(true));
        EXPECT_EQ(Used(), before);  // nothing selected before the broken record
    }
}

TEST_F(ObjectBufferTest, DisagreeingTrailingLengthStopsOnlyTheBackwardWalk) {
    Bytes bytes = Concat({Record(OB_LINE, 71), Record(OB_ARC, 95), Record(OB_LINE, 71)});
    // The first record now claims 95 bytes at its end although it stops at 71, so the backward
    // step from 71 would lead before the block. The forward walk reads the leading lengths and
    // does not notice; CheckRecordChain compares the two and does.
    rec::SetWord(bytes.data(), 69, std::uint16_t{95});  // first record's trailing length
    Load(bytes);
    EXPECT_EQ(WalkBuffer(), (std::vector<std::uint32_t>{0, 71, 166}));
    EXPECT_EQ(WalkBackward(bytes.data(), 237), (std::vector<std::uint32_t>{166, 71}));
    EXPECT_EQ(CheckRecordChain(bytes.data(), 237), ChainFault::TrailingMismatch);
}

TEST_F(ObjectBufferTest, WalksAreBoundedByObjectBytesUsed) {
    Load(Concat({Record(OB_LINE, 71, 1), Record(OB_LINE, 71, 2, true)}));
    // A count that stops short of the second record: it lies past the limit.
    objects.objectBytesUsed = 100;
    EXPECT_EQ(Tags(), std::vector<std::int16_t>{1});
    EXPECT_TRUE(RemoveRecords(true));
    const Bytes all = Contents(objects.hObjects);
    EXPECT_EQ(rec::GetWord(all.data() + 71, rec::kSheet), 2);  // beyond the limit: untouched

    // A count past the block's end: walks stop at the block.
    Load(Concat({Record(OB_LINE, 71, 1, true)}));
    // The block is cut to one record and its end byte. The limit is then 72 - 1 = 71 despite the
    // count of 5000, and the walk, the edit copy and the purge all have to keep to it.
    ASSERT_TRUE(GlobalReAlloc(objects.hObjects, 72, GMEM_MOVEABLE));
    objects.objectBytesUsed = 5000;
    EXPECT_EQ(ObjectRecordLimit(72), 71u);
    EXPECT_EQ(Tags(), std::vector<std::int16_t>{1});
    CopyToEditCopy(0);
    EXPECT_TRUE(RemoveRecords(true));
    objects.objectBytesUsed = 0;
}

// Random bytes as a block: every walk ends, and under the sanitizers any
// read outside the exactly sized block would be caught.
TEST(ObjectBufferWalk, RandomBlocksNeverLoopOrOverrun) {
    // The fixed seed gives the same blocks on every run, so a failing round can be repeated.
    std::mt19937 random(20240611);
    for (int round = 0; round < 2000; ++round) {
        const std::size_t size = 1 + random() % 600;
        Bytes block(size);
        for (BYTE& b : block) {
            b = static_cast<BYTE>(random());
        }
        // Short lengths are what make walks loop; plant some.
        for (std::size_t i = 1; i + 1 < size; i += 1 + random() % 90) {
            rec::SetWord(block.data(), static_cast<std::uint32_t>(i),
                         static_cast<std::uint16_t>(random() % 200));
        }
        const auto limit = static_cast<std::uint32_t>(size);
        const std::vector<std::uint32_t> forward = WalkForward(block.data(), limit);
        // Each accepted record is at least kMinLength bytes long and they do not overlap, so no
        // more than this many can fit. A walk that went round in a loop would exceed it.
        ASSERT_LE(forward.size(), size / rec::kMinLength);
        // The end of the last accepted record, which is where a backward walk may start. Without
        // any accepted record there is nothing to go back over and it is 0.
        const std::uint32_t end =
            forward.empty() ? 0 : NextRecordOffset(block.data(), limit, forward.back());
        ASSERT_LE(WalkBackward(block.data(), end).size(), end / rec::kMinLength);
        // Tries every offset, the block's end included, and not just record boundaries. A result
        // below the offset means that each step moves towards 0, so no backward walk can go on for
        // ever.
        for (std::uint32_t offset = 0; offset <= limit; ++offset) {
            const std::uint32_t previous = PreviousRecordOffset(block.data(), offset);
            ASSERT_TRUE(previous == UINT32_MAX || previous < offset);
        }
        (void)CheckRecordChain(block.data(), limit);
    }
}

// --- Records from outside ---------------------------------------------------

TEST(ObjectBufferChain, CheckRecordChainNamesTheFault) {
    const Bytes line = Record(OB_LINE, 71);
    // Changes the leading length alone, behind a sound record. With 72 the second record would end
    // at 143 in 142 bytes of data, so PastEnd is found before the trailing length matters.
    const auto withLength = [&](std::uint16_t length) {
        Bytes r = Record(OB_LINE, 71);
        rec::SetWord(r.data(), rec::kLength, length);
        return Concat({line, r});
    };
    const auto withKind = [&](BYTE kind) {
        Bytes r = line;
        r[0] = kind;
        return Concat({line, r});
    };
    Bytes shortRecord = Concat({line, Record(OB_LINE, 70)});
    Bytes mismatch = Concat({line, Record(OB_PIE, 95)});
    rec::SetWord(mismatch.data(), 71 + 93, std::uint16_t{94});
    Bytes withEndByte = line;
    withEndByte.push_back(0);
    // Two bytes, a kind and part of a length, are too few for a header. The check has to notice
    // this before it reads a length word that reaches past the data.
    Bytes fragment = Concat({line, {OB_LINE, 71}});
    Bytes unterminated = Text("abc");
    unterminated[rec::kText + 3] = 'd';  // the zero byte is gone
    Bytes bigBitmap = Bitmap(16, 16);
    // 17 rows of 2 bytes need 78 + 34 = 112 bytes, but the record has 110, so the claimed rows do
    // not fit.
    rec::SetWord(bigBitmap.data(), rec::kBmHeight, std::int16_t{17});
    // Bitmaps of another format with as many bytes as that format needs.
    const auto colourBitmap = [](int planes, int bitsPixel) {
        // Built wide first to get the bytes and then given its real width. For 8 bits per pixel,
        // 128 one-bit pixels make 16 bytes a row, just what 16 such pixels need. The size is
        // therefore right and the format is the one thing to refuse.
        Bytes r = Bitmap(16 * planes * bitsPixel, 16);
        rec::SetWord(r.data(), rec::kBmWidth, std::int16_t{16});
        r[rec::kBmPlanes] = static_cast<BYTE>(planes);
        r[rec::kBmBitsPixel] = static_cast<BYTE>(bitsPixel);
        return r;
    };
    Bytes noPlanes = Bitmap(16, 16);
    noPlanes[rec::kBmPlanes] = 0;
    // Takes the record by value, so one sound record can serve several rows of the table, each
    // with its own damaged copy.
    const auto withFloat = [](Bytes r, std::uint32_t offset, float value) {
        rec::SetFloat(r.data(), offset, value);
        return r;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case {
        const char* name;
        Bytes bytes;
        ChainFault fault;
    };
    // Where one row could break several rules, the expected value also fixes which is reported.
    // The size limit is 65278 bytes because the buffer keeps 2 of its 65280 free. Deleted records
    // may have any length from 71 up, but their coordinates must still be finite.
    const std::vector<Case> cases = {
        {"nothing", {}, ChainFault::None},
        {"every kind",
         Concat({Text(""), line, Record(OB_RECTANGLE, 71), Record(OB_RRECTANGLE, 79),
                 Record(OB_ELLIPSE, 71), Record(OB_ARC, 95), Record(OB_PIE, 95),
                 Record(OB_CHORD, 95), Bitmap(16, 16), Record(OB_DELETED, 95)}),
         ChainFault::None},
        {"length 0", withLength(0), ChainFault::ShortRecord},
        {"length 70", shortRecord, ChainFault::ShortRecord},
        {"length past the data", withLength(72), ChainFault::PastEnd},
        {"length far past the data", withLength(65000), ChainFault::PastEnd},
        {"a fragment after the last record", fragment, ChainFault::PastEnd},
        {"an end byte after the last record", withEndByte, ChainFault::PastEnd},
        {"trailing length disagrees", mismatch, ChainFault::TrailingMismatch},
        {"the end kind", withKind(OB_END), ChainFault::BadKind},
        {"kind 11", withKind(11), ChainFault::BadKind},
        {"kind 12", withKind(12), ChainFault::BadKind},
        {"the view's frame", withKind(OB_FRAME), ChainFault::BadKind},
        {"kind 23", withKind(23), ChainFault::BadKind},
        {"an arc without its angles", Record(OB_ARC, 71), ChainFault::TailCut},
        {"a rounded rectangle without corners", Record(OB_RRECTANGLE, 77), ChainFault::TailCut},
        {"a text of 71 bytes", Record(OB_TEXT, 71), ChainFault::TailCut},
        {"a text without its zero byte", unterminated, ChainFault::TailCut},
        {"a bitmap claiming more rows than it holds", bigBitmap, ChainFault::TailCut},
        {"a bitmap of 8 bits per pixel", colourBitmap(1, 8), ChainFault::BitmapFormat},
        {"a bitmap of 4 bits per pixel", colourBitmap(1, 4), ChainFault::BitmapFormat},
        {"a bitmap of 2 planes", colourBitmap(2, 1), ChainFault::BitmapFormat},
        {"a bitmap of no planes", noPlanes, ChainFault::BitmapFormat},
        {"infinite bounds", withFloat(line, rec::kBounds + 8, inf), ChainFault::NotFinite},
        {"a frame that is not a number", withFloat(line, rec::kFrame, nan), ChainFault::NotFinite},
        {"a deleted record's frame at minus infinity",
         withFloat(Record(OB_DELETED, 71), rec::kFrame + 12, -inf), ChainFault::NotFinite},
        {"an infinite corner width", withFloat(Record(OB_RRECTANGLE, 79), rec::kCornerWidth, inf),
         ChainFault::NotFinite},
        {"an arc end point that is not a number",
         withFloat(Record(OB_CHORD, 95), rec::kArcEnd + 4, nan), ChainFault::NotFinite},
        {"a pie's start angle at infinity", withFloat(Record(OB_PIE, 95), rec::kStartAngle, inf),
         ChainFault::NotFinite},
        {"huge but finite coordinates",
         withFloat(withFloat(Record(OB_RRECTANGLE, 79), rec::kBounds, -1e30f), rec::kCornerHeight,
                   3e38f),
         ChainFault::None},
        {"a deleted record of any length", Record(OB_DELETED, 71), ChainFault::None},
        {"fills the buffer", RecordsOfTotal(65278), ChainFault::None},
        {"one byte too many", RecordsOfTotal(65279), ChainFault::TooLarge},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckRecordChain(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size())),
                  c.fault)
            << c.name;
    }
}

TEST_F(ObjectBufferTest, CountObjectBytesStopsAtTheEndByteAndAtTheBlock) {
    // Bytes after the end byte are not records.
    Bytes bytes = Concat({Text("abc"), Record(OB_LINE, 71)});
    // The end byte stands between sound records, so the line after it could be counted by mistake.
    // The result is 124 + 71 = 195, without the end byte itself.
    bytes.push_back(OB_END);
    const Bytes after = Record(OB_LINE, 71);
    bytes.insert(bytes.end(), after.begin(), after.end());
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes.size()));
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    EXPECT_EQ(CountObjectBytes(h), 195u);

    // A block whose last record leaves no room for the end byte: that
    // record is not counted, so the end byte can always be written.
    const Bytes two = Concat({Record(OB_LINE, 71), Record(OB_LINE, 71)});
    // Cut to 142 bytes, the block is filled by the two records to its last byte. The second would
    // end at 142 while the limit is 141, so the count stops at 71.
    ASSERT_TRUE(GlobalReAlloc(h, 142, GMEM_MOVEABLE));
    std::memcpy(GlobalLock(h), two.data(), two.size());
    GlobalUnlock(h);
    EXPECT_EQ(CountObjectBytes(h), 71u);
    GlobalFree(h);

    // An empty handle counts as no records, so a caller may ask before a block exists.
    EXPECT_EQ(CountObjectBytes(HGLOBAL()), 0u);
}

// --- Record layout ----------------------------------------------------------

TEST(ObjectRecordLayout, VariableLengthsFollowTheirContents) {
    // The text starts at 118. Without characters its NUL stands right there and the trailing
    // length takes 119 and 120, which makes 121 bytes.
    const Bytes empty = Text("");
    EXPECT_EQ(empty.size(), 121u);
    EXPECT_EQ(rec::GetUWord(empty.data(), 119), 121);  // trailing length
    EXPECT_EQ(empty[118], 0);                          // the text's NUL

    EXPECT_EQ(Text(std::string(134, 'q')).size(), 255u);

    // The 32 bytes of bits lie at 75 to 106, then come the spare byte at 107 and the trailing
    // length at 108. The base length of 78 is therefore 75 + 1 + 2.
    const Bytes bitmap = Bitmap(16, 16);  // 2 bytes a row, 16 rows
    EXPECT_EQ(bitmap.size(), 110u);
    EXPECT_EQ(rec::Length(bitmap.data()), 110);
    EXPECT_EQ(bitmap[75 + 31], static_cast<BYTE>(0xA5 ^ 31));  // last byte of the bits
    EXPECT_EQ(bitmap[107], 0);                                 // spare byte
    EXPECT_EQ(rec::GetUWord(bitmap.data(), 108), 110);
    EXPECT_EQ(rec::TrailingLength(bitmap.data()), 110);

    // Rows are padded to 16 bits: 17 pixels take 4 bytes a row.
    EXPECT_EQ(Bitmap(17, 3).size(), 78u + 12u);
    // The records that the helpers build must pass the check themselves, or the tests that use
    // them as sound input would prove nothing.
    for (const Bytes& r : {empty, bitmap, Bitmap(17, 3)}) {
        EXPECT_EQ(CheckRecordChain(r.data(), static_cast<std::uint32_t>(r.size())),
                  ChainFault::None);
    }
}

}  // namespace
