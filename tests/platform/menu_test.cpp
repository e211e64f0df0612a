// Menus, the Qt menu bar built from them, popup tracking and accelerators,
// driven through a real top-level window.
#include "platform/windowing/menu.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>
#include <QWidgetAction>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/harness/harness.h"
#include "platform/harness/harness_menu.h"
#include "platform/windowing/internal/window_internal.h"
#include "platform/windowing/window.h"

namespace {

// What the calls returning a UINT or DWORD give for an item or menu that does not exist. It is -1
// as an unsigned value, so the -1 that EnableMenuItem returns as a BOOL compares equal to it after
// a cast.
constexpr UINT kNone = 0xFFFFFFFF;

// IDM_QUICK and IDM_NOT_IN_MENU occur only in the accelerator table, never in the test menu, so
// they show what happens to a key whose command has no menu item.
enum : UINT {
    IDM_OPEN = 101,
    IDM_SAVE = 102,
    IDM_EXIT = 107,
    IDM_RECENT1 = 111,
    IDM_RECENT2 = 112,
    IDM_CUT = 201,
    IDM_COPY = 202,
    IDM_CLEAR = 203,
    IDM_UNDO = 204,
    IDM_GRID = 301,
    IDM_SNAP = 302,
    IDM_THIN = 401,
    IDM_MEDIUM = 402,
    IDM_THICK = 403,
    IDM_DOTTED = 404,
    IDM_INDEX = 501,
    IDM_QUICK = 601,
    IDM_NOT_IN_MENU = 777,
};

// Bar positions of the test menu.
enum { kFile, kEdit, kOptions, kLines, kHelp };

void RegisterTestResources() {
    // Each entry gives flags, command, text and children. The tests rely on this exact order and
    // on the initial states: Show Grid starts checked, Snap and Medium start greyed, and the two
    // breaks split Lines into three columns. The \b before Help is not part of the title the bar
    // shows, which is expected to be "&Help".
    RegisterMenuResource(
        "TestMenu",
        {
            {MF_POPUP,
             0,
             "&File",
             {
                 {MF_STRING, IDM_OPEN, "&Open...\tF3", {}},
                 {MF_SEPARATOR, 0, "", {}},
                 {MF_STRING, IDM_SAVE, "&Save", {}},
                 {MF_POPUP,
                  0,
                  "&Recent",
                  {{MF_STRING, IDM_RECENT1, "One", {}}, {MF_STRING, IDM_RECENT2, "Two", {}}}},
                 {MF_STRING, IDM_EXIT, "E&xit", {}},
             }},
            {MF_POPUP,
             0,
             "&Edit",
             {
                 {MF_STRING, IDM_CUT, "Cu&t\tShift+Del", {}},
                 {MF_STRING, IDM_COPY, "&Copy\tCtrl+Ins", {}},
                 {MF_STRING, IDM_CLEAR, "Cl&ear\tDel", {}},
                 {MF_STRING, IDM_UNDO, "&Undo\tAlt+BkSp", {}},
             }},
            {MF_POPUP,
             0,
             "&Options",
             {
                 {MF_STRING | MF_CHECKED, IDM_GRID, "Show &Grid", {}},
                 {MF_STRING | MF_GRAYED, IDM_SNAP, "&Snap", {}},
             }},
            {MF_POPUP,
             0,
             "&Lines",
             {
                 {MF_STRING, IDM_THIN, "Thin", {}},
                 {MF_STRING | MF_GRAYED, IDM_MEDIUM, "Medium", {}},
                 {MF_STRING | MF_MENUBREAK, IDM_THICK, "Thick", {}},
                 {MF_STRING | MF_MENUBARBREAK | MF_CHECKED, IDM_DOTTED, "Dotted", {}},
             }},
            {MF_POPUP, 0, "\b&Help", {{MF_STRING, IDM_INDEX, "&Index\tF1", {}}}},
        });
    // VK_DELETE is listed with and without FSHIFT, so a lookup that ignored modifiers would pick
    // the wrong command. The last entry has no FVIRTKEY and is therefore matched against the typed
    // character, where 'q' and 'Q' differ.
    RegisterAcceleratorResource("TestKeys", {
                                                {FVIRTKEY, VK_F3, IDM_OPEN},
                                                {FVIRTKEY | FSHIFT, VK_DELETE, IDM_CUT},
                                                {FVIRTKEY | FCONTROL, VK_INSERT, IDM_COPY},
                                                {FVIRTKEY, VK_DELETE, IDM_CLEAR},
                                                {FVIRTKEY | FALT, VK_BACK, IDM_UNDO},
                                                {FVIRTKEY | FCONTROL, 'N', IDM_NOT_IN_MENU},
                                                {0, 'q', IDM_QUICK},
                                            });
}

// One recorded message. For WM_USER + 7 the wParam is not the one that was posted but a flag set
// by TestProc.
struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// What the test window procedure saw, and what it does on WM_INITMENUPOPUP.
std::vector<Seen> g_seen;
// Tests store lambdas here that capture the fixture, so SetUp and TearDown both reset it; a
// callback left over from an earlier test would use a destroyed object.
std::function<void(HMENU popup, int position)> g_onInitMenuPopup;
// Run by TestProc for WM_USER + 7. The fixture does not reset it, so a test that sets it must also
// clear it.
std::function<void()> g_onUserMessage;

// Records the messages the tests ask about and answers them with 0 without calling DefWindowProc,
// so default handling of keys and commands cannot add messages of its own. Everything else takes
// the default path.
LRESULT TestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_COMMAND:
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_CHAR:
            g_seen.push_back({msg, wParam, lParam});
            return 0;
        case WM_INITMENUPOPUP:
            // Recorded before the callback runs, so the log keeps the order of arrival even if the
            // callback causes further messages.
            g_seen.push_back({msg, wParam, lParam});
            if (g_onInitMenuPopup) {
                // The wParam carries the numeric value of the popup handle and the low word of
                // lParam its position in the parent menu; the handle is rebuilt from that value.
                g_onInitMenuPopup(HMENU(static_cast<std::uint32_t>(wParam)), LOWORD(lParam));
            }
            return 0;
        case WM_USER + 7:
            // Whether a Qt popup was open when the loop delivered it.
            g_seen.push_back({msg, QApplication::activePopupWidget() != nullptr ? 1u : 0u, 0});
            // The flag above is stored first because the callback may close the popup, after which
            // activePopupWidget would say something else.
            if (g_onUserMessage) {
                g_onUserMessage();
            }
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

class MenuTest : public ::testing::Test {
  protected:
    // The order matters: the harness must run before windows are made, the resources must be
    // registered before LoadMenu looks for them, and the class must exist before CreateWindow
    // names it. The window gets bar as its menu, so each test starts with a populated menu bar and
    // an empty log.
    void SetUp() override {
        harness::Start();
        RegisterTestResources();
        g_seen.clear();
        g_onInitMenuPopup = nullptr;
        WNDCLASS wc;
        wc.lpfnWndProc = TestProc;
        wc.lpszClassName = "MenuTestFrame";
        ASSERT_NE(RegisterClass(&wc), 0);
        bar = LoadMenu(HINSTANCE(), "TestMenu");
        ASSERT_TRUE(bar);
        frame = CreateWindow("MenuTestFrame", "Menus", WS_OVERLAPPEDWINDOW, 0, 0, 500, 300, HWND(),
                             bar, HINSTANCE(), nullptr);
        ASSERT_TRUE(frame);
    }
    void TearDown() override {
        // Cleared before Stop, so a message delivered while the harness shuts down cannot run a
        // lambda of the finished test.
        g_onInitMenuPopup = nullptr;
        harness::Stop();
    }

    // Returns copies in order of arrival. A result therefore stays usable after g_seen.clear(),
    // which some tests call between two stages.
    std::vector<Seen> SeenOf(UINT message) const {
        std::vector<Seen> out;
        for (const Seen& s : g_seen) {
            if (s.message == message) {
                out.push_back(s);
            }
        }
        return out;
    }
    // The command ids alone, in order of arrival. An empty result right after an action and a
    // filled one after RunUntilIdle is how the tests tell a posted command from a sent one.
    std::vector<UINT> Commands() const {
        std::vector<UINT> ids;
        for (const Seen& s : SeenOf(WM_COMMAND)) {
            ids.push_back(static_cast<UINT>(s.wParam));
        }
        return ids;
    }
    // The item with the command as the Qt popup at position shows it.
    harness::QtMenuItem Shown(int position, UINT id) const {
        // Reads what the Qt popup holds, not the menu data, so the popup has to be opened first
        // for recent changes to be seen. Separators are skipped because their id means nothing
        // here.
        for (const harness::QtMenuItem& item : harness::QtMenuItems(frame, position)) {
            if (!item.separator && item.id == id) {
                return item;
            }
        }
        // A missing item is reported without ending the test; the caller goes on with a default
        // item, so further failures may follow from this one.
        ADD_FAILURE() << "item " << id << " not shown at " << position;
        return {};
    }
    // Null when the stored widget is not a QMenuBar, which callers check before using it. The
    // frame itself must still exist, since its record is dereferenced unchecked.
    QMenuBar* QtBar() const {
        return dynamic_cast<QMenuBar*>(platform::detail::FindWindowRec(frame)->menuBar.data());
    }

    HMENU bar;
    HWND frame;
};

TEST_F(MenuTest, LoadMenuBuildsAFreshTreeOfMenus) {
    // The lower-case name must find "TestMenu", because resource names are compared without regard
    // to case.
    const HMENU again = LoadMenu(HINSTANCE(), "testmenu");
    ASSERT_TRUE(again);
    EXPECT_NE(again, bar);
    EXPECT_EQ(GetMenuItemCount(bar), 5);
    const HMENU file = GetSubMenu(bar, kFile);
    ASSERT_TRUE(file);
    // File opens a popup and has no command of its own, so asking for its id gives the same value
    // as a missing item.
    EXPECT_EQ(GetMenuItemID(bar, kFile), kNone);
    EXPECT_EQ(GetMenuItemCount(file), 5);
    EXPECT_EQ(GetMenuItemID(file, 0), IDM_OPEN);
    EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
    const HMENU recent = GetSubMenu(file, 3);
    ASSERT_TRUE(recent);
    EXPECT_EQ(GetMenuItemID(recent, 1), IDM_RECENT2);

    // The trees share nothing.
    EXPECT_NE(GetSubMenu(again, kFile), file);
    // Without MF_BYPOSITION the number is a command id and is looked up inside the popups too. The
    // mark lands in the second tree's Recent popup, and the first tree must stay unchecked.
    CheckMenuItem(again, IDM_RECENT1, MF_CHECKED);
    EXPECT_EQ(GetMenuState(bar, IDM_RECENT1, MF_BYCOMMAND) & MF_CHECKED, 0u);
}

TEST_F(MenuTest, UnknownResourceNamesGiveNull) {
    EXPECT_FALSE(LoadMenu(HINSTANCE(), "NoSuchMenu"));
    EXPECT_FALSE(LoadMenu(HINSTANCE(), nullptr));
    EXPECT_FALSE(LoadAccelerators(HINSTANCE(), "NoSuchKeys"));
    EXPECT_FALSE(LoadAccelerators(HINSTANCE(), nullptr));
    EXPECT_TRUE(LoadAccelerators(HINSTANCE(), "TESTKEYS"));
}

// Each step works on the bar handle; by command it must find items inside
// popups (IDM_RECENT2 is two levels down) and return the previous state.
TEST_F(MenuTest, CheckAndGreyByCommandReachIntoPopups) {
    // Selects which of the two calls a step makes, so that both can share one table and one order
    // of execution.
    enum class Op { Check, Enable };
    struct Step {
        Op op;
        UINT id;
        UINT flags;
        DWORD returns;
        UINT stateAfter;  // of the item, read from the popup that holds it
    };
    // The steps run in order on the same menu, so each expected return value is the state the
    // earlier steps left. For IDM_RECENT2, greying while checked gives both flags, unchecking
    // leaves only the grey, and MF_DISABLED then replaces MF_GRAYED instead of joining it.
    // MF_STRING is zero and stands for an item with no flags left.
    const Step steps[] = {
        {Op::Check, IDM_RECENT2, MF_CHECKED, MF_UNCHECKED, MF_CHECKED},
        {Op::Check, IDM_RECENT2, MF_CHECKED, MF_CHECKED, MF_CHECKED},
        {Op::Enable, IDM_RECENT2, MF_GRAYED, MF_ENABLED, MF_CHECKED | MF_GRAYED},
        {Op::Check, IDM_RECENT2, MF_UNCHECKED, MF_CHECKED, MF_GRAYED},
        {Op::Enable, IDM_RECENT2, MF_DISABLED, MF_GRAYED, MF_DISABLED},
        {Op::Enable, IDM_RECENT2, MF_ENABLED, MF_DISABLED, MF_STRING},
        {Op::Check, IDM_GRID, MF_UNCHECKED, MF_CHECKED, MF_STRING},
        {Op::Enable, IDM_SNAP, MF_ENABLED, MF_GRAYED, MF_STRING},
        {Op::Check, 9999, MF_CHECKED, kNone, kNone},
        {Op::Enable, 9999, MF_GRAYED, kNone, kNone},
    };
    const HMENU recent = GetSubMenu(GetSubMenu(bar, kFile), 3);
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "id " << s.id << " flags " << s.flags);
        // EnableMenuItem returns a BOOL; the cast turns its -1 for an unknown id into kNone, so
        // one column of expected values serves both calls.
        const DWORD got = s.op == Op::Check
                              ? CheckMenuItem(bar, s.id, s.flags)
                              : static_cast<DWORD>(EnableMenuItem(bar, s.id, s.flags));
        EXPECT_EQ(got, s.returns);
        EXPECT_EQ(GetMenuState(bar, s.id, MF_BYCOMMAND), s.stateAfter);
    }
    // Reads the item directly from the popup that holds it, which proves that the calls on the bar
    // changed the real item and that its final state has no flags.
    EXPECT_EQ(GetMenuState(recent, 1, MF_BYPOSITION), MF_STRING);
}

TEST_F(MenuTest, ByPositionMeansTheIndexNotACommand) {
    const HMENU file = GetSubMenu(bar, kFile);
    // Position 2 is Save; command 2 does not exist.
    EXPECT_EQ(CheckMenuItem(file, 2, MF_BYPOSITION | MF_CHECKED), MF_UNCHECKED);
    // Looking up Save by its command shows that index 2 reached the right item: Open is 0, the
    // separator 1 and Save 2, so separators count as positions.
    EXPECT_EQ(GetMenuState(file, IDM_SAVE, MF_BYCOMMAND), MF_CHECKED);
    EXPECT_EQ(CheckMenuItem(file, 2, MF_BYCOMMAND | MF_CHECKED), kNone);
    // A popup item by position: its flags, greyable like any item.
    EXPECT_EQ(GetMenuState(file, 3, MF_BYPOSITION), MF_POPUP);
    // The return value is the state before the call, enabled in this case, and the next line shows
    // that the grey was added while MF_POPUP stayed.
    EXPECT_EQ(EnableMenuItem(file, 3, MF_BYPOSITION | MF_GRAYED), static_cast<BOOL>(MF_ENABLED));
    EXPECT_EQ(GetMenuState(file, 3, MF_BYPOSITION), MF_POPUP | MF_GRAYED);
}

TEST_F(MenuTest, ModifyMenuReplacesTextAndFlags) {
    const HMENU file = GetSubMenu(bar, kFile);
    // Called on the bar although Save sits in the File popup, so lookup by command descends here
    // too. The item takes the new id 103, and its old id must no longer be found.
    ASSERT_TRUE(ModifyMenu(bar, IDM_SAVE, MF_BYCOMMAND | MF_GRAYED, 103, "Save &As..."));
    EXPECT_EQ(GetMenuState(file, IDM_SAVE, MF_BYCOMMAND), kNone);
    EXPECT_EQ(GetMenuState(file, 103, MF_BYCOMMAND), MF_GRAYED);

    char text[32];
    // "Save &As..." has 11 characters with the ampersand counted and the terminating zero left
    // out.
    EXPECT_EQ(GetMenuString(bar, 103, text, sizeof text, MF_BYCOMMAND), 11);
    EXPECT_STREQ(text, "Save &As...");
    // A buffer of 5 takes four characters and the terminating zero, so the text is cut to "Save"
    // and the count is that of the copied characters.
    EXPECT_EQ(GetMenuString(bar, 103, text, 5, MF_BYCOMMAND), 4);
    EXPECT_STREQ(text, "Save");
    // Without a buffer the call returns the full length, which lets a caller find out how much
    // room it needs.
    EXPECT_EQ(GetMenuString(bar, 103, nullptr, 0, MF_BYCOMMAND), 11);
    // A lookup that fails still writes an empty string, so the "Save" left by the earlier call
    // cannot be mistaken for a result.
    EXPECT_EQ(GetMenuString(bar, 9999, text, sizeof text, MF_BYCOMMAND), 0);
    EXPECT_STREQ(text, "");

    // A picture keeps the column break it is given.
    const HBITMAP picture(4242);
    ASSERT_TRUE(ModifyMenu(file, 0, MF_BYPOSITION | MF_MENUBREAK, IDM_OPEN, picture));
    EXPECT_EQ(GetMenuState(file, IDM_OPEN, MF_BYCOMMAND), MF_BITMAP | MF_MENUBREAK);
    EXPECT_EQ(GetMenuString(file, IDM_OPEN, text, sizeof text, MF_BYCOMMAND), 0);
    // The flags are replaced as a whole: neither the bitmap nor the column break is named here, so
    // both must be gone afterwards.
    ASSERT_TRUE(ModifyMenu(file, 0, MF_BYPOSITION, IDM_OPEN, "&Open"));
    EXPECT_EQ(GetMenuState(file, IDM_OPEN, MF_BYCOMMAND), MF_STRING);
}

TEST_F(MenuTest, ReplacingOrDeletingAPopupDestroysItRemovingKeepsIt) {
    const HMENU file = GetSubMenu(bar, kFile);
    const HMENU recent = GetSubMenu(file, 3);
    // Replacing a popup item with a plain one destroys the popup it held. An item count of -1 is
    // how a destroyed menu shows itself, as an empty one would give 0.
    ASSERT_TRUE(ModifyMenu(file, 3, MF_BYPOSITION, 120, "Recent files"));
    EXPECT_EQ(GetMenuItemCount(recent), -1);
    EXPECT_EQ(GetMenuItemID(file, 3), 120u);

    const HMENU options = GetSubMenu(bar, kOptions);
    // RemoveMenu only detaches the popup. Its handle keeps both items and can be attached again,
    // which the end of this test does.
    ASSERT_TRUE(RemoveMenu(bar, kOptions, MF_BYPOSITION));
    EXPECT_EQ(GetMenuItemCount(options), 2);
    EXPECT_EQ(GetMenuItemCount(bar), 4);
    EXPECT_EQ(GetSubMenu(bar, kOptions), GetSubMenu(bar, 2));  // Lines moved up

    const HMENU lines = GetSubMenu(bar, 2);
    // Position 2 is now Lines, since removing Options moved it up. Unlike RemoveMenu, DeleteMenu
    // destroys the popup as well.
    ASSERT_TRUE(DeleteMenu(bar, 2, MF_BYPOSITION));
    EXPECT_EQ(GetMenuItemCount(lines), -1);

    // By command, from the bar, into a popup.
    ASSERT_TRUE(DeleteMenu(bar, IDM_EXIT, MF_BYCOMMAND));
    // Recent was replaced and not removed, so File still had five items and loses only Exit. A
    // second delete by the same command finds nothing.
    EXPECT_EQ(GetMenuItemCount(file), 4);
    EXPECT_FALSE(DeleteMenu(bar, IDM_EXIT, MF_BYCOMMAND));

    ASSERT_TRUE(AppendMenu(bar, MF_POPUP, options.value, "&Options"));
    // The bar now holds File, Edit, Help and the appended Options, which puts Options at index 3.
    // Snap can be reached from the bar again and has kept the grey from the resource.
    EXPECT_EQ(GetSubMenu(bar, 3), options);
    EXPECT_EQ(GetMenuState(bar, IDM_SNAP, MF_BYCOMMAND), MF_GRAYED);
}

TEST_F(MenuTest, DestroyMenuTakesItsPopupsAlong) {
    const HMENU file = GetSubMenu(bar, kFile);
    const HMENU recent = GetSubMenu(file, 3);
    // Takes the bar off the window first, so the window does not refer to a menu that is about to
    // be destroyed.
    SetMenu(frame, HMENU());
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_EQ(GetMenuItemCount(bar), -1);
    EXPECT_EQ(GetMenuItemCount(file), -1);
    EXPECT_EQ(GetMenuItemCount(recent), -1);
    // A destroyed handle must be refused, not destroyed twice.
    EXPECT_FALSE(DestroyMenu(bar));
}

TEST_F(MenuTest, PopupsCannotContainThemselves) {
    const HMENU file = GetSubMenu(bar, kFile);
    const HMENU recent = GetSubMenu(file, 3);
    // Three ways to close a loop: a popup inside itself, the bar inside a popup two levels below
    // it, and the same kind of loop made by ModifyMenu instead of AppendMenu. Checking only the
    // direct parent would miss the second.
    EXPECT_FALSE(AppendMenu(file, MF_POPUP, file.value, "Loop"));
    EXPECT_FALSE(AppendMenu(recent, MF_POPUP, bar.value, "Loop"));
    EXPECT_FALSE(ModifyMenu(recent, 0, MF_BYPOSITION | MF_POPUP, file.value, "Loop"));
    EXPECT_FALSE(AppendMenu(file, MF_POPUP, 999999, "Unknown"));
    // Lookups still end.
    EXPECT_EQ(GetMenuState(bar, 9999, MF_BYCOMMAND), kNone);
}

TEST_F(MenuTest, BadHandlesAndPositionsFailQuietly) {
    const HMENU stale = CreatePopupMenu();
    ASSERT_TRUE(DestroyMenu(stale));
    const HMENU file = GetSubMenu(bar, kFile);
    // A menu and position for which every call in the loop below must fail, whether the fault lies
    // in the handle or in the index.
    struct Target {
        const char* name;
        HMENU menu;
        UINT position;  // by position
    };
    const Target targets[] = {
        {"null", HMENU(), 0},      {"never made", HMENU(999999), 0},       {"destroyed", stale, 0},
        {"past the end", file, 5}, {"far past the end", file, 0x7FFFFFFF},
    };
    char text[8] = "x";
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(GetMenuState(t.menu, t.position, MF_BYPOSITION), kNone);
        EXPECT_EQ(GetMenuItemID(t.menu, static_cast<int>(t.position)), kNone);
        EXPECT_FALSE(GetSubMenu(t.menu, static_cast<int>(t.position)));
        EXPECT_EQ(GetMenuString(t.menu, t.position, text, sizeof text, MF_BYPOSITION), 0);
        EXPECT_EQ(CheckMenuItem(t.menu, t.position, MF_BYPOSITION | MF_CHECKED), kNone);
        // EnableMenuItem signals failure with a BOOL of -1, not FALSE, because FALSE has the same
        // value as MF_ENABLED and would look like a previous state.
        EXPECT_EQ(EnableMenuItem(t.menu, t.position, MF_BYPOSITION | MF_GRAYED), -1);
        EXPECT_FALSE(ModifyMenu(t.menu, t.position, MF_BYPOSITION, 1, "x"));
        EXPECT_FALSE(DeleteMenu(t.menu, t.position, MF_BYPOSITION));
        EXPECT_FALSE(RemoveMenu(t.menu, t.position, MF_BYPOSITION));
    }
    // Negative positions are tried only on the calls that take an int; the others take a UINT.
    EXPECT_EQ(GetMenuItemID(file, -1), kNone);
    EXPECT_FALSE(GetSubMenu(file, -1));
    EXPECT_EQ(GetMenuItemCount(stale), -1);
    EXPECT_FALSE(AppendMenu(stale, MF_STRING, 1, "x"));
    EXPECT_FALSE(DestroyMenu(HMENU(999999)));
    EXPECT_FALSE(SetMenu(HWND(999999), bar));
    // Only an unknown handle is refused for a valid window; a null menu is allowed and takes the
    // bar away, as other tests do.
    EXPECT_FALSE(SetMenu(frame, HMENU(999999)));
    EXPECT_FALSE(GetMenu(HWND(999999)));
    EXPECT_FALSE(TrackPopupMenu(HMENU(999999), TPM_LEFTALIGN, 0, 0, 0, frame, nullptr));
    EXPECT_FALSE(harness::ChooseMenuItem(HWND(999999), IDM_OPEN));
    // Opening a position the bar does not have must do nothing, and the read that follows must
    // find no texts.
    harness::OpenMenuPopup(frame, 99);
    EXPECT_TRUE(harness::QtMenuTexts(frame, 99).empty());
    // None of the refused changes may have reached the one valid menu in the table.
    EXPECT_EQ(GetMenuItemCount(file), 5);
}

TEST_F(MenuTest, BarShowsTitlesAndFollowsChangesToItsItems) {
    EXPECT_EQ(GetMenu(frame), bar);
    using Titles = std::vector<std::string>;
    EXPECT_EQ(harness::QtMenuBarTitles(frame),
              (Titles{"&File", "&Edit", "&Options", "&Lines", "&Help"}));

    const HMENU edit = GetSubMenu(bar, kEdit);
    // Passing the popup's own handle back changes only the title. The popup must survive this,
    // although replacing the item with something else would destroy it.
    ASSERT_TRUE(ModifyMenu(bar, kEdit, MF_BYPOSITION | MF_POPUP, edit.value, "&Change"));
    EnableMenuItem(bar, kOptions, MF_BYPOSITION | MF_GRAYED);
    DeleteMenu(bar, kLines, MF_BYPOSITION);
    AppendMenu(bar, MF_STRING, 900, "&Go!");
    EXPECT_EQ(harness::QtMenuBarTitles(frame),
              (Titles{"&File", "&Change", "&Options", "&Help", "&Go!"}));
    const auto items = harness::QtMenuBarItems(frame);
    // Five again, because Lines was deleted and Go! appended. Options keeps index 2, so its
    // constant is still good, while index 4 is now the plain command.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_TRUE(items[kFile].enabled);
    EXPECT_FALSE(items[kOptions].enabled);
    EXPECT_TRUE(items[kEdit].submenu);
    EXPECT_FALSE(items[4].submenu);

    // The renamed popup still opens with its own items and bar position.
    harness::OpenMenuPopup(frame, kEdit);
    // Choosing the position must send exactly one WM_INITMENUPOPUP, carrying the unchanged popup
    // handle.
    ASSERT_EQ(SeenOf(WM_INITMENUPOPUP).size(), 1u);
    EXPECT_EQ(SeenOf(WM_INITMENUPOPUP)[0].wParam, edit.value);
    EXPECT_EQ(harness::QtMenuTexts(frame, kEdit).front(), "Cu&t\tShift+Del");

    // A command right on the bar, and a greyed popup that cannot be opened.
    EXPECT_TRUE(harness::ChooseMenuItem(frame, 900));
    // Show Grid is enabled itself, but Options was greyed above, so a user could not get to it and
    // the choice is refused.
    EXPECT_FALSE(harness::ChooseMenuItem(frame, IDM_GRID));
    harness::RunUntilIdle();
    EXPECT_EQ(Commands(), std::vector<UINT>{900});

    // A new bar replaces the old one.
    const HMENU other = CreateMenu();
    AppendMenu(other, MF_STRING, 901, "&Only");
    // GetMenu and the Qt bar are both checked, because the stored handle and the displayed titles
    // could otherwise disagree.
    ASSERT_TRUE(SetMenu(frame, other));
    EXPECT_EQ(GetMenu(frame), other);
    EXPECT_EQ(harness::QtMenuBarTitles(frame), Titles{"&Only"});
    ASSERT_TRUE(SetMenu(frame, HMENU()));
    EXPECT_TRUE(harness::QtMenuBarTitles(frame).empty());
}

TEST_F(MenuTest, PopupShowsItsItemsWithKeyHintsAndState) {
    harness::OpenMenuPopup(frame, kFile);
    using Texts = std::vector<std::string>;
    // A separator appears in this list as "-". The key hint stays in the text after the tab.
    EXPECT_EQ(harness::QtMenuTexts(frame, kFile),
              (Texts{"&Open...\tF3", "-", "&Save", "&Recent", "E&xit"}));
    const auto items = harness::QtMenuItems(frame, kFile);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_TRUE(items[1].separator);
    EXPECT_TRUE(items[3].submenu);
    EXPECT_EQ(items[4].id, IDM_EXIT);

    harness::OpenMenuPopup(frame, kOptions);
    EXPECT_TRUE(Shown(kOptions, IDM_GRID).checked);
    EXPECT_TRUE(Shown(kOptions, IDM_GRID).enabled);
    EXPECT_FALSE(Shown(kOptions, IDM_SNAP).checked);
    EXPECT_FALSE(Shown(kOptions, IDM_SNAP).enabled);

    // Changes show the next time the popup opens.
    CheckMenuItem(bar, IDM_GRID, MF_UNCHECKED);
    EnableMenuItem(bar, IDM_SNAP, MF_ENABLED);
    // The id stays the same and no grey flag is given, so the item remains enabled. The doubled
    // ampersand must come back unchanged, since it stands for a literal one in the menu text.
    ModifyMenu(bar, IDM_SNAP, MF_BYCOMMAND, IDM_SNAP, "Snap && &Align");
    // The popup has to be opened again, since that is when the Qt items are brought up to date
    // with the menu.
    harness::OpenMenuPopup(frame, kOptions);
    EXPECT_FALSE(Shown(kOptions, IDM_GRID).checked);
    EXPECT_TRUE(Shown(kOptions, IDM_SNAP).enabled);
    EXPECT_EQ(Shown(kOptions, IDM_SNAP).text, "Snap && &Align");
}

TEST_F(MenuTest, InitMenuPopupComesFirstAndItsChangesAreShown) {
    // The program greys Save and checks Show Grid only when asked.
    g_onInitMenuPopup = [this](HMENU popup, int position) {
        // The handle and the position in the message must name the same popup, checked on each
        // opening.
        EXPECT_EQ(popup, GetSubMenu(bar, position));
        EnableMenuItem(bar, IDM_SAVE, MF_GRAYED);
        ModifyMenu(bar, IDM_EXIT, MF_BYCOMMAND, IDM_EXIT, "&Quit");
    };
    for (int position : {kFile, kEdit, kHelp}) {
        harness::OpenMenuPopup(frame, position);
    }
    const auto inits = SeenOf(WM_INITMENUPOPUP);
    ASSERT_EQ(inits.size(), 3u);
    const int expected[] = {kFile, kEdit, kHelp};
    // The low word carries the position on the bar. The high word is nonzero only for a system
    // menu, so it must be 0 here.
    for (std::size_t i = 0; i < inits.size(); ++i) {
        EXPECT_EQ(inits[i].wParam, GetSubMenu(bar, expected[i]).value);
        EXPECT_EQ(LOWORD(inits[i].lParam), expected[i]);
        EXPECT_EQ(HIWORD(inits[i].lParam), 0);
    }
    // The callback made these changes while the popup was opening, so seeing them shows that the
    // message goes out before the Qt items are filled in.
    EXPECT_FALSE(Shown(kFile, IDM_SAVE).enabled);
    EXPECT_EQ(Shown(kFile, IDM_EXIT).text, "&Quit");
}

// The real Qt path: showing the QMenu itself must ask the program first.
TEST_F(MenuTest, ShowingTheQtPopupSendsInitMenuPopup) {
    g_onInitMenuPopup = [this](HMENU, int) { EnableMenuItem(bar, IDM_COPY, MF_GRAYED); };
    QMenuBar* qbar = QtBar();
    ASSERT_NE(qbar, nullptr);
    // The actions of the Qt bar follow the order of the menu items, so the position constants
    // index both.
    QMenu* edit = qbar->actions().at(kEdit)->menu();
    ASSERT_NE(edit, nullptr);
    // QMenu::popup returns without waiting for a choice. The message is read on the next line with
    // no run of the loop between, so it must have been sent during the call and not posted.
    edit->popup(QPoint(20, 20));
    const auto inits = SeenOf(WM_INITMENUPOPUP);
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_EQ(LOWORD(inits[0].lParam), kEdit);
    ASSERT_EQ(edit->actions().size(), 4);
    // Index 1 is Copy, greyed by the callback, while Cut at index 0 shows that its neighbours were
    // left alone.
    EXPECT_FALSE(edit->actions().at(1)->isEnabled());
    EXPECT_TRUE(edit->actions().at(0)->isEnabled());

    // Triggering an action, as a click does, posts the command.
    edit->actions().at(0)->trigger();
    edit->hide();
    // Nothing may arrive before the loop runs, so the window procedure is not entered from inside
    // Qt's own handling of the click.
    EXPECT_TRUE(Commands().empty());
    harness::RunUntilIdle();
    EXPECT_EQ(Commands(), std::vector<UINT>{IDM_CUT});
    // A zero lParam marks a command chosen from a menu; one that comes from a key carries
    // COMMAND_FROM_ACCELERATOR instead.
    EXPECT_EQ(SeenOf(WM_COMMAND)[0].lParam, 0);
}

TEST_F(MenuTest, ChoosingAnItemPostsItsCommandOnlyWhenEnabled) {
    // Undo is greyed by the program when the Edit popup opens.
    g_onInitMenuPopup = [this](HMENU, int position) {
        if (position == kEdit) {
            EnableMenuItem(bar, IDM_UNDO, MF_GRAYED);
        }
    };
    // Greys the whole Options popup on the bar, which is what blocks Show Grid below although the
    // item itself is enabled.
    EnableMenuItem(bar, kOptions, MF_BYPOSITION | MF_GRAYED);
    struct Case {
        UINT id;
        bool chosen;
    };
    const Case cases[] = {
        {IDM_OPEN, true},     // plain item
        {IDM_RECENT2, true},  // inside a nested popup
        {IDM_UNDO, false},    // greyed during WM_INITMENUPOPUP
        {IDM_SNAP, false},    // greyed in the resource, and its popup too
        {IDM_GRID, false},    // enabled, but its popup is greyed
        {IDM_THICK, true},    // in a drawn popup with columns
        {IDM_MEDIUM, false},  // greyed in a drawn popup
        {9999, false},        // no such item
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The log is cleared for each case but the menu is not rebuilt, so changes made while
        // choosing one item carry over to the next.
        g_seen.clear();
        // The return value and the delivered command are checked separately: a refused choice must
        // return false and also leave nothing in the queue.
        EXPECT_EQ(harness::ChooseMenuItem(frame, c.id), c.chosen);
        harness::RunUntilIdle();
        EXPECT_EQ(Commands(), c.chosen ? std::vector<UINT>{c.id} : std::vector<UINT>{});
    }
}

TEST_F(MenuTest, BreaksLayOutColumnsThatAreClickable) {
    harness::OpenMenuPopup(frame, kLines);
    const auto items = harness::QtMenuItems(frame, kLines);
    ASSERT_EQ(items.size(), 4u);
    // Thin and Medium share column 0. The break flags on Thick and Dotted each start a new column,
    // giving 1 and 2; both kinds of break count alike.
    const int columns[] = {0, 0, 1, 2};
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].column, columns[i]) << i;
    }
    EXPECT_FALSE(items[1].enabled);
    EXPECT_TRUE(items[3].checked);
    // Thin above Medium; Thick and Dotted each start a column at the top,
    // right of the one before.
    EXPECT_EQ(items[1].x, items[0].x);
    // Compared with the lower edge of the first item and not with a fixed number, so fonts and
    // styles may change the row height.
    EXPECT_GE(items[1].y, items[0].y + items[0].height);
    for (std::size_t i : {2u, 3u}) {
        EXPECT_EQ(items[i].y, items[0].y) << i;
        EXPECT_GE(items[i].x, items[i - 1].x + items[i - 1].width) << i;
    }

    // A user opens the Qt popup and clicks cells of the grid.
    QMenu* lines = QtBar()->actions().at(kLines)->menu();
    ASSERT_NE(lines, nullptr);
    lines->popup(QPoint(20, 20));
    // A popup with columns holds a single widget action, and its one widget draws all four items.
    // Looking for one QAction per item would fail here.
    ASSERT_EQ(lines->actions().size(), 1);
    auto* action = dynamic_cast<QWidgetAction*>(lines->actions().at(0));
    ASSERT_NE(action, nullptr);
    QWidget* grid = action->defaultWidget();
    ASSERT_NE(grid, nullptr);
    // Read again with the popup on show, so the click points come from the layout that is on the
    // screen.
    const auto now = harness::QtMenuItems(frame, kLines);
    // Item positions are relative to the popup, but mouse events go to the grid inside it, so the
    // centre has to be mapped from one to the other.
    auto centre = [&](std::size_t i) {
        return grid->mapFrom(lines,
                             QPoint(now[i].x + now[i].width / 2, now[i].y + now[i].height / 2));
    };
    // Clicking a greyed cell must leave the popup open and post nothing; the single command
    // expected at the end covers the second half.
    QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, centre(1));  // greyed
    EXPECT_TRUE(lines->isVisible());
    QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, centre(2));
    EXPECT_FALSE(lines->isVisible());
    harness::RunUntilIdle();
    EXPECT_EQ(Commands(), std::vector<UINT>{IDM_THICK});
}

// The release of the click that opened a popup under the pointer, as a
// toolbox cell does, must not choose the cell it lands on; a press on the
// grid, or a drag onto it with the button held, does choose.
TEST_F(MenuTest, ADrawnPopupChoosesAtAReleaseOnlyAfterAPressOrADragOntoIt) {
    // Each case is one mouse gesture: whether a press lands on the grid, how far the held pointer
    // moves and which cell gets the release.
    struct Case {
        const char* name;
        bool press;
        int dragBy;  // pixels moved with the button held before the release
        UINT target;
        bool chosen;
    };
    const Case cases[] = {
        {"release alone", false, 0, IDM_THIN, false},
        {"release after a jitter", false, 1, IDM_THIN, false},
        {"drag onto an item", false, 0, IDM_THICK, true},
        {"click", true, 0, IDM_THICK, true},
    };
    QMenu* lines = QtBar()->actions().at(kLines)->menu();
    ASSERT_NE(lines, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_seen.clear();
        // The opening press was at the popup's corner, where the pointer is.
        const QPoint opened(20, 20);
        // The real pointer is placed where the popup will open, because the gesture is judged by
        // how far it moves from there.
        QCursor::setPos(opened);
        lines->popup(opened);
        ASSERT_EQ(lines->actions().size(), 1);
        auto* action = dynamic_cast<QWidgetAction*>(lines->actions().at(0));
        ASSERT_NE(action, nullptr);
        QWidget* grid = action->defaultWidget();
        ASSERT_NE(grid, nullptr);
        QPoint at;
        for (const harness::QtMenuItem& item : harness::OpenPopupItemsOnScreen()) {
            if (item.id == c.target) {
                // The cases for Thin aim at the cell's corner, which is the opening point, plus
                // dragBy. With the popup at (20, 20), "release alone" lands on (0, 0) of the grid
                // and the jitter on (1, 0). The other cases aim at the centre of Thick, well away
                // from the start.
                at = grid->mapFromGlobal(
                    item.id == IDM_THIN
                        ? QPoint(item.x, item.y) + QPoint(c.dragBy, 0)
                        : QPoint(item.x + item.width / 2, item.y + item.height / 2));
            }
        }
        ASSERT_TRUE(grid->rect().contains(at)) << "the item is not in the grid";
        // The first cell starts at the popup's corner, under the pointer.
        ASSERT_EQ(grid->mapToGlobal(QPoint(0, 0)), opened);
        // QTest::mouseClick sends a press and a release, so the grid sees the press that the other
        // cases lack.
        if (c.press) {
            QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, at);
        } else {
            // Sent as they come, since QTest takes the corner (0, 0) for the centre.
            const QPointF global(grid->mapToGlobal(at));
            // Only "release alone" sends no move. The jitter does send one, so a single pixel of
            // movement must not be enough to count as a drag.
            if (c.target != IDM_THIN || c.dragBy > 0) {
                // A move has no button of its own, so the first button argument is NoButton and
                // the held left button appears only in the second. For the release below it is the
                // other way round.
                QMouseEvent move(QEvent::MouseMove, QPointF(at), global, Qt::NoButton,
                                 Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(grid, &move);
            }
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(grid, &release);
        }
        // A choice closes the popup and a refused release leaves it open, so visibility must be
        // the opposite of chosen.
        EXPECT_EQ(lines->isVisible(), !c.chosen);
        harness::RunUntilIdle();
        EXPECT_EQ(Commands(), c.chosen ? std::vector<UINT>{c.target} : std::vector<UINT>{});
        // The cases that choose nothing leave the popup open; it has to be closed before the next
        // round opens it afresh.
        lines->hide();
    }
}

// What a test needs to move the real pointer onto an item: where the open
// popup shows it on the screen, for plain and drawn popups alike.
TEST_F(MenuTest, OpenPopupItemsOnScreenAreWhereTheirItemsAre) {
    EXPECT_TRUE(harness::OpenPopupItemsOnScreen().empty()) << "none open";
    // Edit is a plain Qt menu and Lines a drawn one, so the two passes take the two different
    // branches below.
    for (const int position : {kEdit, kLines}) {
        SCOPED_TRACE(position);
        g_seen.clear();
        QMenu* menu = QtBar()->actions().at(position)->menu();
        ASSERT_NE(menu, nullptr);
        menu->popup(QPoint(60, 70));
        const auto items = harness::OpenPopupItemsOnScreen();
        ASSERT_EQ(items.size(), harness::QtMenuItems(frame, position).size());
        UINT clicked = 0;
        for (const harness::QtMenuItem& item : items) {
            // Greyed items and separators are passed over, since a click there would not prove
            // anything about the position.
            if (!item.enabled || item.separator) {
                continue;
            }
            const QPoint centre(item.x + item.width / 2, item.y + item.height / 2);
            // A plain QMenu paints its items itself and has no child widget at that point, so a
            // null result means a plain popup; in a drawn one the grid is found.
            QWidget* under = menu->childAt(menu->mapFromGlobal(centre));
            if (under == nullptr) {
                // A plain popup: the item is the menu's own action there.
                QAction* a = menu->actionAt(menu->mapFromGlobal(centre));
                ASSERT_NE(a, nullptr) << item.text;
                // The command id is stored as the action's data, which ties the Qt action at that
                // point to the item the harness reported.
                EXPECT_EQ(a->data().toUInt(), item.id) << item.text;
                continue;
            }
            // A drawn popup: a click there chooses the item.
            QTest::mouseClick(under, Qt::LeftButton, Qt::NoModifier, under->mapFromGlobal(centre));
            // The first usable item is enough. The click closes the popup, so the positions still
            // in the list would no longer be on the screen and the loop has to end.
            clicked = item.id;
            break;
        }
        // Only the drawn popup is clicked; for Edit every item was matched by its action instead
        // and clicked is still 0.
        if (position == kLines) {
            EXPECT_EQ(clicked, IDM_THIN);
            harness::RunUntilIdle();
            EXPECT_EQ(Commands(), std::vector<UINT>{IDM_THIN});
        }
        menu->hide();
        EXPECT_TRUE(harness::OpenPopupItemsOnScreen().empty()) << "closed";
    }
}

TEST_F(MenuTest, PictureItemsAreDrawnByTheGrid) {
    const HMENU edit = GetSubMenu(bar, kEdit);
    // Passing a bitmap instead of text sets MF_BITMAP, although MF_STRING was given.
    ASSERT_TRUE(AppendMenu(edit, MF_STRING, 210, HBITMAP(4242)));
    EXPECT_EQ(GetMenuState(edit, 210, MF_BYCOMMAND), MF_BITMAP);
    harness::OpenMenuPopup(frame, kEdit);
    // One picture item is enough to turn Edit, otherwise a plain Qt menu, into a drawn popup.
    EXPECT_TRUE(Shown(kEdit, 210).picture);
    // The other items keep their texts in the drawn popup.
    EXPECT_EQ(harness::QtMenuTexts(frame, kEdit).front(), "Cu&t\tShift+Del");
    EXPECT_TRUE(harness::ChooseMenuItem(frame, 210));
    harness::RunUntilIdle();
    EXPECT_EQ(Commands(), std::vector<UINT>{210});
}

TEST_F(MenuTest, TrackPopupMenuPostsTheScriptedChoiceToTheOwner) {
    const HMENU popup = CreatePopupMenu();
    AppendMenu(popup, MF_STRING, 801, "&Front");
    AppendMenu(popup, MF_STRING | MF_GRAYED, 802, "&Back");
    AppendMenu(popup, MF_STRING, 803, "&Lazy");
    // The program greys Lazy only when asked.
    g_onInitMenuPopup = [popup](HMENU menu, int position) {
        EXPECT_EQ(menu, popup);
        // A popup tracked on its own has no place on a bar, so the position in its message is 0.
        EXPECT_EQ(position, 0);
        EnableMenuItem(popup, 803, MF_GRAYED);
    };
    struct Case {
        UINT choice;
        bool delivered;
    };
    // Only 801 may arrive. The others cover a choice of 0, an item greyed from the start, one
    // greyed by the callback while the popup opens, and an id the popup does not contain.
    const Case cases[] = {{801, true}, {0, false}, {802, false}, {803, false}, {9999, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        g_seen.clear();
        // Sets the choice in advance; in the harness's test mode TrackPopupMenu takes it instead
        // of waiting for a user. The call returns TRUE even when no command follows.
        harness::ChoosePopupItem(c.choice);
        EXPECT_TRUE(
            TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_LEFTBUTTON, 30, 40, 0, frame, nullptr));
        EXPECT_EQ(SeenOf(WM_INITMENUPOPUP).size(), 1u);
        EXPECT_TRUE(Commands().empty());  // posted, not sent
        harness::RunUntilIdle();
        EXPECT_EQ(Commands(), c.delivered ? std::vector<UINT>{c.choice} : std::vector<UINT>{});
        // Undoes the greying done by the callback, so every case starts with 803 enabled and the
        // callback has to grey it again.
        EnableMenuItem(popup, 803, MF_ENABLED);
    }
    // Every call is logged, also those that delivered nothing, so five cases give five entries.
    EXPECT_EQ(harness::PoppedMenus(), std::vector<HMENU>(std::size(cases), popup));
}

// One key press with its modifiers and the command it should produce.
struct KeyCase {
    const char* name;
    UINT vk;
    bool shift, ctrl, alt;
    UINT command;  // 0: no accelerator
};

// GoogleTest finds this by argument lookup and prints the case's name in messages; without it the
// struct would be shown as raw bytes.
void PrintTo(const KeyCase& k, std::ostream* os) {
    *os << k.name;
}

// Takes over the window and menu of MenuTest, so every key case runs against a fresh frame and a
// fresh menu.
class AcceleratorTest : public MenuTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(AcceleratorTest, ExactModifiersPickTheCommand) {
    const KeyCase& k = GetParam();
    harness::SetLoopAccelerators(frame, LoadAccelerators(HINSTANCE(), "TestKeys"));
    harness::Key(k.vk, k.shift, k.ctrl, k.alt, frame);
    harness::RunUntilIdle();
    // With Alt held Windows delivers a key press as WM_SYSKEYDOWN, so the untranslated message has
    // to be looked for under that name.
    const UINT keyMessage = k.alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    if (k.command != 0) {
        EXPECT_EQ(Commands(), std::vector<UINT>{k.command});
        EXPECT_EQ(SeenOf(WM_COMMAND)[0].lParam, COMMAND_FROM_ACCELERATOR);
        EXPECT_TRUE(SeenOf(keyMessage).empty()) << "a translated key is not dispatched";
    } else {
        EXPECT_TRUE(Commands().empty());
        // A key that matches nothing must reach the window once, as an ordinary key press.
        EXPECT_EQ(SeenOf(keyMessage).size(), 1u);
    }
}

// Many cases are near misses. Ctrl+Shift+Del contains the modifier of Shift+Del but has one more,
// so it must match neither entry for that key. Ctrl+N shows that a command without a menu item is
// still delivered, as there is nothing that could be greyed. The names become part of the test
// names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Keys, AcceleratorTest,
    ::testing::Values(KeyCase{"F3", VK_F3, false, false, false, IDM_OPEN},
                      KeyCase{"ShiftF3", VK_F3, true, false, false, 0},
                      KeyCase{"CtrlF3", VK_F3, false, true, false, 0},
                      KeyCase{"ShiftDelete", VK_DELETE, true, false, false, IDM_CUT},
                      KeyCase{"Delete", VK_DELETE, false, false, false, IDM_CLEAR},
                      KeyCase{"CtrlShiftDelete", VK_DELETE, true, true, false, 0},
                      KeyCase{"CtrlInsert", VK_INSERT, false, true, false, IDM_COPY},
                      KeyCase{"Insert", VK_INSERT, false, false, false, 0},
                      KeyCase{"AltBackspace", VK_BACK, false, false, true, IDM_UNDO},
                      KeyCase{"Backspace", VK_BACK, false, false, false, 0},
                      KeyCase{"AltDelete", VK_DELETE, false, false, true, 0},
                      KeyCase{"CtrlNNotInMenu", 'N', false, true, false, IDM_NOT_IN_MENU}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(MenuTest, GreyedAcceleratorIsSwallowed) {
    harness::SetLoopAccelerators(frame, LoadAccelerators(HINSTANCE(), "TestKeys"));
    EnableMenuItem(bar, IDM_OPEN, MF_GRAYED);
    harness::Key(VK_F3, false, false, false, frame);
    harness::RunUntilIdle();
    EXPECT_TRUE(Commands().empty());
    // The key must not fall through to the window as plain input either: it matched an
    // accelerator, so it counts as handled even though its command is withheld.
    EXPECT_TRUE(SeenOf(WM_KEYDOWN).empty());
}

TEST_F(MenuTest, AcceleratorAsksThePopupHoldingItsCommandFirst) {
    // Greyed only once the program has been asked, as a lazy program does.
    g_onInitMenuPopup = [this](HMENU, int position) {
        if (position == kEdit) {
            EnableMenuItem(bar, IDM_CLEAR, MF_GRAYED);
        }
    };
    harness::SetLoopAccelerators(frame, LoadAccelerators(HINSTANCE(), "TestKeys"));
    harness::Key(VK_DELETE, false, false, false, frame);
    harness::RunUntilIdle();
    const auto inits = SeenOf(WM_INITMENUPOPUP);
    // Exactly one message: only Edit, which holds IDM_CLEAR, is asked, and not every popup on the
    // bar.
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_EQ(inits[0].wParam, GetSubMenu(bar, kEdit).value);
    EXPECT_EQ(LOWORD(inits[0].lParam), kEdit);
    // The callback greyed Clear in answer to that message, so the state has to be checked after
    // the program was asked, not before.
    EXPECT_TRUE(Commands().empty());

    // A nested item: every popup on the way is asked, outermost first.
    g_seen.clear();
    g_onInitMenuPopup = nullptr;
    // F5 is given a command two levels down, so the way to it leads through File and then Recent.
    RegisterAcceleratorResource("Nested", {{FVIRTKEY, VK_F5, IDM_RECENT2}});
    harness::SetLoopAccelerators(frame, LoadAccelerators(HINSTANCE(), "Nested"));
    harness::Key(VK_F5, false, false, false, frame);
    harness::RunUntilIdle();
    const HMENU file = GetSubMenu(bar, kFile);
    const auto nested = SeenOf(WM_INITMENUPOPUP);
    ASSERT_EQ(nested.size(), 2u);
    EXPECT_EQ(nested[0].wParam, file.value);
    EXPECT_EQ(LOWORD(nested[0].lParam), kFile);
    EXPECT_EQ(nested[1].wParam, GetSubMenu(file, 3).value);
    // The position is counted within the parent menu, so Recent reports 3, its index in File, not
    // a position on the bar.
    EXPECT_EQ(LOWORD(nested[1].lParam), 3);
    EXPECT_EQ(Commands(), std::vector<UINT>{IDM_RECENT2});
}

TEST_F(MenuTest, CharacterAcceleratorMatchesTheTypedCharacter) {
    harness::SetLoopAccelerators(frame, LoadAccelerators(HINSTANCE(), "TestKeys"));
    harness::Key('Q', true, false, false, frame);  // "Q" is not "q"
    harness::RunUntilIdle();
    EXPECT_TRUE(Commands().empty());
    // The unmatched character is still delivered to the window, so typing is not lost when
    // accelerators are loaded.
    ASSERT_EQ(SeenOf(WM_CHAR).size(), 1u);
    harness::Key('Q', false, false, false, frame);
    harness::RunUntilIdle();
    EXPECT_EQ(Commands(), std::vector<UINT>{IDM_QUICK});
    // Still one: the second character became a command and was not delivered as text as well.
    EXPECT_EQ(SeenOf(WM_CHAR).size(), 1u);
}

TEST_F(MenuTest, TranslateAcceleratorIgnoresWhatIsNotItsKey) {
    const HACCEL keys = LoadAccelerators(HINSTANCE(), "TestKeys");
    // Built by hand and passed straight to TranslateAccelerator, so no message loop takes part in
    // this test.
    MSG f3;
    f3.hwnd = frame;
    f3.message = WM_KEYDOWN;
    f3.wParam = VK_F3;
    MSG up = f3;
    up.message = WM_KEYUP;
    // Each call changes one thing against the valid one at the end: no message, unknown window,
    // null table, unknown table, and a key release instead of a press. All must return 0 and send
    // nothing.
    EXPECT_EQ(TranslateAccelerator(frame, keys, nullptr), 0);
    EXPECT_EQ(TranslateAccelerator(HWND(999999), keys, &f3), 0);
    EXPECT_EQ(TranslateAccelerator(frame, HACCEL(), &f3), 0);
    EXPECT_EQ(TranslateAccelerator(frame, HACCEL(999999), &f3), 0);
    EXPECT_EQ(TranslateAccelerator(frame, keys, &up), 0);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(TranslateAccelerator(frame, keys, &f3), 1);
    // The command is already there without running the loop, so TranslateAccelerator sends it
    // before returning, whereas a menu choice is posted.
    EXPECT_EQ(Commands(), std::vector<UINT>{IDM_OPEN});
}

}  // namespace

namespace {

// The real popup, as a user drives it with the keyboard: the program's loop
// goes on while it is open, and the choice arrives after it closed.
TEST_F(MenuTest, TrackPopupMenuRunsTheLoopAndDeliversTheKeyboardChoiceAfterClosing) {
    const HMENU popup = CreatePopupMenu();
    AppendMenu(popup, MF_STRING, 801, "&Front");
    AppendMenu(popup, MF_STRING, 802, "&Back");
    // Turns off the scripted choice, so TrackPopupMenu opens a real Qt popup and waits in its own
    // loop.
    platform::detail::SetTestMode(false);
    // The loop delivers this while the menu is open; its handler then
    // chooses the second item with the keyboard.
    g_onUserMessage = [] {
        QWidget* open = QApplication::activePopupWidget();
        // Without an open popup there is nothing to drive; the wParam check after the call then
        // reports that the message came at the wrong time.
        if (open == nullptr) {
            return;
        }
        // The first Down highlights Front and the second Back, so Return chooses 802 and not
        // merely the first item.
        QTest::keyClick(open, Qt::Key_Down);
        QTest::keyClick(open, Qt::Key_Down);
        QTest::keyClick(open, Qt::Key_Return);
        // If Return did not close the popup, TrackPopupMenu would keep waiting and the test would
        // hang; hiding it turns that into an ordinary failure.
        if (open->isVisible()) {
            ADD_FAILURE() << "the popup did not close on Return";
            open->hide();
        }
    };
    // Has to be posted before the popup is opened, because the next call returns only once the
    // popup has closed. The loop running inside it picks the message up.
    PostMessage(frame, WM_USER + 7, 0, 0);
    EXPECT_TRUE(TrackPopupMenu(popup, TPM_LEFTALIGN, 30, 40, 0, frame, nullptr));
    // The callback and the test mode are put back before the first ASSERT, which could leave the
    // test early and pass the changed state on to later tests.
    g_onUserMessage = nullptr;
    platform::detail::SetTestMode(true);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    ASSERT_EQ(SeenOf(WM_USER + 7).size(), 1u);
    EXPECT_EQ(SeenOf(WM_USER + 7)[0].wParam, 1u) << "delivered while the menu was open";
    EXPECT_TRUE(Commands().empty()) << "the choice waits for the loop";
    harness::RunUntilIdle();
    EXPECT_EQ(Commands(), std::vector<UINT>{802});
    DestroyMenu(popup);
}

TEST_F(MenuTest, QueuedKeysAreTranslatedWithTheirOwnModifiers) {
    harness::SetLoopAccelerators(frame, LoadAccelerators(HINSTANCE(), "TestKeys"));
    // Both keys are queued before the loop runs. If the modifiers were read only at translation,
    // both would see the same Shift state and give the same command; the two different ones in
    // order show that each key carries its own.
    harness::Key(VK_DELETE, /*shift=*/true, false, false, frame);
    harness::Key(VK_DELETE, false, false, false, frame);
    harness::RunUntilIdle();
    EXPECT_EQ(Commands(), (std::vector<UINT>{IDM_CUT, IDM_CLEAR}));
}

}  // namespace
