// The status window in the running program: its layout, the pointer
// position in inches, the description lines clipped to their fields, and
// repainting only the fields whose text changed.
#include "panels/status_window.h"

#include <gtest/gtest.h>

#include <string>

#include "object_records.h"
#include "panels/description.h"
#include "platform/drawing/gdi.h"
#include "shell/frame.h"
#include "tests/shell/shell_fixture.h"

namespace {

using panels_test::Bytes;
using panels_test::Record;

// Runs the program through the shell fixture and checks what the status window computes,
// invalidates and paints. Tests change the description or pointer state, let the matching message
// reach the window, and then read either its update rectangle or its pixels. Layout, description
// and pointer state are globals that the window and the tests share, so they are reset around each
// fixture test. Rectangles are compared as text, which lets "none" stand beside them as an
// expected value and keeps failures readable.
std::string Text(const RECT& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

// Pixels are masked to their low 24 bits before they are compared with this, so the top byte never
// counts.
constexpr std::uint32_t kWhite = 0xFFFFFF;

class StatusWindowTest : public ShellTest {
  protected:
    // The state is reset before RunProgram because the window's layout is kept in statusWindow; a
    // reset afterwards would wipe what startup put there.
    void SetUp() override {
        ShellTest::SetUp();
        ResetStatusState();
        RunProgram();
        ASSERT_TRUE(app.hwndStatus);
        // Wider than the description's fields, which end at 800.
        app.clientWidth = 1200;
        app.clientHeight = 600;
        app.statusExpanded = 1;
        LayoutFrame();
        // Drains the pending messages and paints, so a later update rectangle holds only what the
        // test itself caused.
        harness::RunUntilIdle();
        layout = statusWindow.layout;
    }
    void TearDown() override {
        // The shell goes down first, so the globals are not cleared under a window that is still
        // running.
        ShellTest::TearDown();
        ResetStatusState();
    }
    static void ResetStatusState() {
        description = ObjectDescription{};
        statusWindow = StatusWindowState{};
        pointer = PointerState{};
    }

    // Delivers the one message the status window was sent, without
    // painting; then the update rectangle tells what it invalidated.
    static std::string InvalidatedBy(UINT msg) {
        MSG m;
        // The filter takes just this message from the queue. Running until idle here would also
        // paint, and painting empties the update region before it can be read.
        EXPECT_TRUE(PeekMessage(&m, app.hwndStatus, msg, msg, PM_REMOVE));
        DispatchMessage(&m);
        RECT r{};
        // GetUpdateRect gives the bounding box of everything invalid, so two changed fields show
        // up as one rectangle around both. It returns zero when nothing is invalid.
        const std::string invalid = GetUpdateRect(app.hwndStatus, &r, FALSE) ? Text(r) : "none";
        // Paints what was invalidated, so the next call starts from an empty update region.
        harness::RunUntilIdle();
        return invalid;
    }

    // The field's pixels as DrawText puts the text into a white field of
    // the same size with the status window's font.
    static void ExpectFieldShows(const RECT& field, const std::string& text) {
        const int w = field.right - field.left;
        const int h = field.bottom - field.top;
        const HDC screen = GetDC(app.hwndStatus);
        const HDC dc = CreateCompatibleDC(screen);
        // Made from the window's DC, not the memory DC: a new memory DC holds a monochrome bitmap,
        // and a bitmap compatible with it would have no colours.
        const HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
        const HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
        PatBlt(dc, 0, 0, w, h, WHITENESS);
        SetBkMode(dc, TRANSPARENT);
        const HGDIOBJ oldFont = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
        // DrawText clips to this rectangle, so text too long for the field is cut here just as it
        // is expected to be in the window.
        RECT inField{0, 0, w, h};
        DrawText(dc, text.c_str(), static_cast<int>(text.size()), &inField, DT_LEFT | DT_TOP);
        const harness::Image expected = harness::SurfaceImage(dc);
        // The old objects go back in before the deletions, since a bitmap must not be deleted
        // while it is selected into a DC. The image has to be read before this point.
        SelectObject(dc, oldFont);
        SelectObject(dc, oldBitmap);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(app.hwndStatus, screen);

        const harness::Image shown = harness::WindowImage(app.hwndStatus);
        // Differences are counted and checked once, so a mismatch gives one failure instead of one
        // for each pixel.
        long differing = 0;
        long dark = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const std::uint32_t want = expected.at(x, y) & 0xFFFFFF;
                differing += (shown.at(field.left + x, field.top + y) & 0xFFFFFF) != want;
                dark += want != kWhite;
            }
        }
        EXPECT_EQ(differing, 0) << "\"" << text << "\"";
        // Guards the comparison itself: if the expected text drew nothing, a blank field would
        // match it.
        EXPECT_GT(dark, 0) << "\"" << text << "\"";
    }

    StatusLayout layout;
};

TEST(StatusLayoutTest, PlacesTheFieldsFromBoxSizeLineHeightAndCharacterWidth) {
    const struct {
        int box, line, charWidth;
        const char *xLabel, *xValue, *yLabel, *yValue, *line1, *line2;
        int separator;
    } cases[] = {
        {24, 16, 7, "(36, 4, 50, 20)", "(57, 4, 106, 20)", "(113, 4, 127, 20)", "(134, 4, 183, 20)",
         "(218, 4, 800, 20)", "(218, 24, 800, 40)", 200},
        // Every division truncates.
        {19, 13, 6, "(28, 3, 40, 16)", "(46, 3, 88, 16)", "(94, 3, 106, 16)", "(112, 3, 154, 16)",
         "(184, 3, 800, 16)", "(184, 19, 800, 32)", 169},
    };
    for (const auto& c : cases) {
        // A fresh AppWindows leaves only the three metrics set, so the expected numbers can rest
        // on no other field of it.
        app = AppWindows{};
        app.smallBoxSize = c.box;
        app.lineHeight = c.line;
        app.aveCharWidth = c.charWidth;
        const StatusLayout l = ComputeStatusLayout();
        EXPECT_EQ(Text(l.collapseBox), Text(RECT{0, 0, c.box, c.box}));
        EXPECT_EQ(Text(l.xLabel), c.xLabel);
        EXPECT_EQ(Text(l.xValue), c.xValue);
        EXPECT_EQ(Text(l.yLabel), c.yLabel);
        EXPECT_EQ(Text(l.yValue), c.yValue);
        EXPECT_EQ(Text(l.line1), c.line1);
        EXPECT_EQ(Text(l.line2), c.line2);
        EXPECT_EQ(l.separatorX, c.separator);
    }
    // This test has no fixture to clean up, so it clears the metrics it left in the global.
    app = AppWindows{};
}

TEST_F(StatusWindowTest, TakesItsLayoutAtCreation) {
    // SetUp only copies the layout out of statusWindow, so a match with a fresh computation shows
    // that the running program filled it in from the same metrics.
    const StatusLayout fromMetrics = ComputeStatusLayout();
    EXPECT_EQ(Text(layout.xValue), Text(fromMetrics.xValue));
    EXPECT_EQ(Text(layout.line2), Text(fromMetrics.line2));
    EXPECT_EQ(layout.separatorX, fromMetrics.separatorX);
}

TEST_F(StatusWindowTest, ShowsThePointerInInches) {
    // Each axis is divided by its own resolution: 225 / 150 is 1.50 and 75 / 300 is 0.25. Two
    // decimals are rounded, so 1 / 150 = 0.0067 shows as 0.01, and 65535 / 150 shows as 436.90.
    // Both positions change from row to row, because an unchanged one would not be repainted.
    const struct {
        std::int16_t x, y;
        std::int16_t dpiX, dpiY;
        const char *xText, *yText;
    } cases[] = {
        {300, 300, 300, 300, "1.00 \"", "1.00 \""},
        {225, 75, 150, 300, "1.50 \"", "0.25 \""},
        // The position counts as unsigned: -1 is 65535 units.
        {-1, 1, 150, 150, "436.90 \"", "0.01 \""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xText);
        metrics.logPixelsX = c.dpiX;
        metrics.logPixelsY = c.dpiY;
        pointer.pointerX = c.x;
        pointer.pointerY = c.y;
        PostMessage(app.hwndStatus, UM_POINTERMOVED, 0, 0);
        harness::RunUntilIdle();
        ExpectFieldShows(layout.xValue, c.xText);
        ExpectFieldShows(layout.yValue, c.yText);
    }
}

TEST_F(StatusWindowTest, RepaintsOnlyTheFieldsWhoseTextChanged) {
    // The numbers are pinned: WM_USER is 1024, so these are WM_USER + 10 and WM_USER + 12.
    EXPECT_EQ(UM_POINTERMOVED, 1034u);
    EXPECT_EQ(UM_DESCRIPTIONCHANGED, 1036u);
    Bytes rectangle = Record(OB_RECTANGLE, {1, 2, 4, 3.5f});
    Bytes xorRectangle = rectangle;
    rec::SetWord(xorRectangle.data(), rec::kRop2, std::uint16_t{7});
    // The box around both lines, which is what GetUpdateRect reports when both are invalid,
    // including the gap between them.
    const std::string bothLines =
        Text(RECT{layout.line1.left, layout.line1.top, layout.line2.right, layout.line2.bottom});
    const std::string line1 = Text(layout.line1);
    const std::string line2 = Text(layout.line2);

    const struct {
        const char* name;
        const BYTE* record;
        WORD clearOnly;
        std::int16_t dx;
        std::string invalid;
    } steps[] = {
        {"a first description", rectangle.data(), 0, 0, bothLines},
        {"the same object again", rectangle.data(), 0, 0, "none"},
        {"another raster operation", xorRectangle.data(), 0, 0, line1},
        {"moved while dragged", xorRectangle.data(), 0, 150, line2},
        {"cleared", nullptr, 1, 0, bothLines},
        {"cleared again", rectangle.data(), 1, 0, "none"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        // This posts UM_DESCRIPTIONCHANGED itself, even when the text stays the same;
        // InvalidatedBy fails if the message is not there. The pointer moves below are posted by
        // the test instead.
        DescribeObject(s.record, s.clearOnly, s.dx, 0);
        EXPECT_EQ(InvalidatedBy(UM_DESCRIPTIONCHANGED), s.invalid);
        EXPECT_EQ(statusWindow.shownLine1, description.descriptionLine1);
        EXPECT_EQ(statusWindow.shownLine2, description.descriptionLine2);
    }

    // These also build on each other, starting from the pointer at (0, 0). When both values
    // change, the bounding box takes in the Y label between them.
    const struct {
        const char* name;
        std::int16_t x, y;
        std::string invalid;
    } moves[] = {
        {"X changed", 300, 0, Text(layout.xValue)},
        {"nothing changed", 300, 0, "none"},
        {"Y changed", 300, 450, Text(layout.yValue)},
        {"both changed", 10, 20,
         Text(RECT{layout.xValue.left, layout.xValue.top, layout.yValue.right,
                   layout.yValue.bottom})},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.name);
        pointer.pointerX = m.x;
        pointer.pointerY = m.y;
        PostMessage(app.hwndStatus, UM_POINTERMOVED, 0, 0);
        EXPECT_EQ(InvalidatedBy(UM_POINTERMOVED), m.invalid);
        EXPECT_EQ(statusWindow.shownX, m.x);
        EXPECT_EQ(statusWindow.shownY, m.y);
    }
}

TEST_F(StatusWindowTest, ShowsBothDescriptionLines) {
    // The record holds two corners, and the text gives the first corner and the differences: 4 - 1
    // = 3.00 wide and 3.5 - 2 = 1.50 high.
    const Bytes rectangle = Record(OB_RECTANGLE, {1, 2, 4, 3.5f});
    DescribeObject(rectangle.data(), 0, 0, 0);
    harness::RunUntilIdle();
    ExpectFieldShows(layout.line1, "Rectangle, Null Brush, Solid Pen, Width: 1, ROP: CopyPen");
    ExpectFieldShows(layout.line2, "Corner: (1.00, 2.00), Width: 3.00, Height: 1.50");
}

TEST_F(StatusWindowTest, ClipsALongLineToItsFieldAndKeepsTheWholeText) {
    Bytes text = Record(OB_TEXT, {9999.5f, 9999.5f, 0, 0});
    // 31 characters, the longest face name that fits LF_FACESIZE with its terminating zero.
    panels_test::SetFace(&text, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde");
    rec::SetWord(text.data(), rec::kPointSize8, std::uint16_t{32767});
    rec::SetWord(text.data(), rec::kBkMode, std::uint16_t{2});
    rec::SetWord(text.data(), rec::kAngle, std::uint16_t{359});
    rec::SetWord(text.data(), rec::kBrush, std::uint16_t{1});
    rec::SetWord(text.data(), rec::kPenStyle, std::uint16_t{4});
    rec::SetWord(text.data(), rec::kRop2, std::uint16_t{12});
    for (std::uint32_t o : {rec::kBold, rec::kUnderline, rec::kItalic, rec::kStrikeout,
                            rec::kJustifyCenter, rec::kJustifyRight}) {
        rec::SetWord(text.data(), o, std::uint16_t{1});
    }
    DescribeObject(text.data(), 0, 0, 0);
    harness::RunUntilIdle();
    // Makes sure the record really gave a long line; with a short one the clipping checks below
    // would prove nothing.
    ASSERT_GT(description.descriptionLine1.size(), 99u);
    EXPECT_EQ(statusWindow.shownLine1, description.descriptionLine1);
    EXPECT_EQ(statusWindow.shownLine2, description.descriptionLine2);

    // Once as the description's own repaint left it, once after a repaint
    // of the whole window, which clips nothing at the field's edge.
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "whole window repainted" : "fields repainted");
        if (whole) {
            InvalidateRect(app.hwndStatus, nullptr, TRUE);
            harness::RunUntilIdle();
        }
        ExpectFieldShows(layout.line1, description.descriptionLine1);
        ExpectFieldShows(layout.line2, description.descriptionLine2);
        const harness::Image shown = harness::WindowImage(app.hwndStatus);
        // The window must reach well past 800, or there would be no pixels beyond the fields to
        // look at.
        ASSERT_GT(shown.width, 1000);
        long darkInField = 0;
        long darkPastField = 0;
        for (const RECT& f : {layout.line1, layout.line2}) {
            for (int y = f.top; y < f.bottom; ++y) {
                // Columns 700 to 799 count as inside the field and those from 800 on as past it.
                // Dark pixels just before the edge show that the text was cut there and did not
                // simply end earlier.
                for (int x = 700; x < shown.width; ++x) {
                    const bool dark = (shown.at(x, y) & 0xFFFFFF) != kWhite;
                    (x < 800 ? darkInField : darkPastField) += dark;
                }
            }
        }
        // The text runs up to the field's edge and stops there.
        EXPECT_GT(darkInField, 0);
        EXPECT_EQ(darkPastField, 0);
    }
}

TEST_F(StatusWindowTest, DrawsTheLabelsTheSeparatorAndTheCollapseBox) {
    InvalidateRect(app.hwndStatus, nullptr, TRUE);
    harness::RunUntilIdle();
    ExpectFieldShows(layout.xValue, "0.00 \"");
    const harness::Image shown = harness::WindowImage(app.hwndStatus);
    RECT client;
    GetClientRect(app.hwndStatus, &client);
    // The separator has to run the full height of the client area, so every row is checked.
    for (int y = 0; y < client.bottom; ++y) {
        EXPECT_NE(shown.at(layout.separatorX, y) & 0xFFFFFF, kWhite) << "y " << y;
    }
    // The outer square of the collapse box.
    EXPECT_NE(shown.at(0, app.smallBoxSize / 2) & 0xFFFFFF, kWhite);
    long darkLabels = 0;
    for (const RECT& f : {layout.xLabel, layout.yLabel}) {
        for (int y = f.top; y < f.bottom; ++y) {
            for (int x = f.left; x < f.right; ++x) {
                darkLabels += (shown.at(x, y) & 0xFFFFFF) != kWhite;
            }
        }
    }
    EXPECT_GT(darkLabels, 0);
}

TEST_F(StatusWindowTest, BeepsAtAPressOutsideTheCollapseBox) {
    // The welcome window holds the capture until the first key.
    harness::Key(VK_SPACE, false, false, false, GetCapture());
    harness::RunUntilIdle();
    // While another window holds the capture, the clicks below would go to it and not to the
    // status window.
    ASSERT_FALSE(GetCapture());
    // Beeps are counted from here, so any made during startup do not matter.
    const int beeps = harness::Beeps();
    harness::Click(app.hwndStatus, layout.line1.left + 5, layout.line1.top + 2);
    harness::RunUntilIdle();
    EXPECT_EQ(harness::Beeps(), beeps + 1);
    EXPECT_EQ(app.statusExpanded, 1);

    // The collapse box starts at (0, 0), so this press lands in it: it collapses the window and
    // adds no beep.
    harness::Click(app.hwndStatus, 2, 2);
    harness::RunUntilIdle();
    EXPECT_EQ(harness::Beeps(), beeps + 1);
    EXPECT_EQ(app.statusExpanded, 0);
}

TEST_F(StatusWindowTest, ClosingForgetsTheWindow) {
    // Kept in a local because closing clears app.hwndStatus, and the old handle is still needed
    // for IsWindow.
    const HWND status = app.hwndStatus;
    SendMessage(status, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(status));
    EXPECT_FALSE(app.hwndStatus);
    // Describing goes on without it.
    const Bytes line = Record(OB_LINE, {1, 1, 2, 2});
    DescribeObject(line.data(), 0, 0, 0);
    harness::RunUntilIdle();
    EXPECT_EQ(description.descriptionLine1, "Line, Null Brush, Solid Pen, Width: 1, ROP: CopyPen");
}

}  // namespace
