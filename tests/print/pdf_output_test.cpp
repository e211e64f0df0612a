// Printing through the real PDF driver: the file read back with pdftoppm
// at the driver's resolution, pixel for pixel against the drawing rendered
// by our own layer; and (with QUILLMAR_WRITE_DOCS set) the showcase
// drawing's first printed page as docs/showcase_printed.png.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/open_command.h"
#include "platform/drawing/printer.h"
#include "platform/harness/harness_printer.h"
#include "platform/harness/harness_system.h"
#include "platform/system/file.h"
#include "tests/print/print_fixture.h"

extern char** environ;

namespace printtest {
namespace {

namespace fs = std::filesystem;

// Runs a program found on PATH, never through a shell; true when it ran and
// exited with 0.
bool RunProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The PDF's pages at dpi, as pdftoppm renders them without smoothing.
std::vector<QImage> ReadPdf(const std::string& pdf, int dpi, const std::string& scratch) {
    const std::string prefix = scratch + "/page";
    if (!RunProgram({"pdftoppm", "-r", std::to_string(dpi), "-gray", "-aa", "no", "-aaVector", "no",
                     pdf, prefix})) {
        ADD_FAILURE() << "pdftoppm could not read " << pdf
                      << " (scripts/setup.sh installs poppler-utils)";
        return {};
    }
    std::vector<std::string> files;
    for (const fs::directory_entry& e : fs::directory_iterator(scratch)) {
        if (e.path().filename().string().rfind("page-", 0) == 0) {
            files.push_back(e.path().string());
        }
    }
    // pdftoppm pads the page numbers to one width: the names sort as pages.
    std::sort(files.begin(), files.end());
    std::vector<QImage> pages;
    for (const std::string& f : files) {
        pages.push_back(QImage(QString::fromStdString(f)).convertToFormat(QImage::Format_RGB32));
        fs::remove(f);
    }
    return pages;
}

class PdfOutputTest : public PrintTest {
  protected:
    void SetUp() override {
        PrintTest::SetUp();
        InstallPrinterDrivers();
        pdf_ = dir_ + "/printed.pdf";
        SetDevice(("PDF," + std::string("pdf,") + pdf_).c_str());
    }
    void TearDown() override {
        fs::remove(pdf_);
        PrintTest::TearDown();
    }

    // Setup Printer (106) answered with a letter paper at dpi whose
    // printable area lies inset by the margins, in inches.
    static void SetUpPrinter(int dpi, double left, double top, double right, double bottom) {
        harness::PrinterSetupAnswer answer;
        answer.dpi = dpi;
        answer.marginLeft = left;
        answer.marginTop = top;
        answer.marginRight = right;
        answer.marginBottom = bottom;
        harness::AnswerPrinterSetup(answer);
        PostMessage(app.hwndMain, WM_COMMAND, 106, 0);
        harness::RunUntilIdle();
    }

    std::string pdf_;
};

// The tiling example on a printer of 150 dots per inch whose printable
// area is 1200 by 1575 dots at (36, 36) of the 1275 by 1650 dot paper.
TEST_F(PdfOutputTest, TheTilingExampleReadsBackDotForDot) {
    StartProgram();
    SetUpPrinter(150, 0.24, 0.24, 0.26, 0.26);
    ASSERT_EQ(harness::PrinterSetupDialogs(), 1);
    ASSERT_EQ(metrics.logPixelsX, 150);
    ASSERT_EQ(metrics.printableWidth, 1200);
    ASSERT_EQ(metrics.printableHeight, 1575);
    ASSERT_EQ(metrics.physPageWidth, 1275);
    ASSERT_EQ(metrics.physPageHeight, 1650);
    ASSERT_EQ(metrics.pageAreaWidth, 1125);
    ASSERT_EQ(metrics.pageAreaHeight, 1500);
    SetSheetUnits(1500, 1500);
    const float mid = 1500.0f / 150.0f / 2;
    Add(Shape(OB_RECTANGLE, mid - 1.0f, 1.0f, mid + 1.5f, 3.0f, 1, GRAY_BRUSH));
    Add(Shape(OB_ELLIPSE, mid - 0.5f, 2.0f, mid + 0.7f, 4.0f, 1, BLACK_BRUSH, R2_XORPEN));
    Add(Shape(OB_LINE, 0.2f, 0.2f, 9.8f, 9.8f));
    Add(Shape(OB_RRECTANGLE, -0.2f, 5.0f, 0.6f, 6.0f, 1, LTGRAY_BRUSH));
    printOptions.pageBorders = 1;
    PrintWithOk();
    ASSERT_TRUE(harness::MessageBoxes().empty());
    ASSERT_TRUE(fs::exists(pdf_));

    const std::vector<QImage> pages = ReadPdf(pdf_, 150, dir_);
    ASSERT_EQ(pages.size(), 2u);
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        const QImage& paper = pages[static_cast<std::size_t>(i - 1)];
        ASSERT_EQ(paper.width(), 1275);
        ASSERT_EQ(paper.height(), 1650);
        EXPECT_TRUE(SamePixels(paper.copy(36, 36, 1200, 1575), ExpectedPage(1, i, 1, "", true)));
        // Nothing outside the printable area.
        for (int x = 0; x < 1275; ++x) {
            ASSERT_TRUE(White(paper, x, 35) && White(paper, x, 1611)) << x;
        }
    }
}

// Setup Printer shows the driver's own dialog for a complete entry only.
TEST_F(PdfOutputTest, SetupPrinterAsksTheDriverOfTheEntry) {
    StartProgram();
    const struct {
        std::string entry;
        int dialogs;
    } cases[] = {
        {"PDF", 0},
        {"PDF,pdf", 0},
        {"PDF,pdf," + pdf_, 1},
        {"Other,none," + pdf_, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        SetDevice(c.entry.c_str());
        const int before = harness::PrinterSetupDialogs();
        PostMessage(app.hwndMain, WM_COMMAND, 106, 0);
        harness::RunUntilIdle();
        EXPECT_EQ(harness::PrinterSetupDialogs() - before, c.dialogs);
    }
}

// Port FILE: with the save dialog cancelled: the driver refuses to start
// the document, which is no failure of the job.
TEST_F(PdfOutputTest, ACancelledFileQuestionShowsNoMessage) {
    SetDevice("PDF,pdf,FILE:");
    StartProgram();
    Add(Shape(OB_RECTANGLE, 1.0f, 1.0f, 2.0f, 2.0f));
    const int before = harness::PrintFileQuestions();
    harness::AnswerPrintFile("");
    PrintWithOk();
    EXPECT_EQ(harness::PrintFileQuestions() - before, 1);
    EXPECT_TRUE(harness::MessageBoxes().empty());
    EXPECT_TRUE(IsWindowEnabled(app.hwndMain));
    EXPECT_FALSE(printJob.hwndPrinting);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
        << "only the settings file";
}

// Only a regular file is ever replaced: a pipe, a link to one or a
// directory at the output path fails the job and stays as it was.
TEST_F(PdfOutputTest, OnlyARegularFileIsReplaced) {
    const std::string fifo = dir_ + "/pipe.pdf";
    const std::string link = dir_ + "/link.pdf";
    const std::string directory = dir_ + "/folder.pdf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink(fifo.c_str(), link.c_str()), 0);
    ASSERT_TRUE(fs::create_directory(directory));
    StartProgram();
    Add(Shape(OB_RECTANGLE, 1.0f, 1.0f, 2.0f, 2.0f));
    const struct {
        const char* what;
        std::string entry;
        std::string answer;  // for port FILE:
    } cases[] = {
        {"a pipe", "PDF,pdf," + fifo, ""},
        {"a link to a pipe", "PDF,pdf," + link, ""},
        {"a directory", "PDF,pdf," + directory, ""},
        {"a pipe chosen for FILE:", "PDF,pdf,FILE:", fifo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetDevice(c.entry.c_str());
        if (!c.answer.empty()) {
            harness::AnswerPrintFile(c.answer);
        }
        harness::ClearMessageBoxes();
        PrintWithOk();
        ASSERT_EQ(harness::MessageBoxes().size(), 1u);
        EXPECT_EQ(harness::MessageBoxes()[0].text, "Could not print the document");
        EXPECT_TRUE(IsWindowEnabled(app.hwndMain));
        EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
        EXPECT_EQ(fs::symlink_status(link).type(), fs::file_type::symlink);
        EXPECT_EQ(fs::read_symlink(link), fs::path(fifo));
        EXPECT_EQ(fs::symlink_status(directory).type(), fs::file_type::directory);
        EXPECT_TRUE(fs::is_empty(directory));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 4)
        << "nothing else was made";
    fs::remove(link);
    fs::remove(fifo);
    fs::remove(directory);
}

// An existing file is replaced by the new PDF only once it is complete:
// a disk that fills up while it is written leaves the old one.
TEST_F(PdfOutputTest, AnExistingFileIsReplacedOnlyWhenComplete) {
    StartProgram();
    Add(Shape(OB_RECTANGLE, 1.0f, 1.0f, 2.0f, 2.0f));
    const auto contents = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    for (const long budget : {0L, 100L, 5000L}) {
        SCOPED_TRACE(budget);
        { std::ofstream(pdf_, std::ios::trunc) << "an earlier file"; }
        platform::test::FailWritesAfter(budget);
        harness::ClearMessageBoxes();
        PrintWithOk();
        platform::test::ResetFileFaults();
        ASSERT_EQ(harness::MessageBoxes().size(), 1u);
        EXPECT_EQ(harness::MessageBoxes()[0].text, "Could not print the document");
        EXPECT_EQ(contents(pdf_), "an earlier file");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2)
            << "the settings file and the old one";
    }
    harness::ClearMessageBoxes();
    PrintWithOk();
    EXPECT_TRUE(harness::MessageBoxes().empty());
    EXPECT_EQ(contents(pdf_).rfind("%PDF-", 0), 0u);
    EXPECT_EQ(ReadPdf(pdf_, 300, dir_).size(), 1u);
}

TEST_F(PdfOutputTest, WriteShowcaseAsPrinted) {
    if (std::getenv("QUILLMAR_WRITE_DOCS") == nullptr) {
        GTEST_SKIP() << "set QUILLMAR_WRITE_DOCS to write docs/showcase_printed.png";
    }
    StartProgram();
    SetUpPrinter(100, 0.25, 0.25, 0.25, 0.25);
    ASSERT_TRUE(OpenDrawingFile(std::string(QUILLMAR_TEST_DATA) + "/qmd/showcase.qmd"));
    harness::RunUntilIdle();
    printOptions.sheetNumbers = 1;
    printOptions.pageNumbers = 1;
    PrintWithOk();
    ASSERT_TRUE(fs::exists(pdf_));
    const fs::path docs = fs::path(QUILLMAR_TEST_DATA).parent_path().parent_path() / "docs";
    const std::string prefix = dir_ + "/showcase";
    ASSERT_TRUE(RunProgram({"pdftoppm", "-r", "100", "-gray", "-png", "-f", "1", "-l", "1",
                            "-singlefile", pdf_, prefix}));
    fs::copy_file(prefix + ".png", docs / "showcase_printed.png",
                  fs::copy_options::overwrite_existing);
    fs::remove(prefix + ".png");
}

}  // namespace
}  // namespace printtest
