// The undo snapshot, Undo and Redo through the swap, the Edit menu's Undo
// item and the snapshot that cannot get memory.
#include "model/undo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "files/document_name.h"
#include "files/frame_title.h"
#include "files/open_command.h"
#include "model/document.h"
#include "model/object_buffer.h"
#include "model/selection.h"
#include "model/selection_commands.h"
#include "platform/drawing/gdi.h"
#include "platform/harness/harness.h"
#include "platform/harness/harness_system.h"
#include "platform/system/memory.h"
#include "platform/windowing/dialog.h"
#include "platform/windowing/menu.h"
#include "platform/windowing/window.h"
#include "shell/frame.h"
#include "state/app.h"
#include "view/view_modes.h"
#include "view/view_transform.h"

namespace {

using Bytes = std::vector<BYTE>;

// Takes undo snapshots of small drawings, changes the drawing, and swaps back and forth to check
// that buffer, byte count, dirty flag, file name, caption and menu text travel together. A
// snapshot is the state before an operation; Undo exchanges it with the current state, so a second
// Undo acts as Redo. The fixture resets the shared globals and builds windows and a separate Edit
// menu, while the helpers turn a block into bytes or a short string for comparison. SetupUndo has
// to run before the drawing changes, and it also purges deleted records and marks the drawing
// changed.
LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint validates the window. Without it the view would never become valid again and
        // the repaint checks after an undo would prove nothing.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Filled by position as tag, selected, kind, length. The records here lie on sheet 1, and the
// default length is 71 bytes.
struct Shape {
    char tag;
    bool selected = false;
    BYTE kind = OB_RECTANGLE;
    std::uint16_t length = rec::kPlainLength;
};

// The tag rides in a reserved word the code under test never reads.
Bytes Record(const Shape& s) {
    // The zero fill makes equal shapes give equal bytes, so an expected buffer can be put together
    // from these records.
    Bytes r(s.length, 0);
    r[rec::kKind] = s.kind;
    rec::SetLength(r.data(), s.length);
    rec::SetWord(r.data(), rec::kSelected, static_cast<std::uint16_t>(s.selected ? 1 : 0));
    rec::SetWord(r.data(), rec::kSheet, std::int16_t{1});
    rec::SetWord(r.data(), rec::kReserved29, static_cast<std::uint16_t>(s.tag));
    rec::SetFloat(r.data(), rec::kReserved33, 1.0f);
    const rec::FRect box{0.5f, 0.5f, 1.0f, 1.0f};
    rec::SetRect(r.data(), rec::kBounds, box);
    rec::SetRect(r.data(), rec::kFrame, box);
    return r;
}

// The records of a block up to its end byte, which is included.
Bytes BlockRecords(HGLOBAL h, std::uint32_t used) {
    LockedBlock block(h);
    // The copy takes used + 1 bytes, so used must be smaller than the block: 71 bytes of records
    // need at least 72. A missing block or a count that is too large gives an empty result, which
    // no expected buffer equals because those end in OB_END.
    if (block.data() == nullptr || used >= block.size()) {
        return {};
    }
    return Bytes(block.data(), block.data() + used + 1);
}

Bytes BufferBytes() {
    return BlockRecords(objects.hObjects, objects.objectBytesUsed);
}

// Tags in buffer order, the selected ones in upper case, the others lower.
std::string Records() {
    std::string out;
    LockedBlock block(objects.hObjects);
    // Limited by the block size, so the records themselves show where the buffer ends and not the
    // byte count that the swap also exchanges.
    const std::uint32_t limit = ObjectRecordLimit(block.size());
    for (std::uint32_t o = 0; o < limit;) {
        const std::uint32_t next = NextRecordOffset(block.data(), limit, o);
        if (next == 0) {
            break;
        }
        const BYTE* r = block.data() + o;
        const char tag = static_cast<char>(rec::GetUWord(r, rec::kReserved29));
        // Adding 32 turns an ASCII capital into its small letter, so A and C selected around an
        // unselected B read as AbC. Tags must be capitals for this to work. The kind is not looked
        // at, so a deleted record that was not purged would show up as well.
        out += rec::GetUWord(r, rec::kSelected) != 0 ? tag : static_cast<char>(tag + 32);
        o = next;
    }
    return out;
}

// Adds an Edit menu to the windows and globals, because the undo state is also judged by the text
// and the graying of its menu item.
class UndoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        harness::Start();
        settings = DocumentSettings{};
        current = CurrentAttributes{};
        metrics = DeviceMetrics{};
        metrics.maxSheetWidth = 100.0f;
        metrics.maxSheetHeight = 100.0f;
        RecomputeSheetUnits();
        selection = SelectionSummary{};
        modes = ViewModes{};
        objects = ObjectBufferState{};
        // A snapshot or a file name left by an earlier test would make the first Undo do
        // something, so both start out empty.
        undo = UndoState{};
        currentFileName.clear();
        view = ViewTransform{};
        view.viewScaleX = view.viewScaleY = 1.0f;
        app = AppWindows{};
        ASSERT_TRUE(AllocateObjectBlocks());

        WNDCLASS wc;
        wc.lpfnWndProc = PlainProc;
        wc.hbrBackground = GetStockObject(WHITE_BRUSH);
        wc.lpszClassName = "UndoTestWindow";
        RegisterClass(&wc);
        app.hwndMain = CreateWindow("UndoTestWindow", "Frame", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600,
                                    HWND(), HMENU(), HINSTANCE(), nullptr);
        ShowWindow(app.hwndMain, SW_SHOWNORMAL);
        app.hwndView = CreateWindow("UndoTestWindow", "View", WS_CHILD | WS_VISIBLE, 100, 0, 600,
                                    500, app.hwndMain, HMENU(1), HINSTANCE(), nullptr);
        app.hwndObjects = CreateWindow("UndoTestWindow", "Objects", WS_CHILD | WS_VISIBLE, 0, 0,
                                       100, 500, app.hwndMain, HMENU(2), HINSTANCE(), nullptr);
        // The menu belongs to no window, so destroying windows would not free it; the teardown
        // destroys it explicitly.
        editMenu = CreatePopupMenu();
        AppendMenu(editMenu, MF_STRING, kUndoCommand, "&Undo\tAlt+BkSp");
        harness::RunUntilIdle();
        harness::ClearMessageBoxes();
    }
    void TearDown() override {
        DestroyMenu(editMenu);
        platform::test::ResetMemoryFaults();
        harness::Stop();
        FreeObjectBlocks();
        app = AppWindows{};
        undo = UndoState{};
        currentFileName.clear();
    }

    static void Load(const std::vector<Shape>& shapes) {
        {
            // The inner scope unlocks the block before the first append, which may resize it. The
            // undo state is left as it is, so a snapshot from an earlier round lives on until the
            // next SetupUndo.
            LockedBlock block(objects.hObjects);
            block.data()[0] = OB_END;
        }
        objects.objectBytesUsed = 0;
        for (const Shape& s : shapes) {
            const Bytes r = Record(s);
            ASSERT_TRUE(AppendRecord(r.data(), static_cast<std::uint32_t>(r.size())));
        }
        // Set back after the appends, so that a 1 seen later comes from the code under test.
        objects.documentDirty = 0;
    }
    static bool ViewInvalid() { return GetUpdateRect(app.hwndView, nullptr, FALSE) != FALSE; }

    // The Undo item as the Edit menu would show it now.
    std::string MenuText() {
        // The item is brought up to date only on request, so it has to be refreshed before its
        // text or state is read.
        UpdateUndoMenuItem(editMenu);
        char text[100] = {};
        GetMenuString(editMenu, kUndoCommand, text, sizeof text, MF_BYCOMMAND);
        return text;
    }
    bool MenuGrayed() {
        UpdateUndoMenuItem(editMenu);
        return (GetMenuState(editMenu, kUndoCommand, MF_BYCOMMAND) & MF_GRAYED) != 0;
    }

    HMENU editMenu;
};

// Without a snapshot the swap reports false and the command leaves bytes, dirty flag and menu as
// they were.
TEST_F(UndoTest, UndoBeforeAnySnapshotDoesNothing) {
    Load({{'A', true}, {'B'}});
    const Bytes before = BufferBytes();
    EXPECT_EQ(MenuText(), "&Undo\tAlt+BkSp");
    EXPECT_TRUE(MenuGrayed());

    EXPECT_FALSE(SwapUndo());
    UndoCommand();

    EXPECT_EQ(BufferBytes(), before);
    EXPECT_EQ(objects.documentDirty, 0);
    EXPECT_EQ(MenuText(), "&Undo\tAlt+BkSp");
    EXPECT_TRUE(MenuGrayed());
}

TEST_F(UndoTest, UndoAndRedoOfEveryOperationName) {
    // Where the operation is already here its own command runs; the others
    // take the snapshot under their name and change the drawing as a stand-in.
    const std::function<void()> addRecord = [] {
        const Bytes r = Record({'Z', true});
        ASSERT_TRUE(AppendRecord(r.data(), static_cast<std::uint32_t>(r.size())));
    };
    // Holds the name expected in the menu, the command to run and the records it must leave, in
    // the notation of Records.
    struct Case {
        const char* name;
        std::function<void()> command;
        const char* after;
    };
    // Starting from AbC, clearing leaves b, switching gives aBc, moving to the front gives bAC and
    // moving to the back gives ACb.
    std::vector<Case> all = {
        {"Clear", ClearCommand, "b"},
        {"Select-All", SelectAllCommand, "ABC"},
        {"UnSelect-All", UnselectAllCommand, "abc"},
        {"Switch-Select", SwitchSelectCommand, "aBc"},
        {"MoveToFront", PutInFrontCommand, "bAC"},
        {"MoveToBack", PutInBackCommand, "ACb"},
    };
    for (const char* name :
         {"New",    "Open",      "Paste",     "Rotate",   "Move-To-Sheet", "Normal", "Bold",
          "Italic", "Underline", "Strikeout", "Left",     "Center",        "Right",  "BkMode",
          "Pen",    "Brush",     "ROP2",      "Font",     "Size",          "Change", "Add",
          "Move",   "Select",    "Re-Size",   "SelectBox"}) {
        // The name is captured by value because the loop variable is gone by the time the command
        // runs. addRecord may be captured by reference, since it lives until the end of the test.
        all.push_back({name,
                       [name, &addRecord] {
                           ASSERT_TRUE(SetupUndo(name));
                           addRecord();
                       },
                       "AbCZ"});
    }
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        Load({{'A', true}, {'B'}, {'C', true}});
        // The loaded drawing has no deleted records, so the purge in the snapshot leaves its bytes
        // alone and they can be compared exactly after the undo.
        const Bytes before = BufferBytes();

        c.command();

        // Checked before the undo, since an operation that did nothing would make the comparison
        // with the old bytes pass by itself.
        ASSERT_EQ(Records(), c.after);
        const Bytes after = BufferBytes();
        EXPECT_EQ(MenuText(), std::string("&Undo ") + c.name + "\tAlt+BkSp");
        EXPECT_FALSE(MenuGrayed());

        UndoCommand();

        EXPECT_EQ(BufferBytes(), before);
        EXPECT_EQ(Records(), "AbC");
        // After an undo the item names the step back in brackets: Clear becomes (Undo Clear). It
        // stays enabled because the swapped-out state is now the snapshot.
        EXPECT_EQ(MenuText(), std::string("&Undo (Undo ") + c.name + ")\tAlt+BkSp");
        EXPECT_FALSE(MenuGrayed());

        UndoCommand();

        // The second undo must bring back the changed drawing byte for byte and return the menu to
        // the plain name.
        EXPECT_EQ(BufferBytes(), after);
        EXPECT_EQ(MenuText(), std::string("&Undo ") + c.name + "\tAlt+BkSp");
    }
}

TEST_F(UndoTest, ClearThenUndoReturnsTheObjectsSelected) {
    Load({{'A', true}, {'B'}, {'C', true}});
    harness::RunUntilIdle();

    ClearCommand();
    ASSERT_EQ(Records(), "b");
    // Paints away what the clear invalidated, so that the invalid view further down can only come
    // from the undo.
    harness::RunUntilIdle();
    ASSERT_FALSE(ViewInvalid());

    UndoCommand();

    EXPECT_EQ(Records(), "AbC");
    // The count is not among the swapped values checked here; it has to be worked out again from
    // the flags of the restored records.
    EXPECT_EQ(selection.selectedCount, 2) << "the summary ran after the swap";
    EXPECT_EQ(objects.objectBytesUsed, 3u * 71u);
    EXPECT_TRUE(ViewInvalid());

    UndoCommand();

    EXPECT_EQ(Records(), "b");
    EXPECT_EQ(selection.selectedCount, 0);
    EXPECT_EQ(objects.objectBytesUsed, 71u);
}

// The name and the caption must follow the swap in both directions. The pairs include an empty
// name, which shows as (untitled), one of exactly 79 characters (9 + 66 + 4) and one of 154.
TEST_F(UndoTest, UndoGivesBackTheFileNameAndCaptionOfTheSnapshot) {
    // Names are kept whole, however long: a typed name may have 79
    // characters, and nothing may cut one short.
    const std::string typed79 = "drawings/" + std::string(66, 'n') + ".QMD";
    ASSERT_EQ(typed79.size(), 79u);
    const std::string longer = std::string(150, 'L') + ".QMD";
    struct Case {
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {"FIRST.QMD", "SECOND.QMD"}, {"", "SECOND.QMD"}, {"FIRST.QMD", ""},
        {typed79, "SHORT.QMD"},      {longer, typed79},
    };
    const auto caption = [](const std::string& name) {
        return "Quillmar - " + (name.empty() ? std::string("(untitled)") : name);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before + " / " + c.after);
        Load({{'A'}});
        currentFileName = c.before;
        ASSERT_TRUE(SetupUndo("Open"));
        // Changing the name by hand after the snapshot imitates what opening or saving under
        // another name would do.
        currentFileName = c.after;
        UpdateFrameTitle();

        UndoCommand();

        EXPECT_EQ(currentFileName, c.before);
        EXPECT_EQ(GetWindowTextString(app.hwndMain), caption(c.before));

        UndoCommand();

        EXPECT_EQ(currentFileName, c.after);
        EXPECT_EQ(GetWindowTextString(app.hwndMain), caption(c.after));
    }
}

TEST_F(UndoTest, UndoExchangesTheDirtyFlagAndByteCount) {
    Load({{'A'}, {'B'}});
    objects.documentDirty = 0;
    // Two records make 142 bytes. With the third appended the drawing has 213, so after the swap
    // the drawing holds 142 and the snapshot 213, and the flags 1 and 0 change places as well.
    ASSERT_TRUE(SetupUndo("Add"));
    // The purge marks the drawing changed, and that is the snapshot's flag.
    EXPECT_EQ(undo.undoDirty, 1);
    EXPECT_EQ(undo.undoBytesUsed, 2u * 71u);
    const Bytes r = Record({'C'});
    ASSERT_TRUE(AppendRecord(r.data(), 71));
    objects.documentDirty = 0;  // as after a save

    ASSERT_TRUE(SwapUndo());

    EXPECT_EQ(objects.documentDirty, 1);
    EXPECT_EQ(undo.undoDirty, 0);
    EXPECT_EQ(objects.objectBytesUsed, 2u * 71u);
    EXPECT_EQ(undo.undoBytesUsed, 3u * 71u);
    // The snapshot remains available after a swap; this is what makes redo possible.
    EXPECT_EQ(undo.undoAvailable, 1);
}

// Deleted records at the start, in the middle and at the end, the last with another length. Of the
// 379 bytes only the 142 of A and B remain, in the drawing as well as in the copy, so an undo
// cannot bring a deleted record back.
TEST_F(UndoTest, SnapshotPurgesDeletedRecordsFromBothStates) {
    Load({{'X', false, OB_DELETED},
          {'A', true},
          {'Y', false, OB_DELETED},
          {'B'},
          {'Z', false, OB_DELETED, 95}});

    ASSERT_TRUE(SetupUndo("Select"));

    EXPECT_EQ(Records(), "Ab");
    EXPECT_EQ(objects.objectBytesUsed, 2u * 71u);
    EXPECT_EQ(objects.documentDirty, 1);
    EXPECT_EQ(undo.undoBytesUsed, 2u * 71u);
    Bytes expected = Record({'A', true});
    const Bytes b = Record({'B'});
    expected.insert(expected.end(), b.begin(), b.end());
    expected.push_back(OB_END);
    EXPECT_EQ(BlockRecords(objects.hUndoBuffer, undo.undoBytesUsed), expected);
    EXPECT_EQ(BufferBytes(), expected);
}

TEST_F(UndoTest, UndoBlockTakesTheObjectBlocksAllocatedSize) {
    // 80 records grow the block well past what 2 need; appending the first
    // of the two trims it again, and the undo block follows it down.
    const std::vector<Shape> many(80, Shape{'M'});
    DWORD sizes[2] = {};
    int round = 0;
    for (std::size_t count : {std::size_t{80}, std::size_t{2}}) {
        SCOPED_TRACE(count);
        // The block of the previous round is reused, so the second round starts with one made for
        // 80 records and shows that the undo block can shrink too.
        Load(std::vector<Shape>(many.begin(), many.begin() + static_cast<std::ptrdiff_t>(count)));

        ASSERT_TRUE(SetupUndo("Move"));

        const DWORD size = GlobalSize(objects.hObjects);
        EXPECT_EQ(GlobalSize(objects.hUndoBuffer), size);
        // The bytes used plus the end marker would be enough for a copy, so a block of just that
        // size would show that the wrong size was taken.
        EXPECT_GT(size, objects.objectBytesUsed + 1) << "the allocated size, not the bytes used";
        // Replacing the undo block must free or reuse the old one; the number of live blocks stays
        // at five in both rounds.
        EXPECT_EQ(platform::test::LiveGlobalBlocks(), 5u);
        sizes[round++] = size;
        // The size and the byte count must survive the exchange. The second swap below puts the
        // drawing back where the round began.
        ASSERT_TRUE(SwapUndo());
        EXPECT_EQ(GlobalSize(objects.hObjects), size);
        EXPECT_EQ(objects.objectBytesUsed, count * 71);
        ASSERT_TRUE(SwapUndo());
    }
    EXPECT_GT(sizes[0], 80u * 71u);
    // Trimmed at the first append: 71 + 2 + 1024, room enough for the second.
    EXPECT_EQ(sizes[1], 1097u);
}

// Selecting alone would not seem to change a drawing, but the snapshot taken first marks it
// changed through its purge.
TEST_F(UndoTest, SelectAllSetsDocumentDirty) {
    Load({{'A'}, {'B'}});
    ASSERT_EQ(objects.documentDirty, 0);

    SelectAllCommand();

    EXPECT_EQ(objects.documentDirty, 1);
    EXPECT_EQ(Records(), "AB");
}

TEST_F(UndoTest, SelectAllOnAFreshlyOpenedDrawingSetsDocumentDirty) {
    const std::string file = std::string(QUILLMAR_TEST_DATA) + "/qmd/every_kind.qmd";
    ASSERT_TRUE(OpenDrawingFile(file));
    // An opened drawing starts as unchanged, so the 1 below is due to the selection command.
    ASSERT_EQ(objects.documentDirty, 0);
    ASSERT_GT(objects.objectBytesUsed, 0u);

    SelectAllCommand();

    EXPECT_EQ(objects.documentDirty, 1);
    EXPECT_EQ(MenuText(), "&Undo Select-All\tAlt+BkSp");
}

TEST_F(UndoTest, UndoAfterOpenBringsTheOldDrawingBackWithItsName) {
    Load({{'A', true}, {'B'}});
    currentFileName = "OLD.QMD";
    // Taken before the open, which makes its own snapshot under the name Open and then replaces
    // the buffer.
    const Bytes old = BufferBytes();
    const std::string file = std::string(QUILLMAR_TEST_DATA) + "/qmd/every_kind.qmd";
    ASSERT_TRUE(OpenDrawingFile(file));
    const Bytes opened = BufferBytes();
    ASSERT_NE(opened, old);
    EXPECT_EQ(MenuText(), "&Undo Open\tAlt+BkSp");

    UndoCommand();

    EXPECT_EQ(BufferBytes(), old);
    EXPECT_EQ(currentFileName, "OLD.QMD");
    EXPECT_EQ(GetWindowTextString(app.hwndMain), "Quillmar - OLD.QMD");
    // Marked changed by the purge of the snapshot.
    EXPECT_EQ(objects.documentDirty, 1);

    UndoCommand();

    EXPECT_EQ(BufferBytes(), opened);
    EXPECT_EQ(currentFileName, file);
    // Each state carries its own flag: the old drawing came back as changed, and the opened one
    // returns with the 0 it had after loading.
    EXPECT_EQ(objects.documentDirty, 0);
}

TEST_F(UndoTest, SnapshotWithoutMemoryWarnsAndTheChangeGoesOn) {
    Load({{'A', true}, {'B'}, {'X', false, OB_DELETED}, {'C', true}});
    // A good snapshot first: the failed one must lose it.
    ASSERT_TRUE(SetupUndo("Select"));
    const int beeps = harness::Beeps();
    // The single failure hits the allocation of the snapshot; the clear that follows needs to
    // succeed.
    platform::test::FailNextAllocations(1);

    ClearCommand();

    // One warning and one beep, and the command carries on: running out of memory costs the undo
    // step but not the operation.
    ASSERT_EQ(harness::MessageBoxes().size(), 1u);
    const harness::ShownMessageBox& box = harness::MessageBoxes()[0];
    EXPECT_EQ(box.text, "Running low on Memory,\nUnable to Setup Undo.");
    EXPECT_EQ(box.caption, "Quillmar - ERROR");
    EXPECT_EQ(box.owner, app.hwndMain);
    EXPECT_EQ(box.type & MB_TYPEMASK, MB_OK);
    EXPECT_EQ(harness::Beeps(), beeps + 1);
    // Cleared all the same.
    EXPECT_EQ(Records(), "b");
    EXPECT_EQ(objects.documentDirty, 1);
    // No snapshot now: Undo does nothing and is grayed.
    EXPECT_EQ(undo.undoAvailable, 0);
    EXPECT_TRUE(MenuGrayed());
    EXPECT_EQ(MenuText(), "&Undo\tAlt+BkSp");
    const Bytes after = BufferBytes();
    UndoCommand();
    EXPECT_EQ(BufferBytes(), after);
    EXPECT_EQ(platform::test::LiveGlobalBlocks(), 5u);

    // The next snapshot works again.
    harness::ClearMessageBoxes();
    // The failure leaves nothing behind that blocks later snapshots, and this one raises no
    // further message.
    ASSERT_TRUE(SetupUndo("Add"));
    EXPECT_TRUE(harness::MessageBoxes().empty());
    EXPECT_EQ(MenuText(), "&Undo Add\tAlt+BkSp");
}

TEST_F(UndoTest, SnapshotCopiesOnlyWholeRecordsOfABrokenBuffer) {
    Load({{'A', true}, {'B'}, {'C'}});
    {
        // B's length claims more than the buffer holds.
        LockedBlock block(objects.hObjects);
        // B starts at offset 71. With a length of 60000 the walk cannot step over it, so C behind
        // it is out of reach as well.
        rec::SetWord(block.data() + 71, rec::kLength, std::uint16_t{60000});
    }

    // A broken buffer is no failure: the snapshot succeeds with the records before the break, here
    // the 71 bytes of A and an end marker.
    ASSERT_TRUE(SetupUndo("Move"));

    EXPECT_EQ(undo.undoBytesUsed, 71u);
    Bytes expected = Record({'A', true});
    expected.push_back(OB_END);
    EXPECT_EQ(BlockRecords(objects.hUndoBuffer, undo.undoBytesUsed), expected);
    // After the swap the drawing is the shortened copy, which reads cleanly up to its end marker.
    ASSERT_TRUE(SwapUndo());
    EXPECT_EQ(Records(), "A");
}

}  // namespace
