// Changes over the selection: the attributes, text styles, sheet, move and
// rotation about the selection's centre, the bounds of turned objects, and
// values that would leave the 16-bit range of device units.
#include "model/pending_changes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/object_buffer.h"
#include "model/selection.h"
#include "model/undo.h"
#include "panels/description.h"
#include "panels/status_window.h"
#include "platform/drawing/gdi.h"
#include "platform/harness/harness.h"
#include "platform/harness/harness_system.h"
#include "platform/system/memory.h"
#include "platform/windowing/dialog.h"
#include "render/shape_renderer.h"
#include "state/app.h"
#include "view/view_modes.h"
#include "view/view_transform.h"

namespace {

using Bytes = std::vector<BYTE>;

// A little more than pi, by about 4.1e-10. The cosine of a quarter turn and the sine of a half
// turn therefore come out just below 0, and truncation can turn that trace into a whole unit,
// which the expected values count on.
constexpr double kPi = 3.141592654;

int g_descriptionsPosted = 0;

// One procedure serves all three test windows, so the count is limited to the status window. A
// counted message still goes on to DefWindowProc.
LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd == app.hwndStatus && msg == UM_DESCRIPTIONCHANGED) {
        ++g_descriptionsPosted;
    }
    // BeginPaint empties the update region. Without it WM_PAINT would keep coming back, and the
    // view could never show the empty region that the invalidation test starts from.
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The text record gets 4 bytes beyond its base length for the "abcd" that Record writes, so a
// longer string there needs a larger number here. The terminating zero of that string has to fall
// within the base length.
std::uint16_t LengthOf(BYTE kind) {
    switch (kind) {
        case OB_TEXT:
            return rec::kTextBaseLength + 4;
        case OB_RRECTANGLE:
            return rec::kRRectLength;
        case OB_ARC:
        case OB_PIE:
        case OB_CHORD:
            return rec::kArcLength;
        case OB_BITMAP:
            return rec::kBitmapBaseLength + 2;
        default:
            return rec::kPlainLength;
    }
}

// The tests fill this by position, as in {OB_RECTANGLE, true, {...}, 1, 300}, so the order of the
// fields must stay. A bare {} gives one selected, unturned rectangle on sheet 1.
struct Shape {
    BYTE kind = OB_RECTANGLE;
    bool selected = true;
    rec::FRect frame{1.0f, 1.0f, 2.0f, 1.5f};
    std::int16_t sheet = 1;
    std::int16_t angle = 0;
};

// Builds a record from zeroed bytes, so a field that is not set here, such as the pen style or
// bold, reads as 0. The bounds start equal to the frame whatever the angle; only a later
// UpdateRotatedBounds brings them in line with it.
Bytes Record(const Shape& s) {
    const std::uint16_t length = LengthOf(s.kind);
    Bytes r(length, 0);
    r[rec::kKind] = s.kind;
    rec::SetLength(r.data(), length);
    rec::SetWord(r.data(), rec::kSelected, static_cast<std::uint16_t>(s.selected ? 1 : 0));
    rec::SetWord(r.data(), rec::kBrush, std::uint16_t{5});
    rec::SetWord(r.data(), rec::kPenWidth, std::uint16_t{1});
    rec::SetWord(r.data(), rec::kBkMode, std::uint16_t{1});
    rec::SetWord(r.data(), rec::kRop2, std::uint16_t{13});
    rec::SetWord(r.data(), rec::kAngle, s.angle);
    rec::SetWord(r.data(), rec::kSheet, s.sheet);
    rec::SetFloat(r.data(), rec::kReserved33, 1.0f);
    rec::SetRect(r.data(), rec::kBounds, s.frame);
    rec::SetRect(r.data(), rec::kFrame, s.frame);
    if (s.kind == OB_ARC || s.kind == OB_PIE || s.kind == OB_CHORD) {
        // These four floats are two points, not a box: (x2, y1) and (x1, y2), opposite corners of
        // the frame. For the default frame that gives 2, 1, 1, 1.5, with the first x greater than
        // the second.
        rec::SetRect(r.data(), rec::kArcStart,
                     rec::FRect{s.frame.x2, s.frame.y1, s.frame.x1, s.frame.y2});
    }
    if (s.kind == OB_TEXT) {
        std::strcpy(reinterpret_cast<char*>(r.data() + rec::kFaceName), "System");
        rec::SetWord(r.data(), rec::kPointSize8, std::uint16_t{96});
        rec::SetWord(r.data(), rec::kJustifyLeft, std::uint16_t{1});
        std::strcpy(reinterpret_cast<char*>(r.data() + rec::kText), "abcd");
    }
    return r;
}

// The records of the buffer, each as its bytes.
std::vector<Bytes> Records() {
    // The bytes are copied out, so a result stays valid after the unlock and can be compared with
    // the buffer after a later change.
    std::vector<Bytes> out;
    BYTE* p = GlobalLock(objects.hObjects);
    const std::uint32_t limit = ObjectRecordLimit(GlobalSize(objects.hObjects));
    for (std::uint32_t o = 0; o < limit;) {
        // The walk goes from each record to the offset of the next. A following record cannot
        // start at 0, so 0 is free to mean that there is none and ends the loop before anything is
        // copied.
        const std::uint32_t next = NextRecordOffset(p, limit, o);
        if (next == 0) {
            break;
        }
        out.emplace_back(p + o, p + next);
        o = next;
    }
    GlobalUnlock(objects.hObjects);
    return out;
}

rec::FRect Frame(const Bytes& r) {
    return rec::GetRect(r.data(), rec::kFrame);
}
rec::FRect Bounds(const Bytes& r) {
    return rec::GetRect(r.data(), rec::kBounds);
}
// The result is signed, so that an angle of -90 reads back as -90 and not as 65446.
std::int16_t Word(const Bytes& r, std::uint32_t off) {
    return rec::GetWord(r.data(), off);
}

// Device units as every reader of a record forms them.
double Units(float inches, float scale) {
    // The product of two floats is exact in double, so trunc sees the true value. Rounded to float
    // first, a product just under a whole unit could be lifted onto it.
    return std::trunc(static_cast<double>(inches) * scale);
}

// The routines under test work on global state, so each test starts by putting every one of those
// globals back to its defaults. The object blocks are allocated only after the reset of objects,
// which would otherwise drop their handles.
class PendingChangesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        harness::Start();
        settings = DocumentSettings{};
        current = CurrentAttributes{};
        metrics = DeviceMetrics{};
        metrics.maxSheetWidth = 300.0f;
        metrics.maxSheetHeight = 300.0f;
        // The sheet units follow from the metrics, so they are recomputed after these are
        // assigned, as SetScale does after changing the scale.
        RecomputeSheetUnits();
        selection = SelectionSummary{};
        modes = ViewModes{};
        objects = ObjectBufferState{};
        undo = UndoState{};
        pending = PendingChanges{};
        view = ViewTransform{};
        view.viewScaleX = view.viewScaleY = 1.0f;
        app = AppWindows{};
        // A fatal failure in SetUp keeps the test body from running, so no test locks a buffer
        // that was not allocated.
        ASSERT_TRUE(AllocateObjectBlocks());

        WNDCLASS wc;
        wc.lpfnWndProc = PlainProc;
        wc.hbrBackground = GetStockObject(WHITE_BRUSH);
        wc.lpszClassName = "PendingChangesTestWindow";
        RegisterClass(&wc);
        app.hwndMain = CreateWindow("PendingChangesTestWindow", "Frame", WS_OVERLAPPEDWINDOW, 0, 0,
                                    800, 600, HWND(), HMENU(), HINSTANCE(), nullptr);
        ShowWindow(app.hwndMain, SW_SHOWNORMAL);
        app.hwndView = CreateWindow("PendingChangesTestWindow", "View", WS_CHILD | WS_VISIBLE, 100,
                                    0, 600, 500, app.hwndMain, HMENU(1), HINSTANCE(), nullptr);
        app.hwndStatus =
            CreateWindow("PendingChangesTestWindow", "Status", WS_CHILD | WS_VISIBLE, 0, 500, 800,
                         40, app.hwndMain, HMENU(3), HINSTANCE(), nullptr);
        // Creating and showing the windows queues messages. They are worked off here, before the
        // message boxes and the counter are cleared, so that what a test finds later comes from
        // its own calls.
        harness::RunUntilIdle();
        harness::ClearMessageBoxes();
        g_descriptionsPosted = 0;
    }
    void TearDown() override {
        // Comes first because a test may end early with allocation failures still armed, and they
        // would then reach the next test.
        platform::test::ResetMemoryFaults();
        harness::Stop();
        FreeObjectBlocks();
        app = AppWindows{};
    }

    // Scale 128 keeps every division by it exact in float.
    static void SetScale(float scale) {
        metrics.xScale = metrics.yScale = scale;
        RecomputeSheetUnits();
    }

    // Replaces the whole content of the buffer, so a test may call it again in a loop. An end mark
    // in the first byte and a used count of 0 make the buffer empty before the records are
    // appended in the order given.
    static void Load(const std::vector<Shape>& shapes) {
        BYTE* p = GlobalLock(objects.hObjects);
        p[0] = OB_END;
        GlobalUnlock(objects.hObjects);
        objects.objectBytesUsed = 0;
        for (const Shape& s : shapes) {
            const Bytes r = Record(s);
            ASSERT_TRUE(AppendRecord(r.data(), static_cast<std::uint32_t>(r.size())));
        }
        // Cleared after the appends, so that a 1 found later was set by the change under test.
        objects.documentDirty = 0;
        selection.selectionSheet = 1;
        // Fills selectionRect and the count from the new records. The centre of a rotation is
        // taken from that rectangle, so a stale one would turn the objects about the wrong point.
        UpdateSelectionSummary();
    }

    // What the Rotate command does around the two routines.
    static void Rotate(std::int16_t degrees) {
        // The summary must be fresh before the turn, since it gives the centre. The last step must
        // come after it, because ApplyPendingChanges stores the plain sum of the angles and
        // UpdateRotatedBounds then brings it into 0 to 359 and works out the turned bounds.
        UpdateSelectionSummary();
        pending.pendingRotate = degrees;
        ApplyPendingChanges(true, "Rotate");
        UpdateRotatedBounds();
    }
};

TEST_F(PendingChangesTest, QuarterTurnMovesTheFirstCornerAboutTheSelectionsCentre) {
    SetScale(128.0f);
    // Device frame (128, 128) to (256, 192); selectionRect (128, 128, 257, 193).
    Load({{OB_RECTANGLE, true, {1.0f, 1.0f, 2.0f, 1.5f}}});
    // The rectangle ends one unit past the frame at the right and the bottom. Integer halves still
    // give the middle of the frame: (128 + 257) / 2 = 192 and (128 + 193) / 2 = 160.
    ASSERT_EQ(selection.selectionRect, (RECT{128, 128, 257, 193}));

    Rotate(90);

    // Centre (192, 160); (128, 128) is (-64, -32) from it. With the program's
    // pi, cos is just below 0: x offset 32.00..., y offset -63.99... -> -63.
    // So the corner lands on (224, 97): 96 and -31 units.
    const Bytes r = Records().at(0);
    EXPECT_EQ(Word(r, rec::kAngle), 90);
    // Only the first corner is carried round; the frame keeps its size of 1 by 0.5 inch, and the
    // angle holds the turn. In inches the corner is 224 / 128 = 1.75 and 97 / 128 = 0.7578125.
    EXPECT_EQ(Frame(r), (rec::FRect{1.75f, 0.7578125f, 2.75f, 1.2578125f}));
    // The turned frame about (224, 97): (224, 97), (224, 225), (160, 224),
    // (160, 97) -- the truncations of the near-zero cosine again.
    EXPECT_EQ(Bounds(r), (rec::FRect{1.25f, 0.7578125f, 1.75f, 1.7578125f}));
    // The selection now follows the turned bounds, again one unit past them: 1.75 x 128 + 1 = 225
    // and 1.7578125 x 128 + 1 = 226.
    EXPECT_EQ(selection.selectionRect, (RECT{160, 97, 225, 226}));
    EXPECT_EQ(objects.documentDirty, 1);
}

TEST_F(PendingChangesTest, AnglesAddUpAndComeBackIntoOneTurn) {
    struct Case {
        const char* what;
        std::vector<std::int16_t> turns;
        std::int16_t start;
        std::int16_t angle;
    };
    // The turns are applied one after another, each through the full Rotate. In the row past 16
    // bits, 32700 + 90 = 32790 is 91 whole turns and 30 degrees. Wrapped to 16 bits it would be
    // -32746, which comes back as 14.
    const Case cases[] = {
        {"90 once", {90}, 0, 90},
        {"45 twice", {45, 45}, 0, 90},
        {"-90", {-90}, 0, 270},
        {"past a whole turn", {90}, 300, 30},
        {"-720", {-360, -360}, 10, 10},
        // 32790 does not fit in 16 bits: the same direction, 30, not a wrap.
        {"past 16 bits", {90}, 32700, 30},
        {"below 16 bits", {-90}, -32700, 330},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load({{OB_RECTANGLE, true, {1.0f, 1.0f, 2.0f, 1.5f}, 1, c.start}});
        for (std::int16_t t : c.turns) {
            Rotate(t);
        }
        EXPECT_EQ(Word(Records().at(0), rec::kAngle), c.angle);
    }
}

TEST_F(PendingChangesTest, NegativeAngleStaysUntilTheBoundsAreUpdated) {
    Load({{}});
    UpdateSelectionSummary();
    pending.pendingRotate = -90;
    // The steps of Rotate are written out here so that the record can be read between them. Code
    // that runs at that point has to cope with a negative angle.
    ApplyPendingChanges(true, "Rotate");
    EXPECT_EQ(Word(Records().at(0), rec::kAngle), -90);
    UpdateRotatedBounds();
    EXPECT_EQ(Word(Records().at(0), rec::kAngle), 270);
}

TEST_F(PendingChangesTest, TextAndBitmapsTravelWithoutTurning) {
    SetScale(128.0f);
    for (BYTE kind : {OB_TEXT, OB_BITMAP}) {
        SCOPED_TRACE(kind);
        Load({{kind, true, {1.0f, 1.0f, 2.0f, 1.5f}}});
        UpdateSelectionSummary();
        pending.pendingRotate = 90;
        ApplyPendingChanges(true, "Rotate");
        const Bytes r = Records().at(0);
        EXPECT_EQ(Word(r, rec::kAngle), 0);
        // The same travel as the rectangle of the quarter turn: 96, -31 units.
        EXPECT_EQ(Frame(r), (rec::FRect{1.75f, 0.7578125f, 2.75f, 1.2578125f}));
        // UpdateRotatedBounds has not run here: for an object that keeps angle 0,
        // ApplyPendingChanges alone moves the bounds along with the frame.
        EXPECT_EQ(Bounds(r), Frame(r));
    }
}

TEST_F(PendingChangesTest, EveryObjectTravelsAlongTheCircleAboutTheSelection) {
    SetScale(128.0f);
    // Two squares side by side; the selection is (128, 128, 385, 257), centre
    // (256, 192), and a half turn about it.
    Load({{OB_RECTANGLE, true, {1.0f, 1.0f, 2.0f, 2.0f}},
          {OB_ARC, true, {2.0f, 1.0f, 3.0f, 2.0f}},
          {OB_ELLIPSE, false, {0.0f, 0.0f, 0.5f, 0.5f}}});
    // The unselected ellipse at the origin does not widen the rectangle, and so does not shift the
    // centre: (128 + 385) / 2 = 256 and (128 + 257) / 2 = 192.
    ASSERT_EQ(selection.selectionRect, (RECT{128, 128, 385, 257}));
    const Bytes before = Records().at(2);

    UpdateSelectionSummary();
    pending.pendingRotate = 180;
    ApplyPendingChanges(true, "Rotate");

    const std::vector<Bytes> after = Records();
    // (-128, -64) from the centre: x = 256 + trunc(128 - tiny) = 383,
    // y = 192 + trunc(64 + tiny) = 256 (sin of the program's pi is -4.1e-10).
    EXPECT_EQ(Frame(after[0]).x1, 383.0f / 128);
    EXPECT_EQ(Frame(after[0]).y1, 2.0f);
    // (0, -64): x = 256 + trunc(-2.6e-8) = 256, y = 192 + 64 = 256.
    EXPECT_EQ(Frame(after[1]).x1, 2.0f);
    EXPECT_EQ(Frame(after[1]).y1, 2.0f);
    // The arc's points travel with it: by (0, 128) units.
    EXPECT_EQ(rec::GetRect(after[1].data(), rec::kArcStart), (rec::FRect{3.0f, 2.0f, 2.0f, 3.0f}));
    EXPECT_EQ(after[2], before) << "an unselected record is not touched";
}

TEST_F(PendingChangesTest, TextStylesChangeOnlyTextObjects) {
    Load({{OB_LINE}, {OB_TEXT}});
    const Bytes line = Records().at(0);
    // The pending field only says that bold is to be set; the value written to the record comes
    // from curBold.
    current.curBold = 1;
    pending.pendingBold = 1;

    ApplyPendingChanges(true, "Bold");

    const std::vector<Bytes> after = Records();
    EXPECT_EQ(after[0], line);
    EXPECT_EQ(Word(after[1], rec::kBold), 1);
    EXPECT_EQ(objects.documentDirty, 1);
    // Both described in turn; the text, changed last, stays in the window.
    harness::RunUntilIdle();
    // PlainProc counts a message only when it is dispatched, hence the run until idle before this.
    // The line counts too: a selected object is described even when none of its bytes change.
    EXPECT_EQ(g_descriptionsPosted, 2);
    EXPECT_EQ(description.descriptionLine1.rfind("Text - ", 0), 0u) << description.descriptionLine1;
}

TEST_F(PendingChangesTest, TextChangesInThePartsOrder) {
    // The rows are filled by position: the change, four current styles, the three expected
    // justifications, then the four expected styles. Record sets left justification to 1, so rows
    // that do not touch it expect 1, 0, 0.
    struct Case {
        const char* what;
        PendingChanges p;
        WORD bold, italic, underline, strikeout;  // current styles
        std::int16_t left, center, right;
        std::int16_t boldOut, italicOut, underlineOut, strikeoutOut;
    };
    const Case cases[] = {
        {"Bold copies curBold", {.pendingBold = 1}, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0},
        {"Italic, Underline, Strikeout",
         {.pendingItalic = 1, .pendingUnderline = 1, .pendingStrikeout = 1},
         0,
         1,
         1,
         1,
         1,
         0,
         0,
         0,
         1,
         1,
         1},
        {"Normal wins over Bold",
         {.pendingBold = 1, .pendingItalic = 1, .pendingNormal = 1},
         1,
         1,
         0,
         0,
         1,
         0,
         0,
         0,
         0,
         0,
         0},
        {"Center", {.pendingJustifyCenter = 1}, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0},
        {"the later justification wins",
         {.pendingJustifyLeft = 1, .pendingJustifyCenter = 1, .pendingJustifyRight = 1},
         0,
         0,
         0,
         0,
         0,
         0,
         1,
         0,
         0,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load({{OB_TEXT}});
        current.curBold = c.bold;
        current.curItalic = c.italic;
        current.curUnderline = c.underline;
        current.curStrikeout = c.strikeout;
        // Assigning the whole struct sets every field that the row does not name to its default,
        // so the rows cannot affect one another.
        pending = c.p;
        ApplyPendingChanges(true, "Change");
        const Bytes r = Records().at(0);
        EXPECT_EQ(Word(r, rec::kJustifyLeft), c.left);
        EXPECT_EQ(Word(r, rec::kJustifyCenter), c.center);
        EXPECT_EQ(Word(r, rec::kJustifyRight), c.right);
        EXPECT_EQ(Word(r, rec::kBold), c.boldOut);
        EXPECT_EQ(Word(r, rec::kItalic), c.italicOut);
        EXPECT_EQ(Word(r, rec::kUnderline), c.underlineOut);
        EXPECT_EQ(Word(r, rec::kStrikeout), c.strikeoutOut);
    }
}

TEST_F(PendingChangesTest, FaceAndSizeComeFromTheCurrentAttributes) {
    Load({{OB_TEXT}, {OB_RECTANGLE}});
    const Bytes rect = Records().at(1);
    // A current name filling all 32 bytes still leaves the record terminated.
    std::memset(current.curFaceName, 'F', sizeof current.curFaceName);
    current.curCharSet = 2;
    // This is a flag that takes the face and character set from the current attributes, while
    // pendingPointSize8 carries the new value itself, here 144 in place of the 96 from Record.
    pending.pendingFace = 1;
    pending.pendingPointSize8 = 144;

    ApplyPendingChanges(true, "Font");

    const std::vector<Bytes> after = Records();
    const char* face = reinterpret_cast<const char*>(after[0].data() + rec::kFaceName);
    // The string is read up to its first zero, so a length of 31 shows that the last of the 32
    // bytes was kept for the terminator.
    EXPECT_EQ(std::string(face), std::string(31, 'F'));
    EXPECT_EQ(after[0][rec::kCharSet], 2);
    EXPECT_EQ(Word(after[0], rec::kPointSize8), 144);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(after[0].data() + rec::kText)), "abcd");
    EXPECT_EQ(after[1], rect);
}

TEST_F(PendingChangesTest, AttributesOfEveryKind) {
    Load({{OB_LINE}, {OB_RRECTANGLE}, {OB_PIE}, {OB_TEXT}, {OB_BITMAP}, {OB_CHORD, false}});
    current.curBrush = 2;
    current.curPenStyle = 3;
    current.curPenWidth = 2;
    // Brush and pen are flags, and the pen flag brings over both style and width from the current
    // attributes. The two fields after them hold the new values directly.
    pending.pendingBrush = 1;
    pending.pendingPen = 1;
    pending.pendingRop2 = 7;
    pending.pendingBkMode = 2;

    ApplyPendingChanges(true, "Pen");

    const std::vector<Bytes> after = Records();
    for (std::size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        // Only the chord at index 5 is unselected, and it must keep what Record gave it: 5, 0, 1,
        // 13 and 1.
        const bool selected = i < 5;
        EXPECT_EQ(Word(after[i], rec::kBrush), selected ? 2 : 5);
        EXPECT_EQ(Word(after[i], rec::kPenStyle), selected ? 3 : 0);
        EXPECT_EQ(Word(after[i], rec::kPenWidth), selected ? 2 : 1);
        EXPECT_EQ(Word(after[i], rec::kRop2), selected ? 7 : 13);
        EXPECT_EQ(Word(after[i], rec::kBkMode), selected ? 2 : 1);
    }
}

TEST_F(PendingChangesTest, MoveToSheet3KeepsTheObjectsSelected) {
    Load({{OB_RECTANGLE}, {OB_TEXT}, {OB_LINE, false}});
    pending.pendingSheet = 3;

    ApplyPendingChanges(true, "Move-To-Sheet");

    const std::vector<Bytes> after = Records();
    EXPECT_EQ(Word(after[0], rec::kSheet), 3);
    EXPECT_EQ(Word(after[1], rec::kSheet), 3);
    EXPECT_EQ(Word(after[2], rec::kSheet), 1);
    // The sheet of the selection goes from the 1 set by Load to 3 together with the objects, so
    // the selection and its sheet stay in step.
    EXPECT_EQ(selection.selectionSheet, 3);
    EXPECT_EQ(Word(after[0], rec::kSelected), 1);
    EXPECT_EQ(Word(after[1], rec::kSelected), 1);
    EXPECT_EQ(selection.selectedCount, 2);
}

TEST_F(PendingChangesTest, MoveBy15AndMinus30UnitsAt150) {
    Load({{OB_RECTANGLE}, {OB_ARC}, {OB_PIE}, {OB_CHORD}, {OB_ELLIPSE, false}});

    pending.pendingMoveX = 15;
    pending.pendingMoveY = -30;
    ApplyPendingChanges(true, "Move");

    const std::vector<Bytes> after = Records();
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // At 150 units to the inch, 15 units are 0.1 and -30 units are -0.2. Neither is exact in
        // float, so the expected values are formed by the same additions; rounded literals might
        // miss by the last bit.
        const rec::FRect moved{1.0f + 0.1f, 1.0f - 0.2f, 2.0f + 0.1f, 1.5f - 0.2f};
        EXPECT_EQ(Frame(after[i]), moved);
        EXPECT_EQ(Bounds(after[i]), moved);
        // Index 0 is the plain rectangle, whose record has no arc points to read.
        if (i > 0) {
            EXPECT_EQ(rec::GetRect(after[i].data(), rec::kArcStart),
                      (rec::FRect{2.0f + 0.1f, 1.0f - 0.2f, 1.0f + 0.1f, 1.5f - 0.2f}));
        }
    }
    EXPECT_EQ(Frame(after[4]), (rec::FRect{1.0f, 1.0f, 2.0f, 1.5f}));
}

TEST_F(PendingChangesTest, PendingValuesAreClearedEvenWithNothingSelected) {
    Load({{OB_RECTANGLE, false}});
    const Bytes before = Records().at(0);
    pending.pendingMoveX = 15;
    pending.pendingRop2 = 2;
    pending.pendingBold = 1;
    pending.pendingRotate = 90;

    ApplyPendingChanges(false, "");

    // With no selected record and no snapshot asked for, the call must leave both the buffer and
    // the dirty flag alone.
    EXPECT_EQ(Records().at(0), before);
    EXPECT_EQ(objects.documentDirty, 0);
    const PendingChanges none{};
    // Values left standing would be carried out by the next, unrelated change. Comparing the whole
    // struct also covers a field added later, but it compares padding bytes as well.
    EXPECT_EQ(std::memcmp(&pending, &none, sizeof none), 0);
}

TEST_F(PendingChangesTest, EachChangeIsOneUndoableStep) {
    struct Case {
        const char* name;
        const char* shown;
    };
    const Case cases[] = {{"Bold", "Bold"}, {"", "Change"}, {nullptr, "Change"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Load({{OB_TEXT}, {OB_RECTANGLE}});
        const std::vector<Bytes> before = Records();
        current.curBold = 1;
        pending.pendingBold = 1;
        // Two changes go through one call, so a single SwapUndo has to take back both.
        pending.pendingMoveX = 30;

        ApplyPendingChanges(true, c.name);

        EXPECT_EQ(undo.undoAvailable, 1);
        EXPECT_EQ(undo.undoName, c.shown);
        const std::vector<Bytes> changed = Records();
        // SwapUndo exchanges the buffer with the snapshot, so the first call undoes the change and
        // the second brings it back.
        ASSERT_TRUE(SwapUndo());
        EXPECT_EQ(Records(), before);
        ASSERT_TRUE(SwapUndo());
        EXPECT_EQ(Records(), changed);
    }
}

TEST_F(PendingChangesTest, WithNothingSelectedTheSnapshotIsStillTaken) {
    Load({{OB_RECTANGLE, false}});
    pending.pendingMoveX = 15;
    ApplyPendingChanges(true, "Move");
    // Whether a snapshot is taken depends on the first argument, not on whether the change found a
    // record to work on.
    EXPECT_EQ(undo.undoAvailable, 1);
    EXPECT_EQ(undo.undoName, "Move");
    EXPECT_EQ(Frame(Records().at(0)), (rec::FRect{1.0f, 1.0f, 2.0f, 1.5f}));
}

TEST_F(PendingChangesTest, WithoutUndoNoSnapshotIsTaken) {
    Load({{OB_RECTANGLE}});
    pending.pendingMoveX = 15;
    ApplyPendingChanges(false, "Paste");
    EXPECT_EQ(undo.undoAvailable, 0);
}

TEST_F(PendingChangesTest, AFailedSnapshotDoesNotStopTheChange) {
    Load({{OB_RECTANGLE}});
    harness::ClearMessageBoxes();
    // The number is far above what one call needs, so every allocation made for the snapshot
    // fails. The change itself must get by without new memory.
    platform::test::FailNextAllocations(1000);
    pending.pendingRop2 = 4;
    // The harness keeps a running count of beeps, so the test compares with the count from before
    // the call.
    const int beeps = harness::Beeps();
    ApplyPendingChanges(true, "ROP2");
    platform::test::ResetMemoryFaults();
    EXPECT_EQ(Word(Records().at(0), rec::kRop2), 4);
    ASSERT_EQ(harness::MessageBoxes().size(), 1u);
    EXPECT_EQ(harness::MessageBoxes()[0].text, "Running low on Memory,\nUnable to Setup Undo.");
    EXPECT_EQ(harness::Beeps(), beeps + 1);
    EXPECT_EQ(undo.undoAvailable, 0);
}

// The turn comes before the move, about the centre the selection had
// before either: a quarter turn then one inch to the right.
TEST_F(PendingChangesTest, ATurnAndAMoveTogetherTurnFirst) {
    SetScale(128.0f);
    Load({{OB_RECTANGLE, true, {1.0f, 1.0f, 2.0f, 1.5f}}});
    pending.pendingRotate = 90;
    pending.pendingMoveX = 128;
    ApplyPendingChanges(true, "Rotate");
    // The turned corner at 1.75 moves by 128 units, one inch, to 2.75. Moved first, it would start
    // at (256, 128) and turn to about (224, 224), ending up below its old place and not to the
    // right.
    EXPECT_EQ(Frame(Records().at(0)), (rec::FRect{2.75f, 0.7578125f, 3.75f, 1.2578125f}));
}

TEST_F(PendingChangesTest, AChangeInvalidatesTheSelectionsArea) {
    Load({{OB_RECTANGLE}});
    harness::RunUntilIdle();
    // The region has to be empty beforehand, or finding one after the change would prove nothing.
    ASSERT_FALSE(GetUpdateRect(app.hwndView, nullptr, FALSE));
    pending.pendingRop2 = 4;
    ApplyPendingChanges(true, "ROP2");
    RECT area;
    EXPECT_TRUE(GetUpdateRect(app.hwndView, &area, FALSE));
}

// Far past the sheet: a coordinate that still fits keeps its value, one that
// does not stands at the edge of the 16-bit range, never on the other side.
TEST_F(PendingChangesTest, MoveNearTheFarCornerClampsInsteadOfWrapping) {
    // 217 to 218 inches at 150: units 32550 to 32700.
    Load({{OB_RECTANGLE, true, {217.0f, 217.0f, 218.0f, 218.0f}}});
    pending.pendingMoveX = 200;
    pending.pendingMoveY = 200;
    ApplyPendingChanges(true, "Move");

    const Bytes r = Records().at(0);
    for (const rec::FRect& f : {Frame(r), Bounds(r)}) {
        // 32750 fits: the plain sum.
        EXPECT_EQ(f.x1, 217.0f + 200.0f / 150.0f);
        EXPECT_EQ(f.y1, 217.0f + 200.0f / 150.0f);
        // 32900 does not: the edge.
        EXPECT_EQ(Units(f.x2, 150.0f), 32767.0);
        EXPECT_EQ(Units(f.y2, 150.0f), 32767.0);
    }
    // The renderer sees the corner at the edge as well.
    const ShapeGeometry g = ComputeShapeGeometry(r.data(), 0, 0);
    EXPECT_EQ(g.x2, 32767);
    EXPECT_EQ(g.y2, 32767);
}

TEST_F(PendingChangesTest, RotationNearTheFarCornerClampsInsteadOfWrapping) {
    // The small rectangle at the origin draws the centre far away from the large one. Turned
    // alone, the large one would go about its own middle and hardly travel.
    Load({{OB_RECTANGLE, true, {0.0f, 0.0f, 0.1f, 0.1f}},
          {OB_RECTANGLE, true, {217.0f, 217.0f, 218.0f, 218.0f}}});
    // Centre (16350, 16350); the far corner (32550, 32550) turned by 45
    // degrees would reach y = 16350 + 22910, past 16 bits.
    Rotate(45);

    const Bytes r = Records().at(1);
    const rec::FRect f = Frame(r);
    // The corner turns to (16350, 32767 at the edge): 217 units down.
    EXPECT_EQ(f.x1, 109.0f);
    EXPECT_EQ(f.y1, 217.0f + 217.0f / 150.0f);
    // The opposite corner needs its own clamp: 32700 + 217 = 32917 would be out of range even
    // though the first corner stands at the edge.
    for (float v :
         {f.x1, f.y1, f.x2, f.y2, Bounds(r).x1, Bounds(r).y1, Bounds(r).x2, Bounds(r).y2}) {
        EXPECT_GE(Units(v, 150.0f), 0.0) << v;
        EXPECT_LE(Units(v, 150.0f), 32767.0) << v;
    }
}

TEST(RotatePointsTest, OffsetsAndResultsPastSixteenBitsAreClamped) {
    struct Case {
        int cx, cy;
        POINT in;
        int degrees;
        POINT out;
    };
    // In the second row the offset is 32000 + 1000 = 33000. Its x part is just under 16500 and
    // truncates to 16499, giving -1000 + 16499 = 15499; its y part is 28578.8, cut to 28578. In
    // the third row 1000 + 33000 = 34000 stops at 32767.
    const Case cases[] = {
        // 32700 x 1.414 leaves the range: the edge, not -19291.
        {0, 0, {32700, 32700}, 45, {0, 32767}},
        // An offset of 33000 from the centre needs 17 bits; cos 60 is just
        // below 0.5 with the program's pi.
        {-1000, 0, {32000, 0}, 60, {15499, 28578}},
        {1000, 0, {-32000, 0}, 180, {32767, 0}},
        {0, 0, {-32768, -32768}, 45, {0, -32768}},
    };
    for (const Case& c : cases) {
        // RotatePoints writes its result over the points it is given, so a copy is turned and the
        // input stays intact for the failure message.
        POINT p = c.in;
        RotatePoints(static_cast<std::int16_t>(c.cx), static_cast<std::int16_t>(c.cy), &p, 1,
                     c.degrees / 180.0 * kPi);
        EXPECT_EQ(p, c.out) << c.in.x << "," << c.in.y << " by " << c.degrees;
    }
}

}  // namespace
