// What a press grabs and hits, what a selection window selects, and how a
// dragged handle changes the edit copy.
#include "view/hittest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/object_buffer.h"
#include "model/object_record.h"
#include "model/selection.h"
#include "panels/description.h"
#include "platform/drawing/gdi.h"
#include "platform/harness/harness.h"
#include "platform/harness/harness_system.h"
#include "platform/system/memory.h"
#include "render/shape_renderer.h"
#include "state/app.h"
#include "view/handles.h"
#include "view/view_transform.h"

namespace {

using Bytes = std::vector<BYTE>;

// The properties a test varies from one record to the next. Coordinates are inches, so the default
// frame covers units 150 to 450 across and 150 to 300 down at 150 units per inch. Tests often
// change one Shape and add it again, so a value set for one record carries over to the next unless
// it is put back.
struct Shape {
    BYTE kind = OB_RECTANGLE;
    rec::FRect frame{1.0f, 1.0f, 3.0f, 2.0f};
    std::int16_t angle = 0;
    std::uint16_t brush = BLACK_BRUSH;
    bool selected = false;
    std::int16_t sheet = 1;
    // Written into a reserved word of the record, so a test can tell which record it is looking at
    // after the buffer's order, and with it the offsets, has changed.
    char tag = 'a';
};

// The text length leaves four bytes after the fixed part, which is exactly "abc" with its
// terminator as Record writes it. A longer sample text needs a larger number here.
std::uint16_t LengthOf(BYTE kind) {
    switch (kind) {
        case OB_RRECTANGLE:
            return rec::kRRectLength;
        case OB_ARC:
        case OB_PIE:
        case OB_CHORD:
            return rec::kArcLength;
        case OB_TEXT:
            return rec::kTextBaseLength + 4;
        default:
            return rec::kPlainLength;
    }
}

// Black one-unit pen, CopyPen, transparent; bounds the frame.
Bytes Record(const Shape& s) {
    const std::uint16_t length = LengthOf(s.kind);
    // Zero filled, so a field not set below reads as 0.
    Bytes r(length, 0);
    r[rec::kKind] = s.kind;
    rec::SetLength(r.data(), length);
    rec::SetWord(r.data(), rec::kSelected, static_cast<std::uint16_t>(s.selected ? 1 : 0));
    rec::SetWord(r.data(), rec::kBrush, s.brush);
    rec::SetWord(r.data(), rec::kPenStyle, static_cast<std::uint16_t>(PS_SOLID));
    rec::SetWord(r.data(), rec::kPenWidth, std::uint16_t{1});
    rec::SetWord(r.data(), rec::kBkMode, static_cast<std::uint16_t>(TRANSPARENT));
    rec::SetWord(r.data(), rec::kRop2, static_cast<std::uint16_t>(R2_COPYPEN));
    rec::SetWord(r.data(), rec::kAngle, s.angle);
    rec::SetWord(r.data(), rec::kSheet, s.sheet);
    rec::SetWord(r.data(), rec::kReserved29, static_cast<std::uint16_t>(s.tag));
    rec::SetFloat(r.data(), rec::kReserved33, 1.0f);
    // Bounds equal the frame, which describes an unturned shape. A test that turns a shape and
    // relies on its bounds has to set them itself.
    rec::SetRect(r.data(), rec::kBounds, s.frame);
    rec::SetRect(r.data(), rec::kFrame, s.frame);
    if (s.kind == OB_TEXT) {
        std::memcpy(r.data() + rec::kFaceName, "Helv", 5);
        rec::SetWord(r.data(), rec::kPointSize8, std::uint16_t{96});
        rec::SetWord(r.data(), rec::kJustifyLeft, std::uint16_t{1});
        std::memcpy(r.data() + rec::kText, "abc", 4);
    }
    // These kinds carry two extra points and two angles. Angles count half turns, clockwise on the
    // screen because y grows downward: 0 is right, 0.5 down, 1 left and 1.5 up. For the default
    // frame the centre is (2, 1.5), the start (3, 1.5) and the end (2, 1).
    if (s.kind == OB_ARC || s.kind == OB_PIE || s.kind == OB_CHORD) {
        // From straight right of the centre to straight above it.
        const float cx = (s.frame.x1 + s.frame.x2) / 2;
        const float cy = (s.frame.y1 + s.frame.y2) / 2;
        rec::SetFloat(r.data(), rec::kArcStart, s.frame.x2);
        rec::SetFloat(r.data(), rec::kArcStart + 4, cy);
        rec::SetFloat(r.data(), rec::kArcEnd, cx);
        rec::SetFloat(r.data(), rec::kArcEnd + 4, s.frame.y1);
        rec::SetFloat(r.data(), rec::kStartAngle, 0.0f);
        rec::SetFloat(r.data(), rec::kEndAngle, 1.5f);
    }
    return r;
}

// The offset is read before the append because the new record begins where the used bytes end so
// far. The hit tests report a record as this offset plus one, which keeps 0 free to mean no hit.
std::uint32_t Add(const Shape& s) {
    const std::uint32_t offset = objects.objectBytesUsed;
    const Bytes r = Record(s);
    EXPECT_TRUE(AppendRecord(r.data(), static_cast<std::uint32_t>(r.size())));
    return offset;
}

// Calls f with the offset and address of each record, in buffer order. The block stays locked
// meanwhile, so f may change a record in place but must not keep the pointer after the walk.
template <typename F>
void Walk(F f) {
    BYTE* p = GlobalLock(objects.hObjects);
    const std::uint32_t limit = ObjectRecordLimit(GlobalSize(objects.hObjects));
    for (std::uint32_t o = 0; o < limit;) {
        // Found before f runs, so what f writes into the record cannot change where the walk goes.
        // There is no test for the end byte here: the loop counts on getting 0 when no further
        // record follows.
        const std::uint32_t next = NextRecordOffset(p, limit, o);
        if (next == 0) {
            break;
        }
        f(o, p + o);
        o = next;
    }
    GlobalUnlock(objects.hObjects);
}

// Gives 0 when no record starts at the offset, which matches none of the tags in use.
char TagAt(std::uint32_t offset) {
    char tag = 0;
    Walk([&](std::uint32_t o, BYTE* r) {
        if (o == offset) {
            tag = static_cast<char>(rec::GetUWord(r, rec::kReserved29));
        }
    });
    return tag;
}

// The tags of the selected records in buffer order, bottom object first, whatever order the
// selection was made in.
std::string Selected() {
    std::string out;
    Walk([&](std::uint32_t, BYTE* r) {
        if (rec::GetUWord(r, rec::kSelected) != 0) {
            out += static_cast<char>(rec::GetUWord(r, rec::kReserved29));
        }
    });
    return out;
}

// Names the set drag flags in a fixed order separated by blanks, so expected strings must keep
// that order: "Y1 X2", not "X2 Y1". The moving and resizing flags are not included.
std::string Flags() {
    std::string out;
    const auto put = [&](std::int16_t flag, const char* name) {
        if (flag != 0) {
            out += out.empty() ? "" : " ";
            out += name;
        }
    };
    put(tracking.dragX1, "X1");
    put(tracking.dragY1, "Y1");
    put(tracking.dragX2, "X2");
    put(tracking.dragY2, "Y2");
    put(tracking.dragArcStartX, "SX");
    put(tracking.dragArcStartY, "SY");
    put(tracking.dragArcEndX, "EX");
    put(tracking.dragArcEndY, "EY");
    return out;
}

// The edit copy's bytes.
Bytes EditCopy() {
    BYTE* p = GlobalLock(objects.hEditCopy);
    Bytes out(p, p + kEditCopySize);
    GlobalUnlock(objects.hEditCopy);
    return out;
}
// Overwrites just the record's own length and leaves the rest of the block as it was. The record
// must not be longer than kEditCopySize.
void SetEditCopy(const Bytes& r) {
    BYTE* p = GlobalLock(objects.hEditCopy);
    std::memcpy(p, r.data(), r.size());
    GlobalUnlock(objects.hEditCopy);
}

// Where the renderer puts a turned frame's corner (x, y) on the screen.
POINT TurnedCorner(const Bytes& r, float x, float y) {
    const rec::FRect f = rec::GetRect(r.data(), rec::kFrame);
    // Truncates to whole units, so positions taken from it can be a unit off the exact value. The
    // 16-bit result holds up to about 218 inches.
    const auto ux = [](float v) { return static_cast<std::int16_t>(v * 150.0); };
    POINT p{ux(x), ux(y)};
    // The pivot is the frame's first corner, not its centre, so a change to x1 or y1 moves every
    // other corner of a turned shape on the screen too.
    RotatePoints(ux(f.x1), ux(f.y1), &p, 1,
                 rec::GetWord(r.data(), rec::kAngle) / 180.0 * 3.141592654);
    return p;
}

// Resets the shared globals for each test, since the code under test reads and writes them
// directly. The description is not among them, so tests that check it clear it first.
class HitTestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        harness::Start();
        settings = DocumentSettings{};
        current = CurrentAttributes{};
        metrics = DeviceMetrics{};  // 150 units per inch
        selection = SelectionSummary{};
        objects = ObjectBufferState{};
        view = ViewTransform{};
        view.zoom = 1.0f;
        view.viewScaleX = view.viewScaleY = 1.0f;
        // Presses are matched with this tolerance of 5 units, not with the handle's half size of
        // 3: a press 4 units off a corner still takes it.
        view.hitToleranceX = view.hitToleranceY = 5;
        view.handleHalfWidth = view.handleHalfHeight = 3;
        app = AppWindows{};
        tracking = TrackingState{};
        // Has to follow the reset of objects above, which would otherwise wipe the handles of the
        // new blocks.
        ASSERT_TRUE(AllocateObjectBlocks());
    }
    void TearDown() override {
        // Some tests ask for far more failures than they use up. The rest must be cancelled here
        // or they would hit the next test's allocations.
        platform::test::ResetMemoryFaults();
        FreeObjectBlocks();
        harness::Stop();
    }
};

// A press covers the units from 5 before it to 4 after it. At x = 155 that is 150 to 159, which
// takes in the handle at 150; at x = 145 it is 140 to 149, which just misses it.
TEST_F(HitTestTest, HandlesOfARectangleInTheTablesOrder) {
    Shape s;
    s.selected = true;  // X1 = Y1 = 150, X2 = 450, Y2 = 300
    Add(s);
    struct Case {
        std::int16_t x, y;
        std::uint32_t hit;
        const char* flags;
    };
    const Case cases[] =
        {
            {452, 298, 1, "X2 Y2"}, {300, 150, 1, "Y1"},    {300, 225, 0, ""},
            {150, 300, 1, "X1 Y2"}, {450, 150, 1, "Y1 X2"}, {300, 300, 1, "Y2"},
            {150, 225, 1, "X1"},    {450, 225, 1, "X2"},    {146, 154, 1, "X1 Y1"},
            {155, 150, 1, "X1 Y1"}, {145, 150, 0, ""},  // the square's right edge is out
        };
    for (const Case& c : cases) {
        // Stale flags from an earlier drag. The hit test has to clear them on a miss as well as on
        // a hit, which the case at (300, 225) shows by expecting no flags.
        tracking.moving = tracking.resizing = 1;
        tracking.dragArcEndX = 1;
        EXPECT_EQ(HitTestHandles(c.x, c.y, 1), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(Flags(), c.flags) << c.x << "," << c.y;
        EXPECT_EQ(tracking.moving, 0);
        EXPECT_EQ(tracking.resizing, 0);
    }
}

// On sheet 1 the record is not selected, and the selected one lies on sheet 2, so the same press
// finds nothing on the first sheet and the second record on the other.
TEST_F(HitTestTest, HandlesOnlyOfSelectedRecordsOnTheSheet) {
    Shape s;
    Add(s);  // not selected
    s.selected = true;
    s.sheet = 2;
    Add(s);
    EXPECT_EQ(HitTestHandles(452, 298, 1), 0u);
    const std::uint32_t second = rec::kPlainLength;
    EXPECT_EQ(HitTestHandles(452, 298, 2), second + 1);
}

// The corner lies 300 right and 150 below the pivot. A quarter turn makes that 150 left and 300
// below, exactly (0, 450), and truncation gives 449. A press at 455 covers 450 to 459, so it would
// hit an untruncated handle but misses this one.
TEST_F(HitTestTest, TurnedHandleTruncatesTowardTheCorner) {
    Shape s;
    s.selected = true;
    s.angle = 90;
    Add(s);
    // (X2, Y2) turned about (150, 150) lands on (0, 449), not (0, 450).
    EXPECT_EQ(HitTestHandles(0, 454, 1), 1u);
    EXPECT_EQ(Flags(), "X2 Y2");
    EXPECT_EQ(HitTestHandles(0, 455, 1), 0u);
}

// 45000 does not fit a signed 16-bit coordinate; wrapped, it becomes 45000 - 65536 = -20536, far
// to the left of the sheet.
TEST_F(HitTestTest, HandlesFarPastTheSheetAreClampedNotWrapped) {
    Shape s;
    s.selected = true;
    s.frame = rec::FRect{1.0f, 1.0f, 300.0f, 2.0f};  // x2 would be 45000 units
    Add(s);
    EXPECT_EQ(HitTestHandles(32765, 300, 1), 1u);
    EXPECT_EQ(Flags(), "X2 Y2");
    // A wrapped x2 would put the handle at -20536.
    EXPECT_EQ(HitTestHandles(-20536, 300, 1), 0u);
}

TEST_F(HitTestTest, LineOffersItsEndsAndIsHitAtItsMiddle) {
    Shape s;
    s.kind = OB_LINE;
    s.selected = true;
    Add(s);
    EXPECT_EQ(HitTestHandles(150, 150, 1), 1u);
    EXPECT_EQ(Flags(), "X1 Y1");
    EXPECT_EQ(HitTestHandles(450, 300, 1), 1u);
    EXPECT_EQ(Flags(), "X2 Y2");
    EXPECT_EQ(HitTestHandles(300, 225, 1), 0u);
    EXPECT_EQ(HitTestHandles(450, 150, 1), 0u);  // the corners a frame would have
    EXPECT_EQ(HitTestObjects(300, 225, 1), 1u);
    EXPECT_EQ(HitTestObjects(300, 150, 1), 0u);  // inside its bounds, far from the line
}

// Units 300 to 450 belong to both squares, so 375 lies in the overlap, while 540 is covered by b
// alone. The record later in the buffer is on top and wins the press.
TEST_F(HitTestTest, LaterOfTwoOverlappingObjectsAndTheOtherAfterPutInBack) {
    Shape a;
    a.frame = rec::FRect{1.0f, 1.0f, 3.0f, 3.0f};
    a.tag = 'a';
    Add(a);
    Shape b;
    b.frame = rec::FRect{2.0f, 2.0f, 4.0f, 4.0f};
    b.tag = 'b';
    Add(b);
    std::uint32_t hit = HitTestObjects(375, 375, 1);
    ASSERT_NE(hit, 0u);
    EXPECT_EQ(TagAt(hit - 1), 'b');

    // SendToBack works on the selected records, so b alone is marked. Moving it to the front of
    // the buffer leaves a as the later record.
    Walk([](std::uint32_t, BYTE* r) {
        const bool isB = rec::GetUWord(r, rec::kReserved29) == 'b';
        rec::SetWord(r, rec::kSelected, static_cast<std::uint16_t>(isB ? 1 : 0));
    });
    ASSERT_TRUE(SendToBack());
    SelectNone();
    hit = HitTestObjects(375, 375, 1);
    ASSERT_NE(hit, 0u);
    EXPECT_EQ(TagAt(hit - 1), 'a');
    // Only one of them lies there.
    hit = HitTestObjects(540, 540, 1);
    ASSERT_NE(hit, 0u);
    EXPECT_EQ(TagAt(hit - 1), 'b');
}

// The interior counts where it is filled with black. A white or null brush leaves just the black
// outline to hit, while a text is hit anywhere in its box, whatever its brush.
TEST_F(HitTestTest, ShapesAreHitWhereTheyLeaveBlack) {
    struct Case {
        const char* name;
        BYTE kind;
        std::uint16_t brush;
        bool inside;  // hit at the centre
    };
    const Case cases[] = {
        {"null brush", OB_RECTANGLE, NULL_BRUSH, false},
        {"white brush", OB_RECTANGLE, WHITE_BRUSH, false},
        {"black brush", OB_RECTANGLE, BLACK_BRUSH, true},
        {"text, null brush", OB_TEXT, NULL_BRUSH, true},
        {"ellipse, null brush", OB_ELLIPSE, NULL_BRUSH, false},
    };
    for (const Case& c : cases) {
        // Empties the buffer so each case's record starts at offset 0 and a hit is reported as 1.
        EmptyObjectBuffer();
        Shape s;
        s.kind = c.kind;
        s.brush = c.brush;
        Add(s);
        EXPECT_EQ(HitTestObjects(300, 225, 1) != 0, c.inside) << c.name;
        // Within the tolerance of the outline; the ellipse's is at the top.
        const std::int16_t y = c.kind == OB_ELLIPSE ? 153 : 225;
        // The ellipse touches its frame at the middle of the top edge, (300, 150), so it is
        // pressed 3 units below that. The other kinds are pressed 3 units left of the edge at x =
        // 150.
        const std::int16_t x = c.kind == OB_ELLIPSE ? 300 : 147;
        EXPECT_EQ(HitTestObjects(x, y, 1), 1u) << c.name;
        EXPECT_EQ(HitTestObjects(300, 225, 2), 0u) << c.name;  // another sheet
        EXPECT_EQ(HitTestObjects(100, 100, 1), 0u) << c.name;  // outside
    }
}

TEST_F(HitTestTest, AHitDescribesTheObjectAndTakesItsAttributes) {
    Shape s;
    s.selected = true;
    s.brush = WHITE_BRUSH;
    Add(s);
    description = ObjectDescription{};
    ASSERT_EQ(HitTestObjects(150, 225, 1), 1u);
    EXPECT_EQ(current.curBrush, WHITE_BRUSH);
    EXPECT_FALSE(description.descriptionLine1.empty());
    // Set to another brush so that the next check shows the handle test loading the attributes
    // itself, not finding what the object test left.
    current.curBrush = BLACK_BRUSH;
    ASSERT_EQ(HitTestHandles(150, 150, 1), 1u);
    EXPECT_EQ(current.curBrush, WHITE_BRUSH);
}

// A set bit is white and the leftmost pixel is the highest bit. With 10 pixels, the second byte of
// a row holds the last two in its top bits: 0xC0 is both white, and 0xBF has the tenth black with
// all the padding white.
TEST_F(HitTestTest, BitmapIsBlankIgnoresPaddingBits) {
    struct Case {
        const char* name;
        int width;
        std::vector<BYTE> rows;  // two rows
        bool blank;
    };
    const Case cases[] = {
        // 10 pixels, 2 bytes per row, 6 padding bits.
        {"white, black padding", 10, {0xFF, 0xC0, 0xFF, 0xC0}, true},
        {"white, mixed padding", 10, {0xFF, 0xD5, 0xFF, 0xEA}, true},
        {"last pixel black", 10, {0xFF, 0xFF, 0xFF, 0xBF}, false},
        {"first pixel black", 10, {0x7F, 0xFF, 0xFF, 0xFF}, false},
        // 3 pixels: 13 padding bits, the last byte all padding.
        {"3 wide, black padding", 3, {0xE0, 0x00, 0xE0, 0x00}, true},
        {"3 wide, third pixel black", 3, {0xFF, 0xFF, 0xDF, 0xFF}, false},
        // 16 pixels: no padding at all.
        {"16 wide, last pixel black", 16, {0xFF, 0xFE, 0xFF, 0xFF}, false},
    };
    for (const Case& c : cases) {
        HBITMAP b = CreateBitmap(c.width, 2, 1, 1, c.rows.data());
        EXPECT_EQ(BitmapIsBlank(b), c.blank) << c.name;
        DeleteObject(b);
    }
}

TEST_F(HitTestTest, NoMemoryForTheBitmapsBlockCountsAsBlank) {
    const BYTE rows[] = {0x00, 0x00};
    HBITMAP b = CreateBitmap(10, 1, 1, 1, rows);
    // Fails one allocation, so the first call finds the bitmap blank for want of memory and the
    // second reads its black pixels.
    platform::test::FailNextAllocations(1);
    EXPECT_TRUE(BitmapIsBlank(b));
    EXPECT_FALSE(BitmapIsBlank(b));
    DeleteObject(b);

    // A shape then goes unhit, a text still counts by its box.
    Shape s;
    Add(s);
    s.kind = OB_TEXT;
    s.frame = rec::FRect{4.0f, 1.0f, 5.0f, 2.0f};
    Add(s);
    // Enough failures to cover every allocation of both presses. The text's box runs from 600 to
    // 750 units, so it takes the press at 700 without a bitmap.
    platform::test::FailNextAllocations(1000);
    EXPECT_EQ(HitTestObjects(300, 225, 1), 0u);
    EXPECT_EQ(HitTestObjects(700, 225, 1), rec::kPlainLength + 1);
}

// The window is 1000 by 600 units and tiles are at most 400 square, so it takes 3 columns and 2
// rows. The record r covers units 900 to 975 by 525 to 585, inside the last tile, and is found
// only if the short tiles at the edges are examined too.
TEST_F(HitTestTest, SelectionWindowExaminesSixTiles) {
    Shape s;
    s.frame = rec::FRect{6.0f, 3.5f, 6.5f, 3.9f};  // in the bottom-right tile
    s.tag = 'r';
    Add(s);
    s.frame = rec::FRect{7.0f, 1.0f, 7.5f, 1.5f};  // right of the window
    s.tag = 'o';
    Add(s);
    s.sheet = 2;
    s.frame = rec::FRect{1.0f, 1.0f, 1.5f, 1.5f};
    s.tag = 's';
    Add(s);
    // The corners are given from bottom right to top left, since a window can be drawn in either
    // direction.
    SelectInRectangle(1000, 600, 0, 0, 1);
    EXPECT_EQ(lastSelectTiling.tileWidth, 400);
    EXPECT_EQ(lastSelectTiling.tileHeight, 400);
    EXPECT_EQ(lastSelectTiling.tiles, 6);
    EXPECT_EQ(Selected(), "r");
    EXPECT_EQ(selection.selectionSheet, 1);
}

TEST_F(HitTestTest, SelectionWindowSelectsWhatIsDrawnInsideItFromTheFrame) {
    Shape s;
    s.brush = NULL_BRUSH;  // the window lies in its empty interior
    s.frame = rec::FRect{1.0f, 1.0f, 5.0f, 5.0f};
    s.tag = 'h';
    Add(s);
    s.brush = BLACK_BRUSH;
    s.frame = rec::FRect{2.0f, 2.0f, 2.2f, 2.2f};
    s.tag = 'b';
    Add(s);
    // Turned half round about its first corner: drawn at (5, 5)-(6, 6),
    // but its frame lies outside the window.
    s.frame = rec::FRect{6.0f, 6.0f, 7.0f, 7.0f};
    s.angle = 180;
    s.tag = 't';
    Add(s);
    // Puts in the bounds of the turned square, because Record copied its unturned frame there. The
    // press at the end of the test depends on them.
    Walk([](std::uint32_t, BYTE* r) {
        if (rec::GetUWord(r, rec::kReserved29) == 't') {
            rec::SetRect(r, rec::kBounds, rec::FRect{5.0f, 5.0f, 6.0f, 6.0f});
        }
    });
    s.angle = 0;
    s.kind = OB_TEXT;
    s.brush = NULL_BRUSH;
    s.frame = rec::FRect{3.5f, 3.5f, 6.0f, 4.0f};  // meets the window at its edge
    s.tag = 'x';
    Add(s);
    SelectInRectangle(225, 225, 570, 570, 1);  // 1.5 to 3.8 inches
    EXPECT_EQ(Selected(), "bx");
    SelectNone();
    // The window covers 5.2 to 5.8 inches, within the square as drawn, but the frame starts at 6
    // inches, so the selection passes it by.
    SelectInRectangle(780, 780, 870, 870, 1);  // inside the turned square
    EXPECT_EQ(Selected(), "");
    EXPECT_NE(HitTestObjects(825, 825, 1), 0u);  // which a press, going by bounds, hits
}

// The last record examined sets the current attributes. The black square is met first and the
// white one after it, so the white brush remains, although Selected lists the tags in buffer
// order.
TEST_F(HitTestTest, SelectionWindowEndsDescribingTheLastSelectedRecordMet) {
    Shape s;
    s.brush = WHITE_BRUSH;
    s.frame = rec::FRect{1.0f, 1.0f, 1.5f, 1.5f};  // outline inside the window
    s.tag = 'w';
    Add(s);
    s.brush = BLACK_BRUSH;
    s.frame = rec::FRect{2.0f, 1.0f, 2.5f, 1.5f};
    s.tag = 'k';
    Add(s);
    selection.selectionSheet = 3;
    description = ObjectDescription{};
    // Walked from the top, the first record of the buffer comes last.
    SelectInRectangle(0, 0, 1000, 600, 1);
    EXPECT_EQ(Selected(), "wk");
    EXPECT_EQ(current.curBrush, WHITE_BRUSH);
    EXPECT_EQ(selection.selectionSheet, 1);
    EXPECT_FALSE(description.descriptionLine1.empty());
}

// A 400-unit tile needs 400 / 8 = 50 bytes a row at one bit per pixel. With 450 bytes left, fewer
// than 8 rows fit and the tiles get thin; with 30 bytes not even one row fits.
TEST_F(HitTestTest, SelectionWindowWithLittleOrNoMemory) {
    Shape s;
    s.frame = rec::FRect{1.0f, 1.0f, 1.5f, 1.5f};
    s.tag = 'r';
    Add(s);
    s.kind = OB_TEXT;
    s.frame = rec::FRect{2.0f, 1.0f, 2.5f, 1.5f};
    s.tag = 't';
    Add(s);
    // Takes up the heap except for the given number of bytes. The caller has to free the block
    // before the next step.
    const auto leave = [](DWORD bytes) {
        return GlobalAlloc(GMEM_MOVEABLE, GlobalCompact(0) - bytes);
    };

    // Room for a few rows of a tile: the same selection, in thin tiles.
    HGLOBAL hog = leave(450);
    ASSERT_TRUE(hog);
    SelectInRectangle(0, 0, 1000, 600, 1);
    EXPECT_EQ(Selected(), "rt");
    EXPECT_GT(lastSelectTiling.tileHeight, 0);
    EXPECT_LT(lastSelectTiling.tileHeight, 8);
    GlobalFree(hog);
    SelectNone();

    // Not a row's worth: nothing is selected, and it ends.
    hog = leave(30);
    ASSERT_TRUE(hog);
    SelectInRectangle(0, 0, 1000, 600, 1);
    EXPECT_EQ(Selected(), "");
    EXPECT_EQ(lastSelectTiling.tiles, 0);
    GlobalFree(hog);

    // A failing block for each probe: the shape stays out, the text is in.
    platform::test::FailNextAllocations(100000);
    // Unlike the shortage above, the tiling goes ahead here and the loss shows in the single
    // shapes: one that needs its pixels examined is left out, while a text needs its box alone.
    SelectInRectangle(0, 0, 1000, 600, 1);
    EXPECT_EQ(Selected(), "t");
}

// Adds nothing to the fixture; it groups the edit copy tests under a name of their own with the
// same 150 units per inch.
class TrackedGeometryTest : public HitTestTest {};

// When x1 passes x2, both corners are exchanged and the flags go with them, so the drag keeps hold
// of the same point. Flipped across: {3, 1, 1, 2} with "X1 Y2" becomes {1, 2, 3, 1} with "X2 Y1",
// and ordering y then gives {1, 1, 3, 2} with "X2 Y2". A line stops after the first step, as
// ordering its y would tilt it the other way.
TEST_F(TrackedGeometryTest, NormalisesTheFrameAndSwapsTheFlags) {
    struct Case {
        const char* name;
        BYTE kind;
        rec::FRect frame;
        rec::FRect expected;
        const char* flagsBefore;
        const char* flagsAfter;
    };
    const auto set = [](const char* flags) {
        const std::string f = flags;
        tracking = TrackingState{};
        tracking.dragX1 = f.find("X1") != std::string::npos;
        tracking.dragY1 = f.find("Y1") != std::string::npos;
        tracking.dragX2 = f.find("X2") != std::string::npos;
        tracking.dragY2 = f.find("Y2") != std::string::npos;
    };
    const Case cases[] = {
        // A line's corners change places as a pair; its y stays unordered.
        {"line leftwards", OB_LINE, {3, 1, 1, 2}, {1, 2, 3, 1}, "X1 Y1", "X2 Y2"},
        {"line upwards", OB_LINE, {1, 2, 3, 1}, {1, 2, 3, 1}, "X2 Y2", "X2 Y2"},
        {"rectangle flipped", OB_RECTANGLE, {3, 2, 1, 1}, {1, 1, 3, 2}, "X1 Y1", "X2 Y2"},
        {"rectangle flipped up", OB_RECTANGLE, {1, 2, 3, 1}, {1, 1, 3, 2}, "X1 Y1", "X1 Y2"},
        // Exchanged as a pair, then ordered on y.
        {"rectangle flipped across", OB_RECTANGLE, {3, 1, 1, 2}, {1, 1, 3, 2}, "X1 Y2", "X2 Y2"},
    };
    for (const Case& c : cases) {
        Shape s;
        s.kind = c.kind;
        s.frame = c.frame;
        SetEditCopy(Record(s));
        set(c.flagsBefore);
        // 0 stands for a drag still going on, 1 for the release.
        UpdateTrackedGeometry(0);
        const Bytes r = EditCopy();
        EXPECT_EQ(rec::GetRect(r.data(), rec::kFrame), c.expected) << c.name;
        EXPECT_EQ(rec::GetRect(r.data(), rec::kBounds), c.expected) << c.name;
        EXPECT_EQ(Flags(), c.flagsAfter) << c.name;
    }
}

// During the drag a frame may shrink to nothing and grow again, so the kind must survive until the
// release. The first frame is 0.75 units on both axes and goes; the second has no height, but its
// 1.5 units of width are enough to keep it.
TEST_F(TrackedGeometryTest, AFrameOfOneUnitIsDeletedOnlyAtTheRelease) {
    Shape s;
    s.frame = rec::FRect{1.0f, 1.0f, 1.005f, 1.005f};  // 150 and 150.75 units
    SetEditCopy(Record(s));
    UpdateTrackedGeometry(0);
    EXPECT_EQ(EditCopy()[rec::kKind], OB_RECTANGLE);
    UpdateTrackedGeometry(1);
    EXPECT_EQ(EditCopy()[rec::kKind], OB_DELETED);

    s.frame = rec::FRect{1.0f, 1.0f, 1.01f, 1.0f};  // 151.5 units wide
    SetEditCopy(Record(s));
    UpdateTrackedGeometry(1);
    EXPECT_EQ(EditCopy()[rec::kKind], OB_RECTANGLE);
}

// The dragged point gives just a direction from the centre. (400, 300) is 100 units to the right,
// angle 0, and the start is put on the ellipse 150 units out, at 450 units or 3 inches.
TEST_F(TrackedGeometryTest, ArcStartAnglesFromTheDraggedPoint) {
    struct Case {
        std::uint16_t x, y;
        float angle;
        float sx, sy;  // put back on the ellipse
    };
    // Frame (1, 1)-(3, 3): centre (300, 300), half-axes 150.
    const Case cases[] = {
        {400, 300, 0.0f, 3.0f, 2.0f},
        {300, 400, 0.5f, 2.0f, 3.0f},
        {200, 300, 1.0f, 1.0f, 2.0f},
        {300, 200, 1.5f, 2.0f, 1.0f},
    };
    for (const Case& c : cases) {
        Shape s;
        s.kind = OB_ARC;
        s.frame = rec::FRect{1.0f, 1.0f, 3.0f, 3.0f};
        Bytes r = Record(s);
        // Differs from every expected angle, so the case that expects 0 cannot pass on the value
        // Record wrote.
        rec::SetFloat(r.data(), rec::kStartAngle, 0.25f);
        SetEditCopy(r);
        tracking = TrackingState{};
        tracking.dragArcStartX = tracking.dragArcStartY = 1;
        DragHandlesTo(c.x, c.y);
        const Bytes out = EditCopy();
        EXPECT_EQ(rec::GetFloat(out.data(), rec::kStartAngle), c.angle) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(rec::GetFloat(out.data(), rec::kArcStart), c.sx) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(rec::GetFloat(out.data(), rec::kArcStart + 4), c.sy) << c.x << "," << c.y;
        // The end and the frame stay.
        EXPECT_EQ(rec::GetFloat(out.data(), rec::kEndAngle), 1.5f);
        EXPECT_EQ(rec::GetRect(out.data(), rec::kFrame), s.frame);
    }
}

// The angles are kept and the points worked out again from the new frame. With its centre at (3,
// 2.5) inches, angle 0 gives (5, 2.5) and angle 1.5 gives (3, 1).
TEST_F(TrackedGeometryTest, ArcPointsFollowAResizedFrame) {
    Shape s;
    s.kind = OB_PIE;
    s.frame = rec::FRect{1.0f, 1.0f, 3.0f, 3.0f};
    SetEditCopy(Record(s));
    tracking = TrackingState{};
    tracking.dragX2 = tracking.dragY2 = 1;
    DragHandlesTo(750, 600);  // frame (1, 1)-(5, 4): centre (450, 375)
    const Bytes out = EditCopy();
    EXPECT_EQ(rec::GetRect(out.data(), rec::kFrame), (rec::FRect{1.0f, 1.0f, 5.0f, 4.0f}));
    EXPECT_EQ(rec::GetFloat(out.data(), rec::kStartAngle), 0.0f);
    EXPECT_FLOAT_EQ(rec::GetFloat(out.data(), rec::kArcStart), 5.0f);
    EXPECT_FLOAT_EQ(rec::GetFloat(out.data(), rec::kArcStart + 4), 2.5f);
    // The end straight above the centre, in floating point.
    EXPECT_NEAR(rec::GetFloat(out.data(), rec::kArcEnd), 3.0f, 1e-6);
    EXPECT_FLOAT_EQ(rec::GetFloat(out.data(), rec::kArcEnd + 4), 1.0f);
}

// Turned by 90 degrees, the frame's x runs down the screen and its y runs to the left. Pulling the
// first corner 20 down therefore takes 20 units off the width, and 30 left takes 30 off the
// height. As that corner is also the pivot, the frame has to be shifted so the far corner stays
// put.
TEST_F(TrackedGeometryTest, TurnedRectangleKeepsItsOppositeCornerOnScreen) {
    Shape s;
    s.angle = 90;
    const Bytes before = Record(s);
    const POINT corner = TurnedCorner(before, 3.0f, 2.0f);
    SetEditCopy(before);
    tracking = TrackingState{};
    tracking.dragX1 = tracking.dragY1 = 1;
    // The top-left handle sits at (150, 150); pull it 30 left, 20 down.
    DragHandlesTo(120, 170);
    const Bytes after = EditCopy();
    const rec::FRect f = rec::GetRect(after.data(), rec::kFrame);
    EXPECT_NEAR(f.x2 - f.x1, 2.0f - 20.0f / 150, 1e-4);  // screen y is the frame's x
    EXPECT_NEAR(f.y2 - f.y1, 1.0f - 30.0f / 150, 1e-4);
    const POINT moved = TurnedCorner(after, f.x2, f.y2);
    // One unit of slack, because TurnedCorner truncates both positions.
    EXPECT_LE(std::abs(moved.x - corner.x), 1);
    EXPECT_LE(std::abs(moved.y - corner.y), 1);
}

TEST_F(TrackedGeometryTest, UnturnedDragMovesOnlyTheFlaggedCoordinates) {
    Shape s;
    SetEditCopy(Record(s));
    tracking = TrackingState{};
    tracking.dragX1 = 1;
    // 75 units are 0.5 inches. The 999 has no effect because no y flag is set.
    DragHandlesTo(75, 999);
    EXPECT_EQ(rec::GetRect(EditCopy().data(), rec::kFrame), (rec::FRect{0.5f, 1.0f, 3.0f, 2.0f}));
    // Far out, the unsigned working point still lands on this side.
    DragHandlesTo(65535, 999);
    // The dragged edge went past x2 = 3, so the two changed places and the flag moved to X2. Read
    // as a signed word, 65535 would be -1 and the edge would have landed on the left instead.
    const rec::FRect f = rec::GetRect(EditCopy().data(), rec::kFrame);
    EXPECT_EQ(f.x1, 3.0f);
    EXPECT_FLOAT_EQ(f.x2, 65535.0f / 150);
    EXPECT_EQ(Flags(), "X2");
}

// The point is changed in place, so the second call starts from the turned point and has to bring
// it back to (2, 1).
TEST(RotatePointAbout, TurnsClockwiseOnTheScreen) {
    double x = 2.0;
    double y = 1.0;
    RotatePointAbout(1.0, 1.0, x, y, 3.141592654 / 2);
    EXPECT_NEAR(x, 1.0, 1e-9);
    EXPECT_NEAR(y, 2.0, 1e-9);
    RotatePointAbout(1.0, 1.0, x, y, -3.141592654 / 2);
    EXPECT_NEAR(x, 2.0, 1e-9);
    EXPECT_NEAR(y, 1.0, 1e-9);
}

// The result counts half turns, with y downward. It is not brought into one range: straight up
// gives 1.5, while up and to the left gives -0.75, the same direction as 1.25. A point on the
// centre itself counts as lying to the left.
TEST(AngleOf, AxesAndQuadrants) {
    EXPECT_EQ(AngleOf(5, 0), 0.0f);
    EXPECT_EQ(AngleOf(-5, 0), 1.0f);
    EXPECT_EQ(AngleOf(0, 0), 1.0f);
    EXPECT_EQ(AngleOf(0, 5), 0.5f);
    EXPECT_EQ(AngleOf(0, -5), 1.5f);
    EXPECT_FLOAT_EQ(AngleOf(5, 5), 0.25f);
    EXPECT_FLOAT_EQ(AngleOf(-5, -5), -0.75f);
}

}  // namespace
