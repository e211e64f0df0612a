// The view's mouse through the message loop: drawing every kind, clicks,
// Shift-clicks, moves, resizes, selection windows, auto-scroll, the text
// hand-over, undo of each operation and the outline left on the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/object_buffer.h"
#include "model/object_record.h"
#include "model/pending_changes.h"
#include "model/selection.h"
#include "model/undo.h"
#include "platform/harness/harness.h"
#include "platform/windowing/window.h"
#include "state/app.h"
#include "tests/view/mouse_fixture.h"
#include "view/handles.h"
#include "view/mouse.h"
#include "view/view_modes.h"
#include "view/view_transform.h"

namespace {

using mousetest::Bytes;
using mousetest::MouseFixture;
using mousetest::Shape;
using mousetest::textDialogCalls;
using mousetest::toolsChangedPosts;

constexpr double kPi = 3.141592654;

class MouseTest : public MouseFixture {};

// Device units as inches at 150 units per inch.
float In(int units) {
    return static_cast<float>(units) / 150.0f;
}

// Bounds that are the box of an unturned frame in whole device units.
void ExpectUnitBox(const rec::FRect& bounds, const rec::FRect& frame) {
    const float unit = 1.0f / 150.0f;
    EXPECT_NEAR(bounds.x1, frame.x1, unit);
    EXPECT_NEAR(bounds.y1, frame.y1, unit);
    EXPECT_NEAR(bounds.x2, frame.x2, unit);
    EXPECT_NEAR(bounds.y2, frame.y2, unit);
    for (const float v : {bounds.x1, bounds.y1, bounds.x2, bounds.y2}) {
        EXPECT_FLOAT_EQ(std::round(v * 150.0f) / 150.0f, v) << "not on a whole unit";
    }
}

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

void ExpectFrame(const rec::FRect& got, int x1, int y1, int x2, int y2) {
    EXPECT_FLOAT_EQ(got.x1, In(x1));
    EXPECT_FLOAT_EQ(got.y1, In(y1));
    EXPECT_FLOAT_EQ(got.x2, In(x2));
    EXPECT_FLOAT_EQ(got.y2, In(y2));
}

// ---------------------------------------------------------------------------
// Drawing each kind by press, drag and release.

struct KindCase {
    const char* name;
    BYTE kind;
    std::uint16_t length;
};

const KindCase kKinds[] = {
    {"Text", OB_TEXT, 143},
    {"Line", OB_LINE, 71},
    {"Rectangle", OB_RECTANGLE, 71},
    {"RoundRect", OB_RRECTANGLE, 79},
    {"Ellipse", OB_ELLIPSE, 71},
    {"Arc", OB_ARC, 95},
    {"Pie", OB_PIE, 95},
    {"Chord", OB_CHORD, 95},
};

class DrawEachKind : public MouseFixture, public ::testing::WithParamInterface<KindCase> {};

TEST_P(DrawEachKind, TheRecordTakesTheCurrentAttributesAndTheDraggedFrame) {
    const KindCase& c = GetParam();
    settings.sheetCount = 2;
    current.currentSheet = 2;
    current.currentKind = c.kind;
    current.curBrush = LTGRAY_BRUSH;
    current.curPenStyle = PS_DASHDOT;
    current.curPenWidth = 2;
    current.curBkMode = OPAQUE;
    current.curRop2 = R2_MASKPEN;
    std::strcpy(current.curFaceName, "Courier");
    current.curPointSize8 = 160;
    current.curBold = 1;
    current.curUnderline = 1;
    current.curJustifyLeft = 0;
    current.curJustifyRight = 1;
    current.curCharSet = 2;

    Drag({{150, 150}, {300, 200}, {450, 300}});

    ExpectIdle();
    ASSERT_EQ(objects.objectBytesUsed, c.length);
    EXPECT_EQ(objects.lastCreatedOffset, 0u);
    const Bytes b = Buffer();
    const BYTE* r = b.data();
    EXPECT_EQ(rec::GetByte(r, rec::kKind), c.kind);
    EXPECT_EQ(rec::Length(r), c.length);
    EXPECT_EQ(rec::TrailingLength(r), c.length);
    EXPECT_EQ(b[c.length], OB_END);
    EXPECT_EQ(rec::GetUWord(r, rec::kSelected), 0);
    EXPECT_EQ(rec::GetUWord(r, rec::kHeld), 0);
    EXPECT_EQ(rec::GetUWord(r, rec::kBrush), LTGRAY_BRUSH);
    EXPECT_EQ(rec::GetUWord(r, rec::kPenStyle), PS_DASHDOT);
    EXPECT_EQ(rec::GetUWord(r, rec::kPenWidth), 2);
    EXPECT_EQ(rec::GetUWord(r, rec::kBkMode), OPAQUE);
    EXPECT_EQ(rec::GetUWord(r, rec::kRop2), R2_MASKPEN);
    EXPECT_EQ(rec::GetUWord(r, rec::kReserved17), 0);
    EXPECT_EQ(rec::GetUWord(r, rec::kReserved19), 0);
    EXPECT_EQ(rec::GetDWord(r, rec::kReserved25), 0u);
    EXPECT_EQ(rec::GetUWord(r, rec::kReserved29), 0);
    EXPECT_EQ(rec::GetUWord(r, rec::kReserved31), 0);
    EXPECT_EQ(rec::GetFloat(r, rec::kReserved33), 1.0f);
    EXPECT_EQ(rec::GetWord(r, rec::kAngle), 0);
    EXPECT_EQ(rec::GetWord(r, rec::kSheet), 2);
    ExpectFrame(rec::GetRect(r, rec::kFrame), 150, 150, 450, 300);
    EXPECT_EQ(rec::GetRect(r, rec::kBounds), rec::GetRect(r, rec::kFrame));

    switch (c.kind) {
        case OB_TEXT:
            EXPECT_STREQ(reinterpret_cast<const char*>(r + rec::kFaceName), "Courier");
            EXPECT_EQ(rec::GetUWord(r, rec::kPointSize8), 160);
            EXPECT_EQ(rec::GetUWord(r, rec::kBold), 1);
            EXPECT_EQ(rec::GetUWord(r, rec::kItalic), 0);
            EXPECT_EQ(rec::GetUWord(r, rec::kUnderline), 1);
            EXPECT_EQ(rec::GetUWord(r, rec::kStrikeout), 0);
            EXPECT_EQ(rec::GetUWord(r, rec::kJustifyLeft), 0);
            EXPECT_EQ(rec::GetUWord(r, rec::kJustifyCenter), 0);
            EXPECT_EQ(rec::GetUWord(r, rec::kJustifyRight), 1);
            EXPECT_EQ(rec::GetByte(r, rec::kCharSet), 2);
            EXPECT_STREQ(reinterpret_cast<const char*>(r + rec::kText), "Enter new Text HERE...");
            break;
        case OB_RRECTANGLE:
            EXPECT_EQ(rec::GetFloat(r, rec::kCornerWidth), 0.125f);
            EXPECT_EQ(rec::GetFloat(r, rec::kCornerHeight), 0.125f);
            break;
        case OB_ARC:
        case OB_PIE:
        case OB_CHORD:
            EXPECT_EQ(rec::GetFloat(r, rec::kStartAngle), 0.25f);
            EXPECT_EQ(rec::GetFloat(r, rec::kEndAngle), -0.25f);
            break;
        default:
            break;
    }
    EXPECT_EQ(UndoMenuText(), UndoText("Add"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DrawEachKind, ::testing::ValuesIn(kKinds), CaseName<KindCase>);

// An arc dragged from (1, 1) to (3, 2) inches: on the ellipse inscribed in
// that frame (half axes 150 and 75 units about (300, 225)), its start at 45
// and its end at -45 degrees.
class ArcFromTheDrag : public MouseFixture, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ArcFromTheDrag, StartsAt45AndEndsAtMinus45Degrees) {
    current.currentKind = GetParam().kind;
    Drag({{150, 150}, {260, 190}, {450, 300}});

    const Bytes r = RecordAt(0);
    ASSERT_EQ(r.size(), rec::kArcLength);
    ExpectFrame(rec::GetRect(r.data(), rec::kFrame), 150, 150, 450, 300);
    EXPECT_EQ(rec::GetFloat(r.data(), rec::kStartAngle), 0.25f);
    EXPECT_EQ(rec::GetFloat(r.data(), rec::kEndAngle), -0.25f);
    // The start point on whole units: 300 + trunc(150 cos 45 degrees) = 406 and
    // 225 + trunc(75 sin 45 degrees) = 278.
    EXPECT_FLOAT_EQ(rec::GetFloat(r.data(), rec::kArcStart), In(406));
    EXPECT_FLOAT_EQ(rec::GetFloat(r.data(), rec::kArcStart + 4), In(278));
    // The end point without rounding to a unit.
    const double t = -0.25 * kPi;
    EXPECT_FLOAT_EQ(rec::GetFloat(r.data(), rec::kArcEnd),
                    static_cast<float>((300 + 150 * std::cos(t)) / 150.0));
    EXPECT_FLOAT_EQ(rec::GetFloat(r.data(), rec::kArcEnd + 4),
                    static_cast<float>((225 + 75 * std::sin(t)) / 150.0));
    // Their parametric angles: the offset from the centre scaled by the
    // other half axis.
    const auto angle = [&](std::uint32_t at) {
        const double u = (rec::GetFloat(r.data(), at) * 150.0 - 300) * 75;
        const double v = (rec::GetFloat(r.data(), at + 4) * 150.0 - 225) * 150;
        return std::atan2(v, u) / kPi * 180.0;
    };
    EXPECT_NEAR(angle(rec::kArcStart), 45.0, 0.5);
    EXPECT_NEAR(angle(rec::kArcEnd), -45.0, 0.5);
}

const KindCase kArcKinds[] = {
    {"Arc", OB_ARC, 95},
    {"Pie", OB_PIE, 95},
    {"Chord", OB_CHORD, 95},
};
INSTANTIATE_TEST_SUITE_P(Arcs, ArcFromTheDrag, ::testing::ValuesIn(kArcKinds), CaseName<KindCase>);

// A press and release at one spot leaves a deleted record and nothing on
// the screen; the next undoable operation purges it.
class ClickWithoutDrag : public MouseFixture, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ClickWithoutDrag, LeavesADeletedRecordAndNothingVisible) {
    const KindCase& c = GetParam();
    current.currentKind = c.kind;
    const harness::Image blank = Screen();

    Click(300, 200);

    ExpectIdle();
    const Bytes r = RecordAt(0);
    ASSERT_EQ(r.size(), c.length);
    EXPECT_EQ(rec::GetByte(r.data(), rec::kKind), OB_DELETED);
    EXPECT_EQ(objects.objectBytesUsed, c.length);
    ExpectSameImage(Screen(), blank);
    // A deleted text gets no dialog.
    EXPECT_TRUE(textDialogCalls.empty());

    current.currentKind = OB_RECTANGLE;
    Drag({{150, 150}, {300, 300}});
    EXPECT_EQ(objects.objectBytesUsed, rec::kPlainLength);
    EXPECT_EQ(rec::GetByte(RecordAt(0).data(), rec::kKind), OB_RECTANGLE);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ClickWithoutDrag, ::testing::ValuesIn(kKinds), CaseName<KindCase>);

// The second corner may reach one unit past the sheet's last: a rectangle
// dragged out past the right edge of a view that shows the whole 7-inch
// sheet ends at 7.0 inches, and the sheet grows to 7.5 inches.
TEST_F(MouseTest, ARectanglePastTheSheetsRightEdgeGrowsTheSheet) {
    Relayout(7.0f, 2.0f, 1100, 400);
    ASSERT_EQ(view.visibleRight, 1050);
    current.currentKind = OB_RECTANGLE;
    harness::ClearMessageBoxes();

    Press(900, 150);
    Move(1000, 200);
    MovePixel(1100, 250);
    ReleasePixel(1100, 250);

    ExpectIdle();
    const rec::FRect f = FrameAt(0);
    EXPECT_EQ(f.x2, 7.0f);
    ExpectFrame(f, 900, 150, 1050, 251);
    EXPECT_EQ(settings.sheetWidth, 7.5f);
    EXPECT_EQ(settings.sheetWidthUnits, 1125);
    ASSERT_EQ(harness::MessageBoxes().size(), 1u);
    EXPECT_EQ(harness::MessageBoxes()[0].text,
              "Objects are outside of the sheet borders,\nNeed to increase the sheet size.");
    EXPECT_EQ(harness::MessageBoxes()[0].caption, "Quillmar - NOTE");
}

// ---------------------------------------------------------------------------
// The frame is normalised while dragging: x1 <= x2 always, y1 <= y2 for all
// but lines, whose end points change places as a pair.

struct NormaliseCase {
    const char* name;
    BYTE kind;
    std::vector<POINT> path;
    RECT frame;  // x1, y1, x2, y2 in device units
    bool snap = false;
};

const NormaliseCase kNormalise[] = {
    {"RectangleUpAndLeft",
     OB_RECTANGLE,
     {{450, 300}, {300, 225}, {150, 150}},
     {150, 150, 450, 300}},
    {"RectangleUpAndRight", OB_RECTANGLE, {{150, 300}, {450, 150}}, {150, 150, 450, 300}},
    {"EllipseDownAndLeft", OB_ELLIPSE, {{450, 150}, {150, 300}}, {150, 150, 450, 300}},
    {"RectangleCrossingBack",
     OB_RECTANGLE,
     {{300, 225}, {150, 150}, {450, 300}},
     {300, 225, 450, 300}},
    {"ZeroWidthRectangleStays", OB_RECTANGLE, {{150, 150}, {150, 300}}, {150, 150, 150, 300}},
    {"LineUpAndLeft", OB_LINE, {{450, 300}, {150, 150}}, {150, 150, 450, 300}},
    {"LineDownAndLeftRises", OB_LINE, {{450, 150}, {150, 300}}, {150, 300, 450, 150}},
    {"LineUpAndRightRises", OB_LINE, {{150, 300}, {450, 150}}, {150, 300, 450, 150}},
    {"HorizontalLine", OB_LINE, {{150, 225}, {450, 225}}, {150, 225, 450, 225}},
    {"LineCrossingBack", OB_LINE, {{300, 225}, {150, 300}, {450, 150}}, {300, 225, 450, 150}},
    // On the 18.75-unit snap grid 152 and 148 round to 150, 445 to 450, 305 to 300.
    {"SnappedRectangle", OB_RECTANGLE, {{152, 148}, {445, 305}}, {150, 150, 450, 300}, true},
};

class NormalisedFrame : public MouseFixture, public ::testing::WithParamInterface<NormaliseCase> {};

TEST_P(NormalisedFrame, CornersInOrder) {
    const NormaliseCase& c = GetParam();
    settings.snapOn = c.snap ? 1 : 0;
    current.currentKind = c.kind;
    Drag(c.path);

    const Bytes r = RecordAt(0);
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(rec::GetByte(r.data(), rec::kKind), c.kind);
    ExpectFrame(rec::GetRect(r.data(), rec::kFrame), c.frame.left, c.frame.top, c.frame.right,
                c.frame.bottom);
    EXPECT_EQ(rec::GetRect(r.data(), rec::kBounds), rec::GetRect(r.data(), rec::kFrame));
}

INSTANTIATE_TEST_SUITE_P(Drags, NormalisedFrame, ::testing::ValuesIn(kNormalise),
                         CaseName<NormaliseCase>);

// ---------------------------------------------------------------------------
// Clicks on objects: A at (1, 1)-(2, 2) inches, B at (3, 1)-(4, 2).

constexpr POINT kInA{225, 225};
constexpr POINT kInB{525, 225};

struct ClickCase {
    const char* name;
    bool aSelected, bSelected;
    bool onA;
    bool shift;
    bool aAfter, bAfter;
    const char* undoName;
};

const ClickCase kClicks[] = {
    {"ClickSelectsIt", false, false, true, false, true, false, "Select"},
    {"ClickOnAnotherReplacesTheSelection", true, false, false, false, false, true, "Select"},
    {"ShiftClickAddsIt", true, false, false, true, true, true, "Select"},
    {"ShiftClickRemovesIt", true, true, true, true, false, true, "Move"},
    {"SecondClickMakesItTheSelectionAlone", true, true, true, false, true, false, "Move"},
};

class ClickOnObject : public MouseFixture, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickOnObject, SelectsTheClickedObject) {
    const ClickCase& c = GetParam();
    const std::uint32_t a = Add(Shape{.frame = {1, 1, 2, 2}, .selected = c.aSelected});
    const std::uint32_t b = Add(Shape{.frame = {3, 1, 4, 2}, .selected = c.bSelected});
    Show();
    const Bytes before = Buffer();

    const POINT at = c.onA ? kInA : kInB;
    Click(at.x, at.y, c.shift);

    ExpectIdle();
    EXPECT_EQ(SelectedAt(a), c.aAfter);
    EXPECT_EQ(SelectedAt(b), c.bAfter);
    UpdateSelectionSummary();
    EXPECT_EQ(selection.selectedCount, (c.aAfter ? 1 : 0) + (c.bAfter ? 1 : 0));
    // Nothing moved, nothing is left held.
    EXPECT_EQ(FrameAt(a), (rec::FRect{1, 1, 2, 2}));
    EXPECT_EQ(FrameAt(b), (rec::FRect{3, 1, 4, 2}));
    EXPECT_EQ(rec::GetUWord(RecordAt(a).data(), rec::kHeld), 0);
    EXPECT_EQ(rec::GetUWord(RecordAt(b).data(), rec::kHeld), 0);
    EXPECT_EQ(UndoMenuText(), UndoText(c.undoName));
    UndoCommand();
    EXPECT_EQ(Buffer(), before);
}

INSTANTIATE_TEST_SUITE_P(Clicks, ClickOnObject, ::testing::ValuesIn(kClicks), CaseName<ClickCase>);

// ---------------------------------------------------------------------------
// Dragging a selected object: under 3 units on both axes it is a click,
// else every selected object moves by the (snapped) pointer offset.

struct DragCase {
    const char* name;
    bool snap;
    POINT to;  // from kInA
    bool click;
    int dx, dy;
};

const DragCase kDrags[] = {
    {"TwoUnitsIsAClick", false, {227, 227}, true, 0, 0},
    {"TwoUnitsBackIsAClick", false, {223, 223}, true, 0, 0},
    {"ThreeUnitsRightMoves", false, {228, 225}, false, 3, 0},
    {"ThreeUnitsUpMoves", false, {225, 222}, false, 0, -3},
    {"ThreeOnOneAxisMoves", false, {227, 228}, false, 2, 3},
    // 225 snaps to 12 x 18.75 = 225, 240 to trunc(13 x 18.75) = 243, 229 to 225.
    {"SnappedMove", true, {240, 229}, false, 18, 0},
    // 230 snaps back to 225: no offset at all.
    {"SnappedSmallDragIsAClick", true, {230, 230}, true, 0, 0},
};

class DragSelection : public MouseFixture, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragSelection, ClickOrMoveOfEverySelectedObject) {
    const DragCase& c = GetParam();
    settings.snapOn = c.snap ? 1 : 0;
    const std::uint32_t a = Add(Shape{.frame = {1, 1, 2, 2}, .selected = true});
    const std::uint32_t b = Add(Shape{.frame = {3, 1, 4, 2}, .selected = true});
    Show();

    Drag({kInA, {(kInA.x + c.to.x) / 2, (kInA.y + c.to.y) / 2}, c.to});

    ExpectIdle();
    const float dx = In(c.dx);
    const float dy = In(c.dy);
    EXPECT_EQ(FrameAt(a), (rec::FRect{1 + dx, 1 + dy, 2 + dx, 2 + dy}));
    EXPECT_EQ(FrameAt(b), (rec::FRect{3 + dx, 1 + dy, 4 + dx, 2 + dy}));
    // The release makes the bounds the box of the frame's whole units.
    ExpectUnitBox(BoundsAt(a), FrameAt(a));
    ExpectUnitBox(BoundsAt(b), FrameAt(b));
    EXPECT_TRUE(SelectedAt(a));
    // A click makes the pressed object the selection alone.
    EXPECT_EQ(SelectedAt(b), !c.click);
    EXPECT_EQ(UndoMenuText(), UndoText("Move"));
}

INSTANTIATE_TEST_SUITE_P(Drags, DragSelection, ::testing::ValuesIn(kDrags), CaseName<DragCase>);

// ---------------------------------------------------------------------------
// With snapping off the moved selection stays on the sheet: its box keeps
// left >= 1 and right <= the sheet's extent + 1. A sheet of 3 by 2 inches
// (450 by 300 units) fits the view; the selection is (150, 75)-(301, 226).

struct KeepCase {
    const char* name;
    POINT pointerPixel;
    RECT box;  // the moved selection's box in device units, right and bottom exclusive
};

const KeepCase kKeep[] = {
    {"FarLeftAndAbove", {-50, -50}, {1, 1, 152, 152}},
    {"AtTheTopLeftPixel", {0, 0}, {1, 1, 152, 152}},
    {"FarRightAndBelow", {500, 400}, {300, 150, 451, 301}},
};

class MoveKeptOnSheet : public MouseFixture, public ::testing::WithParamInterface<KeepCase> {};

TEST_P(MoveKeptOnSheet, TheBoxStaysWithinTheSheet) {
    const KeepCase& c = GetParam();
    Relayout(3.0f, 2.0f, 600, 400);
    ASSERT_EQ(settings.sheetWidthUnits, 450);
    ASSERT_EQ(settings.sheetHeightUnits, 300);
    const std::uint32_t a = Add(Shape{.frame = {1.0f, 0.5f, 2.0f, 1.5f}, .selected = true});
    Show();
    ASSERT_EQ(selection.selectionRect.left, 150);
    ASSERT_EQ(selection.selectionRect.right, 301);

    Press(225, 150);
    Move(200, 140);
    MovePixel(c.pointerPixel.x, c.pointerPixel.y);
    ReleasePixel(c.pointerPixel.x, c.pointerPixel.y);

    ExpectIdle();
    // The offset the move applied, in whole units.
    const rec::FRect f = FrameAt(a);
    const int dx = static_cast<int>(std::lround((f.x1 - 1.0f) * 150.0));
    const int dy = static_cast<int>(std::lround((f.y1 - 0.5f) * 150.0));
    EXPECT_EQ(150 + dx, c.box.left);
    EXPECT_EQ(75 + dy, c.box.top);
    EXPECT_EQ(301 + dx, c.box.right);
    EXPECT_EQ(226 + dy, c.box.bottom);
    // What the summary makes of it stays on the sheet.
    UpdateSelectionSummary();
    EXPECT_GE(selection.selectionRect.left, 0);
    EXPECT_GE(selection.selectionRect.top, 0);
    EXPECT_LE(selection.selectionRect.right, 450 + 1);
    EXPECT_LE(selection.selectionRect.bottom, 300 + 1);
}

INSTANTIATE_TEST_SUITE_P(Edges, MoveKeptOnSheet, ::testing::ValuesIn(kKeep), CaseName<KeepCase>);

// ---------------------------------------------------------------------------

TEST_F(MouseTest, APressOnEmptySpaceWithAddModeOffDoesNothing) {
    modes.addMode = 0;
    Add(Shape{.frame = {1, 1, 2, 2}, .selected = true});
    Show();
    const Bytes before = Buffer();
    const harness::Image screen = Screen();

    Drag({{450, 300}, {500, 350}, {550, 380}});

    ExpectIdle();
    EXPECT_EQ(Buffer(), before);
    EXPECT_EQ(undo.undoAvailable, 0);
    EXPECT_EQ(UndoMenuText(), "&Undo\tAlt+BkSp");
    ExpectSameImage(Screen(), screen);
}

// ---------------------------------------------------------------------------
// Selection windows over A (1, 1)-(2, 2) inches, selected at first, and an
// ellipse B (3, 1)-(3.5, 1.5). The objects window hears of the window's end
// and, when something was caught, of the caught objects' attributes and of
// select mode being switched on: at least three posts then, one otherwise.

struct WindowCase {
    const char* name;
    std::vector<POINT> path;
    bool aAfter, bAfter;
    WORD selectModeAfter;
};

const WindowCase kWindows[] = {
    {"OnePointSelectsNothing", {{225, 225}, {225, 225}}, false, false, 0},
    {"EmptyAreaSelectsNothing", {{320, 250}, {450, 300}, {590, 350}}, false, false, 0},
    {"CatchesOne", {{100, 100}, {350, 350}}, true, false, 1},
    {"CatchesBoth", {{100, 100}, {300, 200}, {590, 350}}, true, true, 1},
    {"DraggedUpAndLeft", {{590, 350}, {100, 100}}, true, true, 1},
};

class SelectionWindow : public MouseFixture, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(SelectionWindow, SelectsWhatItCatchesAndEndsTheMode) {
    const WindowCase& c = GetParam();
    const std::uint32_t a = Add(Shape{.frame = {1, 1, 2, 2}, .selected = true});
    const std::uint32_t b = Add(Shape{.kind = OB_ELLIPSE, .frame = {3.0f, 1.0f, 3.5f, 1.5f}});
    Show();
    const Bytes before = Buffer();
    modes.selectBoxMode = 1;
    modes.selectMode = 0;
    toolsChangedPosts = 0;

    Drag(c.path);

    ExpectIdle();
    EXPECT_EQ(modes.selectBoxMode, 0);
    EXPECT_EQ(modes.selectMode, c.selectModeAfter);
    EXPECT_EQ(SelectedAt(a), c.aAfter);
    EXPECT_EQ(SelectedAt(b), c.bAfter);
    EXPECT_EQ(selection.selectedCount, (c.aAfter ? 1 : 0) + (c.bAfter ? 1 : 0));
    if (c.aAfter || c.bAfter) {
        EXPECT_GE(toolsChangedPosts, 3);
    } else {
        EXPECT_EQ(toolsChangedPosts, 1);
    }
    // Nothing but the selection changed.
    EXPECT_EQ(FrameAt(a), (rec::FRect{1, 1, 2, 2}));
    EXPECT_EQ(objects.objectBytesUsed, before.size() - 1);
    EXPECT_EQ(UndoMenuText(), UndoText("SelectBox"));
    UndoCommand();
    EXPECT_EQ(Buffer(), before);
}

INSTANTIATE_TEST_SUITE_P(Windows, SelectionWindow, ::testing::ValuesIn(kWindows),
                         CaseName<WindowCase>);

// ---------------------------------------------------------------------------
// Auto-scroll: the pointer held outside the view during a drag scrolls an
// eighth of an inch (18 units) every 200 ms, up to the end of the sheet, and
// the drag follows. The sheet is 1050 by 1500 units in a view of 600 by 400,
// so scrollX runs from 1 to 450 and scrollY from 1 to 1100.

struct ScrollCase {
    const char* name;
    bool horizontal;
    int start;            // scroll origin on that axis
    POINT pointerPixel;   // outside the view
    int expected[4];      // after each tick
    float draggedCorner;  // the line's corner that followed the pointer, inches
};

const ScrollCase kScrolls[] = {
    {"Left", true, 55, {-20, 100}, {37, 19, 1, 1}, In(1)},
    {"Up", false, 55, {100, -20}, {37, 19, 1, 1}, In(1)},
    {"Right", true, 409, {620, 100}, {427, 445, 450, 450}, 7.0f},
    {"Down", false, 1069, {100, 420}, {1087, 1100, 1100, 1100}, 10.0f},
};

class AutoScroll : public MouseFixture, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(AutoScroll, ScrollsEvery200MillisecondsToTheSheetsEnd) {
    const ScrollCase& c = GetParam();
    ScrollTo(c.horizontal ? c.start : 1, c.horizontal ? 1 : c.start);
    const std::int16_t& scroll = c.horizontal ? view.scrollX : view.scrollY;
    ASSERT_EQ(scroll, c.start);

    const int pressX = view.scrollX + 100;
    const int pressY = view.scrollY + 100;
    Press(pressX, pressY);
    MovePixel(c.pointerPixel.x, c.pointerPixel.y);
    ASSERT_EQ(GetCapture(), app.hwndView);
    harness::Advance(199);
    EXPECT_EQ(scroll, c.start) << "before the first 200 ms";
    harness::Advance(1);
    EXPECT_EQ(scroll, c.expected[0]);
    for (int i = 1; i < 4; ++i) {
        harness::Advance(200);
        EXPECT_EQ(scroll, c.expected[i]) << "tick " << i + 1;
    }
    ReleasePixel(c.pointerPixel.x, c.pointerPixel.y);
    ExpectIdle();
    harness::Advance(1000);
    EXPECT_EQ(scroll, c.expected[3]) << "timer 1 outlived the drag";

    // The line's far corner followed the scrolled view to its edge; a line
    // dragged leftwards has its corners exchanged.
    const rec::FRect f = FrameAt(0);
    if (c.horizontal) {
        EXPECT_FLOAT_EQ(c.expected[3] == 1 ? f.x1 : f.x2, c.draggedCorner);
        EXPECT_FLOAT_EQ(c.expected[3] == 1 ? f.x2 : f.x1, In(pressX));
    } else {
        EXPECT_FLOAT_EQ(f.y2, c.draggedCorner);
        EXPECT_FLOAT_EQ(f.y1, In(pressY));
    }
}

INSTANTIATE_TEST_SUITE_P(Directions, AutoScroll, ::testing::ValuesIn(kScrolls),
                         CaseName<ScrollCase>);

// ---------------------------------------------------------------------------
// Resizing a turned rectangle (2, 1.5)-(3, 2) inches by its top-left handle:
// that corner, the centre of turning, follows the pointer, and the opposite
// corner stays where it was on the screen.

struct TurnCase {
    const char* name;
    std::int16_t angle;
};

const TurnCase kTurns[] = {
    {"Unturned", 0}, {"Turned30", 30}, {"Turned90", 90}, {"Turned180", 180}, {"Turned270", 270},
};

// Where a point of the unturned frame shows on the screen, in inches.
void OnScreen(const rec::FRect& frame, std::int16_t angle, double& x, double& y) {
    RotatePointAbout(frame.x1, frame.y1, x, y, angle / 180.0 * kPi);
}

class ResizeTurned : public MouseFixture, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(ResizeTurned, TheOppositeCornerStaysOnTheScreen) {
    const TurnCase& c = GetParam();
    const rec::FRect start{2.0f, 1.5f, 3.0f, 2.0f};
    const std::uint32_t t = Add(Shape{.frame = start, .selected = true, .angle = c.angle});
    UpdateRotatedBounds();
    Show();
    double farX = start.x2, farY = start.y2;
    OnScreen(start, c.angle, farX, farY);

    // The handle (X1, Y1) is the centre of turning itself.
    Drag({{300, 225}, {290, 215}, {280, 205}});

    ExpectIdle();
    const Bytes r = RecordAt(t);
    EXPECT_EQ(rec::GetWord(r.data(), rec::kAngle), c.angle);
    EXPECT_TRUE(SelectedAt(t));
    const rec::FRect f = rec::GetRect(r.data(), rec::kFrame);
    EXPECT_NEAR(f.x1, In(280), 1e-5);
    EXPECT_NEAR(f.y1, In(205), 1e-5);
    double x = f.x2, y = f.y2;
    OnScreen(f, c.angle, x, y);
    EXPECT_NEAR(x, farX, 1e-4);
    EXPECT_NEAR(y, farY, 1e-4);
    // The size changed.
    EXPECT_GT(std::abs((f.x2 - f.x1) - 1.0f) + std::abs((f.y2 - f.y1) - 0.5f), 0.1f);
    EXPECT_EQ(UndoMenuText(), UndoText("Re-Size"));
}

INSTANTIATE_TEST_SUITE_P(Angles, ResizeTurned, ::testing::ValuesIn(kTurns), CaseName<TurnCase>);

// ---------------------------------------------------------------------------
// The text hand-over.

TEST_F(MouseTest, CreatingATextOpensItsDialogAtTheRelease) {
    Add(Shape{.frame = {4.0f, 2.0f, 5.0f, 2.5f}});
    Show();
    current.currentKind = OB_TEXT;

    Press(150, 150);
    Move(300, 200);
    Move(450, 300);
    EXPECT_TRUE(textDialogCalls.empty()) << "opened before the release";
    Release(450, 300);

    ASSERT_EQ(textDialogCalls.size(), 1u);
    EXPECT_EQ(textDialogCalls[0].offset, rec::kPlainLength);
    EXPECT_EQ(textDialogCalls[0].kind, OB_TEXT);
    EXPECT_FALSE(textDialogCalls[0].captured);
    EXPECT_FALSE(textDialogCalls[0].tracking);
    EXPECT_EQ(tracking.editTextPending, 0);
}

struct TextClickCase {
    const char* name;
    bool selected;
    WORD editTextOnSelect;
    std::size_t openedAtPress;
    std::size_t openedAtRelease;
};

const TextClickCase kTextClicks[] = {
    {"UnselectedOpensAtOnce", false, 1, 1, 1},
    {"UnselectedWithoutEditTextOnSelect", false, 0, 0, 0},
    {"SelectedOpensAfterTheRelease", true, 1, 0, 1},
    {"SelectedWithoutEditTextOnSelect", true, 0, 0, 0},
};

class ClickOnText : public MouseFixture, public ::testing::WithParamInterface<TextClickCase> {};

TEST_P(ClickOnText, OpensTheDialogAtTheRightMoment) {
    const TextClickCase& c = GetParam();
    modes.editTextOnSelect = c.editTextOnSelect;
    Add(Shape{.frame = {4.0f, 2.0f, 5.0f, 2.5f}});
    const std::uint32_t text =
        Add(Shape{.kind = OB_TEXT, .frame = {1.0f, 1.0f, 3.0f, 1.5f}, .selected = c.selected});
    Show();

    Press(300, 200);
    EXPECT_EQ(textDialogCalls.size(), c.openedAtPress);
    Release(300, 200);
    ASSERT_EQ(textDialogCalls.size(), c.openedAtRelease);
    ExpectIdle();
    for (const auto& call : textDialogCalls) {
        EXPECT_EQ(call.offset, text);
        EXPECT_EQ(call.kind, OB_TEXT);
        EXPECT_FALSE(call.tracking);
    }
    EXPECT_TRUE(SelectedAt(text));
}

INSTANTIATE_TEST_SUITE_P(Clicks, ClickOnText, ::testing::ValuesIn(kTextClicks),
                         CaseName<TextClickCase>);

// A dialog that changed the text and ends with a nonzero result gets the
// text's box repainted.
TEST_F(MouseTest, AnEditedTextIsRepaintedAfterItsDialog) {
    const std::uint32_t text = Add(Shape{.kind = OB_TEXT, .frame = {1.0f, 1.0f, 3.0f, 1.5f}});
    Show();
    mousetest::textDialogEdit = [](BYTE* r) { std::memcpy(r + rec::kText, "XYZ", 3); };
    mousetest::textDialogResult = 1;

    Click(300, 200);

    ASSERT_EQ(textDialogCalls.size(), 1u);
    EXPECT_EQ(textDialogCalls[0].offset, text);
    const harness::Image now = Screen();
    ExpectSameImage(now, FreshRepaint());
}

// ---------------------------------------------------------------------------
// Each operation's undo name in the Edit menu; Undo brings the drawing back
// byte for byte, and a second Undo redoes the operation.

struct UndoCase {
    const char* name;
    const char* undoName;
    std::function<void()> setUp;
    std::function<void()> act;
};

const UndoCase kUndo[] = {
    {"Add", "Add",
     [] {
         MouseFixture::Add(Shape{.frame = {1, 1, 2, 2}, .selected = true});
     },
     [] {
         current.currentKind = OB_ELLIPSE;
         MouseFixture::Drag({{350, 150}, {400, 200}, {500, 300}});
     }},
    {"Move", "Move",
     [] {
         MouseFixture::Add(Shape{.frame = {1, 1, 2, 2}, .selected = true});
         MouseFixture::Add(Shape{.frame = {3, 1, 4, 2}, .selected = true});
     },
     [] {
         MouseFixture::Drag({kInA, {240, 250}, {260, 270}});
     }},
    {"Select", "Select",
     [] {
         MouseFixture::Add(Shape{.frame = {1, 1, 2, 2}});
         MouseFixture::Add(Shape{.frame = {3, 1, 4, 2}, .selected = true});
     },
     [] { MouseFixture::Click(kInA.x, kInA.y); }},
    {"ReSize", "Re-Size",
     [] {
         MouseFixture::Add(Shape{.frame = {1, 1, 2, 2}, .selected = true});
     },
     [] {
         MouseFixture::Drag({{300, 300}, {330, 320}, {360, 340}});
     }},
    {"SelectBox", "SelectBox",
     [] {
         MouseFixture::Add(Shape{.frame = {1, 1, 2, 2}});
         MouseFixture::Add(Shape{.frame = {3, 1, 4, 2}, .selected = true});
     },
     [] {
         modes.selectBoxMode = 1;
         MouseFixture::Drag({{100, 100}, {200, 200}, {350, 350}});
     }},
};

class UndoOfTheMouse : public MouseFixture, public ::testing::WithParamInterface<UndoCase> {};

TEST_P(UndoOfTheMouse, UndoRestoresTheDrawingByteForByte) {
    const UndoCase& c = GetParam();
    c.setUp();
    Show();
    const Bytes before = Buffer();

    c.act();

    ExpectIdle();
    const Bytes after = Buffer();
    ASSERT_NE(after, before) << "the operation changed nothing";
    EXPECT_EQ(UndoMenuText(), UndoText(c.undoName));
    UndoCommand();
    harness::RunUntilIdle();
    EXPECT_EQ(Buffer(), before);
    EXPECT_EQ(objects.objectBytesUsed + 1, before.size());
    EXPECT_EQ(UndoMenuText(), UndoText(std::string("(Undo ") + c.undoName + ")"));
    UndoCommand();
    harness::RunUntilIdle();
    EXPECT_EQ(Buffer(), after);
    EXPECT_EQ(UndoMenuText(), UndoText(c.undoName));
}

INSTANTIATE_TEST_SUITE_P(Operations, UndoOfTheMouse, ::testing::ValuesIn(kUndo),
                         CaseName<UndoCase>);

// ---------------------------------------------------------------------------
// The inverted outline is erased exactly: after the release the view shows
// what a full repaint of the resulting drawing shows, grid dots included.
// The drawing: a gray ellipse E (75, 75)-(375, 270) units under a selected
// light gray rectangle R (225, 180)-(450, 330), a selected hollow rectangle
// T (450, 90)-(540, 150) turned by 30 degrees and a text (45, 300)-(210, 360).
// Each drag passes outside the area its release repaints.

struct PixelCase {
    const char* name;
    std::function<void()> act;
    std::function<void()> check;  // that the drag did what it is named for
};

// The new record after the drawing's four.
void ExpectCreated(BYTE kind) {
    const Bytes r = MouseFixture::RecordAt(3 * rec::kPlainLength + mousetest::LengthOf(OB_TEXT));
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(rec::GetByte(r.data(), rec::kKind), kind);
}

constexpr std::uint32_t kOffsetR = rec::kPlainLength;
constexpr std::uint32_t kOffsetT = 2 * rec::kPlainLength;

const PixelCase kPixels[] = {
    {"CreateRectangle",
     [] {
         current.currentKind = OB_RECTANGLE;
         current.curBrush = DKGRAY_BRUSH;
         MouseFixture::Drag({{560, 40}, {480, 20}, {300, 200}, {100, 380}});
     },
     [] { ExpectCreated(OB_RECTANGLE); }},
    {"CreateArc",
     [] {
         current.currentKind = OB_ARC;
         MouseFixture::Drag({{580, 380}, {500, 200}, {590, 395}, {20, 20}});
     },
     [] { ExpectCreated(OB_ARC); }},
    {"CreateText",
     [] {
         current.currentKind = OB_TEXT;
         MouseFixture::Drag({{20, 380}, {300, 250}, {10, 395}, {590, 390}});
     },
     [] { ExpectCreated(OB_TEXT); }},
    {"MoveSelection",
     [] {
         MouseFixture::Drag({{330, 240}, {350, 250}, {290, 200}, {300, 290}});
     },
     [] {
         const rec::FRect f = MouseFixture::FrameAt(kOffsetR);
         EXPECT_FLOAT_EQ(f.x1, 1.5f + In(-30));
         EXPECT_FLOAT_EQ(f.y1, 1.2f + In(50));
     }},
    {"ResizeTurnedRectangle",
     // T's first corner, its centre of turning.
     [] {
         MouseFixture::Drag({{450, 90}, {470, 80}, {380, 40}, {430, 60}});
     },
     [] {
         const rec::FRect f = MouseFixture::FrameAt(kOffsetT);
         EXPECT_NEAR(f.x1, In(430), 1e-5);
         EXPECT_NEAR(f.y1, In(60), 1e-5);
     }},
    {"CreateWhileAutoScrolling",
     [] {
         MouseFixture::ScrollTo(55, 55);
         current.currentKind = OB_ELLIPSE;
         MouseFixture::Press(615, 405);
         MouseFixture::Move(400, 300);
         MouseFixture::MovePixel(-20, -20);
         for (int tick = 0; tick < 4; ++tick) {
             harness::Advance(200);
         }
         MouseFixture::ReleasePixel(-20, -20);
     },
     [] {
         EXPECT_EQ(view.scrollX, 1);
         EXPECT_EQ(view.scrollY, 1);
         ExpectCreated(OB_ELLIPSE);
     }},
    {"MoveWhileAutoScrolling",
     [] {
         MouseFixture::ScrollTo(55, 55);
         MouseFixture::Press(330, 240);
         MouseFixture::Move(320, 230);
         MouseFixture::MovePixel(-20, -20);
         for (int tick = 0; tick < 4; ++tick) {
             harness::Advance(200);
         }
         MouseFixture::ReleasePixel(-20, -20);
     },
     [] {
         EXPECT_EQ(view.scrollX, 1);
         EXPECT_LT(MouseFixture::FrameAt(kOffsetR).x1, 1.5f);
     }},
    {"SelectionWindow",
     [] {
         modes.selectBoxMode = 1;
         MouseFixture::Drag({{60, 60}, {300, 390}, {250, 200}, {380, 280}});
     },
     [] {
         EXPECT_TRUE(MouseFixture::SelectedAt(0));
         EXPECT_EQ(modes.selectBoxMode, 0);
     }},
};

class OutlineErased : public MouseFixture, public ::testing::WithParamInterface<PixelCase> {};

TEST_P(OutlineErased, TheViewEqualsAFullRepaintAfterTheRelease) {
    settings.showGrids = 1;
    Add(Shape{.kind = OB_ELLIPSE, .frame = {0.5f, 0.5f, 2.5f, 1.8f}, .brush = GRAY_BRUSH});
    Add(Shape{.frame = {1.5f, 1.2f, 3.0f, 2.2f}, .selected = true, .brush = LTGRAY_BRUSH});
    Add(Shape{
        .frame = {3.0f, 0.6f, 3.6f, 1.0f}, .selected = true, .brush = NULL_BRUSH, .angle = 30});
    Add(Shape{.kind = OB_TEXT, .frame = {0.3f, 2.0f, 1.4f, 2.4f}});
    UpdateRotatedBounds();
    Show();
    Screen();

    GetParam().act();

    ExpectIdle();
    GetParam().check();
    const harness::Image now = Screen();
    ExpectSameImage(now, FreshRepaint());
}

INSTANTIATE_TEST_SUITE_P(Drags, OutlineErased, ::testing::ValuesIn(kPixels), CaseName<PixelCase>);

// A small square moved with the pointer held outside: the view scrolls under
// the outline tick after tick, and no outline may stay behind anywhere along
// the way, far from both places the release repaints.
struct ScrolledMoveCase {
    const char* name;
    POINT pointerPixel;
};

const ScrolledMoveCase kScrolledMoves[] = {
    {"Left", {-20, 115}},
    {"Up", {215, -20}},
    {"LeftAndUp", {-20, -20}},
};

class OutlineWhileScrolling : public MouseFixture,
                              public ::testing::WithParamInterface<ScrolledMoveCase> {};

TEST_P(OutlineWhileScrolling, NothingStaysBehind) {
    settings.showGrids = 1;
    const std::uint32_t s = Add(Shape{.frame = {4.0f, 4.0f, 4.2f, 4.2f}, .selected = true});
    Add(Shape{.kind = OB_ELLIPSE, .frame = {2.5f, 2.5f, 3.5f, 3.5f}, .brush = GRAY_BRUSH});
    Show();
    ScrollTo(400, 500);
    Screen();

    Press(615, 615);
    Move(610, 610);
    MovePixel(GetParam().pointerPixel.x, GetParam().pointerPixel.y);
    for (int tick = 0; tick < 40; ++tick) {
        harness::Advance(200);
    }
    ReleasePixel(GetParam().pointerPixel.x, GetParam().pointerPixel.y);

    ExpectIdle();
    EXPECT_LT(FrameAt(s).x1 + FrameAt(s).y1, 8.0f) << "the square did not move";
    const harness::Image now = Screen();
    ExpectSameImage(now, FreshRepaint());
}

INSTANTIATE_TEST_SUITE_P(Directions, OutlineWhileScrolling, ::testing::ValuesIn(kScrolledMoves),
                         CaseName<ScrolledMoveCase>);

// ---------------------------------------------------------------------------
// 16-bit safety: a drag far outside the view while it auto-scrolls, and a
// resize past the largest sheet, never wrap a coordinate to the other side.

struct FarCase {
    const char* name;
    bool create;   // else move the selected square
    POINT scroll;  // scroll origin at the start
    POINT pixel;   // where the pointer goes, far outside the view
    POINT scrollAtEnd;
};

const FarCase kFar[] = {
    {"MoveFarRightAndDown", false, {1, 1}, {30000, 30000}, {450, 1100}},
    {"MoveFarLeftAndUp", false, {400, 500}, {-30000, -30000}, {1, 1}},
    {"CreateFarRightAndDown", true, {1, 1}, {30000, 30000}, {450, 1100}},
    {"CreateFarLeftAndUp", true, {400, 500}, {-30000, -30000}, {1, 1}},
};

class FarOutside : public MouseFixture, public ::testing::WithParamInterface<FarCase> {};

TEST_P(FarOutside, CoordinatesStayOnTheirSideOfTheSheet) {
    const FarCase& c = GetParam();
    current.currentKind = OB_RECTANGLE;
    // An inch square on whole half inches, a hundred units into the view.
    const int x0 = (c.scroll.x + 100) / 75 * 75;
    const int y0 = (c.scroll.y + 100) / 75 * 75;
    if (!c.create) {
        Add(Shape{.frame = {In(x0), In(y0), In(x0 + 150), In(y0 + 150)}, .selected = true});
        Show();
    }
    const RECT box = selection.selectionRect;
    ScrollTo(c.scroll.x, c.scroll.y);
    const std::int16_t sheetW = settings.sheetWidthUnits;
    const std::int16_t sheetH = settings.sheetHeightUnits;

    Press(x0 + 50, y0 + 50);
    Move(x0 + 60, y0 + 60);
    MovePixel(c.pixel.x, c.pixel.y);
    for (int tick = 0; tick < 80; ++tick) {
        harness::Advance(200);
    }
    EXPECT_EQ(view.scrollX, c.scrollAtEnd.x);
    EXPECT_EQ(view.scrollY, c.scrollAtEnd.y);
    ReleasePixel(c.pixel.x, c.pixel.y);
    ExpectIdle();

    const rec::FRect f = FrameAt(0);
    const bool beyond = c.pixel.x > 0;
    if (c.create) {
        // The second corner at the pointer, clamped to the sheet's last unit.
        if (beyond) {
            ExpectFrame(f, x0 + 50, y0 + 50, sheetW, sheetH);
        } else {
            ExpectFrame(f, 1, 1, x0 + 50, y0 + 50);
        }
    } else {
        // The offset the move applied, in whole units, took the box to the
        // sheet's edge and no further.
        const int dx = static_cast<int>(std::lround((f.x1 - In(x0)) * 150.0));
        const int dy = static_cast<int>(std::lround((f.y1 - In(y0)) * 150.0));
        if (beyond) {
            EXPECT_EQ(box.right + dx, sheetW + 1);
            EXPECT_EQ(box.bottom + dy, sheetH + 1);
        } else {
            EXPECT_EQ(box.left + dx, 1);
            EXPECT_EQ(box.top + dy, 1);
        }
    }
    EXPECT_GT(f.x1, 0.0f);
    EXPECT_GT(f.y1, 0.0f);
    EXPECT_LE(f.x1, f.x2);
    EXPECT_LE(f.y1, f.y2);
}

INSTANTIATE_TEST_SUITE_P(Drags, FarOutside, ::testing::ValuesIn(kFar), CaseName<FarCase>);

// The largest sheet (32760 / 150 inches, 32759 units) scrolled to its far
// edge; a handle dragged past it.
struct MaxCase {
    const char* name;
    bool horizontal;
};

const MaxCase kMax[] = {{"Right", true}, {"Down", false}};

class ResizePastLargestSheet : public MouseFixture,
                               public ::testing::WithParamInterface<MaxCase> {};

TEST_P(ResizePastLargestSheet, TheDraggedEdgeStopsAtTheSheet) {
    const MaxCase& c = GetParam();
    if (c.horizontal) {
        Relayout(metrics.maxSheetWidth, 2.0f, 600, 400);
        ASSERT_EQ(settings.sheetWidthUnits, 32759);
    } else {
        Relayout(2.0f, metrics.maxSheetHeight, 600, 400);
        ASSERT_EQ(settings.sheetHeightUnits, 32759);
    }
    SendMessage(app.hwndView, c.horizontal ? WM_HSCROLL : WM_VSCROLL, SB_BOTTOM, 0);
    harness::RunUntilIdle();
    ASSERT_EQ(c.horizontal ? view.scrollX : view.scrollY, 32759 - (c.horizontal ? 600 : 400));

    // 216 to 217 inches along the axis, 1 to 1.5 across it.
    const rec::FRect start = c.horizontal ? rec::FRect{216.0f, 1.0f, 217.0f, 1.5f}
                                          : rec::FRect{1.0f, 216.0f, 1.5f, 217.0f};
    Add(Shape{.frame = start, .selected = true});
    Show();
    harness::ClearMessageBoxes();

    // The handle in the middle of the far edge: (X2, MY) or (MX, Y2).
    const POINT handle = c.horizontal ? POINT{32550, 187} : POINT{187, 32550};
    Press(handle.x, handle.y);
    ASSERT_EQ(tracking.resizing, 1);
    const POINT out = c.horizontal ? POINT{PixelX(handle.x) + 40, PixelY(handle.y)}
                                   : POINT{PixelX(handle.x), PixelY(handle.y) + 40};
    MovePixel(out.x, out.y);
    MovePixel(c.horizontal ? 5000 : out.x, c.horizontal ? out.y : 5000);
    for (int tick = 0; tick < 5; ++tick) {
        harness::Advance(200);
    }
    ReleasePixel(c.horizontal ? 5000 : out.x, c.horizontal ? out.y : 5000);
    ExpectIdle();

    const rec::FRect f = FrameAt(0);
    const float fixedEdge = c.horizontal ? f.x1 : f.y1;
    const float edge = c.horizontal ? f.x2 : f.y2;
    EXPECT_EQ(fixedEdge, 216.0f);
    EXPECT_GT(edge, 217.0f);
    EXPECT_LE(std::trunc(edge * 150.0), 32760.0);
    EXPECT_EQ(c.horizontal ? f.y1 : f.x1, 1.0f);
    EXPECT_EQ(c.horizontal ? f.y2 : f.x2, 1.5f);
    EXPECT_GT(c.horizontal ? settings.sheetWidthUnits : settings.sheetHeightUnits, 32700);
    EXPECT_LE(c.horizontal ? settings.sheetWidth : settings.sheetHeight,
              c.horizontal ? metrics.maxSheetWidth : metrics.maxSheetHeight);
}

INSTANTIATE_TEST_SUITE_P(Axes, ResizePastLargestSheet, ::testing::ValuesIn(kMax),
                         CaseName<MaxCase>);

}  // namespace
