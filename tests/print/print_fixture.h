// The whole program started in test mode with the fake printer named by a
// settings file of the test's own, and the pages a sheet should print as
// worked out from the drawing rendered by our own layer.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QImage>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "dialogs/value_dialog.h"
#include "files/document_name.h"
#include "model/document.h"
#include "model/object_buffer.h"
#include "model/object_record.h"
#include "model/pending_changes.h"
#include "model/selection.h"
#include "model/undo.h"
#include "model/units.h"
#include "platform/drawing/gdi.h"
#include "platform/harness/harness.h"
#include "platform/harness/harness_dialog.h"
#include "platform/harness/harness_system.h"
#include "platform/system/memory.h"
#include "platform/windowing/dialog.h"
#include "print/print_dialog.h"
#include "print/print_job.h"
#include "print/printer.h"
#include "render/draw_object.h"
#include "resources/print_dialogs.h"
#include "resources/resources.h"
#include "shell/init.h"
#include "state/app.h"
#include "tests/print/fake_printer.h"
#include "view/handles.h"
#include "view/pointer.h"
#include "view/view_modes.h"
#include "view/view_paint.h"
#include "view/view_transform.h"

namespace printtest {

inline constexpr const char* kFakeEntry = "Fake Printer,fake,LPT1:";

// A plain record of kind on a sheet, frame in inches, black brush, solid
// pen of width 1, CopyPen.
inline std::vector<BYTE> Shape(BYTE kind, float x1, float y1, float x2, float y2, int sheet = 1,
                               int brush = BLACK_BRUSH, int rop2 = R2_COPYPEN) {
    const std::uint16_t length = kind == OB_RRECTANGLE ? rec::kRRectLength
                                 : (kind == OB_ARC || kind == OB_PIE || kind == OB_CHORD)
                                     ? rec::kArcLength
                                     : rec::kPlainLength;
    std::vector<BYTE> r(length, 0);
    BYTE* p = r.data();
    rec::SetByte(p, rec::kKind, kind);
    rec::SetLength(p, length);
    rec::SetWord(p, rec::kBrush, static_cast<std::uint16_t>(brush));
    rec::SetWord(p, rec::kPenStyle, static_cast<std::uint16_t>(PS_SOLID));
    rec::SetWord(p, rec::kPenWidth, static_cast<std::uint16_t>(1));
    rec::SetWord(p, rec::kBkMode, static_cast<std::uint16_t>(TRANSPARENT));
    rec::SetWord(p, rec::kRop2, static_cast<std::uint16_t>(rop2));
    rec::SetWord(p, rec::kSheet, static_cast<std::uint16_t>(sheet));
    rec::SetFloat(p, rec::kReserved33, 1.0f);
    rec::SetRect(p, rec::kBounds, rec::FRect{x1, y1, x2, y2});
    rec::SetRect(p, rec::kFrame, rec::FRect{x1, y1, x2, y2});
    if (kind == OB_RRECTANGLE) {
        rec::SetFloat(p, rec::kCornerWidth, 0.125f);
        rec::SetFloat(p, rec::kCornerHeight, 0.125f);
    }
    return r;
}

// Where one tile of a sheet lies, in sheet units, as the job must place it.
struct TileGeometry {
    int L = 0, T = 0, R = 0, B = 0;
    int offX = 0, offY = 0;
    // Margin strip widths; 0 where the tile is at the sheet's edge.
    int left = 0, top = 0, right = 0, bottom = 0;
};

inline TileGeometry Tile(int column, int row) {
    TileGeometry g;
    const int w = metrics.pageAreaWidth;
    const int h = metrics.pageAreaHeight;
    g.offX = (metrics.printableWidth - w) / 2;
    g.offY = (metrics.printableHeight - h) / 2;
    g.L = (column - 1) * w;
    g.T = (row - 1) * h;
    g.R = g.L + w;
    g.B = g.T + h;
    g.left = column == 1 ? 0 : g.offX + 10;
    g.top = row == 1 ? 0 : g.offY + 10;
    g.right = column == tiling.pagesAcross ? 0 : metrics.printableWidth - g.offX - w + 10;
    g.bottom = row == tiling.pagesDown ? 0 : metrics.printableHeight - g.offY - h + 10;
    return g;
}

// The paper of one tile: the sheet drawn by our layer (label, objects,
// sheet outline) at one unit per pixel, the part of it the paper shows,
// the margin strips white and the tile outline on top. A monochrome
// printer's page is drawn on a monochrome bitmap, where greys dither from
// the paper's corner.
inline QImage ExpectedPage(int sheet, int column, int row, const std::string& label,
                           bool mono = false) {
    const TileGeometry g = Tile(column, row);
    const int pw = metrics.printableWidth;
    const int ph = metrics.printableHeight;
    // Sheet units covered by the paper.
    const int x0 = g.L - g.offX;
    const int y0 = g.T - g.offY;

    // Fonts at the printer's resolution.
    HDC printer = CreatePrinterDC();
    HDC dc = CreateCompatibleDC(printer);
    DeleteDC(printer);
    HBITMAP bitmap = CreateBitmap(pw, ph, 1, mono ? 1 : 32, nullptr);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, pw, ph, WHITENESS);
    SetWindowOrg(dc, x0, y0);
    if (!label.empty()) {
        SetTextAlign(dc, TA_BOTTOM);
        TextOut(dc, g.L + 1, g.B - 1, label.c_str(), static_cast<int>(label.size()));
        SetTextAlign(dc, TA_TOP);
    }
    const RECT all{x0, y0, x0 + pw, y0 + ph};
    {
        LockedBlock block(objects.hObjects);
        std::uint32_t at = 0;
        while (rec::Kind(block.data() + at) != OB_END) {
            at += DrawObject(dc, block.data() + at, all, 1, 1.0, 0, 0,
                             static_cast<std::int16_t>(sheet), 0);
        }
    }
    const harness::Image drawn = harness::SurfaceImage(dc);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);

    QImage page(pw, ph, QImage::Format_RGB32);
    const int sheetW = UnitsOf(settings.sheetWidth, metrics.xScale);
    const int sheetH = UnitsOf(settings.sheetHeight, metrics.yScale);
    const auto inside = [](int v, int from, int to) { return v >= from && v < to; };
    for (int py = 0; py < ph; ++py) {
        for (int px = 0; px < pw; ++px) {
            const int x = px + x0;
            const int y = py + y0;
            std::uint32_t c = drawn.at(px, py) | 0xFF000000u;
            const bool sheetEdge = (inside(y, 0, sheetH) && (x == 0 || x == sheetW - 1)) ||
                                   (inside(x, 0, sheetW) && (y == 0 || y == sheetH - 1));
            if (printOptions.sheetBorders && sheetEdge) {
                c = 0xFF000000u;
            }
            const bool blank =
                (g.top && inside(y, g.T - g.top, g.T) && inside(x, g.L - g.left, g.R + g.right)) ||
                (g.left && inside(x, g.L - g.left, g.L) &&
                 inside(y, g.T - g.top, g.B + g.bottom)) ||
                (g.right && inside(x, g.R, g.R + g.right) &&
                 inside(y, g.T - g.top, g.B + g.bottom)) ||
                (g.bottom && inside(y, g.B, g.B + g.bottom) &&
                 inside(x, g.L - g.left, g.R + g.right));
            if (blank) {
                c = 0xFFFFFFFFu;
            }
            const bool tileEdge = (inside(y, g.T, g.B) && (x == g.L || x == g.R - 1)) ||
                                  (inside(x, g.L, g.R) && (y == g.T || y == g.B - 1));
            if (printOptions.pageBorders && tileEdge) {
                c = 0xFF000000u;
            }
            page.setPixel(px, py, c);
        }
    }
    return page;
}

// Pixels that differ, and the first of them, for a readable failure.
inline ::testing::AssertionResult SamePixels(const QImage& actual, const QImage& expected) {
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure() << "sizes differ";
    }
    long count = 0;
    int fx = -1;
    int fy = -1;
    for (int y = 0; y < actual.height(); ++y) {
        const auto* a = reinterpret_cast<const std::uint32_t*>(actual.constScanLine(y));
        const auto* e = reinterpret_cast<const std::uint32_t*>(expected.constScanLine(y));
        for (int x = 0; x < actual.width(); ++x) {
            if ((a[x] & 0xFFFFFF) != (e[x] & 0xFFFFFF)) {
                if (count++ == 0) {
                    fx = x;
                    fy = y;
                }
            }
        }
    }
    if (count == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << count << " pixels differ, the first at (" << fx << ", " << fy << ")";
}

inline bool Black(const QImage& page, int x, int y) {
    return (page.pixel(x, y) & 0xFFFFFF) == 0;
}
inline bool White(const QImage& page, int x, int y) {
    return (page.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
}

class PrintTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/print_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        const char* saved = std::getenv("QUILLMAR_WININI");
        hadWinIni_ = saved != nullptr;
        savedWinIni_ = saved != nullptr ? saved : "";
        setenv("QUILLMAR_WININI", (dir_ + "/win.ini").c_str(), 1);
        SetDevice(kFakeEntry);
        rig.Install();

        harness::Start();
        RegisterProgramResources();
        ResetProgramState();
    }

    void TearDown() override {
        harness::Stop();
        Shutdown();
        FakePrinterRig::Remove();
        SetPrinterSource(nullptr);
        platform::test::ResetMemoryFaults();
        ResetProgramState();
        if (hadWinIni_) {
            setenv("QUILLMAR_WININI", savedWinIni_.c_str(), 1);
        } else {
            unsetenv("QUILLMAR_WININI");
        }
        std::remove((dir_ + "/win.ini").c_str());
        rmdir(dir_.c_str());
    }

    static void ResetProgramState() {
        app = AppWindows{};
        view = ViewTransform{};
        objects = ObjectBufferState{};
        settings = DocumentSettings{};
        current = CurrentAttributes{};
        metrics = DeviceMetrics{};
        modes = ViewModes{};
        selection = SelectionSummary{};
        undo = UndoState{};
        pending = PendingChanges{};
        tracking = TrackingState{};
        pointer = PointerState{};
        gridDots = GridDotJob{};
        valueDialog = ValueDialogState{};
        printOptions = PrintOptions{};
        tiling = PrintTiling{};
        printJob = PrintJobState{};
        currentFileName.clear();
    }

    // The "device" entry of section "windows"; null writes no entry.
    void SetDevice(const char* entry) const {
        std::ofstream out(dir_ + "/win.ini", std::ios::trunc);
        out << "[windows]\n";
        if (entry != nullptr) {
            out << "device=" << entry << "\n";
        }
    }

    // Start-up to the running program, the welcome window closed; the
    // printer's metrics as it reported them.
    static void StartProgram() {
        ASSERT_TRUE(RegisterWindowClasses(HINSTANCE(1)));
        ASSERT_TRUE(InitInstance(HINSTANCE(1), SW_SHOWNORMAL));
        harness::SetLoopAccelerators(app.hwndMain, app.hAccel);
        harness::RunUntilIdle();
        ASSERT_TRUE(app.hwndView);
        harness::Key('A');
        harness::RunUntilIdle();
        harness::ClearMessageBoxes();
    }

    // The printer's metrics read again, as after a change of its settings.
    static void PrinterChanged() {
        SendMessage(app.hwndMain, WM_DEVMODECHANGE, 0, 0);
        harness::RunUntilIdle();
    }

    static void Add(const std::vector<BYTE>& record) {
        ASSERT_TRUE(AppendRecord(record.data(), static_cast<std::uint32_t>(record.size())));
    }

    // A sheet of so many units; half a unit more, so that no rounding of
    // the inches loses one.
    static void SetSheetUnits(int width, int height) {
        settings.sheetWidth = (static_cast<float>(width) + 0.5f) / metrics.xScale;
        settings.sheetHeight = (static_cast<float>(height) + 0.5f) / metrics.yScale;
        RecomputeSheetUnits();
        ASSERT_EQ(settings.sheetWidthUnits, width);
        ASSERT_EQ(settings.sheetHeightUnits, height);
    }

    static std::string ItemText(HWND dlg, int id) {
        char text[256] = "";
        GetDlgItemText(dlg, id, text, sizeof text);
        return text;
    }
    static void Click(HWND dlg, int id) { harness::ClickControl(GetDlgItem(dlg, id)); }

    // Command 104 with the dialog answered by step (which gets the open
    // Print dialog and ends it).
    static void Print(const std::function<void(HWND)>& step) {
        harness::OnIdle(step);
        PostMessage(app.hwndMain, WM_COMMAND, 104, 0);
        harness::RunUntilIdle();
    }
    // Command 104 confirmed with the options as they stand.
    static void PrintWithOk() {
        Print([](HWND dlg) { Click(dlg, IDOK); });
    }

    FakePrinterRig rig;
    std::string dir_;

  private:
    std::string savedWinIni_;
    bool hadWinIni_ = false;
};

}  // namespace printtest
