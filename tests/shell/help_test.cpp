// Help: the keys and commands that open it, and the shipped pages, which
// must link up and name every menu item as the menus show it.
#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "platform/harness/harness.h"
#include "platform/harness/harness_menu.h"
#include "platform/harness/harness_system.h"
#include "platform/system/help.h"
#include "platform/windowing/menu.h"
#include "platform/windowing/window.h"
#include "shell/init.h"
#include "state/app.h"
#include "tests/shell/shell_fixture.h"

namespace {

using platform::test::HelpFileShipped;
using platform::test::HelpPageShown;
using platform::test::HelpWindowOpen;
using platform::test::ReadHelpPage;

// Command ids as the menu bar sends them; AskForHelp passes them to ChooseMenuItem, and an id that
// it cannot choose fails the test there.
constexpr UINT kIndexCommand = 1035;
constexpr UINT kUsingHelpCommand = 1036;

// The whole program started in test mode, the welcome window closed.
class HelpTest : public ShellTest {
  protected:
    // The order matters: the window classes must exist before InitInstance makes windows, and the
    // main window and its accelerator table must exist before the harness loop can be given them.
    // A failed assertion leaves SetUp at once, so the later steps never run on a half-started
    // program.
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(RegisterWindowClasses(HINSTANCE(1)));
        ASSERT_TRUE(InitInstance(HINSTANCE(1), SW_SHOWNORMAL));
        harness::SetLoopAccelerators(app.hwndMain, app.hAccel);
        harness::RunUntilIdle();
        // This key press is what dismisses the welcome window; the idle runs around it let the
        // start-up messages and then the key be handled.
        harness::Key('A');
        harness::RunUntilIdle();
        // Comes last so that the recorded help calls are those of the test body alone, not of
        // start-up.
        platform::test::ClearHelpCalls();
    }
    void TearDown() override {
        harness::Stop();
        Shutdown();
        ShellTest::TearDown();
    }
};

// How the user asks for help.
enum class Ask { F1Key, IndexItem, UsingHelpItem };

// Returns void because ASSERT_TRUE needs that. A failed assertion leaves only this helper, and the
// calling test goes on to its own checks.
void AskForHelp(Ask ask) {
    switch (ask) {
        case Ask::F1Key:
            harness::Key(VK_F1);
            break;
        case Ask::IndexItem:
            ASSERT_TRUE(harness::ChooseMenuItem(app.hwndMain, kIndexCommand));
            break;
        case Ask::UsingHelpItem:
            ASSERT_TRUE(harness::ChooseMenuItem(app.hwndMain, kUsingHelpCommand));
            break;
    }
    // Keys and commands take effect through the message loop, so it is drained before the caller
    // looks at the help window.
    harness::RunUntilIdle();
}

TEST_F(HelpTest, KeysAndHelpMenuOpenTheirPages) {
    struct Case {
        const char* name;
        // Carried out in order within one case; the page expected is that of the last one.
        std::vector<Ask> asks;
        const char* page;
    };
    const Case cases[] = {
        {"F1", {Ask::F1Key}, "index.html"},
        {"Help > Index", {Ask::IndexItem}, "index.html"},
        {"Help > Using Help", {Ask::UsingHelpItem}, "using_help.html"},
        // The open window turns to the page asked for.
        {"Using Help, then F1", {Ask::UsingHelpItem, Ask::F1Key}, "index.html"},
        {"F1, then Using Help", {Ask::F1Key, Ask::UsingHelpItem}, "using_help.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with help closed. Otherwise the index left open by the "F1" case would
        // let the "Help > Index" case pass even if its command did nothing.
        WinHelp(app.hwndMain, nullptr, HELP_QUIT, 0);
        ASSERT_FALSE(HelpWindowOpen());
        for (Ask ask : c.asks) {
            AskForHelp(ask);
        }
        EXPECT_TRUE(HelpWindowOpen());
        EXPECT_EQ(HelpPageShown(), c.page);
    }
}

TEST_F(HelpTest, ClosingTheFrameClosesHelp) {
    AskForHelp(Ask::F1Key);
    ASSERT_TRUE(HelpWindowOpen());
    DestroyWindow(app.hwndMain);
    harness::RunUntilIdle();
    EXPECT_FALSE(HelpWindowOpen());
    EXPECT_EQ(HelpPageShown(), "");
    // Guards the next line, since back() on an empty list is undefined. The last call, not just
    // some call, must be the quit, as F1 has already asked for help earlier in the test.
    ASSERT_FALSE(platform::test::HelpCalls().empty());
    EXPECT_EQ(platform::test::HelpCalls().back().command, HELP_QUIT);
}

// A link's target without its "#part"; empty for a link within the page.
std::string LinkTarget(const std::string& href) {
    // With no '#', find gives npos and substr returns the whole string. So "mouse.html#top" gives
    // "mouse.html", "mouse.html" stays as it is, and "#top" gives "".
    return href.substr(0, href.find('#'));
}

bool IsPage(const std::string& name) {
    // The size test comes first because size() - 5 is unsigned and would wrap for a shorter name.
    // It also rejects a bare ".html".
    return name.size() > 5 && name.compare(name.size() - 5, 5, ".html") == 0;
}

// Every page reachable from the index, each read once.
std::vector<std::string> PagesFromIndex() {
    std::vector<std::string> pages;
    // Names enter this set when they are queued, not when they are read, so a page linked from two
    // waiting pages is queued once and pages that link to each other cannot loop for ever.
    std::set<std::string> seen{"index.html"};
    std::deque<std::string> queue{"index.html"};
    while (!queue.empty()) {
        const std::string page = queue.front();
        queue.pop_front();
        // Added without asking whether it loads, so the list always starts with the index, and a
        // missing index shows up in the caller's check of loaded.
        pages.push_back(page);
        for (const std::string& href : ReadHelpPage(page).links) {
            const std::string target = LinkTarget(href);
            // The insert stands last so that only shipped pages are marked as seen; its second is
            // false for a name already there. Links to files not shipped are passed over here and
            // reported by the link test.
            if (IsPage(target) && HelpFileShipped(target) && seen.insert(target).second) {
                queue.push_back(target);
            }
        }
    }
    return pages;
}

TEST(HelpPages, EveryLinkAndPictureIsShippedAndEveryPageLinksToTheIndex) {
    const std::vector<std::string> pages = PagesFromIndex();
    // The index reaches more than itself and the page on help.
    EXPECT_GT(pages.size(), 2u);
    for (const std::string& page : pages) {
        SCOPED_TRACE(page);
        const platform::test::HelpPageContents contents = ReadHelpPage(page);
        ASSERT_TRUE(contents.loaded);
        bool linksToIndex = false;
        for (const std::string& href : contents.links) {
            SCOPED_TRACE(href);
            // Help has no way out to the network or other files.
            EXPECT_EQ(href.find(':'), std::string::npos);
            const std::string target = LinkTarget(href);
            // A link within the page has an empty target, so there is no file to look up.
            if (!target.empty()) {
                EXPECT_TRUE(HelpFileShipped(target));
            }
            linksToIndex = linksToIndex || target == "index.html";
        }
        if (page != "index.html") {
            EXPECT_TRUE(linksToIndex);
        }
        for (const std::string& picture : contents.pictures) {
            EXPECT_TRUE(HelpFileShipped(picture)) << picture;
        }
        // The streamed message is evaluated only when the expectation fails, that is when the list
        // has an entry, so front() is valid there.
        EXPECT_TRUE(contents.missingPictures.empty())
            << "not shown: " << contents.missingPictures.front();
    }
}

TEST(HelpPages, TheIndexLinksEveryTopicPage) {
    const char* const topics[] = {
        "file_menu.html",    "edit_menu.html",     "fonts_menu.html",     "sizes_menu.html",
        "styles_menu.html",  "options_menu.html",  "help_menu.html",      "toolbox.html",
        "mouse.html",        "status_window.html", "printing.html",       "settings.html",
        "keyboard.html",     "open_dialog.html",   "save_as_dialog.html", "setup_document.html",
        "print_dialog.html", "setup_printer.html", "set_grids.html",      "value_dialog.html",
        "text_dialog.html",  "about.html",         "using_help.html",
    };
    // Holds only what the index itself links to, so a topic reached through another page does not
    // count, while a link to a part of a topic page does.
    std::set<std::string> linked;
    for (const std::string& href : ReadHelpPage("index.html").links) {
        linked.insert(LinkTarget(href));
    }
    for (const char* topic : topics) {
        EXPECT_TRUE(linked.count(topic) == 1) << topic;
    }
}

TEST(HelpPages, AFileThatIsNotShippedReadsAsNothing) {
    // An empty name, a plain missing one, a path climbing out of the help folder and an absolute
    // path must all be refused alike.
    for (const char* name : {"", "missing.html", "../menus.cpp", "/etc/passwd"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(HelpFileShipped(name));
        EXPECT_FALSE(ReadHelpPage(name).loaded);
    }
}

// A menu text as the menu shows it: no "&" marks, no leading "\b", the
// name and the shortcut apart.
struct ShownItem {
    std::string name;
    std::string shortcut;
};

// For example, "&Open\tCtrl+O" gives the name "Open" and the shortcut "Ctrl+O".
ShownItem Shown(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Skips the mark and takes the next character as it stands, so "&&" yields one "&". A "&"
        // at the very end has nothing to mark and is kept.
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
        } else if (text[i] == '\b') {
            continue;
        }
        plain += text[i];
    }
    const std::size_t tab = plain.find('\t');
    // Without a tab the first substr takes the whole text. The shortcut needs the test, since npos
    // + 1 wraps to 0 and would repeat the name as its own shortcut.
    ShownItem item{plain.substr(0, tab),
                   tab == std::string::npos ? std::string() : plain.substr(tab + 1)};
    const std::size_t first = item.name.find_first_not_of(' ');
    // A name of spaces only becomes empty, which the menu test treats as a separator.
    item.name = first == std::string::npos ? std::string() : item.name.substr(first);
    return item;
}

// A page's lines (a table cell, a list item, a heading each), trimmed.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The "<=" lets text ending in a newline yield a last empty line, and empty text yield one.
    // The loop ends because the last line sets start to size() + 1.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        const std::size_t first = line.find_first_not_of(" \t");
        const std::size_t last = line.find_last_not_of(" \t");
        // Blank lines are kept as empty strings, so neighbours in the result are neighbours on the
        // page, which PageShows relies on for shortcuts.
        lines.push_back(first == std::string::npos ? std::string()
                                                   : line.substr(first, last - first + 1));
        start = end + 1;
    }
    return lines;
}

// The item stands on a line of its own (or begins one, before a remark in
// brackets), its shortcut, if any, on the next.
bool PageShows(const std::vector<std::string>& lines, const ShownItem& item) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // rfind from position 0 tests only the start of the line: for "Grid", the line "Grid (on)"
        // matches and "Grids" does not.
        const bool named = lines[i] == item.name || lines[i].rfind(item.name + " (", 0) == 0;
        // A named line without the right shortcut below it does not end the search, as the same
        // words may stand earlier in a heading. The bounds test covers a name on the last line.
        if (named &&
            (item.shortcut.empty() || (i + 1 < lines.size() && lines[i + 1] == item.shortcut))) {
            return true;
        }
    }
    return false;
}

std::string MenuText(HMENU menu, int position) {
    // Zeroed, so an item without text reads as an empty string; longer texts are cut to 255
    // characters.
    char text[256] = {};
    GetMenuString(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
    return text;
}

TEST(HelpPages, EveryMenuItemIsOnThePageOfItsMenu) {
    // These tests do not use the HelpTest fixture, so the menus must be registered here before
    // LoadMenu can find them by name.
    RegisterProgramResources();
    struct Menu {
        const char* resource;
        const char* title;
        const char* page;
    };
    const Menu menus[] = {
        {"MainMenu", "File", "file_menu.html"},     {"MainMenu", "Edit", "edit_menu.html"},
        {"MainMenu", "Fonts", "fonts_menu.html"},   {"MainMenu", "Sizes", "sizes_menu.html"},
        {"MainMenu", "Styles", "styles_menu.html"}, {"MainMenu", "Options", "options_menu.html"},
        {"MainMenu", "Help", "help_menu.html"},     {"SideMenu", "Select", "toolbox.html"},
        {"SideMenu", "Object", "toolbox.html"},     {"SideMenu", "Sheet", "toolbox.html"},
        {"SideMenu", "Zoom", "toolbox.html"},       {"SideMenu", "Pen", "toolbox.html"},
        {"SideMenu", "Brush", "toolbox.html"},      {"SideMenu", "ROP2", "toolbox.html"},
    };
    for (const char* resource : {"MainMenu", "SideMenu"}) {
        HMENU bar = LoadMenu(HINSTANCE(1), resource);
        ASSERT_TRUE(bar);
        for (int p = 0; p < GetMenuItemCount(bar); ++p) {
            const std::string title = Shown(MenuText(bar, p)).name;
            SCOPED_TRACE(title);
            const Menu* menu = nullptr;
            for (const Menu& m : menus) {
                // The title alone is not enough: the row must also belong to the menu resource
                // being walked.
                if (title == m.title && std::string(resource) == m.resource) {
                    menu = &m;
                }
            }
            // A new menu needs its page.
            ASSERT_TRUE(menu != nullptr);
            const platform::test::HelpPageContents contents = ReadHelpPage(menu->page);
            ASSERT_TRUE(contents.loaded);
            const std::vector<std::string> lines = Lines(contents.text);
            HMENU popup = GetSubMenu(bar, p);
            // Every entry on the bar must open a popup; GetSubMenu gives null for a plain command.
            ASSERT_TRUE(popup);
            for (int i = 0; i < GetMenuItemCount(popup); ++i) {
                const ShownItem item = Shown(MenuText(popup, i));
                if (item.name.empty()) {
                    continue;  // a separator
                }
                EXPECT_TRUE(PageShows(lines, item))
                    << "\"" << item.name << "\" " << item.shortcut << " not on " << menu->page;
            }
        }
        // A loaded menu not attached to a window must be destroyed by its loader; its popups go
        // with it.
        DestroyMenu(bar);
    }
}

}  // namespace
