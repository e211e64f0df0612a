// qmdtool end to end: the built program run on the fixtures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/file_privileges.h"
#include "tests/tools/tool_path.h"

namespace {

using tooltest::ShellQuoted;
using tooltest::ToolPath;

namespace fs = std::filesystem;

// Reads in binary, so bytes compare exactly. A file that cannot be opened gives an empty string,
// not an error.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Data(const std::string& name) {
    return std::string(QUILLMAR_TEST_DATA) + "/qmd/" + name;
}

// The outcome of one run. exit is -1 when the process did not exit normally, and out stays empty
// when standard output was sent elsewhere.
struct Result {
    int exit = -1;
    std::string out;
    std::string err;
};

// Gives each test a temporary directory and runs the tool through the shell with Run. The fixtures
// are read from the test data, and a test that changes a drawing in place copies it here first.
class Qmdtool : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(ToolPath())) << ToolPath();
        // mkdtemp replaces the X's in place, so this has to be a writable array and dir_ is set
        // from it after the call.
        char pattern[] = "/tmp/qmdtool_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Standard output goes to stdoutTo when it is given (and is not read).
    Result Run(const std::vector<std::string>& args, const char* stdoutTo = nullptr) const {
        // Without one Qt warns on stderr as the drawing code starts.
        std::string cmd = "XDG_RUNTIME_DIR=" + ShellQuoted(dir_) + " " + ShellQuoted(ToolPath());
        for (const std::string& a : args) {
            cmd += " " + ShellQuoted(a);
        }
        const std::string out = dir_ + "/.stdout";
        const std::string err = dir_ + "/.stderr";
        // Standard error is captured in either case, so a test can send standard output to a
        // device that refuses it and still read the complaint.
        cmd += " >" + ShellQuoted(stdoutTo != nullptr ? stdoutTo : out) + " 2>" + ShellQuoted(err);
        const int status = std::system(cmd.c_str());
        Result r;
        r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // A caller's own target is neither read nor deleted; it may be a device such as /dev/full.
        if (stdoutTo == nullptr) {
            r.out = Slurp(out);
            fs::remove(out);
        }
        r.err = Slurp(err);
        fs::remove(err);
        return r;
    }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    std::string dir_;
};

TEST_F(Qmdtool, InfoDescribesACurrentDrawing) {
    const std::string file = Data("every_kind.qmd");
    const Result r = Run({"info", file});
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.err, "");
    // The whole text is compared, so a change to the format has to be made here too. The byte
    // count is the sum of the record lengths, 138 + 71 + 71 + 79 + 71 + 95 + 95 + 95 + 86 + 71 =
    // 872, with the deleted record included. Tab, quote and escape characters in a text are
    // printed as escapes, which keeps each record on one line.
    EXPECT_EQ(r.out,
              "file: " + file +
                  "\n"
                  "generation: current signature, headerFormat 3, headerLength 45\n"
                  "showGrids=0 snapOn=1 showGridLines=0\n"
                  "grid=0.2500,0.5000 gridLines=2.0000,1.5000 snap=0.0625,0.1250\n"
                  "sheet=8.5000,11.0000 sheetCount=3 usePrinterPageSize=1\n"
                  "records: 10 (872 bytes)\n"
                  "1 text length=138 sheet=1 angle=0 brush=5 pen=0/1 bkMode=1 rop2=13 "
                  "frame=1.0000,1.0000,3.0000,2.0000 face=\"Helv\" size8=96 "
                  "text=\"Tab\\there \\\"q\\\" \\x1b[7m\"\n"
                  "2 line length=71 sheet=1 angle=0 brush=5 pen=2/1 bkMode=1 rop2=13 "
                  "frame=0.5000,4.0000,2.5000,3.0000\n"
                  "3 rectangle length=71 sheet=2 angle=30 brush=1 pen=0/1 bkMode=1 rop2=13 "
                  "frame=1.0000,1.0000,2.0000,1.5000\n"
                  "4 rounded-rectangle length=79 sheet=1 angle=0 brush=5 pen=0/3 bkMode=1 rop2=13 "
                  "frame=2.0000,2.0000,4.0000,3.0000\n"
                  "5 ellipse length=71 sheet=1 angle=0 brush=4 pen=0/1 bkMode=2 rop2=7 "
                  "frame=3.0000,0.5000,4.5000,1.5000\n"
                  "6 arc length=95 sheet=1 angle=0 brush=5 pen=0/1 bkMode=1 rop2=13 "
                  "frame=0.2500,5.0000,1.2500,6.0000\n"
                  "7 pie length=95 sheet=1 angle=0 brush=2 pen=0/1 bkMode=1 rop2=13 "
                  "frame=1.5000,5.0000,2.5000,6.0000\n"
                  "8 chord length=95 sheet=3 angle=0 brush=5 pen=5/1 bkMode=1 rop2=13 "
                  "frame=3.0000,5.0000,4.0000,6.0000\n"
                  "9 bitmap length=86 sheet=1 angle=0 brush=5 pen=0/1 bkMode=1 rop2=13 "
                  "frame=0.5000,7.0000,1.0000,7.2500 bitmap=8x4\n"
                  "10 deleted length=71 sheet=1 angle=0 brush=5 pen=0/1 bkMode=1 rop2=13 "
                  "frame=5.0000,5.0000,5.0000,5.0000\n");
}

TEST_F(Qmdtool, InfoConvertsOldDrawingsAtTheGivenResolution) {
    struct Case {
        std::vector<std::string> dpi;
        const char* oldText;
    };
    // The old text size depends on the resolution. At the default of 150, size8=576 is 72 points,
    // one inch or 150 dots; at 300 the same 150 dots are half an inch, 36 points, so size8=288.
    // Both spellings of the option must give the same result.
    const Case cases[] = {
        {{}, "size8=576 text=\"Old\""},
        {{"--dpi", "300"}, "size8=288 text=\"Old\""},
        {{"--dpi=300"}, "size8=288 text=\"Old\""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.dpi;
        args.push_back("info");
        args.push_back(Data("v10_old_kinds.qmd"));
        const Result r = Run(args);
        EXPECT_EQ(r.exit, 0);
        EXPECT_NE(r.out.find("generation: V1.0 signature, headerFormat 2, headerLength 33"),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("sheet=not-stored sheetCount=1 usePrinterPageSize=0"),
                  std::string::npos);
        EXPECT_NE(r.out.find("records: 13 (1124 bytes)"), std::string::npos);
        EXPECT_NE(r.out.find(c.oldText), std::string::npos) << r.out;
        // Old kind 11 was in eighths of a point already.
        EXPECT_NE(r.out.find("size8=96 text=\"Eighths\""), std::string::npos);
        // A deleted record keeps its place and its number in the list, so the records after it are
        // not renumbered.
        EXPECT_NE(r.out.find("\n9 deleted length=71 sheet=1 angle=0 brush=3 "), std::string::npos);
    }
    const Result v1x = Run({"info", Data("v1x_format2.qmd")});
    EXPECT_EQ(v1x.exit, 0);
    EXPECT_NE(v1x.out.find("generation: V1.x signature, headerFormat 2"), std::string::npos);
}

// The upgraded file is a current drawing with the same records; upgrading
// it again, or a current drawing, changes no byte.
TEST_F(Qmdtool, UpgradeWritesTheCurrentGeneration) {
    // The fixtures cover the older signatures, formats 1 to 3, a header of unusual length and a
    // drawing that is current already.
    for (const char* name : {"v10_old_kinds.qmd", "v10_format1.qmd", "v1x_format2.qmd",
                             "v10_format3.qmd", "header_length_50.qmd", "every_kind.qmd"}) {
        SCOPED_TRACE(name);
        const std::string once = Path("once.qmd");
        const std::string twice = Path("twice.qmd");
        Result r = Run({"upgrade", Data(name), once});
        ASSERT_EQ(r.exit, 0) << r.err;
        const std::string bytes = Slurp(once);
        // The length 22 is given because the text contains a zero byte, at which a plain C string
        // would end. The signature takes 19 bytes; then come the header length, 0x2D 0x00 or 45
        // with the low byte first, and the format number 3.
        EXPECT_EQ(bytes.substr(0, 22), std::string("Quillmar Drawing\r\n\x1A\x2D\x00\x03", 22));

        const Result before = Run({"info", Data(name)});
        const Result after = Run({"info", once});
        ASSERT_EQ(after.exit, 0);
        // Cuts the report down to the part from "records:" on. The lines before it name the file
        // and its generation, which differ between the two by design. Both info runs and the
        // upgrade use the default resolution, so converted text sizes agree.
        const auto records = [](const std::string& out) {
            return out.substr(out.find("records:"));
        };
        EXPECT_EQ(records(after.out), records(before.out));

        // Upgrading the result again must be a plain copy. If conversion were applied twice, sizes
        // or fields would drift with each run.
        ASSERT_EQ(Run({"upgrade", once, twice}).exit, 0);
        EXPECT_EQ(Slurp(twice), bytes);
    }
    ASSERT_EQ(Run({"upgrade", Data("every_kind.qmd"), Path("same.qmd")}).exit, 0);
    EXPECT_EQ(Slurp(Path("same.qmd")), Slurp(Data("every_kind.qmd")));
    // Format 2 holds no sheet size: the start-up sheet, one sheet.
    ASSERT_EQ(Run({"upgrade", Data("v10_old_kinds.qmd"), Path("old.qmd")}).exit, 0);
    EXPECT_NE(Run({"info", Path("old.qmd")})
                  .out.find("sheet=7.0000,10.0000 sheetCount=1 usePrinterPageSize=0\n"),
              std::string::npos);
}

TEST_F(Qmdtool, UpgradeInPlaceKeepsPermissions) {
    const std::string file = Path("drawing.qmd");
    fs::copy_file(Data("v10_format1.qmd"), file);
    // A mode that a newly created file would not usually get, so finding it afterwards shows that
    // it was carried over from the old file.
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    // Input and output are the same path: the drawing has to be read completely before its file is
    // replaced.
    ASSERT_EQ(Run({"upgrade", file, file}).exit, 0);
    EXPECT_NE(Run({"info", file}).out.find("generation: current signature"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask removes the file type bits that st_mode also holds and keeps the permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(Qmdtool, ErrorsGoToStderrWithTheFileName) {
    // Stands in as the output of an upgrade whose input is damaged; the check after the loop makes
    // sure it was not touched.
    const std::string kept = Path("kept.qmd");
    fs::copy_file(Data("empty.qmd"), kept);
    // A sheet 0 inches wide: the float after the 19 bytes of the signature
    // and 33 of the header.
    const std::string flat = Path("flat.qmd");
    std::string flatBytes = Slurp(Data("empty.qmd"));
    // Replaces the four bytes from offset 52; four zero bytes are the float 0.0. The rest of the
    // file stays valid, so the tool reads it and fails when it comes to draw.
    flatBytes.replace(19 + 33, 4, std::string(4, '\0'));
    std::ofstream(flat, std::ios::binary) << flatBytes;
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string err;
        const char* stdoutTo = nullptr;
    };
    const std::string missing = Path("missing.qmd");
    // Status 2 is for a wrong command line, status 1 for a run that failed on its files, its
    // memory or its output. The last two cases write to /dev/full, where writes fail for lack of
    // space, so lost output has to be reported even for --help.
    const Case cases[] = {
        {{}, 2, "qmdtool: no command given\n"},
        {{"draw", "x"}, 2, "qmdtool: unknown command 'draw'\n"},
        {{"info"}, 2, "qmdtool: info takes one file\n"},
        {{"upgrade", "a"}, 2, "qmdtool: upgrade takes an input and an output file\n"},
        {{"--dpi", "0", "info", "x"}, 2, "qmdtool: --dpi takes a whole number"},
        {{"--dpi", "12pt", "info", "x"}, 2, "qmdtool: --dpi takes a whole number"},
        {{"info", "x", "--dpi"}, 2, "qmdtool: --dpi needs a number\n"},
        {{"--verbose", "info", "x"}, 2, "qmdtool: unknown option '--verbose'\n"},
        {{"info", missing}, 1, "qmdtool: Cannot open the file " + missing + ".\n"},
        {{"info", Data("bad_kind.qmd")},
         1,
         "qmdtool: The file " + Data("bad_kind.qmd") + " is damaged and cannot be read.\n"},
        {{"info", Data("bad_format.qmd")},
         1,
         "qmdtool: The file " + Data("bad_format.qmd") + " is not in a Quillmar format.\n"},
        {{"upgrade", Data("bad_trailing.qmd"), kept},
         1,
         "qmdtool: The file " + Data("bad_trailing.qmd") + " is damaged and cannot be read.\n"},
        {{"upgrade", Data("empty.qmd"), Path("no/such.qmd")},
         1,
         "qmdtool: Cannot create file " + Path("no/such.qmd") + "\n"},
        {{"render", Data("bad_bitmap_8bit.qmd"), Path("x.png")},
         1,
         "qmdtool: The file " + Data("bad_bitmap_8bit.qmd") + " is damaged and cannot be read.\n"},
        {{"info", Data("bad_infinite_bounds.qmd")},
         1,
         "qmdtool: The file " + Data("bad_infinite_bounds.qmd") +
             " is damaged and cannot be read.\n"},
        {{"render", Data("no_sheets.qmd"), Path("x.png")},
         1,
         "qmdtool: The drawing " + Data("no_sheets.qmd") + " has no sheets.\n"},
        {{"render", flat, Path("x.svg")},
         1,
         "qmdtool: " + flat + ": the sheet has no area at 150 dots per inch\n"},
        // 32767 by 32767 device units, past what a picture may have.
        {{"--dpi", "32767", "render", Data("every_kind.qmd"), Path("x.png")},
         1,
         "qmdtool: " + Path("x.png") + ": no memory for a 32767 by 32767 picture\n"},
        {{"info", Data("every_kind.qmd")},
         1,
         "qmdtool: Cannot write to standard output\n",
         "/dev/full"},
        {{"--help"}, 1, "qmdtool: Cannot write to standard output\n", "/dev/full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const Result r = Run(c.args, c.stdoutTo);
        EXPECT_EQ(r.exit, c.exit);
        EXPECT_EQ(r.out, "");
        // Just the start is compared, because a usage error goes on with the hint checked below
        // and some expected texts are cut short.
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
        if (c.exit == 2) {
            EXPECT_NE(r.err.find("Try 'qmdtool --help'."), std::string::npos);
        }
    }
    EXPECT_EQ(Slurp(kept), Slurp(Data("empty.qmd")));

    const Result help = Run({"--help"});
    EXPECT_EQ(help.exit, 0);
    EXPECT_NE(help.out.find("--dpi N"), std::string::npos);
    EXPECT_NE(help.out.find("default 150"), std::string::npos);
}

TEST_F(Qmdtool, RenderDrawsASheetAsPngOrSvg) {
    const std::string png = Path("sheet.png");
    const Result r = Run({"render", Data("every_kind.qmd"), png});
    ASSERT_EQ(r.exit, 0) << r.err;
    const std::string bytes = Slurp(png);
    // The width and height read below end at byte 23, so a shorter file has to stop the test here.
    ASSERT_GT(bytes.size(), 24u);
    // Byte 0 of a PNG is not a letter; the name follows it.
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    // One pixel per device unit: the 8.5 by 11 inch sheet at 150 dpi.
    const auto word = [&](std::size_t at) {
        return (static_cast<unsigned char>(bytes[at]) << 24) |
               (static_cast<unsigned char>(bytes[at + 1]) << 16) |
               (static_cast<unsigned char>(bytes[at + 2]) << 8) |
               static_cast<unsigned char>(bytes[at + 3]);
    };
    // After the 8-byte signature and the 8 bytes of length and type of the first chunk, the width
    // is at byte 16 and the height at 20: 8.5 * 150 = 1275 and 11 * 150 = 1650.
    EXPECT_EQ(word(16), 1275);
    EXPECT_EQ(word(20), 1650);

    const std::string svg = Path("sheet.svg");
    ASSERT_EQ(Run({"--dpi", "100", "render", Data("every_kind.qmd"), svg}).exit, 0);
    const std::string text = Slurp(svg);
    EXPECT_NE(text.find("<svg"), std::string::npos);
    // 8.5 inches at 100 dots per inch; the option, not the default of 150, must decide.
    EXPECT_NE(text.find("width=\"850\""), std::string::npos) << text.substr(0, 300);
}

TEST_F(Qmdtool, RenderRefusesWhatItCannotDraw) {
    struct Case {
        std::vector<std::string> args;
        int exit;
    };
    // The two cases with --sheet differ on purpose. Sheet 99 of a drawing with three sheets is a
    // wrong request, status 2; a drawing without sheets fails as a drawing, status 1, whatever
    // number was asked for.
    const std::vector<Case> cases = {
        {{"render", Data("every_kind.qmd"), Path("x.bmp")}, 2},
        {{"render", Data("every_kind.qmd"), Path("x.png"), "--sheet", "99"}, 2},
        {{"render", Data("every_kind.qmd")}, 2},
        {{"render", Data("bad_trailing.qmd"), Path("x.png")}, 1},
        {{"render", Data("bad_bitmap_8bit.qmd"), Path("x.png")}, 1},
        {{"render", Data("bad_infinite_bounds.qmd"), Path("x.svg")}, 1},
        {{"render", Data("no_sheets.qmd"), Path("x.png")}, 1},
        {{"render", Data("no_sheets.qmd"), Path("x.png"), "--sheet", "2"}, 1},
        {{"render", Data("every_kind.qmd"), "/no/such/dir/x.png"}, 1},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.exit, c.exit) << c.args.back() << ": " << r.err;
        EXPECT_FALSE(r.err.empty());
    }
}

// Coordinates far past the sheet, and corners far larger than the shape,
// are drawn (or left out) without overflow: under the sanitizers any
// overflow ends the tool.
TEST_F(Qmdtool, RenderDrawsExtremeCoordinates) {
    // Each fixture goes through both writers, since PNG and SVG output may treat far coordinates
    // differently.
    for (const char* fixture : {"huge_bounds.qmd", "huge_corner.qmd", "huge_text_box.qmd"}) {
        for (const char* ext : {".png", ".svg"}) {
            SCOPED_TRACE(std::string(fixture) + ext);
            const std::string out = Path(std::string("sheet") + ext);
            const Result r = Run({"render", Data(fixture), out});
            EXPECT_EQ(r.exit, 0) << r.err;
            EXPECT_TRUE(fs::exists(out));
        }
    }
}

// The tool run as by Qmdtool::Run, but in a child that checks permissions
// like any user (also as root) and cannot make a file longer than
// fileSizeLimit bytes (-1: no limit), as on a disk that is full.
Result RunRestricted(const std::string& dir, const std::vector<std::string>& args,
                     long fileSizeLimit) {
    const std::string tool = ToolPath();
    // words owns the text that argv points into. It is filled completely before the pointers are
    // taken and must not change until the exec, since growing it would move the strings.
    std::vector<std::string> words{tool};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);
    const std::string out = dir + "/.stdout";
    const std::string err = dir + "/.stderr";
    Result r;
    // Starts the tool with execv instead of the shell, so the limits set in the child apply to it
    // directly. XDG_RUNTIME_DIR is not set here, so Qt may put a warning before the tool's
    // message; search err for a text rather than compare its start.
    r.exit = filetest::InChild(
        [&] {
            const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            // dup2 gives descriptors 1 and 2 without the close-on-exec flag, so they survive into
            // the tool while o and e are closed by the exec.
            if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) {
                return 126;
            }
            // Returns only when it fails. The statuses 126 and 127 lie apart from the tool's own 1
            // and 2 and from the 120 to 122 of InChild, so a broken set-up is not taken for a
            // refusal.
            execv(tool.c_str(), argv.data());
            return 127;
        },
        fileSizeLimit);
    r.out = Slurp(out);
    r.err = Slurp(err);
    // Removed so that Names sees just the files the tool and the test made.
    fs::remove(out);
    fs::remove(err);
    return r;
}

std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        names.push_back(e.path().filename().string());
    }
    // A directory is listed in no particular order, and the callers compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Every output goes into a new file that replaces the old one only when it
// is complete: a write cut short anywhere, the PNG's last chunks included,
// is reported with the file's name and leaves the old output as it was.
TEST_F(Qmdtool, RenderOnAFullDiskKeepsTheOldOutput) {
    for (const std::string ext : {".png", ".svg"}) {
        SCOPED_TRACE(ext);
        const std::string full = Path("full" + ext);
        // A run without limits gives the reference: its size sets the limits below and its bytes
        // are what the last run must produce.
        ASSERT_EQ(Run({"render", Data("every_kind.qmd"), full}).exit, 0);
        const std::string complete = Slurp(full);
        const long size = static_cast<long>(complete.size());
        // Keeps the limits sensible: each is positive and smaller than the file, and leaves room
        // for a short message, because the limit also holds for the captured standard error.
        ASSERT_GT(size, 100);
        const std::string out = Path("out" + ext);
        const std::string old = "the old picture";
        // The PNG ends with the 12 bytes of its end chunk.
        std::vector<long> limits = {size / 2, size - 12, size - 6, size - 1};
        // The limits stop the write halfway, just before the last 12 bytes, in the middle of them
        // and one byte before the end. The late ones matter most: an error that shows up only when
        // the last bytes are flushed is easily missed.
        for (const long limit : limits) {
            SCOPED_TRACE(limit);
            // Written afresh each round, so one round that replaced it does not spoil the next.
            std::ofstream(out, std::ios::binary | std::ios::trunc) << old;
            const Result r = RunRestricted(dir_, {"render", Data("every_kind.qmd"), out}, limit);
            EXPECT_EQ(r.exit, 1);
            EXPECT_NE(r.err.find("qmdtool: Cannot write file " + out + " to disk\n"),
                      std::string::npos)
                << r.err;
            // Compared inside EXPECT_TRUE so that a failure does not print a whole picture's
            // bytes.
            EXPECT_TRUE(Slurp(out) == old) << "the old output was replaced";
            // A third name would be the unfinished new file, which has to be deleted when the
            // write fails.
            EXPECT_EQ(Names(dir_), (std::vector<std::string>{"full" + ext, "out" + ext}));
        }
        // Room for exactly the whole file.
        const Result r = RunRestricted(dir_, {"render", Data("every_kind.qmd"), out}, size);
        // The limit is on the file's length, so a file of exactly that size fits. This shows that
        // the failures above came from the missing bytes and not from the restricted run itself.
        EXPECT_EQ(r.exit, 0) << r.err;
        EXPECT_TRUE(Slurp(out) == complete);
        // Both files go before the next extension, whose name lists expect just its own two.
        fs::remove(full);
        fs::remove(out);
    }
}

// A directory that takes no new file: the outputs that are there, and may
// be written, are written in place, keeping their permissions.
TEST_F(Qmdtool, OutputsInALockedDirectoryAreWrittenInPlace) {
    const std::string locked = Path("locked");
    fs::create_directory(locked);
    const std::string drawing = locked + "/drawing.qmd";
    fs::copy_file(Data("v10_format1.qmd"), drawing);
    ASSERT_EQ(chmod(drawing.c_str(), 0640), 0);
    for (const char* name : {"/sheet.png", "/sheet.svg"}) {
        std::ofstream(locked + name) << "old";
    }
    // Locks the directory after the files are in it. Mode 0555 forbids creating, renaming and
    // deleting entries, while the files keep their own write permission.
    ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
    // Run restricted because root would pass the directory's mode and the case would not be
    // tested; -1 leaves the file size free.
    const Result upgrade = RunRestricted(dir_, {"upgrade", drawing, drawing}, -1);
    const Result png =
        RunRestricted(dir_, {"render", Data("every_kind.qmd"), locked + "/sheet.png"}, -1);
    const Result svg =
        RunRestricted(dir_, {"render", Data("every_kind.qmd"), locked + "/sheet.svg"}, -1);
    // Unlocked before the results are checked, so that a failed check cannot leave a directory
    // whose contents TearDown may not delete.
    ASSERT_EQ(chmod(locked.c_str(), 0755), 0);
    EXPECT_EQ(upgrade.exit, 0) << upgrade.err;
    EXPECT_EQ(png.exit, 0) << png.err;
    EXPECT_EQ(svg.exit, 0) << svg.err;
    // The same three names as before: no temporary file was left beside them.
    EXPECT_EQ(Names(locked), (std::vector<std::string>{"drawing.qmd", "sheet.png", "sheet.svg"}));
    EXPECT_NE(Run({"info", drawing}).out.find("generation: current signature"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(drawing.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Writing in place must give the same bytes as writing a new file. Anything left of the old
    // content, or a file cut short, would show as a difference.
    for (const char* ext : {".png", ".svg"}) {
        const std::string free = Path(std::string("free") + ext);
        ASSERT_EQ(Run({"render", Data("every_kind.qmd"), free}).exit, 0);
        EXPECT_TRUE(Slurp(locked + "/sheet" + ext) == Slurp(free)) << ext;
    }
}

}  // namespace
