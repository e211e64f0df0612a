/*
 * Runs the calls that fill a dialog's list boxes from a directory, and those that read a choice
 * back, against real files in a temporary directory. The fixture builds that tree and a dialog
 * before each test; a test then lists a path, reads the list box, the static and the rewritten
 * path, and may select an item to get its name. The current directory of the process is shared
 * state: a successful DlgDirList moves it, so relative paths depend on the calls before them. Both
 * forms of the calls are covered, the fixed char buffer and std::string, which differ in length
 * limits and in how they read a backslash.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <string>
#include <vector>

#include "platform/harness/harness.h"
#include "platform/harness/harness_dialog.h"
#include "platform/windowing/dialog.h"
#include "platform/windowing/window.h"

namespace {

// DlgDirList writes the directory it has listed into this static, and Shown() reads it back.
constexpr int kPath = 97;
constexpr int kFiles = 98;   // sorted
constexpr int kDirs = 99;    // sorted
constexpr int kPlain = 100;  // not sorted
constexpr int kName = 101;

using Items = std::vector<std::string>;

// TRUE for WM_INITDIALOG leaves the initial focus to the dialog manager; FALSE for the rest asks
// for default handling.
BOOL Proc(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG;
}

// A directory of mixed-case names with a subdirectory, a dialog with the
// lists of a file chooser, and the current directory put back afterwards.
class DirList : public ::testing::Test {
  protected:
    void SetUp() override {
        harness::Start();
        // Saved ahead of the first ASSERT, because TearDown runs even when SetUp fails and needs a
        // directory to go back to.
        saved_ = QDir::currentPath();
        ASSERT_TRUE(tmp_.isValid());
        // The current directory is reported with symbolic links resolved, so the root must be
        // resolved too or the comparisons with Cwd() would fail where the temporary path goes
        // through a link.
        root_ = QDir(tmp_.path()).canonicalPath();
        // The mix of case shows that matching and sorting ignore it, README has no dot for "*.*"
        // to find, and .hidden needs DDL_HIDDEN.
        for (const char* name : {"drawing.qmd", "OLD.QMD", "notes.txt", "README", ".hidden"}) {
            Touch(root_ + "/" + name);
        }
        ASSERT_TRUE(QDir(root_).mkdir("sub"));
        ASSERT_TRUE(QDir(root_).mkdir(".cache"));
        Touch(root_ + "/sub/inner.qmd");

        DialogTemplate t;
        t.caption = "Files";
        t.cx = 200;
        t.cy = 160;
        // LBS_STANDARD includes LBS_SORT, which kPlain leaves out so that the order in which items
        // are added stays visible.
        t.controls = {
            {ControlKind::Static, kPath, "", 4, 4, 190, 10, SS_LEFT},
            {ControlKind::ListBox, kFiles, "", 4, 20, 90, 60, LBS_STANDARD},
            {ControlKind::ListBox, kDirs, "", 100, 20, 90, 60, LBS_STANDARD},
            {ControlKind::ListBox, kPlain, "", 4, 90, 90, 60, LBS_NOTIFY | WS_BORDER},
            {ControlKind::Edit, kName, "", 100, 90, 90, 12, WS_BORDER | ES_AUTOHSCROLL},
        };
        // CreateDialog finds the template by this name, so it has to be registered first.
        RegisterDialogResource("Files", t);
        dlg_ = CreateDialog(HINSTANCE(), "Files", HWND(), Proc);
        ASSERT_TRUE(dlg_);
    }
    void TearDown() override {
        harness::Stop();
        // Runs before the members are destroyed, so the process has left the temporary directory
        // by the time tmp_ deletes it.
        QDir::setCurrent(saved_);
    }

    static void Touch(const QString& path) {
        QFile f(path);
        // Opening for writing creates the empty file. A failed ASSERT returns from Touch only; the
        // caller carries on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    // Lists path; the path as the call left it goes to *left.
    BOOL List(const std::string& path, UINT type, int list = kFiles, std::string* left = nullptr) {
        char buf[128] = {};
        // Copies at most 127 bytes into a zeroed buffer, so the text stays terminated; a longer
        // path would be cut, which is why the long-path test calls DlgDirList itself.
        std::strncpy(buf, path.c_str(), sizeof buf - 1);
        const BOOL ok = DlgDirList(dlg_, buf, list, kPath, type);
        // Copied on failure as well, so that a test can check that a refused path comes back
        // unchanged.
        if (left != nullptr) {
            *left = buf;
        }
        return ok;
    }
    Items In(int list) const { return harness::ListItems(GetDlgItem(dlg_, list)); }
    std::string Shown() const {
        char buf[512];
        GetDlgItemText(dlg_, kPath, buf, sizeof buf);
        return buf;
    }
    static std::string Cwd() { return QDir::currentPath().toStdString(); }
    std::string Root(const std::string& rest = "") const { return root_.toStdString() + rest; }

    QTemporaryDir tmp_;
    QString root_;
    QString saved_;
    HWND dlg_;
};

// The pattern filters files only: "*.TXT" with DDL_DIRECTORY still lists [sub]. DDL_EXCLUSIVE with
// DDL_DIRECTORY leaves the ordinary files out, while DDL_EXCLUSIVE alone still lists them.
// "readme.*" finds README, so a missing extension counts as an empty one.
TEST_F(DirList, PatternsPickFilesWithoutRegardToCase) {
    struct Case {
        const char* pattern;
        UINT type;
        int list;
        Items expected;
    } cases[] = {
        {"*.QMD", DDL_READWRITE, kFiles, {"drawing.qmd", "OLD.QMD"}},
        {"*.qmd", DDL_READWRITE, kFiles, {"drawing.qmd", "OLD.QMD"}},
        // Dot files and directories are hidden unless asked for.
        {"*.*", DDL_READWRITE, kFiles, {"drawing.qmd", "notes.txt", "OLD.QMD", "README"}},
        {"*.*",
         DDL_HIDDEN | DDL_DIRECTORY,
         kFiles,
         {".hidden", "[..]", "[.cache]", "[sub]", "drawing.qmd", "notes.txt", "OLD.QMD", "README"}},
        {"d?awing.*", DDL_READWRITE, kFiles, {"drawing.qmd"}},
        {"readme.*", DDL_READWRITE, kFiles, {"README"}},
        {"old.qmd", DDL_READWRITE, kFiles, {"OLD.QMD"}},
        {"*.TXT", DDL_DIRECTORY, kFiles, {"[..]", "[sub]", "notes.txt"}},
        {"*.*", DDL_EXCLUSIVE | DDL_DIRECTORY | DDL_DRIVES, kDirs, {"[..]", "[sub]"}},
        {"*.QMD", DDL_EXCLUSIVE, kFiles, {"drawing.qmd", "OLD.QMD"}},
        // Without LBS_SORT: files, then directories, each by name.
        {"*.q*", DDL_DIRECTORY, kPlain, {"drawing.qmd", "OLD.QMD", "[..]", "[sub]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pattern << " type " << c.type);
        std::string left;
        ASSERT_TRUE(List(Root("/") + c.pattern, c.type, c.list, &left));
        // The whole list is compared, so rows that reuse kFiles also prove that each call clears
        // what the one before it left.
        EXPECT_EQ(In(c.list), c.expected);
        // The directory part is taken off the path and only the pattern stays in the buffer.
        EXPECT_EQ(left, c.pattern);
        EXPECT_EQ(Cwd(), Root());
        EXPECT_EQ(Shown(), Root());
    }
}

// The steps form a chain, each starting where the last one ended: into sub, up with "../", into
// sub again by its bare name, up with a backslash, then an empty path that stays put. A path
// without a pattern is listed as "*.*". Reordering the rows breaks the expected directories.
TEST_F(DirList, DirectoryPartsMoveTheCurrentDirectory) {
    ASSERT_TRUE(QDir::setCurrent(root_));
    struct Step {
        const char* path;
        const char* cwd;  // under the root
        const char* left;
        Items files;
    } steps[] = {
        {"sub/*.qmd", "/sub", "*.qmd", {"inner.qmd"}},
        {"../", "", "*.*", {"drawing.qmd", "notes.txt", "OLD.QMD", "README"}},
        {"sub", "/sub", "*.*", {"inner.qmd"}},
        {"..\\*.QMD", "", "*.QMD", {"drawing.qmd", "OLD.QMD"}},
        {"", "", "*.*", {"drawing.qmd", "notes.txt", "OLD.QMD", "README"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.path);
        std::string left;
        ASSERT_TRUE(List(s.path, DDL_READWRITE, kFiles, &left));
        EXPECT_EQ(Cwd(), Root(s.cwd));
        EXPECT_EQ(Shown(), Root(s.cwd));
        EXPECT_EQ(left, s.left);
        EXPECT_EQ(In(kFiles), s.files);
    }
}

TEST_F(DirList, WhatCannotBeListedChangesNothing) {
    // A good listing first, so that there are items, a shown path and a current directory for the
    // failing calls to leave alone.
    ASSERT_TRUE(List(Root("/*.QMD"), DDL_READWRITE));
    const Items before = In(kFiles);
    const std::string shown = Shown();
    struct Case {
        std::string path;
        int list;
    } cases[] = {
        {"nosuch/*.QMD", kFiles},
        {"nosuch/", kFiles},
        {"notes.txt/*.*", kFiles},
        {"sub/*.*", 555},  // no such list box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string left;
        EXPECT_FALSE(List(c.path, DDL_READWRITE, c.list, &left));
        EXPECT_EQ(left, c.path);
        // Matters most for the missing list box: sub exists, yet the call must not have moved into
        // it.
        EXPECT_EQ(Cwd(), Root());
        EXPECT_EQ(In(kFiles), before);
        EXPECT_EQ(Shown(), shown);
    }
    char unterminated[128];
    // No terminator anywhere in the 128 bytes, so the call has to refuse the buffer instead of
    // reading on past its end.
    std::memset(unterminated, 'a', sizeof unterminated);
    EXPECT_FALSE(DlgDirList(dlg_, unterminated, kFiles, kPath, DDL_READWRITE));
    // The casts pick the overload, since a bare nullptr would fit both the char and the
    // std::string form.
    EXPECT_FALSE(DlgDirList(dlg_, static_cast<char*>(nullptr), kFiles, kPath, DDL_READWRITE));
    EXPECT_FALSE(
        DlgDirList(dlg_, static_cast<std::string*>(nullptr), kFiles, kPath, DDL_READWRITE));
    EXPECT_EQ(Cwd(), Root());
}

TEST_F(DirList, TheRootHasNothingAbove) {
    ASSERT_TRUE(List("/", DDL_EXCLUSIVE | DDL_DIRECTORY, kDirs));
    EXPECT_EQ(Cwd(), "/");
    const Items dirs = In(kDirs);
    // Without this check an empty list would satisfy the count below as well.
    EXPECT_FALSE(dirs.empty());
    EXPECT_EQ(std::count(dirs.begin(), dirs.end(), "[..]"), 0);
}

TEST_F(DirList, SelectTellsDirectoriesFromFiles) {
    Touch(root_ + "/[odd]");
    ASSERT_TRUE(List(Root("/*.*"), DDL_EXCLUSIVE | DDL_DIRECTORY, kDirs));
    ASSERT_TRUE(List(Root("/*.*"), DDL_READWRITE, kFiles));
    // Filled beforehand so that the empty string below proves the call wrote to the buffer even
    // though nothing was selected.
    char out[128] = "junk";
    EXPECT_FALSE(DlgDirSelect(dlg_, out, kDirs)) << "nothing selected";
    EXPECT_STREQ(out, "");

    // A directory loses its brackets and gains a slash, ready to have a pattern put after it. The
    // file [odd] looks like a directory in the list, so for listed items the answer cannot come
    // from the text alone.
    const struct {
        int list;
        std::string item;
        BOOL directory;
        const char* selected;
    } cases[] = {
        {kDirs, "[sub]", TRUE, "sub/"},
        {kDirs, "[..]", TRUE, "../"},
        {kFiles, "drawing.qmd", FALSE, "drawing.qmd"},
        {kFiles, "[odd]", FALSE, "[odd]"},  // a file, brackets and all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const Items items = In(c.list);
        const auto at = std::find(items.begin(), items.end(), c.item);
        ASSERT_NE(at, items.end());
        // The offset from the start of the items is the list box index; the ASSERT above keeps a
        // missing item from becoming an index past the end.
        harness::SelectListItem(GetDlgItem(dlg_, c.list), static_cast<int>(at - items.begin()));
        EXPECT_EQ(DlgDirSelect(dlg_, out, c.list), c.directory);
        EXPECT_STREQ(out, c.selected);
    }
    // An item the program added says what it is by its brackets.
    const HWND plain = GetDlgItem(dlg_, kPlain);
    // Nothing has been listed in kPlain during this test, so the new item has index 0.
    SendMessage(plain, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("[mine]"));
    SendMessage(plain, LB_SETCURSEL, 0, 0);
    EXPECT_TRUE(DlgDirSelect(dlg_, out, kPlain));
    EXPECT_STREQ(out, "mine/");
}

TEST_F(DirList, ListBoxDirMessageAddsFromTheCurrentDirectory) {
    ASSERT_TRUE(QDir::setCurrent(root_));
    const HWND plain = GetDlgItem(dlg_, kPlain);
    SendMessage(plain, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("kept"));
    // LB_DIR returns the index of the last item added: "kept" is 0 and notes.txt becomes 1. Unlike
    // DlgDirList, it adds to the list instead of replacing it.
    EXPECT_EQ(SendMessage(plain, LB_DIR, DDL_READWRITE, reinterpret_cast<LPARAM>("*.TXT")), 1);
    EXPECT_EQ(In(kPlain), (Items{"kept", "notes.txt"}));
    EXPECT_EQ(Cwd(), Root());
}

// Paths, patterns and names past the 128 bytes of the fixed buffers.
TEST_F(DirList, TheStringFormsKeepLongPathsAndNamesWhole) {
    // Three levels of 70-character names: a path of well over 200 bytes.
    QString deep = root_;
    std::string relative;
    for (const char c : {'a', 'b', 'c'}) {
        const QString part(70, QLatin1Char(c));
        ASSERT_TRUE(QDir(deep).mkdir(part));
        deep += QLatin1Char('/') + part;
        // Each level adds 71 bytes, so relative ends at 213, and with the 155-byte pattern the
        // path comes to 368.
        relative += part.toStdString() + "/";
    }
    const std::string longName = std::string(200, 'f') + ".qmd";
    Touch(deep + "/" + QString::fromStdString(longName));
    Touch(deep + "/short.qmd");
    ASSERT_TRUE(QDir(deep).mkdir(QString(150, QLatin1Char('d'))));
    ASSERT_TRUE(QDir::setCurrent(root_));

    // The 150 letters leave short.qmd out, and the star covers the other 50 of the long name.
    const std::string pattern = std::string(150, 'f') + "*.QMD";
    std::string path = relative + pattern;
    ASSERT_GT(path.size(), 300u);
    ASSERT_TRUE(DlgDirList(dlg_, &path, kFiles, kPath, DDL_READWRITE));
    EXPECT_EQ(path, pattern);
    EXPECT_EQ(Cwd(), deep.toStdString());
    EXPECT_EQ(GetDlgItemFileName(dlg_, kPath), deep.toStdString());
    EXPECT_EQ(In(kFiles), Items{longName});

    harness::SelectListItem(GetDlgItem(dlg_, kFiles), 0);
    std::string selected;
    EXPECT_FALSE(DlgDirSelect(dlg_, &selected, kFiles));
    EXPECT_EQ(selected, longName);

    // Relative to the deep directory, which the call above made current.
    path = "*.*";
    ASSERT_TRUE(DlgDirList(dlg_, &path, kDirs, kPath, DDL_EXCLUSIVE | DDL_DIRECTORY));
    const Items dirs = In(kDirs);
    const std::string longDir = "[" + std::string(150, 'd') + "]";
    ASSERT_EQ(dirs, (Items{"[..]", longDir}));
    harness::SelectListItem(GetDlgItem(dlg_, kDirs), 1);
    EXPECT_TRUE(DlgDirSelect(dlg_, &selected, kDirs));
    EXPECT_EQ(selected, std::string(150, 'd') + "/");
    harness::SelectListItem(GetDlgItem(dlg_, kDirs), 0);
    EXPECT_TRUE(DlgDirSelect(dlg_, &selected, kDirs));
    EXPECT_EQ(selected, "../");

    // The fixed buffer refuses what does not fit rather than list a part.
    char fixed[128] = {};
    // Takes the first 128 of the 213 bytes, which leaves no room for a terminator.
    std::memcpy(fixed, relative.data(), sizeof fixed);
    EXPECT_FALSE(DlgDirList(dlg_, fixed, kFiles, kPath, DDL_READWRITE));
    EXPECT_EQ(Cwd(), deep.toStdString());
}

// In the std::string form only a slash separates directories, whereas the char form above goes up
// a level for "..\*.QMD".
TEST_F(DirList, TheStringFormsTakeABackslashAsPartOfAName) {
    ASSERT_TRUE(QDir(root_).mkdir("back\\slash"));
    Touch(root_ + "/back\\slash/in.qmd");
    ASSERT_TRUE(QDir::setCurrent(root_));
    std::string path = "back\\slash/*.qmd";
    ASSERT_TRUE(DlgDirList(dlg_, &path, kFiles, kPath, DDL_READWRITE));
    EXPECT_EQ(Cwd(), Root("/back\\slash"));
    EXPECT_EQ(In(kFiles), Items{"in.qmd"});
    // Here "..\*.*" is a pattern of the directory we are in.
    path = "..\\*.*";
    ASSERT_TRUE(DlgDirList(dlg_, &path, kFiles, kPath, DDL_READWRITE));
    EXPECT_EQ(path, "..\\*.*");
    EXPECT_EQ(Cwd(), Root("/back\\slash"));
    // An empty result is still a success: the pattern is valid and in.qmd does not match it.
    EXPECT_EQ(In(kFiles), Items{});
}

// Names are UTF-8 bytes on the disk and the characters they stand for on
// the screen, in lists, edits and the directory shown.
TEST_F(DirList, NamesInUtf8AreShownAsTheirCharacters) {
    // The ampersand must survive too, although a static normally takes it as a mnemonic prefix.
    const std::string dir = "Ünïcode dir & more";
    // The emoji lies outside the Basic Multilingual Plane and takes two UTF-16 units, a case the
    // other names do not reach.
    const std::string names[] = {"日本語.qmd", "Ærø.qmd", "emoji 😀.QMD"};
    ASSERT_TRUE(QDir(root_).mkdir(QString::fromStdString(dir)));
    for (const std::string& n : names) {
        Touch(root_ + "/" + QString::fromStdString(dir + "/" + n));
    }
    ASSERT_TRUE(QDir::setCurrent(root_));
    std::string path = dir + "/*.qmd";
    ASSERT_TRUE(DlgDirList(dlg_, &path, kFiles, kPath, DDL_READWRITE));
    EXPECT_EQ(Cwd(), Root("/" + dir));
    EXPECT_EQ(GetDlgItemFileName(dlg_, kPath), Root("/" + dir));
    const Items listed = harness::ListItemsUtf8(GetDlgItem(dlg_, kFiles));
    EXPECT_EQ(listed, (Items{"emoji 😀.QMD", "Ærø.qmd", "日本語.qmd"}));
    for (std::size_t i = 0; i < listed.size(); ++i) {
        harness::SelectListItem(GetDlgItem(dlg_, kFiles), static_cast<int>(i));
        std::string selected;
        DlgDirSelect(dlg_, &selected, kFiles);
        EXPECT_EQ(selected, listed[i]);
    }

    // An edit keeps the name as characters, set by the program or typed.
    EXPECT_TRUE(SetDlgItemFileName(dlg_, kName, names[0]));
    EXPECT_EQ(GetDlgItemFileName(dlg_, kName), names[0]);
    harness::SetControlTextUtf8(GetDlgItem(dlg_, kName), names[2]);
    EXPECT_EQ(GetDlgItemFileName(dlg_, kName), names[2]);
    harness::TypeTextUtf8(GetDlgItem(dlg_, kName), "ü");
    EXPECT_EQ(GetDlgItemFileName(dlg_, kName), names[2] + "ü");
    // The ANSI calls see the ANSI form of the same text.
    char ansi[64];
    GetDlgItemText(dlg_, kName, ansi, sizeof ansi);
    // Only the ASCII start is compared, because what the emoji turns into depends on the ANSI code
    // page.
    EXPECT_EQ(std::string(ansi).substr(0, 5), "emoji");

    // A static shows the name until the program sets another text.
    EXPECT_TRUE(SetDlgItemFileName(dlg_, kPath, names[1]));
    EXPECT_EQ(GetDlgItemFileName(dlg_, kPath), names[1]);
    SetDlgItemText(dlg_, kPath, "plain");
    EXPECT_EQ(GetDlgItemFileName(dlg_, kPath), "plain");

    // A list box holds no file name of its own, so setting one fails and reading gives an empty
    // string, the same as for an id that no control has.
    EXPECT_FALSE(SetDlgItemFileName(dlg_, kFiles, names[0]));
    EXPECT_EQ(GetDlgItemFileName(dlg_, kFiles), "");
    EXPECT_FALSE(SetDlgItemFileName(dlg_, 555, names[0]));
    EXPECT_EQ(GetDlgItemFileName(dlg_, 555), "");
}

}  // namespace
