// Device metrics from the printer or the screen, and fitting the sheet to
// the printer page.
#include "model/document.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/drawing/gdi.h"
#include "platform/harness/harness.h"
#include "platform/harness/harness_system.h"
#include "platform/windowing/dialog.h"
#include "state/app.h"

namespace {

// One message as it reached the test window procedure. The frame and the view share that
// procedure, so the window handle is what tells their messages apart.
struct Seen {
    HWND hwnd;
    UINT msg;
};
std::vector<Seen> g_seen;

// Records a message before handling it, so g_seen keeps delivery order even when one message sends
// another. BeginPaint and EndPaint validate the window; without them WM_PAINT would keep coming
// back and the loop would not go idle. BeginPaint also sends WM_ERASEBKGND when an erase is
// pending, which arrives here as a nested call.
LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    g_seen.push_back({hwnd, msg});
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Stands in for the printer. Read counts every call, even a refused one, and leaves the caller's
// PrinterInfo alone when the printer does not open, so code under test cannot pick up values from
// a failed read.
class FakePrinter : public PrinterSource {
  public:
    explicit FakePrinter(PrinterInfo info, bool opens = true) : info_(info), opens_(opens) {}
    bool Read(PrinterInfo* info) override {
        ++reads;
        if (opens_) {
            *info = info_;
        }
        return opens_;
    }
    int reads = 0;

  private:
    PrinterInfo info_;
    bool opens_;
};

// 300 dots per inch, an 8.5 by 11 inch page with 8 by 10.5 inches printable.
constexpr PrinterInfo k300Dpi{300, 300, 2550, 3300, 2400, 3150};

class DocumentTest : public ::testing::Test {
  protected:
    // Puts the global settings, metrics and attributes back to their defaults at 96 dots per inch,
    // then builds a real frame and child view, because the tests look at posted messages and at
    // the view's update region.
    void SetUp() override {
        harness::Start();
        platform::test::SetScreenDpi(96);
        settings = DocumentSettings{};
        current = CurrentAttributes{};
        metrics = DeviceMetrics{};
        SetPrinterSource(nullptr);
        g_seen.clear();

        WNDCLASS wc;
        wc.lpfnWndProc = RecordingProc;
        wc.hbrBackground = GetStockObject(WHITE_BRUSH);
        wc.lpszClassName = "DocumentTestWindow";
        ASSERT_NE(RegisterClass(&wc), 0);
        app.hwndMain = CreateWindow("DocumentTestWindow", "Frame", WS_OVERLAPPEDWINDOW, 0, 0, 500,
                                    400, HWND(), HMENU(), HINSTANCE(), nullptr);
        ASSERT_TRUE(app.hwndMain);
        ShowWindow(app.hwndMain, SW_SHOWNORMAL);
        app.hwndView = CreateWindow("DocumentTestWindow", "View", WS_CHILD | WS_VISIBLE, 0, 0, 300,
                                    200, app.hwndMain, HMENU(1), HINSTANCE(), nullptr);
        ASSERT_TRUE(app.hwndView);
        // Creating and showing the windows queues messages and a first paint. Letting them run and
        // then clearing the log means that ViewInvalid and Delivered report just what the test
        // itself causes.
        harness::RunUntilIdle();
        g_seen.clear();
        harness::ClearMessageBoxes();
    }
    // Tests hand over pointers to FakePrinter locals, which are gone by the time this runs, so the
    // source is reset before anything else. The window handles are cleared last, after the harness
    // has stopped.
    void TearDown() override {
        SetPrinterSource(nullptr);
        harness::Stop();
        platform::test::SetScreenDpi(0);
        app = AppWindows{};
    }

    // The frame's private messages and the view's erase, in the order the
    // loop delivered them.
    static std::vector<UINT> Delivered() {
        // Posted messages and paints reach RecordingProc while the loop runs, so it must run
        // before the log is read. The log is not cleared here: a second call would return the
        // earlier messages again.
        harness::RunUntilIdle();
        std::vector<UINT> out;
        for (const Seen& s : g_seen) {
            const bool frameMessage =
                s.hwnd == app.hwndMain && (s.msg == UM_LAYOUT || s.msg == UM_REMEASURE);
            const bool viewErase = s.hwnd == app.hwndView && s.msg == WM_ERASEBKGND;
            if (frameMessage || viewErase) {
                out.push_back(s.msg);
            }
        }
        return out;
    }
    // The null rectangle asks just whether an update region exists, and FALSE keeps the query from
    // sending an erase. Call this before Delivered, whose message loop paints the view and so
    // validates it.
    static bool ViewInvalid() { return GetUpdateRect(app.hwndView, nullptr, FALSE) != FALSE; }
};

TEST_F(DocumentTest, WithoutAPrinterTheScreenGivesA7By10InchPageArea) {
    UpdatePrinterMetrics();

    EXPECT_EQ(metrics.printerAvailable, 0);
    EXPECT_EQ(metrics.logPixelsX, 96);
    EXPECT_EQ(metrics.logPixelsY, 96);
    EXPECT_EQ(metrics.xScale, 96.0f);
    EXPECT_EQ(metrics.yScale, 96.0f);
    EXPECT_EQ(metrics.physPageWidth, 816);
    EXPECT_EQ(metrics.physPageHeight, 1056);
    EXPECT_EQ(metrics.printableWidth, 7 * 96);
    EXPECT_EQ(metrics.printableHeight, 10 * 96);
    // 7.5 by 10 inches inside the margins, cut to the printable 7 by 10.
    EXPECT_EQ(metrics.pageAreaWidth, 7 * 96);
    EXPECT_EQ(metrics.pageAreaHeight, 10 * 96);
    // This is 32760 / 96, the largest sheet in inches at the current scale. A finer device gives a
    // smaller limit, about 109.2 inches at 300 dots per inch.
    EXPECT_EQ(metrics.maxSheetWidth, 341.25f);
    EXPECT_EQ(metrics.maxSheetHeight, 341.25f);

    // The page area equals the default sheet of 7 by 10 inches, so there is no size change to
    // announce or lay out and the remeasure comes alone.
    EXPECT_EQ(Delivered(), std::vector<UINT>{UM_REMEASURE});
    EXPECT_TRUE(harness::MessageBoxes().empty());
}

TEST_F(DocumentTest, ScreenResolutionComesFromTheFrameWindow) {
    struct Case {
        int screenDpi;
        bool frame;
        int dpi;
        int pageWidth;
    };
    const Case cases[] = {
        {120, true, 120, 1020},
        {97, true, 97, 824},    // 17 x 97 / 2 in whole units
        {120, false, 96, 816},  // no frame yet, no screen context: 96 assumed
    };
    const HWND frame = app.hwndMain;
    // The resolution is changed under the same frame window, and each update has to read it anew.
    // In the last row the screen still says 120, but the frame handle is empty, so 96 is used.
    for (const Case& c : cases) {
        platform::test::SetScreenDpi(c.screenDpi);
        app.hwndMain = c.frame ? frame : HWND();
        UpdatePrinterMetrics();
        EXPECT_EQ(metrics.logPixelsX, c.dpi) << c.screenDpi;
        EXPECT_EQ(metrics.logPixelsY, c.dpi) << c.screenDpi;
        EXPECT_EQ(metrics.physPageWidth, c.pageWidth) << c.screenDpi;
        EXPECT_EQ(metrics.physPageHeight, 11 * c.dpi) << c.screenDpi;
        EXPECT_EQ(metrics.printableWidth, 7 * c.dpi) << c.screenDpi;
        EXPECT_EQ(metrics.printableHeight, 10 * c.dpi) << c.screenDpi;
    }
    app.hwndMain = frame;
}

TEST_F(DocumentTest, APrinterGivesItsOwnMetrics) {
    FakePrinter printer(k300Dpi);
    SetPrinterSource(&printer);
    UpdatePrinterMetrics();

    EXPECT_EQ(printer.reads, 1);
    EXPECT_EQ(metrics.printerAvailable, 1);
    EXPECT_EQ(metrics.logPixelsX, 300);
    EXPECT_EQ(metrics.xScale, 300.0f);
    EXPECT_EQ(metrics.physPageWidth, 2550);
    EXPECT_EQ(metrics.physPageHeight, 3300);
    EXPECT_EQ(metrics.printableWidth, 2400);
    EXPECT_EQ(metrics.printableHeight, 3150);
    // Half an inch on each side is 300 units off 2550, leaving 2250. That is narrower than the
    // printable 2400, so here the margins decide the page area and not the printer's border.
    EXPECT_EQ(metrics.pageAreaWidth, 2550 - 300);
    EXPECT_EQ(metrics.pageAreaHeight, 3300 - 300);
    EXPECT_EQ(metrics.maxSheetWidth, 32760.0f / 300.0f);
    EXPECT_EQ(Delivered(), std::vector<UINT>{UM_REMEASURE});
}

TEST_F(DocumentTest, APrinterThatCannotBeOpenedFallsBackToTheScreen) {
    FakePrinter closed(k300Dpi, false);
    FakePrinter noResolution(PrinterInfo{0, 0, 2550, 3300, 2400, 3150});
    // Two ways to have no usable printer: Read returns false, or it succeeds but reports a
    // resolution of 0, which cannot serve as a scale. The page sizes of the second one are
    // plausible and must still be ignored.
    for (FakePrinter* printer : {&closed, &noResolution}) {
        metrics = DeviceMetrics{};
        // Starts from 1 so that the update has to clear the flag itself; a default of 0 would hide
        // an update that left it alone.
        metrics.printerAvailable = 1;
        SetPrinterSource(printer);
        UpdatePrinterMetrics();
        EXPECT_EQ(metrics.printerAvailable, 0);
        EXPECT_EQ(metrics.logPixelsX, 96);
        EXPECT_EQ(metrics.physPageWidth, 816);
        EXPECT_EQ(metrics.printableHeight, 960);
    }
}

// The page area: the page less the margins (each product truncated),
// within the printable area, or the printable area when margins are off.
TEST_F(DocumentTest, PageAreaFollowsMarginsAndPrintableArea) {
    // 96 dots per inch with no unprintable border, so the margins show.
    FakePrinter borderless(PrinterInfo{96, 96, 816, 1056, 816, 1056});
    SetPrinterSource(&borderless);
    UpdatePrinterMetrics();
    struct Case {
        float margin;
        WORD usePageMargins;
        int width;
        int height;
    };
    const Case cases[] = {
        {0.5f, 1, 816 - 96, 1056 - 96},
        {0.3f, 1, 816 - 57, 1056 - 57},  // 0.6 x 96 = 57.6 is 57 units
        {0.3f, 0, 816, 1056},
        {0.0f, 1, 816, 1056},
    };
    // FitSheetToPrinter works the page area out again from the current margins without a new
    // printer read. The 0.3 rows show that the two margins are added before truncation: 0.6 x 96
    // gives 57, while truncating 28.8 twice would take off just 56.
    for (const Case& c : cases) {
        settings.marginLeft = settings.marginRight = settings.marginTop = settings.marginBottom =
            c.margin;
        settings.usePageMargins = c.usePageMargins;
        FitSheetToPrinter();
        EXPECT_EQ(metrics.pageAreaWidth, c.width) << c.margin << " " << c.usePageMargins;
        EXPECT_EQ(metrics.pageAreaHeight, c.height) << c.margin << " " << c.usePageMargins;
    }

    // Margins inside the printable area do not widen it.
    FakePrinter bordered(k300Dpi);
    SetPrinterSource(&bordered);
    // Margins of 0.1 inch take 60 units off each direction, leaving 2490 by 3240. Both exceed the
    // printable 2400 by 3150, so the printable size wins.
    settings.marginLeft = settings.marginRight = 0.1f;
    settings.marginTop = settings.marginBottom = 0.1f;
    settings.usePageMargins = 1;
    UpdatePrinterMetrics();
    EXPECT_EQ(metrics.pageAreaWidth, 2400);
    EXPECT_EQ(metrics.pageAreaHeight, 3150);
}

TEST_F(DocumentTest, SheetStaysWhenNotFittedToThePrinter) {
    FakePrinter printer(k300Dpi);
    SetPrinterSource(&printer);
    UpdatePrinterMetrics();
    // UpdatePrinterMetrics has posted its remeasure. Delivering and dropping it here lets the
    // empty result at the end speak for FitSheetToPrinter alone.
    harness::RunUntilIdle();
    g_seen.clear();

    // The 3 by 4 inch sheet differs from the 7.5 by 10 inch page area, so it is the cleared flag,
    // not a matching size, that keeps the sheet as it is.
    settings.usePrinterPageSize = 0;
    settings.sheetWidth = 3.0f;
    settings.sheetHeight = 4.0f;
    FitSheetToPrinter();
    EXPECT_EQ(settings.sheetWidth, 3.0f);
    EXPECT_EQ(settings.sheetHeight, 4.0f);
    EXPECT_TRUE(harness::MessageBoxes().empty());
    EXPECT_FALSE(ViewInvalid());
    EXPECT_TRUE(Delivered().empty());
}

TEST_F(DocumentTest, SheetThatAlreadyMatchesThePageAreaStays) {
    FakePrinter printer(k300Dpi);
    SetPrinterSource(&printer);
    UpdatePrinterMetrics();
    harness::RunUntilIdle();
    g_seen.clear();

    settings.usePrinterPageSize = 1;
    settings.sheetWidth = 7.5f;  // 2250 / 300
    settings.sheetHeight = 10.0f;
    FitSheetToPrinter();
    EXPECT_TRUE(harness::MessageBoxes().empty());
    EXPECT_FALSE(ViewInvalid());
    EXPECT_TRUE(Delivered().empty());
}

TEST_F(DocumentTest, SheetIsChangedToThePageAreaWithANotice) {
    FakePrinter printer(k300Dpi);
    SetPrinterSource(&printer);
    // Set before the update because UpdatePrinterMetrics fits the sheet itself; no separate call
    // to FitSheetToPrinter is made here.
    settings.usePrinterPageSize = 1;  // the sheet is 7 by 10 inches
    UpdatePrinterMetrics();

    ASSERT_EQ(harness::MessageBoxes().size(), 1u);
    const harness::ShownMessageBox& box = harness::MessageBoxes()[0];
    EXPECT_EQ(box.text, "Changing the current sheet size to match the printer.");
    EXPECT_EQ(box.caption, "Quillmar");
    EXPECT_EQ(box.type, MB_OK);
    EXPECT_EQ(box.owner, app.hwndMain);
    EXPECT_EQ(settings.sheetWidth, 7.5f);
    EXPECT_EQ(settings.sheetHeight, 10.0f);
    // The sizes in units follow the new inches at the printer's scale: 7.5 x 300 = 2250 and 10 x
    // 300 = 3000.
    EXPECT_EQ(settings.sheetWidthUnits, 2250);
    EXPECT_EQ(settings.sheetHeightUnits, 3000);
    EXPECT_TRUE(ViewInvalid());
    // The layout first, then the remeasure; the view is painted afresh.
    EXPECT_EQ(Delivered(), (std::vector<UINT>{UM_LAYOUT, UM_REMEASURE, WM_ERASEBKGND}));
}

// A page area that is no exact number of inches must be compared as the
// sheet size is held, or every later fit would announce a change again.
TEST_F(DocumentTest, SecondFitOfAnInexactSizeIsQuiet) {
    // With margins off the page area is the printable 2000 by 2900 units, or 6.666... by 9.666...
    // inches. Neither has an exact float, which is what makes the comparison delicate.
    FakePrinter printer(PrinterInfo{300, 300, 2550, 3300, 2000, 2900});
    SetPrinterSource(&printer);
    settings.usePrinterPageSize = 1;
    settings.usePageMargins = 0;
    UpdatePrinterMetrics();
    ASSERT_EQ(harness::MessageBoxes().size(), 1u);
    EXPECT_EQ(settings.sheetWidth, 2000.0f / 300.0f);
    EXPECT_EQ(settings.sheetHeight, 2900.0f / 300.0f);

    FitSheetToPrinter();
    UpdatePrinterMetrics();
    // The list of boxes is not cleared in between, so a count of 1 means that neither later call
    // showed another.
    EXPECT_EQ(harness::MessageBoxes().size(), 1u);
}

// Margins accepted for a large paper may leave no page on a smaller one
// chosen later: the sheet keeps its size rather than shrinking to nothing.
TEST_F(DocumentTest, MarginsThatLeaveNoPageKeepTheSheet) {
    // 150 dots per inch, a 3 by 4 inch page, all of it printable.
    FakePrinter printer(PrinterInfo{150, 150, 450, 600, 450, 600});
    SetPrinterSource(&printer);
    settings.usePrinterPageSize = 1;
    settings.usePageMargins = 1;
    settings.marginLeft = 1.5f;
    settings.marginRight = 1.5f;
    UpdatePrinterMetrics();
    // Two margins of 1.5 inches take 3 x 150 = 450 units, the whole page width. The height still
    // has room, so one empty dimension is enough to leave both sheet sizes alone.
    EXPECT_EQ(metrics.pageAreaWidth, 0);
    EXPECT_EQ(settings.sheetWidth, 7.0f);
    EXPECT_EQ(settings.sheetHeight, 10.0f);
    EXPECT_TRUE(harness::MessageBoxes().empty());
}

TEST(DocumentUnits, SheetUnitsTruncateTowardZero) {
    struct Case {
        float inches;
        float scale;
        int units;
    };
    const Case cases[] = {
        {7.0f, 150.0f, 1050},
        {10.0f, 150.0f, 1500},
        {1.005f, 150.0f, 150},    // 150.75
        {6.9999f, 150.0f, 1049},  // 1049.985
        {0.0f, 96.0f, 0},
        // The largest sheet at 300 units per inch: 32760 / 300 as a float
        // lies just below 109.2, so the sheet is one unit short of 32760.
        {32760.0f / 300.0f, 300.0f, 32759},
    };
    // This test has no fixture, so it writes the inches and the scales straight into the globals.
    // RecomputeSheetUnits needs both in place beforehand, since each size in units is inches times
    // scale, cut to a whole number.
    for (const Case& c : cases) {
        settings.sheetWidth = c.inches;
        settings.sheetHeight = c.inches;
        metrics.xScale = c.scale;
        metrics.yScale = c.scale;
        RecomputeSheetUnits();
        EXPECT_EQ(settings.sheetWidthUnits, c.units) << c.inches << " x " << c.scale;
        EXPECT_EQ(settings.sheetHeightUnits, c.units) << c.inches << " x " << c.scale;
    }
    // The globals outlive the test and no TearDown puts them back, so they are reset by hand.
    settings = DocumentSettings{};
    metrics = DeviceMetrics{};
}

}  // namespace
