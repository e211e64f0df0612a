// The menu resources and accelerators as the frame and the objects window
// load them: titles, commands with their texts, columns, keys, pictures.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/harness/harness.h"
#include "platform/windowing/menu.h"
#include "platform/windowing/window.h"
#include "resources/pictures.h"
#include "resources/resources.h"

namespace {

using Entries = std::vector<std::pair<UINT, const char*>>;

// The flags decide whether the second argument counts as a position or as a command id; the
// callers here look items up by position. The returned string is a copy, so it outlives the local
// buffer.
std::string Text(HMENU menu, UINT position, UINT flags) {
    char buffer[128];
    GetMenuString(menu, position, buffer, sizeof buffer, flags);
    return buffer;
}

// The commands of a popup in order, separators left out.
Entries Commands(HMENU popup, std::vector<std::string>& texts) {
    Entries out;
    texts.clear();
    for (int i = 0; i < GetMenuItemCount(popup); ++i) {
        const auto pos = static_cast<UINT>(i);
        // A separator still takes up a position, so the loop runs over positions and skips it
        // here. An index into the result can therefore be smaller than the item's position in the
        // popup.
        if (GetMenuState(popup, pos, MF_BYPOSITION) & MF_SEPARATOR) {
            continue;
        }
        // Text and id are pushed in the same pass, so texts[i] belongs to out[i]; ExpectItems
        // relies on that pairing.
        texts.push_back(Text(popup, pos, MF_BYPOSITION));
        // The text half of the pair stays null because a const char* could not own the text read
        // here. It travels in the texts vector instead.
        out.emplace_back(GetMenuItemID(popup, i), nullptr);
    }
    return out;
}

// Order counts: entry i of the expected list must be the i-th command that is not a separator.
// Separators themselves go unnoticed here, so a caller that cares about them has to count the
// items as well.
void ExpectItems(HMENU popup, const Entries& expected) {
    std::vector<std::string> texts;
    const Entries got = Commands(popup, texts);
    // Equal sizes are required before the loop indexes both lists. A fatal failure returns from
    // this helper alone; the calling test carries on with its next popup.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(got[i].first, expected[i].first) << "item " << i;
        EXPECT_EQ(texts[i], expected[i].second) << "command " << expected[i].first;
    }
}

// The order is that of the popup, not of the ids: 105 stands before 104. The part after a tab is
// the key text shown beside the command, and it is compared along with the rest.
const Entries kFile = {{100, "&New"},
                       {101, "&Open..."},
                       {102, "&Save\tF3"},
                       {103, "Save &As..."},
                       {105, "Setup Document..."},
                       {104, "&Print..."},
                       {106, "Setup Printer..."},
                       {107, "E&xit"}};
// The key texts have to agree with the accelerator cases further down: Del belongs to 201 and
// Shift+Del to 204, for example. Changing a key means changing both places.
const Entries kEdit = {
    {200, "&Undo\tAlt+BkSp"},    {201, "Cu&t\tDel"},         {202, "&Copy\tCtrl+Ins"},
    {203, "&Paste\tShift+Ins"},  {204, "C&lear\tShift+Del"}, {207, "Switch Selected"},
    {212, "Edit Selected Text"}, {225, "Put In &Front"},     {226, "Put In &Back"},
    {220, "&Rotate..."},         {228, "Move To Sheet..."},  {235, "Clear Clipboard"}};
const Entries kSizes = {{440, "Any Size..."}};
const Entries kStyles = {
    {600, "&Normal"},    {601, "&Bold"},           {602, "&Italic"},   {603, "&Underline"},
    {604, "&Strikeout"}, {606, "&Left Justified"}, {607, "&Centered"}, {608, "&Right Justified"},
    {612, "OPAQUE"},     {611, "TRANSPARENT"}};
const Entries kOptions = {{1010, "Set Grids..."},
                          {1011, "Show Grids"},
                          {1012, "Show Gridlines"},
                          {1013, "Perform Snap"},
                          {1014, "ReDraw All"}};
const Entries kHelp = {{1035, "&Index\tF1"}, {1036, "Using &Help"}, {1034, "A&bout Quillmar..."}};

// perColumn is the number of items in a column of the popup. With 2, the items at positions 2, 4
// and 6 begin new columns; with 1, each item after the first does. It is used as a divisor, so it
// must not be zero.
struct SidePopup {
    const char* title;
    Entries items;
    std::size_t perColumn;
};

// The index in this list is the popup's position on the side menu's bar. In Object the items run
// down columns of two, so 313, 317 fill the first column and 314, 318 the second, which puts 313
// to 316 in the upper row and 317 to 320 in the lower.
const std::vector<SidePopup> kSide = {
    {"Select", {{208, "Window"}, {206, "None"}, {205, "Sheet"}}, 1},
    {"Object",
     {{313, "&Text"},
      {317, "&Ellipse"},
      {314, "&Line"},
      {318, "&Arc"},
      {315, "&Rectangle"},
      {319, "P&ie"},
      {316, "R&ound Rectangle"},
      {320, "&Chord"}},
     2},
    {"Sheet", {{1023, "First Sheet"}, {1024, "Last Sheet"}}, 1},
    {"Zoom", {{1004, "&Clear Zoom"}, {1006, "Zoom To Sheet"}}, 1},
    {"Pen",
     {{701, "&Single Solid"},
      {702, "&Double Solid"},
      {703, "Triple Solid"},
      {711, "Single Dash"},
      {712, "Single Dot"},
      {713, "Single DashDot"},
      {714, "Single DashDotDot"},
      {715, "Null"}},
     1},
    {"Brush",
     {{800, "White Brush"},
      {801, "Light Gray Brush"},
      {802, "Gray Brush"},
      {803, "Dark Gray Brush"},
      {804, "Black Brush"},
      {805, "Null Brush"}},
     1},
    {"ROP2",
     {{901, " 1 - Black"},
      {902, " 2 - NotMergePen"},
      {903, " 3 - MaskNotPen"},
      {904, " 4 - NotCopyPen"},
      {905, " 5 - MaskPenNot"},
      {906, " 6 - Not"},
      {907, " 7 - XorPen"},
      {908, " 8 - NotMaskPen"},
      {909, " 9 - MaskPen"},
      {910, "10 - NotXorPen"},
      {911, "11 - Nop"},
      {912, "12 - MergeNotPen"},
      {913, "13 - CopyPen"},
      {914, "14 - MergePenNot"},
      {915, "15 - MergePen"},
      {916, "16 - White"}},
     2},
};

// The window procedure is a plain function with no access to the fixture, so the commands it
// receives are gathered in a global. It outlives a test, which is why the tests clear it before
// they type.
std::vector<UINT> g_commands;

// Takes the place of the real frame: it notes each WM_COMMAND and carries nothing out, so a test
// sees just what the accelerators produced. Other messages get the default handling.
LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND) {
        g_commands.push_back(static_cast<UINT>(wParam));
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Loads both menus afresh for each test and owns them until TearDown. A test that gives a menu to
// a window must empty its handle here, because the window then destroys the menu.
class MenusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        harness::Start();
        // The resources have to be registered before LoadMenu can find the menus by name.
        RegisterProgramResources();
        mainMenu = LoadMenu(HINSTANCE(), "MainMenu");
        sideMenu = LoadMenu(HINSTANCE(), "SideMenu");
        // A fatal failure in SetUp skips the test body, so the tests may use both handles without
        // checking them. TearDown still runs.
        ASSERT_TRUE(mainMenu);
        ASSERT_TRUE(sideMenu);
    }
    void TearDown() override {
        DestroyMenu(mainMenu);
        DestroyMenu(sideMenu);
        DeleteToolboxPictures();
        harness::Stop();
    }
    HMENU mainMenu;
    HMENU sideMenu;
};

TEST_F(MenusTest, MainMenuHasItsPopupsAndCommandsInOrder) {
    const char* const titles[] = {"&File",   "&Edit",    "&Fonts", "Sizes",
                                  "&Styles", "&Options", "\b&Help"};
    // The fixed count guards the loop below, which indexes the titles with the same number.
    ASSERT_EQ(GetMenuItemCount(mainMenu), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(Text(mainMenu, static_cast<UINT>(i), MF_BYPOSITION), titles[i]);
        EXPECT_TRUE(GetSubMenu(mainMenu, i)) << titles[i];
    }
    // Position 2, the Fonts popup, is left out because it has no fixed items; it is checked on its
    // own at the end.
    const std::pair<int, const Entries*> popups[] = {{0, &kFile},   {1, &kEdit},    {3, &kSizes},
                                                     {4, &kStyles}, {5, &kOptions}, {6, &kHelp}};
    for (const auto& [position, items] : popups) {
        SCOPED_TRACE(titles[position]);
        ExpectItems(GetSubMenu(mainMenu, position), *items);
    }
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(mainMenu, 2)), 0) << "fonts come from the printer";
}

TEST_F(MenusTest, SideMenuPopupsHaveTheirItemsAndColumns) {
    ASSERT_EQ(GetMenuItemCount(sideMenu), static_cast<int>(kSide.size()));
    for (std::size_t p = 0; p < kSide.size(); ++p) {
        const SidePopup& side = kSide[p];
        SCOPED_TRACE(side.title);
        EXPECT_EQ(Text(sideMenu, static_cast<UINT>(p), MF_BYPOSITION), side.title);
        const HMENU popup = GetSubMenu(sideMenu, static_cast<int>(p));
        ExpectItems(popup, side.items);
        // ExpectItems skips separators, so an equal total count shows that the popup has none.
        // That also makes i below a true menu position.
        ASSERT_EQ(GetMenuItemCount(popup), static_cast<int>(side.items.size()));
        for (std::size_t i = 0; i < side.items.size(); ++i) {
            const UINT state = GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION);
            // Item 0 would pass the remainder test but begins no column, hence the i > 0. In a
            // popup with two items a column, items 2, 4 and 6 give true and items 1, 3, 5 and 7
            // give false.
            const bool startsColumn = i > 0 && i % side.perColumn == 0;
            EXPECT_EQ((state & MF_MENUBARBREAK) != 0, startsColumn) << "item " << i;
            // The column break must be the kind with a bar, so plain MF_MENUBREAK is ruled out,
            // and the items must load neither grey nor checked.
            EXPECT_EQ(state & (MF_MENUBREAK | MF_GRAYED | MF_CHECKED), 0u) << "item " << i;
        }
    }
}

// Every command appears once over both menus, so lookups by command are
// unambiguous.
TEST_F(MenusTest, NoCommandAppearsTwice) {
    std::multiset<UINT> seen;
    for (HMENU bar : {mainMenu, sideMenu}) {
        for (int p = 0; p < GetMenuItemCount(bar); ++p) {
            const HMENU popup = GetSubMenu(bar, p);
            for (int i = 0; i < GetMenuItemCount(popup); ++i) {
                // Separators carry no command of their own, and several of them would look like
                // one repeated id.
                if (!(GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR)) {
                    seen.insert(GetMenuItemID(popup, i));
                }
            }
        }
    }
    // A multiset yields a repeated id once per copy, so a command present twice is reported twice.
    for (UINT id : seen) {
        EXPECT_EQ(seen.count(id), 1u) << id;
    }
}

struct KeyCase {
    // The name also becomes the end of the test's name, so it may hold letters and digits only and
    // must differ between cases.
    const char* name;
    UINT vk;
    bool shift, ctrl, alt;
    UINT command;  // 0: not an accelerator
};

// GoogleTest finds this function by the argument's type and then prints the case by name instead
// of as raw bytes.
void PrintTo(const KeyCase& k, std::ostream* os) {
    *os << k.name;
}

class MainAcceleratorsTest : public MenusTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(MainAcceleratorsTest, KeyGivesItsCommand) {
    WNDCLASS wc;
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "AcceleratorFrame";
    ASSERT_NE(RegisterClass(&wc), 0);
    const HWND frame = CreateWindow("AcceleratorFrame", "Keys", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                                    HWND(), mainMenu, HINSTANCE(), nullptr);
    ASSERT_TRUE(frame);
    mainMenu = HMENU();  // the window owns it now
    const HACCEL keys = LoadAccelerators(HINSTANCE(), "MainAccelerators");
    ASSERT_TRUE(keys);
    g_commands.clear();
    harness::SetLoopAccelerators(frame, keys);
    const KeyCase& k = GetParam();
    harness::Key(k.vk, k.shift, k.ctrl, k.alt, frame);
    harness::RunUntilIdle();
    // The whole list is compared, so a second command from one key press fails too. For command 0
    // the list must stay empty.
    EXPECT_EQ(g_commands, k.command ? std::vector<UINT>{k.command} : std::vector<UINT>{});
}

// The cases with command 0 are near misses: a known key with the wrong modifiers, such as
// Ctrl+Delete or Shift+F3, or a key with no entry, such as F2. They show that the modifiers must
// match exactly.
INSTANTIATE_TEST_SUITE_P(
    Keys, MainAcceleratorsTest,
    ::testing::Values(KeyCase{"ShiftDelete", VK_DELETE, true, false, false, 204},
                      KeyCase{"Delete", VK_DELETE, false, false, false, 201},
                      KeyCase{"F1", VK_F1, false, false, false, 1035},
                      KeyCase{"F3", VK_F3, false, false, false, 102},
                      KeyCase{"CtrlInsert", VK_INSERT, false, true, false, 202},
                      KeyCase{"ShiftInsert", VK_INSERT, true, false, false, 203},
                      KeyCase{"AltBackspace", VK_BACK, false, false, true, 200},
                      KeyCase{"CtrlDelete", VK_DELETE, false, true, false, 0},
                      KeyCase{"Insert", VK_INSERT, false, false, false, 0},
                      KeyCase{"Backspace", VK_BACK, false, false, false, 0},
                      KeyCase{"ShiftF3", VK_F3, true, false, false, 0},
                      KeyCase{"F2", VK_F2, false, false, false, 0}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Keys typed faster than the loop takes them: each is translated with the
// modifiers it was typed with, not with those of the newest key.
TEST_F(MenusTest, QueuedKeysKeepTheirOwnModifiers) {
    WNDCLASS wc;
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "QueuedKeysFrame";
    ASSERT_NE(RegisterClass(&wc), 0);
    const HWND frame = CreateWindow("QueuedKeysFrame", "Keys", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                                    HWND(), mainMenu, HINSTANCE(), nullptr);
    ASSERT_TRUE(frame);
    // The window owns the menu from here on; with the handle left in place, TearDown would destroy
    // the menu a second time.
    mainMenu = HMENU();
    harness::SetLoopAccelerators(frame, LoadAccelerators(HINSTANCE(), "MainAccelerators"));
    struct Key {
        UINT vk;
        bool shift;
    };
    // The first and last case type the same two keys in opposite order, so reading the shift state
    // late would give 204 twice or 201 twice. In the middle case the plain A must add no command
    // after Shift+Insert.
    const std::vector<std::pair<std::vector<Key>, std::vector<UINT>>> cases = {
        {{{VK_DELETE, true}, {VK_DELETE, false}}, {204, 201}},
        {{{VK_INSERT, true}, {'A', false}}, {203}},
        {{{VK_DELETE, false}, {VK_DELETE, true}}, {201, 204}},
    };
    for (const auto& [keys, commands] : cases) {
        g_commands.clear();
        // The keys are all queued before the loop runs once; running it after each key would hide
        // the mix-up this test looks for.
        for (const Key& k : keys) {
            harness::Key(k.vk, k.shift, false, false, frame);
        }
        harness::RunUntilIdle();
        EXPECT_EQ(g_commands, commands);
    }
}

// The items that become pictures are exactly the choices the objects
// window offers; of them only 611 and 612 stand in the main menu.
TEST_F(MenusTest, PictureItemsAreTheToolboxChoices) {
    // The pictures must exist before ToolboxPicture is asked for them below; TearDown deletes them
    // again.
    ASSERT_TRUE(CreateToolboxPictures());
    std::set<UINT> expected = {205, 206, 208, 1023, 1024, 1004, 1006, 611, 612};
    for (UINT c = 313; c <= 320; ++c)
        expected.insert(c);
    for (UINT c = 701; c <= 703; ++c)
        expected.insert(c);
    for (UINT c = 711; c <= 715; ++c)
        expected.insert(c);
    for (UINT c = 800; c <= 805; ++c)
        expected.insert(c);
    for (UINT c = 901; c <= 916; ++c)
        expected.insert(c);

    std::map<HMENU, std::set<UINT>> withPicture;
    for (HMENU bar : {mainMenu, sideMenu}) {
        for (int p = 0; p < GetMenuItemCount(bar); ++p) {
            const HMENU popup = GetSubMenu(bar, p);
            for (int i = 0; i < GetMenuItemCount(popup); ++i) {
                const UINT id = GetMenuItemID(popup, i);
                // A null name means that the command stays a text item. A command with a name must
                // also have a picture that was really created.
                if (const char* name = PictureForCommand(id)) {
                    withPicture[bar].insert(id);
                    EXPECT_TRUE(ToolboxPicture(name)) << id << " " << name;
                }
            }
        }
    }
    EXPECT_EQ(withPicture[mainMenu], (std::set<UINT>{611, 612}));
    std::set<UINT> all = withPicture[sideMenu];
    all.insert(withPicture[mainMenu].begin(), withPicture[mainMenu].end());
    // Comparing whole sets catches both a choice that lacks a picture and an item that has one
    // unexpectedly.
    EXPECT_EQ(all, expected);
}

}  // namespace
