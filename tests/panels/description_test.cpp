// The two description lines of every kind of object, the clear-only flag,
// and taking an object's attributes as the current ones.
#include "panels/description.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "model/document.h"
#include "object_records.h"
#include "panels/status_window.h"
#include "platform/drawing/gdi.h"
#include "platform/harness/harness.h"
#include "state/app.h"

namespace {

using panels_test::Bytes;
using panels_test::Record;
using panels_test::SetFace;

// Pairs of target window and message, in the order RecordingProc received them. It is global
// because a window procedure has no access to the fixture; SetUp and Posted() empty it.
std::vector<std::pair<HWND, UINT>> g_posted;

// Window procedure of the frame and both child windows. Sharing one procedure puts the messages of
// all three in one list, so a test can check which window was told as well as the order.
LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Messages from WM_USER up are the application's own. They are recorded and go no further, so
    // no default handling follows; system messages stay out of the list and cannot upset the exact
    // comparisons.
    if (msg >= WM_USER) {
        g_posted.emplace_back(hwnd, msg);
        return 0;
    }
    // Nothing is drawn, but the BeginPaint and EndPaint pair validates the update region. A window
    // left invalid would keep getting WM_PAINT.
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Gives each test a running harness, a frame with a status and an objects child, and default
// values in the globals that the description code reads and writes.
class DescriptionTest : public ::testing::Test {
  protected:
    // The order matters: the harness starts first, the globals are reset before the window handles
    // go into app, and the frame exists before its children.
    void SetUp() override {
        harness::Start();
        app = AppWindows{};
        current = CurrentAttributes{};
        metrics = DeviceMetrics{};
        description = ObjectDescription{};
        WNDCLASS wc;
        wc.lpfnWndProc = RecordingProc;
        wc.hbrBackground = GetStockObject(WHITE_BRUSH);
        wc.lpszClassName = "DescriptionTestWindow";
        RegisterClass(&wc);
        app.hwndMain = CreateWindow("DescriptionTestWindow", "Frame", WS_OVERLAPPEDWINDOW, 0, 0,
                                    800, 600, HWND(), HMENU(), HINSTANCE(), nullptr);
        // Child() takes app.hwndMain as the parent, so this can only follow the creation of the
        // frame.
        app.hwndStatus = Child("Status");
        app.hwndObjects = Child("Objects");
        // Messages left from creating the windows are dispatched and then dropped, so the first
        // Posted() of a test returns only what the test itself caused.
        harness::RunUntilIdle();
        g_posted.clear();
    }
    // The globals are reset again so that no window handle or attribute of this test is left in
    // them after the harness has stopped.
    void TearDown() override {
        harness::Stop();
        app = AppWindows{};
        current = CurrentAttributes{};
        metrics = DeviceMetrics{};
        description = ObjectDescription{};
    }
    static HWND Child(const char* name) {
        return CreateWindow("DescriptionTestWindow", name, WS_CHILD | WS_VISIBLE, 0, 0, 100, 100,
                            app.hwndMain, HMENU(), HINSTANCE(), nullptr);
    }
    // The messages posted since the last call, in order.
    static std::vector<std::pair<HWND, UINT>> Posted() {
        // A posted message reaches RecordingProc only when the queue is run, so without this the
        // list would miss what the call under test has just posted.
        harness::RunUntilIdle();
        std::vector<std::pair<HWND, UINT>> posted;
        // The swap hands over the list and leaves the global one empty, so a call whose result is
        // ignored serves to discard earlier messages.
        posted.swap(g_posted);
        return posted;
    }
};

// Stores the low 16 bits of the value at a byte offset of the record; the cast lets the tests pass
// plain int numbers.
void SetWord(Bytes* r, std::uint32_t offset, int value) {
    rec::SetWord(r->data(), offset, static_cast<std::uint16_t>(value));
}

// One row of the table: a record is built from kind and frame, changed by edit, described with the
// offset and scales, and both lines are compared whole.
struct DescribeCase {
    const char* name;
    BYTE kind;
    // Left, top, right, bottom. The lines show the first corner and the differences: {1, 2, 4,
    // 3.5} gives width 3.00 and height 1.50, and a bottom above the top gives a negative height.
    rec::FRect frame;
    // A plain function pointer, so a row can use a lambda only if it captures nothing; it changes
    // the record in place.
    void (*edit)(Bytes*);
    // Move offset in device units; it is divided by the scale of its axis before it is added to
    // the corner.
    std::int16_t dx, dy;
    float xScale, yScale;
    const char* line1;
    const char* line2;
};

// For rows that describe the record just as Record() builds it; the loop can then call edit
// without a null check.
void NoEdit(Bytes*) {}

TEST_F(DescriptionTest, DescribesEveryKind) {
    const char* const allStyles = ", left, center, right, bold, underline, italic, starkeout";
    // A named string, because a row of the table keeps only its c_str() pointer; it has to live
    // until the loop is done.
    const std::string textAllStyles =
        std::string("Corner: (0.50, 0.25), Width: 2.00, Height: 0.50") + allStyles;
    const DescribeCase cases[] = {
        {"rectangle with the start-up attributes",
         OB_RECTANGLE,
         {1, 2, 4, 3.5f},
         NoEdit,
         0,
         0,
         150,
         150,
         "Rectangle, Null Brush, Solid Pen, Width: 1, ROP: CopyPen",
         "Corner: (1.00, 2.00), Width: 3.00, Height: 1.50"},
        {"12-point System text",
         OB_TEXT,
         {1, 1, 2, 1.25f},
         NoEdit,
         0,
         0,
         150,
         150,
         "Text - \"System\", 12 Point, Transparent, Null Brush, Solid Pen, Width: 1, ROP: CopyPen",
         "Corner: (1.00, 1.00), Width: 1.00, Height: 0.25, left"},
        {"100 eighths truncated to 12 points",
         OB_TEXT,
         {1, 1, 2, 1.25f},
         [](Bytes* r) { SetWord(r, rec::kPointSize8, 100); },
         0,
         0,
         150,
         150,
         "Text - \"System\", 12 Point, Transparent, Null Brush, Solid Pen, Width: 1, ROP: CopyPen",
         "Corner: (1.00, 1.00), Width: 1.00, Height: 0.25, left"},
        {"opaque text with every style",
         OB_TEXT,
         {0.5f, 0.25f, 2.5f, 0.75f},
         [](Bytes* r) {
             SetFace(r, "Helv");
             // Sizes are stored in eighths of a point: 80 / 8 = 10.
             SetWord(r, rec::kPointSize8, 80);
             SetWord(r, rec::kBkMode, 2);
             SetWord(r, rec::kBrush, 4);
             SetWord(r, rec::kPenStyle, 5);
             SetWord(r, rec::kRop2, 16);
             // Left justification is not in this list because the record starts with it set; that
             // is why the expected line names left, center and right together.
             for (std::uint32_t o : {rec::kJustifyCenter, rec::kJustifyRight, rec::kBold,
                                     rec::kUnderline, rec::kItalic, rec::kStrikeout}) {
                 SetWord(r, o, 1);
             }
         },
         0,
         0,
         150,
         150,
         "Text - \"Helv\", 10 Point, Opaque, Black Brush, Null Pen, Width: 1, ROP: White",
         textAllStyles.c_str()},
        {"text in no known background mode, centred only",
         OB_TEXT,
         {1, 1, 2, 1.25f},
         [](Bytes* r) {
             // Mode 0 is neither transparent nor opaque, so the line goes straight from the point
             // size to the brush.
             SetWord(r, rec::kBkMode, 0);
             // Left is on from the start and has to be switched off for center to stand alone.
             SetWord(r, rec::kJustifyLeft, 0);
             SetWord(r, rec::kJustifyCenter, 1);
         },
         0,
         0,
         150,
         150,
         "Text - \"System\", 12 Point, Null Brush, Solid Pen, Width: 1, ROP: CopyPen",
         "Corner: (1.00, 1.00), Width: 1.00, Height: 0.25, center"},
        {"a face filling its 32 bytes",
         OB_TEXT,
         {1, 1, 2, 1.25f},
         [](Bytes* r) { SetFace(r, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"); },
         0,
         0,
         150,
         150,
         "Text - \"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345\", 12 Point, Transparent, Null Brush, Solid "
         "Pen, Width: 1, ROP: CopyPen",
         "Corner: (1.00, 1.00), Width: 1.00, Height: 0.25, left"},
        {"a new arc",
         OB_ARC,
         {0.5f, 0.5f, 1.5f, 1.0f},
         [](Bytes* r) {
             // Angles are stored in half turns and shown in degrees: 0.25 * 180 = 45, and -0.25
             // keeps its sign as -45.
             rec::SetFloat(r->data(), rec::kStartAngle, 0.25f);
             rec::SetFloat(r->data(), rec::kEndAngle, -0.25f);
         },
         0,
         0,
         150,
         150,
         "Arc, Null Brush, Solid Pen, Width: 1, ROP: CopyPen",
         "Corner: (0.50, 0.50), Width: 1.00, Height: 0.50, StartAngle: 45, EndAngle: -45"},
        {"a pie",
         OB_PIE,
         {0, 0, 1, 1},
         [](Bytes* r) {
             // 0.5 * 180 = 90 and 1.5 * 180 = 270; an angle beyond a half turn is not folded to a
             // negative one.
             rec::SetFloat(r->data(), rec::kStartAngle, 0.5f);
             rec::SetFloat(r->data(), rec::kEndAngle, 1.5f);
         },
         0,
         0,
         150,
         150,
         "Pie, Null Brush, Solid Pen, Width: 1, ROP: CopyPen",
         "Corner: (0.00, 0.00), Width: 1.00, Height: 1.00, StartAngle: 90, EndAngle: 270"},
        {"a chord",
         OB_CHORD,
         {0, 0, 1, 1},
         [](Bytes* r) {
             rec::SetFloat(r->data(), rec::kStartAngle, 1.0f);
             rec::SetFloat(r->data(), rec::kEndAngle, 0.0f);
         },
         0,
         0,
         150,
         150,
         "Chord, Null Brush, Solid Pen, Width: 1, ROP: CopyPen",
         "Corner: (0.00, 0.00), Width: 1.00, Height: 1.00, StartAngle: 180, EndAngle: 0"},
        {"a line going up",
         OB_LINE,
         {1, 3, 2, 2},
         NoEdit,
         0,
         0,
         150,
         150,
         "Line, Null Brush, Solid Pen, Width: 1, ROP: CopyPen",
         "Corner: (1.00, 3.00), Width: 1.00, Height: -1.00"},
        {"a rounded rectangle",
         OB_RRECTANGLE,
         {1, 1, 2, 2},
         NoEdit,
         0,
         0,
         150,
         150,
         "Rounded-Rectangle, Null Brush, Solid Pen, Width: 1, ROP: CopyPen",
         "Corner: (1.00, 1.00), Width: 1.00, Height: 1.00, CornerSize: ?"},
        {"a bitmap",
         OB_BITMAP,
         {1, 1, 2, 2},
         NoEdit,
         0,
         0,
         150,
         150,
         "Bitmap, Null Brush, Solid Pen, Width: 1, ROP: CopyPen",
         "Corner: (1.00, 1.00), Width: 1.00, Height: 1.00, BitmapSize: ?"},
        {"a turned ellipse with other attributes",
         OB_ELLIPSE,
         {1, 1, 2, 2},
         [](Bytes* r) {
             // The object's own angle is a word in whole degrees, unlike the arc angles. The part
             // appears only here because the other rows of this table leave the angle unset.
             SetWord(r, rec::kAngle, 270);
             SetWord(r, rec::kBrush, 0);
             SetWord(r, rec::kPenStyle, 1);
             SetWord(r, rec::kPenWidth, 2);
             SetWord(r, rec::kRop2, 7);
         },
         0,
         0,
         150,
         150,
         "Ellipse, Angle: 270 deg., White Brush, Dash Pen, Width: 2, ROP: XorPen",
         "Corner: (1.00, 1.00), Width: 1.00, Height: 1.00"},
        {"grey brushes and the other pens",
         OB_RECTANGLE,
         {1, 1, 2, 2},
         [](Bytes* r) {
             // Raster operations count from 1, so this is the lower end of the table; the row with
             // every style uses the upper end, 16.
             SetWord(r, rec::kBrush, 3);
             SetWord(r, rec::kPenStyle, 4);
             SetWord(r, rec::kRop2, 1);
         },
         0,
         0,
         150,
         150,
         "Rectangle, Dark Gray Brush, Dash-Dot-Dot Pen, Width: 1, ROP: Black",
         "Corner: (1.00, 1.00), Width: 1.00, Height: 1.00"},
        {"attributes outside their tables",
         OB_RECTANGLE,
         {1, 1, 2, 2},
         [](Bytes* r) {
             // Each value is one past the last known one: brushes and pen styles end at 5, raster
             // operations at 16. An unknown value drops its own part of the line, while the width
             // is still shown.
             SetWord(r, rec::kBrush, 6);
             SetWord(r, rec::kPenStyle, 6);
             SetWord(r, rec::kRop2, 17);
         },
         0,
         0,
         150,
         150,
         "Rectangle, Width: 1",
         "Corner: (1.00, 1.00), Width: 1.00, Height: 1.00"},
        {"raster operation 0",
         OB_RECTANGLE,
         {1, 1, 2, 2},
         [](Bytes* r) { SetWord(r, rec::kRop2, 0); },
         0,
         0,
         150,
         150,
         "Rectangle, Null Brush, Solid Pen, Width: 1",
         "Corner: (1.00, 1.00), Width: 1.00, Height: 1.00"},
        {"the move offset in device units",
         OB_RECTANGLE,
         {1, 2, 4, 3.5f},
         NoEdit,
         150,
         -150,
         300,
         150,
         "Rectangle, Null Brush, Solid Pen, Width: 1, ROP: CopyPen",
         "Corner: (1.50, 1.00), Width: 3.00, Height: 1.50"},
    };
    for (const DescribeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh record for each row, so the edits of one row cannot leak into the next.
        Bytes r = Record(c.kind, c.frame);
        c.edit(&r);
        // The scales turn the offset into drawing units. In the last row 150 / 300 moves x from
        // 1.00 to 1.50 and -150 / 150 moves y from 2.00 to 1.00; width and height stay as they
        // were.
        metrics.xScale = c.xScale;
        metrics.yScale = c.yScale;
        DescribeObject(r.data(), 0, c.dx, c.dy);
        EXPECT_EQ(description.descriptionLine1, c.line1);
        EXPECT_EQ(description.descriptionLine2, c.line2);
    }
}

// Sets nearly every attribute to a long wording so that both lines pass 99 characters, then
// compares them whole; a cut at that length would fail.
TEST_F(DescriptionTest, KeepsLinesLongerThanNinetyNineCharacters) {
    // Right and bottom are 0, so the width and height come out as 0 - 9999.5, the minus sign
    // adding to the length.
    Bytes r = Record(OB_TEXT, {9999.5f, 9999.5f, 0, 0});
    SetFace(&r, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde");
    // The largest signed 16-bit value: 32767 / 8 is 4095.875, which is cut to 4095.
    SetWord(&r, rec::kPointSize8, 32767);
    SetWord(&r, rec::kBkMode, 2);
    SetWord(&r, rec::kAngle, 359);
    SetWord(&r, rec::kBrush, 1);
    SetWord(&r, rec::kPenStyle, 4);
    SetWord(&r, rec::kPenWidth, 3);
    SetWord(&r, rec::kRop2, 12);
    for (std::uint32_t o : {rec::kJustifyCenter, rec::kJustifyRight, rec::kBold, rec::kUnderline,
                            rec::kItalic, rec::kStrikeout}) {
        SetWord(&r, o, 1);
    }
    DescribeObject(r.data(), 0, 0, 0);
    const std::string line1 =
        "Text - \"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde\", 4095 Point, Opaque, Angle: 359 deg., Light "
        "Gray Brush, Dash-Dot-Dot Pen, Width: 3, ROP: MergeNotPen";
    const std::string line2 =
        "Corner: (9999.50, 9999.50), Width: -9999.50, Height: -9999.50, left, center, right, "
        "bold, underline, italic, starkeout";
    EXPECT_EQ(description.descriptionLine1, line1);
    EXPECT_EQ(description.descriptionLine2, line2);
    // Checks the test's own texts: if someone shortens them, the comparisons above would no longer
    // prove anything about long lines.
    EXPECT_GT(line1.size(), 99u);
    EXPECT_GT(line2.size(), 99u);
}

TEST_F(DescriptionTest, ClearOnlyEmptiesBothLinesAndTellsTheStatusWindow) {
    const Bytes r = Record(OB_RECTANGLE, {1, 2, 4, 3.5f});
    DescribeObject(r.data(), 0, 0, 0);
    // Clearing proves something only if there was text to clear.
    ASSERT_FALSE(description.descriptionLine1.empty());
    Posted();

    // The record is handed in as a parameter because these lambdas must convert to plain function
    // pointers and so cannot capture it.
    struct {
        const char* name;
        void (*clear)(const Bytes&);
    } cases[] = {
        {"record given", [](const Bytes& r) { DescribeObject(r.data(), 1, 0, 0); }},
        {"no record", [](const Bytes&) { DescribeObject(nullptr, 1, 0, 0); }},
        {"ClearDescription", [](const Bytes&) { ClearDescription(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fills the lines again, since the case before has emptied them; the Posted() after it
        // discards the message this causes, leaving only the one from clearing.
        DescribeObject(r.data(), 0, 0, 0);
        Posted();
        c.clear(r);
        EXPECT_EQ(description.descriptionLine1, "");
        EXPECT_EQ(description.descriptionLine2, "");
        const std::vector<std::pair<HWND, UINT>> expected = {
            {app.hwndStatus, UM_DESCRIPTIONCHANGED}};
        // The whole list is compared, so a second message or one to another window fails too.
        EXPECT_EQ(Posted(), expected);
    }
}

TEST_F(DescriptionTest, LeavesBothLinesEmptyForWhatIsNotAnObject) {
    for (BYTE kind : {BYTE(OB_DELETED), BYTE(OB_FRAME), BYTE(OB_END)}) {
        SCOPED_TRACE(static_cast<int>(kind));
        // A real rectangle is described first, so the lines hold text when only the kind byte
        // changes. This shows that they are emptied, not merely left alone.
        Bytes r = Record(OB_RECTANGLE, {1, 1, 2, 2});
        DescribeObject(r.data(), 0, 0, 0);
        r[rec::kKind] = kind;
        DescribeObject(r.data(), 0, 0, 0);
        EXPECT_EQ(description.descriptionLine1, "");
        EXPECT_EQ(description.descriptionLine2, "");
    }
    DescribeObject(nullptr, 0, 0, 0);
    EXPECT_EQ(description.descriptionLine1, "");
}

TEST_F(DescriptionTest, PostsNothingWithoutAStatusWindow) {
    DestroyWindow(app.hwndStatus);
    // Destroying the window does not reset the handle kept in app, so it is cleared by hand to
    // stand for a missing status window.
    app.hwndStatus = HWND();
    Posted();
    const Bytes r = Record(OB_LINE, {1, 1, 2, 2});
    DescribeObject(r.data(), 0, 0, 0);
    // The lines are still built; only the notice is left out.
    EXPECT_EQ(description.descriptionLine1, "Line, Null Brush, Solid Pen, Width: 1, ROP: CopyPen");
    EXPECT_TRUE(Posted().empty());
}

// A solid pen, style 0, takes its command from the width, 700 + width; the other styles take 710 +
// style whatever the width. So style 0 with width 3 gives 703, but style 2 with width 3 gives 712.
TEST_F(DescriptionTest, TakesThePenCommandFromStyleOrWidth) {
    const struct {
        int style, width;
        WORD command;
    } cases[] = {{1, 1, 711}, {0, 3, 703}, {0, 1, 701}, {0, 2, 702},
                 {2, 3, 712}, {3, 1, 713}, {4, 2, 714}, {5, 1, 715}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " width " << c.width);
        // Back to the defaults for each case, so a value taken in the case before cannot make this
        // one pass.
        current = CurrentAttributes{};
        Bytes r = Record(OB_RECTANGLE, {1, 1, 2, 2});
        SetWord(&r, rec::kPenStyle, c.style);
        SetWord(&r, rec::kPenWidth, c.width);
        SetWord(&r, rec::kBrush, 2);
        SetWord(&r, rec::kRop2, 7);
        SetWord(&r, rec::kBkMode, 2);
        TakeObjectAttributes(r.data());
        EXPECT_EQ(current.curPenCommand, c.command);
        EXPECT_EQ(current.curPenStyle, c.style);
        EXPECT_EQ(current.curPenWidth, c.width);
        EXPECT_EQ(current.curBrush, 2);
        EXPECT_EQ(current.curRop2, 7);
        EXPECT_EQ(current.curBkMode, 2);
        // Not a text: the font stays.
        EXPECT_STREQ(current.curFaceName, "System");
        // 96 eighths, the 12 points of the defaults.
        EXPECT_EQ(current.curPointSize8, 96);
        // Only the toolbox is told; UM_FONTCHANGED to the frame is for text objects.
        const std::vector<std::pair<HWND, UINT>> expected = {{app.hwndObjects, UM_TOOLSCHANGED}};
        EXPECT_EQ(Posted(), expected);
    }
}

TEST_F(DescriptionTest, TakesATextsFontAndStyles) {
    Bytes r = Record(OB_TEXT, {1, 1, 2, 2});
    SetFace(&r, "Courier");
    r[rec::kCharSet] = 2;
    // 84 eighths are 10.5 points. The current size keeps the eighths, whereas the description line
    // shows whole points only.
    SetWord(&r, rec::kPointSize8, 84);
    SetWord(&r, rec::kBold, 1);
    SetWord(&r, rec::kItalic, 1);
    SetWord(&r, rec::kUnderline, 1);
    SetWord(&r, rec::kStrikeout, 1);
    // Left is set in a new record and has to be cleared; center is not touched and must arrive as
    // 0.
    SetWord(&r, rec::kJustifyLeft, 0);
    SetWord(&r, rec::kJustifyRight, 1);
    SetWord(&r, rec::kBrush, 0);
    SetWord(&r, rec::kPenStyle, 2);
    TakeObjectAttributes(r.data());
    EXPECT_STREQ(current.curFaceName, "Courier");
    EXPECT_EQ(current.curCharSet, 2);
    EXPECT_EQ(current.curPointSize8, 84);
    EXPECT_EQ(current.curBold, 1);
    EXPECT_EQ(current.curItalic, 1);
    EXPECT_EQ(current.curUnderline, 1);
    EXPECT_EQ(current.curStrikeout, 1);
    EXPECT_EQ(current.curJustifyLeft, 0);
    EXPECT_EQ(current.curJustifyCenter, 0);
    EXPECT_EQ(current.curJustifyRight, 1);
    EXPECT_EQ(current.curBrush, 0);
    // Pen style 2 gives 710 + 2.
    EXPECT_EQ(current.curPenCommand, 712);
    // The order is part of the check: the frame hears of the font before the toolbox hears of the
    // attributes.
    const std::vector<std::pair<HWND, UINT>> expected = {{app.hwndMain, UM_FONTCHANGED},
                                                         {app.hwndObjects, UM_TOOLSCHANGED}};
    EXPECT_EQ(Posted(), expected);

    // A face filling all 32 bytes keeps the current face terminated.
    SetFace(&r, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    TakeObjectAttributes(r.data());
    // Of the 32 characters the last one, 5, gives way to the terminator, leaving 31. The
    // description line, in contrast, shows all 32.
    EXPECT_STREQ(current.curFaceName, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
}

TEST_F(DescriptionTest, TakesNothingFromNoRecordAndOnlyTellsTheToolboxForOtherKinds) {
    TakeObjectAttributes(nullptr);
    EXPECT_TRUE(Posted().empty());

    Bytes r = Record(OB_RECTANGLE, {1, 1, 2, 2});
    // Differs from the default brush, so it would show in current if the record were taken after
    // all.
    SetWord(&r, rec::kBrush, 0);
    r[rec::kKind] = OB_DELETED;
    TakeObjectAttributes(r.data());
    // 5 is the default null brush, untouched by the record's 0; the toolbox message is posted even
    // so.
    EXPECT_EQ(current.curBrush, 5);
    const std::vector<std::pair<HWND, UINT>> expected = {{app.hwndObjects, UM_TOOLSCHANGED}};
    EXPECT_EQ(Posted(), expected);
}

}  // namespace
