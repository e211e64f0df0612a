// The file layer: resolving and opening, transfers, the full-disk fault,
// and replacing a file through a temporary one.
#include "platform/system/file.h"
#include "platform/harness/harness_system.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/file_privileges.h"

namespace {

namespace fs = std::filesystem;

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FileLayer : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/qmd_file_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        before_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        platform::test::ResetFileFaults();
        fs::current_path(before_);
        std::error_code ec;
        fs::permissions(dir_ + "/locked", fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_);
    }
    // A directory that takes no new file (to root neither, once it has
    // given up its file capabilities), holding drawing.qmd, which may be
    // written, with old bytes.
    std::string LockedFile(const std::string& old) {
        fs::create_directory(dir_ + "/locked");
        const std::string file = dir_ + "/locked/drawing.qmd";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << old;
        EXPECT_EQ(chmod(file.c_str(), 0640), 0);
        EXPECT_EQ(chmod((dir_ + "/locked").c_str(), 0555), 0);
        return file;
    }
    void Unlock() { EXPECT_EQ(chmod((dir_ + "/locked").c_str(), 0755), 0); }
    std::vector<std::string> LockedNames() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_ + "/locked")) {
            names.push_back(e.path().filename().string());
        }
        return names;
    }
    std::string dir_;
    fs::path before_;
};

TEST_F(FileLayer, OpenFileResolvesChecksAndReopens) {
    OFSTRUCT of;
    EXPECT_EQ(OpenFile("./sub/../a.qmd", &of, OF_PARSE), 0);
    EXPECT_EQ(of.path, dir_ + "/sub/../a.qmd");  // ".." may follow a link, so it stays
    EXPECT_EQ(OpenFile("a.qmd", &of, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(of.path, dir_ + "/a.qmd");

    HFILE f = OpenFile("a.qmd", &of, OF_CREATE);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(FileWrite(f, "hello", 5), 5u);
    EXPECT_EQ(FileSeek(f, 1, 0), 1);
    EXPECT_EQ(FileSeek(f, 0, 2), 5);
    EXPECT_EQ(FileClose(f), 0);
    EXPECT_EQ(OpenFile("a.qmd", &of, OF_EXIST), 0);

    // By the stored path, whatever the name and the current directory say.
    fs::create_directory("elsewhere");
    fs::current_path("elsewhere");
    f = OpenFile("nonsense", &of, OF_REOPEN | OF_READ);
    ASSERT_NE(f, HFILE_ERROR);
    char buf[8] = {};
    EXPECT_EQ(FileRead(f, buf, 8), 5u);  // the end of the file cuts it short
    EXPECT_EQ(std::string(buf), "hello");
    EXPECT_EQ(FileClose(f), 0);

    // Creating again truncates.
    f = OpenFile(nullptr, &of, OF_REOPEN | OF_CREATE);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(FileClose(f), 0);
    EXPECT_EQ(Contents(of.path), "");
    EXPECT_EQ(OpenFile(nullptr, &of, OF_REOPEN | OF_DELETE), 0);
    EXPECT_FALSE(fs::exists(of.path));
}

TEST_F(FileLayer, OnlyRegularFilesOpen) {
    fs::create_directory("dir.qmd");
    ASSERT_EQ(mkfifo("pipe.qmd", 0600), 0);
    for (const char* name : {"dir.qmd", "pipe.qmd", "missing.qmd", ""}) {
        SCOPED_TRACE(name);
        OFSTRUCT of;
        EXPECT_EQ(OpenFile(name, &of, OF_READ), HFILE_ERROR);
        EXPECT_EQ(OpenFile(name, &of, OF_EXIST), HFILE_ERROR);
    }
}

TEST_F(FileLayer, FullDiskCutsTheWritesAndLogsThePieces) {
    OFSTRUCT of;
    const HFILE f = OpenFile("full.qmd", &of, OF_CREATE);
    ASSERT_NE(f, HFILE_ERROR);
    platform::test::ClearFileLog();
    platform::test::FailWritesAfter(7);
    EXPECT_EQ(FileWrite(f, "abcd", 4), 4u);
    EXPECT_EQ(FileWrite(f, "efgh", 4), 3u);
    EXPECT_EQ(FileWrite(f, "ijkl", 4), 0u);
    platform::test::ResetFileFaults();
    EXPECT_EQ(FileWrite(f, "mn", 2), 2u);
    EXPECT_EQ(FileSeek(f, 0, 0), 0);
    char buf[16] = {};
    EXPECT_EQ(FileRead(f, buf, 16), 9u);
    EXPECT_EQ(FileClose(f), 0);
    EXPECT_EQ(std::string(buf), "abcdefgmn");
    EXPECT_EQ(platform::test::FileWriteSizes(), (std::vector<UINT>{4, 4, 4, 2}));
    EXPECT_EQ(platform::test::FileReadSizes(), (std::vector<UINT>{16}));
}

TEST_F(FileLayer, ReplacingKeepsPermissionsAndLinks) {
    std::ofstream("target.qmd") << "old";
    ASSERT_EQ(chmod("target.qmd", 0604), 0);
    fs::create_symlink(dir_ + "/target.qmd", "link.qmd");

    const std::string temp = TemporaryPathBeside(dir_ + "/link.qmd");
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(fs::path(temp).parent_path(), fs::path(dir_));
    EXPECT_TRUE(fs::exists(temp));  // reserved, so no one else takes the name
    std::ofstream(temp) << "new";
    ASSERT_TRUE(ReplaceFileAtomically(temp, dir_ + "/link.qmd"));
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_TRUE(fs::is_symlink("link.qmd"));
    EXPECT_EQ(Contents("target.qmd"), "new");
    struct stat st;
    ASSERT_EQ(stat("target.qmd", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);

    // A new file gets what a created one would.
    const mode_t mask = umask(022);
    const std::string fresh = TemporaryPathBeside(dir_ + "/fresh.qmd");
    ASSERT_TRUE(ReplaceFileAtomically(fresh, dir_ + "/fresh.qmd"));
    umask(mask);
    ASSERT_EQ(stat("fresh.qmd", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    EXPECT_EQ(TemporaryPathBeside(dir_ + "/missing/x.qmd"), "");
    fs::create_directory("dir.qmd");
    EXPECT_EQ(TemporaryPathBeside(dir_ + "/dir.qmd"), "");
    EXPECT_TRUE(DeleteFilePath("fresh.qmd"));
    EXPECT_FALSE(DeleteFilePath("fresh.qmd"));
}

// Where no temporary file can be made beside it, the file itself is
// written: over its old bytes and cut where the new ones end, keeping its
// inode, permissions and the links to it.
TEST_F(FileLayer, SafeSaveWritesInPlaceWhereTheDirectoryTakesNoNewFile) {
    struct Case {
        const char* label;
        const char* through;  // the name saved to, beside dir_
        std::string contents;
    };
    const Case cases[] = {
        {"shorter than the old bytes", "locked/drawing.qmd", "new"},
        {"empty", "locked/drawing.qmd", ""},
        {"longer", "locked/drawing.qmd", std::string(100000, 'n')},
        {"through a symbolic link", "link.qmd", "linked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string file = LockedFile("the old bytes of the drawing");
        if (!fs::is_symlink("link.qmd")) {
            fs::create_symlink(file, "link.qmd");
        }
        struct stat before;
        ASSERT_EQ(stat(file.c_str(), &before), 0);
        const std::string target = dir_ + "/" + c.through;
        SaveResult result;
        {
            filetest::WithoutFilePrivileges plain;
            ASSERT_TRUE(plain.ok());
            ASSERT_EQ(TemporaryPathBeside(target), "") << "the directory still takes new files";
            result = SaveFileSafely(target, c.contents.data(), c.contents.size());
        }
        Unlock();
        EXPECT_EQ(result, SaveResult::Saved);
        EXPECT_EQ(Contents(file), c.contents);
        struct stat after;
        ASSERT_EQ(stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode & 07777, 0640u);
        EXPECT_EQ(LockedNames(), std::vector<std::string>{"drawing.qmd"});
        EXPECT_TRUE(fs::is_symlink("link.qmd"));
    }
}

// Neither a new file nor the one that is there can be written.
TEST_F(FileLayer, SafeSaveRefusesALockedDirectoryWithNothingWritableInIt) {
    const std::string file = LockedFile("kept");
    ASSERT_EQ(chmod(file.c_str(), 0440), 0);
    for (const std::string& target : {dir_ + "/locked/new.qmd", file}) {
        SCOPED_TRACE(target);
        filetest::WithoutFilePrivileges plain;
        ASSERT_TRUE(plain.ok());
        EXPECT_EQ(SaveFileSafely(target, "new", 3), SaveResult::CannotCreate);
    }
    Unlock();
    EXPECT_EQ(Contents(file), "kept");
    EXPECT_EQ(LockedNames(), std::vector<std::string>{"drawing.qmd"});
}

// A write in place that fails, on a disk that fills up or in the writer
// itself, is reported and leaves the old bytes, not a mixture.
TEST_F(FileLayer, FailedWriteInPlacePutsTheOldBytesBack) {
    const std::string old(300, 'o');
    const std::string longer(5000, 'n');
    struct Case {
        const char* label;
        long fileSizeLimit;  // -1: none
        std::size_t writtenBeforeGivingUp;
    };
    const Case cases[] = {
        {"the disk fills past the old end", 1000, longer.size()},
        {"the writer gives up past the old end", -1, 2000},
        {"the writer gives up inside the old bytes", -1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string file = LockedFile(old);
        const int status = filetest::InChild(
            [&] {
                const auto write = [&](HFILE f) -> BOOL {
                    const auto count = static_cast<UINT>(c.writtenBeforeGivingUp);
                    return FileWrite(f, longer.data(), count) == count && count == longer.size();
                };
                return static_cast<int>(SaveFileSafely(file, write));
            },
            c.fileSizeLimit);
        Unlock();
        EXPECT_EQ(status, static_cast<int>(SaveResult::CannotWrite));
        EXPECT_EQ(Contents(file), old);
        struct stat st;
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(LockedNames(), std::vector<std::string>{"drawing.qmd"});
    }
}

// In a sticky directory, as /tmp, only the owner of a file or of the
// directory may rename over the file. Another user's file that we may
// write is written in place instead: over its old bytes, keeping its
// inode, owner and permissions, and no temporary file is left.
TEST_F(FileLayer, SafeSaveWritesInPlaceWhereTheFileMayNotBeReplaced) {
    // Root without its file capabilities still owns what root made, and
    // the owner may always rename: the saver must be another user.
    constexpr uid_t kNobody = 65534;
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    const std::string sticky = dir_ + "/sticky";
    fs::create_directory(sticky);
    ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
    const std::string file = sticky + "/drawing.qmd";
    for (const std::string& contents : {std::string("new"), std::string(100000, 'n')}) {
        SCOPED_TRACE(contents.size());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << "the old bytes of the drawing";
        ASSERT_EQ(chmod(file.c_str(), 0666), 0);
        struct stat before;
        ASSERT_EQ(stat(file.c_str(), &before), 0);
        ASSERT_EQ(before.st_uid, 0u);
        const int status = filetest::InChild([&] {
            if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
                setresuid(kNobody, kNobody, kNobody) != 0) {
                return 100;
            }
            // The rename is refused, so the fallback is what is tested.
            const std::string temp = TemporaryPathBeside(file);
            if (temp.empty() || rename(temp.c_str(), file.c_str()) == 0 || errno != EPERM) {
                return 101;
            }
            DeleteFilePath(temp);
            return static_cast<int>(SaveFileSafely(file, contents.data(), contents.size()));
        });
        EXPECT_EQ(status, static_cast<int>(SaveResult::Saved));
        EXPECT_TRUE(Contents(file) == contents);
        struct stat after;
        ASSERT_EQ(stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, 0u);
        EXPECT_EQ(after.st_mode & 07777, 0666u);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(sticky)) {
            names.push_back(e.path().filename().string());
        }
        EXPECT_EQ(names, std::vector<std::string>{"drawing.qmd"});
    }
}

// The temporary name is cut to fit NAME_MAX, between two characters, so a
// file with a long name is made, or replaced whole, like any other.
TEST_F(FileLayer, SafeSaveReplacesFilesWithLongNames) {
    std::string euros;  // three bytes each: a cut at 247 bytes would split one
    for (int i = 0; i < 83; ++i) {
        euros += "\xE2\x82\xAC";
    }
    const std::string names[] = {
        std::string(246, 'd') + ".qmd",
        std::string(NAME_MAX - 4, 'd') + ".qmd",
        euros + ".q",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        const std::string path = dir_ + "/" + name;

        EXPECT_EQ(SaveFileSafely(path, "new", 3), SaveResult::Saved);
        EXPECT_EQ(Contents(path), "new");
        fs::remove(path);

        std::ofstream(path) << "old";
        struct stat before;
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        EXPECT_EQ(SaveFileSafely(path, "newer", 5), SaveResult::Saved);
        EXPECT_EQ(Contents(path), "newer");
        struct stat after;
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_NE(after.st_ino, before.st_ino) << "written in place, not replaced";

        const std::string temp = fs::path(TemporaryPathBeside(path)).filename().string();
        ASSERT_FALSE(temp.empty());
        EXPECT_LE(temp.size(), static_cast<std::size_t>(NAME_MAX));
        ASSERT_GT(temp.size(), 8u);
        EXPECT_EQ(temp[0], '.');
        const std::string kept = temp.substr(1, temp.size() - 8);
        EXPECT_EQ(name.compare(0, kept.size(), kept), 0) << temp;
        EXPECT_GE(kept.size(), name.size() - 10);
        EXPECT_NE(static_cast<unsigned char>(name[kept.size()]) & 0xC0, 0x80) << "a cut character";
        EXPECT_TRUE(DeleteFilePath(dir_ + "/" + temp));
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(dir_)) {
            left.push_back(e.path().filename().string());
        }
        EXPECT_EQ(left, std::vector<std::string>{name});
        fs::remove(path);
    }
}

// What a save dialog asks before anything is written: the file that is
// there and may be written, or room for a new one, and nothing made.
TEST_F(FileLayer, ExistenceForWritingAndRoomForANewFileChangeNothing) {
    std::ofstream("open.qmd") << "old";
    std::ofstream("readonly.qmd") << "old";
    ASSERT_EQ(chmod("readonly.qmd", 0444), 0);
    fs::create_directory("dir.qmd");
    fs::create_symlink("missing-target", "dangling.qmd");
    LockedFile("kept");
    const auto listing = [this] {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir_)) {
            names.push_back(e.path().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = listing();
    const struct {
        std::string path;
        bool writable;  // OF_EXIST | OF_WRITE
        BOOL room;      // CanCreateFile
    } cases[] = {
        {dir_ + "/open.qmd", true, FALSE},
        {dir_ + "/readonly.qmd", false, FALSE},
        {dir_ + "/dir.qmd", false, FALSE},
        {dir_ + "/dangling.qmd", false, FALSE},
        {dir_ + "/new.qmd", false, TRUE},
        {dir_ + "/" + std::string(NAME_MAX, 'n'), false, TRUE},
        {dir_ + "/" + std::string(NAME_MAX + 1, 'n'), false, FALSE},
        {dir_ + "/nosuch/new.qmd", false, FALSE},
        {dir_ + "/open.qmd/new.qmd", false, FALSE},
        {dir_ + "/locked/new.qmd", false, FALSE},
        {dir_ + "/locked/drawing.qmd", true, FALSE},
        {dir_ + "/new/", false, FALSE},
        {"", false, FALSE},
    };
    filetest::WithoutFilePrivileges plain;
    ASSERT_TRUE(plain.ok());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        OFSTRUCT of{c.path};
        EXPECT_EQ(OpenFile(nullptr, &of, OF_REOPEN | OF_EXIST | OF_WRITE) == 0, c.writable);
        EXPECT_EQ(OpenFile(nullptr, &of, OF_REOPEN | OF_EXIST | OF_READWRITE) == 0, c.writable);
        EXPECT_EQ(CanCreateFile(c.path), c.room);
    }
    OFSTRUCT of{dir_ + "/readonly.qmd"};
    EXPECT_EQ(OpenFile(nullptr, &of, OF_REOPEN | OF_EXIST), 0) << "there, if not for writing";
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(Contents("open.qmd"), "old");
}

TEST_F(FileLayer, AnExtensionMatchesWithoutRegardToCase) {
    for (const char* name : {"drawing.qmd", "Other.QMD", "both.Qmd", "both.qmd", "plain"}) {
        std::ofstream(dir_ + "/" + name) << name;
    }
    fs::create_directory("folder.qmd");
    fs::create_directory("sub");
    std::ofstream(dir_ + "/sub/inner.qMd") << "x";
    const struct {
        std::string path;
        std::size_t suffix;
        std::string found;
    } cases[] = {
        {dir_ + "/drawing.qmd", 4, dir_ + "/drawing.qmd"},
        {dir_ + "/drawing.QMD", 4, dir_ + "/drawing.qmd"},
        {dir_ + "/Other.qmd", 4, dir_ + "/Other.QMD"},
        {dir_ + "/both.QMD", 4, dir_ + "/both.Qmd"},  // the first by name
        {dir_ + "/both.qmd", 4, dir_ + "/both.qmd"},  // the exact one first
        {dir_ + "/sub/inner.QMD", 4, dir_ + "/sub/inner.qMd"},
        // Only the suffix: the rest of the name is as the file system has it.
        {dir_ + "/Drawing.QMD", 4, ""},
        {dir_ + "/other.QMD", 4, ""},
        {dir_ + "/drawing.QMD", 0, ""},
        {dir_ + "/folder.QMD", 4, ""},
        {dir_ + "/plain", 0, dir_ + "/plain"},
        {dir_ + "/PLAIN", 9, ""},
        {dir_ + "/nosuch/drawing.QMD", 4, ""},
        {"", 4, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FindFileSuffixAnyCase(c.path, c.suffix), c.found);
    }
}

}  // namespace
