// qmdtool render draws its sheets on a grey surface: its PNG, decoded, must
// hold the pixels the same records give on a 32-bit surface, drawn as the
// tool draws a sheet.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/drawing_file.h"
#include "model/document.h"
#include "model/object_buffer.h"
#include "platform/drawing/gdi.h"
#include "platform/harness/harness.h"
#include "platform/system/memory.h"
#include "platform/system/module.h"
#include "render/draw_object.h"
#include "tests/tools/tool_path.h"
#include "tests/view/full_drawing.h"
#include "view/view_transform.h"

namespace {

using tooltest::ShellQuoted;
using tooltest::ToolPath;

namespace fs = std::filesystem;

// Each test gives a drawing file to ExpectToolDrawsAsWide, which has it drawn twice and counts the
// pixels that differ: by the built tool in a process of its own, and by DrawnWide in this one. The
// two sides share just the file and this resolution, which goes to the tool as --dpi and into the
// global metrics here. DrawnWide works through the global settings, metrics and view and
// overwrites them.
constexpr int kDpi = 150;

class RenderGrey : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(ToolPath())) << ToolPath();
        // mkdtemp replaces the X's in place, so this must be a writable array, and dir_ is copied
        // from it afterwards.
        char pattern[] = "/tmp/render_grey_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        harness::Start();
    }
    void TearDown() override {
        harness::Stop();
        fs::remove_all(dir_);
    }

    // Returns the tool's exit code, or -1 if the shell itself did not exit normally. The output is
    // discarded, so a failure shows only in this number.
    int Render(const std::string& drawing, const std::string& png) const {
        const std::string cmd = "XDG_RUNTIME_DIR=" + ShellQuoted(dir_) + " " +
                                ShellQuoted(ToolPath()) + " --dpi " + std::to_string(kDpi) +
                                " render " + ShellQuoted(drawing) + " " + ShellQuoted(png) +
                                " >/dev/null 2>&1";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Sheet 1 of a drawing file as the tool draws it, on a 32-bit bitmap.
    static harness::Image DrawnWide(const std::string& drawing) {
        std::ifstream in(drawing, std::ios::binary);
        const std::vector<BYTE> data((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
        // EXPECT, since ASSERT cannot be used in a function that returns a value.
        EXPECT_FALSE(data.empty()) << drawing;
        DrawingHeader header;
        std::vector<BYTE> records;
        EXPECT_EQ(ReadDrawing(data.data(), static_cast<std::uint32_t>(data.size()), kDpi, &header,
                              &records),
                  DrawingError::None);
        TakeHeaderSettings(header, &settings);
        metrics.logPixelsX = metrics.logPixelsY = kDpi;
        metrics.xScale = metrics.yScale = static_cast<float>(kDpi);
        // Runs once the header's settings and the resolution are in the globals, and before the
        // sheet's size in units is read: 7 by 5.5 inches at 150 dpi come to 1050 by 825.
        RecomputeSheetUnits();
        view.zoom = view.viewScaleX = view.viewScaleY = 1.0f;
        EnsureDrawingSupport();
        const int width = settings.sheetWidthUnits;
        const int height = settings.sheetHeightUnits;
        const HDC dc = CreateCompatibleDC(HDC());
        // The depth is given outright, because a bitmap made compatible with a fresh memory DC
        // would be monochrome. Its pixels start undefined, hence the whitening.
        const HBITMAP bitmap = CreateBitmap(width, height, 1, 32, nullptr);
        const HGDIOBJ old = SelectObject(dc, bitmap);
        PatBlt(dc, 0, 0, width, height, WHITENESS);
        // The extents count only in this mode, so it is set first. Equal extents keep one unit to
        // one pixel.
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExt(dc, 256, 256);
        SetViewportExt(dc, 256, 256);
        SetViewportOrg(dc, 0, 0);
        // The sheet's unit 0 at pixel 0.
        SetWindowOrg(dc, 0, 0);
        const RECT clip{0, 0, width, height};
        std::size_t at = 0;
        // Records lie end to end, and the length DrawObject returns leads to the next. A tail
        // shorter than the smallest record is not read, and a length of 0 ends the loop, which
        // would otherwise never advance.
        while (at + rec::kMinLength <= records.size()) {
            const WORD length = DrawObject(dc, records.data() + at, clip, 1, 1.0, 0, 0, 1, 0);
            if (length == 0) {
                break;
            }
            at += length;
        }
        // Read while the bitmap is still selected into the DC.
        const harness::Image image = harness::SurfaceImage(dc);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
        return image;
    }

    void ExpectToolDrawsAsWide(const std::string& drawing) const {
        const std::string png = dir_ + "/sheet.png";
        // Both fixtures write the same sheet.png, so a failed run must stop here or an earlier
        // picture could be compared. A fatal failure leaves only this method; the caller's loop
        // goes on.
        ASSERT_EQ(Render(drawing, png), 0) << drawing;
        harness::Image written;
        ASSERT_TRUE(harness::ReadPng(png, &written)) << drawing;
        const harness::Image wide = DrawnWide(drawing);
        ASSERT_EQ(written.width, wide.width) << drawing;
        ASSERT_EQ(written.height, wide.height) << drawing;
        const harness::Difference d =
            harness::CompareImages(written, wide, wide.width, wide.height);
        EXPECT_EQ(d.count, 0) << drawing << ": the first at (" << d.firstX << ", " << d.firstY
                              << ")";
    }

    std::string dir_;
};

TEST_F(RenderGrey, TheFullDrawingIsTheSheetA32BitSurfaceGives) {
    // As bench/write_full_drawing writes it: every kind, every pen, brush
    // and raster operation, a third turned, text, bitmaps.
    ASSERT_TRUE(AllocateObjectBlocks());
    // The record limit is out of reach, so Build stops when the buffer is full. In a cycle of 64,
    // slots 16 to 63 are all lines, rectangles and ellipses, whose short records let more fit.
    const fulldrawing::Drawing d =
        fulldrawing::Build(settings.sheetWidth, settings.sheetHeight, 1 << 30, 64);
    ASSERT_GT(d.records, 700);
    const std::string drawing = dir_ + "/full.qmd";
    const BYTE* records = GlobalLock(objects.hObjects);
    const WriteError error = WriteDrawingFile(drawing, settings, records, objects.objectBytesUsed);
    GlobalUnlock(objects.hObjects);
    // Freed before the error is checked, so a failed write does not leave the blocks allocated.
    FreeObjectBlocks();
    ASSERT_EQ(error, WriteError::None);
    ExpectToolDrawsAsWide(drawing);
}

TEST_F(RenderGrey, TheFixturesAreTheSheetsA32BitSurfaceGives) {
    for (const char* name : {"showcase.qmd", "every_kind.qmd"}) {
        ExpectToolDrawsAsWide(std::string(QUILLMAR_TEST_DATA) + "/qmd/" + name);
    }
}

}  // namespace
