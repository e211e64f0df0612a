// qmdtool render draws a sheet exactly as the program's view shows it at
// zoom 1: the tool's picture and the view's pixels of the same drawing, one
// unit apart.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "model/document.h"
#include "tests/shell/shell_fixture.h"
#include "tests/tools/tool_path.h"
#include "view/view_transform.h"

namespace {

using tooltest::ShellQuoted;
using tooltest::ToolPath;

namespace fs = std::filesystem;

class RenderMatchesView : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        char pattern[] = "/tmp/render_view_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        fs::remove_all(dir_);
        ShellTest::TearDown();
    }
    std::string dir_;
};

TEST_F(RenderMatchesView, ToolPictureEqualsTheViewAtZoomOne) {
    const std::string drawing = std::string(QUILLMAR_TEST_DATA) + "/qmd/showcase.qmd";
    harness::Image shown;
    int dpiX = 0;
    int dpiY = 0;
    float zoom = 0;
    int scrollX = 0;
    int scrollY = 0;
    // A frame as large as the test screen lets it be.
    harness::OnIdle([&](HWND) { MoveWindow(app.hwndMain, 0, 0, 1200, 900, TRUE); });
    harness::OnIdle([&](HWND) {
        shown = harness::WindowImage(app.hwndView);
        dpiX = metrics.logPixelsX;
        dpiY = metrics.logPixelsY;
        zoom = view.zoom;
        scrollX = view.scrollX;
        scrollY = view.scrollY;
    });
    QuillmarMain(HINSTANCE(1), HINSTANCE(), drawing.c_str(), SW_SHOWNORMAL);
    ASSERT_EQ(zoom, 1.0f);
    ASSERT_EQ(scrollX, 1);
    ASSERT_EQ(scrollY, 1);
    ASSERT_EQ(dpiX, dpiY) << "the tool lays a drawing out at one resolution";
    ASSERT_GT(shown.width, 100);
    ASSERT_GT(shown.height, 100);

    const std::string out = dir_ + "/sheet.png";
    const std::string command = ShellQuoted(ToolPath()) + " --dpi " + std::to_string(dpiY) +
                                " render " + ShellQuoted(drawing) + " " + ShellQuoted(out);
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    harness::Image drawn;
    ASSERT_TRUE(harness::ReadPng(out, &drawn)) << out;
    // 7 by 5.5 inches.
    EXPECT_EQ(drawn.width, 7 * dpiX);
    EXPECT_EQ(drawn.height, static_cast<int>(5.5 * dpiY));

    // The view starts at device unit 1, its scroll origin, the picture at
    // unit 0 as on paper: the view's pixel x is the picture's x + 1. The
    // view holds nearly all of the sheet.
    harness::Image fromUnit1;
    fromUnit1.width = drawn.width - 1;
    fromUnit1.height = drawn.height - 1;
    for (int y = 1; y < drawn.height; ++y) {
        for (int x = 1; x < drawn.width; ++x) {
            fromUnit1.pixels.push_back(drawn.at(x, y));
        }
    }
    const int w = std::min(shown.width, fromUnit1.width);
    const int h = std::min(shown.height, fromUnit1.height);
    ASSERT_GE(w, drawn.width - 8);
    ASSERT_GE(h, drawn.height - 8);
    const harness::Difference d = harness::CompareImages(shown, fromUnit1, w, h);
    EXPECT_EQ(d.count, 0) << "first at " << d.firstX << "," << d.firstY << " of " << w << "x" << h;
    const long black = std::count_if(shown.pixels.begin(), shown.pixels.end(),
                                     [](std::uint32_t p) { return (p & 0xFFFFFFu) == 0; });
    EXPECT_GT(black, 1000) << "the drawing is on view";
}

}  // namespace
