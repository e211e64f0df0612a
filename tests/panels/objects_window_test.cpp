// The objects window (toolbox): the pictures each state shows, the two
// counters, which click gives which command or popup, the check marks a
// popup opens with, and (with QUILLMAR_WRITE_DOCS set) the contact sheet
// docs/toolbox_states.png of the window's real pixels.
#include "panels/objects_window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "model/document.h"
#include "panels/description.h"
#include "platform/drawing/gdi.h"
#include "platform/harness/harness.h"
#include "platform/harness/harness_menu.h"
#include "platform/windowing/menu.h"
#include "resources/pictures.h"
#include "resources/resources.h"
#include "shell/init.h"
#include "state/app.h"
#include "tests/shell/shell_fixture.h"
#include "view/view_modes.h"
#include "view/view_transform.h"

namespace {

// Pixels as rows of booleans, true for black.
struct Mono {
    // The zero defaults matter: a bitmap that cannot be read gives a 0 x 0 Mono with no pixels,
    // which differs from each real picture instead of holding random bits.
    int width = 0;
    int height = 0;
    // Row by row from the top, width * height entries. In a picture 32 wide, pixel (3, 2) is entry
    // 2 * 32 + 3 = 67.
    std::vector<bool> black;
    // No range check: x and y must lie inside the picture, so callers first assert the size or
    // loop within it.
    bool at(int x, int y) const { return black[static_cast<std::size_t>(y * width + x)]; }
    // Compares the sizes as well as the pixels, so a 32 x 16 picture cannot equal a 16 x 32 one
    // that happens to have the same sequence of pixels.
    friend bool operator==(const Mono&, const Mono&) = default;
};

// As rows of '#' and '.' in failure messages.
void PrintTo(const Mono& m, std::ostream* os) {
    *os << m.width << "x" << m.height;
    for (int y = 0; y < m.height; ++y) {
        *os << "\n";
        for (int x = 0; x < m.width; ++x) {
            *os << (m.at(x, y) ? '#' : '.');
        }
    }
}

// Takes its argument by value and flips that copy, so the caller's picture stays as it was.
Mono Inverted(Mono m) {
    m.black.flip();
    return m;
}

// Rows first to last of a monochrome bitmap.
Mono ReadBitmap(HBITMAP bitmap, int rows = -1) {
    BITMAP bm;
    Mono m;
    // GetObject returns the number of bytes it filled in, and 0 for a null or deleted handle. Such
    // a handle ends here with the empty Mono.
    if (GetObject(bitmap, sizeof bm, &bm) != static_cast<int>(sizeof bm)) {
        return m;
    }
    std::vector<unsigned char> bits(static_cast<std::size_t>(bm.bmWidthBytes * bm.bmHeight));
    GetBitmapBits(bitmap, static_cast<LONG>(bits.size()), bits.data());
    m.width = bm.bmWidth;
    // A negative count means the whole bitmap. A positive one is taken as given, so it must not
    // exceed the bitmap's height; the counter tests pass 16 to get the upper half of 32 rows.
    m.height = rows < 0 ? bm.bmHeight : rows;
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) {
            // Each row starts bmWidthBytes after the previous one, which includes padding, so
            // width / 8 would not do as the step. Within a byte the leftmost pixel is the highest
            // bit: x = 10 is in byte 1 under the mask 0x80 >> 2 = 0x20.
            const unsigned char byte = bits[static_cast<std::size_t>(y * bm.bmWidthBytes + x / 8)];
            // In a monochrome bitmap a clear bit is black and a set bit is white.
            m.black.push_back((byte & (0x80 >> (x % 8))) == 0);
        }
    }
    return m;
}

// A missing name is reported but does not stop the test: the null handle then reads as an empty
// Mono, so the comparison that follows fails too. The bitmap stays with the toolbox pictures and
// is not deleted here.
Mono Picture(const std::string& name) {
    const HBITMAP b = ToolboxPicture(name);
    EXPECT_TRUE(b) << name;
    return ReadBitmap(b);
}

// Part of a window image; anything but black and white makes it unequal
// to every picture.
Mono Region(const harness::Image& image, int left, int top, int width, int height) {
    Mono m;
    m.width = width;
    m.height = height;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            // Only the low 24 bits hold the colour; the top byte is masked off so that it cannot
            // spoil the comparison. A pixel of another colour is reported here with its place and
            // then enters the result as not black.
            const std::uint32_t rgb = image.at(x, y) & 0xFFFFFFu;
            EXPECT_TRUE(rgb == 0 || rgb == 0xFFFFFFu) << x << "," << y << " is " << std::hex << rgb;
            m.black.push_back(rgb == 0);
        }
    }
    return m;
}

// What DrawText makes of the text in a counter's upper half.
Mono CounterNumberOf(const std::string& text) {
    // Without initial bits the contents of the bitmap are undefined, hence the WHITENESS fill
    // before the text is drawn.
    const HBITMAP bitmap = CreateBitmap(32, 16, 1, 1, nullptr);
    // An information context is enough to make a compatible memory DC without having a window at
    // hand, and it can go as soon as that DC exists.
    const HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    const HDC dc = CreateCompatibleDC(ic);
    DeleteDC(ic);
    const HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    const HGDIOBJ oldFont = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    PatBlt(dc, 0, 0, 32, 16, WHITENESS);
    // The font, this rectangle and DT_CENTER decide where each pixel of the number falls. They
    // have to agree with the way the window draws its counters, because the tests compare the two
    // pixel by pixel.
    RECT r{0, 1, 31, 15};
    DrawText(dc, text.c_str(), -1, &r, DT_CENTER);
    // The old objects go back first: a bitmap still selected into a DC cannot be deleted, and its
    // bits should not be read in that state.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
    const Mono m = ReadBitmap(bitmap);
    DeleteObject(bitmap);
    return m;
}

// Guards the comparisons of counters: two blank renderings would be equal, so the tests first make
// sure that the expected number has black pixels at all.
int BlackCount(const Mono& m) {
    int n = 0;
    for (bool b : m.black) {
        n += b ? 1 : 0;
    }
    return n;
}

// What reached the stand-in frame.
std::vector<UINT> commands;
// The checked commands of the whole "SideMenu" each time a popup opened.
struct OpenedPopup {
    // The popup that is about to open, taken from the message, so that a test can compare it with
    // the submenu of the clicked row.
    HMENU menu;
    std::set<UINT> checked;
};
std::vector<OpenedPopup> opened;

// Walks the menu depth first and adds to the given set without clearing it. An entry that opens a
// submenu is followed rather than tested itself, since it has no command of its own and
// GetMenuState packs an item count into its result.
void CollectChecked(HMENU menu, std::set<UINT>* checked) {
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        if (const HMENU sub = GetSubMenu(menu, i)) {
            CollectChecked(sub, checked);
        } else if (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED) {
            checked->insert(GetMenuItemID(menu, i));
        }
    }
}

LRESULT StandInFrame(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND) {
        // The low word of wParam is the command id.
        commands.push_back(LOWORD(static_cast<DWORD>(wParam)));
        return 0;
    }
    if (msg == WM_INITMENUPOPUP) {
        OpenedPopup p{HMENU(static_cast<std::uint32_t>(wParam)), {}};
        // Reads the marks while the popup is opening, so they must already be up to date by now.
        // The whole side menu is searched, not just the popup, which shows whether the other
        // submenus were brought up to date as well.
        CollectChecked(app.hSideMenu, &p.checked);
        opened.push_back(p);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Gives each test a real objects window inside a frame that only records. A test sets the global
// state, sends a click or a change message, lets the harness run until idle, and then compares
// window pixels, recorded commands or recorded popups with what it expects.
class ObjectsWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        harness::Start();
        RegisterProgramResources();
        // The state lives in globals that outlast a test, so it is put back to its defaults first.
        // This also clears app, and therefore has to come before the handles and sizes below are
        // stored in it.
        ResetState();
        ASSERT_TRUE(CreateToolboxPictures());
        RegisterWindowClasses(HINSTANCE(1));
        WNDCLASS frameClass;
        frameClass.lpfnWndProc = StandInFrame;
        frameClass.lpszClassName = "ObjectsTestFrame";
        RegisterClass(&frameClass);
        app.hwndMain = CreateWindow("ObjectsTestFrame", "Frame", WS_OVERLAPPEDWINDOW, 0, 0, 400,
                                    600, HWND(), HMENU(), HINSTANCE(1), nullptr);
        ASSERT_TRUE(app.hwndMain);
        ShowWindow(app.hwndMain, SW_SHOWNORMAL);
        // Measures the font the counters are drawn with, as the text sizes in app are derived from
        // its line height.
        const HDC dc = GetDC(app.hwndMain);
        SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
        TEXTMETRIC tm;
        GetTextMetrics(dc, &tm);
        ReleaseDC(app.hwndMain, dc);
        app.lineHeight = tm.tmHeight + tm.tmExternalLeading;
        // One and a half lines in integer arithmetic: a line height of 13 would give 39 / 2 = 19.
        // The layout test expects the collapse box to have this side and the first row to start
        // right below it.
        app.smallBoxSize = app.lineHeight * 3 / 2;
        S = app.smallBoxSize;
        app.hSideMenu = LoadMenu(HINSTANCE(1), "SideMenu");
        ASSERT_TRUE(app.hSideMenu);
        // As the frame creates and lays it out, expanded.
        const HWND objectsWindowHandle = CreateWindow(
            "Quillmar20_Objects", "Quillmar Objects", WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER, 0, 0,
            0, 0, app.hwndMain, HMENU(), HINSTANCE(1), nullptr);
        ASSERT_TRUE(objectsWindowHandle);
        // The window enters its own handle in app while it is being created; the tests rely on
        // that handle from here on.
        EXPECT_EQ(app.hwndObjects, objectsWindowHandle);
        ShowWindow(app.hwndObjects, SW_SHOWNORMAL);
        // Outer size, including the one-pixel border on each side. Width: two cells of 32, one
        // pixel between them and 2 for the border. Height: seven cells of 32, the collapse box S,
        // six gaps of 4 and 2 for the border, hence 26.
        MoveWindow(app.hwndObjects, 0, 0, 2 * 32 + 3, 7 * 32 + S + 26, TRUE);
        // Lets the messages from creating, showing and sizing run out before the records are
        // emptied, so that a test sees only what it causes itself.
        harness::RunUntilIdle();
        commands.clear();
        opened.clear();
    }
    void TearDown() override {
        harness::Stop();
        // A menu loaded with LoadMenu and attached to no window is not destroyed with one, so it
        // is done here, before ResetState forgets the handle.
        DestroyMenu(app.hSideMenu);
        DeleteToolboxPictures();
        ResetState();
        commands.clear();
        opened.clear();
    }
    // Overwrites the globals with fresh defaults. It releases nothing, so handles kept in app have
    // to be destroyed beforehand.
    static void ResetState() {
        app = AppWindows{};
        modes = ViewModes{};
        current = CurrentAttributes{};
        view = ViewTransform{};
    }

    // Client y of a row's first pixel. Rows are 36 apart: 32 for the cell and 4 for the two frame
    // lines and the gap of two pixels. With S = 19, Top(2) is 19 + 72 = 91.
    int Top(int row) const { return S + row * 36; }

    // As the frame's handlers do once they changed something shown.
    static harness::Image Refreshed() {
        // The message only marks the window for repainting; the picture is current after the loop
        // has run until idle, so the image must not be taken earlier.
        PostMessage(app.hwndObjects, UM_TOOLSCHANGED, 0, 0);
        harness::RunUntilIdle();
        return harness::WindowImage(app.hwndObjects);
    }

    // Takes the 32 x 32 picture alone. The black frame lies one pixel outside the cell's rectangle
    // and is checked by a test of its own.
    static Mono Cell(const harness::Image& image, int cell) {
        const RECT& c = objectsWindow.layout.cells[cell];
        return Region(image, c.left, c.top, 32, 32);
    }

    // Blackens every cell, so that only a repaint brings the pictures back.
    static void Scribble() {
        // Draws straight to the window without invalidating anything, so the black stays until the
        // window itself decides to repaint.
        const HDC dc = GetDC(app.hwndObjects);
        for (const RECT& c : objectsWindow.layout.cells) {
            PatBlt(dc, c.left, c.top, 32, 32, BLACKNESS);
        }
        ReleaseDC(app.hwndObjects, dc);
    }

    // Looks at a cell of the first row and one of the last. Both are left cells, whose pictures do
    // not depend on the state, so the check holds whatever attributes and modes a test has set.
    void ExpectRepainted() {
        const harness::Image image = harness::WindowImage(app.hwndObjects);
        EXPECT_EQ(Cell(image, 0), Picture("cm_select")) << "the window was not repainted";
        EXPECT_EQ(Cell(image, 12), Picture("cm_rop2")) << "the window was not repainted";
    }

    int S = 0;
};

TEST_F(ObjectsWindowTest, LayoutHasSevenRowsOfTwoCellsBelowTheCollapseBox) {
    const ObjectsLayout& l = objectsWindow.layout;
    auto text = [](const RECT& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," +
               std::to_string(r.right) + "," + std::to_string(r.bottom);
    };
    EXPECT_EQ(text(l.collapseBox), text({0, 0, S, S}));
    for (int row = 0; row < 7; ++row) {
        EXPECT_EQ(text(l.cells[2 * row]), text({0, S + row * 36, 32, S + row * 36 + 32}));
        // The right column starts at 33, not 32, because the column at x = 32 holds the frame line
        // shared by both cells.
        EXPECT_EQ(text(l.cells[2 * row + 1]), text({33, S + row * 36, 65, S + row * 36 + 32}));
    }
    // A counter cell is divided: its upper 16 rows show the number, its lower 16 are two square
    // buttons of 16 x 16 side by side. The quadrants start exactly at the cell's left edge and its
    // middle, 33 and 49.
    EXPECT_EQ(text(l.sheetUp), text({33, Top(2) + 16, 49, Top(2) + 32}));
    EXPECT_EQ(text(l.sheetDown), text({49, Top(2) + 16, 65, Top(2) + 32}));
    EXPECT_EQ(text(l.zoomUp), text({33, Top(3) + 16, 49, Top(3) + 32}));
    EXPECT_EQ(text(l.zoomDown), text({49, Top(3) + 16, 65, Top(3) + 32}));
    // The frame's layout gives exactly room for them inside the border.
    RECT client;
    GetClientRect(app.hwndObjects, &client);
    EXPECT_EQ(client.right, 65);
    EXPECT_EQ(client.bottom, Top(6) + 32);
}

// The counter's upper half, in the bitmap and in the window, is the
// number as DrawText writes it.
TEST_F(ObjectsWindowTest, CountersShowTheSheetAndTheTruncatedZoom) {
    // Renderings of nearby texts differ, so equal pixels mean equal text.
    EXPECT_NE(CounterNumberOf("03"), CounterNumberOf("3"));
    EXPECT_NE(CounterNumberOf("03"), CounterNumberOf("003"));
    EXPECT_NE(CounterNumberOf("012%"), CounterNumberOf("013%"));
    EXPECT_NE(CounterNumberOf("012%"), CounterNumberOf("12%"));
    EXPECT_NE(CounterNumberOf("1600%"), CounterNumberOf("160%"));
    struct Case {
        WORD sheet;
        float zoom;
        const char* sheetText;
        const char* zoomText;
    };
    // The sheet is written with at least two digits and the zoom, in percent, with at least three;
    // longer numbers simply grow. A zoom of 0.125 is 12.5 percent, cut to 12 and shown as "012%";
    // 16 gives "1600%".
    const Case cases[] = {
        {3, 1.0f, "03", "100%"},
        {12, 0.5f, "12", "050%"},
        {1, 0.125f, "01", "012%"},  // 12.5 truncated
        {100, 16.0f, "100", "1600%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoomText);
        current.currentSheet = c.sheet;
        view.zoom = c.zoom;
        const harness::Image image = Refreshed();
        const Mono sheet = CounterNumberOf(c.sheetText);
        const Mono zoom = CounterNumberOf(c.zoomText);
        EXPECT_GT(BlackCount(sheet), 0);
        EXPECT_GT(BlackCount(zoom), 0);
        // The number is checked twice: in the counter's own bitmap and in the window, so a failure
        // tells whether drawing the bitmap or copying it to the cell went wrong.
        EXPECT_EQ(ReadBitmap(objectsWindow.sheetCounter, 16), sheet);
        EXPECT_EQ(ReadBitmap(objectsWindow.zoomCounter, 16), zoom);
        EXPECT_EQ(Region(image, 33, Top(2), 32, 16), sheet);
        EXPECT_EQ(Region(image, 33, Top(3), 32, 16), zoom);
    }
}

TEST_F(ObjectsWindowTest, CountersLowerHalvesHoldTheArrowsAndTheTwoLines) {
    const Mono up = Picture("cm_up");
    const Mono down = Picture("cm_down");
    const harness::Image image = Refreshed();
    for (HBITMAP counter : {objectsWindow.sheetCounter, objectsWindow.zoomCounter}) {
        const Mono m = ReadBitmap(counter);
        ASSERT_EQ(m.width, 32);
        ASSERT_EQ(m.height, 32);
        // The dividing lines are drawn over the arrows: row 16 covers the first row of both arrow
        // pictures, and column 16 the first column of the right one.
        for (int x = 0; x < 32; ++x) {
            EXPECT_TRUE(m.at(x, 16)) << "line across the middle at " << x;
        }
        // Starts at 17 because row 16 belongs to the line, so the first arrow row compared is 17 -
        // 16 = 1. For the same reason the right quadrant is compared from x = 17.
        for (int y = 17; y < 32; ++y) {
            EXPECT_TRUE(m.at(16, y)) << "line between the quadrants at " << y;
            for (int x = 0; x < 16; ++x) {
                EXPECT_EQ(m.at(x, y), up.at(x, y - 16)) << x << "," << y;
            }
            for (int x = 17; x < 32; ++x) {
                EXPECT_EQ(m.at(x, y), down.at(x - 16, y - 16)) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(Cell(image, 5), ReadBitmap(objectsWindow.sheetCounter));
    EXPECT_EQ(Cell(image, 7), ReadBitmap(objectsWindow.zoomCounter));
}

// One state and the picture it should put in one cell. The function is applied to freshly reset
// globals, so it names only what differs from the start-up state. The flag inverted marks a cell
// shown as active, with black and white exchanged.
struct PictureCase {
    const char* what;
    std::function<void()> set;
    int cell;
    std::string picture;
    bool inverted;
};

TEST_F(ObjectsWindowTest, CellsShowTheToolAttributesAndModes) {
    std::vector<PictureCase> cases = {
        {"start-up select", [] {}, 1, "sel_object", true},
        {"start-up tool", [] {}, 3, "ob_line", true},
        {"select mode off", [] { modes.selectMode = 0; }, 1, "sel_object", false},
        {"select-box mode", [] { modes.selectBoxMode = 1; }, 1, "sel_window", true},
        {"select-box mode without select mode",
         [] {
             modes.selectMode = 0;
             modes.selectBoxMode = 1;
         },
         1, "sel_window", true},
        {"select-box mode hides add mode", [] { modes.selectBoxMode = 1; }, 3, "ob_line", false},
        {"add mode off", [] { modes.addMode = 0; }, 3, "ob_line", false},
        {"solid 1", [] {}, 9, "width_1", false},
        {"solid 2", [] { current.curPenWidth = 2; }, 9, "width_2", false},
        {"solid 3", [] { current.curPenWidth = 3; }, 9, "width_3", false},
    };
    const char* const fixed[] = {"cm_select", "cm_add",   "cm_sheet", "cm_zoom",
                                 "cm_pen",    "cm_brush", "cm_rop2"};
    for (int row = 0; row < 7; ++row) {
        cases.push_back({"left cell", [] {}, 2 * row, fixed[row], false});
    }
    const char* const tools[] = {"ob_text",    "ob_line", "ob_rectangle", "ob_rrectangle",
                                 "ob_ellipse", "ob_arc",  "ob_pie",       "ob_chord"};
    // The table starts at kind 13, so kind 17 takes entry 4, "ob_ellipse". The lambdas capture
    // their value by copy because they run only after this loop has ended.
    for (WORD kind = 13; kind <= 20; ++kind) {
        cases.push_back(
            {"tool", [kind] { current.currentKind = kind; }, 3, tools[kind - 13], true});
    }
    // A styled pen shows its style whatever its width.
    const char* const styles[] = {"pen_dash", "pen_dot", "pen_dd", "pen_ddd", "pen_null"};
    for (WORD style = 1; style <= 5; ++style) {
        // Width 7 is beyond the solid pictures 1 to 3, so a lookup by width would find nothing for
        // it; the style's picture has to appear all the same.
        for (WORD width : {1, 2, 3, 7}) {
            cases.push_back({"styled pen",
                             [style, width] {
                                 current.curPenStyle = style;
                                 current.curPenWidth = width;
                             },
                             9, styles[style - 1], false});
        }
    }
    const char* const brushes[] = {"br_white", "br_lgray", "br_gray",
                                   "br_dgray", "br_black", "br_null"};
    for (WORD brush = 0; brush <= 5; ++brush) {
        cases.push_back(
            {"brush", [brush] { current.curBrush = brush; }, 11, brushes[brush], false});
    }
    // The number in the name has two digits, so mode 7 looks for "rop2_07".
    for (WORD rop2 = 1; rop2 <= 16; ++rop2) {
        char name[16];
        std::snprintf(name, sizeof name, "rop2_%02d", rop2);
        cases.push_back({"rop2", [rop2] { current.curRop2 = rop2; }, 13, name, false});
    }
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", cell " + std::to_string(c.cell) + ": " + c.picture);
        // Reset before each case, since the cases would otherwise build on each other: a pen style
        // set by one would hide the solid widths of the next.
        modes = ViewModes{};
        current = CurrentAttributes{};
        c.set();
        const harness::Image image = Refreshed();
        const Mono expected = Picture(c.picture);
        EXPECT_EQ(Cell(image, c.cell), c.inverted ? Inverted(expected) : expected);
        for (int i = 0; i < kToolboxCells; ++i) {
            if (i != 1 && i != 3) {
                EXPECT_FALSE(objectsWindow.inverted[i]) << "only cells 1 and 3 are inverted";
            }
        }
    }
}

// Values outside their ranges have no picture: the cell keeps what lies
// beneath, here the class background after an erasing repaint.
TEST_F(ObjectsWindowTest, ValuesWithoutAPictureLeaveTheirCellEmpty) {
    // Values next to the valid range, on both sides where there are two. The picture name stays
    // empty because the cell is compared with the background, not with a picture.
    const std::vector<PictureCase> cases = {
        {"kind 12", [] { current.currentKind = 12; }, 3, "", false},
        {"kind 21", [] { current.currentKind = 21; }, 3, "", false},
        {"style 6", [] { current.curPenStyle = 6; }, 9, "", false},
        {"solid width 0", [] { current.curPenWidth = 0; }, 9, "", false},
        {"solid width 4", [] { current.curPenWidth = 4; }, 9, "", false},
        {"brush 6", [] { current.curBrush = 6; }, 11, "", false},
        {"rop2 0", [] { current.curRop2 = 0; }, 13, "", false},
        {"rop2 17", [] { current.curRop2 = 17; }, 13, "", false},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.what);
        current = CurrentAttributes{};
        c.set();
        // TRUE asks for erasing. The repaint after UM_TOOLSCHANGED does not erase, so with it the
        // cell would still show the picture of the previous state.
        InvalidateRect(app.hwndObjects, nullptr, TRUE);
        harness::RunUntilIdle();
        const harness::Image image = harness::WindowImage(app.hwndObjects);
        const RECT& r = objectsWindow.layout.cells[c.cell];
        const std::uint32_t background = image.at(r.left, r.top);
        // The background must be neither black nor white; otherwise a cell filled by a blank
        // picture could pass for an empty one.
        EXPECT_NE(background & 0xFFFFFFu, 0u);
        EXPECT_NE(background & 0xFFFFFFu, 0xFFFFFFu);
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                ASSERT_EQ(image.at(x, y), background) << x << "," << y;
            }
        }
    }
}

TEST_F(ObjectsWindowTest, EveryCellHasAOnePixelBlackFrameAndTheCollapseBoxIsDrawn) {
    const harness::Image image = Refreshed();
    auto black = [&image](int x, int y) {
        // The cells touch the edges of the client area, so parts of their frames fall at x = -1 or
        // at the image's width. Those points are not in the image and count as black.
        if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
            return true;  // under the window's border
        }
        return (image.at(x, y) & 0xFFFFFFu) == 0;
    };
    for (int i = 0; i < kToolboxCells; ++i) {
        const RECT& c = objectsWindow.layout.cells[i];
        // Right and bottom are exclusive, so c.right is already the first pixel outside the cell.
        // Running from left - 1 to right includes the corners.
        for (int x = c.left - 1; x <= c.right; ++x) {
            EXPECT_TRUE(black(x, c.top - 1)) << i << " top at " << x;
            EXPECT_TRUE(black(x, c.bottom)) << i << " bottom at " << x;
        }
        for (int y = c.top - 1; y <= c.bottom; ++y) {
            EXPECT_TRUE(black(c.left - 1, y)) << i << " left at " << y;
            EXPECT_TRUE(black(c.right, y)) << i << " right at " << y;
        }
    }
    // Between the rows and the columns lies the window's own background.
    const std::uint32_t gap = image.at(10, Top(0) + 33);
    EXPECT_NE(gap & 0xFFFFFFu, 0u);
    EXPECT_EQ(image.at(10, Top(0) + 34), gap);
    EXPECT_EQ(image.at(32, Top(4) + 10) & 0xFFFFFFu, 0u) << "two frames meet at x = 32";
    // Concentric squares two pixels apart: black, white, black, ...
    for (int d = 0; d <= S / 2 - 3; ++d) {
        const bool onSquare = d % 2 == 0;
        EXPECT_EQ((image.at(d, S / 2) & 0xFFFFFFu) == 0, onSquare) << "left side, offset " << d;
        EXPECT_EQ((image.at(S / 2, d) & 0xFFFFFFu) == 0, onSquare) << "top side, offset " << d;
    }
}

TEST_F(ObjectsWindowTest, ToolsChangedRepaintsWithoutErasing) {
    const RECT& c = objectsWindow.layout.cells[0];
    const HDC dc = GetDC(app.hwndObjects);
    PatBlt(dc, c.left, c.top, 32, 32, BLACKNESS);
    // A marker where no cell or frame is drawn. Repainting the cells leaves it alone and only
    // erasing the background would remove it, so it tells the two apart.
    SetPixel(dc, 10, Top(0) + 33, RGB(0, 0, 0));  // in the gap below row 0
    ReleaseDC(app.hwndObjects, dc);
    // Sent rather than posted, so that the update region can be read before any painting has
    // emptied it. FALSE in GetUpdateRect keeps the query itself from erasing.
    SendMessage(app.hwndObjects, UM_TOOLSCHANGED, 0, 0);
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(app.hwndObjects, &update, FALSE));
    EXPECT_EQ(update.left, 0);
    EXPECT_EQ(update.top, 0);
    EXPECT_EQ(update.right, 65);
    EXPECT_EQ(update.bottom, Top(6) + 32);
    harness::RunUntilIdle();
    const harness::Image image = harness::WindowImage(app.hwndObjects);
    EXPECT_EQ(Cell(image, 0), Picture("cm_select"));
    EXPECT_EQ(image.at(10, Top(0) + 33) & 0xFFFFFFu, 0u) << "the background was erased";
}

// A state, a click and the one command it should give. Because y counts from the top of the row, a
// point in the collapse box above row 0 has a negative y: with S = 19, y = 1 - 19 lands on client
// y 1.
struct ClickCase {
    const char* what;
    std::function<void()> set;
    int x;
    int y;  // from the top of the row
    int row;
    UINT command;
};

TEST_F(ObjectsWindowTest, ButtonsPostTheirCommandToTheFrame) {
    const int S0 = S;
    // First and last pixels are listed to pin down the edges of neighbouring buttons. The tool
    // cell depends on the state: while the tool is active it sends 211, otherwise the command of
    // the current tool, which is 300 plus its kind, so kind 17 gives 317.
    const std::vector<ClickCase> cases = {
        {"zoom in", [] {}, 40, 24, 3, 1002},
        {"zoom in, first pixel", [] {}, 33, 16, 3, 1002},
        {"zoom in, last pixel", [] {}, 48, 31, 3, 1002},
        {"zoom out", [] {}, 55, 24, 3, 1003},
        {"zoom out, first pixel", [] {}, 49, 16, 3, 1003},
        {"zoom out, last pixel", [] {}, 64, 31, 3, 1003},
        {"next sheet", [] {}, 40, 20, 2, 1020},
        {"previous sheet", [] {}, 60, 20, 2, 1021},
        {"collapse box", [] {}, 1, 1 - S0, 0, 1018},
        {"collapse box, last pixel", [] {}, S0 - 1, -1, 0, 1018},
        {"select mode", [] {}, 40, 5, 0, 210},
        {"select mode, in select-box mode", [] { modes.selectBoxMode = 1; }, 64, 31, 0, 210},
        {"add mode off", [] {}, 50, 16, 1, 211},
        {"add mode off, first pixel", [] {}, 33, 0, 1, 211},
        {"tool again when add mode is off",
         [] {
             modes.addMode = 0;
             current.currentKind = 17;
         },
         50, 16, 1, 317},
        {"tool again in select-box mode",
         [] {
             modes.selectBoxMode = 1;
             current.currentKind = 13;
         },
         50, 16, 1, 313},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.what);
        modes = ViewModes{};
        current = CurrentAttributes{};
        c.set();
        harness::RunUntilIdle();
        commands.clear();
        // The harness counts beeps and popups from its start, so the test compares the counts
        // before and after the click.
        const int beeps = harness::Beeps();
        const std::size_t popped = harness::PoppedMenus().size();
        // With the cells blackened beforehand, the check at the end proves that the click itself
        // led to a repaint, even where the state did not change.
        Scribble();
        harness::Click(app.hwndObjects, c.x, Top(c.row) + c.y);
        harness::RunUntilIdle();
        EXPECT_EQ(commands, std::vector<UINT>{c.command});
        EXPECT_EQ(harness::PoppedMenus().size(), popped) << "no popup";
        EXPECT_EQ(harness::Beeps(), beeps);
        ExpectRepainted();
    }
}

TEST_F(ObjectsWindowTest, AClickThatHitsNothingBeepsAndRepaints) {
    const std::vector<std::pair<int, int>> points = {
        {10, Top(0) + 32},  // gap below row 0
        {50, Top(3) + 35},  // gap above row 4
        {32, Top(4) + 10},  // between the columns
        {S + 5, 5},         // right of the collapse box, above row 0
        {64, S - 1},        // the same, at the right edge
    };
    for (const auto& p : points) {
        SCOPED_TRACE(std::to_string(p.first) + "," + std::to_string(p.second));
        commands.clear();
        const int beeps = harness::Beeps();
        const std::size_t popped = harness::PoppedMenus().size();
        Scribble();
        harness::Click(app.hwndObjects, p.first, p.second);
        harness::RunUntilIdle();
        EXPECT_TRUE(commands.empty());
        EXPECT_EQ(harness::PoppedMenus().size(), popped);
        // Exactly one beep, which rules out both a silent miss and a click that is handled twice.
        EXPECT_EQ(harness::Beeps(), beeps + 1);
        ExpectRepainted();
    }
}

TEST_F(ObjectsWindowTest, RowsPopUpTheirSubmenuOwnedByTheFrame) {
    struct Case {
        const char* what;
        int x;
        int y;
        int row;
        UINT choice;
    };
    // Points in the left cell, the right cell and the upper half of a counter. A y of 15 is the
    // last row of that half; from 16 on the arrow buttons take the click and no popup opens.
    const Case cases[] = {
        {"select", 16, 16, 0, 208},
        {"object", 0, 0, 1, 319},
        {"sheet", 31, 31, 2, 1024},
        {"sheet counter, upper half", 40, 15, 2, 1023},
        {"sheet counter, upper right", 64, 0, 2, 1024},
        {"zoom", 5, 25, 3, 1004},
        {"zoom counter, upper half", 50, 8, 3, 1006},
        {"pen", 5, 5, 4, 713},
        {"pen cell", 50, 20, 4, 702},
        {"brush", 20, 20, 5, 803},
        {"brush cell", 33, 31, 5, 800},
        {"rop2", 31, 0, 6, 907},
        {"rop2 cell", 64, 31, 6, 916},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        commands.clear();
        opened.clear();
        const int beeps = harness::Beeps();
        // The choice is arranged before the click because the popup runs its own loop while the
        // click is being handled, and the test gets control back only when the popup has closed.
        harness::ChoosePopupItem(c.choice);
        Scribble();
        harness::Click(app.hwndObjects, c.x, Top(c.row) + c.y);
        harness::RunUntilIdle();
        // The submenus of the side menu stand in the same order as the rows, so the row number is
        // also the submenu's position.
        const HMENU submenu = GetSubMenu(app.hSideMenu, c.row);
        ASSERT_FALSE(harness::PoppedMenus().empty());
        EXPECT_EQ(harness::PoppedMenus().back(), submenu);
        ASSERT_EQ(opened.size(), 1u) << "WM_INITMENUPOPUP reaches the frame";
        EXPECT_EQ(opened[0].menu, submenu);
        EXPECT_EQ(commands, std::vector<UINT>{c.choice}) << "the choice goes to the frame";
        EXPECT_EQ(harness::Beeps(), beeps);
        EXPECT_FALSE(harness::PopupMenuOpen());
        ExpectRepainted();
    }
    // Dismissed: nothing is posted, and nothing beeps.
    commands.clear();
    const int beeps = harness::Beeps();
    // No choice has been arranged for this click, so the popup closes without one.
    harness::Click(app.hwndObjects, 10, Top(5) + 10);
    harness::RunUntilIdle();
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(harness::Beeps(), beeps);
}

// The marks are those of the state at the moment the popup opens.
TEST_F(ObjectsWindowTest, PopupsOpenWithTheCurrentCheckMarks) {
    // Marks left from start-up are the remembered ones and come off first.
    for (UINT id : {314u, 701u, 805u, 913u}) {
        // Plants the marks of the start-up state: line tool, solid pen, Null brush and drawing
        // mode 13. The popups take off the marks they remember, so a wrong starting point would
        // leave a stray mark in the first step.
        CheckMenuItem(app.hSideMenu, id, MF_BYCOMMAND | MF_CHECKED);
    }
    struct Step {
        const char* what;
        std::function<void()> set;
        int row;
        std::set<UINT> checked;
    };
    // The steps are a sequence: the state is reset each time but the menu is not, so each popup
    // has to remove the marks of the one before. In the first step add mode is off, so 314 goes
    // and no tool is marked; in the second, kind 17 brings 317, and 907 stays as the mode has not
    // changed.
    const Step steps[] = {
        {"start-up, add mode off",
         [] {
             modes.addMode = 0;
             current.curRop2 = 7;
         },
         0,
         {701, 805, 907}},
        {"a tool in add mode, a styled pen, a brush",
         [] {
             current.currentKind = 17;
             current.curPenStyle = 3;
             current.curPenCommand = 713;
             current.curBrush = 2;
             current.curRop2 = 7;
         },
         4,
         {317, 713, 802, 907}},
        {"everything moved",
         [] {
             current.currentKind = 13;
             current.curPenWidth = 2;
             current.curPenCommand = 702;
             current.curBrush = 5;
             current.curRop2 = 16;
         },
         1,
         {313, 702, 805, 916}},
        {"add mode off again",
         [] {
             modes.addMode = 0;
             current.currentKind = 13;
             current.curPenCommand = 702;
             current.curRop2 = 1;
         },
         6,
         {702, 805, 901}},
        {"select-box mode keeps the tool checked in add mode",
         [] {
             modes.selectBoxMode = 1;
             current.currentKind = 20;
         },
         2,
         {320, 701, 805, 913}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        modes = ViewModes{};
        current = CurrentAttributes{};
        s.set();
        opened.clear();
        harness::Click(app.hwndObjects, 10, Top(s.row) + 10);
        harness::RunUntilIdle();
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].menu, GetSubMenu(app.hSideMenu, s.row));
        // Compares the marks of the whole side menu although only one row was clicked, so each
        // popup must bring all four groups up to date.
        EXPECT_EQ(opened[0].checked, s.checked);
    }
}

TEST_F(ObjectsWindowTest, ButtonsDoNotTouchTheCheckMarks) {
    CheckMenuItem(app.hSideMenu, 314, MF_BYCOMMAND | MF_CHECKED);
    // Makes the brush differ from the marks in the menu, so that a button which refreshed them
    // would show up as an additional mark.
    current.curBrush = 1;
    harness::Click(app.hwndObjects, 50, Top(1) + 10);
    harness::Click(app.hwndObjects, 40, Top(2) + 20);
    harness::RunUntilIdle();
    std::set<UINT> checked;
    CollectChecked(app.hSideMenu, &checked);
    EXPECT_EQ(checked, std::set<UINT>{314});
}

TEST_F(ObjectsWindowTest, CloseDeletesTheCountersAndForgetsTheWindow) {
    // The handles are copied first because the window's data can no longer be asked for them once
    // it is closed.
    const HWND window = app.hwndObjects;
    const HBITMAP sheet = objectsWindow.sheetCounter;
    const HBITMAP zoom = objectsWindow.zoomCounter;
    BITMAP bm;
    ASSERT_EQ(GetObject(sheet, sizeof bm, &bm), static_cast<int>(sizeof bm));
    ASSERT_EQ(GetObject(zoom, sizeof bm, &bm), static_cast<int>(sizeof bm));
    SendMessage(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(app.hwndObjects);
    // For a deleted bitmap GetObject returns 0, where it filled in the whole structure before.
    EXPECT_EQ(GetObject(sheet, sizeof bm, &bm), 0);
    EXPECT_EQ(GetObject(zoom, sizeof bm, &bm), 0);
    EXPECT_TRUE(ToolboxPicture("cm_up")) << "the pictures stay";
}

// A child destroyed along with its parent gets no WM_CLOSE, so the counters have to be deleted
// when the window is destroyed and not merely when it is asked to close.
TEST_F(ObjectsWindowTest, DestroyedWithTheFrameItStillDeletesTheCounters) {
    const HBITMAP sheet = objectsWindow.sheetCounter;
    DestroyWindow(app.hwndMain);
    BITMAP bm;
    EXPECT_EQ(GetObject(sheet, sizeof bm, &bm), 0);
    EXPECT_FALSE(app.hwndObjects);
}

// In the running program: the frame creates the window with the room the
// cells need, and what its dispatcher does with the toolbox's commands
// shows in the cells.
class ObjectsWindowInProgramTest : public ShellTest {
  protected:
    // The shared fixture is set up first, then the program starts as it does in earnest, with its
    // own frame instead of the recording one. Key and click messages therefore reach the real
    // command handling.
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(RegisterWindowClasses(HINSTANCE(1)));
        ASSERT_TRUE(InitInstance(HINSTANCE(1), SW_SHOWNORMAL));
        harness::SetLoopAccelerators(app.hwndMain, app.hAccel);
        harness::RunUntilIdle();
        ASSERT_TRUE(app.hwndObjects);
        // Any key closes the welcome window.
        harness::Key('A');
        harness::RunUntilIdle();
    }

    static Mono CellNow(int cell) {
        harness::RunUntilIdle();
        const harness::Image image = harness::WindowImage(app.hwndObjects);
        const RECT& c = objectsWindow.layout.cells[cell];
        return Region(image, c.left, c.top, 32, 32);
    }
    // Takes the row before y, which counts from the top of that row. The loop runs until idle, so
    // posted commands have been carried out when this returns.
    static void ClickAt(int x, int row, int y) {
        harness::Click(app.hwndObjects, x, app.smallBoxSize + row * 36 + y);
        harness::RunUntilIdle();
    }
};

TEST_F(ObjectsWindowInProgramTest, TheFramesToolboxShowsTheStartUpState) {
    const harness::Image image = harness::WindowImage(app.hwndObjects);
    ASSERT_EQ(image.width, 65);
    // The same client size the other fixture gives by hand: the collapse box, six rows of 36 and a
    // last cell of 32.
    ASSERT_EQ(image.height, app.smallBoxSize + 6 * 36 + 32);
    EXPECT_EQ(CellNow(3), Inverted(Picture("ob_line")));
    EXPECT_EQ(CellNow(13), Picture("rop2_13"));
    const RECT& sheet = objectsWindow.layout.cells[5];
    EXPECT_EQ(Region(image, sheet.left, sheet.top, 32, 16), CounterNumberOf("01"));
}

TEST_F(ObjectsWindowInProgramTest, ClicksChangeTheStateTheCellsShow) {
    ClickAt(50, 1, 10);  // add mode off
    EXPECT_EQ(modes.addMode, 0);
    EXPECT_EQ(CellNow(3), Picture("ob_line"));
    ClickAt(50, 1, 10);  // the tool again
    EXPECT_EQ(modes.addMode, 1);
    EXPECT_EQ(CellNow(3), Inverted(Picture("ob_line")));

    // Leaves room for two steps forward, so the two clicks on the next-sheet arrow go from sheet 1
    // to sheet 3.
    settings.sheetCount = 3;
    ClickAt(40, 2, 20);
    ClickAt(40, 2, 20);
    EXPECT_EQ(current.currentSheet, 3);
    ClickAt(55, 3, 20);  // zoom out
    EXPECT_EQ(view.zoom, 0.5f);
    const harness::Image image = harness::WindowImage(app.hwndObjects);
    const ObjectsLayout& l = objectsWindow.layout;
    EXPECT_EQ(Region(image, l.cells[5].left, l.cells[5].top, 32, 16), CounterNumberOf("03"));
    EXPECT_EQ(Region(image, l.cells[7].left, l.cells[7].top, 32, 16), CounterNumberOf("050%"));

    harness::ChoosePopupItem(713);
    ClickAt(10, 4, 10);
    EXPECT_EQ(current.curPenStyle, 3);
    EXPECT_EQ(CellNow(9), Picture("pen_dd"));
    // The check marks are brought up to date when a popup opens, so it is opened once more, and
    // left without a choice, before the marks are read.
    ClickAt(10, 4, 10);  // dismissed
    EXPECT_EQ(GetMenuState(app.hSideMenu, 713, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(GetMenuState(app.hSideMenu, 701, MF_BYCOMMAND) & MF_CHECKED, 0u);
}

// Puts the window's image in each listed state side by side with a label below it. It checks no
// picture and writes into the source tree, so it runs only on request.
TEST_F(ObjectsWindowTest, WriteContactSheet) {
    if (std::getenv("QUILLMAR_WRITE_DOCS") == nullptr) {
        GTEST_SKIP() << "set QUILLMAR_WRITE_DOCS to write docs/toolbox_states.png";
    }
    struct State {
        const char* label;
        std::function<void()> set;
    };
    const State states[] = {
        {"start-up", [] {}},
        {"add mode off", [] { modes.addMode = 0; }},
        {"select-box mode", [] { modes.selectBoxMode = 1; }},
        {"select mode off", [] { modes.selectMode = 0; }},
        {"ellipse tool", [] { current.currentKind = 17; }},
        {"dash-dot, gray, XorPen",
         [] {
             current.curPenStyle = 3;
             current.curBrush = 2;
             current.curRop2 = 7;
         }},
        {"triple, black, Not",
         [] {
             current.curPenWidth = 3;
             current.curBrush = 4;
             current.curRop2 = 6;
         }},
        {"sheet 3, zoom 50%",
         [] {
             current.currentSheet = 3;
             view.zoom = 0.5f;
         }},
        {"sheet 12, zoom 1600%",
         [] {
             current.currentSheet = 12;
             view.zoom = 16.0f;
         }},
    };
    constexpr int kScale = 2;
    constexpr int kColumnWidth = 160;
    constexpr int kLabelHeight = 40;
    const int count = static_cast<int>(std::size(states));
    // The window keeps its size in all states, so one image is enough to work out the height of
    // the sheet: the doubled image, the label and 16 pixels of margin.
    const harness::Image first = Refreshed();
    const int sheetWidth = count * kColumnWidth;
    const int sheetHeight = first.height * kScale + kLabelHeight + 16;

    const HDC screen = GetDC(app.hwndMain);
    const HDC dc = CreateCompatibleDC(screen);
    // Made compatible with the window's DC rather than the memory DC. A new memory DC holds a
    // monochrome bitmap of one pixel, and a bitmap compatible with it would lose the colours.
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, sheetWidth, sheetHeight);
    ReleaseDC(app.hwndMain, screen);
    const HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    const HBRUSH paper = CreateSolidBrush(RGB(232, 232, 232));
    RECT all{0, 0, sheetWidth, sheetHeight};
    FillRect(dc, &all, paper);
    DeleteObject(paper);
    SetBkMode(dc, TRANSPARENT);
    const HGDIOBJ oldFont = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    harness::Image sheet;
    for (int i = 0; i < count; ++i) {
        // Here view is reset as well, because the last states change the zoom and each column
        // should show only its own differences.
        modes = ViewModes{};
        current = CurrentAttributes{};
        view = ViewTransform{};
        states[i].set();
        const harness::Image image = Refreshed();
        // Centres the enlarged image in its column: 65 pixels become 130, which leaves 15 on each
        // side of a column of 160.
        const int left = i * kColumnWidth + (kColumnWidth - image.width * kScale) / 2;
        // The window's one-pixel border, which is not part of its client area.
        RECT border{left - kScale, 8 - kScale, left + (image.width + 1) * kScale,
                    8 + (image.height + 1) * kScale};
        // Fills the whole rectangle; the image drawn over it next leaves just the rim of kScale
        // pixels black.
        FillRect(dc, &border, GetStockObject(BLACK_BRUSH));
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const std::uint32_t p = image.at(x, y);
                // Image pixels have red in the highest of the three bytes, while RGB() wants the
                // components one by one, so they are taken apart here. The brush is deleted within
                // the loop, as thousands would otherwise pile up.
                const HBRUSH b = CreateSolidBrush(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
                RECT px{left + x * kScale, 8 + y * kScale, left + (x + 1) * kScale,
                        8 + (y + 1) * kScale};
                FillRect(dc, &px, b);
                DeleteObject(b);
            }
        }
        RECT label{i * kColumnWidth + 4, 12 + image.height * kScale, (i + 1) * kColumnWidth - 4,
                   sheetHeight};
        DrawText(dc, states[i].label, -1, &label, DT_CENTER | DT_WORDBREAK);
    }
    SelectObject(dc, oldFont);
    // The image is taken from the DC, so the bitmap must still be selected into it at this point.
    sheet = harness::SurfaceImage(dc);
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
    DeleteObject(bitmap);
    // Goes up two levels from the test data directory and from there into docs, so the result does
    // not depend on the directory the test is started in.
    const std::filesystem::path docs =
        std::filesystem::path(QUILLMAR_TEST_DATA).parent_path().parent_path() / "docs";
    std::filesystem::create_directories(docs);
    ASSERT_TRUE(harness::WritePng(sheet, (docs / "toolbox_states.png").string()));
}

}  // namespace
