// The print job on the fake printer: the tiles' pages pixel for pixel
// against the drawing rendered by our own layer, their order, the range,
// the labels, the progress dialog, Cancel and the printer's failures.
#include <string>
#include <vector>

#include "print/print_messages.h"
#include "tests/print/print_fixture.h"

namespace printtest {
namespace {

// 20 dots per inch: an 8.5 by 11 inch paper of 170 by 220 dots, 160 by 210
// printable, so that half-inch margins leave a 150 by 200 page area
// centred 5 dots in.
FakePrinterModel SmallPrinter() {
    FakePrinterModel s;
    s.dpiX = s.dpiY = 20;
    s.printableWidth = 160;
    s.printableHeight = 210;
    s.paperWidth = 170;
    s.paperHeight = 220;
    return s;
}

class PrintJobTest : public PrintTest {
  protected:
    // A black bar across each sheet, lower down the higher the sheet.
    static void MarkSheets(int count) {
        for (int s = 1; s <= count; ++s) {
            const float y = 0.5f * static_cast<float>(s);
            Add(Shape(OB_RECTANGLE, 0.0f, y, settings.sheetWidth, y + 0.25f, s));
        }
    }
    // Which sheet's bar a page of the small printer's top row shows (0:
    // none).
    static int MarkedSheet(const QImage& page) {
        int found = 0;
        for (int s = 1; s <= 9; ++s) {
            // Inside the bar, 5 dots down from the paper's edge.
            if (Black(page, 80, 10 * s + 2 + 5)) {
                EXPECT_EQ(found, 0) << "two sheets on one page";
                found = s;
            }
        }
        return found;
    }
    std::vector<int> PrintedSheets() const {
        std::vector<int> sheets;
        for (const QImage& page : rig.pages) {
            sheets.push_back(MarkedSheet(page));
        }
        return sheets;
    }

    // A drawing that crosses the edge between the tiles, reaches outside
    // the sheet to the left, mixes brushes and raster operations and has a
    // selected object, which prints without its marks.
    static void AddMixedDrawing(float sheetWidth, float sheetHeight) {
        const float midX = sheetWidth / 2;
        Add(Shape(OB_RECTANGLE, midX - 1.0f, 1.0f, midX + 1.5f, 3.0f, 1, GRAY_BRUSH));
        Add(Shape(OB_ELLIPSE, midX - 0.5f, 2.0f, midX + 0.7f, 4.0f, 1, BLACK_BRUSH, R2_XORPEN));
        Add(Shape(OB_LINE, 0.2f, 0.2f, sheetWidth - 0.2f, sheetHeight - 0.2f));
        Add(Shape(OB_RRECTANGLE, -0.2f, 5.0f, 0.6f, 6.0f, 1, LTGRAY_BRUSH));
        std::vector<BYTE> selected = Shape(OB_RECTANGLE, midX + 0.2f, 6.0f, midX + 1.0f, 7.0f);
        rec::SetWord(selected.data(), rec::kSelected, static_cast<std::uint16_t>(1));
        Add(selected);
        Add(Shape(OB_ELLIPSE, 1.0f, 1.0f, 2.0f, 2.0f, 2));  // another sheet
    }

    std::vector<std::string> progress;
    void RecordProgress() {
        rig.onPageDone = [this](int) {
            progress.push_back(ItemText(printJob.hwndPrinting, kPrintingSheet) + " " +
                               ItemText(printJob.hwndPrinting, kPrintingPage));
        };
    }
};

// Printable 1200 by 1575, page area 1125 by 1500, sheet 1500 by 1500.
TEST_F(PrintJobTest, TheTilesOfTheSheetMeetAtTheirMargins) {
    StartProgram();
    ASSERT_EQ(metrics.pageAreaWidth, 1125);
    ASSERT_EQ(metrics.pageAreaHeight, 1500);
    SetSheetUnits(1500, 1500);
    // Black far beyond the sheet on every side: what stays white is blanked.
    Add(Shape(OB_RECTANGLE, -0.5f, -0.5f, 16.0f, 11.0f));
    PrintWithOk();
    EXPECT_EQ(printJob.pageOffsetX, 37);
    EXPECT_EQ(printJob.pageOffsetY, 37);
    EXPECT_EQ(tiling.pagesAcross, 2);
    EXPECT_EQ(tiling.pagesDown, 1);
    ASSERT_EQ(rig.pages.size(), 2u);
    const QImage& first = rig.pages[0];
    const QImage& second = rig.pages[1];
    // The strips run the tile's height; above and below it lie the
    // sheet's outermost margins, which are not blanked.
    for (int y : {0, 36, 1537, 1574}) {
        SCOPED_TRACE(y);
        EXPECT_TRUE(Black(first, 1162, y));
        EXPECT_TRUE(Black(first, 1199, y));
        EXPECT_TRUE(Black(second, 0, y));
        EXPECT_TRUE(Black(second, 36, y));
    }
    for (int y : {37, 800, 1536}) {
        SCOPED_TRACE(y);
        // Tile (1, 1): sheet x 0 to 1125 at paper x 37 to 1162, the left
        // margin not blanked, a white strip from paper x 1162 on.
        EXPECT_TRUE(Black(first, 0, y));
        EXPECT_TRUE(Black(first, 1161, y));
        for (int x = 1162; x < 1200; ++x) {
            ASSERT_TRUE(White(first, x, y)) << x;
        }
        // Tile (2, 1): the strip over sheet x 1078 to 1125 reaches paper x
        // 37; the right margin of the last column is not blanked.
        for (int x = 0; x < 37; ++x) {
            ASSERT_TRUE(White(second, x, y)) << x;
        }
        EXPECT_TRUE(Black(second, 37, y));
        EXPECT_TRUE(Black(second, 1199, y));
    }
}

TEST_F(PrintJobTest, EachPageIsItsTileOfTheDrawing) {
    StartProgram();
    SetSheetUnits(1500, 1500);
    AddMixedDrawing(10.0f, 10.0f);
    const struct {
        int bandHeight;
        WORD sheetBorders;
        WORD pageBorders;
    } cases[] = {
        {0, 1, 0},
        {0, 0, 1},
        {100, 1, 1},
        {401, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "bands of " << c.bandHeight << ", borders "
                                        << c.sheetBorders << c.pageBorders);
        rig.model.bandHeight = c.bandHeight;
        rig.pages.clear();
        printOptions.sheetBorders = c.sheetBorders;
        printOptions.pageBorders = c.pageBorders;
        PrintWithOk();
        ASSERT_EQ(rig.pages.size(), 2u);
        EXPECT_TRUE(SamePixels(rig.pages[0], ExpectedPage(1, 1, 1, "")));
        EXPECT_TRUE(SamePixels(rig.pages[1], ExpectedPage(1, 2, 1, "")));
    }
}

// Two tiles across and three down; down the first column, then the second.
TEST_F(PrintJobTest, TilesGoDownEachColumnAndTheDialogCountsThem) {
    rig.model = SmallPrinter();
    StartProgram();
    ASSERT_EQ(metrics.pageAreaWidth, 150);
    ASSERT_EQ(metrics.pageAreaHeight, 200);
    SetSheetUnits(300, 600);
    settings.sheetCount = 2;
    AddMixedDrawing(15.0f, 30.0f);
    RecordProgress();
    printOptions.pageNumbers = 1;
    printOptions.pageBorders = 1;
    PrintWithOk();
    const int order[][2] = {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}};
    ASSERT_EQ(rig.pages.size(), 12u);
    for (int s = 1; s <= 2; ++s) {
        for (int k = 0; k < 6; ++k) {
            SCOPED_TRACE(testing::Message() << "sheet " << s << " page " << k + 1);
            const int i = order[k][0];
            const int j = order[k][1];
            char label[32];
            std::snprintf(label, sizeof label, "Page (%02d, %02d).", i, j);
            EXPECT_TRUE(SamePixels(rig.pages[static_cast<std::size_t>((s - 1) * 6 + k)],
                                   ExpectedPage(s, i, j, label)));
        }
    }
    EXPECT_EQ(progress, (std::vector<std::string>{
                            "sheet 1 of 2 (page 1 of 6)",
                            "sheet 1 of 2 (page 2 of 6)",
                            "sheet 1 of 2 (page 3 of 6)",
                            "sheet 1 of 2 (page 4 of 6)",
                            "sheet 1 of 2 (page 5 of 6)",
                            "sheet 1 of 2 (page 6 of 6)",
                            "sheet 2 of 2 (page 1 of 6)",
                            "sheet 2 of 2 (page 2 of 6)",
                            "sheet 2 of 2 (page 3 of 6)",
                            "sheet 2 of 2 (page 4 of 6)",
                            "sheet 2 of 2 (page 5 of 6)",
                            "sheet 2 of 2 (page 6 of 6)",
                        }));
    EXPECT_EQ(printJob.jobSheetTotal, 2);
    EXPECT_EQ(printJob.jobPageTotal, 6);
}

TEST_F(PrintJobTest, TheRangeChoosesTheSheets) {
    rig.model = SmallPrinter();
    StartProgram();
    settings.sheetCount = 3;
    MarkSheets(3);
    current.currentSheet = 2;
    struct Case {
        const char* what;
        int range;  // the radio button
        const char* from;
        const char* to;
        int selectedSheet;  // 0: nothing selected
        std::vector<int> sheets;
    };
    const Case cases[] = {
        {"all", kPrintAllSheets, "", "", 0, {1, 2, 3}},
        {"current", kPrintCurrentSheet, "", "", 0, {2}},
        {"selected", kPrintSelectedSheet, "", "", 3, {3}},
        {"selected, none", kPrintSelectedSheet, "", "", 0, {2}},
        {"0 to 2", kPrintSheetRange, "0", "2", 0, {1, 2}},
        {"3 to 2", kPrintSheetRange, "3", "2", 0, {}},
        {"2 to 7", kPrintSheetRange, "2", "7", 0, {2, 3}},
        {"-1 to 1", kPrintSheetRange, "-1", "1", 0, {1}},
        {"3 to 3", kPrintSheetRange, "03", "3", 0, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            LockedBlock block(objects.hObjects);
            for (std::uint32_t at = 0; rec::Kind(block.data() + at) != OB_END;
                 at += rec::Length(block.data() + at)) {
                const bool chosen = rec::GetWord(block.data() + at, rec::kSheet) ==
                                    static_cast<std::int16_t>(c.selectedSheet);
                rec::SetWord(block.data() + at, rec::kSelected,
                             static_cast<std::uint16_t>(chosen ? 1 : 0));
            }
        }
        selection.selectedCount = c.selectedSheet ? 1 : 0;
        selection.selectionSheet = static_cast<std::int16_t>(c.selectedSheet ? c.selectedSheet : 1);
        rig.pages.clear();
        rig.log.clear();
        Print([&](HWND dlg) {
            Click(dlg, c.range);
            if (c.range == kPrintSheetRange) {
                harness::SetControlText(GetDlgItem(dlg, kPrintFromEdit), c.from);
                harness::SetControlText(GetDlgItem(dlg, kPrintToEdit), c.to);
            }
            Click(dlg, IDOK);
        });
        EXPECT_EQ(PrintedSheets(), c.sheets);
        // Started and ended, whatever it printed.
        const std::vector<std::string> log = rig.JobLog();
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[1], "STARTDOC Quillmar - (untitled)");
        EXPECT_EQ(log.back(), "ENDDOC");
    }
}

TEST_F(PrintJobTest, CancelDuringTheSecondSheetAbortsTheDocument) {
    rig.model = SmallPrinter();
    StartProgram();
    settings.sheetCount = 3;
    SetSheetUnits(300, 200);  // two pages a sheet
    MarkSheets(3);
    currentFileName = "plans & more.qmd";
    bool checkedDuring = false;
    rig.onPageStart = [&](int page) {
        if (page != 3) {
            return;
        }
        // The first tile of sheet 2: the frame takes no input meanwhile.
        checkedDuring = true;
        EXPECT_FALSE(IsWindowEnabled(app.hwndMain));
        ASSERT_TRUE(IsWindow(printJob.hwndPrinting));
        EXPECT_EQ(harness::DialogCaption(printJob.hwndPrinting), "Quillmar - Printing");
        EXPECT_EQ(ItemText(printJob.hwndPrinting, kPrintingFileName), "plans & more.qmd");
        EXPECT_EQ(ItemText(printJob.hwndPrinting, kPrintingSheet), "sheet 2 of 3");
        Click(printJob.hwndPrinting, IDCANCEL);
    };
    PrintWithOk();
    EXPECT_TRUE(checkedDuring);
    EXPECT_EQ(PrintedSheets(), (std::vector<int>{1, 1}));
    EXPECT_EQ(rig.JobLog(), (std::vector<std::string>{
                                "SETABORTPROC",
                                "STARTDOC Quillmar - plans & more.qmd",
                                "SETCOPYCOUNT 1",
                                "DRAFTMODE 0",
                                "PAGE 1",
                                "PAGE 2",
                                "ABORTDOC",
                            }));
    EXPECT_EQ(printJob.printAborted, 1);
    // Everything of the job is gone with it.
    EXPECT_TRUE(IsWindowEnabled(app.hwndMain));
    EXPECT_FALSE(printJob.hwndPrinting);
    EXPECT_EQ(rig.surfacesAlive, 0);
    EXPECT_TRUE(harness::MessageBoxes().empty());

    // The next job starts afresh.
    rig.onPageStart = nullptr;
    rig.pages.clear();
    PrintWithOk();
    EXPECT_EQ(PrintedSheets(), (std::vector<int>{1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(printJob.printAborted, 0);
}

TEST_F(PrintJobTest, TheLabelNamesTheSheetAndThePage) {
    StartProgram();
    settings.sheetCount = 3;
    SetSheetUnits(1050, 3000);  // one tile across, two down
    Add(Shape(OB_RECTANGLE, 1.0f, 1.0f, 2.0f, 2.0f, 3));
    const struct {
        WORD sheetNumbers;
        WORD pageNumbers;
        const char* label;
    } cases[] = {
        {1, 1, "Sheet 03, Page (01, 02)."},
        {1, 0, "Sheet 03."},
        {0, 1, "Page (01, 02)."},
        {0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        printOptions.sheetNumbers = c.sheetNumbers;
        printOptions.pageNumbers = c.pageNumbers;
        rig.pages.clear();
        Print([](HWND dlg) {
            Click(dlg, kPrintFromEdit);
            harness::SetControlText(GetDlgItem(dlg, kPrintFromEdit), "3");
            Click(dlg, IDOK);
        });
        ASSERT_EQ(rig.pages.size(), 2u);
        const QImage& page = rig.pages[1];  // tile (1, 2)
        EXPECT_TRUE(SamePixels(page, ExpectedPage(3, 1, 2, c.label)));
        if (c.label[0] != '\0') {
            EXPECT_FALSE(SamePixels(page, ExpectedPage(3, 1, 2, ""))) << "the label shows";
        }
    }
}

// A band the driver refuses ends the job at once: one message, no further
// tile, and the document aborted, so that no half job stays queued.
TEST_F(PrintJobTest, AFailedTileAbortsTheDocument) {
    rig.model = SmallPrinter();
    StartProgram();
    settings.sheetCount = 3;
    MarkSheets(3);
    const struct {
        const char* what;
        int firstBand;
        int laterBand;
        std::vector<std::string> log;
    } cases[] = {
        {"the first band of page 2",
         2,
         0,
         {"SETABORTPROC", "STARTDOC Quillmar - (untitled)", "SETCOPYCOUNT 1", "DRAFTMODE 0",
          "PAGE 1", "REFUSED BAND", "ABORTDOC"}},
        {"a later band of page 2",
         0,
         2,
         {"SETABORTPROC", "STARTDOC Quillmar - (untitled)", "SETCOPYCOUNT 1", "DRAFTMODE 0",
          "PAGE 1", "REFUSED BAND", "ABORTDOC"}},
        {"the first band of page 1",
         1,
         0,
         {"SETABORTPROC", "STARTDOC Quillmar - (untitled)", "SETCOPYCOUNT 1", "DRAFTMODE 0",
          "REFUSED BAND", "ABORTDOC"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rig.model.refuseFirstBandOfPage = c.firstBand;
        rig.model.refuseLaterBandOfPage = c.laterBand;
        rig.log.clear();
        harness::ClearMessageBoxes();
        PrintWithOk();
        EXPECT_EQ(rig.JobLog(), c.log);
        ASSERT_EQ(harness::MessageBoxes().size(), 1u);
        EXPECT_EQ(harness::MessageBoxes()[0].text, "Could not print the document");
        EXPECT_EQ(harness::MessageBoxes()[0].caption, "Quillmar");
        EXPECT_EQ(harness::MessageBoxes()[0].type, MB_OK | MB_ICONEXCLAMATION);
        EXPECT_EQ(harness::MessageBoxes()[0].owner, app.hwndMain);
        EXPECT_TRUE(IsWindowEnabled(app.hwndMain));
        EXPECT_EQ(rig.surfacesAlive, 0);
    }
}

// Also when ENDDOC then fails, as it does on a driver with no document
// open: nothing was started, so nothing failed.
TEST_F(PrintJobTest, ADocumentTheDriverRefusesPrintsNothing) {
    rig.model = SmallPrinter();
    StartProgram();
    MarkSheets(1);
    const struct {
        int startDoc;
        int endDoc;
    } cases[] = {{0, 1}, {0, 0}, {0, -1}, {-1, -1}, {-3, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "STARTDOC " << c.startDoc << ", ENDDOC " << c.endDoc);
        rig.model.startDocResult = c.startDoc;
        rig.model.endDocResult = c.endDoc;
        rig.log.clear();
        harness::ClearMessageBoxes();
        PrintWithOk();
        EXPECT_EQ(rig.JobLog(), (std::vector<std::string>{
                                    "SETABORTPROC",
                                    "STARTDOC Quillmar - (untitled)",
                                    "ENDDOC",
                                }));
        EXPECT_TRUE(rig.pages.empty());
        EXPECT_TRUE(harness::MessageBoxes().empty());
        EXPECT_TRUE(IsWindowEnabled(app.hwndMain));
        EXPECT_EQ(RunPrintJob(), PrintResult::Printed);
        EXPECT_TRUE(harness::MessageBoxes().empty());
    }
}

// The drivers write the pages out at ENDDOC and ask the abort procedure
// meanwhile: Cancel there cancels the job, with no message.
TEST_F(PrintJobTest, CancelWhileTheDocumentIsWrittenOutIsNoFailure) {
    rig.model = SmallPrinter();
    StartProgram();
    MarkSheets(1);
    const int aborts[] = {-2, -3, -1, 0};
    for (const int code : aborts) {
        SCOPED_TRACE(code);
        int asked = 0;
        rig.onEndDoc = [&](ABORTPROC abortProc) {
            ++asked;
            EXPECT_TRUE(IsWindow(printJob.hwndPrinting));
            PostMessage(printJob.hwndPrinting, WM_COMMAND, IDCANCEL, 0);
            EXPECT_EQ(abortProc(HDC(), 0), 0) << "the abort procedure says stop";
            return code;
        };
        harness::ClearMessageBoxes();
        EXPECT_EQ(RunPrintJob(), PrintResult::Cancelled);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(printJob.printAborted, 1);
        EXPECT_TRUE(harness::MessageBoxes().empty());
        EXPECT_TRUE(IsWindowEnabled(app.hwndMain));
        EXPECT_FALSE(printJob.hwndPrinting);
        EXPECT_EQ(rig.surfacesAlive, 0);

        // Through the Print command too.
        PrintWithOk();
        EXPECT_EQ(asked, 2);
        EXPECT_TRUE(harness::MessageBoxes().empty());
        EXPECT_EQ(rig.JobLog().back(), "ENDDOC");
    }
}

// The drivers put the document out when it ends; a failure there is the
// job's failure too.
TEST_F(PrintJobTest, ADocumentTheDriverCannotPutOutIsReported) {
    rig.model = SmallPrinter();
    rig.model.endDocResult = -1;
    StartProgram();
    MarkSheets(1);
    PrintWithOk();
    EXPECT_EQ(rig.JobLog().back(), "ENDDOC");
    ASSERT_EQ(harness::MessageBoxes().size(), 1u);
    EXPECT_EQ(harness::MessageBoxes()[0].text, "Could not print the document");
    EXPECT_EQ(harness::MessageBoxes()[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_TRUE(IsWindowEnabled(app.hwndMain));
}

TEST_F(PrintJobTest, APrinterThatCannotBeOpenedIsReported) {
    rig.model = SmallPrinter();
    StartProgram();
    rig.available = false;
    PrintWithOk();
    ASSERT_EQ(harness::MessageBoxes().size(), 1u);
    EXPECT_EQ(harness::MessageBoxes()[0].text, "Could not print the document");
    EXPECT_EQ(harness::MessageBoxes()[0].caption, "Quillmar");
    EXPECT_EQ(harness::MessageBoxes()[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_TRUE(rig.log.empty());
    EXPECT_TRUE(IsWindowEnabled(app.hwndMain));
    EXPECT_FALSE(printJob.hwndPrinting);
}

// With the printer's page size in force, the fit after OK can shrink a
// sheet that grew past the page: the job counts the pages it really needs.
TEST_F(PrintJobTest, TheJobCountsThePagesOfTheSheetAsFitted) {
    rig.model = SmallPrinter();
    StartProgram();
    MarkSheets(1);
    settings.usePrinterPageSize = 1;
    SetSheetUnits(300, 200);
    Print([](HWND dlg) {
        EXPECT_EQ(ItemText(dlg, kPrintPagesField), "02");
        Click(dlg, IDOK);
    });
    EXPECT_EQ(settings.sheetWidth, 7.5f);
    EXPECT_EQ(tiling.pagesAcross, 1);
    EXPECT_EQ(PrintedSheets(), (std::vector<int>{1}));
}

}  // namespace
}  // namespace printtest
