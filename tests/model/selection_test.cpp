// The selection summary with the sheet growth, selecting over the whole
// buffer, the drawing-order moves and the steps of the selection commands.
#include "model/selection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/object_buffer.h"
#include "model/selection_commands.h"
#include "panels/description.h"
#include "platform/drawing/gdi.h"
#include "platform/harness/harness.h"
#include "platform/harness/harness_system.h"
#include "platform/system/memory.h"
#include "platform/windowing/dialog.h"
#include "state/app.h"
#include "view/view_modes.h"
#include "view/view_transform.h"

namespace {

using Bytes = std::vector<BYTE>;

// Builds small object buffers from tagged shapes, runs the selection functions and commands on
// them, and reads the results back as strings of tags or as raw bytes. The code under test works
// on shared globals (objects, selection, settings, current, modes, view, app), so the fixture
// resets them and creates real windows before a test starts. A test then loads records, drains
// pending paints where it looks at repainting, calls one operation and compares the buffer, the
// summary, the dirty flag and the view's update region. Messages that reach the objects window are
// collected in the vector below, which lets a test check that a mode change was announced exactly
// once.
std::vector<UINT> g_objectsMessages;

// Painting has to go through BeginPaint and EndPaint, because that validates the window. Without
// it the view would stay invalid after the message loop ran, and the repaint checks could not tell
// a new invalidation from an old one.
LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Messages sent while the objects window is still being created are not recorded, since
    // app.hwndObjects is assigned only after CreateWindow returns.
    if (hwnd == app.hwndObjects && msg >= WM_USER) {
        g_objectsMessages.push_back(msg);
    }
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Tests fill this by position, so the order of the fields matters: tag, length, selected, sheet,
// bounds, kind. Leaving out the tail gives an unselected rectangle on sheet 1 that lies well
// inside the default sheet.
struct Shape {
    char tag;
    std::uint16_t length = rec::kPlainLength;
    bool selected = false;
    std::int16_t sheet = 1;
    rec::FRect bounds{0.1f, 0.1f, 0.2f, 0.2f};
    BYTE kind = OB_RECTANGLE;
};

// The tag rides in a reserved word the code under test never reads.
Bytes Record(const Shape& s) {
    // Starting from zeros leaves the held flag clear and makes two records built from equal shapes
    // equal byte for byte, which the whole-buffer comparisons rely on.
    Bytes r(s.length, 0);
    r[rec::kKind] = s.kind;
    rec::SetLength(r.data(), s.length);
    rec::SetWord(r.data(), rec::kSelected, static_cast<std::uint16_t>(s.selected ? 1 : 0));
    rec::SetWord(r.data(), rec::kSheet, s.sheet);
    rec::SetWord(r.data(), rec::kReserved29, static_cast<std::uint16_t>(s.tag));
    rec::SetFloat(r.data(), rec::kReserved33, 1.0f);
    rec::SetRect(r.data(), rec::kBounds, s.bounds);
    rec::SetRect(r.data(), rec::kFrame, s.bounds);
    return r;
}

Bytes BufferBytes() {
    BYTE* p = GlobalLock(objects.hObjects);
    // One byte more than the bytes used, so the copy includes the end marker. An expected value
    // must therefore finish with OB_END.
    Bytes out(p, p + objects.objectBytesUsed + 1);
    GlobalUnlock(objects.hObjects);
    return out;
}

// Calls f with each record of the buffer.
template <typename F>
void Walk(F f) {
    BYTE* p = GlobalLock(objects.hObjects);
    // The limit comes from the size of the block and not from objectBytesUsed, so the walk finds
    // the end from the records themselves. A wrong byte count cannot hide a record here.
    const std::uint32_t limit = ObjectRecordLimit(GlobalSize(objects.hObjects));
    for (std::uint32_t o = 0; o < limit;) {
        const std::uint32_t next = NextRecordOffset(p, limit, o);
        if (next == 0) {
            break;
        }
        // The pointer leads into the locked block and is good only during the call; callbacks must
        // copy out what they want to keep.
        f(p + o);
        o = next;
    }
    GlobalUnlock(objects.hObjects);
}

// Buffer order is drawing order: a record further back in the string is drawn later and so lies in
// front.
std::string Order() {
    std::string out;
    Walk([&](BYTE* r) { out += static_cast<char>(rec::GetUWord(r, rec::kReserved29)); });
    return out;
}

// Tags of the selected records, and of the held ones.
std::string Selected() {
    std::string out;
    Walk([&](BYTE* r) {
        if (rec::GetUWord(r, rec::kSelected) != 0) {
            out += static_cast<char>(rec::GetUWord(r, rec::kReserved29));
        }
    });
    return out;
}
// Held is a flag of its own beside selected, so a test can show that an operation clears both.
std::string Held() {
    std::string out;
    Walk([&](BYTE* r) {
        if (rec::GetUWord(r, rec::kHeld) != 0) {
            out += static_cast<char>(rec::GetUWord(r, rec::kReserved29));
        }
    });
    return out;
}

class SelectionTest : public ::testing::Test {
  protected:
    // The order matters. The metrics must be set before RecomputeSheetUnits, the buffer state must
    // be reset before its blocks are allocated, and the window class must exist before the first
    // CreateWindow. The default sheet is 7 by 10 inches, which at 150 units an inch gives the 1050
    // by 1500 units.
    void SetUp() override {
        harness::Start();
        settings = DocumentSettings{};
        current = CurrentAttributes{};
        metrics = DeviceMetrics{};
        metrics.maxSheetWidth = 100.0f;
        metrics.maxSheetHeight = 100.0f;
        RecomputeSheetUnits();  // 1050 by 1500 units
        selection = SelectionSummary{};
        modes = ViewModes{};
        objects = ObjectBufferState{};
        view = ViewTransform{};
        view.viewScaleX = view.viewScaleY = 1.0f;
        view.handleHalfWidth = view.handleHalfHeight = 3;
        app = AppWindows{};
        g_objectsMessages.clear();
        ASSERT_TRUE(AllocateObjectBlocks());

        WNDCLASS wc;
        wc.lpfnWndProc = PlainProc;
        wc.hbrBackground = GetStockObject(WHITE_BRUSH);
        wc.lpszClassName = "SelectionTestWindow";
        RegisterClass(&wc);
        app.hwndMain = CreateWindow("SelectionTestWindow", "Frame", WS_OVERLAPPEDWINDOW, 0, 0, 800,
                                    600, HWND(), HMENU(), HINSTANCE(), nullptr);
        ShowWindow(app.hwndMain, SW_SHOWNORMAL);
        app.hwndView = CreateWindow("SelectionTestWindow", "View", WS_CHILD | WS_VISIBLE, 100, 0,
                                    600, 500, app.hwndMain, HMENU(1), HINSTANCE(), nullptr);
        app.hwndObjects = CreateWindow("SelectionTestWindow", "Objects", WS_CHILD | WS_VISIBLE, 0,
                                       0, 100, 500, app.hwndMain, HMENU(2), HINSTANCE(), nullptr);
        // Creating and showing the windows leaves paints and other messages behind. They are
        // handled first and the records emptied afterwards, so a test starts with a valid view and
        // empty lists.
        harness::RunUntilIdle();
        harness::ClearMessageBoxes();
        g_objectsMessages.clear();
    }
    void TearDown() override {
        // Clearing the memory faults first keeps a failure that a test armed but did not use up
        // from reaching the next test.
        platform::test::ResetMemoryFaults();
        harness::Stop();
        FreeObjectBlocks();
        app = AppWindows{};
    }

    static void Load(const std::vector<Shape>& shapes) {
        BYTE* p = GlobalLock(objects.hObjects);
        // An end marker in the first byte together with a byte count of 0 makes the buffer empty;
        // the block itself is kept and AppendRecord fills it again.
        p[0] = OB_END;
        GlobalUnlock(objects.hObjects);
        objects.objectBytesUsed = 0;
        for (const Shape& s : shapes) {
            const Bytes r = Record(s);
            // A failed ASSERT in a helper returns from the helper only, so the test would carry on
            // with a partly filled buffer.
            ASSERT_TRUE(AppendRecord(r.data(), static_cast<std::uint32_t>(r.size())));
        }
        // The load itself must not count as a change, so that a later look at the flag shows just
        // what the tested call did.
        objects.documentDirty = 0;
    }
    // With a null rectangle GetUpdateRect only reports whether an update region exists. It does
    // not validate the window, so asking does not change the answer.
    static bool ViewInvalid() { return GetUpdateRect(app.hwndView, nullptr, FALSE) != FALSE; }
};

// A spans 150 to 300 units both ways once its top and bottom are exchanged, and becomes 150, 150,
// 301, 301 with exclusive edges. B adds the left edge 74 and the top edge 75, which gives the
// union 74, 75, 301, 301. C is not selected and D is on sheet 2, so neither widens it.
TEST_F(SelectionTest, SummaryCountsTheSelectionOfItsSheetInDeviceUnits) {
    Load({
        // Top below bottom: exchanged before the +1.
        {'A', 95, true, 1, {1.0f, 2.0f, 2.0f, 1.0f}, OB_ARC},
        // 0.499 x 150 = 74.85 truncates to 74.
        {'B', 71, true, 1, {0.499f, 0.5f, 1.0f, 1.0f}},
        {'C', 130, false, 1, {0.1f, 0.1f, 0.2f, 0.2f}, OB_TEXT},
        // Selected on another sheet: deselected, but still counts for length.
        {'D', 150, true, 2, {0.1f, 0.1f, 6.0f, 9.0f}, OB_TEXT},
    });
    selection.selectionSheet = 1;

    UpdateSelectionSummary();

    EXPECT_EQ(selection.selectedCount, 2);
    EXPECT_EQ(selection.selectedBytes, 95u + 71u);
    EXPECT_EQ(selection.selectionRect, (RECT{74, 75, 301, 301}));
    EXPECT_EQ(selection.maxRecordLength, 150);
    EXPECT_EQ(Selected(), "AB");
    EXPECT_TRUE(harness::MessageBoxes().empty());
    EXPECT_EQ(objects.documentDirty, 0);
}

TEST_F(SelectionTest, NothingSelectedGivesAnEmptyRectangle) {
    Load({{'A', 71, false}, {'B', 71, true, 2}});
    // Stale values are planted so that the test fails if the summary merely leaves the rectangle
    // alone when nothing is selected.
    selection.selectionRect = RECT{1, 2, 3, 4};
    UpdateSelectionSummary();
    EXPECT_EQ(selection.selectedCount, 0);
    EXPECT_EQ(selection.selectedBytes, 0u);
    EXPECT_EQ(selection.selectionRect, RECT{});
}

// The sheet grows while the exclusive edge is not below its size in units. For 7.2 inches the edge
// is 1080 + 1 = 1081, past 1050 but below 1125, so 7.5 inches is enough. An edge of exactly 1125
// does not fit in 7.5 inches and takes the next step to 1200 units, or 8.0 inches.
TEST_F(SelectionTest, ObjectsPastTheSheetGrowItByHalfInchesWithOneNote) {
    struct Case {
        const char* what;
        std::vector<rec::FRect> bounds;
        float width;
        float height;
        bool note;
    };
    const Case cases[] = {
        {"inside", {{1, 1, 6.99f, 9.99f}}, 7.0f, 10.0f, false},
        {"7.2 inches", {{1, 1, 7.2f, 2}}, 7.5f, 10.0f, true},
        // 1125 units, r = 1126 once the edge is made exclusive.
        {"exactly 7.5 inches", {{1, 1, 7.5f, 2}}, 8.0f, 10.0f, true},
        // r = 1125 is 7.5 inches: the next half inch above is 8.0.
        {"edge on a half inch", {{1, 1, 7.495f, 2}}, 8.0f, 10.0f, true},
        {"bottom on the edge", {{1, 1, 2, 10.0f}}, 7.0f, 10.5f, true},
        // Several steps at once and both directions, still one note.
        {"two objects", {{1, 1, 7.2f, 2}, {1, 1, 9.1f, 12.2f}}, 9.5f, 12.5f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings = DocumentSettings{};
        RecomputeSheetUnits();
        // A marker value: laying out the view again replaces it with the zoom, so an untouched 0.5
        // shows that no layout took place.
        view.viewScaleX = 0.5f;
        harness::ClearMessageBoxes();
        std::vector<Shape> shapes;
        for (const rec::FRect& b : c.bounds) {
            // Unselected and on another sheet: every object counts.
            shapes.push_back({'X', 71, false, 3, b});
        }
        Load(shapes);

        UpdateSelectionSummary();

        EXPECT_EQ(settings.sheetWidth, c.width);
        EXPECT_EQ(settings.sheetHeight, c.height);
        EXPECT_EQ(settings.sheetWidthUnits, static_cast<std::int16_t>(c.width * 150));
        EXPECT_EQ(settings.sheetHeightUnits, static_cast<std::int16_t>(c.height * 150));
        // Growing the sheet does not mark the drawing as changed.
        EXPECT_EQ(objects.documentDirty, 0);
        if (c.note) {
            ASSERT_EQ(harness::MessageBoxes().size(), 1u);
            const harness::ShownMessageBox& box = harness::MessageBoxes()[0];
            EXPECT_EQ(box.text,
                      "Objects are outside of the sheet borders,\nNeed to increase the sheet "
                      "size.");
            EXPECT_EQ(box.caption, "Quillmar - NOTE");
            EXPECT_EQ(box.owner, app.hwndMain);
            EXPECT_EQ(box.type & MB_TYPEMASK, MB_OK);
            EXPECT_EQ(view.viewScaleX, view.zoom) << "the view was laid out again";
        } else {
            EXPECT_TRUE(harness::MessageBoxes().empty());
            EXPECT_EQ(view.viewScaleX, 0.5f);
        }
    }
}

// An object at the far edge of the 16-bit units (moved there and clamped)
// grows the sheet to the largest one once; later summaries say nothing.
TEST_F(SelectionTest, TheSheetGrowsNoFurtherThanTheLargestSheet) {
    // The right edge of the object is at 32767 units, 7 beyond the largest sheet of 32760, so no
    // permitted size can contain it. Growth has to stop at the maximum instead of going on until
    // the object fits, and the exclusive edge of 32768 no longer fits a signed 16-bit value.
    metrics.maxSheetWidth = 32760.0f / metrics.xScale;
    metrics.maxSheetHeight = 32760.0f / metrics.yScale;
    settings = DocumentSettings{};
    RecomputeSheetUnits();
    Load({{'X', 71, true, 1, {210.0f, 1.0f, 32767.0f / 150.0f, 2.0f}}});
    harness::ClearMessageBoxes();
    UpdateSelectionSummary();
    EXPECT_EQ(harness::MessageBoxes().size(), 1u);
    EXPECT_EQ(settings.sheetWidth, metrics.maxSheetWidth);
    // The object still sticks out, so each of these calls meets the same condition again; only the
    // fact that the sheet can grow no more keeps the note away.
    for (int i = 0; i < 3; ++i) {
        UpdateSelectionSummary();
    }
    EXPECT_EQ(harness::MessageBoxes().size(), 1u) << "no note once the sheet is the largest";
    EXPECT_EQ(settings.sheetWidth, metrics.maxSheetWidth);
}

TEST_F(SelectionTest, SelectAllTakesTheSheetOnView) {
    Load({{'A', 71, false, 1}, {'B', 71, false, 2}, {'C', 71, true, 1}, {'D', 71, false, 2}});
    BYTE* p = GlobalLock(objects.hObjects);
    // Offset 71 is the start of B, the second record. B ends up selected but must lose its held
    // flag.
    rec::SetWord(p + 71, rec::kHeld, std::uint16_t{1});
    GlobalUnlock(objects.hObjects);
    // The sheet on view differs from the one C is selected on, so the call has to move the
    // selection sheet to 2 and drop C as well as pick up B and D.
    current.currentSheet = 2;

    SelectAll();

    EXPECT_EQ(selection.selectionSheet, 2);
    EXPECT_EQ(Selected(), "BD");
    EXPECT_EQ(selection.selectedCount, 2);
    EXPECT_EQ(Held(), "");
}

// In the mixed case A goes off and B comes on. C and D are on sheet 2: C is not inverted into the
// selection, and D loses the flag it had.
TEST_F(SelectionTest, SwitchSelectInvertsWithinTheSelectionSheet) {
    struct Case {
        const char* what;
        std::vector<Shape> records;
        const char* selected;
    };
    const Case cases[] = {
        {"mixed",
         {{'A', 71, true}, {'B', 71, false}, {'C', 71, false, 2}, {'D', 71, true, 2}},
         "B"},
        {"nothing selected", {{'A', 71, false}, {'B', 71, false}, {'C', 71, false, 2}}, "AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(c.records);
        selection.selectionSheet = 1;
        SwitchSelect();
        EXPECT_EQ(Selected(), c.selected);
        EXPECT_EQ(selection.selectedCount, std::strlen(c.selected));
    }
}

TEST_F(SelectionTest, SelectNoneClearsSelectedAndHeld) {
    Load({{'A', 71, true}, {'B', 71, true, 2}});
    BYTE* p = GlobalLock(objects.hObjects);
    rec::SetWord(p, rec::kHeld, std::uint16_t{1});
    GlobalUnlock(objects.hObjects);
    UpdateSelectionSummary();
    // B is selected on sheet 2 and does not count. This proves there was a selection to clear, so
    // the zeros below mean something.
    ASSERT_EQ(selection.selectedCount, 1);

    SelectNone();

    EXPECT_EQ(Selected(), "");
    EXPECT_EQ(Held(), "");
    EXPECT_EQ(selection.selectedCount, 0);
    EXPECT_EQ(selection.selectionRect, RECT{});
}

// Selected records go to the end of the buffer for the front and to its start for the back, and
// both groups keep their own order. Bringing B and D to the front of A, B, C, D with lengths 95,
// 71, 130 and 79 puts A at 0, C at 95, B at 225 and D at 296, still 375 bytes together.
TEST_F(SelectionTest, DrawingOrderMovesAreStableAndInPlace) {
    enum Move { Front, Back };
    struct Case {
        const char* what;
        Move move;
        const char* selected;
        const char* offSheet;  // selected, but not on the selection sheet
        const char* order;
        WORD dirty;
    };
    const Case cases[] = {
        {"front", Front, "BD", "", "ACBD", 1},
        {"back", Back, "AC", "", "ACBD", 1},
        {"front of A and C", Front, "AC", "", "BDAC", 1},
        {"already at the end", Front, "CD", "", "ABCD", 0},
        {"already at the start", Back, "AB", "", "ABCD", 0},
        {"nothing selected", Front, "", "", "ABCD", 0},
        {"other sheets stay", Front, "A", "B", "BCDA", 1},
        {"other sheets stay back", Back, "D", "C", "DABC", 1},
    };
    // Different lengths, so the shifts must use each record's own.
    const std::uint16_t lengths[] = {95, 71, 130, 79};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Shape> shapes;
        for (int i = 0; i < 4; ++i) {
            const char tag = static_cast<char>('A' + i);
            const bool off = std::strchr(c.offSheet, tag) != nullptr;
            // A record listed as off the sheet is loaded as selected too, so that only its sheet
            // number can keep it from moving.
            const bool sel = std::strchr(c.selected, tag) != nullptr || off;
            shapes.push_back({tag, lengths[i], sel, static_cast<std::int16_t>(off ? 2 : 1)});
        }
        Load(shapes);
        selection.selectionSheet = 1;
        const std::uint32_t used = objects.objectBytesUsed;

        // The result tells whether the operation could run, not whether something moved: it is
        // true for an empty selection and for records already in place, where only the dirty flag
        // stays 0.
        EXPECT_TRUE(c.move == Front ? BringToFront() : SendToBack());

        EXPECT_EQ(Order(), c.order);
        EXPECT_EQ(objects.documentDirty, c.dirty);
        EXPECT_EQ(objects.objectBytesUsed, used);
        // Every record arrives whole, with its own contents.
        Bytes expected;
        for (const char* t = c.order; *t != '\0'; ++t) {
            Shape s = shapes[static_cast<std::size_t>(*t - 'A')];
            if (std::strchr(c.offSheet, *t) != nullptr) {
                // A selected record of another sheet stays where it is in relation to the
                // unselected ones, but loses its selected flag on the way.
                s.selected = false;
            }
            const Bytes r = Record(s);
            expected.insert(expected.end(), r.begin(), r.end());
        }
        expected.push_back(OB_END);
        EXPECT_EQ(BufferBytes(), expected);
    }
}

TEST_F(SelectionTest, DrawingOrderMovesWithoutMemoryChangeNothing) {
    for (bool front : {true, false}) {
        SCOPED_TRACE(front ? "front" : "back");
        Load({{'A', 95, true}, {'B', 71}, {'C', 130, true}, {'D', 79}});
        const Bytes before = BufferBytes();
        // Armed only after the load, since appending records may allocate as well and would use up
        // the failure.
        platform::test::FailNextAllocations(1);

        EXPECT_FALSE(front ? BringToFront() : SendToBack());

        EXPECT_EQ(BufferBytes(), before);
        EXPECT_EQ(objects.documentDirty, 0);
        // The same five blocks as before the call: a temporary block left behind on the failure
        // path would raise the count.
        EXPECT_EQ(platform::test::LiveGlobalBlocks(), 5u);
    }
}

// Moving to the front starts at the end of the buffer, meets the broken D at once and leaves the
// bytes as they are. Moving to the back still brings A and C to the start. Neither direction
// reports a failure.
TEST_F(SelectionTest, DrawingOrderMovesStopAtABrokenTrailingLength) {
    for (bool front : {true, false}) {
        SCOPED_TRACE(front ? "front" : "back");
        Load({{'A', 71, true}, {'B', 71}, {'C', 71, true}, {'D', 71}});
        BYTE* p = GlobalLock(objects.hObjects);
        // D's trailing length 0: the backward walk cannot step past it.
        rec::SetWord(p + 3 * 71, 69, std::uint16_t{0});
        GlobalUnlock(objects.hObjects);
        const Bytes before = BufferBytes();

        EXPECT_TRUE(front ? BringToFront() : SendToBack());

        if (front) {
            EXPECT_EQ(BufferBytes(), before);
        } else {
            EXPECT_EQ(Order(), "ACBD");
        }
    }
}

TEST_F(SelectionTest, ClearRemovesTheSelectionAndRepaintsIt) {
    Load({{'A', 71, true}, {'B', 71}, {'C', 71, true}, {'D', 71, true, 2}});
    // The paint left over from earlier has to be done first; otherwise the view would be invalid
    // whether or not the command repainted.
    harness::RunUntilIdle();
    ASSERT_FALSE(ViewInvalid());

    ClearCommand();

    // D is selected on sheet 2 and survives, since only the selection of the selection sheet is
    // removed.
    EXPECT_EQ(Order(), "BD");
    EXPECT_EQ(objects.documentDirty, 1);
    EXPECT_EQ(selection.selectedCount, 0);
    EXPECT_TRUE(ViewInvalid());
}

TEST_F(SelectionTest, UnselectAllWithNothingSelectedTakesNoSnapshot) {
    // A deleted record shows whether the undo step (its purge) ran.
    Load({{'A', 71, false}, {'B', 71, true, 2}, {'X', 71, false, 1, {}, OB_DELETED}});
    harness::RunUntilIdle();

    UnselectAllCommand();

    // X is still there, so no snapshot was taken; the selection of B on another sheet does not
    // count as one to undo.
    EXPECT_EQ(Order(), "ABX");
    EXPECT_EQ(objects.documentDirty, 0);
    EXPECT_FALSE(ViewInvalid());
}

TEST_F(SelectionTest, UnselectAllDeselectsAfterTheSnapshot) {
    Load({{'A', 71, true}, {'X', 71, false, 1, {}, OB_DELETED}, {'B', 71, true}});
    harness::RunUntilIdle();

    UnselectAllCommand();

    // X is gone because the snapshot purges deleted records, which proves that it ran before the
    // flags were cleared.
    EXPECT_EQ(Order(), "AB");
    EXPECT_EQ(Selected(), "");
    EXPECT_EQ(selection.selectedCount, 0);
    EXPECT_TRUE(ViewInvalid());
}

TEST_F(SelectionTest, SelectAllAndSwitchEnterSelectModeOnlyWithASelection) {
    struct Case {
        const char* what;
        void (*command)();
        std::vector<Shape> records;
        bool selects;
    };
    const Case cases[] = {
        {"select all", SelectAllCommand, {{'A', 71}}, true},
        {"select all, empty sheet", SelectAllCommand, {{'A', 71, false, 2}}, false},
        {"switch", SwitchSelectCommand, {{'A', 71, true}, {'B', 71}}, true},
        {"switch to nothing", SwitchSelectCommand, {{'A', 71, true}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(c.records);
        // Starts in the select-box mode so that both outcomes are visible: the flags either swap
        // or stay exactly as set here.
        modes.selectBoxMode = 1;
        modes.selectMode = 0;
        harness::RunUntilIdle();
        g_objectsMessages.clear();

        c.command();
        // The notification may be waiting in the queue, so the loop has to run before the recorded
        // messages are compared.
        harness::RunUntilIdle();

        EXPECT_EQ(modes.selectBoxMode, c.selects ? 0 : 1);
        EXPECT_EQ(modes.selectMode, c.selects ? 1 : 0);
        EXPECT_EQ(g_objectsMessages,
                  c.selects ? std::vector<UINT>{UM_TOOLSCHANGED} : std::vector<UINT>{});
        // Pins the number itself: WM_USER is 1024, so this is WM_USER + 30 and passes the filter
        // of the window procedure.
        EXPECT_EQ(UM_TOOLSCHANGED, 1054u);
    }
}

TEST_F(SelectionTest, PutInFrontAndBackCommandsReorderAndRepaint) {
    struct Case {
        void (*command)();
        const char* order;
    };
    for (const Case& c : {Case{PutInFrontCommand, "BDAC"}, Case{PutInBackCommand, "ACBD"}}) {
        SCOPED_TRACE(c.order);
        Load({{'A', 71, true}, {'B', 71}, {'C', 71, true}, {'D', 71}});
        harness::RunUntilIdle();

        c.command();

        EXPECT_EQ(Order(), c.order);
        // The moved records remain selected, so the user can go on working with them after the
        // reorder.
        EXPECT_EQ(Selected(), "AC");
        EXPECT_EQ(selection.selectedCount, 2);
        EXPECT_TRUE(ViewInvalid());
    }
}

}  // namespace
