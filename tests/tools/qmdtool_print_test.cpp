// qmdtool print end to end: the built tool prints fixtures to PDF files,
// read back with poppler's tools.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/harness/harness.h"
#include "tests/tools/tool_path.h"

namespace {

using tooltest::ShellQuoted;
using tooltest::ToolPath;

namespace fs = std::filesystem;

std::string Data(const std::string& name) {
    return std::string(QUILLMAR_TEST_DATA) + "/qmd/" + name;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a finished command left behind. exit is -1 when there is no exit status to report, which no
// test expects.
struct Result {
    int exit = -1;
    std::string out;
    std::string err;
};

// Each test prints into its own temporary directory. Tool runs qmdtool and Command also runs
// poppler's programs, through the same shell line, so both are judged by the same Result.
class QmdtoolPrint : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(ToolPath())) << ToolPath();
        char pattern[] = "/tmp/qmdtool_print_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Any program on PATH with these words; its output and status.
    Result Command(const std::string& program, const std::vector<std::string>& args) const {
        // Quoting each word lets paths with spaces through the shell. A program that is not on
        // PATH does not fail here: the shell reports it with status 127 and a message in err.
        std::string cmd = "XDG_RUNTIME_DIR=" + ShellQuoted(dir_) + " " + ShellQuoted(program);
        for (const std::string& a : args) {
            cmd += " " + ShellQuoted(a);
        }
        const std::string out = dir_ + "/.stdout";
        const std::string err = dir_ + "/.stderr";
        cmd += " >" + ShellQuoted(out) + " 2>" + ShellQuoted(err);
        const int status = std::system(cmd.c_str());
        Result r;
        r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = Slurp(out);
        r.err = Slurp(err);
        // The capture files go away after each command, so that a listing of dir_ shows just what
        // the program itself left there.
        fs::remove(out);
        fs::remove(err);
        return r;
    }
    Result Tool(const std::vector<std::string>& args) const { return Command(ToolPath(), args); }

    // The "Pages:" pdfinfo reports; -1 when it cannot read the file.
    int Pages(const std::string& pdf) const {
        const Result r = Command("pdfinfo", {pdf});
        const std::size_t at = r.out.find("Pages:");
        // Both conditions count as failure. The failure is recorded without ending the test, and
        // the -1 then cannot match an expected page count either.
        if (r.exit != 0 || at == std::string::npos) {
            ADD_FAILURE() << "pdfinfo: " << r.err << " (scripts/setup.sh installs poppler-utils)";
            return -1;
        }
        // Skips the 6 characters of "Pages:"; atoi passes over the spaces that follow and stops
        // after the number.
        return std::atoi(r.out.c_str() + at + 6);
    }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    std::string dir_;
};

TEST_F(QmdtoolPrint, PrintsEverySheetOrTheRangeAsked) {
    // every_kind.qmd: three 8.5 by 11 inch sheets that take the printer's
    // page size, which makes each one page.
    const struct {
        std::vector<std::string> options;
        int pages;
    } cases[] = {
        {{}, 3},
        {{"--sheets", "2-3"}, 2},
        {{"--sheets", "2"}, 1},
        {{"--sheets", "1-3", "--dpi", "72"}, 3},
    };
    for (const auto& c : cases) {
        // The space and the comma in the name show that such an output path reaches the tool in
        // one piece.
        const std::string out = Path("every kind, printed.pdf");
        std::vector<std::string> args = {"print", Data("every_kind.qmd"), out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(testing::Message() << c.options.size() << " options, " << c.pages);
        const Result r = Tool(args);
        ASSERT_EQ(r.exit, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(Pages(out), c.pages);
        const Result info = Command("pdfinfo", {out});
        EXPECT_NE(info.out.find("Quillmar - " + Data("every_kind.qmd")), std::string::npos)
            << info.out;
        // Letter paper in points: 8.5 * 72 = 612 and 11 * 72 = 792. The case with --dpi 72 expects
        // the same, as the resolution must not change the paper.
        EXPECT_NE(info.out.find("612 x 792 pts (letter)"), std::string::npos) << info.out;
        // Without this the next case could pass on the file of the one before it.
        fs::remove(out);
    }
}

// The 7 by 5.5 inch sheet at 100 dots per inch lies centred in the 7.5 by
// 10 inch page area of the letter paper: its outline from dot (50, 50).
TEST_F(QmdtoolPrint, PutsTheSheetWhereThePrintCommandDoes) {
    const std::string out = Path("showcase.pdf");
    const Result r = Tool({"print", Data("showcase.qmd"), out, "--dpi", "100"});
    ASSERT_EQ(r.exit, 0) << r.err;
    // At 100 dots per inch one pixel of the picture is one dot of the print. Antialiasing is off
    // so that a line is pure black and its neighbours are not tinted, and -singlefile gives the
    // plain name page.png without a page number.
    const Result render = Command("pdftoppm", {"-r", "100", "-png", "-aa", "no", "-aaVector", "no",
                                               "-singlefile", out, Path("page")});
    ASSERT_EQ(render.exit, 0) << render.err;
    harness::Image page;
    ASSERT_TRUE(harness::ReadPng(Path("page.png"), &page));
    ASSERT_EQ(page.width, 850);
    ASSERT_EQ(page.height, 1100);
    const auto black = [&](int x, int y) { return (page.at(x, y) & 0xFFFFFF) == 0; };
    // The outline is 7 * 100 = 700 dots wide and 5.5 * 100 = 550 high, so from dot 50 it ends at
    // column 749 and row 599. The dots one further out must not be black, which fixes its place to
    // the dot.
    for (int i : {50, 300, 749}) {
        EXPECT_TRUE(black(i, 50)) << i;
        EXPECT_TRUE(black(i, 599)) << i;
        EXPECT_FALSE(black(i, 49)) << i;
        EXPECT_FALSE(black(i, 600)) << i;
    }
    for (int i : {50, 300, 599}) {
        EXPECT_TRUE(black(50, i)) << i;
        EXPECT_TRUE(black(749, i)) << i;
        EXPECT_FALSE(black(49, i)) << i;
        EXPECT_FALSE(black(750, i)) << i;
    }
}

// A wrong command line or a sheet the drawing lacks gives status 2; a drawing that cannot be used
// or a file that cannot be created gives 1. In both cases no output may appear, not even a partial
// one.
TEST_F(QmdtoolPrint, RefusesWhatItCannotPrint) {
    const std::string out = Path("out.pdf");
    const struct {
        std::vector<std::string> args;
        int exit;
        const char* message;
    } cases[] = {
        {{"print", Data("showcase.qmd")}, 2, "print takes a drawing and an output file"},
        {{"print", Data("showcase.qmd"), Path("out.png")}, 2, "print writes .pdf files"},
        {{"print", Data("showcase.qmd"), "FILE:"}, 2, "print writes .pdf files"},
        {{"print", Data("showcase.qmd"), out, "--sheets"}, 2, "--sheets takes a sheet"},
        {{"print", Data("showcase.qmd"), out, "--sheets", "3-2"}, 2, "not '3-2'"},
        {{"print", Data("showcase.qmd"), out, "--sheets", "0-1"}, 2, "not '0-1'"},
        {{"print", Data("showcase.qmd"), out, "--sheets", "1-"}, 2, "not '1-'"},
        {{"print", Data("showcase.qmd"), out, "--sheets", "a"}, 2, "not 'a'"},
        {{"print", Data("showcase.qmd"), out, "--sheets", "2"},
         2,
         "the drawing has sheets 1 to 1, not 2 to 2"},
        {{"print", Data("showcase.qmd"), out, "--dpi", "35"}, 2, "from 36 to 600, not 35"},
        {{"print", Data("showcase.qmd"), out, "--dpi", "601"}, 2, "from 36 to 600, not 601"},
        {{"info", Data("showcase.qmd"), "--sheets", "1"}, 2, "--sheets belongs to print"},
        {{"print", Data("bad_kind.qmd"), out}, 1, "bad_kind.qmd"},
        {{"print", Data("no_sheets.qmd"), out}, 1, "has no sheets"},
        {{"print", Data("showcase.qmd"), Path("missing/out.pdf")}, 1, "Cannot create file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const Result r = Tool(c.args);
        EXPECT_EQ(r.exit, c.exit) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out));
    }
    // Nothing was left beside where the files would have gone.
    for (const fs::directory_entry& e : fs::directory_iterator(dir_)) {
        ADD_FAILURE() << "left behind: " << e.path();
    }
}

}  // namespace
