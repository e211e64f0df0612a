// Start-up through the entry routine: its stages, the windows it leaves,
// the menu pictures, running out of memory, a second instance and the end.
#include <clocale>
#include <string>
#include <vector>

#include "platform/harness/harness_system.h"
#include "platform/windowing/dialog.h"
#include "platform/windowing/menu.h"
#include "shell_fixture.h"

namespace {

// Follows the program from its entry routine to its end: the order of start-up messages, the
// windows and menus left behind, exit, help, lack of memory and a second instance. To see the
// order, the window classes are registered again with recording procedures, which append to a
// shared list and then pass each message on. Other tests look at the state from idle callbacks
// while the loop runs, or after the run has returned. The recording globals outlive a test, so the
// fixture clears them each time.
struct Seen {
    std::string window;
    UINT msg;
};
std::vector<Seen> g_seen;
// Starts as true, the failing value, so only a recorded WM_SIZE that found no children can turn it
// false.
bool g_childrenAtFirstSize = true;
bool g_sizeSeen = false;

struct Wrapped {
    const char* className;
    const char* label;
    // Filled in by RegisterRecordingClasses; the recorder calls through it, so it must be set
    // before a window of the class exists.
    WNDPROC original;
};
Wrapped g_wrapped[] = {
    {"Quillmar20", "frame", nullptr},
    {"Quillmar20_View", "view", nullptr},
    {"Quillmar20_Status", "status", nullptr},
    {"Quillmar20_Objects", "objects", nullptr},
};

// A window procedure gets no argument saying which class it serves, so the index into g_wrapped is
// compiled in: Recorder<0> is the frame, Recorder<1> the view.
template <int N>
LRESULT Recorder(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Only the frame's first WM_SIZE counts, and it is examined before the real procedure can act
    // on it.
    if (N == 0 && msg == WM_SIZE && !g_sizeSeen) {
        g_sizeSeen = true;
        g_childrenAtFirstSize = app.hwndView || app.hwndStatus || app.hwndObjects;
    }
    // Recorded before the call below, so messages sent while the real procedure works come later
    // in the list: a child's WM_CREATE follows the frame message that led to it.
    g_seen.push_back({g_wrapped[N].label, msg});
    return g_wrapped[N].original(hwnd, msg, wParam, lParam);
}

// The program's classes, each with a procedure that records its messages
// before the real one handles them.
void RegisterRecordingClasses() {
    ASSERT_TRUE(RegisterWindowClasses(HINSTANCE(1)));
    const WNDPROC recorders[] = {Recorder<0>, Recorder<1>, Recorder<2>, Recorder<3>};
    for (int i = 0; i < 4; ++i) {
        WNDCLASS wc;
        ASSERT_TRUE(GetClassInfo(HINSTANCE(1), g_wrapped[i].className, &wc));
        // Must be saved before the field is overwritten, or the recorder would end up calling
        // itself.
        g_wrapped[i].original = wc.lpfnWndProc;
        wc.lpfnWndProc = recorders[i];
        wc.lpszClassName = g_wrapped[i].className;
        // A name can be registered only once per instance, so the real class goes first; the
        // program then finds the recorder under the same name.
        ASSERT_TRUE(UnregisterClass(g_wrapped[i].className, HINSTANCE(1)));
        ASSERT_NE(RegisterClass(&wc), 0);
    }
}

std::string Describe(const Seen& s) {
    switch (s.msg) {
        case WM_CREATE:
            return s.window + " created";
        case UM_INIT:
            return s.window + " UM_INIT";
        case UM_CREATECHILDREN:
            return s.window + " UM_CREATECHILDREN";
        default:
            // Empty marks a message that is of no interest to the order; the caller drops it.
            return "";
    }
}

class StartupTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        g_seen.clear();
        g_sizeSeen = false;
        g_childrenAtFirstSize = true;
    }
};

TEST_F(StartupTest, CompletesInTwoPrivateStagesThenCreatesTheChildren) {
    RegisterRecordingClasses();
    // Given a previous instance, the entry leaves the recording classes in
    // place.
    RunProgram(HINSTANCE(1));

    std::vector<std::string> order;
    for (const Seen& s : g_seen) {
        if (std::string d = Describe(s); !d.empty()) {
            order.push_back(d);
        }
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"frame created", "frame UM_INIT", "frame UM_CREATECHILDREN",
                                        "view created", "status created", "objects created"}));
    // The frame must get through its first WM_SIZE with no child windows yet to lay out.
    EXPECT_TRUE(g_sizeSeen);
    EXPECT_FALSE(g_childrenAtFirstSize);
}

TEST_F(StartupTest, LeavesTheFrameTitledWithBothSideWindowsExpandedAndTheWelcomeOnTop) {
    HWND intro;
    bool blocksAllocated = false;
    // The welcome window is found through the capture, which it holds until the first key or
    // click.
    harness::OnIdle([&](HWND) {
        intro = GetCapture();
        blocksAllocated = objects.hObjects && objects.hEditCopy && objects.hTrackRecord &&
                          objects.hClipboardData && objects.hUndoBuffer;
    });
    RunProgram();

    EXPECT_EQ(GetWindowTextString(app.hwndMain), "Quillmar - (untitled)");
    EXPECT_TRUE(IsWindowVisible(app.hwndMain));
    EXPECT_TRUE(app.hAccel);
    EXPECT_TRUE(blocksAllocated);
    EXPECT_EQ(app.statusExpanded, 1);
    EXPECT_EQ(app.objectsExpanded, 1);
    for (HWND child : {app.hwndView, app.hwndStatus, app.hwndObjects}) {
        ASSERT_TRUE(IsWindow(child));
        EXPECT_EQ(GetParent(child), app.hwndMain);
        EXPECT_TRUE(IsWindowVisible(child));
    }
    ASSERT_TRUE(IsWindow(intro));
    EXPECT_EQ(GetWindowTextString(intro), "Welcome to Quillmar");
    // The welcome window is owned by the frame, not a child of it like the three windows above.
    EXPECT_EQ(GetWindowOwner(intro), app.hwndMain);
    EXPECT_TRUE(IsWindowVisible(intro));
    EXPECT_TRUE(harness::MessageBoxes().empty());
}

TEST_F(StartupTest, MenuItemsOfToolboxChoicesShowTheirPictureAndKeepTheirColumnBreaks) {
    std::vector<std::string> problems;
    harness::OnIdle([&](HWND) {
        // The resources as loaded, before the pictures went in.
        const HMENU freshMenus[] = {LoadMenu(HINSTANCE(1), "MainMenu"),
                                    LoadMenu(HINSTANCE(1), "SideMenu")};
        const HMENU liveMenus[] = {app.hMainMenu, app.hSideMenu};
        for (int m = 0; m < 2; ++m) {
            for (int p = 0; p < GetMenuItemCount(freshMenus[m]); ++p) {
                const HMENU popup = GetSubMenu(freshMenus[m], p);
                for (int i = 0; i < GetMenuItemCount(popup); ++i) {
                    const UINT id = GetMenuItemID(popup, i);
                    if (id == 0 || id == 0xFFFFFFFF) {
                        continue;  // separators and nested popups
                    }
                    const UINT before = GetMenuState(popup, id, MF_BYCOMMAND);
                    // By command, the search goes down into the popups, so the live menu need not
                    // be walked in step with the fresh one.
                    const UINT after = GetMenuState(liveMenus[m], id, MF_BYCOMMAND);
                    const bool wantPicture = PictureForCommand(id) != nullptr;
                    const UINT breaks = MF_MENUBARBREAK | MF_MENUBREAK;
                    // An item fails if it has a picture without needing one, lacks one it needs,
                    // or has changed its breaks. One loaded with MF_MENUBARBREAK, for instance,
                    // must still have that bit beside MF_BITMAP.
                    if (((after & MF_BITMAP) != 0) != wantPicture ||
                        (after & breaks) != (before & breaks)) {
                        // Collected instead of stopping at the first, so a failure lists every
                        // wrong command.
                        problems.push_back(std::to_string(id));
                    }
                }
            }
            // Menus that belong to no window are not destroyed with one, so these are released
            // here.
            DestroyMenu(freshMenus[m]);
        }
    });
    RunProgram();
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    // The two main-menu items with pictures.
    EXPECT_NE(GetMenuState(app.hMainMenu, 611, MF_BYCOMMAND) & MF_BITMAP, 0u);
    EXPECT_NE(GetMenuState(app.hMainMenu, 612, MF_BYCOMMAND) & MF_BITMAP, 0u);
}

TEST_F(StartupTest, ExitEndsTheLoopTellsHelpToQuitAndReleasesEverything) {
    const std::size_t blocksBefore = platform::test::LiveGlobalBlocks();
    // Posted, so the program's own loop picks the command up after the callback has returned.
    harness::OnIdle([](HWND) { PostMessage(app.hwndMain, WM_COMMAND, 107, 0); });
    const int code = RunProgram();

    EXPECT_EQ(code, 0);
    EXPECT_FALSE(IsWindow(app.hwndMain));
    EXPECT_EQ(harness::PendingSteps(), 0u);
    ASSERT_FALSE(platform::test::HelpCalls().empty());
    // Only the last call matters here: quitting help has to be the final thing asked of it.
    const platform::test::HelpCall& last = platform::test::HelpCalls().back();
    EXPECT_EQ(last.command, HELP_QUIT);
    EXPECT_EQ(last.file, app.helpFilePath);
    EXPECT_TRUE(last.file.ends_with("/qhelp21.hlp")) << last.file;
    EXPECT_EQ(platform::test::LiveGlobalBlocks(), blocksBefore);
    EXPECT_FALSE(ToolboxPicture("ob_text"));
}

TEST_F(StartupTest, HelpCommandsOpenTheIndexOfTheirFile) {
    harness::OnIdle([](HWND) {
        SendMessage(app.hwndMain, WM_COMMAND, 1035, 0);
        SendMessage(app.hwndMain, WM_COMMAND, 1036, 0);
    });
    RunProgram();
    const auto& calls = platform::test::HelpCalls();
    // The exact count also shows that a loop ending for want of work, unlike the exit command,
    // sends no HELP_QUIT.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].file, app.helpFilePath);
    EXPECT_EQ(calls[0].command, HELP_INDEX);
    EXPECT_EQ(calls[1].file, "WINHELP.HLP");
    EXPECT_EQ(calls[1].command, HELP_INDEX);
}

// Fails the first block outright, or leaves the budget one byte short of
// the last one, so the blocks before it are taken and must be given back.
enum class Fault { FirstBlock, LastBlock };

class OutOfMemoryTest : public ShellTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(OutOfMemoryTest, ShowsTheMessageAndExitsWithZero) {
    HGLOBAL filler;
    const std::size_t blocksBefore = platform::test::LiveGlobalBlocks();
    if (GetParam() == Fault::FirstBlock) {
        platform::test::FailNextAllocations(1);
    } else {
        // The five blocks the program takes at start-up. If they needed 1000 bytes and 10000 were
        // free, the filler would take 9001 and leave 999, one too few.
        const DWORD needed = kInitialObjectBufferSize + kEditCopySize + kTrackRecordSize +
                             kInitialClipboardDataSize + kInitialUndoBufferSize;
        filler = GlobalAlloc(GHND, GlobalCompact(0) - (needed - 1));
        ASSERT_TRUE(filler);
    }

    const int code = RunProgram();

    EXPECT_EQ(code, 0);
    ASSERT_EQ(harness::MessageBoxes().size(), 1u);
    const harness::ShownMessageBox& box = harness::MessageBoxes()[0];
    EXPECT_EQ(box.text, "Out of Memory,\nUnable to Run Quillmar.");
    EXPECT_EQ(box.caption, "Quillmar - ERROR");
    // Masked, so that only the choice of buttons is compared and icon or modality bits may vary.
    EXPECT_EQ(box.type & MB_TYPEMASK, MB_OK);
    // The frame already exists when memory runs out, and so can own the message.
    EXPECT_EQ(box.owner, app.hwndMain);
    // It stopped before showing the frame and never ran the loop.
    EXPECT_FALSE(IsWindowVisible(app.hwndMain));
    EXPECT_FALSE(app.hwndView);
    if (filler) {
        GlobalFree(filler);
    }
    EXPECT_EQ(platform::test::LiveGlobalBlocks(), blocksBefore);
}

INSTANTIATE_TEST_SUITE_P(Blocks, OutOfMemoryTest,
                         ::testing::Values(Fault::FirstBlock, Fault::LastBlock),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                             return info.param == Fault::FirstBlock ? "FirstBlock" : "LastBlock";
                         });

TEST_F(StartupTest, ASecondInstanceRegistersNothingAndStartsWithItsOwnFrame) {
    RunProgram();
    // Kept in a local because the reset below clears app, though the window itself lives on.
    const HWND first = app.hwndMain;
    ASSERT_TRUE(IsWindow(first));

    ResetProgramState();
    // A previous instance makes the entry skip registration and rely on the classes left by the
    // first run.
    RunProgram(HINSTANCE(1));
    EXPECT_TRUE(IsWindow(app.hwndMain));
    EXPECT_NE(app.hwndMain, first);
    EXPECT_TRUE(IsWindow(app.hwndObjects));
    EXPECT_EQ(GetWindowTextString(app.hwndMain), "Quillmar - (untitled)");
}

TEST_F(StartupTest, AFirstInstanceWhoseClassesExistAlreadyEndsWithoutAWindow) {
    // With no previous instance the entry registers the classes itself; finding them taken, it
    // gives up quietly with 0, before any frame is made.
    ASSERT_TRUE(RegisterWindowClasses(HINSTANCE(1)));
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_FALSE(app.hwndMain);
    EXPECT_TRUE(harness::MessageBoxes().empty());
}

}  // namespace

// Qt puts the C library into the user's language, where a comma may be the
// decimal point; the program's numbers always use a point.
TEST_F(StartupTest, NumbersAreWrittenWithADecimalPointWhateverTheLanguage) {
    // Moves the C library away from "C", so that the final check cannot pass merely because
    // nothing had changed. This locale writes a point as well, so the test compares the locale's
    // name and not a printed number.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "C.UTF-8"), nullptr);
    ASSERT_STRNE(std::setlocale(LC_NUMERIC, nullptr), "C");
    RunProgram();
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}
