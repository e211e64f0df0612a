// The Open and Save dialogs driven through their real controls, on files in
// a directory of their own.
#include "files/file_dialogs.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "files/document_name.h"
#include "files/drawing_file.h"
#include "model/document.h"
#include "model/object_buffer.h"
#include "platform/harness/harness.h"
#include "platform/harness/harness_dialog.h"
#include "platform/harness/harness_system.h"
#include "platform/system/file.h"
#include "platform/system/memory.h"
#include "platform/windowing/dialog.h"
#include "platform/windowing/window.h"
#include "resources/file_dialogs.h"
#include "resources/resources.h"
#include "state/app.h"
#include "tests/support/file_privileges.h"

namespace {

namespace fs = std::filesystem;
using Items = std::vector<std::string>;

// Holds what one Open() run left behind. RunOpenDialog's return value replaces the -1: the tests
// expect 1 for an accepted file and 0 for Cancel, so -1 can stand for neither.
struct OpenRun {
    int result = -1;
    std::string name;
    OFSTRUCT record;
};

struct SaveRun {
    int result = -1;
    // Starts at a value the tests never expect. A cancelled dialog must still report 0 here, so
    // leaving the variable unwritten would show up as -1.
    int exists = -1;
    std::string name;
    OFSTRUCT record;
};

// A frame to own the dialogs and a fresh directory to work in, made the
// current one; everything is put back afterwards.
class FileDialogsTest : public ::testing::Test {
  protected:
    // The dialogs read and change globals that outlive a test, such as currentFileSpec, so these
    // are reset first and the outcome does not depend on which test ran before. The harness is
    // started before any window class is registered or window created.
    void SetUp() override {
        harness::Start();
        RegisterProgramResources();
        app = AppWindows{};
        settings = DocumentSettings{};
        objects = ObjectBufferState{};
        currentFileSpec = "*.QMD";
        currentFileName.clear();
        WNDCLASS wc;
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "FileDialogsTestFrame";
        RegisterClass(&wc);
        app.hwndMain = CreateWindow("FileDialogsTestFrame", "Quillmar", WS_OVERLAPPEDWINDOW, 0, 0,
                                    900, 700, HWND(), HMENU(), HINSTANCE(), nullptr);
        ASSERT_TRUE(app.hwndMain);
        // For a WS_CHILD window the menu argument carries the control's identifier, so HMENU(2) is
        // the number 2 and not a menu.
        app.hwndStatus = CreateWindow("FileDialogsTestFrame", "", WS_CHILD, 0, 0, 100, 20,
                                      app.hwndMain, HMENU(2), HINSTANCE(), nullptr);
        ShowWindow(app.hwndMain, SW_SHOW);
        ASSERT_TRUE(AllocateObjectBlocks());
        // mkdtemp replaces the six X's in place, so the pattern has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/qmd_dialogs_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // The tests compare dir_ with the current directory as text. The current directory comes
        // back with symbolic links resolved, so on a system where /tmp is a link the unresolved
        // path would never match.
        dir_ = fs::canonical(pattern).string();
        // Has to be read before the next line moves into the new directory, since TearDown returns
        // to it.
        before_ = fs::current_path();
        fs::current_path(dir_);
        harness::ClearMessageBoxes();
    }
    void TearDown() override {
        harness::Stop();
        // Freed while objects still holds its state; the reset a few lines below wipes that state.
        FreeObjectBlocks();
        platform::test::ResetMemoryFaults();
        // Keeps a write failure injected by one test from reaching the files of the next.
        platform::test::ResetFileFaults();
        app = AppWindows{};
        objects = ObjectBufferState{};
        currentFileSpec = "*.QMD";
        currentFileName.clear();
        // Leaves the working directory before it is deleted; a dialog may have moved further down
        // inside it by now.
        fs::current_path(before_);
        std::error_code ec;
        // A test may have taken write permission from a directory, and then its entries cannot be
        // deleted by an ordinary user. Only directories need the bits back, because removing a
        // file depends on the permissions of the directory that holds it. The loop body runs
        // before the iterator descends, so each directory is opened up before its entries are
        // read.
        for (const auto& e : fs::recursive_directory_iterator(dir_, ec)) {
            if (e.is_directory()) {
                fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
            }
        }
        fs::remove_all(dir_);
    }

    std::string Path(const std::string& rest) const { return dir_ + "/" + rest; }
    // Creates the file or empties an existing one. The stream makes no directories, so Folder()
    // has to come first for a name such as "sub/inner.qmd".
    void Touch(const std::string& name, const std::string& contents = "") const {
        std::ofstream(Path(name), std::ios::binary) << contents;
    }
    void Folder(const std::string& name) const { fs::create_directories(Path(name)); }
    static std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Every entry under the directory with its contents: what a dialog
    // must leave as it found it.
    std::vector<std::string> Disk() const {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(dir_)) {
            // A file becomes path=contents and a directory path/, so "old.qmd" holding "old
            // drawing" ends in "/old.qmd=old drawing". Comparing two snapshots therefore shows
            // changed contents as well as files added or removed.
            out.push_back(e.path().string() +
                          (e.is_regular_file() ? "=" + Contents(e.path().string()) : "/"));
        }
        // Directory iteration has no defined order, so without sorting two snapshots of the same
        // tree could differ.
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::string Cwd() { return fs::current_path().string(); }

    // The script is queued first because RunOpenDialog does not return until the dialog has ended;
    // the harness then calls it with the dialog's handle. The script has to end the dialog itself,
    // by Cancel or by an accepted name. The path "untouched" is a marker that shows whether the
    // dialog wrote the record. The check for pending steps makes sure the script ran, since
    // otherwise the expectations inside it would be skipped without a sound.
    static OpenRun Open(std::function<void(HWND)> script) {
        harness::OnIdle(std::move(script));
        OpenRun r;
        r.record.path = "untouched";
        r.result = RunOpenDialog(HINSTANCE(), app.hwndMain, &r.name, &r.record);
        EXPECT_EQ(harness::PendingSteps(), 0u);
        return r;
    }
    // Works as Open() does, with one more output: whether the chosen file is already there.
    static SaveRun Save(std::function<void(HWND)> script) {
        harness::OnIdle(std::move(script));
        SaveRun r;
        r.record.path = "untouched";
        r.result = RunSaveDialog(HINSTANCE(), app.hwndMain, &r.exists, &r.name, &r.record);
        EXPECT_EQ(harness::PendingSteps(), 0u);
        return r;
    }

    static HWND Item(HWND dlg, int id) { return GetDlgItem(dlg, id); }
    static std::string NameText(HWND dlg) { return GetDlgItemFileName(dlg, kFileNameEdit); }
    static std::string Shown(HWND dlg) { return GetDlgItemFileName(dlg, kFileDirectoryText); }
    static Items Files(HWND dlg) { return harness::ListItemsUtf8(Item(dlg, kFileList)); }
    static Items Directories(HWND dlg) {
        return harness::ListItemsUtf8(Item(dlg, kFileDirectoryList));
    }
    static bool OkEnabled(HWND dlg) { return harness::ControlEnabled(Item(dlg, IDOK)); }
    // EM_GETSEL packs the start of the selection into the low word and its end into the high word.
    // With "*.QMD" fully selected that is 0 and 5, and 5 is also the text length. Focus is checked
    // too, because the selection only helps the user if the next key goes to this edit.
    static bool NameAllSelected(HWND dlg) {
        const DWORD sel =
            static_cast<DWORD>(SendDlgItemMessage(dlg, kFileNameEdit, EM_GETSEL, 0, 0));
        return GetFocus() == Item(dlg, kFileNameEdit) && LOWORD(sel) == 0 &&
               HIWORD(sel) == GetWindowTextLength(Item(dlg, kFileNameEdit));
    }
    // Counts as typing, so the edit's limit of 80 characters applies and anything longer is cut. A
    // test that needs a longer name in the edit has to select it from a list or set it with
    // SetDlgItemFileName.
    static void Type(HWND dlg, const std::string& text) {
        harness::SetControlTextUtf8(Item(dlg, kFileNameEdit), text);
    }
    static void Press(HWND dlg, int id) { harness::ClickControl(Item(dlg, id)); }
    static void TypeAndPress(HWND dlg, const std::string& text) {
        Type(dlg, text);
        Press(dlg, IDOK);
    }
    // The index of an item of a list, -1 when it is not there.
    static int IndexOf(HWND dlg, int list, const std::string& item) {
        const Items items = harness::ListItemsUtf8(Item(dlg, list));
        const auto at = std::find(items.begin(), items.end(), item);
        return at == items.end() ? -1 : static_cast<int>(at - items.begin());
    }

    std::string dir_;
    fs::path before_;
};

TEST_F(FileDialogsTest, OpenShowsThePatternTheFilesAndTheDirectoriesHere) {
    // The names differ in case so that sorting and matching are both visible: plain byte order
    // would put "Mixed.Qmd" and "OLD.QMD" ahead of "drawing.qmd". The file "qmd" has no dot and so
    // must not match "*.QMD".
    for (const char* name : {"drawing.qmd", "OLD.QMD", "Mixed.Qmd", "notes.txt", "qmd"}) {
        Touch(name);
    }
    Folder("sub");
    // A directory whose name fits the pattern still belongs in the directory list and not among
    // the files.
    Folder("Zeta.qmd");
    const OpenRun r = Open([&](HWND dlg) {
        EXPECT_EQ(harness::DialogCaption(dlg), "Open...");
        EXPECT_EQ(NameText(dlg), "*.QMD");
        EXPECT_TRUE(NameAllSelected(dlg));
        EXPECT_TRUE(OkEnabled(dlg));
        EXPECT_EQ(Shown(dlg), dir_);
        // Sorted without regard to case, matched without regard to case.
        EXPECT_EQ(Files(dlg), (Items{"drawing.qmd", "Mixed.Qmd", "OLD.QMD"}));
        // The pattern does not filter directories, so "[sub]" is listed as well. It precedes
        // "[Zeta.qmd]" only because case is ignored; in byte order 'Z' comes before 's'.
        EXPECT_EQ(Directories(dlg), (Items{"[..]", "[sub]", "[Zeta.qmd]"}));
        Press(dlg, IDCANCEL);
    });
    EXPECT_EQ(r.result, 0);
    // The name is filled in even after Cancel, here with the pattern that stood in the edit; only
    // the record keeps its old value.
    EXPECT_EQ(r.name, "*.QMD");
    EXPECT_EQ(r.record.path, "untouched") << "Cancel leaves the record alone";
    EXPECT_EQ(Cwd(), dir_);
}

TEST_F(FileDialogsTest, OpenIsEnabledExactlyWhileTheNameIsNotEmpty) {
    const OpenRun r = Open([&](HWND dlg) {
        Type(dlg, "");
        EXPECT_FALSE(OkEnabled(dlg));
        // Beeps() is a running total, so the tests take its value before a step and compare the
        // difference.
        const int beeps = harness::Beeps();
        harness::PressKey(Item(dlg, kFileNameEdit), VK_RETURN);
        EXPECT_FALSE(harness::DialogEnded(dlg)) << "Enter does not open an empty name";
        EXPECT_EQ(harness::Beeps(), beeps + 1);
        harness::TypeText(Item(dlg, kFileNameEdit), "d");
        EXPECT_TRUE(OkEnabled(dlg));
        // Deleting the only character brings the edit back to empty by a key press, a different
        // route from setting the text to "" above.
        harness::PressKey(Item(dlg, kFileNameEdit), VK_BACK);
        EXPECT_FALSE(OkEnabled(dlg));
        harness::PressKey(Item(dlg, kFileNameEdit), VK_ESCAPE);
    });
    EXPECT_EQ(r.result, 0);
}

// The name as typed first; only when no file has it, the name with ".QMD",
// whose case does not matter; then a beep and the dialog stays.
TEST_F(FileDialogsTest, OpenTriesTheExactNameFirstThenTheNameWithQmd) {
    // Two files that differ only by the extension make the order of the search visible: "drawing"
    // must give the file without one, even though "drawing.qmd" would fit on the second try.
    Touch("drawing", "exact");
    Touch("drawing.qmd", "with extension");
    Touch("plan.qmd");
    Touch("upper.QMD");
    Touch("notes.txt.Qmd");
    Touch("notes.TXT");
    Folder("folder.qmd");
    // Must exist for "./sub/../plan" to resolve, since the system looks up each part of a path.
    Folder("sub");
    Touch("sub/inner.qmd");
    // Two rows traced: "notes.txt" matches no file exactly, because "notes.TXT" differs in case,
    // so the extension is added and "notes.txt.Qmd" is found. For "./sub/../plan" the returned
    // name keeps the path as typed, while the record drops the leading "./" but keeps "sub/..", so
    // the path is not fully normalized.
    const struct {
        const char* typed;
        const char* name;  // "" when the dialog beeps and stays
        const char* file;
    } cases[] = {
        {"drawing", "drawing", "drawing"},
        {"drawing.qmd", "drawing.qmd", "drawing.qmd"},
        {"plan", "plan.qmd", "plan.qmd"},
        {"plan.QMD", "plan.qmd", "plan.qmd"},
        {"upper", "upper.QMD", "upper.QMD"},
        {"notes.txt", "notes.txt.Qmd", "notes.txt.Qmd"},
        {"notes.TXT", "notes.TXT", "notes.TXT"},
        {"sub/inner", "sub/inner.qmd", "sub/inner.qmd"},
        {"./sub/../plan", "./sub/../plan.qmd", "sub/../plan.qmd"},
        // Only the extension goes without regard to case.
        {"PLAN", "", ""},
        {"Plan.qmd", "", ""},
        {"notes.txt.QMD.QMD", "", ""},
        {"memo.txt", "", ""},
        {"folder", "", ""},  // a directory is no drawing
        {"nosuch/plan", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const bool found = c.name[0] != '\0';
        // Counted inside the script and kept outside it, so the number can be checked once the
        // dialog has ended.
        int beeps = 0;
        const OpenRun r = Open([&](HWND dlg) {
            const int before = harness::Beeps();
            TypeAndPress(dlg, c.typed);
            beeps = harness::Beeps() - before;
            // Only a refused name leaves the dialog open. It then needs the Cancel, as no later
            // step would close it.
            if (!found) {
                EXPECT_EQ(NameText(dlg), c.typed) << "the typed name stays";
                EXPECT_EQ(GetFocus(), Item(dlg, kFileNameEdit));
                Press(dlg, IDCANCEL);
            }
        });
        EXPECT_EQ(r.result, found ? 1 : 0);
        EXPECT_EQ(beeps, found ? 0 : 1);
        if (found) {
            EXPECT_EQ(r.name, c.name);
            EXPECT_EQ(r.record.path, Path(c.file));
        } else {
            EXPECT_EQ(r.record.path, "untouched");
        }
        // Opening "sub/inner" reaches into a directory without moving there; only a typed
        // directory, a path ending in "/" or a pattern with a path changes the current one.
        EXPECT_EQ(Cwd(), dir_);
    }
    // Typed file names, found or refused, must not replace the pattern.
    EXPECT_EQ(currentFileSpec, "*.QMD");
}

// Typing a directory, or a path that ends in "/", moves there and lists it
// with the pattern; the next dialog starts there.
TEST_F(FileDialogsTest, OpenMovesIntoATypedDirectoryOrPath) {
    Folder("sub/deeper");
    Folder("with space");
    Touch("top.qmd");
    Touch("sub/inner.qmd");
    Touch("sub/inner.txt");
    Touch("sub/deeper/deep.QMD");
    Touch("with space/in.qmd");
    // The steps build on each other, so their order matters: "../../" leads back to the top only
    // because "sub/deeper/" came before it, and "./" stays in "/sub" because the absolute path
    // just before it led there.
    const struct {
        std::string typed;
        const char* to;  // under the directory
        Items files;
    } steps[] = {
        {"sub", "/sub", {"inner.qmd"}},
        {"..", "", {"top.qmd"}},
        {"sub/deeper/", "/sub/deeper", {"deep.QMD"}},
        {"../../", "", {"top.qmd"}},
        {"with space", "/with space", {"in.qmd"}},
        {dir_ + "/sub/", "/sub", {"inner.qmd"}},
        {"./", "/sub", {"inner.qmd"}},
    };
    const OpenRun r = Open([&](HWND dlg) {
        for (const auto& s : steps) {
            SCOPED_TRACE(s.typed);
            const int beeps = harness::Beeps();
            TypeAndPress(dlg, s.typed);
            ASSERT_FALSE(harness::DialogEnded(dlg));
            EXPECT_EQ(harness::Beeps(), beeps);
            EXPECT_EQ(Cwd(), dir_ + s.to);
            EXPECT_EQ(Shown(dlg), dir_ + s.to);
            EXPECT_EQ(Files(dlg), s.files);
            EXPECT_EQ(Directories(dlg).front(), "[..]");
            // The path part is used up by the move, and the edit is left with the bare pattern,
            // ready to be typed over.
            EXPECT_EQ(NameText(dlg), "*.QMD");
            EXPECT_TRUE(NameAllSelected(dlg));
        }
        // What cannot be listed beeps and changes nothing.
        for (const char* typed : {"nosuch/", "inner.qmd/", "nosuch/*.qmd"}) {
            // Three ways to fail: a directory that does not exist, a file treated as a directory
            // by its trailing slash, and a pattern inside a missing directory. The text stays as
            // typed so that it can be corrected.
            SCOPED_TRACE(typed);
            const int beeps = harness::Beeps();
            TypeAndPress(dlg, typed);
            EXPECT_EQ(harness::Beeps(), beeps + 1);
            EXPECT_EQ(Cwd(), dir_ + "/sub");
            EXPECT_EQ(Files(dlg), Items{"inner.qmd"});
            EXPECT_EQ(NameText(dlg), typed);
            EXPECT_TRUE(NameAllSelected(dlg));
        }
        TypeAndPress(dlg, "inner");
    });
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.name, "inner.qmd");
    // The name is relative, but the record's path is absolute and follows the move into "sub".
    EXPECT_EQ(r.record.path, dir_ + "/sub/inner.qmd");
    EXPECT_EQ(currentFileSpec, "*.QMD");

    const OpenRun next = Open([&](HWND dlg) {
        EXPECT_EQ(Shown(dlg), dir_ + "/sub");
        EXPECT_EQ(Files(dlg), Items{"inner.qmd"});
        Press(dlg, IDCANCEL);
    });
    EXPECT_EQ(next.result, 0);
}

// A pattern lists what it picks and becomes the pattern of later Open
// dialogs and the name the Save dialog proposes for an untitled drawing.
TEST_F(FileDialogsTest, ATypedPatternStaysForTheRestOfTheRun) {
    Touch("a.qmd");
    Touch("b.txt");
    Touch("README");
    Folder("sub");
    Touch("sub/c.TXT");
    Touch("sub/d.qmd");
    const std::string longPattern = "a-pattern-longer-than-fifteen-characters*.*";
    const OpenRun r = Open([&](HWND dlg) {
        TypeAndPress(dlg, "*.*");
        ASSERT_FALSE(harness::DialogEnded(dlg));
        // "README" is listed although it has no dot: "*.*" picks every file here, following the
        // DOS convention.
        EXPECT_EQ(Files(dlg), (Items{"a.qmd", "b.txt", "README"}));
        EXPECT_EQ(NameText(dlg), "*.*");
        EXPECT_TRUE(NameAllSelected(dlg));
        EXPECT_EQ(currentFileSpec, "*.*");
        Press(dlg, IDCANCEL);
    });
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.name, "*.*");

    Open([&](HWND dlg) {
        EXPECT_EQ(NameText(dlg), "*.*");
        EXPECT_EQ(Files(dlg), (Items{"a.qmd", "b.txt", "README"}));
        // A directory in the list takes the pattern along.
        harness::SelectListItem(Item(dlg, kFileDirectoryList),
                                IndexOf(dlg, kFileDirectoryList, "[sub]"));
        // The brackets of the list entry are dropped and the pattern is appended after a slash.
        // Pressing Open on this text would move into the directory and keep listing by the same
        // pattern.
        EXPECT_EQ(NameText(dlg), "sub/*.*");
        Press(dlg, IDCANCEL);
    });
    // An empty name means an untitled drawing, and that is when the Save dialog proposes the
    // pattern instead of a name.
    currentFileName.clear();
    const SaveRun s = Save([&](HWND dlg) {
        EXPECT_EQ(harness::DialogCaption(dlg), "SaveAs...");
        EXPECT_EQ(NameText(dlg), "*.*");
        EXPECT_FALSE(OkEnabled(dlg));
        Press(dlg, IDCANCEL);
    });
    EXPECT_EQ(s.result, 0);

    Open([&](HWND dlg) {
        // Path and pattern are taken apart: the dialog moves into "sub" and then lists by "*.txt",
        // which picks "c.TXT" without regard to case and leaves out "d.qmd".
        TypeAndPress(dlg, "sub/*.txt");
        EXPECT_EQ(Cwd(), dir_ + "/sub");
        EXPECT_EQ(Files(dlg), Items{"c.TXT"});
        EXPECT_EQ(NameText(dlg), "*.txt");
        TypeAndPress(dlg, "../" + longPattern);
        EXPECT_EQ(Cwd(), dir_);
        // An empty list is a valid outcome: the pattern is accepted even though it matches
        // nothing.
        EXPECT_EQ(Files(dlg), Items{});
        EXPECT_EQ(NameText(dlg), longPattern);
        Press(dlg, IDCANCEL);
    });
    EXPECT_EQ(currentFileSpec, longPattern) << "kept whole";
}

TEST_F(FileDialogsTest, OpenTakesNamesFromTheLists) {
    Touch("first.qmd");
    Touch("second.qmd");
    Folder("sub");
    Touch("sub/inner.qmd");
    // A click puts the file's name in the edit; a double click opens it.
    OpenRun r = Open([&](HWND dlg) {
        harness::SelectListItem(Item(dlg, kFileList), 1);
        EXPECT_EQ(NameText(dlg), "second.qmd");
        harness::SelectListItem(Item(dlg, kFileList), 0);
        EXPECT_EQ(NameText(dlg), "first.qmd");
        EXPECT_FALSE(harness::DialogEnded(dlg));
        // The selection is still on "first.qmd" from the step above, so getting "second.qmd" shows
        // that the double click takes the item it lands on and not the name already in the edit.
        harness::DoubleClickListItem(Item(dlg, kFileList), 1);
    });
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.name, "second.qmd");
    EXPECT_EQ(r.record.path, Path("second.qmd"));

    // A double click on a directory moves into it.
    r = Open([&](HWND dlg) {
        harness::DoubleClickListItem(Item(dlg, kFileDirectoryList),
                                     IndexOf(dlg, kFileDirectoryList, "[sub]"));
        ASSERT_FALSE(harness::DialogEnded(dlg));
        EXPECT_EQ(Cwd(), dir_ + "/sub");
        EXPECT_EQ(Files(dlg), Items{"inner.qmd"});
        EXPECT_EQ(NameText(dlg), "*.QMD");
        harness::SelectListItem(Item(dlg, kFileDirectoryList),
                                IndexOf(dlg, kFileDirectoryList, "[..]"));
        EXPECT_EQ(NameText(dlg), "../*.QMD");
        harness::PressKey(Item(dlg, kFileDirectoryList), VK_RETURN);  // the default button
        ASSERT_FALSE(harness::DialogEnded(dlg));
        EXPECT_EQ(Cwd(), dir_);
        harness::DoubleClickListItem(Item(dlg, kFileList), 0);
    });
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.name, "first.qmd");
    EXPECT_EQ(r.record.path, Path("first.qmd"));
}

// A name may hold '*' and '?': the file of that very name opens and saves
// as named, and the same text is a pattern only where no such file is.
TEST_F(FileDialogsTest, NamesWithPatternCharactersOpenAndSaveAsTheyAre) {
    // '*' and '?' are ordinary characters in a file name on this file system, so such files can
    // really exist and be listed.
    Touch("what?.qmd");
    Touch("a*b.qmd");
    Touch("other.qmd");
    OpenRun r = Open([&](HWND dlg) {
        EXPECT_EQ(Files(dlg), (Items{"a*b.qmd", "other.qmd", "what?.qmd"}));
        harness::DoubleClickListItem(Item(dlg, kFileList), 2);
    });
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.name, "what?.qmd");
    EXPECT_EQ(r.record.path, Path("what?.qmd"));

    r = Open([&](HWND dlg) {
        TypeAndPress(dlg, "a*.qmd");
        ASSERT_FALSE(harness::DialogEnded(dlg)) << "no file of that name: a pattern";
        EXPECT_EQ(Files(dlg), Items{"a*b.qmd"});
        // The same kind of text now names an existing file, so the search for an exact name wins
        // and the dialog ends instead of listing again.
        TypeAndPress(dlg, "a*b.qmd");
    });
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.record.path, Path("a*b.qmd"));

    currentFileName = "what?.qmd";
    // OK is pressed on the proposed name unchanged. The '?' is accepted because a file of that
    // name exists; "pic?", which has no file, is refused in another test below.
    const SaveRun s = Save([&](HWND dlg) { Press(dlg, IDOK); });
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(s.record.path, Path("what?.qmd"));
    EXPECT_EQ(s.exists, 1);
}

TEST_F(FileDialogsTest, SaveProposesTheNameAndEnablesOkWhileThereIsOne) {
    Folder("sub");
    // Untitled: the pattern, all selected, and OK off until it is changed.
    SaveRun r = Save([&](HWND dlg) {
        EXPECT_EQ(harness::DialogCaption(dlg), "SaveAs...");
        EXPECT_EQ(NameText(dlg), "*.QMD");
        EXPECT_TRUE(NameAllSelected(dlg));
        EXPECT_FALSE(OkEnabled(dlg));
        EXPECT_EQ(Shown(dlg), dir_);
        EXPECT_EQ(Directories(dlg), (Items{"[..]", "[sub]"}));
        // The whole pattern is selected, so the typed character replaces it. That change is what
        // enables OK; the untouched pattern is not yet a name to save under.
        harness::TypeText(Item(dlg, kFileNameEdit), "x");
        EXPECT_TRUE(OkEnabled(dlg));
        Type(dlg, "");
        EXPECT_FALSE(OkEnabled(dlg));
        Press(dlg, IDCANCEL);
    });
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.exists, 0);
    EXPECT_EQ(r.name, "*.QMD");
    EXPECT_EQ(r.record.path, "untouched");

    currentFileName = "named.qmd";
    r = Save([&](HWND dlg) {
        EXPECT_EQ(NameText(dlg), "named.qmd");
        EXPECT_TRUE(NameAllSelected(dlg));
        // With a real name proposed, OK is enabled from the start and the name can be accepted as
        // it stands.
        EXPECT_TRUE(OkEnabled(dlg));
        Press(dlg, IDOK);
    });
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.name, "named.qmd");
    EXPECT_EQ(r.record.path, Path("named.qmd"));
    EXPECT_EQ(r.exists, 0);
}

// A name whose file part has no dot gets ".QMD" (an existing file with
// the extension in another case is that file); any dot keeps its own.
// Whether the file is there is found out without creating anything.
TEST_F(FileDialogsTest, SaveAddsQmdToANameWithoutADotAndCreatesNothing) {
    Touch("old.qmd", "old drawing");
    Touch("mixed.Qmd", "mixed");
    Touch("notes.txt", "notes");
    Folder("sub");
    // A dot in a directory name must not count as one in the file name: "v1.2/plain" still gets
    // its ".QMD".
    Folder("v1.2");
    // Unlike Open, Save returns only the file part as the name, "inside.QMD" for "sub/inside",
    // while the record keeps the path. Case is ignored in the extension alone: "old.QMD" finds
    // "old.qmd" and reports 1, but "MIXED.qmd" differs from "mixed.Qmd" in the stem as well and
    // counts as a new file with 0.
    const struct {
        const char* typed;
        const char* name;
        const char* file;
        int exists;
    } cases[] = {
        {"picture", "picture.QMD", "picture.QMD", 0},
        {"picture.txt", "picture.txt", "picture.txt", 0},
        {"picture.", "picture.", "picture.", 0},
        {"sub/inside", "inside.QMD", "sub/inside.QMD", 0},
        {"v1.2/plain", "plain.QMD", "v1.2/plain.QMD", 0},
        {"sub", "sub.QMD", "sub.QMD", 0},  // the directory's name as a file beside it
        {"old", "old.qmd", "old.qmd", 1},
        {"old.qmd", "old.qmd", "old.qmd", 1},
        {"old.QMD", "old.qmd", "old.qmd", 1},
        {"MIXED.qmd", "MIXED.qmd", "MIXED.qmd", 0},
        {"mixed", "mixed.Qmd", "mixed.Qmd", 1},
        {"notes.txt", "notes.txt", "notes.txt", 1},
        {"./sub/../old", "old.qmd", "sub/../old.qmd", 1},
        {"Ærø", "Ærø.QMD", "Ærø.QMD", 0},
    };
    const std::vector<std::string> before = Disk();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const SaveRun r = Save([&](HWND dlg) { TypeAndPress(dlg, c.typed); });
        EXPECT_EQ(r.result, 1);
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.record.path, Path(c.file));
        EXPECT_EQ(r.exists, c.exists);
        // Compared after each case, so a file created or emptied while probing is reported under
        // the name that caused it.
        EXPECT_EQ(Disk(), before);
    }
}

// What names no file that may be written beeps and keeps the dialog open,
// and nothing is created or changed.
TEST_F(FileDialogsTest, SaveBeepsAtWhatItCannotWriteAndCreatesNothing) {
    Touch("readonly.qmd", "kept");
    ASSERT_EQ(chmod(Path("readonly.qmd").c_str(), 0444), 0);
    Folder("locked");
    Touch("locked/inside.qmd", "inside");
    ASSERT_EQ(chmod(Path("locked/inside.qmd").c_str(), 0444), 0);
    // Taken away last, because nothing could be created inside "locked" afterwards without special
    // privileges.
    ASSERT_EQ(chmod(Path("locked").c_str(), 0555), 0);
    Folder("dir.qmd");
    const std::vector<std::string> before = Disk();
    // Permission bits do not hold back a privileged user such as root, so the modes set above
    // refuse nothing until those privileges are gone. The result is checked before the test relies
    // on it.
    filetest::WithoutFilePrivileges plain;
    ASSERT_TRUE(plain.ok());
    // "readonly" and "locked/inside" reach their read-only files through the added extension, and
    // "locked/new" would need a new entry in a directory that allows none. "dir.qmd" is a
    // directory, "sub/" has no file part, and "*.QMD" and "pic?" are patterns that no file bears
    // as its name.
    const char* const refused[] = {
        "readonly.qmd", "readonly", "locked/new", "locked/inside",
        "nosuch/new",   "dir.qmd",  "sub/",       "*.QMD",
        "pic?",         ".",        "..",         "/",
    };
    const SaveRun r = Save([&](HWND dlg) {
        for (const char* typed : refused) {
            SCOPED_TRACE(typed);
            const int beeps = harness::Beeps();
            TypeAndPress(dlg, typed);
            ASSERT_FALSE(harness::DialogEnded(dlg));
            EXPECT_EQ(harness::Beeps(), beeps + 1);
            EXPECT_EQ(NameText(dlg), typed);
            EXPECT_EQ(GetFocus(), Item(dlg, kFileNameEdit));
        }
        Press(dlg, IDCANCEL);
    });
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.exists, 0);
    EXPECT_EQ(r.record.path, "untouched");
    EXPECT_EQ(Disk(), before);
}

// In the Open dialog a click on a directory puts its path in the edit; here it must leave the edit
// alone, so that looking through the directories does not lose the name about to be saved.
TEST_F(FileDialogsTest, SaveMovesBetweenDirectoriesOnADoubleClickOnly) {
    Folder("sub/deeper");
    const SaveRun r = Save([&](HWND dlg) {
        const HWND list = Item(dlg, kFileDirectoryList);
        harness::SelectListItem(list, IndexOf(dlg, kFileDirectoryList, "[sub]"));
        EXPECT_EQ(Cwd(), dir_) << "a click does nothing";
        EXPECT_EQ(NameText(dlg), "*.QMD");
        harness::DoubleClickListItem(list, IndexOf(dlg, kFileDirectoryList, "[sub]"));
        EXPECT_EQ(Cwd(), dir_ + "/sub");
        EXPECT_EQ(Shown(dlg), dir_ + "/sub");
        EXPECT_EQ(Directories(dlg), (Items{"[..]", "[deeper]"}));
        EXPECT_EQ(GetFocus(), Item(dlg, kFileNameEdit));
        harness::DoubleClickListItem(list, IndexOf(dlg, kFileDirectoryList, "[deeper]"));
        // The list was refilled by the move just before, so the index is looked up again and not
        // reused.
        harness::DoubleClickListItem(list, IndexOf(dlg, kFileDirectoryList, "[..]"));
        EXPECT_EQ(Cwd(), dir_ + "/sub");
        TypeAndPress(dlg, "here");
    });
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.name, "here.QMD");
    EXPECT_EQ(r.record.path, dir_ + "/sub/here.QMD");
    // The dialog only reports where to save; writing the file is left to the caller.
    EXPECT_FALSE(fs::exists(dir_ + "/sub/here.QMD"));
}

// The whole save through the dialog: an existing file is replaced only
// after "Replace existing"; No, like Cancel, saves nothing and creates
// nothing.
TEST_F(FileDialogsTest, TheReplaceQuestionGuardsAnExistingFile) {
    Touch("old.qmd", "old drawing");
    const std::vector<std::string> before = Disk();
    // Runs one complete save and returns its result. The script is queued before SaveDrawing
    // because that call opens the dialog and waits for it.
    const auto save = [&](const char* typed) {
        harness::OnIdle([typed](HWND dlg) { TypeAndPress(dlg, typed); });
        OFSTRUCT record;
        std::string name;
        return SaveDrawing(HINSTANCE(), app.hwndMain, objects.hObjects, objects.objectBytesUsed,
                           &record, &name, TRUE);
    };
    // The answer has to be in place before the save starts, since the question comes up while
    // SaveDrawing is still running.
    harness::AnswerMessageBox(IDNO);
    EXPECT_EQ(save("old"), 0);
    ASSERT_EQ(harness::MessageBoxes().size(), 1u);
    const harness::ShownMessageBox& box = harness::MessageBoxes()[0];
    // Only "old" was typed; the question names the file that would be overwritten, with the
    // extension found on the disk.
    EXPECT_EQ(box.text, "Replace existing old.qmd");
    EXPECT_EQ(box.caption, "Quillmar");
    EXPECT_EQ(box.type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(box.owner, app.hwndMain);
    EXPECT_EQ(Disk(), before) << "No touches nothing";

    // Cancel in the dialog: no question and no file.
    harness::ClearMessageBoxes();
    harness::OnIdle([](HWND dlg) {
        Type(dlg, "new");
        Press(dlg, IDCANCEL);
    });
    OFSTRUCT record;
    std::string name;
    EXPECT_EQ(SaveDrawing(HINSTANCE(), app.hwndMain, objects.hObjects, objects.objectBytesUsed,
                          &record, &name, TRUE),
              0);
    EXPECT_TRUE(harness::MessageBoxes().empty());
    EXPECT_EQ(Disk(), before);

    // A new name asks nothing; Yes replaces.
    EXPECT_EQ(save("new"), 1);
    EXPECT_TRUE(harness::MessageBoxes().empty());
    EXPECT_TRUE(fs::exists(Path("new.QMD")));
    harness::AnswerMessageBox(IDYES);
    EXPECT_EQ(save("old.qmd"), 1);
    EXPECT_EQ(harness::MessageBoxes().size(), 1u);
    // Both files were saved from the same objects, so equal contents show that the old drawing was
    // replaced entirely and nothing of it remains.
    EXPECT_EQ(Contents(Path("old.qmd")), Contents(Path("new.QMD")));

    // A write that fails leaves no file behind under the new name.
    const std::vector<std::string> saved = Disk();
    harness::ClearMessageBoxes();
    // Lets the file be created and then makes writing fail partway, so that there is a partial
    // file to clean up.
    platform::test::FailWritesAfter(10);
    EXPECT_EQ(save("failed"), 0);
    platform::test::ResetFileFaults();
    ASSERT_EQ(harness::MessageBoxes().size(), 1u);
    EXPECT_EQ(harness::MessageBoxes()[0].text, "Cannot write file failed.QMD to disk");
    EXPECT_EQ(Disk(), saved);
}

// Paths past the old 128 bytes and names past 79 characters come back
// whole; only typing stops at the edit's 80 characters, with a beep.
TEST_F(FileDialogsTest, LongPathsAndNamesAreKeptWhole) {
    std::string deep;
    for (const char c : {'a', 'b', 'c'}) {
        // Adds a slash between the parts but not before the first: three parts of 70 characters
        // and two slashes make 212.
        deep += (deep.empty() ? "" : "/") + std::string(70, c);
    }
    Folder(deep);
    const std::string longName = std::string(200, 'n') + ".qmd";
    Touch(deep + "/" + longName, "long");
    // Checks the setup itself: 212 characters for the directories, a slash and 204 for the name
    // come to 417, already above 410 before the temporary directory is added. Each single part
    // stays below the usual limit of 255 bytes.
    ASSERT_GT(Path(deep + "/" + longName).size(), 200u + 210u);

    const OpenRun r = Open([&](HWND dlg) {
        for (const char c : {'a', 'b', 'c'}) {
            const std::string entry = "[" + std::string(70, c) + "]";
            harness::DoubleClickListItem(Item(dlg, kFileDirectoryList),
                                         IndexOf(dlg, kFileDirectoryList, entry));
        }
        ASSERT_FALSE(harness::DialogEnded(dlg));
        EXPECT_EQ(Shown(dlg), Path(deep));
        ASSERT_EQ(Files(dlg), Items{longName});
        harness::SelectListItem(Item(dlg, kFileList), 0);
        // A name chosen from the list is not typed, so its 204 characters pass the edit's limit of
        // 80.
        EXPECT_EQ(NameText(dlg), longName);
        Press(dlg, IDOK);
    });
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.name, longName);
    EXPECT_EQ(r.record.path, Path(deep + "/" + longName));
    EXPECT_EQ(Cwd(), Path(deep));

    // As after that Open: the name proposed whole, and found again.
    currentFileName = longName;
    const SaveRun s = Save([&](HWND dlg) {
        EXPECT_EQ(NameText(dlg), longName);
        EXPECT_TRUE(NameAllSelected(dlg));
        Press(dlg, IDOK);
    });
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(s.name, longName);
    EXPECT_EQ(s.record.path, Path(deep + "/" + longName));
    EXPECT_EQ(s.exists, 1);

    // A name longer than 79 characters without its extension.
    const std::string stem(150, 's');
    const SaveRun t = Save([&](HWND dlg) {
        const int beeps = harness::Beeps();
        Type(dlg, std::string(100, 'x'));
        EXPECT_EQ(NameText(dlg), std::string(80, 'x')) << "typing stops at 80";
        EXPECT_GT(harness::Beeps(), beeps);
        // Sets the text directly, past the typing limit. The 150 characters then gain ".QMD" and
        // must come back as 154.
        SetDlgItemFileName(dlg, kFileNameEdit, stem);
        Press(dlg, IDOK);
    });
    EXPECT_EQ(t.result, 1);
    EXPECT_EQ(t.name, stem + ".QMD");
    EXPECT_EQ(t.record.path, Path(deep + "/" + stem + ".QMD"));
    EXPECT_EQ(t.exists, 0);
}

// Names are UTF-8 on the disk and shown as their characters.
TEST_F(FileDialogsTest, Utf8NamesAreListedTypedAndReturnedAsTheyAre) {
    // In a static text '&' normally marks a mnemonic, so the folder also checks that the shown
    // directory keeps it.
    const std::string folder = "Ünïcode & co";
    Folder(folder);
    Touch(folder + "/日本語の図.qmd", "jp");
    Touch(folder + "/Ærø.QMD", "dk");
    Touch(folder + "/ελληνικά.txt", "gr");
    const OpenRun r = Open([&](HWND dlg) {
        EXPECT_EQ(Directories(dlg), (Items{"[..]", "[" + folder + "]"}));
        harness::DoubleClickListItem(Item(dlg, kFileDirectoryList), 1);
        ASSERT_FALSE(harness::DialogEnded(dlg));
        EXPECT_EQ(Shown(dlg), Path(folder));
        EXPECT_EQ(Files(dlg), (Items{"Ærø.QMD", "日本語の図.qmd"}));
        harness::SelectListItem(Item(dlg, kFileList), 0);
        EXPECT_EQ(NameText(dlg), "Ærø.QMD");
        TypeAndPress(dlg, "*.TXT");
        EXPECT_EQ(Files(dlg), Items{"ελληνικά.txt"});
        // The list shows only "*.TXT" files at this point, yet the drawing is found: the pattern
        // limits what is listed, not what may be typed.
        TypeAndPress(dlg, "日本語の図");
    });
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.name, "日本語の図.qmd");
    EXPECT_EQ(r.record.path, Path(folder + "/日本語の図.qmd"));

    currentFileName = r.name;
    const SaveRun s = Save([&](HWND dlg) {
        EXPECT_EQ(NameText(dlg), "日本語の図.qmd");
        EXPECT_EQ(Shown(dlg), Path(folder));
        TypeAndPress(dlg, "ελληνικά");
    });
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(s.name, "ελληνικά.QMD");
    EXPECT_EQ(s.record.path, Path(folder + "/ελληνικά.QMD"));
    // "ελληνικά.txt" exists, but the added extension makes this a different file, so it counts as
    // new.
    EXPECT_EQ(s.exists, 0);
}

// A dialog may open while another one runs (a command reached through the
// loop of the first): each keeps its own name and result.
TEST_F(FileDialogsTest, ADialogOpenedWhileAnotherRunsKeepsItsOwnResult) {
    Touch("outer.qmd");
    // Declared outside the script because its values are checked after both dialogs have ended.
    SaveRun inner;
    const OpenRun r = Open([&](HWND dlg) {
        Type(dlg, "outer");
        // Queued from within the running script, so the step goes to the dialog that opens next,
        // and it must be queued before RunSaveDialog, which returns only when that dialog has
        // ended.
        harness::OnIdle([](HWND saveDlg) { TypeAndPress(saveDlg, "inner"); });
        inner.result = RunSaveDialog(HINSTANCE(), dlg, &inner.exists, &inner.name, &inner.record);
        // The inner dialog accepted another name in the meantime; the outer edit must still hold
        // its own text, and the OK that follows must open that drawing.
        EXPECT_EQ(NameText(dlg), "outer");
        Press(dlg, IDOK);
    });
    EXPECT_EQ(inner.result, 1);
    EXPECT_EQ(inner.name, "inner.QMD");
    EXPECT_EQ(inner.record.path, Path("inner.QMD"));
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.name, "outer.qmd");
    EXPECT_EQ(r.record.path, Path("outer.qmd"));
}

}  // namespace
